/*
 * Checks and converts what is typed into the trade entry boxes: ROC-calendar dates, numbers,
 * quantities in lots or shares and trade types, and works out the money figures of a trade.
 * TradeEntry holds the box texts. enter(k) checks one box when Enter is pressed, records the text
 * it accepted and names the box to focus next. checkAll() reruns enter on any box typed into since
 * it was accepted, then fills the trade fields and the computed fee, tax and net boxes through
 * computeTrade. Problems come back as Notice values inside a Step, leaving it to the window to
 * show them.
 */
#include "accounts/entry.h"

#include "core/globals.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/format.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <algorithm>
#include <cmath>

namespace acc {

namespace {
QString dashes(int n) { return QString(n, u'-'); }
const QString kFour = QStringLiteral("    ");
} // namespace

Notice errorNotice(const QString& description) {
    return {QStringLiteral("原因：") + description, rt::vbCritical, QStringLiteral("錯誤")};
}

// --- Dates ---

DateCheck checkRocDate(const QString& text) {
    // Accepts only 6 or 7 ASCII digits: a 2- or 3-digit ROC year, then month and day. For example,
    // "920915" gives year 92 + 1911 = 2003, month "09", day "15".
    const int n = int(text.size());
    if (n != 6 && n != 7)
        return {{}, DateError::Format};
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return {{}, DateError::Format};
    const QString month = text.mid(n - 4, 2), day = text.right(2);
    // Month and day are compared as two-digit strings, which works because both are known to be
    // digits.
    if (month < u"01" || month > u"12" || day < u"01" || day > u"31")
        return {{}, DateError::MonthDay};
    const QDate d(text.left(n - 4).toInt() + 1911, month.toInt(), day.toInt());
    // Out-of-range days that the 01–31 test lets through, such as day 31 in a 30-day month, fail
    // here.
    if (!d.isValid())
        return {{}, DateError::NoSuchDay};
    return {d, DateError::None};
}

Notice dateNotice(DateError error) {
    switch (error) {
    case DateError::Format:
        return {QStringLiteral("日期格式須為民國'年月日'！ 例：920915 ,  請修正   "), rt::vbCritical,
                QStringLiteral("日期格式錯誤")};
    case DateError::MonthDay:
        return {QStringLiteral("月份須介於 01~12，日期須介於 01~31 之間！ 例：920915   "), rt::vbCritical,
                QStringLiteral("日期錯誤")};
    case DateError::NoSuchDay:
        return {QStringLiteral("此月份沒有這一天，請修正日期！ 例：920915   "), rt::vbCritical, QStringLiteral("日期錯誤")};
    case DateError::None: break;
    }
    return {};
}

QString dateTo90(const QDate& d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year() - 1911)
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'));
}

QDate dateFrom90(const QString& text) {
    const QStringList p = text.split(u'-');
    // Expects "y-mm-dd" with a 1–3 digit year, the form dateTo90 writes; anything else gives an
    // invalid QDate.
    if (p.size() != 3 || p[0].isEmpty() || p[0].size() > 3 || p[1].size() != 2 || p[2].size() != 2)
        return {};
    bool a = false, b = false, c = false;
    const int y = p[0].toInt(&a), m = p[1].toInt(&b), d = p[2].toInt(&c);
    if (!a || !b || !c || y < 0)
        return {};
    return QDate(y + 1911, m, d);
}

// Thursday (4) and later add 4 days, earlier days add 2; so a Wednesday gives Friday and a
// Thursday gives the following Monday.
QDate settlementDate(const QDate& d) { return d.addDays(d.dayOfWeek() >= 4 ? 4 : 2); }

QString rocYear(const QDate& d) { return QString::number(d.year() - 1911); }

QString dateAfterPresetYear(const QString& text, const QString& year) {
    // Only text longer than 7 characters that starts with the preset year is stripped, and only
    // when the rest is itself 6 or 7 characters; all other text comes back unchanged.
    if (text.size() <= 7 || year.isEmpty() || !text.startsWith(year))
        return text;
    const QString typed = text.mid(year.size());
    return typed.size() == 6 || typed.size() == 7 ? typed : text;
}

// --- Numbers ---

double boxNumber(const QString& text) {
    try {
        // rt::Val is tried first; only an overflow is absorbed, as ±infinity by the leading sign,
        // and other failures propagate.
        return rt::Val(text);
    } catch (const rt::Failure& e) {
        if (e.number() != rt::ErrOverflow)
            throw;
        return rt::trim(text).startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
    }
}

// Clamping before rounding keeps an infinite or huge box value from overflowing the int; e.g.
// "1e20" gives 1000000, which every range check then refuses.
int typeCode(const QString& text) { return int(rt::roundHalfEven(std::clamp(boxNumber(text), -1e6, 1e6))); }

std::optional<double> plainNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only digits and at most one point are allowed: no sign, no exponent, no spaces inside.
    int points = 0, digits = 0;
    for (QChar c : t) {
        if (c == u'.')
            ++points;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return std::nullopt;
    }
    if (points > 1 || digits == 0)
        return std::nullopt;
    return t.toDouble();
}

std::optional<double> quantityShares(const QString& text) {
    const QString t = text.trimmed();
    // A trailing '-' or '.' marks a count of shares. A plain number ending in "000" (longer than 3
    // characters) is also taken as shares; anything else counts as lots of 1000. So "2" gives
    // 2000, "200-" gives 200 and "3000" gives 3000.
    const bool marked = t.endsWith(u'-') || t.endsWith(u'.');
    const std::optional<double> v = plainNumber(marked ? t.chopped(1) : t);
    if (!v)
        return std::nullopt;
    const bool shares = marked || (t.size() > 3 && t.endsWith(QStringLiteral("000")));
    return double(float(shares ? *v : *v * 1000));
}

std::optional<double> rateValue(const QString& text) {
    // Narrowed through float first, so the value checked is the one a single-precision field would
    // store; only (0, 20] passes.
    const double v = double(float(boxNumber(text)));
    if (v > 0 && v <= 20)
        return v;
    return std::nullopt;
}

// --- Trade types ---

QString typeName(int type) {
    static const char* const names[] = {"現買", "現賣", "資買", "資賣", "券買", "券賣", "認股", "配股"};
    // Types outside 1–8 give an empty name; typeLabel then shows only the number and a point.
    return type >= 1 && type <= 8 ? QString::fromUtf8(names[type - 1]) : QString();
}

QString typeLabel(int type) { return QString::number(type) + u'.' + typeName(type); }

QString helpText(int k) {
    QStringList l;
    switch (k) {
    case 0:
        l = {"輸入格式：年月日 (民國)", "例：920801 (全部數字)", dashes(30), "", "帳戶開啟後才能輸入！" + dashes(30),
             "每項輸入完按 [Enter]", "", "移動欄位可用按鍵：", "  [Enter]、[↓]、[↑] 鍵"};
        break;
    case 1: l = {"輸入股票代號", "", "亦可輸入股票名稱"}; break;
    case 2:
        l = {" 請選擇 1～8", dashes(20), "  1. 現股買進", "  2. 現股賣出", "  3. 融資買進", "  4. 融資賣出",
             "  5. 融券買進", "  6. 融券賣出", "  7. 現金認股", "  8. 無償配股"};
        break;
    case 3:
        l = {"請輸入 '張' 數", "", "若要輸入 '股' 數時，", "於股數後加 '-' 或 '.'", "", " 例1：2張 請輸入 2", "",
             " 例2：200股 請輸入 200-"};
        break;
    case 4: l = {"輸入成交價", "", "若是配股：輸入 0", "", "若是認股：輸入認購價"}; break;
    case 5: l = {"融資融券時", "", "輸入融資或保證金成數", "", "成數範圍： 1～9"}; break;
    case 6:
        l = {"先開啟帳戶才能作輸入！", dashes(32), "新增記錄：", " -> 先輸入資料, 再點新增", "修改記錄：",
             " -> 先點選記錄, 修改完再", "　　點修改記錄", "刪除記錄：", " -> 先點記錄, 再點刪除", "重新輸入：",
             " -> 將各欄位清成空白"};
        break;
    default: break;
    }
    return l.join(QStringLiteral("\r\n"));
}

namespace {
// A money figure of the trade: whole dollars within 32 bits, else the
// failure names the figure and the limit.
int32_t money(double v, const char* what) {
    // Rounds half to even before the range check; NaN also fails the check, since both comparisons
    // are false.
    const double r = rt::roundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        rt::raise(rt::ErrOverflow, rt::describe(rt::ErrOverflow) + QStringLiteral("：") + QString::fromUtf8(what) +
                                       QStringLiteral("超過 2,147,483,647 元"));
    return int32_t(r);
}
} // namespace

TradeAmounts computeTrade(int type, int32_t shares, float price, double feeRate, double taxRate) {
    TradeAmounts t;
    t.amount = money(double(price) * double(shares), "成交金額");
    // Types 7 and 8 return before any fee or tax; type 8 keeps its amount but has net 0.
    if (type >= 7) {
        // A subscription pays its price; a stock dividend moves no cash.
        t.net = type == 7 ? -t.amount : 0;
        return t;
    }
    // Rates are per thousand, with a floor of 20. For 2000 shares at 50: amount 100000; with
    // feeRate 1.425 the fee is 142.5, rounded to 142; a small trade of amount 5000 gives 7, which
    // is raised to 20.
    t.fee = money(double(t.amount) * feeRate / 1000, "手續費");
    if (t.fee < 20)
        t.fee = 20;
    // Types 2, 4 and 6 receive the amount less fee and tax (taxRate 3 on 100000 gives 300, net
    // 99558); the other types pay amount plus fee as a negative net (−100142).
    if (type == 2 || type == 4 || type == 6) {
        t.tax = money(double(t.amount) * taxRate / 1000, "交易稅");
        t.net = money(double(t.amount) - t.fee - t.tax, "淨收付");
    } else {
        t.net = money(-(double(t.amount) + t.fee), "淨收付");
    }
    return t;
}

// --- Entry ---

std::optional<StockHit> findStock(const QString& text) {
    // Padded to 6 so it compares with the codes as the stock table holds them. Numeric text, or
    // text starting "0000", is looked up as a code, upper-cased; other text is matched against the
    // trimmed names. The tables are read from index 1 to gStockCount.
    const QString t = rt::padRight(text, 6);
    const QString trimmed = t.trimmed();
    if (boxNumber(t) > 0 || t.startsWith(QStringLiteral("0000"))) {
        const QString up = t.toUpper();
        for (int i = 1; i <= gStockCount; ++i)
            if (gStockCodes[size_t(i)] == up)
                return StockHit{up.trimmed(), gStockNames[size_t(i)].trimmed()};
    } else if (!trimmed.isEmpty()) {
        for (int i = 1; i <= gStockCount; ++i)
            if (gStockNames[size_t(i)].trimmed() == trimmed)
                return StockHit{gStockCodes[size_t(i)].trimmed(), gStockNames[size_t(i)].trimmed()};
    }
    return std::nullopt;
}

void TradeEntry::clear(const QString& yearPrefix) {
    for (QString& b : box)
        b.clear();
    // The date box keeps the year prefix so the next trade starts from it; every box is marked as
    // not yet accepted.
    box[Date] = yearPrefix;
    stockName.clear();
    typeText.clear();
    weekday.clear();
    for (bool& p : hasPassed_)
        p = false;
}

int TradeEntry::next(int k) const {
    if (k < Price)
        return k + 1;
    if (k == Price) {
        const int t = typeCode(box[Type]);
        // The ratio box follows the price only for types 3 and 6 when it is shown; otherwise the
        // price leads to saving.
        return ratioShown && (t == 3 || t == 6) ? int(Ratio) : kSave;
    }
    return kSave;
}

int TradeEntry::previous(int k) const {
    if (k <= 0)
        return kStay;
    // Going back from the fee box skips the hidden ratio box.
    if (k == Fee && !ratioShown)
        return Price;
    return k - 1;
}

bool TradeEntry::checkDate(Step& s) {
    // Set first so that every early return leaves the entry marked in error; it is cleared only on
    // success.
    entryError = true;
    const DateCheck c = checkRocDate(box[Date]);
    if (c.error != DateError::None) {
        s.notices.push_back(dateNotice(c.error));
        return false;
    }
    const int wd = c.date.dayOfWeek();
    if (wd == 6 || wd == 7) {
        s.notices.push_back({QStringLiteral("交易日期不能為： 星期") + (wd == 7 ? u'日' : u'六') +
                                 QStringLiteral("！   請修改日期   "),
                             rt::vbCritical, QStringLiteral("錯誤")});
        return false;
    }
    tradeDate = c.date;
    tradeDay = dateTo90(c.date);
    // dayOfWeek gives 1–7 with Sunday as 7, and wd % 7 maps Sunday to index 0 of the string.
    weekday = QString(QStringLiteral("日一二三四五六")[wd % 7]);
    entryError = false;
    return true;
}

TradeEntry::Step TradeEntry::enter(int k) {
    Step s;
    box[k] = rt::trim(box[k]);
    const QString& t = box[k];
    // Boxes from Fee on are computed, so Enter there simply moves on to saving.
    if (k >= Fee) {
        s.passed = true;
        s.focus = kSave;
        return s;
    }
    if (t.isEmpty()) {
        s.notices.push_back({QStringLiteral("請輸入資料後再按 [Enter] ！") + kFour, rt::vbExclamation,
                             QStringLiteral("尚未輸入")});
        // An empty box returns a Step with passed left unset, and no box is recorded as accepted.
        return s;
    }
    QString refusal;
    switch (k) {
    case Date: {
        const double v = boxNumber(t);
        // Needs 6 or 7 characters and a value of at least 810101; a 7-digit date such as one in
        // year 112 clears that easily.
        if (v < 810101 || (t.size() != 6 && t.size() != 7)) {
            refusal = QStringLiteral("日期須６(或７)位數且須大於 810101！");
        } else if (!checkDate(s)) {
            s.focus = Date;
            return s;
        }
        break;
    }
    case Code: {
        if (t.size() < 2 || t.size() > 6) {
            refusal = QStringLiteral("須為股票代號或名稱！");
            break;
        }
        const std::optional<StockHit> hit = findStock(t);
        stockName = hit ? hit->name : QString();
        if (!hit) {
            refusal = QStringLiteral("找不到此代號或名稱！ 請確認正確後再輸入！");
            break;
        }
        box[Code] = rt::padRight(hit->code, 6); // as the stock table holds it
        break;
    }
    case Type: {
        const int v = typeCode(t);
        // Set before the range check, so a refused type still hides the ratio box unless it is 3
        // or 6.
        ratioShown = v == 3 || v == 6;
        if (v < 1 || v > 8) {
            refusal = QStringLiteral("交易別須為 1～8 間之數字！");
            break;
        }
        typeText = typeName(v);
        break;
    }
    case Quantity: {
        // A box that already holds converted shares is not converted again.
        const bool converted = hasPassed_[Quantity] && passed_[Quantity] == t;
        const std::optional<double> v = converted ? plainNumber(t) : quantityShares(t);
        // The trade stores whole shares: a fraction that rounds to none is none.
        if (!v || rt::roundHalfEven(*v) < 1) {
            refusal = QStringLiteral("股數須大於 0！");
            break;
        }
        if (!(rt::roundHalfEven(*v) <= 2147483647.0)) {
            refusal = QStringLiteral("股數不能超過 2,147,483,647 股！");
            break;
        }
        box[Quantity] = rt::SingleText(float(*v));
        // Fewer than 1000 shares only adds an information notice; the quantity is still accepted.
        if (*v < 1000)
            s.notices.push_back({QStringLiteral("您輸入的股數不足１張！"), rt::vbInformation, QStringLiteral("零股提醒")});
        break;
    }
    case Price: {
        // A stock dividend is entered at price 0.
        const bool dividend = typeCode(box[Type]) == 8;
        const std::optional<double> v = plainNumber(t);
        // Zero is allowed only for type 8; a value that overflows float is refused as too large.
        if (!v || *v < 0 || (*v == 0 && !dividend))
            refusal = QStringLiteral("單價須大於 0！");
        else if (!std::isfinite(float(*v)))
            refusal = QStringLiteral("單價過大，成交金額不能超過 2,147,483,647 元！");
        break;
    }
    case Ratio: {
        const double v = boxNumber(t);
        if (v < 1 || v > 9)
            refusal = QStringLiteral("成數須介於 1～9 之間！");
        break;
    }
    default: break;
    }
    if (!refusal.isEmpty()) {
        s.notices.push_back({refusal + kFour, rt::vbExclamation, QStringLiteral("輸入錯誤")});
        return s;
    }
    // Records the accepted text so checkAll can skip this box while it stays unchanged.
    passed_[k] = box[k];
    hasPassed_[k] = true;
    s.passed = true;
    s.focus = next(k);
    return s;
}

TradeEntry::Step TradeEntry::checkAll(double feeRate, double taxRate) {
    Step s;
    entryError = true;
    const Notice missing{QStringLiteral("尚有欄位資料錯誤，請輸入正確值！") + kFour, rt::vbExclamation,
                         QStringLiteral("無資料")};
    // Boxes typed into and left without Enter get their Enter check now.
    const int last = ratioShown ? int(Ratio) : int(Price);
    for (int k = Date; k <= last; ++k) {
        if (hasPassed_[k] && passed_[k] == box[k])
            continue;
        if (rt::trim(box[k]).isEmpty()) {
            if (k == Ratio)
                continue;
            s.notices.push_back(missing);
            s.focus = k;
            return s;
        }
        Step e = enter(k);
        s.notices.insert(s.notices.end(), e.notices.begin(), e.notices.end());
        if (!e.passed) {
            entryError = true;
            s.focus = k;
            return s;
        }
    }
    const int t = typeCode(box[Type]);
    for (int k = Date; k <= Price; ++k) {
        const double v = boxNumber(box[k]);
        // A second pass over the stored texts: every box up to Price must be positive, except
        // Type, which must be 1–8, and a type-8 price of 0.
        const bool ok = k == Type ? (t >= 1 && t <= 8) : (v > 0 || (k == Price && t == 8 && v == 0));
        if (!ok) {
            s.notices.push_back(missing);
            s.focus = k;
            return s;
        }
    }
    // Run again so that tradeDate, tradeDay and weekday match the date box even when its Enter
    // check was skipped above.
    if (!checkDate(s)) {
        s.focus = Date;
        return s;
    }
    entryError = true;
    try {
        code = rt::trim(box[Code]);
        type = t;
        // Conversions that do not fit, and any money figure past 32 bits, raise failures that come
        // back as an error notice with entryError still set.
        shares = rt::toInt32(boxNumber(box[Quantity]));
        price = float(boxNumber(box[Price]));
        ratio = rt::toInt16(boxNumber(box[Ratio]));
        amounts = computeTrade(type, shares, price, feeRate, taxRate);
    } catch (const rt::Failure& e) {
        s.notices.push_back(errorNotice(e.description()));
        return s;
    }
    box[Fee] = QString::number(amounts.fee);
    box[Tax] = QString::number(amounts.tax);
    // Net is shown with thousands separators; fee and tax are plain numbers.
    box[Net] = rt::Format(amounts.net, u"###,###,###");
    entryError = false;
    s.passed = true;
    s.focus = kSave;
    return s;
}

} // namespace acc

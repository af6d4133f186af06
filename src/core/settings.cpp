#include "core/settings.h"
#include "core/globals.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/number.h"
#include "runtime/text.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void fillRow(int16_t* row, std::initializer_list<int> values) {
    int i = 0;
    for (int v : values)
        row[i++] = int16_t(v);
}

// A per-period table key: where its values go.
struct TableKey {
    const char* key;
    SettingTable table;
    int16_t* (*row)(int period);
    int first, step, width;
};

int16_t* maRow(int p) { return gMAPeriods[p]; }
int16_t* oscRow(int p) { return gOscPeriods[p]; }
int16_t* macdRow(int p) { return gMacdPeriods[p]; }
int16_t* momRow(int p) { return gMomPeriods[p]; }

using T = SettingTable;
const TableKey kTableKeys[] = {
    {"MA", T::MA, maRow, 0, 1, 10},      {"MAQ", T::MA, maRow, 6, 1, 10},     {"RSI", T::Osc, oscRow, 0, 1, 6},
    {"KD", T::Osc, oscRow, 2, 3, 6},     {"BIAS", T::Osc, oscRow, 3, 1, 6},   {"MACD", T::Macd, macdRow, 0, 1, 6},
    {"WILM", T::Macd, macdRow, 3, 1, 6}, {"MTM", T::Mom, momRow, 0, 1, 7},    {"OSC", T::Mom, momRow, 2, 1, 7},
    {"DMI", T::Mom, momRow, 4, 1, 7},    {"VR", T::Mom, momRow, 5, 1, 7},
};

// What each setting may hold. A period is a number of bars (16-bit; 0
// hides its line where that is allowed, and an RSI, KD or MACD period of 0
// would divide by zero in the pictures and in screening); the SAR factors
// are fractions of the distance to the extreme; the SAR's period and the
// band's days are counted in whole bars.
constexpr SettingRange kPeriod{0, 32767, false, false, "0 到 32767 的數字（0 表示不顯示）"};
constexpr SettingRange kPeriodNoZero{1, 32767, false, false, "1 到 32767 的數字，此欄不可設 0"};
constexpr SettingRange kSarFactor{0, 1, false, false, "0 到 1 的數字"};
constexpr SettingRange kSarPeriod{0, 32767, true, false, "0 到 32767 的整數（0 表示不顯示）"};
constexpr SettingRange kBandDays{1, 32767, true, false, "1 到 32767 的整數"};
constexpr SettingRange kBandMultiple{0, 100, false, false, "0 到 100 的數字"};
// Autoplay takes any interval under 0.1 as its default, so 0 (and an empty
// box, read as 0) is allowed as well.
constexpr SettingRange kPlay{0.1, 3600, false, true, "0.1 到 3600 秒（空白或 0 為預設的 2 秒）"};

// A figure of a settings line, read the leading-number way. "inf" and "nan"
// (as a program that printed such a float writes them) stand for a figure
// no setting can hold: rather than reading as 0 like any word, they drop
// their line like a figure past the number range.
double figure(QStringView text) {
    static const QRegularExpression nonFinite(QStringLiteral("^[+-]?(inf(inity)?|nan)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (nonFinite.match(text.trimmed()).hasMatch())
        rt::raise(rt::ErrTypeMismatch, QStringLiteral("%1 不是有效的數字").arg(text.trimmed()));
    return rt::Val(text);
}
int16_t wholeFigure(QStringView text) { return rt::toInt16(figure(text)); }

// Raises the failure that drops the line when `value` (written as `text`)
// is outside `range`.
void holdToRange(double value, const QString& text, const SettingRange& range) {
    if (!withinRange(value, range))
        rt::raise(rt::ErrInvalidCall, QStringLiteral("%1 超出範圍，應為 %2").arg(rt::trim(text), QString::fromUtf8(range.says)));
}

// The period row of a key with an optional "2" or "3" suffix; 0 when the
// key is not `base` or `base` followed by a suffix.
int periodOf(const QString& key, const char* base) {
    const QString b = QString::fromLatin1(base);
    if (key == b)
        return 1;
    if (key == b + u'2')
        return 2;
    if (key == b + u'3')
        return 3;
    return 0;
}

// Field i of a line; a missing field is "陣列索引超出範圍".
const QString& field(const QStringList& f, int i) {
    if (i >= f.size())
        rt::raise(rt::ErrSubscript);
    return f[i];
}

void slotCheck(int slot, int width) {
    if (slot < 0 || slot >= width)
        rt::raise(rt::ErrSubscript);
}

void readLine(const QString& line) {
    const QStringList f = line.split(u',');
    const QString key = f[0].toUpper();
    if (key == u"HOME") {
        gHome = rt::trim(field(f, 1));
        return;
    }
    if (key == u"WARN") {
        gWarn = wholeFigure(field(f, 1));
        return;
    }
    if (key == u"UPDATE") {
        gUpdate = wholeFigure(field(f, 1));
        return;
    }
    if (key == u"KODI") {
        gKodi = wholeFigure(field(f, 1));
        return;
    }
    if (key == u"PLAY") {
        // Held to the dialog's range: an interval a float cannot hold would
        // overflow the timer's count.
        const double seconds = figure(field(f, 1));
        holdToRange(seconds, f[1], kPlay);
        gPlaySpeed[0] = float(seconds);
        return;
    }
    if (key == u"BAOTA") {
        (void)figure(field(f, 1));
        return;
    }
    if (key == u"SORT") {
        int16_t keys[20] = {};
        const int n = int(f.size()) - 1;
        for (int i = 1; i <= n; ++i) {
            slotCheck(i, 20);
            gPanelOrder[0][i] = keys[i] = wholeFigure(f[i]);
        }
        ApplySortKeys(keys, n);
        return;
    }
    if (key == u"MAC") {
        for (int i = 1; i < f.size(); ++i) {
            slotCheck(i - 1, 10);
            gMAColors[i - 1] = rt::ColorRef(rt::toInt32(figure(f[i])));
        }
        return;
    }
    if (int p = periodOf(key, "SAR")) {
        for (int i = 1; i < f.size(); ++i) {
            slotCheck(i - 1, 3);
            const double v = figure(f[i]);
            holdToRange(v, f[i], settingRange(SettingTable::Sar, i - 1));
            gSarParams[p][i - 1] = float(v);
        }
        return;
    }
    if (int p = periodOf(key, "BOLL")) {
        const double days = std::floor(rt::strictNumber(field(f, 1)));
        const double multiple = rt::strictNumber(field(f, 2));
        holdToRange(days, f[1], kBandDays);
        holdToRange(multiple, f[2], kBandMultiple);
        gBollParams[p][0] = float(days);
        gBollParams[p][1] = float(multiple);
        return;
    }
    for (const TableKey& t : kTableKeys) {
        if (int p = periodOf(key, t.key)) {
            int16_t* row = t.row(p);
            for (int i = 1; i < f.size(); ++i) {
                const int slot = t.first + t.step * (i - 1);
                slotCheck(slot, t.width);
                const int16_t v = wholeFigure(f[i]);
                holdToRange(v, f[i], settingRange(t.table, slot));
                row[slot] = v;
            }
            return;
        }
    }
    // Any other key is ignored.
}

} // namespace

const SettingRange& settingRange(SettingTable table, int cell) {
    switch (table) {
    case SettingTable::Osc: return cell == 3 || cell == 4 ? kPeriod : kPeriodNoZero; // the BIAS periods may be 0
    case SettingTable::Macd: return cell <= 2 ? kPeriodNoZero : kPeriod;            // Williams may be 0
    case SettingTable::Sar: return cell == 2 ? kSarPeriod : kSarFactor;
    case SettingTable::Boll: return cell == 0 ? kBandDays : kBandMultiple;
    case SettingTable::MA:
    case SettingTable::Mom: break;
    }
    return kPeriod;
}

const SettingRange& playRange() { return kPlay; }

bool withinRange(double value, const SettingRange& range) {
    if (!std::isfinite(value))
        return false;
    if (range.zeroToo && value == 0)
        return true;
    return value >= range.low && value <= range.high && (!range.whole || value == std::floor(value));
}

std::optional<double> settingNumber(QStringView text) {
    if (rt::trim(text).isEmpty())
        return 0.0;
    if (!rt::isNumeric(text))
        return std::nullopt;
    return rt::finiteVal(text);
}

void ApplySortKeys(const int16_t* keys, int n) {
    // Sorting "key as at least two digits" + "place as two digits" as text
    // orders the places by indicator number, ties by place.
    QStringList items;
    for (int i = 1; i <= n; ++i)
        items << QStringLiteral("%1%2").arg(int(keys[i]), 2, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0'));
    std::sort(items.begin(), items.end());
    for (int w = 1; w <= int(items.size()); ++w)
        gPanelOrder[1][w] = int16_t(items[w - 1].right(2).toInt());
}

void SetDefaultSettings() {
    gHome = QStringLiteral("0");
    gPlaySpeed[0] = 2;
    gWarn = 0;
    gKodi = 1;
    gUpdate = 1;
    for (int k = 1; k <= 19; ++k)
        gPanelOrder[0][k] = gPanelOrder[1][k] = int16_t(k);
    for (int p = 1; p <= 3; ++p) {
        fillRow(gMAPeriods[p], {5, 10, 20, 65, 0, 0, 5, 10, 20, 0});
        fillRow(gOscPeriods[p], {6, 12, 9, 6, 12, 14});
        fillRow(gMacdPeriods[p], {12, 26, 9, 12, 24, 0});
        fillRow(gMomPeriods[p], {10, 10, 10, 10, 14, 26, 0});
        gSarParams[p][0] = 0.02f;
        gSarParams[p][1] = 0.2f;
        gSarParams[p][2] = 0;
        gBollParams[p][0] = 20;
        gBollParams[p][1] = 2;
    }
    const int mac[10] = {14, 13, 10, 11, 12, 9, 14, 13, 10, 11};
    for (int i = 0; i < 10; ++i)
        gMAColors[i] = rt::QBColor(mac[i]);
    for (int i = 0; i <= kMyWebButtons; ++i) {
        gMyWebUrl[i].clear();
        gMyWebButtons[i] = MyWebButton{};
    }
    gBars2.fill(BarRecord{});
    std::fill(&gIndVal[0][0], &gIndVal[0][0] + sizeof(gIndVal) / sizeof(float), 0.0f);
}

SettingsTables::SettingsTables() : home(gHome), warn(gWarn), update(gUpdate), kodi(gKodi), play(gPlaySpeed[0]) {
    std::memcpy(ma, gMAPeriods, sizeof ma);
    std::memcpy(osc, gOscPeriods, sizeof osc);
    std::memcpy(macd, gMacdPeriods, sizeof macd);
    std::memcpy(mom, gMomPeriods, sizeof mom);
    std::memcpy(order, gPanelOrder, sizeof order);
    std::memcpy(sar, gSarParams, sizeof sar);
    std::memcpy(boll, gBollParams, sizeof boll);
    std::memcpy(mac, gMAColors, sizeof mac);
}

void SettingsTables::restore() const {
    gHome = home;
    gWarn = warn;
    gUpdate = update;
    gKodi = kodi;
    gPlaySpeed[0] = play;
    std::memcpy(gMAPeriods, ma, sizeof ma);
    std::memcpy(gOscPeriods, osc, sizeof osc);
    std::memcpy(gMacdPeriods, macd, sizeof macd);
    std::memcpy(gMomPeriods, mom, sizeof mom);
    std::memcpy(gPanelOrder, order, sizeof order);
    std::memcpy(gSarParams, sar, sizeof sar);
    std::memcpy(gBollParams, boll, sizeof boll);
    std::memcpy(gMAColors, mac, sizeof mac);
}

bool SettingsTables::operator==(const SettingsTables& o) const {
    return home == o.home && warn == o.warn && update == o.update && kodi == o.kodi && play == o.play &&
           !std::memcmp(ma, o.ma, sizeof ma) && !std::memcmp(osc, o.osc, sizeof osc) &&
           !std::memcmp(macd, o.macd, sizeof macd) && !std::memcmp(mom, o.mom, sizeof mom) &&
           !std::memcmp(order, o.order, sizeof order) && !std::memcmp(sar, o.sar, sizeof sar) &&
           !std::memcmp(boll, o.boll, sizeof boll) && !std::memcmp(mac, o.mac, sizeof mac);
}

QStringList ReadSettingsFile(const QString& path) {
    const QStringList lines = rt::readTextLines(path);
    QStringList reports;
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString& line = lines[i];
        if (line.size() < 4)
            continue;
        // A line that cannot be read changes nothing: its values stay at
        // what they were before it, the built-in ones unless an earlier
        // line set them.
        const SettingsTables before;
        try {
            readLine(line);
        } catch (const rt::Failure& e) {
            before.restore();
            reports << QStringLiteral("Orvw.ini 第 %1 行「%2」：%3，改用預設值。").arg(i + 1).arg(line, e.description());
        }
    }
    // Each indicator needs a picture of its own.
    bool seen[20] = {};
    bool permutation = true;
    for (int k = 1; k <= 19; ++k) {
        const int v = gPanelOrder[0][k];
        permutation = permutation && v >= 1 && v <= 19 && !seen[v];
        if (v >= 1 && v <= 19)
            seen[v] = true;
    }
    if (!permutation) {
        for (int k = 1; k <= 19; ++k)
            gPanelOrder[0][k] = gPanelOrder[1][k] = int16_t(k);
        reports << QStringLiteral("Orvw.ini 的 SORT 不是 1 到 19 各一次，指標圖改用預設順序。");
    }
    return reports;
}

void ReadMyWebFile(const QString& path, std::vector<rt::Notice>& notices) {
    const QStringList lines = rt::readTextLines(path);
    for (const QString& line : lines) {
        const QStringList f = line.split(u',');
        if (f.size() != 5) {
            notices.push_back({line + QStringLiteral(" ->格式有誤，請確認！  "), rt::vbExclamation,
                               QStringLiteral("我的查詢資料有誤")});
            continue;
        }
        const int n = rt::wholeNumber(f[0]);
        if (n < 1 || n > kMyWebButtons)
            continue;
        MyWebButton& b = gMyWebButtons[n];
        b.defined = true;
        b.caption = f[1];
        b.back = rt::QBColor(rt::wholeNumber(f[2]));
        b.tooltip = f[3];
        gMyWebUrl[n] = f[4];
    }
}

std::vector<rt::Notice> LoadSettings() {
    std::vector<rt::Notice> notices;
    try {
        SetDefaultSettings();
        const QString orvw = rt::resolvePath(gIniPath, QStringLiteral("Orvw.ini"));
        if (rt::fileExists(orvw)) {
            const QStringList reports = ReadSettingsFile(orvw);
            if (!reports.isEmpty())
                notices.push_back({reports.join(u'\n'), rt::vbExclamation, QStringLiteral("ErrCheckINI")});
        }
        const QString myweb = rt::resolvePath(gIniPath, QStringLiteral("MyWeb.ini"));
        if (rt::fileExists(myweb))
            ReadMyWebFile(myweb, notices);
    } catch (const rt::Failure& e) {
        notices.push_back({e.description(), rt::vbExclamation, QStringLiteral("ErrCheckINI")});
    }
    return notices;
}

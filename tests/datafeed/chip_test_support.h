#pragma once
// Hand-made chip-data reports in the forms the sites publish them: cp950,
// CR LF, the stock exchange's quoted fields with ="..." codes, grouping
// commas and a comma after the last field, its summary block; the OTC
// exchange's quoted CSVs; the disclosure site's HTML table. Each report is
// for the date it is made for and holds a few stocks of the small store.
#include "runtime/text.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace chipfx {

inline const QString kDate = QStringLiteral("1050429");

// "105年04月29日" / "105/04/29" of a ROC yyyMMdd date text.
inline QString rocTitle(const QString& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.left(d.size() - 4), d.mid(d.size() - 4, 2), d.right(2));
}
inline QString rocSlash(const QString& d) {
    return QStringLiteral("%1/%2/%3").arg(d.left(d.size() - 4), d.mid(d.size() - 4, 2), d.right(2));
}

// Quoted CSV fields, optionally ending with a comma as the stock exchange's do.
inline QString csv(const QStringList& fields, bool trailingComma) {
    QStringList q;
    for (const QString& f : fields)
        q << (f.startsWith(u'=') ? f : u'"' + f + u'"');
    return q.join(u',') + (trailingComma ? QStringLiteral(",") : QString());
}
inline QString code(const QString& c) { return QStringLiteral("=\"") + c + u'"'; }

// The lines as a report file (cp950, CR LF), with note lines added until it
// holds at least minBytes.
inline QByteArray bytes(const QStringList& lines, int minBytes = 4000) {
    QByteArray out;
    for (const QString& l : lines)
        out += rt::toCp950(l) + "\r\n";
    int n = 1;
    while (out.size() < minBytes)
        out += rt::toCp950(QStringLiteral("\"說明%1：本資料僅供參考，實際以各公司公告為準。\"\r\n").arg(n++));
    return out;
}

// --- The stock exchange (commas after every line, ="..." codes). ---

inline QStringList c1(const QString& d = kDate) {
    return {
        csv({rocTitle(d) + QStringLiteral(" 信用交易統計")}, false),
        csv({"項目", "買進", "賣出", "現金(券)償還", "前日餘額", "今日餘額"}, true),
        csv({"融資(交易單位)", "123,456", "120,000", "1,000", "6,200,000", "6,234,567"}, true),
        csv({"融券(交易單位)", "12,345", "10,000", "500", "300,000", "312,345"}, true),
        csv({"融資金額(仟元)", "1,234,567", "1,111,111", "11,111", "123,456,789", "124,000,000"}, true),
        QString(),
        csv({rocTitle(d) + QStringLiteral(" 融資融券彙總")}, false),
        csv({"股票代號", "股票名稱", "買進", "賣出", "現金償還", "前日餘額", "今日餘額", "限額", "買進", "賣出",
             "現券償還", "前日餘額", "今日餘額", "限額", "資券互抵", "註記"},
            true),
        csv({code("1101"), "台泥", "1,000", "900", "10", "12,000", "12,090", "500,000", "100", "50", "0", "2,000",
             "2,050", "500,000", "33", ""},
            true),
        csv({code("2330"), "台積電", "2,000", "1,500", "0", "25,000", "25,500", "1,000,000", "300", "100", "0", "4,000",
             "4,200", "1,000,000", "120", "X"},
            true),
        csv({code("9999"), "不存在", "1", "1", "0", "5", "5", "100", "0", "0", "0", "0", "0", "100", "0", ""}, true),
    };
}

// The listed margin report of 2023-01-30 under the column titles served
// then: the balances of its market summary are the day's (6,281,620 lots of
// margin, 543,932 of short sales); its other figures and its two stock rows
// are made up.
inline const QString kC1Of20230130 = QStringLiteral("1120130");
inline QStringList c1Of20230130() {
    const QString d = kC1Of20230130;
    return {
        csv({rocTitle(d) + QStringLiteral(" 信用交易統計")}, false),
        csv({"項目", "買進", "賣出", "現金(券)償還", "前日餘額", "今日餘額"}, true),
        csv({"融資(交易單位)", "301,234", "289,876", "5,432", "6,275,694", "6,281,620"}, true),
        csv({"融券(交易單位)", "40,000", "45,321", "2,111", "540,722", "543,932"}, true),
        csv({"融資金額(仟元)", "9,876,543", "9,123,456", "123,456", "110,234,567", "110,864,198"}, true),
        QString(),
        csv({rocTitle(d) + QStringLiteral(" 融資融券彙總 (全部)")}, false),
        csv({"代號", "名稱", "買進", "賣出", "現金償還", "前日餘額", "今日餘額", "次一營業日限額", "買進", "賣出",
             "現券償還", "前日餘額", "今日餘額", "次一營業日限額", "資券互抵", "註記"},
            true),
        csv({code("1101"), "台泥", "812", "1,020", "3", "21,344", "21,133", "1,843,337", "35", "61", "0", "1,020",
             "1,046", "1,843,337", "12", ""},
            true),
        csv({code("2330"), "台積電", "4,120", "3,877", "21", "36,518", "36,740", "6,482,595", "508", "702", "3",
             "4,410", "4,601", "6,482,595", "230", ""},
            true),
    };
}

inline QStringList f1(const QString& d = kDate) {
    return {
        csv({rocTitle(d) + QStringLiteral(" 外資及陸資投資持股統計")}, false),
        csv({"證券代號", "證券名稱", "國際證券編碼", "發行股數", "外資及陸資尚可投資股數", "全體外資及陸資持有股數",
             "外資及陸資尚可投資比率", "全體外資及陸資持股比率", "外資及陸資共用法令投資上限比率",
             "陸資法令投資上限比率", "與前日異動原因(註)", "最近一次上市公司申報外資持股異動日期"},
            true),
        csv({code("1101"), "台泥", "TW0001101004", "3,692,175,869", "2,500,000,000", "1,192,175,869", "67.71", "32.28",
             "100.00", "100.00", "", "105/04/20"},
            true),
        csv({code("2330"), "台積電", "TW0002330008", "25,930,380,458", "5,000,000,000", "20,930,380,458", "19.28",
             "80.71", "100.00", "100.00", "", "105/04/27"},
            true),
    };
}

inline QStringList t3(const QString& d = kDate) {
    return {
        csv({rocTitle(d) + QStringLiteral(" 三大法人買賣超日報")}, false),
        csv({"證券代號", "證券名稱", "外陸資買進股數(不含外資自營商)", "外陸資賣出股數(不含外資自營商)",
             "外陸資買賣超股數(不含外資自營商)", "外資自營商買進股數", "外資自營商賣出股數", "外資自營商買賣超股數",
             "投信買進股數", "投信賣出股數", "投信買賣超股數", "自營商買賣超股數", "自營商買進股數(自行買賣)",
             "自營商賣出股數(自行買賣)", "自營商買賣超股數(自行買賣)", "自營商買進股數(避險)",
             "自營商賣出股數(避險)", "自營商買賣超股數(避險)", "三大法人買賣超股數"},
            true),
        csv({code("2330"), "台積電            ", "10,000,000", "4,000,000", "6,000,000", "0", "0", "0", "500,000",
             "1,500,000", "-1,000,000", "250,000", "300,000", "100,000", "200,000", "80,000", "30,000", "50,000",
             "5,250,000"},
            true),
        csv({code("1101"), "台泥", "1,000", "2,500", "-1,500", "0", "0", "0", "0", "0", "0", "3,000", "3,000", "0",
             "3,000", "0", "0", "0", "1,500"},
            true),
        csv({code("00632R"), "元大台灣50反1", "5,000", "0", "5,000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
             "0", "0", "0", "5,000"},
            true),
        csv({code("030001"), "某某購01", "1,000", "0", "1,000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
             "0", "0", "1,000"},
            true),
    };
}

// Two real rows of the listed institutional report, as the exchange served
// them (cp950, every row ending in a comma): 2330 without the foreign
// dealers' three columns (16 cells), 2317 with them (19 cells); around them
// the title and column titles above and "說明:" with six notes below.
inline const QString kT3ShortRow = QStringLiteral("\"2330\",\"台積電          \",\"13,401,937\",\"7,521,487\",\"5,880,450\",\"474,851\",\"54,000\",\"420,851\",\"91,348\",\"59,000\",\"95,136\",\"-36,136\",\"344,561\",\"217,077\",\"127,484\",\"6,392,649\",");
inline const QString kT3FullRow = QStringLiteral("\"2317\",\"鴻海            \",\"11,046,272\",\"21,827,456\",\"-10,781,184\",\"0\",\"0\",\"0\",\"25,257\",\"167,000\",\"-141,743\",\"613,962\",\"526,000\",\"124,000\",\"402,000\",\"534,952\",\"322,990\",\"211,962\",\"-10,308,965\",");
inline QStringList t3Real(const QString& d = kDate) {
    QStringList lines = t3(d).mid(0, 2);
    lines << kT3ShortRow << kT3FullRow << csv({"說明:"}, true);
    for (int i = 1; i <= 6; ++i)
        lines << csv({QStringLiteral("%1.本資料僅供參考。").arg(i)}, true);
    return lines;
}

// The listed institutional report in the layouts served before today's,
// each under its own titles: 12 columns (2012-05 to 2014-11) and 16 (2014-12
// to 2017-12). The dealers' net stands before their buying and selling;
// 2330 and 1101 net as in t3(), the dealers buying more than their net.
inline QStringList t3Older(int columns, const QString& d = kDate) {
    QStringList titles = {"證券代號", "證券名稱", "外資買進股數", "外資賣出股數", "外資買賣超股數", "投信買進股數",
                          "投信賣出股數", "投信買賣超股數", "自營商買賣超股數"};
    QStringList r2330 = {code("2330"), "台積電", "10,000,000", "4,000,000", "6,000,000", "500,000", "1,500,000",
                         "-1,000,000", "250,000"};
    QStringList r1101 = {code("1101"), "台泥", "1,000", "2,500", "-1,500", "0", "0", "0", "3,000"};
    if (columns == 12) {
        titles << "自營商買進股數" << "自營商賣出股數";
        r2330 << "300,000" << "50,000";
        r1101 << "3,000" << "0";
    } else {
        titles << "自營商買進股數(自行買賣)" << "自營商賣出股數(自行買賣)" << "自營商買賣超股數(自行買賣)"
               << "自營商買進股數(避險)" << "自營商賣出股數(避險)" << "自營商買賣超股數(避險)";
        r2330 << "300,000" << "100,000" << "200,000" << "80,000" << "30,000" << "50,000";
        r1101 << "3,000" << "0" << "3,000" << "0" << "0" << "0";
    }
    titles << "三大法人買賣超股數";
    r2330 << "5,250,000";
    r1101 << "1,500";
    return {csv({rocTitle(d) + QStringLiteral(" 三大法人買賣超日報")}, false), csv(titles, true), csv(r2330, true),
            csv(r1101, true)};
}

inline QStringList t31(const QString& d = kDate) {
    return {
        csv({rocTitle(d) + QStringLiteral(" 三大法人買賣金額統計表")}, false),
        csv({"單位名稱", "買進金額", "賣出金額", "買賣差額"}, true),
        csv({"自營商(自行買賣)", "1,000,000,000", "900,000,000", "100,000,000"}, true),
        csv({"自營商(避險)", "2,000,000,000", "2,500,000,000", "-500,000,000"}, true),
        csv({"投信", "1,500,000,000", "1,000,000,000", "500,000,000"}, true),
        csv({"外資及陸資(不含外資自營商)", "30,000,000,000", "25,000,000,000", "5,000,000,000"}, true),
        csv({"外資自營商", "100,000,000", "50,000,000", "50,000,000"}, true),
        csv({"合計", "34,600,000,000", "29,450,000,000", "5,150,000,000"}, true),
    };
}

// --- The OTC exchange (no comma after the last field). ---

inline QStringList c2(const QString& d = kDate) {
    return {
        csv({"上櫃股票融資融券餘額"}, false),
        csv({QStringLiteral("資料日期:") + rocSlash(d)}, false),
        csv({"代號", "名稱", "前資餘額(張)", "資買", "資賣", "現償", "資餘額", "資屬證金", "資使用率(%)", "資限額",
             "前券餘額(張)", "券賣", "券買", "券償", "券餘額", "券屬證金", "券使用率(%)", "券限額", "資券相抵(張)",
             "備註"},
            false),
        csv({"6488", "環球晶", "900", "200", "100", "0", "1,000", "0", "1.2", "25,000", "25", "10", "5", "0", "30", "0",
             "0.1", "25,000", "3", ""},
            false),
        csv({"5483", "中美晶", "2,400", "300", "200", "0", "2,500", "0", "2.5", "50,000", "75", "0", "5", "0", "70",
             "0", "0.2", "50,000", "8", "*"},
            false),
        csv({"合計", "", "3,300", "500", "300", "0", "3,500", "0", "", "", "100", "10", "10", "0", "100", "0", "", "",
             "11", ""},
            false),
    };
}

inline QStringList t2(const QString& d = kDate) {
    QStringList head = {"代號", "名稱"};
    for (const char* who : {"外資及陸資(不含外資自營商)", "外資自營商", "外資及陸資", "投信", "自營商(自行買賣)",
                            "自營商(避險)", "自營商"})
        for (const char* what : {"-買進股數", "-賣出股數", "-買賣超股數"})
            head << QString::fromUtf8(who) + QString::fromUtf8(what);
    head << QStringLiteral("三大法人買賣超股數合計");
    return {
        csv({"三大法人買賣明細資訊"}, false),
        csv({QStringLiteral("資料日期:") + rocSlash(d)}, false),
        csv(head, false),
        csv({"6488", "環球晶", "300,000", "100,000", "200,000", "0", "0", "0", "300,000", "100,000", "200,000",
             "50,000", "20,000", "30,000", "0", "0", "0", "10,000", "20,000", "-10,000", "10,000", "20,000", "-10,000",
             "220,000"},
            false),
        csv({"5483", "中美晶", "0", "1,000", "-1,000", "0", "0", "0", "0", "1,000", "-1,000", "0", "0", "0", "0", "0",
             "0", "0", "0", "0", "0", "0", "0", "-1,000"},
            false),
        // Seven characters: not a stock line, though its first six are a code.
        csv({"6488001", "某某", "1", "0", "1", "0", "0", "0", "1", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0",
             "0", "0", "0", "0", "1"},
            false),
    };
}

// The OTC institutional report in the layouts served before today's:
// 12 columns (2007-04 to 2014-11), each kind's buying, selling and net; 16
// (2014-12 to 2018-01), the dealers' net before their own and hedging
// trades. 6488 and 5483 net as in t2(), the dealers' buying not their net.
inline QStringList t2Older(int columns, const QString& d = kDate) {
    QStringList titles = {"代號", "名稱", "外資及陸資買股數", "外資及陸資賣股數", "外資及陸資淨買股數",
                          "投信買股數", "投信賣股數", "投信淨買股數"};
    QStringList r6488 = {"6488", "環球晶", "300,000", "100,000", "200,000", "50,000", "20,000", "30,000"};
    QStringList r5483 = {"5483", "中美晶", "0", "1,000", "-1,000", "0", "0", "0"};
    if (columns == 12) {
        titles << "自營商買股數" << "自營商賣股數" << "自營淨買股數";
        r6488 << "10,000" << "20,000" << "-10,000";
        r5483 << "0" << "0" << "0";
    } else {
        titles << "自營淨買股數" << "自營商(自行買賣)買股數" << "自營商(自行買賣)賣股數" << "自營商(自行買賣)淨買股數"
               << "自營商(避險)買股數" << "自營商(避險)賣股數" << "自營商(避險)淨買股數";
        r6488 << "-10,000" << "10,000" << "20,000" << "-10,000" << "0" << "0" << "0";
        r5483 << "0" << "0" << "0" << "0" << "0" << "0" << "0";
    }
    titles << "三大法人買賣超股數";
    r6488 << "220,000";
    r5483 << "-1,000";
    return {csv({"三大法人買賣明細資訊"}, false), csv({QStringLiteral("資料日期:") + rocSlash(d)}, false),
            csv(titles, false), csv(r6488, false), csv(r5483, false)};
}

inline QStringList t21(const QString& d = kDate) {
    return {
        csv({"三大法人買賣金額彙總表"}, false),
        csv({QStringLiteral("資料日期:") + rocSlash(d)}, false),
        csv({"單位名稱", "買進金額(元)", "賣出金額(元)", "買賣超(元)"}, false),
        csv({"外資及陸資(不含自營商)", "3,000,000,000", "2,000,000,000", "1,000,000,000"}, false),
        csv({"外資自營商", "0", "0", "0"}, false),
        csv({"外資及陸資合計", "3,000,000,000", "2,000,000,000", "1,000,000,000"}, false),
        csv({"投信", "500,000,000", "300,000,000", "200,000,000"}, false),
        csv({"自營商(自行買賣)", "300,000,000", "350,000,000", "-50,000,000"}, false),
        csv({"自營商(避險)", "500,000,000", "550,000,000", "-50,000,000"}, false),
        csv({"自營商合計", "800,000,000", "900,000,000", "-100,000,000"}, false),
        csv({"三大法人合計*", "", "", "1,100,000,000"}, false),
    };
}

// The OTC summary of 2023-01-30 as the exchange publishes it: sub-rows
// indented with an ideographic space (U+3000), the day's real figures (the
// split of the dealers' two sub-rows is made up; they sum to the real total).
inline QStringList t21Indented() {
    return {
        csv({"三大法人買賣金額彙總表"}, false),
        csv({"資料日期:112/01/30"}, false),
        csv({"單位名稱", "買進金額(元)", "賣出金額(元)", "買賣超(元)"}, false),
        csv({"外資及陸資合計", "20,112,958,447", "16,591,758,807", "3,521,199,640"}, false),
        csv({"　外資及陸資(不含自營商)", "20,112,958,447", "16,591,758,807", "3,521,199,640"}, false),
        csv({"　外資自營商", "0", "0", "0"}, false),
        csv({"投信", "1,546,109,950", "581,494,970", "964,614,980"}, false),
        csv({"自營商合計", "2,083,927,559", "763,116,439", "1,320,811,120"}, false),
        csv({"　自營商(自行買賣)", "1,045,806,559", "398,221,439", "647,585,120"}, false),
        csv({"　自營商(避險)", "1,038,121,000", "364,895,000", "673,226,000"}, false),
        csv({"三大法人合計*", "23,742,995,956", "17,936,370,216", "5,806,625,740"}, false),
        csv({"＊三大法人合計=外資及陸資合計+投信+自營商合計"}, false),
    };
}

// --- The disclosure site's OTC foreign-holding page. ---

// The page's eleven column titles, some broken over lines as the page does.
inline const QStringList kF2Titles = {
    "證券代號", "證券名稱", "發行股數", "外資及陸資<br>尚可投資股數", "全體外資及陸資<br>持有股數",
    "外資及陸資<br>尚可投資比率", "全體外資及陸資<br>持股比率", "外資及陸資共用法令<br>投資上限比率",
    "陸資法令<br>投資上限比率", "與前日異動原因(註)", "最近一次上櫃公司申報<br>外資持股異動日期"};

struct F2Row {
    QString code, name, issued, room, held, roomPct, heldPct;
};
// A row's eleven cells: the seven given, the two ceilings, no change and
// a filing date.
inline QString f2Cells(const QStringList& cells) {
    QString s = QStringLiteral("<tr class=\"even\">\n");
    for (const QString& c : cells)
        s += QStringLiteral("<td align=\"right\">") + c + QStringLiteral("&nbsp;</td>\n");
    return s + QStringLiteral("</tr>\n");
}
inline QString f2Row(const F2Row& r) {
    return f2Cells({r.code, r.name, r.issued, r.room, r.held, r.roomPct, r.heldPct, "100.00", "100.00", "",
                    "105/04/20"});
}
inline QString f2Page(const QString& d = kDate, const QStringList& rows = {}, const QStringList& titles = kF2Titles) {
    QStringList body = rows;
    if (body.isEmpty())
        body = {f2Row({"6488", "環球晶", "435,123,456", "300,000,000", "135,123,456", "68.94", "31.05"}),
                f2Row({"5483", "中美晶", "564,876,544", "400,000,000", "64,876,544", "88.51", "11.48"})};
    QString page = QStringLiteral(
        "<html>\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=big5\">\n"
        "<title>外資及陸資投資持股統計</title></head>\n<body>\n"
        "<table class=\"hasBorder\">\n<tr class=\"tblHead\"><th colspan=\"11\">%1　外資及陸資投資持股統計</th></tr>\n"
        "<tr class=\"tblHead\">\n")
                       .arg(rocSlash(d));
    for (const QString& t : titles)
        page += QStringLiteral("<th>") + t + QStringLiteral("</th>\n");
    page += QStringLiteral("</tr>\n");
    page += body.join(QString());
    page += QStringLiteral("</table>\n<p>註：本表資料由各公司申報。</p>\n");
    while (rt::cp950Length(page) < 4100)
        page += QStringLiteral("<!-- 以下空白 以下空白 以下空白 以下空白 -->\n");
    return page + QStringLiteral("</body>\n</html>\n");
}
inline QByteArray f2Bytes(const QString& d = kDate) {
    QByteArray b = rt::toCp950(f2Page(d));
    b.replace("\n", "\r\n");
    return b;
}

} // namespace chipfx

// --- Serving the reports from the local test server. ---
#include "core/paths.h"
#include "datafeed/chip_download.h"
#include "datafeed/chip_reports.h"
#include "datafeed/daily_download.h"
#include "runtime/files.h"

#include <QDir>
#include <QFileInfo>

namespace chipfx {

// The report of a tag for a date, in the form the sites serve it.
inline QByteArray report(ChipTag tag, const QString& d = kDate) {
    switch (tag) {
    case ChipTag::C1: return bytes(c1(d));
    case ChipTag::C2: return bytes(c2(d));
    case ChipTag::F1: return bytes(f1(d));
    case ChipTag::F2: return f2Bytes(d);
    case ChipTag::T3: return bytes(t3(d));
    case ChipTag::T31: return bytes(t31(d), 280);
    case ChipTag::T2: return bytes(t2(d));
    case ChipTag::T21: return bytes(t21(d), 280);
    }
    return {};
}

// The texts of a date as the download leaves them in Down: each report
// made as its site serves it, read by the program's own reader; the two
// institutional reports in today's layouts unless given.
inline void writeChipTexts(const QString& d = kDate, QStringList t3Lines = {}, QStringList t2Lines = {}) {
    if (t3Lines.isEmpty())
        t3Lines = t3(d);
    if (t2Lines.isEmpty())
        t2Lines = t2(d);
    const QDate day = chipDate(d)->date;
    auto put = [&](const char* suffix, const QStringList& lines) {
        rt::writeTextLines(downFile(d + QString::fromLatin1(suffix)), lines);
    };
    auto parse = [&](ChipTag t, const QByteArray& b) { return parseChipReport(t, b, day, QStringLiteral("r")).lines; };
    put("-C1.txt", parse(ChipTag::C1, bytes(c1(d))));
    put("-C2.txt", parse(ChipTag::C2, bytes(c2(d))));
    put("-F1.txt", parse(ChipTag::F1, bytes(f1(d))));
    put("-F2.txt", parse(ChipTag::F2, f2Bytes(d)));
    put("-T3.txt", parse(ChipTag::T3, bytes(t3Lines)) << listedTotalLine(parse(ChipTag::T31, report(ChipTag::T31, d))));
    put("-T2.txt", parse(ChipTag::T2, bytes(t2Lines)) << otcTotalLine(parse(ChipTag::T21, report(ChipTag::T21, d))));
}

// The lines as a report of exactly n bytes (a note line makes up the rest).
inline QByteArray exactBytes(const QStringList& lines, int n) {
    QByteArray b = bytes(lines, 0);
    const int fill = n - int(b.size()) - 4; // two quotes, CR LF
    return b + '"' + QByteArray(fill, 'x') + "\"\r\n";
}

// Makes the test server under `root` answer the report's address for the
// date (the server picks "<path>@<query>" files).
inline void serveReport(const QString& root, ChipTag tag, const QString& d, const QByteArray& data) {
    const QString url = chipReportUrl(tag, *chipDate(d));
    const QString pathAndQuery = url.mid(url.indexOf(u'/', url.indexOf(QStringLiteral("://")) + 3));
    const qsizetype q = pathAndQuery.indexOf(u'?');
    const QString file = root + pathAndQuery.left(q) + u'@' + QString(pathAndQuery.mid(q + 1)).replace(u'/', QStringLiteral("%2F"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    rt::writeAtomic(file, data);
}

inline void serveAll(const QString& root, const QString& d = kDate) {
    for (const ChipSource& s : kChipSources)
        serveReport(root, s.tag, d, report(s.tag, d));
}

} // namespace chipfx

// --- A test with the local HTTP and HTTPS server standing in for the sites. ---
#include "core/globals.h"
#include "runtime/http.h"
#include "runtime/server_settings.h"
#include "support/store.h"
#include "support/served_folder_test.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// One server per test program over a folder emptied before each test; the
// hosts of every report site point at it.
class ChipServerTest : public ServedFolderTest {
protected:
    void SetUp() override {
        ServedFolderTest::SetUp();
        for (const char* k : {kExchangeHostKey, kExchangeOldHostKey, kDisclosureHostKey, kOtcHostKey})
            rt::setServerSetting(QString::fromLatin1(k), server_->httpsUrl(QStringLiteral("/")));
    }
    void TearDown() override {
        ServedFolderTest::TearDown();
        rt::loadServerSettings(gIniPath); // back to the built-in hosts
    }
    QString root() const { return root_->path(); }

    TempProgramFolder folder;
};

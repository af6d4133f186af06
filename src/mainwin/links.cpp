/*
 * Holds the tables behind the link tools and the links menu, and turns an entry plus a stock code
 * into a page address. Every address comes from a server setting: each tool's path is LINKnn, each
 * menu item's address is NETnn, and site hosts and whole pages have their own keys.
 * registerLinkDefaults puts the built-in values in as defaults during static initialisation.
 * siteAddress joins a host setting to a path, and fillCode puts the code where **** stands. The
 * result is a PageAddress carrying either the URL or the name of the empty setting, so callers can
 * tell the user which one to fill.
 */
#include "mainwin/links.h"
#include "core/globals.h"
#include "runtime/server_settings.h"
#include "runtime/ui/web_pages.h"

#include <QUrl>

#include <utility>

namespace {

using K = LinkTool::Kind;

// Site-address settings. A site whose address is public and fixed gets it as
// the default; the others (and the maker's own pages) are the user's to fill
// in "Server.ini", and a line there overrides any default.
constexpr const char* kIntraday = "HOST_INTRADAY";
constexpr const char* kBroker = "HOST_BROKER";
constexpr const char* kPortal = "HOST_PORTAL";
constexpr const char* kFinance = "HOST_FINANCE";
constexpr const char* kNvesto = "HOST_NVESTO";
constexpr const char* kQuotes = "HOST_QUOTES";
constexpr const char* kChips = "HOST_CHIPS";
constexpr const char* kChartStudy = "HOST_CHARTSTUDY";
constexpr const char* kMoneyDj = "HOST_MONEYDJ";
constexpr const char* kAfterMarket = "HOST_AFTERMARKET";
constexpr const char* kCMoney = "HOST_CMONEY";
constexpr const char* kYuanta = "HOST_YUANTA";
constexpr const char* kFundDj = "HOST_FUNDDJ";
constexpr const char* kCycle = "HOST_CYCLE";
constexpr const char* kBank = "HOST_BANK";
constexpr const char* kMaker = "WEBHOST"; // the maker's web server
constexpr const char* kWarrant = "HOST_WARRANT";
constexpr const char* kExpert = "HOST_EXPERT";

// The order of this table carries meaning. A tool's index names the setting LINKnn that holds its
// path, index 16 is the own-chart tool, and index 17 gets its code through chartCode. Paths are
// relative to the hostKey's address; with a null hostKey, siteAddress returns the path as it
// stands.
const LinkTool kTools[kLinkTools] = {
    {"走", "當日走勢", K::PerStock, kIntraday, "stock/sto0/ock0/sid****.html"},
    {"分", "5日分價圖", K::PerStock, kBroker, "Z/ZC/ZCW/ZCWG/ZCWG_****_5.asp.htm"},
    {"新", "相關新聞-奇摩", K::PerStock, kPortal, "n/j/****/h.html"},
    {"新", "相關新聞", K::PerStock, kFinance, "z/zc/zcv/zcv_****_E_1.djhtm"},
    {"法", "三法人持股", K::PerStock, kNvesto, "finance/f00036.aspx?s=****"},
    {"法", "三大法人進出表", K::PerStock, kQuotes, "pf/n2/legal.phtml?sno=****"},
    {"熱", "熱門券商進出", K::PerStock, kChips, "TWStock/StockChips.aspx?SymId=****#SubMain"},
    {"主", "個股主力進出", K::PerStock, kBroker, "z/ZC/ZCO/ZCO_****.djhtm"},
    {"董", "董監持股", K::PerStock, kNvesto, "finance/f00034.aspx?s=****"},
    {"營", "營收盈餘-奇摩", K::PerStock, kPortal, "d/s/earning_****.html"},
    {"營", "營收盈餘-Nvesto", K::PerStock, kNvesto, "finance/f00029.aspx?s=****"},
    {"損", "損益表(季)", K::PerStock, kBroker, "z/zc/zcq/zcq_****.djhtm"},
    {"財", "財報", K::PerStock, kNvesto, "finance/f00040.aspx?s=****"},
    {"基", "個股基本資料", K::PerStock, kPortal, "d/s/company_****.html"},
    {"基", "個股基本資料", K::PerStock, kBroker, "z/zc/zca/zca_****.djhtm"},
    {"配", "歷年股利分配", K::PerStock, kPortal, "d/s/dividend_****.html"},
    {"技", "線圖-ORV", K::OwnChart, nullptr, ""},
    {"技", "線圖~鉅亨 ", K::PerStock, kChartStudy,
     "JavascriptGraphic/chartstudy.aspx?country=tw&market=tw&code=****&divwidth=1260&divheight=390"},
    {"技", "線圖~MoneyDJ", K::PerStock, kMoneyDj, "Z/ZC/ZCW/ZCW_****.djHTM"},
    {"券", "券資比排行", K::General, kBroker, "Z/ZG/ZG_EH.djhtm"},
    {"盤", "盤後資訊", K::General, kAfterMarket, "Sewizard/StockDoc/TradeDoc.html"},
    {"選", "選股大師", K::General, kBroker, "z/zk/zk0/zkHome.djhtm"},
    {"選", "選股大師-MoneyDJ", K::General, kMoneyDj, "z/zk/zkmap.asp"},
    {"選", "選股網-CMoney", K::General, kCMoney, "screeners/"},
    {"選", "選股專家-元大", K::General, kYuanta, "z/zk/zkStudy.htm"},
    {"油", "下週油價", K::General, nullptr, ""},
    {"世", "即時全球指數", K::General, nullptr, ""},
    {"世", "全球指數-FundDJ", K::General, kFundDj, "iquote/iQuote.djhtm"},
    {"技", "線圖~CMoney ", K::PerStock, kCMoney, "finance/technicalanalysis.aspx?s=****"},
    {"景", "景氣指標查詢系統", K::General, kCycle, "m/zh_tw"},
    {"匯", "匯率查詢", K::General, kBank, "foreign_exchange.jsp"},
    {"萬", "萬年曆", K::General, kMaker, "date.htm"},
    {"曆", "理財行事曆", K::General, kBroker, "z/ze/zej/zej.djhtm"},
    {"營", "營收走勢及明細", K::PerStock, kBroker, "z/zc/zch/zch_****.djhtm"},
    {"產", "所屬產業", K::PerStock, kBroker, "z/zc/zcs/zcs_****.djhtm"},
    {"權", "權證資訊揭露平台", K::General, kWarrant, "Query.aspx"},
    {"排", "即時排行 (量.價.資券.法人)", K::General, kPortal, "d/i/hot.html"},
    {"類", "上市分類指數", K::General, kQuotes, "pf/qt/CatIdx.phtml?TO=T&hot=7"},
    {"類", "上櫃分類指數", K::General, kQuotes, "pf/qt/CatIdx.phtml?TO=O&hot=10"},
    {"選", "專家型選股", K::General, kExpert, "dval/Apro2.asp"},
    {"拍", "版主的拍賣場", K::General, nullptr, ""},
    {"", "粉絲團", K::General, nullptr, ""},
    {"", "聯絡版主", K::Mail, nullptr, ""},
};

// Menu "連結(&L)": "-" is a separator; hidden items need no address.
// The default address is empty where the caption names no site whose
// address is certain.
struct NetItem {
    const char* caption;
    bool hidden;
    const char* address;
};
// Indexed like the menu: item i's address is the setting NETii, with the address here as its
// default. An empty default leaves the item without an address until the user fills NETii.
const NetItem kNet[kNetMenuItems] = {
    {"奇摩股市", false, "https://tw.stock.yahoo.com/"},
    {"三大法人買賣超", false, ""},
    {"融資、融券餘額", false, ""},
    {"臺灣證券交易所", false, "https://www.twse.com.tw/"},
    {"櫃檯買賣中心", false, "https://www.tpex.org.tw/"},
    {"公開資訊觀測站", false, "https://mops.twse.com.tw/"},
    {"-", false, ""},
    {"Goodinfo! 台灣股市資訊網", false, "https://goodinfo.tw/"},
    {"各銀行利率查詢", false, ""},
    {"匯率查詢", false, ""},
    {"-", false, ""},
    {"股票相關名詞", true, ""},
    {"選股大師-選股學院 (教學)", false, ""},
    {"技術分析學院 (教學)", false, ""},
    {"中國信託基金理財網", true, ""},
    {"FundDJ-基智網 (基金理財)", false, "https://www.funddj.com/"},
    {"股票投資討論區", false, ""},
    {"阿北網咖--股票軟體指標研討", true, ""},
    {"-", false, ""},
    {"Google 搜尋", false, "https://www.google.com.tw/"},
    {"-", false, ""},
    {"新聞--蘋果即時新聞", false, ""},
    {"新聞--聯合新聞網", false, "https://udn.com/"},
    {"新聞--ETtoday 東森新聞報", true, ""},
    {"旅遊--360度虛擬實景旅遊網", false, ""},
    {"氣象--中央氣象局", false, "https://www.cwa.gov.tw/"},
    {"交通--高速公路即時路況", false, "https://1968.freeway.gov.tw/"},
    {"交通--高鐵", false, "https://www.thsrc.com.tw/"},
    {"交通--台鐵火車時刻", false, "https://tip.railway.gov.tw/tra-tip-web/tip"},
    {"交通--統聯客運", false, "https://www.ubus.com.tw/"},
    {"交通--台北大眾運輸查詢系統", false, ""},
    {"地圖--UrMap 地圖網", false, ""},
    {"地圖--Google 地圖", false, "https://www.google.com.tw/maps"},
    {"地圖--台灣電子地圖服務網", false, ""},
    {"對獎--統一發票 / 彩券", false, "https://invoice.etax.nat.gov.tw/"},
    {"實用網站連結", false, ""},
    {"網路安全診斷室", true, ""},
};

// Built-in site addresses and whole pages. HOST_INTRADAY stays empty: no
// address of the intraday tool's site is certain, so the user names it.
const std::pair<const char*, const char*> kSiteDefaults[] = {
    {kPortal, "https://tw.stock.yahoo.com/"},
    {kFinance, "https://www.moneydj.com/"},
    {kBroker, "https://www.moneydj.com/"},
    {kMoneyDj, "https://www.moneydj.com/"},
    {kFundDj, "https://www.funddj.com/"},
    {kChartStudy, "https://www.cnyes.com/"},
    {kCMoney, "https://www.cmoney.tw/"},
    {kCycle, "https://index.ndc.gov.tw/"},
    {"MARKET_TSE", "https://tw.stock.yahoo.com/quote/%5ETWII"},
    {"MARKET_OTC", "https://tw.stock.yahoo.com/quote/%5ETWOII"},
};

// The placeholder that fillCode replaces with the stock code.
const QString kCodeMark = QStringLiteral("****");

// A template that already has a scheme, or is a mailto: link, is used without a host.
bool isWholeAddress(const QString& t) { return t.contains(QStringLiteral("://")) || t.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive); }

// Settings are trimmed, so a value made only of spaces counts as unset.
QString setting(const char* key) { return rt::serverSetting(QString::fromLatin1(key)).trimmed(); }

// Two digits, zero-padded: item 3 gives NET03 and item 21 gives NET21.
QByteArray netMenuKey(int item) { return QStringLiteral("NET%1").arg(item, 2, 10, QChar(u'0')).toLatin1(); }

// For settings that hold a whole page. An unset value gives a PageAddress that names the key, so
// the caller can report it.
PageAddress wholeSetting(const char* key) {
    const QString v = setting(key);
    return v.isEmpty() ? PageAddress{QString(), QString::fromLatin1(key)} : PageAddress{v, QString()};
}

} // namespace

// No range check is made: index must be 0..kLinkTools-1.
const LinkTool& linkTool(int index) { return kTools[index]; }

// Same padding as netMenuKey: tool 5 gives LINK05.
QString linkTemplateKey(int index) { return QStringLiteral("LINK%1").arg(index, 2, 10, QChar(u'0')); }

// Returns true for the tools that need no stock (general pages, the own chart, mail). Per-stock
// tools return false, and so do out-of-range indices, user buttons among them.
bool clearsCurTool(int index) {
    if (index < 0 || index >= kLinkTools)
        return false; // user buttons keep their index
    return kTools[index].kind != K::PerStock;
}

// A code ending in 00 becomes 10 followed by its first two characters, so 2800 gives 1028 and 0000
// gives 1000. A result of 1040 then becomes 00001, so 4000 also ends as 00001. Other codes pass
// unchanged.
QString chartCode(const QString& code) {
    QString c = code.endsWith(QStringLiteral("00")) ? QStringLiteral("10") + code.left(2) : code;
    if (c == QStringLiteral("1040"))
        c = QStringLiteral("00001");
    return c;
}

// Replaces every ****. The code is percent-encoded first, so spaces or & in it cannot break the
// query: 2330 put into s=**** gives s=2330.
QString fillCode(const QString& tmpl, const QString& code) {
    QString out = tmpl;
    return out.replace(kCodeMark, QString::fromLatin1(QUrl::toPercentEncoding(code)));
}

// The result has either url or missingKey set. Both are empty when the template is empty.
PageAddress siteAddress(const char* hostKey, const QString& tmpl) {
    const QString t = tmpl.trimmed();
    // An empty template, a null hostKey or an already whole address is returned trimmed, with no
    // host added.
    if (t.isEmpty() || !hostKey || isWholeAddress(t))
        return {t, QString()};
    // An unset host is reported as the missing key rather than producing a relative URL.
    QString host = setting(hostKey);
    if (host.isEmpty())
        return {QString(), QString::fromLatin1(hostKey)};
    // Exactly one slash joins host and path. A host with or without a trailing slash, and a path
    // with any number of leading slashes, both give host/path.
    if (!host.endsWith(u'/'))
        host += u'/';
    QString path = t;
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return {host + path, QString()};
}

PageAddress marketPageFor(const QString& code) {
    if (code == QStringLiteral("0000"))
        return wholeSetting("MARKET_TSE");
    if (code == QStringLiteral("00001"))
        return wholeSetting("MARKET_OTC");
    return {};
}

// Returns empty for an index that is neither a built-in tool nor a user button. It also returns
// empty for the own-chart and mail tools, which have no page.
PageAddress linkToolAddress(int index, const QString& code) {
    // User buttons sit above kUserToolBase: base+1 to base+30 map to MyWeb numbers 1 to 30.
    const bool user = index > kUserToolBase && index <= kUserToolBase + 30;
    if (!user && (index < 0 || index >= kLinkTools))
        return {};
    if (!user && (kTools[index].kind == K::OwnChart || kTools[index].kind == K::Mail))
        return {};
    // The market codes are checked first. For 0000 or 00001 every tool, user buttons included,
    // opens the market page or reports its unset key.
    const PageAddress market = marketPageFor(code);
    if (!market.url.isEmpty() || !market.missingKey.isEmpty())
        return market;
    if (user)
        return {fillCode(withScheme(gMyWebUrl[index - kUserToolBase]), code), QString()};
    const LinkTool& t = kTools[index];
    // The template is read untrimmed here; siteAddress trims it.
    const QString tmpl = rt::serverSetting(linkTemplateKey(index));
    PageAddress a = siteAddress(t.hostKey, tmpl);
    // An empty template leaves both fields empty, so the tool's own LINKnn key is named as
    // missing.
    if (a.url.isEmpty() && a.missingKey.isEmpty())
        a.missingKey = linkTemplateKey(index);
    // Filling an empty URL gives an empty URL, so a missing key still leaves no address.
    a.url = fillCode(a.url, index == 17 ? chartCode(code) : code);
    return a;
}

// item must be 0..kNetMenuItems-1; no check is made.
QString netMenuCaption(int item) { return QString::fromUtf8(kNet[item].caption); }
bool netMenuHidden(int item) { return kNet[item].hidden; }

// The menu's addresses are whole pages. An item whose NETnn setting is empty reports that key.
PageAddress netMenuAddress(int item) {
    return wholeSetting(netMenuKey(item).constData());
}

// News and help are paths on the maker's server (WEBHOST). With WEBHOST unset, both report it as
// missing.
PageAddress newsPageAddress() { return siteAddress(kMaker, rt::serverSetting(QStringLiteral("NEWSPAGE"))); }
PageAddress helpPageAddress() { return siteAddress(kMaker, rt::serverSetting(QStringLiteral("HELPPAGE"))); }
PageAddress makerHomeAddress() { return wholeSetting("MAKERHOME"); }

// The values 0, 1 and 2 select the blank page, the news page and the maker's home. Any other value
// is taken as an address and given a scheme if it lacks one.
PageAddress homeAddress(const QString& home) {
    if (home == QStringLiteral("0"))
        return {QString::fromLatin1(rt::kBlankPage), QString()};
    if (home == QStringLiteral("1"))
        return newsPageAddress();
    if (home == QStringLiteral("2"))
        return makerHomeAddress();
    return {withScheme(home), QString()};
}

QString withScheme(const QString& address) {
    const QString a = address.trimmed();
    // Empty values, values starting with - and anything holding :// are returned as they are.
    if (a.isEmpty() || a.startsWith(u'-') || a.contains(QStringLiteral("://")))
        return a;
    for (const char* scheme : {"mailto:", "about:", "file:"})
        if (a.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return a;
    return QStringLiteral("http://") + a;
}

// Builds a line in the MyWeb.ini format: button 1, its caption, colour 3, the tooltip, then the
// sample address.
QString myWebSampleLine() {
    const QString tmpl = rt::serverSetting(QStringLiteral("MYWEB_SAMPLE"));
    // The sample is the portal's own intraday chart page.
    const PageAddress a = siteAddress(kPortal, tmpl);
    // With the portal host unset, the raw template is used, **** included. The sample address is
    // therefore empty only when the template itself is empty.
    return QStringLiteral("1,走,3,當日走勢,") + (a.url.isEmpty() ? tmpl : a.url);
}

// Only defaults are set, so a Server.ini line still wins. The keys are LINKnn for each tool, NETnn
// for each menu item, then the site hosts and market pages.
void registerLinkDefaults() {
    for (int i = 0; i < kLinkTools; ++i)
        rt::setServerDefault(linkTemplateKey(i), QString::fromLatin1(kTools[i].path));
    for (int i = 0; i < kNetMenuItems; ++i)
        rt::setServerDefault(QString::fromLatin1(netMenuKey(i)), QString::fromLatin1(kNet[i].address));
    for (const auto& [key, address] : kSiteDefaults)
        rt::setServerDefault(QString::fromLatin1(key), QString::fromLatin1(address));
    // Paths on the maker's server for the news and help pages.
    rt::setServerDefault(QStringLiteral("NEWSPAGE"), QStringLiteral("NEW.htm"));
    rt::setServerDefault(QStringLiteral("HELPPAGE"), QStringLiteral("p_menu.htm"));
    // The sample's **** mark stays in the line shown and written by the editor.
    rt::setServerDefault(QStringLiteral("MYWEB_SAMPLE"), QStringLiteral("q/bc?s=****"));
}

namespace {
// The defaults are in place before anything reads a setting.
const bool gDefaultsRegistered = (registerLinkDefaults(), true);
} // namespace

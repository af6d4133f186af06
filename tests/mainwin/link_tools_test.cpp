// The link tools, the user buttons and the pages they open.
#include "mainwin/links.h"
#include "mainwin/web.h"
#include "runtime/ui/web_pages.h"
#include "mainwin_fixture.h"

#include <QDir>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <QUrl>

namespace {

// One row per toolbar tool: the index handed to cmdInf_Click, the address expected with stock 2330
// in the box (nullptr when the tool opens no page and charts the stock instead), and the value
// curTool must hold afterwards.
struct ToolCase {
    int index;
    const char* url; // nullptr: no page
    // Per-stock tools keep their own index so a later stock change repeats them; general pages,
    // the chart tool and the mail tool leave 0, and ChangingTheStockRepeatsTheToolInUse shows that
    // a curTool of 0 means the intraday tool opens on the next stock change.
    int curToolAfter;
};

// The address expected from tool 42. Subject and body are percent-encoded as UTF-8 and then read
// back as Latin-1, which loses nothing because the encoded form is plain ASCII.
const QString kMail = QStringLiteral("mailto:maker@example.test?Subject=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("關於Lunvara～"))) + QStringLiteral("&Body=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("我的問題或建議：")));

// Rows are in index order and use the test host names the fixture sets up. Row 42 holds only a
// marker string, because the test swaps in kMail by index rather than using the row's text.
const ToolCase kTools[] = {
    {0, "https://host-intraday.test/stock/sto0/ock0/sid2330.html", 0},
    {1, "https://host-broker.test/Z/ZC/ZCW/ZCWG/ZCWG_2330_5.asp.htm", 1},
    {2, "https://host-portal.test/n/j/2330/h.html", 2},
    {3, "https://host-finance.test/z/zc/zcv/zcv_2330_E_1.djhtm", 3},
    {4, "https://host-nvesto.test/finance/f00036.aspx?s=2330", 4},
    {5, "https://host-quotes.test/pf/n2/legal.phtml?sno=2330", 5},
    {6, "https://host-chips.test/TWStock/StockChips.aspx?SymId=2330#SubMain", 6},
    {7, "https://host-broker.test/z/ZC/ZCO/ZCO_2330.djhtm", 7},
    {8, "https://host-nvesto.test/finance/f00034.aspx?s=2330", 8},
    {9, "https://host-portal.test/d/s/earning_2330.html", 9},
    {10, "https://host-nvesto.test/finance/f00029.aspx?s=2330", 10},
    {11, "https://host-broker.test/z/zc/zcq/zcq_2330.djhtm", 11},
    {12, "https://host-nvesto.test/finance/f00040.aspx?s=2330", 12},
    {13, "https://host-portal.test/d/s/company_2330.html", 13},
    {14, "https://host-broker.test/z/zc/zca/zca_2330.djhtm", 14},
    {15, "https://host-portal.test/d/s/dividend_2330.html", 15},
    {16, nullptr, 0},
    {17, "https://host-chartstudy.test/JavascriptGraphic/chartstudy.aspx?country=tw&market=tw&code=2330&divwidth=1260&divheight=390", 17},
    {18, "https://host-moneydj.test/Z/ZC/ZCW/ZCW_2330.djHTM", 18},
    {19, "https://host-broker.test/Z/ZG/ZG_EH.djhtm", 0},
    {20, "https://host-aftermarket.test/Sewizard/StockDoc/TradeDoc.html", 0},
    {21, "https://host-broker.test/z/zk/zk0/zkHome.djhtm", 0},
    {22, "https://host-moneydj.test/z/zk/zkmap.asp", 0},
    {23, "https://host-cmoney.test/screeners/", 0},
    {24, "https://host-yuanta.test/z/zk/zkStudy.htm", 0},
    {25, "https://link25.test/", 0},
    {26, "https://link26.test/", 0},
    {27, "https://host-funddj.test/iquote/iQuote.djhtm", 0},
    {28, "https://host-cmoney.test/finance/technicalanalysis.aspx?s=2330", 28},
    {29, "https://host-cycle.test/m/zh_tw", 0},
    {30, "https://host-bank.test/foreign_exchange.jsp", 0},
    {31, "https://webhost.test/date.htm", 0},
    {32, "https://host-broker.test/z/ze/zej/zej.djhtm", 0},
    {33, "https://host-broker.test/z/zc/zch/zch_2330.djhtm", 33},
    {34, "https://host-broker.test/z/zc/zcs/zcs_2330.djhtm", 34},
    {35, "https://host-warrant.test/Query.aspx", 0},
    {36, "https://host-portal.test/d/i/hot.html", 0},
    {37, "https://host-quotes.test/pf/qt/CatIdx.phtml?TO=T&hot=7", 0},
    {38, "https://host-quotes.test/pf/qt/CatIdx.phtml?TO=O&hot=10", 0},
    {39, "https://host-expert.test/dval/Apro2.asp", 0},
    {40, "https://link40.test/", 0},
    {41, "https://link41.test/", 0},
    {42, "mail", 0},
};
// Ties the table to kLinkTools, so a tool added without a row, or a row left over after a tool is
// removed, fails to compile.
static_assert(std::size(kTools) == kLinkTools);

using LinkToolsTest = MainWindowTest;

} // namespace

// Every tool of the toolbar with the stock 2330 in the box (after another
// tool was in use), and then with each market index in the box.
TEST_F(LinkToolsTest, EveryToolOpensItsPageAndKeepsOrClearsTheToolInUse) {
    MainWindow& f = start();
    for (const ToolCase& c : kTools) {
        SCOPED_TRACE(c.index);
        // Starting from tool 7 makes a reset to 0 show up distinctly from a tool that keeps its
        // own index.
        f.curTool = 7;
        // Clearing the recorded launches and chart requests lets each row see only its own
        // effects.
        shell.calls.clear();
        chart.clear();
        // The box holds a code followed by a name; the gCurCode check below shows only the leading
        // code is kept as the current stock.
        stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
        f.cmdInf_Click(c.index);
        EXPECT_EQ(f.curTool, c.curToolAfter);
        EXPECT_EQ(gCurCode, QStringLiteral("2330"));
        if (!c.url) {
            EXPECT_TRUE(shell.calls.empty());
            // The tool without a page passes the whole box text, name included, to the chart, not
            // only the code.
            EXPECT_EQ(chart, QStringList{QStringLiteral("2330  台積電")});
        } else {
            const QString url = c.index == 42 ? kMail : QString::fromLatin1(c.url);
            EXPECT_EQ(shell.urls(), QStringList{url});
        }

        // The indexes have no pages of their own: every tool that opens a
        // page opens the market's overview page.
        for (const auto& [box, page] : {std::pair{"0000  加權指", "https://market-tse.test/"},
                                        std::pair{"00001 櫃買指", "https://market-otc.test/"}}) {
            shell.calls.clear();
            stockBox(f)->setEditText(QString::fromUtf8(box));
            f.cmdInf_Click(c.index);
            if (c.index == 42) {
                EXPECT_EQ(shell.urls(), QStringList{kMail});
            } else if (c.url) {
                EXPECT_EQ(shell.urls(), QStringList{QString::fromLatin1(page)});
            }
        }
    }
    // Across every tool and both index codes no message box may appear; on failure the texts of
    // all boxes are printed joined by '|'.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
}

// Pins down the mapping chartCode applies: 2330 and 00631 pass through unchanged, 2300 becomes
// 1023, 2800 becomes 1028, and both 4000 and 1040 become 00001.
TEST(LinkAddresses, ChartCodeOfToolSeventeen) {
    const std::pair<const char*, const char*> cases[] = {
        {"2330", "2330"}, {"2300", "1023"}, {"2800", "1028"}, {"4000", "00001"}, {"1040", "00001"}, {"00631", "00631"},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(chartCode(QString::fromLatin1(code)), QString::fromLatin1(expected)) << code;
}

// fillCode replaces every run of exactly four stars with the code. The code is percent-encoded, so
// "a&b c" becomes "a%26b%20c" and cannot split the query into extra parameters.
TEST(LinkAddresses, CodeIsPercentEncodedInEveryPlaceholder) {
    EXPECT_EQ(fillCode(QStringLiteral("https://h.test/a/****/b?s=****"), QStringLiteral("2330")),
              QStringLiteral("https://h.test/a/2330/b?s=2330"));
    EXPECT_EQ(fillCode(QStringLiteral("https://h.test/?s=****"), QStringLiteral("a&b c")),
              QStringLiteral("https://h.test/?s=a%26b%20c"));
    // Only four stars in a row are the placeholder.
    EXPECT_EQ(fillCode(QStringLiteral("https://h.test/?s=***"), QStringLiteral("2330")), QStringLiteral("https://h.test/?s=***"));
}

// safeAddress trims the text and keeps only http and https addresses that have a host, plus file
// and mailto addresses, percent-encoding spaces. It returns an empty string for text that starts
// with '-', for other schemes, for text with no scheme, for a missing host and for empty input.
TEST(LinkAddresses, OnlyWellFormedWebAddressesAreHandedOn) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://h.test/a?s=2330", "https://h.test/a?s=2330"},
        {"  http://h.test/  ", "http://h.test/"},
        {"https://h.test/a b", "https://h.test/a%20b"},
        {"file:///tmp/page.htm", "file:///tmp/page.htm"},
        {"mailto:a@b.test?Subject=x", "mailto:a@b.test?Subject=x"},
        {"--user-data-dir=/tmp/x", ""},
        {"-https://h.test/", ""},
        {"javascript:alert(1)", ""},
        {"about:blank", ""},
        {"ftp://h.test/", ""},
        {"h.test/page", ""},
        {"https:///no-host", ""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(rt::safeAddress(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// With no "Server.ini" every page that has a built-in address, keyed by the
// setting that holds it; the stock is 2330.
const std::pair<const char*, const char*> kBuiltInPages[] = {
    {"LINK01", "https://www.moneydj.com/Z/ZC/ZCW/ZCWG/ZCWG_2330_5.asp.htm"},
    {"LINK02", "https://tw.stock.yahoo.com/n/j/2330/h.html"},
    {"LINK03", "https://www.moneydj.com/z/zc/zcv/zcv_2330_E_1.djhtm"},
    {"LINK07", "https://www.moneydj.com/z/ZC/ZCO/ZCO_2330.djhtm"},
    {"LINK09", "https://tw.stock.yahoo.com/d/s/earning_2330.html"},
    {"LINK11", "https://www.moneydj.com/z/zc/zcq/zcq_2330.djhtm"},
    {"LINK13", "https://tw.stock.yahoo.com/d/s/company_2330.html"},
    {"LINK14", "https://www.moneydj.com/z/zc/zca/zca_2330.djhtm"},
    {"LINK15", "https://tw.stock.yahoo.com/d/s/dividend_2330.html"},
    {"LINK17", "https://www.cnyes.com/JavascriptGraphic/chartstudy.aspx?country=tw&market=tw&code=2330&divwidth=1260&divheight=390"},
    {"LINK18", "https://www.moneydj.com/Z/ZC/ZCW/ZCW_2330.djHTM"},
    {"LINK19", "https://www.moneydj.com/Z/ZG/ZG_EH.djhtm"},
    {"LINK21", "https://www.moneydj.com/z/zk/zk0/zkHome.djhtm"},
    {"LINK22", "https://www.moneydj.com/z/zk/zkmap.asp"},
    {"LINK23", "https://www.cmoney.tw/screeners/"},
    {"LINK27", "https://www.funddj.com/iquote/iQuote.djhtm"},
    {"LINK28", "https://www.cmoney.tw/finance/technicalanalysis.aspx?s=2330"},
    {"LINK29", "https://index.ndc.gov.tw/m/zh_tw"},
    {"LINK32", "https://www.moneydj.com/z/ze/zej/zej.djhtm"},
    {"LINK33", "https://www.moneydj.com/z/zc/zch/zch_2330.djhtm"},
    {"LINK34", "https://www.moneydj.com/z/zc/zcs/zcs_2330.djhtm"},
    {"LINK36", "https://tw.stock.yahoo.com/d/i/hot.html"},
    {"NET00", "https://tw.stock.yahoo.com/"},
    {"NET03", "https://www.twse.com.tw/"},
    {"NET04", "https://www.tpex.org.tw/"},
    {"NET05", "https://mops.twse.com.tw/"},
    {"NET07", "https://goodinfo.tw/"},
    {"NET15", "https://www.funddj.com/"},
    {"NET19", "https://www.google.com.tw/"},
    {"NET22", "https://udn.com/"},
    {"NET25", "https://www.cwa.gov.tw/"},
    {"NET26", "https://1968.freeway.gov.tw/"},
    {"NET27", "https://www.thsrc.com.tw/"},
    {"NET28", "https://tip.railway.gov.tw/tra-tip-web/tip"},
    {"NET29", "https://www.ubus.com.tw/"},
    {"NET32", "https://www.google.com.tw/maps"},
    {"NET34", "https://invoice.etax.nat.gov.tw/"},
    {"MARKET_TSE", "https://tw.stock.yahoo.com/quote/%5ETWII"},
    {"MARKET_OTC", "https://tw.stock.yahoo.com/quote/%5ETWOII"},
};

// Every built-in page is a well-formed https address that is handed on to the
// browser unchanged, and no other tool or menu item has one; a stock code
// with characters of its own reaches the address percent-encoded.
TEST(LinkAddresses, BuiltInPagesAreWellFormedHttpsAddresses) {
    // The temporary folder is empty, so no Server.ini is found and only the built-in addresses
    // stay set.
    QTemporaryDir noSettings;
    rt::loadServerSettings(noSettings.path());
    const QString code = QStringLiteral("2330");

    QStringList built;
    // Records "key url" for each address that is not empty. Each recorded address must parse in
    // strict mode as https with a host, and must come back from safeAddress unchanged.
    auto add = [&](const QString& key, const PageAddress& a) {
        if (a.url.isEmpty())
            return;
        built << key + u' ' + a.url;
        const QUrl u(a.url, QUrl::StrictMode);
        EXPECT_TRUE(u.isValid() && u.scheme() == u"https" && !u.host().isEmpty()) << key.toStdString();
        EXPECT_EQ(rt::safeAddress(a.url), a.url) << key.toStdString();
    };
    // linkTemplateKey gives each tool's setting name (LINK01 and so on); tools without a built-in
    // address yield an empty url and are skipped by add.
    for (int i = 0; i < kLinkTools; ++i)
        add(linkTemplateKey(i), linkToolAddress(i, code));
    for (int i = 0; i < kNetMenuItems; ++i)
        add(QStringLiteral("NET%1").arg(i, 2, 10, QChar(u'0')), netMenuAddress(i));
    // The two index codes map to the market pages; these are added last, after the tools and the
    // menu items.
    add(QStringLiteral("MARKET_TSE"), marketPageFor(QStringLiteral("0000")));
    add(QStringLiteral("MARKET_OTC"), marketPageFor(QStringLiteral("00001")));

    QStringList expected;
    for (const auto& [key, url] : kBuiltInPages)
        expected << QString::fromLatin1(key) + u' ' + QString::fromLatin1(url);
    // Both lists are joined into one string, so a failure prints the full list in order, not just
    // the first mismatch; the order of the loops above has to match the table.
    EXPECT_EQ(built.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // The editor's sample line is a working address too.
    EXPECT_EQ(myWebSampleLine(), QStringLiteral("1,走,3,當日走勢,https://tw.stock.yahoo.com/q/bc?s=****"));

    // A code with a space and an ampersand must reach every per-stock address encoded as
    // "12%203%26". Tools that are not per-stock, or have no address, ignore the code and are
    // skipped.
    const QString odd = QStringLiteral("12 3&");
    for (int i = 0; i < kLinkTools; ++i) {
        const QString url = linkToolAddress(i, odd).url;
        if (url.isEmpty() || linkTool(i).kind != LinkTool::PerStock)
            continue;
        EXPECT_TRUE(url.contains(QStringLiteral("12%203%26"))) << url.toStdString();
        EXPECT_EQ(rt::safeAddress(url), url);
    }
}

TEST(LinkAddresses, HomeCommandTarget) {
    // Server settings are shared global state; these two feed home values "1" and "2".
    rt::setServerSetting(QStringLiteral("WEBHOST"), QStringLiteral("https://maker.test/"));
    rt::setServerSetting(QStringLiteral("MAKERHOME"), QStringLiteral("https://maker.test/home.htm"));
    // HOME -> address (or the setting that is missing)
    const std::pair<const char*, const char*> cases[] = {
        {"0", "about:blank"},
        {"1", "https://maker.test/NEW.htm"},
        {"2", "https://maker.test/home.htm"},
        {"https://mine.test/", "https://mine.test/"},
        {"www.mine.test/q", "http://www.mine.test/q"},
        {"mailto:me@mine.test", "mailto:me@mine.test"},
        {"--incognito", "--incognito"},
    };
    for (const auto& [home, url] : cases) {
        SCOPED_TRACE(home);
        const PageAddress a = homeAddress(QString::fromUtf8(home));
        EXPECT_EQ(a.url, QString::fromUtf8(url));
        EXPECT_TRUE(a.missingKey.isEmpty());
    }
    // With both settings cleared, "1" and "2" report the missing key instead of an address.
    rt::setServerSetting(QStringLiteral("WEBHOST"), QString());
    rt::setServerSetting(QStringLiteral("MAKERHOME"), QString());
    EXPECT_EQ(homeAddress(QStringLiteral("1")).missingKey, QStringLiteral("WEBHOST"));
    EXPECT_EQ(homeAddress(QStringLiteral("2")).missingKey, QStringLiteral("MAKERHOME"));
}

TEST_F(LinkToolsTest, ChangingTheStockRepeatsTheToolInUse) {
    MainWindow& f = start();
    // The first stock chosen after start-up opens the intraday page.
    pick(3);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://host-intraday.test/stock/sto0/ock0/sid2330.html")});

    // After a general page, the chart and the mail button: the intraday page.
    for (int tool : {19, 31, 16, 42}) {
        SCOPED_TRACE(tool);
        f.cmdInf_Click(tool);
        shell.calls.clear();
        // Alternating between entries 1 and 3 makes each pick a stock different from the current
        // one.
        pick(stockBox(f)->currentIndex() == 3 ? 1 : 3);
        ASSERT_EQ(shell.urls().size(), 1);
        EXPECT_TRUE(shell.urls()[0].startsWith(QStringLiteral("https://host-intraday.test/"))) << shell.urls()[0].toStdString();
    }

    // After a per-stock tool: that tool for the next stock.
    f.cmdInf_Click(33);
    shell.calls.clear();
    pick(2);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://host-broker.test/z/zc/zch/zch_2303.djhtm")});
}

// The intraday site has no built-in address. Every way of changing the stock
// repeats the tool in use and, its site not being set, opens nothing and
// says nothing; only a click on the tool names the setting to fill in.
TEST_F(LinkToolsTest, UnsetSiteIsSilentOnAStockChangeAndNamedOnAClick) {
    MainWindow& f = start();
    // Clearing HOST_INTRADAY leaves tool 0, the default tool in use, without an address.
    rt::setServerSetting(QStringLiteral("HOST_INTRADAY"), QString());
    // A watch list with two stocks for the "watch list" change below.
    folder.writeText(QStringLiteral("Me/grp.me"), {QStringLiteral("1101  台泥"), QStringLiteral("2330  台積電")});
    // Each entry moves to another stock by a different path: picking, cmdME_Click 3 and 2, typing
    // a code, typing part of a name, opening a watch list, and moving down after a general page
    // reset the tool to 0.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"pick", [&] { pick(2); }},
        {"down", [&] { f.cmdME_Click(3); }},
        {"up", [&] { f.cmdME_Click(2); }},
        {"enter", [&] { enter(QStringLiteral("1101")); }},
        {"name popup", [&] { enter(QStringLiteral("積")); }},
        {"watch list", [&] { f.File1_Click(QStringLiteral("grp.me")); }},
        {"after a general page", [&] {
             f.cmdInf_Click(19);
             shell.calls.clear();
             f.cmdME_Click(3);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Recording the code first proves each change really moved the stock, so the silence
        // checked below is not just because nothing happened.
        const QString before = gCurCode;
        change();
        EXPECT_TRUE(shell.calls.empty());
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(f.curTool, 0);
        EXPECT_NE(gCurCode, before);
    }

    // Only an explicit click reports the unset site: one box naming both Server.ini and the key,
    // and still nothing launched.
    f.cmdInf_Click(0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("Server.ini")));
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("HOST_INTRADAY")));
    EXPECT_TRUE(shell.calls.empty());

    // A tool whose site is set still opens its page on a stock change.
    f.cmdInf_Click(33);
    shell.calls.clear();
    f.cmdME_Click(3);
    EXPECT_EQ(shell.urls().size(), 1);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(LinkToolsTest, UserButtonsPutTheCodeInTheirAddressAndStayInUse) {
    MainWindow& f = start();
    // Both placeholders in the user button's address are filled with the code.
    gMyWebUrl[5] = QStringLiteral("https://mine.test/q?s=****&t=****");
    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    f.cmdMyWeb_Click(5);
    // The user button becomes the tool in use (85 here), which is why the pick below opens its
    // address again with 2303.
    EXPECT_EQ(f.curTool, 85);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://mine.test/q?s=2330&t=2330")});

    shell.calls.clear();
    pick(2);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://mine.test/q?s=2303&t=2303")});
    EXPECT_EQ(f.curTool, 85);

    // A button without an address opens a blank page.
    shell.calls.clear();
    // Button 6 has no address; a local blank page file is opened and no box is shown.
    f.cmdMyWeb_Click(6);
    ASSERT_EQ(shell.urls().size(), 1);
    EXPECT_TRUE(shell.urls()[0].endsWith(QStringLiteral("lunvara-blank.html")));
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(LinkToolsTest, NamedBrowserGetsTheAddressAsItsOnlyArgumentAndNeverAnOption) {
    MainWindow& f = start();
    // A named browser is launched as a program. "true" is found on the path, so the recorded
    // target is its full path ending in "/true".
    rt::setServerSetting(QStringLiteral("BROWSER"), QStringLiteral("true"));
    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    f.cmdInf_Click(4);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].kind, rt::RecordingShell::Call::Program);
    EXPECT_TRUE(shell.calls[0].target.endsWith(QStringLiteral("/true")));
    EXPECT_EQ(shell.calls[0].args, QStringList{QStringLiteral("https://host-nvesto.test/finance/f00036.aspx?s=2330")});

    // Addresses from "MyWeb.ini" and the HOME setting that would read as a
    // switch of the browser are not handed on.
    shell.calls.clear();
    // Both values would start with "--" once filled in or trimmed, so each is refused before
    // launch with one box apiece, and nothing is started.
    gMyWebUrl[3] = QStringLiteral("--user-data-dir=/tmp/x ****");
    f.cmdMyWeb_Click(3);
    gHome = QStringLiteral(" --incognito");
    f.m8LR_Click(5);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(dialogs.boxes.size(), 2u); // each refusal is told

    // A button without an address starts the browser on a blank page.
    f.cmdMyWeb_Click(4);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].args, QStringList{QStringLiteral("about:blank")});
}

// The home command by each HOME value and the user buttons, clicked as a
// user does, with a browser to open them and without: each opens its page
// or shows one box that says what is missing.
TEST_F(LinkToolsTest, HomeAndUserButtonsOpenAPageOrSayWhy) {
    // Written before start() so the window reads the three user buttons at start-up: an address
    // without a scheme, an empty address, and a script address.
    folder.writeText(QStringLiteral("INI/MyWeb.ini"),
                     {QStringLiteral("5,網,3,搜尋,www.example.test/q?s=****"), QStringLiteral("6,空,3,空白,"),
                      QStringLiteral("7,壞,3,壞,javascript:alert(1)")});
    MainWindow& f = start();
    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    // home(value) returns a click that sets gHome and then presses browser menu item 5 at the
    // centre of its place on the menu bar, the way a user would.
    const auto home = [&](const char* value) {
        return [&f, value] {
            gHome = QString::fromUtf8(value);
            QMenuBar* bar = f.menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(browserMenuItem(f, 5)).center());
        };
    };
    const auto user = [&](int n) { return [&f, n] { QTest::mouseClick(userButton(f, n), Qt::LeftButton); }; };
    const QString blank = QStringLiteral("lunvara-blank.html");
    // unsetKey names a setting cleared just before the click; url is matched against the end of
    // the opened address; box is text the single box must contain.
    struct Case {
        const char* name;
        std::function<void()> click;
        const char* unsetKey; // a setting to clear first
        QString url;          // the page opened (its end), or empty
        QString box;          // the box when no page can open
    };
    const Case cases[] = {
        {"HOME 0", home("0"), nullptr, blank, {}},
        {"HOME 1", home("1"), nullptr, QStringLiteral("https://webhost.test/NEW.htm"), {}},
        {"HOME 1, no host", home("1"), "WEBHOST", {}, QStringLiteral("WEBHOST")},
        {"HOME 2", home("2"), nullptr, QStringLiteral("https://makerhome.test/"), {}},
        {"HOME 2, no page", home("2"), "MAKERHOME", {}, QStringLiteral("MAKERHOME")},
        {"HOME without scheme", home("www.example.test/home"), nullptr, QStringLiteral("http://www.example.test/home"), {}},
        {"button without scheme", user(5), nullptr, QStringLiteral("http://www.example.test/q?s=2330"), {}},
        {"button without address", user(6), nullptr, blank, {}},
        {"button with a script", user(7), nullptr, {}, QStringLiteral("javascript:alert(1)")},
    };
    // Every case runs twice; with shell.succeed false the launch is recorded but reported as
    // failing, as if no browser were present.
    for (const bool browserPresent : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (browserPresent ? "" : ", no browser"));
            // Restores the test hosts for every case, undoing a key an earlier case cleared.
            pointHostsAtTestSites();
            if (c.unsetKey)
                rt::setServerSetting(QString::fromLatin1(c.unsetKey), QString());
            shell.succeed = browserPresent;
            shell.calls.clear();
            dialogs.boxes.clear();
            c.click();
            if (!c.url.isEmpty()) {
                ASSERT_EQ(shell.urls().size(), 1);
                EXPECT_TRUE(shell.urls()[0].endsWith(c.url)) << shell.urls()[0].toStdString();
            } else {
                EXPECT_TRUE(shell.calls.empty());
            }
            // When no address can be formed, the box names what is missing or refused. When an
            // address was handed on but the browser failed, the box mentions the browser.
            // Otherwise no box may appear.
            const QString box = c.url.isEmpty() ? c.box : browserPresent ? QString() : QStringLiteral("瀏覽器");
            if (box.isEmpty()) {
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().join(u'|').toStdString();
            } else {
                ASSERT_EQ(dialogs.boxes.size(), 1u);
                EXPECT_TRUE(dialogs.last().text.contains(box)) << dialogs.last().text.toStdString();
            }
        }
    }
}

TEST_F(LinkToolsTest, NoBrowserIsReportedAndAnUnsetSiteIsNamed) {
    MainWindow& f = start();
    // A failing launch is reported in a box, but the tool in use and the current code still
    // change, to 0 and 2330.
    shell.succeed = false;
    stockBox(f)->setEditText(QStringLiteral("2330  台積電"));
    f.cmdInf_Click(0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("瀏覽器")));
    EXPECT_EQ(f.curTool, 0);
    EXPECT_EQ(gCurCode, QStringLiteral("2330"));

    // A named browser program that cannot be found adds a second box, while shell.calls still
    // holds only the call from the first click, so the missing program is reported without any
    // recorded launch.
    rt::setServerSetting(QStringLiteral("BROWSER"), QStringLiteral("no-such-browser-program"));
    shell.succeed = true;
    f.cmdInf_Click(1);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(shell.calls.size() == 1u); // the first attempt only

    // Back on the default handler, clearing HOST_BROKER leaves tool 1 without an address, and the
    // third box names that key.
    rt::setServerSetting(QStringLiteral("BROWSER"), QString());
    rt::setServerSetting(QStringLiteral("HOST_BROKER"), QString());
    f.cmdInf_Click(1);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("HOST_BROKER")));
}

TEST_F(LinkToolsTest, GeneralSitesMenuOpensItsAddressWithoutTouchingTheTool) {
    MainWindow& f = start();
    // The general sites menu reads its address from the NET setting and leaves curTool alone, as
    // the check of 9 below shows.
    rt::setServerSetting(QStringLiteral("NET19"), QStringLiteral("https://search.test/"));
    f.curTool = 9;
    f.m5NetWeb_Click(19);
    EXPECT_EQ(shell.urls(), QStringList{QStringLiteral("https://search.test/")});
    EXPECT_EQ(f.curTool, 9);
    // Menu item 19 carries its label, item 6 is a separator, and item 36 is hidden.
    EXPECT_EQ(linkMenuItem(f, 19)->text(), QStringLiteral("Google 搜尋"));
    EXPECT_TRUE(linkMenuItem(f, 6)->isSeparator());
    EXPECT_FALSE(linkMenuItem(f, 36)->isVisible());

    // A blank line in "Server.ini" takes away the built-in address.
    rt::setServerSetting(QStringLiteral("NET03"), QString());
    f.m5NetWeb_Click(3);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("NET03")));
}

// The mail commands never fail unseen: without a mail program the user is
// given the address, without an address told where to set it.
TEST_F(LinkToolsTest, MailCommandsSayWhenNoMailProgramOpens) {
    MainWindow& f = start();
    // When no mail program opens, the box shows the mail address so the user can still write, and
    // it uses the exclamation icon.
    shell.succeed = false;
    QTest::mouseClick(linkButton(f, 42), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("maker@example.test"))) << dialogs.last().text.toStdString();
    EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);

    dialogs.boxes.clear();
    shell.calls.clear();
    // Clearing FEEDBACK leaves the mail command without an address. The box names the key and the
    // Server.ini path with native separators, and nothing is launched.
    rt::setServerSetting(QStringLiteral("FEEDBACK"), QString());
    shell.succeed = true;
    QTest::mouseClick(linkButton(f, 42), Qt::LeftButton);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("FEEDBACK")));
    EXPECT_TRUE(dialogs.last().text.contains(QDir::toNativeSeparators(QStringLiteral("INI/Server.ini"))))
        << dialogs.last().text.toStdString();
    EXPECT_TRUE(shell.urls().isEmpty());
}

TEST_F(LinkToolsTest, MailSubjectAndBodyArePercentEncoded) {
    start();
    // The mail is checked through the address actually handed to the shell.
    SendMail();
    ASSERT_EQ(shell.urls().size(), 1);
    const QString mail = shell.urls()[0];
    // No raw CJK character may appear; the encoded address is then parsed back into its scheme,
    // path and query.
    EXPECT_FALSE(mail.contains(u'關'));
    const QUrl url(mail);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("maker@example.test"));
    // The query is taken fully encoded and decoded again, so the check compares the original
    // subject and body text, not any particular encoding.
    EXPECT_EQ(QUrl::fromPercentEncoding(url.query(QUrl::FullyEncoded).toLatin1()),
              QStringLiteral("Subject=關於Lunvara～&Body=我的問題或建議："));
}

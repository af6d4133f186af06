/*
 * Tests the column layout file and the placement of quote table columns. The default layout is 29
 * "NN.name,flag" lines encoded in CP950 and joined by CRLF. ensureColumnLayout rewrites a layout
 * file only when it is short. writeLayoutItems and readLayoutItems round-trip the chooser's items,
 * and moveLayoutItem moves one item and returns where it lands. placeColumns orders the table
 * headers by named entries and hides those flagged "0". readColumnLayout throws a failure that
 * names the bad line.
 */
#include "overview/column_layout.h"
#include "overview/quote_table_builder.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "support/store.h"

#include <gtest/gtest.h>

namespace {

// The quote table's first two headers come before the 29 quote columns, which the default test
// checks with mid(2).
QStringList tableHeaders() { return quoteTableHeader().split(u','); }

// Joins with CRLF and ends with one more CRLF, as the layout file is written.
QString lines(const QStringList& l) { return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }

} // namespace

TEST(ColumnLayout, DefaultIsTheStandardOrderAllShown) {
    // Every one of the 29 default lines carries the flag 1. In CP950 they come to 324 bytes.
    const QByteArray expected = rt::toCp950(lines(
        {"01.市場,1", "02.昨收,1", "03.收盤,1", "04.漲跌,1", "05.漲幅%,1", "06.振輻%,1", "07.量,1", "08.週轉,1",
         "09.開,1", "10.高,1", "11.低,1", "12.三大±,1", "13.自營±,1", "14.投信±,1", "15.外資±,1", "16.融資±,1",
         "17.融券±,1", "18.券/資,1", "19.外資,1", "20.外資%,1", "21.融資,1", "22.資用,1", "23.融券,1", "24.券用,1",
         "25.當沖,1", "26.沖/量,1", "27.股本,1", "28.壓,1", "29.撐,1"}));
    EXPECT_EQ(defaultColumnLayout(), expected);
    EXPECT_EQ(defaultColumnLayout().size(), 324);
    EXPECT_EQ(tableHeaders().mid(2), quoteColumnNames());
}

// A missing file gets the default. A complete 29-item layout stays even when its order and flags
// differ. Dropping one item makes the file short, so the default is written again.
TEST(ColumnLayout, OpeningReplacesOnlyShortFiles) {
    TempProgramFolder store;
    const QString path = columnLayoutPath();
    ensureColumnLayout(path);
    EXPECT_EQ(rt::readAll(path), defaultColumnLayout());

    // A complete layout in another order with other flags stays.
    std::vector<LayoutItem> items = defaultLayoutItems();
    std::swap(items[0], items[28]);
    writeLayoutItems(path, items);
    const QByteArray shuffled = rt::readAll(path);
    ensureColumnLayout(path);
    EXPECT_EQ(rt::readAll(path), shuffled);

    items.pop_back();
    writeLayoutItems(path, items);
    ensureColumnLayout(path);
    EXPECT_EQ(rt::readAll(path), defaultColumnLayout());
}

// The default items hide the first column, unlike the default file bytes, and writing then reading
// them returns the same items.
TEST(ColumnLayout, PresetThenSaveWritesStandardOrderWithMarketHidden) {
    TempProgramFolder store;
    writeLayoutItems(columnLayoutPath(), defaultLayoutItems());
    const QStringList l = store.readText("INI/Column.ini");
    ASSERT_EQ(l.size(), 29);
    EXPECT_EQ(l[0], "01.市場,0");
    EXPECT_EQ(l[28], "29.撐,1");
    EXPECT_EQ(readLayoutItems(columnLayoutPath()), defaultLayoutItems());
}

// Item c is the only one not ticked. Each move returns the item's new index, and a move at an edge
// changes nothing and returns the same index.
TEST(ColumnLayout, ChooserMoves) {
    auto make = [] {
        std::vector<LayoutItem> v;
        for (const char* t : {"a", "b", "c", "d"})
            v.push_back({t, t[0] != 'c'});
        return v;
    };
    auto texts = [](const std::vector<LayoutItem>& v) {
        QString s;
        for (const auto& i : v)
            s += i.text;
        return s;
    };
    struct Case {
        int a;
        LayoutMove m;
        QString order;
        int current;
    } cases[] = {
        {2, LayoutMove::Top, "cabd", 0},    {0, LayoutMove::Top, "abcd", 0},  {2, LayoutMove::Up, "acbd", 1},
        {0, LayoutMove::Up, "abcd", 0},     {1, LayoutMove::Down, "acbd", 2}, {3, LayoutMove::Down, "abcd", 3},
        {1, LayoutMove::Bottom, "acdb", 3}, {3, LayoutMove::Bottom, "abcd", 3},
    };
    for (const Case& c : cases) {
        auto v = make();
        EXPECT_EQ(moveLayoutItem(v, c.a, c.m), c.current) << c.a << int(c.m);
        EXPECT_EQ(texts(v), c.order) << c.a << int(c.m);
        for (const auto& i : v)
            EXPECT_EQ(i.shown, i.text != "c"); // the tick moves with its item
    }
}

// Named known columns take the places after the code and name in line order. The unknown name
// takes position 4 but moves nothing, so 市場 stays there. Only the flag "0" hides a column, hidden
// is indexed by the placed position, and all 31 headers stay in the order.
TEST(ColumnLayout, PlacementMovesNamedColumnsAndHidesOnlyOnZero) {
    const QStringList h = tableHeaders();
    const ColumnPlacement p = placeColumns(h, {{"撐", "1"}, {"量", "0"}, {"不存在", "0"}, {"收盤", "x"}, {"昨收", "0"}});
    QStringList placed;
    for (int i : p.order)
        placed << h[i];
    // The unknown name at position 4 leaves there what the moves left.
    EXPECT_EQ(placed.mid(0, 7), QStringList({"代號", "名稱", "撐", "量", "市場", "收盤", "昨收"}));
    EXPECT_EQ(placed.size(), 31);
    EXPECT_TRUE(p.hidden[3]);
    EXPECT_TRUE(p.hidden[6]);
    EXPECT_FALSE(p.hidden[4]); // the unknown name hides nothing; "x" shows
    EXPECT_FALSE(p.hidden[5]);
    EXPECT_EQ(std::count(p.hidden.begin(), p.hidden.end(), true), 2);
    // Columns no line names follow, in their order.
    EXPECT_EQ(placed[7], "漲跌");
    EXPECT_EQ(placed[30], "壓");
}

TEST(ColumnLayout, BadFilesNameTheLine) {
    TempProgramFolder store;
    QStringList l;
    for (int i = 0; i < 32; ++i)
        l << QStringLiteral("%1.x%1,1").arg(i, 2, 10, QChar(u'0'));
    store.writeText("INI/Column.ini", l);
    try {
        readColumnLayout(columnLayoutPath());
        FAIL();
    } catch (const rt::Failure& f) {
        EXPECT_TRUE(f.description().contains("第 32 行")) << f.description().toStdString();
    }
    store.writeText("INI/Column.ini", {"no comma", "01.市場,1", "ab,1"});
    try {
        readColumnLayout(columnLayoutPath());
        FAIL();
    } catch (const rt::Failure& f) {
        EXPECT_TRUE(f.description().contains("第 3 行")) << f.description().toStdString();
    }
    store.writeText("INI/Column.ini", {"no comma", "01.市場,0,extra"});
    const auto e = readColumnLayout(columnLayoutPath());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].name, "市場");
    EXPECT_EQ(e[0].flag, "0");
}

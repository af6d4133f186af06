/*
 * Tests three helpers of the quote table file: parseQuoteTable keeps the rows after the header,
 * cellColour picks a cell's colour by its column title, and quoteSummary reads the first row's
 * change, close and volume by header name.
 */
#include "overview/quote_table_file.h"
#include "runtime/error.h"

#include <gtest/gtest.h>

TEST(QuoteTableFile, ShortLineIsNamedAndLongerLinesAreCut) {
    // The four-field line is cut to the header's three fields, and the header itself is not a row.
    const QuoteTable t = parseQuoteTable({"a,b,c", "1,2,3,4", "5,6,7"});
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], QStringList({"1", "2", "3"}));
    EXPECT_TRUE(parseQuoteTable({"a,b,c"}).rows.empty());
    try {
        parseQuoteTable({"a,b,c", "1,2,3", "1,2"});
        FAIL();
    } catch (const rt::Failure& f) {
        EXPECT_TRUE(f.description().contains("第 3 行")) << f.description().toStdString();
    }
}

TEST(QuoteTableFile, ColoursGoByHeaderName) {
    struct Case {
        const char* header;
        const char* cell;
        const char* prev;
        CellColour colour;
    } cases[] = {
        {"收盤", "10.50", "10.00", CellColour::Red},  {"開", "9.50", "10.00", CellColour::Green},
        {"高", "10.00", "10.00", CellColour::None},   {"低", "3.00", "", CellColour::Red}, // empty prev counts 0
        {"漲跌", "-0.50", "10.00", CellColour::Green}, {"漲幅%", "5.26%", "", CellColour::Red},
        {"漲幅%", "0.00%", "1", CellColour::None},     {"量", "500", "1", CellColour::None},
        {"昨收", "20", "1", CellColour::None},
    };
    // An empty previous value counts as 0, and columns such as 量 and 昨收 get no colour whatever the
    // values.
    for (const Case& c : cases)
        EXPECT_EQ(cellColour(c.header, c.cell, c.prev), c.colour) << c.header << ' ' << c.cell;
}

TEST(QuoteTableFile, SummaryOfTheFirstRow) {
    // A saved table whose columns were moved: found by name.
    const QStringList h{"代號", "名稱", "漲跌", "量", "收盤"};
    QuoteSummary s = quoteSummary(h, {"0000", "加權指", "-0.50", "1234", "9000.00"});
    EXPECT_EQ(s.change, "▼ 0.5");
    EXPECT_EQ(s.close, "9000.00");
    EXPECT_EQ(s.volume, "1234 億");
    EXPECT_FALSE(s.up);
    // A zero change still shows the down arrow.
    EXPECT_EQ(quoteSummary(h, {"0000", "x", "0.00", "1", "1"}).change, "▼ 0");
    // A rise keeps its two decimals, as 12.30, while the fall of -0.50 shows as 0.5.
    s = quoteSummary(h, {"0000", "x", "12.30", "1", "1"});
    EXPECT_EQ(s.change, "▲ 12.30");
    EXPECT_TRUE(s.up);
}

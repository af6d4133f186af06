/*
 * Checks how grid cells read as numbers and how rows are ordered by one column: numeric cells sort
 * by value ahead of text, equal cells keep their first order in both directions, and a row too
 * short for the column reads as empty.
 */
#include "core/grid_order.h"

#include <gtest/gtest.h>

namespace {

// A number may have blanks around it, leading zeros, a leading dot, commas between digits and one
// trailing percent sign; a comma at either end, an exponent, a second dot or percent sign, or a
// lone sign or dot makes it no number.
TEST(GridOrder, CellReadings) {
    const struct {
        const char* cell;
        std::optional<double> want;
    } cases[] = {
        {"12.3%", 12.3},   {"-5.0%", -5.0},     {"1,234", 1234},    {"-1,234,567.5", -1234567.5},
        {".5", 0.5},       {"-.5", -0.5},       {" 42 ", 42},       {"0050", 50},
        {"", std::nullopt}, {"  ", std::nullopt}, {"台泥", std::nullopt}, {"12%%", std::nullopt},
        {"1,2a", std::nullopt}, {",5", std::nullopt}, {"5,", std::nullopt}, {"-", std::nullopt},
        {".", std::nullopt}, {"1e3", std::nullopt}, {"1.2.3", std::nullopt}, {"Sort", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gridCellNumber(QString::fromUtf8(c.cell)), c.want) << c.cell;
}

QStringList sorted(const QStringList& cells, bool descending) {
    QStringList out;
    for (int i : gridSortOrder(cells, descending))
        out << cells[i];
    return out;
}

TEST(GridOrder, NumbersByValueBeforeTextBothWays) {
    const QStringList cells = {"12.3%", "台泥", "-5.0%", "", "1,234", "abc", "9"};
    EXPECT_EQ(sorted(cells, false), (QStringList{"-5.0%", "9", "12.3%", "1,234", "", "abc", "台泥"}));
    EXPECT_EQ(sorted(cells, true), (QStringList{"1,234", "12.3%", "9", "-5.0%", "台泥", "abc", ""}));
}

TEST(GridOrder, EqualCellsKeepTheirOrder) {
    // Rows tagged by position: the equal readings "1,000" / "1000" and the
    // equal texts must stay in their first order in both directions.
    const QStringList cells = {"1000", "x", "1,000", "X", "2"};
    // Going up, "2" (index 4) leads; "1000" and "1,000" read equal and keep 0 before 2, as do "x"
    // and "X", which compare equal whatever the case; going down, those pairs still keep 0 before
    // 2 and 1 before 3.
    EXPECT_EQ(gridSortOrder(cells, false), (std::vector<int>{4, 0, 2, 1, 3}));
    EXPECT_EQ(gridSortOrder(cells, true), (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(compareGridCells(u"1,000", u"1000"), 0);
    EXPECT_LT(compareGridCells(u"99", u""), 0);
    EXPECT_GT(compareGridCells(u"b", u"A"), 0);
}

TEST(GridOrder, RowsFollowTheirColumnAndShortRowsReadEmpty) {
    std::vector<QStringList> rows = {{"b", "10"}, {"a"}, {"c", "9"}, {"d", "x"}};
    sortGridRows(rows, 1, false);
    EXPECT_EQ(rows, (std::vector<QStringList>{{"c", "9"}, {"b", "10"}, {"a"}, {"d", "x"}}));
    sortGridRows(rows, 0, true);
    EXPECT_EQ(rows, (std::vector<QStringList>{{"d", "x"}, {"c", "9"}, {"b", "10"}, {"a"}}));
}

} // namespace

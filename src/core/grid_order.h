#pragma once
// The generic order of the result grids (back-test, quote table): a cell that
// reads as a number compares as a number, any other cell as text.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

// The number a cell shows, once its grouping commas and one trailing "%" are
// taken away ("1,234" -> 1234, "-5.0%" -> -5, ".5" -> 0.5); nothing for text,
// and nothing for an empty cell.
std::optional<double> gridCellNumber(QStringView cell);

// Ascending generic order: numbers by value, before all text; text by its
// characters, letters without regard to case. <0, 0 or >0.
int compareGridCells(QStringView a, QStringView b);

// The rows (indexes into `cells`) in generic order, ascending or descending.
// Numbers come before text in both directions; equal cells keep their order.
std::vector<int> gridSortOrder(const QStringList& cells, bool descending);

// A grid's rows put in gridSortOrder of one column; a row without that
// column reads as an empty cell.
void sortGridRows(std::vector<QStringList>& rows, int column, bool descending);

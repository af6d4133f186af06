#pragma once
// The quote table's column layout "Column.ini": one line per data column in
// display order, "NN.name,flag" (flag "0" hides the column), and the column
// chooser's list that edits it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The 29 data columns in their standard order (市場 .. 撐).
const QStringList& quoteColumnNames();

// The path of "Column.ini" in the INI folder.
QString columnLayoutPath();

// The default layout: every column shown, in standard order (324 bytes).
QByteArray defaultColumnLayout();

// When the file is missing or shorter than a complete layout, writes the
// default over it.
void ensureColumnLayout(const QString& path);

// One item of the chooser: "01.市場" and whether it is ticked.
struct LayoutItem {
    QString text;
    bool shown = true;
    bool operator==(const LayoutItem&) const = default;
};

// 預設: the standard order, all ticked but 市場.
std::vector<LayoutItem> defaultLayoutItems();
// The file's lines with a comma; ticked when the flag is exactly "1". The
// default list when the file is missing.
std::vector<LayoutItem> readLayoutItems(const QString& path);
// 存檔套用: one line per item, ",1" or ",0".
void writeLayoutItems(const QString& path, const std::vector<LayoutItem>& items);

// The chooser's move buttons on item a; returns the item that becomes
// current (a itself when nothing moves).
enum class LayoutMove { Top, Up, Down, Bottom };
int moveLayoutItem(std::vector<LayoutItem>& items, int a, LayoutMove move);

// --- Applying the layout to a loaded table. ---

struct LayoutEntry {
    QString name, flag;
};

// The entries of the file in order. A line without a comma is skipped; more
// than 31 lines with a comma, or a name part under three characters, raise a
// failure naming the line.
std::vector<LayoutEntry> readColumnLayout(const QString& path);

// Where the columns go: `order[k]` is the present position of the column
// that comes to position k, `hidden[k]` whether position k is hidden. Each
// entry, from position 2 on, pulls the first data column of its name to its
// place; unknown names are passed over and hide nothing; only "0" hides.
struct ColumnPlacement {
    std::vector<int> order;
    std::vector<bool> hidden;
};
ColumnPlacement placeColumns(const QStringList& headers, const std::vector<LayoutEntry>& entries);

#pragma once
// The lists the chart window browses and keeps: screening logs, watch
// groups, ranges of the stock table, and the private notes with their
// group "私房筆記.me". Plain functions of their inputs and the stock table;
// they raise rt::Failure and show nothing.
#include <QString>
#include <QStringList>
#include <QPoint>
#include <optional>

// The period a screening log was searched on: the first period letter after
// the first "_" of its name ("週" 2, "月" 3, anything else 1).
int16_t logPeriod(const QString& logName);

// The browse-list items of a screening log or watch group's lines: lines
// shorter than four characters are skipped; a line whose first blank-split
// piece is shorter than six characters becomes that piece padded to six,
// then the last piece.
QStringList browseItemsFromLines(const QStringList& lines);

// The names of a group menu: the fixed groups and the files' names, sorted,
// each once.
QStringList groupMenuNames(const QStringList& fixed, const QStringList& fileNames);

// A group file's lines with `item` added: the item plus every other line,
// sorted, an old copy of the item dropped.
QStringList linesWithItem(const QStringList& lines, const QString& item);
// The lines without `item`, sorted.
QStringList linesWithoutItem(const QStringList& lines, const QString& item);

// A range of the stock table by code (the chart's "全部股票" and "期貨指數"
// fills): first and last index (1-based); last < 1 when the range's end
// code is not in the table.
struct TableRange {
    int first = 1, last = 0;
};
TableRange tableRangeFor(int k);
// Items of the stocks whose code begins with `prefix` (the market fills
// take marketGroupLines).
QStringList itemsWithPrefix(const QString& prefix);
QStringList itemsOfRange(const TableRange& r);

// --- Private notes ---

inline const QString kNoteGroup = QStringLiteral("私房筆記");

// The note file of a browse-list text: every blank removed, made safe,
// ".txt", in noteDir (ending in '/'), matched without regard to case. Empty
// when the text leaves no name.
QString noteFilePath(const QString& noteDir, const QString& boxText);

// A note file's text: cp950 (user-defined characters included, so that a
// saved note reads back as it was written), or UTF-8 when the file starts
// with a UTF-8 byte order mark or is not cp950 but reads whole as UTF-8; the
// line end a save adds is dropped. A file of two bytes or less is an empty
// note.
QString readNote(const QString& path);
// Whether the text can be stored in cp950 without losing a character.
bool noteFitsCp950(const QString& text);
// Stores the text followed by CR LF, replacing the file atomically.
void writeNote(const QString& path, const QString& text);

// "note.ini": the note frame's left and top (twips), each brought within
// a million twips of the origin; nothing when the file is missing or does
// not hold two numbers a double can hold.
std::optional<QPoint> readNotePosition(const QString& path);
void writeNotePosition(const QString& path, const QPoint& p);

#pragma once
// The writer of "Orvw.ini": the settings in memory as the 46 lines the
// loader reads back to the same tables.
#include <QString>
#include <QStringList>

// A value as one line of the file holds it: line breaks (CR, LF) taken out,
// so that no text typed or pasted into a box adds lines of its own.
QString settingLineText(QString text);

// The lines for the tables in memory, each value as settingLineText gives
// it. `playText` is the autoplay interval as the user typed it, written
// unchanged but for its line breaks.
QStringList SettingsFileLines(const QString& playText);

// Replaces the file at `path` with those lines through a temporary file and
// a rename. A failure (a folder that cannot be written, a full disk) is an
// rt::Failure and leaves the old file whole.
void WriteSettingsFile(const QString& path, const QString& playText);

#pragma once
// The settings loader: defaults, "Orvw.ini" and "MyWeb.ini".
#include "runtime/dialogs.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// Sets every default, then reads "Orvw.ini" and "MyWeb.ini" from gIniPath.
// The lines of "Orvw.ini" it cannot read are named together under
// "ErrCheckINI"; a file that cannot be read ends the loading under that
// title, what was read before it staying in force. Shows nothing: returns
// the boxes for the window to show, in the order they arose.
std::vector<rt::Notice> LoadSettings();

// The parts of it, for the settings dialog and tests.
void SetDefaultSettings();
// A line that cannot be read (a missing, extra, non-numeric or
// out-of-range value) is dropped and named in the reports returned, and a
// SORT that is not 1 to 19 each once gives the default order; raises
// rt::Failure only when the file cannot be read.
QStringList ReadSettingsFile(const QString& path);
// Raises rt::Failure; a line of the wrong form is skipped and its box added
// to `notices`.
void ReadMyWebFile(const QString& path, std::vector<rt::Notice>& notices);

// The tables the settings file holds, copied whole from memory.
struct SettingsTables {
    SettingsTables(); // captures the tables in memory
    void restore() const;
    bool operator==(const SettingsTables& o) const;

    QString home;
    int16_t warn, update, kodi;
    float play;
    int16_t ma[4][10], osc[4][6], macd[4][6], mom[4][7], order[2][20];
    float sar[4][3], boll[4][2];
    uint32_t mac[10];
};

// What a setting may hold: the settings dialog's boxes take only this, and
// a value outside it in a settings file gives way to its default.
struct SettingRange {
    double low, high;
    bool whole;       // the number must be whole as written (not rounded to one)
    bool zeroToo;     // 0 is taken besides low..high (it stands for the default)
    const char* says; // the range in words, as a message puts it
};
// The period tables and the two real-valued ones, as the dialog's rows
// name them.
enum class SettingTable { MA, Osc, Macd, Mom, Sar, Boll };
// The range of cell `cell` of a table (the same in every period row).
const SettingRange& settingRange(SettingTable table, int cell);
// The autoplay interval in seconds.
const SettingRange& playRange();
// A finite number within the range; integer cells are checked after
// rounding, so only `whole` ranges refuse a fraction.
bool withinRange(double value, const SettingRange& range);

// The number a settings box's text gives: the whole text, blanks around it
// allowed, is one number written in ASCII (sign, digits, point, exponent);
// an empty box gives 0. Anything else gives none, to be refused: a text
// with more after its number ("3 4", a pasted "3" line break "4", whose
// break the file would drop), another script's digits, "inf", "nan", or a
// number no double holds.
std::optional<double> settingNumber(QStringView text);

// Derives the PanelSlot row from the SortKey values given (places 1..n).
void ApplySortKeys(const int16_t* keys, int n);

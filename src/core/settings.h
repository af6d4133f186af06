#pragma once
// The settings loader: defaults, "Orvw.ini" and "MyWeb.ini".
#include <QString>

// Sets every default, then reads "Orvw.ini" and "MyWeb.ini" from gIniPath.
// A failure is shown under "ErrCheckINI" and ends the loading; what was read
// before it stays in force.
void LoadSettings();

// The parts of it, for the settings dialog and tests.
void SetDefaultSettings();
void ReadSettingsFile(const QString& path);  // raises rt::Failure
void ReadMyWebFile(const QString& path);     // raises rt::Failure

// Derives the PanelSlot row from the SortKey values given (places 1..n).
void ApplySortKeys(const int16_t* keys, int n);

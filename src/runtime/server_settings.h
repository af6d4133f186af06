#pragma once
// "Server.ini" in the INI folder: hosts, page addresses and other values that
// are settings rather than part of the program. One key and its value a line,
// separated by a comma ("NEWS,https://host/NEW.htm"); a missing file or key
// gives the built-in default.
#include <QString>

namespace rt {

// Loads (or reloads) the file in the given INI folder; a missing file leaves
// only the defaults. Unreadable lines are ignored.
void loadServerSettings(const QString& iniDir);

// The file as messages name it: its folder's name and "Server.ini" joined by
// the platform's separator ("INI/Server.ini"); "Server.ini" before any load.
QString serverSettingsFileName();

// The value of a key: from the file, else the default registered for it, else empty.
QString serverSetting(const QString& key);

// Registers a built-in default (modules do so for their own keys).
void setServerDefault(const QString& key, const QString& value);

// Sets a value in memory (tests point hosts at their local server).
void setServerSetting(const QString& key, const QString& value);

} // namespace rt

namespace rt {
// An address on the host that a key names: the host without trailing '/'
// joined to the path by one '/'; empty when the key is not set.
QString serverUrl(const QString& key, const QString& path);
} // namespace rt

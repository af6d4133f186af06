#pragma once
// Opening pages in the external browser. Any window may open a page; the
// addresses come from settings and downloaded pages, so only well-formed
// http, https, file and mailto URLs are ever handed on.
#include <QString>

namespace rt {

// The address as it may be handed on: a well-formed http, https, file or
// mailto URL, fully encoded (so it can never read as a program option);
// empty for anything else.
QString safeAddress(const QString& address);

// Removes the outer blanks of the caller's text in place and opens it.
void OpenWeb(QString& address);

inline constexpr const char* kBlankPage = "about:blank";

// Opens the address in the external browser: the program that the setting
// BROWSER names, started with the address as its one argument, else the
// desktop's default browser. An empty address or "about:blank" opens a
// blank page. An address that is not a safe URL opens nothing and the user
// is told so, as when no browser can be started. Returns whether a browser
// was started.
bool OpenChrome(const QString& address);

} // namespace rt

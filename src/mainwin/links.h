#pragma once
// The pages the main window opens: the 43 link tools of the toolbar, the
// menu of general sites, the user buttons' addresses and the maker's pages.
// Every site address and path template is a setting of "Server.ini"; a
// template holds "****" where the stock code goes and is either a whole
// address or a path under the site address of its tool.
#include <QString>

inline constexpr int kLinkTools = 43;     // cmdInf 0..42
inline constexpr int kUserToolBase = 80;  // user button n is link tool 80 + n
inline constexpr int kNetMenuItems = 37;  // m5NetWeb 0..36

struct LinkTool {
    enum Kind { PerStock, General, OwnChart, Mail };
    const char* face;    // button face; empty for a picture
    const char* tip;     // tooltip
    Kind kind;
    const char* hostKey; // setting of the site address; nullptr when the template is whole
    const char* path;    // default template
};

const LinkTool& linkTool(int index);

// The setting that holds tool `index`'s template ("LINK07").
QString linkTemplateKey(int index);

// Whether running the tool leaves `curTool` at 0 (general pages, the own
// chart and the mail button).
bool clearsCurTool(int index);

// The code that tool 17's chart page takes: "10" and the first two
// characters for a code ending in "00", with "1040" read as the OTC index.
QString chartCode(const QString& code);

// The template with every "****" replaced by the percent-encoded code.
QString fillCode(const QString& tmpl, const QString& code);

// An address and, when it cannot be built, the setting that is missing.
struct PageAddress {
    QString url;
    QString missingKey;
};

// The site address of `hostKey` joined with the template, or the template
// alone when it is a whole address.
PageAddress siteAddress(const char* hostKey, const QString& tmpl);

// The page of link tool `index` (0..42 or 81..110) for the code: the market
// overview page for "0000" and "00001" whatever the tool, else the tool's
// own address. Tools 16 and 42 open no page (empty).
PageAddress linkToolAddress(int index, const QString& code);

// The market overview page for an index code ("0000", "00001"); empty url
// with no missing key for any other code.
PageAddress marketPageFor(const QString& code);

// Menu "連結(&L)": caption ("-" a separator), whether it is shown, address.
QString netMenuCaption(int item);
bool netMenuHidden(int item);
PageAddress netMenuAddress(int item);

// The maker's pages.
PageAddress newsPageAddress();   // "NEW.htm"
PageAddress helpPageAddress();   // "p_menu.htm"
PageAddress makerHomeAddress();
// The home command's target by the HOME setting: "0" a blank page, "1" the
// news page, "2" the maker's home page, anything else an address.
PageAddress homeAddress(const QString& home);
// A typed address as the browser takes it: one without a scheme
// ("www.example.test/q") is a web address ("http://www.example.test/q").
QString withScheme(const QString& address);
// The sample line of the user-button editor.
QString myWebSampleLine();

// Registers the defaults of every key above (done at program start;
// idempotent).
void registerLinkDefaults();

#include "runtime/ui/shell.h"
#include "runtime/dialogs.h"
#include "runtime/error.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace rt {

namespace {

// The desktop opens a file through a helper it starts without waiting, so
// the start alone cannot tell that no program takes the file: ask the
// desktop's table of default programs first (the file's type or any type it
// is a kind of). Without that table there is nothing to ask.
bool desktopHasProgramFor(const QStringList& types) {
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (query.isEmpty())
        return true;
    for (const QString& t : types) {
        QProcess p;
        p.start(query, {QStringLiteral("query"), QStringLiteral("default"), t});
        if (!p.waitForFinished(3000)) {
            p.kill();
            p.waitForFinished();
            return true; // no answer is no proof
        }
        if (!p.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}

bool desktopHasProgramFor(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return desktopHasProgramFor(QStringList{type.name()} + type.allAncestors());
}

class SystemShell : public ShellSeam {
public:
    bool openUrl(const QString& url) override {
        // A mail address goes to the desktop's mail program, which may be
        // none: the helper would start and fail unseen.
        if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) &&
            !desktopHasProgramFor(QStringList{QStringLiteral("x-scheme-handler/mailto")}))
            return false;
        return QDesktopServices::openUrl(QUrl(url));
    }
    bool openPath(const QString& path) override {
        return desktopHasProgramFor(path) && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    bool startProgram(const QString& program, const QStringList& args) override {
        return QProcess::startDetached(program, args);
    }
};

ShellSeam* g_seam = nullptr;

ShellSeam& shell() {
    static SystemShell system;
    return g_seam ? *g_seam : system;
}

// Addresses come from settings and downloaded pages; anything that could run
// a program or be taken for a command-line option is refused.
bool isSafeUrl(const QString& url) {
    if (url.isEmpty() || url.startsWith(u'-'))
        return false;
    for (QChar c : url)
        if (c.category() == QChar::Other_Control)
            return false;
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return false;
    const QString scheme = url.left(colon).toLower();
    if (scheme != u"http" && scheme != u"https" && scheme != u"file" && scheme != u"mailto")
        return false;
    const QUrl parsed(url);
    return parsed.isValid() && parsed.scheme().toLower() == scheme;
}

} // namespace

bool openUrl(const QString& url) {
    if (!isSafeUrl(url))
        return false;
    return shell().openUrl(url);
}

QString noProgramText(const QString& path) {
    return QStringLiteral("無法開啟「%1」：系統沒有設定開啟這種檔案的程式，請先為它設定預設程式。   ").arg(path);
}

bool openPath(const QString& path) {
    if (path.isEmpty())
        return false;
    if (!QFileInfo::exists(path)) {
        MsgBox(Failure::describe(ErrFileNotFound, path), vbExclamation);
        return false;
    }
    if (shell().openPath(path))
        return true;
    MsgBox(noProgramText(path), vbExclamation);
    return false;
}

bool startProgram(const QString& program, const QStringList& args) {
    if (program.isEmpty())
        return false;
    return shell().startProgram(program, args);
}

QString findProgram(const QStringList& candidates) {
    for (const QString& name : candidates) {
        if (name.isEmpty())
            continue;
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

ShellSeam* setShellSeam(ShellSeam* seam) {
    ShellSeam* prev = g_seam;
    g_seam = seam;
    return prev;
}

RecordingShell::RecordingShell() : prev_(setShellSeam(this)) {}

RecordingShell::~RecordingShell() { setShellSeam(prev_); }

bool RecordingShell::openUrl(const QString& url) {
    calls.push_back({Call::Url, url, {}});
    return succeed;
}

bool RecordingShell::openPath(const QString& path) {
    calls.push_back({Call::Path, path, {}});
    return succeed;
}

bool RecordingShell::startProgram(const QString& program, const QStringList& args) {
    calls.push_back({Call::Program, program, args});
    return succeed;
}

QStringList RecordingShell::urls() const {
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == Call::Url)
            out << c.target;
    return out;
}

void startCalculator() {
    const QString calc = findProgram({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                      QStringLiteral("galculator"), QStringLiteral("xcalc")});
    if (calc.isEmpty())
        raise(ErrFileNotFound, QStringLiteral("找不到計算機程式"));
    if (!startProgram(calc))
        raise(ErrFileNotFound, QStringLiteral("無法啟動計算機程式：") + calc);
}

} // namespace rt

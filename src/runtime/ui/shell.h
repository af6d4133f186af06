#pragma once
// Opening addresses, files and programs. Only http, https, file and mailto
// addresses are ever opened, and programs are started with an argument list,
// never through a shell. Tests install a recording seam.
#include <QString>
#include <QStringList>
#include <vector>

namespace rt {

class ShellSeam {
public:
    virtual ~ShellSeam() = default;
    virtual bool openUrl(const QString& url) = 0;            // external browser / mail program
    virtual bool openPath(const QString& path) = 0;          // a file or folder with its application
    virtual bool startProgram(const QString& program, const QStringList& args) = 0;
};

// Refuses (returns false) any address whose scheme is not http, https, file or mailto.
bool openUrl(const QString& url);
// Opens a file or folder with the desktop's program for it. When it cannot,
// the user is told why: the file is missing, or no program is set for it
// (`noProgramText`). Returns whether it opened.
bool openPath(const QString& path);
QString noProgramText(const QString& path);
bool startProgram(const QString& program, const QStringList& args = {});
// The first of the programs that is found on PATH, or empty.
QString findProgram(const QStringList& candidates);

ShellSeam* setShellSeam(ShellSeam* seam);

// Starts the first desktop calculator found, not waiting for it; raises
// "找不到檔案" when there is none or it cannot start.
void startCalculator();

// Records every request and reports success (or `succeed`).
class RecordingShell : public ShellSeam {
public:
    struct Call {
        enum Kind { Url, Path, Program } kind;
        QString target;
        QStringList args;
    };
    std::vector<Call> calls;
    bool succeed = true;
    RecordingShell();
    ~RecordingShell() override;
    bool openUrl(const QString& url) override;
    bool openPath(const QString& path) override;
    bool startProgram(const QString& program, const QStringList& args) override;
    QStringList urls() const;

private:
    ShellSeam* prev_;
};

} // namespace rt

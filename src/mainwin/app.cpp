#include "mainwin/app.h"
#include "mainwin/main_window.h"
#include "core/lock.h"
#include "core/paths.h"
#include "runtime/dialogs.h"
#include "runtime/ui/application.h"
#include "runtime/ui/message_boxes.h"
#include "runtime/ui/translations.h"

#include <QDir>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool claimProgramFolder(const QString& folder) {
    QDir().mkpath(folder); // a new folder is locked before anything is made in it
    if (lockProgramFolder(folder) != FolderLock::InUse)
        return true;
    rt::MsgBox(QStringLiteral("程式資料夾 %1 正由另一個 Lunvara 使用中。\n"
                              "同一個資料夾一次只能執行一個程式，本程式將結束。   ")
                   .arg(QDir::toNativeSeparators(folder)),
               rt::vbExclamation);
    return false;
}

int lunvaraMain(int argc, char** argv) {
    // Chromium inside WebEngine cannot use its sandbox as root, and on a closed
    // network it must not phone home.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-background-networking"))
        flags += " --disable-background-networking";
    if (geteuid() == 0 && !flags.contains("--no-sandbox"))
        flags += " --no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    rt::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lunvara"));
    rt::installQtTranslations();
    rt::installMessageBoxes();
    if (!claimProgramFolder(programFolder()))
        return 1;

    QStringList args = QApplication::arguments();
    args.removeFirst();
    mainWindow().startUp(args.join(u' '));
    const int code = app.exec();
    releaseProgramFolder();
    // What remains is the teardown of the windows and of the web engine (its
    // pages, profile, threads and helper processes), over a second, and it
    // keeps nothing of ours: every file is written whole when it changes and
    // the account books commit each change. So the program ends here; the
    // helper processes end when they lose it.
    std::fflush(nullptr);
    std::_Exit(code);
}

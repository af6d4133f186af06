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
    const QString shown = QDir::toNativeSeparators(folder);
    const QString lockFile = QDir::toNativeSeparators(lockFilePath(folder));
    FolderLock got = lockProgramFolder(folder);
    if (got == FolderLock::OtherMachine) {
        // Whether the program that wrote the lock still runs cannot be
        // told from here: the user knows, and taking over a folder that
        // another program writes would spoil it.
        const int answer = rt::MsgBox(
            QStringLiteral("程式資料夾 %1 的鎖定檔 %2 是電腦「%3」上的 Lunvara 建立的，"
                           "看不出是本機「%4」的。\n\n"
                           "若那台電腦上的 Lunvara 已經結束（或已當機），可以接管此資料夾；"
                           "若它仍在執行，兩個程式同時寫入會損壞資料。\n\n要接管此資料夾嗎？（選「否」本程式結束）   ")
                .arg(shown, lockFile, lockFileMachine(folder), machineHere()),
            rt::vbQuestion | rt::vbYesNo | rt::vbDefaultButton2);
        if (answer != rt::vbYes)
            return false;
        got = takeOverProgramFolder(folder);
    }
    if (got == FolderLock::Held)
        return true;
    if (got == FolderLock::Unlockable) {
        // The program still serves a folder it may only read (charts from a
        // read-only disk), but the user learns that nothing guards it.
        rt::MsgBox(QStringLiteral("無法在程式資料夾 %1 建立鎖定檔 %2（資料夾唯讀、沒有寫入權限或磁碟已滿）。\n\n"
                                  "本程式照常執行，但無法防止另一個 Lunvara 同時使用此資料夾，"
                                  "變更也可能無法存檔。   ")
                       .arg(shown, lockFile),
                   rt::vbExclamation);
        return true;
    }
    const QString machine = lockFileMachine(folder);
    rt::MsgBox(QStringLiteral("程式資料夾 %1 正由%2另一個 Lunvara 使用中（鎖定檔 %3）。\n"
                              "同一個資料夾一次只能執行一個程式，本程式將結束。   ")
                   .arg(shown, machine.isEmpty() ? QString() : QStringLiteral("電腦「%1」上的").arg(machine), lockFile),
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
    // Closed while it started: the main loop would wait for nothing.
    const int code = mainWindow().closed() ? 0 : app.exec();
    releaseProgramFolder();
    // What remains is the teardown of the windows and of the web engine (its
    // pages, profile, threads and helper processes), over a second, and it
    // keeps nothing of ours: every file is written whole when it changes and
    // the account books commit each change. So the program ends here; the
    // helper processes end when they lose it.
    std::fflush(nullptr);
    std::_Exit(code);
}

#include "mainwin/app.h"
#include "mainwin/main_window.h"
#include "runtime/ui/message_boxes.h"
#include "runtime/ui/translations.h"

#include <QApplication>
#include <QStringList>
#include <cstdlib>
#include <unistd.h>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lunvara"));
    rt::installQtTranslations();
    rt::installMessageBoxes();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    MainWindow& f = mainWindow();
    f.startUp(args.join(u' '));
    return app.exec();
}

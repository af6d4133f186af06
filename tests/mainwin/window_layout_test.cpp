// Every tool window fits the screens users have. Each window is opened as
// the main window opens it, on an offscreen screen of 1366×768 and one of
// 1920×1080, and must lie on the screen with room for a window manager's
// frame, hold every control inside itself and show every label's text whole
// (measured with the label's own font).
// The screen size is fixed when the application object is made, so each
// size runs in a child process of this binary.
#include "mainwin/tool_windows.h"
#include "mainwin_fixture.h"
#include "runtime/ui/layout.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>
#include <set>

namespace {

const char* const kScreenVariable = "LUNVARA_LAYOUT_SCREEN";

struct Opening {
    const char* name;
    ToolWindow window;
};
const Opening kToolWindows[] = {
    {"日資料轉檔", ToolWindow::DataTran}, {"資券法人", ToolWindow::DataGrp},   {"行情表", ToolWindow::Over},
    {"類股比較", ToolWindow::Kind},       {"自選股設定", ToolWindow::InfSet},  {"警示股", ToolWindow::InfSet2},
    {"條件選股", ToolWindow::Find},       {"定期定額測試", ToolWindow::Timer}, {"帳戶", ToolWindow::Form3},
    {"代號維護", ToolWindow::MtnNum},     {"錯誤Ｋ線刪除", ToolWindow::DataErr}, {"設定", ToolWindow::Form2Set},
};

// Faults of other windows that are being mended where those windows are
// made: "<window>/<control>". They are reported, not failed; one that no
// longer shows is reported too, so that it leaves this list.
const std::set<QString> kKnownFaults = {};

// A control by its name; a caption without one by its text.
QString nameOf(const QWidget* w) {
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return u'"' + label->text() + u'"';
    return QString::fromLatin1(w->metaObject()->className());
}

// Controls that scroll inside a list, table or scroll area may lie outside
// its view; so may the toolkit's own parts of a control.
bool scrolledOrInternal(const QWidget* w, const QWidget* window) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        return true;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

// The width a label's text needs beyond its contents: margins and indent.
int labelPadding(const QLabel* l) {
    int pad = 2 * l->margin();
    const int indent = l->indent() >= 0 ? l->indent() : l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
    if (l->alignment() & (Qt::AlignLeft | Qt::AlignRight))
        pad += indent;
    return pad;
}

void checkWindow(QWidget* window, const QRect& screen, QStringList& faults) {
    const QString wname = nameOf(window);
    const QRect frame = window->frameGeometry();
    if (!screen.contains(frame))
        faults << wname + QStringLiteral("/(window): %1,%2 %3×%4 off the screen")
                              .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    // A window manager adds its frame (title bar and edges, more than the
    // test platform's) below the place the window was given: a window that
    // places itself leaves it room on the screen.
    if (!window->isMaximized() &&
        !screen.contains(QRect(frame.topLeft(), window->size() + rt::frameAllowance())))
        faults << wname + QStringLiteral("/(window): %1,%2 %3×%4 leaves no room for a frame")
                              .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(window) || c->isWindow())
            continue;
        if (!scrolledOrInternal(c, window)) {
            const QRect inParent = c->geometry();
            const QRect inWindow(c->mapTo(window, QPoint(0, 0)), c->size());
            if (!c->parentWidget()->rect().contains(inParent) || !window->rect().contains(inWindow))
                faults << wname + u'/' + nameOf(c) + QStringLiteral(": outside %1").arg(nameOf(c->parentWidget()));
        }
        auto* label = qobject_cast<QLabel*>(c);
        if (!label || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;
        const QFontMetrics fm(label->font());
        const int room = label->contentsRect().width() - labelPadding(label);
        if (label->wordWrap()) {
            // A wrapping caption must show all its lines.
            const int need = label->heightForWidth(label->width());
            if (need > label->height())
                faults << wname + u'/' + nameOf(label) +
                              QStringLiteral(": needs %1 px of height, has %2").arg(need).arg(label->height());
            continue;
        }
        for (const QString& line : label->text().split(u'\n')) {
            const int need = fm.horizontalAdvance(line);
            if (need > room)
                faults << wname + u'/' + nameOf(label) + QStringLiteral(": needs %1 px, has %2").arg(need).arg(room);
        }
    }
}

void checkAllWindows(MainWindow& main) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen->availableGeometry();
    const QString size = QString::fromLocal8Bit(qgetenv(kScreenVariable));
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height()), size);
    QStringList faults;
    checkWindow(&main, avail, faults);
    std::set<QString> windows{nameOf(&main)};
    for (const Opening& o : kToolWindows) {
        SCOPED_TRACE(o.name);
        showToolWindow(o.window);
        QApplication::processEvents();
        QWidget* shown = QApplication::activeWindow();
        if (!shown || shown == &main) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != &main)
                    shown = w;
        }
        ASSERT_TRUE(shown && shown != &main) << "no window shown";
        checkWindow(shown, avail, faults);
        windows.insert(nameOf(shown));
        shown->hide();
    }
    EXPECT_EQ(windows.size(), std::size(kToolWindows) + 1) << "each opening shows a window of its own";
    QStringList unexpected;
    std::set<QString> seen;
    for (const QString& f : faults) {
        const QString key = f.left(f.lastIndexOf(QStringLiteral(": ")));
        seen.insert(key);
        if (kKnownFaults.count(key))
            std::printf("known fault, being mended: %s\n", qPrintable(f));
        else
            unexpected << f;
    }
    for (const QString& k : kKnownFaults)
        if (!seen.count(k))
            std::printf("no longer a fault on %s: %s\n", qPrintable(size), qPrintable(k));
    EXPECT_TRUE(unexpected.isEmpty()) << "on " << size.toStdString() << ":\n"
                                      << unexpected.join(u'\n').toStdString();
}

using WindowLayoutTest = MainWindowTest;

TEST_F(WindowLayoutTest, EveryWindowFitsTheScreenAndShowsItsCaptionsWhole) {
    if (!qEnvironmentVariableIsEmpty(kScreenVariable)) {
        checkAllWindows(start());
        return;
    }
    QTemporaryDir configs;
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(name.toStdString());
        const QString config = configs.filePath(name + QStringLiteral(".json"));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"layout\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(size.width())
                    .arg(size.height())
                    .toUtf8());
        f.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kScreenVariable), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                    {QStringLiteral("--gtest_filter=WindowLayoutTest.*")});
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        for (const QString& line : out.split(u'\n'))
            if (line.startsWith(QLatin1String("known fault")) || line.startsWith(QLatin1String("no longer")))
                std::printf("%s: %s\n", qPrintable(name), qPrintable(line));
    }
}

} // namespace

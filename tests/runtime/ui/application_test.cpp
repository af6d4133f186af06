// The program-wide rules of the application object, driven by real events
// on shown windows.
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/ui/application.h"
#include "runtime/ui/yield.h"
#include "support/application.h"
#include "support/child_process.h"

#include <QLineEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace {

struct Window {
    QWidget w;
    QLineEdit* edit = new QLineEdit(&w);
    QPushButton* button = new QPushButton(QStringLiteral("生成"), &w);
    QPushButton* other = new QPushButton(QStringLiteral("離開"), &w);
    Window() {
        auto* l = new QVBoxLayout(&w);
        l->addWidget(edit);
        l->addWidget(button);
        l->addWidget(other);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST(Application, AFailureEscapingAHandlerIsWrittenShownAndTheWindowGoesOn) {
    lvtest::ensureApplication();
    struct Case {
        const char* name;
        std::function<void()> slip;
        QString shown; // a part of the box's text
        QString kind;  // the kind written to the standard error output
    };
    const std::vector<Case> cases = {
        {"failure", [] { rt::raise(rt::ErrOverflow); }, rt::describe(rt::ErrOverflow), QStringLiteral("rt::Failure 6")},
        {"standard exception", [] { (void)std::vector<int>().at(3); }, QStringLiteral("未預期的錯誤"),
         QStringLiteral("std::out_of_range")},
        {"anything else", [] { throw 42; }, QStringLiteral("未預期的錯誤"), QStringLiteral("int")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so they are destroyed after it; the window and its handlers
        // go first, and both still exist for every event these handlers raise.
        rt::ScriptedDialogs dialogs;
        lvtest::ExpectEscapedFailures escapes;
        Window win;
        int runs = 0;
        // Only clicks are counted here; the Return handler below is left uncounted, so runs == 2
        // means two button clicks, and the keyboard path is checked through the box and escape
        // counts instead.
        QObject::connect(win.button, &QPushButton::clicked, [&] {
            ++runs;
            c.slip();
        });
        // Both handlers call the same slip, so a failure from a keyboard command must be handled
        // just as one from a click is.
        QObject::connect(win.edit, &QLineEdit::returnPressed, [&] { c.slip(); });
        QTest::mouseClick(win.button, Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.last().text.contains(c.shown)) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        ASSERT_EQ(escapes.escaped.size(), 1u);
        EXPECT_EQ(escapes.escaped[0].kind, c.kind);
        EXPECT_TRUE(escapes.escaped[0].line.contains(c.kind)) << escapes.escaped[0].line.toStdString();
        // The same command again, and a keyboard one: each is told, none ends anything.
        QTest::mouseClick(win.button, Qt::LeftButton);
        // Focus goes to the line edit so that Return reaches its returnPressed handler rather than
        // a button.
        win.edit->setFocus();
        QTest::keyClick(win.edit, Qt::Key_Return);
        // Trace: the first and second clicks make runs 2, and the Return adds a third failure, so
        // each of the two lists ends with 3 entries.
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(dialogs.boxes.size(), 3u);
        EXPECT_EQ(escapes.escaped.size(), 3u);
        EXPECT_TRUE(win.w.isVisible());
    }
}

// The line goes to the real standard error output, before the box: the
// record stands even when the box is never answered. Run in a child process
// whose standard error is a pipe; what the pipe holds is taken when the box
// comes up.
TEST(Application, TheEscapeLineIsOnStandardErrorBeforeTheBoxComesUp) {
    lvtest::ensureApplication();
    const lvtest::ChildRun run = lvtest::runInChild([] {
        // The pipe's write end replaces the child's standard error, and its read end is made
        // non-blocking so the drain in msgBox stops when the pipe is empty instead of waiting for
        // more output.
        int err[2];
        if (::pipe(err) != 0 || ::fcntl(err[0], F_SETFL, O_NONBLOCK) != 0 || ::dup2(err[1], STDERR_FILENO) < 0)
            return QByteArray("no pipe");
        struct BoxReadingStderr : rt::ScriptedDialogs {
            int fd = -1;
            QByteArray before;
            // Empties the pipe before recording the box, so that before holds only what reached
            // standard error before the box came up.
            int msgBox(const QString& text, int style, const QString& title) override {
                char buf[4096];
                // read returns 0 at end of file or -1 once the non-blocking pipe is empty; either
                // result ends the loop.
                for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
                    before.append(buf, n);
                return ScriptedDialogs::msgBox(text, style, title);
            }
        } dialogs;
        dialogs.fd = err[0];
        lvtest::ExpectEscapedFailures escapes;
        Window win;
        // The message holds a newline, and the expected line below shows it as a space, so the
        // record stays on one line.
        QObject::connect(win.button, &QPushButton::clicked, [] { throw std::runtime_error("disk\nfull"); });
        QTest::mouseClick(win.button, Qt::LeftButton);
        // The captured text is returned only when exactly one box came up; otherwise a count is
        // returned, which fails the check below and shows how many boxes there were.
        return dialogs.boxes.size() == 1 ? dialogs.before : QByteArray("boxes: ") + QByteArray::number(dialogs.boxes.size());
    });
    ASSERT_TRUE(run.started);
    // The toolkit may have written warnings of its own there too.
    const QByteArray line = "Lunvara: failure escaped an event handler: std::runtime_error (event 3 to QPushButton): "
                            "發生未預期的錯誤，該指令已中止。 disk full\n";
    // The line must start the output or follow a newline, so it is checked as a whole line even
    // when other text came before it.
    EXPECT_TRUE(run.answer.startsWith(line) || run.answer.contains("\n" + line)) << run.answer.toStdString();
}

TEST(Application, AFailureFromATimerIsCaughtAndTold) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    lvtest::ExpectEscapedFailures escapes;
    bool later = false;
    // The 0 ms timer throws, and the 5 ms one sets later. QTRY runs the event loop for up to 2000
    // ms until later is set, which holds only if the loop went on after the failure.
    QTimer::singleShot(0, [] { throw std::logic_error("timer slip"); });
    QTimer::singleShot(5, [&] { later = true; });
    QTRY_VERIFY_WITH_TIMEOUT(later, 2000);
    ASSERT_EQ(escapes.escaped.size(), 1u);
    EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::logic_error"));
    EXPECT_TRUE(escapes.escaped[0].line.contains(QStringLiteral("timer slip")));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.last().text.contains(QStringLiteral("timer slip")));
}

TEST(Application, AFailureInsideANestedLoopLeavesTheOuterHandlerToFinish) {
    lvtest::ensureApplication();
    rt::ScriptedDialogs dialogs;
    lvtest::ExpectEscapedFailures escapes;
    Window win;
    // A long command that yields, as the downloads do, with its busy flag
    // held by a scope guard: a failure of another handler inside its yield
    // is told, and the command goes on and ends as usual.
    bool busy = false, finished = false;
    // The scope guard clears busy when the handler's scope ends, whether it returns or a failure
    // passes through it.
    QObject::connect(win.button, &QPushButton::clicked, [&] {
        busy = true;
        const auto idle = qScopeGuard([&] { busy = false; });
        // This timer fires inside loop.exec(), a loop nested in the click handler. Its failure
        // must be handled there rather than unwinding through this handler.
        QTimer::singleShot(0, [] { throw std::runtime_error("inner slip"); });
        QEventLoop loop;
        // The nested loop quits after 20 ms. finished is set only if exec() came back normally
        // after the inner failure.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        finished = true;
    });
    QTest::mouseClick(win.button, Qt::LeftButton);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(busy);
    ASSERT_EQ(escapes.escaped.size(), 1u);
    EXPECT_EQ(escapes.escaped[0].kind, QStringLiteral("std::runtime_error"));
    // A command that fails after its yield: the guard still clears the flag.
    QObject::disconnect(win.button, nullptr, nullptr, nullptr);
    QObject::connect(win.button, &QPushButton::clicked, [&] {
        busy = true;
        const auto idle = qScopeGuard([&] { busy = false; });
        // The yield comes first and the throw after it, so the failure passes through the guard
        // and the click dispatch; busy must still be false afterwards.
        rt::DoEvents();
        throw std::bad_alloc();
    });
    QTest::mouseClick(win.button, Qt::LeftButton);
    EXPECT_FALSE(busy);
    ASSERT_EQ(escapes.escaped.size(), 2u);
    EXPECT_EQ(escapes.escaped[1].kind, QStringLiteral("std::bad_alloc"));
    // Each of the two escapes adds one box.
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST(Application, ACommandTellsAnyFailureUnderItsOwnTitle) {
    struct Case {
        const char* name;
        std::function<void()> command;
        bool ok;
        QString shown; // a part of the box's text
    };
    const std::vector<Case> cases = {
        {"done", [] {}, true, QString()},
        {"failure", [] { rt::raise(rt::ErrOverflow); }, false, rt::describe(rt::ErrOverflow)},
        {"out of memory", [] { throw std::bad_alloc(); }, false, QStringLiteral("未預期的錯誤")},
        {"anything else", [] { throw 42; }, false, QStringLiteral("未預期的錯誤")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::ScriptedDialogs dialogs;
        // runTellingFailure returns true when the command returns normally. It returns false when
        // the command fails, and then exactly one box must have come up, under the given title.
        EXPECT_EQ(rt::runTellingFailure(QStringLiteral("壓/撐"), c.command), c.ok);
        if (c.ok) {
            EXPECT_TRUE(dialogs.boxes.empty());
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.last().title, QStringLiteral("壓/撐"));
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        EXPECT_TRUE(dialogs.last().text.contains(c.shown)) << dialogs.last().text.toStdString();
    }
}

TEST(Application, EnterOnAFocusedButtonClicksItOnceAsSpaceDoes) {
    lvtest::ensureApplication();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int clicks;
    };
    // Enter, keypad Enter and Space each click the button once. Ctrl+Enter and Tab must not click
    // it, and no key may click the other button.
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 1},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, QString(), 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), 0},
    };
    for (const Case& c : cases) {
        // Tapped, or held down: a held key arrives as its first press, then
        // release and press pairs marked as repeats, then the last release.
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? " held" : " tapped"));
            Window win;
            int clicks = 0, others = 0;
            QObject::connect(win.button, &QPushButton::clicked, [&] { ++clicks; });
            QObject::connect(win.other, &QPushButton::clicked, [&] { ++others; });
            win.button->setFocus();
            ASSERT_TRUE(win.button->hasFocus());
            if (!held) {
                // QTest::keyClick sends a single press and release, the tapped case.
                QTest::keyClick(win.button, c.key, c.modifiers);
            } else {
                // sendEvent delivers the event at once to whichever widget has focus at that
                // moment, so if a key moved focus, the events after it would follow to the new
                // widget.
                auto send = [&](QEvent::Type type, bool repeat) {
                    QKeyEvent e(type, c.key, c.modifiers, c.text, repeat);
                    QApplication::sendEvent(QApplication::focusWidget(), &e);
                };
                send(QEvent::KeyPress, false);
                // Twelve repeat pairs between the first press and the last release: clicks must
                // still equal the case's count, so repeats must not click again.
                for (int i = 0; i < 12; ++i) {
                    send(QEvent::KeyRelease, true);
                    send(QEvent::KeyPress, true);
                }
                send(QEvent::KeyRelease, false);
            }
            EXPECT_EQ(clicks, c.clicks);
            EXPECT_EQ(others, 0);
        }
    }
}

TEST(Application, EnterInALineEditStillRunsItsChain) {
    lvtest::ensureApplication();
    Window win;
    int entered = 0, clicks = 0;
    // The chain: Enter in the box moves on to the button, Enter there presses it.
    QObject::connect(win.edit, &QLineEdit::returnPressed, [&] {
        ++entered;
        win.button->setFocus();
    });
    QObject::connect(win.button, &QPushButton::clicked, [&] { ++clicks; });
    win.edit->setFocus();
    // The typed "15" is checked at the end: the Enter presses must leave the line edit's text as
    // it was.
    QTest::keyClicks(win.edit, QStringLiteral("15"));
    QTest::keyClick(win.edit, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(win.button->hasFocus());
    // Sent to the focused widget, which is the button once the returnPressed handler has moved
    // focus to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(win.edit->text(), QStringLiteral("15"));
}

} // namespace

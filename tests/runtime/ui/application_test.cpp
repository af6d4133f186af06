// The program-wide rules of the application object, driven by real events
// on shown windows.
#include "runtime/dialogs.h"
#include "runtime/error.h"
#include "runtime/ui/application.h"
#include "support/application.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <stdexcept>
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

TEST(Application, AFailureEscapingAHandlerIsShownAndTheWindowGoesOn) {
    lvtest::ensureApplication();
    struct Case {
        const char* name;
        std::function<void()> slip;
        QString shown; // a part of the box's text
    };
    const std::vector<Case> cases = {
        {"failure", [] { rt::raise(rt::ErrOverflow); }, rt::describe(rt::ErrOverflow)},
        {"standard exception", [] { std::vector<int>().at(3); }, QStringLiteral("未預期的錯誤")},
        {"anything else", [] { throw 42; }, QStringLiteral("未預期的錯誤")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::ScriptedDialogs dialogs;
        Window win;
        int runs = 0;
        QObject::connect(win.button, &QPushButton::clicked, [&] {
            ++runs;
            c.slip();
        });
        QObject::connect(win.edit, &QLineEdit::returnPressed, [&] { c.slip(); });
        QTest::mouseClick(win.button, Qt::LeftButton);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_TRUE(dialogs.last().text.contains(c.shown)) << dialogs.last().text.toStdString();
        EXPECT_EQ(dialogs.last().icon(), rt::vbExclamation);
        // The same command again, and a keyboard one: each is told, none ends anything.
        QTest::mouseClick(win.button, Qt::LeftButton);
        win.edit->setFocus();
        QTest::keyClick(win.edit, Qt::Key_Return);
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(dialogs.boxes.size(), 3u);
        EXPECT_TRUE(win.w.isVisible());
    }
}

TEST(Application, EnterOnAFocusedButtonClicksItOnceAsSpaceDoes) {
    lvtest::ensureApplication();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window win;
        int clicks = 0, others = 0;
        QObject::connect(win.button, &QPushButton::clicked, [&] { ++clicks; });
        QObject::connect(win.other, &QPushButton::clicked, [&] { ++others; });
        win.button->setFocus();
        ASSERT_TRUE(win.button->hasFocus());
        QTest::keyClick(win.button, c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(others, 0);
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
    QTest::keyClicks(win.edit, QStringLiteral("15"));
    QTest::keyClick(win.edit, Qt::Key_Return);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(win.button->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(win.edit->text(), QStringLiteral("15"));
}

} // namespace

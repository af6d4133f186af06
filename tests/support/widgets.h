#pragma once
// Window tests reach a window's controls by their object names, the names
// the controls have on the form.
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace lvtest {

// The child of `window` named `name`; a missing or differently typed control
// fails the test with its name rather than crashing it.
template <class T> T* child(const QObject& window, const char* name) {
    T* c = window.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        throw std::logic_error(std::string("no control named ") + name + " of the expected kind");
    return c;
}

// Types the text into `w` key by key, as the user does. A character without
// a key of its own (Chinese, full-width) arrives as the text of a key press,
// as an input method hands it over.
inline void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(w, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

} // namespace lvtest

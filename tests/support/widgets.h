#pragma once
// Window tests reach a window's controls by their object names, the names
// the controls have on the form.
#include <QObject>
#include <QString>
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

} // namespace lvtest

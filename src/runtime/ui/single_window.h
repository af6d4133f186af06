#pragma once
// Windows that exist once: made on their first use and kept, hidden, when
// the user closes them; a window that deletes itself on closing is made
// again the next time it is asked for.
#include <QPointer>

namespace rt {

template <class W> W& singleWindow() {
    static QPointer<W> window;
    if (!window)
        window = new W;
    return *window;
}

} // namespace rt

#pragma once
// Windows that exist once: made on their first use and kept, hidden, when
// the user closes them; a window that deletes itself on closing is made
// again the next time it is asked for.
#include <QPointer>

namespace rt {

namespace detail {
template <class W> QPointer<W>& singleWindowSlot() {
    static QPointer<W> window;
    return window;
}
} // namespace detail

template <class W> W& singleWindow() {
    QPointer<W>& window = detail::singleWindowSlot<W>();
    if (!window)
        window = new W;
    return *window;
}

// The window when it exists, else nullptr; creates nothing.
template <class W> W* existingSingleWindow() { return detail::singleWindowSlot<W>().data(); }

// A window that deletes itself on closing lets go of its slot when it
// closes, so that a use before the deferred delete makes a fresh one.
template <class W> void releaseSingleWindow(W* window) {
    QPointer<W>& slot = detail::singleWindowSlot<W>();
    if (slot == window)
        slot.clear();
}

} // namespace rt

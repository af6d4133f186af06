#pragma once
// Painting and window layout go on past a failing step: the step is skipped
// and the next one runs.
#include <exception>

template <typename F>
void skipFailing(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

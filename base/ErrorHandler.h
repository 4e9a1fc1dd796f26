#pragma once
// The central error handler. Handlers never catch failures themselves;
// every handler is connected through guarded(), which hands whatever it
// throws to reportFailure(), and the event loop goes on.

#include <exception>
#include <utility>

/// Shows the failure in the error box. Exceptions derived from
/// std::exception show their what() (UTF-8).
void reportFailure(std::exception_ptr failure);

/// For a failure caught in code that Qt calls in the middle of its own work
/// (an item model, a delegate, painting), where a box must not open nor an
/// exception pass: the box is shown once the event loop has control again.
/// Further failures that come while one waits or its box is open are not
/// shown again, so a failing repaint cannot stack boxes.
void reportAfterwards(std::exception_ptr failure);

/// Wraps a handler (taking no arguments) so that a failure in it reaches
/// reportFailure().
template <class Handler>
auto guarded(Handler handler) {
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (...) {
            reportFailure(std::current_exception());
        }
    };
}

/// Wraps a member function of a window for connect().
template <class Window>
auto guarded(Window* window, void (Window::*method)()) {
    return guarded([window, method] { (window->*method)(); });
}

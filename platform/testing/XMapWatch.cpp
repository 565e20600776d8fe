/*
 * Listens on an X connection of its own for windows mapped directly under the root. The
 * constructor asks for the notifications, Drain throws away those already there, and WaitForMap
 * takes the next one or gives up at its deadline. Call Drain before the action to be timed, or an
 * earlier window answers the wait.
 */
#include "platform/testing/XMapWatch.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace sonvera::testing {

struct XMapWatch::State {
  Display* display = nullptr;
};

XMapWatch::XMapWatch(const std::string& display) : m_state(std::make_unique<State>()) {
  m_state->display = XOpenDisplay(display.c_str());
  if (m_state->display == nullptr) return;
  // Map notifications of the root's children are the top-level windows.
  XSelectInput(m_state->display, DefaultRootWindow(m_state->display), SubstructureNotifyMask);
  // Once this returns the server has the request, so a window mapped afterwards is not missed.
  XSync(m_state->display, False);
}

XMapWatch::~XMapWatch() {
  if (m_state->display != nullptr) XCloseDisplay(m_state->display);
}

bool XMapWatch::IsOpen() const { return m_state->display != nullptr; }

void XMapWatch::Drain() {
  if (m_state->display == nullptr) return;
  XSync(m_state->display, False);
  XEvent event;
  while (XPending(m_state->display) > 0) XNextEvent(m_state->display, &event);
}

bool XMapWatch::WaitForMap(int timeoutMs) {
  Display* d = m_state->display;
  if (d == nullptr) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Xlib may already have read events from the socket into its queue, where poll would not see
    // them; the queue is emptied before each wait.
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      // Popups count too: the program's first window is its splash.
      if (event.type == MapNotify) return true;
    }
    // Poll may wake early or for other events, so the rest is worked out anew: 120 ms into a wait
    // of 300, 180 are left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace sonvera::testing

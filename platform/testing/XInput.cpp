/*
 * Turns test calls into XTest key, button and motion events. Each public function opens its own
 * Connection, queues its events on it and lets the destructor wait until the server has processed
 * them. Key names and characters become key codes first, because XTest presses keys and not
 * characters. What is held down is state of the server, so it outlasts the connection that pressed
 * it.
 */
#include "platform/testing/XInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cctype>
#include <vector>

namespace sonvera::testing {

namespace {

// One connection per call: the test's own, never the program's.
class Connection {
 public:
  // A display without XTest is closed at once, so a non-null get() stands for both a connection
  // and the extension.
  Connection() : d_(XOpenDisplay(nullptr)) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (d_ != nullptr && !XTestQueryExtension(d_, &event, &error, &major, &minor)) {
      XCloseDisplay(d_);
      d_ = nullptr;
    }
  }
  ~Connection() {
    if (d_ == nullptr) return;
    // The fake events may still sit in Xlib's output buffer; the sync sends them and waits for the
    // server to work through them.
    XSync(d_, False);
    XCloseDisplay(d_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* get() const { return d_; }

 private:
  Display* d_;
};

// A key code names a key without its Shift level, so the caller has to say whether Shift is
// needed. Shift goes down before the key and comes up after it.
bool Press(Display* d, KeySym sym, bool shift) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) return false;
  const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
  return true;
}

}  // namespace

bool XMoveTo(int x, int y) {
  Connection c;
  if (c.get() == nullptr) return false;
  // Screen -1 means the screen the pointer is on; x and y are absolute positions there.
  XTestFakeMotionEvent(c.get(), -1, x, y, CurrentTime);
  return true;
}

// A press needs a later call with `down` false, or the button stays down for whatever comes next.
bool XLeftButton(bool down) {
  Connection c;
  if (c.get() == nullptr) return false;
  XTestFakeButtonEvent(c.get(), 1, down ? True : False, CurrentTime);
  return true;
}

bool XClickAt(int x, int y) {
  Connection c;
  if (c.get() == nullptr) return false;
  XTestFakeMotionEvent(c.get(), -1, x, y, CurrentTime);
  XTestFakeButtonEvent(c.get(), 1, True, CurrentTime);
  XTestFakeButtonEvent(c.get(), 1, False, CurrentTime);
  return true;
}

bool XButton(int button, bool down) {
  Connection c;
  if (c.get() == nullptr) return false;
  XTestFakeButtonEvent(c.get(), static_cast<unsigned>(button), down ? True : False, CurrentTime);
  return true;
}

bool XTypeText(const std::string& text) {
  Connection c;
  if (c.get() == nullptr) return false;
  // The signs that need Shift on a US keyboard layout.
  static const char kShifted[] = "~!@#$%^&*()_+{}|:\"<>?";
  for (const char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // The characters before a refused one have been queued already and still reach the program: a
    // false result does not mean that nothing was typed.
    if (u < 0x20 || u > 0x7E) return false;
    // Latin-1 keysyms are the characters themselves; a capital is typed as
    // the lower-case key with Shift.
    const bool upper = std::isupper(u) != 0;
    bool shift = upper;
    for (const char* s = kShifted; *s != 0; ++s)
      if (*s == ch) shift = true;
    // 'Q' becomes the keysym of 'q' with Shift, and '?' keeps its own keysym and gets Shift from
    // the list above.
    const KeySym sym = upper ? static_cast<KeySym>(std::tolower(u)) : static_cast<KeySym>(u);
    if (!Press(c.get(), sym, shift)) return false;
  }
  return true;
}

bool XPressKey(const std::string& keysym) {
  Connection c;
  if (c.get() == nullptr) return false;
  const KeySym sym = XStringToKeysym(keysym.c_str());
  // Pressed without Shift, so a keysym from a key's shifted level gives the key's plain one.
  return sym != NoSymbol && Press(c.get(), sym, false);
}

namespace {

// The key code of a keysym name or of "alt", "ctrl", "shift", "super" (the
// left modifier keys); 0 when the display has no such key.
KeyCode CodeOf(Display* d, std::string name) {
  if (name == "alt") name = "Alt_L";
  else if (name == "ctrl") name = "Control_L";
  else if (name == "shift") name = "Shift_L";
  else if (name == "super") name = "Super_L";
  const KeySym sym = XStringToKeysym(name.c_str());
  return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
}

}  // namespace

bool XPressCombo(const std::string& combo) {
  Connection c;
  if (c.get() == nullptr) return false;
  // All names are resolved before the first event, so an unknown name leaves no key pressed.
  std::vector<KeyCode> codes;
  // "alt+d" gives "alt" from 0 to 3 and "d" from 4 to 5; then `at` is 6 and the loop ends. A
  // trailing '+' gives an empty name, which is refused.
  for (size_t at = 0; at <= combo.size();) {
    size_t end = combo.find('+', at + 1);
    if (end == std::string::npos) end = combo.size();
    const KeyCode code = CodeOf(c.get(), combo.substr(at, end - at));
    if (code == 0) return false;
    codes.push_back(code);
    at = end + 1;
  }
  for (const KeyCode code : codes) XTestFakeKeyEvent(c.get(), code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(c.get(), *it, False, CurrentTime);
  return true;
}

bool XHoldKey(const std::string& key, bool down) {
  Connection c;
  if (c.get() == nullptr) return false;
  const KeyCode code = CodeOf(c.get(), key);
  if (code == 0) return false;
  XTestFakeKeyEvent(c.get(), code, down ? True : False, CurrentTime);
  return true;
}

}  // namespace sonvera::testing

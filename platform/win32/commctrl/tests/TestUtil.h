#pragma once
// A parent window that records the WM_NOTIFY, WM_DRAWITEM and scroll
// messages of the common controls in order, and input helpers (the
// standard controls' test helpers do the clicking, typing and pumping).

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/commctrl/CommCtrl.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::commctrl::tests {

// Input, pumping and pixels are the standard controls' test helpers.
using namespace sonvera::controls::tests;
using sonvera::controls::tests::raw::TextOf;

struct Event {
  UINT msg;    // WM_NOTIFY, WM_DRAWITEM, WM_HSCROLL, WM_VSCROLL
  int id;      // control id
  int code;    // notification code, scroll code, item id
  LONG_PTR a;  // WM_NOTIFY: a value picked by the code (see the .cpp), scroll: position
  bool operator==(const Event& o) const { return msg == o.msg && id == o.id && code == o.code && a == o.a; }
};
std::string Describe(const std::vector<Event>& events);

class RecordingParent {
 public:
  RecordingParent(int width = 480, int height = 360);
  ~RecordingParent();
  RecordingParent(const RecordingParent&) = delete;
  RecordingParent& operator=(const RecordingParent&) = delete;
  HWND hwnd() const { return hwnd_; }
  HWND Add(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id);
  std::vector<Event> Events(UINT onlyMsg = 0) const;
  // The WM_NOTIFY codes in order, optionally of one control only.
  std::vector<UINT> Codes(int id = -1) const;
  void Clear();
  // What WM_NOTIFY answers for one code (default 0); a callback may also
  // fill the structure (TTN_GETDISPINFOW).
  void Answer(UINT code, LRESULT result);
  void OnNotify(UINT code, std::function<LRESULT(NMHDR*)> f);

 private:
  HWND hwnd_ = nullptr;
};

// Pixels of hwnd's client rectangle r darker than mid grey (text, shadows).
int CountDark(HWND hwnd, RECT r);

}  // namespace sonvera::commctrl::tests

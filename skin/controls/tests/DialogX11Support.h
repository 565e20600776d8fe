#pragma once
// Helpers of the control tests that drive a real dialog on an X server:
// pumping the messages as a modeless dialog's loop hands them on, and the
// pixels two pictures differ in (ImageMagick's compare).

#include <cstdlib>
#include <string>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/Tool.h"

namespace skintest {

// How the loop offers a message to the dialog before dispatching it.
enum class DialogLoop {
  kDialogMessage,  // IsDialogMessage: the dialog's keys
  kPreTranslate,   // the windows' own keys first, then the dialog's
};

// `rounds` rounds of everything queued, 5 ms apart.
inline void PumpDialog(const CWnd& dialog, DialogLoop loop, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND box = dialog.GetSafeHwnd();
      if (box != nullptr && (loop == DialogLoop::kDialogMessage ? ::IsDialogMessageW(box, &msg) != FALSE
                                                                : CWnd::WalkPreTranslateTree(box, &msg) != FALSE))
        continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

// Pumps until `done` holds (at most about 5 s); whether it held.
template <class F>
bool PumpDialogUntil(const CWnd& dialog, DialogLoop loop, F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    PumpDialog(dialog, loop, 1);
  }
  return done();
}

// The pixels that differ between two pictures within `crop` ("WxH+X+Y");
// -1 when compare judged nothing (it ends with 0 for alike, 1 for
// differing pictures, and otherwise failed).
inline int DifferingPixels(const std::string& a, const std::string& b, const std::string& crop) {
  const auto r = sonvera::testing::RunTool({"compare", "-metric", "AE", "(", a, "-crop", crop, "+repage", ")", "(", b,
                                            "-crop", crop, "+repage", ")", "null:"});
  if (!r.started || (r.exitCode != 0 && r.exitCode != 1)) return -1;
  const std::string& text = r.err.empty() ? r.out : r.err;
  char* end = nullptr;
  const double count = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return -1;
  return static_cast<int>(count);
}

}  // namespace skintest

#pragma once
// Helpers of the control tests that drive a real dialog on an X server:
// the small dialog they open (its template, the designer that subclasses
// its controls from a layout file, the clicks it counts), pumping the
// messages as a modeless dialog's loop hands them on, and the pixels two
// pictures differ in (ImageMagick's compare).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace skintest {

// A dialog whose controls the designer subclasses with the skin's; it
// counts the clicks its buttons report and ignores Return and Escape.
class SkinnedDialog : public CDialog {
 public:
  COV_BeautyDialogDesigner designer;
  std::map<UINT, int> clicks;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) {
      ++clicks[LOWORD(wParam)];
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override {}
  void OnCancel() override {}
};

// The template of a shown, captioned dialog 200 units wide at (20, 20).
inline std::vector<BYTE> DialogTemplate(const wchar_t* title, short height,
                                        std::vector<sonvera::win32::res::DialogItem> items) {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  d.x = 20;
  d.y = 20;
  d.cx = 200;
  d.cy = height;
  d.title = title;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = std::move(items);
  return res::BuildDialogTemplate(d);
}

// Opens `dialog` from `bytes` (kept by the caller while it shows) and lets
// the designer subclass the `controls` (layout section, control id) as the
// layout file `name` in `folder` says, with the default skin's control
// templates. Whether all of it worked.
inline bool OpenSkinnedDialog(SkinnedDialog& dialog, const std::vector<BYTE>& bytes, const std::string& folder,
                              const std::string& name, const std::string& layout,
                              const std::vector<std::pair<const wchar_t*, UINT>>& controls) {
  WriteFile(folder + "/" + name, layout);
  ForgetIniFileText(Win(folder + "/" + name).c_str());
  if (!dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()))) return false;
  const std::string templates = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates";
  dialog.designer.SearchDirectories().push_back(WinFolder(templates));
  for (const auto& [section, id] : controls) dialog.designer.RegisterControl(section, id, nullptr, nullptr);
  const std::wstring file = sonvera::win32::Utf8ToWide(name);
  return dialog.designer.CreateFromLayoutFile(Win(folder).c_str(), file.c_str(), &dialog) != FALSE;
}

// A click on the dialog's ground near its top right corner, which gives
// its X window the keyboard (a test that begins with a key press gets it).
inline bool ClickDialogGround(const CWnd& dialog) {
  RECT client{};
  ::GetClientRect(dialog.GetSafeHwnd(), &client);
  POINT ground{client.right - 8, 8};
  ::ClientToScreen(dialog.GetSafeHwnd(), &ground);
  return sonvera::testing::XClickAt(ground.x, ground.y);
}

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

// `item`'s place in a picture of the whole `dialog`, as compare's crop
// ("WxH+X+Y").
inline std::string CropOf(HWND dialog, HWND item) {
  RECT window{}, r{};
  ::GetWindowRect(dialog, &window);
  ::GetWindowRect(item, &r);
  return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
         std::to_string(r.left - window.left) + "+" + std::to_string(r.top - window.top);
}

// A picture of `window` as the screen shows it, saved under the test
// pictures as `name`; its path.
inline std::string ShotOf(HWND window, const std::string& name) {
  const std::string path = sonvera::testing::ScreenshotPath(name);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, path)) << name;
  return path;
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

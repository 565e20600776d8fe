#pragma once
// Headless helpers for the common dialog tests: an owner window that runs
// scripted steps each time a modal loop it owns goes idle (nested prompts
// included, since the dialogs pass their idle time on), injected input,
// and a tree of test files.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/dialogs/Dialogs.h"

namespace sonvera::commdlg::tests {

// Ends the dialog with this when the steps run out, so no test hangs.
inline constexpr INT_PTR kScriptExhausted = -77;

class Owner {
 public:
  Owner();
  ~Owner();
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  HWND hwnd() const { return hwnd_; }
  // Each step gets the window that is idle (the dialog, or a message box
  // on top of it).
  void Script(std::vector<std::function<void(HWND)>> steps);
  bool Exhausted() const;

 private:
  HWND hwnd_ = nullptr;
};

void Press(UINT vk);
void PressWith(UINT modifier, UINT vk);
void Type(const std::wstring& text);
// A left click at a point of a window's client area (screen input).
void ClickAt(HWND hwnd, int x, int y, bool doubleClick = false, UINT modifier = 0);
void ClickCenter(HWND hwnd);
std::wstring TextOf(HWND hwnd);
// The strings of a list box.
std::vector<std::wstring> ListItems(HWND list);
// The texts of a message box's static controls, joined by '\n'.
std::wstring MessageText(HWND box);

// A fresh folder under the test root with the given files (relative host
// paths; a trailing '/' makes a folder); returns its Windows path.
std::wstring MakeTree(const std::string& name, const std::vector<std::string>& entries);

}  // namespace sonvera::commdlg::tests

#pragma once
// Headless helpers for the common dialog tests: an owner window that runs
// scripted steps each time a modal loop it owns goes idle (nested prompts
// included, since the dialogs pass their idle time on), injected input,
// and a tree of test files.

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/dialogs/tests/DialogTestUtil.h"

namespace sonvera::commdlg::tests {

using sonvera::dialogs::tests::kScriptExhausted;

// The dialog manager's scripted owner; the common dialogs run nested
// prompts, so the idle report is rearmed after each step.
class Owner : public sonvera::dialogs::tests::ScriptedOwner {
 public:
  Owner() : ScriptedOwner(RECT{50, 50, 750, 550}, true) {}
};

using sonvera::controls::tests::raw::Press;
using sonvera::controls::tests::raw::PressWith;
using sonvera::controls::tests::raw::TextOf;
void Type(const std::wstring& text);
// A left click at a point of a window's client area (screen input).
void ClickAt(HWND hwnd, int x, int y, bool doubleClick = false, UINT modifier = 0);
void ClickCenter(HWND hwnd);
// The strings of a list box.
std::vector<std::wstring> ListItems(HWND list);
// The texts of a message box's static controls, joined by '\n'.
std::wstring MessageText(HWND box);

// A fresh folder under the test root with the given files (relative host
// paths; a trailing '/' makes a folder); returns its Windows path.
std::wstring MakeTree(const std::string& name, const std::vector<std::string>& entries);

}  // namespace sonvera::commdlg::tests

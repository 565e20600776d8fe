// The open dialog for video files, driven headless by a scripted owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vfw/Vfw.h"
#include "platform/win32/Windows.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"

namespace {

using namespace sonvera::commdlg::tests;

// Name and pattern pairs, each part ended by a NUL; the literal's own NUL adds the second one that
// ends the list.
const wchar_t kVideoFilter[] = L"Windows video files\0*.avi\0All files\0*.*\0";

// ofn points into root and file and names the owner's window, so these members must stay in place
// until the dialog returns.
class OpenPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTree("open-preview", {"Clip.avi", "song.mp3", "sub/"});
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner.hwnd();
    ofn.lpstrFilter = kVideoFilter;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = root.c_str();
    ofn.lpstrDefExt = L"AVI";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  }
  std::wstring root;
  std::vector<wchar_t> file = std::vector<wchar_t>(260, L'\0');
  OPENFILENAMEW ofn{};
  Owner owner;
};

TEST_F(OpenPreview, ListsTheVideoFilesAndGivesTheChosenPath) {
  std::vector<std::wstring> shown;
  // The steps act on the open dialog, as GetOpenFileNamePreviewW does not return before it closes:
  // the first copies the list, the second types a name and confirms.
  owner.Script({[&](HWND dlg) { shown = ListItems(GetDlgItem(dlg, lst1)); },
                [](HWND dlg) {
                  SetFocus(GetDlgItem(dlg, edt1));
                  Type(L"Clip.avi");
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(GetOpenFileNamePreviewW(&ofn));
  EXPECT_EQ(std::wstring(file.data()), root + L"\\Clip.avi");
  // song.mp3 is absent because the first filter shows *.avi; the folder is listed regardless.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"sub", L"Clip.avi"}));
}

TEST_F(OpenPreview, CancelGivesFalseWithoutAnError) {
  owner.Script({[](HWND) { Press(VK_ESCAPE); }});
  EXPECT_FALSE(GetOpenFileNamePreviewW(&ofn));
  // Zero tells a cancel from a failed dialog, which also returns FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(file[0], L'\0');
}

}  // namespace

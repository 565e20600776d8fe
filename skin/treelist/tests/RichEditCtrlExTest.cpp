/*
 * Checks how CRichEditCtrlEx loads its library on demand and how it switches URL detection. The
 * fixture swaps in a loader that records requested names and can be told to fail, then puts the
 * previous one back. The loaded module is shared by the controls, so the fixture releases it
 * before a test starts; otherwise the load counts would depend on which test ran earlier.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/process/Modules.h"
#include "skin/treelist/RichEditCtrlEx.h"

namespace {

std::vector<std::wstring> g_loads;
bool g_failLoads = false;

// The name is recorded before the failure switch is looked at, so failed attempts count as well.
HMODULE CountingLoader(const wchar_t* name) {
  g_loads.emplace_back(name);
  if (g_failLoads) {
    ::SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return ::LoadLibraryW(name);
}

class SkinRichEditCtrlEx : public ::testing::Test {
 protected:
  void SetUp() override {
    CRichEditCtrlEx::ReleaseRichEditLibrary();
    g_loads.clear();
    g_failLoads = false;
    previous = CRichEditCtrlEx::SetLibraryLoader(CountingLoader);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                nullptr, nullptr));
  }
  void TearDown() override {
    // Children go before their parent, and a control that was never created has a null handle and
    // is skipped.
    for (CRichEditCtrlEx* e : {&first, &second})
      if (e->GetSafeHwnd()) e->DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CRichEditCtrlEx::SetLibraryLoader(previous);
  }
  int LoadsOf(const wchar_t* name) const {
    int n = 0;
    for (const std::wstring& l : g_loads)
      if (l == name) ++n;
    return n;
  }

  CRichEditCtrlEx::LibraryLoader previous = nullptr;
  CWnd parent;
  CRichEditCtrlEx first, second;
};

TEST_F(SkinRichEditCtrlEx, TwoControlsLoadTheLibraryOnce) {
  const DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE;
  ASSERT_TRUE(first.Create(style, RECT{0, 0, 100, 50}, &parent, 10));
  ASSERT_TRUE(second.Create(style, RECT{0, 60, 100, 110}, &parent, 11));
  EXPECT_EQ(LoadsOf(L"RICHED20.DLL"), 1);
  // LoadsOf counts one name; the total also rules out a request for some other library.
  EXPECT_EQ(g_loads.size(), 1u);
  EXPECT_NE(CRichEditCtrlEx::GetRichEditModule(), nullptr);
  wchar_t cls[64] = {};
  ::GetClassNameW(first.m_hWnd, cls, 64);
  EXPECT_STREQ(cls, L"RichEdit20W");
  EXPECT_EQ(::GetDlgCtrlID(second.m_hWnd), 11);
  // The buffer starts with an x so it is not empty beforehand; a returned length of 0 means the
  // control was created without text.
  wchar_t name[16] = {L'x', 0};
  EXPECT_EQ(::GetWindowTextW(first.m_hWnd, name, 16), 0);
}

TEST_F(SkinRichEditCtrlEx, FailedLoadCreatesNothingAndIsTriedAgain) {
  g_failLoads = true;
  EXPECT_FALSE(first.Create(WS_CHILD, RECT{0, 0, 100, 50}, &parent, 10));
  EXPECT_EQ(first.GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgItem(parent.m_hWnd, 10), nullptr);
  EXPECT_EQ(CRichEditCtrlEx::GetRichEditModule(), nullptr);
  g_failLoads = false;
  ASSERT_TRUE(first.Create(WS_CHILD, RECT{0, 0, 100, 50}, &parent, 10));
  // One failed attempt plus one successful one: a failure is not remembered.
  EXPECT_EQ(LoadsOf(L"RICHED20.DLL"), 2);
}

TEST_F(SkinRichEditCtrlEx, UrlDetectionFollowsTheSwitch) {
  ASSERT_TRUE(first.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, RECT{0, 0, 200, 80}, &parent, 10));
  EXPECT_EQ(first.SendMessage(EM_GETAUTOURLDETECT, 0, 0), 0);
  // The result is a status, with 0 for success, not the former setting.
  EXPECT_EQ(first.EnableAutoURLDetect(true), 0);
  EXPECT_NE(first.SendMessage(EM_GETAUTOURLDETECT, 0, 0), 0);
  // Detected text reports the link effect.
  first.SetWindowText(L"see http://example.org now");
  // The address starts at index 4, so the range 6 to 7 selects the second t of http, well inside
  // the link.
  first.SetSel(6, 7);
  CHARFORMAT2 cf{};
  // The control tells the versions of this structure apart by its size, so it must be set before
  // the query.
  cf.cbSize = sizeof cf;
  first.GetSelectionCharFormat(cf);
  EXPECT_NE(cf.dwEffects & CFE_LINK, 0u);
  EXPECT_EQ(first.EnableAutoURLDetect(false), 0);
  EXPECT_EQ(first.SendMessage(EM_GETAUTOURLDETECT, 0, 0), 0);
}

}  // namespace

// CWnd's tool tips: the tool under the cursor comes from OnToolHitTest, its
// text from TTN_NEEDTEXT of the window, and the thread's tooltip shows it
// after its delay.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/user/Headless.h"

namespace {

namespace hl = sonvera::win32::user::headless;

// Pumps through the framework's translation, as CWinThread does.
void PumpFor(int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!CWnd::WalkPreTranslateTree(nullptr, &m)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (std::chrono::steady_clock::now() < until);
}

HWND VisibleTip() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND h, LPARAM out) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (std::wcscmp(cls, TOOLTIPS_CLASSW) == 0 && IsWindowVisible(h)) {
          *reinterpret_cast<HWND*>(out) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The current tool's stored text (callback tools answer LPSTR_TEXTCALLBACK).
std::wstring CurrentToolText(HWND tip, UINT_PTR* id = nullptr) {
  wchar_t buf[128] = {};
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.lpszText = buf;
  if (!SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) return L"<none>";
  if (id) *id = ti.uId;
  return ti.lpszText == LPSTR_TEXTCALLBACKW ? L"<callback>" : buf;
}

class TipWnd : public CWnd {
 public:
  std::vector<UINT_PTR> asked;  // idFrom of each TTN_NEEDTEXT
  BOOL OnNeedText(UINT, NMHDR* hdr, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(hdr);
    asked.push_back(hdr->idFrom);
    int id = (info->uFlags & TTF_IDISHWND) ? ::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom)) : 0;
    swprintf(info->szText, 80, L"Knopf %d", id);
    *result = 0;
    return TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipWnd, CWnd)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnNeedText)
END_MESSAGE_MAP()

// A window whose tools are areas with their own allocated texts.
class AreaWnd : public CWnd {
 public:
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override {
    if (point.x >= 100) return -1;
    pTI->hwnd = m_hWnd;
    pTI->uId = 5;
    pTI->rect = RECT{0, 0, 100, 100};
    const wchar_t* text = L"Bereich links";
    pTI->lpszText = static_cast<wchar_t*>(std::malloc((std::wcslen(text) + 1) * sizeof(wchar_t)));
    std::wcscpy(pTI->lpszText, text);
    return 5;
  }
};

void MoveTo(HWND hwnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(hwnd, &p);
  hl::MouseMove(p.x, p.y);
}

TEST(MfcToolTips, ChildToolsAskTheWindowForTheirText) {
  TipWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"tips", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 300), nullptr, 0));
  CButton one, two;
  ASSERT_TRUE(one.Create(L"Eins", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 110, 40), &wnd, 101));
  ASSERT_TRUE(two.Create(L"Zwei", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(200, 10, 300, 40), &wnd, 102));
  SetActiveWindow(wnd.m_hWnd);

  // Off: no tips at all.
  MoveTo(wnd.m_hWnd, 50, 20);
  PumpFor(900);
  EXPECT_EQ(VisibleTip(), nullptr);
  EXPECT_TRUE(wnd.asked.empty());

  wnd.EnableToolTips(TRUE);
  MoveTo(wnd.m_hWnd, 52, 21);
  PumpFor(100);
  EXPECT_EQ(VisibleTip(), nullptr) << "not before the initial delay";
  PumpFor(1200);
  HWND tip = VisibleTip();
  ASSERT_NE(tip, nullptr);
  ASSERT_FALSE(wnd.asked.empty());
  EXPECT_EQ(wnd.asked.back(), reinterpret_cast<UINT_PTR>(one.m_hWnd));
  UINT_PTR current = 0;
  EXPECT_EQ(CurrentToolText(tip, &current), L"<callback>");
  EXPECT_EQ(current, reinterpret_cast<UINT_PTR>(one.m_hWnd));

  // Moving onto the other button swaps the tool.
  MoveTo(wnd.m_hWnd, 250, 25);
  PumpFor(1500);
  tip = VisibleTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(wnd.asked.back(), reinterpret_cast<UINT_PTR>(two.m_hWnd));
  CurrentToolText(tip, &current);
  EXPECT_EQ(current, reinterpret_cast<UINT_PTR>(two.m_hWnd));

  // A key hides it.
  MSG key{two.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {}};
  wnd.PreTranslateMessage(&key);
  PumpFor(50);
  EXPECT_EQ(VisibleTip(), nullptr);

  // Between the buttons there is no tool.
  wnd.asked.clear();
  MoveTo(wnd.m_hWnd, 150, 150);
  PumpFor(1200);
  EXPECT_EQ(VisibleTip(), nullptr);
  EXPECT_TRUE(wnd.asked.empty());
  wnd.DestroyWindow();
}

TEST(MfcToolTips, AreaToolsWithTheirOwnText) {
  AreaWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"areas", WS_POPUP | WS_VISIBLE, CRect(100, 400, 400, 500), nullptr, 0));
  SetActiveWindow(wnd.m_hWnd);
  wnd.EnableToolTips(TRUE);
  MoveTo(wnd.m_hWnd, 30, 30);
  PumpFor(1300);
  HWND tip = VisibleTip();
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(CurrentToolText(tip), L"Bereich links");  // copied before the hit test's text was freed
  MoveTo(wnd.m_hWnd, 200, 30);  // outside every tool
  PumpFor(300);
  EXPECT_EQ(VisibleTip(), nullptr);
  wnd.DestroyWindow();
}

}  // namespace

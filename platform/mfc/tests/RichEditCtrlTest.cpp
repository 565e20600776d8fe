// The framework's rich edit control: library initialisation, creation,
// the wrappers against the real control, and EN_REQUESTRESIZE reflected to
// a derived class's message map.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mfc/RichEditCtrl.h"
#include "platform/win32/process/Modules.h"

namespace {

const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A rich edit that keeps the heights its content asks for.
class GrowingEdit : public CRichEditCtrl {
 public:
  std::vector<int> heights;
  void OnRequestResize(NMHDR* nm, LRESULT* result) {
    const RECT& rc = reinterpret_cast<REQRESIZE*>(nm)->rc;
    heights.push_back(rc.bottom - rc.top);
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(GrowingEdit, CRichEditCtrl)
  ON_NOTIFY_REFLECT(EN_REQUESTRESIZE, OnRequestResize)
END_MESSAGE_MAP()

struct Fixture : ::testing::Test {
  CWnd parent;
  void SetUp() override {
    (void)g_forceHeadless;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_POPUP | WS_VISIBLE, 40, 40, 500, 400, nullptr, nullptr));
    SetActiveWindow(parent.m_hWnd);
  }
  void TearDown() override {
    parent.DestroyWindow();
    Pump();
  }
};

using MfcRichEdit = Fixture;

TEST_F(MfcRichEdit, InitLoadsTheLibrariesOnce) {
  ASSERT_TRUE(AfxInitRichEdit());
  ASSERT_TRUE(AfxInitRichEdit2());
  EXPECT_TRUE(AfxInitRichEdit());
  EXPECT_NE(GetModuleHandleW(L"RICHED32.DLL"), nullptr);
  EXPECT_NE(GetModuleHandleW(L"RICHED20.DLL"), nullptr);
  CRichEditCtrl v1;
  ASSERT_TRUE(v1.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 100, 50), &parent, 7));
  WCHAR cls[32] = {};
  GetClassNameW(v1.m_hWnd, cls, 32);
  EXPECT_STREQ(cls, L"RICHEDIT");
  CRichEditCtrl v2;
  ASSERT_TRUE(v2.CWnd::Create(RICHEDIT_CLASSW, nullptr, WS_CHILD | ES_MULTILINE, CRect(0, 60, 100, 110), &parent, 8));
  EXPECT_TRUE(v2.IsKindOf(RUNTIME_CLASS(CRichEditCtrl)));
}

TEST_F(MfcRichEdit, WrappersReachTheControl) {
  CRichEditCtrl re;
  ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, CRect(10, 10, 300, 120), &parent, 9));
  re.SetWindowText(L"first line\r\nsecond");
  EXPECT_EQ(re.GetTextLength(), 18);  // CR LF outside
  EXPECT_EQ(re.GetTextLengthEx(GTL_DEFAULT), 17);  // CR inside
  EXPECT_EQ(re.GetLineCount(), 2);
  EXPECT_EQ(re.LineIndex(1), 11);
  EXPECT_EQ(re.LineFromChar(12), 1);
  re.SetSel(6, 10);
  long a = 0, b = 0;
  re.GetSel(a, b);
  EXPECT_EQ(a, 6);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(std::wstring(re.GetSelText()), L"line");
  CString range;
  EXPECT_EQ(re.GetTextRange(11, 17, range), 6);
  EXPECT_EQ(std::wstring(range), L"second");
  CHARFORMAT2 cf{};
  cf.dwMask = CFM_BOLD | CFM_COLOR;
  cf.dwEffects = CFE_BOLD;
  cf.crTextColor = RGB(0, 0, 200);
  EXPECT_TRUE(re.SetSelectionCharFormat(cf));
  CHARFORMAT2 got{};
  DWORD mask = re.GetSelectionCharFormat(got);
  EXPECT_TRUE(mask & CFM_BOLD);
  EXPECT_TRUE(got.dwEffects & CFE_BOLD);
  EXPECT_EQ(got.crTextColor, RGB(0, 0, 200));
  CHARFORMAT def{};
  def.dwMask = CFM_SIZE;
  def.yHeight = 300;
  EXPECT_TRUE(re.SetDefaultCharFormat(def));
  CHARFORMAT back{};
  re.GetDefaultCharFormat(back);
  EXPECT_EQ(back.yHeight, 300);
  EXPECT_EQ(re.SetBackgroundColor(FALSE, RGB(1, 2, 3)), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(re.SetBackgroundColor(TRUE, 0), RGB(1, 2, 3));
  EXPECT_EQ(re.SetEventMask(ENM_CHANGE | ENM_SELCHANGE), 0u);
  EXPECT_EQ(re.GetEventMask(), static_cast<DWORD>(ENM_CHANGE | ENM_SELCHANGE));
  re.SetReadOnly();
  EXPECT_TRUE(re.GetStyle() & ES_READONLY);
  re.SetReadOnly(FALSE);
  re.SetSel(0, 0);
  re.ReplaceSel(L"> ", TRUE);
  EXPECT_TRUE(re.CanUndo());
  EXPECT_TRUE(re.Undo());
  WCHAR line[32] = {};
  int n = re.GetLine(0, line, 32);
  EXPECT_EQ(std::wstring(line, static_cast<size_t>(n)), L"first line\r");
  CPoint p = re.PosFromChar(11);
  EXPECT_EQ(re.CharFromPos(CPoint(p.x + 1, p.y + 1)), 11);
}

struct Sink {
  std::string bytes;
  size_t read = 0;
};

DWORD Write(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
  reinterpret_cast<Sink*>(cookie)->bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(cb));
  *pcb = cb;
  return 0;
}

DWORD Read(DWORD_PTR cookie, LPBYTE buf, LONG cb, LONG* pcb) {
  auto* s = reinterpret_cast<Sink*>(cookie);
  LONG n = static_cast<LONG>(std::min<size_t>(static_cast<size_t>(cb), s->bytes.size() - s->read));
  std::copy(s->bytes.begin() + static_cast<long>(s->read), s->bytes.begin() + static_cast<long>(s->read) + n, buf);
  s->read += static_cast<size_t>(n);
  *pcb = n;
  return 0;
}

TEST_F(MfcRichEdit, StreamsRoundTripThroughTheWrapper) {
  CRichEditCtrl a, b;
  ASSERT_TRUE(a.Create(WS_CHILD | ES_MULTILINE, CRect(0, 0, 200, 100), &parent, 10));
  ASSERT_TRUE(b.Create(WS_CHILD | ES_MULTILINE, CRect(0, 100, 200, 200), &parent, 11));
  a.SetWindowText(L"eins\r\nzwei drei");
  a.SetSel(5, 9);
  CHARFORMAT cf{};
  cf.dwMask = CFM_ITALIC;
  cf.dwEffects = CFE_ITALIC;
  a.SetSelectionCharFormat(cf);
  for (int format : {SF_TEXT, SF_TEXT | SF_UNICODE, SF_RTF}) {
    SCOPED_TRACE(format);
    Sink s;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&s), 0, Write};
    EXPECT_EQ(a.StreamOut(format, out), 14);
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&s), 0, Read};
    EXPECT_EQ(b.StreamIn(format, in), 14);
    CString text;
    b.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"eins\r\nzwei drei");
    b.SetSel(5, 9);
    CHARFORMAT got{};
    b.GetSelectionCharFormat(got);
    EXPECT_EQ((got.dwEffects & CFE_ITALIC) != 0, format == SF_RTF);
  }
}

TEST_F(MfcRichEdit, RequestResizeIsReflectedToTheControl) {
  GrowingEdit re;
  ASSERT_TRUE(re.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(10, 10, 300, 200), &parent, 12));
  re.SetEventMask(re.GetEventMask() | ENM_REQUESTRESIZE);
  re.RequestResize();
  ASSERT_EQ(re.heights.size(), 1u);
  int one = re.heights[0];
  EXPECT_GT(one, 0);
  re.ReplaceSel(L"a\r\nb\r\nc");
  ASSERT_EQ(re.heights.size(), 2u);
  EXPECT_EQ(re.heights[1], 3 * one);
  re.SetSel(0, -1);
  re.ReplaceSel(L"");
  ASSERT_EQ(re.heights.size(), 3u);
  EXPECT_EQ(re.heights[2], one);
}

}  // namespace

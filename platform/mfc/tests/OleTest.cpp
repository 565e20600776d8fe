// The framework's OLE data transfer classes on the headless window manager:
// data sources (cached and rendered formats, counting), the clipboard, a
// drag between two windows with a COleDropTarget, and ON_WM_DROPFILES.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/AfxOle.h"
#include "platform/win32/user/DragDrop.h"
#include "platform/win32/user/Headless.h"

namespace hl = sonvera::win32::user::headless;

namespace {

const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

HGLOBAL Text(const std::wstring& s) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(wchar_t));
  std::wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), s.c_str(), s.size() + 1);
  GlobalUnlock(h);
  return h;
}

std::wstring TextOf(HGLOBAL h) {
  if (!h) return L"<none>";
  std::wstring s(static_cast<const wchar_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  GlobalFree(h);
  return s;
}

int g_renders = 0;
int g_finalReleases = 0;

class RecordSource : public COleDataSource {
 public:
  UINT privateFormat = 0;
  BOOL OnRenderGlobalData(LPFORMATETC f, HGLOBAL* h) override {
    if (f->cfFormat != privateFormat) return FALSE;
    ++g_renders;
    *h = Text(L"rendered " + std::to_wstring(g_renders));
    return TRUE;
  }

 protected:
  void OnFinalRelease() override {
    ++g_finalReleases;
    COleDataSource::OnFinalRelease();
  }
};

class MfcOleTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AfxOleInit());
    g_renders = 0;
    g_finalReleases = 0;
  }
  void TearDown() override { OleUninitialize(); }
};

TEST_F(MfcOleTransfer, SourcesCacheAndRenderFormatsForDataObjects) {
  auto* src = new RecordSource;
  src->privateFormat = RegisterClipboardFormatW(L"Sonvera Mfc Record");
  src->CacheGlobalData(CF_UNICODETEXT, Text(L"cached"));
  src->DelayRenderData(static_cast<CLIPFORMAT>(src->privateFormat));
  COleDataObject data;
  data.Attach(src->GetInterface(), FALSE);
  EXPECT_TRUE(data.IsDataAvailable(CF_UNICODETEXT));
  EXPECT_TRUE(data.IsDataAvailable(static_cast<CLIPFORMAT>(src->privateFormat)));
  EXPECT_FALSE(data.IsDataAvailable(CF_HDROP));
  EXPECT_EQ(TextOf(data.GetGlobalData(CF_UNICODETEXT)), L"cached");
  EXPECT_EQ(TextOf(data.GetGlobalData(CF_UNICODETEXT)), L"cached");  // copies each time
  EXPECT_EQ(g_renders, 0);
  EXPECT_EQ(TextOf(data.GetGlobalData(static_cast<CLIPFORMAT>(src->privateFormat))), L"rendered 1");
  EXPECT_EQ(data.GetGlobalData(CF_HDROP), nullptr);
  std::vector<CLIPFORMAT> formats;
  data.BeginEnumFormats();
  FORMATETC f;
  while (data.GetNextFormat(&f)) formats.push_back(f.cfFormat);
  EXPECT_EQ(formats, (std::vector<CLIPFORMAT>{CF_UNICODETEXT, static_cast<CLIPFORMAT>(src->privateFormat)}));
  data.Release();
  EXPECT_EQ(src->ExternalAddRef(), 2u);
  EXPECT_EQ(src->ExternalRelease(), 1u);
  EXPECT_EQ(g_finalReleases, 0);
  EXPECT_EQ(src->ExternalRelease(), 0u);
  EXPECT_EQ(g_finalReleases, 1);
}

TEST_F(MfcOleTransfer, SourcesOnTheClipboardAreReadAndLetGo) {
  auto* src = new RecordSource;
  src->privateFormat = RegisterClipboardFormatW(L"Sonvera Mfc Clip");
  src->CacheGlobalData(CF_UNICODETEXT, Text(L"on the clipboard"));
  src->DelayRenderData(static_cast<CLIPFORMAT>(src->privateFormat));
  src->SetClipboard();
  src->ExternalRelease();  // the clipboard keeps its own reference
  EXPECT_EQ(g_finalReleases, 0);
  EXPECT_EQ(COleDataSource::GetClipboardOwner(), src);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  COleDataObject clip;
  ASSERT_TRUE(clip.AttachClipboard());
  EXPECT_EQ(TextOf(clip.GetGlobalData(CF_UNICODETEXT)), L"on the clipboard");
  EXPECT_EQ(TextOf(clip.GetGlobalData(static_cast<CLIPFORMAT>(src->privateFormat))), L"rendered 1");
  EXPECT_EQ(TextOf(clip.GetGlobalData(static_cast<CLIPFORMAT>(src->privateFormat))), L"rendered 1");  // kept
  clip.Release();
  EXPECT_TRUE(sonvera::win32::user::SetClipboardText(nullptr, L"someone else"));
  Pump();
  EXPECT_EQ(g_finalReleases, 1);
  EXPECT_EQ(COleDataSource::GetClipboardOwner(), nullptr);
}

std::vector<std::string> g_log;

class ListTarget : public COleDropTarget {
 public:
  std::wstring dropped;
  DROPEFFECT Effect(COleDataObject* d, DWORD keys) {
    if (!d->IsDataAvailable(CF_UNICODETEXT)) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
  DROPEFFECT OnDragEnter(CWnd* w, COleDataObject* d, DWORD keys, CPoint p) override {
    Note("enter", w, p);
    return Effect(d, keys);
  }
  DROPEFFECT OnDragOver(CWnd* w, COleDataObject* d, DWORD keys, CPoint p) override {
    Note(keys & MK_CONTROL ? "over+ctrl" : "over", w, p);
    return Effect(d, keys);
  }
  BOOL OnDrop(CWnd* w, COleDataObject* d, DROPEFFECT e, CPoint p) override {
    Note("drop " + std::to_string(e), w, p);
    dropped = TextOf(d->GetGlobalData(CF_UNICODETEXT));
    return TRUE;
  }
  void OnDragLeave(CWnd* w) override { Note("leave", w, CPoint(0, 0)); }

 private:
  void Note(const std::string& what, CWnd* w, CPoint p) {
    g_log.push_back(what + (w && w->GetSafeHwnd() == m_hWnd ? "" : " (wrong window)") + " " + std::to_string(p.x) +
                    "," + std::to_string(p.y));
  }
};

// Plays one input step each time the loop asks, then answers as the
// framework's source does.
class StepSource : public COleDropSource {
 public:
  std::vector<std::function<void()>> steps;
  SCODE QueryContinueDrag(BOOL escape, DWORD keys) override {
    SCODE sc = COleDropSource::QueryContinueDrag(escape, keys);
    if (sc == S_OK && next_ < steps.size()) steps[next_++]();
    return sc;
  }

 private:
  size_t next_ = 0;
};

class PlainWnd : public CWnd {
 public:
  std::vector<std::wstring> files;
  POINT dropPoint{};

 protected:
  afx_msg void OnDropFiles(HDROP drop) {
    UINT n = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
      WCHAR buf[MAX_PATH];
      DragQueryFileW(drop, i, buf, MAX_PATH);
      files.push_back(buf);
    }
    DragQueryPoint(drop, &dropPoint);
    DragFinish(drop);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PlainWnd, CWnd)
  ON_WM_DROPFILES()
END_MESSAGE_MAP()

BOOL Make(PlainWnd& w, int x, int y) {
  return w.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_VISIBLE, x, y, 200, 200, nullptr, nullptr);
}

TEST_F(MfcOleTransfer, DragToADropTargetCallsItsVirtualsWithClientPoints) {
  PlainWnd from, to;
  ASSERT_TRUE(Make(from, 0, 0));
  ASSERT_TRUE(Make(to, 400, 100));
  ListTarget target;
  ASSERT_TRUE(target.Register(&to));
  ::SetActiveWindow(from.GetSafeHwnd());
  ::SetFocus(from.GetSafeHwnd());
  struct Case {
    const char* name;
    std::vector<std::function<void()>> steps;
    DROPEFFECT want;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"drop as move",
       {[] { hl::MouseMove(450, 150); }, [] { hl::MouseMove(460, 160); },
        [] { hl::MouseButton(VK_LBUTTON, false, 460, 160); }},
       DROPEFFECT_MOVE,
       {"enter 50,50", "over 60,60", "over 60,60", "drop 2 60,60"}},
      {"ctrl copies", {[] { hl::MouseMove(450, 150); }, [] { hl::Key(VK_CONTROL, true); },
                       [] { hl::MouseButton(VK_LBUTTON, false, 450, 150); }},
       DROPEFFECT_COPY,
       {"enter 50,50", "over+ctrl 50,50", "over+ctrl 50,50", "drop 1 50,50"}},
      {"escape cancels", {[] { hl::MouseMove(450, 150); }, [] { hl::Key(VK_ESCAPE, true); }}, DROPEFFECT_NONE,
       {"enter 50,50", "leave 0,0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    target.dropped.clear();
    auto* src = new COleDataSource;
    src->CacheGlobalData(CF_UNICODETEXT, Text(L"row 7"));
    hl::MouseMove(100, 100);
    hl::MouseButton(VK_LBUTTON, true, 100, 100);
    Pump();
    StepSource source;
    source.steps = c.steps;
    EXPECT_EQ(src->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, &source), c.want);
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(target.dropped, c.want ? L"row 7" : L"");
    src->ExternalRelease();
    hl::Key(VK_CONTROL, false);
    hl::Key(VK_ESCAPE, false);
    hl::MouseButton(VK_LBUTTON, false, 100, 100);
    Pump();
  }
  target.Revoke();
  from.DestroyWindow();
  to.DestroyWindow();
}

TEST_F(MfcOleTransfer, DroppedFilesReachOnDropFiles) {
  PlainWnd w;
  ASSERT_TRUE(Make(w, 100, 100));
  DragAcceptFiles(w.GetSafeHwnd(), TRUE);
  HWND at = sonvera::win32::user::FileDropWindowAt(POINT{150, 130});
  ASSERT_EQ(at, w.GetSafeHwnd());
  ASSERT_TRUE(sonvera::win32::user::PostDroppedFiles(at, {L"C:\\Musik\\a.mp3", L"Z:\\tmp\\b.ogg"}, POINT{150, 130}));
  Pump();
  EXPECT_EQ(w.files, (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"Z:\\tmp\\b.ogg"}));
  EXPECT_EQ(w.dropPoint.x, 50);
  EXPECT_EQ(w.dropPoint.y, 30);
  w.DestroyWindow();
}

}  // namespace

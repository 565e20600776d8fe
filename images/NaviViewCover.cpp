#include "images/NaviViewCover.h"

#include <atomic>

#include "images/CoverViewDlg.h"
#include "platform/mfc/Dc.h"
#include "platform/win32/gdi/GdiText.h"

namespace {
const wchar_t kNoTitle[] = L"Kein Titel ausgewählt.";
const wchar_t kSearchCover[] = L"Cover suchen\noder\nhierher ziehen.";
const wchar_t kNotPossible[] = L"Die Coveranzeige ist nicht möglich.";
const wchar_t kNotPossibleDrop[] =
    L"Die Coveranzeige ist nicht möglich, aber Sie können ein CD-Cover hierher ziehen.";

void ShowEnlarged(const CoverItemPtr& item, CWnd* owner) {
  CCoverViewDlg dialog(item, true, owner);
  dialog.DoModal();
}

std::atomic<CNaviViewCover::EnlargedViewer> g_enlargedViewer{&ShowEnlarged};
}  // namespace

CNaviViewCover::EnlargedViewer CNaviViewCover::SetEnlargedViewer(EnlargedViewer viewer) {
  return g_enlargedViewer.exchange(viewer != nullptr ? viewer : &ShowEnlarged);
}

BEGIN_MESSAGE_MAP(CNaviViewCover, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(CNaviViewCover::WM_TAKE_RECORD, OnTakeRecord)
END_MESSAGE_MAP()

CNaviViewCover::CNaviViewCover() { CCoverCache::GetInstance()->AddListener(this); }

CNaviViewCover::~CNaviViewCover() {
  CCoverCache::GetInstance()->RemoveListener(this);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CNaviViewCover::Make(CWnd* parent, UINT id, const RECT& rect) {
  if (GetSafeHwnd() != nullptr) {
    MoveWindow(&rect, TRUE);
    return true;
  }
  return CreateEx(0, AfxRegisterWndClass(0), L"Cover", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id) !=
         FALSE;
}

void CNaviViewCover::SetRecord(const CFileInfo& record) {
  m_record.CopyFrom(&record);
  m_hasRecord = true;
  m_item.reset();
  m_bNoLibrary = !record.HasFileID();
}

void CNaviViewCover::ClearRecord(bool keep) {
  m_item.reset();
  if (keep && m_hasRecord) {
    m_kept.CopyFrom(&m_record);
    m_hasKept = true;
  } else {
    m_hasKept = false;
  }
  m_hasRecord = false;
  m_bNoLibrary = keep;
  Refresh();
}

void CNaviViewCover::Refresh() {
  if (!m_item && m_hasRecord) {
    m_bDefaultShown = true;
    CCoverCache* cache = CCoverCache::GetInstance();
    // A title outside the library has no place in the store, but its own
    // or its folder's picture is still shown.
    if (cache->GetCoverItem(m_record, m_item, false) && m_item) {
      m_bDefaultShown = false;
    } else if (!cache->GetDefaultItem(m_item)) {
      m_item.reset();
    }
  }
  if (GetSafeHwnd() != nullptr) {
    Invalidate(FALSE);
    UpdateWindow();
  }
}

void CNaviViewCover::SetRecordFromAnyThread(const CFileInfo& record) {
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pending.CopyFrom(&record);
    m_pendingClear = false;
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORD, 0, 0);
}

void CNaviViewCover::ClearRecordFromAnyThread() {
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingClear = true;
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORD, 0, 0);
}

LRESULT CNaviViewCover::OnTakeRecord(WPARAM, LPARAM) {
  CFileInfo record;
  bool clear;
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    clear = m_pendingClear;
    record.CopyFrom(&m_pending);
  }
  if (clear) {
    ClearRecord(true);
  } else if (!record.GetPath().IsEmpty()) {
    SetRecord(record);
    Refresh();
  }
  return 0;
}

// The cache tells its listeners on the GUI thread, the panel's own.
void CNaviViewCover::OnCoverItemChanged(const CoverItemPtr&) {
  if (!m_hasRecord) return;
  m_item.reset();
  Refresh();
}

bool CNaviViewCover::ShowsPath(const wchar_t* path) const {
  return m_hasRecord && path != nullptr && m_record.GetPath().ToString().CompareNoCase(path) == 0;
}

const wchar_t* CNaviViewCover::GetCaption() const {
  if (!m_hasRecord) {
    if (!m_bNoLibrary) return kNoTitle;
    return m_hasKept ? kNotPossibleDrop : kNotPossible;
  }
  if (m_bDefaultShown) return m_bNoLibrary ? kNotPossible : kSearchCover;
  return L"";
}

bool CNaviViewCover::CanShowEnlarged() const {
  return m_hasRecord && !m_bNoLibrary && !m_bDefaultShown && m_item && !m_item->IsDefault() && m_item->HasBitmap();
}

void CNaviViewCover::OnLButtonUp(UINT flags, CPoint) {
  if ((flags & (MK_SHIFT | MK_CONTROL)) != 0 || !CanShowEnlarged()) return;
  CWnd* owner = nullptr;
  if (HWND root = ::GetAncestor(GetSafeHwnd(), GA_ROOT)) owner = CWnd::FromHandle(root);
  // The item stays alive while the window shows it, whatever the cache
  // does meanwhile.
  const CoverItemPtr item = m_item;
  g_enlargedViewer.load()(item, owner);
}

BOOL CNaviViewCover::OnSetCursor(CWnd*, UINT hitTest, UINT) {
  // The hand over a library title, which a click works on.
  if (hitTest != HTCLIENT) return FALSE;
  ::SetCursor(::LoadCursorW(nullptr, m_hasRecord && !m_bNoLibrary ? IDC_HAND : IDC_ARROW));
  return TRUE;
}

BOOL CNaviViewCover::OnEraseBkgnd(CDC*) { return TRUE; }

void CNaviViewCover::Paint(HDC hdc, const RECT& client) {
  HBRUSH background = ::CreateSolidBrush(kBackground);
  ::FillRect(hdc, &client, background);
  ::DeleteObject(background);
  HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
  ::FrameRect(hdc, &client, black);
  m_drawn = RECT{};
  if (m_hasRecord && m_item && m_item->HasBitmap()) {
    const RECT inner{client.left + 3, client.top + 3, client.right - 3, client.bottom - 3};
    RECT drawn{};
    if (m_item->Draw(hdc, inner.left, inner.top, inner.right, inner.bottom, &drawn, true)) {
      m_drawn = drawn;
      const RECT frame{drawn.left - 1, drawn.top - 1, drawn.right + 1, drawn.bottom + 1};
      ::FrameRect(hdc, &frame, black);
    }
  }
  ::DeleteObject(black);
  const wchar_t* caption = GetCaption();
  if (caption != nullptr && *caption != 0) {
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, kText);
    HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
    RECT text{client.left + 10, client.top, client.right - 10, client.bottom};
    RECT measure = text;
    ::DrawTextW(hdc, caption, -1, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    const int height = measure.bottom - measure.top;
    text.top = client.top + ((client.bottom - client.top) - height) / 2;
    text.bottom = text.top + height;
    ::DrawTextW(hdc, caption, -1, &text, DT_CENTER | DT_WORDBREAK);
    ::SelectObject(hdc, old);
  }
}

void CNaviViewCover::OnPaint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  HDC screen = dc.GetSafeHdc();
  // Drawn into a memory bitmap first, so the picture never flickers.
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
  if (memory == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    Paint(screen, client);
    return;
  }
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  Paint(memory, client);
  ::BitBlt(screen, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

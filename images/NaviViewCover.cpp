#include "images/NaviViewCover.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "config/TextFormat.h"
#include "images/CoverViewDlg.h"
#include "images/CoverImaging.h"
#include "images/OVC3Objects.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/mfc/Dc.h"
#include "platform/win32/gdi/GdiText.h"

namespace {
const wchar_t kNoTitle[] = L"Kein Titel ausgewählt.";
const wchar_t kSearchCover[] = L"Cover suchen\noder\nhierher ziehen.";
const wchar_t kNotPossible[] = L"Die Coveranzeige ist nicht möglich.";
const wchar_t kNotPossibleDrop[] =
    L"Die Coveranzeige ist nicht möglich, aber Sie können ein CD-Cover hierher ziehen.";
const wchar_t kTooLarge[] =
    L"Sie haben eine Bilddatei ausgewählt, die %s groß ist. Bitte lassen Sie das Bild auf so eine Größe schrumpfen, "
    L"die weniger als %s ist.\n\nDazu können Sie zum Beispiel ein Bildbearbeitungsprogramm verwenden.";
const wchar_t kReplace[] = L"Diese Audiodatei enthält schon ein Cover. Wollen Sie es wirklich ersetzen?";
const wchar_t kFromFile[] = L"Bilddatei als Cover auswählen...";
const wchar_t kFromClipboard[] = L"Cover aus Zwischenablage einfügen";
const wchar_t kNoClipboardPicture[] =
    L"Die Zwischenablage enthält keine Bildinformationen oder das Bildformat ist falsch.";

// The clipboard's DIB as the bytes of a BMP file: the file header, then
// the DIB; the pixels start after the header, its bit masks and its
// colour table. Empty when the clipboard holds no usable DIB.
std::vector<BYTE> ClipboardBitmapFile(HWND owner) {
  std::vector<BYTE> file;
  if (!::IsClipboardFormatAvailable(CF_DIB) || !::OpenClipboard(owner)) return file;
  if (HANDLE data = ::GetClipboardData(CF_DIB)) {
    const SIZE_T size = ::GlobalSize(data);
    if (const auto* dib = static_cast<const BYTE*>(::GlobalLock(data))) {
      BITMAPINFOHEADER header{};
      if (size >= sizeof(header)) std::memcpy(&header, dib, sizeof(header));
      const bool usable = size >= sizeof(header) && header.biSize >= sizeof(header) && header.biSize <= size &&
                          header.biWidth > 0 && header.biHeight != 0 && header.biPlanes == 1 &&
                          size <= covers::kMaxPictureBytes;
      if (usable) {
        std::uint64_t colours = header.biClrUsed;
        if (colours == 0 && header.biBitCount <= 8) colours = 1ull << header.biBitCount;
        const std::uint64_t masks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof(header) ? 12 : 0;
        const std::uint64_t pixels = header.biSize + masks + colours * 4;
        if (pixels < size) {
          BITMAPFILEHEADER head{};
          head.bfType = 0x4D42;  // "BM"
          head.bfSize = static_cast<DWORD>(sizeof(head) + size);
          head.bfOffBits = static_cast<DWORD>(sizeof(head) + pixels);
          file.resize(sizeof(head) + size);
          std::memcpy(file.data(), &head, sizeof(head));
          std::memcpy(file.data() + sizeof(head), dib, size);
        }
      }
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return file;
}

int Ask(CWnd* owner, const std::wstring& text, UINT flags) {
  const std::wstring caption = static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText());
  return ::MessageBoxW(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(), flags);
}

bool ChoosePicture(CWnd* owner, std::wstring& path) {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     L"Bilder|*.JPG;*.PNG;*.BMP;*.GIF;*.ICO;*.CUR;*.WMF;*.JPEG;*.DIB;*.EMF||", owner);
  if (dialog.DoModal() != IDOK) return false;
  path = static_cast<const wchar_t*>(dialog.GetPathName());
  return !path.empty();
}

std::atomic<CNaviViewCover::Asker> g_asker{&Ask};
std::atomic<CNaviViewCover::PictureChooser> g_chooser{&ChoosePicture};

void ShowEnlarged(const CoverItemPtr& item, CWnd* owner) {
  CCoverViewDlg dialog(item, true, owner);
  dialog.DoModal();
}

std::atomic<CNaviViewCover::EnlargedViewer> g_enlargedViewer{&ShowEnlarged};
}  // namespace

CNaviViewCover::Asker CNaviViewCover::SetAsker(Asker asker) { return g_asker.exchange(asker != nullptr ? asker : &Ask); }

CNaviViewCover::PictureChooser CNaviViewCover::SetPictureChooser(PictureChooser chooser) {
  return g_chooser.exchange(chooser != nullptr ? chooser : &ChoosePicture);
}

CNaviViewCover::EnlargedViewer CNaviViewCover::SetEnlargedViewer(EnlargedViewer viewer) {
  return g_enlargedViewer.exchange(viewer != nullptr ? viewer : &ShowEnlarged);
}

BEGIN_MESSAGE_MAP(CNaviViewCover, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_RBUTTONUP()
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

void CNaviViewCover::OnRButtonUp(UINT, CPoint point) {
  if (!m_hasRecord || m_bNoLibrary) return;
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_STRING, ID_COVER_FROM_CLIPBOARD, kFromClipboard);
  ::AppendMenuW(menu, MF_STRING, ID_COVER_FROM_FILE, kFromFile);
  POINT at{point.x, point.y};
  ::ClientToScreen(GetSafeHwnd(), &at);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  if (chosen == ID_COVER_FROM_CLIPBOARD) {
    if (PasteCover()) ++g_crmCOVER_Cover_From_Clipboard;
    return;
  }
  if (chosen != ID_COVER_FROM_FILE) return;
  std::wstring path;
  if (!g_chooser.load()(this, path)) return;
  if (SetCoverFromPictureFile(path)) ++g_crmCOVER_Cover_From_File;
}

bool CNaviViewCover::SetCoverFromPictureFile(const std::wstring& path) {
  if (!m_hasRecord || m_bNoLibrary || path.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (data.nFileSizeHigh != 0 || size > kMaxPictureFile) {
    const OvOSAL::OvString have = FormatByteSize(size, 0, 3), most = FormatByteSize(kMaxPictureFile, 0, 3);
    // The message's two places, filled in order.
    std::wstring text = kTooLarge;
    for (const OvOSAL::OvString* value : {&have, &most}) {
      const size_t at = text.find(L"%s");
      if (at != std::wstring::npos) text.replace(at, 2, static_cast<const wchar_t*>(*value));
    }
    g_asker.load()(this, text, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!MayReplaceCover()) return false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  const bool stored = CCoverCache::GetInstance()->SetCoverFromFile(m_record, path);
  if (stored) {
    m_item.reset();
    Refresh();
  }
  return stored;
}

bool CNaviViewCover::MayReplaceCover() {
  // A cover of its own is replaced only when the user says so.
  return m_bDefaultShown || !m_item || m_item->IsDefault() ||
         g_asker.load()(this, kReplace, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CNaviViewCover::PasteCover() {
  if (!m_hasRecord || m_bNoLibrary) return false;
  const std::vector<BYTE> picture = ClipboardBitmapFile(GetSafeHwnd());
  if (picture.empty()) {
    g_asker.load()(this, kNoClipboardPicture, MB_OK | MB_ICONERROR);
    return false;
  }
  if (!MayReplaceCover()) return false;
  const bool stored = CCoverCache::GetInstance()->SetCoverFromPicture(m_record, picture, covers::kFormatBmp);
  if (stored) {
    m_item.reset();
    Refresh();
  }
  return stored;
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

/*
 * A static control that shows the chosen picture or, while none is chosen, the covers on offer.
 * LoadCandidates and AddCandidate fill the row of covers; the mouse position picks one by dividing
 * the width among them, and a click copies the hovered one into m_picture. Files, the clipboard
 * and drops fill m_picture too and finish in AfterLoad. OnPaint prefers m_picture, then the
 * hovered cover, then a hint text. A click or a drop also tells the owner.
 */
#include "media/dialogs/EasyViewStatic.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <mutex>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/FileDataFormat.h"
#include "media/dialogs/InfoPages.h"
#include "platform/com/Stream.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Clipboard.h"

namespace {

enum : UINT {
  kStrHint = 59736,
  kStrTooLarge = 59737,
  kStrPictures = 59867,
  kStrNoClipboardPicture = 59967,
  kStrDropPictureHere = 60178,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrHint,
     L"Dr\u00fccken Sie \"Laden...\", um dem Song ein Bild zuzuweisen.\n\nMit \"Einf\u00fcgen\" k\u00f6nnen Sie ein "
     L"beliebiges Bild  (oder eine Bilddatei) aus der Zwischenablage dem Song zuweisen."},
    {kStrTooLarge,
     L"Sie haben eine Bilddatei ausgew\u00e4hlt, die %s gro\u00df ist. Bitte lassen Sie das Bild auf so eine Gr\u00f6\u00dfe "
     L"schrumpfen, die weniger als %s ist.\n\nF\u00fcr diese Aufgabe empfehlen wir Ihnen den Orvel Pictavo 10."},
    {kStrPictures, L"Bilder"},
    {kStrNoClipboardPicture,
     L"Die Zwischenablage enth\u00e4lt keine Bildinformationen oder das Bildformat ist falsch."},
    {kStrDropPictureHere, L"Sie k\u00f6nnen hierher eine Bilddatei (JPG oder PNG) ziehen."},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

std::wstring Extension(const std::wstring& path) {
  // A dot before the last separator belongs to a folder: "C:\v1.2\cover" has no extension,
  // "C:\v1.2\Cover.JPG" has ".jpg". Lower case lets callers compare exactly.
  const size_t dot = path.rfind(L'.'), slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return std::wstring();
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext;
}

// The MIME type a picture file's extension names, or none.
const wchar_t* MimeOfExtension(const std::wstring& ext) {
  // Only the name decides here. A file whose extension has no row is refused by LoadFromFile and
  // passed over on pasting.
  static const struct {
    const wchar_t* ext;
    const wchar_t* mime;
  } kTypes[] = {{L".jpg", L"image/jpeg"}, {L".jpeg", L"image/jpeg"}, {L".png", L"image/png"},
                {L".bmp", L"image/bmp"},  {L".dib", L"image/bmp"},   {L".gif", L"image/gif"},
                {L".ico", L"image/ico"},  {L".cur", L"image/cur"},   {L".wmf", L"image/wmf"},
                {L".emf", L"image/wmf"}};
  for (const auto& t : kTypes)
    if (ext == t.ext) return t.mime;
  return nullptr;
}

// Draws a picture's bytes into `area`, at its size when it fits, else
// scaled down with its aspect ratio.
void DrawPicture(HDC dc, const CEasyPicViewer& picture, const RECT& area) {
  DWORD size = 0, format = 0;
  const BYTE* data = picture.GetData(&size, &format);
  if (data == nullptr || size == 0) return;
  IStream* stream = nullptr;
  if (CEasyPicViewer::CreateMemoryStream(data, size, &stream, TRUE) != S_OK || stream == nullptr) return;
  {
    // The inner block ends the bitmap's life before Release, because GDI+ may read from the stream
    // for as long as the bitmap exists.
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() == Gdiplus::Ok && bitmap.GetWidth() > 0 && bitmap.GetHeight() > 0) {
      const SIZE pixels{static_cast<LONG>(bitmap.GetWidth()), static_cast<LONG>(bitmap.GetHeight())};
      // Pixels become hundredths of a millimetre at 96 per inch: 480 pixels are 480 * 2540 / 96 =
      // 12700, or 127 mm.
      const RECT to = CEasyPicViewer::GetDrawRect(pixels, pixels.cx * 2540 / 96, pixels.cy * 2540 / 96, area);
      Gdiplus::Graphics graphics(dc);
      graphics.DrawImage(&bitmap, static_cast<INT>(to.left), static_cast<INT>(to.top),
                         static_cast<INT>(to.right - to.left), static_cast<INT>(to.bottom - to.top));
    }
  }
  stream->Release();
}

}  // namespace

BEGIN_MESSAGE_MAP(CEasyViewStatic, COV_Static)
  ON_WM_PAINT()
  ON_WM_SETCURSOR()
  ON_MESSAGE(WM_DROPFILES, OnDropFilesMsg)
END_MESSAGE_MAP()

CEasyViewStatic::CEasyViewStatic(CSubPageBase* owner) : m_pOwner(owner) {
  RegisterStrings();
  m_strHint = LoadText(kStrHint);
}

CEasyViewStatic::~CEasyViewStatic() = default;

const CEasyPicViewer* CEasyViewStatic::GetCandidate(int index) const {
  // Null for an index outside the row, so OnPaint can pass an m_nHover of -1 unchecked. The vector
  // still owns the result.
  return index >= 0 && index < GetCandidateCount() ? m_candidates[static_cast<size_t>(index)].get() : nullptr;
}

void CEasyViewStatic::Redraw() {
  if (GetSafeHwnd() != nullptr) ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CEasyViewStatic::AppendCandidate(const CEasyPicViewer& picture) {
  // Each candidate is a heap copy, so a pointer from GetCandidate survives the growth of the
  // vector but not its clearing.
  m_candidates.push_back(std::make_unique<CEasyPicViewer>(picture));
}

void CEasyViewStatic::AppendNewCandidate(const CEasyPicViewer& picture) {
  // Songs that carry the same cover share one cell instead of filling the row with copies.
  const bool known = std::any_of(m_candidates.begin(), m_candidates.end(),
                                 [&](const auto& c) { return c->IsSamePicture(picture); });
  if (!known) AppendCandidate(picture);
}

void CEasyViewStatic::LoadCandidates(const CFileInfoArray& list) {
  m_nHover = -1;
  m_nCellWidth = 0;
  m_candidates.clear();
  // The cover cache of this program answers at once: no cover is pending.
  for (int i = 0; i < list.GetCount(); ++i) {
    const CFileInfo* record = list.GetAt(i);
    if (record == nullptr || record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    CEasyPicViewer cover;
    if (!cover.SetFromCoverCache(*record) || !cover.HasPicture()) continue;
    DWORD size = 0;
    cover.GetData(&size, nullptr);
    if (size > kMaxPictureBytes) continue;
    // A cover the songs already have is no edit; the flag is set once a candidate is picked.
    cover.SetChanged(false);
    AppendNewCandidate(cover);
  }
  if (!m_candidates.empty() && (m_nHover < 0 || m_nHover >= GetCandidateCount())) m_nHover = 0;
  Redraw();
}

bool CEasyViewStatic::AddCandidate(const BYTE* dib, size_t dibBytes) {
  // 40 bytes are a BITMAPINFOHEADER, the least that the cast below may be given.
  if (dib == nullptr || dibBytes < 40 || dibBytes > kMaxPictureBytes) return false;
  CEasyPicViewer cover;
  if (!cover.SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib), dibBytes) || !cover.HasPicture())
    return false;
  cover.SetChanged(false);
  AppendNewCandidate(cover);
  if (m_nHover < 0 || m_nHover >= GetCandidateCount()) m_nHover = 0;
  // The cell width depends on the number of candidates; 0 makes OnMouseMoved work it out again.
  m_nCellWidth = 0;
  return true;
}

int CEasyViewStatic::SelectCandidate(const CEasyPicViewer& picture) {
  m_picture.CopyFrom(picture);
  if (!m_candidates.empty()) m_picture.SetChanged(true);
  return GetCandidateCount();
}

void CEasyViewStatic::AfterLoad() {
  // While collecting, the new picture joins the row without the duplicate test of
  // AppendNewCandidate.
  if (m_bCollecting && m_picture.HasPicture()) AppendCandidate(m_picture);
  m_nCellWidth = 0;
  Redraw();
}

void CEasyViewStatic::ShowTooLarge(ULONGLONG size) {
  OvOSAL::OvString file, limit;
  FormatSizeText(size, file, true);
  FormatSizeText(kMaxPictureBytes, limit, true);
  CString text;
  text.Format(kStrTooLarge, static_cast<const wchar_t*>(file), static_cast<const wchar_t*>(limit));
  AfxMessageBox(text, MB_ICONEXCLAMATION);
}

// True only with 1 to limit bytes read. On false, tooLarge separates a file over the limit, with
// its size for the message, from one that is empty or can't be read.
bool CEasyViewStatic::ReadFileBounded(const wchar_t* path, DWORD limit, std::vector<BYTE>& bytes, bool& tooLarge,
                                      ULONGLONG& size) {
  tooLarge = false;
  size = 0;
  bytes.clear();
  if (path == nullptr || *path == 0) return false;
  HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = ::GetFileSize(file, &high);
  size = (static_cast<ULONGLONG>(high) << 32) | low;
  bool ok = low != INVALID_FILE_SIZE || ::GetLastError() == NO_ERROR;
  if (ok && size > limit) {
    tooLarge = true;
    ok = false;
  }
  if (ok) {
    // One byte more than the bound: a file that grew meanwhile shows here.
    bytes.resize(static_cast<size_t>(limit) + 1);
    size_t got = 0;
    // ReadFile may deliver less than asked, so the loop goes on in steps of at most 1 MiB until
    // the buffer is full or a read of 0 bytes marks the end.
    while (got < bytes.size()) {
      DWORD read = 0;
      const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 20));
      if (!::ReadFile(file, bytes.data() + got, want, &read, nullptr)) {
        ok = false;
        break;
      }
      if (read == 0) break;
      got += read;
    }
    // With a limit of 1000 the buffer holds 1001: a file of 1000 bytes passes, and one that has
    // grown fills the extra byte and is refused.
    if (ok && got > limit) {
      tooLarge = true;
      size = got;
      ok = false;
    }
    bytes.resize(ok ? got : 0);
  }
  ::CloseHandle(file);
  return ok && !bytes.empty();
}

bool CEasyViewStatic::LoadFromFile(const wchar_t* path) {
  const std::wstring name = path != nullptr ? path : L"";
  const wchar_t* mime = MimeOfExtension(Extension(name));
  std::vector<BYTE> bytes;
  bool tooLarge = false;
  ULONGLONG size = 0;
  // A failed read leaves the present picture alone; a file that was read but gives no picture
  // clears it below. Only excess size is reported here, so other failures reach the caller as a
  // plain false.
  if (!ReadFileBounded(name.c_str(), kMaxPictureBytes, bytes, tooLarge, size)) {
    if (tooLarge) ShowTooLarge(size);
    return false;
  }
  if (mime == nullptr ||
      !m_picture.SetFromTagData(3, L"", mime, bytes.data(), static_cast<DWORD>(bytes.size())) ||
      !m_picture.HasPicture()) {
    m_picture.Clear();
    return false;
  }
  m_picture.SetChanged(true);
  AfterLoad();
  return true;
}

bool CEasyViewStatic::LoadFromFileDialog() {
  // The dialog takes this buffer's content as the initial name, so it must start with a NUL.
  std::vector<wchar_t> file(10000, 0);
  // "Bilder" and the pattern, each ended by a NUL, the list by another.
  std::wstring filter = static_cast<LPCWSTR>(LoadText(kStrPictures));
  // The NULs are appended one by one, since += with a literal stops at its first NUL and would
  // lose the rest of the list.
  filter += L'\0';
  filter += L"*.JPG;*.PNG;*.BMP;*.GIF;*.ICO;*.CUR;*.WMF;*.JPEG;*.DIB;*.EMF";
  filter += L'\0';
  filter += L'\0';
  wchar_t pictures[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, 0, pictures);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = pictures[0] != 0 ? pictures : nullptr;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!::GetOpenFileNameW(&ofn)) return false;
  return LoadFromFile(file.data());
}

bool CEasyViewStatic::PasteFromClipboard() {
  bool ok = false;
  if (IPictureClipboard* clipboard = GetPictureClipboard()) {
    std::vector<BYTE> dib;
    if (clipboard->GetPackedDib(dib)) {
      if (dib.size() > kMaxPictureBytes) {
        ShowTooLarge(dib.size());
        return false;
      }
      ok = dib.size() >= sizeof(BITMAPINFOHEADER) &&
           reinterpret_cast<const BITMAPINFOHEADER*>(dib.data())->biSize >= sizeof(BITMAPINFOHEADER) &&
           m_picture.SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size()) &&
           m_picture.HasPicture();
      if (!ok) m_picture.Clear();
    } else {
      // A file copied in the file manager: the first picture file of it.
      for (const std::wstring& name : clipboard->GetDroppedFiles()) {
        if (MimeOfExtension(Extension(name)) == nullptr) continue;
        std::vector<BYTE> bytes;
        bool tooLarge = false;
        ULONGLONG size = 0;
        if (!ReadFileBounded(name.c_str(), kMaxPictureBytes, bytes, tooLarge, size)) {
          if (tooLarge) {
            // A picture that is too large ends the search with its own message, while an
            // unreadable file just lets the next one have its turn.
            ShowTooLarge(size);
            return false;
          }
          continue;
        }
        ok = m_picture.SetFromTagData(3, L"", MimeOfExtension(Extension(name)), bytes.data(),
                                      static_cast<DWORD>(bytes.size())) &&
             m_picture.HasPicture();
        if (ok) break;
      }
    }
  }
  // Reached for the other failures alike: no clipboard, nothing usable on it, or data that gave no
  // picture.
  if (!ok) {
    AfxMessageBox(LoadText(kStrNoClipboardPicture), MB_ICONERROR);
    return false;
  }
  m_picture.SetChanged(true);
  AfterLoad();
  return true;
}

void CEasyViewStatic::ResetPicture() {
  if (!m_candidates.empty()) m_nHover = 0;
  m_picture.Clear();
  // With candidates the control goes back to choosing, so nothing counts as changed. Without them,
  // clearing the picture is itself the change.
  m_picture.SetChanged(m_candidates.empty());
  Redraw();
}

bool CEasyViewStatic::DropFiles(const std::vector<std::wstring>& files) {
  for (const std::wstring& name : files) {
    const std::wstring ext = Extension(name);
    // The first JPG or PNG decides: from a.txt, b.png and c.jpg only b.png is loaded, and if that
    // fails c.jpg is not tried. The message below appears only when no name fits.
    if (ext != L".jpg" && ext != L".jpeg" && ext != L".png") continue;
    if (!LoadFromFile(name.c_str())) return false;
    if (m_pOwner != nullptr) m_pOwner->OnPictureChosen();
    return true;
  }
  AfxMessageBox(LoadText(kStrDropPictureHere), MB_ICONEXCLAMATION);
  return false;
}

LRESULT CEasyViewStatic::OnDropFilesMsg(WPARAM wParam, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  std::vector<std::wstring> files;
  // The index 0xFFFFFFFF asks for the number of files; a null buffer asks for a name's length
  // without its NUL, hence the one extra character.
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    std::vector<wchar_t> name(static_cast<size_t>(length) + 1, 0);
    ::DragQueryFileW(drop, i, name.data(), length + 1);
    files.emplace_back(name.data());
  }
  ::DragFinish(drop);
  // The names are copied by now, so the drop handle is already freed when DropFiles stops in a
  // message box.
  DropFiles(files);
  return 0;
}

void CEasyViewStatic::OnMouseMoved(int x) {
  if (m_candidates.empty()) return;
  if (m_nCellWidth == 0) {
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    // A control 300 wide with 4 candidates has cells of 75, so x = 160 gives index 2. The minimum
    // of 1 keeps the division below valid when there are more covers than pixels.
    m_nCellWidth = std::max<int>(1, (client.right - client.left) / GetCandidateCount());
  }
  // Rounding leaves a rest at the right edge: with 301 pixels, x = 300 gives 4 and is clamped to
  // 3.
  const int index = std::clamp(x / m_nCellWidth, 0, GetCandidateCount() - 1);
  if (index != m_nHover) {
    m_nHover = index;
    Redraw();
  }
}

void CEasyViewStatic::OnLeftButtonUp() {
  // A click does nothing once a picture is set; ResetPicture brings the choice back.
  if (m_bPassive || m_candidates.empty() || m_nHover < 0 || m_nHover >= GetCandidateCount() ||
      m_picture.HasPicture())
    return;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  SelectCandidate(*m_candidates[static_cast<size_t>(m_nHover)]);
  if (m_picture.HasPicture()) {
    m_picture.SetChanged(true);
    if (m_pOwner != nullptr) m_pOwner->OnPictureChosen();
  }
  Redraw();
}

LRESULT CEasyViewStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // LOWORD is unsigned; the cast to short keeps a coordinate left of the control, as with a
    // captured mouse, negative.
    case WM_MOUSEMOVE: OnMouseMoved(static_cast<short>(LOWORD(lParam))); break;
    case WM_LBUTTONUP: OnLeftButtonUp(); break;
    default: break;
  }
  const LRESULT result = COV_Static::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE) m_nCellWidth = 0;
  return result;
}

BOOL CEasyViewStatic::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (!m_bPassive && !m_picture.HasPicture() && !m_candidates.empty()) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return COV_Static::OnSetCursor(wnd, hitTest, message);
}

void CEasyViewStatic::OnPaint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  // The whole area is filled first, because a picture keeps its proportions and may leave part of
  // it uncovered.
  HBRUSH brush = ::CreateSolidBrush(m_background);
  ::FillRect(dc, &client, brush);
  ::DeleteObject(brush);
  const CEasyPicViewer* shown = nullptr;
  if (m_picture.HasPicture())
    shown = &m_picture;
  else if (const CEasyPicViewer* hovered = GetCandidate(m_nHover); hovered != nullptr && hovered->HasPicture())
    shown = hovered;
  if (shown != nullptr) {
    DrawPicture(dc, *shown, client);
  } else {
    // No cover cache draws a default cover here: the hint, centred.
    RECT text = client;
    ::InflateRect(&text, -5, -5);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(GetSafeHwnd(), WM_GETFONT, 0, 0)));
    if (m_nHintHeight == 0) {
      RECT measure = text;
      ::DrawTextW(dc, static_cast<LPCWSTR>(m_strHint), -1, &measure,
                  DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
      m_nHintHeight = measure.bottom - measure.top;
    }
    // DT_VCENTER works for single lines only, so the top is moved by hand: an area 200 high and a
    // hint of 60 give 70. A hint taller than the area starts at the top.
    text.top += std::max<LONG>(0, (text.bottom - text.top - m_nHintHeight) / 2);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(220, 224, 232));
    ::DrawTextW(dc, static_cast<LPCWSTR>(m_strHint), -1, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    if (old != nullptr) ::SelectObject(dc, old);
  }
  ::EndPaint(GetSafeHwnd(), &ps);
}

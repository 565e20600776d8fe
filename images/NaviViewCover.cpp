/*
 * A child window shows the cover of one title and lets the user replace it by menu, clipboard,
 * file choice, drag and drop or online lookup. SetRecord and ClearRecord set the state, Refresh
 * fetches the item from the cover cache, and Paint draws from that state together with GetCaption.
 * Changes start from WorkRecord, the title they apply to, and mostly meet in ApplyCover, which
 * asks, writes the file's tag and then stores the cover. Other threads leave a record in a locked
 * slot and post a message, so the panel's own state changes on the GUI thread. The message box,
 * file chooser, enlarged view and lookup are replaceable hooks.
 */
#include "images/NaviViewCover.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <cstring>
#include <vector>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "config/TextFormat.h"
#include "foundation/TextCase.h"
#include "images/CoverAlbumFiles.h"
#include "images/CoverViewDlg.h"
#include "images/CoverImaging.h"
#include "images/OVC3Objects.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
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
const wchar_t kDropFor[] = L"CD-Cover für\n\"%s / %s\".";
const wchar_t kLookUp[] = L"Cover suchen...";
const wchar_t kNoLookup[] =
    L"Die Cover-Suche im Internet ist nicht verfügbar: Es ist kein Cover-Dienst eingerichtet.";
const wchar_t kNoClipboardPicture[] =
    L"Die Zwischenablage enthält keine Bildinformationen oder das Bildformat ist falsch.";

// A packed DIB as the bytes of a BMP file: the file header, then the DIB;
// the pixels start after the header, its bit masks and its colour table.
// Empty when the DIB is not usable.
std::vector<BYTE> BitmapFileOfDib(const BYTE* dib, size_t size) {
  std::vector<BYTE> file;
  if (dib == nullptr) return file;
  {
    {
      BITMAPINFOHEADER header{};
      if (size >= sizeof(header)) std::memcpy(&header, dib, sizeof(header));
      // The header is copied out first, so the DIB needs no particular alignment. A negative
      // height, which marks a top-down DIB, is accepted; a zero height or a width of zero or less
      // is not.
      const bool usable = size >= sizeof(header) && header.biSize >= sizeof(header) && header.biSize <= size &&
                          header.biWidth > 0 && header.biHeight != 0 && header.biPlanes == 1 &&
                          size <= covers::kMaxPictureBytes;
      if (usable) {
        // The sum runs in 64 bits, so a huge biClrUsed cannot wrap round and pass the size test
        // below. With a 40-byte header, a 24-bit DIB without a colour table has its pixels at 40,
        // so bfOffBits is 54. An 8-bit DIB with biClrUsed 0 has 256 entries of 4 bytes, which
        // gives 40 + 1024 = 1064 and bfOffBits 1078.
        std::uint64_t colours = header.biClrUsed;
        if (colours == 0 && header.biBitCount <= 8) colours = 1ull << header.biBitCount;
        // The three masks follow as 12 extra bytes just behind the plain 40-byte header; longer
        // headers hold them inside biSize, and adding them again would shift the picture.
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
    }
  }
  return file;
}

// The clipboard's DIB as the bytes of a BMP file; empty without a usable
// one.
std::vector<BYTE> ClipboardBitmapFile(HWND owner) {
  std::vector<BYTE> file;
  // A clipboard that another program holds open gives the same empty result as one without a
  // picture.
  if (!::IsClipboardFormatAvailable(CF_DIB) || !::OpenClipboard(owner)) return file;
  if (HANDLE data = ::GetClipboardData(CF_DIB)) {
    // GlobalSize may report more than was asked for at allocation, so the file can end with a few
    // surplus bytes. The bytes are copied before the unlock, because the handle still belongs to
    // the clipboard.
    const SIZE_T size = ::GlobalSize(data);
    if (const auto* dib = static_cast<const BYTE*>(::GlobalLock(data))) {
      file = BitmapFileOfDib(dib, size);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return file;
}

// The live panels, for the file operations' updates (GUI thread).
std::vector<CNaviViewCover*>& Panels() {
  // The pointers are not owned: the constructor adds a panel and the destructor takes it out.
  // There is no lock, which is why this stays on the GUI thread.
  static std::vector<CNaviViewCover*> panels;
  return panels;
}

// A borrowed pointer that nothing here deletes; whoever installs a lookup keeps it alive while it
// is in use.
std::atomic<ICoverLookup*> g_lookup{nullptr};

// The installed lookup while it has a service to ask.
ICoverLookup* AvailableLookup() {
  // Loaded once, so the object that is tested is also the one returned, even if SetCoverLookup
  // swaps it in between.
  ICoverLookup* lookup = g_lookup.load();
  return lookup != nullptr && lookup->IsAvailable() ? lookup : nullptr;
}

bool CanLookUp(const CFileInfo& record, bool tell, CWnd* owner);

// The default asker. It returns the message box's button code, which ConfirmReplace compares with
// IDYES.
int Ask(CWnd* owner, const std::wstring& text, UINT flags) {
  const std::wstring caption = static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText());
  return ::MessageBoxW(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(), flags);
}

// The default chooser. Cancelling returns false and leaves the path as it was.
bool ChoosePicture(CWnd* owner, std::wstring& path) {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     L"Bilder|*.JPG;*.PNG;*.BMP;*.GIF;*.ICO;*.CUR;*.WMF;*.JPEG;*.DIB;*.EMF||", owner);
  if (dialog.DoModal() != IDOK) return false;
  path = static_cast<const wchar_t*>(dialog.GetPathName());
  return !path.empty();
}

std::atomic<CNaviViewCover::Asker> g_asker{&Ask};
std::atomic<CNaviViewCover::PictureChooser> g_chooser{&ChoosePicture};

// The default viewer is modal, so tagPicture has to stay valid until the dialog closes;
// OnLButtonUp passes a pointer into a local object.
void ShowEnlarged(const CoverItemPtr& item, const CEasyPicViewer* tagPicture, bool hasCover, CWnd* owner) {
  CCoverViewDlg dialog(item, tagPicture, hasCover, owner);
  dialog.DoModal();
}

std::atomic<CNaviViewCover::EnlargedViewer> g_enlargedViewer{&ShowEnlarged};
}  // namespace

// Null puts the default back, so the hook is never null and callers use it without a test. The
// former asker is returned so that a caller can restore it later.
CNaviViewCover::Asker CNaviViewCover::SetAsker(Asker asker) { return g_asker.exchange(asker != nullptr ? asker : &Ask); }

CNaviViewCover::PictureChooser CNaviViewCover::SetPictureChooser(PictureChooser chooser) {
  return g_chooser.exchange(chooser != nullptr ? chooser : &ChoosePicture);
}

CNaviViewCover::EnlargedViewer CNaviViewCover::SetEnlargedViewer(EnlargedViewer viewer) {
  return g_enlargedViewer.exchange(viewer != nullptr ? viewer : &ShowEnlarged);
}

BEGIN_MESSAGE_MAP(CNaviViewCover, CWnd)
  ON_WM_PAINT()
  ON_WM_DESTROY()
  ON_WM_LBUTTONUP()
  ON_WM_SETCURSOR()
  ON_WM_RBUTTONUP()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(CNaviViewCover::WM_TAKE_RECORD, OnTakeRecord)
END_MESSAGE_MAP()

namespace {
// With tell set, the user hears why nothing can be looked up; the context menu passes false and
// just tests.
bool CanLookUp(const CFileInfo& record, bool tell, CWnd* owner) {
  if (ICoverLookup* lookup = AvailableLookup()) return lookup->CanLookUpCover(record, tell, owner);
  // No cover service here: said when the user asked for it.
  if (tell) g_asker.load()(owner, kNoLookup, MB_OK | MB_ICONINFORMATION);
  return false;
}
}  // namespace

// Null uninstalls the lookup. The return value is the one installed before.
ICoverLookup* CNaviViewCover::SetCoverLookup(ICoverLookup* lookup) { return g_lookup.exchange(lookup); }

bool CNaviViewCover::CanLookUpOnline(const CFileInfo& record, bool tell, CWnd* owner) {
  return CanLookUp(record, tell, owner);
}

ICoverLookup* CNaviViewCover::GetAvailableLookup() { return AvailableLookup(); }

CNaviViewCover::CNaviViewCover() {
  // The panel listens from here on, before Make has created a window, so the drawing code has to
  // test GetSafeHwnd.
  CCoverCache::GetInstance()->AddListener(this);
  Panels().push_back(this);
}

CNaviViewCover::~CNaviViewCover() {
  // Leaving both lists comes first, so no update reaches a panel that is being taken down. The
  // window is destroyed here and not left to the CWnd destructor, where this class's OnDestroy
  // would no longer be reached and the drop target would stay registered.
  std::erase(Panels(), this);
  CCoverCache::GetInstance()->RemoveListener(this);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CNaviViewCover::Make(CWnd* parent, UINT id, const RECT& rect) {
  // A second call moves the existing window and does not register the drop target again.
  if (GetSafeHwnd() != nullptr) {
    MoveWindow(&rect, TRUE);
    return true;
  }
  if (CreateEx(0, AfxRegisterWndClass(0), L"Cover", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id) ==
      FALSE)
    return false;
  // Pictures dragged from anywhere may land on the panel; its own drag
  // calls (enter, over, leave, drop) hear them.
  COvDropTarget::Register(GetSafeHwnd());
  return true;
}

void CNaviViewCover::OnDestroy() {
  // Revoked while the window handle is still valid, and skipped when no registration is in place.
  if (GetRegisteredWindow() != nullptr) COvDropTarget::Revoke(GetSafeHwnd());
  CWnd::OnDestroy();
}

void CNaviViewCover::SetRecord(const CFileInfo& record) {
  // The record is copied, so the caller's object may go away. Nothing is fetched or drawn here; a
  // call to Refresh has to follow, as in OnTakeRecord. A record without a file ID counts as
  // outside the library, which rules out changing its cover.
  m_record.CopyFrom(&record);
  m_hasRecord = true;
  m_item.reset();
  m_bDragHover = false;
  m_bNoLibrary = !record.HasFileID();
}

void CNaviViewCover::ClearRecord(bool keep) {
  m_item.reset();
  m_bDragHover = false;
  // With keep, the title shown last moves to m_kept, so a cover can still be dropped for it if it
  // has a file ID. Without keep it is forgotten, and the caption goes back to asking for a title.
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
  // An item that is already there is not fetched again, so whoever wants a fresh one resets m_item
  // first. m_bDefaultShown starts as true and is cleared just when the cache delivers an item for
  // this title; otherwise the default picture is tried, and if that fails the panel shows its
  // caption alone.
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
    // There is one slot, and the last writer wins: if records A and B arrive before the GUI thread
    // gets to them, both messages apply B. PostMessage does not wait, so the calling thread is not
    // held up by fetching or painting.
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pending.CopyFrom(&record);
    m_pendingClear = false;
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORD, 0, 0);
}

void CNaviViewCover::ClearRecordFromAnyThread() {
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    // The pending record is left alone, since OnTakeRecord looks at this flag first. A later
    // SetRecordFromAnyThread cancels a clear that has not been taken yet.
    m_pendingClear = true;
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORD, 0, 0);
}

LRESULT CNaviViewCover::OnTakeRecord(WPARAM, LPARAM) {
  CFileInfo record;
  bool clear;
  {
    // The slot is copied out and the lock released before any work, because Refresh goes to the
    // cache and paints, and posting threads would wait for that. A record with an empty path
    // changes nothing.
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
  // The changed item is not compared with the shown title; whatever is shown is simply fetched
  // again.
  m_item.reset();
  Refresh();
}

bool CNaviViewCover::ShowsPath(const wchar_t* path) const {
  return m_hasRecord && path != nullptr && m_record.GetPath().ToString().CompareNoCase(path) == 0;
}

// During a drag the result points into m_dragCaption, which the next such call overwrites, so it
// is meant for immediate use.
const wchar_t* CNaviViewCover::GetCaption() const {
  if (m_bDragHover) {
    if (const CFileInfo* work = WorkRecord()) {
      // The title (or the file's name without one) and the artist.
      const OvOSAL::OvString& title = work->GetTitle();
      std::wstring text = kDropFor;
      const std::wstring name = title.IsEmpty() ? static_cast<const wchar_t*>(work->GetName())
                                                : static_cast<const wchar_t*>(title);
      const std::wstring artist = static_cast<const wchar_t*>(work->GetArtist());
      // Each pass fills the first place still open, so the order of the list matters: name
      // \"Lied\" and artist \"Band\" give \"Lied / Band\" in the second line.
      for (const std::wstring* value : {&name, &artist}) {
        const size_t at = text.find(L"%s");
        if (at != std::wstring::npos) text.replace(at, 2, *value);
      }
      m_dragCaption = text;
      return m_dragCaption.c_str();
    }
  }
  // Without a record, m_bNoLibrary tells the two clears apart: false asks for a title, true says
  // that no cover can be shown, and adds the drop hint while a title is kept.
  if (!m_hasRecord) {
    if (!m_bNoLibrary) return kNoTitle;
    return m_hasKept ? kNotPossibleDrop : kNotPossible;
  }
  // The default picture invites a search for a library title, but not for one outside the library.
  // A cover of the title's own gets no caption.
  if (m_bDefaultShown) return m_bNoLibrary ? kNotPossible : kSearchCover;
  return L"";
}

bool CNaviViewCover::CanShowEnlarged() const {
  // The default picture does not count as a cover, so a click on it goes on to the tag picture or
  // the lookup in OnLButtonUp.
  return m_hasRecord && !m_bNoLibrary && !m_bDefaultShown && m_item && !m_item->IsDefault() && m_item->HasBitmap();
}

void CNaviViewCover::OnLButtonUp(UINT flags, CPoint) {
  if ((flags & (MK_SHIFT | MK_CONTROL)) != 0 || !m_hasRecord || m_bNoLibrary) return;
  const bool hasCover = CanShowEnlarged();
  // An MP3 or MP4 title's own tag picture is offered beside the cover.
  CFileInfoEx tags;
  // The type test comes first because ReadFileTags treats whatever is not MP3 as AAC.
  const bool tagPicture = HasTagFile(m_record) && ReadFileTags(m_record, tags) && tags.GetPicture().HasPicture();
  if (!hasCover && !tagPicture) {
    // Nothing to enlarge: the lookup starts, where there is one.
    if (AvailableLookup() != nullptr && CanLookUp(m_record, true, this)) LookUpCover();
    return;
  }
  CWnd* owner = nullptr;
  if (HWND root = ::GetAncestor(GetSafeHwnd(), GA_ROOT)) owner = CWnd::FromHandle(root);
  // The item stays alive while the window shows it, whatever the cache
  // does meanwhile.
  const CoverItemPtr item = m_item;
  // The viewer gets a pointer into the local tags, so it must be done with the picture when it
  // returns.
  g_enlargedViewer.load()(item, tagPicture ? &tags.GetPicture() : nullptr, hasCover, owner);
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
  // The lookup where it can run; without a cover service its choice says
  // that there is none.
  if (AvailableLookup() == nullptr || CanLookUp(m_record, false, this)) ::AppendMenuW(menu, MF_STRING, ID_COVER_LOOKUP, kLookUp);
  POINT at{point.x, point.y};
  ::ClientToScreen(GetSafeHwnd(), &at);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // TPM_RETURNCMD makes the call return the chosen ID instead of sending WM_COMMAND. A dismissed
  // menu gives 0, which matches no entry and ends at the last test below.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  if (chosen == ID_COVER_FROM_CLIPBOARD) {
    // Counted after success only, so a cancelled or failed paste does not show up in the counter.
    if (PasteCover()) ++g_crmCOVER_Cover_From_Clipboard;
    return;
  }
  if (chosen == ID_COVER_LOOKUP) {
    LookUpCover();
    return;
  }
  if (chosen != ID_COVER_FROM_FILE) return;
  std::wstring path;
  if (!g_chooser.load()(this, path)) return;
  if (SetCoverFromPictureFile(path)) ++g_crmCOVER_Cover_From_File;
}

// The title a change applies to: the shown one if it is in the library, otherwise the kept one if
// it has a file ID, otherwise none. The pointer leads into a member that changes with the next
// record, so code that may show a dialog copies the record first.
const CFileInfo* CNaviViewCover::WorkRecord() const {
  if (m_hasRecord) return m_bNoLibrary ? nullptr : &m_record;
  return m_bNoLibrary && m_hasKept && m_kept.HasFileID() ? &m_kept : nullptr;
}

bool CNaviViewCover::HasTagFile(const CFileInfo& record) {
  UINT type = record.GetFileType();
  if (type == 0) {
    // A record that does not know its type yet: by the file's extension.
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
    const size_t dot = path.rfind(L'.');
    // Lower case makes \"Lied.M4A\" match \".m4a\". A path without a dot gives an empty extension,
    // the type stays 0 and the file counts as untagged.
    const std::wstring ext = sonvera::text::Lower(dot == std::wstring::npos ? std::wstring() : path.substr(dot));
    if (ext == L".mp3") type = CFileInfo::eTypeMp3;
    if (ext == L".m4a" || ext == L".mp4" || ext == L".m4b" || ext == L".aac") type = CFileInfo::eTypeAac;
  }
  return !record.IsVirtual() && !record.IsRegion() && (type == CFileInfo::eTypeMp3 || type == CFileInfo::eTypeAac);
}

// Callers check HasTagFile first. The picture is cleared after the copy, so one found afterwards
// comes from the file and not from the record.
bool CNaviViewCover::ReadFileTags(const CFileInfo& record, CFileInfoEx& tags) {
  tags.CopyFrom(&record);
  tags.GetPicture().Clear();
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const std::wstring lower = sonvera::text::Lower(path);
  // The extension decides when the type is 0, and the type is then set in tags, since the record
  // itself may not know it.
  const bool mp3 = record.GetFileType() == CFileInfo::eTypeMp3 ||
                   (record.GetFileType() == 0 && lower.size() > 4 && lower.compare(lower.size() - 4, 4, L".mp3") == 0);
  tags.SetFileType(mp3 ? CFileInfo::eTypeMp3 : CFileInfo::eTypeAac);
  const bool read = mp3 ? ReadMp3Tags(&tags, &CWriteContentInfo::GetId3Core()) : ReadAacTags(&tags);
  // A picture just read is not an edit, so its changed mark is taken off.
  tags.GetPicture().SetChanged(false);
  return read;
}

// The order matters: the tags are read, the user is asked, the tag is written, and the cache comes
// last. A failed read, a No or a failed write therefore leaves the cache untouched. The store
// function is a plain pointer, so what it needs travels through context, which has to live until
// this call returns.
bool CNaviViewCover::ApplyCover(const CFileInfo& record, const CEasyPicViewer& picture,
                                bool (*store)(const CFileInfo&, const void*), const void* context) {
  const bool tagged = HasTagFile(record);
  CFileInfoEx tags;
  if (tagged && !ReadFileTags(record, tags)) return false;
  if (!ConfirmReplace(tagged && tags.GetPicture().HasPicture())) return false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  if (tagged) {
    // The tag takes JPEG and PNG as they are, other pictures as PNG; the
    // file's other tags stay.
    CEasyPicViewer tagPicture;
    if (!CoverPictureForTag(picture, tagPicture)) return false;
    tags.SetPicture(&tagPicture);
    CWriteContentInfo writer(false, false);
    if (!writer.WriteTags(&tags, true, true, true)) return false;
  }
  const bool stored = store(record, context);
  if (stored) {
    m_item.reset();
    Refresh();
  }
  return stored;
}

bool CNaviViewCover::SetCoverFromPictureFile(const std::wstring& path) {
  const CFileInfo* work = WorkRecord();
  if (work == nullptr || path.empty()) return false;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // Windows gives the size in two halves; a high half other than 0 means 4 GB or more. The size is
  // tested before the picture is loaded, so an oversized file is not read into memory.
  const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (data.nFileSizeHigh != 0 || size > kMaxPictureFile) {
    const OvOSAL::OvString have = FormatByteSize(size, 0, 3), most = FormatByteSize(kMaxPictureFile, 0, 3);
    // The message's two places, filled in order.
    std::wstring text = kTooLarge;
    // The first place takes the file's own size, the second the limit.
    for (const OvOSAL::OvString* value : {&have, &most}) {
      const size_t at = text.find(L"%s");
      if (at != std::wstring::npos) text.replace(at, 2, static_cast<const wchar_t*>(*value));
    }
    g_asker.load()(this, text, MB_OK | MB_ICONWARNING);
    return false;
  }
  // A copy, because the question in ApplyCover runs a message loop in which OnTakeRecord may
  // replace the panel's record. The cover then still goes to the title it was chosen for.
  const CFileInfo record(*work);
  CEasyPicViewer picture;
  if (!picture.SetFromFile(path.c_str())) return false;
  return ApplyCover(
      record, picture,
      [](const CFileInfo& r, const void* file) {
        return CCoverCache::GetInstance()->SetCoverFromFile(r, *static_cast<const std::wstring*>(file));
      },
      &path);
}

bool CNaviViewCover::ConfirmReplace(bool tagPicture) {
  // A cover of its own is replaced only when the user says so.
  const bool ownCover = !m_bDefaultShown && m_item && !m_item->IsDefault();
  return !(ownCover || tagPicture) ||
         g_asker.load()(this, kReplace, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool CNaviViewCover::SetCoverFromPicture(const std::vector<BYTE>& bytes, DWORD format) {
  const CFileInfo* work = WorkRecord();
  if (work == nullptr || bytes.empty()) return false;
  const CFileInfo record(*work);
  CEasyPicViewer picture;
  // Formats other than PNG and JPEG are passed on as BMP, here and in the context below, so the
  // two choices have to stay in step.
  const wchar_t* mime = format == CEasyPicViewer::ePng    ? L"image/png"
                        : format == CEasyPicViewer::eJpeg ? L"image/jpeg"
                                                          : L"image/bmp";
  if (!picture.SetFromTagData(3, L"", mime, bytes.data(), static_cast<DWORD>(bytes.size()))) return false;
  // Carries two values through the single context pointer. It may live on the stack because
  // ApplyCover calls the store function before it returns.
  struct Bytes {
    const std::vector<BYTE>* bytes;
    std::uint32_t format;
  } context{&bytes, format == CEasyPicViewer::ePng    ? covers::kFormatPng
                    : format == CEasyPicViewer::eJpeg ? covers::kFormatJpeg
                                                      : covers::kFormatBmp};
  return ApplyCover(
      record, picture,
      [](const CFileInfo& r, const void* c) {
        const auto* b = static_cast<const Bytes*>(c);
        return CCoverCache::GetInstance()->SetCoverFromPicture(r, *b->bytes, b->format);
      },
      &context);
}

bool CNaviViewCover::PasteCover() {
  // Tested first, so that without a title there is no message about the clipboard.
  if (WorkRecord() == nullptr) return false;
  const std::vector<BYTE> picture = ClipboardBitmapFile(GetSafeHwnd());
  if (picture.empty()) {
    g_asker.load()(this, kNoClipboardPicture, MB_OK | MB_ICONERROR);
    return false;
  }
  return SetCoverFromPicture(picture, CEasyPicViewer::eBmp);
}

bool CNaviViewCover::LookUpCover() {
  const CFileInfo* work = WorkRecord();
  ICoverLookup* lookup = AvailableLookup();
  if (work == nullptr) return false;
  if (lookup == nullptr) {
    // Called for its message alone; without a lookup it tells the user that there is no cover
    // service.
    CanLookUp(*work, true, this);
    return false;
  }
  const CFileInfo record(*work);
  std::wstring picture;
  bool saveInFile = false;
  if (!lookup->LookUpCover(record, this, picture, saveInFile) || picture.empty()) return false;
  // With saveInFile the picture takes the full way through ApplyCover, including the question and
  // the tag, and the album's files follow only if that worked. If the picture cannot be loaded
  // again for them, the result is still true, since this title has its cover.
  if (saveInFile) {
    if (!SetCoverFromPictureFile(picture)) return false;
    // The album's other files get the same picture.
    CEasyPicViewer found;
    if (found.SetFromFile(picture.c_str()))
      WriteCoverToAlbumFiles(found, record, static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
  // Without saveInFile the cover goes to the cache alone: no tag is written and ConfirmReplace
  // does not ask.
  const bool stored = CCoverCache::GetInstance()->SetCoverFromFile(record, picture);
  if (stored) {
    m_item.reset();
    Refresh();
  }
  return stored;
}

void CNaviViewCover::UpdateCoverPanelsForPath(const wchar_t* oldPath, const wchar_t* newPath) {
  if (oldPath == nullptr || *oldPath == 0) return;
  // An empty new path means the file was deleted, and panels showing it are cleared. The same
  // path, ignoring case, means the file changed in place, and its cover is fetched again. A
  // different path, as after a move, changes nothing here.
  const bool deleted = newPath == nullptr || *newPath == 0;
  if (!deleted && !sonvera::text::EqualsNoCase(oldPath, newPath)) return;
  // A copy: clearing a panel may run code that makes or ends panels.
  const std::vector<CNaviViewCover*> panels = Panels();
  for (CNaviViewCover* panel : panels) {
    // Membership is tested before the pointer is used, because an earlier round may have ended
    // this panel while the copy still lists it.
    if (std::find(Panels().begin(), Panels().end(), panel) == Panels().end() || !panel->ShowsPath(oldPath)) continue;
    if (deleted) {
      panel->ClearRecord(false);
    } else if (!panel->m_bNoLibrary) {
      panel->m_item.reset();
      panel->Refresh();
    }
  }
}

bool CNaviViewCover::AcceptsDrag(COvDataObject* data, std::wstring* file) const {
  if (data == nullptr || WorkRecord() == nullptr) return false;
  for (const std::wstring& path : data->GetFilePaths()) {
    const size_t dot = path.rfind(L'.'), slash = path.find_last_of(L"\\/");
    // A dot before the last slash belongs to a folder: in \"C:\\a.b\\cover\" the dot is at 4 and
    // the slash at 6, so the file has no extension and is passed over.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) continue;
    if (CEasyPicViewer::FormatFromName(path.substr(dot).c_str()) == CEasyPicViewer::eNone) continue;
    // The first file with a picture's extension wins. For a bitmap the string stays empty, which
    // is how OnDrop tells the two apart.
    if (file != nullptr) *file = path;
    return true;
  }
  return data->HasBitmap();
}

HRESULT CNaviViewCover::OnDragEnter(DWORD, COvDataObject* data, DWORD* effect) {
  const bool accepted = AcceptsDrag(data, nullptr);
  if (effect != nullptr) *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (WorkRecord() == nullptr) return E_FAIL;
  // Set even if the data is not accepted: the caption then names the title while the effect shows
  // that a drop would do nothing.
  m_bDragHover = true;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return S_OK;
}

HRESULT CNaviViewCover::OnDragOver(DWORD, LONG, LONG, DWORD* effect, COvDataObject* data) {
  // Decided afresh on each move, since the panel's title may change during a drag.
  const bool accepted = AcceptsDrag(data, nullptr);
  if (effect != nullptr) *effect = accepted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return WorkRecord() == nullptr ? E_FAIL : S_OK;
}

void CNaviViewCover::OnDragLeave() {
  m_bDragHover = false;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CNaviViewCover::OnDrop(COvDataObject* data, POINT*) {
  const bool hovered = m_bDragHover;
  // Cleared before the cover is set, because the steps below may show a message or repaint, and
  // the drag caption would still be there.
  m_bDragHover = false;
  bool changed = false;
  std::wstring file;
  if (AcceptsDrag(data, &file)) {
    if (!file.empty()) {
      // Once a picture file is found it alone is tried; if it fails, a bitmap in the same data is
      // not used instead.
      changed = SetCoverFromPictureFile(file);
      if (changed) ++g_crmCOVER_Cover_From_DnD_File;
    } else if (const BYTE* dib = data->GetBitmapInfo()) {
      const std::vector<BYTE> picture = BitmapFileOfDib(dib, data->GetBitmapSize());
      changed = !picture.empty() && SetCoverFromPicture(picture, CEasyPicViewer::eBmp);
      if (changed) ++g_crmCOVER_Cover_From_DnD_Bitmap;
    }
  }
  // A successful change has already repainted through Refresh; otherwise the drag caption has to
  // be removed here.
  if (hovered && !changed && GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

// Reports the background as erased, because Paint fills the whole client area itself and erasing
// first would flicker.
BOOL CNaviViewCover::OnEraseBkgnd(CDC*) { return TRUE; }

void CNaviViewCover::SetBackgroundColor(COLORREF colour) {
  m_background = colour;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

void CNaviViewCover::Paint(HDC hdc, const RECT& client) {
  HBRUSH background = ::CreateSolidBrush(m_background);
  ::FillRect(hdc, &client, background);
  ::DeleteObject(background);
  HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
  ::FrameRect(hdc, &client, black);
  // Emptied first, so m_drawn does not keep the place of an earlier picture when none is drawn
  // now.
  m_drawn = RECT{};
  if (m_hasRecord && m_item && m_item->HasBitmap()) {
    // The inset of 3 leaves room for two frames: in a client 200 wide the picture may take 3 to
    // 197, its own frame lies at 2, and one free pixel separates it from the outer frame at 0.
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
    // DrawText centres vertically only for single lines, so the wrapped text is measured first and
    // placed by hand. In a client 200 high, a text of 48 runs from 76 to 124.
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
  // CPaintDC also marks the area as painted; without it Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  HDC screen = dc.GetSafeHdc();
  // Drawn into a memory bitmap first, so the picture never flickers.
  HDC memory = ::CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one compatible
  // with it would lose the colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right - client.left, client.bottom - client.top);
  // If either object cannot be made, the other is released and the panel is painted straight to
  // the screen, which may flicker but still shows the content.
  if (memory == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) ::DeleteObject(bitmap);
    if (memory != nullptr) ::DeleteDC(memory);
    Paint(screen, client);
    return;
  }
  // The former bitmap is kept to be selected back before the deletion below, since a bitmap must
  // not be deleted while a DC holds it.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  Paint(memory, client);
  ::BitBlt(screen, 0, 0, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

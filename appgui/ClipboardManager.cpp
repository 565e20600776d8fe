/*
 * Turns the playlist entries on the clipboard into items owned by CClipboardManager and tells
 * which views can paste. ReadClipboard drops the old items, decodes the block record by record and
 * builds a new media record for each one that reads well. Pointers from GetItem are valid only
 * until the next ReadClipboard or the end of the manager.
 */
#include "appgui/ClipboardManager.h"

#include "appgui/detail/PlaylistEntryRecord.h"
#include "media/FileInfo.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"

namespace {

// Windows gives the same id for the same name in every process of the session, which is how data
// from another process is recognised. The callers keep the id in a static, so each name is
// registered once.
UINT Registered(const wchar_t* name) { return RegisterClipboardFormatW(name); }

// A new media record from what the record says; its details (tags, stream
// values) are not read yet.
CPlaylistEntry EntryFromRecord(const appgui_detail::PlaylistEntryRecord& r) {
  CFileInfo* info = new CFileInfo();
  info->SetPathText(r.path.c_str());
  // Empty texts and numbers that are not positive are left unset, so the new record does not claim
  // a value that the clipboard did not give.
  if (!r.title.empty()) info->SetTitle(r.title.c_str());
  if (!r.artist.empty()) info->SetArtist(r.artist.c_str());
  if (!r.album.empty()) info->SetAlbum(r.album.c_str());
  if (!r.genre.empty()) info->SetGenre(r.genre.c_str());
  if (r.trackNumber > 0) info->SetTrackNumber(static_cast<SHORT>(r.trackNumber));
  if (r.year > 0) info->SetYear(static_cast<WORD>(r.year));
  if (r.fileSize > 0) info->SetFileSize(r.fileSize);
  CPlaylistEntry entry(info, false);  // the entry holds the only reference
  entry.m_sDisplayTitle = r.title.c_str();
  entry.m_dwDurationMs = r.durationMs;
  return entry;
}

}  // namespace

UINT GetFMFileInfoClipboardFormat() {
  static const UINT id = Registered(L"jorvo FMFileInfo");
  return id;
}

UINT GetPlaylistEntryClipboardFormat() {
  static const UINT id = Registered(L"jorvo PLAYLISTENTRY");
  return id;
}

UINT GetWebRadioClipboardFormat() {
  static const UINT id = Registered(L"jorvo WebRadio");
  return id;
}

bool CanPaste(int viewId) {
  switch (viewId) {
    case 2950: case 2951: case 2952: case 2954: case 2957:
    case 2970: case 2971: case 2972: case 2974:
      // One of the three formats is enough for these views. The station view below accepts its own
      // format alone, and an id not listed here cannot paste.
      return IsClipboardFormatAvailable(GetFMFileInfoClipboardFormat()) ||
             IsClipboardFormatAvailable(GetPlaylistEntryClipboardFormat()) || IsClipboardFormatAvailable(CF_DIB);
    case 2962: return IsClipboardFormatAvailable(GetWebRadioClipboardFormat()) != FALSE;
    default: return false;
  }
}

CClipboardItem::CClipboardItem(const CPlaylistEntry& entry, UINT format) : m_entry(entry), m_format(format) {}

CClipboardItem::~CClipboardItem() = default;

CFileInfo* CClipboardItem::GetFileInfo() { return m_entry.GetFileInfo(false); }

CClipboardManager::~CClipboardManager() { DeleteItems(); }

void CClipboardManager::DeleteItems() {
  // The array holds untyped pointers, so the cast is needed for the item's destructor to run.
  for (INT_PTR i = 0; i < m_items.GetCount(); ++i) delete static_cast<CClipboardItem*>(m_items[i]);
  m_items.RemoveAll();
}

void CClipboardManager::ReadClipboard(CWnd* window) {
  // Done before the clipboard is tried: if it is busy or has no entries, the list ends up empty
  // instead of showing old items.
  DeleteItems();
  const HWND owner = window != nullptr ? window->GetSafeHwnd() : nullptr;
  const UINT entryFormat = GetPlaylistEntryClipboardFormat();
  if (IsClipboardFormatAvailable(entryFormat) && OpenClipboard(owner)) {
    // The block belongs to the clipboard. It is not freed here and must not be used after
    // CloseClipboard.
    HANDLE block = GetClipboardData(entryFormat);
    if (block != nullptr) {
      const SIZE_T size = GlobalSize(block);
      // Only whole records count: a block of 20000 bytes holds 2 records of 7192, and the last
      // 5616 bytes are ignored.
      const SIZE_T count = size / appgui_detail::kPlaylistEntryRecordSize;
      for (SIZE_T i = 0; i < count; ++i) {
        const BYTE* data = static_cast<const BYTE*>(GlobalLock(block));
        // Entries already read are kept when the block can no longer be locked.
        if (data == nullptr) break;
        appgui_detail::PlaylistEntryRecord record;
        const bool ok = appgui_detail::ReadPlaylistEntryRecord(data + i * appgui_detail::kPlaylistEntryRecordSize,
                                                               appgui_detail::kPlaylistEntryRecordSize, &record);
        GlobalUnlock(block);
        if (ok) m_items.Add(new CClipboardItem(EntryFromRecord(record), entryFormat));
      }
    }
    CloseClipboard();
  }
  // The media-record and station formats are only looked at here: the
  // clipboard is opened and closed, nothing is read.
  for (UINT format : {GetFMFileInfoClipboardFormat(), GetWebRadioClipboardFormat()}) {
    if (IsClipboardFormatAvailable(format) && OpenClipboard(owner)) CloseClipboard();
  }
}

CClipboardItem* CClipboardManager::GetItem(int index) const {
  if (index < 0 || index >= m_items.GetCount()) return nullptr;
  return static_cast<CClipboardItem*>(m_items[index]);
}

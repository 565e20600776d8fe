#pragma once
// Reading the playlist entries that the clipboard holds (format "jorvo
// PLAYLISTENTRY"), and whether a view can paste at all.
//
// The records come from another process: each 7192-byte record is read
// field by field into a new media record (detail/PlaylistEntryRecord.h);
// nothing in the block is taken as a pointer or a count, and a record that
// does not read is skipped.

#include "appgui/PlaylistEntry.h"
#include "platform/mfc/Collections.h"

class CWnd;
class CFileInfo;

// The process-wide ids of the program's clipboard formats (registered on
// first use).
UINT GetFMFileInfoClipboardFormat();       // "jorvo FMFileInfo"
UINT GetPlaylistEntryClipboardFormat();    // "jorvo PLAYLISTENTRY"
UINT GetWebRadioClipboardFormat();         // "jorvo WebRadio"

// Whether the clipboard offers what the view with the id can paste.
bool CanPaste(int viewId);

class CClipboardItem {
 public:
  CClipboardItem(const CPlaylistEntry& entry, UINT format);
  virtual ~CClipboardItem();
  // The entry's media record, its details loaded when they are not yet.
  CFileInfo* GetFileInfo();
  UINT GetFormat() const { return m_format; }
  const CPlaylistEntry& GetEntry() const { return m_entry; }

 private:
  CPlaylistEntry m_entry;
  UINT m_format;
};

class CClipboardManager {
 public:
  CClipboardManager() = default;
  CClipboardManager(const CClipboardManager&) = delete;
  CClipboardManager& operator=(const CClipboardManager&) = delete;
  virtual ~CClipboardManager();

  // Replaces the items by the playlist entries on the clipboard; window
  // opens the clipboard (may be null).
  void ReadClipboard(CWnd* window);
  // Null when index is not below the count.
  CClipboardItem* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(m_items.GetCount()); }

 private:
  void DeleteItems();
  CPtrArray m_items;  // owned CClipboardItem*
};

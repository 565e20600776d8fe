#pragma once
// The items of the player's lists and trees: a tree-list view item with a
// counted media record (may be null) that gives every list the same texts,
// sort keys, drag cursors and refresh rules for the record's fields, and
// the hooks of background loading. The media views' items override the
// hooks; this base declines every worker, so a list whose items are not
// connected yet simply loads nothing.

#include <atomic>
#include <functional>
#include <set>

#include "foundation/OvString.h"
#include "skin/treelist/TreeListViewItem.h"

class CFileInfo;
class CMVItemAsyncWork;
namespace OvOSAL::Net {
class OvNetItem;
}
struct IShellFolder;
struct _ITEMIDLIST;

// Which flag bits of the media record stand for the states the lists react
// to. The record keeps these bits for its owners; the lists only read them.
namespace MVItemRecordBits {
// First flag byte.
constexpr unsigned char kRatingExcluded = 0x04;
constexpr unsigned char kTagWriteBlocked = 0x10;
constexpr unsigned char kInactive = 0x20;
constexpr unsigned char kLocked = 0x40;
// Second flag byte.
constexpr unsigned char kLink = 0x02;
// Third flag byte: the tag-text bit and the two overlay bits A and B.
constexpr unsigned char kTagText = 0x10;
constexpr unsigned char kStateA = 0x20;
constexpr unsigned char kStateB = 0x40;
}  // namespace MVItemRecordBits

// The scheduler a file item hands its delayed refresh to (the list's
// asynchronous item work): its current pass (0 videos and camera raw
// pictures, 1 the others) and the request itself.
class IMVItemUpdateScheduler {
 public:
  virtual int GetCurrentPass() = 0;
  // True when the item's update with `flags` was scheduled after `delayMs`.
  virtual bool ScheduleItemUpdate(class CMVJorvoItem* item, DWORD flags, int delayMs) = 0;

 protected:
  ~IMVItemUpdateScheduler() = default;
};

class CMVJorvoItem : public COV_OVTLCViewItem {
 public:
  // The creator (normally the list) holds the first reference.
  CMVJorvoItem();
  // Takes a reference to the record (may be null) and sets the display text.
  explicit CMVJorvoItem(CFileInfo* record);
  ~CMVJorvoItem() override;

  // The item's counted record, or null.
  virtual CFileInfo* GetFileInfo() { return m_pFileInfo; }
  virtual bool IsHiddenFile();
  // Interlocked: workers on pool threads hold references too.
  virtual LONG AddRef();
  virtual LONG Release();
  // Takes the other item's record, or a new empty record when it has none.
  virtual void CopyFileRef(CMVJorvoItem* other);
  // True when the item took the worker and started it (CMVItemAsyncWork::Start).
  virtual bool AcceptAsyncWork(CMVItemAsyncWork*) { return false; }
  // On a pool thread, on the worker's scratch item.
  virtual void DoAsyncWork(DWORD, int) {}
  // On the GUI thread: the scratch item's result for this item.
  virtual void TakeAsyncResult(DWORD, CMVJorvoItem*) {}

  // Replaces the record (a counted reference is taken).
  void SetFileInfo(CFileInfo* record);

  // ---- the view item's operations ----
  // The kind's text (cut to size - 1); true when it is not empty.
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // The main window's list icon size; 16 x 16 without one.
  void GetIconSize(SIZE* size) override;
  // The column kind's draw format.
  UINT GetColumnFormat(int kind) override;

  // ---- the list items' own operations ----
  // refresh 1: the record as it is; 0: re-read first when it went stale.
  virtual CFileInfo* GetFileInfo(BOOL refresh);
  virtual bool HasRecord() { return m_pFileInfo != nullptr; }
  virtual int GetMediaClass();
  virtual ULONGLONG GetFileSize();
  virtual UINT GetDragCursorId(bool copy);
  virtual bool GetFileId(int* out);
  virtual bool HasFileId();
  virtual bool IsAvailable();
  virtual bool IsRatingExcluded();
  virtual bool IsTagWriteBlocked();
  virtual SIZE GetMargins() { return SIZE{3, 3}; }
  // A fixed-width key that orders case-insensitively; false when the item
  // has none for the kind.
  virtual bool GetSortKey(int kind, wchar_t* buffer, int size);
  virtual bool GetToolTipText(wchar_t* buffer, int size);
  virtual void Refresh(int flag);
  virtual void SetFocused(bool) {}
  virtual bool NeedsDeferredRepaint() { return false; }
  virtual bool IsOnRemovableDrive();
  // The play state a playlist list keeps per item (0 after construction).
  int GetPlayState() const { return m_spare; }
  void SetPlayState(int state) { m_spare = state; }
  virtual void SetUserData(INT_PTR value) { m_userData = value; }
  virtual INT_PTR GetUserData() const { return m_userData; }
  virtual bool IsParentEntry();
  virtual bool IsFolder();
  virtual bool IsDriveRoot();
  virtual bool IsDesktop();
  virtual bool IsOpenablePlaylist();
  virtual bool IsLocked();
  virtual void MarkMissing() { m_present = false; }
  virtual bool IsPresent() { return m_present; }
  // A list that found the item again on a refill.
  void MarkPresent() { m_present = true; }
  virtual bool IsHidden();
  // Nothing to schedule here (0); file items refresh through it.
  virtual int ScheduleUpdate(IMVItemUpdateScheduler*) { return 0; }
  // A copy of the other player item's record, else a new empty record.
  virtual void CopyRecordFrom(COV_OVTLCViewItem* item);
  virtual int RunUpdate(DWORD, int) { return 0; }
  virtual void OnUpdateDone(DWORD, CMVJorvoItem*) {}
  virtual int GetCentreOffset(int outer, int inner) { return (outer - inner) / 2; }
  virtual int GetIconOffset(int size, int) { return size; }
  // The display text from the record (nothing for a null record).
  virtual void SetFileInfoText(CFileInfo* record);

  // The formatting the item texts use; the application connects its own
  // (the defaults: "m:ss" or "h:mm:ss", and the shell's byte size).
  struct TextFormatters {
    std::function<OvOSAL::OvString(ULONGLONG milliseconds)> duration;
  };
  static TextFormatters& Formatters();
  // The main window's notice that a file (or folder) changed; the main
  // window connects it, until then no notice goes out.
  static std::function<void(const wchar_t* path)>& FileChangeNotice();
  // The main window's list icon size; the main window connects it.
  static std::function<SIZE()>& ListIconSize();

 protected:
  // The tag title rule: trimmed title, else the display name, else the file
  // name with extension; for a non-folder its name without extension.
  static OvOSAL::OvString TagTitleText(CFileInfo* record);
  // Whether the record's titles come from tags in the file lists.
  bool UsesTagTexts(CFileInfo* record, bool ownText);
  static bool CopyOut(const wchar_t* text, wchar_t* buffer, int size);

  CFileInfo* m_pFileInfo = nullptr;
  int m_spare = 0;
  INT_PTR m_userData = 0;
  bool m_present = true;

 private:
  std::atomic<LONG> m_nRefCount{1};
};

class CMVDesktopItem : public CMVJorvoItem {
 public:
  CMVDesktopItem() = default;
  explicit CMVDesktopItem(CFileInfo* record) : CMVJorvoItem(record) {}
  // For a folder item: the part of `path` after the folder's own path and
  // its separator; null when the path does not lie below it or the rest is
  // empty.
  const wchar_t* GetRelativeName(const wchar_t* path);
};

class CMVFileItem : public CMVDesktopItem {
 public:
  enum EUpdateState { eIdle = 0, eScheduled = 1, eDeferred = 2, eWaiting = 3, eWaiting2 = 4, eDone = 5 };
  explicit CMVFileItem(CFileInfo* record);
  ~CMVFileItem() override;

  using CMVJorvoItem::GetFileInfo;
  void SetFileInfoText(CFileInfo* record) override;
  bool GetToolTipText(wchar_t* buffer, int size) override;
  void Refresh(int flag) override;
  int ScheduleUpdate(IMVItemUpdateScheduler* scheduler) override;
  int RunUpdate(DWORD flags, int height) override;
  void OnUpdateDone(DWORD flags, CMVJorvoItem* result) override;

  int GetUpdateState() const { return m_updateState; }
  void SetUpdateState(int state) { m_updateState = state; }
  int GetCoverState() const { return m_coverState; }
  void SetCoverState(int state) { m_coverState = state; }
  void SetOwnText(bool on) { m_ownText = on; }
  bool HasEffects() const { return m_effects; }
  void SetEffects(bool on) { m_effects = on; }
  const wchar_t* GetInfoText() const { return m_pInfoText; }
  virtual void UpdateInfoText();

 protected:
  void SetInfoText(const wchar_t* text);

  int m_updateState = eIdle;
  int m_coverState = 0;
  bool m_ownText = false;
  bool m_effects = false;
  wchar_t* m_pInfoText = nullptr;  // owned
};

class CMVRegionContainerItem : public CMVFileItem {
 public:
  explicit CMVRegionContainerItem(CFileInfo* record) : CMVFileItem(record) {}
};

class CMVRegionItem : public CMVFileItem {
 public:
  explicit CMVRegionItem(CFileInfo* record) : CMVFileItem(record) {}
  // Grey (0xC8C8C8) for an inactive region.
  bool GetTextColor(COLORREF* color) override;
};

class CMVPlaylistItem : public CMVFileItem {
 public:
  // Holds a copy of the record (none for null).
  CMVPlaylistItem(CFileInfo* record, int position);
  void SetFileInfoText(CFileInfo* record) override;
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  bool GetSortKey(int kind, wchar_t* buffer, int size) override;
  unsigned GetEntryIndex() const { return m_entryIndex; }
  void SetEntryIndex(unsigned index) { m_entryIndex = index; }
  int GetPosition() const { return m_position; }

  // Whether playlist items show icons (process-wide, on at start).
  static void SetPlaylistItemIcons(bool on);
  static bool GetPlaylistItemIcons();

 protected:
  unsigned m_entryIndex = 0;
  int m_position = 0;
};

class CMVPLBTreeItem : public CMVPlaylistItem {
 public:
  // A group head without record.
  CMVPLBTreeItem(const wchar_t* artist, const wchar_t* album);
  // An entry inside a group.
  CMVPLBTreeItem(CFileInfo* record, int position);

  void SetGroup(const wchar_t* artist, const wchar_t* album);
  bool DropArtistIfDifferent(const wchar_t* artist);
  bool MatchesAlbum(CFileInfo* record, const wchar_t* fallback);
  int CompareGroup(CMVPLBTreeItem* other);
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  bool GetToolTipText(wchar_t* buffer, int size) override;
  const OvOSAL::OvString& GetGroupArtist() const { return m_artist; }
  const OvOSAL::OvString& GetGroupAlbum() const { return m_album; }

 protected:
  OvOSAL::OvString GroupText() const;
  OvOSAL::OvString m_artist;
  OvOSAL::OvString m_album;
  int m_groupValues[2] = {0, 0};
};

class CMVHiddenFilesFolder : public CMVDesktopItem {
 public:
  CMVHiddenFilesFolder();
  ~CMVHiddenFilesFolder() override;
  // Adds the record unless an equal one is there (path case ignored, then
  // the volume serial number) and shows the count.
  void AddHiddenFile(CFileInfo* record);
  int GetHiddenCount() const { return static_cast<int>(m_hidden.size()); }
  void MarkMissing() override;
  bool CanEditLabel() override { return false; }
  // With the library open: every record of the set shows again (folders
  // only tell the main window; tag-write-blocked files are written into
  // their tags, the others into the library). The set stays as it is.
  void UnhideAll();
  // The records in set order.
  template <class F>
  void ForEachHidden(F&& f) const {
    for (CFileInfo* record : m_hidden) f(record);
  }

 private:
  struct Less {
    bool operator()(CFileInfo* a, CFileInfo* b) const;
  };
  void UpdateText();
  std::set<CFileInfo*, Less> m_hidden;  // counted
};

// The root of the network paths.
class CUNCRootListboxItem : public CMVDesktopItem {
 public:
  explicit CUNCRootListboxItem(CFileInfo* record) : CMVDesktopItem(record) {}
  // The stock icon of the network paths (33).
  virtual int GetStockIconIndex() const { return 33; }
};

// A share below the network paths: shown by its path.
class CUNCShareListboxItem : public CMVFileItem {
 public:
  explicit CUNCShareListboxItem(CFileInfo* record);
  void SetFileInfoText(CFileInfo* record) override;
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
};

// An entry of the network browser (network, domain, server or share).
class CNetworkListboxItem : public CMVDesktopItem {
 public:
  // Takes its own reference to the entry (may be null: the text "network").
  explicit CNetworkListboxItem(OvOSAL::Net::OvNetItem* entry);
  ~CNetworkListboxItem() override;
  OvOSAL::Net::OvNetItem* GetNetItem() const { return m_pEntry; }
  void SetNetworkText(const wchar_t* text);
  // Stock icons: network 63, domain 64, server 65, share 26; -1 for others.
  int GetStockIconIndex() const;

 private:
  OvOSAL::Net::OvNetItem* m_pEntry = nullptr;  // counted
};

// An entry of a shell folder. Entries in the file system carry a record;
// others (virtual folders) have none.
class CMVShellItem : public CMVFileItem {
 public:
  // Takes a reference to the folder and takes over the id list (the
  // caller's pointer is cleared).
  CMVShellItem(IShellFolder* folder, _ITEMIDLIST** idList);
  ~CMVShellItem() override;

  using CMVJorvoItem::GetFileInfo;
  CFileInfo* GetFileInfo(BOOL refresh) override;
  void SetFileInfoText(CFileInfo* record) override;
  const OvOSAL::OvString& GetParsingName() const { return m_parsingName; }
  IShellFolder* GetShellFolder() const { return m_pFolder; }
  const _ITEMIDLIST* GetIdList() const { return m_pIdList; }

 protected:
  // The folder's name of the entry; empty when it has none.
  OvOSAL::OvString DisplayName(DWORD flags) const;
  // A record for an entry in the file system.
  void MakeRecord();

  IShellFolder* m_pFolder = nullptr;   // counted
  _ITEMIDLIST* m_pIdList = nullptr;    // owned
  OvOSAL::OvString m_parsingName;
};

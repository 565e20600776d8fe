#pragma once
// What the record lists need of the player's playlist object and of its
// loader (CSetupPlaylist::LoadFromItem with the main controller, load mode
// 2 and a message collector). The playback subsystem implements these; with
// no loader registered no playlist file can be loaded, and expanding a
// playlist record yields nothing.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class CPlaylistEntry;
class IPlaylistView;

class ISetupPlaylist {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual int GetEntryCount() = 0;
  // The record of entry n with its details loaded (not a new reference);
  // null for an entry without a record or out of range.
  virtual CFileInfo* GetEntryFileInfo(int index) = 0;
  virtual OvOSAL::OvPath GetPath() = 0;
  // The stored title, else the file name of the path.
  virtual OvOSAL::OvString GetName() = 0;

  // What the post-processors of jobs need to insert produced files (the
  // player's playlist implements them; the defaults refuse).
  // The playlist's own record (not a new reference), null when it has none.
  virtual const CFileInfo* GetFileInfo() { return nullptr; }
  virtual bool AppendFiles(CFileInfoArray& files, DWORD flags) {
    (void)files;
    (void)flags;
    return false;
  }
  virtual bool InsertFiles(int position, CFileInfoArray& files, DWORD flags) {
    (void)position;
    (void)files;
    (void)flags;
    return false;
  }
  virtual bool Save(int mode) {
    (void)mode;
    return false;
  }
  // A file or folder (trailing separator) of the entries got a new name or
  // place, changed in place (equal paths) or went away (no new path); flag 2
  // (a copy) changes nothing.
  virtual void OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
    (void)oldPath;
    (void)newPath;
    (void)flags;
  }

  // What the own-format playlist document needs (the defaults refuse).
  // The owner tag the playlist's new entries carry.
  virtual int GetOwnerTag() { return 0; }
  // Entry n with one more reference (the caller releases it); null out of
  // range.
  virtual CPlaylistEntry* GetEntry(int index) {
    (void)index;
    return nullptr;
  }
  // Appends the entry (the playlist takes its own reference).
  virtual bool AppendEntry(CPlaylistEntry* entry, DWORD flags, void* context) {
    (void)entry;
    (void)flags;
    (void)context;
    return false;
  }
  // The general insertion of a record at a position (folders and playlist
  // files expand); the number of entries it inserted.
  virtual int InsertRecord(int position, const CFileInfo& record, DWORD flags, WPARAM passA, LPARAM passB) {
    (void)position;
    (void)record;
    (void)flags;
    (void)passA;
    (void)passB;
    return 0;
  }

  // The listeners that hear of the entries' changes (the player's playlist
  // keeps them; the defaults take none). A view must be removed before it
  // goes.
  virtual bool AddView(IPlaylistView* view) {
    (void)view;
    return false;
  }
  virtual bool RemoveView(IPlaylistView* view) {
    (void)view;
    return false;
  }

 protected:
  virtual ~ISetupPlaylist() = default;
};

class IDynamicPlaylistSource;

class IPlaylistLoader {
 public:
  virtual ~IPlaylistLoader() = default;
  // Loads the playlist file the record names; a new object with one
  // reference, or null when nothing could be loaded. Messages about the
  // load are collected and shown by the loader.
  virtual ISetupPlaylist* LoadFromItem(const CFileInfo& record) = 0;
  // The player playlist of a library query (the cached one of the query's
  // title when there is one), brought up to date; one reference, or null.
  virtual ISetupPlaylist* LoadDynamic(IDynamicPlaylistSource* source) {
    (void)source;
    return nullptr;
  }
};

void SetPlaylistLoader(IPlaylistLoader* loader);  // not owned; null for none
IPlaylistLoader* GetPlaylistLoader();

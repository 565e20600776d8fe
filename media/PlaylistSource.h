#pragma once
// What the record lists need of the player's playlist object and of its
// loader (CSetupPlaylist::LoadFromItem with the main controller, load mode
// 2 and a message collector). The playback subsystem implements these; with
// no loader registered no playlist file can be loaded, and expanding a
// playlist record yields nothing.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"

class CFileInfo;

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

 protected:
  virtual ~ISetupPlaylist() = default;
};

class IPlaylistLoader {
 public:
  virtual ~IPlaylistLoader() = default;
  // Loads the playlist file the record names; a new object with one
  // reference, or null when nothing could be loaded. Messages about the
  // load are collected and shown by the loader.
  virtual ISetupPlaylist* LoadFromItem(const CFileInfo& record) = 0;
};

void SetPlaylistLoader(IPlaylistLoader* loader);  // not owned; null for none
IPlaylistLoader* GetPlaylistLoader();

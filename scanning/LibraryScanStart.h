#pragma once
// "Start" of the library scan: a folder chosen by the user is queued with
// the media scan engine, its whole tree or its own files only, with the
// options the user chose (which become the last chosen scan options).

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

struct SLibraryScanChoice {
  OvOSAL::OvString folder;
  bool includeSubfolders = true;
  bool watch = false;
  bool shareForAllUsers = false;  // only where the installation shares data between users
  bool measureLoudness = false;
};

// The scan options of a choice: 1 sub-folders, 2 watch, 4 shared (when
// `dataShared`), 8 sound analysis (always), 0x20 loudness.
DWORD LibraryScanFlags(const SLibraryScanChoice& choice, bool dataShared);

// Remembers the folder and the options, then queues a tree walk (with
// sub-folders) or a folder read with the options plus 0x40. False when the
// folder cannot be read or the engine refused the job; the options are
// stored either way.
bool QueueLibraryFolderScan(const SLibraryScanChoice& choice);

// The folder last started ("LastAddedDir").
OvOSAL::OvString GetLastAddedDir();

#pragma once
// "Start" of the library scan: a folder chosen by the user is queued with
// the media scan engine, its whole tree or its own files only, with the
// options the user chose (which become the last chosen scan options, kept
// in the per-user program ini as "OVDBA" "LastScanFlags" beside the folder,
// "LastAddedDir").

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "scanning/ScanMessages.h"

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

// The job of a start: a tree walk (`CMSM_NewFolderCheck`) with sub-folders,
// else a folder read (`CMSM_ReadNewFolder`), for `path` with the options
// plus 0x40.
TScanRef<CMSM_JobWithPath> MakeLibraryScanJob(const OvOSAL::OvString& path, DWORD flags);

// Remembers the folder and the options, then queues the job of
// `MakeLibraryScanJob`. A watched folder gets the library's watched mark
// first and joins the running watch. False when the folder cannot be read
// or the engine refused the job; the options are stored either way.
bool QueueLibraryFolderScan(const SLibraryScanChoice& choice);

// The folder last started ("LastAddedDir").
OvOSAL::OvString GetLastAddedDir();

// The last chosen scan options and the "scan after import" choice as the
// settings hold them, handed to the scan engine (the start-up stage does
// this once the settings are loaded).
void ApplyScanSettingsToEngine();

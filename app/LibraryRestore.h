#pragma once
// Where the start-up meets the library maintenance that restores the media
// library from a backup: the maintenance installs itself here. A restore
// request ("OVDB"/"RestoreOnStart") is read from the user's own program ini
// only, so that no other local user can have this user's library replaced.

class ILibraryRestore {
 public:
  virtual ~ILibraryRestore() = default;
  // Restores the library from the backup the request names.
  virtual bool RestoreLibrary(const wchar_t* backup) = 0;
  // Carries out a pending "delete everything" request when `trusted` (it
  // comes from an ini only this user can write); true when one was done.
  virtual bool DeleteAllOnStart(bool trusted) = 0;
};
// Returns the one it replaces; null removes it.
ILibraryRestore* SetLibraryRestore(ILibraryRestore* restore);
ILibraryRestore* GetLibraryRestore();

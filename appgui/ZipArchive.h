#pragma once
// CJorvoZipArchive: the program's use of the ZIP library for the library
// backup and restore: unpack a whole archive into a folder, or build one
// from a list of files, optionally with a password (AES-256) and a
// progress display.
//
// A restore writes nothing when any entry is unsafe: a stored name that is
// absolute or climbs out with "..", or a symbolic link. A backup that could
// not take every file fails and leaves no archive behind (an older archive
// of the same name stays as it was).

#include <vector>

#include "platform/mfc/String.h"
#include "platform/ziparchive/ZipArchive.h"

class IProgressDlg;

class CJorvoZipArchive : public CZipArchive {
 public:
  // Progress texts (string resources).
  enum : UINT {
    eStrExtracting = 17062,
    eStrAdding = 17042,
    eStrEncrypting = 17044,
  };

  // False when the archive can't be opened, an entry is unsafe (nothing is
  // written then), an entry fails (the ones before it stay), or the user
  // cancelled in the progress display.
  bool ExtractAll(const wchar_t* archivePath, const wchar_t* destination, const wchar_t* password,
                  IProgressDlg* progress);
  // rootPath is the part of every file path that is not stored. False when
  // the archive can't be created, the password can't be set, a file can't
  // be added, the user cancelled, or the archive can't be written.
  bool CreateFromFiles(const wchar_t* archivePath, const std::vector<CString>& files, const wchar_t* rootPath,
                       const wchar_t* password, IProgressDlg* progress);
};

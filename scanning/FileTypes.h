#pragma once
// The one file-type table: 41 rows of nine columns that map a file's
// extension to its type code and tell how the program offers the type
// (open-file filters, file associations, type icons). Lookups walk the rows
// in order and take the first match. This header has no dependency beyond
// the platform's base types, so that the media record's own type lookups
// read the same rows as the file-system manager.

#include "platform/win32/base/Types.h"

namespace scanning {

struct FileTypeRow {
  const wchar_t* extension;    // a: with its leading dot
  int typeCode;                // b
  BYTE audioBearing;           // c: 1 for the rows that carry sound, and ".mov"
  UINT descriptionId;          // d: string id of the localised description
  DWORD flags;                 // e: low byte = handled (offered and listed)
  const wchar_t* progId;       // f: ProgID of the file association
  const wchar_t* shortText;    // g
  const wchar_t* iconFile;     // h: file in "Icons" beside the program, or null
  DWORD mask;                  // i
};

constexpr DWORD kFileTypeHandled = 0x1;

// The rows and their count (41).
const FileTypeRow* FileTypeRows();
int FileTypeRowCount();

// The first row whose extension equals `extension` without regard to case;
// the leading dot may be missing. Null when no row matches.
const FileTypeRow* FindFileTypeRow(const wchar_t* extension);

inline bool IsHandledRow(const FileTypeRow& row) { return (row.flags & 0xFF) != 0; }

}  // namespace scanning

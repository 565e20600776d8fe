#pragma once
// The running program's path and files beside it, an 8-bit path form for
// libraries that open files only by `char` paths, and a scoped change of the
// C runtime's locale.

#include "foundation/OvString.h"
#include "foundation/OvWString.h"

// The full (long) path of the program file; never empty: falls back to the
// temporary folder + "TheProgram.exe", then "C:\TheProgram.exe".
OvOSAL::OvString GetProgramFilePath();
// The drive and folder of GetProgramFilePath followed by `fileName` (which
// may hold a sub-folder); at most 260 characters.
OvOSAL::OvString GetFilePathInProgramFolder(const wchar_t* fileName);

// The path constructor of OvAString: the path in the ANSI code page under
// which the file can be opened, or an empty text. The file is opened first
// (for writing it is created when missing, otherwise it must exist); when
// the code page cannot show the name, its short (8.3) form is used, and the
// text is empty when there is none.
OvOSAL::OvAString MakeAnsiFilePath(const wchar_t* path, bool forWriting);

// Sets the C runtime's locale of one category for the scope's life.
class CLocaleScope {
 public:
  CLocaleScope(int category, const char* locale);
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  int m_category;
  char* m_previous;
};

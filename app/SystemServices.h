#pragma once
// Small system services several parts of the program share: ending the
// session or the machine once the program has ended (a finished job asks
// for it), the one wrapper of the shell's file operations, the holder of
// shell display names, freeing item lists, and the language of the
// program's resources.

#include "foundation/OvString.h"
#include "platform/com/Malloc.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/ItemIdList.h"
#include "platform/shell/ShellFolder.h"

// Kinds of the request: 0 none, 1 log off, 2 power off, 3 restart, 4 shut down.
enum EWindowsShutdownKind { eShutdownNone = 0, eShutdownLogOff, eShutdownPowerOff, eShutdownRestart, eShutdownHalt };

// Stores the request and, for any kind but 0, ends the calling thread's
// message loop with the exit code. False (nothing stored) when the shut-down
// privilege cannot be enabled.
bool RequestWindowsShutdown(int kind, bool force, int exitCode);
// Carries out the stored request; false for kind 0 or when the system refused.
bool ShutDownWindows();
// The stored request (for the shut-down's log and the tests).
int GetRequestedShutdownKind();
bool IsRequestedShutdownForced();
bool EnablePrivilege(const wchar_t* name);
// Every shell copy, move and delete of the program goes through here.
int ShellFileOperation(SHFILEOPSTRUCTW* operation);

// A display-name record for IShellFolder::GetDisplayNameOf and its text.
class CStrRetHolder {
 public:
  // Takes one reference of the allocator; without one the shell's is used.
  explicit CStrRetHolder(IMalloc* allocator = nullptr);
  ~CStrRetHolder();
  CStrRetHolder(const CStrRetHolder&) = delete;
  CStrRetHolder& operator=(const CStrRetHolder&) = delete;

  // Allocated on the first call.
  STRRET* GetBuffer();
  // Turns a held record into text and frees it; the same text afterwards.
  const OvOSAL::OvString& GetText();
  const wchar_t* GetTextPointer() { return GetText(); }

 private:
  IMalloc* m_allocator = nullptr;
  STRRET* m_record = nullptr;
  OvOSAL::OvString m_text;
};

// Frees the item list of the holder with the shell's allocator and clears it.
void FreePidl(LPITEMIDLIST& holder);

// The language of the program's resources: primary (low 10 bits) and
// sub-language (high 6 bits); 0 and 0 when the resources name none.
void GetResourceLanguage(WORD& primary, WORD& subLanguage);
WORD GetResourceLanguageId();
// The language of a module's resources: the first language of the first
// resource of the first type among menus, dialogs and string tables; with
// anyPrimary false only a language with a primary part counts.
bool FindModuleLanguage(HMODULE module, bool anyPrimary, WORD& language);
// Forgets the cached language (tests, and a change of the resource module).
void ResetResourceLanguage();

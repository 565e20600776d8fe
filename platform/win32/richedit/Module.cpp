// The rich edit libraries as built-in modules of the layer: "riched20.dll"
// (version 2.0, the "RichEdit20W" class) and "riched32.dll" (version 1,
// which the framework's AfxInitRichEdit loads). Both are registered with
// the module table when this library is linked, so LoadLibraryW finds them
// by bare name and FreeLibrary accepts their handles; like the system's
// own libraries they stay mapped for the life of the process, so the
// window classes are registered once, up front, and never go away.

#include "platform/win32/process/Modules.h"
#include "platform/win32/richedit/RichEdit.h"
#include "platform/win32/richedit/detail/RichEditClass.h"

namespace {

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

BOOL RegisterFromModule() { return sonvera::richedit::RegisterRichEditClasses(); }

struct RegisterAtStart {
  RegisterAtStart() {
    sonvera::richedit::RegisterRichEditClasses();
    // Nothing of either library is called by name today; the table names
    // the layer's registration so GetProcAddress has something real to find.
    static const sonvera::win32::BuiltinExport kExports[] = {
        {"SonveraRegisterRichEditClasses", Export(&RegisterFromModule)},
    };
    sonvera::win32::RegisterBuiltinModule(L"riched20.dll", kExports, 1);
    sonvera::win32::RegisterBuiltinModule(L"riched32.dll", kExports, 1);
  }
} g_register;

}  // namespace

extern "C" {
// Named by the link options of platform_win32_richedit so this object is always linked.
int sonvera_richedit_anchor = 0;
}

BOOL sonvera::richedit::RegisterRichEditClasses() {
  static const bool done = (sonvera::richedit::detail::RegisterClasses(), true);
  (void)done;
  WNDCLASSEXW wc{};
  return GetClassInfoExW(nullptr, L"RichEdit20W", &wc) && GetClassInfoExW(nullptr, L"RichEdit20A", &wc);
}

#include "skin/treelist/RichEditCtrlEx.h"

#include "platform/win32/process/Modules.h"

namespace {

// The process-wide state: the module of "RICHED20.DLL" (none at first),
// freed when the program ends.
struct RichEditExState {
  HMODULE module = nullptr;
  CRichEditCtrlEx::LibraryLoader loader = nullptr;
  ~RichEditExState() {
    if (module != nullptr) ::FreeLibrary(module);
    module = nullptr;
  }
};

RichEditExState& State() {
  static RichEditExState state;
  return state;
}

HMODULE DefaultLoader(const wchar_t* name) { return ::LoadLibraryW(name); }

}  // namespace

CRichEditCtrlEx::LibraryLoader CRichEditCtrlEx::SetLibraryLoader(LibraryLoader loader) {
  LibraryLoader previous = State().loader;
  State().loader = loader;
  return previous;
}

void CRichEditCtrlEx::ReleaseRichEditLibrary() {
  if (State().module != nullptr) ::FreeLibrary(State().module);
  State().module = nullptr;
}

HMODULE CRichEditCtrlEx::GetRichEditModule() { return State().module; }

bool CRichEditCtrlEx::LoadRichEditLibraries() {
  if (!AfxInitRichEdit()) return false;
  RichEditExState& s = State();
  if (s.module == nullptr) {
    LibraryLoader load = s.loader != nullptr ? s.loader : DefaultLoader;
    // The bare system name: the platform's built-in module answers it.
    s.module = load(L"RICHED20.DLL");
  }
  return s.module != nullptr;
}

BOOL CRichEditCtrlEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!LoadRichEditLibraries()) return FALSE;
  return CWnd::Create(L"RichEdit20W", nullptr, style, rect, parent, id);
}

LRESULT CRichEditCtrlEx::EnableAutoURLDetect(bool enable) {
  return SendMessage(EM_AUTOURLDETECT, enable ? TRUE : FALSE, 0);
}

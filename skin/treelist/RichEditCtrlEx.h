#pragma once
// CRichEditCtrlEx: a rich edit of version 2.0 (window class "RichEdit20W":
// Unicode text, automatic link detection) made from the framework's
// CRichEditCtrl, whose own Create makes a version 1 control. The library
// "RICHED20.DLL" is loaded at most once per process while the load
// succeeds and freed at program end; a failed load is tried again by the
// next Create.

#include "platform/mfc/RichEditCtrl.h"

class CRichEditCtrlEx : public CRichEditCtrl {
 public:
  CRichEditCtrlEx() = default;
  ~CRichEditCtrlEx() override = default;

  // EM_AUTOURLDETECT with the switch; answers the control's result (0 on
  // success).
  virtual LRESULT EnableAutoURLDetect(bool enable);
  // Loads the libraries (false when that fails, and no window is made) and
  // creates a "RichEdit20W" window without a name.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;

  // The libraries as Create loads them: the framework's version 1
  // initialisation, then "RICHED20.DLL" once.
  static bool LoadRichEditLibraries();

  // The library loader (LoadLibraryW by default), replaceable for tests.
  using LibraryLoader = HMODULE (*)(const wchar_t* name);
  static LibraryLoader SetLibraryLoader(LibraryLoader loader);
  // Frees a loaded library and forgets it (what program end does).
  static void ReleaseRichEditLibrary();
  static HMODULE GetRichEditModule();
};

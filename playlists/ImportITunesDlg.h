#pragma once
// CImportITunesDlg: "iTunes Import", where the user confirms an import of
// an iTunes library: whether cover pictures come along and, in its expanded
// form, which library file is read. OK hands both to the reader; the
// caller then queues the import.

#include <string>

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"

class CPlaylistITunesXML;

class CImportITunesDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1487,
    IDC_BTN_EXPERT = 5945,
    IDC_CHECK_IMPORT_COVER = 6391,
    IDC_TXT_LIBPATH = 6392,
    IDC_GRP_LIBPATH = 6393,
    IDC_BTN_LIBPATH = 6394,
    IDC_GRP_OPTIONS = 6395,
  };
  enum : UINT {
    kStrSimple = 62722,        // "<< Einfach"
    kStrExpert = 62723,        // "Erweitert >>"
    kStrOpenLibrary = 10317,   // "iTunes-Bibliothek öffnen"
    kStrFilterName = 10316,    // "iTunes-Bibliothek (*.xml)"
    kStrFilterPattern = 10133, // "*.XML"
    kStrNotInstalled = 10315,  // "iTunes ist nicht installiert, ..."
  };
  static constexpr const wchar_t* kSection = L"ImportITunesDlg";

  // `reader` is not owned. With `forceExpanded` the path part shows however
  // the setting stands (there is no library file where iTunes keeps it).
  CImportITunesDlg(CPlaylistITunesXML* reader, CWnd* parent, bool forceExpanded = false);
  ~CImportITunesDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\ImportITunesDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The dialog's keys: Enter is OK (the skinned check box would take it),
  // "E" the expert button, "P" the path button while the path shows; Escape
  // stays the dialog manager's Cancel.
  bool HandleKeyMessage(const MSG* msg) override;

  // The expert button: shows or hides the path part and stores the choice.
  void ToggleExpert();
  bool IsExpanded() const { return m_bExpanded; }
  // The path button: the file chooser; a chosen file goes to the reader.
  void ChooseLibrary();

  // Replaces the system's file-open dialog (tests): answers whether a file
  // was chosen, its path in `path` (which holds the current one first).
  using LibraryChooser = bool (*)(HWND owner, std::wstring& path);
  static void SetLibraryChooser(LibraryChooser chooser);
  static std::wstring Text(UINT id);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // Shows or hides the library path group; the buttons and the window move
  // by its height when that changes.
  void Layout(bool expanded);

  CPlaylistITunesXML* m_pReader;
  bool m_bExpanded = false;
  bool m_bForceExpanded = false;
};

#pragma once
// The options: one modal property sheet with one page per topic. The sheet
// itself only sets its caption, shows the mouse cursor while it is open and
// counts its openings. The opener (RunOptionsSheet) fills the pages'
// members from the application's fields and the global settings objects,
// runs the sheet, and only after OK writes the members back; a cancelled
// sheet changes nothing.

#include <functional>
#include <string>

#include "platform/mfc/PropertySheet.h"

struct CAppSettings;
class CWnd;
class IFileTypeRegistration;
class IAudioOptionsEngine;

class COptiPropSheet : public CPropertySheet {
 public:
  enum : UINT { kStrCaption = 170, kStrOptions = 12017 };
  COptiPropSheet();
  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

// What the options edit besides the settings objects: the application's
// fields and its working folders (Windows form, as the application keeps
// them), and what the pages need of the engines.
struct COptionsTarget {
  CAppSettings* settings = nullptr;
  std::wstring libraryFolder, musicFolder, photosFolder, videosFolder, tempFolder;
  // The program's Windows version number (10 and above: Vista and later),
  // which decides the file-type page.
  int windowsVersion = 14;
  // Null: the subsystem is not there, its page shows what it can and says so.
  IFileTypeRegistration* fileTypes = nullptr;
  IAudioOptionsEngine* audio = nullptr;
  // The output devices of the master and the headphone output (no GUID:
  // the default device) and their names, for the play engine to take.
  bool hasMasterDevice = false, hasHeadphoneDevice = false;
  GUID masterDevice{}, headphoneDevice{};
  std::wstring masterDeviceName, headphoneDeviceName;
  // Set after OK when a folder changed (they are then stored in section
  // "Path" of the user's program ini).
  bool foldersChanged = false;
};

// Builds the sheet and its pages, fills them from `target`, makes the page
// of template `startPage` the first one shown (274 the Audio page, 24152 the
// Database page, anything else the first), runs the sheet and after IDOK
// writes the pages back. Returns DoModal's answer.
INT_PTR RunOptionsSheet(COptionsTarget& target, UINT startPage);

// The main window's "Options" command: the sheet over the application
// object's fields and folders; after OK the application takes the stored
// folders again.
INT_PTR ShowOptions(CWnd* owner, UINT startPage);
// Runs before ShowOptions fills the sheet (the device manager names its
// sync folder there); empty for none.
std::function<void()>& BeforeOptionsShow();

// The German texts of the sheet and its pages, registered once.
void RegisterOptionsResources();

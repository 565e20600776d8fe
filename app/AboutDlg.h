#pragma once
// The about box: the program's name and version, the date of the program
// file, the support contacts, the notices of the licensed technologies with
// links to their makers, and the link to the licence terms.

#include <string>

#include "appgui/JorvoDialog.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CWnd;

class CAboutBoxDlg : public CJorvoDlg {
 public:
  enum {
    IDD = 1548,
    IDC_STATIC_LOGO = 6296,
    IDC_ABOUT_VERSION = 1802,
    IDC_DATE_INFO = 1825,
    IDC_BUILD_INFO = 1823,
    IDC_COPYRIGHT = 254,
    IDC_BOX_SUPPORT = 130,
    IDC_URL_ORVEL = 1867,
    IDC_URL_INFO_EUROPE = 4947,
    IDC_POINT_HELP_LINK = 161,
    IDC_IDMT_FH_LINK = 160,
    IDB_POINT_LOGO = 956,
    IDC_URL_BUTTON_LICENCE = 1840,
  };
  enum : UINT { kStrVersionFormat = 588 };

  explicit CAboutBoxDlg(CWnd* pParent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\AboutBoxDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // The link operations, one per link control.
  virtual void OnSupportWebSite();
  virtual void OnInfoMail();
  virtual void OnBurningKitMaker();
  virtual void OnCodecKitMaker();
  virtual void OnLicenceTerms();

  static void RegisterResources();

  // The targets the links open.
  static const wchar_t* const kSupportUrl;
  static const wchar_t* const kInfoMail;  // with "mailto:"
  static const wchar_t* const kBurningKitUrl;
  static const wchar_t* const kCodecKitUrl;
  // "license.txt" in the program's folder.
  static std::wstring LicenceFile();
  // The warning when that file is missing (%ls: its path).
  static const wchar_t* const kLicenceMissingFormat;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Opens target with the shell verb "open" in a normal window, no parent.
  virtual void Open(const wchar_t* target);
  // The file the licence link opens (LicenceFile()).
  virtual std::wstring LicenceTermsFile() const { return LicenceFile(); }
  // Tells the user that a file the dialog opens is not installed.
  virtual void ReportMissingFile(const wchar_t* text);

 private:
  COV_UniButton m_btnOk;
  COV_UniButton m_links[5];
  COV_Static m_version;
  COV_Static m_date;
  // The build, the copyright and the template's eight notices.
  static constexpr int kNoticeStatics = 8;
  COV_Static m_notes[2 + kNoticeStatics];
};

// The version field: resource 588 ("%s\nVersion: %s") with the product name
// and version.
std::wstring FormatAboutVersion(const wchar_t* productName, const wchar_t* productVersion);
// The date field: the last-write time of the file in local time as
// "%B %d %Y" ("November 05 2015"); empty when the file cannot be found or
// its time cannot be converted.
std::wstring FormatFileDate(const wchar_t* path);

// The about command of the main window (and the feature definition's hook):
// the about box, modal without a parent window; the focus goes back to the
// control of `focusOwner`'s window that had it before. Returns the dialog's
// result.
INT_PTR ShowAboutBox(CWnd* focusOwner);

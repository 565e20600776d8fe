#pragma once
// "Wiedergabeliste drucken": the user chooses a CD booklet or a title list
// (each with its options dialog) and the printer, sees a live preview of the
// page, and prints. The print command CPhotoPrint::PrintWithDialog runs it
// over a fresh print-job manager. GUI thread only.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandler.h"
#include "images/BitmapCtrl.h"
#include "images/PhotoPrint.h"

class CKeyToCommandMap;

class CCoverPrintDlg : public COVJorvoDialog, public CKeyboardHandler<CCoverPrintDlg> {
 public:
  enum : UINT {
    IDD = 1604,
    IDC_BTN_PRINTER = 6702, IDC_BTN_PROPERTIES_COVER = 6708, IDC_BTN_PROPERTIES_TITLELIST = 6709,
    IDC_GRP_OPTIONS = 6395, IDC_GRP_TYPE = 6704, IDC_RADIO_BOOKLET = 6701, IDC_RADIO_TITLELIST = 6705,
    IDC_PREVIEW = 4920, IDC_TXT_PRINTER_SETTINGS = 6703, IDC_TXT_BOOKLET = 6706, IDC_TXT_TITLELIST = 6707,
    // The pictures of the list through one of the photo layouts.
    IDC_RADIO_PHOTOS = 6712, IDC_COMBO_PHOTO_LAYOUT = 6713, IDC_TXT_PHOTOS = 6714
  };
  enum EKind { eBooklet, eTitleList, ePhotos };
  static constexpr UINT kCommandGroup = 10;
  // "OK" (Enter), "Cancel" (Esc), "PrinterSettings" (P), "BookletSettings"
  // and "TitlelistSettings".
  static CKeyToCommandMap& GetStaticKeyToCommandMap();

  // The setup's blocks and DC are shared with the manager; the dialog
  // writes what it changes back into the manager's setup.
  CCoverPrintDlg(CPhotoPrint* job, PRINTDLGW* setup, const CPhotoPrintOptions& options, CWnd* parent);
  ~CCoverPrintDlg() override;

  const CPhotoPrintOptions& GetOptions() const { return m_Options; }
  bool IsBookletChosen() const { return m_bLandscape; }
  EKind GetKind() const { return m_eKind; }
  // The photo layout the combo box names (a layout id).
  UINT GetPhotoLayout() const { return m_nPhotoLayout; }
  CBitmapCtrl& GetPreview() { return m_Preview; }

  // COVJorvoDialog
  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CoverPrintDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ApplyOrientation(bool landscape);
  // False (Print disabled, preview hidden) when the booklet does not fit
  // the printer's paper; with `silent` off the user is told.
  bool ValidateLayouts(bool silent);
  void RefreshPreview();
  void ChooseKind(EKind kind);
  void ChoosePhotoLayout();
  // The id of the layout the chosen kind prints through.
  UINT ChosenLayout() const;
  void UpdateOptionButtons();
  void OnPrinterSettings();
  void OnBookletOptions();
  void OnTitlelistOptions();
  void WaitForPreview();

  CPhotoPrint* m_pJob;
  PRINTDLGW* m_pSetup;
  CPhotoPrintOptions m_Options;
  bool m_bLandscape = true;
  EKind m_eKind = eBooklet;
  UINT m_nPhotoLayout = 1;
  // The job's files as the command gave them, split into the pictures
  // (what the photo layouts print) and the rest (the booklet's and the
  // title list's).
  CFileInfoArray m_Titles;
  CFileInfoArray m_Pictures;
  CBitmapCtrl m_Preview;
};

class CCoverPrintBookletDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1610,
    IDC_BTN_COVER_PATH = 6751, IDC_GRP_COVER = 6753, IDC_GRP_LIST_TYPE = 6750, IDC_GRP_COVER_FRAME = 6758,
    IDC_RADIO_TITLE = 6748, IDC_RADIO_ALBUMS = 6749, IDC_RADIO_COVER_FROM_FILES = 6754,
    IDC_RADIO_COVER_FROM_SELECTION = 6755, IDC_TXT_COVER_PATH = 6752
  };
  CCoverPrintBookletDlg(const CPhotoPrintOptions& options, CWnd* parent);
  const CPhotoPrintOptions& GetOptions() const { return m_Options; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CoverPrintBookletDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The browse step's file dialog (replaced by tests).
  using Browser = bool (*)(CWnd* parent, std::wstring& path);
  static Browser SetBrowser(Browser browser);

 private:
  void EnableCoverPath(bool enable);

  CPhotoPrintOptions m_Options;
  int m_nListType = 0;
  int m_nCoverChoice = 0;
  bool m_bBrowsed = false;
};

class CCoverPrintTitlelistDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1611,
    IDC_CHECK_TITLE_COLUMN_TITLE = 6756, IDC_CHECK_TITLE_COLUMN_TIME = 6757, IDC_CHECK_TITLE_COLUMN_ARTIST = 6758,
    IDC_CHECK_TITLE_COLUMN_ALBUM = 6759, IDC_CHECK_TITLE_COLUMN_PATH = 4231, IDC_CHECK_TITLE_LINE_VERTICAL = 4233,
    IDC_CHECK_TITLE_LINE_HORIZONTAL = 4232, IDC_GRP_COLUMNS = 6760, IDC_GRP_GRID = 6761
  };
  CCoverPrintTitlelistDlg(const CPhotoPrintOptions& options, CWnd* parent);
  const CPhotoPrintOptions& GetOptions() const { return m_Options; }

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CoverPrintTitlelistDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;

 private:
  // OK only while at least one column is chosen (else a warning).
  void CheckColumns();

  CPhotoPrintOptions m_Options;
};

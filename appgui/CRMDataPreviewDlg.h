#pragma once
// The "Feedback" dialog: shows the user what the usage statistics hold —
// the statistics file after a fresh survey, a view reserved for the sound
// properties of the collection, and the titles heard. Run modally by the
// main window.

#include "appgui/JorvoDialog.h"
#include "config/CRMDataPreview.h"
#include "skin/controls/Edit.h"
#include "skin/controls/UniButton.h"

class CCRMDataPreviewDlg : public COVJorvoDialog {
 public:
  enum {
    IDD = 1653,
    IDC_RADIO_CRM = 6927,
    IDC_RADIO_HISTOGRAM = 6928,
    IDC_RADIO_SONGLIST = 6929,
    IDC_TXT_HISTOGRAM = 6930,
    IDC_GRP_LISTBOX = 6932,
    IDC_EDIT_DATA = 6834,
  };

  // `titles` gives the library's usage history (none: the view of the
  // titles heard stays empty, as with the library unavailable).
  explicit CCRMDataPreviewDlg(CWnd* pParent, ICRMPlayedTitlesSource* titles = nullptr);

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\CRMDataPreviewDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  void OnRadioUsage();
  void OnRadioHistogram();
  void OnRadioPlayedTitles();

  void LoadUsageText() { m_model.LoadUsageText(); }
  void LoadPlayedTitles() { m_model.LoadPlayedTitles(m_pTitles); }
  const CCRMDataPreviewModel& GetModel() const { return m_model; }
  COV_Edit& GetDataEdit() { return m_editData; }
  COV_UniButton& GetRadio(int view);

  // The dialog template, registered with the program's resources on first
  // use (the layout file places and skins its controls).
  static void RegisterTemplate();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void Show(CCRMDataPreviewModel::EView view);

  ICRMPlayedTitlesSource* m_pTitles;
  CCRMDataPreviewModel m_model;
  COV_UniButton m_radioUsage;
  COV_UniButton m_radioHistogram;
  COV_UniButton m_radioPlayedTitles;
  COV_Edit m_editData;
};

#pragma once
// CSelectStation ("Auswahl Radiostation"): picks one station (or, when the
// caller wants one, a folder) from the station lists, for example for a
// recording job. The list shows one folder at a time: a double click or
// Return opens a folder, Backspace or "Nach oben" goes up, a double click
// on a station ends the dialog with it; "Suche..." finds a station by the
// station search and shows it in its folder. OK takes the focused entry: a
// station always, a folder only when folders are wanted; anything else ends
// the dialog as Cancel, without a result. A station given to preselect is
// shown in its folder and selected; without one nothing is selected.

#include <memory>

#include "appgui/JorvoDialog.h"
#include "conversion/WebRadioStream.h"
#include "skin/controls/UniButton.h"

class CWebRadioExplorerListbox;

class CSelectStation : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1105,
    IDC_LISTBOX = 5242,
    IDC_BTN_SEARCH = 1099,
    IDC_BTN_CREATE_NEW_FOLDER = 5270,
    IDC_BTN_FOLDER_UP = 5271,
  };

  CSelectStation(const CRadioDef* preselect, bool foldersWanted, bool newFolderButton, CWnd* parent);
  ~CSelectStation() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SelectStationDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* message) override;

  // Empty keeps the template's title.
  void SetCaption(const wchar_t* caption) { m_strCaption = caption != nullptr ? caption : L""; }
  // After IDOK: the chosen station or folder.
  bool HasResult() const { return m_bHasResult; }
  const CRadioDef& GetResult() const { return m_Result; }
  CWebRadioExplorerListbox* GetList() const { return m_pList; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool m_bHasPreselect;
  CRadioDef m_Preselect;
  bool m_bFoldersWanted;
  bool m_bNewFolderButton;
  std::wstring m_strCaption;
  bool m_bHasResult = false;
  CRadioDef m_Result;
  CWebRadioExplorerListbox* m_pList = nullptr;  // one reference
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

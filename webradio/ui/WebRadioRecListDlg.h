#pragma once
// CWebRadioRecListDlg ("Wunschliste" / "Ausschlussliste"): edits a list of
// titles a recording job wishes or blocks. The user enters title, artist
// and album (wildcards allowed) and adds the entry, or deletes chosen rows;
// a new row goes before the first row whose title sorts after its own. OK
// writes the rows back into the list in row order, Cancel leaves the list
// as it was. An entry already there (same title and artist) is refused
// with a message, an empty one ignored.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "skin/controls/UniButton.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

class CWebRadioRecListDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1097,
    IDC_LIST = 5043,
    IDC_STC_TEXT = 5976,
    IDC_STC_TITLE = 5414,
    IDC_STC_ARTIST = 5612,
    IDC_STC_ALBUM = 5388,
    IDC_EDIT_TITLE = 5222,
    IDC_EDIT_AUTHOR = 5221,
    IDC_EDIT_ALBUM = 5223,
    IDC_BTN_ADD = 5219,
    IDC_BTN_DELETE = 5220,
  };

  // `caption`: "Wunschliste" or "Ausschlussliste".
  CWebRadioRecListDlg(CWebRadioMetaInfoList* list, const wchar_t* caption, CWnd* parent);

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioRecListDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The rows, in their order.
  const std::vector<CWebRadioMetaInfo>& GetRows() const { return m_Rows; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Add();
  void DeleteSelected();
  void Refill(int select);
  // A row in three columns under the "Titel", "Künstler" and "Album" labels.
  void DrawRow(const DRAWITEMSTRUCT& item);

  CWebRadioMetaInfoList* m_pList;
  const wchar_t* m_pCaption;
  std::vector<CWebRadioMetaInfo> m_Rows;
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

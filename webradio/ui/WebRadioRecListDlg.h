#pragma once
// CWebRadioRecListDlg ("Wunschliste" / "Ausschlussliste"): edits a list of
// titles a recording job wishes or blocks. The user enters title, artist
// and album (wildcards allowed) and adds the entry, or deletes chosen rows
// of the list box (CRecordingListbox, which works on copies); a new row
// goes before the first row whose title sorts after its own. OK
// writes the rows back into the list in row order, Cancel leaves the list
// as it was. An entry already there (same title and artist) is refused
// with a message, an empty one ignored.

#include <vector>

#include "appgui/JorvoDialog.h"
#include "skin/controls/UniButton.h"
#include "webradio/ui/RecordingListbox.h"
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
  ~CWebRadioRecListDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioRecListDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The rows' entries, in their order.
  std::vector<CWebRadioMetaInfo> GetRows() const;
  // The rows (CRecordingListbox, control IDC_LIST); null before the start.
  CRecordingListbox* GetListbox() const { return m_pList; }

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Add();
  void DeleteSelected();

  CWebRadioMetaInfoList* m_pEdited;  // the list edited, not owned
  const wchar_t* m_pCaption;
  CRecordingListbox* m_pList = nullptr;  // one reference
  COV_UniButton m_btnOk;
  COV_UniButton m_btnCancel;
};

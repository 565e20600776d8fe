#pragma once
// CAbbrevDlg: the rename engine's abbreviation list (abbreviation to the
// text it replaces): "Einfügen" adds or replaces an entry, "Entfernen"
// removes the selected rows, "Auswählen" returns the selected entries'
// positions (in the list's iteration order, from 0) in the caller's choice
// buffer and ends with OK.

#include "appgui/JorvoDialog.h"
#include "foundation/OvString.h"
#include "tagtools/HashOrderMap.h"

class CAbbrevDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1382, IDC_LST_ABBREV = 6059, IDC_ABBREV_IN = 6060, IDC_ABBREV_STRING = 6061, IDC_BTN_ABBREV_NEW = 6062,
    IDC_BTN_ABBREV_DEL = 6063, IDC_BTN_ABBREV_SELECT = 6064, IDC_STC_TXT1 = 5830, IDC_STC_TXT2 = 5832
  };
  // `choices` (may be null) holds `capacity` entries.
  CAbbrevDlg(CHashOrderMap* abbreviations, int* choices, int capacity, CWnd* parent);
  static void RegisterResources();

  // The id that ties a row to its entry: all bits set, then each character
  // of the abbreviation followed by the replaced text, shifted left by
  // 8 x (position mod 4) bits, combined in by exclusive or.
  static DWORD RowId(const OvOSAL::OvString& abbreviation, const OvOSAL::OvString& text);
  // A row's text: "abbreviation" <--> "replaced text".
  static OvOSAL::OvString RowText(const OvOSAL::OvString& abbreviation, const OvOSAL::OvString& text);

  BOOL OnInitDialog() override;
  void OnCancel() override;
  bool IsModified() const { return m_bModified; }
  int GetChosenCount() const { return m_nChosen; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void FillList();
  void OnInsert();
  void OnRemove();
  void OnSelect();
  // Position (from 0) of the first entry with the row id; -1 for none.
  int PositionOfRowId(DWORD id) const;

  CHashOrderMap* m_pAbbreviations;
  int* m_pChoices;
  int m_nCapacity;
  bool m_bModified = false;
  int m_nChosen = 0;
};

#pragma once
// CWebRadioSearchListbox: the hits of the station search, one row per
// folder or station in the order of the search, with the columns "Sender",
// "URL", "Genre", "Typ" and "Transfer-Rate". A double click on a row (or
// Return) hands it to the dialog it belongs to.

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "conversion/WebRadioStream.h"

class CWebRadioSearchDialog;

class CWebRadioSearchListboxItem : public CMVJorvoItem {
 public:
  enum : int { eColTitle = 5661, eColUrl, eColGenre, eColType, eColRate };
  explicit CWebRadioSearchListboxItem(const CRadioDef& station);
  const CRadioDef& GetStation() const { return m_station; }
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // Left aligned, cut with an ellipsis; the rate right aligned.
  UINT GetColumnFormat(int kind) override;
  // The texts of a row as the columns show them.
  static std::wstring ColumnText(const CRadioDef& station, int kind);

 private:
  CRadioDef m_station;
};

class CWebRadioSearchListbox : public CJorvoBaseListbox {
 public:
  static constexpr int kListId = 5651;
  explicit CWebRadioSearchListbox(CWebRadioSearchDialog* dialog) : m_pDialog(dialog) {}

  // Creates the list with its columns in the details view.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  // One row per hit, in the given order; the first row focused.
  void ShowHits(const std::vector<CRadioDef>& hits);
  // The focused row's station, else the first selected one's; null without.
  CWebRadioSearchListboxItem* GetFocusedHit();
  std::vector<std::wstring> GetRowTitles();
  // Only the hit columns take room (the base's own ones would push them
  // out of sight); again after a look that sets the columns.
  void HideOtherColumns();

 protected:
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;

 private:
  CWebRadioSearchDialog* m_pDialog;  // the owner, not owned
};

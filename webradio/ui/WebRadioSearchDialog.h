#pragma once
// CWebRadioSearchDialog ("Radiosendersuche"): searches every folder and
// station of the station lists for entries that match the typed fields,
// lists the hits in the order of the lists (folders depth first) and hands
// the one chosen with "Gehe zu" (or a double click) back to the caller.
// CAutomaticSearchWebradioDlg is the same dialog started with a title text,
// searching at once.
//
// The texts are wildcard patterns ("*" any run of characters, "?" one
// character) matched against the whole field, case aside; title, genre and
// website patterns are trimmed, freed of their outer stars, their blanks
// made stars and wrapped in stars, so that each word must occur in order.

#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "conversion/WebRadioStream.h"
#include "skin/controls/UniButton.h"

class CStationManager;
class CWebRadioSearchListbox;

// What a search looks for; empty texts, format -1 and bit rate 0 set no
// condition.
struct CWebRadioSearchPattern {
  std::wstring title;
  std::wstring genre;
  std::wstring address;
  std::wstring website;
  int format = -1;
  int bitRate = 0;
  bool hasIdTags = false;
};

// The title, genre and website patterns as the search uses them (the
// address is taken as typed).
std::wstring NormaliseStationSearchText(const std::wstring& text);
void NormaliseStationSearchPattern(CWebRadioSearchPattern& pattern);
// Whole-text wildcard match, both lower-cased (umlauts included).
bool StationSearchMatches(const std::wstring& pattern, const std::wstring& text);
// The entries of the manager's lists the (normalised) pattern matches,
// folders included, depth first in list order.
std::vector<CRadioDef> SearchStationLists(CStationManager& manager, const CWebRadioSearchPattern& pattern);

class CWebRadioSearchDialog : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 1100,
    IDC_GRP_SEARCH1 = 5637,
    IDC_WEBRADIO_SEARCH_TXT_TITLE = 5638,
    IDC_WEBRADIO_SEARCH_EDIT_TITLE = 5648,
    IDC_WEBRADIO_SEARCH_TXT_GENRE = 5639,
    IDC_WEBRADIO_SEARCH_EDIT_GENRE = 5649,
    IDC_WEBRADIO_SEARCH_TXT_TYPE = 5640,
    IDC_WEBRADIO_SEARCH_TYPE_COMBO = 5646,
    IDC_WEBRADIO_SEARCH_TXT_KBIT = 5641,
    IDC_WEBRADIO_SEARCH_EDIT_KBIT = 5650,
    IDC_WEBRADIO_SEARCH_TXT_KBIT2 = 5652,
    IDC_WEBRADIO_SEARCH_TXT_WEBSITE = 5653,
    IDC_WEBRADIO_SEARCH_EDIT_WEBSITE = 5654,
    IDC_WEBRADIO_SEARCH_TXT_URL = 5642,
    IDC_WEBRADIO_SEARCH_EDIT_URL = 5647,
    IDC_CHK_HAS_ID3 = 5971,
    IDC_STC_TEXT = 5976,
    IDC_WEBRADIO_SEARCH_BTN_SEARCH = 5645,
    IDC_WEBRADIO_SEARCH_BTN_OK = 5643,
    IDC_WEBRADIO_SEARCH_BTN_CANCEL = 5644,
    IDC_LISTBOX_DUMMY = 5651,
  };

  explicit CWebRadioSearchDialog(CWnd* parent);
  ~CWebRadioSearchDialog() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\WebRadioSearchDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // Return: "Gehe zu" on the hit list, "Suche" anywhere else.
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* message) override;

  // The fields as a pattern (not normalised) and a station into the fields.
  CWebRadioSearchPattern FillPatternFromControls() const;
  void ShowStation(const CRadioDef& station);
  // "Suche": the hits of the fields, listed; false (and the message) for none.
  bool RunSearch();

  // After IDOK: the station chosen.
  bool HasFoundStation() const { return m_bFound; }
  const CRadioDef& GetFoundStation() const { return FoundStation; }
  const std::vector<CRadioDef>& GetHits() const { return m_Hits; }
  // The hit list (id 5651) and its view's window.
  CWebRadioSearchListbox* GetHitList() const { return m_pList; }
  HWND GetHitListView() const;
  // "Gehe zu": the focused hit becomes the station found (none focused
  // leaves it as it was), and the dialog ends with IDOK.
  void GoToFocused();

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnGetMinMaxInfo(MINMAXINFO* info);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool InHitList(HWND window) const;
  std::vector<CRadioDef> m_Hits;
  CWebRadioSearchListbox* m_pList = nullptr;  // one reference
  COV_UniButton m_btnSearch;
  COV_UniButton m_btnGoTo;
  COV_UniButton m_btnClose;
  bool m_bFound = false;
  CRadioDef FoundStation;
};

class CAutomaticSearchWebradioDlg : public CWebRadioSearchDialog {
 public:
  CAutomaticSearchWebradioDlg(const std::wstring& initialText, CWnd* parent);
  BOOL OnInitDialog() override;

 private:
  std::wstring InitialText;
};

// The message of a search without hits.
extern const wchar_t* const kNoStationFound;

#pragma once
// The filter panel above (or beside) the file list of a filtered file view:
// up to three side-by-side panes, each choosing one filter kind (genre,
// artist, album ...) in a combo box and showing that filter's values in a
// filter list box. The panel hands the chosen kinds, in pane order, to the
// view core and tells its listener (the page) when the set of filters
// changed and when the last pane was asked to go.
//
// A configuration is the text of the shown panes' filter ids, "%i" for the
// first and ";%i" for each further one (for example "33452;59488").

#include <memory>
#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"

class CFTFVCore;
class CFTFVFilterDefinition;
class CFTFVFilterListbox;
class CFTFVFilterDlg;
class COV_ComboBox;

class IFTFVFilterDlgListener {
 public:
  virtual ~IFTFVFilterDlgListener() = default;
  // The only pane was asked to go: the listener closes the panel.
  virtual void OnLastFilterRemoved() = 0;
  virtual void OnFiltersChanged() = 0;
};

// One pane: the filter kind's combo box, its value list and, on the
// rightmost pane in use, the add and remove buttons.
class CFTFVSingleFilterDlg : public CJorvoDlg {
 public:
  enum : UINT {
    IDD = 32716,
    IDC_FILTER = 7240,
    IDC_BUTTON1 = 4428,  // add a filter
    IDC_BUTTON2 = 4429,  // remove a filter
    kValueListId = 3490,
  };

  CFTFVSingleFilterDlg(CFTFVFilterDlg* panel, int index);
  ~CFTFVSingleFilterDlg() override;

  ULONG AddRef();
  ULONG Release();

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FTFVSingleFilterDlg.ini"; }
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;

  // False when unchanged; null leaves the combo box without a selection.
  bool SetFilter(CFTFVFilterDefinition* definition);
  CFTFVFilterDefinition* GetFilter() const { return m_pFilter; }
  // The rightmost pane in use shows the two buttons (layout set 1).
  void SetLast(bool last);
  bool IsLast() const { return m_nLast != 0; }
  // Refills the combo box from the panel's available filters and selects
  // the current filter's name.
  void FillFilterCombo();
  // The combo box's selection changed to the entry at `index` (-1 none).
  void OnComboSelection(int index);
  // Opens the combo box's drop-down list (when its window exists).
  void OpenFilterCombo();
  // The value list was clicked: without a filter the combo box opens.
  void OnValueListClicked();

  int GetIndex() const { return m_nIndex; }
  CFTFVFilterListbox* GetValueList() const { return m_pValueList; }
  COV_ComboBox* GetFilterCombo() const { return m_pCombo.get(); }
  // How often the combo box was asked to open (a test may look).
  int GetComboOpenCount() const { return m_nComboOpens; }
  // The combo box's entries (the available filters' names, in order) and
  // its selection, as the pane keeps them.
  const std::vector<CFTFVFilterDefinition*>& GetComboEntries() const { return m_comboEntries; }
  int GetComboSelection() const { return m_nComboSelection; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  class DesignerCallbacks;
  class ListClicks;
  friend class DesignerCallbacks;
  void CreateValueList(const RECT& position, HWND* out);
  void ReleaseValueList();
  void PlaceValueListView();
  void SelectComboEntry();
  void ApplyButtonsShown();

  LONG m_nRefCount = 1;
  CFTFVFilterListbox* m_pValueList = nullptr;
  std::unique_ptr<COV_ComboBox> m_pCombo;
  std::unique_ptr<DesignerCallbacks> m_pCallbacks;
  std::unique_ptr<ListClicks> m_pClicks;
  int m_nIndex;
  CFTFVFilterDefinition* m_pFilter = nullptr;
  CFTFVFilterDlg* m_pPanel;
  int m_nLast = 0;
  std::vector<CFTFVFilterDefinition*> m_comboEntries;  // not counted: the panel holds them
  int m_nComboSelection = -1;
  int m_nComboOpens = 0;
  bool m_bFillingCombo = false;
};

class CFTFVFilterDlg : public CJorvoDlg, public CListenerAccu<IFTFVFilterDlgListener> {
 public:
  enum : UINT { IDD = 32634, kPaneCount = 3 };
  enum : UINT { IDS_TOO_MANY_FILTERS = 64953 };  // "Es können leider nicht mehr als %i Filter ..."
  static constexpr int kArtistFilterId = 33452;

  explicit CFTFVFilterDlg(CFTFVCore* core, CWnd* parent = nullptr);
  ~CFTFVFilterDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\FTFVFilterDlg.ini"; }
  BOOL OnInitDialog() override;

  // The panel's own listeners (the dialog base has listener lists of its own).
  using CListenerAccu<IFTFVFilterDlgListener>::AddListener;
  using CListenerAccu<IFTFVFilterDlgListener>::RemoveListener;

  // Takes the filter kinds the combo boxes offer (counted) and refills
  // every pane's combo box.
  void SetAvailableFilters(const std::vector<CFTFVFilterDefinition*>& definitions);
  // True when anything changed; an empty text changes nothing.
  bool ApplyConfiguration(const wchar_t* text);
  OvOSAL::OvString GetConfiguration() const;
  // The filters of the shown panes that have one, in pane order, each with
  // a reference for the caller. With a core, each pane's value list is
  // also named to the core as the list of its column, so that the next
  // filter attach shows every column in its own pane.
  void BuildFilterList(std::vector<CFTFVFilterDefinition*>& out);
  void ResetSelections();
  bool SelectArtistValue(const wchar_t* text);
  void AddFilter();
  void RemoveFilter();
  // A pane's combo box chose `definition`.
  void OnFilterChosen(CFTFVSingleFilterDlg* pane, CFTFVFilterDefinition* definition);
  void LayoutPanes();

  // The horizontal spans [left, right) of `count` panes in a client width.
  static std::vector<std::pair<int, int>> ComputePaneSpans(int width, int count, int spacing);

  int GetShownPaneCount() const { return m_nShownPanes; }
  int GetMaximumFilters() const;
  CFTFVSingleFilterDlg* GetPane(int index) const;
  const std::vector<CFTFVFilterDefinition*>& GetAvailableFilters() const { return m_availableFilters; }
  CFTFVCore* GetCore() const { return m_pCore; }
  // The core the panel serves from now on (a page that got its core after
  // the panel was made); the panes' value lists reach it with the next
  // filter list.
  void SetCore(CFTFVCore* core) { m_pCore = core; }
  int GetSpacing() const { return m_nSpacing; }

 protected:
  // The message that no further filter fits (information icon).
  virtual void ShowTooManyFiltersMessage(int maximum);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool IsShownPane(const CFTFVSingleFilterDlg* pane) const;
  void HandFiltersToCore();
  void NotifyFiltersChanged();

  std::vector<CFTFVSingleFilterDlg*> m_panes;
  int m_nShownPanes = 0;
  int m_nSpacing = -1;
  std::vector<CFTFVFilterDefinition*> m_availableFilters;
  CFTFVCore* m_pCore;
};

// The dialog templates of the panel and its panes (registered once).
void EnsureFilterDialogResources();

#pragma once
// The browse state of a filtered view as the core stores and restores it:
// the selected values of each shown filter column (by key), the full text,
// the sort state, the item filter, the filter dialog's configuration and
// its splitter orientation. The key of the entry is the id of the view's
// list box, its text the name the history shows. Counted (one reference at
// construction, the creator's).
//
// It is kept as the XML element "FTFVCoreBrowseInfo":
//   <FTFVCoreBrowseInfo Name=".." FullText=".." ListboxID="2972"
//                       FilterConfiguration=".." FilterSplitterOrientation="1">
//     <FVSortingState SortTUID="-5" ReferenceDesc="..">      (or only the
//       <FTFVSortingState SortColumn="39" SortReverse="0"/>   inner element)
//     </FVSortingState>
//     <ListboxInfo><Item Name="Rock"/>...</ListboxInfo>       one per column
//   </FTFVCoreBrowseInfo>

#include <vector>

#include "appgui/Serializer.h"
#include "foundation/OvString.h"
#include "views/core/BFITabView.h"

class CFTFVSortingState;
class CFTFVCoreFilter;
class CFTFVFilterDefinition;
class CFTFVFilterListbox;

class CFTFVCoreBrowseInfo : public CBFITabView {
 public:
  using Keys = std::vector<OvOSAL::OvString>;

  // Empty name and full text, no sort state, `selectionCount` empty
  // selection lists, empty filter configuration, orientation 1. The item
  // filter (may be null) is counted.
  CFTFVCoreBrowseInfo(CTabView* owner, int listboxId, int selectionCount, CFTFVCoreFilter* itemFilter);

  // The list box id.
  int GetKind() const override { return m_nListboxId; }
  OvOSAL::OvString GetDisplayName() const override { return m_strName; }
  // Only another browse state of a filtered view can be the same: same key,
  // item filter, full text (exact) and, when this one has a sort state, an
  // equal sort state; then, when the other has selection lists, the same
  // number of lists with the same keys ignoring case, and the same splitter
  // orientation and filter configuration (exact); when the other has none,
  // this one has none either.
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  void SetDisplayName(const wchar_t* name) override;
  virtual void SetText(const wchar_t* text) { SetDisplayName(text); }

  virtual CFTFVCoreFilter* GetItemFilter() const { return m_pItemFilter; }
  // Counted; the previous filter is released.
  virtual void SetItemFilter(CFTFVCoreFilter* filter);

  bool HasSelections() const { return !m_selections.empty(); }
  int GetSelectionCount() const { return static_cast<int>(m_selections.size()); }
  // The list of that index; an index outside the lists gives an empty list
  // that is not kept.
  Keys& GetSelection(int index);
  // The keys of the list box's selected rows, in list order, without the All
  // entry, into the list of that index; ignored for an index outside.
  void StoreSelection(int index, CFTFVFilterListbox* list);
  // Selects the stored keys in the definition's list box (the All entry
  // when the stored list is empty) and scrolls to the first of them; ignored
  // for an index outside the lists or without a list box.
  void RestoreSelection(int index, CFTFVFilterDefinition* definition);

  const OvOSAL::OvString& GetFullText() const { return m_strFullText; }
  void SetFullText(const wchar_t* text) { m_strFullText = text != nullptr ? text : L""; }
  CFTFVSortingState* GetSortState() const { return m_pSortState; }
  // Keeps a clone of the state, or none.
  void SetSortState(const CFTFVSortingState* state);
  const OvOSAL::OvString& GetFilterConfiguration() const { return m_strFilterConfiguration; }
  void SetFilterConfiguration(const wchar_t* text) { m_strFilterConfiguration = text != nullptr ? text : L""; }
  int GetFilterSplitterOrientation() const { return m_nFilterSplitterOrientation; }
  void SetFilterSplitterOrientation(int orientation) { m_nFilterSplitterOrientation = orientation; }

  // Writes the element under parent and returns it (null when the document
  // refuses it).
  virtual CSerializer::Node Save(CSerializer::Document& doc, const CSerializer::Node& parent) const;
  // Reads the element's items; missing items leave their fields (the
  // orientation becomes 1), a number that does not read is logged and its
  // field kept. False only for a null element.
  virtual bool Load(const CSerializer::Node& element);
  // The element (or the document whose first "FTFVCoreBrowseInfo" element
  // is read) as text. A text that does not parse or holds no such element
  // is logged and changes nothing; false then.
  bool LoadXml(const wchar_t* text);

 protected:
  ~CFTFVCoreBrowseInfo() override;

 private:
  OvOSAL::OvString m_strName;
  OvOSAL::OvString m_strFullText;
  CFTFVSortingState* m_pSortState = nullptr;
  int m_nListboxId;
  std::vector<Keys> m_selections;
  OvOSAL::OvString m_strFilterConfiguration;
  int m_nFilterSplitterOrientation = 1;
  CFTFVCoreFilter* m_pItemFilter = nullptr;
};

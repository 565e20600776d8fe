#pragma once
// The filter columns of a file-view core: a definition per attribute
// (genre, artist, album ...), its value entries with their counts, the
// entry that stands for all values, and the list box that shows them.
//
// Counting, value sorting and item slots are changed on the core's worker
// under the core's lock; synchronising with the list box, capturing the
// selection and updating the shown values run on the GUI thread.

#include <unordered_map>
#include <vector>

#include "appgui/OvBaseListbox.h"
#include "foundation/OvString.h"
#include "skin/treelist/TreeListViewItem.h"

class CFTFVCore;
class CFTFVItem;
class CFTFVFilterDefinition;
class CFTFVFilterListbox;
class COvDataObject_Jorvo;
struct TFTFVString;
using CFTFVString = TFTFVString;

class CFTFVFilterItem : public COV_OVTLCViewItem {
 public:
  enum : DWORD { eSelected = 0x01, eInList = 0x02, eNoValue = 0x04 };

  CFTFVFilterItem() = default;
  ~CFTFVFilterItem() override = default;

  bool IsSelected() const { return (m_dwFlags & eSelected) != 0; }
  void SetSelected(bool on) { m_dwFlags = on ? (m_dwFlags | eSelected) : (m_dwFlags & ~eSelected); }
  bool IsInList() const { return (m_dwFlags & eInList) != 0; }
  void SetInList(bool on) { m_dwFlags = on ? (m_dwFlags | eInList) : (m_dwFlags & ~eInList); }
  bool IsNoValue() const { return (m_dwFlags & eNoValue) != 0; }

  // The key the browse state stores for a selected value.
  virtual CString GetKeyText() { return CString(); }
  // The value's rank in the core's text order (largest for none).
  virtual int GetRank() const { return 0x7FFFFFFF; }
  bool GetColumnText(int column, wchar_t* buffer, int size) override;

  int m_nVisibleCount = 0;
  int m_nUseCount = 0;
  DWORD m_dwFlags = 0;
};

// The first row of a filter list box: "all values" with their number.
class CFTFVFilterItemAll : public CFTFVFilterItem {
 public:
  explicit CFTFVFilterItemAll(const OvOSAL::OvString& format) : m_strFormat(format) {}
  void SetCount(int count);
  CString GetKeyText() override { return CString(L"$$$-All-Item-$$$"); }
  bool GetColumnText(int column, wchar_t* buffer, int size) override;

 private:
  OvOSAL::OvString m_strFormat;
};

class CFTFVStringFilterItem : public CFTFVFilterItem {
 public:
  // With its own text (the no-value entry) that text is shown instead.
  CFTFVStringFilterItem(TFTFVString* value, const wchar_t* ownText);
  CString GetText() override;
  CString GetKeyText() override;
  int GetRank() const override;
  TFTFVString* GetValue() const { return m_pValue; }

 private:
  TFTFVString* m_pValue;
  bool m_bOwnText;
};

class CFTFVFilterDefinition {
 public:
  // Texts given empty are loaded from their string resources.
  CFTFVFilterDefinition(int nameId, int allFormatId, const wchar_t* name = nullptr, const wchar_t* noValueText = nullptr,
                        const wchar_t* allFormat = nullptr);

  virtual ~CFTFVFilterDefinition();
  virtual HRESULT DragOverValue(CFTFVFilterListbox* list, COvDataObject_Jorvo* data, CFTFVFilterItem* target,
                                DWORD* effect);
  virtual HRESULT DropOnValue(CFTFVFilterListbox* list, COvDataObject_Jorvo* data, CFTFVFilterItem* target);
  virtual void ClearValues();
  virtual bool GetValueStrings(CStringArray& out) = 0;
  virtual void UpdateItemValue(CFTFVItem* oldItem, CFTFVItem* newItem);
  virtual void RemoveItemValue(CFTFVItem* item);
  virtual void AddItemValue(CFTFVItem* item);
  virtual bool IsSameColumn(const CFTFVFilterDefinition* other) const;
  virtual bool IsOtherColumn(const CFTFVFilterDefinition* other) const { return !IsSameColumn(other); }
  virtual ULONG AddRef();
  virtual ULONG Release();
  virtual CFTFVFilterItem* FindValue(CFTFVItem* item) = 0;
  virtual CFTFVFilterItem* GetOrCreateValue(CFTFVItem* item) = 0;
  virtual void DeleteValue(CFTFVFilterItem* value) = 0;
  virtual bool HaveSameValue(CFTFVItem* a, CFTFVItem* b) = 0;
  virtual void SizeLookup(size_t itemCount) = 0;

  // ---- what the core calls ----
  void Attach(std::vector<CFTFVItem*>& items, int columnIndex, CFTFVCore* core);
  void Detach(std::vector<CFTFVItem*>& items);
  void SetPendingListBox(CFTFVFilterListbox* list);
  void Synchronize(CFTFVCore* core);
  void CaptureSelection();
  void UpdateValueList();
  void ClearVisibleCounts();
  void SortValues();
  void SelectAll();
  // Selects the values whose keys are listed (the All entry when none is),
  // and scrolls to the first selected one.
  void SelectKeys(const std::vector<OvOSAL::OvString>& keys);

  int GetColumnIndex() const { return m_nColumnIndex; }
  int GetNameId() const { return m_nNameId; }
  const OvOSAL::OvString& GetName() const { return m_strName; }
  const OvOSAL::OvString& GetNoValueText() const { return m_strNoValue; }
  bool IsAnySelected() const { return m_bAnySelected; }
  bool IsComplete() const { return m_bComplete; }
  const std::vector<CFTFVFilterItem*>& GetValues() const { return m_values; }
  CFTFVFilterItemAll* GetAllEntry() const { return m_pAllItem; }
  CFTFVFilterListbox* GetListBox() const { return m_pListBox; }
  CFTFVFilterListbox* GetPendingListBox() const { return m_pPendingListBox; }
  CFTFVCore* GetCore() const { return m_pCore; }
  // The list box forgets the definition (the list box is going away).
  void ForgetListBox(CFTFVFilterListbox* list);

 protected:
  // Appends a new value, in front of the no-value entry when that is last.
  void AppendValue(CFTFVFilterItem* value);
  void DetachListBox(CFTFVCore* core);

  LONG m_nRefCount = 1;
  int m_nColumnIndex = -2;
  int m_nNameId;
  int m_nAllFormatId;
  OvOSAL::OvString m_strName;
  OvOSAL::OvString m_strNoValue;
  OvOSAL::OvString m_strAllFormat;
  CFTFVFilterItemAll* m_pAllItem = nullptr;
  CFTFVFilterListbox* m_pListBox = nullptr;
  CFTFVFilterListbox* m_pPendingListBox = nullptr;
  CFTFVCore* m_pCore = nullptr;
  std::vector<CFTFVFilterItem*> m_values;
  bool m_bAnySelected = false;
  bool m_bComplete = false;
  int m_nUnsorted = 0;
  bool m_bFirstAttach = true;
};

// The text form: the values are the core's interned texts, found by the
// identity of their entry.
template <class TItem, class TValue>
class CFilterDefinitionImpl;

template <>
class CFilterDefinitionImpl<CFTFVStringFilterItem, const CFTFVString&> : public CFTFVFilterDefinition {
 public:
  using Accessor = TFTFVString* (*)(CFTFVItem* item);

  CFilterDefinitionImpl(int nameId, int allFormatId, Accessor accessor, TFTFVString* emptyText,
                        const wchar_t* name = nullptr, const wchar_t* noValueText = nullptr,
                        const wchar_t* allFormat = nullptr);
  ~CFilterDefinitionImpl() override;

  void ClearValues() override;
  CFTFVFilterItem* FindValue(CFTFVItem* item) override;
  CFTFVFilterItem* GetOrCreateValue(CFTFVItem* item) override;
  void DeleteValue(CFTFVFilterItem* value) override;
  bool HaveSameValue(CFTFVItem* a, CFTFVItem* b) override;
  void SizeLookup(size_t itemCount) override;

 protected:
  TFTFVString* ValueOf(CFTFVItem* item) const;

  std::unordered_map<const TFTFVString*, CFTFVStringFilterItem*> m_lookup;
  Accessor m_pfnAccessor;
  TFTFVString* m_pEmpty;
};

class CStringFilterDefinition : public CFilterDefinitionImpl<CFTFVStringFilterItem, const CFTFVString&> {
 public:
  using CFilterDefinitionImpl::CFilterDefinitionImpl;
  // The value texts in list order (no-value entry and unused values left out).
  bool GetValueStrings(CStringArray& out) override;

  // Titles dropped on a value take it as their genre, artist or album
  // (FilterRetag.cpp): the All entry refuses; titles of the player lists
  // 2951 and 2972 and values of a filter list are accepted as a move.
  HRESULT DragOverValue(CFTFVFilterListbox* list, COvDataObject_Jorvo* data, CFTFVFilterItem* target,
                        DWORD* effect) override;
  // Writes the value into the dropped titles' tags, after the question of
  // string 62377 for more than 40 titles; E_FAIL when nothing was taken.
  HRESULT DropOnValue(CFTFVFilterListbox* list, COvDataObject_Jorvo* data, CFTFVFilterItem* target) override;
  // Copies the value list when the definition has one.
  bool CopyValues(CStringArray& out);
};

// The list box of one filter column.
class CFTFVFilterListbox : public COvBaseListbox_Jorvo {
 public:
  explicit CFTFVFilterListbox(int columnIndex);

  ULONG AddRef();
  ULONG Release();

  int GetColumnIndex() const { return m_nColumnIndex; }
  CFTFVFilterDefinition* GetDefinition() const { return m_pDefinition; }
  // Counted; set by the definition at synchronisation.
  void SetDefinition(CFTFVFilterDefinition* definition);
  // How many definitions of a core show through the list box.
  int m_nAttachCount = 0;

  // The All entry keeps the selection consistent: nothing selected selects
  // it, a value selected with it deselects it, and selecting it alone
  // clears the values.
  void OnSelectionChanged(int kind) override;
  bool OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) override;
  void SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend) override;
  BOOL Attach(COV_OVTLCView* view, int id, CWnd* parent) override;
  void OnDestroy() override;

  // The first row when it is the All entry.
  CFTFVFilterItemAll* GetAllRow();

  // Drops on a value go to the column's definition (FilterRetag.cpp).
  HRESULT GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int reserved,
                        DROPEFFECT* effect) override;
  int OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) override;

 protected:
  ~CFTFVFilterListbox() override;

 private:
  LONG m_nRefCount = 1;
  CFTFVFilterDefinition* m_pDefinition = nullptr;
  int m_nColumnIndex;
  void FixAllSelection(COV_OVTLCViewItem* justChanged);
};

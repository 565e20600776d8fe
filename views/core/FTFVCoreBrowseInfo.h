#pragma once
// The browse state of a filtered view as the core stores and restores it:
// the selected values of each shown filter column (by key), the full text,
// the sort state and the item filter. Counted.

#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFTFVSortingState;
class CFTFVCoreFilter;

class CFTFVCoreBrowseInfo {
 public:
  // With selections the info has one key list per filter column.
  explicit CFTFVCoreBrowseInfo(bool withSelections = true) : m_bHasSelections(withSelections) {}
  virtual ULONG AddRef();
  virtual ULONG Release();

  bool HasSelections() const { return m_bHasSelections; }
  std::vector<OvOSAL::OvString>& GetSelection(int column) { return m_selections[column]; }
  const OvOSAL::OvString& GetFullText() const { return m_strFullText; }
  void SetFullText(const wchar_t* text) { m_strFullText = text; }
  CFTFVSortingState* GetSortState() const { return m_pSortState; }
  // Both setters take a reference of their own.
  void SetSortState(CFTFVSortingState* state);
  CFTFVCoreFilter* GetItemFilter() const { return m_pItemFilter; }
  void SetItemFilter(CFTFVCoreFilter* filter);

 protected:
  virtual ~CFTFVCoreBrowseInfo();

 private:
  LONG m_nRefCount = 1;
  bool m_bHasSelections;
  std::vector<OvOSAL::OvString> m_selections[3];
  OvOSAL::OvString m_strFullText;
  CFTFVSortingState* m_pSortState = nullptr;
  CFTFVCoreFilter* m_pItemFilter = nullptr;
};

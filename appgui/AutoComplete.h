#pragma once
// Edit-field auto-completion: the process-wide manager attaches a small
// suggestion pop-up of its own under an edit window and fills it from string
// enumerators over the filters of the library view (artists, albums,
// genres, or all three). The all-users setting "AutoComplete" in section
// "common" switches it on and off for the whole program.
//
// Lock order: the manager's lock (which guards every enumerator), then the
// value source's own lock inside CopyFilterValues. The enumerators keep
// copies of the values, never pointers into the view's records.

#include <atomic>
#include <map>
#include <vector>

#include "config/RegistrySettings.h"
#include "foundation/OvCriticalSection.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/com/Unknown.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/user/UserTypes.h"

extern CRegBOOL g_regcommon_AutoComplete;

// {00000101-0000-0000-C000-000000000046}
SONVERA_GUID(IID_IEnumString, 0x00000101, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// One filter value as the enumerators keep it: its display text and its use
// count (a value used by no file is not suggested).
struct COvACValue {
  OvOSAL::OvString text;
  unsigned count = 0;
};

// The library view's filters as the auto-completion reads them. The view
// copies the values of one filter (0 genres, 1 artists, 2 albums) while it
// holds its own lock; false when the index is beyond its filters.
class IOvACValueSource {
 public:
  virtual bool CopyFilterValues(int filter, std::vector<COvACValue>& values) = 0;

 protected:
  ~IOvACValueSource() = default;
};

class COvACManager;

// The string enumerator of one list (the IEnumString operations).
class OvACEnumString final : public IUnknown {
 public:
  OvACEnumString(COvACManager* manager, int kind);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // Strings come from CoTaskMemAlloc; the caller frees them.
  HRESULT Next(ULONG count, LPOLESTR* out, ULONG* fetched);
  HRESULT Skip(ULONG count);
  HRESULT Reset();
  HRESULT Clone(OvACEnumString** out);

  int GetKind() const { return m_nKind; }
  void MarkForRefresh();
  // The current values (a copy), for tests and the pop-up.
  std::vector<COvACValue> GetValues();
  size_t GetCursor();

 private:
  friend class COvACManager;
  ~OvACEnumString() = default;
  void RefreshIfNeeded();  // under the manager's lock
  void Refresh();

  std::atomic<ULONG> m_nRefs{1};
  COvACManager* m_pManager;
  bool m_bNeedsRefresh = true;
  int m_nKind;
  std::vector<COvACValue> m_values;
  size_t m_nCursor = 0;
  size_t m_nLastCount = 0;
};

class COvACManager : public CSingleton<COvACManager> {
 public:
  COvACManager();
  ~COvACManager() override;

  // index: 0 artists, 1 albums, 2 genres, 3 all three.
  void AttachAutoComplete(HWND edit, int index, bool useTab, bool refreshOnFocus);
  void DetachAutoComplete(HWND edit);
  void EnableAutoComplete(HWND edit, bool enable);
  bool IsAttached(HWND edit) const;

  // The library view that feeds the lists; null disconnects (the lists are
  // then empty).
  void SetValueSource(IOvACValueSource* source);
  IOvACValueSource* GetValueSource() const { return m_pSource; }
  OvACEnumString* GetEnumerator(int index) const;  // not counted; null beyond 3
  OvOSAL::OvCriticalSection& GetLock() { return m_lock; }

  // The suggestion pop-up of an attached edit: its window (null when none
  // is shown), the texts it lists and the highlighted row (-1 none).
  HWND GetPopup(HWND edit) const;
  std::vector<OvOSAL::OvString> GetSuggestions(HWND edit) const;
  int GetSelection(HWND edit) const;

  struct TEdit;

 private:
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Remove(HWND edit);

  OvOSAL::OvCriticalSection m_lock;
  OvACEnumString* m_enumerators[4] = {};
  std::map<HWND, TEdit*> m_edits;
  IOvACValueSource* m_pSource = nullptr;
};

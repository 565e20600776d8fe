#pragma once
// The program's callback object that the client library calls while it
// signs in and transfers: the provider list it hands over, the provider's
// name, progress reports. One process-wide object, not counted.

#include <string>
#include <vector>

#include "platform/outside/OrvelZomra/OrvelZomra.h"

// The caption of the online-album menu from the client library's menu
// information (and its second text, unused); false, the texts unchanged,
// when the library or its interface is missing or refuses.
bool GetOnlineMenuCaption(std::wstring& caption, std::wstring& second);

// The online album's part of the main menu: offered when the client
// library is there, and the album sub-menu's title (the library's menu
// caption, else the selected provider's display text; empty for neither).
struct SOnlineAlbumMenu {
  bool offered = false;
  std::wstring title;
};
// setUp (the main window's menus are made): asks the library whether it is
// there, loads its provider list when none is held and reads its menu
// caption, and keeps what it found. Later calls (every menu opening) ask
// the library nothing: they answer what the set-up kept, with the display
// text of the provider selected now. A call before any set-up sets up.
SOnlineAlbumMenu GetOnlineAlbumMenu(bool setUp);

// {3C2EE7FF-6A9A-43A9-BB26-C8098BBE2CD4}
SONVERA_GUID(IID_IOvZomraCB_GetIESize, 0x3C2EE7FF, 0x6A9A, 0x43A9, 0xBB, 0x26, 0xC8, 0x09, 0x8B, 0xBE, 0x2C, 0xD4);

// The size the library gives the pages it shows in a browser window.
struct IOvZomraCB_GetIESize : IUnknown {
  STDMETHOD(GetBrowserSize)(int* width, int* height) PURE;

 protected:
  ~IOvZomraCB_GetIESize() = default;
};

class CZomraImpersonation : public IOvZomraCB_Impersonation,
                            public IOvZomraCB_GetProductInfo,
                            public IOvZomraCB_GetDesiredLanguage,
                            public IOvZomraCB_SelectResource,
                            public IOvZomraCB_TessardDownload,
                            public IOvZomraCB_GetIESize,
                            public IOvZomraCB_SyncInfo,
                            public IOvZomraCB_ApplicationInfo,
                            public IOvZomraCB_ActionStatusInfo {
 public:
  // Status of the last list operation.
  enum EStatus { eOk = 0, eOutOfRange = 1, eNoMemory = 2, eEmptyList = 3, eLoadingRefused = 4, eNoList = 5,
                 eLibraryFailed = 7 };

  static CZomraImpersonation& Get();

  // ---- IUnknown (all nine interfaces) ----
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 0; }
  // ---- IOvZomraCB_Impersonation ----
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetServiceList(const TZomraService* list, LONG count) override;
  // ---- IOvZomraCB_GetProductInfo ----
  // The program's product path text (SetProductPathSource), at most 127
  // characters and the terminator, into the record's text; 0. Without a
  // source the record is left as it is.
  HRESULT STDMETHODCALLTYPE GetProductPath(TZomraProductInfo* info) override;
  // ---- IOvZomraCB_GetDesiredLanguage, IOvZomraCB_SelectResource ----
  HRESULT GetDesiredLanguage(void*) override { return E_NOTIMPL; }
  HRESULT SelectResource(wchar_t*, int) override { return E_NOTIMPL; }
  // ---- IOvZomraCB_TessardDownload ----
  // The providers' settings file: "ServicesSettingLink" of section "Web"
  // (empty: E_FAIL, nothing written) into "_zomra.ini" of the temporary
  // folder, "ini", "*.ini" and the file-dialog filter; 0.
  HRESULT STDMETHODCALLTYPE GetSettingsDownload(TZomraSettingsDownload* download) override;
  // ---- IOvZomraCB_ApplicationInfo ----
  // Size 2084, the configuration folder in the first three blocks and the
  // path of the program's external configuration copy in the fourth: the
  // first call has the program make the copy (SetConfigCopySource), later
  // calls name the same copy. Without a source, or when no copy can be
  // made, the fourth block stays empty. 0.
  HRESULT STDMETHODCALLTYPE GetApplicationInfo(TZomraApplicationInfo* info) override;
  // ---- IOvZomraCB_ActionStatusInfo: nothing ----
  HRESULT GetStatus(BYTE*) override { return E_NOTIMPL; }
  HRESULT OnProgress(int64_t) override { return E_NOTIMPL; }
  HRESULT OnTotal(int64_t) override { return E_NOTIMPL; }
  HRESULT OnDone() override { return E_NOTIMPL; }
  HRESULT OnStatusText(const BYTE*) override { return E_NOTIMPL; }
  // ---- IOvZomraCB_SyncInfo ----
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetServiceName(LPWSTR buffer, LONG capacity) override;
  HRESULT STDMETHODCALLTYPE Reserved6() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReportProgress(LONG percent, LONG unused) override;
  HRESULT STDMETHODCALLTYPE ReportProgress2(LONG percent, LONG unused) override {
    return ReportProgress(percent, unused);
  }

  // ---- IOvZomraCB_GetIESize ----
  // (Reserved3 of the impersonation and of the settings download: E_NOTIMPL.)
  // The client area of a full-screen window (SM_CXFULLSCREEN, SM_CYFULLSCREEN).
  HRESULT STDMETHODCALLTYPE GetBrowserSize(int* width, int* height) override;

  // The window the library's progress reports go to while an upload runs
  // (message 0x8066, operation 3 with the percentage; a non-zero answer
  // cancels), null for none. Only reports made on the thread that set the
  // window reach it: another thread's transfer (the thumbnail worker's)
  // must not wait for a window whose thread waits for the library.
  static void SetProgressWindow(HWND window);
  // Where the product path text comes from (the application); null: none.
  static void SetProductPathSource(std::wstring (*source)());
  // The program's external configuration copies (the application's
  // configuration): `add` writes a fresh copy and answers its index (-1
  // when none could be made) with its path, `path` answers the path of an
  // index, `import` takes what was written into the copy back into the
  // configuration (the copy stays registered), `refresh` writes the copy
  // anew from the configuration. Any null member: no copy is offered.
  struct SConfigCopySource {
    int (*add)(std::wstring& path) = nullptr;
    bool (*path)(int index, std::wstring& path) = nullptr;
    bool (*import)(int index) = nullptr;
    void (*refresh)(int index) = nullptr;
  };
  static void SetConfigCopySource(const SConfigCopySource& source);
  // The index of the copy handed to the library; -1 before the first.
  int GetConfigCopyIndex() const { return m_nConfigCopy; }
  // Set when the user cancelled in a progress report; cleared with the
  // progress window's registration.
  static bool IsCancelRequested();
  static void ClearCancel();

  // The selected provider's name; "orvel" when none is selected.
  std::wstring GetServiceName() const;
  int GetSelectedService(std::wstring* displayText, std::wstring* name);
  // Asks the library for its providers (the caller's preferred name, when
  // given, is kept for the selection) and selects the one the user chose
  // last ("Options" / "MultiZomraSelect"). False with eLoadingRefused when a
  // list is held already (the list is there), eLibraryFailed when the
  // library is missing or refuses, eOutOfRange when the saved name names no
  // provider (the preferred selection stays).
  bool LoadServiceList(const wchar_t* preferred);
  // The iteration over the held list: FirstService starts it (-1 and
  // eNoList without a list); NextService copies the entry at the cursor
  // (either text optional) and answers its index, -1 and eOutOfRange past
  // the end.
  int FirstService(std::wstring* name);
  int NextService(std::wstring* displayText, std::wstring* name);
  // Keeps the selected provider's name in "Options" / "MultiZomraSelect"
  // and frees the list (nothing without a list).
  void SaveServiceSelection();
  // The library's own service settings; true when it answered S_OK. What
  // the library wrote into the external configuration copy is taken back
  // into the configuration afterwards.
  bool ConfigureService(bool flag);
  // Saves the selection and forgets the list (the application's shut-down).
  void ResetServiceList();
  int Status() const { return m_nStatus; }

 private:
  CZomraImpersonation() = default;
  bool TakeList(const TZomraService* list, LONG count);

  std::vector<TZomraService> m_services;
  int m_nSelected = -1;
  int m_nCursor = 0;
  bool m_bLoadingAllowed = true;
  int m_nStatus = eOk;
  std::wstring m_strPreferred;
  int m_nConfigCopy = -1;
};

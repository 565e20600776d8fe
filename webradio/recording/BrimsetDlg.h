#pragma once
// The song scan's two panes. CBrimsetDlg chooses the genres (the folders of
// the station manager's song-scan folder), starts and stops the scan and
// edits and switches the wish list. CBrimsetResultDlg lists the songs the
// scan recorded, with a waiting overlay (CBrimsetShadow) while the scan
// runs and nothing is recorded yet. Both are child dialogs without caption;
// GUI thread only.

#include <mutex>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "webradio/recording/BrimsetResultList.h"
#include "conversion/WebRadioStream.h"
#include "webradio/StationManager.h"
#include "webradio/recording/BrimsetGenreList.h"

// Who hears the scan start and stop.
class IListenerContentViewMenu;

class IBrimset {
 public:
  virtual ~IBrimset() = default;
  virtual void OnBrimsetStarted() = 0;
  virtual void OnBrimsetStopped() = 0;
};

class CBrimsetDlg : public CJorvoDlg, private IStationManager {
 public:
  enum : UINT {
    IDD = 1663,
    IDC_CHK_BRIMSET = 6851,
    IDC_STC_BRIMSET_STATUS = 6853,
    IDC_MYLIST_BRIMSET = 2975,
    IDC_LINE01 = 6867,
    IDC_WHITELIST = 6989,
    IDC_STC_TXT1 = 5830,
    IDC_USE_WHITELIST = 6992,
  };
  // The station lists changed: the genres are filled again.
  static constexpr UINT kRefill = WM_APP + 0x163;

  explicit CBrimsetDlg(CWnd* parent);
  ~CBrimsetDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\BrimsetDlg.ini"; }
  // The buttons and the check box become the skin's where the layout names
  // them.
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  // Enter and Escape close nothing in a pane.
  void OnOK() override {}
  void OnCancel() override {}

  void AddBrimsetListener(IBrimset* listener);
  void RemoveBrimsetListener(IBrimset* listener);

  // The genres shown, in list order.
  const std::vector<CBrimsetGenreItem>& GetGenres() const { return m_GenreList.GetItems(); }
  // The genres' tiles.
  CBrimsetListbox& GetGenreList() { return m_GenreList; }
  // The start/stop button: stops a running scan, else starts one over the
  // chosen genres (none chosen: the button goes up again, nothing starts).
  void StartOrStop();
  void FillGenres();

  static void RegisterResources();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Start();
  void Stop();
  // The wish-list dialog on the engine's list; true when confirmed.
  bool EditWishList();
  void OnUseWishList();
  void ShowRunning(bool running);
  // The start button shown pressed while the scan runs (a skinned button
  // keeps its tab stop).
  void SetStartButtonDown(bool down);
  // The controls follow the pane's size: the genre list takes what the
  // others leave.
  void PlaceControls(int width, int height);
  void OnStationListChanged() override;
  void OnStationListLoaded() override;
  void OnStationListReset() override;

  std::mutex m_ListenersLock;
  std::vector<IBrimset*> m_Listeners;
  CBrimsetListbox m_GenreList;
  // The genre list's ground below its tiles (the layout's
  // "IDC_MYLIST_BRIMSET" backgroundColor); null: the system's.
  HBRUSH m_hListGround = nullptr;
  bool m_bListening = false;
};

// The waiting overlay: the skin's ground with "Hier landen in Kürze Ihre
// Brimset Ergebnisse." and "Dies kann einen Moment dauern." centred.
class CBrimsetShadow : public CWnd {
 public:
  bool Create(CWnd* parent);
  static const wchar_t* BigText();
  static const wchar_t* SmallText();
  static constexpr COLORREF kGround = RGB(30, 34, 42);
  static constexpr COLORREF kText = RGB(220, 224, 232);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc);
};

class CBrimsetResultListbox;

class CBrimsetResultDlg : public CJorvoDlg, public IBrimset, public IBrimsetShadowHint {
 public:
  enum : UINT { IDD = 1664, IDC_MYLIST_BRIMSET_RESULT = 2976 };
  // The results are looked at again this often (ms).
  static constexpr UINT kPollInterval = 1000;
  static constexpr UINT kReload = WM_APP + 0x164;

  CBrimsetResultDlg(CBrimsetDlg* scan, CWnd* parent);
  ~CBrimsetResultDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\BrimsetResultDlg.ini"; }
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnBrimsetStarted() override;
  void OnBrimsetStopped() override;
  // Shows the overlay over the list only while scanning with no result;
  // false hides it.
  void ShowShadow(bool show) override;
  bool IsShadowShown() const;
  // Takes the results into the list: the library's song-scan recordings
  // (it tells the dialog when they change; without a library the dialog
  // looks every second), else the engine's.
  void Reload();
  // "Artist - Title  (genre)" of each row.
  std::vector<std::wstring> GetRows() const;
  CBrimsetResultListbox* GetResultList() const { return m_pList; }

  static void RegisterResources();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PlaceChildren();

  CBrimsetDlg* m_pScan;
  CBrimsetShadow m_Shadow;
  CBrimsetResultListbox* m_pList = nullptr;  // counted
  IListenerContentViewMenu* m_pMenuListener = nullptr;  // the page holding the dialog
  bool m_bScanning = false;
  bool m_bWatched = false;
};

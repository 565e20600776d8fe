#pragma once
// The small window below the navigator that shows the cover of either the
// title chosen in the lists or the title that plays: one cover panel and
// two radio buttons that choose between the two titles. When the chosen
// kind of title is missing the other one is shown; with neither the panel
// says that no title is chosen. GUI thread only.

#include <mutex>
#include <optional>

#include "images/NaviViewCover.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

class CCoverPreviewDlg : public CWnd {
 public:
  enum : UINT {
    IDD = 2212,
    IDC_STC_COVER = 6670,
    IDC_RD_CURR_SELECTION = 7233,
    IDC_RD_CURR_PLAYED = 7234
  };
  enum EMode : int { eSelected = 0, ePlaying = 1 };
  enum : UINT { WM_TAKE_RECORDS = WM_APP + 0x3C2 };
  // The height of the radio buttons' row below the panel.
  static constexpr int kRadioRow = 18;

  CCoverPreviewDlg();
  ~CCoverPreviewDlg() override;

  // A child window of `parent` at `rect`; a window that exists is moved.
  bool Make(CWnd* parent, UINT id, const RECT& rect);

  // Replaces both titles (null: none) and shows the one the mode chooses;
  // RefreshCover follows.
  void SetFiles(const CFileInfo* playing, const CFileInfo* selected);
  // Replaces one of the two, keeping the other.
  void SetPlaying(const CFileInfo* playing);
  void SetSelected(const CFileInfo* selected);
  // The same from any thread: taken (and the cover refreshed) on the
  // window's own thread.
  void SetPlayingFromAnyThread(const CFileInfo& playing);
  void SetSelectedFromAnyThread(const CFileInfo& selected);
  // Drops both titles; the panel keeps the last one for its caption when
  // asked.
  void ClearFiles(bool keep);
  void RefreshCover();
  void SetMode(EMode mode);
  EMode GetMode() const { return m_mode; }
  // The radio buttons: the selected title (7233) or the one playing (7234).
  void OnSelection() { SetMode(eSelected); }
  void OnPlaying() { SetMode(ePlaying); }

  CNaviViewCover& GetPanel() { return m_panel; }
  // The panel's ground from the skin's "OVGUI\JorvoTabCtrl.ini"
  // ([COVERVIEW_COLOR] Background = red, green, blue, …); false (the
  // panel's own colour kept) when the file or the value is missing.
  bool ReadSkinBackground(const wchar_t* iniPath);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ShowChosen();
  void Layout();
  void UpdateButtons();

  CNaviViewCover m_panel;
  CWnd m_selection;
  CWnd m_playing;
  EMode m_mode = eSelected;
  std::optional<CFileInfo> m_selectedRecord;
  std::optional<CFileInfo> m_playingRecord;

  // The radios' ground: the panel's colour, made again when it changes.
  HBRUSH m_labelGround = nullptr;
  COLORREF m_labelGroundColour = 0;

  std::mutex m_pendingLock;
  std::optional<CFileInfo> m_pendingSelected;
  std::optional<CFileInfo> m_pendingPlaying;
};

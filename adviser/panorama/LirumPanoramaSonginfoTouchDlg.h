#pragma once
// The small panel over the song chosen in the 3D view: four buttons made
// for touch use, each reported with the shown song's id to the view
// (`ILirumPanoramaSonginfoMessages`): play the song, show the songs
// similar to it, show the songs of its album, show its artist and title.
// The similar-songs and album buttons exclude each other (the relation the
// view draws); the play button is checked while the shown song plays. The
// wheel over the panel goes on to the view, so that it still zooms.

#include <cstdint>

#include "adviser/panorama/LirumPanoramaCtrl.h"
#include "adviser/panorama/LirumPanoramaNavigation.h"
#include "adviser/panorama/LirumPanoramaTour.h"
#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/UniButton.h"

class CLirumPanoramaSonginfoTouchDlg : public CJorvoDlg,
                                       public CListenerAccu<ILirumPanoramaControlMessages>,
                                       public CListenerAccu<ILirumPanoramaSonginfoMessages>,
                                       public ILirumPanoramaTourTargets {
 public:
  enum : UINT {
    IDD = 2246,
    IDC_ARTIST_TEXT = 6897,
    IDC_TRACK_TEXT = 6901,
    IDC_LVS_PLAYBUTTON = 7075,
    IDC_LVS_LIRUMBUTTON = 7024,
    IDC_LVS_ALBUMBUTTON = 7026,
    IDC_LVS_ARTISTBUTTON = 7027,
  };
  // The relations the panel shows (the view's path kinds).
  enum : int { kModeNone = -1, kModeSimilar = 4, kModeAlbum = 6 };
  // The panel's lower edge lies this far above the song's point.
  static constexpr int kAbovePoint = 80;

  explicit CLirumPanoramaSonginfoTouchDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaSonginfoTouchDlg() override;
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaSonginfoTouchDlg.ini"; }
  void MapLayoutControls() override;
  // Joins the guided tour; leaves it before the window goes.
  bool OnInitDone() override;
  bool OnBeforeDestroy() override;
  // ---- ILirumPanoramaTourTargets: the panel as "PanoramaSongCircle" ----
  void RegisterTourTargets() override;

  // Whether a song is shown (the similarity button checked counts too).
  bool HasSong() const;
  void UncheckArtistButton();
  // Shows the song (`fileId` its library file, for the play button) over
  // the point (client coordinates of the panel's parent); the song shown
  // before it.
  std::uint64_t SetSong(const std::uint64_t& songId, int fileId, int x, int y);
  // Checks the button of the relation kind (4 similar songs, 6 album).
  void SetMode(int kind);
  void DisableRelationButtons(bool disable);
  // Hidden on request or without a song; shown, it takes the focus.
  void SetHidden(bool hide);
  void UpdatePanel(bool hide, bool disable) {
    DisableRelationButtons(disable);
    SetHidden(hide);
  }
  // Forgets the shown song; whether there was one.
  bool ClearSong();
  void ShowPanel(bool show) { SetHidden(!show); }
  // Centred over the point, its lower edge kAbovePoint above it; hidden
  // when that leaves the parent's left or top edge.
  void PlaceAt(int x, int y);
  // Checks the play button while the shown song plays; whether it does.
  bool UpdatePlayButton();

  void OnSimilarityClicked();
  void OnAlbumClicked();
  void OnArtistClicked();
  void OnPlayClicked();

  std::uint64_t GetSongId() const { return m_nSongId; }
  std::uint64_t GetPreviousSongId() const { return m_nPreviousSongId; }
  int GetMode() const { return m_nMode; }
  bool IsHidden() const { return m_bHidden; }
  // The last PlaceAt left the parent's left or top edge.
  bool IsOffEdge() const { return m_bOffEdge; }
  COV_UniButton& GetPlayButton() { return m_play; }
  COV_UniButton& GetSimilarityButton() { return m_similarity; }
  COV_UniButton& GetAlbumButton() { return m_album; }
  COV_UniButton& GetArtistButton() { return m_artist; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static bool Checked(const COV_UniButton& button) { return button.GetSafeHwnd() != nullptr && button.GetCheck() != 0; }
  static void Check(COV_UniButton& button, bool on) {
    if (button.GetSafeHwnd() != nullptr) button.SetCheck(on ? 1 : 0, true);
  }

  COV_UniButton m_play, m_similarity, m_album, m_artist;
  int m_nMode = kModeNone;
  bool m_bHidden = false;
  bool m_bOffEdge = false;
  std::uint64_t m_nSongId = 0;
  std::uint64_t m_nPreviousSongId = 0;
  int m_nFileId = 0;
};

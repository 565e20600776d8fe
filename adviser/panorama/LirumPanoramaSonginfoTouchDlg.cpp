/*
 * Runs a child dialog, built from a template made in code, whose buttons act on one remembered
 * song id. SetSong stores the song, refreshes the play button and moves the window; SetHidden
 * decides whether it is seen and refuses to show it while the id is 0. Clicks arrive in
 * WindowProc, which calls a handler that counts the click and passes the id to the song listeners.
 * Wheel and mouse moves go to a second listener list in screen coordinates.
 */
#include "adviser/panorama/LirumPanoramaSonginfoTouchDlg.h"

#include <mutex>

#include "adviser/panorama/LirumPanoramaPlayingProgress.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  // Each panel's constructor comes through here, but the template is registered just once per
  // process.
  std::call_once(once, [] {
    using D = CLirumPanoramaSonginfoTouchDlg;
    auto Item = res::ChildControl;
    res::Dialog d;
    // Without WS_VISIBLE a new window stays unseen until SetHidden(false) or PlaceAt shows it. The
    // sizes below are dialog units, not the pixels PlaceAt works in.
    d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.cx = 275;
    d.cy = 69;
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        Item(D::IDC_ARTIST_TEXT, L"Static", L"Artist", SS_LEFT, 7, 7, 120, 8),
        Item(D::IDC_TRACK_TEXT, L"Static", L"Track", SS_LEFT, 7, 18, 120, 8),
        Item(D::IDC_LVS_PLAYBUTTON, L"Button", L">", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 7, 30, 60, 30),
        Item(D::IDC_LVS_LIRUMBUTTON, L"Button", L"Check1", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 73, 30, 60, 30),
        Item(D::IDC_LVS_ALBUMBUTTON, L"Button", L"Check1", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 139, 30, 60, 30),
        Item(D::IDC_LVS_ARTISTBUTTON, L"Button", L">", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 205, 30, 60, 30),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

CLirumPanoramaSonginfoTouchDlg::CLirumPanoramaSonginfoTouchDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
}

// The window has to go while this class's overrides and button members still exist; in the base
// destructor virtual calls would reach only the base versions.
CLirumPanoramaSonginfoTouchDlg::~CLirumPanoramaSonginfoTouchDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CLirumPanoramaSonginfoTouchDlg::OnInitDone() {
  JoinTour();
  return CJorvoDlg::OnInitDone();
}

bool CLirumPanoramaSonginfoTouchDlg::OnBeforeDestroy() {
  LeaveTour();
  return CJorvoDlg::OnBeforeDestroy();
}

void CLirumPanoramaSonginfoTouchDlg::RegisterTourTargets() {
  RegisterTourWindow(GetSafeHwnd(), L"PanoramaSongCircle");
}

void CLirumPanoramaSonginfoTouchDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVS_PLAYBUTTON", static_cast<int>(IDC_LVS_PLAYBUTTON), &m_play, this);
  RegisterControl(L"IDC_LVS_LIRUMBUTTON", static_cast<int>(IDC_LVS_LIRUMBUTTON), &m_similarity, this);
  RegisterControl(L"IDC_LVS_ALBUMBUTTON", static_cast<int>(IDC_LVS_ALBUMBUTTON), &m_album, this);
  RegisterControl(L"IDC_LVS_ARTISTBUTTON", static_cast<int>(IDC_LVS_ARTISTBUTTON), &m_artist, this);
}

// A checked similarity button makes this true even with id 0, whereas SetHidden goes by the id
// alone.
bool CLirumPanoramaSonginfoTouchDlg::HasSong() const {
  if (m_similarity.GetSafeHwnd() != nullptr && m_similarity.GetCheck() != 0) return true;
  return m_nSongId != 0;
}

void CLirumPanoramaSonginfoTouchDlg::UncheckArtistButton() { Check(m_artist, false); }

// An id of 0 never replaces the previous one, so the memory survives ClearSong: after songs 5 and
// 9 and a ClearSong, SetSong with 7 returns 9. The very first call returns 0. The ids are stored
// before PlaceAt, since showing the panel depends on them.
std::uint64_t CLirumPanoramaSonginfoTouchDlg::SetSong(const std::uint64_t& songId, int fileId, int x, int y) {
  if (m_nSongId != 0) m_nPreviousSongId = m_nSongId;
  if (songId != m_nSongId) m_nSongId = songId;
  m_nFileId = fileId;
  UpdatePlayButton();
  PlaceAt(x, y);
  return m_nPreviousSongId;
}

// Both buttons are cleared first, so at most one ends up checked. Another kind is stored as it is
// and leaves both clear. No listener is told, unlike after a click.
void CLirumPanoramaSonginfoTouchDlg::SetMode(int kind) {
  Check(m_similarity, false);
  Check(m_album, false);
  m_nMode = kind;
  if (kind == kModeSimilar) Check(m_similarity, true);
  if (kind == kModeAlbum) Check(m_album, true);
}

void CLirumPanoramaSonginfoTouchDlg::DisableRelationButtons(bool disable) {
  if (m_album.GetSafeHwnd() != nullptr) m_album.EnableWindow(!disable);
  if (m_similarity.GetSafeHwnd() != nullptr) m_similarity.EnableWindow(!disable);
}

// m_bHidden is kept even without a window, and PlaceAt reads it later. A request to show without a
// song takes the hiding branch.
void CLirumPanoramaSonginfoTouchDlg::SetHidden(bool hide) {
  if (hide || m_nSongId == 0) {
    m_bHidden = true;
    if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
  } else {
    m_bHidden = false;
    if (GetSafeHwnd() != nullptr) {
      // Over the view's other panels, which it may cover.
      ::SetWindowPos(GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      // SWP_NOACTIVATE above leaves the focus where it was, so it is taken here explicitly.
      SetFocus();
    }
  }
  UpdatePlayButton();
}

// Only the ids change; the window, the mode and the button checks stay as they are until the
// caller sets them.
bool CLirumPanoramaSonginfoTouchDlg::ClearSong() {
  const bool had = m_nSongId != 0;
  if (had) m_nPreviousSongId = m_nSongId;
  m_nSongId = 0;
  m_nFileId = 0;
  return had;
}

void CLirumPanoramaSonginfoTouchDlg::PlaceAt(int x, int y) {
  if (GetSafeHwnd() == nullptr) return;
  if (!m_bHidden) {
    // Hidden and shown again: the play button follows and the panel takes
    // the focus (it stays hidden without a song).
    SetHidden(true);
    SetHidden(false);
  }
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  // Half the width to the left of the point: a 400 by 100 pixel panel for the point (500, 300)
  // gets left 300 and top 300 - 100 - 80 = 120.
  const int left = x + static_cast<int>(static_cast<float>(w) * -0.5f);
  const int top = y - h - kAbovePoint;
  SetWindowPos(nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (m_bHidden ? 0 : SWP_SHOWWINDOW));
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // With the point at y 150 the same panel's top would be -30, so it is hidden. A later PlaceAt
  // moves it but does not bring it back, because m_bHidden is now set; SetHidden(false) does. The
  // right and bottom edges are not tested.
  m_bOffEdge = left < 0 || top < 0;
  if (m_bOffEdge) SetHidden(true);
}

// The player is compared by library file id, not by song id, so a song with file id 0 never counts
// as playing. SetSong and SetHidden call this; a change in the player between those calls shows
// only when someone calls it again.
bool CLirumPanoramaSonginfoTouchDlg::UpdatePlayButton() {
  bool playing = false;
  if (m_nSongId != 0 && m_nFileId != 0) {
    int fileId = 0;
    double length = 0, position = 0;
    ILirumPanoramaPlayer* player = GetLirumPanoramaPlayer();
    playing = player != nullptr && player->GetPlayingFile(fileId, length, position) && fileId == m_nFileId;
  }
  Check(m_play, playing);
  return playing;
}

// An auto check box has already flipped when its click arrives, so this reads the new state.
// Unchecking is reported too, with false, but only checking is counted. The mode is set before the
// listeners run, so GetMode already agrees with the report.
void CLirumPanoramaSonginfoTouchDlg::OnSimilarityClicked() {
  const bool checked = Checked(m_similarity);
  if (checked) {
    ++g_crmVISION_Touch_Btn_Similarity;
    Check(m_album, false);
    m_nMode = kModeSimilar;
  } else {
    m_nMode = kModeNone;
  }
  CListenerAccu<ILirumPanoramaSonginfoMessages>::ForEachListener(
      [&](ILirumPanoramaSonginfoMessages* l) { l->ShowSimilarSongs(checked, m_nSongId); });
}

void CLirumPanoramaSonginfoTouchDlg::OnAlbumClicked() {
  const bool checked = Checked(m_album);
  if (checked) {
    ++g_crmVISION_Touch_Btn_Album;
    Check(m_similarity, false);
    m_nMode = kModeAlbum;
  } else {
    m_nMode = kModeNone;
  }
  CListenerAccu<ILirumPanoramaSonginfoMessages>::ForEachListener(
      [&](ILirumPanoramaSonginfoMessages* l) { l->ShowAlbumSongs(checked, m_nSongId); });
}

// This button stands for no relation: the mode and the other two checks stay untouched, and each
// click is counted, whichever way it goes.
void CLirumPanoramaSonginfoTouchDlg::OnArtistClicked() {
  ++g_crmVISION_Touch_Btn_Artist;
  const bool checked = Checked(m_artist);
  CListenerAccu<ILirumPanoramaSonginfoMessages>::ForEachListener(
      [&](ILirumPanoramaSonginfoMessages* l) { l->PublishSongText(checked, m_nSongId); });
}

// The check is not changed here; it follows the player through UpdatePlayButton.
void CLirumPanoramaSonginfoTouchDlg::OnPlayClicked() {
  ++g_crmVISION_Touch_Btn_Play;
  CListenerAccu<ILirumPanoramaSonginfoMessages>::ForEachListener(
      [&](ILirumPanoramaSonginfoMessages* l) { l->PlaySongById(m_nSongId); });
}

LRESULT CLirumPanoramaSonginfoTouchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
          case IDC_LVS_PLAYBUTTON:
            OnPlayClicked();
            return 0;
          case IDC_LVS_LIRUMBUTTON:
            OnSimilarityClicked();
            return 0;
          case IDC_LVS_ALBUMBUTTON:
            OnAlbumClicked();
            return 0;
          case IDC_LVS_ARTISTBUTTON:
            OnArtistClicked();
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_MOUSEWHEEL: {
      // The wheel over the panel still zooms the view.
      const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
      // Wheel messages carry screen coordinates already. The casts to short keep the sign, which a
      // monitor left of or above the primary one needs, as does the wheel delta when turned
      // backwards.
      const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      CListenerAccu<ILirumPanoramaControlMessages>::ForEachListener([&](ILirumPanoramaControlMessages* l) {
        l->OnMouseWheel(static_cast<UINT>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam)), screen);
      });
      return result;
    }
    // Unlike the wheel's, these coordinates are relative to this window and must be converted
    // before the view can use them. The base still gets the message afterwards.
    case WM_MOUSEMOVE: {
      // Moving over the panel still moves the view's cursor.
      POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ::ClientToScreen(GetSafeHwnd(), &screen);
      CListenerAccu<ILirumPanoramaControlMessages>::ForEachListener(
          [&](ILirumPanoramaControlMessages* l) { l->OnMouseMove(static_cast<UINT>(wParam), screen); });
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      // A click on the panel's ground reaches nothing behind it.
      return 0;
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

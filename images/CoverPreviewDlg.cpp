/*
 * Keeps copies of two titles, the selected and the playing one, and feeds the cover panel with the
 * one the mode prefers. Setters store a copy and let ShowChosen pick; the radio buttons change the
 * mode through WM_COMMAND. Other threads leave records in two slots under a mutex and post a
 * message, so the panel is touched only when the window procedure takes them out. Window creation,
 * resizing and skin colours are handled here as well.
 */
#include "images/CoverPreviewDlg.h"

#include <algorithm>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"

namespace {
// German captions: "Auswahl" is the selection, "Wiedergabe" is playback.
const wchar_t kSelection[] = L"Auswahl";
const wchar_t kPlaying[] = L"Wiedergabe";
}  // namespace

CCoverPreviewDlg::CCoverPreviewDlg() = default;

CCoverPreviewDlg::~CCoverPreviewDlg() {
  // The window goes while the members and this class's window procedure still exist; the brush
  // follows, once no message can ask for it.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_labelGround != nullptr) ::DeleteObject(m_labelGround);
}

bool CCoverPreviewDlg::Make(CWnd* parent, UINT id, const RECT& rect) {
  // A second call only moves the existing window, so callers may use Make for repositioning.
  if (GetSafeHwnd() != nullptr) {
    MoveWindow(&rect, TRUE);
    Layout();
    return true;
  }
  if (CreateEx(0, AfxRegisterWndClass(0), L"CoverPreview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
               rect, parent, id) == FALSE)
    return false;
  // A placeholder size; Layout sets the real positions once the panel and both buttons exist.
  const RECT none{0, 0, 1, 1};
  if (!m_panel.Make(this, IDC_STC_COVER, none)) return false;
  const DWORD radio = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
  // WS_GROUP on the first button alone puts both into one group, in which a click on one
  // automatically unchecks the other.
  if (m_selection.CreateEx(0, L"BUTTON", kSelection, radio | WS_GROUP, none, this, IDC_RD_CURR_SELECTION) == FALSE ||
      m_playing.CreateEx(0, L"BUTTON", kPlaying, radio, none, this, IDC_RD_CURR_PLAYED) == FALSE)
    return false;
  for (CWnd* button : {&m_selection, &m_playing})
    ::SendMessageW(button->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
  // The result is ignored on purpose: without a skin value the panel keeps its own colour.
  ReadSkinBackground(static_cast<const wchar_t*>(GetSkinSubPath(L"OVGUI\\") + L"JorvoTabCtrl.ini"));
  UpdateButtons();
  Layout();
  return true;
}

bool CCoverPreviewDlg::ReadSkinBackground(const wchar_t* iniPath) {
  if (iniPath == nullptr) return false;
  COVIniFile ini(iniPath);
  if (!ini.IsLoaded()) return false;
  // Starts at -1 so that a part left unset fails the range check below.
  RECT value{-1, -1, -1, -1};
  if (!ini.GetRect(L"COVERVIEW_COLOR", L"Background", &value)) return false;
  // Red, green and blue are the first three of the four numbers.
  for (LONG part : {value.left, value.top, value.right})
    if (part < 0 || part > 255) return false;
  m_panel.SetBackgroundColor(RGB(value.left, value.top, value.right));
  if (GetSafeHwnd() != nullptr) Invalidate(TRUE);
  return true;
}

void CCoverPreviewDlg::Layout() {
  if (GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  // The panel 1 pixel inside the frame at the top right, the radios in a
  // row below it.
  const LONG panelWidth = std::max<LONG>(1, width - 2), panelHeight = std::max<LONG>(1, height - 2 - kRadioRow);
  // WM_SIZE can arrive while the window is being created, before its children exist, hence the
  // handle checks here and below.
  if (m_panel.GetSafeHwnd() != nullptr)
    ::MoveWindow(m_panel.GetSafeHwnd(), client.right - 1 - panelWidth, client.top + 1, panelWidth, panelHeight, TRUE);
  // A 200 x 150 client area gives a panel of 198 x 130 at (1, 1) and a row starting at 131. The
  // buttons are then 94 x 16 each, at x = 4 and x = 102.
  const LONG row = client.top + 1 + panelHeight, half = width / 2;
  if (m_selection.GetSafeHwnd() != nullptr)
    ::MoveWindow(m_selection.GetSafeHwnd(), client.left + 4, row + 1, half - 6, kRadioRow - 2, TRUE);
  if (m_playing.GetSafeHwnd() != nullptr)
    ::MoveWindow(m_playing.GetSafeHwnd(), client.left + half + 2, row + 1, width - half - 6, kRadioRow - 2, TRUE);
}

// BM_SETCHECK sends no BN_CLICKED, so setting the marks from SetMode does not lead back into
// SetMode.
void CCoverPreviewDlg::UpdateButtons() {
  if (m_selection.GetSafeHwnd() != nullptr)
    ::SendMessageW(m_selection.GetSafeHwnd(), BM_SETCHECK, m_mode == eSelected ? BST_CHECKED : BST_UNCHECKED, 0);
  if (m_playing.GetSafeHwnd() != nullptr)
    ::SendMessageW(m_playing.GetSafeHwnd(), BM_SETCHECK, m_mode == ePlaying ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Falls back to the other title if the preferred one is missing, without changing the mode or the
// radio buttons.
void CCoverPreviewDlg::ShowChosen() {
  const std::optional<CFileInfo>& first = m_mode == ePlaying ? m_playingRecord : m_selectedRecord;
  const std::optional<CFileInfo>& other = m_mode == ePlaying ? m_selectedRecord : m_playingRecord;
  if (first) {
    m_panel.SetRecord(*first);
  } else if (other) {
    m_panel.SetRecord(*other);
  } else {
    m_panel.ClearRecord(false);
  }
}

// The records are copied, so the caller's objects need not outlive the call.
void CCoverPreviewDlg::SetFiles(const CFileInfo* playing, const CFileInfo* selected) {
  m_playingRecord.reset();
  m_selectedRecord.reset();
  if (playing != nullptr) m_playingRecord.emplace(*playing);
  if (selected != nullptr) m_selectedRecord.emplace(*selected);
  ShowChosen();
}

void CCoverPreviewDlg::SetPlaying(const CFileInfo* playing) {
  m_playingRecord.reset();
  if (playing != nullptr) m_playingRecord.emplace(*playing);
  ShowChosen();
}

void CCoverPreviewDlg::SetSelected(const CFileInfo* selected) {
  m_selectedRecord.reset();
  if (selected != nullptr) m_selectedRecord.emplace(*selected);
  ShowChosen();
}

// Only the newest record waits; an earlier one not yet taken is overwritten. PostMessage returns
// without waiting for the GUI thread, and without a window the record simply stays in its slot.
void CCoverPreviewDlg::SetPlayingFromAnyThread(const CFileInfo& playing) {
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingPlaying.emplace(playing);
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORDS, 0, 0);
}

void CCoverPreviewDlg::SetSelectedFromAnyThread(const CFileInfo& selected) {
  {
    std::lock_guard<std::mutex> hold(m_pendingLock);
    m_pendingSelected.emplace(selected);
  }
  if (GetSafeHwnd() != nullptr) PostMessage(WM_TAKE_RECORDS, 0, 0);
}

void CCoverPreviewDlg::ClearFiles(bool keep) {
  m_playingRecord.reset();
  m_selectedRecord.reset();
  m_panel.ClearRecord(keep);
}

void CCoverPreviewDlg::RefreshCover() { m_panel.Refresh(); }

// The mode is set first because both UpdateButtons and ShowChosen read it.
void CCoverPreviewDlg::SetMode(EMode mode) {
  m_mode = mode;
  UpdateButtons();
  ShowChosen();
  RefreshCover();
}

LRESULT CCoverPreviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RD_CURR_SELECTION) {
        OnSelection();
        return 0;
      }
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_RD_CURR_PLAYED) {
        OnPlaying();
        return 0;
      }
      break;
    case WM_TAKE_RECORDS: {
      std::optional<CFileInfo> selected, playing;
      {
        // Swapping empties the slots under the lock, and the panel work happens after it is
        // released, so posting threads wait only briefly. If two posts are queued, the first takes
        // both records and the second finds nothing to do.
        std::lock_guard<std::mutex> hold(m_pendingLock);
        selected.swap(m_pendingSelected);
        playing.swap(m_pendingPlaying);
      }
      // A record without a path stands for none.
      if (selected) SetSelected(selected->GetPath().IsEmpty() ? nullptr : &*selected);
      if (playing) SetPlaying(playing->GetPath().IsEmpty() ? nullptr : &*playing);
      // One refresh serves both records; it is skipped when the slots were empty.
      if (selected || playing) RefreshCover();
      return 0;
    }
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      Layout();
      return result;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // The radios stand on the panel's ground in a text colour that reads
      // on it (light on a dark skin), not in the system's grey box.
      const COLORREF ground = m_panel.GetBackgroundColor();
      // The brush is made again only after a colour change. Windows does not free a brush returned
      // from this message, so the dialog keeps it and deletes it itself.
      if (m_labelGround == nullptr || m_labelGroundColour != ground) {
        if (m_labelGround != nullptr) ::DeleteObject(m_labelGround);
        m_labelGround = ::CreateSolidBrush(ground);
        m_labelGroundColour = ground;
      }
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The weights add up to 1000, so luma stays within 0 to 255. A ground of (30, 30, 40) gives
      // 31, which is below 128 and selects the light text.
      const int luma = (GetRValue(ground) * 299 + GetGValue(ground) * 587 + GetBValue(ground) * 114) / 1000;
      ::SetTextColor(dc, luma < 128 ? RGB(220, 224, 232) : ::GetSysColor(COLOR_BTNTEXT));
      ::SetBkColor(dc, ground);
      return reinterpret_cast<LRESULT>(m_labelGround);
    }
    case WM_ERASEBKGND: {
      // The panel's ground with a black frame.
      RECT client{};
      GetClientRect(&client);
      HDC dc = reinterpret_cast<HDC>(wParam);
      HBRUSH ground = ::CreateSolidBrush(m_panel.GetBackgroundColor());
      ::FillRect(dc, &client, ground);
      ::DeleteObject(ground);
      HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
      ::FrameRect(dc, &client, black);
      ::DeleteObject(black);
      // TRUE reports the background as erased, so no default erasing paints over the frame.
      return TRUE;
    }
    default: break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

/*
 * Edits a working copy of one station or folder, writes it back into the station lists and can
 * test a station by playing its stream for a moment. StoreValues moves the fields into m_station
 * and the lists, LoadValues does the reverse, and stepping to a neighbour chains the two. A scan
 * opens a stream with the dialog as its consumer; the stream's callbacks note what they receive
 * and post kMsgScanEnded, and EndScan finishes on the window's thread. m_scanLock guards the
 * stream pointer and m_infoLock the received information. The stream must be released before the
 * dialog goes away.
 */
#include "webradio/ui/WebRadioStationDlg.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"

const wchar_t* const kStationNameMissing =
    L"Sie haben keinen Namen f\u00fcr den Ordner oder die Radiostation angegeben. Bitte korrigieren Sie diesen Fehler!";
const wchar_t* const kScanFormatError =
    L"Fehler: F\u00fcr das angegebene Format kann kein Scan-Lauf durchgef\u00fchrt werden!";
const wchar_t* const kScanOpenError = L"Fehler: Stream kann nicht ge\u00f6ffnet werden. URL korrekt?";
const wchar_t* const kScanStartError = L"Fehler: Stream kann nicht gestartet werden.";
const wchar_t* const kScanRunning = L"Scanne Station...";
const wchar_t* const kScanSucceeded = L"Die Station konnte erfolgreich empfangen werden!";
const wchar_t* const kScanFailed = L"Die Station konnte nicht erfolgreich gescannt werden!";

namespace res = sonvera::win32::res;
using D = CWebRadioStationDlg;

namespace {

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// A missing control reads as empty text.
std::wstring ItemText(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  // One character more than the text, for the null GetWindowTextW writes; the resize below takes
  // it off again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The number at the start of a text (0 when there is none).
int LeadingNumber(const std::wstring& text) {
  size_t at = 0;
  while (at < text.size() && std::iswspace(text[at])) ++at;
  long long value = 0;
  bool any = false;
  // The limit keeps the result within int: one more digit is taken while the value is below
  // 100000000, so nine digits are the most, and "1234567890123" gives 123456789. "128 kBit" gives
  // 128, "-5" gives 0.
  while (at < text.size() && text[at] >= L'0' && text[at] <= L'9' && value < 100000000) {
    value = value * 10 + (text[at++] - L'0');
    any = true;
  }
  return any ? static_cast<int>(value) : 0;
}

// The short name kept in the entry next to its kind; a folder or an unknown kind gives an empty
// one.
const wchar_t* FormatName(int kind) {
  switch (kind) {
    case CRadioDef::eKindWM: return L"WM";
    case CRadioDef::eKindOGG: return L"OGG";
    case CRadioDef::eKindMP3: return L"MP3";
    default: return L"";
  }
}

}  // namespace

void CWebRadioStationDlg::RegisterResources() {
  static std::once_flag once;
  // Runs once per process, however many dialogs are made; the constructor calls it so that the
  // template exists before the window is built from it.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 290;
    d.title = L"Radiostation";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    // Below the skin's caption band.
    const short top = 14;
    // The fields end at 64 + 219 = 283, which leaves the same margin of 7 on the right of the 290
    // units as on the left.
    const short label = 7, field = 64, width = 219;
    // The genre field, its button and the title-info box start disabled; the station records carry
    // neither value.
    d.items = {
        Item(D::IDC_TXT_TITLE, L"Static", L"Titel", SS_LEFT, label, top + 2, 55, 9),
        Item(D::IDC_EDIT_TITLE, L"Edit", L"", edit, field, top, width, 12),
        Item(D::IDC_TXT_GENRE, L"Static", L"Genre", SS_LEFT, label, top + 18, 55, 9),
        Item(D::IDC_EDIT_GENRE, L"Edit", L"", edit | WS_DISABLED, field, top + 16, 165, 12),
        Item(D::IDC_BTN_GENRE_ALL, L"Button", L"Alle setzen", button | WS_DISABLED, field + 169, top + 15, 50, 14),
        Item(D::IDC_TXT_TYPE, L"Static", L"Typ", SS_LEFT, label, top + 34, 55, 9),
        Item(D::IDC_TYPE_COMBO, L"ComboBox", L"", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, field,
             top + 32, 100, 60),
        Item(D::IDC_TXT_KBIT, L"Static", L"Transfer-Rate", SS_LEFT, label, top + 50, 55, 9),
        Item(D::IDC_EDIT_KBIT, L"Edit", L"", edit, field, top + 48, 40, 12),
        Item(D::IDC_TXT_KBIT2, L"Static", L"kBit", SS_LEFT, field + 44, top + 50, 30, 9),
        Item(D::IDC_TXT_URL, L"Static", L"URL", SS_LEFT, label, top + 66, 55, 9),
        Item(D::IDC_EDIT_URL, L"Edit", L"", edit, field, top + 64, width, 12),
        Item(D::IDC_TXT_WEBSITE, L"Static", L"Webseite", SS_LEFT, label, top + 82, 55, 9),
        Item(D::IDC_EDIT_WEBSITE, L"Edit", L"", edit, field, top + 80, width, 12),
        Item(D::IDC_CHECK_DEAD, L"Button", L"Sender als 'inaktiv' markieren", check, field, top + 97, 150, 10),
        Item(D::IDC_CHECK_ID3TAG, L"Button", L"Sender \u00fcbermittelt Titel-Info", check | WS_DISABLED, field,
             top + 110, 150, 10),
        Item(D::IDC_GRP_SCAN_INFO, L"Button", L"Scan-Information", BS_GROUPBOX, label, top + 125, 276, 36),
        Item(D::IDC_TXT_SCANINFO, L"Static", L"", SS_LEFT | SS_NOPREFIX, label + 6, top + 137, 210, 18),
        Item(D::IDC_BTN_SCAN, L"Button", L"Scannen", button, 229, top + 138, 50, 14),
        Item(D::IDC_BTN_PREV_STATION, L"Button", L"<<", button, label, top + 168, 24, 14),
        Item(D::IDC_BTN_NEXT_STATION, L"Button", L">>", button, label + 28, top + 168, 24, 14),
        Item(D::IDC_BTN_OK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 179, top + 168, 50, 14),
        Item(D::IDC_BTN_CANCEL, L"Button", L"Abbrechen", button, 233, top + 168, 50, 14),
    };
    // The last row of buttons ends at top + 182, so 6 units stay free below it.
    d.cy = static_cast<short>(top + 188);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The dialog works on its own copy; the lists see a change when StoreValues runs.
CWebRadioStationDlg::CWebRadioStationDlg(const CRadioDef& station, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_station(station) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_Station");
}

// The last chance to drop a stream that still has this dialog as its consumer; does nothing when
// the scan was released before.
CWebRadioStationDlg::~CWebRadioStationDlg() { ReleaseScanStream(); }

void CWebRadioStationDlg::MapLayoutControls() {
  RegisterControl(L"IDC_WEBRADIO_STATION_BTN_OK", IDC_BTN_OK, &m_btnOk, this);
  RegisterControl(L"IDC_WEBRADIO_STATION_BTN_CANCEL", IDC_BTN_CANCEL, &m_btnCancel, this);
}

// Null and repeated listeners are ignored, so each is asked once per step. Raw pointers are kept:
// a listener has to outlive its registration.
void CWebRadioStationDlg::AddStationDlgListener(IWebRadioStationDlg* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

// The combo box must be filled before LoadValues, which picks the type by the value stored with
// each item.
BOOL CWebRadioStationDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_TYPE_COMBO)) {
    std::vector<std::pair<const wchar_t*, int>> formats;
    // A folder is offered its own type alone and a station the three stream formats, so the dialog
    // cannot turn one into the other.
    if (IsFolder())
      formats = {{L"Ordner", CRadioDef::eKindFolder}};
    else
      formats = {{L"ShoutCast (MP3)", CRadioDef::eKindMP3}, {L"OGG", CRadioDef::eKindOGG}, {L"WMA", CRadioDef::eKindWM}};
    for (const auto& [text, value] : formats) {
      // The box sorts its items, so the value goes to the index it returns.
      const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    }
  }
  // These fields describe a stream, which a folder does not have; StoreValues leaves their values
  // alone for folders.
  if (IsFolder())
    for (UINT id : {IDC_BTN_SCAN, IDC_EDIT_KBIT, IDC_EDIT_URL, IDC_CHECK_DEAD, IDC_CHECK_ID3TAG})
      if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(item, FALSE);
  LoadValues();
  if (HWND title = ::GetDlgItem(m_hWnd, IDC_EDIT_TITLE)) {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(title), TRUE);
    return FALSE;
  }
  return TRUE;
}

// Also runs after a step to a neighbour, so it has to overwrite every field that depends on the
// entry, empty values included.
void CWebRadioStationDlg::LoadValues() {
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_TITLE, m_station.name.c_str());
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_TYPE_COMBO)) {
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == m_station.kind) {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        break;
      }
  }
  // Stays empty for a folder. For a station the working copy itself is converted: 128000 becomes
  // 128, and that is what the field shows.
  std::wstring rate;
  if (!IsFolder()) {
    // A rate in bit/s is kept in kbit/s from now on.
    if (m_station.bitRate > 1000) m_station.bitRate /= 1000;
    rate = std::to_wstring(m_station.bitRate);
  }
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_KBIT, rate.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_URL, sonvera::win32::Utf8ToWide(m_station.address).c_str());
  ::CheckDlgButton(m_hWnd, IDC_CHECK_DEAD, m_station.inactive ? BST_CHECKED : BST_UNCHECKED);
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_WEBSITE, m_station.webPage.c_str());
}

int CWebRadioStationDlg::SelectedFormat() const {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_TYPE_COMBO);
  const LRESULT at = combo != nullptr ? ::SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  // Without a selection, a folder stays a folder and a station counts as MP3.
  if (at == CB_ERR) return IsFolder() ? CRadioDef::eKindFolder : CRadioDef::eKindMP3;
  return static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// Returns false when a folder has no name, after the message and with the focus back in the title
// field. Otherwise the fields are in m_station and the lists have been asked to take them.
bool CWebRadioStationDlg::StoreValues() {
  // Kept to tell below whether the user changed anything.
  const CRadioDef before = m_station;
  m_station.name = ItemText(m_hWnd, IDC_EDIT_TITLE);
  const int format = SelectedFormat();
  if (!IsFolder()) {
    // Kind and format name are set together so that they agree.
    m_station.kind = format;
    m_station.format = FormatName(format);
  }
  if (IsFolder() && m_station.name.empty()) {
    WebradioMessage(kStationNameMissing, MB_OK | MB_ICONEXCLAMATION);
    if (HWND title = ::GetDlgItem(m_hWnd, IDC_EDIT_TITLE)) ::SetFocus(title);
    return false;
  }
  if (!IsFolder()) m_station.bitRate = LeadingNumber(ItemText(m_hWnd, IDC_EDIT_KBIT));
  if (!IsFolder()) {
    m_station.address = sonvera::win32::WideToUtf8(ItemText(m_hWnd, IDC_EDIT_URL));
    m_station.inactive = ::IsDlgButtonChecked(m_hWnd, IDC_CHECK_DEAD) == BST_CHECKED;
  }
  m_station.webPage = ItemText(m_hWnd, IDC_EDIT_WEBSITE);
  m_userModified = m_station.name != before.name || m_station.kind != before.kind ||
                   m_station.address != before.address || m_station.inactive != before.inactive ||
                   m_station.webPage != before.webPage;
  // The result is not checked: for an entry with a null guid there is nothing to replace, and the
  // values stay in m_station.
  StoreIntoStationLists(m_station);
  return true;
}

bool CWebRadioStationDlg::StoreIntoStationLists(const CRadioDef& entry) {
  // The lists find an entry by its guid, so one without it cannot be replaced.
  if (CStationManager::IsNullGuid(entry.guid)) return false;
  // Quietly: a notice would send the views to the root; the caller shows
  // the entry again.
  return CStationManager::GetInstance()->ReplaceEntry(entry, false);
}

void CWebRadioStationDlg::OnOK() {
  // A refused store keeps the dialog open and leaves a running scan alone.
  if (!StoreValues()) return;
  ReleaseScanStream();
  CJorvoDlg::OnOK();
}

// Stores first, so that edits survive the step. When no listener knows a neighbour, the same entry
// stays on show.
void CWebRadioStationDlg::StepToNeighbour(bool next) {
  StoreValues();
  CRadioDef neighbour;
  bool moved = false;
  // Every listener is asked with the same target; if several answer, the last one to fill it wins.
  for (IWebRadioStationDlg* listener : m_listeners)
    if (listener->GetNeighbourStation(next, &neighbour)) moved = true;
  if (!moved) return;
  // The entry as the lists hold it now (the store may have renewed them).
  CRadioDef fresh;
  // Looked up again by guid; the listener's copy serves when the lists do not know it.
  m_station = CStationManager::GetInstance()->FindEntry(neighbour.guid, &fresh) ? fresh : neighbour;
  LoadValues();
}

std::wstring CWebRadioStationDlg::GetScanText() const { return m_scanText; }

void CWebRadioStationDlg::SetScanText(const std::wstring& text) {
  // Kept apart from the control, so the text can be asked for without a window.
  m_scanText = text;
  if (m_hWnd != nullptr) ::SetDlgItemTextW(m_hWnd, IDC_TXT_SCANINFO, text.c_str());
}

// May be called at any time and repeatedly; without a stream it returns at once. The lock is
// recursive because StartScan calls this while holding it.
void CWebRadioStationDlg::ReleaseScanStream() {
  std::lock_guard<std::recursive_mutex> hold(m_scanLock);
  if (m_pScanStream == nullptr) return;
  // Comes first, so that stopping and closing send no more notices to the dialog.
  m_pScanStream->RemoveConsumer(this);
  m_pScanStream->Stop(eCommandPlayer);
  m_pScanStream->Close(eCommandPlayer);
  m_pScanStream->Release();
  m_pScanStream = nullptr;
}

// Ends a scan still running, then opens and plays the address as typed. Failures are reported in
// the scan text at once; success or a later stream error arrives through kMsgScanEnded.
void CWebRadioStationDlg::StartScan() {
  std::unique_lock<std::recursive_mutex> hold(m_scanLock);
  const int format = SelectedFormat();
  SetScanText(L"");
  ReleaseScanStream();
  {
    // Cleared after the old stream is released, so that its last notices cannot pass for results
    // of the new scan.
    std::lock_guard<std::mutex> info(m_infoLock);
    m_received = WebRadioStationInfo{};
    m_receivedInfo = false;
  }
  // Lets the new scan post its end message; the first callback to set the flag again is the one
  // that posts.
  m_scanEndPosted = false;
  // A copy with the type and URL from the fields, so the scan tests what is typed without storing
  // it.
  CRadioDef probe = m_station;
  probe.kind = format;
  probe.format = FormatName(format);
  probe.address = sonvera::win32::WideToUtf8(ItemText(m_hWnd, IDC_EDIT_URL));
  // A folder or any other kind outside the stream formats gives no stream and ends in the format
  // message.
  IWebRadioStream* stream = format >= CRadioDef::eKindWM && format <= CRadioDef::eKindOGG
                                ? CreateWebRadioStream(probe)
                                : nullptr;
  if (stream == nullptr) {
    SetScanText(kScanFormatError);
    return;
  }
  SetScanText(kScanRunning);
  m_pScanStream = stream;
  // Registered before Open, so that notices sent while the stream opens are not missed.
  stream->AddConsumer(this);
  stream->AddRef();  // held while it opens, outside the lock
  // Callbacks and a release can take the lock while Open and Play are busy. If the scan is
  // released meanwhile, the extra reference keeps the stream valid until this method is done with
  // it.
  hold.unlock();
  // Zero means success for Open and for Play.
  if (stream->Open(eCommandPlayer, probe.address) != 0) {
    SetScanText(kScanOpenError);
    stream->Release();
    ReleaseScanStream();
    return;
  }
  if (stream->Play(eCommandPlayer) != 0) {
    SetScanText(kScanStartError);
    stream->Release();
    ReleaseScanStream();
    return;
  }
  // Drops the extra reference; m_pScanStream keeps the stream playing until the scan ends.
  stream->Release();
}

void CWebRadioStationDlg::OnNewStationInfo(const WebRadioStationInfo& info) {
  // A lock of its own, so storing the information does not wait for a release that holds
  // m_scanLock. A later notice replaces an earlier one.
  std::lock_guard<std::mutex> hold(m_infoLock);
  m_received = info;
  m_receivedInfo = true;
}

void CWebRadioStationDlg::OnSamplesReceived(int, const BYTE*, DWORD) {
  // Does not wait for the lock: ReleaseScanStream holds it while stopping the stream, and a
  // callback blocked here could hold up that stop. A missed turn is made up by the next samples.
  std::unique_lock<std::recursive_mutex> hold(m_scanLock, std::try_to_lock);
  if (!hold.owns_lock() || m_pScanStream == nullptr) return;
  // Samples while playing prove that the station can be received. The exchange comes last, so the
  // flag is set when the stream really plays, and it returns the old value, so one callback posts.
  // Posting leaves the release and the controls to the window's thread.
  if (m_pScanStream->GetStatus(eCommandPlayer) == eWebRadioPlaying && !m_scanEndPosted.exchange(true))
    ::PostMessageW(m_hWnd, kMsgScanEnded, 1, 0);
}

void CWebRadioStationDlg::OnStatusChanged(int status, int mode) {
  // Shares the flag with the samples, so whichever comes first decides the scan; 0 in wParam
  // stands for failure.
  if (mode == eCommandPlayer && status == eWebRadioError && !m_scanEndPosted.exchange(true))
    ::PostMessageW(m_hWnd, kMsgScanEnded, 0, 0);
}

void CWebRadioStationDlg::EndScan(bool success) {
  // The stream has done its work in either case and is released before the result is shown.
  ReleaseScanStream();
  if (!success) {
    SetScanText(kScanFailed);
    return;
  }
  SetScanText(kScanSucceeded);
  WebRadioStationInfo info;
  {
    std::lock_guard<std::mutex> hold(m_infoLock);
    // Copied under the lock; the controls are set after it is released.
    if (m_receivedInfo) info = m_received;
  }
  // Goes into the field, not into m_station; it is kept when the user confirms or steps on.
  if (!info.text1.empty()) ::SetDlgItemTextW(m_hWnd, IDC_EDIT_TITLE, info.text1.c_str());
  if (info.bitRate > 0) {
    // Brought to kbit/s as in LoadValues: 128000 shows as 128.
    const int rate = info.bitRate > 1000 ? info.bitRate / 1000 : info.bitRate;
    ::SetDlgItemTextW(m_hWnd, IDC_EDIT_KBIT, std::to_wstring(rate).c_str());
  }
}

BOOL CWebRadioStationDlg::PreTranslateMessage(MSG* message) {
  // Acts on the release of Page Up or Page Down, so a key held down steps once instead of with
  // every repeat.
  if (message->message == WM_KEYUP && (message->wParam == VK_PRIOR || message->wParam == VK_NEXT) &&
      (message->hwnd == m_hWnd || ::IsChild(m_hWnd, message->hwnd))) {
    StepToNeighbour(message->wParam == VK_NEXT);
    return TRUE;
  }
  return CJorvoDlg::PreTranslateMessage(message);
}

BOOL CWebRadioStationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_OK:
        OnOK();
        return TRUE;
      case IDC_BTN_CANCEL:
        // Released while the window still exists, before the base ends the dialog.
        ReleaseScanStream();
        OnCancel();
        return TRUE;
      case IDC_BTN_SCAN:
        StartScan();
        return TRUE;
      case IDC_BTN_GENRE_ALL:
        m_applyGenreToAll = true;
        return TRUE;
      case IDC_BTN_PREV_STATION:
      case IDC_BTN_NEXT_STATION:
        StepToNeighbour(LOWORD(wParam) == IDC_BTN_NEXT_STATION);
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CWebRadioStationDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgScanEnded) {
    EndScan(wParam != 0);
    return 0;
  }
  // Covers every way the window can be closed, and does so while its handle is still valid for
  // posted messages.
  if (message == WM_DESTROY) ReleaseScanStream();
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

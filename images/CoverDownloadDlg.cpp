/*
 * Shows a modal dialog that looks up a cover on the internet for one audio record and lets the
 * user accept it, skip to the next title or cancel. The constructor creates a reference-counted
 * downloader, and the dialog's initialisation starts it on a detached thread. The downloader's
 * status calls are posted to the window as messages, so the controls change on the dialog's own
 * thread. Accepting a cover stores nothing here: the picture's path and the choice to write it
 * into the audio file stay in members, and the dialog result says which button ended it.
 */
#include "images/CoverDownloadDlg.h"

#include <pthread.h>

#include <atomic>
#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsLibrary.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

const wchar_t kSearching[] = L"Cover suchen...";
const wchar_t kLoading[] = L"Cover laden...";
const wchar_t kNoCover[] = L"Kein Cover verfügbar.";
const wchar_t kNeedsInternet[] = L"Für diese Funktion wird eine Internetverbindung benötigt.";
const wchar_t kOnlyThisTitle[] =
    L"Beim Klick auf \"Cover speichern\" wird das Cover nur diesem Titel hinzugefügt. Falls Sie beabsichtigt haben, "
    L"dieses Cover allen Titeln eines Albums zuzuweisen, ergänzen Sie dann den Albumnamen für alle diese Titel.";
const wchar_t kCannotLookUp[] =
    L"Bei diesem Titel kann kein Cover ermittelt werden, weil es nicht genug Metadaten gibt oder dieser Titel für "
    L"diese Aktion nicht geeignet ist.\n\nUm einen Cover suchen zu können, muss der Titel mindestens einen "
    L"Künstlernamen und entweder ein Album oder einen Titelnamen haben.";

// The skin draws its caption banner over the top of the client area.
constexpr short kTop = 14;
constexpr UINT_PTR kActivityTimer = 0x7230;

// Positions are dialog units. The height is 14 + 190 = 204, and the button row runs from 186 to
// 200, so a new row needs a larger height. The window that shows the picture is not in the
// template; OnInitDialog makes it inside the black frame.
std::vector<BYTE> DownloadDialogTemplate() {
  using D = CCoverDownloadDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 280;
  d.cy = kTop + 190;
  d.title = L"Cover downloaden";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::Control(L"", D::IDC_GRP_COVER, L"Static", SS_BLACKFRAME, 7, kTop + 6, 142, 142));
  d.items.push_back(res::LText(L"Album:", D::IDC_TXT_ALBUM, 158, kTop + 8, 115, 10));
  d.items.push_back(res::LText(L"", D::IDC_TXT_ALBUM_VALUE, 158, kTop + 20, 115, 20));
  d.items.push_back(res::LText(L"Künstler:", D::IDC_TXT_ARTIST, 158, kTop + 46, 115, 10));
  d.items.push_back(res::LText(L"", D::IDC_TXT_ARTIST_VALUE, 158, kTop + 58, 115, 20));
  d.items.push_back(res::LText(L"Release:", D::IDC_TXT_DATE, 158, kTop + 84, 115, 10));
  d.items.push_back(res::LText(L"", D::IDC_TXT_DATE_VALUE, 158, kTop + 96, 115, 10));
  d.items.push_back(res::LText(L"", D::IDC_TXT_PROGRESS, 158, kTop + 122, 115, 10));
  d.items.push_back(res::LText(L"", D::IDC_ACTIVITY, 158, kTop + 136, 40, 10));
  d.items.push_back(res::AutoCheckBox(L"In die Audiodatei(en)", D::IDC_CHK_SAVE_IN_FILE, 7, kTop + 156, 140, 10,
                                      WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"Cover speichern", IDOK, 140, kTop + 172, 70, 14, WS_TABSTOP));
  // Has the same rectangle as "Cover speichern", so only one of the two may be visible at a time.
  // OnInitDialog hides this one, and ShowStatus swaps them when no cover was found in a multiple
  // selection.
  d.items.push_back(res::PushButton(L"Weiter", D::IDC_BTN_COVER_NEXT, 140, kTop + 172, 70, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 215, kTop + 172, 58, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

// Called from each constructor, but the once flag lets only the first call build and register the
// template, even when dialogs are made on different threads.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCoverDownloadDlg::IDD), 0,
                                     DownloadDialogTemplate());
  });
}

int DefaultTell(CWnd* owner, const std::wstring& text, UINT flags) {
  const std::wstring caption = static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText());
  return ::MessageBoxW(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text.c_str(), caption.c_str(), flags);
}

// Never null: SetTeller puts DefaultTell in place of a null pointer, so Tell can call what it
// loads without a check.
std::atomic<CCoverDownloadDlg::Teller> g_teller{&DefaultTell};

// Only paths with a drive letter can answer true. For "D:\Music\a.mp3" the root "D:\" is asked; a
// network path such as "\\server\share" has no colon at index 1 and counts as not on a CD.
bool OnCdDrive(const CFileInfo& record) {
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
  if (path.size() < 2 || path[1] != L':') return false;
  const wchar_t root[4] = {path[0], L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_CDROM;
}

// Like the two helpers below, does nothing when the dialog has no control with this id, so callers
// need no check of their own.
void SetItemText(HWND dialog, UINT id, const std::wstring& text) {
  if (HWND item = ::GetDlgItem(dialog, static_cast<int>(id))) ::SetWindowTextW(item, text.c_str());
}

void ShowItem(HWND dialog, UINT id, bool show) {
  if (HWND item = ::GetDlgItem(dialog, static_cast<int>(id))) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void Enable(HWND dialog, UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(dialog, static_cast<int>(id))) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// The thread "CoverDownload": it holds its own reference, so a lookup the
// dialog gave up ends on its own and deletes its picture then.
void RunLookup(CCoverDownloader* downloader) {
  // Linux limits a thread name to 15 characters and a terminator; this one has 13. A longer name
  // would be refused and the thread would keep its old one.
  pthread_setname_np(pthread_self(), "CoverDownload");
  downloader->Run();
  // Gives back the reference OnInitDialog took for this thread. The downloader may be deleted
  // here, so nothing may use it afterwards.
  downloader->Release();
}

}  // namespace

// An artist is required, plus a title or an album: artist and title pass without an album, while
// title and album without an artist do not. Regions, folders, files on a CD drive and media other
// than audio are refused whatever their tags hold. The message appears only when `tell` is set.
bool CanLookUpCover(const CFileInfo& record, bool tell, CWnd* owner) {
  const bool can = !record.IsRegion() && !record.IsFolder() && !OnCdDrive(record) &&
                   record.GetMediaClass() == CFileInfo::eMediaAudio && !record.GetArtist().IsEmpty() &&
                   (!record.GetTitle().IsEmpty() || !record.GetAlbum().IsEmpty());
  if (!can && tell) CCoverDownloadDlg::Tell(owner, kCannotLookUp, MB_OK | MB_ICONERROR);
  return can;
}

// Returns the previous teller so that the caller can put it back later; null restores the message
// box.
CCoverDownloadDlg::Teller CCoverDownloadDlg::SetTeller(Teller teller) {
  return g_teller.exchange(teller != nullptr ? teller : &DefaultTell);
}

int CCoverDownloadDlg::Tell(CWnd* owner, const std::wstring& text, UINT flags) {
  return g_teller.load()(owner, text, flags);
}

CCoverDownloadDlg::CCoverDownloadDlg(const CFileInfo& record, bool multipleSelection, CWnd* parent)
    : COVJorvoDialog(IDD, parent),
      m_record(record),
      m_bMultiple(multipleSelection),
      m_pDownloader(new CCoverDownloader(record)),
      m_cover(nullptr, false) {
  // The base class has only been given the template's id so far; the template itself must be
  // registered before the dialog window is created.
  RegisterTemplate();
  m_pDownloader->AddListener(this);
}

CCoverDownloadDlg::~CCoverDownloadDlg() {
  // The thread keeps its own reference; after this no call reaches the
  // dialog.
  m_pDownloader->RemoveListener(this);
  // Must come before Release: when the lookup thread has already ended, Release may drop the last
  // reference and delete the downloader.
  m_pDownloader->Cancel();
  m_pDownloader->Release();
}

// Decides whether the "In die Audiodatei(en)" box can be used at all: it governs the initial tick,
// the enabling in ShowStatus and whether OnOK keeps the choice.
bool CCoverDownloadDlg::IsMp3OrMp4() const {
  const UINT type = m_record.GetFileType();
  return !m_record.IsRegion() && (type == CFileInfo::eTypeMp3 || type == CFileInfo::eTypeAac);
}

// Makes the controls known to the skin layout by name. IDC_COVER is the one id here that the
// template does not create.
void CCoverDownloadDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_BTN_COVER_NEXT", IDC_BTN_COVER_NEXT, nullptr, this);
  RegisterControl(L"IDC_CHK_SAVE_IN_FILE", IDC_CHK_SAVE_IN_FILE, nullptr, this);
  RegisterControl(L"IDC_COVER", IDC_COVER, nullptr, this);
  RegisterControl(L"IDC_TXT_ALBUM", IDC_TXT_ALBUM, nullptr, this);
  RegisterControl(L"IDC_TXT_ARTIST", IDC_TXT_ARTIST, nullptr, this);
  RegisterControl(L"IDC_TXT_DATE", IDC_TXT_DATE, nullptr, this);
  RegisterControl(L"IDC_TXT_ALBUM_VALUE", IDC_TXT_ALBUM_VALUE, nullptr, this);
  RegisterControl(L"IDC_TXT_ARTIST_VALUE", IDC_TXT_ARTIST_VALUE, nullptr, this);
  RegisterControl(L"IDC_TXT_DATE_VALUE", IDC_TXT_DATE_VALUE, nullptr, this);
  RegisterControl(L"IDC_TXT_PROGRESS", IDC_TXT_PROGRESS, nullptr, this);
  RegisterControl(L"IDC_ACTIVITY", IDC_ACTIVITY, nullptr, this);
  RegisterControl(L"IDC_GRP_COVER", IDC_GRP_COVER, nullptr, this);
}

BOOL CCoverDownloadDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  ++g_crmCOVER_Download_Open;
  HWND hwnd = GetSafeHwnd();
  ShowItem(hwnd, IDC_BTN_COVER_NEXT, false);
  SetItemText(hwnd, IDC_TXT_ALBUM_VALUE, static_cast<const wchar_t*>(m_record.GetAlbum()));
  SetItemText(hwnd, IDC_TXT_ARTIST_VALUE, static_cast<const wchar_t*>(m_record.GetArtist()));
  SetItemText(hwnd, IDC_TXT_DATE_VALUE,
          m_record.HasCompleteDate() ? std::to_wstring(m_record.GetYear()) : std::wstring());
  // The box starts with the choice saved by the last accepted MP3 or MP4 cover. For other types it
  // starts unticked and is never enabled.
  if (HWND box = ::GetDlgItem(hwnd, IDC_CHK_SAVE_IN_FILE))
    ::SendMessageW(box, BM_SETCHECK, IsMp3OrMp4() && g_regCoverDownload_SaveInFile != 0 ? BST_CHECKED : BST_UNCHECKED,
                   0);
  // Nothing can be saved yet: this box and "Cover speichern" stay disabled until ShowStatus
  // handles eDone.
  Enable(hwnd, IDC_CHK_SAVE_IN_FILE, false);
  Enable(hwnd, IDOK, false);
  ShowActivity(false);
  SetItemText(hwnd, IDC_TXT_PROGRESS, L"");
  // The picture inside the frame.
  RECT frame{};
  if (HWND group = ::GetDlgItem(hwnd, IDC_GRP_COVER)) {
    ::GetWindowRect(group, &frame);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&frame), 2);
  }
  // The frame was mapped from screen to client coordinates above, as child windows are placed in
  // those. The inset of 2 pixels on each side keeps the black border visible: a frame from 10 to
  // 200 gives a picture from 12 to 198.
  m_cover.Make(this, IDC_COVER, RECT{frame.left + 2, frame.top + 2, frame.right - 2, frame.bottom - 2});
  // Above the frame, which is the template's own control.
  ::SetWindowPos(m_cover.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_cover.ShowWindow(SW_HIDE);
  // The flag keeps the lookup to one thread per dialog object, even if the window is initialised
  // again.
  if (!m_bStarted) {
    m_bStarted = true;
    // Taken before the thread starts, not inside it: otherwise a dialog closed at once could
    // release the last reference before the thread got to run.
    m_pDownloader->AddRef();
    std::thread(RunLookup, m_pDownloader).detach();
  }
  // The disabled controls cannot hold the focus: "Abbrechen" has it.
  if (HWND cancel = ::GetDlgItem(hwnd, IDCANCEL)) {
    ::SetFocus(cancel);
    // FALSE tells Windows that the focus is already set; with TRUE it would move it to the default
    // control.
    return FALSE;
  }
  return TRUE;
}

// Posts instead of touching the controls, so the lookup thread neither waits for the dialog nor
// for a message box that ShowStatus opens. Without a window the status is dropped.
void CCoverDownloadDlg::OnStatus(int status) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd != nullptr) ::PostMessageW(hwnd, WM_COVER_STATUS, static_cast<WPARAM>(status), 0);
}

// Only keeps the path and posts nothing. It must be set before the eDone status is handled,
// because ShowStatus loads the picture from it and OnOK refuses to close while it is empty.
void CCoverDownloadDlg::OnCoverFile(const std::wstring& path) { m_coverPath = path; }

void CCoverDownloadDlg::OnShopURL(const std::wstring& url) { m_shopUrl = url; }

void CCoverDownloadDlg::ShowActivity(bool show) {
  HWND hwnd = GetSafeHwnd();
  ShowItem(hwnd, IDC_ACTIVITY, show);
  if (show) {
    // WindowProc advances the step before it draws, so the first tick after 250 ms shows two dots,
    // the next three, and the one at 750 ms a single dot.
    m_nActivityStep = 0;
    ::SetTimer(hwnd, kActivityTimer, 250, nullptr);
  } else {
    ::KillTimer(hwnd, kActivityTimer);
  }
}

// Doubles the label's height to make room for a second line and centres it vertically on the cover
// frame; left edge and width stay. A label 16 high and a frame from 20 to 250 give height 32 and
// top 135 - 16 = 119. The current height is the base, so another call would double it again.
void CCoverDownloadDlg::CentreStatusText() {
  HWND hwnd = GetSafeHwnd();
  HWND text = ::GetDlgItem(hwnd, IDC_TXT_PROGRESS);
  HWND group = ::GetDlgItem(hwnd, IDC_GRP_COVER);
  if (text == nullptr || group == nullptr) return;
  RECT t{}, g{};
  ::GetWindowRect(text, &t);
  ::GetWindowRect(group, &g);
  ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&t), 2);
  ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&g), 2);
  const int height = (t.bottom - t.top) * 2;
  const int top = (g.top + g.bottom) / 2 - height / 2;
  ::MoveWindow(text, t.left, top, t.right - t.left, height, TRUE);
}

// Runs on the dialog's thread, through the posted WM_COVER_STATUS. Unknown status values change no
// control.
void CCoverDownloadDlg::ShowStatus(int status) {
  HWND hwnd = GetSafeHwnd();
  m_nShownStatus = status;
  switch (status) {
    case CCoverDownloader::eSearching:
      SetItemText(hwnd, IDC_TXT_PROGRESS, kSearching);
      ShowActivity(true);
      break;
    // The activity dots started by eSearching keep running; only the text changes.
    case CCoverDownloader::eLoading: SetItemText(hwnd, IDC_TXT_PROGRESS, kLoading); break;
    case CCoverDownloader::eDone: {
      SetItemText(hwnd, IDC_TXT_PROGRESS, L"");
      ShowItem(hwnd, IDC_TXT_PROGRESS, false);
      // Has to precede the SetFocus below, since a disabled window cannot take the focus.
      Enable(hwnd, IDOK, true);
      if (IsMp3OrMp4()) Enable(hwnd, IDC_CHK_SAVE_IN_FILE, true);
      // The keys go to "Cover speichern" now.
      if (HWND ok = ::GetDlgItem(hwnd, IDOK)) ::SetFocus(ok);
      ShowActivity(false);
      ++g_crmCOVER_Download_Found;
      m_cover.ShowWindow(SW_SHOW);
      // When the path is empty or the picture cannot be read, the cover window stays without a tag
      // picture, but the dialog carries on.
      if (!m_coverPath.empty() && m_picture.SetFromFile(m_coverPath.c_str()) && m_cover.SetTagPicture(m_picture)) {
        m_cover.ShowTag(true);
        m_cover.Invalidate(FALSE);
      }
      // Warns only when the cover would go into the file and no album links it to other titles: an
      // MP3 without an album and with the box ticked. The enabled check leaves out types whose box
      // was never enabled.
      HWND box = ::GetDlgItem(hwnd, IDC_CHK_SAVE_IN_FILE);
      if (box != nullptr && ::IsWindowEnabled(box) && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED &&
          m_record.GetAlbum().IsEmpty())
        Tell(this, kOnlyThisTitle, MB_OK | MB_ICONWARNING);
      break;
    }
    case CCoverDownloader::eNoCover:
      SetItemText(hwnd, IDC_TXT_PROGRESS, kNoCover);
      CentreStatusText();
      ShowActivity(false);
      // With more titles to come, "Weiter" takes the place of "Cover speichern". For a single
      // title the save button stays visible but disabled, which leaves only "Abbrechen".
      if (m_bMultiple) {
        ShowItem(hwnd, IDOK, false);
        ShowItem(hwnd, IDC_BTN_COVER_NEXT, true);
        if (HWND next = ::GetDlgItem(hwnd, IDC_BTN_COVER_NEXT)) ::SetFocus(next);
      }
      break;
    case CCoverDownloader::eOffline:
      SetItemText(hwnd, IDC_TXT_PROGRESS, kNoCover);
      // Stopped before the message box, whose own message loop would otherwise keep the timer and
      // the dots going behind it.
      ShowActivity(false);
      Tell(this, kNeedsInternet, MB_OK | MB_ICONINFORMATION);
      break;
    default: break;
  }
}

// Reached by a click and by the Return key. Without a cover path the dialog simply stays open.
void CCoverDownloadDlg::OnOK() {
  if (m_coverPath.empty()) return;
  m_bSaveInFile = false;
  if (IsMp3OrMp4()) {
    HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_CHK_SAVE_IN_FILE);
    const bool ticked = box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // Written only for MP3 and MP4, so accepting a cover for another type leaves the remembered
    // choice and both save counters as they were.
    g_regCoverDownload_SaveInFile = ticked ? 1 : 0;
    m_bSaveInFile = ticked;
    if (ticked)
      ++g_crmCOVER_Download_Save_File;
    else
      ++g_crmCOVER_Download_Save_Cache;
  }
  EndDialog(IDOK);
}

void CCoverDownloadDlg::OnNext() {
  ++g_crmCOVER_Download_SkipAlbum;
  // The button's own id as the result lets the caller tell skipping from saving (IDOK) and
  // cancelling (IDCANCEL).
  EndDialog(IDC_BTN_COVER_NEXT);
}

// Notifications of these two buttons other than clicks are swallowed too, so the base class never
// sees them. IDCANCEL is not handled here and goes to the base class.
BOOL CCoverDownloadDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      if (HIWORD(wParam) == BN_CLICKED) OnOK();
      return TRUE;
    case IDC_BTN_COVER_NEXT:
      if (HIWORD(wParam) == BN_CLICKED) OnNext();
      return TRUE;
    default: return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

BOOL CCoverDownloadDlg::PreTranslateMessage(MSG* msg) {
  // The skinned button with the focus asks for every key: Escape still
  // closes the window.
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE &&
      (msg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), msg->hwnd))) {
    // Sent as a button click, so Escape takes the same way as pressing "Abbrechen".
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
  // Return presses the focused button ("Abbrechen", "Weiter"), else
  // "Cover speichern" while it can be pressed.
  if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      (msg->hwnd == GetSafeHwnd() || ::IsChild(GetSafeHwnd(), msg->hwnd))) {
    const HWND focus = ::GetFocus();
    for (UINT id : {static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_BTN_COVER_NEXT)}) {
      if (focus != nullptr && focus == ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) {
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        return TRUE;
      }
    }
    HWND ok = ::GetDlgItem(GetSafeHwnd(), IDOK);
    // OnOK is called directly here, past the button, so its state has to be checked first: it is
    // disabled until a cover is found and hidden once "Weiter" replaces it.
    if (ok != nullptr && ::IsWindowEnabled(ok) && (::GetWindowLongW(ok, GWL_STYLE) & WS_VISIBLE) != 0) OnOK();
    // Return is consumed even when nothing was pressed, so the default handling cannot close the
    // dialog during a search.
    return TRUE;
  }
  return COVJorvoDialog::PreTranslateMessage(msg);
}

LRESULT CCoverDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COVER_STATUS) {
    ShowStatus(static_cast<int>(wParam));
    return 0;
  }
  // The id is compared so that other timers of the window still reach the base class.
  if (message == WM_TIMER && wParam == kActivityTimer) {
    static const wchar_t* const kSteps[] = {L"\u25CF", L"\u25CF \u25CF", L"\u25CF \u25CF \u25CF"};
    m_nActivityStep = (m_nActivityStep + 1) % 3;
    SetItemText(GetSafeHwnd(), IDC_ACTIVITY, kSteps[m_nActivityStep]);
    return 0;
  }
  // Covers a dialog closed while the search still runs, when ShowActivity(false) was not reached.
  // The message then goes on to the base class.
  if (message == WM_DESTROY) ::KillTimer(GetSafeHwnd(), kActivityTimer);
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

/*
 * Carries out the main window's commands for web radio stations and timer recordings. Run maps a
 * command id to an action on one of two list views, which are looked up anew for each action, so a
 * view that is closed in between is noticed. Station actions take the focused or selected rows and
 * pass their definitions to the player, the station manager, the sender or the browser; timer
 * actions go to the job list. File choice, station search and page opening run through replaceable
 * functions shared by all instances. Usage counters are raised along the way, some only after a
 * reported success.
 */
#include "mainwindow/MainWindowWebradio.h"

#include <atomic>
#include <cwctype>
#include <vector>

#include "config/CRMCounterTable.h"
#include "conversion/JobList.h"
#include "conversion/dialogs/JobListBox.h"
#include "foundation/URLEncode.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "media/FileInfo.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/user/Messages.h"
#include "online/transfer/WebSettings.h"
#include "webradio/StationManager.h"
#include "webradio/StationSending.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"
#include "webradio/ui/WebRadioSearchDialog.h"

const wchar_t* const kWebradioFeatureNotAvailable = L"Diese Funktion ist in dieser Version nicht verf\u00fcgbar.";

namespace {

// These ids are handed to the view lookup. The station list's id is also the control id that
// OnListNotify expects and the playlist id it activates.
constexpr int kStationList = 2962;
constexpr int kJobList = 2961;

const wchar_t* const kOvrGone = L"Diese Funktion ist in der aktuellen Version nicht mehr verf\u00fcgbar!";
const wchar_t* const kDeleteGlobal =
    L"L\u00f6schen von Radiostationen\n\nHinweis: Wenn Sie die Station(en) aus der globalen Liste l\u00f6schen, so "
    L"sind diese f\u00fcr alle Benutzer des Rechners nicht mehr verf\u00fcgbar.\nUm eine eigene Zusammenstellung von "
    L"Sendern zu erhalten nutzen Sie den Ordner 'Meine Radiosender'. \n\nM\u00f6chten Sie wirklich die markierte(n) "
    L"Radiostation(en) l\u00f6schen?";
const wchar_t* const kDeleteOwn =
    L"L\u00f6schen von Radiostationen\n\nM\u00f6chten Sie wirklich die markierte(n) Radiostation(en) l\u00f6schen?";
const wchar_t* const kForeignPages =
    L"F\u00fcr den Inhalt der verlinkten Internetseiten aller Radiosender ist nicht die Orvel AG, sondern sind die "
    L"Verfasser der jeweiligen Seiten verantwortlich.";
const wchar_t* const kNoWebPage =
    L"Es ist keine WWW-Seite f\u00fcr den Sender '%s' vorhanden.\nBitte geben Sie den entsprechenden Link in der "
    L"Eigenschaftenseite der Station an.";
const wchar_t* const kNoWebAddress =
    L"Die WWW-Seite des Senders '%s' ist keine Internetadresse (http oder https) und wird nicht ge\u00f6ffnet.";
const wchar_t* const kStationFileFilter =
    L"Orvel Station-Dateien (*.msf)|*.msf|XML-Dateien (*.xml)|*.xml||Alle Dateien (*.*)|*.*||";
const wchar_t* const kStationFileFilter2 = L"Orvel Senderdateien (*.msf)|*.msf||Alle Dateien (*.*)|*.*||";
const wchar_t* const kNoStationToSend = L"Es wurde keine Station zum Upload ausgew\u00e4hlt!";
const wchar_t* const kStationNotSent = L"Die Station konnte nicht gesendet werden!";
const wchar_t* const kStationSent = L"Die Station wurde erfolgreich gesendet!";
const wchar_t* const kStationListUnreadable = L"Die Senderliste konnte nicht gelesen werden.";
const wchar_t* const kStationListUnwritable = L"Die Senderliste konnte nicht gespeichert werden.";

bool DialogChooser(bool open, const wchar_t* defaultExtension, const wchar_t* filter, const std::wstring& initial,
                   CWnd* parent, std::wstring& chosen) {
  CFileDialog dialog(open ? TRUE : FALSE, defaultExtension, initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     filter, parent);
  // A cancelled dialog leaves `chosen` untouched.
  if (dialog.DoModal() != IDOK) return false;
  chosen = static_cast<LPCWSTR>(dialog.GetPathName());
  return !chosen.empty();
}

bool BrowserOpener(const wchar_t* address) { return OvOSAL::OpenWebAddress(address); }

// The return value and `found` answer different questions: false means cancelled, while true with
// `found` false means confirmed without a station. `station` is written only when one was found.
bool DialogSearch(CWnd* parent, GUID& station, bool& found) {
  CWebRadioSearchDialog dialog(parent);
  if (dialog.DoModal() != IDOK) return false;
  found = dialog.HasFoundStation();
  if (found) station = dialog.GetFoundStation().guid;
  return true;
}

// Atomic, so a replacement can be set while another thread reads the pointer. The setters put the
// default back for null, which lets callers use the loaded pointer without a check.
std::atomic<CMainWindowWebradio::FileChooser> g_chooser{&DialogChooser};
std::atomic<CMainWindowWebradio::StationSearch> g_search{&DialogSearch};
std::atomic<CMainWindowWebradio::WebOpener> g_opener{&BrowserOpener};

bool EndsWithNoCase(const std::wstring& text, const wchar_t* suffix) {
  const std::wstring tail(suffix);
  // Needed before the loop, because the unsigned subtraction there would wrap for a text shorter
  // than the suffix. "List.MSF" matches ".msf", "msf" does not.
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::towlower(text[text.size() - tail.size() + i]) != std::towlower(tail[i])) return false;
  return true;
}

// No row and a folder row are both refused, so callers can use the row's definition after this
// check alone.
bool IsStation(CWebRadioExplorerListboxItem* row) { return row != nullptr && !row->IsFolder(); }

// A station's record played in deck 0, the player's playlist let go first.
bool PlayStation(const CRadioDef& station) {
  CJorvoMain* main = CJorvoMain::GetInstance();
  CFileInfo* record = new CFileInfo();
  // The record is reference counted; this reference is held across the calls below and dropped at
  // the end whether or not the record could be built.
  record->AddRef();
  const bool built = BuildStationRecord(station, *record);
  // The player's playlist is let go only once the record is built, so a station that cannot be
  // built leaves it alone. The result tells whether the record was built, not whether sound
  // started.
  if (built) {
    if (IJorvoPlayback* playback = main->GetPlayback()) playback->SetPlayerPlaylist(nullptr);
    main->PlayFile(0, *record, TRUE, FALSE, 0, 0);
  }
  record->Release();
  return built;
}

}  // namespace

void CMainWindowWebradio::SetFileChooser(FileChooser chooser) { g_chooser = chooser != nullptr ? chooser : &DialogChooser; }
void CMainWindowWebradio::SetWebOpener(WebOpener opener) { g_opener = opener != nullptr ? opener : &BrowserOpener; }
void CMainWindowWebradio::SetStationSearch(StationSearch search) {
  g_search = search != nullptr ? search : &DialogSearch;
}

void CMainWindowWebradio::SearchStation() {
  GUID station{};
  bool found = false;
  if (!g_search.load()(m_pWindow, station, found)) return;
  // Every confirmed search counts, even one that found nothing.
  ++g_crmWEBRADIO_Search;
  if (!found) return;
  if (CWebRadioExplorerListbox* list = Stations()) {
    // The focus moves only if the list could select the station; otherwise it stays where it was.
    if (list->SelectStation(station))
      if (HWND view = list->GetViewHwnd()) ::SetFocus(view);
  }
}

// The window becomes the parent of the dialogs and is kept as a plain pointer, so it must outlive
// this object.
CMainWindowWebradio::CMainWindowWebradio(CWnd* window, ViewLookup views) : m_pWindow(window), m_views(std::move(views)) {}

// Null when the lookup is unset, the view is missing or of another type, or its window does not
// exist. Callers need just one null check before using the list.
CWebRadioExplorerListbox* CMainWindowWebradio::Stations() {
  auto* list = dynamic_cast<CWebRadioExplorerListbox*>(m_views ? m_views(kStationList) : nullptr);
  return list != nullptr && list->GetSafeHwnd() != nullptr ? list : nullptr;
}

CJobListBox* CMainWindowWebradio::Jobs() {
  auto* list = dynamic_cast<CJobListBox*>(m_views ? m_views(kJobList) : nullptr);
  return list != nullptr && list->GetSafeHwnd() != nullptr ? list : nullptr;
}

// True means that the command belongs here, not that it succeeded: a missing list or a cancelled
// dialog still gives true. False is returned only for an id not listed.
bool CMainWindowWebradio::Run(UINT command) {
  switch (command) {
    case kCmdTimerDelete:
    case kCmdTimerDeleteButton:
      // With a job list present the counter rises whatever the selection was, since the job list's
      // result is not asked for here.
      if (CJobListBox* jobs = Jobs()) {
        jobs->DeleteSelectedJobs();
        ++g_crmWEBRADIO_TimerDelete;
      }
      return true;
    // Opens the same editor as the properties command below, but without counting it.
    case kCmdTimerEdit:
      if (CJobListBox* jobs = Jobs()) jobs->EditSelectedJob();
      return true;
    case kCmdTimerProperties:
      if (CJobListBox* jobs = Jobs()) {
        jobs->EditSelectedJob();
        ++g_crmWEBRADIO_TimerProperties;
      }
      return true;
    case kCmdTimerStart:
      if (CJobListBox* jobs = Jobs()) {
        jobs->StartSelectedJob();
        ++g_crmWEBRADIO_TimerStart;
      }
      return true;
    case kCmdTimerStop:
      if (CJobListBox* jobs = Jobs()) {
        jobs->StopSelectedJob();
        ++g_crmWEBRADIO_TimerStop;
      }
      return true;
    case kCmdTimerLog:
      if (CJobListBox* jobs = Jobs()) jobs->ShowSelectedJobLog();
      return true;
    case kCmdNewWebradioTimer:
    case kCmdNewTimerRecording:
      NewTimerRecording();
      return true;
    case kCmdFindJobStation:
      // The flag chooses between showing the job's station in the list (false) and playing it
      // (true).
      JobStation(false);
      return true;
    case kCmdListenJobStation:
      JobStation(true);
      return true;
    case kCmdListenStop:
      CJorvoMain::GetInstance()->StopPlayingSetups();
      return true;
    case kCmdSendStation:
      SendStation();
      return true;
    case kCmdStationSearch:
      SearchStation();
      return true;
    case kCmdStationProperties:
      if (CWebRadioExplorerListbox* list = Stations()) {
        // The station commands count only when the list reports that the action was carried out.
        if (list->ShowProperties()) ++g_crmWEBRADIO_StationEdit;
      }
      return true;
    case kCmdNewStation:
      if (CWebRadioExplorerListbox* list = Stations()) {
        if (list->NewStation()) ++g_crmWEBRADIO_StationNew;
      }
      return true;
    // Without a station list the filter command stays silent, while the options command shows its
    // message in either case.
    case kCmdStationFilter:
    case kCmdWebradioOptions:
      // The station service and the filter and option dialogs are not part
      // of this program yet.
      if (Stations() != nullptr || command == kCmdWebradioOptions)
        WebradioMessage(kWebradioFeatureNotAvailable, MB_OK | MB_ICONINFORMATION);
      return true;
    case kCmdExportOvr:
    case kCmdImportOvr:
      WebradioMessage(kOvrGone, 0x20000000);
      return true;
    case kCmdAddToFavourites:
      if (CWebRadioExplorerListbox* list = Stations()) {
        if (list->AddToFavourites()) ++g_crmWEBRADIO_StationAddToFavorite;
      }
      return true;
    case kCmdDeleteStations:
      DeleteStations();
      return true;
    case kCmdNewStationFolder:
      if (CWebRadioExplorerListbox* list = Stations()) {
        if (list->NewFolder()) ++g_crmWEBRADIO_FolderNew;
      }
      return true;
    // These three ask for a file first; the command id is passed on because it decides the
    // dialog's mode and what happens to the chosen file.
    case kCmdAddStationList:
    case kCmdLoadStationList:
    case kCmdSaveStationListAs:
      StationListFile(command);
      return true;
    case kCmdSaveStationList: {
      CStationManager* manager = CStationManager::GetInstance();
      // Writes back to the path the list already has, without asking. The counter below rises even
      // if the write failed and the warning was shown.
      if (!manager->SaveStationList(manager->GetListFilePath(), true))
        WebradioMessage(kStationListUnwritable, MB_OK | MB_ICONWARNING);
      ++g_crmWEBRADIO_ListSave;
      return true;
    }
    case kCmdStationWebPage:
      OpenStationWebPage();
      return true;
    default:
      return false;
  }
}

bool CMainWindowWebradio::OnListNotify(UINT listId, UINT code) {
  // Other controls and other codes are declined, so the caller can go on handling them.
  if (listId != static_cast<UINT>(kStationList) || code != 2) return false;
  CJorvoMain::ActivatePlaylist(kStationList);
  CWebRadioExplorerListbox* list = Stations();
  // A focused folder starts nothing, yet the notification still counts as handled.
  if (list != nullptr && IsStation(list->GetFocusedEntry())) PlayFocusedStation();
  return true;
}

// False when there is no list, when the focus is on a folder or on nothing, or when the station's
// record could not be built.
bool CMainWindowWebradio::PlayFocusedStation() {
  CWebRadioExplorerListbox* list = Stations();
  if (list == nullptr) return false;
  CWebRadioExplorerListboxItem* row = list->GetFocusedEntry();
  if (!IsStation(row)) return false;
  return PlayStation(row->GetDefinition());
}

void CMainWindowWebradio::NewTimerRecording() {
  CJobListBox* jobs = Jobs();
  CWebRadioExplorerListbox* stations = Stations();
  // Either list is enough: the job list alone can take a job without a station, and the station
  // list alone can supply the station for one.
  if (jobs == nullptr && stations == nullptr) return;
  CWebRadioExplorerListboxItem* row = stations != nullptr ? stations->GetFocusedEntry() : nullptr;
  // Without a job list, a folder focused in the station list makes nothing.
  if (jobs == nullptr && !IsStation(row)) return;
  // Asked before a job is made, so the user gets a message here, whereas a null job below ends
  // silently.
  if (!CanMakeWebradioJobs()) {
    WebradioMessage(kWebradioRecordingNotAvailable, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // With a folder or nothing focused the job gets no station. Here this happens only with a job
  // list, as the check above has already ended the other case.
  CJob* job = MakeWebradioJob(EWebradioJobKind::eTimer, IsStation(row) ? &row->GetDefinition() : nullptr);
  if (job == nullptr) return;
  if (jobs != nullptr) {
    // The list shows the job's dialog and adds it when the user confirms.
    jobs->AddJob(job);
    job->Release();
    return;
  }
  // Without a job list this method shows the dialog itself. A cancelled dialog adds nothing, and
  // the reference is released either way.
  if (job->EditProperties(m_pWindow)) {
    CJobList* list = CJobList::GetInstance();
    // The lock is taken after the dialog has closed, so the list is not blocked while the user is
    // typing.
    list->Lock(INFINITE);
    list->AddTail(job);
    list->Unlock();
    ++g_crmWEBRADIO_Record;
  }
  job->Release();
}

void CMainWindowWebradio::JobStation(bool listen) {
  CJobListBox* jobs = Jobs();
  if (jobs == nullptr) return;
  CJob* job = jobs->GetSelectedJob();
  CRadioDef station;
  // Ends quietly when no job is selected or the job yields no station.
  if (job == nullptr || !GetWebradioJobStation(job, &station)) return;
  // Playing uses the station stored with the job, so it does not depend on the station manager
  // still knowing it.
  if (listen) {
    PlayStation(station);
    return;
  }
  CRadioDef found;
  if (!CStationManager::GetInstance()->FindStation(station.name, station.guid, &found)) return;
  // The name comes from the manager's entry, not from the job, so the row is looked up under the
  // name the manager holds now.
  if (CWebRadioExplorerListbox* list = Stations()) list->SelectStationByName(found.name.c_str());
}

void CMainWindowWebradio::DeleteStations() {
  CWebRadioExplorerListbox* list = Stations();
  if (list == nullptr) return;
  const std::vector<CWebRadioExplorerListboxItem*> rows = list->GetSelectedEntries();
  // An empty selection ends before the question, so the user is not asked to confirm nothing.
  if (rows.empty()) return;
  // Entries of the global list belong to every user of the computer.
  bool global = false;
  for (CWebRadioExplorerListboxItem* row : rows)
    if (!list->IsFavouritesFolder(row->GetDefinition().guid)) global = true;
  // One row outside the favourites is enough for the stronger warning: with two own stations and
  // one global one, the global text is shown. Any answer but Yes keeps the stations.
  if (WebradioMessage(global ? kDeleteGlobal : kDeleteOwn, 0x20000024) != IDYES) return;
  // Counts one use per command, not per station, and only if at least one was deleted.
  if (list->DeleteSelectedStations() > 0) ++g_crmWEBRADIO_StationDelete;
}

void CMainWindowWebradio::OpenStationWebPage() {
  CWebRadioExplorerListbox* list = Stations();
  if (list == nullptr) return;
  CWebRadioExplorerListboxItem* row = list->GetFocusedEntry();
  // A folder has no page, so the command ends without a message.
  if (!IsStation(row)) return;
  const CRadioDef& station = row->GetDefinition();
  CString text;
  if (station.webPage.empty()) {
    text.Format(kNoWebPage, station.name.c_str());
    WebradioMessage(text, 0x20000000);
    return;
  }
  // Station lists come from outside: only web addresses are opened, as
  // one argument of the desktop's opener, never as a command.
  OvOSAL::CURLEncode encoder(true);
  if (!OvOSAL::IsWebAddress(encoder.Encode(station.webPage.c_str()))) {
    text.Format(kNoWebAddress, station.name.c_str());
    WebradioMessage(text, MB_OK | MB_ICONWARNING);
    return;
  }
  // The user has to accept the note on foreign content before each page is opened; any other
  // answer ends here.
  if (WebradioMessage(kForeignPages, 0x20000041) != IDOK) return;
  // A visit counts only when the opener reports success.
  if (g_opener.load()(station.webPage.c_str())) ++g_crmWEBRADIO_VisitWWW;
}

void CMainWindowWebradio::SendStation() {
  CWebRadioExplorerListbox* list = Stations();
  if (list == nullptr) return;
  CWebRadioExplorerListboxItem* row = list->GetFocusedEntry();
  // Unlike the web page command, this one tells the user when no station is focused.
  if (!IsStation(row)) {
    WebradioMessage(kNoStationToSend, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The station service's address; the mail that follows a failed query
  // goes to the mailbox and server of the settings (none by default).
  const std::wstring address = GetWebSetting(L"WEB", L"EmailRadioStationTo", L"", 3);
  // With no address configured, the user sees the same text as for a failed transfer and the
  // sender is not started.
  if (address.empty()) {
    WebradioMessage(kStationNotSent, MB_OK | MB_ICONWARNING);
    return;
  }
  // A copy, so that the pointer given to the sender does not depend on the list row staying alive
  // during the transfer.
  const CRadioDef station = row->GetDefinition();
  CHttpSendStation sender;
  if (sender.SendStation(&station, address))
    WebradioMessage(kStationSent, MB_OK | MB_ICONINFORMATION);
  else
    WebradioMessage(kStationNotSent, MB_OK | MB_ICONWARNING);
}

void CMainWindowWebradio::StationListFile(UINT command) {
  CStationManager* manager = CStationManager::GetInstance();
  // Loading is the case in which both flags are false.
  const bool save = command == kCmdSaveStationListAs;
  const bool add = command == kCmdAddStationList;
  std::wstring chosen;
  // The dialog starts at the present list file. Adding offers XML and station files, while loading
  // and saving offer station files; cancelling changes nothing.
  if (!g_chooser.load()(!save, add ? L"*.xml" : L"*.msf", add ? kStationFileFilter : kStationFileFilter2,
                        manager->GetListFilePath(), m_pWindow, chosen))
    return;
  if (save) {
    if (!manager->SaveStationList(chosen, true)) WebradioMessage(kStationListUnwritable, MB_OK | MB_ICONWARNING);
    // Counted for every chosen file, even when writing it failed.
    ++g_crmWEBRADIO_ListSave;
    return;
  }
  // Adding accepts two kinds of file, so the ending is passed along as a flag: "Sender.MSF" gives
  // true, "sender.xml" gives false.
  const bool ok = add ? manager->AddStationList(chosen, EndsWithNoCase(chosen, L".msf"))
                      : manager->LoadStationList(chosen, true);
  if (!ok) {
    WebradioMessage(kStationListUnreadable, MB_OK | MB_ICONWARNING);
    return;
  }
  // Reached only after a successful add or load, when the rows shown may no longer match the
  // manager's list. With no list view open there is nothing to redraw.
  if (CWebRadioExplorerListbox* list = Stations()) list->Refresh();
}

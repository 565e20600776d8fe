/*
 * Sends a disc's titles to the online CD database. SubmitDisc looks the disc up first and fills a
 * record from the chosen match or, without one, from the tracks. CSubmitCallback then holds this
 * record while the library builds the submission: CreateSubmission calls back for the disc data,
 * which opens the form, so it has to run on the GUI thread. Only the sending itself goes to a
 * worker behind the progress window, with references of its own because the user may leave it.
 * Messages to the user go through one handler that can be replaced.
 */
#include "disc/DiscSubmission.h"

#include <cwchar>
#include <iterator>
#include <memory>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "disc/DiscLookup.h"
#include "disc/FreedbMatchDlg.h"
#include "disc/FreedbSpotDlg.h"
#include "media/FileInfo.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvString;

namespace cdimport {
namespace {

// The failure text must keep exactly one %s, as FailureText formats it with the reason.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_SUBMIT_DONE,
     L"Jetzt befindet sich eine E-Mail in Ihrem Mail-Programm. Sie k\u00f6nnen diese E-Mail nun versenden.\n"
     L"Weitere Fragen beantwortet die Seite https://gnudb.org."},
    {IDS_SUBMIT_FAILED, L"Bei der Daten\u00fcbermittlung ist ein Fehler aufgetreten.\nFehlermeldung: \"%s\""},
    {IDS_SUBMIT_NO_CONNECTION, L"Es konnte keine Verbindung zum freeDB-Server (gnudb.org) hergestellt werden."},
};

OvString Text(unsigned id) {
  static std::once_flag once;
  std::call_once(once,
                 [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

OvString FailureText(const std::wstring& reason) {
  OvString text;
  text.Format(static_cast<const wchar_t*>(Text(IDS_SUBMIT_FAILED)), reason.c_str());
  return text;
}

void ShowByDefault(unsigned id, const wchar_t* text, CWnd* owner) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, id, MB_OK, -1, owner, nullptr);
}

// Never null: SetSubmissionMessage puts the default back for a null handler, so the calls below
// need no check.
SubmissionMessage g_message = &ShowByDefault;

// Gives a new BSTR that belongs to whoever receives it.
BSTR Out(const std::wstring& text) { return SysAllocString(text.c_str()); }

// What the client library asks while it prepares and sends a submission:
// the form answers the disc's data. Counted: a submission the user left
// still uses it on the worker.
class CSubmitCallback final : public IViRozoVE_Callback {
 public:
  CSubmitCallback(const album_lookup::SDiscLookupServer& server, FreeDBSubmission record, CWnd* owner)
      : m_server(server), m_record(std::move(record)), m_owner(owner) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
  // The count is atomic because the GUI thread and the worker both release. The result is kept in
  // a local, as no member may be read after the delete.
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --m_refs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP GetClientName(BSTR* name) override {
    *name = Out(m_server.clientName);
    return S_OK;
  }
  STDMETHODIMP GetServer(BSTR* host, LONG* port, LONG* timeoutMs) override {
    *host = Out(m_server.host);
    *port = m_server.port;
    *timeoutMs = m_server.timeoutMs;
    return S_OK;
  }
  STDMETHODIMP GetUserInfo(BSTR* host, BSTR* email, BSTR* user) override {
    *host = Out(L"localhost");
    *email = Out(L"");
    *user = Out(L"anonymous");
    return S_OK;
  }
  STDMETHODIMP OnProgress(LONG stage, LONG current, LONG total) override {
    // Null except while Submit runs on the worker, so reports made during the preparation go
    // nowhere.
    HWND window = m_progress != nullptr ? m_progress->load() : nullptr;
    if (window != nullptr)
      ::PostMessageW(window, CFreedbSpotDlg::kMsgProgress, static_cast<WPARAM>(stage),
                     static_cast<LPARAM>(MAKELONG(static_cast<WORD>(current), static_cast<WORD>(total))));
    return S_OK;
  }
  // The form, on the GUI thread: the user's data for the library.
  STDMETHODIMP GetDiscData(LPCWSTR discId, BSTR* artist, BSTR* title, BSTR* genre, BSTR* extendedData, LONG* year,
                           LONG* revision, LPCWSTR categoryList, LPCWSTR* category) override {
    // Kept for GetTrackData, which answers only for this disc. The form gets the library's whole
    // category list in `category`.
    m_record.discId = discId != nullptr ? discId : L"";
    m_record.category = categoryList != nullptr ? categoryList : L"";
    CFreedbSubmitDlg dialog(&m_record, m_owner);
    if (dialog.DoModal() != IDOK) return E_FAIL;
    // The database entry needs all of these. An unknown year arrives from SubmissionFromMatch as
    // -1 and has to be filled in by the user.
    if (m_record.artist.empty() || m_record.title.empty() || m_record.genre.empty() || m_record.year <= 0)
      return E_FAIL;
    // The library gets a pointer into its own list, not a new string, so there is nothing to free.
    // A category that is not in the list ends the submission.
    const wchar_t* at = categoryList != nullptr && !m_record.category.empty()
                            ? std::wcsstr(categoryList, m_record.category.c_str())
                            : nullptr;
    if (at == nullptr) return E_FAIL;
    *artist = Out(m_record.artist);
    *title = Out(m_record.title);
    *genre = Out(m_record.genre);
    // An empty comment leaves the out parameter as the library set it.
    if (!m_record.extendedData.empty()) *extendedData = Out(m_record.extendedData);
    *year = m_record.year;
    *revision = m_record.revision;
    *category = at;
    return S_OK;
  }
  STDMETHODIMP GetTrackData(LPCWSTR discId, LONG trackNumber, BSTR* artist, BSTR* title,
                            BSTR* extendedData) override {
    if (discId == nullptr || OvString(discId).CompareNoCase(m_record.discId.c_str()) != 0) return E_FAIL;
    // Track numbers start at 1. Number 0 becomes 65535 through the WORD cast and fails the range
    // check below instead of reading before the first track.
    const size_t index = static_cast<WORD>(trackNumber - 1);
    if (index >= m_record.tracks.size()) return E_FAIL;
    const FreeDBSubmissionTrack& track = m_record.tracks[index];
    if (track.artist.empty() || track.title.empty()) return E_FAIL;
    *artist = Out(track.artist);
    *title = Out(track.title);
    if (!track.extendedData.empty()) *extendedData = Out(track.extendedData);
    // 1 marks the last track and 0 says that more follow: of 12 tracks, only number 12 returns 1.
    return index + 1 == m_record.tracks.size() ? 1 : 0;
  }

  void SetProgress(std::atomic<HWND>* progress) { m_progress = progress; }
  // A reference, so that SubmitDisc can still add the logo to the record after it was moved in
  // here.
  FreeDBSubmission& Record() { return m_record; }

 private:
  // Private, so the object can only end through Release and cannot be put on the stack by mistake.
  ~CSubmitCallback() = default;

  album_lookup::SDiscLookupServer m_server;
  FreeDBSubmission m_record;
  CWnd* m_owner;
  std::atomic<HWND>* m_progress = nullptr;
  // Starts at 1, the reference of the creator, which SubmitDisc hands to a Counted.
  std::atomic<long> m_refs{1};
};

// Gives one reference back at the end of the scope and adds none itself, so it takes over the
// reference it is given and must not be copied.
template <class T>
struct Counted {
  T* object = nullptr;
  ~Counted() {
    if (object != nullptr) object->Release();
  }
};

}  // namespace

void SetSubmissionMessage(SubmissionMessage handler) { g_message = handler != nullptr ? handler : &ShowByDefault; }

FreeDBSubmission SubmissionFromMatch(const SDiscMatch& disc) {
  FreeDBSubmission record;
  record.artist = static_cast<const wchar_t*>(disc.artist);
  record.title = static_cast<const wchar_t*>(disc.album);
  record.genre = static_cast<const wchar_t*>(disc.genre);
  record.extendedData = static_cast<const wchar_t*>(disc.extendedData);
  // The lookup's 0 for an unknown year becomes -1 here; GetDiscData refuses both.
  record.year = disc.year > 0 ? disc.year : -1;
  record.revision = static_cast<int>(disc.revision);
  for (const SAlbumLookupTrack& track : disc.tracks)
    record.tracks.push_back({static_cast<const wchar_t*>(track.artist), static_cast<const wchar_t*>(track.title),
                             static_cast<const wchar_t*>(track.extendedData)});
  return record;
}

// Takes the disc id and the track count from the front of the query: "940aa50b 11 150 ..." gives
// the id "940aa50b" and 11 tracks. False when either is missing or there are more records than
// tracks on the disc; fewer are accepted. The disc's artist and title are not filled here, so the
// form has to supply them.
bool SubmissionFromTracks(const std::string& query, const CFileInfoArray& tracks, FreeDBSubmission& out) {
  const size_t blank = query.find(' ');
  if (blank == std::string::npos || blank == 0) return false;
  const long count = std::strtol(query.c_str() + blank + 1, nullptr, 10);
  if (count <= 0 || tracks.GetCount() > count) return false;
  out = FreeDBSubmission();
  out.discId = std::wstring(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(blank));
  // Genre and year belong to the whole disc in the database, so the first track speaks for all.
  if (tracks.GetCount() > 0) {
    const CFileInfo& first = *tracks.GetAt(0);
    out.genre = static_cast<const wchar_t*>(first.GetGenre());
    if (first.HasDate() && first.GetYear() > 0) out.year = first.GetYear();
  }
  for (int i = 0; i < tracks.GetCount(); ++i) {
    const CFileInfo& record = *tracks.GetAt(i);
    out.tracks.push_back({static_cast<const wchar_t*>(record.GetArtist()),
                          static_cast<const wchar_t*>(record.GetTitle()),
                          static_cast<const wchar_t*>(record.GetComment())});
  }
  return true;
}

bool SubmitDisc(const std::string& query, const CFileInfoArray& tracks, CWnd* owner) {
  const album_lookup::SDiscLookupServer server = CurrentLookupServer();
  // What the database knows of the disc fills the form.
  bool cancelled = false;
  SDiscLookupAnswer answer = LookUpBehindProgress(server, query, owner, cancelled);
  if (cancelled) return false;
  FreeDBSubmission record;
  bool haveRecord = false;
  // Without an answer from the server the form is not even opened, so the user does not type for
  // nothing.
  if (answer.outcome == SDiscLookupAnswer::eFailed) {
    g_message(IDS_SUBMIT_FAILED, static_cast<const wchar_t*>(FailureText(std::wstring(Text(IDS_SUBMIT_NO_CONNECTION)))),
              owner);
    return false;
  }
  if (answer.outcome == SDiscLookupAnswer::eFound) {
    // This asks the match dialog directly, not a chooser set with SetMatchChooser. When nothing is
    // chosen, the tracks fill the form as for an unknown disc.
    const int chosen = answer.discs.size() > 1 ? ChooseInMatchDialog(answer.discs, owner) : 0;
    if (chosen >= 0 && static_cast<size_t>(chosen) < answer.discs.size()) {
      record = SubmissionFromMatch(answer.discs[static_cast<size_t>(chosen)]);
      haveRecord = true;
    }
  }
  if (!haveRecord && !SubmissionFromTracks(query, tracks, record)) return false;
  // On the heap and counted, because a worker the user has left may use it after this function has
  // returned.
  auto* callback = new CSubmitCallback(server, std::move(record), owner);
  // Declared before the manager and so released after it; it holds the creation reference.
  Counted<CSubmitCallback> client{callback};
  Counted<IViRozoVE_Manager> manager;
  if (ViRozoVECreateManager(callback, &manager.object) != S_OK || manager.object == nullptr) {
    g_message(IDS_SUBMIT_FAILED, static_cast<const wchar_t*>(FailureText(std::wstring(Text(IDS_SUBMIT_NO_CONNECTION)))),
              owner);
    return false;
  }
  // Fetched before CreateSubmission, which opens the form on this record.
  manager.object->GetLogo(0, &callback->Record().logo);
  // The library asks the form for the data; a cancelled form sends nothing.
  Counted<IViRozoVE_Disk> submission;
  if (manager.object->CreateSubmission(query.c_str(), &submission.object) != S_OK || submission.object == nullptr)
    return false;
  // The worker owns references to what it uses.
  struct SSent {
    HRESULT result = E_FAIL;
    std::wstring error;
  };
  // Shared for the same reason: the worker may store its result after a cancel.
  auto sent = std::make_shared<SSent>();
  IViRozoVE_Manager* workerManager = manager.object;
  IViRozoVE_Disk* workerDisk = submission.object;
  // Taken on this thread before the worker starts. Taken inside the worker, they could come too
  // late, after a cancel had already released the objects here.
  workerManager->AddRef();
  workerDisk->AddRef();
  callback->AddRef();
  const bool ended = RunBehindProgress(owner, [=](std::atomic<HWND>* progress) {
    callback->SetProgress(progress);
    LONG reserved = 0;
    BSTR error = nullptr;
    sent->result = workerManager->Submit(query.c_str(), workerDisk, &reserved, &error);
    if (error != nullptr) sent->error = std::wstring(error, SysStringLen(error));
    SysFreeString(error);
    // The pointer leads into the run's state, which ends with the worker, so the callback must not
    // keep it.
    callback->SetProgress(nullptr);
    workerDisk->Release();
    workerManager->Release();
    callback->Release();
  });
  // After a cancel `sent` may still be written to and must not be read. A submission already under
  // way is not called back.
  if (!ended) return false;
  if (sent->result != S_OK) {
    g_message(IDS_SUBMIT_FAILED, static_cast<const wchar_t*>(FailureText(sent->error)), owner);
    return false;
  }
  g_message(IDS_SUBMIT_DONE, static_cast<const wchar_t*>(Text(IDS_SUBMIT_DONE)), owner);
  return true;
}

}  // namespace cdimport

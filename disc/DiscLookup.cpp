/*
 * Asks the online CD database for a disc and writes the chosen answer into the track and album
 * records. LookUpAndApply leads the way: it takes the server from the settings, runs
 * LookUpDiscMatches on the caller's thread or on a worker behind the progress window, lets a
 * chooser decide between several discs and ends in ApplyMatch. The client library calls back into
 * CLookupCallback for its settings and to report progress. Its answer is copied into plain
 * structures at once, so nothing of the library outlives the lookup. Worker and dialog share their
 * state through shared pointers, because a cancelled worker runs on after the caller has returned.
 */
#include "disc/DiscLookup.h"

#include <chrono>
#include <cwchar>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "disc/FreedbMatchDlg.h"
#include "disc/FreedbSpotDlg.h"
#include "media/FileInfo.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvString;

namespace cdimport {
namespace {

const sonvera::win32::StringResource kStrings[] = {
    {IDS_LOOKUP_NOT_FOUND, L"Die CD wurde in der Online-CD-Datenbank (freeDB) nicht gefunden."},
    {IDS_LOOKUP_NO_CONNECTION,
     L"Es konnte keine Verbindung zum Server der Online-CD-Datenbank (freeDB) hergestellt werden."},
};

// Null until a source is installed; CurrentLookupServer then names the public default server.
LookupServerSource g_serverSource = nullptr;
MatchChooser g_chooser = nullptr;

// The settings the client library asks for while it looks a disc up.
class CLookupCallback final : public IViRozoVE_Callback {
 public:
  // The server is copied, but `progress` is only pointed to and must outlive the callback.
  CLookupCallback(const album_lookup::SDiscLookupServer& server, std::atomic<HWND>* progress)
      : m_server(server), m_progress(progress) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Lives on the caller's stack for the one lookup.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  // The fixed counts keep Release from ever deleting an object that lives on the stack.
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // The strings handed out here and below are newly allocated; by the COM rule for out parameters
  // the caller frees them.
  STDMETHODIMP GetClientName(BSTR* name) override {
    *name = SysAllocString(m_server.clientName.c_str());
    return S_OK;
  }
  STDMETHODIMP GetServer(BSTR* host, LONG* port, LONG* timeoutMs) override {
    *host = SysAllocString(m_server.host.c_str());
    *port = m_server.port;
    *timeoutMs = m_server.timeoutMs;
    return S_OK;
  }
  // Anonymous: the service learns no user or machine name.
  STDMETHODIMP GetUserInfo(BSTR* host, BSTR* email, BSTR* user) override {
    *host = SysAllocString(L"localhost");
    *email = SysAllocString(L"");
    *user = SysAllocString(L"anonymous");
    return S_OK;
  }
  // Reports go to the progress window while it is open.
  STDMETHODIMP OnProgress(LONG stage, LONG current, LONG total) override {
    HWND window = m_progress != nullptr ? m_progress->load() : nullptr;
    // Posted, not sent, so the worker never waits for the dialog's thread. Both counts share one
    // LPARAM with 16 bits each: step 3 of 12 arrives as 0x000C0003.
    if (window != nullptr)
      ::PostMessageW(window, CFreedbSpotDlg::kMsgProgress, static_cast<WPARAM>(stage),
                     static_cast<LPARAM>(MAKELONG(static_cast<WORD>(current), static_cast<WORD>(total))));
    return S_OK;
  }
  // The library needs disc and track data only for a submission, which this callback does not
  // serve.
  STDMETHODIMP GetDiscData(LPCWSTR, BSTR*, BSTR*, BSTR*, BSTR*, LONG*, LONG*, LPCWSTR, LPCWSTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetTrackData(LPCWSTR, LONG, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }

 private:
  album_lookup::SDiscLookupServer m_server;
  std::atomic<HWND>* m_progress;
};

// One piece of work on its worker thread. Shared by the worker and the
// dialog's thread: cancelled work is left to finish on its own.
struct SProgressRun {
  std::function<void(std::atomic<HWND>*)> work;
  // Null until the progress window is open; the worker waits for it before it starts.
  std::atomic<HWND> window{nullptr};
  // Set when the dialog ends without OK. It frees a worker that still waits for the window, but
  // does not stop work that has begun.
  std::atomic<bool> abandoned{false};
  std::promise<void> done;
};

// Takes over the reference an out parameter delivers and gives it back at the end of the scope, on
// early returns too. It adds no reference of its own, so it must not be copied.
template <class T>
struct Held {
  T* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

// Takes ownership of `text` and frees it; null gives an empty text.
OvString TakeText(BSTR text) {
  OvString out = text != nullptr ? OvString(text, static_cast<int>(SysStringLen(text))) : OvString();
  SysFreeString(text);
  return out;
}

// A text the library does not deliver becomes an empty one, which ApplyMatch later takes as "leave
// the record's text alone".
template <class T, class Getter>
OvString TextOf(T* object, Getter getter) {
  BSTR text = nullptr;
  if ((object->*getter)(&text) != S_OK) {
    SysFreeString(text);
    return OvString();
  }
  return TakeText(text);
}

// Missing texts, year or revision are tolerated, but a missing track count or track makes the disc
// unusable: a gap would shift the titles of the tracks behind it.
bool CopyDisc(IViRozoVE_Disk* disk, SDiscMatch& out) {
  out.artist = TextOf(disk, &IViRozoVE_Disk::GetArtist);
  out.album = TextOf(disk, &IViRozoVE_Disk::GetTitle);
  out.genre = TextOf(disk, &IViRozoVE_Disk::GetGenre);
  out.extendedData = TextOf(disk, &IViRozoVE_Disk::GetExtendedData);
  LONG revision = 0;
  if (disk->GetRevision(&revision) == S_OK) out.revision = revision;
  LONG year = 0;
  out.year = disk->GetYear(&year) == S_OK && year > 0 ? static_cast<int>(year) : 0;
  LONG count = 0;
  if (disk->GetTrackCount(&count) != S_OK) return false;
  // An audio CD has at most 99 tracks, which also bounds a wrong count.
  for (LONG i = 0; i < count && i < 99; ++i) {
    Held<IViRozoVE_Track> track;
    if (disk->GetTrack(i, &track.object) != S_OK || track.object == nullptr) return false;
    SAlbumLookupTrack entry;
    entry.title = TextOf(track.object, &IViRozoVE_Track::GetTitle);
    entry.artist = TextOf(track.object, &IViRozoVE_Track::GetArtist);
    entry.extendedData = TextOf(track.object, &IViRozoVE_Track::GetExtendedData);
    out.tracks.push_back(entry);
  }
  return true;
}

// The track number a CD track's file name gives ("Track07.cda" is 7), 0
// for another name.
int TrackNumberOf(const CFileInfo& record) {
  const OvString name = record.GetPath().GetFileName();
  const wchar_t* text = name;
  if (std::wcsncmp(text, L"Track", 5) != 0) return 0;
  int number = 0;
  for (text += 5; *text >= L'0' && *text <= L'9'; ++text) number = number * 10 + (*text - L'0');
  // Digits must run up to the dot or the end: "Track07" gives 7, "Track7a.cda" and "Track.cda"
  // give 0.
  return *text == L'.' || *text == 0 ? number : 0;
}

}  // namespace

void SetLookupServerSource(LookupServerSource source) { g_serverSource = source; }

// With an empty host the given port is ignored too, as it would belong to another server. A
// timeout of 0 or less keeps the structure's own default.
album_lookup::SDiscLookupServer LookupServerOf(const std::wstring& host, long port, long timeoutMs) {
  album_lookup::SDiscLookupServer server;
  if (host.empty()) {
    server.host = kViRozoVEDefaultServer;
    server.port = kViRozoVEDefaultPort;
  } else {
    server.host = host;
    server.port = port;
  }
  if (timeoutMs > 0) server.timeoutMs = timeoutMs;
  return server;
}

album_lookup::SDiscLookupServer CurrentLookupServer() {
  if (g_serverSource != nullptr) return g_serverSource();
  return LookupServerOf(std::wstring(), 0, 0);
}

SDiscLookupAnswer LookUpDiscMatches(const album_lookup::SDiscLookupServer& server, const std::string& query,
                                    std::atomic<HWND>* progress) {
  // Starts as eFailed, so each early return below reports a failure without setting it.
  SDiscLookupAnswer answer;
  // Declared before the manager and the results, so it is destroyed after both have been released.
  CLookupCallback callback(server, progress);
  Held<IViRozoVE_Manager> manager;
  if (ViRozoVECreateManager(&callback, &manager.object) != S_OK || manager.object == nullptr) return answer;
  Held<IViRozoVE_Results> results;
  const HRESULT searched = manager.object->Search(query.c_str(), &results.object);
  // The library answers 1 when the server was reached but does not know the disc; any other value
  // but S_OK is a failure.
  if (searched == 1) {
    answer.outcome = SDiscLookupAnswer::eNotFound;
    return answer;
  }
  if (searched != S_OK || results.object == nullptr) return answer;
  LONG count = 0;
  if (results.object->GetCount(&count) != S_OK) return answer;
  for (LONG i = 0; i < count; ++i) {
    Held<IViRozoVE_Disk> disk;
    SDiscMatch match;
    if (results.object->GetDisk(i, &disk.object) == S_OK && disk.object != nullptr && CopyDisc(disk.object, match))
      answer.discs.push_back(match);
  }
  // Discs that could not be copied were left out. When none remains the lookup has failed, so
  // eFound means at least one disc.
  answer.outcome = answer.discs.empty() ? SDiscLookupAnswer::eFailed : SDiscLookupAnswer::eFound;
  return answer;
}

bool RunBehindProgress(CWnd* owner, std::function<void(std::atomic<HWND>* progress)> work) {
  auto run = std::make_shared<SProgressRun>();
  run->work = std::move(work);
  std::future<void> finished = run->done.get_future();
  // The thread is detached because a cancelled run must not hold up the dialog's thread; the
  // captured `run` keeps the shared state alive until the worker ends.
  std::thread([run] {
    // The work starts once the progress window is open to hear of it.
    while (run->window.load() == nullptr && !run->abandoned.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!run->abandoned.load()) run->work(&run->window);
    // Set before the closing message, so the wait after the dialog cannot be held up by a worker
    // that has only this message left.
    run->done.set_value();
    // The end closes the window also when the library could not report it.
    if (HWND window = run->window.load()) ::PostMessageW(window, CFreedbSpotDlg::kMsgProgress, kViRozoVEFinished, 0);
  }).detach();
  CFreedbSpotDlg dialog(OvString(), &run->window, owner);
  if (dialog.DoModal() != IDOK) {
    run->abandoned = true;
    return false;
  }
  // The library's own final report may close the window before `work` has returned. Without this
  // wait the caller could read a result still being written.
  finished.wait();
  return true;
}

SDiscLookupAnswer LookUpBehindProgress(const album_lookup::SDiscLookupServer& server, const std::string& query,
                                       CWnd* owner, bool& cancelled) {
  // Shared with the worker, which may write its answer after a cancel, when this function has long
  // returned.
  auto answer = std::make_shared<SDiscLookupAnswer>();
  cancelled = !RunBehindProgress(owner, [answer, server, query](std::atomic<HWND>* progress) {
    *answer = LookUpDiscMatches(server, query, progress);
  });
  // After a cancel `*answer` must not be read, as the worker may be writing to it.
  return cancelled ? SDiscLookupAnswer() : *answer;
}

void ApplyMatch(const SDiscMatch& disc, CFileInfoArray& tracks, CFileInfo& album) {
  const int count = tracks.GetCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo& record = *tracks.GetAt(i);
    const int number = TrackNumberOf(record);
    // The number in the file name goes before the position: a list that holds only "Track03.cda"
    // takes the third title, not the first. A record without a number goes by its place in the
    // list.
    const size_t index = number > 0 ? static_cast<size_t>(number - 1) : static_cast<size_t>(i);
    if (index >= disc.tracks.size()) continue;
    const SAlbumLookupTrack& track = disc.tracks[index];
    if (!track.title.IsEmpty()) record.SetTitle(track.title);
    // On a compilation each track brings its own artist; the disc's artist fills in where it has
    // none.
    const OvString& artist = track.artist.IsEmpty() ? disc.artist : track.artist;
    if (!artist.IsEmpty()) record.SetArtist(artist);
    if (!disc.album.IsEmpty()) record.SetAlbum(disc.album);
    if (!disc.genre.IsEmpty()) record.SetGenre(disc.genre);
    if (disc.year > 0) record.SetYear(static_cast<WORD>(disc.year));
  }
  if (!disc.artist.IsEmpty()) album.SetArtist(disc.artist);
  if (!disc.album.IsEmpty()) album.SetAlbum(disc.album);
  if (!disc.genre.IsEmpty()) album.SetGenre(disc.genre);
  if (disc.year > 0) album.SetYear(static_cast<WORD>(disc.year));
}

void SetMatchChooser(MatchChooser chooser) { g_chooser = chooser; }

// The strings are registered once, before the first load, whichever thread asks first.
OvString LookupMessageText(unsigned id) {
  static std::once_flag once;
  std::call_once(once,
                 [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  OvString text;
  text.LoadStringW(id);
  return text;
}

bool LookUpAndApply(const std::string& query, CFileInfoArray& tracks, CFileInfo& album, OvString& errorText,
                    void* owner, unsigned* messageId) {
  // Cleared first, so that false with an empty text tells the caller of a cancel or of no choice,
  // not of an error.
  errorText = OvString();
  if (messageId != nullptr) *messageId = 0;
  const auto fail = [&](unsigned id) {
    errorText = LookupMessageText(id);
    if (messageId != nullptr) *messageId = id;
    return false;
  };
  if (query.empty()) return fail(IDS_LOOKUP_NOT_FOUND);
  // With a window the lookup runs on a worker behind its progress window.
  bool cancelled = false;
  // `owner` is cast back from void*, so it must have been a CWnd* when it was passed in.
  SDiscLookupAnswer answer =
      owner != nullptr ? LookUpBehindProgress(CurrentLookupServer(), query, static_cast<CWnd*>(owner), cancelled)
                       : LookUpDiscMatches(CurrentLookupServer(), query);
  if (cancelled) return false;
  if (answer.outcome != SDiscLookupAnswer::eFound)
    return fail(answer.outcome == SDiscLookupAnswer::eNotFound ? IDS_LOOKUP_NOT_FOUND : IDS_LOOKUP_NO_CONNECTION);
  // A single match is applied without a question.
  int chosen = 0;
  if (answer.discs.size() > 1) {
    const MatchChooser chooser = g_chooser != nullptr ? g_chooser : &ChooseInMatchDialog;
    chosen = chooser(answer.discs, owner);
  }
  // Covers the chooser's -1 as well as an index beyond the list. The records have not been touched
  // up to here.
  if (chosen < 0 || static_cast<size_t>(chosen) >= answer.discs.size()) return false;
  ApplyMatch(answer.discs[static_cast<size_t>(chosen)], tracks, album);
  return true;
}

}  // namespace cdimport

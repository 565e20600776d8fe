/*
 * Turns a file list into a disc query, has the service look it up and writes the answer into the
 * titles' tags. RunLookup drives it: PrepareTitles picks and orders the titles and decides between
 * CD mode and file mode, then the query comes from the drive or from a table of contents summed
 * from play lengths. The answer's tracks are matched to the titles by position alone, so the order
 * set by OrderTitles and the filter TakesPartInToc decide which title gets which tags. The list
 * and the service are reached through interfaces only, and an unconnected default service stands
 * in until one is installed.
 */
#include "views/AlbumLookup.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <utility>

#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/outside/ViRozoVE/Cddb.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "views/ContentViewHost.h"
#include "views/ContextMenuResources.h"

using OvOSAL::OvString;

// The fields are set before WriteTags, so the record keeps the new texts even when that returns
// false. An empty track artist falls back to the album's, as on a disc by a single artist.
bool IAlbumLookupService::ApplyResult(CFileInfo& record, const SAlbumLookupTrack& track,
                                      const SAlbumLookupResult& result) {
  record.SetTitle(track.title);
  record.SetArtist(track.artist.IsEmpty() ? result.artist : track.artist);
  record.SetAlbum(result.album);
  return WriteTags(record);
}

namespace {

// The service while the program has installed none: this build reaches no
// disc database, so the lookup ends with the message of a missing
// connection and nothing else is touched.
class CUnconnectedAlbumLookup : public IAlbumLookupService {
 public:
  bool HasFileSystemManager() override { return true; }
  bool IsConnectedToInternet() override { return false; }
  bool IsCDDrive(int) override { return false; }
  bool IsNetworkFolder(const CFileInfo& folder) override { return folder.GetPath().IsNetwork(); }
  // False ends a CD mode lookup in RunLookup before any query is sent.
  bool GetDriveDiscQuery(int, std::string&) override { return false; }
  // Reached only with a connection: the disc-lookup client asks the public
  // server.
  bool LookUpDisc(const std::string& query, SAlbumLookupResult& result) override {
    // Only the host is set here; port, time-out and client name keep the defaults of the struct.
    album_lookup::SDiscLookupServer server;
    server.host = kViRozoVEDefaultServer;
    return album_lookup::LookUpDiscThroughClient(server, query, result);
  }
  // Leaves the titles empty, which PrepareTitles then reports as too few.
  bool QueryLibraryAlbum(const CFileInfo&, CFileInfoArray&) override { return false; }
  bool ConfirmAudioCount(int count) override {
    return GetContentViewHost().ConfirmManyFiles(count, album_lookup::kConfirmSilent, album_lookup::kConfirmAlways,
                                                 views::IDS_MANY_FILES);
  }
  void ShowError(UINT textId) override { GetContentViewHost().ShowMessage(textId, MB_OK | MB_ICONERROR); }
  void ShowAlbumText(const OvString&) override {}
  // The empty path makes WriteFilesIni return without writing.
  OvString GetFilesIniPath() override { return OvString(); }
  bool WriteTags(CFileInfo&) override { return false; }
};

CUnconnectedAlbumLookup g_unconnected;
IAlbumLookupService* g_pService = nullptr;

bool IsAudio(const CFileInfo& record) { return record.GetMediaClass() == CFileInfo::eMediaAudio; }

// A live stream or an endless title would give no usable offset. The endless mark is divided by
// 10000 to compare it with a length in milliseconds.
bool HasTocLength(const CFileInfo& record) {
  const LONGLONG length = record.GetPlayLengthMs();
  return length > 0 && length < CStreamInfo::kEndlessLength / 10000 && !record.IsStreamType();
}

// Whether a title goes into a table of contents: a lookup type with a length.
bool TakesPartInToc(const CFileInfo& record) {
  // BuildTableOfContents and RunLookup must both go by this one test: a title that gets an offset
  // also takes a track of the answer, and the two counts would drift apart if they filtered
  // differently.
  return album_lookup::IsTocFileType(record.GetFileType()) && HasTocLength(record);
}

OvString NameOf(const CFileInfo& record) { return record.GetPath().GetFileName(); }

// Plain 0 to 9 only, so that subtracting L'0' in NumberOfName yields a value from 0 to 9.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The records of the array in a new order (their references move along).
class CTitleOrder {
 public:
  // Takes a reference of its own on each record, so that the records outlive the emptying of the
  // array in Store.
  explicit CTitleOrder(CFileInfoArray& titles) : m_titles(titles) {
    for (int i = 0; i < titles.GetCount(); ++i) {
      CFileInfo* record = titles.GetAt(i);
      record->AddRef();
      m_records.push_back(record);
    }
  }
  // Gives back one reference for each one taken. Callers may permute Records() but must not add,
  // drop or repeat entries, or the counts no longer match.
  ~CTitleOrder() {
    for (CFileInfo* record : m_records) record->Release();
  }
  std::vector<CFileInfo*>& Records() { return m_records; }
  // The array changes only here; an order that is dropped without Store leaves it as it was.
  void Store() {
    m_titles.RemoveAll();
    for (CFileInfo* record : m_records) m_titles.Add(record);
  }

 private:
  CFileInfoArray& m_titles;
  std::vector<CFileInfo*> m_records;
};

void WriteFilesIni(IAlbumLookupService& service, const CFileInfo& record) {
  const OvString path = service.GetFilesIniPath();
  if (path.IsEmpty()) return;
  // The volume id kept by the library goes first; the record's serial number serves when there is
  // none.
  const DWORD volume = record.HasLibraryVolumeId() ? record.GetLibraryVolumeId() : record.GetSerialNumber();
  OvString section;
  // The section name is the id as a signed 32-bit decimal, so 0xFFFFFFFE becomes "-2".
  section.Format(L"%ld", static_cast<long>(static_cast<LONG>(volume)));
  COVIniFile ini(path);
  ini.WriteString(section, L"AlbumName", record.GetAlbum());
  ini.WriteString(section, L"ArtistName", record.GetArtist());
  ini.Save();
}

// The settings the disc-lookup client asks for; it submits nothing here.
class CLookupClientSettings final : public IViRozoVE_Callback {
 public:
  explicit CLookupClientSettings(const album_lookup::SDiscLookupServer& server) : m_server(server) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The counter is only reported, never acted on: the object lives on the stack of
  // LookUpDiscThroughClient and must not delete itself at zero.
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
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
  // Fixed texts, so nothing about the actual user or machine is handed to the client.
  STDMETHODIMP GetUserInfo(BSTR* host, BSTR* email, BSTR* user) override {
    *host = SysAllocString(L"localhost");
    *email = SysAllocString(L"");
    *user = SysAllocString(L"sonvera");
    return S_OK;
  }
  STDMETHODIMP OnProgress(LONG, LONG, LONG) override { return S_OK; }
  STDMETHODIMP GetDiscData(LPCWSTR, BSTR*, BSTR*, BSTR*, BSTR*, LONG*, LONG*, LPCWSTR, LPCWSTR*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetTrackData(LPCWSTR, LONG, BSTR*, BSTR*, BSTR*) override { return E_NOTIMPL; }

 private:
  album_lookup::SDiscLookupServer m_server;
  ULONG m_refs = 1;
};

// Takes a BSTR the client handed over.
OvString TakeText(BSTR text) {
  // The length comes from the BSTR itself, not from a search for a terminator. Null gives an empty
  // text, and SysFreeString accepts null too.
  OvString out = text != nullptr ? OvString(text, static_cast<int>(SysStringLen(text))) : OvString();
  SysFreeString(text);
  return out;
}

// Releases a COM object of the client when it goes.
template <class T>
struct Held {
  // Filled through its address as an out parameter, once per holder: a second fill would lose the
  // first reference. A copy would release the object twice, so it is used only as a local.
  T* object = nullptr;
  ~Held() {
    if (object != nullptr) object->Release();
  }
};

}  // namespace

IAlbumLookupService& GetAlbumLookupService() { return g_pService != nullptr ? *g_pService : g_unconnected; }

// Returns null when the default was in force, so handing the returned pointer back later restores
// the former state in either case.
IAlbumLookupService* SetAlbumLookupService(IAlbumLookupService* service) {
  IAlbumLookupService* before = g_pService;
  g_pService = service;
  return before;
}

namespace album_lookup {

// A closed list: a type not named here gets no offset in the table and, in file mode, no track of
// the answer.
bool IsTocFileType(UINT fileType) {
  switch (fileType) {
    case 2: case 3: case 4: case 5: case 18: case 19: case 24: case 26: case 34: case 38:
      return true;
    default:
      return false;
  }
}

// Rounds down to whole frames: 200000 ms give 15000, and 1001 ms give 75. The product is formed in
// 64 bits, and only the quotient is narrowed to int.
int FramesOfMilliseconds(LONGLONG milliseconds) { return static_cast<int>(milliseconds * 75 / 1000); }

// Each entry after the first is the end of one title and the start of the next, so the last one is
// the lead-out. Titles of 200000 and 180000 ms give 150, 15150, 28650. Without a usable title only
// the 150 remains, which ComputeDiscQuery refuses.
std::vector<int> BuildTableOfContents(const CFileInfoArray& titles, std::vector<int>* fileIds) {
  std::vector<int> offsets{kFirstOffset};
  LONGLONG running = kFirstOffset;
  for (int i = 0; i < titles.GetCount(); ++i) {
    const CFileInfo* title = titles.GetAt(i);
    if (title == nullptr || !TakesPartInToc(*title)) continue;
    running += FramesOfMilliseconds(title->GetPlayLengthMs());
    // A disc holds no more than 0x7fffffff frames; a longer album is no CD.
    if (running > 0x7FFFFFFF) break;
    offsets.push_back(static_cast<int>(running));
    // Ids are appended for titles that got an offset, and the vector is not cleared first.
    if (fileIds != nullptr && title->HasFileID()) fileIds->push_back(title->GetFileID());
  }
  return offsets;
}

bool ComputeDiscQuery(const std::vector<int>& offsets, uint32_t& discId, std::string& query) {
  // Two to 100 offsets mean one to 99 tracks plus the lead-out.
  if (offsets.size() < 2 || offsets.size() > 100) return false;
  // The lead-out is split off: 150, 15150, 28650 become the tracks 150 and 15150 with the end at
  // 28650.
  const std::vector<int> tracks(offsets.begin(), offsets.end() - 1);
  discId = sonvera::virozove::CddbDiscId(tracks, offsets.back());
  query = sonvera::virozove::CddbQueryLine(tracks, offsets.back());
  return true;
}

// "03 Song" gives 3 as a leading number and -1 as a trailing one; "Song 12 " gives 12 as a
// trailing number, since blanks at both ends are skipped. An empty or blank name gives -1.
int NumberOfName(const OvString& name, bool trailing) {
  const wchar_t* text = name;
  size_t begin = 0, end = static_cast<size_t>(name.GetLength());
  while (begin < end && text[begin] == L' ') ++begin;
  if (!trailing) {
    if (begin >= end || !IsDigit(text[begin])) return -1;
    long long value = 0;
    // Capping after every digit keeps a long run of digits within int; two such names then count
    // as equal numbers.
    for (size_t i = begin; i < end && IsDigit(text[i]); ++i) value = std::min(value * 10 + (text[i] - L'0'), 999999999LL);
    return static_cast<int>(value);
  }
  while (end > begin && text[end - 1] == L' ') --end;
  if (end <= begin || !IsDigit(text[end - 1])) return -1;
  size_t start = end;
  while (start > begin && IsDigit(text[start - 1])) --start;
  long long value = 0;
  for (size_t i = start; i < end; ++i) value = std::min(value * 10 + (text[i] - L'0'), 999999999LL);
  return static_cast<int>(value);
}

bool OrderTitles(CFileInfoArray& titles) {
  CTitleOrder order(titles);
  std::vector<CFileInfo*>& records = order.Records();
  if (records.size() < 2) return true;

  // 1. Distinct track numbers.
  std::vector<int> tracks;
  // One missing or repeated track number rules out this order for the whole list: 1, 2, 2 falls
  // through to the file names.
  bool byTrack = true;
  for (CFileInfo* record : records) {
    const int track = record->GetTrackNumber();
    if (track <= 0 || std::find(tracks.begin(), tracks.end(), track) != tracks.end()) {
      byTrack = false;
      break;
    }
    tracks.push_back(track);
  }
  if (byTrack) {
    std::stable_sort(records.begin(), records.end(),
                     [](CFileInfo* a, CFileInfo* b) { return a->GetTrackNumber() < b->GetTrackNumber(); });
    order.Store();
    return true;
  }

  // 2. Numbers of the file names: leading numbers while every name starts
  // with one, else the last run of digits of every name.
  bool trailing = false;
  // One name without a leading number switches all names to trailing numbers; the two kinds are
  // never mixed.
  for (CFileInfo* record : records)
    if (NumberOfName(NameOf(*record), false) < 0) trailing = true;
  std::vector<std::pair<CFileInfo*, int>> numbered;
  for (CFileInfo* record : records) {
    const int number = NumberOfName(NameOf(*record), trailing);
    // With "01 Intro" and "Finale 02" the trailing mode applies, "01 Intro" has no number there,
    // and the list stays untouched because Store is not reached.
    if (number < 0) return true;  // the list keeps its order
    numbered.emplace_back(record, number);
  }

  // 3. Equal numbers: by name; otherwise by number.
  bool duplicate = false;
  for (size_t i = 0; i < numbered.size() && !duplicate; ++i)
    for (size_t j = i + 1; j < numbered.size(); ++j)
      if (numbered[i].second == numbered[j].second) duplicate = true;
  // A single pair of equal numbers, as with two discs in one folder, makes the names decide for
  // all titles, not just for that pair.
  if (duplicate) {
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
      return NameOf(*a.first).CompareNoCase(NameOf(*b.first)) < 0;
    });
  } else {
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
  }
  for (size_t i = 0; i < numbered.size(); ++i) records[i] = numbered[i].first;
  order.Store();
  return true;
}

bool PrepareTitles(IAlbumLookupService& service, IAlbumLookupList& list, CFileInfoArray& titles, bool& cdMode) {
  titles.RemoveAll();
  cdMode = false;
  // Empties the titles as well, so a caller never sees a partial list together with false.
  auto tooFew = [&] {
    titles.RemoveAll();
    service.ShowError(IDS_TOO_FEW_TITLES);
    return false;
  };
  const int count = list.GetItemCount();
  if (!service.HasFileSystemManager() || count < 1) return tooFew();

  const bool library = list.IsLibraryView();
  cdMode = !library;
  bool localMaterial = false;
  // CD mode starts as true outside the library and survives only while the files seen lie in CD
  // drives. The first CD track ends the scan; files before it, or folders off the network, mark
  // the list as mixed.
  for (int i = 0; i < count; ++i) {
    CFileInfo record;
    if (!list.GetItemRecord(i, record)) continue;
    if (record.IsFolder()) {
      if (!service.IsNetworkFolder(record)) localMaterial = true;
      continue;
    }
    if (!service.IsCDDrive(static_cast<int>(record.GetDriveNumber()))) cdMode = false;
    if (record.GetFileType() == CFileInfo::eTypeCDTrack) break;
    localMaterial = true;
  }

  bool hasAudio = cdMode;
  if (!cdMode) {
    for (int i = 0; i < count && !hasAudio; ++i) {
      CFileInfo record;
      if (list.IsItemSelected(i) && list.GetItemRecord(i, record) && !record.IsFolder() && IsAudio(record))
        hasAudio = true;
    }
  }
  // One selected title stands for its whole list, several for themselves. Of 12 files, 5 selected
  // with audio among them give those 5; one selected, or none, gives all 12.
  bool useSelection = !cdMode && !(list.GetSelectedCount() == 1 || !hasAudio);

  if (!library && !hasAudio && !useSelection) {
    bool anyAudio = false;
    for (int i = 0; i < count && !anyAudio; ++i) {
      CFileInfo record;
      if (list.GetItemRecord(i, record) && !record.IsFolder() && IsAudio(record)) anyAudio = true;
    }
    if (!anyAudio) return tooFew();
  }

  // A disc with both data and audio: the selection is replaced by the CD tracks alone, and the
  // lookup goes on in file mode, with the query built from play lengths instead of being read from
  // the drive.
  if (cdMode && localMaterial) {
    list.ClearSelection();
    bool anyTrack = false;
    for (int i = 0; i < count; ++i) {
      CFileInfo record;
      if (list.GetItemRecord(i, record) && record.GetFileType() == CFileInfo::eTypeCDTrack) {
        list.SelectItem(i);
        anyTrack = true;
      }
    }
    if (!anyTrack) {
      service.ShowError(IDS_NO_AUDIO_TRACKS);
      return false;
    }
    useSelection = true;
    cdMode = false;
  }

  if (!library || useSelection) {
    CFileInfoArray collected;
    list.CollectFiles(collected, !useSelection);
    int audio = 0;
    // Runs backwards so that RemoveAt does not shift the entries still to be visited.
    for (int i = collected.GetCount() - 1; i >= 0; --i) {
      CFileInfo* record = collected.GetAt(i);
      if (record == nullptr || record->IsFolder()) {
        collected.RemoveAt(i);
        continue;
      }
      if (IsAudio(*record)) ++audio;
    }
    // Only audio is counted for the question, but the other collected files go along; the table of
    // contents filters them later.
    if (audio > 0 && service.ConfirmAudioCount(audio)) titles.Append(collected);
  } else {
    // In the library without a usable selection, the first selected item names the album and the
    // database supplies its titles.
    CFileInfo first;
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
      if (list.IsItemSelected(i) && list.GetItemRecord(i, first)) found = true;
    if (found) service.QueryLibraryAlbum(first, titles);
  }

  if (titles.GetCount() >= 2 && OrderTitles(titles)) return true;
  return tooFew();
}

bool LookUpDiscThroughClient(const SDiscLookupServer& server, const std::string& query, SAlbumLookupResult& result) {
  // Declared first so that it is destroyed last: the manager holds a pointer to it and is released
  // before it goes.
  CLookupClientSettings settings(server);
  Held<IViRozoVE_Manager> manager;
  if (ViRozoVECreateManager(&settings, &manager.object) != S_OK || manager.object == nullptr) return false;
  Held<IViRozoVE_Results> results;
  if (manager.object->Search(query.c_str(), &results.object) != S_OK || results.object == nullptr) return false;
  LONG count = 0;
  Held<IViRozoVE_Disk> disk;
  if (results.object->GetCount(&count) != S_OK || count < 1 || results.object->GetDisk(0, &disk.object) != S_OK ||
      disk.object == nullptr)
    return false;
  // Filled aside and assigned at the end, so `result` stays unchanged on every failure.
  SAlbumLookupResult answer;
  BSTR text = nullptr;
  if (disk.object->GetArtist(&text) == S_OK) answer.artist = TakeText(text);
  // Reset before each call, so a getter that succeeds without setting it cannot hand over an
  // already freed text again.
  text = nullptr;
  if (disk.object->GetTitle(&text) == S_OK) answer.album = TakeText(text);
  text = nullptr;
  if (disk.object->GetGenre(&text) == S_OK) answer.extra = TakeText(text);
  LONG tracks = 0;
  disk.object->GetTrackCount(&tracks);
  for (LONG i = 0; i < tracks && i < 99; ++i) {
    Held<IViRozoVE_Track> track;
    // Stops at the first track that cannot be had; skipping it would move the later ones up to the
    // wrong titles.
    if (disk.object->GetTrack(i, &track.object) != S_OK || track.object == nullptr) break;
    SAlbumLookupTrack entry;
    text = nullptr;
    if (track.object->GetTitle(&text) == S_OK) entry.title = TakeText(text);
    text = nullptr;
    if (track.object->GetArtist(&text) == S_OK) entry.artist = TakeText(text);
    text = nullptr;
    if (track.object->GetExtendedData(&text) == S_OK) entry.extendedData = TakeText(text);
    answer.tracks.push_back(entry);
  }
  result = answer;
  return true;
}

bool RunLookup(IAlbumLookupService& service, IAlbumLookupList& list, std::vector<int>& fileIds) {
  if (!service.IsConnectedToInternet()) {
    service.ShowError(IDS_NO_INTERNET);
    return false;
  }
  CFileInfoArray titles;
  bool cdMode = false;
  if (!PrepareTitles(service, list, titles, cdMode)) return false;

  const bool library = list.IsLibraryView();
  SAlbumLookupResult result;
  bool looked = false;
  size_t next = 0;
  for (int i = 0; i < titles.GetCount(); ++i) {
    const CFileInfo* title = titles.GetAt(i);
    if (title == nullptr || title->IsFolder()) continue;
    CFileInfo copy(title);
    // The query goes out once, at the first title that is no folder; a failure there ends the loop
    // with nothing changed.
    if (!looked) {
      std::string query;
      if (cdMode) {
        if (!service.GetDriveDiscQuery(static_cast<int>(copy.GetDriveNumber()), query)) break;
      } else {
        // The whole list goes into the table, not just this title. Ids are collected in the
        // library view only.
        const std::vector<int> offsets = BuildTableOfContents(titles, library ? &fileIds : nullptr);
        uint32_t discId = 0;
        if (!ComputeDiscQuery(offsets, discId, query)) break;
      }
      if (!service.LookUpDisc(query, result)) break;
      looked = true;
    }
    // In file mode only the titles of the table of contents have a track
    // of the answer; the others would shift every later title by one.
    if (!cdMode && !TakesPartInToc(copy)) continue;
    // An answer with fewer tracks than titles leaves the remaining titles as they are.
    if (next >= result.tracks.size()) break;
    service.ApplyResult(copy, result.tracks[next], result);
    ++next;
    // Must follow ApplyResult, since the album and artist written are read from the changed copy.
    if (cdMode) WriteFilesIni(service, copy);
  }
  if (looked) service.ShowAlbumText(OvString(L"[") + result.artist + L"] " + result.album);
  if (list.IsExplorerList()) list.Refresh();
  return looked;
}

}  // namespace album_lookup

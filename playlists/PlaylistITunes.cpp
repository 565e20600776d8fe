/*
 * Collects the text fields of one track at a time and turns them into media records, for a whole
 * library or for a tab-separated song list. In a library, each committed track is owned by the
 * item list and indexed by its id; playlists gather ids, wait until they are saved, and are
 * resolved through that index only then. Artwork has to be scanned and the library's persistent id
 * set before tracks are committed, because the artwork is looked up at that moment. The text list
 * bypasses this store and adds each line's record straight to the document.
 */
#include "playlists/PlaylistITunes.h"

#include <cwchar>
#include <memory>
#include <utility>

#include "appgui/PlaylistEntry.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/PlaylistJorvo.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Reserved up front so that a large library does not rehash the map again and again while its
// tracks are read.
constexpr int kTrackMapBuckets = 100003;
// Progress goes to the callback for each of the first tracks, then for
// every tenth.
constexpr int kEveryTrackUpTo = 500;

const sonvera::win32::StringResource kStrings[] = {
    {CPlaylistITunes::kStrLibraryFileName, L"iTunes Music Library.xml"},
    {CPlaylistITunes::kStrITunesFolder, L"iTunes"},
    {CPlaylistITunes::kStrArtworkFolder, L"Album Artwork"},
};

std::wstring Wide(const OvString& text) { return static_cast<const wchar_t*>(text); }

// Reads a leading decimal number and ignores what follows it: " 12 kbit" gives 12 and "-5" gives
// -5. Text without digits gives 0, so callers cannot tell a missing value from a real zero.
int DecimalOrZero(const OvString& text) {
  const std::wstring s = Wide(text);
  size_t i = 0;
  while (i < s.size() && (s[i] == L' ' || s[i] == L'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
  long long value = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
    digits = true;
    value = value * 10 + (s[i] - L'0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
    // "2147483647" is accepted, "2147483648" gives 0.
    if (value > 0x7FFFFFFF) return 0;  // out of range is no number either
  }
  if (!digits) return 0;
  return static_cast<int>(negative ? -value : value);
}

// The entry list the saved playlist file is written from.
class CRecordPlaylist : public ISetupPlaylist {
 public:
  explicit CRecordPlaylist(const OvString& name) : m_name(name) {}
  // Reference counting does nothing because the list lives on the stack of SavePlaylists; nobody
  // may keep it beyond that call.
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(m_records.size()); }
  // The pointer leads into the vector, and a later Append may move the records. SavePlaylists
  // therefore appends everything before it hands the list on.
  CFileInfo* GetEntryFileInfo(int index) override {
    return index >= 0 && index < GetEntryCount() ? &m_records[static_cast<size_t>(index)] : nullptr;
  }
  OvPath GetPath() override { return OvPath(); }
  OvString GetName() override { return m_name; }
  CPlaylistEntry* GetEntry(int index) override {
    CFileInfo* record = GetEntryFileInfo(index);
    if (record == nullptr) return nullptr;
    // Each call makes a new entry and takes one reference on it for the caller.
    auto* entry = new CPlaylistEntry(static_cast<const CFileInfo*>(record), 0);
    entry->AddRef();
    return entry;
  }
  void Append(const CFileInfo& record) { m_records.push_back(record); }

 private:
  OvString m_name;
  std::vector<CFileInfo> m_records;
};

}  // namespace

CPlaylistITunes::CPlaylistITunes() {
  m_bITunesMode = true;
  m_trackMap.rehash(kTrackMapBuckets);
  ResetTrack(true);
}

CPlaylistITunes::CPlaylistITunes(ISetupPlaylist* target, int insertPosition, DWORD insertFlags,
                                 DWORD insertContext)
    : CPlaylistenDocument(target, insertPosition, insertFlags, insertContext) {
  m_trackMap.rehash(kTrackMapBuckets);
  ResetTrack(true);
}

CPlaylistITunes::~CPlaylistITunes() = default;

std::wstring CPlaylistITunes::ITunesText(UINT id) {
  // The static initialiser runs once, even with several threads, so the texts are registered
  // before the first lookup and not again.
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not end in a null character, so the string is built from the
  // returned length.
  const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

OvPath CPlaylistITunes::GetITunesFolder() {
  wchar_t music[MAX_PATH] = {};
  // FALSE means the music folder is not created when it is absent. An empty path reports the
  // failure, and the callers check for it before they append anything.
  if (!SHGetSpecialFolderPathW(nullptr, music, CSIDL_MYMUSIC, FALSE)) return OvPath();
  std::wstring folder = music;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  folder += ITunesText(kStrITunesFolder);
  return OvPath(folder.c_str());
}

OvPath CPlaylistITunes::GetLibraryPath() {
  const OvPath folder = GetITunesFolder();
  if (folder.IsEmpty()) return OvPath();
  std::wstring path = Wide(folder.ToString());
  if (path.back() != L'\\') path += L'\\';
  path += ITunesText(kStrLibraryFileName);
  return OvPath(path.c_str());
}

bool CPlaylistITunes::LibraryExists() { return FileExists(GetLibraryPath()); }

bool CPlaylistITunes::FileExists(const OvPath& path) {
  if (path.IsEmpty()) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

OvPath CPlaylistITunes::GetLocation() const { return m_Location; }

void CPlaylistITunes::SetTrackField(const OvString& text, int field) {
  // Columns beyond the last known field are ignored, so a line with more than 27 columns does no
  // harm.
  if (field < 0 || field >= eFieldCount) return;
  if (field == eFieldLocation) {
    m_Location = OvPath(text);
    // A location that arrives after a refused one replaces it, so the track counts as having a
    // file again.
    m_bLocationRefused = false;
  }
  m_fields[field] = text;
}

void CPlaylistITunes::SetTrackId(const OvString& text) {
  m_nTrackId = DecimalOrZero(text);
  m_bHasTrackId = true;
}

// Has to run between tracks: fields that the next track does not set would otherwise carry over
// from the previous one. The playlist name and its gathered ids are left alone.
void CPlaylistITunes::ResetTrack(bool resetCount) {
  m_bProtected = false;
  m_bLocationRefused = false;
  m_bHasTrackId = false;
  m_nTrackId = 0;
  m_sPersistentId.Empty();
  for (OvString& field : m_fields) field.Empty();
  m_Location = OvPath();
  if (resetCount) m_nPlaylistEntries = 0;
}

namespace {

// The record of the current fields: the values iTunes holds for the track.
void FillRecord(CFileInfo& record, const OvString* fields, const OvPath& location, bool withYear) {
  const int rating = DecimalOrZero(fields[CPlaylistITunes::eFieldRating]);
  // A rating of 80 is set as the ratio 80 to 100. Zero, missing or out-of-range values leave the
  // record's rating untouched.
  if (rating >= 1 && rating <= 100) record.GetRating().SetFromRatio(rating, 100);
  record.SetAlbum(fields[CPlaylistITunes::eFieldAlbum]);
  record.SetArtist(fields[CPlaylistITunes::eFieldArtist]);
  // kbit/s as iTunes counts them: 1024 bits to the kilobit.
  const int kilobits = DecimalOrZero(fields[CPlaylistITunes::eFieldBitRate]);
  // 128 becomes 131072 bit/s. The product is formed in 64 bits because a large value times 1024
  // would overflow an int.
  if (kilobits > 0) record.SetBitrate(static_cast<float>(static_cast<long long>(kilobits) * 1024));
  record.SetComment(fields[CPlaylistITunes::eFieldComment]);
  // Without a location the record gets neither path nor name, and the file checks further on then
  // treat it as having no file.
  if (!location.IsEmpty()) {
    record.SetPath(location);
    record.SetName(location.GetFileNameAndExt());
  }
  record.SetGenre(fields[CPlaylistITunes::eFieldGenre]);
  record.SetTitle(fields[CPlaylistITunes::eFieldTitle]);
  const int number = DecimalOrZero(fields[CPlaylistITunes::eFieldTrackNumber]);
  // The limit is the largest SHORT; a number such as 40000 is left out instead of turning negative
  // in the cast.
  if (number > 0 && number <= 0x7FFF) record.SetTrackNumber(static_cast<SHORT>(number));
  const int plays = DecimalOrZero(fields[CPlaylistITunes::eFieldPlayCount]);
  if (plays > 0) record.SetPlayCount(plays);
  if (withYear) {
    const int year = DecimalOrZero(fields[CPlaylistITunes::eFieldYear]);
    if (year > 0 && year <= 0xFFFF) record.SetYear(static_cast<WORD>(year));
  }
}

}  // namespace

void CPlaylistITunes::AddCurrentTrack() {
  CFileInfo record;
  FillRecord(record, m_fields, m_Location, false);
  AddFile(record);
  // Counted whatever the check of the record decided.
  ++m_nPlaylistEntries;
}

void CPlaylistITunes::CallbackProgress(bool tracks, int count) {
  if (m_pCallback == nullptr) return;
  // The track total decides here for playlist entries too: once 500 tracks are stored, only entry
  // counts divisible by ten are reported.
  if (m_nAdded < kEveryTrackUpTo || count % 10 == 0) {
    if (tracks)
      m_pCallback->OnTracksRead(count);
    else
      m_pCallback->OnPlaylistEntriesRead(count);
  }
  // Idle work and the stop question come with every call, also when no count was reported, so a
  // stop takes effect without waiting for the next tenth.
  m_pCallback->DoIdleWork();
  if (!m_pCallback->ShouldContinue()) m_bCancelled = true;
}

void CPlaylistITunes::CommitTrack() {
  // Without an id no playlist could refer to the track, so its fields are dropped and nothing is
  // counted.
  if (!m_bHasTrackId) {
    ResetTrack(true);
    return;
  }
  auto item = std::make_unique<CPlaylistenDocumentListItem>();
  // A refused location is passed on as empty, so the track is still stored and can be listed, but
  // has no file.
  FillRecord(item->record, m_fields, m_bLocationRefused ? OvPath() : m_Location, true);
  item->excluded = m_bProtected;
  item->trackId = m_nTrackId;
  item->index = m_nAdded;
  if (m_bLocationRefused) ++m_nRefused;
  if (!m_sPersistentId.IsEmpty()) {
    // The key has the form of an artwork file's name without extension: library id "A1" and track
    // id "B2" look for "A1-B2".
    const std::wstring key = Wide(m_sLibraryPersistentId) + L"-" + Wide(m_sPersistentId);
    auto found = m_artwork.find(key);
    if (found != m_artwork.end()) item->artworkPath = found->second;
  }
  CallbackProgress(true, m_nAdded);
  // The raw pointer is taken before the move. It stays valid when the list grows, since the list
  // moves only the owning pointers, not the items, and the map relies on that.
  CPlaylistenDocumentListItem* stored = item.get();
  m_items.push_back(std::move(item));
  // A track id that comes twice keeps its first track.
  m_trackMap.emplace(stored->trackId, stored);
  ++m_nAdded;
  if (!m_bNoLookup && FileExists(stored->record.GetPath())) {
    // The disk's values where it has them; the result is not checked.
    CFileInfo fresh;
    if (media_detail::COrvelFM::GetInstance().GetFileInfo(stored->record.GetPath(), fresh, 0, 0)) {
      // Only these two base parts are taken from the file.
      static_cast<OvPlaylist::CItemBase&>(stored->record).Assign(fresh);
      static_cast<OvPlaylist::CItemBaseVolume&>(stored->record).Assign(fresh);
    }
  }
  ResetTrack(true);
}

const CPlaylistenDocumentListItem* CPlaylistITunes::GetTrack(int index) const {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

void CPlaylistITunes::AddPlaylistTrack(const OvString& trackId) {
  const int id = DecimalOrZero(trackId);
  CPlaylistenDocumentListItem* item = nullptr;
  auto found = m_trackMap.find(id);
  if (found != m_trackMap.end()) {
    item = found->second;
  } else {
    for (auto& candidate : m_items) {
      if (candidate->trackId == id) {
        item = candidate.get();
        break;
      }
    }
  }
  if (item != nullptr) {
    // An id that matches no track is left out of the playlist and not counted, but progress is
    // still reported so that a stop is noticed.
    m_playlistTrackIds.push_back(id);
    ++m_nPlaylistEntries;
  }
  CallbackProgress(false, m_nPlaylistEntries);
}

void CPlaylistITunes::CommitPlaylist() {
  // A playlist without a name cannot be saved; its ids and hidden mark are dropped so that they do
  // not leak into the next one.
  if (m_sPlaylistName.IsEmpty()) {
    m_playlistTrackIds.clear();
    m_bPlaylistHidden = false;
    return;
  }
  if (m_bPlaylistHidden || m_playlistTrackIds.empty()) {
    m_bPlaylistHidden = false;
  } else {
    // Stores a copy of the ids, so clearing the current list below does not touch the waiting
    // playlist.
    m_pendingPlaylists.push_back({m_sPlaylistName, m_playlistTrackIds});
  }
  m_sPlaylistName.Empty();
  m_playlistTrackIds.clear();
  m_nPlaylistEntries = 0;
  ResetIndices();
}

// For example, "AC/DC: Live." becomes "AC_DC_ Live_". An empty name becomes "_".
OvString CPlaylistITunes::PlaylistFileName(const OvString& name) {
  std::wstring out;
  for (wchar_t c : Wide(name)) {
    // Control characters are tested first; this also catches the null character, which wcschr
    // would find as the end of its list.
    const bool forbidden = c < 32 || wcschr(L"\\/:*?\"<>|", c) != nullptr;
    out.push_back(forbidden ? L'_' : c);
  }
  // Windows drops trailing dots and blanks of a name.
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.back() = L'_';
  if (out.empty()) out = L"_";
  return OvString(out.c_str());
}

void CPlaylistITunes::SavePlaylists() {
  std::vector<CPendingPlaylist> pending;
  // Takes the waiting playlists out first, so a second call does not write them again. Without a
  // playlist folder they are discarded.
  pending.swap(m_pendingPlaylists);
  if (m_PlaylistFolder.IsEmpty()) return;
  std::wstring folder = Wide(m_PlaylistFolder.ToString());
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  for (const CPendingPlaylist& playlist : pending) {
    // Keeps the playlist's own name; only the file name is changed to what Windows accepts.
    CRecordPlaylist records(playlist.name);
    for (int id : playlist.trackIds) {
      auto found = m_trackMap.find(id);
      if (found == m_trackMap.end()) continue;
      const CPlaylistenDocumentListItem& item = *found->second;
      // Protected tracks are not imported; a track without its file is
      // no entry either.
      if (item.excluded || !FileExists(item.record.GetPath())) continue;
      records.Append(item.record);
    }
    if (records.GetEntryCount() == 0) continue;
    const std::wstring path =
        folder + Wide(PlaylistFileName(playlist.name)) + Wide(CPlaylistJorvo::GetExtension());
    CPlaylistJorvo document;
    // Only files that were really written are listed as saved; a failed one does not stop the
    // rest.
    if (document.SaveFrom(records, path.c_str(), OvPlaylist::CPlaylist::eFormatOv))
      m_savedPlaylists.emplace_back(path.c_str());
  }
}

void CPlaylistITunes::ScanArtwork() {
  const OvPath folder = GetITunesFolder();
  if (folder.IsEmpty()) return;
  std::wstring path = Wide(folder.ToString());
  if (path.back() != L'\\') path += L'\\';
  path += ITunesText(kStrArtworkFolder);
  ScanArtworkIn(OvPath(path.c_str()));
}

namespace {

// Fills the map with file names without extension as keys and full paths as values, going down
// through the subfolders. A folder that cannot be opened is skipped and the others are still
// searched.
void WalkArtwork(const std::wstring& folder, std::map<std::wstring, OvPath>& out, int depth) {
  // Deep enough for iTunes' own layout; a loop of links cannot run away.
  if (depth > 32) return;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring full = folder + L"\\" + name;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // Linked folders are not entered, as they could lead back up the tree or out of it.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) WalkArtwork(full, out, depth + 1);
      continue;
    }
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) continue;
    // The extension only has to contain "itc" in any case, so ".itc2" and ".ITC" match as well.
    if (sonvera::text::FindNoCase(std::wstring_view(name).substr(dot + 1), L"itc") == std::wstring_view::npos) continue;
    // The first file of a name keeps it.
    out.emplace(name.substr(0, dot), OvPath(full.c_str()));
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void CPlaylistITunes::ScanArtworkIn(const OvPath& folder) {
  std::wstring root = Wide(folder.ToString());
  while (!root.empty() && root.back() == L'\\') root.pop_back();
  // A path of nothing but backslashes ends up empty here and is not searched.
  if (root.empty()) return;
  WalkArtwork(root, m_artwork, 0);
}

// ---- the text list ----

bool CPlaylistITunesTXT::Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress,
                              bool showProgress) {
  if (!CPlaylistenDocument::Load(source, openFlags, progress, showProgress)) return false;
  return Read();
}

bool CPlaylistITunesTXT::Read() {
  SeekToBegin();
  CPlaylistenDocument::Read();
  OvString line;
  // The column headings.
  if (ReadLine(line)) {
    ReportPosition();
    bool cancelled = false;
    while (!cancelled && ReadLine(line)) {
      // The line already read is still handled after a cancel; the loop ends before the next one.
      cancelled = ReportPosition();
      const std::wstring text = Wide(line);
      int column = 0;
      size_t start = 0;
      // The column number is the field number, and empty columns count: in "A", "B", "", "C" the
      // title is A, the artist B and the album C.
      while (true) {
        const size_t tab = text.find(L'\t', start);
        const std::wstring value = text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start);
        SetTrackField(OvString(value.c_str()), column);
        if (tab == std::wstring::npos) break;
        start = tab + 1;
        ++column;
      }
      SetProgressText(m_Location.ToString());
      if (!m_Location.IsEmpty()) {
        AddCurrentTrack();
        // Keeps the entry count, which runs over the whole list; only the track's fields are
        // cleared.
        ResetTrack(false);
      } else {
        ResetTrack(false);
      }
    }
  }
  // Reached after a cancel and for an empty file too, and both also give true.
  EndProgress();
  return true;
}

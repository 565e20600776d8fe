/*
 * Sorts incoming media files into groups of duplicates and picks the file to keep in each. Add
 * offers a candidate to the active criteria in turn; each looks among the files it registered
 * earlier, and the first match that leads to a group puts the candidate there. Without one, the
 * candidate founds a group stored under its own path. CollectGroups then walks those paths bucket
 * by bucket and returns the groups that gained duplicates. Method and option belong before the
 * first Add: changing them empties the criteria while the groups stay.
 */
#include "maintenance/DuplicateFinder.h"

#include <cwctype>

#include "config/CRMCounterTable.h"
#include "maintenance/ArtistNameKey.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"
#include "scanning/OrvelFM.h"

namespace {

constexpr DWORD kHashBlock = 10 * 1024 * 1024;
constexpr LONGLONG kCloseLengthMs = 500;

std::wstring Text(const OvOSAL::OvString& text) { return static_cast<const wchar_t*>(text); }

std::wstring FullPath(const CFileInfo* file) { return Text(file->GetPath().ToString()); }

// The high half is widened before the shift, so the result orders times exactly as the two halves
// together do.
LONGLONG ToInt64(const FILETIME& time) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

// The cast yields null for a null pointer as well as for a plain CFileInfo, so both give 0.
int GetSearchKindOf(const CFileInfo* file) {
  const auto* search = dynamic_cast<const CSearchFileInfo*>(file);
  return search ? search->GetSearchKind() : 0;
}

void SetSearchKindOf(CFileInfo* file, int kind) {
  if (auto* search = dynamic_cast<CSearchFileInfo*>(file)) search->SetSearchKind(kind);
}

// ---- content digest ----

CHashMSC::CHashMSC() { OpenHash(); }

CHashMSC::~CHashMSC() {
  // The hash object belongs to the provider, so it goes first.
  if (m_hash) CryptDestroyHash(m_hash);
  if (m_provider) CryptReleaseContext(m_provider, 0);
}

bool CHashMSC::OpenHash() {
  // CRYPT_VERIFYCONTEXT asks for no stored key container, which hashing does not need. If either
  // call fails, m_hash ends up 0 and ComputeDigest reports failure for this file.
  if (CryptAcquireContextW(&m_provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      CryptCreateHash(m_provider, CALG_SHA1, 0, 0, &m_hash))
    return true;
  if (m_hash) CryptDestroyHash(m_hash);
  if (m_provider) CryptReleaseContext(m_provider, 0);
  // Zeroed handles keep the destructor from releasing them a second time.
  m_hash = 0;
  m_provider = 0;
  return false;
}

bool CHashMSC::HashFile() {
  // A file that cannot be read gives no digest: it equals nothing (its
  // content is unknown, so it is no copy of anything).
  HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<BYTE> buffer(kHashBlock);
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), kHashBlock, &read, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes is the end of the file. An empty file feeds nothing, so two
    // empty files share the digest of no data and match.
    if (read == 0) break;
    if (!CryptHashData(m_hash, buffer.data(), read, 0)) {
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  return ok;
}

bool CHashMSC::ComputeDigest() {
  m_digest.clear();
  m_ready = false;
  // The hash object serves one computation: it accumulates data, and CryptoAPI accepts no more
  // once the value has been read. Compare therefore calls this at most once per object.
  if (!m_hash || m_path.empty() || !HashFile()) return false;
  DWORD length = 0;
  // The first call asks for the digest size, the second fills the buffer.
  if (!CryptGetHashParam(m_hash, HP_HASHVAL, nullptr, &length, 0) || length == 0) return false;
  m_digest.resize(length);
  if (!CryptGetHashParam(m_hash, HP_HASHVAL, m_digest.data(), &length, 0)) {
    m_digest.clear();
    return false;
  }
  m_ready = true;
  return true;
}

// Both outcomes are remembered, so a file is read at most once, even after a failure. This object
// is tried first; if it fails, the other file is not read at all.
bool CHashMSC::Compare(CHashMSC& other) {
  auto ensure = [](CHashMSC& hash) {
    if (hash.m_ready) return true;
    if (hash.m_failed) return false;
    hash.m_failed = !hash.ComputeDigest();
    return !hash.m_failed;
  };
  return ensure(*this) && ensure(other) && m_digest == other.m_digest;
}

// ---- identical content ----

bool CSearchExDoubletSearchEqual::Match(CFileInfo* file, CFileRef& earlier) {
  auto item = std::make_unique<CSearchExDoubletHashItem>();
  item->file = CFileRef(file);
  item->hash.SetFilePath(FullPath(file).c_str());
  const LONGLONG size = static_cast<LONGLONG>(file->GetFileSize());
  // Size is the cheap filter: a file whose size no registered file shares is not read here.
  const auto range = m_items.equal_range(size);
  for (auto it = range.first; it != range.second; ++it) {
    if (!item->hash.Compare(it->second->hash)) continue;
    earlier = it->second->file;
    ++g_crmSEARCH_FoundByBinary;
    return true;
  }
  // Reached without a match only, so one file stands for each set of copies and later copies all
  // lead back to it. An unreadable file is registered too but matches nothing.
  m_items.emplace(size, std::move(item));
  return false;
}

// ---- same tags ----

bool CSearchExDoubletCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towlower(static_cast<wint_t>(a[i])), y = std::towlower(static_cast<wint_t>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::wstring CSearchExDoubletSearchMeta::MakeKey(const std::wstring& text) {
  std::wstring key = text;
  NormaliseArtistKey(key, true, false, true);
  if (key.size() >= 2) return key;
  // The normaliser edits the string in place, so the second attempt starts again from the raw
  // text.
  key = text;
  NormaliseArtistKey(key, false, false, true);
  if (key.size() >= 2) return key;
  return text;
}

CSearchExDoubletKeyArtist::CSearchExDoubletKeyArtist(int kind, std::wstring key, std::wstring artist)
    : m_key(std::move(key)), m_artist(std::move(artist)) {
  m_nKind = kind;
}

void CSearchExDoubletKeyArtist::AddFile(CFileInfo* file) {
  std::wstring key = CSearchExDoubletSearchMeta::MakeKey(Text(file->GetTitle()));
  // emplace leaves an existing entry alone, so the first file with a title remains the one later
  // files are matched to.
  m_titles.emplace(key, CSearchExDoubletKeyTitle{CFileRef(file), key});
}

bool CSearchExDoubletKeyArtist::Match(CFileInfo* file, CFileRef& earlier) {
  const std::wstring title = Text(file->GetTitle());
  if (title.empty()) return false;
  const std::wstring key = CSearchExDoubletSearchMeta::MakeKey(title);
  const auto entry = m_titles.find(key);
  if (entry != m_titles.end()) {
    earlier = entry->second.file;
    ++g_crmSEARCH_FoundByMeta;
    return true;
  }
  m_titles.emplace(key, CSearchExDoubletKeyTitle{CFileRef(file), key});
  return false;
}

bool CSearchExDoubletSearchMeta::Match(CFileInfo* file, CFileRef& earlier) {
  const std::wstring artist = Text(file->GetArtist());
  // Without an artist the file is neither matched nor registered, so missing tags do not bring
  // files together.
  if (artist.empty()) return false;
  std::wstring key = MakeKey(artist);
  auto bucket = m_artists.find(key);
  if (bucket == m_artists.end()) {
    auto created = std::make_unique<CSearchExDoubletKeyArtist>(m_nKind, key, artist);
    created->AddFile(file);
    m_artists.emplace(std::move(key), std::move(created));
    return false;
  }
  return bucket->second->Match(file, earlier);
}

// ---- groups ----

void CSearchExDoubletResultData::Add(CFileInfo* file) {
  CFileInfo* master = m_master.Get();
  auto becomeMaster = [&] {
    // The old master takes over the kind that the caller has already set on the candidate, and is
    // copied into the duplicates before m_master is overwritten, which keeps it referenced.
    SetSearchKindOf(master, GetSearchKindOf(file));
    m_duplicates.push_back(m_master);
    SetSearchKindOf(file, 0);
    m_master = CFileRef(file);
  };
  auto join = [&] { m_duplicates.emplace_back(file); };

  const LONGLONG candidateLength = file->GetStreamLengthMs(), masterLength = master->GetStreamLengthMs();
  // With a master of 180000 ms, a candidate of 180600 ms takes over, while one of 180500 ms is
  // still close and goes on to the bitrate.
  if (candidateLength - masterLength > kCloseLengthMs) return becomeMaster();
  if (masterLength - candidateLength > kCloseLengthMs) return join();
  if (file->GetBitrate() > master->GetBitrate()) return becomeMaster();
  if (master->GetBitrate() > file->GetBitrate()) return join();

  int candidateVotes = 0, masterVotes = 0;
  // Ties vote for the master. Equal titles, a longer artist and album and the same year give 2 to
  // 2, leaving the track number, then the creation time, to decide.
  for (auto text : {&CFileInfo::GetTitle, &CFileInfo::GetArtist, &CFileInfo::GetAlbum}) {
    if (Text((file->*text)()).size() > Text((master->*text)()).size())
      ++candidateVotes;
    else
      ++masterVotes;
  }
  if (file->GetYear() > master->GetYear())
    ++candidateVotes;
  else
    ++masterVotes;
  // The cast lets -1 and 0xFFFF compare alike. The track number votes when just one side differs
  // from that value.
  const bool candidateTrack = static_cast<WORD>(file->GetTrackNumber()) != 0xFFFF;
  const bool masterTrack = static_cast<WORD>(master->GetTrackNumber()) != 0xFFFF;
  if (candidateTrack && !masterTrack) ++candidateVotes;
  if (masterTrack && !candidateTrack) ++masterVotes;
  if (candidateVotes > masterVotes) return becomeMaster();
  if (masterVotes > candidateVotes) return join();
  if (ToInt64(file->GetCreatedLocalFileTime()) > ToInt64(master->GetCreatedLocalFileTime())) return becomeMaster();
  join();
}

// ---- the result ----

CFileSearchResultDoublet::CFileSearchResultDoublet() { CreateSearches(); }

CFileSearchResultDoublet::~CFileSearchResultDoublet() { DeleteSearches(); }

namespace {
// Not owned here. It must stay the same while a CSimilarityLock lives, since constructor and
// destructor both read it.
IDoubletSimilarity* g_similarity = nullptr;

// The analysis's lock held for one look-up.
class CSimilarityLock {
 public:
  CSimilarityLock() : m_lock(g_similarity != nullptr ? g_similarity->Lock() : nullptr) {}
  ~CSimilarityLock() {
    // Unlock is called even when Lock returned null, so an implementation must accept that.
    if (g_similarity != nullptr) g_similarity->Unlock(m_lock);
  }
  CSimilarityLock(const CSimilarityLock&) = delete;
  CSimilarityLock& operator=(const CSimilarityLock&) = delete;
  void* Get() const { return m_lock; }

 private:
  void* m_lock;
};
}  // namespace

IDoubletSimilarity* SetDoubletSimilarity(IDoubletSimilarity* similarity) {
  IDoubletSimilarity* old = g_similarity;
  g_similarity = similarity;
  return old;
}

CSearchExDoubletSearchKavrel::CSearchExDoubletSearchKavrel(BYTE option) : m_option(option) {
  m_nKind = 8;
  // Room for 100003 songs is reserved at once, so the table does not rehash while it grows to that
  // size.
  m_items.reserve(static_cast<size_t>(NextPrime(100000)));
}

bool CSearchExDoubletSearchKavrel::Match(CFileInfo* file, CFileRef& earlier) {
  CSimilarityLock lock;
  // Whether the analysis can be reached is settled by the first title: a
  // criterion made and replaced before any title (the result's own first
  // criteria) does not start the analysis.
  if (!m_checked) {
    m_checked = true;
    m_available = lock.Get() != nullptr;
  }
  // A refused first lock switches the criterion off for its whole life; a later refusal skips just
  // that title.
  if (!m_available || file == nullptr || g_similarity == nullptr || lock.Get() == nullptr) return false;
  ULONGLONG key = g_similarity->GetSongKey(*file);
  // Option 1 allows a title without a key to be analysed on the spot, after which the key is asked
  // for again.
  if (key == 0 && m_option == 1 && g_similarity->AnalyseForSimilarity(*file, 4) == 0)
    key = g_similarity->GetSongKey(*file);
  if (key == 0) return false;
  auto found = m_items.find(key);
  if (found != m_items.end()) {
    const CSearchExDoubletSearchKavrelItem* item = &found->second;
    // If song 7 was registered with similar songs 9 and 12, a title with key 9 finds an entry
    // without a file and takes one step to the file of song 7.
    if (item->representative != 0) {
      auto by = m_items.find(item->representative);
      if (by == m_items.end()) return false;
      item = &by->second;
    }
    if (item->file.Get() == nullptr) return false;
    earlier = item->file;
    ++g_crmSEARCH_FoundByKavrel;
    return true;
  }
  CSearchExDoubletSearchKavrelItem& own = m_items[key];
  own.file = CFileRef(file);
  std::vector<ULONGLONG> similar;
  if (g_similarity->FindSimilar(lock.Get(), *file, key, kAnswers, kMinimumSimilarity, similar) &&
      similar.size() >= 2) {
    // Starts at 1 because the first answer is the file's own key.
    for (size_t i = 1; i < similar.size(); ++i) {
      CSearchExDoubletSearchKavrelItem stand;
      stand.representative = key;
      m_items[similar[i]] = stand;
    }
  }
  return false;
}

void CFileSearchResultDoublet::DeleteSearches() {
  for (auto& search : m_searches) search.reset();
  m_searches.clear();
}

void CFileSearchResultDoublet::CreateSearches() {
  DeleteSearches();
  // The masks overlap in bit 0: method 1 creates all three criteria, while 2, 8 and 4 create one
  // each. The order here is the order in which Add tries them.
  const int low = m_method & 0xFF;
  if (low & 0x03) m_searches.push_back(std::make_unique<CSearchExDoubletSearchEqual>());
  if (low & 0x09) m_searches.push_back(std::make_unique<CSearchExDoubletSearchKavrel>(m_option));
  if (low & 0x05) m_searches.push_back(std::make_unique<CSearchExDoubletSearchMeta>());
}

void CFileSearchResultDoublet::SetMethod(int mask) {
  m_method = mask;
  CreateSearches();
}

void CFileSearchResultDoublet::SetOption(BYTE option) {
  m_option = option;
  CreateSearches();
}

unsigned CFileSearchResultDoublet::HashPath(const std::wstring& path) {
  uint32_t hash = 2166136261u;
  // Samples at most ten characters: a path of 25 gives step 3 and reads nine. The result picks the
  // bucket and so affects the order of the groups, and the 17 must match the size of m_buckets.
  const size_t step = path.size() / 10 + 1;
  for (size_t i = 0; i < path.size(); i += step) hash = (hash * 16777619u) ^ static_cast<uint16_t>(path[i]);
  return hash % 17;
}

void CFileSearchResultDoublet::Add(CFileInfo* file) {
  if (file == nullptr) return;
  // The own reference is taken before the caller's is released, otherwise the record could be
  // destroyed in between.
  CFileRef held(file);
  file->Release();  // the caller's reference is now `held`
  if (COrvelFM* manager = COrvelFM::GetInstance(); manager && !manager->EnsureFileAvailable(file, true)) return;
  for (const auto& search : m_searches) {
    CFileRef earlier;
    if (!search->Match(file, earlier) || !earlier.Get()) continue;
    // The key is the founder's path and stays so after another file becomes master.
    const auto group = m_map.find(FullPath(earlier.Get()));
    if (group == m_map.end()) continue;  // the earlier file joined a group and founded none
    // Must precede the group's Add, which may pass this kind on to the old master.
    SetSearchKindOf(file, search->GetKind());
    group->second->Add(file);
    return;
  }
  SetSearchKindOf(file, 0);
  const std::wstring path = FullPath(file);
  auto& slot = m_map[path];
  // A path enters its bucket once. Founding again under the same path replaces the group, which
  // ends the life of pointers CollectGroups gave out for it.
  if (!slot) {
    auto& bucket = m_buckets[HashPath(path)];
    bucket.insert(bucket.begin(), path);
  }
  slot = std::make_unique<CSearchExDoubletResultData>(file);
}

const std::vector<CSearchExDoubletResultData*>& CFileSearchResultDoublet::CollectGroups() {
  m_groups.clear();
  for (const auto& bucket : m_buckets) {
    for (const std::wstring& path : bucket) {
      // Tested before each append, so a limit of 0 gives no groups and a negative one sets no
      // limit. Groups without duplicates do not count.
      if (static_cast<int>(m_groups.size()) == m_maxResults) return m_groups;
      CSearchExDoubletResultData* group = m_map[path].get();
      if (!group->GetDuplicates().empty()) m_groups.push_back(group);
    }
  }
  return m_groups;
}

int NextPrime(int n) {
  for (int candidate = n < 1 ? 1 : n;; ++candidate) {
    bool prime = true;
    // Dividing instead of squaring the divisor avoids overflow. From 8 the search rejects 8, 9 (by
    // 3) and 10 and returns 11.
    for (int divisor = 2; divisor <= candidate / divisor; ++divisor) {
      if (candidate % divisor == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return candidate;
  }
}

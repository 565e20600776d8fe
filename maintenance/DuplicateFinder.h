#pragma once
// The duplicate finder: media files that hold the same title are put into
// groups, and each group proposes the one file to keep (its master).
// Criteria, by the low byte of the method mask:
//   identical content (kind 2, bits 0x03): same size and same SHA-1 of the
//     whole file; a file that cannot be read matches nothing;
//   similar sound (kind 8, bits 0x09): the music analysis calls the titles
//     similar; without the analysis object nothing matches;
//   same tags (kind 4, bits 0x05): same artist and title keys
//     (NormaliseArtistKey).
// Candidates arrive one by one (Add); CollectGroups gives the groups that
// have duplicates, at most the group limit, in the order of the path map.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "media/FileInfo.h"
#include "platform/crypt/WinCrypt.h"

// A candidate: a media record with the kind of the criterion that put it
// into its group (0 for a master and for a file nothing matched).
class CSearchFileInfo : public CFileInfo {
 public:
  int GetSearchKind() const { return m_nSearchKind; }
  void SetSearchKind(int kind) { m_nSearchKind = kind; }

 private:
  int m_nSearchKind = 0;
};

// A counted reference to a media record.
class CFileRef {
 public:
  CFileRef() = default;
  explicit CFileRef(CFileInfo* file) : m_p(file) { if (m_p) m_p->AddRef(); }
  CFileRef(const CFileRef& other) : CFileRef(other.m_p) {}
  CFileRef& operator=(const CFileRef& other) {
    CFileRef copy(other);
    std::swap(m_p, copy.m_p);
    return *this;
  }
  ~CFileRef() { if (m_p) m_p->Release(); }
  CFileInfo* Get() const { return m_p; }
  CFileInfo* operator->() const { return m_p; }

 private:
  CFileInfo* m_p = nullptr;
};

// The search kind of a record (0 when it is no CSearchFileInfo).
int GetSearchKindOf(const CFileInfo* file);
void SetSearchKindOf(CFileInfo* file, int kind);

// The content digest of one file, computed when first compared.
class CHashMSC {
 public:
  CHashMSC();
  ~CHashMSC();
  CHashMSC(const CHashMSC&) = delete;
  CHashMSC& operator=(const CHashMSC&) = delete;
  void SetFilePath(const wchar_t* path) { m_path = path ? path : L""; }
  // True exactly when both digests could be computed and are equal.
  bool Compare(CHashMSC& other);
  bool IsReady() const { return m_ready; }

 private:
  bool OpenHash();
  // Feeds the whole file to the hash object; false when it cannot be read.
  bool HashFile();
  bool ComputeDigest();

  std::wstring m_path;
  std::vector<BYTE> m_digest;
  bool m_ready = false;
  bool m_failed = false;
  HCRYPTPROV m_provider = 0;
  HCRYPTHASH m_hash = 0;
};

class ISearchExDoubletSearch {
 public:
  virtual ~ISearchExDoubletSearch() = default;
  // True with the earlier file the candidate equals; false registers the
  // candidate where the criterion keeps it.
  virtual bool Match(CFileInfo* file, CFileRef& earlier) = 0;
  int GetKind() const { return m_nKind; }

 protected:
  int m_nKind = 1;
};

// A registered file of the identical-content criterion and its digest.
struct CSearchExDoubletHashItem {
  CFileRef file;
  std::wstring text;  // empty
  CHashMSC hash;      // over the file's full path
};

class CSearchExDoubletSearchEqual : public ISearchExDoubletSearch {
 public:
  CSearchExDoubletSearchEqual() { m_nKind = 2; }
  bool Match(CFileInfo* file, CFileRef& earlier) override;

 private:
  // By file size, equal sizes in the order they were registered.
  std::multimap<LONGLONG, std::unique_ptr<CSearchExDoubletHashItem>> m_items;
};

// Orders keys without regard to case.
struct CSearchExDoubletCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// A title of an artist's bucket: the file that brought it and its key.
struct CSearchExDoubletKeyTitle {
  CFileRef file;
  std::wstring title;  // normalised
};

// One artist's bucket of the same-tags criterion: Match looks a title up
// in it (and registers it when it is new).
class CSearchExDoubletKeyArtist : public ISearchExDoubletSearch {
 public:
  CSearchExDoubletKeyArtist(int kind, std::wstring key, std::wstring artist);
  bool Match(CFileInfo* file, CFileRef& earlier) override;
  // Registers the file's title (also an empty one).
  void AddFile(CFileInfo* file);
  const std::wstring& GetKey() const { return m_key; }
  const std::wstring& GetArtist() const { return m_artist; }

 private:
  std::wstring m_key;     // normalised
  std::wstring m_artist;  // as the file has it
  std::map<std::wstring, CSearchExDoubletKeyTitle, CSearchExDoubletCaseLess> m_titles;
};

class CSearchExDoubletSearchMeta : public ISearchExDoubletSearch {
 public:
  CSearchExDoubletSearchMeta() { m_nKind = 4; }
  bool Match(CFileInfo* file, CFileRef& earlier) override;
  // The comparison key of an artist or a title: vowels dropped, then kept,
  // then the raw text, whichever first has two characters.
  static std::wstring MakeKey(const std::wstring& text);

 private:
  std::map<std::wstring, std::unique_ptr<CSearchExDoubletKeyArtist>, CSearchExDoubletCaseLess> m_artists;
};

// What the similar-sound criterion needs of the music analysis; the
// program installs its own (LibraryAnalysisHost.h). Without one the
// criterion neither matches nor registers a file.
class IDoubletSimilarity {
 public:
  virtual ~IDoubletSimilarity() = default;
  // The analysis's shared lock for one look-up; null when the analysis is
  // not available.
  virtual void* Lock() = 0;
  virtual void Unlock(void* lock) = 0;
  // The title's song key from the library; 0 when it has none.
  virtual ULONGLONG GetSongKey(CFileInfo& file) = 0;
  // Analyses the title at once (flags 4: without asking); 0 when done.
  virtual int AnalyseForSimilarity(CFileInfo& file, DWORD flags) = 0;
  // The song keys of the titles similar to the file, the file's own first;
  // false when the query failed.
  virtual bool FindSimilar(void* lock, CFileInfo& file, ULONGLONG songKey, int answers, float minimum,
                           std::vector<ULONGLONG>& keys) = 0;
};
IDoubletSimilarity* SetDoubletSimilarity(IDoubletSimilarity* similarity);

// A song of the similar-sound criterion: the song it stands for and its
// file.
struct CSearchExDoubletSearchKavrelItem {
  ULONGLONG representative = 0;  // 0: none
  CFileRef file;                 // none for a title that only stands for a similar one
};

// Similar sound: a title joins the earlier title that the analysis found
// similar to it (or to which it was found similar).
class CSearchExDoubletSearchKavrel : public ISearchExDoubletSearch {
 public:
  explicit CSearchExDoubletSearchKavrel(BYTE option);
  bool Match(CFileInfo* file, CFileRef& earlier) override;

  static constexpr float kMinimumSimilarity = 0.98f;
  static constexpr int kAnswers = 255;

 private:
  BYTE m_option;
  bool m_checked = false;
  bool m_available = false;
  std::unordered_map<ULONGLONG, CSearchExDoubletSearchKavrelItem> m_items;
};

// One group: the master and the other files in the order they joined.
class CSearchExDoubletResultData {
 public:
  explicit CSearchExDoubletResultData(CFileInfo* master) : m_master(master) {}
  // The candidate becomes master (the old master joins the duplicates with
  // the candidate's kind) or joins the duplicates.
  void Add(CFileInfo* file);
  CFileInfo* GetMaster() const { return m_master.Get(); }
  const std::vector<CFileRef>& GetDuplicates() const { return m_duplicates; }

 private:
  CFileRef m_master;
  std::vector<CFileRef> m_duplicates;
};

class CFileSearchResultDoublet {
 public:
  CFileSearchResultDoublet();
  ~CFileSearchResultDoublet();
  CFileSearchResultDoublet(const CFileSearchResultDoublet&) = delete;
  CFileSearchResultDoublet& operator=(const CFileSearchResultDoublet&) = delete;

  void SetMethod(int mask);
  void SetOption(BYTE option);
  void SetMaxResults(int count) { m_maxResults = count; }
  int GetMethod() const { return m_method; }
  // One candidate; takes over one reference from the caller.
  void Add(CFileInfo* file);
  // The groups with duplicates (at most the limit), in the map's order.
  const std::vector<CSearchExDoubletResultData*>& CollectGroups();

  // The string map's bucket of a path (17 buckets).
  static unsigned HashPath(const std::wstring& path);

 private:
  void CreateSearches();
  // The criteria, front to back; what they registered goes with them.
  void DeleteSearches();

  BYTE m_option = 1;
  std::vector<std::unique_ptr<ISearchExDoubletSearch>> m_searches;
  std::vector<CSearchExDoubletResultData*> m_groups;
  // The founding path's group, and the paths of each bucket, the most
  // recently entered first (the map's iteration order).
  std::unordered_map<std::wstring, std::unique_ptr<CSearchExDoubletResultData>> m_map;
  std::vector<std::wstring> m_buckets[17];
  int m_maxResults = 50;
  int m_method = 1;
};

// The smallest prime not below max(n, 1) (1 counts as prime).
int NextPrime(int n);

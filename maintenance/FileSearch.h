#pragma once
// The file search: CFileSearch walks folders on disk and matches names,
// sizes, dates and extensions; the search descriptions are list filters
// (LibraryFilter.h) that a file list or the print and export dialog shows
// like any other filter. CFileSearchDescriptionDB is the search in the
// library: its query is a condition of the engine whose values are bound
// as parameters, never written into the statement, so a search text with
// quotes or SQL words is only ever a text to look for.

#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/Read.h"
#include "maintenance/LibraryFilter.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/files/FileSystem.h"

class COVIniFile;

// The entry of the folder walk handed to OnFound; valid only during the call.
struct CFileSearchItem {
  const wchar_t* path;  // full path
  const WIN32_FIND_DATAW* data;
};

class CFileSearchCallbackBase {
 public:
  virtual ~CFileSearchCallbackBase() = default;
  // True to go on.
  virtual bool OnProgress(const wchar_t* path, int percent) = 0;
  virtual void OnFound(const CFileSearchItem& item) = 0;
};

// Whether the whole text matches the whole pattern: "*" any run of
// characters (none included), "?" exactly one, everything else itself.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* text);

class CFileSearch {
 public:
  static constexpr int kMaxWords = 10;

  void SetCallback(CFileSearchCallbackBase* callback) { m_callback = callback; }
  void SetRoot(const wchar_t* folder) { m_root = folder != nullptr ? folder : L""; }
  const std::wstring& GetRoot() const { return m_root; }
  void SetSearchString(const wchar_t* text) { m_text = text != nullptr ? text : L""; }
  const std::wstring& GetSearchString() const { return m_text; }
  double GetLoSizeKB() const { return static_cast<double>(m_loSize) / 1024.0; }
  double GetHiSizeKB() const { return m_hiSize == ~0ull ? -1.0 : static_cast<double>(m_hiSize) / 1024.0; }

  // The whole search; nothing without a callback or without a word. With
  // `reportEveryFile` progress follows every file, else every 100th of a
  // folder (its first included).
  void Run(bool reportEveryFile);
  // Splits the search text into the words (the run's first step).
  void SplitWords();
  const std::vector<std::wstring>& GetWords() const { return m_words; }
  // True when the entry (name with extension, size, times) passes every
  // test; the words must have been split.
  bool MatchFile(const WIN32_FIND_DATAW& entry) const;
  void Stop() { m_running = false; }

  // Options, set before Run.
  std::wstring m_extensions;    // lower-cased extensions; empty: any
  int m_skippedDriveTypes = 0x10;
  bool m_wordMode = true;
  bool m_recursive = true;
  bool m_caseSensitive = false;
  ULONGLONG m_loSize = 0;
  ULONGLONG m_hiSize = ~0ull;
  ULONGLONG m_loDate = 0;  // FILETIME as a number
  ULONGLONG m_hiDate = ~0ull;
  int m_dateTest = 0;  // 0 off, 1 creation, 2 last write, 3 last access

 private:
  void CountBytes(const std::wstring& folder);
  void SearchFolder(const std::wstring& folder, bool reportEveryFile);
  bool WordsMatch(const std::wstring& name, bool wildcards) const;
  // The root folder, or every drive root whose type is not skipped.
  std::vector<std::wstring> SearchRoots();

  CFileSearchCallbackBase* m_callback = nullptr;
  std::wstring m_root;
  std::wstring m_text;
  std::vector<std::wstring> m_words;
  ULONGLONG m_total = 1;
  ULONGLONG m_done = 0;
  bool m_sizeTest = false;
  bool m_running = false;
};

// The counted part every search description shares, whatever filter it
// also is: whoever keeps a description adds a reference.
class CFileSearchDescriptionBase {
 public:
  virtual ~CFileSearchDescriptionBase() = default;
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
};

// The base of every search description: a counted list filter with the
// kind-independent fields and the save format.
class CFileSearchDescription : public CListboxFilter, public CFileSearchDescriptionBase {
 public:
  // The numbers of the dialog pages that edit each kind.
  enum : int { kTypeDisk = 24137, kTypeLibrary = 24138, kTypeDuplicates = 1423 };

  LONG AddRef() override { return DoAddRef(); }
  LONG Release() override { return DoRelease(); }
  int GetMaxResults() const override { return m_maxResults; }
  void SetMaxResults(int count) { m_maxResults = count; }
  int GetAim() const { return m_aim; }

  // Writes the description into `section`; every key gets `suffix`.
  virtual void Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const;
  // A FILETIME as "%u,%u", the high 32 bits first.
  static void WriteFileTime(COVIniFile& ini, const wchar_t* section, const wchar_t* key, ULONGLONG time);

  // "Suche nach: %s", built by the kind on first use and kept until a name
  // is set or the search changes.
  OvOSAL::OvString GetDisplayName() const override;
  void SetDisplayName(const wchar_t* name) override {
    m_name = name != nullptr ? name : L"";
    m_nameBuilt = true;
  }

 protected:
  // The kind's name of the search, asked for once.
  virtual std::wstring BuildDisplayName() const = 0;
  void ForgetDisplayName() { m_nameBuilt = false; }

  int m_aim = 0;
  int m_maxResults = 50;

 private:
  mutable std::wstring m_name;
  mutable bool m_nameBuilt = false;
};

// One file a disk search found: its path, the volume id of its drive and
// flags (always 0).
struct CSearchResult {
  std::wstring path;
  DWORD volumeId = 0;
  int flags = 0;
};

// The result of a disk search served as a read of the engine, so that list
// code cannot tell it from a library query: each fetch delivers the library
// record of the next found file that the library knows, and skips the
// others. Counted; a new one has the count 0.
class CFileSearchResultHD : public ovdba::TOVDBRefCounted<ovdba::IOVDBRead> {
 public:
  void Add(const wchar_t* path, DWORD volumeId, int flags);
  size_t GetSize() const { return m_results.size(); }
  const CSearchResult& GetAt(size_t index) const { return m_results[index]; }

  HRESULT AddColumnOfInterest(const ovdba::TOVDBColumnsOfInterest& columns, BOOL distinct) override;
  HRESULT SetLogin(ovdba::IOVDBLirumOSLogin* login) override;
  // Starts the delivery over; a row limit above 0 and below the number
  // found bounds it.
  HRESULT Execute(int rowLimit) override;
  // 0 and the next known file's record; a failed library read's error;
  // 0x80000000 at the end.
  HRESULT Fetch(ovdba::IOVDBDataSet** row) override;
  HRESULT Count(DWORD& count) override;
  HRESULT ExecuteStatistic(ovdba::IOVDBDataSet** row, int kind) override;
  HRESULT WatchEvent(int kinds, ovdba::IOVDBEventCallback* callback) override;
  HRESULT WatchEvent(int kinds, HWND window, UINT message) override;
  HRESULT AddSortOrder(int column, BOOL descending) override;

 private:
  std::vector<CSearchResult> m_results;
  size_t m_position = 0;
  size_t m_limit = 0;
  ovdba::TOVDBColumnsOfInterest m_columns;
};

class IProgressDlg;

// The search on disk: a walk of the folder (or of every drive) whose
// listed media files, at most MaxResults of them, become the result; the
// list shows those of them the library knows.
class CFileSearchDescriptionHD : public CFileSearchDescription, private CFileSearchCallbackBase {
 public:
  CFileSearchDescriptionHD() = default;
  ~CFileSearchDescriptionHD() override;

  int GetKind() const override { return kTypeDisk; }
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  // False before a search ran.
  bool OpenRead(ovdba::TOVDBPtr<ovdba::IOVDBRead>& read, bool sorted) override;
  // The smaller of MaxResults and the number found; false before a search.
  bool GetCount(DWORD& count) override;
  void Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const override;

  // The number of files found by the last search, 0 before one.
  virtual DWORD GetFoundCount() const;
  // Replaces the result by a new walk; `progress` (may be null) shows it
  // and can cancel it.
  void Search(IProgressDlg* progress);

  CFileSearch& GetFileSearch() { return m_search; }
  CFileSearchResultHD* GetResult() const { return m_result; }
  int m_timeIntervalType = 0;

 private:
  bool OnProgress(const wchar_t* path, int percent) override;
  void OnFound(const CFileSearchItem& item) override;
  std::wstring BuildDisplayName() const override;

  CFileSearch m_search;
  IProgressDlg* m_progress = nullptr;
  CFileSearchResultHD* m_result = nullptr;  // counted
};

// One line of the expert search: the column (the string number of its name
// in the search dialog; 59504 "- keine Suche -" is unused), the engine's
// comparison code and the comparand text.
class CExpertLine {
 public:
  enum : int { kUnused = 59504 };

  void Set(int column, int comparison, const wchar_t* text);
  // A date comparand is the FILETIME of the local date as a decimal number.
  void SetDate(int column, int comparison, const SYSTEMTIME& date);
  bool GetDate(SYSTEMTIME& date) const;
  // The column name, the comparison word and the comparand in double quotes.
  std::wstring GetText() const;
  static std::wstring GetComparisonText(int comparison);
  static bool IsDateColumn(int column);
  void Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const;
  void Clear() { *this = CExpertLine(); }
  bool IsUsed() const { return m_column != kUnused; }

  int m_column = kUnused;
  int m_comparison = 0;
  std::wstring m_comparand;
};

// The search in the library: a condition (held by its library filter)
// and the fields that describe the search for its name and for saving.
class CFileSearchDescriptionDB : public CFileSearchDescription {
 public:
  enum : int { kFilterKind = 980 };

  // Takes a reference on the condition (null allowed: nothing is found).
  explicit CFileSearchDescriptionDB(ovdba::IOVDBCondition* condition);
  ~CFileSearchDescriptionDB() override;

  int GetKind() const override { return kTypeLibrary; }
  bool IsSameAs(const CBrowseFileInfo* other) const override;
  bool OpenRead(ovdba::TOVDBPtr<ovdba::IOVDBRead>& read, bool sorted) override;
  bool GetCount(DWORD& count) override;
  void Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const override;

  CDatabaseFilter* GetFilter() const { return m_filter; }
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> GetCondition() const { return m_filter->GetCondition(); }
  // Copies into line 0, 1 or 2; other indexes are ignored.
  void SetExpertLine(int index, const CExpertLine& line);
  const CExpertLine& GetExpertLine(int index) const { return m_lines[index < 0 || index > 2 ? 0 : index]; }

  int m_logic = 1;  // 0 AND, 1 OR
  bool m_easyAudio = false;
  bool m_easyImage = false;
  bool m_easyVideo = false;
  std::wstring m_easyText;

 private:
  std::wstring BuildDisplayName() const override;

  CDatabaseFilter* m_filter;  // counted
  CExpertLine m_lines[3];
};

// The quick search: artist or title containing the text, ignoring case, of
// the media kinds (bit 0 audio, bit 1 video, bit 2 image), visible to the
// user. A new description with the count 0, or null.
CFileSearchDescriptionDB* CreateEasySearchDescription(const wchar_t* text, int mediaKinds);

// Where the program keeps its last library search (the main window saves
// it under "LastSearch" of the per-user program ini when it closes).
void SetLastLibrarySearch(CFileSearchDescription* description);
CFileSearchDescription* GetLastLibrarySearch();
// Saves the last search into the section "LastSearch" with no key suffix
// and lets it go; false when there is none.
bool SaveLastLibrarySearch(COVIniFile& ini);

// The display texts of the search (registered where missing).
void RegisterFileSearchStrings();

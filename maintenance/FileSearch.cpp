/*
 * Searches for files by walking folders or by querying the library, and keeps each search as a
 * description that can be named, compared, read and saved. For the disk, CFileSearchDescriptionHD
 * lends itself to CFileSearch as callback and collects paths in a CFileSearchResultHD, whose Fetch
 * later turns each path into a library row. For the library, CFileSearchDescriptionDB leaves
 * reading and counting to a CDatabaseFilter. One global reference holds the last library search
 * until it is saved.
 */
#include "maintenance/FileSearch.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <iterator>

#include "appgui/ListColumnTable.h"
#include "config/IniFile.h"
#include "database/Errors.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/DBErrorDlg.h"
#include "media/FileInfo.h"
#include "media/ProgressDialogHost.h"
#include "scanning/OrvelFM.h"
#include "foundation/TextCase.h"
#include "platform/mfc/String.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Input.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

namespace {

enum : UINT {
  kStrSearchFor = 62285,
  kStrAnd = 59502,
  kStrOr = 59503,
  kStrEqual = 59496,
  kStrNotEqual = 59668,
  kStrLess = 59494,
  kStrGreater = 59493,
  kStrContaining = 59495,
  kStrNoSearch = 59504,
};

// The entries with bare numbers are column ids: CExpertLine::GetText loads its column number as a
// string id, so a column offered there needs a text under the same number.
const sonvera::win32::StringResource kStrings[] = {
    {kStrSearchFor, L"Suche nach: %s"},
    {kStrAnd, L"und"},
    {kStrOr, L"oder"},
    {kStrEqual, L"ist gleich"},
    {kStrNotEqual, L"nicht gleich"},
    {kStrLess, L"kleiner als"},
    {kStrGreater, L"gr\u00f6\u00dfer als"},
    {kStrContaining, L"enth\u00e4lt"},
    {kStrNoSearch, L"- keine Suche -"},
    {59491, L"Inhalt"},
    {64006, L"Wertung"},
    {62595, L"Info"},
    {59662, L"Abmessungen"},
    {62858, L"Erstellungsdatum (Datei)"},
};

// Registers the strings first, so no caller depends on an earlier registration. An unknown id
// gives an empty text.
std::wstring Load(UINT id) {
  RegisterFileSearchStrings();
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

std::wstring Lower(std::wstring text) {
  if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Puts the text in by hand instead of through a format call, so a percent sign in the user's words
// stays as typed. A format without a placeholder gets the text appended.
std::wstring SearchFor(const std::wstring& what) {
  const std::wstring format = Load(kStrSearchFor);
  const size_t at = format.find(L"%s");
  if (at == std::wstring::npos) return format + what;
  return format.substr(0, at) + what + format.substr(at + 2);
}

bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// High 1 and low 0 give 4294967296.
ULONGLONG Combine(DWORD high, DWORD low) { return (static_cast<ULONGLONG>(high) << 32) | low; }

std::wstring Joined(const std::wstring& folder, const wchar_t* name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path + name;
}

// Holds a reference of its own; SetLastLibrarySearch is the one place that changes it.
CFileSearchDescription* g_lastSearch = nullptr;

}  // namespace

void RegisterFileSearchStrings() {
  // The static's initializer runs on the first call only, and later calls cost just the check.
  static const bool once = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    // The column names are the file lists' header texts.
    CString header;
    CListColumnTable::Instance().GetHeaderText(header, 0);
    return true;
  }();
  (void)once;
}

// ---- the walker ----

bool MatchWildcard(const wchar_t* pattern, const wchar_t* text) {
  if (pattern == nullptr || text == nullptr) return false;
  // Greedy with one back-track point: the last star seen.
  const wchar_t* star = nullptr;
  // Where the text taken up by the last star ends. With a*c against abcbc, the star first takes b,
  // the c matches, then the pattern is used up too early; resume moves on until the star has taken
  // bcb and the final c fits.
  const wchar_t* resume = nullptr;
  while (*text != 0) {
    // The star is tested before the literal comparison, otherwise a star in the text would use it
    // up as a plain character.
    if (*pattern == L'*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == L'?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      // On a mismatch the star takes one more character and the rest of the pattern starts again.
      // An earlier star never needs another try, because the later one can make up any length.
      pattern = star + 1;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == L'*') ++pattern;
  // Trailing stars match nothing at all, so the name fits only if the pattern is used up here.
  return *pattern == 0;
}

void CFileSearch::SplitWords() {
  m_words.clear();
  auto store = [&](std::wstring word) {
    // Empty pieces are dropped, so two spaces in a row do no harm. Words beyond kMaxWords are
    // ignored without notice.
    if (word.empty() || m_words.size() >= static_cast<size_t>(kMaxWords)) return;
    // The words are lowered here and the names in MatchFile and SearchFolder; both sides must
    // follow m_caseSensitive or nothing with capitals would match.
    m_words.push_back(m_caseSensitive ? std::move(word) : Lower(std::move(word)));
  };
  if (m_wordMode) {
    size_t start = 0;
    // The start may equal the size after a trailing space; substr then returns an empty piece,
    // which store drops.
    while (start <= m_text.size()) {
      const size_t end = m_text.find(L' ', start);
      store(m_text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
  } else {
    // One pattern: with a wildcard the whole text; without one, cutting
    // at "*" leaves the whole text too.
    store(m_text);
  }
}

bool CFileSearch::WordsMatch(const std::wstring& name, bool wildcards) const {
  if (m_wordMode) {
    // Each word may stand anywhere, in any order: "live 2010" finds "2010 - live.mp3". Stars and
    // question marks have no special meaning in this mode.
    for (const std::wstring& word : m_words)
      if (name.find(word) == std::wstring::npos) return false;
    return true;
  }
  size_t from = 0;
  for (const std::wstring& word : m_words) {
    // A pattern with wildcards has to cover the whole name, while one without them may match any
    // part: "abc" finds "xabc.mp3", but "abc*" does not. Folders are checked with wildcards off,
    // and as Windows names cannot contain these characters, such a pattern finds no folder.
    if (wildcards && word.find_first_of(L"*?") != std::wstring::npos) {
      if (!MatchWildcard(word.c_str(), name.c_str())) return false;
      continue;
    }
    const size_t at = name.find(word, from);
    if (at == std::wstring::npos) return false;
    from = at + word.size();
  }
  return true;
}

bool CFileSearch::MatchFile(const WIN32_FIND_DATAW& entry) const {
  // 1 tests the creation, 2 the last write and 3 the last access; other values switch the date
  // test off. Both limits are inclusive.
  if (m_dateTest >= 1 && m_dateTest <= 3) {
    const FILETIME& t = m_dateTest == 1 ? entry.ftCreationTime
                        : m_dateTest == 2 ? entry.ftLastWriteTime
                                          : entry.ftLastAccessTime;
    const ULONGLONG time = Combine(t.dwHighDateTime, t.dwLowDateTime);
    if (time < m_loDate || time > m_hiDate) return false;
  }
  const ULONGLONG size = Combine(entry.nFileSizeHigh, entry.nFileSizeLow);
  // Two zero limits mean no size test, and an upper limit with all bits set means no upper limit.
  if (m_loSize != 0 || m_hiSize != 0) {
    if (size < m_loSize) return false;
    if (m_hiSize != ~0ull && size > m_hiSize) return false;
  }
  const std::wstring name = m_caseSensitive ? std::wstring(entry.cFileName) : Lower(entry.cFileName);
  if (!WordsMatch(name, true)) return false;
  if (!m_extensions.empty()) {
    const size_t dot = name.rfind(L'.');
    // With an extension filter set, names without a dot or ending in one are out.
    if (dot == std::wstring::npos || dot + 1 >= name.size()) return false;
    // The extension is lowered even in a case-sensitive search, so m_extensions has to hold
    // lower-case text.
    if (m_extensions.find(Lower(name.substr(dot + 1))) == std::wstring::npos) return false;
  }
  return true;
}

std::vector<std::wstring> CFileSearch::SearchRoots() {
  std::vector<std::wstring> roots;
  // A root that was set is the only one searched, and the skipped drive types do not apply to it.
  if (!m_root.empty()) {
    roots.push_back(m_root);
    return roots;
  }
  const DWORD drives = ::GetLogicalDrives();
  for (int drive = 0; drive < 26; ++drive) {
    // Bit 0 stands for A:, so a mask of 12 (bits 2 and 3) gives C: and D:.
    if ((drives & (1u << drive)) == 0) continue;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + drive)) + L":\\";
    const UINT type = ::GetDriveTypeW(root.c_str());
    // m_skippedDriveTypes has one bit per GetDriveTypeW value: DRIVE_CDROM is 5, so bit 5 (32)
    // leaves out the optical drives. The check against 32 keeps the shift in range.
    if (type < 32 && (m_skippedDriveTypes & (1 << type)) != 0) continue;
    roots.push_back(root);
  }
  return roots;
}

// Works in two passes: the first finds the number of bytes ahead, the second searches and measures
// its progress against it. Without a callback or a search text nothing happens.
void CFileSearch::Run(bool reportEveryFile) {
  if (m_callback == nullptr || m_text.empty()) return;
  SplitWords();
  // A text of nothing but spaces leaves no words in word mode, and a search without words would
  // match every name.
  if (m_words.empty()) return;
  // Kept for SearchFolder, which reports no folders while a size limit is set.
  m_sizeTest = m_loSize != 0 || m_hiSize != 0;
  m_running = true;
  m_total = 0;
  m_done = 0;
  const std::vector<std::wstring> roots = SearchRoots();
  for (const std::wstring& root : roots) {
    // A given root or a flat search is counted file by file. For whole drives the used space
    // stands in for the sum, which spares a full extra walk.
    if (!m_root.empty() || !m_recursive) {
      CountBytes(root);
    } else {
      ULARGE_INTEGER available{}, total{}, free{};
      if (::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free))
        m_total += total.QuadPart - free.QuadPart;
    }
  }
  // SearchFolder divides by the total, which is 0 for empty folders or drives that cannot be read.
  if (m_total == 0) m_total = 1;
  for (const std::wstring& root : roots) {
    if (!m_running) break;
    SearchFolder(root, reportEveryFile);
  }
}

// Adds up the file sizes below the folder. A folder that cannot be opened adds nothing.
void CFileSearch::CountBytes(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(Joined(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      m_total += Combine(data.nFileSizeHigh, data.nFileSizeLow);
      continue;
    }
    // The dot entries would lead back to this folder or its parent without end, and a reparse
    // point may form a loop or count the same files twice.
    if (IsDots(data.cFileName) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const std::wstring sub = Joined(folder, data.cFileName);
    if (m_recursive) CountBytes(sub);
    // Thins out the calls: progress is reported only while the total lies in the first KB of a
    // whole MB. 5242880 bytes are 5120 KB and report; 5300000 bytes are 5175 KB, 55 past the MB,
    // and do not.
    if ((m_total / 1024) % 1024 == 0) {
      const int percent = m_total == 0 ? 0 : static_cast<int>(10.0 - 10.0 / std::pow(static_cast<double>(m_total), 0.001));
      if (!m_callback->OnProgress(sub.c_str(), percent)) break;
    }
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

void CFileSearch::SearchFolder(const std::wstring& folder, bool reportEveryFile) {
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(Joined(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  int counter = 0;
  do {
    // Also ends the outer levels: when a subfolder's walk returns with m_running false, each
    // parent stops at its next entry.
    if (!m_running) break;
    const std::wstring path = Joined(folder, data.cFileName);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // The item points to the local path and find data, so the receiver must copy what it wants
      // to keep.
      if (MatchFile(data)) m_callback->OnFound(CFileSearchItem{path.c_str(), &data});
      // Files that do not match count too, because the total includes them.
      m_done += Combine(data.nFileSizeHigh, data.nFileSizeLow);
      // The counter starts at 0 in each folder, so the first file of every folder reports as well
      // as each hundredth after it.
      if (counter % 100 == 0 || reportEveryFile) {
        // The walk fills the range from 10 percent up: with half the bytes done, 10 + 45 = 55.
        const int percent = static_cast<int>(10 + m_done * 90 / m_total);
        m_running = m_callback->OnProgress(path.c_str(), percent);
        // A refusal is asked a second time, and the walk stops only when both answers are false.
        if (!m_running) m_running = m_callback->OnProgress(path.c_str(), percent);
      }
      ++counter;
      continue;
    }
    if (IsDots(data.cFileName) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const std::wstring name = m_caseSensitive ? std::wstring(data.cFileName) : Lower(data.cFileName);
    // A folder has neither size nor extension to test, so it can be a hit only when both filters
    // are off. It is reported before its contents.
    if (!m_sizeTest && m_extensions.empty() && WordsMatch(name, false))
      m_callback->OnFound(CFileSearchItem{path.c_str(), &data});
    if (m_recursive) SearchFolder(path, reportEveryFile);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

// ---- descriptions ----

void CFileSearchDescription::Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const {
  // The suffix is added to each key name, so several descriptions can share one section; null
  // counts as empty.
  const std::wstring tail = suffix != nullptr ? suffix : L"";
  ini.WriteUInt(section, (L"Aim" + tail).c_str(), static_cast<unsigned>(m_aim));
  ini.WriteUInt(section, (L"MaxResults" + tail).c_str(), static_cast<unsigned>(m_maxResults));
}

void CFileSearchDescription::WriteFileTime(COVIniFile& ini, const wchar_t* section, const wchar_t* key,
                                           ULONGLONG time) {
  wchar_t text[32];
  // Two decimal halves, the high one first: 4294967297 is written as 1,1.
  swprintf(text, 32, L"%u,%u", static_cast<unsigned>(time >> 32), static_cast<unsigned>(time & 0xFFFFFFFFu));
  ini.WriteString(section, key, text);
}

// ---- the disk search ----

void CFileSearchResultHD::Add(const wchar_t* path, DWORD volumeId, int flags) {
  m_results.push_back(CSearchResult{path != nullptr ? path : L"", volumeId, flags});
}

// The columns are only kept here; Fetch passes them to the read it opens for each file. A second
// call replaces the first set.
HRESULT CFileSearchResultHD::AddColumnOfInterest(const ovdba::TOVDBColumnsOfInterest& columns, BOOL) {
  m_columns = columns;
  return 0;
}

HRESULT CFileSearchResultHD::SetLogin(ovdba::IOVDBLirumOSLogin*) { return ovdba::OVDB_E_NOTIMPL; }

HRESULT CFileSearchResultHD::Execute(int rowLimit) {
  // Starts again at the first path and fixes the limit at the paths present now, so paths added
  // later wait for the next Execute. A row limit of 0 or less means all. It limits the paths
  // tried, not the rows delivered: with 10 paths of which 3 are unknown to the library, 7 rows
  // come out.
  m_position = 0;
  m_limit = m_results.size();
  if (rowLimit > 0 && static_cast<size_t>(rowLimit) < m_limit) m_limit = static_cast<size_t>(rowLimit);
  return 0;
}

HRESULT CFileSearchResultHD::Fetch(ovdba::IOVDBDataSet** row) {
  if (row == nullptr) return ovdba::OVDB_E_INVALIDARG;
  *row = nullptr;
  while (m_position < m_limit) {
    // The position moves on before anything can fail, so a path that cannot be read is skipped
    // rather than tried again.
    const CSearchResult& found = m_results[m_position++];
    // One library read per found file (the search kept the media types
    // only): the library's row is the record, and a file the library does
    // not know is passed over without its tags being read.
    TOVDBPtr<IOVDBCondition> condition;
    if (IOVDBCondition::ConstructFile(&condition, found.path.c_str()) != 0 || !condition) continue;
    TOVDBPtr<IOVDBRead> read;
    const HRESULT opened = IOVDBRead::Construct(condition.Get(), &read);
    // A read that cannot be constructed ends the whole fetch with an error, unlike a problem with
    // a single path, which just moves on to the next.
    if (opened != 0 || !read) return opened != 0 ? opened : ovdba::OVDB_E_OUTOFMEMORY;
    if (read->AddColumnOfInterest(m_columns, FALSE) != 0 || read->Execute(0) != 0) continue;
    if (read->Fetch(row) == 0 && *row != nullptr) return 0;
    // A row delivered along with a failure code is given back, and the pointer is null again for
    // the next attempt.
    if (*row != nullptr) {
      (*row)->Release();
      *row = nullptr;
    }
  }
  // The end of the list is reported as this failure, with the row left null.
  return ovdba::OVDB_E_FAIL;
}

HRESULT CFileSearchResultHD::Count(DWORD& count) {
  // Counts the paths found, including those the library does not know, so Fetch may deliver fewer
  // rows.
  count = static_cast<DWORD>(m_results.size());
  return 0;
}

HRESULT CFileSearchResultHD::ExecuteStatistic(ovdba::IOVDBDataSet**, int) { return ovdba::OVDB_E_FAIL; }
// Both overloads report success but register nothing, so no event ever arrives.
HRESULT CFileSearchResultHD::WatchEvent(int, ovdba::IOVDBEventCallback*) { return 0; }
HRESULT CFileSearchResultHD::WatchEvent(int, HWND, UINT) { return 0; }
// Sorting is refused; rows come in the order the walk found them.
HRESULT CFileSearchResultHD::AddSortOrder(int, BOOL) { return ovdba::OVDB_E_FAIL; }

CFileSearchDescriptionHD::~CFileSearchDescriptionHD() {
  if (m_result != nullptr) m_result->Release();
}

OvOSAL::OvString CFileSearchDescription::GetDisplayName() const {
  // The name is built on first use and kept. Code that changes what it is made of has to call
  // ForgetDisplayName, as SetExpertLine does.
  if (!m_nameBuilt) {
    m_name = BuildDisplayName();
    m_nameBuilt = true;
  }
  return OvOSAL::OvString(m_name.c_str());
}

std::wstring CFileSearchDescriptionHD::BuildDisplayName() const {
  return SearchFor(L"\"" + m_search.GetSearchString() + L"\"");
}

// Compares the display names without regard to case. They hold just the search text, so root,
// dates and sizes play no part.
bool CFileSearchDescriptionHD::IsSameAs(const CBrowseFileInfo* other) const {
  if (other == nullptr || other->GetKind() != GetKind()) return false;
  const OvOSAL::OvString mine = GetDisplayName();
  const OvOSAL::OvString theirs = other->GetDisplayName();
  return sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(mine), static_cast<const wchar_t*>(theirs));
}

bool CFileSearchDescriptionHD::OpenRead(TOVDBPtr<IOVDBRead>& read, bool) {
  if (m_result == nullptr) return false;
  // Hands out the stored result itself, not a copy: readers share one position, and an Execute by
  // one rewinds the others. The sort flag has no effect.
  read = m_result;
  return true;
}

bool CFileSearchDescriptionHD::GetCount(DWORD& count) {
  if (m_result == nullptr) return false;
  // Capped at the maximum, with a negative maximum taken as 0; GetFoundCount gives the uncapped
  // number.
  count = static_cast<DWORD>(std::min<size_t>(m_result->GetSize(), static_cast<size_t>(std::max(m_maxResults, 0))));
  return true;
}

DWORD CFileSearchDescriptionHD::GetFoundCount() const {
  return m_result != nullptr ? static_cast<DWORD>(m_result->GetSize()) : 0;
}

void CFileSearchDescriptionHD::Search(IProgressDlg* progress) {
  auto* result = new CFileSearchResultHD;
  result->AddRef();
  // A reader that still holds the old result keeps it alive through its own reference.
  if (m_result != nullptr) m_result->Release();
  // Must be set before Run, since OnFound drops every hit while there is no result.
  m_result = result;
  m_progress = progress;
  m_search.SetCallback(this);
  m_search.Run(false);
  // The callback and the progress dialog are needed only during Run; clearing them leaves no
  // pointer to a dialog that may be closed.
  m_search.SetCallback(nullptr);
  m_progress = nullptr;
}

bool CFileSearchDescriptionHD::OnProgress(const wchar_t*, int percent) {
  if (m_progress == nullptr) return true;
  m_progress->SetPos(percent);
  m_progress->PumpMessages();
  ::GetAsyncKeyState(VK_ESCAPE);
  if ((::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) return false;
  return !m_progress->IsCancelled();
}

void CFileSearchDescriptionHD::OnFound(const CFileSearchItem& item) {
  if (m_result == nullptr || item.path == nullptr) return;
  if (!COrvelFM::IsListedFileType(COrvelFM::GetFileTypeOfItem(item.path))) return;
  // The first hit beyond the maximum stops the walk: with 50 allowed, the 51st listed file does.
  // The cast turns a negative maximum into a huge one, -1 into 4294967295.
  if (m_result->GetSize() < static_cast<size_t>(static_cast<unsigned>(m_maxResults))) {
    m_result->Add(item.path, COrvelFM::GetVolumeIdOfPath(item.path), 0);
  } else {
    m_search.Stop();
  }
}

void CFileSearchDescriptionHD::Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const {
  CFileSearchDescription::Save(ini, section, suffix);
  const std::wstring tail = suffix != nullptr ? suffix : L"";
  auto key = [&](const wchar_t* name) { return std::wstring(name) + tail; };
  const CFileSearch& s = m_search;
  ini.WriteString(section, key(L"Root").c_str(), s.GetRoot().c_str());
  ini.WriteString(section, key(L"Searchstring").c_str(), s.GetSearchString().c_str());
  ini.WriteUInt(section, key(L"Recursive").c_str(), s.m_recursive ? 1 : 0);
  ini.WriteUInt(section, key(L"CaseSensitive").c_str(), s.m_caseSensitive ? 1 : 0);
  // Stored the other way round: 1 stands for the single pattern, 0 for separate words.
  ini.WriteUInt(section, key(L"ParsesLikeWin").c_str(), s.m_wordMode ? 0 : 1);
  ini.WriteUInt(section, key(L"LoSizeLimit").c_str(), static_cast<unsigned>(static_cast<ULONGLONG>(s.GetLoSizeKB())));
  const double hi = s.GetHiSizeKB();
  ini.WriteUInt(section, key(L"HiSizeLimit").c_str(),
                hi < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(static_cast<ULONGLONG>(hi)));
  WriteFileTime(ini, section, key(L"LoDate").c_str(), s.m_loDate);
  WriteFileTime(ini, section, key(L"HiDate").c_str(), s.m_hiDate);
  ini.WriteUInt(section, key(L"TimeLimitOn").c_str(), static_cast<unsigned>(s.m_dateTest));
  ini.WriteUInt(section, key(L"TimeIntervalType").c_str(), static_cast<unsigned>(m_timeIntervalType));
  ini.WriteUInt(section, key(L"Type").c_str(), kTypeDisk);
}

void CExpertLine::Set(int column, int comparison, const wchar_t* text) {
  m_column = column;
  m_comparison = comparison;
  m_comparand = text != nullptr ? text : L"";
}

// Keeps the date as the decimal number of its file time, the form GetDate reads back. A date that
// cannot be converted leaves 0.
void CExpertLine::SetDate(int column, int comparison, const SYSTEMTIME& date) {
  FILETIME time{};
  ::SystemTimeToFileTime(&date, &time);
  wchar_t text[32];
  swprintf(text, 32, L"%lld", static_cast<long long>(Combine(time.dwHighDateTime, time.dwLowDateTime)));
  Set(column, comparison, text);
}

bool CExpertLine::GetDate(SYSTEMTIME& date) const {
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(m_comparand.c_str(), &end, 10);
  // No digits at the start means the comparand is no date number; text after the digits is
  // ignored.
  if (end == m_comparand.c_str()) return false;
  // The low half comes first in FILETIME.
  FILETIME time{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
  return ::FileTimeToSystemTime(&time, &date) != FALSE;
}

// A date column missing from this list would show its raw time number in GetText.
bool CExpertLine::IsDateColumn(int column) { return column == 59560 || column == 59664 || column == 62858; }

std::wstring CExpertLine::GetComparisonText(int comparison) {
  switch (comparison) {
    case 0: return Load(kStrEqual);
    case 1: return Load(kStrNotEqual);
    case 2: return Load(kStrLess);
    case 3: return Load(kStrGreater);
    case 6: return Load(kStrContaining);
    // Other codes have no text of their own and leave a gap in the line.
    default: return std::wstring();
  }
}

std::wstring CExpertLine::GetText() const {
  std::wstring value = m_comparand;
  // A date reads as the day it stands for, not as its time number.
  SYSTEMTIME date{};
  if (IsDateColumn(m_column) && GetDate(date)) {
    wchar_t text[16];
    swprintf(text, 16, L"%02u.%02u.%04u", date.wDay, date.wMonth, date.wYear);
    value = text;
  }
  // Column 64006 with comparison 3 and comparand 3 reads, with the texts above, Wertung größer als
  // "3".
  return Load(static_cast<UINT>(m_column)) + L" " + GetComparisonText(m_comparison) + L" \"" + value + L"\"";
}

void CExpertLine::Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const {
  const std::wstring tail = suffix != nullptr ? suffix : L"";
  ini.WriteString(section, (L"XpertComparand" + tail).c_str(), m_comparand.c_str());
  ini.WriteUInt(section, (L"XpertOp" + tail).c_str(), static_cast<unsigned>(m_comparison));
  ini.WriteUInt(section, (L"XpertCol" + tail).c_str(), static_cast<unsigned>(m_column));
}

CFileSearchDescriptionDB::CFileSearchDescriptionDB(IOVDBCondition* condition)
    : m_filter(new CDatabaseFilter(condition, kFilterKind, nullptr)) {
  // The description's own reference to the filter, given back in the destructor.
  m_filter->AddRef();
  m_maxResults = 50;
}

CFileSearchDescriptionDB::~CFileSearchDescriptionDB() { m_filter->Release(); }

std::wstring CFileSearchDescriptionDB::BuildDisplayName() const {
  // A simple search is named by its text alone; otherwise the lines in use are joined by the word
  // for the chosen logic.
  if ((m_easyAudio || m_easyImage || m_easyVideo) && !m_easyText.empty()) return SearchFor(L"\"" + m_easyText + L"\"");
  const std::wstring link = L" " + Load(m_logic == 0 ? kStrAnd : kStrOr) + L" ";
  std::wstring lines;
  for (const CExpertLine& line : m_lines) {
    if (!line.IsUsed()) continue;
    // The link goes in only when a line already stands there, so unused lines leave no stray "und"
    // or "oder".
    if (!lines.empty()) lines += link;
    lines += line.GetText();
  }
  return SearchFor(lines);
}

bool CFileSearchDescriptionDB::IsSameAs(const CBrowseFileInfo* other) const {
  // The cast gives null for a null pointer as well as for another class, so both end as not the
  // same.
  const auto* library = dynamic_cast<const CFileSearchDescriptionDB*>(other);
  if (library == nullptr || other->GetKind() != GetKind()) return false;
  // Without the simple search's media flags the filters decide; with them the flags and the text
  // do, ignoring case.
  if (!m_easyAudio && !m_easyImage && !m_easyVideo) return library->m_filter->IsSameAs(m_filter);
  return m_easyAudio == library->m_easyAudio && m_easyImage == library->m_easyImage &&
         m_easyVideo == library->m_easyVideo && sonvera::text::EqualsNoCase(m_easyText, library->m_easyText);
}

bool CFileSearchDescriptionDB::OpenRead(TOVDBPtr<IOVDBRead>& read, bool sorted) {
  return m_filter->OpenRead(read, sorted);
}

bool CFileSearchDescriptionDB::GetCount(DWORD& count) { return m_filter->GetCount(count); }

void CFileSearchDescriptionDB::SetExpertLine(int index, const CExpertLine& line) {
  if (index < 0 || index > 2) return;
  // Changes what the name and Save use; the filter keeps the condition it was created with. An
  // index outside 0 to 2 is ignored.
  m_lines[index] = line;
  ForgetDisplayName();
}

void CFileSearchDescriptionDB::Save(COVIniFile& ini, const wchar_t* section, const wchar_t* suffix) const {
  for (int i = 0; i < 3; ++i) {
    wchar_t tail[16];
    // The line number ends up in the key, as in XpertColEline0.
    swprintf(tail, 16, L"Eline%i", i);
    m_lines[i].Save(ini, section, tail);
  }
  CFileSearchDescription::Save(ini, section, suffix);
  const std::wstring tail = suffix != nullptr ? suffix : L"";
  ini.WriteString(section, (L"EasySearch" + tail).c_str(), m_easyText.c_str());
  ini.WriteUInt(section, (L"EasyAudio" + tail).c_str(), m_easyAudio ? 1 : 0);
  ini.WriteUInt(section, (L"EasyImage" + tail).c_str(), m_easyImage ? 1 : 0);
  ini.WriteUInt(section, (L"EasyVideo" + tail).c_str(), m_easyVideo ? 1 : 0);
  ini.WriteUInt(section, (L"Logic" + tail).c_str(), static_cast<unsigned>(m_logic));
  ini.WriteUInt(section, (L"Type" + tail).c_str(), kTypeLibrary);
}

// Builds (artist contains the text or title contains it) and media kind and visible. The "or" part
// has to be complete before the kinds are added, or the kinds would restrict only one column.
// Returns null when no condition comes about; no reference is added for the caller.
CFileSearchDescriptionDB* CreateEasySearchDescription(const wchar_t* text, int mediaKinds) {
  const std::wstring what = text != nullptr ? text : L"";
  TOVDBPtr<IOVDBCondition> condition;
  for (int column : {ovdba::ovdbciArtist, ovdba::ovdbciTitle}) {
    TOVDBPtr<IOVDBCondition> part;
    const HRESULT r = IOVDBCondition::ConstructTextColumn(&part, column, what.c_str(), ovdba::ovdbcmpContaining, FALSE);
    if (r != 0 || !part) {
      ReportLibraryError(r != 0 ? r : ovdba::OVDB_E_FAIL, nullptr, L"");
      // A column that fails is reported, and the search goes on with the other.
      continue;
    }
    condition = condition ? CDatabaseHandler::CombineConditions(condition.Get(), part.Get(), ovdba::ovdbopOr) : part;
  }
  TOVDBPtr<IOVDBCondition> kinds;
  if (IOVDBCondition::ConstructMediatype(&kinds, mediaKinds) == 0 && kinds)
    condition = condition ? CDatabaseHandler::CombineConditions(condition.Get(), kinds.Get(), ovdba::ovdbopAnd) : kinds;
  if (!condition) return nullptr;
  if (!CDatabaseHandler::AddVisibilityCondition(condition, false, true)) return nullptr;
  auto* description = new CFileSearchDescriptionDB(condition.Get());
  description->m_easyText = what;
  // The kinds are bits: 5 means audio and images.
  description->m_easyAudio = (mediaKinds & 1) != 0;
  description->m_easyVideo = (mediaKinds & 2) != 0;
  description->m_easyImage = (mediaKinds & 4) != 0;
  return description;
}

void SetLastLibrarySearch(CFileSearchDescription* description) {
  // The new reference is taken before the old one is released, so setting the same description
  // again cannot destroy it. Null just clears the memory.
  if (description != nullptr) description->AddRef();
  CFileSearchDescription* old = g_lastSearch;
  g_lastSearch = description;
  if (old != nullptr) old->Release();
}

// Adds no reference; a caller that keeps the pointer beyond the next SetLastLibrarySearch needs
// its own.
CFileSearchDescription* GetLastLibrarySearch() { return g_lastSearch; }

bool SaveLastLibrarySearch(COVIniFile& ini) {
  CFileSearchDescription* last = g_lastSearch;
  if (last == nullptr) return false;
  last->Save(ini, L"LastSearch", nullptr);
  // Saving also lets go of the search, so a second call finds nothing and returns false.
  SetLastLibrarySearch(nullptr);
  return true;
}

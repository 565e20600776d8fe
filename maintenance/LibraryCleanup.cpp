/*
 * Finds library records whose files are gone from disk, looks on the searched volumes for files
 * they may have become, and writes the outcome through ovdba::FileChange. CollectLibrary must run
 * first: it builds one folder tree per volume and indexes the missing records in it.
 * SearchMovedFiles then walks the search folders into a second set of trees, links records and
 * disk files as scored candidates of each other, thins out those links and lets the files vote on
 * whether whole folders moved. ApplyChanges carries out the resulting states and uses up the
 * library trees. Candidates and indexes are plain pointers into the two sets of trees, so neither
 * set may be dropped while they are in use.
 */
#include "maintenance/LibraryCleanup.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <functional>
#include <set>

#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/EntryPoints.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;
using File = CScanDisplacedDBFiles::CDBFile;
using Dir = CScanDisplacedDBFiles::CDBDir;

// Rows the library keeps as files of its own (backups, settings): never
// media records of the user.
constexpr DWORD kLibraryFileFlag = ovdba::ovdbffDBBackupable;
// Hidden or flagged records are removed with their volume or folder but
// never searched.
constexpr DWORD kHiddenOrFlagged = 0x3;
// Records marked as changed outside: the mark goes when they are re-pointed.
constexpr DWORD kChangedFlag = ovdba::ovdbffMissing;
// The analysis bits of the FAC flags; any other bit marks a file the
// library knows more of.
constexpr DWORD kAnalysisFacFlags = 0x18000;
constexpr int kMoveMode = 1;

// The answer used when no question is installed. 0 takes the volume's records out of the run: they
// are neither searched for nor removed.
int KeepRecords(const wchar_t*, const wchar_t*, int, bool) { return 0; }
CScanDisplacedDBFiles::MissingVolumeQuestion g_question = &KeepRecords;

std::wstring Text(const CString& text) { return static_cast<const wchar_t*>(text); }

// The serial of the volume holding a folder; 0 when it cannot be told.
DWORD FolderVolumeSerial(const std::wstring& path) {
  // Windows opens a folder handle only with FILE_FLAG_BACKUP_SEMANTICS. Asking for attributes
  // alone and sharing everything keeps the call from getting in the way of other users of the
  // folder.
  HANDLE folder = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(folder, &info) != FALSE;
  CloseHandle(folder);
  return known ? info.dwVolumeSerialNumber : 0;
}

// Whether a folder met in a walk lies on another volume than the walk's
// start (a volume mounted into the folder tree): such a folder is not
// entered, so a walk of a drive root stays on that drive.
bool OnAnotherVolume(const std::wstring& path, DWORD walkSerial) {
  // With the serial of the start unknown there is nothing to compare against, so every folder
  // counts as being on the same volume. A folder whose own serial is unknown is entered as well.
  if (walkSerial == 0) return false;
  const DWORD serial = FolderVolumeSerial(path);
  return serial != 0 && serial != walkSerial;
}

std::wstring EngineErrorText() {
  CString text;
  ovdba::GetLastEngineErrorText(text);
  return Text(text);
}

// Messages are joined by line breaks with none in front of the first. The engine's text is fetched
// here, so this has to follow the failed call directly. A null string means the caller wants no
// messages.
void AddError(std::wstring* errors, const std::wstring& what) {
  if (!errors) return;
  if (!errors->empty()) *errors += L"\n";
  *errors += what + L" " + EngineErrorText();
}

// Compares unit by unit in upper case, and a name that is the start of a longer one sorts first
// ("Song" before "Songs"). NoCaseLess and VolumeLess are built on it, so the result must not
// change while a map ordered by them is alive; towupper depends on the C locale.
int CompareNoCase(const std::wstring& a, const std::wstring& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const wint_t x = std::towupper(a[i]), y = std::towupper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Strips every separator at the end, so the root "\" becomes empty. Callers can then add one
// separator without doubling it.
std::wstring WithoutTrailingSeparator(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// An empty path becomes "\". Prefix comparisons against a root rely on the closing separator, so
// that "C:\Mus" does not count as the start of "C:\Music\".
std::wstring WithTrailingSeparator(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

// The extension as the shell finds it: from the last dot of the name.
std::wstring ExtensionOf(const std::wstring& name) {
  // The dot belongs to the result. A name without a dot yields an empty extension, which equals
  // that of another name without one.
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Joins both halves into one number so that times can be compared with a plain == or >.
LONGLONG FileTimeValue(const FILETIME& time) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// The first component after the root is "Recycler" or "Recycled".
bool IsRecycleBinPath(const std::wstring& folderPath) {
  // Skips the leading separators: "\Recycler\X\" is judged by "Recycler". The root "\" holds
  // nothing else and is no recycle bin.
  size_t start = folderPath.find_first_not_of(L'\\');
  if (start == std::wstring::npos) return false;
  const size_t end = folderPath.find(L'\\', start);
  const std::wstring first = folderPath.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  return CScanDisplacedDBFiles::EqualNoCase(first, L"Recycler") ||
         CScanDisplacedDBFiles::EqualNoCase(first, L"Recycled");
}

// The state a missing file gets when nothing is left for it.
int RemovalState(const Dir* folder) {
  return folder != nullptr && (folder->state == Dir::kRemove || folder->state == Dir::kRemoveWithParent)
             ? File::kRemoveWithFolder
             : File::kRemove;
}

}  // namespace

// ---- names and volumes ------------------------------------------------------------

bool CScanDisplacedDBFiles::NoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
  return CompareNoCase(a, b) < 0;
}

bool CScanDisplacedDBFiles::EqualNoCase(const std::wstring& a, const std::wstring& b) { return CompareNoCase(a, b) == 0; }

// Local volumes are told apart by location and serial, so a changed drive letter or label still
// gives the same volume. Network places are told apart by their root, ignoring case and a missing
// closing separator. Both the library trees and the search folders are keyed this way, which is
// why each volume has at most one entry in either.
bool CScanDisplacedDBFiles::VolumeLess::operator()(const CDBVolume& a, const CDBVolume& b) const {
  if (a.location != b.location) return a.location < b.location;
  if (a.location != ovdba::ovdbLocationNetwork) return a.serial < b.serial;
  return CompareNoCase(WithTrailingSeparator(a.root), WithTrailingSeparator(b.root)) < 0;
}

// Describes the volume a path lies on as found now. The volumeId is not filled in, since that
// comes from library rows; a volume made here can be searched but does not name one to FileChange.
CScanDisplacedDBFiles::CDBVolume CScanDisplacedDBFiles::CDBVolume::FromPath(const std::wstring& path) {
  CDBVolume volume;
  const ovdba::CDBFileInfo info(path.c_str(), false);
  volume.location = static_cast<int>(info.GetLocation());
  volume.serial = volume.location == ovdba::ovdbLocationNetwork ? 0 : info.GetVolumeSerial();
  volume.name = static_cast<const wchar_t*>(info.GetVolumeName());
  volume.root = WithTrailingSeparator(static_cast<const wchar_t*>(info.GetDrive()));
  volume.valid = info.IsFound() && !info.GetDrive().IsEmpty();
  volume.available = volume.valid;
  return volume;
}

// ---- files --------------------------------------------------------------------------

std::wstring CScanDisplacedDBFiles::CDBFile::GetFullPath() const {
  // The folder path ends in a separator, even for a root. It is trimmed first so that "C:\" and
  // "a.mp3" give "C:\a.mp3".
  return WithoutTrailingSeparator(folder->GetFullPath()) + L"\\" + name;
}

// Tests the disk once and keeps the answer in the state; later calls just read it. A file on an
// unavailable volume counts as missing without a disk access. A missing file gets a removal state
// at once, which stands until a candidate is linked.
bool CScanDisplacedDBFiles::CDBFile::IsPresent() {
  if (state == kUntested && !name.empty()) {
    if (folder->volume.available && FileExists(GetFullPath()))
      state = kPresent;
    else
      state = RemovalState(folder);
  }
  return state == kPresent;
}

int CScanDisplacedDBFiles::CDBFile::Score(CDBFile& other) {
  // Different extensions end the comparison before any points are given, however well size and
  // times agree.
  if (!EqualNoCase(ExtensionOf(name), ExtensionOf(other.name))) return 0;
  int score = 0;
  if (name == other.name)
    score += 12;
  else if (EqualNoCase(name, other.name))
    score += 11;
  if (size == other.size) score += 7;
  std::wstring mine = folder->GetFullPath(), theirs = other.folder->GetFullPath();
  if (EqualNoCase(mine, theirs)) {
    score += 2;
  } else {
    mine = WithoutTrailingSeparator(mine);
    theirs = WithoutTrailingSeparator(theirs);
    // Compares the folder paths from their ends upwards, 2 points for each equal component, until
    // one differs or a path has no separator left. C:\Music\A against D:\Music\A earns 4.
    for (;;) {
      const size_t a = mine.rfind(L'\\'), b = theirs.rfind(L'\\');
      if (a == std::wstring::npos || b == std::wstring::npos) break;
      if (!EqualNoCase(mine.substr(a), theirs.substr(b))) break;
      score += 2;
      mine = WithoutTrailingSeparator(mine.substr(0, a));
      theirs = WithoutTrailingSeparator(theirs.substr(0, b));
    }
  }
  if (lastWriteTime == other.lastWriteTime) score += 5;
  const bool sameRoot = EqualNoCase(folder->volume.root, other.folder->volume.root);
  if (sameRoot) score += 1;
  // An equal creation time weighs 6 under the same root but 1 across roots.
  if (creationTime == other.creationTime) score += sameRoot ? 6 : 1;
  // A file made after this one on the same volume cannot be it.
  if (other.creationTime > creationTime && sameRoot) return 0;
  // Leaves before the presence points below, so that a pair with nothing in common is not lifted
  // above 0 and linked.
  if (score <= 0) return score;
  // A present entry without FAC bits beyond the analysis ones is preferred by one point, which is
  // enough to break a tie.
  if (IsPresent() && (facFlags & ~kAnalysisFacFlags) == 0) ++score;
  if (other.IsPresent() && (other.facFlags & ~kAnalysisFacFlags) == 0) ++score;
  return score;
}

bool CScanDisplacedDBFiles::CDBFile::HasCandidate(const CDBFile* file) const {
  return std::any_of(candidates.begin(), candidates.end(), [&](const auto& entry) { return entry.second == file; });
}

void CScanDisplacedDBFiles::CDBFile::EraseCandidate(const CDBFile* file) {
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [&](const auto& entry) { return entry.second == file; }),
                   candidates.end());
}

// Keeps the list sorted by falling score. Callers depend on it: the front is the best candidate,
// and Resolve compares the first two entries to see whether there is a clear winner.
void CScanDisplacedDBFiles::CDBFile::InsertCandidate(int score, CDBFile* file) {
  // After every entry of a higher or the same score.
  auto at = std::find_if(candidates.begin(), candidates.end(), [&](const auto& entry) { return entry.first < score; });
  candidates.insert(at, {score, file});
}

// Makes one direction of the link; LinkCandidate adds the other. A present disk file stays
// kPresent however many records claim it, while a missing record becomes kRepoint with one
// candidate and kUndecided with more. A candidate already listed changes nothing and gives false.
bool CScanDisplacedDBFiles::CDBFile::AddCandidate(CDBFile* file) {
  if (HasCandidate(file)) return false;
  InsertCandidate(file->Score(*this), file);
  if (state != kPresent) state = candidates.size() == 1 ? kRepoint : kUndecided;
  return true;
}

// Undoes one direction of a link and lets the state follow the shorter list: no candidate left
// means removal, a single one left settles an undecided record. States such as kPresent or
// kRepointWithFolder are not touched.
void CScanDisplacedDBFiles::CDBFile::RemoveCandidate(CDBFile* file) {
  EraseCandidate(file);
  if (candidates.empty() && (state == kRepoint || state == kUndecided))
    state = RemovalState(folder);
  else if (candidates.size() == 1 && state == kUndecided)
    state = kRepoint;
}

void CScanDisplacedDBFiles::CDBFile::KeepOnlyCandidate(CDBFile* file) {
  DropAllBut(file);
  if (state == kUndecided) state = kRepoint;
}

// Cuts the links in both directions. The losers adjust their own state through RemoveCandidate,
// but this entry is merely shortened, so the caller has to set its state afterwards.
void CScanDisplacedDBFiles::CDBFile::DropAllBut(CDBFile* keep) {
  // Works on a copy because EraseCandidate changes the list during the loop.
  const auto others = candidates;
  for (const auto& [score, other] : others) {
    if (other == keep) continue;
    EraseCandidate(other);
    other->RemoveCandidate(this);
  }
}

// Tells how firmly this file belongs to the claimant. Resolve accepts values above 1.0: 3.0 for
// the sole claimant, or 1 + 1/c for a front claimant that beats the second entry's score c, so 30
// against 20 gives 1.05. Ties stay below 1, a better rival makes the value negative, and -999999
// stands for no usable link.
float CScanDisplacedDBFiles::CDBFile::GetCertainty(CDBFile* claimant) {
  if (candidates.empty()) return -999999.0f;
  if (candidates.size() == 1) return candidates.front().second == claimant ? 3.0f : -999999.0f;
  // Scores are worked out again instead of being read from the list, since the stored value dates
  // from the moment of linking.
  const int b = claimant->Score(*this);
  const int c = candidates[1].second->Score(*this);
  if (candidates.front().second == claimant && b > c) return c > 0 ? 1.0f + 1.0f / static_cast<float>(c) : 2.0f;
  if (b < c) return static_cast<float>(b - c);
  int best = b;
  for (const auto& entry : candidates) best = std::max(best, entry.second->Score(*this));
  // Another claimant scores higher: the claimant is not the file's best.
  if (best > b) return static_cast<float>(b - best);
  // Reached on a tie at the top. The distance to the next different score is turned into a value
  // below 1: with 30, 30 and 24 it is 6 / 7, about 0.86. If all scores are equal, the line after
  // the loop gives 30 / 31 for a score of 30.
  for (const auto& entry : candidates) {
    const int score = entry.second->Score(*this);
    if (score != c) {
      const float e = static_cast<float>(c - score);
      return e / (e + 1.0f);
    }
  }
  return static_cast<float>(c) / static_cast<float>(c + 1);
}

// Tries to reduce this entry to one candidate that in turn has only this entry. It works from
// either side, for a record choosing among disk files and for a disk file choosing among records.
// True means that links were settled or given up, so another round may find more to do; false
// leaves the links as they were.
bool CScanDisplacedDBFiles::CDBFile::Resolve(bool forced) {
  if (candidates.empty()) return false;
  // Prunes both ends of the chosen pair. Rivals on either side lose their link and fall back to
  // their next state, which can make them unambiguous in turn.
  auto keepOnly = [&](CDBFile* chosen) {
    chosen->KeepOnlyCandidate(this);
    DropAllBut(chosen);
    if (state != kPresent) state = kRepoint;
    return true;
  };
  if (candidates.size() == 1) {
    CDBFile* only = candidates.front().second;
    // A single candidate with no other claimant is already a clean pair. Otherwise the choice lies
    // with the candidate, so it is resolved instead; having at least two entries, it takes one of
    // the branches below and does not come back here.
    if (only->candidates.size() < 2) return false;
    if (only->Resolve(forced)) {
      // The candidate may have picked another claimant, in which case this list is now empty and
      // the record falls back to removal.
      if (state != kPresent) state = candidates.empty() ? RemovalState(folder) : kRepoint;
      return true;
    }
    if (state != kPresent) state = kUndecided;
    return false;
  }
  // A clear best score is not enough: the best candidate must also be sure of this entry, or a
  // file that fits another record better would be taken away from it.
  if (candidates[0].first > candidates[1].first) {
    CDBFile* first = candidates[0].second;
    if (first->GetCertainty(this) > 1.0f) return keepOnly(first);
  } else {
    // Several candidates share the top score, so their certainty about this entry decides. If one
    // file is claimed by this record alone (3.0) and the other is fought over (below 1), the first
    // wins. Two files at 3.0 each remain tied and nothing is chosen.
    const int top = candidates[0].first;
    std::vector<std::pair<float, CDBFile*>> tied;
    float largest = -9999999.0f;
    for (const auto& [score, file] : candidates) {
      if (score != top) break;
      const float certainty = file->GetCertainty(this);
      tied.emplace_back(certainty, file);
      largest = std::max(largest, certainty);
    }
    if (largest > 1.0f)
      tied.erase(std::remove_if(tied.begin(), tied.end(), [&](const auto& t) { return t.first < largest; }),
                 tied.end());
    if (tied.size() == 1) return keepOnly(tied.front().second);
  }
  // Comes into play once a normal round has brought no success. The first candidate with FAC bits
  // beyond the analysis ones gets a last chance, needing a score of at least 12 and a certainty
  // above 1. If that fails, every link is given up and a missing record is set for removal, so no
  // undecided entry is left by this branch.
  if (forced) {
    for (const auto& [score, file] : candidates) {
      if ((file->facFlags & ~kAnalysisFacFlags) == 0) continue;
      if (score >= 12 && file->GetCertainty(this) > 1.0f) return keepOnly(file);
      break;
    }
    // The list is emptied before the other sides are told, and the loop runs over the copy.
    const auto all = candidates;
    candidates.clear();
    for (const auto& [score, file] : all) file->RemoveCandidate(this);
    if (state != kPresent) state = RemovalState(folder);
    return true;
  }
  if (state != kPresent) state = kUndecided;
  return false;
}

// Sets the outcome directly, replacing whatever the search found. A null target means removal.
// With cascaded set, the state says that the folder's own change covers this file, so Apply makes
// no separate change for it.
void CScanDisplacedDBFiles::CDBFile::SetTarget(CDBFile* target, bool cascaded) {
  const auto all = candidates;
  candidates.clear();
  for (const auto& [score, file] : all) file->RemoveCandidate(this);
  if (target != nullptr) {
    // This link goes one way: the target's own candidate list is left as it is, so other records
    // can name the same target.
    candidates.emplace_back(target->Score(*this), target);
    state = cascaded ? kRepointWithFolder : kRepoint;
  } else {
    state = cascaded ? kRemoveWithFolder : RemovalState(folder);
  }
}

int CScanDisplacedDBFiles::CDBFile::GetState(CDBFile** best) const {
  // The output is written in the two re-point states only. Callers must set their pointer
  // beforehand if they read it in other states.
  if (best != nullptr && (state == kRepoint || state == kRepointWithFolder))
    *best = candidates.empty() ? nullptr : candidates.front().second;
  return state;
}

// Writes the outcome of this one record. False means that the engine refused the change itself; a
// mark that could not be cleared is added to the errors but still gives true.
bool CScanDisplacedDBFiles::CDBFile::Apply(std::wstring* errors) {
  // The volume is named by its id, so the path carries "*:" in place of a drive:
  // "*:\Music\A\a.mp3".
  const std::wstring old = L"*:" + folder->path + name;
  HRESULT result = 0;
  if (state == kRemove) {
    // An analysed title leaves the similarity analysis with its row.
    if (fileId >= 0) CDatabaseHandler::GetInstance().QueueKeyOfAnalysedRecord(fileId);
    // A null new path makes the change a removal.
    result = ovdba::FileChange(folder->volume.volumeId, old.c_str(), nullptr, kMoveMode);
    if (result < 0) AddError(errors, L"\"" + GetFullPath() + L"\" could not be removed:");
  } else if (state == kRepoint && !candidates.empty()) {
    const std::wstring target = candidates.front().second->GetFullPath();
    result = ovdba::FileChange(folder->volume.volumeId, old.c_str(), target.c_str(), kMoveMode);
    if (result < 0) AddError(errors, L"\"" + GetFullPath() + L"\" could not be moved to \"" + target + L"\":");
  } else if (state != kRepointWithFolder) {
    // A record moved with its folder has its row moved by the folder's
    // change; its changed mark is cleared below as a re-pointed record's is.
    return true;
  }
  if (result < 0) return false;
  // Drops the mark from the record once it points to a file again. Each step runs only if the one
  // before returned 0, so nothing is committed after a failure.
  if ((state == kRepoint || state == kRepointWithFolder) && (fileFlags & kChangedFlag) && fileId >= 0) {
    TOVDBPtr<ovdba::IOVDBWrite> write;
    HRESULT r = ovdba::IOVDBWrite::Construct(&write);
    if (r == 0 && write) {
      r = write->SetFileID(fileId);
      if (r == 0) r = write->RemoveFileFlags(kChangedFlag);
      if (r == 0) r = write->Execute();
      if (r == 0) r = write->Commit();
    }
    if (r != 0) AddError(errors, L"\"" + GetFullPath() + L"\" kept its mark:");
  }
  return true;
}

// ---- folders -------------------------------------------------------------------------

std::wstring CScanDisplacedDBFiles::CDBDir::GetFullPath() const { return WithoutTrailingSeparator(volume.root) + path; }

// Like the file test, this settles an untested state once. On an unavailable volume the state
// stays untested and the answer is false, so DetectMove treats the folder as gone.
bool CScanDisplacedDBFiles::CDBDir::IsPresent() {
  if (state == kUntested && volume.available) {
    WIN32_FIND_DATAW data;
    // The path ends in a separator, so the pattern lists the folder's content. Below a root even
    // an empty folder is found, through its "." entry.
    const std::wstring pattern = GetFullPath() + L"*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
      SetState(kRemove);
    } else {
      FindClose(find);
      state = kPresent;
    }
  }
  return state == kPresent;
}

// Keeps a removed subtree down to one change: the topmost folder holds kRemove, and what lies
// below is turned into the "with" states that Apply skips. Files and folders with a target of
// their own keep it and are still moved separately.
void CScanDisplacedDBFiles::CDBDir::SetState(int newState) {
  if (newState == kRemove && parent != nullptr &&
      (parent->state == kRemove || parent->state == kRemoveWithParent))
    newState = kRemoveWithParent;
  state = newState;
  if (state != kRemove && state != kRemoveWithParent) return;
  for (auto& [name, file] : files)
    if (file.state == File::kRemove) file.state = File::kRemoveWithFolder;
  // DetectMove works from the bottom up, so subfolders may already hold kRemove when their parent
  // follows. The call passes the new state further down.
  for (auto& [name, sub] : subDirs)
    if (sub->state == kRemove) sub->SetState(kRemoveWithParent);
}

// Finds or creates the child. The parent owns it through a unique_ptr, so the returned pointer
// stays good while siblings are added, and ends when the entry is erased.
CScanDisplacedDBFiles::CDBDir* CScanDisplacedDBFiles::CDBDir::GetSubDir(const std::wstring& subName) {
  auto it = subDirs.find(subName);
  if (it != subDirs.end()) return it->second.get();
  auto dir = std::make_unique<CDBDir>();
  dir->volume = volume;
  dir->parent = this;
  // Paths in a tree start and end with a separator, beginning with "\" for the top: "\Music\" plus
  // "A" gives "\Music\A\". File and folder changes are put together on that assumption.
  dir->path = path + subName + L"\\";
  CDBDir* made = dir.get();
  subDirs.emplace(subName, std::move(dir));
  return made;
}

int CScanDisplacedDBFiles::CDBDir::CountTreeFiles() const {
  int count = static_cast<int>(files.size());
  for (const auto& [name, sub] : subDirs) count += sub->CountTreeFiles();
  return count;
}

bool CScanDisplacedDBFiles::CDBDir::IsRenamed() const {
  if (target == nullptr || path.size() < 2 || target->path.size() < 2) return false;
  auto last = [](const std::wstring& p) {
    const std::wstring trimmed = WithoutTrailingSeparator(p);
    const size_t at = trimmed.rfind(L'\\');
    return at == std::wstring::npos ? trimmed : trimmed.substr(at + 1);
  };
  return !EqualNoCase(last(path), last(target->path));
}

// Decides from the bottom up whether a vanished folder moved as a whole. True means that the
// folder is gone, moved or not. A folder that exists, or one with a subfolder that still exists,
// gives false and is left alone.
bool CScanDisplacedDBFiles::CDBDir::DetectMove() {
  bool subsMissing = true;
  // Each subfolder is visited even after one was found present, because the call also settles the
  // state of everything below it.
  for (auto& [name, sub] : subDirs)
    if (!sub->DetectMove()) subsMissing = false;
  if (IsPresent()) return false;
  if (!subsMissing) return false;

  // A file votes for the folder of its best candidate. A moved subfolder passes its votes on to
  // the parent of its own target, so a folder holding nothing but subfolders can be recognised
  // too. The total counts every file of the subtree, including those without a candidate.
  std::map<CDBDir*, int> votesFor;
  int total = 0;
  for (auto& [name, file] : files) {
    ++total;
    if (!file.candidates.empty()) ++votesFor[file.candidates.front().second->folder];
  }
  for (auto& [name, sub] : subDirs) {
    total += sub->CountTreeFiles();
    if (sub->target != nullptr && sub->target->parent != nullptr) votesFor[sub->target->parent] += sub->votes;
  }
  CDBDir* best = nullptr;
  int v = 0;
  for (const auto& [dir, count] : votesFor)
    if (count > v) {
      best = dir;
      v = count;
    }
  // With a single destination more than a quarter of the files must agree, with several more than
  // half. Of 10 files, 3 votes are enough if nobody votes elsewhere (10 < 12); otherwise 6 are
  // needed (10 < 12, while 5 gives 10 < 10). Two equally strong destinations cannot pass the
  // second test.
  if (best != nullptr && (votesFor.size() == 1 ? total < 4 * v : total < 2 * v)) {
    target = best;
    votes = v;
    state = kMoved;
  }
  // Asks for the target and not for the winner of this vote, so a target set earlier still holds
  // when the vote is inconclusive.
  if (target != nullptr) {
    // Files found in the target under the same name travel with the folder's change. One that went
    // elsewhere or was renamed keeps its own state and its own change.
    for (auto& [name, file] : files) {
      if (file.candidates.empty()) continue;
      const CDBFile* first = file.candidates.front().second;
      if (first->folder == target && EqualNoCase(first->name, file.name)) file.state = File::kRepointWithFolder;
    }
    // A subfolder that kept its name and its place below the target is covered by this folder's
    // change; a renamed one still needs its own.
    for (auto& [name, sub] : subDirs)
      if (sub->state == kMoved && sub->target != nullptr && sub->target->parent == target && !sub->IsRenamed())
        sub->SetState(kMovedWithParent);
  } else {
    SetState(kRemove);
  }
  return true;
}

// Fixes the destination of a whole subtree, or its removal when the target is null. Files and
// subfolders are set with cascaded true, since the change of the top folder carries them.
void CScanDisplacedDBFiles::CDBDir::SetTarget(CDBDir* newTarget, bool cascaded) {
  target = newTarget;
  if (newTarget == nullptr) {
    SetState(cascaded ? kRemoveWithParent : kRemove);
    for (auto& [name, file] : files) file.SetTarget(nullptr, true);
    for (auto& [name, sub] : subDirs) sub->SetTarget(nullptr, true);
    return;
  }
  state = cascaded ? kMovedWithParent : kMoved;
  for (auto& [name, file] : files) {
    // Checks on disk what really lies in the new folder, name by name; a file not found there gets
    // no target.
    const std::wstring moved = WithoutTrailingSeparator(newTarget->GetFullPath()) + L"\\" + name;
    if (FileExists(moved)) {
      // An entry the search already made is reused with its candidates; a new one is filled from
      // disk so that Score has sizes and times to compare.
      auto [it, added] = newTarget->files.try_emplace(name);
      CDBFile& entry = it->second;
      if (added) {
        entry.folder = newTarget;
        entry.name = name;
        entry.state = CDBFile::kPresent;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(moved.c_str(), GetFileExInfoStandard, &data)) {
          entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
          entry.attributes = data.dwFileAttributes;
          entry.creationTime = FileTimeValue(data.ftCreationTime);
          entry.lastWriteTime = FileTimeValue(data.ftLastWriteTime);
        }
      }
      file.SetTarget(&entry, true);
    } else {
      file.SetTarget(nullptr, true);
    }
  }
  for (auto& [name, sub] : subDirs) {
    const std::wstring moved = WithoutTrailingSeparator(newTarget->GetFullPath()) + L"\\" + name + L"\\";
    // Only a subfolder that exists below the new place gets a node in the target tree; for any
    // other the whole branch is set to removal.
    if (GetFileAttributesW(moved.c_str()) != INVALID_FILE_ATTRIBUTES)
      sub->SetTarget(newTarget->GetSubDir(name), true);
    else
      sub->SetTarget(nullptr, true);
  }
}

// Files come first, then subfolders, then the folder itself. Entries with targets of their own
// must leave under their old path before the folder's change takes the rest along. The return
// value speaks for the folder's own change; failures further down show up in the errors only.
bool CScanDisplacedDBFiles::CDBDir::Apply(std::wstring* errors, bool recursive) {
  if (recursive) {
    for (auto& [name, file] : files) file.Apply(errors);
    // The entries are used up. Pointers into this tree are dead from here on, which is why
    // ApplyChanges empties the indexes afterwards.
    files.clear();
    for (auto& [name, sub] : subDirs) sub->Apply(errors, true);
    subDirs.clear();
  }
  const std::wstring old = L"*:" + path;
  if (state == kRemove) {
    if (ovdba::FileChange(volume.volumeId, old.c_str(), nullptr, kMoveMode) < 0) {
      AddError(errors, L"\"" + GetFullPath() + L"\" could not be removed:");
      return false;
    }
  } else if (state == kMoved && target != nullptr) {
    const std::wstring to = target->GetFullPath();
    if (ovdba::FileChange(volume.volumeId, old.c_str(), to.c_str(), kMoveMode) < 0) {
      AddError(errors, L"\"" + GetFullPath() + L"\" could not be moved to \"" + to + L"\":");
      return false;
    }
  }
  // States covered by a parent, and present folders, need no change and count as success.
  return true;
}

// ---- the search ----------------------------------------------------------------------

bool CScanDisplacedDBFiles::PlaceLess::operator()(const CDBFile* a, const CDBFile* b) const {
  // Orders by volume, folder and name instead of by address, so a file just read from disk
  // compares equal to the record of the same place.
  VolumeLess volumes;
  if (volumes(a->folder->volume, b->folder->volume)) return true;
  if (volumes(b->folder->volume, a->folder->volume)) return false;
  const int folders = CompareNoCase(a->folder->path, b->folder->path);
  if (folders != 0) return folders < 0;
  return CompareNoCase(a->name, b->name) < 0;
}

// The question is shared by every instance in the process. The former one is returned so that the
// caller can put it back; null reinstates the default that keeps the records.
CScanDisplacedDBFiles::MissingVolumeQuestion CScanDisplacedDBFiles::SetMissingVolumeQuestion(
    MissingVolumeQuestion question) {
  MissingVolumeQuestion old = g_question;
  g_question = question ? question : &KeepRecords;
  return old;
}

CScanDisplacedDBFiles::CScanDisplacedDBFiles(IScanDisplacedDBFilesProgress* progress) : m_progress(progress) {}

CScanDisplacedDBFiles::~CScanDisplacedDBFiles() = default;

void CScanDisplacedDBFiles::ReportProgress(int position, const wchar_t* text) {
  if (m_progress != nullptr) m_progress->SetProgress(position, text);
}

// Starts a run afresh. False means that the library could not be read, the run was stopped or the
// volume question was cancelled; the collected data is then incomplete.
bool CScanDisplacedDBFiles::CollectLibrary() {
  // The indexes point into the trees of m_volumes, so they are emptied before the trees.
  m_present.clear();
  m_missingByName.clear();
  m_missingFlagged.clear();
  m_bySize.clear();
  m_byCreation.clear();
  m_byLastWrite.clear();
  m_searchFolders.clear();
  m_volumes.clear();
  m_repointed = m_toRemove = m_undecided = 0;
  if (!CollectRows()) return false;
  if (!HandleMissingVolumes()) return false;
  // Must follow the handling of missing volumes, because it walks the trees that are left.
  PrepareExclusions();
  // Until a search found more, every missing record is to be removed.
  m_toRemove = static_cast<int>(m_missingByName.size());
  return true;
}

bool CScanDisplacedDBFiles::CollectRows() {
  if (!CDatabaseHandler::GetInstance().EnsureOpen()) return false;
  // Media files of plain folders on fixed, removable, optical and network
  // volumes.
  TOVDBPtr<IOVDBCondition> location, media;
  if (IOVDBCondition::ConstructLocation(&location, 0, 3) != 0 || !location) return false;
  if (IOVDBCondition::ConstructMediatype(&media, 9) != 0 || !media) return false;
  TOVDBPtr<IOVDBCondition> condition = CDatabaseHandler::CombineConditions(location.Get(), media.Get(), ovdba::ovdbopAnd);
  if (!condition) return false;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition.Get(), &read) != 0 || !read) return false;
  DWORD total = 0;
  if (read->Count(total) != 0) return false;
  // Has to name the column behind each getter used in the loop below, and must be handed over
  // before Execute.
  ovdba::TOVDBColumnsOfInterest columns;
  for (int c : {ovdba::ovdbciFileID, ovdba::ovdbciFilename, ovdba::ovdbciDirectory, ovdba::ovdbciDrive,
                ovdba::ovdbciVolumeName, ovdba::ovdbciVolumeSerial, ovdba::ovdbciFilesystemName,
                ovdba::ovdbciLocation, ovdba::ovdbciRefVolumeID, ovdba::ovdbciFileFlags, ovdba::ovdbciFilesize,
                ovdba::ovdbciLastWriteTime, ovdba::ovdbciCreationTime, ovdba::ovdbciFACFlags})
    columns.set(static_cast<size_t>(c));
  if (read->AddColumnOfInterest(columns, FALSE) < 0 || read->Execute(-1) < 0) return false;

  static const wchar_t kCollecting[] =
      L"Es werden jetzt die Dateiverkn\u00fcpfungen \u00fcberpr\u00fcft (gel\u00f6schte und verschobene Dateien) ...";
  DWORD rows = 0;
  // Clearing m_running ends the loop early; the method then returns false, so a partial result
  // does not pass for a full one.
  while (m_running) {
    TOVDBPtr<IOVDBDataSet> row;
    const HRESULT r = read->Fetch(&row);
    if (r == ovdba::OVDB_E_NO_MORE_ROWS) break;
    if (r < 0 || !row) return false;
    ++rows;
    // Reports every 50th row. The position runs in thousandths and the text in percent: row 250 of
    // 1000 gives 250 and 25%.
    if (m_progress && total > 0 && rows % 50 == 0) {
      CString text;
      text.Format(L"%s   (%i%%)", kCollecting, static_cast<int>(rows * 100 / total));
      m_progress->SetProgress(static_cast<int>(rows * 1000 / total), text);
    }
    // The volume of the row.
    CDBVolume volume;
    volume.valid = true;
    DWORD location = 0;
    if (row->GetLocation(location) != 0) continue;
    volume.location = static_cast<int>(location);
    // Network places are compared by root, so no serial is asked for. Elsewhere a missing serial
    // makes the volume unusable and its rows are skipped.
    if (volume.location != ovdba::ovdbLocationNetwork && row->GetVolumeSerial(volume.serial) != 0) volume.valid = false;
    if (row->GetVolumeID(volume.volumeId) != 0) volume.valid = false;
    OvOSAL::OvPath root;
    // The result separates three cases: 0 for a volume that is reachable now, OVDB_E_VOLUME_ABSENT
    // for a known one that is not, where the drive text from the row serves as root, and anything
    // else for a row that cannot be placed.
    const HRESULT placed = row->GetDrive(root);
    if (placed == 0) {
      volume.available = true;
      volume.root = WithTrailingSeparator(static_cast<const wchar_t*>(root.ToString()));
    } else if (placed == ovdba::OVDB_E_VOLUME_ABSENT) {
      CString drive;
      if (row->GetDrive(drive) == 0) volume.root = WithTrailingSeparator(Text(drive));
    } else {
      volume.valid = false;
    }
    CString volumeName;
    row->GetVolumeName(volumeName);
    volume.name = Text(volumeName);

    CDBFile record;
    CString directory, name;
    LONGLONG size = 0;
    record.valid = row->GetFileFlags(record.fileFlags) == 0 && row->GetFileID(record.fileId) == 0 &&
                   row->GetDirectory(directory) == 0 && row->GetFilename(name) == 0;
    // A value the library never had (NULL) counts as 0: it matches only
    // another unknown value, and the record is still checked.
    if (row->GetFilesize(size) != 0) size = 0;
    if (row->GetLastWriteTime(record.lastWriteTime) != 0) record.lastWriteTime = 0;
    if (row->GetCreationTime(record.creationTime) != 0) record.creationTime = 0;
    if (row->GetFACFlags(record.facFlags) != 0) record.facFlags = 0;
    if (!volume.valid || (record.fileFlags & kLibraryFileFlag)) continue;
    // The first row of a volume creates its tree and supplies the volume data that the folders
    // below copy.
    auto at = m_volumes.find(volume);
    if (at == m_volumes.end()) {
      auto top = std::make_unique<CDBDir>();
      top->volume = volume;
      top->path = L"\\";
      at = m_volumes.emplace(volume, std::move(top)).first;
    }
    CDBDir* folder = at->second.get();
    const std::wstring path = Text(directory);
    // Walks the directory component by component and creates missing nodes. Empty components are
    // skipped, so "\Music\A\" leads to Music and then A despite its outer separators.
    for (size_t start = 0; start < path.size();) {
      const size_t end = path.find(L'\\', start);
      const std::wstring component = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      if (!component.empty()) folder = folder->GetSubDir(component);
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    // Comes after the walk: a row with unreadable file data is dropped, but its folder is in the
    // tree by now.
    if (!record.valid) continue;
    record.size = static_cast<uint64_t>(size);
    record.name = Text(name);
    record.folder = folder;
    // A place is kept once: the first record of a name in a folder.
    auto [stored, added] = folder->files.try_emplace(record.name, std::move(record));
    if (!added) continue;
    // The indexes must hold the address of the stored entry; the local record ends with this pass
    // of the loop.
    CDBFile* file = &stored->second;
    // This first test fixes the state and sorts the record. Present ones are indexed by place,
    // missing ones without hidden or flag bits are searched for, and flagged ones are listed
    // separately when their volume is available or fixed.
    if (file->IsPresent()) {
      m_present.emplace(file, file);
    } else if ((file->fileFlags & kHiddenOrFlagged) == 0) {
      m_missingByName.emplace(file->name, file);
    } else if (folder->volume.available || folder->volume.location == ovdba::ovdbLocationFixed) {
      m_missingFlagged.push_back(file);
    }
  }
  return m_running;
}

// Decides for each volume with missing records whether to search it, to look elsewhere, to remove
// it or to leave it alone. Answers below 0 cancel the run, 1 removes the volume, 2 keeps its
// records in the search, and any other value leaves them unchanged.
bool CScanDisplacedDBFiles::HandleMissingVolumes() {
  m_volumesToRemove.clear();
  m_searchFolders.clear();
  m_searchElsewhere = false;
  const bool canCancel = m_progress != nullptr && m_progress->CanCancel();
  VolumeLess less;
  // Library ids decide when both volumes have been identified. Otherwise two volumes are the same
  // when neither sorts before the other.
  auto sameVolume = [&](const CDBVolume& a, const CDBVolume& b) {
    if (a.valid && b.valid) return a.volumeId == b.volumeId;
    return !less(a, b) && !less(b, a);
  };
  // Looks for kRemove alone. That is enough here, because no folder has been judged yet and so no
  // missing file can hold kRemoveWithFolder.
  std::function<bool(CDBDir&)> holdsMissing = [&](CDBDir& dir) {
    for (auto& [name, file] : dir.files)
      if (file.state == CDBFile::kRemove) return true;
    for (auto& [name, sub] : dir.subDirs)
      if (holdsMissing(*sub)) return true;
    return false;
  };
  for (auto it = m_volumes.begin(); it != m_volumes.end();) {
    const CDBVolume& volume = it->first;
    if (!holdsMissing(*it->second)) {
      ++it;
      continue;
    }
    // A reachable volume is searched itself, without a question; one that has lost nothing was
    // passed over above.
    if (volume.available) {
      AddSearchVolume(volume);
      ++it;
      continue;
    }
    int records = 0;
    for (const auto& [name, file] : m_missingByName)
      if (sameVolume(file->folder->volume, volume)) ++records;
    const int option = g_question(volume.name.c_str(), volume.root.c_str(), records, canCancel);
    if (option < 0) return false;
    if (option == 2) {
      m_searchElsewhere = true;
      ++it;
      continue;
    }
    if (option == 1) m_volumesToRemove.push_back(volume);
    // Its records are left as they are.
    for (auto m = m_missingByName.begin(); m != m_missingByName.end();)
      m = sameVolume(m->second->folder->volume, volume) ? m_missingByName.erase(m) : std::next(m);
    // Both indexes must let go of the volume's records before its tree is erased below, as they
    // point into it.
    m_missingFlagged.erase(std::remove_if(m_missingFlagged.begin(), m_missingFlagged.end(),
                                          [&](CDBFile* f) { return sameVolume(f->folder->volume, volume); }),
                           m_missingFlagged.end());
    it = m_volumes.erase(it);
  }
  // The missing records are to be looked for elsewhere, but no reachable volume has been listed.
  // The search then covers the fixed and network drives from A to Z.
  if (m_searchElsewhere && m_searchFolders.empty()) {
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
      const wchar_t root[] = {letter, L':', L'\\', 0};
      const UINT type = GetDriveTypeW(root);
      if (type == DRIVE_FIXED || type == DRIVE_REMOTE) AddSearchVolume(CDBVolume::FromPath(root));
    }
  }
  return true;
}

// Keeps the search out of the Windows, system and temp folders, unless the library itself has a
// folder there, in which case files may well have moved within it.
void CScanDisplacedDBFiles::PrepareExclusions() {
  m_excluded.clear();
  wchar_t buffer[MAX_PATH + 1];
  std::vector<std::wstring> offered;
  if (GetWindowsDirectoryW(buffer, MAX_PATH) > 0) offered.emplace_back(buffer);
  if (GetSystemDirectoryW(buffer, MAX_PATH) > 0) offered.emplace_back(buffer);
  if (GetTempPathW(MAX_PATH, buffer) > 0) offered.emplace_back(buffer);
  for (std::wstring folder : offered) {
    folder = WithTrailingSeparator(folder);
    bool held = false;
    for (auto& [volume, top] : m_volumes) {
      const std::wstring root = WithTrailingSeparator(volume.root);
      if (folder.size() < root.size() || !EqualNoCase(folder.substr(0, root.size()), root)) continue;
      // The folder path below the root, walked in the tree.
      CDBDir* dir = top.get();
      const std::wstring below = folder.substr(root.size());
      // Follows the path below the root as far as the tree knows it. Running out of components
      // with a node in hand means that the library holds this folder.
      for (size_t start = 0; dir != nullptr && start < below.size();) {
        const size_t end = below.find(L'\\', start);
        auto sub = dir->subDirs.find(below.substr(start, end - start));
        dir = sub == dir->subDirs.end() ? nullptr : sub->second.get();
        start = end == std::wstring::npos ? below.size() : end + 1;
      }
      if (dir != nullptr) held = true;
    }
    // Stored with a closing separator, the form in which ScanFolder compares its own full path.
    if (!held) m_excluded.push_back(folder);
  }
}

// Takes over the folder. If the volume already has a search folder, the first one stays and the
// new one is dropped.
void CScanDisplacedDBFiles::AddSearchFolder(std::unique_ptr<CDBDir> folder) {
  const CDBVolume volume = folder->volume;
  m_searchFolders.try_emplace(volume, std::move(folder));
}

void CScanDisplacedDBFiles::AddSearchVolume(const CDBVolume& volume) {
  auto top = std::make_unique<CDBDir>();
  top->volume = volume;
  top->path = L"\\";
  AddSearchFolder(std::move(top));
}

// Appends to the caller's list without emptying it first.
bool CScanDisplacedDBFiles::GetSearchFolderPaths(std::vector<std::wstring>& paths) const {
  for (const auto& [volume, folder] : m_searchFolders) paths.push_back(folder->GetFullPath());
  return true;
}

// Replaces the search folders. Null leaves the list empty, and paths on a volume that cannot be
// told are passed over.
void CScanDisplacedDBFiles::SetSearchFolders(const std::vector<std::wstring>* paths) {
  m_searchFolders.clear();
  if (paths == nullptr) return;
  for (const std::wstring& path : *paths) {
    CDBVolume volume = CDBVolume::FromPath(path);
    if (!volume.valid) continue;
    const ovdba::CDBFileInfo info(path.c_str(), false);
    auto folder = std::make_unique<CDBDir>();
    folder->volume = volume;
    folder->path = WithTrailingSeparator(static_cast<const wchar_t*>(info.GetDirectory()));
    // Brings the directory into the form the trees use, with a separator at both ends.
    if (folder->path.empty() || folder->path[0] != L'\\') folder->path = L"\\" + folder->path;
    AddSearchFolder(std::move(folder));
  }
}

// Finds or creates the node of a folder in the search trees. A volume not listed so far is added
// from its root. Null means that the volume is unknown or that the folder lies outside the search
// folder chosen for that volume.
CScanDisplacedDBFiles::CDBDir* CScanDisplacedDBFiles::GetDirForPath(const std::wstring& folderPath) {
  const CDBVolume volume = CDBVolume::FromPath(folderPath);
  if (!volume.valid) return nullptr;
  auto at = m_searchFolders.find(volume);
  if (at == m_searchFolders.end()) {
    AddSearchVolume(volume);
    at = m_searchFolders.find(volume);
  }
  const ovdba::CDBFileInfo info(folderPath.c_str(), false);
  std::wstring path = WithTrailingSeparator(static_cast<const wchar_t*>(info.GetDirectory()));
  if (path.empty() || path[0] != L'\\') path = L"\\" + path;
  CDBDir* dir = at->second.get();
  if (path.size() < dir->path.size() || !EqualNoCase(path.substr(0, dir->path.size()), dir->path)) return nullptr;
  const std::wstring below = path.substr(dir->path.size());
  for (size_t start = 0; start < below.size();) {
    const size_t end = below.find(L'\\', start);
    const std::wstring component = below.substr(start, end - start);
    if (!component.empty()) dir = dir->GetSubDir(component);
    start = end == std::wstring::npos ? below.size() : end + 1;
  }
  return dir;
}

// Gives an entry that can serve as a target for SetTarget. Null is returned for a missing file, a
// folder or a path without a separator.
CScanDisplacedDBFiles::CDBFile* CScanDisplacedDBFiles::GetFileForPath(const std::wstring& filePath) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(filePath.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return nullptr;
  const size_t slash = filePath.rfind(L'\\');
  if (slash == std::wstring::npos) return nullptr;
  CDBDir* dir = GetDirForPath(filePath.substr(0, slash + 1));
  if (dir == nullptr) return nullptr;
  const std::wstring name = filePath.substr(slash + 1);
  // An entry from the search is returned as it is, so its links survive; only a new one is filled
  // from disk.
  auto [it, added] = dir->files.try_emplace(name);
  if (added) {
    CDBFile& entry = it->second;
    entry.folder = dir;
    entry.name = name;
    entry.state = CDBFile::kPresent;
    entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.attributes = data.dwFileAttributes;
    entry.creationTime = FileTimeValue(data.ftCreationTime);
    entry.lastWriteTime = FileTimeValue(data.ftLastWriteTime);
  }
  return &it->second;
}

// Looks a path up in the library trees without touching the disk or creating nodes, and finds
// present and missing records alike.
CScanDisplacedDBFiles::CDBFile* CScanDisplacedDBFiles::FindRecord(const std::wstring& fullPath) {
  for (auto& [volume, top] : m_volumes) {
    const std::wstring root = WithTrailingSeparator(volume.root);
    if (fullPath.size() <= root.size() || !EqualNoCase(fullPath.substr(0, root.size()), root)) continue;
    CDBDir* dir = top.get();
    const std::wstring below = fullPath.substr(root.size());
    size_t start = 0;
    // Each part before a separator is a folder, and what remains is the file name.
    // "C:\Music\a.mp3" below "C:\" is looked up as folder Music and file a.mp3.
    for (size_t end; dir != nullptr && (end = below.find(L'\\', start)) != std::wstring::npos; start = end + 1) {
      auto sub = dir->subDirs.find(below.substr(start, end - start));
      dir = sub == dir->subDirs.end() ? nullptr : sub->second.get();
    }
    // Goes on to the next volume, because several volumes can carry the same root, such as
    // removable disks sharing a letter.
    if (dir == nullptr) continue;
    auto file = dir->files.find(below.substr(start));
    if (file != dir->files.end()) return &file->second;
  }
  return nullptr;
}

// Needs the data of CollectLibrary. The order matters: the scan makes the links, resolving thins
// them out, the folder vote relies on the best candidate of each file, and the count reads the
// final states. Without search folders the vote still runs and gathers removals under their
// folders.
bool CScanDisplacedDBFiles::SearchMovedFiles() {
  if (!m_searchFolders.empty()) {
    Scan();
    ResolveCandidates();
  }
  DetectFolderMoves();
  Count();
  return true;
}

bool CScanDisplacedDBFiles::Scan() {
  // The indexes are built anew for each scan from the records still being searched for.
  m_bySize.clear();
  m_byCreation.clear();
  m_byLastWrite.clear();
  for (const auto& [name, record] : m_missingByName) {
    m_bySize.emplace(record->size, record);
    m_byCreation.emplace(record->creationTime, record);
    m_byLastWrite.emplace(record->lastWriteTime, record);
  }
  bool found = false;
  const int count = static_cast<int>(m_searchFolders.size());
  int index = 0;
  for (auto& [volume, folder] : m_searchFolders) {
    if (!m_running) break;
    FolderProgress progress;
    PrepareFolderProgress(*folder, index++, count, progress);
    if (ScanFolder(*folder, progress)) found = true;
  }
  return found;
}

// Chooses how progress is measured. A folder below the root has its subfolders counted beforehand;
// for a whole volume the used bytes serve instead, sparing a second walk. The second of four
// folders starts at 1 * 1000 / 4 = 250 and has a quarter of the scale.
void CScanDisplacedDBFiles::PrepareFolderProgress(CDBDir& folder, int index, int count, FolderProgress& progress) {
  progress = FolderProgress();
  progress.volumeSerial = FolderVolumeSerial(folder.GetFullPath());
  progress.start = index * 1000 / std::max(count, 1);
  progress.share = std::max(count, 1);
  if (folder.path != L"\\") {
    CountFolders(folder.GetFullPath(), progress);
    return;
  }
  ULARGE_INTEGER available, total, free;
  // Comparing first keeps the unsigned subtraction from wrapping and leaves usedBytes at its
  // default when there is no usable figure.
  if (GetDiskFreeSpaceExW(folder.GetFullPath().c_str(), &available, &total, &free) &&
      total.QuadPart > free.QuadPart)
    progress.usedBytes = total.QuadPart - free.QuadPart;
}

// Skips reparse points and other volumes just as ScanFolder does, so that both walks count the
// same folders there. Following a reparse point could also lead round in circles.
void CScanDisplacedDBFiles::CountFolders(const std::wstring& fullPath, FolderProgress& progress) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((WithTrailingSeparator(fullPath) + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring sub = WithTrailingSeparator(fullPath) + name;
    if (OnAnotherVolume(sub, progress.volumeSerial)) continue;
    ++progress.folders;
    // The final number is unknown while counting, so the position grows with the logarithm: 1024
    // folders give 100 for a single search folder, the share that ProgressPosition sets aside for
    // counting.
    ReportProgress(static_cast<int>(std::log2(static_cast<double>(progress.folders)) * 10 / progress.share) +
                       progress.start,
                   sub.c_str());
    CountFolders(sub, progress);
  } while (m_running && FindNextFileW(find, &data));
  FindClose(find);
}

// With counted folders the first 100 thousandths belong to the counting and 900 to the scan: 50 of
// 200 folders give 225 + 100 = 325 for a single search folder. Otherwise the bytes read so far are
// set against the used ones. Without either figure the position is 0.
int CScanDisplacedDBFiles::ProgressPosition(const FolderProgress& progress) const {
  if (progress.folders > 0)
    return static_cast<int>(progress.scannedFolders * 900 / progress.folders / progress.share + 100 / progress.share +
                            progress.start);
  if (progress.usedBytes > 0)
    return static_cast<int>(progress.scannedBytes * 1000 / progress.usedBytes / progress.share + progress.start);
  return 0;
}

// Walks a folder and tells whether its node must stay in the tree. It must when a file below it
// was linked, because records then point to that entry. A skipped recycle bin or excluded folder
// also answers true, though nothing in it was read.
bool CScanDisplacedDBFiles::ScanFolder(CDBDir& folder, FolderProgress& progress) {
  const std::wstring full = folder.GetFullPath();
  if (IsRecycleBinPath(folder.path)) return true;
  for (const std::wstring& excluded : m_excluded)
    if (EqualNoCase(excluded, full)) return true;
  if (m_progress != nullptr) {
    const int position = ProgressPosition(progress);
    CString text;
    text.Format(L"%s   (%i%%)\n%s", L"Die verschobenen Dateien werden gesucht ...", position / 10, full.c_str());
    m_progress->SetProgress(position, text);
  }
  bool keep = false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((full + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring name = data.cFileName;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
      if (OnAnotherVolume(full + name, progress.volumeSerial)) continue;
      ++progress.scannedFolders;
      // A node that was there before the walk may be in use elsewhere, for instance as a chosen
      // target, so only nodes made here are erased again.
      const bool existed = folder.subDirs.count(name) != 0;
      CDBDir* sub = folder.GetSubDir(name);
      if (ScanFolder(*sub, progress))
        keep = true;
      else if (!existed)
        folder.subDirs.erase(name);
      continue;
    }
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    progress.scannedBytes += size;
    // Lives on the stack for this one comparison. LinkCandidate copies it into the tree if a
    // record fits, which keeps the tree from growing with every file on the disk.
    CDBFile disk;
    disk.folder = &folder;
    disk.state = CDBFile::kPresent;
    disk.valid = true;
    disk.size = size;
    disk.attributes = data.dwFileAttributes;
    disk.name = name;
    disk.creationTime = FileTimeValue(data.ftCreationTime);
    disk.lastWriteTime = FileTimeValue(data.ftLastWriteTime);
    if (MatchDiskFile(disk)) keep = true;
  } while (m_running && FindNextFileW(find, &data));
  FindClose(find);
  return keep;
}

// Links a record and a disk file in both directions if they score above 0. The first link stores
// the disk file in its folder; lasting then hands the same stored entry to the records that
// follow.
void CScanDisplacedDBFiles::LinkCandidate(CDBFile& record, CDBFile& disk, CDBFile*& lasting) {
  if (record.Score(disk) <= 0) return;
  if (lasting == nullptr) {
    auto [it, added] = disk.folder->files.try_emplace(disk.name, disk);
    lasting = &it->second;
  }
  // The second direction follows only when the first was new, so a repeated scan does not double a
  // link.
  if (record.AddCandidate(lasting)) lasting->AddCandidate(&record);
}

// A record can be found by name, size and times at once; the set makes sure it is scored a single
// time per disk file.
void CScanDisplacedDBFiles::Offer(CDBFile* record, CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered) {
  if (offered.insert(record).second) LinkCandidate(*record, disk, lasting);
}

void CScanDisplacedDBFiles::MatchByName(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered) {
  for (auto [at, end] = m_missingByName.equal_range(disk.name); at != end; ++at) Offer(at->second, disk, lasting, offered);
}

void CScanDisplacedDBFiles::MatchBySize(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered) {
  for (auto [at, end] = m_bySize.equal_range(disk.size); at != end; ++at) Offer(at->second, disk, lasting, offered);
}

void CScanDisplacedDBFiles::MatchByCreationTime(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered) {
  for (auto [at, end] = m_byCreation.equal_range(disk.creationTime); at != end; ++at)
    Offer(at->second, disk, lasting, offered);
}

void CScanDisplacedDBFiles::MatchByLastWriteTime(CDBFile& disk, CDBFile*& lasting, std::set<CDBFile*>& offered) {
  for (auto [at, end] = m_byLastWrite.equal_range(disk.lastWriteTime); at != end; ++at)
    Offer(at->second, disk, lasting, offered);
}

// True means that the file was linked and now has an entry in the tree, which the caller must
// keep.
bool CScanDisplacedDBFiles::MatchDiskFile(CDBFile& disk) {
  CDBFile* lasting = nullptr;
  auto present = m_present.find(&disk);
  if (present == m_present.end()) {
    // By name, size, creation and last-write time, in that order (which
    // orders a disk file's equally scored claimants); a record met by
    // several is linked once.
    std::set<CDBFile*> offered;
    MatchByName(disk, lasting, offered);
    MatchBySize(disk, lasting, offered);
    MatchByCreationTime(disk, lasting, offered);
    MatchByLastWriteTime(disk, lasting, offered);
  } else {
    // The place of a present record: only a record of its name, size and
    // time whose analysis the present one does not add to.
    const DWORD flags = present->second->facFlags;
    // The disk file takes over the flags of the record at its place, because Score and the forced
    // part of Resolve read them from there.
    disk.facFlags = flags;
    for (auto [at, end] = m_missingByName.equal_range(disk.name); at != end; ++at) {
      CDBFile* record = at->second;
      // The missing record must have every FAC bit of the present one. Present 0x8000 against
      // missing 0x18000 fits; the other way round does not.
      if (record->size == disk.size && record->lastWriteTime == disk.lastWriteTime &&
          (flags & record->facFlags) == flags)
        LinkCandidate(*record, disk, lasting);
    }
  }
  return lasting != nullptr;
}

// Goes over the ambiguous records in rounds, since each settled pair can free another record.
// After the first round without success the following ones are forced, and a second such round
// ends the loop.
void CScanDisplacedDBFiles::ResolveCandidates() {
  const int m = static_cast<int>(m_missingByName.size());
  int handled = 0;
  int unsuccessful = 0;
  for (;;) {
    const bool forced = unsuccessful > 0;
    int ambiguous = 0, successes = 0;
    for (auto& [name, record] : m_missingByName) {
      ++handled;
      // Covers the first two rounds, moving from 800 to 850. Later rounds report nothing, so the
      // position does not run past the part reserved for this step.
      if (m_progress != nullptr && handled % 100 == 0 && handled < 2 * m)
        m_progress->SetProgress(handled * 25 / m + 800, L"");
      // A record is also ambiguous when its only candidate is claimed by others. Pairs that have
      // just each other are passed over.
      const bool isAmbiguous = record->candidates.size() >= 2 ||
                               (record->candidates.size() == 1 && record->candidates.front().second->candidates.size() >= 2);
      if (!isAmbiguous) continue;
      ++ambiguous;
      if (record->Resolve(forced)) ++successes;
    }
    if (successes == 0) ++unsuccessful;
    if (ambiguous == 0 || unsuccessful >= 2 || !m_running) break;
  }
}

void CScanDisplacedDBFiles::DetectFolderMoves() {
  for (auto& [volume, top] : m_volumes) top->DetectMove();
}

// Sums up the final states of the searched records; folder states and flagged records are not
// counted. False means that a record was in a state that is neither a re-point, a removal nor
// undecided.
bool CScanDisplacedDBFiles::Count() {
  m_repointed = m_toRemove = m_undecided = 0;
  const int m = static_cast<int>(m_missingByName.size());
  int k = 0;
  bool sound = true;
  for (auto& [name, record] : m_missingByName) {
    ++k;
    if (m_progress != nullptr && k % 100 == 0) m_progress->SetProgress(k * 100 / m + 900, L"");
    switch (record->state) {
      case CDBFile::kRepoint:
      case CDBFile::kRepointWithFolder: ++m_repointed; break;
      case CDBFile::kRemove:
      case CDBFile::kRemoveWithFolder: ++m_toRemove; break;
      case CDBFile::kUndecided: ++m_undecided; break;
      default: sound = false; break;
    }
  }
  return sound;
}

// Removes the volumes that were given up, each by a change of its root "*:\" without a new path.
// One failure does not stop the others.
bool CScanDisplacedDBFiles::RemoveVolumesToRemove(std::wstring* errors) {
  TOVDBPtr<ovdba::CDBAccessMap> map;
  if (!ovdba::CDBAccessMap::GetInstance(map, false) || !map) {
    if (errors != nullptr) *errors = L"The library is not open!";
    return true;
  }
  bool removed = true;
  for (const CDBVolume& volume : m_volumesToRemove)
    if (ovdba::FileChange(volume.volumeId, L"*:\\", nullptr, kMoveMode) < 0) {
      AddError(errors, L"The volume \"" + volume.name + L"\" could not be removed:");
      removed = false;
    }
  // Emptied after failures too, so a later call does not try the same volumes again.
  m_volumesToRemove.clear();
  return removed;
}

// Writes everything out, the given-up volumes first and then the tree of each remaining volume.
// Single failures are gathered in the errors and do not stop the work or alter the return value. A
// further run has to begin with CollectLibrary.
bool CScanDisplacedDBFiles::ApplyChanges(std::wstring* errors) {
  TOVDBPtr<ovdba::CDBAccessMap> map;
  if (!ovdba::CDBAccessMap::GetInstance(map, false) || !map) {
    if (errors != nullptr) *errors = L"The library is not open!";
    return true;
  }
  RemoveVolumesToRemove(errors);
  for (auto& [volume, top] : m_volumes) top->Apply(errors, true);
  // Applying has destroyed the entries these indexes point to, so they must be emptied before
  // anything reads them.
  m_missingByName.clear();
  m_missingFlagged.clear();
  m_present.clear();
  m_bySize.clear();
  m_byCreation.clear();
  m_byLastWrite.clear();
  return true;
}

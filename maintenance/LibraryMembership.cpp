// The library's membership of folders and volumes and its following of
// files moved on disk: excluding a folder and including it again, the
// question about a disc or share seen for the first time, re-pointing the
// entries that moved with a moved file or folder, and removing the entries
// whose files are gone. Every question goes through the handler's question
// seam; a No leaves the library as it was.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "database/ColumnIds.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Directory.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "database/Volume.h"
#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "scanning/OrvelFM.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/Windows.h"

using namespace ovdba;
using OvOSAL::OvString;

namespace {

// The texts of the questions (the program's string table has them under
// these numbers).
constexpr UINT kStrFolderMoved = 64050;
constexpr UINT kStrMoreMoved = 59669;
constexpr UINT kStrMissingFiles = 62118;
constexpr UINT kStrIncludeAncestor = 64355;
constexpr UINT kStrExcludeWarning = 64356;
constexpr UINT kStrFirstDisc = 64349;
constexpr UINT kStrFirstShare = 64620;

// Fill replaces the placeholders strictly by position, so a translated text must keep them in this
// order: here the old folder first, then the new one. Swapped placeholders would show the paths
// the wrong way round.
const wchar_t kFolderMoved[] =
    L"Es scheint, der Ordner \"%s\" ist nach \"%s\" umbenannt oder verschoben worden.\nIst das richtig?";
const wchar_t kMoreMoved[] =
    L"Es gibt noch %i weitere Datenbankeintr\u00e4ge, die auf Dateien verweisen, die vermutlich von \"%s\" nach "
    L"\"%s\" verschoben worden sind.\n Sollen die Datenbankeintr\u00e4ge auf die neuen Pfade gesetzt werden?";
const wchar_t kMissingFiles[] =
    L"Es gibt noch %i Datenbankeintr\u00e4ge, die auf nicht mehr existente Dateien im Pfad %s verweisen.\nSollen "
    L"diese jetzt auch gel\u00f6scht werden?";
const wchar_t kIncludeAncestor[] =
    L"Ein Unterordner kann nicht von der Datenbank verwaltet werden, wenn Sie den \u00dcberordner ausgeschlossen "
    L"haben.\n\nM\u00f6chten Sie stattdessen den \u00dcberordner \"%s\" wieder komplett f\u00fcr die Datenbank "
    L"freigeben?";
const wchar_t kExcludeWarning[] =
    L"Warnung: Wenn Sie den Ordner \"%s\" aus der Datenbank ausschlie\u00dfen, gehen alle dort gespeichterten "
    L"Inhalte (Kategorisierungen etc.) verloren!";
// Takes three values in this order: the volume's name, its drive such as "E:", and the program's
// name.
const wchar_t kFirstDisc[] =
    L"Sie verwenden die CD/DVD:\n\"%s\" im Laufwerk \"%s\" zum ersten Mal mit dem %s. Sollen die Vorschaubilder "
    L"lokal gespeichert werden, um die Anzeige der Dateien zu beschleunigen?\nDies ben\u00f6tigt Platz auf "
    L"Festplatten, ist aber f\u00fcr \u00f6fter verwendete CDs oder DVDs sinnvoll.\n\nHinweis: Wenn Sie die Inhalte "
    L"auch in den Datenbankansichten sehen wollen, verwenden Sie bitte die Funktion \"Zu Datenbank hinzuf\u00fcgen\".";
const wchar_t kFirstShare[] =
    L"Sie verwenden die Netzwerkverbindung: %s zum ersten Mal mit dem %s.\nSollen die Medien in der Datenbank "
    L"verwaltet werden?";

// The message box's own flag: the answer may be stored under the key.
constexpr UINT kStorableAnswer = 0x20000000u;

int DefaultQuestion(const wchar_t* text, UINT type, UINT key, int level) {
  (void)key, (void)level;
  // The storable-answer bit is a flag of the program's own and no Windows message box style, so it
  // is taken out first. This default stores no answer and ignores `key` and `level`.
  return AfxMessageBox(text, type & ~kStorableAnswer);
}

CDatabaseHandler::Question g_question = &DefaultQuestion;
CDatabaseHandler::FolderStateNotice g_folderStateNotice = nullptr;

// The picture cache's entry of the folder learns whether the library
// keeps it.
void TellFolderState(const std::wstring& folder, const CFileInfo& record, bool excluded) {
  // Drive type and serial number come from the record, the path from `folder`. So the record may
  // be that of another folder, as long as both lie on the same volume.
  if (g_folderStateNotice != nullptr)
    g_folderStateNotice(folder.c_str(), static_cast<unsigned>(record.GetDriveType()), record.GetSerialNumber(),
                        excluded);
}

// A string that is missing from the string table or empty there gives the built-in text, so a
// question is not shown blank.
std::wstring LoadText(UINT id, const wchar_t* fallback) {
  CString text;
  if (text.LoadString(id) && text.GetLength() > 0) return static_cast<const wchar_t*>(text);
  return fallback;
}

// The text with each "%s", "%i" and "%u" replaced by the next value, in
// order ("%%" a percent sign): a translated text is no format string.
std::wstring Fill(const std::wstring& format, std::initializer_list<std::wstring> values) {
  // Inserted values are not scanned again, so a path that contains "%s" appears as it is. With
  // L"%i in %s" and the values "3" and "D:\Foto" the result is "3 in D:\Foto".
  std::wstring out;
  auto next = values.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size()) {
      const wchar_t kind = format[i + 1];
      if (kind == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      if (kind == L's' || kind == L'i' || kind == L'u') {
        // A placeholder without a value left is dropped from the text. Any other letter after a
        // percent sign, or a percent sign at the very end, is copied unchanged.
        if (next != values.end()) out += *next++;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

int Ask(UINT id, const wchar_t* fallback, std::initializer_list<std::wstring> values, UINT type, UINT key,
        int level) {
  const std::wstring text = Fill(LoadText(id, fallback), values);
  return g_question(text.c_str(), type, key, level);
}

void Notice(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  if (CDatabaseHandler::FileChangeNotice notice = CDatabaseHandler::GetFileChangeNotice())
    notice(oldPath, newPath, flags);
}

// Cuts "D:\Foto\\" to "D:\Foto" and "D:\" to "D:", so callers can append exactly one separator. A
// path of a single character is left alone, so "\" does not become empty.
std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

DWORD Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }
// False means that the attributes could not be read. That covers a deleted file as well as one on
// a drive or share that cannot be reached now, so callers must not take it as proof of deletion on
// removable media.
bool Exists(const std::wstring& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::wstring& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return sonvera::text::StartsWithNoCase(text, prefix);
}

// The folder part below the drive of a full path ("X:\a\b" -> "\a\b"; a
// share's "\\host\share\a" -> "\a").
std::wstring FolderBelowRoot(const std::wstring& full) {
  OvPath path{OvString(full.c_str())};
  const OvString rest = path.GetPathWithoutRoot();
  std::wstring folder = static_cast<const wchar_t*>(rest);
  // Library places are built as "*:" plus this text, so it has to begin with a backslash even when
  // nothing is left below the root.
  if (folder.empty() || folder.front() != L'\\') folder.insert(folder.begin(), L'\\');
  return folder;
}

// Gives "b" for "X:\a\b", the whole text when there is no separator, and an empty text when the
// path ends with one.
std::wstring LastComponent(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

// Gives "X:" for "X:\a" and an empty text for "X:". Loops that climb with it need their own stop
// for the empty result.
std::wstring ParentOf(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

// The library rows matching `condition` with the record columns: each
// row's full path and the file's own place "*:<folder><name>".
struct LibraryEntry {
  std::wstring path;
  // Stays empty when the row's folder or name cannot be read. RelocateMovedFiles then uses the
  // full path instead.
  std::wstring place;
};

// A query that cannot be built or run gives an empty list, just like a query without matches.
// Callers cannot tell the two apart and do nothing in both cases.
std::vector<LibraryEntry> ReadEntries(IOVDBCondition* condition) {
  std::vector<LibraryEntry> entries;
  TOVDBPtr<IOVDBRead> read;
  if (IOVDBRead::Construct(condition, &read) < 0 || !read) return entries;
  if (read->AddColumnOfInterest(CDatabaseHandler::GetFileColumns(), FALSE) < 0 || read->Execute(-1) < 0)
    return entries;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    // Any result other than 0 ends the reading, and the rows fetched so far are kept.
    if (read->Fetch(&row) != 0 || !row) break;
    CString full, folder, name;
    // Without its full path an entry cannot be checked against the disk, so the row is left out.
    if (row->GetFullPath(full) != 0) continue;
    LibraryEntry entry;
    entry.path = static_cast<const wchar_t*>(full);
    if (row->GetDirectory(folder) == 0 && row->GetFilename(name) == 0)
      entry.place = std::wstring(L"*:") + static_cast<const wchar_t*>(folder) + static_cast<const wchar_t*>(name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The files of a folder and of every folder below it on the volume.
TOVDBPtr<IOVDBCondition> TreeCondition(const std::wstring& folderBelowRoot, int volumeId) {
  TOVDBPtr<IOVDBCondition> folder, volume;
  // The closing backslash keeps neighbours out: "\Foto\" matches the folders "\Foto\" and
  // "\Foto\2020\", but not "\Fotos\".
  const std::wstring prefix = WithoutTrailingSeparators(folderBelowRoot) + L"\\";
  if (IOVDBCondition::ConstructTextColumn(&folder, ovdbciDirectory, prefix.c_str(), ovdbcmpStarting, FALSE) != 0 ||
      !folder)
    return {};
  // The folder column holds no drive, so the same folder on another volume would match too if the
  // volume were not compared.
  if (IOVDBCondition::ConstructNumberColumn(&volume, ovdbciRefVolumeID, volumeId, ovdbcmpEqual) != 0 || !volume)
    return {};
  return CDatabaseHandler::CombineConditions(folder.Get(), volume.Get(), 0);
}

}  // namespace

void CDatabaseHandler::SetFolderStateNotice(FolderStateNotice notice) { g_folderStateNotice = notice; }

CDatabaseHandler::Question CDatabaseHandler::SetQuestion(Question question) {
  Question old = g_question;
  // Null brings the default question back, so `g_question` is never null and Ask can call it
  // unchecked. The old question is returned so that a caller can restore it.
  g_question = question != nullptr ? question : &DefaultQuestion;
  return old;
}

// Tries the cheapest source first: the id the record carries, then the file's own library row,
// then the volume found by location, serial number and drive. Callers must go by the return value.
// NoteNewVolume takes false as a sign that the library does not know the volume.
bool CDatabaseHandler::GetVolumeId(const CFileInfo& record, int& volumeId) {
  volumeId = -1;
  if (record.HasLibraryVolumeId() && record.GetLibraryVolumeId() != 0) {
    volumeId = static_cast<int>(record.GetLibraryVolumeId());
    return true;
  }
  TOVDBPtr<IOVDBDataSet> row;
  // Folders are left out of this step and go straight to the look-up by volume.
  if (!record.IsFolder() && ReadRecord(record, row, GetVolumeColumns()) && row && row->GetVolumeID(volumeId) == 0)
    return true;
  OvString drive;
  int location = 0;
  if (!GetLocation(drive, location, record)) return false;
  TOVDBPtr<IOVDBVolume> volume;
  if (IOVDBVolume::ConstructVolume(&volume, static_cast<DWORD>(location), record.GetSerialNumber(),
                                   static_cast<const wchar_t*>(drive)) != 0 ||
      !volume)
    return false;
  return volume->GetVolumeID(volumeId) == 0;
}

bool CDatabaseHandler::GetVolume(const CFileInfo& record, TOVDBPtr<IOVDBVolume>& volume) {
  // Cleared first, so that a failing look-up does not leave the caller with the volume of an
  // earlier call.
  volume = nullptr;
  if (record.HasLibraryVolumeId() && record.GetLibraryVolumeId() != 0)
    return IOVDBVolume::Construct(&volume, static_cast<int>(record.GetLibraryVolumeId())) == 0 && volume;
  OvString drive;
  int location = 0;
  if (!GetLocation(drive, location, record)) return false;
  return IOVDBVolume::ConstructVolume(&volume, static_cast<DWORD>(location), record.GetSerialNumber(),
                                      static_cast<const wchar_t*>(drive)) == 0 &&
         volume;
}

bool CDatabaseHandler::CopyFolderInfo(IOVDBDirectory& directory, CFileInfo& record) {
  DWORD flags = 0;
  const HRESULT read = directory.GetDirectoryFlags(flags);
  // This code counts as a folder without flags, not as a failure. LoadFolderInfo relies on it for
  // folders inside an excluded one, which get no row.
  if (read == static_cast<HRESULT>(0x80000016u))
    flags = 0;
  else if (read != 0)
    return false;
  record.SetHidden((flags & 0x2) != 0);
  record.SetFolderFlagA((flags & 0x10) != 0);
  BYTE state = record.GetStateFlags();
  // Only the excluded bit changes, and it is cleared as well as set. A record that is loaded again
  // after its folder was included would otherwise keep the old state.
  state = (flags & 0x20) != 0 ? BYTE(state | kExcludedFolderBit) : BYTE(state & ~kExcludedFolderBit);
  record.SetStateFlags(state);
  record.SetFolderFlagB((flags & 0x10000) != 0);
  // The records carry no owner of their own: a private folder's owner
  // stays with its row (the sharing dialogs ask the row).
  int volumeId = 0;
  if (directory.GetVolumeID(volumeId) == 0 && volumeId > 0) record.SetLibraryVolumeId(static_cast<DWORD>(volumeId));
  return true;
}

// Not a pure read: a folder the library does not know yet gets its row here. The record is changed
// only by CopyFolderInfo at the end, so an earlier failure leaves it as it was.
bool CDatabaseHandler::LoadFolderInfo(CFileInfo& folderRecord) {
  if (!EnsureOpen()) return false;
  OvString path = folderRecord.GetPath().ToString();
  if (path.IsEmpty()) return false;
  // Folder paths are handed to IOVDBDirectory with a closing backslash, here and in
  // SetFolderExcluded.
  if (path[path.GetLength() - 1] != L'\\') path += L'\\';
  TOVDBPtr<IOVDBDirectory> directory;
  if (IOVDBDirectory::Construct(&directory, static_cast<const wchar_t*>(path)) != 0 || !directory) return false;
  BOOL inLibrary = FALSE;
  if (directory->IsInDatabase(inLibrary) == 0 && !inLibrary) {
    // The row is made now; a folder inside an excluded one gets none
    // (0x80000016) and reads as a folder without flags.
    const HRESULT stored = directory->Commit();
    if (stored < 0 && stored != static_cast<HRESULT>(0x80000016u)) return false;
  }
  return CopyFolderInfo(*directory, folderRecord);
}

namespace {
bool AskFileManagerForVolume(CFileInfo& record) {
  COrvelFM* files = COrvelFM::GetInstance();
  // Without a file manager nobody can be asked, which counts as a refusal: ResolveVolumeRoot then
  // returns false.
  return files != nullptr && files->AskForMissingVolume(&record);
}
// Atomic, so one thread can exchange the prompt while another loads it in ResolveVolumeRoot. It is
// never null, as SetVolumePrompt turns null into the default.
std::atomic<CDatabaseHandler::VolumePrompt> g_volumePrompt{&AskFileManagerForVolume};
}  // namespace

CDatabaseHandler::VolumePrompt CDatabaseHandler::SetVolumePrompt(VolumePrompt prompt) {
  return g_volumePrompt.exchange(prompt != nullptr ? prompt : &AskFileManagerForVolume);
}

// With `noPrompt` true the result is true only for a record that is online or whose volume was
// found. After a prompt, true means only that the user did not refuse, so callers that need the
// file must ask IsOffline again.
bool CDatabaseHandler::ResolveVolumeRoot(CFileInfo& record, bool noPrompt) {
  if (!record.IsOffline()) return true;
  if (!EnsureOpen()) return false;
  // Puts the volume's current root in place of the record's "*:" (or of
  // its old drive); false while the volume is not mounted.
  const auto lookUp = [this, &record]() {
    TOVDBPtr<IOVDBVolume> volume;
    CString root;
    if (!GetVolume(record, volume) || volume->GetDrive(root) != 0 || root.IsEmpty()) return false;
    std::wstring now = static_cast<const wchar_t*>(root);
    const bool share = now.rfind(L"\\\\", 0) == 0;
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
    const bool placeholder = path.rfind(L"*:", 0) == 0;
    // A share's path of its own already names its root.
    if (placeholder || !share) {
      while (!now.empty() && now.back() == L'\\') now.pop_back();
      // Replaces the two characters of "*:" or of the old drive. With the root "E:\" and the path
      // "*:\Foto\a.jpg", `now` is cut to "E:" and the result is "E:\Foto\a.jpg". The limit keeps
      // substr from throwing on a path shorter than two characters.
      const std::wstring rest = path.substr(std::min<size_t>(2, path.size()));
      record.SetPath(OvOSAL::OvPath((now + rest).c_str()));
    }
    // Also done for a share whose path was left unchanged: its volume has a root again, so the
    // record is reachable.
    record.SetOffline(false);
    return true;
  };
  if (lookUp()) return true;
  if (noPrompt) return false;
  if (!g_volumePrompt.load()(record)) return false;
  // Asked once: the volume may be there now; if not, the record goes on
  // offline.
  lookUp();
  return true;
}

// Concludes from one moved file which folder moved, and lets RelocateMovedFiles look for other
// entries that went the same way. The entry of the file itself is not changed directly here;
// FollowFoundFile does that before it calls this.
void CDatabaseHandler::OnFileMoved(const CFileInfo& oldRecord, const CFileInfo& newRecord) {
  if (!IsOpen()) return;
  int oldVolume = -1;
  if (!GetVolumeId(oldRecord, oldVolume)) return;
  std::wstring oldPath = static_cast<const wchar_t*>(oldRecord.GetItemPath());
  std::wstring newPath = static_cast<const wchar_t*>(newRecord.GetItemPath());
  if (sonvera::text::EqualsNoCase(oldPath, newPath)) {
    // The same place on another volume (a disk that got another letter or
    // a copy of the whole disk).
    int newVolume = -1;
    if (!GetVolumeId(newRecord, newVolume) || newVolume == oldVolume) return;
    RelocateMovedFiles(oldPath.c_str(), oldVolume, newPath.c_str());
  }
  // A file that got another name says nothing about its folder, so nothing is concluded from it.
  if (!sonvera::text::EqualsNoCase(LastComponent(oldPath), LastComponent(newPath))) return;
  // The folders the file went between: as long as both end with the same
  // folder name, that folder moved with it.
  oldPath = ParentOf(oldPath);
  newPath = ParentOf(newPath);
  // Example: "D:\A\Foto\x.jpg" became "D:\B\Foto\x.jpg". Both parents end with "Foto", so one
  // level is taken off each. "A" and "B" differ, which ends the loop, and the move is taken as
  // "D:\A" to "D:\B". An empty part or one with a colon also ends it, so the loop does not climb
  // above the drive.
  for (;;) {
    const std::wstring a = LastComponent(oldPath), b = LastComponent(newPath);
    if (a.empty() || b.empty() || a.find(L':') != std::wstring::npos || b.find(L':') != std::wstring::npos ||
        !sonvera::text::EqualsNoCase(a, b))
      break;
    oldPath = ParentOf(oldPath);
    newPath = ParentOf(newPath);
  }
  if (oldPath.empty() || newPath.empty()) return;
  RelocateMovedFiles(oldPath.c_str(), oldVolume, newPath.c_str());
}

void CDatabaseHandler::FollowFoundFile(const CFileInfo& before, const CFileInfo& after) {
  // Only a file that the library holds under an id and keeps has an entry that could follow it.
  if (!IsOpen() || !before.HasFileID() || !IsKeptInLibrary(before)) return;
  int volumeId = -1;
  if (!GetVolumeId(before, volumeId)) return;
  const std::wstring from = static_cast<const wchar_t*>(before.GetPath().ToString());
  const std::wstring to = static_cast<const wchar_t*>(after.GetPath().ToString());
  if (sonvera::text::EqualsNoCase(from, to)) return;
  // The volume id already names the disk, so the drive letter is replaced: "X:\a\b.jpg" becomes
  // "*:\a\b.jpg".
  const std::wstring place = L"*:" + FolderBelowRoot(from);
  const HRESULT result = ovdba::FileChange(volumeId, place.c_str(), to.c_str(), ovdbfcMove);
  if (result < 0) {
    CLogEntry(2) << L"CDatabaseHandler::FollowFoundFile: \"" << from.c_str() << L"\" could not follow its file ("
                 << static_cast<unsigned>(result) << L")";
    return;
  }
  // Called after the file's own entry was moved, so the questions that may follow concern the
  // other entries left at the old place. When that move failed, nothing more is asked.
  OnFileMoved(before, after);
}

// Returns how many checked files were relocated, and 0 when nothing matched, the user said No or
// the folder move failed. The user is asked only when at least one entry is gone from the old
// place and found at the new one.
int CDatabaseHandler::RelocateMovedFiles(const wchar_t* oldFolder, int volumeId, const wchar_t* newFolder) {
  if (oldFolder == nullptr || newFolder == nullptr || !IsOpen()) return 0;
  const std::wstring from = WithoutTrailingSeparators(oldFolder);
  const std::wstring to = WithoutTrailingSeparators(newFolder);
  if (from.empty() || to.empty() || sonvera::text::EqualsNoCase(from, to)) return 0;
  // A move of the whole folder is offered only when the old folder is gone. If it still exists,
  // only some of its files went away, and the entries are handled one by one.
  const bool wholeFolder = !Exists(from) && IsFolder(to);
  TOVDBPtr<IOVDBCondition> condition = TreeCondition(FolderBelowRoot(from), volumeId);
  if (!condition) return 0;
  // Entries below the old folder (on a separator boundary) whose files are
  // gone and that exist at the same place below the new folder.
  std::vector<std::pair<LibraryEntry, std::wstring>> moved;
  const std::wstring prefix = from + L"\\";
  for (LibraryEntry& entry : ReadEntries(condition.Get())) {
    // An entry whose file is still at the old place stays there: the file at the new place may be
    // a copy.
    if (!StartsWithNoCase(entry.path, prefix) || Exists(entry.path)) continue;
    // With `from` "D:\A" and `to` "E:\B", the entry "D:\A\x\1.jpg" is looked for at
    // "E:\B\x\1.jpg". A folder of that name does not count as the file.
    const std::wstring target = to + L"\\" + entry.path.substr(prefix.size());
    if (Attributes(target) != INVALID_FILE_ATTRIBUTES && !IsFolder(target))
      moved.emplace_back(std::move(entry), target);
  }
  if (moved.empty()) return 0;
  // Yes moves everything below the folder with one change. No does not end the method: the second
  // question then offers to move just the entries found above.
  if (wholeFolder && Ask(kStrFolderMoved, kFolderMoved, {from, to}, MB_YESNO | MB_ICONQUESTION, 0, -1) == IDYES) {
    const std::wstring oldPlace = L"*:" + FolderBelowRoot(from) + L"\\";
    // Both places end with a backslash, which names them as folders and keeps "\Foto" from
    // touching "\Fotos".
    const HRESULT result = ovdba::FileChange(volumeId, oldPlace.c_str(), (to + L"\\").c_str(), ovdbfcMove);
    if (result < 0) {
      CLogEntry(2) << L"CDatabaseHandler::RelocateMovedFiles: the folder \"" << from.c_str()
                   << L"\" could not be moved (" << static_cast<unsigned>(result) << L")";
      return 0;
    }
    // Views are told only after the library has changed, so that a view that reads again finds the
    // new paths.
    Notice(from.c_str(), to.c_str(), 4);
    return static_cast<int>(moved.size());
  }
  if (Ask(kStrMoreMoved, kMoreMoved, {std::to_wstring(moved.size()), from, to}, MB_YESNO | MB_ICONQUESTION, 0, 6) !=
      IDYES)
    return 0;
  int relocated = 0;
  for (const auto& [entry, target] : moved) {
    const std::wstring& place = entry.place.empty() ? entry.path : entry.place;
    const HRESULT result = ovdba::FileChange(volumeId, place.c_str(), target.c_str(), ovdbfcMove);
    if (result < 0) {
      CLogEntry(2) << L"CDatabaseHandler::RelocateMovedFiles: \"" << entry.path.c_str() << L"\" could not be moved ("
                   << static_cast<unsigned>(result) << L")";
      // One entry that fails does not stop the others. It is logged, not counted and not
      // announced.
      continue;
    }
    ++relocated;
    Notice(entry.path.c_str(), target.c_str(), 0);
  }
  return relocated;
}

int CDatabaseHandler::RemoveMissingFiles(const wchar_t* folder) {
  if (folder == nullptr || *folder == 0 || !IsOpen()) return 0;
  // Reads the library and checks the disk anew on each call, so the result can differ between
  // calls when files come back or vanish.
  auto missing = [&] {
    std::vector<std::wstring> paths;
    TOVDBPtr<IOVDBCondition> condition;
    if (IOVDBCondition::ConstructDirectory(&condition, folder) != 0 || !condition) return paths;
    for (const LibraryEntry& entry : ReadEntries(condition.Get()))
      if (!Exists(entry.path)) paths.push_back(entry.path);
    return paths;
  };
  if (missing().empty()) return 0;
  const std::vector<std::wstring> counted = missing();
  if (Ask(kStrMissingFiles, kMissingFiles, {std::to_wstring(counted.size()), folder},
          MB_YESNO | MB_ICONQUESTION | kStorableAnswer, kStrMissingFiles, 7) != IDYES)
    return 0;
  // Counts successful removals only, so it can differ from the number shown in the question. A
  // null target in LocalFileChange takes the entry out instead of moving it.
  int removed = 0;
  // Read again: the answer may have taken a while.
  for (const std::wstring& path : missing())
    if (ovdba::LocalFileChange(path.c_str(), nullptr, ovdbfcMove) >= 0) ++removed;
  return removed;
}

// `silent` leaves out the warning before an exclusion and the error message at the end. The
// question about an excluded ancestor still comes, because without its answer the folder cannot be
// included.
bool CDatabaseHandler::SetFolderExcluded(const CFileInfo& folderRecord, bool exclude, bool silent) {
  if (!EnsureOpen()) return false;
  const std::wstring folder = WithoutTrailingSeparators(static_cast<const wchar_t*>(folderRecord.GetPath().ToString()));
  if (folder.empty()) return false;
  if (exclude && !silent &&
      Ask(kStrExcludeWarning, kExcludeWarning, {folder}, MB_OKCANCEL | MB_ICONWARNING, 0, -1) != IDOK)
    return false;
  OvString drive;
  int location = 0;
  if (!GetLocation(drive, location, folderRecord)) return false;
  const std::wstring folderPath = folder + L"\\";
  HRESULT result = 0;
  TOVDBPtr<IOVDBDirectory> directory;
  result = IOVDBDirectory::Construct(&directory, folderPath.c_str());
  if (result == 0 && directory) {
    if (exclude)
      directory->AddDirectoryFlags(ovdbdfExcluded);
    else
      directory->RemoveDirectoryFlags(ovdbdfExcluded);
    // The flag changes take effect in the library with Commit. Its result also tells whether a
    // folder above is excluded.
    result = directory->Commit();
  } else if (result == 0) {
    result = OVDB_E_FAIL;
  }
  if (!exclude && result == OVDB_E_PARENT_EXCLUDED) {
    // Up to the folder whose own exclusion keeps this one out.
    std::wstring ancestor = folder;
    // Stays in force when the climb reaches the drive without finding the ancestor, so the method
    // then reports a failure.
    result = static_cast<HRESULT>(0x80000000u);
    for (;;) {
      const std::wstring parent = ParentOf(ancestor);
      if (parent.empty() || parent.size() < 3 || parent == ancestor) break;
      ancestor = parent;
      TOVDBPtr<IOVDBDirectory> up;
      // The commit without a flag change serves as a probe. For "D:\A\B\C" with "D:\A" excluded,
      // "D:\A\B" still reports an excluded parent and the loop goes on. "D:\A" has none above it
      // and is stored, so it is the folder the question names.
      const HRESULT stored = IOVDBDirectory::Construct(&up, (ancestor + L"\\").c_str()) == 0 && up
                                 ? up->Commit()
                                 : static_cast<HRESULT>(0x80000000u);
      if (stored == OVDB_E_PARENT_EXCLUDED) continue;
      result = stored;
      break;
    }
    if (result >= 0) {
      if (Ask(kStrIncludeAncestor, kIncludeAncestor, {ancestor}, MB_YESNO | MB_ICONQUESTION, 0, -1) == IDYES) {
        TOVDBPtr<IOVDBDirectory> up;
        result = IOVDBDirectory::Construct(&up, (ancestor + L"\\").c_str());
        if (result == 0 && up) {
          up->RemoveDirectoryFlags(ovdbdfExcluded);
          result = up->Commit();
        }
        if (result >= 0) {
          // The ancestor lies on the same volume as the folder, so the folder's record can supply
          // the drive type and serial number.
          TellFolderState(ancestor, folderRecord, false);
          Notice(ancestor.c_str(), ancestor.c_str(), 0);
          // The folder itself can be stored now.
          TOVDBPtr<IOVDBDirectory> again;
          if (IOVDBDirectory::Construct(&again, folderPath.c_str()) == 0 && again) {
            again->RemoveDirectoryFlags(ovdbdfExcluded);
            result = again->Commit();
          }
        }
      } else {
        result = OVDB_E_PARENT_EXCLUDED;
        // Views are told although nothing changed, so they can show the folder's real state again.
        // The user has just decided, so no error message follows.
        Notice(folder.c_str(), folder.c_str(), 0);
        return false;
      }
    }
  }
  // The notice goes out after a failure too, whereas the folder state is passed on only when the
  // library took the change.
  Notice(folder.c_str(), folder.c_str(), 0);
  if (result >= 0) TellFolderState(folder, folderRecord, exclude);
  if (result < 0) {
    CLogEntry(2) << L"CDatabaseHandler::SetFolderExcluded: \"" << folder.c_str() << L"\" ("
                 << static_cast<unsigned>(result) << L")";
    if (!silent) ReportLibraryError(result, nullptr, folder.c_str());
    return false;
  }
  return true;
}

bool CDatabaseHandler::AskIncludeFolder(const CFileInfo& folderRecord) {
  const std::wstring path = static_cast<const wchar_t*>(folderRecord.GetPath().ToString());
  OvString program;
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) program = host->GetProgramText();
  // The question names the program, so there must be a text even without a dialog host.
  if (program.IsEmpty()) program = L"sonvera";
  int answer = IDNO;
  const UINT type = MB_YESNO | MB_ICONQUESTION | kStorableAnswer;
  if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
    // The share's root: "\\host\share".
    size_t end = path.find(L'\\', 2);
    // For "\\host\share\a" the first search finds the separator after "host" and this one the
    // separator after "share", which gives "\\host\share". Without a further separator the whole
    // path is the root.
    if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
    const std::wstring root = end == std::wstring::npos ? path : path.substr(0, end);
    answer = Ask(kStrFirstShare, kFirstShare, {root, static_cast<const wchar_t*>(program)}, type, kStrFirstDisc, 6);
  } else {
    const std::wstring root = path.size() >= 2 ? path.substr(0, 2) : path;
    answer = Ask(kStrFirstDisc, kFirstDisc,
                 {static_cast<const wchar_t*>(folderRecord.GetVolumeName()), root,
                  static_cast<const wchar_t*>(program)},
                 type, kStrFirstDisc, 6);
  }
  // Silent, as the user has just answered. The answer is stored with the folder, whether Yes or
  // No. Anything other than IDNO counts as Yes.
  SetFolderExcluded(folderRecord, answer == IDNO, true);
  return answer != IDNO;
}

// One question on its way from a worker thread to the GUI thread. Both hold it through a
// shared_ptr, so it outlives a worker that gives up while the question is still on screen. `lock`
// guards `done` and `include`; the folder record is a copy and needs no lock.
struct CDatabaseHandler::CIncludeFolderRequest {
  explicit CIncludeFolderRequest(const CFileInfo& record) : folder(record) {}
  CFileInfo folder;
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  bool include = false;
};

// Runs in the GUI thread, once for each InvokeInGUIThread of RequestIncludeFolder, and answers one
// request in the order of arrival. The queue can be empty when a request was withdrawn.
void CDatabaseHandler::OnSynchronize(DWORD) {
  std::shared_ptr<CIncludeFolderRequest> request;
  {
    std::lock_guard<std::mutex> hold(m_requestLock);
    if (m_requests.empty()) return;
    request = m_requests.front();
    m_requests.pop_front();
  }
  // Asked with neither lock held: the question may stay open for long, and other threads must be
  // able to queue or withdraw requests meanwhile.
  const bool include = AskIncludeFolder(request->folder);
  std::lock_guard<std::mutex> hold(request->lock);
  request->include = include;
  request->done = true;
  request->answered.notify_all();
}

// The return value tells whether an answer came, `include` what it was. After false, `include` is
// false and means nothing.
bool CDatabaseHandler::RequestIncludeFolder(const CFileInfo& folderRecord, bool& include,
                                            const std::atomic<bool>* cancel) {
  include = false;
  // The GUI thread has to ask directly: if it waited for an answer here, it would block the very
  // thread that gives it.
  if (GetGuiCallThreadId() != 0 && GetGuiCallThreadId() == ::GetCurrentThreadId()) {
    include = AskIncludeFolder(folderRecord);
    return true;
  }
  auto request = std::make_shared<CIncludeFolderRequest>(folderRecord);
  {
    std::lock_guard<std::mutex> hold(m_requestLock);
    // Queued before the GUI thread is called, as OnSynchronize would otherwise find no request and
    // the worker would wait for an answer that never comes.
    m_requests.push_back(request);
  }
  // Does nothing when OnSynchronize has already taken the request.
  auto withdraw = [&] {
    std::lock_guard<std::mutex> hold(m_requestLock);
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
      if (*it == request) {
        m_requests.erase(it);
        break;
      }
  };
  if (!InvokeInGUIThread(0)) {
    withdraw();
    return false;
  }
  std::unique_lock<std::mutex> wait(request->lock);
  while (!request->done) {
    if (cancel != nullptr && cancel->load()) {
      // Released before withdraw takes the queue's lock, so this thread never holds both locks at
      // once.
      wait.unlock();
      withdraw();
      // The question may have been taken by the GUI thread meanwhile.
      wait.lock();
      // An answer that arrived in the meantime is still used. If the question is still open, the
      // caller gets false, but AskIncludeFolder will store the user's answer in the library all
      // the same.
      if (!request->done) return false;
      break;
    }
    // Nothing signals a change of `cancel`, so the wait wakes at least every 100 milliseconds to
    // look at it.
    request->answered.wait_for(wait, std::chrono::milliseconds(100));
  }
  include = request->include;
  return true;
}


bool CDatabaseHandler::IsKnownVolume(const CFileInfo& volumeRecord) {
  std::lock_guard<std::mutex> hold(m_volumeLock);
  for (const CFileInfo& known : m_volumes)
    if (known.IsSameVolume(volumeRecord)) return true;
  return false;
}

void CDatabaseHandler::ForgetVolume(const CFileInfo& volumeRecord) {
  std::lock_guard<std::mutex> hold(m_volumeLock);
  for (auto it = m_volumes.begin(); it != m_volumes.end(); ++it)
    if (it->IsSameVolume(volumeRecord)) {
      m_volumes.erase(it);
      return;
    }
}

// True only for a volume not yet noted here and without a row in the library, which is when the
// question about a new disc or share makes sense. A second call for the same volume gives false
// until ForgetVolume removes it.
bool CDatabaseHandler::NoteNewVolume(const CFileInfo& volumeRecord) {
  {
    // Search and insertion share one lock, so of two threads that meet the same volume only one
    // goes on. The lock is released before the library is asked.
    std::lock_guard<std::mutex> hold(m_volumeLock);
    for (const CFileInfo& known : m_volumes)
      if (known.IsSameVolume(volumeRecord)) return false;
    m_volumes.push_back(volumeRecord);
  }
  // A volume the library has a row of was met before (scanned, or an
  // earlier answer kept its root in or out).
  if (!EnsureOpen()) return false;
  int volumeId = -1;
  return !GetVolumeId(volumeRecord, volumeId);
}

// Does not check that the file is really gone: the caller must know that. True means that the
// file's own entry was handled; the clean-up of its folder does not affect the result.
bool CDatabaseHandler::ForgetMissingFile(const CFileInfo& record) {
  if (record.IsFolder() || !EnsureOpen()) return false;
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
  if (path.empty()) return false;
  const HRESULT result = ovdba::LocalFileChange(path.c_str(), nullptr, ovdbfcMove);
  if (result < 0) {
    CLogEntry(2) << L"CDatabaseHandler::ForgetMissingFile: \"" << path.c_str() << L"\" ("
                 << static_cast<unsigned>(result) << L")";
    return false;
  }
  // A disk or disc that is not in its drive has no folder to compare with.
  if (record.IsRemovableDrive()) return true;
  const size_t slash = path.find_last_of(L"\\/");
  // Passes the folder with its closing backslash, "D:\Foto\" for "D:\Foto\a.jpg", and offers to
  // remove its other entries without files. The file's own entry went first, so it is not counted
  // in that question.
  if (slash != std::wstring::npos && slash > 0) RemoveMissingFiles(path.substr(0, slash + 1).c_str());
  return true;
}

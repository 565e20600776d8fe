// The commands of CContentViewFiles on the selected files: each collects
// the selection, asks first when many files are concerned and hands the
// work to the subsystem that owns it (through the content-view host).

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <set>
#include <utility>
#include <vector>

#include "appgui/InformationDlg.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FilesAccumulation.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Cursor.h"
#include "views/AlbumLookup.h"
#include "views/ContentViewFiles.h"
#include "views/ContextMenuResources.h"
#include "views/detail/SelectionHolder.h"

using OvOSAL::OvString;

namespace {

using views_detail::SelectionHolder;
using views_detail::RecordHolder;

// The question's limits per operation.
struct Limits {
  // Both numbers go to the host's ConfirmManyFiles together with the count of files; the host
  // decides whether a question appears, and a false result ends the command.
  int silent;
  int alwaysAsk;
};
constexpr Limits kTransferLimits{40, 200};  // transfer, burner, similarity, multi-rename, library, devices
constexpr Limits kDeleteLimits{50, 200};
constexpr Limits kRenameLimits{25, 100};  // also tags from file names and auto numbering
constexpr Limits kCutTrackLimits{5, 30};
constexpr Limits kExcludeFolderLimits{5, 20};
constexpr Limits kEditorLimits{3, 6};
// The online cover dialog's "Weiter".
constexpr int kCoverDialogNext = 7261;

// The wait cursor while an operation prepares its files.
class WaitCursor {
 public:
  // SetCursor returns the cursor it replaces, and the destructor puts that one back on every way
  // out of the scope, early returns included.
  WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(m_previous); }
  // Not copyable, since each copy would set the old cursor again at the end of its own life.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};



// The folder of a path: root and directory.
OvString FolderOf(const CFileInfo& record) { return record.GetPath().GetRootAndDir(); }


}  // namespace

// ---- the album-lookup counter --------------------------------------------------------------

namespace {
// -1 means that no lookup is running, and 0 that exactly one is. A request made during a lookup
// raises the counter to 1 and is turned away.
int g_albumLookupCounter = -1;
}

// Takes back the increment made in LookUpAlbumOnline just before the guard is constructed. The two
// belong together: a guard without that increment would leave the counter too low.
CContentViewFiles::CHotFix_NoFreeDBSimultaneously::~CHotFix_NoFreeDBSimultaneously() { --g_albumLookupCounter; }

int CContentViewFiles::GetAlbumLookupCounter() { return g_albumLookupCounter; }

bool CContentViewFiles::LookUpAlbumOnline(std::vector<int>* trackIds, IAlbumLookupList* list) {
  // At most one lookup in the process: a second request while one runs
  // ends at once, without a message.
  ++g_albumLookupCounter;
  // Constructed right after the increment, so the refused request, the null list and the finished
  // lookup all restore the counter when they return.
  CHotFix_NoFreeDBSimultaneously guard;
  if (g_albumLookupCounter != 0 || list == nullptr) return false;
  // Stands in when the caller passes no track ids; whatever the lookup writes into it is dropped
  // on return.
  std::vector<int> local;
  return album_lookup::RunLookup(GetAlbumLookupService(), *list, trackIds != nullptr ? *trackIds : local);
}

// ---- helpers ---------------------------------------------------------------------------------

bool CContentViewFiles::CollectConfirmed(IFilesAccumulation& selection, int count, int silentLimit,
                                         int alwaysAskLimit, CFileInfoArray& files, UINT textId) {
  // The question comes before the copying, so a refusal leaves `files` untouched. A true result
  // means both that the user agreed and that at least one record was copied, so callers need no
  // test for an empty list.
  if (!GetContentViewHost().ConfirmManyFiles(count, silentLimit, alwaysAskLimit, textId)) return false;
  CWnd* window = GetViewWindow();
  selection.CopyTo(files, window != nullptr ? window->GetSafeHwnd() : nullptr);
  return files.GetCount() > 0;
}

namespace selection_commands {

OvString MakeRenamePattern(int count) {
  if (count <= 1) return OvString(L"%s");
  // For 12 files log10 is about 1.08, which gives 2 digits and the pattern "%s (%2d)". Numbers are
  // padded with blanks, so the first name becomes "Song ( 1)" and the twelfth "Song (12)". One
  // file, or none, keeps the plain name.
  const int digits = static_cast<int>(std::log10(static_cast<double>(count))) + 1;
  OvString pattern;
  pattern.Format(L"%%s (%%%id)", digits);
  return pattern;
}

void KeepOneFilePerAlbum(const CFileInfoArray& files, CFileInfoArray& kept) {
  std::vector<OvString> albums;
  for (int i = 0; i < files.GetCount(); ++i) {
    CFileInfo* record = files.GetAt(i);
    if (record == nullptr) continue;
    OvString album = record->GetAlbum();
    // Albums are compared after trimming, so blanks around a name do not make it a second album. A
    // record without an album name is left out altogether.
    album.Trim();
    if (album.IsEmpty()) continue;
    bool known = false;
    for (const OvString& other : albums)
      if (other == album) known = true;
    if (known) continue;
    albums.push_back(album);
    // The first record of each album is the one kept, in the order of the selection.
    kept.Add(record);
  }
}

}  // namespace selection_commands

// ---- the operations --------------------------------------------------------------------------

void CContentViewFiles::RenameSelection() {
  IContentViewHost& host = GetContentViewHost();
  SelectionHolder selection;
  // The work is done in two passes over the entries: the first finds a name to propose, the second
  // builds pairs of old and new paths. Nothing is renamed until all the pairs have been collected.
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArrayEx& entries = *selection.array;
  if (!host.ConfirmManyFiles(entries.GetCount(), kRenameLimits.silent, kRenameLimits.alwaysAsk,
                             views::IDS_MANY_FILES))
    return;
  // The parent entry is no item to rename. With it and one file selected the count is 1, so the
  // file gets the plain name without a number.
  const int count = entries.GetCount() - (entries.HasParentEntry() ? 1 : 0);
  if (count <= 0) return;
  OvString proposal;
  // Stops at the first entry that yields a name, skipping unreadable records and the parent entry.
  for (int i = 0; i < entries.GetCount() && proposal.IsEmpty(); ++i) {
    RecordHolder entry;
    if (!entries.GetFileInfo(i, entry.record) || entry.record == nullptr || entry.record->IsParentEntry()) continue;
    const OvOSAL::OvPath& path = entry.record->GetPath();
    proposal = path.GetFileName();
    if (proposal.IsEmpty() && entry.record->IsFolder()) {
      // A folder's path ends with a separator: its last component.
      OvString dir = path.GetDir();
      dir.TrimRight(L"\\/");
      const int slash = std::max(dir.ReverseFind(L'\\'), dir.ReverseFind(L'/'));
      proposal = slash >= 0 ? dir.Mid(slash + 1) : dir;
    }
  }
  OvString name;
  // Mode 1 gives the files the typed name. Any other mode is passed to MakeTargetFileName, which
  // builds the name from the record, and the typed text is then not used.
  int mode = 1;
  if (!host.AskNewFileName(proposal, views::LoadViewString(count == 1 ? views::IDS_NEW_FILE_NAME : views::IDS_NEW_FILE_NAMES),
                           name, mode))
    return;
  // The folder question is asked on the name as typed: the file-system
  // correction would turn the separator into a plain character first.
  const bool typedSeparator = mode == 1 && name.Find(L'\\') >= 0;
  if (mode == 1) {
    proposal = name;
    OvOSAL::OvPath::CorrectPathComponentForFileSystem(proposal);
  }
  // The typed name is later an argument for this pattern and not part of it, so a percent sign in
  // the name stays an ordinary character.
  const OvString pattern = selection_commands::MakeRenamePattern(count);
  std::vector<std::pair<OvString, OvString>> renames;
  int number = 1;
  for (int i = 0; i < entries.GetCount(); ++i) {
    RecordHolder entry;
    if (!entries.GetFileInfo(i, entry.record) || entry.record == nullptr || entry.record->IsParentEntry()) continue;
    CFileInfo& record = *entry.record;
    const OvString oldPath = record.GetPath().ToString();
    // An entry refused here is left out and the rest go on. In mode 1 the number is raised only
    // after this check, so a refused file leaves no gap in the numbering.
    if (!host.CheckWriteAccess(oldPath, count > 1)) continue;
    if (mode == 1) {
      // Only folders are turned away for a typed backslash; a file goes on with the corrected name
      // in `proposal`.
      if (record.IsFolder() && typedSeparator) {
        host.ShowMessage(views::IDS_NO_BACKSLASH_IN_FOLDER, MB_OK | MB_ICONWARNING);
        continue;
      }
      OvString newName;
      if (count == 1)
        newName = proposal;
      else
        newName.Format(pattern, static_cast<const wchar_t*>(proposal), number);
      ++number;
      OvString newPath;
      if (record.IsFolder()) {
        // "C:\Music\Old\" is trimmed to "C:\Music\Old", cut after the last separator to
        // "C:\Music\" and joined with the new name to "C:\Music\New\". The closing separator is
        // put back because folder paths carry one.
        OvString dir = record.GetPath().GetRootAndDir();
        dir.TrimRight(L"\\/");
        const int slash = std::max(dir.ReverseFind(L'\\'), dir.ReverseFind(L'/'));
        newPath = (slash >= 0 ? dir.Mid(0, slash + 1) : OvString()) + newName + L"\\";
      } else {
        // Only the name part changes: the folder and the extension come from the old path, so the
        // extension does not have to be typed.
        newPath = record.GetPath().GetRootAndDir() + newName + record.GetPath().GetExt();
      }
      renames.emplace_back(oldPath, newPath);
    } else {
      // A missing track number is filled in on a copy, so the selected record does not get a
      // number it never had. Records with their own number do not use up the counter.
      CFileInfo copy(record);
      if (!copy.HasTrackNumber()) copy.SetTrackNumber(static_cast<SHORT>(number++));
      OvOSAL::OvPath target = copy.GetPath();
      if (copy.MakeTargetFileName(mode, target)) renames.emplace_back(oldPath, target.ToString());
    }
  }
  // The host gets all the pairs in one call, and none at all when every entry was skipped.
  if (!renames.empty()) host.RenameFiles(renames);
}

int CContentViewFiles::TransferSelectionTo(const wchar_t* path, bool move, bool ask) {
  // An empty target stops the command before the selection is collected, so no question appears.
  // The selection must also contain audio, but then the whole of it is handed over.
  if (path == nullptr || *path == 0) return 0;
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0) || !selection.array->HasAudio()) return 0;
  CFileInfoArray files;
  if (!CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                        kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    return 0;
  GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, files, path, move, ask);
  return 0;
}

void CContentViewFiles::SendSelectionToBurner() {
  SelectionHolder selection;
  // A selection without any audio ends here without a message. With audio in it, the question
  // counts all selected entries.
  if (!GetSelection(selection.array, 0) || !selection.array->HasAudio()) return;
  CFileInfoArray files;
  if (CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eBurnList, files, OvString(), false, false);
}

void CContentViewFiles::SendSelectionToITunes() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  // The question counts only the audio files, but the list handed over is the copied selection and
  // is not filtered here.
  if (CollectConfirmed(*selection.array, selection.array->GetAudioCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eITunes, files, OvString(), false, false);
}

void CContentViewFiles::SendSelectionToITunesAsRingtone() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  CWnd* window = GetViewWindow();
  // Copied without a question, whatever the number of files. The closing message appears only when
  // the host reports success for the hand-over.
  selection.array->CopyTo(files, window != nullptr ? window->GetSafeHwnd() : nullptr);
  IContentViewHost& host = GetContentViewHost();
  if (host.HandOver(EContentViewHandOver::eITunesRingtone, files, OvString(), false, false))
    host.ShowMessage(views::IDS_RINGTONES_DONE, MB_OK | MB_ICONINFORMATION);
}

void CContentViewFiles::CopySelectionToFolder() {
  OvString destination;
  bool move = false;
  if (!GetContentViewHost().AskCopyDestination(destination, move)) return;
  // Moving and asking exclude each other: a move is handed over with `ask` false, a copy with
  // `ask` true.
  TransferSelectionTo(destination, move, !move);
}

void CContentViewFiles::ExploreSelectionFolder() {
  CFileInfo first;
  // Uses the folder of the first selected file only, however many are selected.
  // OpenSelectionLocation takes the same folder but passes it to BrowseItem instead.
  if (GetFirstSelectedFile(first)) GetContentViewHost().ExploreFolder(FolderOf(first));
}

void CContentViewFiles::OpenSelectionLocation() {
  CFileInfo first;
  if (GetFirstSelectedFile(first)) GetContentViewHost().BrowseItem(FolderOf(first));
}

void CContentViewFiles::SendSelectionToEditor(int collectFlags) {
  IContentViewHost& host = GetContentViewHost();
  // Tested first, so that without an editor neither the selection is collected nor a question
  // asked.
  if (!host.IsExternalEditorAvailable()) return;
  SelectionHolder selection;
  if (!GetSelection(selection.array, collectFlags)) return;
  CFileInfoArray files;
  if (!CollectConfirmed(*selection.array, selection.array->GetAudioCount(), kEditorLimits.silent,
                        kEditorLimits.alwaysAsk, files, views::IDS_MANY_FILES_EDITOR))
    return;
  // The copied list may hold other kinds of files, so the audio records are picked out here. The
  // question above already counted audio files only, which keeps its number in line with what the
  // editor receives.
  CFileInfoArray audio;
  for (int i = 0; i < files.GetCount(); ++i)
    if (CFileInfo* record = files.GetAt(i); record != nullptr && record->GetMediaClass() == CFileInfo::eMediaAudio)
      audio.Add(record);
  if (audio.GetCount() > 0) host.HandOver(EContentViewHandOver::eExternalEditor, audio, OvString(), false, false);
}

void CContentViewFiles::DeleteSelection(bool withConfirmation) {
  IContentViewHost& host = GetContentViewHost();
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  // The records are sorted into three lists: files to delete, parts of recordings, and files that
  // can no longer be reached. Each list then takes its own way through the host.
  if (!CollectConfirmed(*selection.array, selection.array->GetCount(), kDeleteLimits.silent,
                        kDeleteLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    return;
  // Parts of a larger web-radio recording are never deleted on their own:
  // they are hidden, unless their whole recording goes too.
  CFileInfoArray doomed, parts, unreachable;
  std::set<std::wstring> recordings;
  // Paths are compared in lower case, so a part finds its recording even when the two spell the
  // path differently in that respect.
  auto key = [](const OvString& path) { return sonvera::text::Lower(static_cast<const wchar_t*>(path)); };
  for (int i = 0; i < files.GetCount(); ++i) {
    CFileInfo* record = files.GetAt(i);
    if (record == nullptr || record->IsParentEntry()) continue;
    // Tested before reachability and write access, so a part never enters the list of files to
    // delete. Its fate is decided after the loop, because its recording may come later in the
    // selection.
    if (record->IsRegion()) {
      parts.Add(record);
      continue;
    }
    if (!host.IsReachable(*record)) {
      // Gone already: the library forgets it.
      unreachable.Add(record);
      continue;
    }
    if (!host.CheckWriteAccess(record->GetPath().ToString(), files.GetCount() > 1)) continue;
    // Only a recording that passed the checks above is noted. If it is write-protected or out of
    // reach, its selected parts count as parts on their own and are hidden.
    if (record->GetKindFlags() & CFileInfo::eKindHasRegions) recordings.insert(key(record->GetPath().ToString()));
    doomed.Add(record);
  }
  if (doomed.GetCount() > 0)
    host.HandOver(EContentViewHandOver::eDelete, doomed, OvString(), withConfirmation, withConfirmation);
  if (unreachable.GetCount() > 0)
    host.HandOver(EContentViewHandOver::eRemoveFromLibrary, unreachable, OvString(), false, false);
  CFileInfoArray hidden;
  for (int i = 0; i < parts.GetCount(); ++i) {
    CFileInfo* part = parts.GetAt(i);
    // If a recording and its three parts are selected, each part's item path is in the set and
    // none is hidden. If only two of the parts are selected, the set is empty and both are hidden.
    if (recordings.count(key(part->GetItemPath())) == 0) hidden.Add(part);
  }
  if (hidden.GetCount() > 0) {
    host.ShowMessage(views::IDS_PART_OF_RECORDING, MB_OK | MB_ICONINFORMATION | MBX_OFFERDONTSHOW);
    // The records are marked before the hand-over, so the host receives them already hidden.
    for (int i = 0; i < hidden.GetCount(); ++i) hidden.GetAt(i)->SetHidden(true);
    host.HandOver(EContentViewHandOver::eHide, hidden, OvString(), false, false);
  }
}

namespace {
// Set from outside through SetFileInfoEditor. While it is null, EditTitleInfo returns false and
// the file properties command does nothing.
CContentViewFiles::FileInfoEditor g_fileInfoEditor = nullptr;
}  // namespace

void CContentViewFiles::SetFileInfoEditor(FileInfoEditor editor) { g_fileInfoEditor = editor; }

// The null test comes first, so the editor is called only when one is installed; its own result is
// passed on.
bool CContentViewFiles::EditTitleInfo() { return g_fileInfoEditor != nullptr && g_fileInfoEditor(*this); }

namespace {
// Installed through SetSelectionConverter. HasSelectionConverter lets a caller find out beforehand
// whether ConvertSelection can do anything.
CContentViewFiles::SelectionConverter g_selectionConverter = nullptr;
}  // namespace

void CContentViewFiles::SetSelectionConverter(SelectionConverter converter) { g_selectionConverter = converter; }
bool CContentViewFiles::HasSelectionConverter() { return g_selectionConverter != nullptr; }

bool CContentViewFiles::ConvertSelection(int flags) {
  // Checked before the selection is collected, so without a converter the user is not asked about
  // many files for nothing. False also covers an empty selection and a refused question.
  if (g_selectionConverter == nullptr) return false;
  SelectionHolder selection;
  if (!GetSelection(selection.array, flags)) return false;
  CFileInfoArray files;
  if (!CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                        kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    return false;
  return g_selectionConverter(files);
}

// Opens the same editor as EditTitleInfo and drops its result.
void CContentViewFiles::OpenFileProperties() { EditTitleInfo(); }

void CContentViewFiles::CutTrack() {
  IContentViewHost& host = GetContentViewHost();
  SelectionHolder selection;
  // Here a missing or audio-free selection is answered with a message, whereas the transfer and
  // burner commands end silently.
  if (!GetSelection(selection.array, 0) || !selection.array->HasAudio()) {
    host.ShowMessage(views::IDS_NEED_AUDIO_IN_LIBRARY, MB_OK | MB_ICONINFORMATION);
    return;
  }
  CFileInfoArray files;
  if (!CollectConfirmed(*selection.array, selection.array->GetCount(), kCutTrackLimits.silent,
                        kCutTrackLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    return;
  for (int i = 0; i < files.GetCount(); ++i) {
    CFileInfo* record = files.GetAt(i);
    if (record == nullptr) continue;
    // Only the first MP3 or WMA file goes to the region editor, alone in its list, and the loop
    // ends there. In a selection of FLAC, WMA and MP3 that is the WMA file. Without either type
    // the command ends with no hand-over.
    if (record->GetFileType() == CFileInfo::eTypeMp3 || record->GetFileType() == CFileInfo::eTypeWma) {
      CFileInfoArray one;
      one.Add(record);
      host.HandOver(EContentViewHandOver::eRegionEditor, one, OvString(), false, false);
      return;
    }
  }
}

void CContentViewFiles::ExcludeFromSimilarity() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  // The whole confirmed selection is handed over without a test for audio. AnalyseSelection takes
  // the same steps and differs only in the kind of hand-over.
  if (CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eExcludeSimilarity, files, OvString(), false, false);
}

void CContentViewFiles::AnalyseSelection() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  if (CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eAnalyseSimilarity, files, OvString(), false, false);
}

namespace {

// Tags from file names and auto numbering: titles needed, then the
// question, the availability step and the dialog.
void RunTagDialog(CContentViewFiles& view, CFileInfoArrayEx* selection, EContentViewHandOver what, HWND owner) {
  IContentViewHost& host = GetContentViewHost();
  // Lives until the function returns, so the wait cursor covers the availability step and the
  // hand-over too.
  WaitCursor wait;
  // The pointer is tested here because both callers pass it on without looking at the result of
  // GetSelection; an empty selection thus gets the same message as one without audio.
  if (selection == nullptr || !selection->HasAudio()) {
    host.ShowMessage(views::IDS_NEED_TITLES, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!host.ConfirmManyFiles(selection->GetAudioCount(), kRenameLimits.silent, kRenameLimits.alwaysAsk,
                             views::IDS_MANY_FILES))
    return;
  // Runs after the question, so a refusal spares the user this step, and before the copying, so
  // nothing is copied when it returns false.
  if (!selection->CheckAvailability(true, owner)) return;
  CFileInfoArray files;
  selection->CopyTo(files, owner);
  if (files.GetCount() > 0) host.HandOver(what, files, OvString(), false, false);
  (void)view;
}

}  // namespace

void CContentViewFiles::TagsFromFileNames() {
  SelectionHolder selection;
  // The result is ignored on purpose of the shared path: RunTagDialog handles a missing selection
  // and shows the message for it.
  GetSelection(selection.array, 0);
  CWnd* window = GetViewWindow();
  RunTagDialog(*this, selection.array, EContentViewHandOver::eTagsFromFileNames,
               window != nullptr ? window->GetSafeHwnd() : nullptr);
}

void CContentViewFiles::AutoNumberTracks() {
  SelectionHolder selection;
  GetSelection(selection.array, 0);
  CWnd* window = GetViewWindow();
  RunTagDialog(*this, selection.array, EContentViewHandOver::eAutoNumber,
               window != nullptr ? window->GetSafeHwnd() : nullptr);
}

void CContentViewFiles::SynchroniseTags() {
  IContentViewHost& host = GetContentViewHost();
  // The hint is shown before the selection is looked at, so it appears even when nothing is
  // selected.
  host.ShowMessage(views::IDS_SYNC_HINT, MB_OK | MB_ICONINFORMATION);
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  if (!host.ConfirmManyFiles(selection.array->GetAudioCount(), kTransferLimits.silent, kTransferLimits.alwaysAsk,
                             views::IDS_MANY_FILES))
    return;
  CWnd* window = GetViewWindow();
  HWND owner = window != nullptr ? window->GetSafeHwnd() : nullptr;
  if (!selection.array->CheckAvailability(true, owner)) return;
  // `files` takes the whole copied selection, `mp3` only the records handed over. The question
  // counts all audio files, so its number can be higher than that of the files synchronised.
  CFileInfoArray files, mp3;
  selection.array->CopyTo(files, owner);
  for (int i = 0; i < files.GetCount(); ++i)
    if (CFileInfo* record = files.GetAt(i); record != nullptr && record->GetFileType() == CFileInfo::eTypeMp3)
      mp3.Add(record);
  if (mp3.GetCount() > 0) host.HandOver(EContentViewHandOver::eSynchroniseTags, mp3, OvString(), false, false);
}

void CContentViewFiles::SearchReplaceTags() {
  SelectionHolder selection;
  CFileInfoArray files;
  // A selection is optional here: without one the hand-over still takes place, with an empty list.
  if (GetSelection(selection.array, 0)) {
    CWnd* window = GetViewWindow();
    selection.array->CopyTo(files, window != nullptr ? window->GetSafeHwnd() : nullptr);
  }
  GetContentViewHost().HandOver(EContentViewHandOver::eSearchReplaceTags, files, OvString(), false, false);
}

void CContentViewFiles::MultiRenameSelection() {
  WaitCursor wait;
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  // Pictures can be renamed as well as audio, so either kind is enough. The hand-over then
  // contains the whole copied selection, not just those two kinds.
  if (!selection.array->HasAudio() && !selection.array->HasPictures()) return;
  IContentViewHost& host = GetContentViewHost();
  if (!host.ConfirmManyFiles(selection.array->GetCount(), kTransferLimits.silent, kTransferLimits.alwaysAsk,
                             views::IDS_MANY_FILES))
    return;
  CWnd* window = GetViewWindow();
  HWND owner = window != nullptr ? window->GetSafeHwnd() : nullptr;
  // The order is question, availability, copy; a refusal or a failed check ends the command before
  // any record is copied.
  if (!selection.array->CheckAvailability(true, owner)) return;
  CFileInfoArray files;
  selection.array->CopyTo(files, owner);
  if (files.GetCount() > 0) host.HandOver(EContentViewHandOver::eMultiRename, files, OvString(), false, false);
}

void CContentViewFiles::CreateAutomaticPlaylist() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  CWnd* window = GetViewWindow();
  // No question is asked and the copied list is not tested for being empty, unlike in the commands
  // that go through CollectConfirmed.
  selection.array->CopyTo(files, window != nullptr ? window->GetSafeHwnd() : nullptr);
  GetContentViewHost().HandOver(EContentViewHandOver::eAutomaticPlaylist, files, OvString(), false, false);
}

void CContentViewFiles::TakeSelectionIntoLibrary() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  // An empty result of the copying counts as a refusal in CollectConfirmed, so the host is not
  // called with an empty list.
  if (CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eTakeIntoLibrary, files, OvString(), false, false);
}

void CContentViewFiles::ExcludeSelectedFoldersFromLibrary() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0) || !selection.array->HasFolders()) return;
  IContentViewHost& host = GetContentViewHost();
  // The question counts folders and uses its own lower limits, since one folder can stand for many
  // files.
  if (!host.ConfirmManyFiles(selection.array->GetFolderCount(), kExcludeFolderLimits.silent,
                             kExcludeFolderLimits.alwaysAsk, views::IDS_MANY_FILES))
    return;
  CWnd* window = GetViewWindow();
  HWND owner = window != nullptr ? window->GetSafeHwnd() : nullptr;
  if (!selection.array->CheckAvailability(true, owner)) return;
  CFileInfoArray files, folders;
  selection.array->CopyTo(files, owner);
  // Only real folders are passed on. The parent entry is dropped, so that the folder above the
  // list is not excluded along with the chosen ones.
  for (int i = 0; i < files.GetCount(); ++i)
    if (CFileInfo* record = files.GetAt(i); record != nullptr && record->IsFolder() && !record->IsParentEntry())
      folders.Add(record);
  if (folders.GetCount() > 0) host.HandOver(EContentViewHandOver::eExcludeFolders, folders, OvString(), false, false);
}

void CContentViewFiles::LookUpCoversForSelection() {
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files, kept;
  CWnd* window = GetViewWindow();
  selection.array->CopyTo(files, window != nullptr ? window->GetSafeHwnd() : nullptr);
  // One file stands for its album, so ten tracks of one album open the cover dialog once. Files
  // without an album name are left out.
  selection_commands::KeepOneFilePerAlbum(files, kept);
  IContentViewHost& host = GetContentViewHost();
  // Fixed before the loop, so the dialog gets the same value for each album, even for the last
  // one.
  const bool several = kept.GetCount() > 1;
  for (int i = 0; i < kept.GetCount(); ++i) {
    CFileInfo* file = kept.GetAt(i);
    if (!host.CanLookUpCover(*file)) continue;
    // IDOK and the dialog's "next" answer go straight on to the following album. After any other
    // answer the user is asked, but only if an album is left; with three albums, cancelling the
    // third ends the loop without a question.
    const int result = host.RunCoverDialog(*file, several);
    if (result == IDOK || result == kCoverDialogNext) continue;
    // Any other answer asks whether the albums still to come are wanted.
    if (i + 1 < kept.GetCount() &&
        host.ShowMessage(views::IDS_MORE_COVERS, MB_YESNO | MB_ICONQUESTION) != IDYES)
      break;
  }
}

void CContentViewFiles::SendSelectionToDevice(UINT id) {
  if (m_pDevicesMenu == nullptr) return;
  // The command id means something only to the menu that assigned it. The "no device" entry has no
  // target, so its text is empty and the command ends on the next line.
  const OvString device = m_pDevicesMenu->GetTarget(id);
  if (device.IsEmpty()) return;
  SelectionHolder selection;
  if (!GetSelection(selection.array, 0)) return;
  CFileInfoArray files;
  if (CollectConfirmed(*selection.array, selection.array->GetCount(), kTransferLimits.silent,
                       kTransferLimits.alwaysAsk, files, views::IDS_MANY_FILES))
    GetContentViewHost().HandOver(EContentViewHandOver::eSendToDevice, files, device, false, false);
}

void CContentViewFiles::AddFirstSelectedToLibrary(UINT id) {
  if (m_pLibraryMenu == nullptr) return;
  const OvString library = m_pLibraryMenu->GetTarget(id);
  if (library.IsEmpty()) return;
  // The record is created on the heap and held by a reference of its own, because the list takes a
  // pointer to it. That reference lasts until after `files` has been destroyed at the end of the
  // inner block.
  auto* first = new CFileInfo;
  first->AddRef();
  if (GetFirstSelectedFile(*first)) {
    CFileInfoArray files;
    files.Add(first);
    GetContentViewHost().HandOver(EContentViewHandOver::eAddToLibrary, files, library, false, false);
  }
  // Reached whether or not a selected file was found, so the reference taken above is given back
  // in both cases.
  first->Release();
}

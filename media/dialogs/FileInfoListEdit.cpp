#include "media/dialogs/FileInfoListEdit.h"

#include <iterator>
#include <memory>

#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "media/FileInfoLibrary.h"
#include "media/ProgressDialogHost.h"
#include "media/TagRecord.h"
#include "media/TagValues.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/dialogs/FileInfoDlgEx.h"
#include "foundation/OvFileSystemItem.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/SystemMetrics.h"
#include "views/ContentViewHost.h"
#include "views/lists/FTFVItem.h"

namespace {

enum : UINT {
  // Our own text: the file keeps its name and gets its tags.
  IDS_RENAME_TARGET_EXISTS = 60987,
  // Our own text: the library could not follow a rename.
  IDS_RENAME_LIBRARY_FAILED = 60991,
  // Our own text: the file system refused the move (a folder that does not
  // exist, another volume, no right to it).
  IDS_RENAME_REFUSED = 60992,
  IDS_WRITING_BACK = 60130,
  IDD_PROGRESS_MESSAGE = 3094,
  // The question before many files are edited or written (the program's).
  IDS_MANY_FILES = 62377,
};

// The limits of that question: silent up to the first, a question that can
// be switched off up to the second, always asked above. Opening the dialog
// over a selection, and writing the selection's files.
constexpr int kSelectionSilentUpTo = 40, kSelectionAskableUpTo = 200;
constexpr int kWritesSilentUpTo = 5, kWritesAskableUpTo = 40;

// More pending library records than this are written under a progress
// dialog.
constexpr size_t kPendingWithoutProgress = 10;

const sonvera::win32::StringResource kStrings[] = {
    {IDS_RENAME_TARGET_EXISTS,
     L"Die Datei kann nicht umbenannt werden, da bereits eine Datei mit diesem Namen existiert. Die "
     L"Metadaten werden in die Datei unter ihrem bisherigen Namen geschrieben."},
    {IDS_RENAME_REFUSED,
     L"Die Datei kann nicht umbenannt oder verschoben werden. Die Metadaten werden in die Datei unter ihrem "
     L"bisherigen Namen geschrieben."},
    {IDS_RENAME_LIBRARY_FAILED,
     L"Die Medienbibliothek konnte den neuen Namen nicht \u00fcbernehmen. Die Datei beh\u00e4lt ihren bisherigen "
     L"Namen, die Metadaten werden unter diesem Namen geschrieben."},
    {IDS_WRITING_BACK,
     L"Die ge\u00e4nderte Metadateninformation wird in die betroffenen Dateien zur\u00fcckgeschrieben."},
};

void EnsureStrings() {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
}

const wchar_t* PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath()); }

bool SameNoCase(const wchar_t* a, const wchar_t* b) { return OvOSAL::OvString(a).CompareNoCase(b) == 0; }

bool IsLibraryRecord(const CFileInfo& record) { return record.GetFileID() > 0; }

// A counted extended copy of the record (with picture and extra tag
// fields when the record has them): the pages edit a record's picture and
// its extra frames only in an extended record.
CFileInfo* CountedClone(const CFileInfo& record) {
  CFileInfo* copy = CFileInfoEx::CreateExtended(&record);
  if (copy != nullptr) copy->AddRef();
  return copy;
}

CFileInfo* ReadAsFileRecord(const CFileInfo& listed);

// Whether the record holds any of the further ID3v2 text frames.
bool HasExtraFrames(const CFileInfoEx& record) {
  for (const char* id : kId3ExtraTextFrames)
    if (record.HasExtraField(std::wstring(id, id + 4).c_str())) return true;
  return false;
}

// A counted extended copy of a record the list hands out, with its file's
// cover and further text frames: neither the library nor the lists keep
// them, while the tag page shows and edits the cover in an MP3 or MP4
// file's tag and the extension pages the frames of an MP3 file.
CFileInfo* CountedFileCopy(const CFileInfo& record) {
  CFileInfo* copy = CountedClone(record);
  auto* extended = dynamic_cast<CFileInfoEx*>(copy);
  const UINT type = record.GetFileType();
  if (extended == nullptr || record.IsVirtual() || record.IsRegion() ||
      (type != CFileInfo::eTypeMp3 && type != CFileInfo::eTypeAac))
    return copy;
  // Only an MP3 file's tag carries the further frames.
  const bool wantPicture = !extended->GetPicture().HasPicture(),
             wantFrames = type == CFileInfo::eTypeMp3 && !HasExtraFrames(*extended);
  if (!wantPicture && !wantFrames) return copy;
  if (CFileInfo* file = ReadAsFileRecord(record)) {
    if (auto* read = dynamic_cast<CFileInfoEx*>(file)) {
      if (wantPicture && read->GetPicture().HasPicture()) {
        extended->GetPicture().CopyFrom(read->GetPicture());
        extended->GetPicture().SetChanged(false);
      }
      if (wantFrames)
        for (const char* id : kId3ExtraTextFrames) {
          const std::wstring key(id, id + 4);
          if (read->HasExtraField(key.c_str())) extended->SetExtraField(key.c_str(), read->GetExtraField(key.c_str()));
        }
    }
    file->Release();
  }
  return copy;
}

void Replace(CFileInfo*& holder, CFileInfo* record) {
  if (record != nullptr) record->AddRef();
  if (holder != nullptr) holder->Release();
  holder = record;
}

// The main window's progress dialog over one batch of writes (none
// without a progress host): made on construction, destroyed with the
// object.
class CWriteProgress {
 public:
  CWriteProgress(UINT textId, bool withCancel) : m_host(GetProgressDialogHost()) {
    if (m_host == nullptr) return;
    EnsureStrings();
    CWnd* main = AfxGetMainWnd();
    m_host->ShowProgressDlgIn(&m_pDialog, IDD_PROGRESS_MESSAGE, textId, withCancel ? 1 : 0,
                              main != nullptr ? main->GetSafeHwnd() : nullptr);
  }
  ~CWriteProgress() {
    if (m_host != nullptr && m_pDialog != nullptr) m_host->DestroyProgressDlg(m_pDialog);
  }
  CWriteProgress(const CWriteProgress&) = delete;
  CWriteProgress& operator=(const CWriteProgress&) = delete;
  void SetPos(int percent) {
    if (m_pDialog == nullptr) return;
    m_pDialog->SetPos(percent);
    m_pDialog->PumpMessages();
  }
  bool IsCancelled() { return m_pDialog != nullptr && m_pDialog->IsCancelled(); }

 private:
  IProgressDialogHost* m_host;
  IProgressDlg* m_pDialog = nullptr;
};

}  // namespace

CFileInfoListEditor::CFileInfoListEditor(CContentViewFiles::IListboxNavigatorEngine& navigator,
                                         RecordTaker takeRecord, SelectionCollector collect,
                                         IFileInfoEditDialog& dialog)
    : m_navigator(navigator), m_takeRecord(std::move(takeRecord)), m_collect(std::move(collect)), m_dialog(dialog) {}

CFileInfoListEditor::~CFileInfoListEditor() {
  for (auto& [id, record] : m_pending) record->Release();
  if (m_pCurrent != nullptr) m_pCurrent->Release();
}

bool CFileInfoListEditor::IsReplaceCommand(int code) {
  return code > 0 && CFileInfoDlgEx::IsReplaceCommand(static_cast<UINT>(code));
}

CFileInfo* CFileInfoListEditor::PendingCopy(int fileId) const {
  const auto found = m_pending.find(fileId);
  return found != m_pending.end() ? found->second : nullptr;
}

bool CFileInfoListEditor::Run() {
  void* item = m_navigator.GetCurrentItem();
  if (item == nullptr) return false;
  CFileInfo* taken = m_takeRecord(item);
  if (taken == nullptr) return false;
  m_pCurrent = CountedFileCopy(*taken);
  taken->Release();
  if (m_pCurrent == nullptr) return false;
  if (!GetContentViewHost().IsReachable(*m_pCurrent)) return false;
  GetContentViewHost().UpdateDeckRecords(*m_pCurrent);

  const int selected = m_navigator.GetSelectedCount();
  m_bMulti = selected != 1 && selected != -1;
  CFileInfoArray selection;
  if (m_bMulti) {
    if (!GetContentViewHost().ConfirmManyFiles(selected, kSelectionSilentUpTo, kSelectionAskableUpTo,
                                               IDS_MANY_FILES))
      return false;
    const SSelectionRequest shown{0, false, true};
    if (m_collect(selection, shown) != 1 || selection.GetCount() == 0) return false;
  }

  bool applyToSelection = false;
  for (;;) {
    m_dialog.SetSwitches(!m_navigator.IsListLarge(), m_navigator.CanNavigate());
    applyToSelection = false;
    m_shownPath = PathOf(*m_pCurrent);
    if (IsLibraryRecord(*m_pCurrent)) m_firstPaths.emplace(m_pCurrent->GetFileID(), m_shownPath);

    // A selection is shown through a merged record of its own, so the
    // current record keeps its own path and values.
    CFileInfo* shown = m_pCurrent;
    if (m_bMulti) shown = CountedClone(*m_pCurrent);
    const int code = m_dialog.Run(shown, m_bMulti ? &selection : nullptr);
    const bool changed = m_dialog.IsChanged();
    if (m_bMulti) shown->Release();

    // Every end of the dialog but an apply-to-selection button counts as
    // one use of the information dialog.
    if (!IsReplaceCommand(code)) ++g_crmID3_ID3InfoDlgOpen;
    if (code == IDCANCEL) break;
    if (code == IDOK || code == CFileInfoDlgEx::IDC_PREV_FILE || code == CFileInfoDlgEx::IDC_NEXT_FILE) {
      if (changed) TakeChange(code, applyToSelection);
    } else if (IsReplaceCommand(code)) {
      applyToSelection = true;
      TakeChange(code, applyToSelection);
    } else {
      // A code the dialog does not end with (its window could not be made):
      // nothing more can be shown.
      break;
    }
    if (code == CFileInfoDlgEx::IDC_PREV_FILE || code == CFileInfoDlgEx::IDC_NEXT_FILE) {
      StepTo(code == CFileInfoDlgEx::IDC_PREV_FILE);
    } else if (code == IDOK) {
      WritePending();
      break;
    }
  }
  return true;
}

void CFileInfoListEditor::TakeChange(int code, bool applyToSelection) {
  if (m_bMulti || applyToSelection) {
    WriteSelection(code, applyToSelection);
    return;
  }
  if (IsLibraryRecord(*m_pCurrent)) {
    CFileInfo*& slot = m_pending[m_pCurrent->GetFileID()];
    CFileInfo* copy = CountedClone(*m_pCurrent);
    if (slot != nullptr) slot->Release();
    slot = copy;
    return;
  }
  // Outside the library the record is written at once, renamed from the
  // path it was shown with.
  CWriteContentInfo writer(false, true);
  WriteRecord(*m_pCurrent, m_shownPath.c_str(), writer);
}

void CFileInfoListEditor::WriteSelection(int code, bool applyToSelection) {
  CFileInfoArray files;
  // The apply-to-selection buttons act on the view's selection flag 1.
  const SSelectionRequest written{applyToSelection ? 1 : 0, true, false};
  if (m_collect(files, written) != 1) return;
  int count = 0;
  for (int i = 0; i < files.GetCount(); ++i)
    if (files.GetAt(i) != nullptr && !files.GetAt(i)->IsFolder()) ++count;
  if (count == 0 ||
      !GetContentViewHost().ConfirmManyFiles(count, kWritesSilentUpTo, kWritesAskableUpTo, IDS_MANY_FILES))
    return;
  CWriteProgress progress(IDS_WRITING_BACK, true);
  CWriteContentInfo writer(count > 1, true);
  int done = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    CFileInfo* listed = files.GetAt(i);
    if (listed == nullptr || listed->IsFolder()) continue;
    if (progress.IsCancelled()) break;
    if (!listed->IsVirtual()) {
      // A library title the list hands out unchecked is written from its
      // file's state, so that its row follows; another record as it is.
      CFileInfo* file = listed->GetFileID() > 0 ? TakeAsFileRecord(*listed) : nullptr;
      if (file == nullptr) file = CountedClone(*listed);
      if (file != nullptr && m_dialog.ApplyToFileInfo(file, static_cast<UINT>(code))) writer.WriteTags(file);
      if (file != nullptr) file->Release();
    }
    progress.SetPos(++done * 100 / count);
  }
}

void CFileInfoListEditor::WritePending() {
  if (m_pending.empty()) return;
  std::unique_ptr<CWriteProgress> progress;
  if (m_pending.size() > kPendingWithoutProgress) progress = std::make_unique<CWriteProgress>(IDS_WRITING_BACK, false);
  CWriteContentInfo writer(m_pending.size() > 1, true);
  int done = 0;
  for (auto& [id, record] : m_pending) {
    const auto first = m_firstPaths.find(id);
    WriteRecord(*record, first != m_firstPaths.end() ? first->second.c_str() : nullptr, writer);
    if (progress) progress->SetPos(static_cast<int>(++done * 100 / m_pending.size()));
  }
}

bool CFileInfoListEditor::StepTo(bool backwards) {
  void* noted = m_navigator.GetCurrentItem();
  for (;;) {
    void* item = m_navigator.GetAdjacentItem(backwards ? 1 : 0, 0, 1);
    if (item == nullptr || item == noted) {
      // The end of the list (or the parent-folder entry): the noted item
      // stays the current one.
      if (noted != nullptr) m_navigator.SelectItem(noted, 0, 1);
      return false;
    }
    CFileInfo* taken = m_takeRecord(item);
    if (taken == nullptr) continue;  // passed over
    CFileInfo* copy = CountedFileCopy(*taken);
    taken->Release();
    if (copy == nullptr) continue;
    if (!GetContentViewHost().IsReachable(*copy)) {
      copy->Release();
      continue;
    }
    GetContentViewHost().UpdateDeckRecords(*copy);
    if (CFileInfo* pending = IsLibraryRecord(*copy) ? PendingCopy(copy->GetFileID()) : nullptr) {
      copy->Release();
      copy = CountedClone(*pending);
    }
    Replace(m_pCurrent, copy);
    copy->Release();
    return true;
  }
}

bool CFileInfoListEditor::WriteRecord(CFileInfo& record, const wchar_t* oldPath, CWriteContentInfo& writer) {
  if (oldPath != nullptr && *oldPath != 0 && !record.IsRegion() && !SameNoCase(oldPath, PathOf(record))) {
    const std::wstring newPath = PathOf(record);
    // Never over another file: a taken name is refused before the move, and
    // the move itself goes without the replace flag.
    const bool taken = ::GetFileAttributesW(newPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (taken || !::MoveFileExW(oldPath, newPath.c_str(), 0)) {
      EnsureStrings();
      record.SetPathText(oldPath);
      GetContentViewHost().ShowMessage(taken ? IDS_RENAME_TARGET_EXISTS : IDS_RENAME_REFUSED, MB_OK | MB_ICONWARNING);
    } else if (IFileInfoLibrary* library = GetFileInfoLibrary(); library != nullptr && library->EnsureOpen()) {
      // The file has its new name: the library's row follows it. A row that
      // cannot follow would lose its file, so the file goes back to the name
      // the row knows.
      if (!library->RenameFile(record, oldPath) && ::MoveFileExW(newPath.c_str(), oldPath, 0)) {
        EnsureStrings();
        record.SetPathText(oldPath);
        GetContentViewHost().ShowMessage(IDS_RENAME_LIBRARY_FAILED, MB_OK | MB_ICONWARNING);
      }
    }
  }
  return writer.WriteTags(&record);
}

// ---- the program's editor ----------------------------------------------------------------------

namespace {

class CDialogAdapter : public IFileInfoEditDialog {
 public:
  CDialogAdapter(CFileInfoDlgEx& dialog, CWnd* owner) : m_dialog(dialog), m_pOwner(owner) {}
  void SetSwitches(bool replaceButtons, bool navigation) override {
    m_dialog.SetPagesEditable(replaceButtons ? 1 : 0);
    m_dialog.SetNavigationAllowed(navigation ? 1 : 0);
  }
  int Run(CFileInfo* record, CFileInfoArray* selection) override {
    return m_dialog.Show(record, m_pOwner, selection);
  }
  bool IsChanged() override { return m_dialog.IsChanged(); }
  bool ApplyToFileInfo(CFileInfo* record, UINT command) override {
    return m_dialog.ApplyToFileInfo(record, command) != FALSE;
  }

 private:
  CFileInfoDlgEx& m_dialog;
  CWnd* m_pOwner;
};

ULONGLONG TimeValue(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether the file is as the library's row knows it: not written since the
// row's time, and of the row's size.
bool RowMatchesFile(const CFileInfo& record) {
  const OvOSAL::OvFileSystemItem file{OvOSAL::OvPath(record.GetItemPath())};
  if (!file.IsValid() || file.IsDirectory()) return false;
  if (TimeValue(record.GetModified()) < TimeValue(file.GetLastWriteTime())) return false;
  return !record.HasFileSize() || record.GetFileSize() == file.GetFileSize();
}

// A counted record of the listed record's file read again with its tags
// (MP3, Ogg Vorbis, MP4, FLAC, Windows Media), keeping what only the library knows of a
// library record (its id, rating and plays); null when the file cannot be
// read or its type has no tag reader here.
CFileInfo* ReadAsFileRecord(const CFileInfo& listed) {
  CFileInfo* fresh = new CFileInfoEx;
  fresh->AddRef();
  bool read = media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(listed.GetItemPath()), *fresh, 0, 0);
  if (read) {
    switch (fresh->GetFileType()) {
      case CFileInfo::eTypeMp3: read = ReadMp3Tags(fresh, &CWriteContentInfo::GetId3Core()); break;
      case CFileInfo::eTypeOgg: read = ReadOggTags(fresh); break;
      case CFileInfo::eTypeAac: read = ReadAacTags(fresh); break;
      // FLAC and Windows Media through the readers registered above this
      // layer.
      case CFileInfo::eTypeFlac:
      case CFileInfo::eTypeWma: read = CWriteContentInfo::ReadWithTagEditors(*fresh); break;
      default: read = false; break;  // no tag reader of this layer
    }
  }
  if (read) {
    if (listed.GetFileID() > 0) {
      fresh->SetFileID(listed.GetFileID());
      fresh->SetPlayCount(listed.GetPlayCount() - listed.GetPendingPlayCount());
      if (listed.GetRating().IsValid()) fresh->GetRating() = listed.GetRating();
    }
    fresh->SetUpToDate(true);
    return fresh;
  }
  fresh->Release();
  return nullptr;
}

}  // namespace

CFileInfo* TakeAsFileRecord(const CFileInfo& listed) {
  CFileInfo* copy = CFileInfoEx::CreateExtended(&listed);
  if (copy == nullptr) return nullptr;
  copy->AddRef();
  if (copy->CheckUpToDate()) return copy;
  if (copy->GetFileID() <= 0) {
    copy->Release();
    return nullptr;
  }
  if (RowMatchesFile(*copy)) {
    // The row was read from the file when the library took it in, and the
    // file has not changed since: the row's values are the file's.
    copy->SetUpToDate(true);
    return copy;
  }
  // The file changed after its row was stored: read again from the file,
  // keeping what only the library knows (its id, rating and plays).
  CFileInfo* fresh = ReadAsFileRecord(*copy);
  copy->Release();
  return fresh;
}

namespace {

// The counted record of a list item: the list's own when it checked it
// (a record that does not stand for its file, such as one the explorer read
// from the disk without tags, read again from its file with its tags), else
// the item's library record taken as the file's (TakeAsFileRecord).
CFileInfo* TakeListRecord(CContentViewFiles& view, void* item) {
  if (CFileInfo* record = view.TakeItemRecord(item)) {
    if (record->IsFolder() || record->IsVirtual() || record->IsRegion() || record->CheckUpToDate()) return record;
    CFileInfo* file = ReadAsFileRecord(*record);
    if (file == nullptr) return record;
    record->Release();
    return file;
  }
  auto* listItem = dynamic_cast<CFTFVItem*>(static_cast<COV_OVTLCViewItem*>(item));
  if (listItem == nullptr) return nullptr;
  CFileInfo* record = listItem->GetFileInfo(true);
  if (record == nullptr) return nullptr;
  CFileInfo* taken = record->GetFileID() > 0 ? TakeAsFileRecord(*record) : nullptr;
  record->Release();
  return taken;
}

}  // namespace

POINT PlaceBesideList(const RECT& list, SIZE dialog, const RECT& workArea) {
  POINT at{list.right, list.top};
  if (at.x + dialog.cx > workArea.right) at.x = workArea.right - dialog.cx;
  if (at.y + dialog.cy > workArea.bottom) at.y = workArea.bottom - dialog.cy;
  if (at.x < 0) at.x = 0;
  if (at.y < 0) at.y = 0;
  return at;
}

bool EditFileInfoOverList(CContentViewFiles& view) {
  if (CFileInfoDlgEx::IsAnyOpen()) return true;
  CWnd* list = view.GetViewWindow();
  CContentViewFiles::IListboxNavigatorEngine* navigator = view.GetNavigator();
  if (list == nullptr || list->GetSafeHwnd() == nullptr || navigator == nullptr) return true;
  CWnd* owner = AfxGetMainWnd();
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr) owner = list;
  CFileInfoDlgEx dialog(nullptr, CFileInfoDlgEx::IDD, owner);
  if (!dialog.Create(CFileInfoDlgEx::IDD, owner)) return true;
  RECT listRect{}, dialogRect{};
  ::GetWindowRect(list->GetSafeHwnd(), &listRect);
  ::GetWindowRect(dialog.GetSafeHwnd(), &dialogRect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  RECT workArea{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (::GetMonitorInfoW(::MonitorFromWindow(owner->GetSafeHwnd(), MONITOR_DEFAULTTONEAREST), &monitor))
    workArea = monitor.rcWork;
  const POINT at = PlaceBesideList(
      listRect, SIZE{dialogRect.right - dialogRect.left, dialogRect.bottom - dialogRect.top}, workArea);
  ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  CDialogAdapter adapter(dialog, owner);
  CFileInfoListEditor editor(
      *navigator, [&view](void* item) { return TakeListRecord(view, item); },
      [&view](CFileInfoArray& files, const CFileInfoListEditor::SSelectionRequest& request) {
        return view.CollectSelectedFiles(files, nullptr, request.flags, request.withSubItems ? 1 : 0,
                                         request.append ? 1 : 0);
      },
      adapter);
  editor.Run();
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
  return true;
}

void InstallFileInfoListEditor() { CContentViewFiles::SetFileInfoEditor(&EditFileInfoOverList); }
void RemoveFileInfoListEditor() { CContentViewFiles::SetFileInfoEditor(nullptr); }

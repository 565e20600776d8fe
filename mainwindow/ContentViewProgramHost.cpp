#include "mainwindow/ContentViewProgramHost.h"

#include "app/AppSettings.h"
#include "app/MailSender.h"
#include "app/Raradado.h"
#include "config/SettingsPlayer.h"
#include "media/PlaylistSource.h"
#include "platform/crt/Strings.h"
#include "playlists/FormatOv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/base/Handles.h"
#include "appgui/KeyboardHandlerBase.h"
#include "platform/win32/user/Clipboard.h"
#include "skin/controls/Menu.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FilesAccumulation.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/files/FileApi.h"
#include "scanning/MediaFileOperation.h"
#include "tagtools/dialogs/AutoNumberingDlg.h"
#include "tagtools/dialogs/EmptyTagColumnControl.h"
#include "tagtools/dialogs/MultiRenameDlg.h"
#include "tagtools/dialogs/TagsFromFilenameDlg.h"
#include "tagtools/dialogs/TagsSearchXchgDlg.h"
#include "images/CoverAlbumFiles.h"
#include "images/CoverCache.h"
#include "images/CoverDownloadDlg.h"
#include "images/NaviViewCover.h"
#include "views/ContentViewHost.h"
#include "views/CopyToDlg.h"
#include "views/lists/ExplorerListbox.h"
#include "views/lists/FVFilesListbox.h"
#include "views/lists/FilesListbox.h"
#include "views/lists/FVFileItem.h"
#include "views/core/FTFVStringPool.h"
#include "maintenance/RequestDBDeleteDlg.h"
#include "views/NavigationMenus.h"

namespace {

SimilarityAnalysisRunner g_analysisRunner = nullptr;
ITunesHandOver g_iTunesHandOver = nullptr;

// The main window's drive view for the tag search: its list's records and
// selection. The navigator is not switched from here: an area whose view
// the main window does not show falls back to the other.
class CProgramTagSearchHost final : public ITagSearchHost {
 public:
  bool IsDriveViewShown() override { return DriveList() != nullptr; }
  bool ReadDriveList(std::wstring& folder, std::vector<CFileInfo*>& records) override {
    CExplorerListBox* list = DriveList();
    if (list == nullptr) return false;
    folder = static_cast<const wchar_t*>(list->GetCurrentPathText());
    CFileInfoArrayEx* all = nullptr;
    if (list->GetSelection(all, 1) && all != nullptr) {
      CFileInfo* record = nullptr;
      for (int i = 0; i < all->GetCount(); ++i)
        if (all->GetFileInfo(i, record) && record != nullptr && !record->IsFolder()) {
          record->AddRef();
          records.push_back(record);
        }
      if (record != nullptr) record->Release();
    }
    if (all != nullptr) all->Release();
    return true;
  }
  void SelectInDriveList(const wchar_t* path) override {
    if (CExplorerListBox* list = DriveList()) list->SelectItemByName(path, true, true, nullptr, true);
  }
  bool SwitchAreaView(int area) override { return (area == 0) == IsDriveViewShown(); }

 private:
  static CExplorerListBox* DriveList() {
    CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
    return window != nullptr ? dynamic_cast<CExplorerListBox*>(window->GetCurrentContentView()) : nullptr;
  }
};

void InstallTagSearchHost() {
  static CProgramTagSearchHost host;
  SetTagSearchHost(&host);
}

class CProgramContentViewHost : public IContentViewHost {
 public:
  // "Cover suchen..." of the file lists: the online lookup's test, and
  // without a cover service one message for the whole selection.
  bool CanLookUpCover(CFileInfo& file) override {
    CWnd* owner = CRaradaDoDlg::GetMainDlg();
    if (CNaviViewCover::GetAvailableLookup() == nullptr) {
      const DWORD now = ::GetTickCount();
      if (now - m_noServiceTold > 500) {
        CNaviViewCover::CanLookUpOnline(file, true, owner);
        m_noServiceTold = ::GetTickCount();
      }
      return false;
    }
    return CNaviViewCover::CanLookUpOnline(file, true, owner);
  }
  // The lookup's dialog; on "Cover speichern" the picture becomes the
  // title's cover and, when asked, goes into the album's files.
  int RunCoverDialog(CFileInfo& file, bool severalAlbums) override {
    CCoverDownloadDlg dialog(file, severalAlbums, CRaradaDoDlg::GetMainDlg());
    const int result = static_cast<int>(dialog.DoModal());
    if (result != IDOK || dialog.GetCoverPath().empty()) return result;
    CEasyPicViewer picture;
    if (!picture.SetFromFile(dialog.GetCoverPath().c_str())) return result;
    CCoverCache::GetInstance()->SetCoverFromFile(file, dialog.GetCoverPath());
    if (dialog.GetSaveInFile()) WriteCoverToAlbumFiles(picture, file, nullptr);
    return result;
  }
  bool IsMailAvailable() override { return ::IsMailAvailable(); }
  bool IsExternalEditorAvailable() override { return !ConfiguredWaveEditor().empty(); }
  bool ClipboardHasBitmap() override { return ::IsClipboardFormatAvailable(CF_DIB) != FALSE; }
  void AppendShortcutTexts(CKeyboardHandlerBase* handler, COV_Menu* menu) override {
    if (handler && menu) handler->AddShortcutsToMenu(menu, true);
  }
  // The playlists, libraries and devices sub-menus of the files context menu.
  IContentViewNavigationMenu* CreateNavigationMenu(EContentViewNavigationMenu kind) override {
    return CreateContentViewNavigationMenu(kind);
  }
  void UpdateDeckRecords(const CFileInfo& file) override {
    if (CJorvoMain* main = CJorvoMain::GetInstance()) main->UpdateDeckRecords(file);
  }
  // "Ordner öffnen": the explorer page shows the folder.
  bool BrowseItem(const OvOSAL::OvString& folder) override {
    CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
    return window != nullptr && window->BrowseExplorerTo(static_cast<const wchar_t*>(folder)) != nullptr;
  }
  bool AskCopyDestination(OvOSAL::OvString& destination, bool& move) override {
    CCopyToDlg dialog(CRaradaDoDlg::GetMainDlg());
    if (dialog.DoModal() != IDOK) return false;
    destination = dialog.GetDestination();
    move = dialog.GetMoveFiles();
    return true;
  }
  // "Umbenennen": the renames in one media-file operation, which lets the
  // players go of the files and tells the main window of each new path.
  bool RenameFiles(const std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>>& renames) override {
    CMediaFileOperation operation;
    int queued = 0;
    for (const auto& [from, to] : renames) queued += operation.Rename(from, to);
    return queued > 0 && operation.Execute(0) != 0;
  }
  bool HandOver(EContentViewHandOver what, CFileInfoArray& files, const OvOSAL::OvString& target, bool move,
                bool ask) override {
    (void)ask;
    if (what == EContentViewHandOver::eAutomaticPlaylist) {
      // The generator's dialog first, the selection as the start songs.
      CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
      if (window == nullptr) return false;
      window->GeneratePlaylist(true, nullptr, &files);
      return true;
    }
    if (what == EContentViewHandOver::eExternalEditor) {
      const std::wstring editor = ConfiguredWaveEditor();
      return !editor.empty() && StartWaveEditor(editor, files) > 0;
    }
    if (what == EContentViewHandOver::eBurnList) return AppendToBurnList(files);
    if (what == EContentViewHandOver::eRegionEditor) {
      // The main controller opens the editor on the first MP3 or Windows
      // Media file (or tells why it cannot).
      CJorvoMain* main = CJorvoMain::GetInstance();
      if (main == nullptr) return false;
      main->EditRegions(files);
      return true;
    }
    if (what == EContentViewHandOver::eMultiRename) {
      // Modal over the main window; the renames reach the library through
      // the media-file operation's file-change notices.
      RunMultiRenameDialog(files, CRaradaDoDlg::GetMainDlg());
      return true;
    }
    if (what == EContentViewHandOver::eTagsFromFileNames) {
      // Modal over the main window; "Übernehmen" writes the tags into the
      // files and, through the tag writer, into the library.
      RunTagsFromFilenameDialog(files, CRaradaDoDlg::GetMainDlg());
      return true;
    }
    if (what == EContentViewHandOver::eSearchReplaceTags) {
      // The one modeless tag search beside the main window.
      InstallTagSearchHost();
      return OpenTagSearchDlg(CRaradaDoDlg::GetMainDlg());
    }
    if (what == EContentViewHandOver::eAutoNumber) {
      // The tags through the tag writer, the new names through one
      // media-file operation.
      RunAutoNumberingDialog(files, CRaradaDoDlg::GetMainDlg());
      return true;
    }
    if (what == EContentViewHandOver::eExcludeFolders) {
      // Each folder after the library's warning; the views hear of it.
      bool excluded = false;
      for (int i = 0; i < files.GetCount(); ++i)
        if (CFileInfo* folder = files.GetAt(i); folder != nullptr && folder->IsFolder())
          excluded = CDatabaseHandler::GetInstance().SetFolderExcluded(*folder, true, false) || excluded;
      return excluded;
    }
    if (what == EContentViewHandOver::eExcludeSimilarity)
      return CDatabaseHandler::GetInstance().ExcludeFromAnalysis(files, nullptr);
    if (what == EContentViewHandOver::eAnalyseSimilarity)
      return g_analysisRunner != nullptr && g_analysisRunner(files) >= 0;
    if (what == EContentViewHandOver::eDelete) return DeleteFiles(files, move);
    if (what == EContentViewHandOver::eHide) return HideFiles(files);
    if (what == EContentViewHandOver::eITunes || what == EContentViewHandOver::eITunesRingtone)
      return g_iTunesHandOver != nullptr && g_iTunesHandOver(files, what == EContentViewHandOver::eITunesRingtone);
    if (what != EContentViewHandOver::eTransfer) return false;
    if (IsOwnPlaylistFile(target)) return AppendToPlaylistFile(files, target);
    return TransferFiles(files, target, move) >= 0;
  }
  // The playlist file the main controller loaded last, while it is there.
  OvOSAL::OvString GetLastLoadedPlaylist() override {
    const OvOSAL::OvString path = g_regSetup_RecentPlaylistPath.ToString();
    return IsOwnPlaylistFile(path) ? path : OvOSAL::OvString();
  }

  // An existing file of the program's own playlist format.
  static bool IsOwnPlaylistFile(const OvOSAL::OvString& path) {
    const std::wstring text = static_cast<const wchar_t*>(path);
    const DWORD attributes = text.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(text.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    const std::wstring own = OvPlaylist::CFormatOv::GetExtension(true);
    return text.size() > own.size() && _wcsicmp(text.c_str() + text.size() - own.size(), own.c_str()) == 0;
  }

  // The media files are appended to the playlist file through the main
  // controller; the main playlist shows them at once when it is that file.
  static bool AppendToPlaylistFile(CFileInfoArray& files, const OvOSAL::OvString& path) {
    if (!CJorvoMain::IsCreated()) return false;
    CFileInfoArray media;
    for (int i = 0; i < files.GetCount(); ++i) {
      CFileInfo* file = files.GetAt(i);
      if (file != nullptr && (file->GetMediaClass() == CFileInfo::eMediaAudio ||
                              file->GetMediaClass() == CFileInfo::eMediaVideo))
        media.Add(file);
    }
    if (media.GetCount() == 0) return false;
    CFileInfo playlist;
    playlist.SetPathText(path);
    playlist.SetFileType(CFileInfo::eTypePlaylist);
    return CJorvoMain::GetInstance()->AddFilesToPlaylistFile(media, playlist, -1);
  }

  // One media-file operation for the files: into the recycle bin, or
  // (`permanently`) after the operation's own question; titles inside a
  // recording are hidden there instead.
  static bool DeleteFiles(CFileInfoArray& files, bool permanently) {
    CMediaFileOperation operation;
    int queued = 0;
    for (int i = 0; i < files.GetCount(); ++i) {
      const CFileInfo* file = files.GetAt(i);
      if (file == nullptr) continue;
      queued += permanently ? operation.DeleteRecordWithConfirmation(*file) : operation.DeleteRecord(*file);
    }
    return queued > 0 && operation.Execute(0) != 0;
  }

  // The records (marked hidden by the list) are written back: a title
  // inside a recording is hidden in its recording's list and the library.
  static bool HideFiles(CFileInfoArray& files) {
    CWriteContentInfo writer(files.GetCount() > 1, true);
    bool all = files.GetCount() > 0;
    for (int i = 0; i < files.GetCount(); ++i)
      if (CFileInfo* file = files.GetAt(i)) all = writer.WriteTags(file, true, true, true) && all;
    return all;
  }

  // Copies (or moves) the files into the folder; a file of the same name
  // there is never overwritten. The library follows each file through the
  // main window's file-change notice. -1 when the target is no folder.
  static int TransferFiles(CFileInfoArray& files, const OvOSAL::OvString& target, bool move) {
    std::wstring folder = static_cast<const wchar_t*>(target);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (folder.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return -1;
    if (folder.back() != L'\\') folder += L'\\';
    int done = 0;
    for (int i = 0; i < files.GetCount(); ++i) {
      CFileInfo* file = files.GetAt(i);
      if (file == nullptr || file->IsFolder()) continue;
      const std::wstring source = static_cast<const wchar_t*>(file->GetPath().ToString());
      const size_t slash = source.find_last_of(L'\\');
      if (slash == std::wstring::npos || slash + 1 >= source.size()) continue;
      const std::wstring destination = folder + source.substr(slash + 1);
      if (::GetFileAttributesW(destination.c_str()) != INVALID_FILE_ATTRIBUTES) continue;
      const BOOL ok = move ? ::MoveFileW(source.c_str(), destination.c_str())
                           : ::CopyFileW(source.c_str(), destination.c_str(), TRUE);
      if (!ok) continue;
      CRaradaDoDlg::PostFileChange(source.c_str(), destination.c_str(), move ? 0 : 2);
      ++done;
    }
    return done;
  }
 private:
  // When the user was last told there is no cover service.
  DWORD m_noServiceTold = 0;
};

CProgramContentViewHost g_host;
IContentViewHost* g_previous = nullptr;

// Removing entries from the library in the file lists: the library's
// question, the records hidden, the files deleted or the regions hidden by
// the file operation.
class CProgramFilesListboxHost : public IFVFilesListboxHost {
 public:
  int ConfirmLibraryRemoval(int count, bool& deleteFiles) override {
    CRequestDBDeleteDlg question(count, CRaradaDoDlg::GetMainDlg());
    const INT_PTR answer = question.DoModal();
    deleteFiles = question.GetDeleteFiles();
    return answer == IDYES ? IDYES : IDNO;
  }
  bool DeleteFiles(const std::vector<CFileInfo*>& files, bool permanently) override {
    return Operate(files, permanently);
  }
  bool HideRegions(const std::vector<CFileInfo*>& regions) override { return Operate(regions, false); }
  bool RemoveFromLibrary(const std::vector<int>& fileIds) override { return HideLibraryRecords(fileIds) == 0; }

 private:
  static bool Operate(const std::vector<CFileInfo*>& records, bool confirmEach) {
    CMediaFileOperation operation;
    for (CFileInfo* record : records)
      if (record != nullptr) {
        if (confirmEach)
          operation.DeleteRecordWithConfirmation(*record);
        else
          operation.DeleteRecord(*record);
      }
    return operation.Execute(CMediaFileOperation::fNoConfirmation) == 1;
  }
};
CProgramFilesListboxHost g_filesHost;
IFVFilesListboxHost* g_previousFilesHost = nullptr;
bool g_installed = false;

}  // namespace

std::wstring ConfiguredWaveEditor() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return std::wstring();
  const std::wstring editor = app->Settings().externalProgramName;
  if (editor.empty()) return editor;
  const DWORD attributes = ::GetFileAttributesW(editor.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::wstring();
  return editor;
}

int StartWaveEditor(const std::wstring& editor, CFileInfoArray& files) {
  int started = 0;
  for (int i = 0; i < files.GetCount(); ++i) {
    const CFileInfo* record = files.GetAt(i);
    if (record == nullptr || record->IsFolder() || record->IsStreamType()) continue;
    std::string host;
    const OvOSAL::OvString path = record->GetItemPath();
    if (!sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(path), sonvera::win32::MapPurpose::Existing, host))
      continue;
    // The file is one argument as it stands: a name with blanks or quotes
    // cannot become options or further files of the editor.
    std::wstring commandLine = sonvera::win32::JoinCommandLine({editor, sonvera::win32::Utf8ToWide(host)});
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(editor.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
      continue;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ++started;
  }
  return started;
}

bool AppendToBurnList(CFileInfoArray& files) {
  if (!CJorvoMain::IsCreated()) return false;
  ISetupPlaylist* burnList = CJorvoMain::GetInstance()->GetSetupPlaylist(CJorvoMain::kSecondPlaylist);
  return burnList != nullptr && burnList->AppendFiles(files, 64);
}

void SetSimilarityAnalysisRunner(SimilarityAnalysisRunner runner) { g_analysisRunner = runner; }

void SetITunesHandOver(ITunesHandOver handOver) { g_iTunesHandOver = handOver; }

// The empty-tag menu's lists: the files content views' lists, whose album
// lookup runs over their selection.
namespace {
class CEmptyTagListHost : public IEmptyTagListHost {
 public:
  bool IsFilesContentList(CJorvoBaseListbox* list) override { return dynamic_cast<CFilesListbox*>(list) != nullptr; }
  void LookUpAlbum(CJorvoBaseListbox* list) override {
    if (auto* files = dynamic_cast<CFilesListbox*>(list)) files->LookUpAlbumOnline();
  }
  // A library row's texts as the list read them from the library.
  bool DescribeRow(CMVJorvoItem* item, SEmptyTagRow& row) override {
    auto* file = dynamic_cast<CFVFileItem*>(item);
    if (file == nullptr) return false;
    auto text = [](const TFTFVString* pooled) {
      return pooled != nullptr ? std::wstring(pooled->GetText()) : std::wstring();
    };
    row = SEmptyTagRow{};
    row.isFile = (file->GetFlags2() & CFVFileItem::eIsFolder) == 0;
    row.isLibraryRow = (file->GetFlags1() & CFVFileItem::eHasFileId) != 0;
    row.isStream = (file->GetFlags1() & CFVFileItem::eStreamMark) != 0;
    row.fileName = text(file->GetFileNameText());
    row.title = text(file->GetTitle());
    row.artist = text(file->GetArtist());
    row.album = text(file->GetAlbum());
    row.hasTitle = !row.title.empty();
    row.hasArtist = !row.artist.empty();
    row.hasAlbum = !row.album.empty();
    short year = 0;
    row.hasYear = file->GetYear(year) && year != 0;
    row.hasGenre = !text(file->GetGenre()).empty();
    row.hasComment = !text(file->GetCommentText()).empty();
    return true;
  }
  CFileInfo* LoadRecord(CMVJorvoItem* item) override {
    auto* file = dynamic_cast<CFVFileItem*>(item);
    return file != nullptr ? file->GetFileInfo(true) : nullptr;
  }
};
CEmptyTagListHost g_emptyTagHost;
IEmptyTagListHost* g_previousEmptyTagHost = nullptr;
}  // namespace

void InstallContentViewProgramHost() {
  if (g_installed) return;
  // Every list made from now on gets the empty-tag markers of its tag
  // columns.
  CJorvoBaseListbox::ControllerRegistrar() = &CEmptyID3TagColumnControl::RegisterWithList;
  g_previousEmptyTagHost = SetEmptyTagListHost(&g_emptyTagHost);
  // The explorer's list serves its file-list dialog and the copy-to
  // dialog's start folder.
  CExplorerListBox::Connect();
  g_previous = SetContentViewHost(&g_host);
  g_previousFilesHost = SetFVFilesListboxHost(&g_filesHost);
  g_installed = true;
}

void RemoveContentViewProgramHost() {
  if (!g_installed) return;
  SetContentViewHost(g_previous);
  g_previous = nullptr;
  SetFVFilesListboxHost(g_previousFilesHost);
  g_previousFilesHost = nullptr;
  CJorvoBaseListbox::ControllerRegistrar() = nullptr;
  SetEmptyTagListHost(g_previousEmptyTagHost);
  g_previousEmptyTagHost = nullptr;
  g_installed = false;
}

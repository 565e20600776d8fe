// The program's seams of the provider menu: the main window and its active
// view, the main controller's burn list, the conversion, the files, and the
// media hand-over service (COvVelquin).

#include <cwctype>
#include <string>

#include "app/AppSettings.h"
#include "app/Raradado.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/ProvideMenu.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/FileInfoArray.h"
#include "media/FilesAccumulation.h"
#include "media/PlaylistSource.h"
#include "media/ProgressDialogHost.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/process/ShellExecute.h"
#include "scanning/OvVelquin.h"
#include "views/ContentViewFiles.h"
#include "views/lists/DBVFilesListbox.h"
#include "foundation/OvFileSystemItem.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

bool IsWebAddress(const OvString& url) {
  const std::wstring text = static_cast<const wchar_t*>(url);
  auto starts = [&](const wchar_t* prefix) {
    const std::wstring p = prefix;
    if (text.size() <= p.size()) return false;
    // Only the text is lowered, so the prefixes passed in must be in small letters.
    for (size_t i = 0; i < p.size(); ++i)
      if (static_cast<wchar_t>(std::towlower(text[i])) != p[i]) return false;
    return true;
  };
  return starts(L"http://") || starts(L"https://");
}

// Null stands for no main window, no current view, or a current view that is not a files view. The
// view is looked up anew for every call and not kept, since the user can switch views between two
// commands.
CContentViewFiles* ActiveFilesView() {
  CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
  if (window == nullptr) return nullptr;
  return dynamic_cast<CContentViewFiles*>(window->GetCurrentContentView());
}

class CProgramHandOver : public IProvideHandOver {
 public:
  bool GetNextUseCase(LONG& id) override { return COvVelquin::GetInstance()->GetNextSenderUseCase(id); }
  bool IsUseCaseAvailable(LONG id) override { return COvVelquin::GetInstance()->HasReceivers(id); }
  int GetUseCaseKind(LONG id) override { return COvVelquin::GetUseCaseKind(id); }
  // The receiver string doubles as the entry's command: the menu hands it back through HandOver,
  // where SendFiles gets it with the same use case id.
  std::vector<std::pair<OvString, OvString>> GetEntries(LONG id) override {
    std::vector<std::pair<OvString, OvString>> entries;
    // Declared outside the loop, so each call of GetNextReceiver gets the strings of the call
    // before.
    OvString title, receiver;
    // Each receiver once; the walk ends when the service repeats itself.
    while (entries.size() < 20 && COvVelquin::GetInstance()->GetNextReceiver(id, title, receiver)) {
      bool known = false;
      for (const auto& entry : entries) known = known || entry.second == receiver;
      // A repeat ends the walk instead of being skipped: the sequence A, B, A gives the two
      // entries A and B. The limit of 20 in the loop condition stops a walk that never repeats.
      if (known) break;
      entries.emplace_back(title, receiver);
    }
    return entries;
  }
  bool HandOver(LONG id, const OvString& command, const CFileInfoArray& files) override {
    return COvVelquin::GetInstance()->SendFiles(id, command, files);
  }
};

// Keeps no state but the open progress dialog; window, view, settings and controller are asked for
// again in each call, so a changed GUI is seen at once.
class CProgramHost : public IProvideMenuHost {
 public:
  bool MainWindowExists() override { return CRaradaDoDlg::GetMainDlg() != nullptr; }

  bool IsWaveEditorInstalled() override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app == nullptr || app->Settings().externalProgramName.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(app->Settings().externalProgramName.c_str());
    // A folder at the configured path does not count as the editor.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // The burning module of this program is its burn list: the main
  // controller's second playlist.
  bool IsBurningModuleInstalled() override {
    // IsCreated is tested first, so GetInstance is reached only when the controller is already
    // there.
    return CJorvoMain::IsCreated() && CJorvoMain::GetInstance()->GetSetupPlaylist(CJorvoMain::kSecondPlaylist) != nullptr;
  }

  COV_Menu* GetOnlineMenu() override {
    CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
    return window != nullptr ? window->GetOnlineMenu() : nullptr;
  }

  // Gives an empty string both for an unset key and while there is no application object.
  OvString GetInstallSetting(const wchar_t* key) override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (app == nullptr) return OvString();
    return OvString(static_cast<const wchar_t*>(app->GetConfigString(L"install", key, L"")));
  }

  OvPath GetSpecialFolder(int folder) override {
    OvString path = OvPath(static_cast<OvPath::ESpecialFolders>(folder)).ToString();
    // Callers can append a name directly: "C:\Temp" becomes "C:\Temp\", and "C:\" stays as it is.
    // An empty path must stay empty, as a lone backslash would mean the root of the current drive.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\') path += L"\\";
    return OvPath(path);
  }

  // Only web addresses are opened; anything else in the settings is not
  // handed to the desktop.
  void OpenUrl(const OvString& url) override {
    if (!IsWebAddress(url)) return;
    CRaradaDoDlg::OpenUrlInBrowser(url);
  }

  void PostCommand(UINT id) override {
    HWND window = GetMainWindowHandle();
    // Posted, so the call returns before the command runs. The high word 0 marks a menu command,
    // which CRaradaDoDlg::OnCommand requires before it runs its own commands.
    if (window != nullptr) ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(window));
  }

  bool RunViewCommand(UINT id) override {
    CContentViewFiles* view = ActiveFilesView();
    if (view == nullptr) return false;
    view->OnCommand(id);
    // True says only that a files view got the command, not that the command had an effect.
    return true;
  }

  // True with `files` left untouched means a files view with nothing selected; false means there
  // is no files view.
  bool GetActiveSelection(CFileInfoArray& files, bool& libraryList) override {
    CContentViewFiles* view = ActiveFilesView();
    if (view == nullptr) return false;
    libraryList = dynamic_cast<CDBVFilesListbox*>(view) != nullptr;
    CFileInfoArrayEx* holder = nullptr;
    const bool any = view->GetSelection(holder, libraryList ? 0 : 1);
    if (holder != nullptr) {
      if (any) holder->CopyTo(files, nullptr);
      // The holder is released even when nothing was selected, and only after the copy, because
      // the selection is read out of it.
      holder->Release();
    }
    return true;
  }

  // Appends the files to the burn list; the source number has no influence here. The result tells
  // whether the list took them.
  bool BurnFiles(CFileInfoArray& files, int) override {
    if (!IsBurningModuleInstalled()) return false;
    ISetupPlaylist* burnList = CJorvoMain::GetInstance()->GetSetupPlaylist(CJorvoMain::kSecondPlaylist);
    return burnList != nullptr && burnList->AppendFiles(files, 64);
  }

  int ShowMessage(const OvString& text, UINT flags) override {
    CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
    return ::MessageBoxW(window != nullptr ? window->GetSafeHwnd() : nullptr, text, L"sonvera", flags);
  }

  // Must be followed by CloseProgress, which destroys the dialog. Without a dialog host nothing is
  // shown and the work goes on.
  void ShowProgress(UINT textId) override {
    IProgressDialogHost* host = GetProgressDialogHost();
    if (host == nullptr) return;
    host->ShowProgressDlgIn(&m_pProgress, CProvideMenu::kProgressDialog, textId, 0, GetMainWindowHandle());
    if (m_pProgress != nullptr) m_pProgress->PumpMessages();
  }
  void CloseProgress() override {
    IProgressDialogHost* host = GetProgressDialogHost();
    if (host != nullptr && m_pProgress != nullptr) host->DestroyProgressDlg(m_pProgress);
    // Cleared in every case, so a second call does nothing.
    m_pProgress = nullptr;
  }

  bool CreateFolder(const OvPath& folder) override {
    // A creation that reports an error still counts as success when the folder is there
    // afterwards, for example because it existed before.
    return OvOSAL::OvFileSystemItem::CreateDirectoryAndIntermediate(folder, nullptr) == 0 || FolderExists(folder);
  }
  bool FolderExists(const OvPath& folder) override {
    const DWORD attributes = ::GetFileAttributesW(folder.ToString());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  // True for a folder of that name as well.
  bool FileExists(const OvString& path) override { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
  bool IsOnRemovableOrCD(const CFileInfo& file) override {
    const OvString root = file.GetPath().GetRoot();
    // Without a root, GetDriveTypeW has no drive to look at, so the file counts as not removable.
    // USB hard disks usually report as fixed drives and give false too.
    if (root.IsEmpty()) return false;
    const UINT type = ::GetDriveTypeW(root);
    return type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
  }
  void StopPlayersUsingPath(const OvString& path) override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopPlayersUsingPath(path);
  }

  // The conversion writes into the temporary folder under the source's
  // name with the suffix; the naming of the conversion never replaces a
  // file that is there, so two hand-overs cannot meet in one file.
  bool ConvertToTemporary(const CFileInfo& file, int encoderType, int position, int count,
                          CFileInfo& converted) override {
    EncoderSettings settings{};
    CAudioEncoder::InitDefaultSettings(encoderType, &settings);
    // Must come after InitDefaultSettings, which fills the whole structure. Encoder type 1 keeps
    // its default; all others get 320000 bits per second.
    if (encoderType != 1) CAudioEncoder::SetBitrate(320000, &settings);
    CEncFileInfo templ;
    templ.SetDestinationFolder(GetSpecialFolder(OvPath::eTemp).ToString());
    templ.SetUseSubFolder(false);
    templ.SetBypassFx(true);
    templ.SetAutoLoudness(false);
    templ.SetNamingMode(CEncFileInfo::eNameFixed);
    templ.SetFileName(file.GetPath().GetFileName() + CProvideMenu::kTempNameSuffix);
    // The position counts from 0 and the batch from 1: position 0 of 3 files becomes 1 of 3.
    templ.SetBatchPosition(static_cast<UINT>(position + 1), count);
    // A reported success without a resulting path counts as a failure, so the caller can rely on
    // `converted` naming a file.
    return ConvertFileNow(file, settings, templ, &converted, nullptr) != 0 && !converted.GetPath().IsEmpty();
  }

  bool CopyFile(const OvString& from, const OvString& to, DWORD& error) override {
    // FALSE lets the copy replace an existing target; a read-only target still fails with access
    // denied.
    if (::CopyFileW(from, to, FALSE)) return true;
    // Read at once, before another system call can overwrite it. On success `error` keeps the
    // caller's value.
    error = ::GetLastError();
    return false;
  }
  // Cuts MP3 and WMA regions only; for other types it returns false and writes nothing.
  bool WriteRegion(const CFileInfo& region, const OvString& to) override {
    media_detail::COrvelFM& fm = media_detail::COrvelFM::GetInstance();
    const OvPath target(to);
    if (region.GetFileType() == CFileInfo::eTypeMp3) return fm.WriteMp3Region(region, target) && FileExists(to);
    if (region.GetFileType() == CFileInfo::eTypeWma) return fm.WriteWmaRegion(region, target) && FileExists(to);
    return false;
  }
  // The result is dropped, so a file that is already gone is no error.
  void DeleteFile(const OvString& path) override { ::DeleteFileW(path); }
  OvString ErrorText(DWORD error) override {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast of a
    // pointer to the pointer. IGNORE_INSERTS is needed because messages with placeholders such as
    // %1 get no arguments here.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // Copies the text before LocalFree releases the buffer. An error code the system has no
    // message for gives an empty string.
    OvString out = length > 0 && text != nullptr ? OvString(text, static_cast<int>(length)) : OvString();
    if (text != nullptr) ::LocalFree(text);
    return out;
  }

 private:
  // Set by ShowProgress and cleared by CloseProgress; null while no dialog is open.
  IProgressDlg* m_pProgress = nullptr;
};

}  // namespace

namespace provide_menu {

// Created on the first call and alive until the process ends, so the reference may be kept.
IProvideHandOver& ProgramHandOver() {
  static CProgramHandOver handOver;
  return handOver;
}

// The single instance matters: CloseProgress has to find the dialog that ShowProgress stored in
// the same object.
IProvideMenuHost& ProgramHost() {
  static CProgramHost host;
  return host;
}

}  // namespace provide_menu

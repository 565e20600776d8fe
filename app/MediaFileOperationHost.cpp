/*
 * Connects the media-file operations with the running program through one host object, which is
 * installed and removed by address. Player stops and change notices go straight on to the main
 * window's classes, messages to the application object. The overwrite question loops between a
 * choice dialog and a name dialog until one of its four answers is settled.
 */
#include "app/MediaFileOperationHost.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "app/Raradado.h"
#include "appgui/ChoiceDialogs.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/resources/StringTable.h"
#include "scanning/MediaFileOperation.h"

namespace {

enum : UINT {
  kStrCopyTitle = 15018,
  kStrExists = 62126,
  kStrOverwrite = 62124,
  kStrOverwriteAll = 62130,
  kStrRename = 62125,
  kStrCancel = 62123,
  kStrNewName = 1100,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrCopyTitle, L"Kopieren"},
    {kStrExists, L"Die Datei %s existiert schon."},
    {kStrOverwrite, L"\u00dcberschreiben"},
    {kStrOverwriteAll, L"Alle \u00fcberschreiben"},
    {kStrRename, L"Umbenennen"},
    {kStrCancel, L"Abbrechen"},
    {kStrNewName, L"\n\nNeuer Dateiname:"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

class CProgramMediaFileOperationHost : public IMediaFileOperationHost {
 public:
  void StopPlayersUsingPath(const wchar_t* path) override {
    if (CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->StopPlayersUsingPath(path);
  }
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags, bool synchronous) override {
    if (synchronous)
      CRaradaDoDlg::SendFileChange(oldPath, newPath, flags);
    else
      CRaradaDoDlg::PostFileChange(oldPath, newPath, flags);
  }
  // The player's playlists follow their files through the main window's
  // change notice.
  void OnPlaylistChanged(const wchar_t*, const wchar_t*) override {}
  int MessageBox(const OvOSAL::OvString& text, UINT flags) override {
    // Without an application object nobody can answer, which counts as a cancel.
    CRaradaDoApp* app = CRaradaDoApp::Get();
    return app != nullptr ? app->DoMessageBox(static_cast<const wchar_t*>(text), flags, 0) : IDCANCEL;
  }
  int AskOverwrite(const OvOSAL::OvString& fileName, bool offerAll, OvOSAL::OvString& newName) override {
    RegisterStrings();
    // The order here is the order of the buttons, and the answer is decoded by position in this
    // same vector.
    std::vector<UINT> choices = {kStrOverwrite};
    if (offerAll) choices.push_back(kStrOverwriteAll);
    choices.push_back(kStrRename);
    choices.push_back(kStrCancel);
    OvOSAL::OvString format, text;
    format.LoadStringW(kStrExists);
    text.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(fileName));
    CWnd* parent = CRaradaDoDlg::GetMainDlg();
    for (;;) {
      CMultipleChoiceDlg question(kStrCopyTitle, text, static_cast<int>(choices.size()), choices.data(), parent);
      const INT_PTR answer = question.DoModal();
      // The dialog answers 1000 plus the position: 1001 is "Umbenennen" without the offer for all
      // files, but "Alle überschreiben" with it. A result outside that range, such as IDCANCEL
      // from closing the window, cancels the export.
      if (answer < 1000 || answer >= 1000 + static_cast<INT_PTR>(choices.size())) return eCancelExport;
      const UINT chosen = choices[static_cast<size_t>(answer - 1000)];
      if (chosen == kStrOverwrite) return eOverwrite;
      if (chosen == kStrOverwriteAll) return eOverwriteAll;
      if (chosen == kStrCancel) return eCancelExport;
      // Rename: the name without extension; cancelling asks again.
      std::wstring name = static_cast<const wchar_t*>(fileName);
      // Cuts at the last dot only: "a.b.mp3" gives "a.b". A name that starts with its only dot
      // stays whole, as nothing would be left of it.
      if (const size_t dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0) name.erase(dot);
      CFilenameDlg dialog(name.c_str(), parent, false);
      OvOSAL::OvString prompt;
      prompt.LoadStringW(kStrNewName);
      dialog.SetDescription(prompt);
      // An empty name is treated like a cancel and leads back to the question. newName is written
      // on this path alone.
      if (dialog.DoModal() == IDOK && !dialog.GetName().IsEmpty()) {
        newName = static_cast<const wchar_t*>(dialog.GetName());
        return eRenameTarget;
      }
    }
  }
};

CProgramMediaFileOperationHost g_host;

}  // namespace

void InstallMediaFileOperationHost() { SetMediaFileOperationHost(&g_host); }

void RemoveMediaFileOperationHost() {
  // Another host installed in the meantime stays in place.
  if (GetMediaFileOperationHost() == &g_host) SetMediaFileOperationHost(nullptr);
}

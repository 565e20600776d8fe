#include "scanning/FileSystemManagerEngine.h"

#include <memory>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/OvBaseListbox.h"
#include "foundation/PortionedTodo.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/process/Threads.h"
#include "playback/DeckAudioFile.h"
#include "playback/dialogs/MissingFileDlg.h"
#include "scanning/DeckFileReader.h"
#include "scanning/FileOpenPrompts.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "scanning/OvVelquin.h"

namespace {

// The program's own prompts of the file-system manager: its message box,
// the main window's screen mode and the player's missing-file windows.
class CProgramPrompts : public IFileOpenPrompts {
 public:
  bool IsScreenMode() override {
    const auto& query = COvBaseListbox_Jorvo::ScreenModeQuery();
    return query && query();
  }
  bool IsGuiThread() override { return GetGuiThreadId() != 0 && GetCurrentThreadId() == GetGuiThreadId(); }
  int MessageBox(const OvOSAL::OvString& text, UINT flags) override { return AfxMessageBox(text, flags); }
  int RunMissingFileDialog(CFileInfo& record, const wchar_t*, OvOSAL::OvString& found) override {
    struct Receiver final : IMissingFilePathReceiver {
      explicit Receiver(OvOSAL::OvString& out) : path(out) {}
      void SetNewPath(const wchar_t* chosen) override { path = chosen; }
      OvOSAL::OvString& path;
    } receiver(found);
    switch (ShowMissingFileDialog(record, &receiver)) {
      case 1: return eMissingRemoved;
      case 2: return eMissingFound;
      default: return eMissingCancelled;
    }
  }
};

class CFileSystemManagerStage {
 public:
  void Start() {
    // Records come from the library the program opened, on each thread's
    // own connection.
    if (!m_library) m_library = CLibraryFileInfo::CreateForThreads();
    m_manager.SetLibrary(m_library.get());
    m_manager.SetPrompts(&m_prompts);
    // Files to play are checked by the manager from now on: a moved title
    // is found, a missing one shows the missing-file window.
    media_detail::COrvelFM::SetInstance(&m_manager);
    // The decks open their files through the manager from now on.
    SetDeckAudioFileFactory(&scanning::CreateManagerDeckFile);
    // The scan engine runs from now on; its first job brings back the
    // jobs left at the last exit once the library is open.
    ApplyScanSettingsToEngine();
    CMediaScanEngine2* engine = nullptr;
    if (CMediaScanEngine2::GetEngine(&engine)) engine->Release();
    // Other programs of the user hand their files over from now on; they
    // reach the scan engine.
    StartMediaExchangeListener();
  }
  // The manager stays alive (threads that end late may still hold it) and
  // the media layer's least manager answers from now on. Its loudness worker
  // is stopped here, while the kernel objects it waits on still work.
  void Stop() {
    // Queued scan jobs go to the unfinished-jobs file; the workers end
    // (committing what they stored) before the manager goes. No hand-over
    // arrives any more before that.
    StopMediaExchangeListener();
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    SetDeckAudioFileFactory(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    m_manager.StopWorkers();
  }

 private:
  CProgramPrompts m_prompts;
  // Made before the manager and so going after it: the manager reads and
  // stores through it as long as it lives.
  std::unique_ptr<CLibraryFileInfo> m_library;
  COrvelFM m_manager;
};

// Made when the stage is installed; it stays to the end of the process.
CFileSystemManagerStage& Stage() {
  static CFileSystemManagerStage stage;
  return stage;
}

}  // namespace

void StartFileSystemManager() { Stage().Start(); }

void StopFileSystemManager() { Stage().Stop(); }

void InstallFileSystemManager() {
  Stage();
  // The lists find an item of a path on the volume now in the path's drive.
  CJorvoBaseListbox::VolumeIdOfPath() = &COrvelFM::GetVolumeIdOfPath;
}

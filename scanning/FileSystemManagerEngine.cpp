#include "scanning/FileSystemManagerEngine.h"

#include "app/AppSeams.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/OrvelFM.h"

namespace {

class CFileSystemManagerEngine : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp&, HANDLE) override {
    // Records come from the library the program opened, on each thread's
    // own connection.
    if (m_pLibrary == nullptr) m_pLibrary = CLibraryFileInfo::CreateForThreads();
    m_manager.SetLibrary(m_pLibrary);
    media_detail::COrvelFM::SetInstance(&m_manager);
    return TRUE;
  }
  // The manager stays alive (threads that end late may still hold it) and
  // the media layer's least manager answers from now on. Its loudness worker
  // is stopped here, while the kernel objects it waits on still work.
  void Stop(CRaradaDoApp&) override {
    media_detail::COrvelFM::SetInstance(nullptr);
    m_manager.StopWorkers();
  }

 private:
  COrvelFM m_manager;
  CLibraryFileInfo* m_pLibrary = nullptr;  // lives as long as the manager
};

}  // namespace

void InstallFileSystemManager() {
  static CFileSystemManagerEngine engine;
  SetAppEngine(EAppEngine::FileSystemManager, &engine);
}

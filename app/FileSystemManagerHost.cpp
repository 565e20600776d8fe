/*
 * Fits the file-system manager to the application's engine interface; the adapter is a function
 * static, so its address stays valid after the install function returns.
 */
#include "app/FileSystemManagerHost.h"

#include "app/AppSeams.h"
#include "scanning/FileSystemManagerEngine.h"

namespace {

class CFileSystemManagerEngine : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp&, HANDLE) override {
    StartFileSystemManager();
    return TRUE;
  }
  void Stop(CRaradaDoApp&) override { StopFileSystemManager(); }
};

}  // namespace

void InstallFileSystemManagerStage() {
  static CFileSystemManagerEngine engine;
  InstallFileSystemManager();
  SetAppEngine(EAppEngine::FileSystemManager, &engine);
}

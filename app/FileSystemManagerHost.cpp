#include "app/FileSystemManagerHost.h"

#include "app/AppSeams.h"
#include "scanning/FileSystemManagerEngine.h"
#include "scanning/LibraryExtensions.h"

namespace {

void SyncExtensionsOnOpen(ovdba::IOVDBAccess* access) { scanning::SyncLibraryExtensions(access); }

class CFileSystemManagerEngine : public IAppEngine {
 public:
  BOOL Start(CRaradaDoApp&, HANDLE) override {
    // Scanned titles show in the library views once their extensions carry
    // the media-type flags; the table is brought in line when it opens.
    SetLibraryOpenedHook(&SyncExtensionsOnOpen);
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

#include "app/VideoLayer.h"

#include "foundation/ThreadEnvironment.h"
#include "platform/dshow/DShow.h"
#include "platform/vfw/Vfw.h"

namespace {

class CAviFileLibrary final : public IAviFileLibrary {
 public:
  void AVIFileInit() override { ::AVIFileInit(); }
  void AVIFileExit() override { ::AVIFileExit(); }
};

}  // namespace

void InstallAviFileLibrary() {
  // One object for the life of the process: threads may still end after
  // main has returned.
  static CAviFileLibrary library;
  SetAviFileLibrary(&library);
}

void InstallFilterGraph() { sonvera::dshow::RegisterFilterGraph(); }

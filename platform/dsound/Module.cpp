// "DSOUND.DLL" as a built-in module: programs that bind DirectSound by name
// (LoadLibrary + GetProcAddress) find the layer's entry points.

#include "platform/dsound/DSound.h"
#include "platform/dsound/DSoundCapture.h"
#include "platform/win32/process/Modules.h"

namespace {

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct RegisterAtStart {
  RegisterAtStart() {
    static const sonvera::win32::BuiltinExport kExports[] = {
        {"DirectSoundCreate", Export(&DirectSoundCreate)},
        {"DirectSoundCreate8", Export(&DirectSoundCreate8)},
        {"DirectSoundEnumerateW", Export(&DirectSoundEnumerateW)},
        {"DirectSoundCaptureCreate", Export(&DirectSoundCaptureCreate)},
        {"DirectSoundCaptureCreate8", Export(&DirectSoundCaptureCreate8)},
        {"DirectSoundCaptureEnumerateW", Export(&DirectSoundCaptureEnumerateW)},
    };
    sonvera::win32::RegisterBuiltinModule(L"DSOUND.DLL", kExports, sizeof kExports / sizeof kExports[0]);
  }
} g_register;

}  // namespace

extern "C" {
// Named by the link options of platform_dsound so this object is always linked.
int sonvera_dsound_anchor = 0;
}

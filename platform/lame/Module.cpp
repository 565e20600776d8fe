// "lame_enc.dll" as a built-in module: the program binds the encoder by
// name (LoadLibrary + GetProcAddress) and finds the layer's be* calls.

#include "platform/lame/LameEnc.h"
#include "platform/win32/process/Modules.h"

namespace {

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct RegisterAtStart {
  RegisterAtStart() {
    static const sonvera::win32::BuiltinExport kExports[] = {
        {"beInitStream", Export(&beInitStream)},
        {"beEncodeChunk", Export(&beEncodeChunk)},
        {"beEncodeChunkFloatS16NI", Export(&beEncodeChunkFloatS16NI)},
        {"beDeinitStream", Export(&beDeinitStream)},
        {"beCloseStream", Export(&beCloseStream)},
        {"beVersion", Export(&beVersion)},
        {"beWriteVBRHeader", Export(&beWriteVBRHeader)},
        {"beWriteInfoTag", Export(&beWriteInfoTag)},
    };
    sonvera::win32::RegisterBuiltinModule(L"lame_enc.dll", kExports, sizeof kExports / sizeof kExports[0]);
  }
} g_register;

}  // namespace

extern "C" {
// Named by the link options of platform_lame so this object is always linked.
int sonvera_lame_anchor = 0;
}

// The drawing half of user32 and the blits of msimg32 as modules of the
// layer, so that code looking them up by name (LoadLibrary/GetProcAddress,
// as Windows programs do for functions of newer systems) finds them.

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/process/Modules.h"

namespace sonvera::gdi::detail {

namespace {

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

void RegisterDrawingModules() {
  static const sonvera::win32::BuiltinExport user32[] = {
      {"SetLayeredWindowAttributes", Export(&::SetLayeredWindowAttributes)},
      {"GetLayeredWindowAttributes", Export(&::GetLayeredWindowAttributes)},
      {"UpdateLayeredWindow", Export(&::UpdateLayeredWindow)},
  };
  static const sonvera::win32::BuiltinExport msimg32[] = {
      {"AlphaBlend", Export(&::AlphaBlend)},
      {"TransparentBlt", Export(&::TransparentBlt)},
      {"GradientFill", Export(&::GradientFill)},
  };
  sonvera::win32::RegisterBuiltinModule(L"user32.dll", user32, sizeof user32 / sizeof user32[0]);
  sonvera::win32::RegisterBuiltinModule(L"msimg32.dll", msimg32, sizeof msimg32 / sizeof msimg32[0]);
}

}  // namespace sonvera::gdi::detail

// What the skinned-window benchmarks share: a bare dialog template the
// skin's layout sizes, and the default skin's dialog layouts folder.
#pragma once

#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/win32/resources/ResourceBuilders.h"

namespace bench {

// A dialog template of `cx` × `cy` dialog units in the dialogs' font.
inline std::vector<BYTE> SkinDialogTemplate(DWORD style, short cx, short cy, const wchar_t* title) {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = style;
  d.cx = cx;
  d.cy = cy;
  d.title = title;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  return res::BuildDialogTemplate(d);
}

// "Skins\Default\OVGUI\Dialogs\" beside the program.
inline std::wstring DefaultSkinDialogsFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Dialogs\\";
}

}  // namespace bench

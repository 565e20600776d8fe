#pragma once
// Shared by the skinned-dialog tests (headless and under a real X server):
// a dialog made from an in-memory template, and the default skin's gallery
// layout opened in it through the dialog designer.

#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/drawing/BeautyDialog.h"

namespace dlgtest {

inline std::vector<BYTE> DialogTemplate(DWORD style, short cx, short cy,
                                        std::vector<sonvera::win32::res::DialogItem> items = {}) {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = style;
  d.cx = cx;
  d.cy = cy;
  d.title = L"Skinned";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = std::move(items);
  return res::BuildDialogTemplate(d);
}

inline std::wstring SkinFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\";
}
inline std::wstring TemplateFolder() { return SkinFolder() + L"OVGUI\\Templates\\"; }
inline std::wstring DialogsFolder() { return SkinFolder() + L"OVGUI\\Dialogs\\"; }

// The gallery layout in a new skinned dialog, with the skinned button class
// registered; the dialog's designer searches the skin's template folder
// by itself.
inline bool OpenGallery(COV_BeautyDialog* dialog, const std::vector<BYTE>& bytes) {
  COV_UniButton::RegisterWithDesigner();
  if (!dialog->CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()))) return false;
  return dialog->CreateFromLayoutFile(DialogsFolder().c_str(), L"SkinGallery.ini", dialog);
}

}  // namespace dlgtest

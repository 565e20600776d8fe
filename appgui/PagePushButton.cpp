#include "appgui/PagePushButton.h"

#include <string>

#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/SkinServices.h"

namespace {

// Folder of a path, with its trailing separator.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

const COVButtonTemplate* FindLayoutButtonTemplate(COV_BeautyDialogDesigner& designer, const wchar_t* name,
                                                  COVTemplateFilePtr* keep) {
  if (keep == nullptr || name == nullptr || *name == 0 || !designer.IsLoaded()) return nullptr;
  keep->reset();
  const std::wstring file = designer.GetDialogInfo().controlTemplateFile;
  const std::wstring layout = designer.GetLayoutPath();
  if (file.empty() || layout.empty()) return nullptr;
  // The file is found as the layout finds it: beside the layout, else in
  // the skin's template folders.
  OvOSAL::OvPath resolved = ResolveFilePath(FolderOf(layout).c_str(), file.c_str(), designer.SearchDirectories());
  const wchar_t* text = static_cast<const wchar_t*>(resolved);
  const std::wstring path = text != nullptr ? text : L"";
  if (path.empty() || !SkinFileExists(path.c_str())) return nullptr;
  const std::wstring folder = FolderOf(path);
  if (!GetTemplateFileCache(keep, folder.c_str(), path.substr(folder.size()).c_str(), true,
                            designer.SearchDirectories()) ||
      *keep == nullptr)
    return nullptr;
  const COVButtonTemplate* found = (*keep)->FindRecord<COVButtonTemplate>(name);
  if (found == nullptr) keep->reset();
  return found;
}

bool CPagePushButton::Create(const wchar_t* text, const RECT& place, CWnd* parent, UINT id,
                             const wchar_t* templateName) {
  return CreateWithLayout(text, place, parent, id, dynamic_cast<COV_BeautyDialogDesigner*>(parent), templateName);
}

void CPagePushButton::Destroy() {
  if (m_skinned.GetSafeHwnd() != nullptr) m_skinned.DestroyWindow();
  if (m_plain.GetSafeHwnd() != nullptr) m_plain.DestroyWindow();
  m_templates.reset();
  m_bSkinned = false;
}

bool CPagePushButton::CreateWithLayout(const wchar_t* text, const RECT& place, CWnd* parent, UINT id,
                                       COV_BeautyDialogDesigner* designer, const wchar_t* templateName) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || GetSafeHwnd() != nullptr) return false;
  const wchar_t* caption = text != nullptr ? text : L"";
  if (designer != nullptr) {
    if (const COVButtonTemplate* cached = FindLayoutButtonTemplate(*designer, templateName, &m_templates)) {
      // As the layout makes a button of a "create" entry: made, placed and
      // given the template's look.
      COVButtonTemplate record = *cached;
      COVDesignerApplyInfo info;
      info.subclassBit = OVB_OPT_SUBCLASS;
      info.createBit = OVB_OPT_CREATE;
      info.moveBit = OVB_OPT_MOVEWINDOW;
      info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
      info.position = place;
      info.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
      info.text = caption;
      // Without the skin's drawing services the button takes no look and
      // no id (its clicks would name no control): a plain one stands in.
      if (m_skinned.ApplyDesignerTemplate(parent, static_cast<int>(id), &record, info) &&
          m_skinned.GetSafeHwnd() != nullptr && m_skinned.GetId() == static_cast<int>(id)) {
        m_skinned.SetWindowText(caption);
        m_bSkinned = true;
        return true;
      }
      if (m_skinned.GetSafeHwnd() != nullptr) m_skinned.DestroyWindow();
      m_templates.reset();
    }
  }
  m_bSkinned = false;
  return m_plain.Create(caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, place, parent, id) != FALSE;
}

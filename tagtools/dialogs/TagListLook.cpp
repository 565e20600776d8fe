/*
 * Sets state icons on a tag list and copies the main window's font to its view, each only where
 * there is one.
 */
#include "tagtools/dialogs/TagListLook.h"

#include "appgui/JorvoBaseListbox.h"
#include "appgui/SkinImages.h"
#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListView.h"

void ApplyTagListLook(CJorvoBaseListbox& list, COV_OVTLCView& view) {
  if (CSkinImageListMgr::GetInstance()->GetImageList(0, false) != nullptr) list.SetStateIcons(true);
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr || main->GetSafeHwnd() == nullptr) return;
  if (HFONT font = reinterpret_cast<HFONT>(::SendMessageW(main->GetSafeHwnd(), WM_GETFONT, 0, 0))) {
    LOGFONTW look{};
    // A failed query leaves the view's own font in place.
    if (::GetObjectW(font, sizeof(look), &look) != 0) view.SetFont(&look, false);
  }
}

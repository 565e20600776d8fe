/*
 * Turns the template reader's record into the structure the view takes, and passes it on. Both
 * ApplySkinViewTemplate overloads end in one route: the ini overload finds the template file and
 * calls the other, which gives the reader a CViewTarget. The reader calls that target back with
 * the filled record, ToViewTemplate maps it field by field, and the view's answer is kept in the
 * target until the reader returns.
 */
#include "skin/treelist/TreeListViewTemplate.h"

#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/TreeListView.h"

namespace {

// Hands the record over to the view while the reader's bitmaps live.
class CViewTarget : public IOVTLCViewTemplateTarget {
 public:
  explicit CViewTarget(COV_OVTLCView* view) : m_pView(view) {}
  void ApplyTLCViewTemplate(const COVTLCViewTemplate& record, const tagsOVGUIGenericOptions& placement) override {
    // Lives only for this call and holds pointers to bitmaps, borders and scroll-bar templates
    // that belong to others, so it must not be stored for later use.
    OVTLCVIEWTEMPLATE t;
    ToViewTemplate(record, placement, &t);
    m_result = m_pView->ApplyTemplate(&t);
  }
  int Result() const { return m_result; }

 private:
  COV_OVTLCView* m_pView;
  // Starts nonzero, so that a reader which never calls back cannot pass for a view that answered
  // 0, the value taken as success.
  int m_result = 1;
};

}  // namespace

void ToViewTemplate(const COVTLCViewTemplate& r, const tagsOVGUIGenericOptions& placement, OVTLCVIEWTEMPLATE* t) {
  if (t == nullptr) return;
  // The groups carry the same bits in both records.
  t->flags = r.optionBits;
  t->flagsToAdd = r.flagsToAdd;
  t->flagsToRemove = r.flagsToRemove;
  t->extendedFlagsToAdd = r.extendedFlagsToAdd;
  t->extendedFlagsToRemove = r.extendedFlagsToRemove;
  // The reader lists the selected text before the selected background; the
  // view keeps the background in slot 3 and the text in slot 4.
  for (int i = 0; i < 15; ++i) t->colors[i] = r.colors[i == 3 ? 4 : i == 4 ? 3 : i];
  t->font = r.font;
  t->minimumMainSize = r.minimumMainSize;
  // The reader's parts are already relative to the whole view.
  t->offset = POINT{0, 0};
  t->rects[0] = r.mainRect;
  // The two records order the parts differently: the reader lists each scroll bar followed by its
  // two faders, the view lists both bars first and then the four faders. Hence parts[4], the
  // horizontal bar, lands in rects[4], but parts[2] in rects[5].
  t->rects[1] = r.parts[8];  // treelist
  t->rects[2] = r.parts[0];  // headctrl
  t->rects[3] = r.parts[1];  // vscroll
  t->rects[4] = r.parts[4];  // hscroll
  t->rects[5] = r.parts[2];  // faderup
  t->rects[6] = r.parts[3];  // faderdown
  t->rects[7] = r.parts[5];  // faderleft
  t->rects[8] = r.parts[6];  // faderright
  t->rects[9] = r.parts[7];  // foregroundclip
  t->headerTextColor = r.headerTextColor;
  t->headerDividerColor = r.headerDividerColor;
  t->headerBackgroundColor = r.headerBackgroundColor;
  t->headerFont = r.headerFont;
  t->foregroundCorners = r.foregroundCorners;
  t->bigIconSize = r.bigIconSize;
  t->itemHeight = r.itemHeight;
  t->childIndent = r.childIndent;
  t->standardDib = r.standard;
  t->pressedDib = r.pressed;
  t->hiliteDib = r.hilite;
  t->dibPlacement = r.placement;
  // Stores the address of the caller's object, not a copy, so `placement` must outlive every use
  // of `t`.
  t->borders = &placement;
  t->parentButtonsDib = r.parentButtons;
  t->placementParentClosed = r.placementParentClosed;
  t->placementParentOpened = r.placementParentOpened;
  t->headerDib = r.header;
  t->headerPlacement = r.headerPlacement;
  t->headerBorders = r.headerBorders;
  t->headerTextFlags = r.headerTextFlags;
  t->headerStates = r.headerStates;
  t->headerMouseOverState = r.headerMouseOverState;
  t->headerPressedState = r.headerPressedState;
  // The cast gives null when the record is absent or is another kind of template.
  t->vScrollTemplate = dynamic_cast<const COVScrollBarTemplate*>(r.dynamicVScroll.record);
  t->hScrollTemplate = dynamic_cast<const COVScrollBarTemplate*>(r.dynamicHScroll.record);
}

bool ApplySkinViewTemplate(COV_OVTLCView* view, COVControlTemplateCacheEntry* file, const wchar_t* name) {
  if (view == nullptr) return false;
  CViewTarget target(view);
  return ApplyOVTLCViewTemplate(&target, file, name) && target.Result() == 0;
}

bool ApplySkinViewTemplate(COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
  if (view == nullptr || ini == nullptr || name == nullptr || name[0] == 0) return false;
  const wchar_t* path = ini->GetFilePath();
  if (path == nullptr || path[0] == 0 || !ini->HasSection(name)) return false;
  const std::wstring whole(path);
  const size_t slash = whole.find_last_of(L"\\/");
  // Keeps the trailing separator, so folder plus file gives the path again: "skins/dark/a.ini"
  // splits into "skins/dark/" and "a.ini". A bare file name leaves the folder empty.
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : whole.substr(0, slash + 1);
  const std::wstring file = slash == std::wstring::npos ? whole : whole.substr(slash + 1);
  // Stays in scope until the call below returns, because that overload receives only the raw
  // pointer.
  COVTemplateFilePtr templates;
  if (!GetTemplateFileCache(&templates, folder.c_str(), file.c_str(), true, std::vector<std::wstring>{folder}) ||
      templates == nullptr)
    return false;
  return ApplySkinViewTemplate(view, templates.get(), name);
}

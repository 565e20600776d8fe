// Registration of the header, list view and tree view classes when the
// library is linked (the link option keeps this object in every program).

#include "platform/win32/listview/detail/Common.h"

extern "C" {
int sonvera_listview_anchor = 0;
}

BOOL sonvera::listview::RegisterListViewClasses() {
  using namespace sonvera::listview::detail;
  static const bool done = [] {
    // Label edits and scroll bars come from the standard controls.
    sonvera::controls::RegisterStandardControls();
    RegisterHeaderClass();
    RegisterListViewClass();
    RegisterTreeViewClass();
    return true;
  }();
  return done ? TRUE : FALSE;
}

namespace {
struct RegisterAtStart {
  RegisterAtStart() { sonvera::listview::RegisterListViewClasses(); }
} g_register;
}  // namespace

#include "webradio/StationListbox.h"

#include <cwchar>

#include "skin/treelist/TreeListView.h"

namespace {
using Item = CWebRadioExplorerListboxItem;
// The view's own title column of a list that has not stored a layout; the
// station title column stands in its place.
constexpr int kViewNameKind = 1;
}  // namespace

const CStationListbox::Column CStationListbox::kColumns[] = {
    {Item::eColName, 250, L"Sender"},      {Item::eColAddress, 150, L"URL"},      {Item::eColGenre, 150, L"Genre"},
    {Item::eColFormat, 60, L"Typ"},        {Item::eColRate, 60, L"Transfer-Rate"}, {Item::eColMeta, 22, L""},
    {Item::eColReliability, 36, L""},      {Item::eColWebsite, 22, L""},           {Item::eColPin, 22, L""}};
const int CStationListbox::kColumnCount = static_cast<int>(sizeof(kColumns) / sizeof(kColumns[0]));

const wchar_t* CStationListbox::HeaderText(int kind) {
  for (const Column& c : kColumns)
    if (c.kind == kind) return c.text;
  return nullptr;
}

void CStationListbox::AddColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  // The view's first column stays, hidden; its title column gives way to
  // the station title.
  for (int at = view->GetHeaderItemCount() - 1; at >= 1; --at) {
    HDITEMW column{};
    column.mask = HDI_LPARAM;
    if (view->GetHeaderItem(at, &column) && static_cast<int>(column.lParam) == kViewNameKind) view->DeleteColumn(at);
  }
  if (view->GetHeaderItemCount() > 0) {
    HDITEMW first{};
    wchar_t empty[2] = {};
    first.mask = HDI_WIDTH | HDI_TEXT;
    first.cxy = 0;
    first.pszText = empty;
    first.cchTextMax = 2;
    view->SetHeaderItem(0, &first);
  }
  for (const Column& c : kColumns) {
    wchar_t text[64] = {};
    wcsncpy(text, c.text, 63);
    // A stored layout keeps its place and width; it gets the header text.
    int present = -1;
    for (int at = 0; at < view->GetHeaderItemCount() && present < 0; ++at) {
      HDITEMW column{};
      column.mask = HDI_LPARAM;
      if (view->GetHeaderItem(at, &column) && static_cast<int>(column.lParam) == c.kind) present = at;
    }
    if (present >= 0) {
      HDITEMW column{};
      column.mask = HDI_TEXT;
      column.pszText = text;
      column.cchTextMax = 64;
      view->SetHeaderItem(present, &column);
      continue;
    }
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
    column.cxy = c.width;
    column.pszText = text;
    column.cchTextMax = 64;
    column.lParam = c.kind;
    view->InsertColumn(view->GetHeaderItemCount(), &column);
  }
}

// The list base's header menus, hovering, keys, wheel, state icons and drop
// markers.
#include <algorithm>
#include <cwchar>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoDialog.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/Splitter.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// Id of the column menu's first entry. The entry at index n of m_columnMenuIds has command 1026 +
// n, so 1028 stands for index 2.
constexpr UINT kFirstColumnCommand = 1026;
constexpr UINT kManualSortCommand = 35237;
constexpr UINT kStrSortedDescending = 62437;
constexpr int kStateIconList = 0;
constexpr int kDropMarkerList = 6;

const sonvera::win32::StringResource kDescending = {kStrSortedDescending, L"%s absteigend sortiert"};

// Builds the menu text for a descending sort from the entry's own text: "Name" becomes "Name
// absteigend sortiert" with the built-in format. The parts are joined by hand instead of through a
// format call, so a percent sign in the entry's own text is copied as it stands.
CString DescendingText(const wchar_t* own) {
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing and only sets a pointer to the resource,
  // so this is a plain test for its presence. The built-in text must be registered before the load
  // below, and only when the module has none of its own.
  if (::LoadStringW(nullptr, kStrSortedDescending, reinterpret_cast<LPWSTR>(&text), 0) == 0)
    sonvera::win32::RegisterStringTable(nullptr, &kDescending, 1);
  CString format;
  format.LoadString(kStrSortedDescending);
  // "%s" of the resource is the text itself.
  const int at = format.Find(L"%s");
  // A format without the placeholder is used whole, and the entry's own text is then left out.
  if (at < 0) return format;
  CString result = format.Left(at);
  result += own;
  result += format.Mid(at + 2);
  return result;
}

}  // namespace

// Kinds without a menu command give 0, which PrepareSortMenu takes as "check nothing".
UINT CJorvoBaseListbox::GetSortCommand(int kind) {
  switch (kind) {
    case eColName: return 34277;
    case eColPlayTime: return 35238;
    case eColMediaCreation: return 35249;
    case eColPath: return 35056;
    case eColFileSize: return 34280;
    case eColFileTime: return 34279;
    case eColType: return 34278;
    case eColRating: return 32647;
    default: return 0;
  }
}

UINT CJorvoBaseListbox::GetViewModeCommand(int mode) {
  // Indexed by EViewMode, so the order must follow that enum. Modes 0 and 6 share command 34252;
  // mode 7 lies past the table and gives 0.
  static const UINT kCommands[7] = {34252, 34254, 34253, 35241, 35234, 35296, 34252};
  return mode >= 0 && mode <= 6 ? kCommands[mode] : 0;
}

void CJorvoBaseListbox::PrepareSortMenu(CMenu* menu) {
  if (menu == nullptr) return;
  const UINT command = GetSortCommand(m_sortColumn);
  if (command != 0) {
    // The new text first: changing an entry resets its check mark.
    if (m_sortDescending) {
      wchar_t own[256] = {};
      // The entry keeps its command id when its text is replaced, because the check mark below
      // finds it by that id.
      if (menu->GetMenuString(command, own, 255, MF_BYCOMMAND) > 0)
        menu->ModifyMenu(command, MF_BYCOMMAND | MF_STRING, command, DescendingText(own));
    }
    menu->CheckMenuItem(command, MF_BYCOMMAND | MF_CHECKED);
  }
  // Runs for every sort column, also for one that has no command of its own.
  menu->DeleteMenu(kManualSortCommand, MF_BYCOMMAND);
}

void CJorvoBaseListbox::CheckViewModeMenu(CMenu* menu) {
  if (menu == nullptr) return;
  const UINT command = GetViewModeCommand(GetViewMode());
  if (command != 0) menu->CheckMenuItem(command, MF_BYCOMMAND | MF_CHECKED);
}

// Works as a toggle on one column kind: a header search from position 2 on removes the column if
// it finds it, otherwise the column is inserted. Commands that don't belong to the column menu are
// ignored.
void CJorvoBaseListbox::OnColumnMenuCommand(UINT command) {
  if (m_pView == nullptr || m_pColumnMenu == nullptr) return;
  // Subtracted as signed numbers, so a command below 1026 gives a negative index and is turned
  // away by the range check instead of wrapping to a huge one.
  const int entry = static_cast<int>(command) - static_cast<int>(kFirstColumnCommand);
  if (entry < 0 || entry >= static_cast<int>(m_columnMenuIds.size())) return;
  const int kind = static_cast<int>(m_columnMenuIds[static_cast<size_t>(entry)]);
  const int count = m_pView->GetHeaderItemCount();
  // The first two columns (icon and name) are never taken out.
  for (int h = 2; h < count; ++h) {
    HDITEMW hd{};
    // The header item's lParam holds the column kind. It is the link between a position, which
    // changes as columns come and go, and the kind, which does not.
    hd.mask = HDI_LPARAM;
    if (m_pView->GetHeaderItem(h, &hd) && static_cast<int>(hd.lParam) == kind) {
      m_pView->DeleteColumn(h);
      // Must leave at once: after the removal the positions behind h have shifted and count is out
      // of date.
      return;
    }
  }
  wchar_t title[256] = {};
  // The title is read by position while the kind came from m_columnMenuIds, so the menu entries
  // and that vector must stay in the same order.
  m_pColumnMenu->GetMenuString(static_cast<UINT>(entry), title, 255, MF_BYPOSITION);
  // At the header column under the last click, else behind the last one;
  // never in front of the first two.
  int position = count;
  int hitKind = -1;
  RECT hit{};
  if (HitTestColumn(m_lastClick.x, &hitKind, &hit)) {
    for (int h = 0; h < count; ++h) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      // HitTestColumn reports a kind, but the insertion needs a position, so the header is
      // searched for that kind.
      if (m_pView->GetHeaderItem(h, &hd) && static_cast<int>(hd.lParam) == hitKind) position = h;
    }
  }
  position = std::max(position, 2);
  const int length = static_cast<int>(wcslen(title));
  HDITEMW hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
  hd.fmt = 11;
  // Ten units per character plus 15, but at least 100: a title of 5 characters gets 100 instead of
  // 65, one of 12 gets 135.
  hd.cxy = std::max(100, 10 * length + 15);
  hd.pszText = title;
  hd.cchTextMax = 256;
  hd.lParam = kind;
  // The lower bound of 2 can exceed the number of columns in a very short header. With one column,
  // position 2 is cut back to 1, which appends.
  m_pView->InsertColumn(std::min(position, count), &hd);
  // When the list is already sorted by this kind, the sort is set again with its direction kept,
  // now that its column exists.
  if (kind == m_sortColumn) SetSortColumnById(kind, m_sortDescending ? 1 : 2, 0);
}

// Reports an editable cell through OnEditableCellHover and remembers it. Items without a file
// record or with blocked tag writing are passed over, as are view types other than 2 and 3.
void CJorvoBaseListbox::OnItemHover(COV_OVTLCViewItem* item, POINT point) {
  if (!IsViewVisible()) return;
  CMVJorvoItem* player = dynamic_cast<CMVJorvoItem*>(item);
  if (player == nullptr || player->GetFileInfo() == nullptr || player->IsTagWriteBlocked()) return;
  const int type = GetViewType();
  if (type != 2 && type != 3) return;
  int kind = -1;
  RECT cell{};
  if (!HitTestCell(point, item, &kind, &cell)) return;
  if (!CListColumnTable::Instance().IsEditable(kind, player->GetFileInfo()->GetFileType())) return;
  // Whichever cell of a folder was hit, it is reported as the name. The editable test above still
  // used the kind that was really hit, and the rectangle remains that of the hit cell.
  if (player->IsFolder()) kind = eColName;
  // A repeat for the remembered cell only clears the memory, so the hover after that reports the
  // cell again. The item pointer is just compared here.
  if (kind == m_editableHoverKind && item == m_pEditableHoverItem) {
    m_editableHoverKind = -1;
    m_pEditableHoverItem = nullptr;
    return;
  }
  if (!player->CanEditLabel()) return;
  // Points left of the text, such as those over the icon or indentation, don't count as the name.
  if (kind == eColName && point.x < item->m_textStart) return;
  HWND view = GetViewHwnd();
  // Treats the rectangle as two points and converts both to screen coordinates, which is what
  // OnEditableCellHover receives.
  if (view != nullptr) ::MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&cell), 2);
  OnEditableCellHover(kind, item, cell);
  m_editableHoverKind = kind;
  m_pEditableHoverItem = item;
}

void CJorvoBaseListbox::OnMouseMove(POINT screen) {
  POINT client = screen;
  COV_OVTLCViewItem* item = nullptr;
  // Without a view, item stays null, and the handlers below are still called so that they learn
  // the mouse is over no item.
  if (m_pView != nullptr && m_pView->ScreenToClient(&client)) item = m_pView->HitTest(client.x, client.y);
  OnCellHover(client, item);
  TrackCoverTip(screen, client, item);
  COvBaseListbox_Jorvo::OnMouseMove(screen);
  if (COV_OVTLCViewItem* hot = GetHotItem()) InvalidateItem(hot);
}

bool CJorvoBaseListbox::OnCharKey(UINT character, UINT, UINT) {
  // The search is asked first, so a list whose search accepts character 13 keeps Enter from
  // starting the default action.
  if (UsesSearchCharacter(character)) {
    StartSelectionNotifyTimer(10);
    return true;
  }
  if (character == 13) {
    RunDefaultAction();
    return true;
  }
  return false;
}

// Passes the wheel on to the view window and returns 0, or returns -1 when it was not passed on. A
// cursor outside the view's rectangle doesn't stop it; only a different window covering the view
// at the cursor does.
LRESULT CJorvoBaseListbox::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
  HWND view = GetViewHwnd();
  if (view == nullptr) return -1;
  POINT cursor{};
  if (::GetCursorPos(&cursor)) {
    RECT rect{};
    ::GetWindowRect(view, &rect);
    if (::PtInRect(&rect, cursor)) {
      HWND under = ::WindowFromPoint(cursor);
      if (under != nullptr && under != view) return -1;  // another window lies over the view
    }
  }
  ::SendMessageW(view, WM_MOUSEWHEEL, wParam, lParam);
  return 0;
}

void CJorvoBaseListbox::SetStateIcons(bool enable) {
  if (m_pView == nullptr) return;
  CImageList* list = CSkinImageListMgr::GetInstance()->GetImageList(kStateIconList);
  // Clearing comes before the test for a missing image list, so icons can be taken away even when
  // the skin supplies none.
  if (!enable) {
    m_pView->SetStateIcon(0, nullptr, 0, 0, 0, 0);
    return;
  }
  if (list == nullptr) return;
  for (int slot : {4, 6, 7, 8}) m_pView->SetStateIcon(1, list, slot, 0, 1, 3);
  for (int slot : {1, 0, 3, 2, 5}) m_pView->SetStateIcon(1, list, slot, 0, 0, 1);
  m_pView->SetStateIcon(1, list, 8, 0, 1, 3);
}

void CJorvoBaseListbox::DrawDropMarkers(HDC dc, const RECT& rect, COV_OVTLCViewItem* item) {
  CJorvoOVTLCView* view = GetJorvoView();
  if (view == nullptr || item == nullptr) return;
  CImageList* markers = CSkinImageListMgr::GetInstance()->GetImageList(kDropMarkerList);
  if (markers == nullptr) return;
  // Centres the image on the given point, so a marker placed on an item's edge lies half outside
  // the item. An image the skin's list lacks is skipped.
  auto draw = [&](int image, int x, int y) {
    IMAGEINFO info{};
    if (!markers->GetImageInfo(image, &info)) return;
    const int w = info.rcImage.right - info.rcImage.left, h = info.rcImage.bottom - info.rcImage.top;
    ::ImageList_Draw(markers->GetSafeHandle(), image, dc, x - w / 2, y - h / 2, ILD_TRANSPARENT);
  };
  const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
  if (view->IsMarkedItem(item)) draw(2, cx, cy);
  RECT client{};
  if (HWND window = GetViewHwnd()) ::GetClientRect(window, &client);
  // Tells rows from a grid by whether two items fit side by side. In a view 500 wide, items of 300
  // count as rows (500 < 600) and get markers at top and bottom; items of 200 don't (500 < 400
  // fails) and get them left and right.
  const bool onePerRow = (client.right - client.left) < 2 * (rect.right - rect.left);
  if (onePerRow) {
    if (view->IsInsertAfterMarker(item)) draw(3, cx, rect.bottom);
    if (view->IsInsertBeforeMarker(item)) draw(4, cx, rect.top);
  } else {
    if (view->IsInsertAfterMarker(item)) draw(0, rect.right, cy);
    if (view->IsInsertBeforeMarker(item)) draw(1, rect.left, cy);
  }
}

void CJorvoBaseListbox::ScrollItemToTop(COV_OVTLCViewItem* item) {
  if (m_pView == nullptr || item == nullptr) return;
  COV_OVTLCViewItem* last = m_pView->GetLastVisibleItem();
  // The highest collapsed ancestor stands for a last item that is hidden.
  for (COV_OVTLCViewItem* p = last != nullptr ? GetParentItem(last) : nullptr; p != nullptr; p = GetParentItem(p))
    if (!m_pView->IsItemExpanded(p)) last = p;
  // The order matters: going to the end first means the item is then reached by scrolling back,
  // which brings it in at the upper edge. An item on the last page is already visible by then and
  // stays where it is.
  if (last != nullptr) m_pView->EnsureItemVisible(last);
  m_pView->EnsureItemVisible(item);
}

// The dialog test comes first, so a dialog that is also a handler itself still answers through its
// own GetKeyboardHandler. In the splitter case the nearest dialog decides, even if its answer is
// null.
CKeyboardHandlerBase* CJorvoBaseListbox::GetKeyboardHandler() {
  CWnd* notify = GetNotifyWindow();
  if (notify == nullptr) return nullptr;
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(notify)) return dialog->GetKeyboardHandler();
  if (auto* handler = dynamic_cast<CKeyboardHandlerBase*>(notify)) return handler;
  if (dynamic_cast<COvSplitter*>(notify) != nullptr) {
    for (CWnd* up = notify->GetParent(); up != nullptr; up = up->GetParent())
      if (auto* dialog = dynamic_cast<COVJorvoDialog*>(up)) return dialog->GetKeyboardHandler();
  }
  return nullptr;
}

LRESULT CJorvoBaseListbox::OnMeasureItem(TLCMEASUREINFO* record) {
  const LRESULT result = COvBaseListbox_Jorvo::OnMeasureItem(record);
  // The base has to fill in the height first. Multiplying before dividing keeps the integer result
  // close: 48 gives 528 / 10 = 52, whereas dividing first would give 44.
  if (result == 0 && record != nullptr && GetViewMode() == eModeDetailThumbs) record->height = record->height * 11 / 10;
  return result;
}

LRESULT CJorvoBaseListbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_USER is 1024, so this is message 1361. The base class doesn't get to see it.
  if (message == WM_USER + 337) return OnListMessage1361(wParam, lParam);
  return COvBaseListbox_Jorvo::WindowProc(message, wParam, lParam);
}

int CJorvoBaseListbox::FilmStripStep(const RECT& item, const RECT& view) {
  // Half of the width the view has left beyond three items: items of 100 in a view of 500 give
  // (500 - 300) / 2 = 100. The value b below is the signed distance from the item's middle to the
  // view's.
  const int e = (3 * (item.left - item.right) + view.right - view.left) / 2;
  const int b = (view.right + view.left) / 2 - (item.left + item.right) / 2;
  if (e < b) return 1;
  if (b < -e) return -1;
  return 0;
}

void CJorvoBaseListbox::OnScrolled(TLCSCROLLINFO* record) {
  COvBaseListbox_Jorvo::OnScrolled(record);
  if (m_pView == nullptr || GetViewType() != 6) return;
  COV_OVTLCViewItem* current = m_pView->GetCurrentItem();
  // A current item that is no longer selected doesn't hold the strip, so the user can scroll away
  // from it.
  if (current == nullptr || !m_pView->IsItemSelected(current)) return;
  RECT item{};
  if (!m_pView->GetItemRect(current, &item)) return;
  const int step = FilmStripStep(item, m_pView->GetViewRect());
  COV_OVTLCViewItem* taken = step > 0 ? GetNextItem(current) : step < 0 ? GetPrevItem(current) : nullptr;
  if (taken != nullptr) EnsureItemVisible(taken);
}

std::function<IListToolTip*(CJorvoBaseListbox*)>& CJorvoBaseListbox::ToolTipFactory() {
  // Created on first use, so it can be installed at any point of start-up, and shared by all
  // lists. While it is empty, OnHover shows no tip.
  static std::function<IListToolTip*(CJorvoBaseListbox*)> factory;
  return factory;
}

bool CJorvoBaseListbox::GetCursorInView(POINT* point) {
  // Converts in place: on failure the point may still hold screen coordinates and must not be
  // used.
  return ::GetCursorPos(point) && m_pView != nullptr && m_pView->ScreenToClient(point);
}

void CJorvoBaseListbox::OnHover(COV_OVTLCViewItem* item) {
  if (item == nullptr) {
    if (m_pToolTip) m_pToolTip->Hide();
  } else {
    // The list owns what the factory returns, so each call has to supply a new object. After a
    // null result the next hover tries again.
    if (!m_pToolTip && ToolTipFactory()) m_pToolTip.reset(ToolTipFactory()(this));
    OvOSAL::OvString text;
    const int type = GetViewType();
    POINT cursor{};
    if ((type == 2 || type == 3) && GetCursorInView(&cursor)) {
      int kind = -1;
      RECT cell{};
      if (HitTestCell(cursor, item, &kind, &cell)) {
        auto found = m_controllers.find(static_cast<UINT>(kind));
        if (found != m_controllers.end())
          found->second->GetCellToolTip(cursor, dynamic_cast<CMVJorvoItem*>(item), cell, this, text);
      }
    }
    // A controller's text takes precedence; the item's own tip is only the fallback. What counts
    // is the text, not the controller's return value.
    if (text.IsEmpty()) {
      if (auto* player = dynamic_cast<CMVJorvoItem*>(item)) {
        wchar_t buffer[256] = {};
        if (player->GetToolTipText(buffer, 256)) text = buffer;
      }
    }
    if (!text.IsEmpty() && m_pToolTip) {
      // Appended only after the test for empty text, which could otherwise never hold.
      text += L"</TT_STYLE INI=\"NSK\">";
      RECT rect{};
      if (GetItemRectInView(item, &rect)) {
        if (HWND view = GetViewHwnd()) ::MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&rect), 2);
      }
      m_pToolTip->Show(text, rect, 4);
    }
  }
  COvBaseListbox_Jorvo::OnHover(item);
}

COV_OVTLCViewItem* CJorvoBaseListbox::SelectAdjacentItem(bool backward, bool extend, bool skipUnselectable) {
  // Taken before the base call, which moves the current item. At the end of the list the same item
  // or null comes back, and no notice is sent.
  COV_OVTLCViewItem* before = m_pView != nullptr ? m_pView->GetCurrentItem() : nullptr;
  COV_OVTLCViewItem* moved = COvBaseListbox_Jorvo::SelectAdjacentItem(backward, extend, skipUnselectable);
  if (moved != nullptr && moved != before) NotifyOwner(1);
  return moved;
}

COV_OVTLCViewItem* CJorvoBaseListbox::SelectPageItem(bool backward, bool extend, bool skipUnselectable) {
  COV_OVTLCViewItem* before = m_pView != nullptr ? m_pView->GetCurrentItem() : nullptr;
  COV_OVTLCViewItem* moved = COvBaseListbox_Jorvo::SelectPageItem(backward, extend, skipUnselectable);
  if (moved != nullptr && moved != before) NotifyOwner(1);
  return moved;
}

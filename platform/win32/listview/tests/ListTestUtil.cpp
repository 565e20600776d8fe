/*
 * Gives the header, list and tree view tests a parent window that records and answers
 * notifications, synthetic mouse input, and helpers that fill and read the controls. A control's
 * WM_NOTIFY reaches ParentProc, which stores a Note and then takes the reply from a handler or a
 * fixed answer. The mouse functions turn client points into screen points, pass them to the
 * headless input layer and pump messages before they return. The record and the replies are
 * global, so a new Parent resets them even for one that is still alive.
 */
#include "platform/win32/listview/tests/ListTestUtil.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/win32/user/Headless.h"

namespace sonvera::listview::tests {

namespace {

// Tests draw into memory surfaces, never onto a display.
const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);

// Global because ParentProc is a plain function; the Parent methods read and set the same
// variables.
std::vector<Note> g_notes;
std::map<UINT, LRESULT> g_answers;
std::map<UINT, std::function<LRESULT(NMHDR*)>> g_handlers;
std::function<LRESULT(NMHDR*)> g_customDraw;
std::function<LRESULT(NMHDR*)> g_dispInfo;
// Off by default: custom draw and text requests depend on how often a control paints, and would
// disturb the exact sequences that tests compare.
bool g_recordCustomDraw = false;
bool g_recordDispInfo = false;
std::vector<UINT> g_drawn;
std::vector<HWND> g_contextMenus;

// LVN_ODFINDITEMW counts here as well, so it too is left out of the record by default and goes to
// the OnDispInfo handler when one is set.
bool IsDispInfo(UINT code) {
  return code == LVN_GETDISPINFOW || code == TVN_GETDISPINFOW || code == HDN_GETDISPINFOW || code == LVN_ODFINDITEMW;
}

// Copies what a test may check while the notification is still being handled, since its structures
// and texts need not outlive the call. The sender's window class decides the cast, because a code
// such as NM_RCLICK comes with different structures from different controls. For other classes
// only code and id are filled.
Note Record(const NMHDR* hdr) {
  Note n;
  n.code = hdr->code;
  n.id = hdr->idFrom;
  wchar_t cls[64] = {};
  GetClassNameW(hdr->hwndFrom, cls, 64);
  std::wstring c = cls;
  if (c == WC_HEADERW) {
    auto* nm = reinterpret_cast<const NMHEADERW*>(hdr);
    // These three do not come with an NMHEADERW, so its fields must not be read.
    if (hdr->code != NM_CUSTOMDRAW && hdr->code != NM_RCLICK && hdr->code != HDN_GETDISPINFOW) {
      n.item = nm->iItem;
      n.sub = nm->iButton;
      if (nm->pitem) {
        n.changed = nm->pitem->mask;
        if (nm->pitem->mask & HDI_WIDTH) n.newState = static_cast<UINT>(nm->pitem->cxy);
        // newState serves for the width while tracking and for the position while dragging; with
        // both bits set the position overwrites the width.
        if (nm->pitem->mask & HDI_ORDER) n.newState = static_cast<UINT>(nm->pitem->iOrder);
      }
    }
  } else if (c == WC_LISTVIEWW) {
    switch (hdr->code) {
      case LVN_ITEMCHANGING:
      case LVN_ITEMCHANGED:
      case LVN_INSERTITEM:
      case LVN_DELETEITEM:
      case LVN_DELETEALLITEMS:
      case LVN_COLUMNCLICK:
      case LVN_BEGINDRAG:
      case LVN_BEGINRDRAG: {
        auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
        n.item = nm->iItem;
        n.sub = nm->iSubItem;
        n.newState = nm->uNewState;
        n.oldState = nm->uOldState;
        n.changed = nm->uChanged;
        break;
      }
      case NM_CLICK:
      case NM_DBLCLK:
      case NM_RCLICK:
      case LVN_ITEMACTIVATE: {
        auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(hdr);
        n.item = nm->iItem;
        n.sub = nm->iSubItem;
        break;
      }
      case LVN_BEGINLABELEDITW:
      case LVN_ENDLABELEDITW: {
        auto* nm = reinterpret_cast<const NMLVDISPINFOW*>(hdr);
        n.item = nm->item.iItem;
        // Null and empty text are kept apart: at the end of a label edit null means it was
        // cancelled, while an empty string is a text the user entered.
        n.textNull = nm->item.pszText == nullptr;
        if (nm->item.pszText) n.text = nm->item.pszText;
        break;
      }
      case LVN_ODSTATECHANGED: {
        auto* nm = reinterpret_cast<const NMLVODSTATECHANGE*>(hdr);
        // For a range, item holds the first index and sub the last.
        n.item = nm->iFrom;
        n.sub = nm->iTo;
        n.newState = nm->uNewState;
        n.oldState = nm->uOldState;
        break;
      }
      case LVN_ODCACHEHINT: {
        auto* nm = reinterpret_cast<const NMLVCACHEHINT*>(hdr);
        n.item = nm->iFrom;
        n.sub = nm->iTo;
        break;
      }
      case LVN_GETINFOTIPW: {
        auto* nm = reinterpret_cast<const NMLVGETINFOTIPW*>(hdr);
        n.item = nm->iItem;
        n.sub = nm->iSubItem;
        n.changed = nm->dwFlags;
        break;
      }
      case LVN_KEYDOWN: {
        auto* nm = reinterpret_cast<const NMLVKEYDOWN*>(hdr);
        n.item = nm->wVKey;
        break;
      }
      default:
        break;
    }
  } else if (c == WC_TREEVIEWW) {
    switch (hdr->code) {
      case TVN_SELCHANGINGW:
      case TVN_SELCHANGEDW:
      case TVN_ITEMEXPANDINGW:
      case TVN_ITEMEXPANDEDW:
      case TVN_DELETEITEMW:
      case TVN_BEGINDRAGW:
      case TVN_BEGINRDRAGW: {
        auto* nm = reinterpret_cast<const NMTREEVIEWW*>(hdr);
        n.action = nm->action;
        // The handles are kept for comparing only; after TVN_DELETEITEMW the old one can no longer
        // be used to query the tree.
        n.treeOld = nm->itemOld.hItem;
        n.treeNew = nm->itemNew.hItem;
        break;
      }
      case TVN_BEGINLABELEDITW:
      case TVN_ENDLABELEDITW: {
        auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(hdr);
        n.treeNew = nm->item.hItem;
        n.textNull = nm->item.pszText == nullptr;
        if (nm->item.pszText) n.text = nm->item.pszText;
        break;
      }
      case TVN_KEYDOWN: {
        auto* nm = reinterpret_cast<const NMTVKEYDOWN*>(hdr);
        n.item = nm->wVKey;
        break;
      }
      default:
        break;
    }
  }
  return n;
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      bool custom = hdr->code == NM_CUSTOMDRAW;
      bool disp = IsDispInfo(hdr->code);
      // Recorded before any reply is worked out, so notifications that a handler itself sets off
      // appear after this one.
      if ((!custom || g_recordCustomDraw) && (!disp || g_recordDispInfo)) g_notes.push_back(Record(hdr));
      // Custom draw ends here, so On and Answer have no effect for NM_CUSTOMDRAW.
      if (custom) return g_customDraw ? g_customDraw(hdr) : CDRF_DODEFAULT;
      // Without an OnDispInfo handler these requests go on to On and Answer like other codes.
      if (disp && g_dispInfo) return g_dispInfo(hdr);
      auto h = g_handlers.find(hdr->code);
      // A handler set with On wins over a fixed answer for the same code.
      if (h != g_handlers.end()) return h->second(hdr);
      auto it = g_answers.find(hdr->code);
      return it == g_answers.end() ? 0 : it->second;
    }
    case WM_CONTEXTMENU:
      g_contextMenus.push_back(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Only list views get the fixed row height; other control types keep the value they sent.
      if (mi->CtlType == ODT_LISTVIEW) mi->itemHeight = 30;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      g_drawn.push_back(di->itemID);
      // The fill colour lets a test read from one pixel whether the item was drawn as selected.
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush((di->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_INFOBK));
      return TRUE;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

const wchar_t* ParentClass() {
  // The static makes registration happen once, on first use; later calls reuse the name.
  static const wchar_t* name =
      sonvera::controls::tests::raw::RegisterTestClass(L"SonveraListTestParent", ParentProc);
  return name;
}

using sonvera::controls::tests::raw::ScreenOf;

namespace hl = sonvera::win32::user::headless;

// Each synthetic click is far enough in time from the previous one that
// two clicks never make a double click unless asked for.
DWORD g_clock = 100000;
// Advances the clock and returns the new time. Step 0 stands for the long default: with a
// double-click time of 500 ms the clock moves on by 550.
DWORD NextTime(DWORD step = 0) {
  g_clock += step ? step : GetDoubleClickTime() + 50;
  return g_clock;
}

}  // namespace

std::string CodeName(UINT code) {
  switch (code) {
    case NM_CLICK: return "NM_CLICK";
    case NM_DBLCLK: return "NM_DBLCLK";
    case NM_RCLICK: return "NM_RCLICK";
    case NM_RETURN: return "NM_RETURN";
    case NM_SETFOCUS: return "NM_SETFOCUS";
    case NM_KILLFOCUS: return "NM_KILLFOCUS";
    case NM_CUSTOMDRAW: return "NM_CUSTOMDRAW";
    case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case LVN_INSERTITEM: return "LVN_INSERTITEM";
    case LVN_DELETEITEM: return "LVN_DELETEITEM";
    case LVN_DELETEALLITEMS: return "LVN_DELETEALLITEMS";
    case LVN_COLUMNCLICK: return "LVN_COLUMNCLICK";
    case LVN_BEGINDRAG: return "LVN_BEGINDRAG";
    case LVN_BEGINRDRAG: return "LVN_BEGINRDRAG";
    case LVN_ODCACHEHINT: return "LVN_ODCACHEHINT";
    case LVN_ODSTATECHANGED: return "LVN_ODSTATECHANGED";
    case LVN_ODFINDITEMW: return "LVN_ODFINDITEM";
    case LVN_ITEMACTIVATE: return "LVN_ITEMACTIVATE";
    case LVN_KEYDOWN: return "LVN_KEYDOWN";
    case LVN_GETINFOTIPW: return "LVN_GETINFOTIP";
    case LVN_BEGINLABELEDITW: return "LVN_BEGINLABELEDIT";
    case LVN_ENDLABELEDITW: return "LVN_ENDLABELEDIT";
    case LVN_GETDISPINFOW: return "LVN_GETDISPINFO";
    case HDN_ITEMCHANGINGW: return "HDN_ITEMCHANGING";
    case HDN_ITEMCHANGEDW: return "HDN_ITEMCHANGED";
    case HDN_ITEMCLICKW: return "HDN_ITEMCLICK";
    case HDN_ITEMDBLCLICKW: return "HDN_ITEMDBLCLICK";
    case HDN_DIVIDERDBLCLICKW: return "HDN_DIVIDERDBLCLICK";
    case HDN_BEGINTRACKW: return "HDN_BEGINTRACK";
    case HDN_TRACKW: return "HDN_TRACK";
    case HDN_ENDTRACKW: return "HDN_ENDTRACK";
    case HDN_BEGINDRAG: return "HDN_BEGINDRAG";
    case HDN_ENDDRAG: return "HDN_ENDDRAG";
    case TVN_SELCHANGINGW: return "TVN_SELCHANGING";
    case TVN_SELCHANGEDW: return "TVN_SELCHANGED";
    case TVN_ITEMEXPANDINGW: return "TVN_ITEMEXPANDING";
    case TVN_ITEMEXPANDEDW: return "TVN_ITEMEXPANDED";
    case TVN_DELETEITEMW: return "TVN_DELETEITEM";
    case TVN_GETDISPINFOW: return "TVN_GETDISPINFO";
    case TVN_KEYDOWN: return "TVN_KEYDOWN";
    case TVN_BEGINLABELEDITW: return "TVN_BEGINLABELEDIT";
    case TVN_ENDLABELEDITW: return "TVN_ENDLABELEDIT";
    case TVN_BEGINDRAGW: return "TVN_BEGINDRAG";
    // Notification codes are negative numbers held in a UINT, so the cast prints 0xFFFFFFFE as -2.
    default: return "code " + std::to_string(static_cast<int>(code));
  }
}

std::string Describe(const std::vector<Note>& notes) {
  std::ostringstream s;
  for (const auto& n : notes)
    s << CodeName(n.code) << " item " << n.item << " sub " << n.sub << " new " << n.newState << " old " << n.oldState
      << " action " << n.action << "\n";
  return s.str();
}

Parent::Parent(int width, int height) {
  (void)kHeadless;
  RegisterListViewClasses();
  // Emptied before the window exists, so that nothing an earlier Parent left behind answers or
  // mixes with the new one's messages.
  g_notes.clear();
  g_answers.clear();
  g_handlers.clear();
  g_customDraw = nullptr;
  g_dispInfo = nullptr;
  g_recordCustomDraw = g_recordDispInfo = false;
  g_drawn.clear();
  g_contextMenus.clear();
  hwnd_ = CreateWindowExW(0, ParentClass(), L"Lists", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, width, height,
                          nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(hwnd_);
  Pump();
}

Parent::~Parent() {
  // The window and its children go while the handlers are still set, since controls may notify
  // during destruction. The handlers are dropped afterwards because they can hold references to
  // the test's local variables. The record stays until the next Parent or Clear.
  DestroyWindow(hwnd_);
  Pump();
  g_customDraw = nullptr;
  g_dispInfo = nullptr;
  g_answers.clear();
  g_handlers.clear();
}

// The id comes back as idFrom in the control's notifications and so as id in a Note.
HWND Parent::Add(const wchar_t* cls, DWORD style, int x, int y, int w, int h, int id) {
  HWND c = CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  Pump();
  return c;
}

std::vector<Note> Parent::Notes() const { return g_notes; }
std::vector<UINT> Parent::Codes() const {
  std::vector<UINT> out;
  for (const auto& n : g_notes) out.push_back(n.code);
  return out;
}
std::vector<HWND> Parent::ContextMenus() const { return g_contextMenus; }
// Empties the records only; answers, handlers and the recording switches stay as set, so it can be
// called in the middle of a test.
void Parent::Clear() {
  g_notes.clear();
  g_contextMenus.clear();
  g_drawn.clear();
}
void Parent::RecordCustomDraw(bool on) { g_recordCustomDraw = on; }
void Parent::RecordDispInfo(bool on) { g_recordDispInfo = on; }
void Parent::Answer(UINT code, LRESULT result) { g_answers[code] = result; }
void Parent::On(UINT code, std::function<LRESULT(NMHDR*)> f) { g_handlers[code] = std::move(f); }
void Parent::OnCustomDraw(std::function<LRESULT(NMHDR*)> f) { g_customDraw = std::move(f); }
void Parent::OnDispInfo(std::function<LRESULT(NMHDR*)> f) { g_dispInfo = std::move(f); }
std::vector<UINT> Parent::DrawnItems() const { return g_drawn; }

// Moves to the point before pressing there. The default time step keeps the press from pairing
// with an earlier one as a double click.
void Down(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  DWORD t = NextTime();
  hl::MouseMove(p.x, p.y, t);
  hl::MouseButton(VK_LBUTTON, true, p.x, p.y, t);
  Pump();
}
void Move(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  hl::MouseMove(p.x, p.y, NextTime(10));
  Pump();
}
// Moves to the release point first, so an Up away from the last Move acts as one more drag step.
// The release comes 15 ms after the previous clocked event.
void Up(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  hl::MouseMove(p.x, p.y, NextTime(5));
  hl::MouseButton(VK_LBUTTON, false, p.x, p.y, NextTime(10));
  Pump();
}
void Click(HWND hwnd, int x, int y) {
  Down(hwnd, x, y);
  Up(hwnd, x, y);
}
void RightClick(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  DWORD t = NextTime();
  hl::MouseMove(p.x, p.y, t);
  hl::MouseButton(VK_RBUTTON, true, p.x, p.y, t);
  Pump();
  hl::MouseButton(VK_RBUTTON, false, p.x, p.y, NextTime(10));
  Pump();
}
// Presses at t and again at t + 60 on the same point, close enough to pair as a double click, and
// pumps once after the last release.
void DoubleClick(HWND hwnd, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  DWORD t = NextTime();
  hl::MouseMove(p.x, p.y, t);
  hl::MouseButton(VK_LBUTTON, true, p.x, p.y, t);
  hl::MouseButton(VK_LBUTTON, false, p.x, p.y, t + 10);
  hl::MouseButton(VK_LBUTTON, true, p.x, p.y, t + 60);
  hl::MouseButton(VK_LBUTTON, false, p.x, p.y, t + 70);
  // The times above were added by hand, so the clock is brought up to the last one; otherwise the
  // next event could be timed before it.
  g_clock = t + 70;
  Pump();
}
void Wheel(HWND hwnd, int delta, int x, int y) {
  POINT p = ScreenOf(hwnd, x, y);
  // The pointer is put over the window first, so the wheel turns at that place.
  hl::MouseMove(p.x, p.y);
  hl::Wheel(delta, p.x, p.y);
  Pump();
}

int AddColumn(HWND list, int index, const wchar_t* text, int width, int fmt) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  // The structure wants a writable pointer, but inserting only reads the text.
  c.pszText = const_cast<LPWSTR>(text);
  c.cx = width;
  c.fmt = fmt;
  return static_cast<int>(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c)));
}

int AddItem(HWND list, int index, const wchar_t* text, LPARAM param) {
  LVITEMW it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  it.iItem = index;
  it.pszText = const_cast<LPWSTR>(text);
  it.lParam = param;
  // Gives the index the item really got, which can differ from the one asked for in a sorted list,
  // or -1 on failure.
  return ListView_InsertItem(list, &it);
}

void SetSubItem(HWND list, int item, int sub, const wchar_t* text) {
  LVITEMW it{};
  it.iSubItem = sub;
  // The item index travels in wParam, so only the sub-item and the text are set; sub 0 is the
  // item's own label.
  it.pszText = const_cast<LPWSTR>(text);
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
}

void CopyOutForTest(const std::wstring& text, LPWSTR buffer, int cch) {
  if (!buffer || cch <= 0) return;
  // Leaves room for the terminator: with cch 5, "From parent" is cut to "From".
  size_t n = std::min(text.size(), static_cast<size_t>(cch - 1));
  text.copy(buffer, n);
  buffer[n] = 0;
}

std::wstring ItemText(HWND list, int item, int sub) {
  // Holds 259 characters and a terminator, so longer text comes back cut. The zeros make the
  // result an empty string if the control writes nothing.
  wchar_t buf[260] = {};
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = 260;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
  return buf;
}

std::vector<int> Selected(HWND list) {
  std::vector<int> out;
  // -1 starts before the first item and each search begins after the index given, so the result is
  // in ascending order; -1 as a result ends the loop, at once if nothing is selected.
  for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0; i = ListView_GetNextItem(list, i, LVNI_SELECTED))
    out.push_back(i);
  return out;
}

// Builds one 16 by 16 image per colour, with the image index equal to the colour's place in the
// list. The caller owns the result and destroys it.
HIMAGELIST SolidImages(std::initializer_list<COLORREF> colors) {
  HIMAGELIST iml = ImageList_Create(16, 16, ILC_COLOR32, static_cast<int>(colors.size()), 1);
  HDC screen = GetDC(nullptr);
  for (COLORREF c : colors) {
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, 16, 16};
    HBRUSH b = CreateSolidBrush(c);
    FillRect(mem, &r, b);
    DeleteObject(b);
    // The bitmap has to leave the device context before ImageList_Add can use it.
    SelectObject(mem, old);
    DeleteDC(mem);
    ImageList_Add(iml, bmp, nullptr);
    // ImageList_Add has copied the pixels, so the bitmap is no longer needed.
    DeleteObject(bmp);
  }
  ReleaseDC(nullptr, screen);
  return iml;
}

HTREEITEM AddNode(HWND tree, HTREEITEM parent, const wchar_t* text, HTREEITEM after, LPARAM param) {
  TVINSERTSTRUCTW is{};
  // A null parent or TVI_ROOT makes a top-level item.
  is.hParent = parent;
  is.hInsertAfter = after;
  is.item.mask = TVIF_TEXT | TVIF_PARAM;
  is.item.pszText = const_cast<LPWSTR>(text);
  is.item.lParam = param;
  return TreeView_InsertItem(tree, &is);
}

std::wstring NodeText(HWND tree, HTREEITEM item) {
  wchar_t buf[260] = {};
  TVITEMW it{};
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf;
  it.cchTextMax = 260;
  // Tells an item the tree does not return from one whose text is empty.
  if (!TreeView_GetItem(tree, &it)) return L"<none>";
  return buf;
}

}  // namespace sonvera::listview::tests

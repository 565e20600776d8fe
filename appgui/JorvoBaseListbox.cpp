/*
 * Runs a list control around a separate view object: the control manages items, sorting, selection
 * notices and stored settings, while the view keeps rows, columns and colours. Cell drawing,
 * clicks, hovers and timers go first to the controllers chained for a column kind, then to the
 * list's own handling if none takes them. Player items are reference counted, so one queued for a
 * repaint outlives its row. Every list enters itself in a process-wide table on construction and
 * leaves it on destruction; file renames reach the existing lists through that table. Item
 * operations need an attached view and return early without one.
 */
#include "appgui/JorvoBaseListbox.h"

#include <iterator>
#include <algorithm>
#include <clocale>
#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "appgui/JorvoDropContainer.h"
#include "appgui/KavrelInfoColumnButton.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/JorvoPath.h"
#include "appgui/ListColumnTable.h"
#include "appgui/ListItemAsyncWork.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RatingColumnControl.h"
#include "config/CRMCounter.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvString;

namespace {

constexpr UINT kListChangedMessage = WM_USER + 352;  // 1376
constexpr int kTextAreaHeight = 17;

enum : UINT { eStrStatusSelection = 59695, eStrStatusFiles = 10308, eStrStatusFolders = 59703 };

const sonvera::win32::StringResource kListStrings[] = {
    {eStrStatusSelection, L"%s / %s in %d / %d Datei(en)"},
    {eStrStatusFiles, L"%s in %u Datei(en)"},
    {eStrStatusFolders, L"  -  %d Ordner"},
};

// Registers the built-in texts on the first call, then loads one and rewrites %s as %ls. Printf
// below uses vswprintf, where a standard %s expects a narrow string, so "%s in %u Datei(en)" has
// to become "%ls in %u Datei(en)" before wide text is passed to it.
OvString LoadListString(UINT id) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kListStrings), std::size(kListStrings));
  }
  OvString text;
  text.LoadStringW(id);
  // Windows formats: "%s" is the wide text there.
  OvString out;
  for (const wchar_t* p = text; *p != 0; ++p) {
    if (p[0] == L'%' && p[1] == L's') {
      out += L"%ls";
      ++p;
      continue;
    }
    const wchar_t c[2] = {*p, 0};
    out += c;
  }
  return out;
}

OvString Printf(const wchar_t* format, ...) {
  wchar_t buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = vswprintf(buffer, 1024, format, args);
  va_end(args);
  // vswprintf returns a negative number when the text does not fit into 1024 characters with its
  // terminator. The last slot is then closed by hand, so that OvString finds an end inside the
  // buffer.
  if (n < 0) buffer[1023] = 0;
  return OvString(buffer);
}

int Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Null counts as an empty text, and the result is cut down to -1, 0 or 1, so callers can negate it
// or return it as it is.
int CompareNoCase(const wchar_t* a, const wchar_t* b) { return Sign(_wcsicmp(a ? a : L"", b ? b : L"")); }

// The table holds plain pointers without a reference. The constructor adds a list and the
// destructor takes it out, which keeps every entry valid between those two points.
std::vector<CJorvoBaseListbox*>& LiveList() {
  static std::vector<CJorvoBaseListbox*> list;
  return list;
}

// A list may go away while it handles a notice: walk a copy and skip lists
// that left meanwhile.
template <typename Call>
void ForEachLiveList(Call call) {
  // A list created during the walk is not in this copy and gets no call for the current notice.
  const std::vector<CJorvoBaseListbox*> lists = LiveList();
  for (CJorvoBaseListbox* list : lists) {
    const auto& live = LiveList();
    if (std::find(live.begin(), live.end(), list) != live.end()) call(list);
  }
}

COLORREF g_mainListBackground = static_cast<COLORREF>(-1);

// View mode -> view type (modes above 6 set none).
constexpr int kViewTypeOfMode[7] = {1, 3, 4, 4, 6, 2, 5};

// Gives null for a null item as well as for an item of another class, so callers can pass the
// result of a hit test on empty space straight in.
CMVJorvoItem* AsPlayerItem(COV_OVTLCViewItem* item) { return dynamic_cast<CMVJorvoItem*>(item); }

}  // namespace

// ---- column controllers ----

ILBColumnController::~ILBColumnController() { SetNext(nullptr); }

LONG ILBColumnController::AddRef() { return ++m_nRefCount; }

// After a return of 0 the object is gone. Its destructor drops the link to the next controller, so
// releasing the last reference to a head can take the rest of the chain with it.
LONG ILBColumnController::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

// The new controller gets its reference before the old one loses its own. If the new one was held
// only by the old one, as when a link is taken out of the middle, the reverse order would destroy
// it before it is linked.
void ILBColumnController::SetNext(ILBColumnController* next) {
  if (next == m_pNext) return;
  if (next != nullptr) next->AddRef();
  ILBColumnController* previous = m_pNext;
  m_pNext = next;
  if (previous != nullptr) previous->Release();
}

// The base version of each handler just asks the next controller. True means that somebody down
// the chain took the event; false from the end of the chain tells the list to do its own handling.
// An override that does not want the event has to call this version, or the controllers behind it
// never see it.
bool ILBColumnController::DrawCell(HDC dc, const RECT& cell, CMVJorvoItem* item, CJorvoBaseListbox* list) {
  return m_pNext != nullptr && m_pNext->DrawCell(dc, cell, item, list);
}

bool ILBColumnController::OnCellClick(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) {
  return m_pNext != nullptr && m_pNext->OnCellClick(point, item, cell, list);
}

bool ILBColumnController::OnCellHover(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list) {
  return m_pNext != nullptr && m_pNext->OnCellHover(point, item, cell, list);
}

bool ILBColumnController::OnTimer(UINT_PTR id, CJorvoBaseListbox* list) {
  return m_pNext != nullptr && m_pNext->OnTimer(id, list);
}

bool ILBColumnController::GetCellToolTip(POINT point, CMVJorvoItem* item, const RECT& cell, CJorvoBaseListbox* list,
                                         OvString& text) {
  return m_pNext != nullptr && m_pNext->GetCellToolTip(point, item, cell, list, text);
}

// Unlike the handlers above, this has no result that could stop it: it is passed on to the whole
// chain.
void ILBColumnController::OnListReady(CJorvoBaseListbox* list) {
  if (m_pNext != nullptr) m_pNext->OnListReady(list);
}

// ---- construction ----

std::function<DWORD(const wchar_t*)>& CJorvoBaseListbox::VolumeIdOfPath() {
  static std::function<DWORD(const wchar_t*)> query;
  return query;
}

std::function<void(CJorvoBaseListbox*)>& CJorvoBaseListbox::ControllerRegistrar() {
  static std::function<void(CJorvoBaseListbox*)> registrar;
  return registrar;
}

std::function<OvString(ULONGLONG)>& CJorvoBaseListbox::ByteSizeFormatter() {
  static std::function<OvString(ULONGLONG)> formatter;
  return formatter;
}

const std::vector<CJorvoBaseListbox*>& CJorvoBaseListbox::GetLiveListboxes() { return LiveList(); }

OvCRM::OvIntegerMap& CJorvoBaseListbox::SortStatistics() {
  static OvCRM::OvIntegerMap map(CRM::GUI, L"Sorting", L"Baselistbox Sorting", CRM::eVersion0, true);
  return map;
}

// Without a configuration manager the previous colour stays. With one, a missing entry gives -1,
// the same value the colour starts with; a null or empty section name reads from "Main".
void CJorvoBaseListbox::LoadMainListBackground(const wchar_t* section) {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile user = manager->OpenUserProgramIni();
  g_mainListBackground = static_cast<COLORREF>(
      user.GetInt(section != nullptr && section[0] != 0 ? section : L"Main", L"MainScreenListboxBg", -1));
}

COLORREF CJorvoBaseListbox::GetMainListBackground() { return g_mainListBackground; }

void CJorvoBaseListbox::ClearItemElements() {
  if (m_pView == nullptr) return;
  // The view forgets every item's element as it empties itself.
  m_pHotItem = m_pHoverItem = nullptr;
  m_pEditableHoverItem = nullptr;
  COvBaseListbox_Jorvo::DetachAllItems();
}

// Repaints at once for flag 0 and ignores other flags; the result is 0 either way. The delayed
// path is QueueDeferredRepaint.
int CJorvoBaseListbox::OnDeferredRepaintRequest(int flag, COV_OVTLCViewItem* item) {
  if (flag == 0 && item != nullptr) InvalidateItem(item);
  return 0;
}

CJorvoBaseListbox::CJorvoBaseListbox() : m_pInfoColumnButton(std::make_unique<CKavrelInfoColumnButton>()) {
  m_sortColumn = eColName;
  LiveList().push_back(this);
  SetColumnController(eColRating, new CRatingColumnControl(17), true);
  // The registrar runs after the rating controller is in place, so a controller it adds in front
  // for the rating column is asked before the built-in one. No view has been attached by this
  // class at this point.
  if (auto& registrar = ControllerRegistrar()) registrar(this);
  // The collation locale is a setting of the process, not of this list; each new list sets it
  // again to the user's environment.
  std::setlocale(LC_COLLATE, "");
  m_bigIconWidth = m_bigIconHeight = 100;
}

CJorvoBaseListbox::~CJorvoBaseListbox() {
  // Items go first, while the controllers and the asynchronous work still exist. The list then
  // leaves the live table, so a broadcast that is under way skips it.
  DeleteAllItems();
  auto& live = LiveList();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  SetAsyncWork(nullptr);
  for (auto& [kind, controller] : m_controllers) controller->Release();
  m_controllers.clear();
  // Each queue entry holds a reference of its own, taken in QueueDeferredRepaint. Entries that
  // never reached a timer tick are given back here.
  for (CMVJorvoItem* item : m_deferred) item->Release();
  m_deferred.clear();
}

OvString CJorvoBaseListbox::GetSkinSettingsFile() { return GetSkinSubPath(L"Surface.ini"); }

int CJorvoBaseListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  // This window stays hidden at 1 by 1 pixel; the visible part is the view. It is still needed,
  // because the list's timers are set on its handle. The result is -1 if it cannot be created, 0
  // on success, and otherwise the view's own error code.
  if (GetSafeHwnd() == nullptr && parent != nullptr) {
    if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD, 0, 0, 1, 1, parent->GetSafeHwnd(),
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
      return -1;
  }
  auto* view = new CJorvoOVTLCView;
  CString widths;
  // The name column gets the width of the list less 20 pixels: a list from 0 to 300 gives "1,280".
  widths.Format(L"1,%i", (right - left) - 20);
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  const int result = view->Create(parent, left, top, right, bottom, nullptr, nullptr);
  // The new view replaces the old one whether or not its creation worked, so the failure return
  // below has nothing to delete. m_pJorvoView stays null until creation has succeeded.
  delete m_pOwnView;
  m_pOwnView = view;
  m_pJorvoView = nullptr;
  if (result != 0) return result;
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  m_pJorvoView = view;
  Attach(view, id, parent);
  view->SetHasFocus(1);
  return 0;
}

BOOL CJorvoBaseListbox::Attach(COV_OVTLCView* view, int id, CWnd* parent) {
  const BOOL result = COvBaseListbox_Jorvo::Attach(view, id, parent);
  // For a view of another class this is null, and the steps that go through GetJorvoView are
  // skipped.
  m_pJorvoView = dynamic_cast<CJorvoOVTLCView*>(view);
  // A sort column chosen before there was a view is applied again here. The second argument is 1
  // for descending and 2 for ascending order.
  SetSortColumnById(m_sortColumn, m_sortDescending ? 1 : 2, 0);
  return result;
}

CJorvoOVTLCView* CJorvoBaseListbox::GetJorvoView() const { return dynamic_cast<CJorvoOVTLCView*>(m_pView); }

LONG CJorvoBaseListbox::AddRef() { return ++m_nRefCount; }

LONG CJorvoBaseListbox::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) {
    // The window is destroyed while the object is still whole, so that OnDestroy of this class can
    // stop the timers and detach the work. During the destructor that call would no longer reach
    // it through a derived class.
    if (GetSafeHwnd() != nullptr) DestroyWindow();
    delete this;
  }
  return count;
}

// ---- column controllers ----

bool CJorvoBaseListbox::SetColumnController(UINT kind, ILBColumnController* controller, bool inFront) {
  if (controller == nullptr) return false;
  // One reference belongs to whoever points at the controller: the map for a head, the previous
  // link for the others. The branches below move references around to keep that true.
  controller->AddRef();
  auto found = m_controllers.find(kind);
  if (found == m_controllers.end()) {
    m_controllers[kind] = controller;
    return true;
  }
  // With A, B in the chain, adding X in front gives X, A, B, and X is asked first. Adding it
  // behind gives A, B, X, and X sees just what A and B leave over.
  if (inFront) {
    // This replaces whatever next link the controller had before. The old head must be linked
    // before the map gives up its reference, or it could be destroyed in between.
    controller->SetNext(found->second);
    found->second->Release();  // the new controller holds it now
    found->second = controller;
    return true;
  }
  ILBColumnController* last = found->second;
  while (last->GetNext() != nullptr) last = last->GetNext();
  last->SetNext(controller);
  controller->Release();  // the chain holds it now
  return true;
}

// Hands out the head of the chain with an extra reference, which the caller has to release. On
// false nothing is written to the output.
bool CJorvoBaseListbox::GetColumnController(UINT kind, ILBColumnController** out) {
  auto found = m_controllers.find(kind);
  if (found == m_controllers.end() || out == nullptr) return false;
  *out = found->second;
  (*out)->AddRef();
  return true;
}

// Takes out one link per call. From A, B, C the head goes when "first" is set, leaving B, C;
// otherwise the tail goes, leaving A, B. A chain of one loses its head in both cases, and the map
// entry goes with it.
void CJorvoBaseListbox::RemoveColumnController(UINT kind, bool first) {
  auto found = m_controllers.find(kind);
  if (found == m_controllers.end()) return;
  ILBColumnController* head = found->second;
  if (!first && head->GetNext() != nullptr) {
    ILBColumnController* beforeLast = head;
    while (beforeLast->GetNext()->GetNext() != nullptr) beforeLast = beforeLast->GetNext();
    beforeLast->SetNext(nullptr);
    return;
  }
  ILBColumnController* next = head->GetNext();
  if (next != nullptr) {
    // The next controller may be held by the head alone, so the map takes its own reference before
    // the head is released below.
    next->AddRef();
    found->second = next;
  } else {
    m_controllers.erase(found);
  }
  head->Release();
}

bool CJorvoBaseListbox::DrawCellByController(HDC dc, const RECT& rect, int kind, COV_OVTLCViewItem* item,
                                             UINT flags) {
  auto found = m_controllers.find(static_cast<UINT>(kind));
  // A controller that returns true has drawn the whole cell. It is handed null when the item is
  // not a player item, so DrawCell has to cope with that.
  if (found != m_controllers.end() && found->second->DrawCell(dc, rect, AsPlayerItem(item), this)) return true;
  // For the type column, OnCellDrawn gets a chance to add to the cell, but just after the base
  // class has really drawn it.
  if (kind == eColType) {
    if (COvBaseListbox_Jorvo::DrawColumn(dc, rect, kind, item, flags)) {
      OnCellDrawn(dc, rect, kind, item);
      return true;
    }
    return false;
  }
  return COvBaseListbox_Jorvo::DrawColumn(dc, rect, kind, item, flags) != FALSE;
}

BOOL CJorvoBaseListbox::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) {
  return DrawCellByController(dc, rect, column, item, flags) ? TRUE : FALSE;
}

// The column comes from the x position and the row from the item. Without an item the row is a
// single pixel high: a point at (50, 30) over a column from 40 to 90 gives the cell 40, 30, 90,
// 31. The outputs are written only on success, and each may be null.
bool CJorvoBaseListbox::HitTestCell(POINT point, COV_OVTLCViewItem* item, int* kind, RECT* cell) {
  RECT column{};
  int hitKind = -1;
  if (!HitTestColumn(point.x, &hitKind, &column)) return false;
  RECT row{column.left, point.y, column.right, point.y + 1};
  if (item != nullptr) GetItemRectInView(item, &row);
  if (kind != nullptr) *kind = hitKind;
  if (cell != nullptr) *cell = RECT{column.left, row.top, column.right, row.bottom};
  return true;
}

bool CJorvoBaseListbox::GetItemRectInView(COV_OVTLCViewItem* item, RECT* rect) {
  // The view's item rectangles are already the control's own client
  // coordinates (the items' area is kept relative to the control), wherever
  // the control stands in its parent.
  return m_pView != nullptr && rect != nullptr && m_pView->GetItemRect(item, rect);
}

void CJorvoBaseListbox::OnCellClick(POINT point, COV_OVTLCViewItem* item) {
  // Stored even when a controller takes the click afterwards.
  m_lastClick = point;
  int kind = -1;
  RECT cell{};
  if (HitTestCell(point, item, &kind, &cell)) {
    auto found = m_controllers.find(static_cast<UINT>(kind));
    // A click that a controller takes neither changes the selection nor activates the list as
    // playlist.
    if (found != m_controllers.end() && found->second->OnCellClick(point, AsPlayerItem(item), cell, this)) return;
  }
  COvBaseListbox_Jorvo::OnLeftButtonDown(point, item);
  ActivateAsPlaylist();
  // A click into empty space may clear the selection in the base class. The current item is
  // selected again, so the list does not end up with a current but unselected item.
  if (item == nullptr && m_pView != nullptr) {
    COV_OVTLCViewItem* caret = m_pView->GetCurrentItem();
    if (caret != nullptr && !m_pView->IsItemSelected(caret)) SelectItem(caret, true, true);
  }
}

void CJorvoBaseListbox::OnCellHover(POINT point, COV_OVTLCViewItem* item) {
  int kind = -1;
  RECT cell{};
  if (HitTestCell(point, item, &kind, &cell)) {
    auto found = m_controllers.find(static_cast<UINT>(kind));
    if (found != m_controllers.end() && found->second->OnCellHover(point, AsPlayerItem(item), cell, this)) return;
  }
  // The editable cell is forgotten as soon as the mouse is over another item or none. A controller
  // that took the hover has returned above, so it can keep that state itself.
  if (item != m_pEditableHoverItem) {
    m_pEditableHoverItem = nullptr;
    m_editableHoverKind = -1;
  }
}

void CJorvoBaseListbox::OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) { OnCellClick(point, item); }

// ---- timers ----

void CJorvoBaseListbox::KillListTimer(UINT_PTR& timer, UINT_PTR id) {
  if (timer != 0 && GetSafeHwnd() != nullptr) ::KillTimer(GetSafeHwnd(), id);
  // Cleared even without a window, since 0 is what QueueDeferredRepaint reads as "no timer
  // running".
  timer = 0;
}

// A running timer is stopped and started anew, so several changes in quick succession lead to one
// notice, sent after the last of them.
void CJorvoBaseListbox::StartSelectionNotifyTimer(UINT delay) {
  KillListTimer(m_selectionTimer, eTimerSelectionNotify);
  if (GetSafeHwnd() != nullptr) m_selectionTimer = ::SetTimer(GetSafeHwnd(), eTimerSelectionNotify, delay, nullptr);
}

void CJorvoBaseListbox::QueueDeferredRepaint(CMVJorvoItem* item) {
  if (item == nullptr) return;
  // The item may be deleted from the list before the timer fires; this reference keeps the object
  // alive until DrainDeferredRepaints releases it. An item queued twice holds two references and
  // is released twice.
  item->AddRef();
  m_deferred.push_back(item);
  // A running timer is left alone. Further items therefore join the same 50 ms wait and cannot
  // push the repaint back again and again.
  if (m_repaintTimer == 0 && GetSafeHwnd() != nullptr)
    m_repaintTimer = ::SetTimer(GetSafeHwnd(), eTimerDeferredRepaint, 50, nullptr);
}

void CJorvoBaseListbox::DrainDeferredRepaints() {
  while (!m_deferred.empty()) {
    CMVJorvoItem* item = m_deferred.back();
    // The entry leaves the queue before the item is touched, so the queue stays consistent if the
    // repaint request queues something new; the loop then handles that as well.
    m_deferred.pop_back();
    InvalidateItem(item);
    item->Release();
  }
}

void CJorvoBaseListbox::OnTimer(UINT_PTR id) {
  // Controllers see each timer before the list does, including the list's own. One that returned
  // true for a foreign id would suppress selection notices or repaints, so it should claim just
  // the ids it has set.
  for (auto& [kind, controller] : m_controllers)
    if (controller->OnTimer(id, this)) return;
  if (id == eTimerCoverTip) {
    OnCoverTipTimer();
    return;
  }
  if (id == eTimerSelectionNotify) {
    // Stopping the timer first makes it fire once per start. The notice carries the list's id in
    // the low word and code 1 in the high word, with the view's window as sender.
    KillListTimer(m_selectionTimer, eTimerSelectionNotify);
    if (CWnd* notify = GetNotifyWindow())
      notify->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), 1),
                          reinterpret_cast<LPARAM>(GetViewHwnd()));
    return;
  }
  if (id == eTimerDeferredRepaint) {
    // The timer is cleared before the queue is emptied, so an item queued during the repaint
    // starts a timer of its own.
    KillListTimer(m_repaintTimer, eTimerDeferredRepaint);
    DrainDeferredRepaints();
    return;
  }
  COvBaseListbox_Jorvo::OnTimer(id);
}

void CJorvoBaseListbox::OnDestroy() {
  KillListTimer(m_selectionTimer, eTimerSelectionNotify);
  KillListTimer(m_repaintTimer, eTimerDeferredRepaint);
  StopCoverTip();
  // The work is detached but the reference stays until the destructor calls SetAsyncWork(nullptr),
  // which detaches again. Detach therefore has to stand a second call on the same object.
  if (m_pAsyncWork != nullptr) m_pAsyncWork->Detach();
  COvBaseListbox_Jorvo::OnDestroy();
}

void CJorvoBaseListbox::PostListChanged() {
  if (CWnd* notify = GetNotifyWindow()) notify->PostMessage(kListChangedMessage, static_cast<WPARAM>(m_id), 0);
}

void CJorvoBaseListbox::SetAsyncWork(CMVListboxAsyncWork* work) {
  if (work == m_pAsyncWork) return;
  // The new work is referenced and stored before the old one is detached, so code that runs during
  // Detach already finds the new work in the member.
  if (work != nullptr) work->AddRef();
  CMVListboxAsyncWork* previous = m_pAsyncWork;
  m_pAsyncWork = work;
  if (previous != nullptr) {
    previous->Detach();
    previous->Release();
  }
}

int CJorvoBaseListbox::KickAsyncWork() { return m_pAsyncWork != nullptr ? m_pAsyncWork->Kick() : 0; }

void CJorvoBaseListbox::StartDeferredWork() {
  m_pendingWork = false;
  KickAsyncWork();
}

void CJorvoBaseListbox::OnIdle() {
  // The flag is set by IsViewVisible and ExcludeFromClip when they find the view hidden; the work
  // postponed then is started at the next idle call.
  if (m_pendingWork) {
    m_pendingWork = false;
    StartDeferredWork();
  }
  // This runs on every idle call, not just after the list was filled, so OnListReady has to be
  // cheap and bear repetition.
  for (auto& [kind, controller] : m_controllers) controller->OnListReady(this);
}

// This query has a side effect: a hidden view marks the work as pending for OnIdle. A missing view
// counts as hidden.
bool CJorvoBaseListbox::IsViewVisible() {
  HWND view = GetViewHwnd();
  const bool visible = view != nullptr && ::IsWindowVisible(view);
  if (!visible) m_pendingWork = true;
  return visible;
}

void CJorvoBaseListbox::ExcludeFromClip(CDC* dc, CWnd* parentWindow) {
  HWND view = GetViewHwnd();
  if (view == nullptr || !::IsWindowVisible(view)) {
    m_pendingWork = true;
    return;
  }
  ExcludeWindowFromClip(CWnd::FromHandle(view), dc, parentWindow);
}

// ---- items and lookup ----

void CJorvoBaseListbox::DeleteItemTree(COV_OVTLCViewItem* item) {
  // Children go before their parent. The next sibling is fetched first, because it can no longer
  // be asked for once the child is deleted.
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr;) {
    COV_OVTLCViewItem* next = GetNextSiblingItem(child);
    DeleteItemTree(child);
    child = next;
  }
  // Nothing of the list may keep pointing at the item. A player item stays
  // in the drag's container, which holds it until the drag is over.
  CMVJorvoItem* player = AsPlayerItem(item);
  if (m_pDrop != nullptr && (player == nullptr || dynamic_cast<CJorvoDropContainer*>(m_pDrop) == nullptr))
    m_pDrop->RemoveItem(item);
  if (m_pHotItem == item) m_pHotItem = nullptr;
  if (m_pHoverItem == item) m_pHoverItem = nullptr;
  if (item == m_pEditableHoverItem) m_pEditableHoverItem = nullptr;
  if (CJorvoOVTLCView* view = GetJorvoView()) view->ForgetItem(item);
  if (m_pView != nullptr) m_pView->DeleteItem(item, false, true);
  // A player item loses just the list's reference and may live on in the repaint queue or a drag.
  // Other items are not counted and are deleted directly, so nothing may hold them beyond this
  // point.
  if (player != nullptr)
    player->Release();
  else
    delete item;
}

// With unlinkOnly the base class removes the row alone; otherwise the item goes together with
// everything below it. FALSE is returned for an item that has no element in a view, which includes
// one that was never inserted.
BOOL CJorvoBaseListbox::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  if (item == nullptr || item->m_hElement == nullptr || m_pView == nullptr) return FALSE;
  if (unlinkOnly) return COvBaseListbox_Jorvo::DeleteItem(item, true);
  DeleteItemTree(item);
  m_pView->InvalidateItem(nullptr);
  return TRUE;
}

BOOL CJorvoBaseListbox::DeleteItemAndObject(COV_OVTLCViewItem* item) { return DeleteItem(item, false); }

// An existing container stays in use, and the new drag record is then ignored.
void CJorvoBaseListbox::CreateDropContainer(TLCDRAGINFO* record) {
  if (m_pDrop != nullptr) return;
  m_pDrop = new CJorvoDropContainer(record, this);
}

BOOL CJorvoBaseListbox::DeleteChildren(COV_OVTLCViewItem* item) {
  // Null is refused here instead of standing for the root level; DeleteAllItems empties the whole
  // list.
  if (item == nullptr || m_pView == nullptr) return FALSE;
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr;) {
    COV_OVTLCViewItem* next = GetNextSiblingItem(child);
    DeleteItemTree(child);
    child = next;
  }
  m_pView->InvalidateItem(nullptr);
  return TRUE;
}

BOOL CJorvoBaseListbox::DeleteAllItems() {
  if (m_pView == nullptr || m_pView->GetControl() == nullptr) return FALSE;
  // The drop container is let go before the items, and redrawing is off during the loop, so the
  // view is repainted once at the end and not for every row.
  ReleaseDropContainer();
  m_pView->SetRedraw(false);
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr;) {
    COV_OVTLCViewItem* next = GetNextSiblingItem(item);
    DeleteItemTree(item);
    item = next;
  }
  m_pView->SetRedraw(true);
  m_pView->InvalidateItem(nullptr);
  return TRUE;
}

// First half of a mark-and-remove refresh: player items at every depth are marked, and those still
// not present when RemoveMissingIn runs are deleted. Other items are never marked, but the walk
// still goes into their children.
void CJorvoBaseListbox::MarkAllMissing(COV_OVTLCViewItem* parent) {
  for (COV_OVTLCViewItem* item = GetChildItem(parent); item != nullptr; item = GetNextSiblingItem(item)) {
    if (CMVJorvoItem* player = AsPlayerItem(item)) player->MarkMissing();
    MarkAllMissing(item);
  }
}

// Returns true if a deleted item was selected, at any depth. Children are handled before their
// parent, and deleting a parent takes along whatever is left below it.
bool CJorvoBaseListbox::RemoveMissingIn(COV_OVTLCViewItem* parent) {
  bool removedSelected = false;
  for (COV_OVTLCViewItem* item = GetChildItem(parent); item != nullptr;) {
    COV_OVTLCViewItem* next = GetNextSiblingItem(item);
    if (RemoveMissingIn(item)) removedSelected = true;
    CMVJorvoItem* player = AsPlayerItem(item);
    if (player != nullptr && !player->IsPresent()) {
      const bool selected = m_pView->IsItemSelected(item);
      const bool current = m_pView->GetCurrentItem() == item;
      // Looked up before the deletion, while the item still has neighbours. With A, B, C and B
      // current, if B and C are both missing, B passes the selection to C, and C, being last,
      // passes it back to A.
      COV_OVTLCViewItem* successor = current ? (next != nullptr ? next : GetPrevSiblingItem(item)) : nullptr;
      DeleteItemTree(item);
      if (successor != nullptr) {
        SelectItem(successor, true, false);
        SetCurrentItem(successor);
      }
      if (selected) removedSelected = true;
    }
    item = next;
  }
  return removedSelected;
}

void CJorvoBaseListbox::RemoveMissingItems(COV_OVTLCViewItem* parent) {
  if (m_pView == nullptr) return;
  // The flag is set here but never cleared, so several removals can add up.
  // RemoveMissingItemsAndNotify clears it before it starts.
  if (RemoveMissingIn(parent)) m_removalDone = true;
  m_pView->InvalidateItem(nullptr);
}

void CJorvoBaseListbox::RemoveMissingItemsAndNotify() {
  m_removalDone = false;
  RemoveMissingItems(nullptr);
  // Despite the name of the flag, removing unselected items does not count: no notice is posted if
  // the selection was not affected.
  if (!m_removalDone) return;
  if (CWnd* notify = GetNotifyWindow())
    notify->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), 1), reinterpret_cast<LPARAM>(GetViewHwnd()));
  if (GetViewMode() == eModeFilmStrip && m_pView != nullptr)
    EnsureItemVisible(m_pView->GetCurrentItem());
}

CMVJorvoItem* CJorvoBaseListbox::FindInTree(COV_OVTLCViewItem* start,
                                            const std::function<bool(CMVJorvoItem*)>& match) {
  if (m_pView == nullptr) return nullptr;
  // Depth-first from `start` (the first root item for null) through the
  // rest of the tree.
  COV_OVTLCViewItem* item = start != nullptr ? start : GetChildItem(nullptr);
  // The start item itself is tested too. To look for a further match, pass the item that follows
  // the last hit; items before the start are not visited.
  for (; item != nullptr; item = m_pView->GetNextItem(item)) {
    CMVJorvoItem* player = AsPlayerItem(item);
    if (player != nullptr && match(player)) return player;
  }
  return nullptr;
}

// A record on another volume is passed over before the paths are compared. Drive roots and records
// of drive type 4 are exempt and are matched by path alone.
CMVJorvoItem* CJorvoBaseListbox::FindItemInTree(const wchar_t* key, DWORD volumeId, COV_OVTLCViewItem* start) {
  if (key == nullptr || key[0] == 0) return nullptr;
  return FindInTree(start, [&](CMVJorvoItem* item) {
    CFileInfo* r = item->GetFileInfo();
    if (r == nullptr) return false;
    // The volume of a path is its drive's serial (VolumeIdOfPath), so the
    // record's volume is compared by its serial, not by the library's id.
    if (r->GetSerialNumber() != volumeId && !r->IsDriveRoot() && r->GetDriveType() != 4) return false;
    return CJorvoPath::IsSamePath(r->GetPath().ToString(), key);
  });
}

CMVJorvoItem* CJorvoBaseListbox::FindItem(const wchar_t* key, COV_OVTLCViewItem* start) {
  if (key == nullptr || key[0] == 0) return nullptr;
  DWORD volumeId = 0;
  const OvOSAL::OvPath path(key);
  const bool fileSystem = path.GetDriveNumber() != OvOSAL::eDriveNone || path.IsUNC();
  // The volume is asked for when the key has a drive or is a UNC path and a query function is
  // installed. In other cases the search runs with volume 0.
  if (fileSystem && VolumeIdOfPath()) volumeId = VolumeIdOfPath()(key);
  return FindItemInTree(key, volumeId, start);
}

CMVJorvoItem* CJorvoBaseListbox::FindItemByFileId(int id, COV_OVTLCViewItem* start) {
  return FindInTree(start, [&](CMVJorvoItem* item) {
    int own = 0;
    return item->GetFileId(&own) && own == id;
  });
}

CMVJorvoItem* CJorvoBaseListbox::SelectItemByName(const wchar_t* key, bool select, bool focus,
                                                  COV_OVTLCViewItem* start, bool notify) {
  CMVJorvoItem* item = FindItem(key, start);
  if (item == nullptr) return nullptr;
  SelectItem(item, select, false);
  if (focus) SetCurrentItem(item);
  // This notice is sent, not posted, so the receiver has finished with it before the item is
  // returned. The other selection notices here are posted.
  if (notify) {
    if (CWnd* window = GetNotifyWindow())
      window->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), 1),
                          reinterpret_cast<LPARAM>(GetViewHwnd()));
  }
  return item;
}

// Without addRef the record is borrowed and lives as long as the item keeps it; with addRef the
// caller has to release it. A position without a player item gives null.
CFileInfo* CJorvoBaseListbox::GetFileInfoAt(int position, bool addRef) {
  CMVJorvoItem* item = AsPlayerItem(GetItemByIndex(position));
  CFileInfo* record = item != nullptr ? item->GetFileInfo() : nullptr;
  if (record != nullptr && addRef) record->AddRef();
  return record;
}

bool CJorvoBaseListbox::IsAcceptedItem(CFileInfo* record) const {
  if (record == nullptr) return false;
  const UINT media = static_cast<UINT>(record->GetMediaClass());
  // An empty list of accepted ids accepts nothing.
  return std::find(m_acceptedIds.begin(), m_acceptedIds.end(), media) != m_acceptedIds.end();
}

int CJorvoBaseListbox::OnItemRenamed(const wchar_t* oldKey, const wchar_t* newKey, int flags) {
  if (oldKey == nullptr || oldKey[0] == 0) return 0;
  CMVJorvoItem* item = FindItem(oldKey);
  if (item == nullptr || item->GetFileInfo() == nullptr) return 0;
  // A missing new name is treated as an empty one. It then differs from the old name, so the item
  // is removed like a renamed one.
  const wchar_t* renamed = newKey != nullptr ? newKey : L"";
  // The names are compared without regard to case, so changing "Song" to "song" keeps the row and
  // merely refreshes it.
  if (_wcsicmp(renamed, oldKey) == 0) {
    item->Refresh(1);
    return 0;
  }
  // With bit 2 the list stays as it is, and the caller gets just the order of the two names, as -1
  // or 1.
  if (flags & 2) return CompareNoCase(renamed, oldKey);
  COV_OVTLCViewItem* current = m_pView != nullptr ? m_pView->GetCurrentItem() : nullptr;
  // If the view has no current item, the first selected one takes its role.
  const bool wasCurrent = item == current || (current == nullptr && GetFirstSelectedItem() == item);
  COV_OVTLCViewItem* successor = nullptr;
  if (wasCurrent) {
    successor = GetNextSiblingItem(item);
    if (successor == nullptr) successor = GetPrevSiblingItem(item);
  }
  // The row of the old name is removed; no row for the new name is added here. The neighbours had
  // to be read above, since the item has none after this.
  DeleteItem(item, false);
  if (successor == nullptr) return 0;
  SetCurrentItem(successor);
  SelectItem(successor, true, false);
  // The notice waits 10 ms, and each further rename restarts the wait, so a batch of renames ends
  // in one notice. The result is the timer's id, or 0 if there is no window to set it on.
  StartSelectionNotifyTimer(10);
  return static_cast<int>(m_selectionTimer);
}

void CJorvoBaseListbox::BroadcastItemRenamed(const wchar_t* oldKey, const wchar_t* newKey, int flags) {
  ForEachLiveList([&](CJorvoBaseListbox* list) { list->OnItemRenamed(oldKey, newKey, flags); });
}

void CJorvoBaseListbox::OnFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  // Changes with flags equal to 1 are ignored. For the rest the flags are not handed on:
  // OnItemRenamed gets 0, so a missing new path removes the item.
  if (flags == 1 || oldPath == nullptr || oldPath[0] == 0) return;
  OnItemRenamed(oldPath, newPath != nullptr ? newPath : L"", 0);
}

void CJorvoBaseListbox::NotifyFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  ForEachLiveList([&](CJorvoBaseListbox* list) { list->OnFileChange(oldPath, newPath, flags); });
}

// ---- sorting ----

int CJorvoBaseListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  CMVJorvoItem* i1 = AsPlayerItem(a);
  CMVJorvoItem* i2 = AsPlayerItem(b);
  // Both items must be player items for the rules below; a mixed pair is left to the base class.
  if (i1 == nullptr || i2 == nullptr) return COvBaseListbox_Jorvo::CompareItems(a, b, kind, reverse);
  const bool f1 = i1->IsFolder(), f2 = i2->IsFolder();
  // The sign follows "reverse" for a folder against a file. A caller that inverts the result for
  // descending order thus still gets folders first.
  if (f1 && !f2) return reverse ? 1 : -1;
  if (f2 && !f1) return reverse ? -1 : 1;
  int result = 0;
  CFileInfo* r1 = i1->GetFileInfo();
  CFileInfo* r2 = i2->GetFileInfo();
  if (kind == eColName) {
    result = CompareNoCase(i1->GetText(), i2->GetText());
  } else if (f1 && f2 && r1 != nullptr && r2 != nullptr) {
    // Two folders are ordered by path for every column other than the name. The result is turned
    // round for "reverse", except for the path column itself.
    result = CompareNoCase(r1->GetPath().ToString(), r2->GetPath().ToString());
    if (reverse && kind != eColPath) result = -result;
  } else {
    wchar_t k1[512], k2[512];
    // An item without a sort key comes before one that has a key. If both lack it the result stays
    // 0 and the names decide below.
    const bool has1 = i1->GetSortKey(kind, k1, 512);
    const bool has2 = i2->GetSortKey(kind, k2, 512);
    if (has1 && has2)
      result = CompareNoCase(k1, k2);
    else if (has1)
      result = 1;
    else if (has2)
      result = -1;
  }
  if (result != 0 || kind == eColName) return result;
  // Equal keys are settled by name, which gives items with the same value a fixed order. An item
  // without a record uses its displayed text.
  const CString n1 = r1 != nullptr ? CString(static_cast<const wchar_t*>(r1->GetName())) : i1->GetText();
  const CString n2 = r2 != nullptr ? CString(static_cast<const wchar_t*>(r2->GetName())) : i2->GetText();
  return CompareNoCase(n1, n2);
}

// The position in the table is the column kind: 0 gives "Artist", 39 gives "KavrelInfo". Gaps such
// as 24 and values outside 0 to 39 give "unknown", so the result is never null.
const wchar_t* CJorvoBaseListbox::GetSortStatisticName(int kind) {
  static const wchar_t* const kNames[40] = {
      L"Artist",      L"Title",         L"PlayTime",       L"Album",          L"Year",
      L"MediaCreationTime", L"Genre",   L"Location",       L"Path",           L"Comment",
      L"FileSize",    L"FileTime",      L"Type",           L"VolumeName",     L"VolumeSerialNr",
      L"FileSysName", L"Bitrate",       L"FileLenSamples", L"BitRateType",    L"Tempo",
      L"Resolution",  L"CreationTime",  L"UsageCount",     L"AutoLoudness",   nullptr,
      nullptr,        L"InMarker",      L"OutMarker",      L"TrackNumber",    nullptr,
      nullptr,        L"Flags",         L"StreamStart",    L"StreamEnd",      nullptr,
      L"UserRating",  L"Owner",         L"InsertionTime",  L"LastUseTime",    L"KavrelInfo"};
  if (kind < 0 || kind >= 40 || kNames[kind] == nullptr) return L"unknown";
  return kNames[kind];
}

void CJorvoBaseListbox::SetSortColumn(int kind, bool reverse) {
  m_sortColumn = -1;  // forces the sort
  COvBaseListbox_Jorvo::SetSortColumn(kind, reverse);
  if (GetViewMode() == eModeDetailThumbs && m_pView != nullptr && m_pView->GetControlHwnd() != nullptr)
    ::InvalidateRect(m_pView->GetControlHwnd(), nullptr, FALSE);
  // Every call is counted, even if the column was already the sorted one. Kind 0 in descending
  // order is counted under "Sort_Column_Artist_1".
  SortStatistics().Add(Printf(L"Sort_Column_%ls_%d", GetSortStatisticName(kind), reverse ? 1 : 0), 1);
}

// ---- view ----

int CJorvoBaseListbox::GetViewType() { return m_pView != nullptr ? m_pView->GetViewStyle() : 0; }

void CJorvoBaseListbox::SetViewType(int type) {
  if (m_pView != nullptr) m_pView->SetViewStyle(type);
}

// Reverses the mode table, where two modes share view type 4. They can be told apart only by
// m_textArea, which SetViewMode stores for this purpose. Without a view the simple list is
// reported.
int CJorvoBaseListbox::GetViewMode() {
  if (m_pView == nullptr) return eModeSimpleList;
  switch (m_pView->GetViewStyle()) {
    case 0:
    case 1: return eModeSimpleList;
    case 2: return eModeDetails;
    case 3: return eModeDetailThumbs;
    case 4:
    case 8: return m_textArea ? eModeThumbnails : eModeThumbnailsNoText;
    case 5: return eModeList;
    case 6: return eModeFilmStrip;
    default: return eModeOther;
  }
}

SIZE CJorvoBaseListbox::GetThumbnailExtent() {
  // In a film strip the view's height decides, not the stored icon size: a view 121 pixels high
  // gives 120 by 120.
  if (GetViewMode() == eModeFilmStrip && m_pView != nullptr) {
    const RECT& view = m_pView->GetViewRect();
    const int side = (view.bottom - view.top) - 1;
    return SIZE{side, side};
  }
  return SIZE{m_bigIconWidth, m_bigIconHeight};
}

void CJorvoBaseListbox::SetViewMode(int mode) {
  // Other values leave the view type as it is, but the text area below is still set from the mode.
  if (mode >= 0 && mode <= 6) SetViewType(kViewTypeOfMode[mode]);
  const bool textArea = mode != eModeThumbnailsNoText && mode != eModeFilmStrip;
  if (CJorvoOVTLCView* view = GetJorvoView()) {
    view->SetTextArea(textArea ? kTextAreaHeight : 0);
    if (mode == eModeFilmStrip) {
      const RECT& rect = view->GetViewRect();
      const int side = (rect.bottom - rect.top) - 1;
      view->SetThumbnailSize(side, side);
    } else if (mode == eModeThumbnails || mode == eModeThumbnailsNoText) {
      view->SetIconCellSize(m_bigIconWidth, m_bigIconHeight);
    }
  }
  m_textArea = textArea;
  if (m_pView != nullptr && m_pView->GetCurrentItem() != nullptr) m_pView->EnsureItemVisible(m_pView->GetCurrentItem());
}

void CJorvoBaseListbox::SetBigIconSize(int width, int height) {
  m_bigIconWidth = width;
  m_bigIconHeight = height;
  // The size is stored in any case but not applied to a film strip, which takes it from its
  // height, or to the plain list. SetViewMode hands it over when a thumbnail mode is chosen later.
  const int mode = GetViewMode();
  if (mode == eModeFilmStrip || mode == eModeList) return;
  if (m_pView != nullptr) m_pView->SetIconCellSize(width, height);
}

void CJorvoBaseListbox::SetBackColor(COLORREF colour) {
  if (m_pView == nullptr) return;
  m_pView->SetColor(OVTLCV_COL_BKG, colour);
  const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  // The plain mean of the channels picks the text colours; exactly 128 counts as light. RGB(30,
  // 30, 30) is dark and gets white text, white itself gets black text.
  const double mean = (r + g + b) / 3.0;
  const bool dark = mean < 128;
  m_pView->SetColor(OVTLCV_COL_TEXT | OVTLCV_COL_ALTTEXT, dark ? 0xFFFFFF : 0);
  m_pView->SetColor(OVTLCV_COL_COMMENT, dark ? 0xC8C8C8 : 0x373737);
  const int step = dark ? 15 : -15;
  // Alternate rows are 15 steps lighter on a dark background and 15 darker on a light one: 30
  // becomes 45, 255 becomes 240. The clamp matters for mixed colours such as RGB(0, 0, 250), which
  // is dark, and where 265 would spill out of its channel.
  auto shift = [step](int channel) { return std::clamp(channel + step, 0, 255); };
  m_pView->SetColor(OVTLCV_COL_ALTBKG, RGB(shift(r), shift(g), shift(b)) | 0xFF000000u);
}

int CJorvoBaseListbox::SetColumnHeader(int kind, const wchar_t* text) {
  if (m_pView == nullptr) return 0;
  const int count = m_pView->GetHeaderItemCount();
  // A column kind may have one header at most. If it is already there the result is 0 and its text
  // and width stay unchanged.
  for (int i = 0; i < count; ++i) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    if (m_pView->GetHeaderItem(i, &hd) && static_cast<int>(hd.lParam) == kind) return 0;
  }
  wchar_t title[256] = {};
  // At most 255 characters are copied into a zeroed buffer of 256, so the title stays terminated
  // even when it is cut.
  if (text != nullptr) wcsncpy(title, text, 255);
  const int length = static_cast<int>(wcslen(title));
  HDITEMW hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
  hd.fmt = 11;
  // About 10 pixels per character plus 15, but no less than 100: a title of 4 characters gives 55
  // and so 100, one of 12 gives 135.
  hd.cxy = std::max(100, 10 * length + 15);
  hd.pszText = title;
  hd.cchTextMax = 256;
  hd.lParam = kind;
  m_pView->InsertColumn(count, &hd);
  // The sort column can be chosen before its header exists, as the constructor does with the name
  // column, so it is applied again once the header is there.
  if (kind == m_sortColumn) SetSortColumnById(kind, m_sortDescending ? 1 : 2, 0);
  return 1;
}

// ---- drawing ----

LRESULT CJorvoBaseListbox::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  CMVJorvoItem* player = AsPlayerItem(item);
  if (player != nullptr) {
    // The focus flag is renewed on every draw, since a change of the current item does not update
    // the items by itself here.
    player->SetFocused(m_pView != nullptr && m_pView->GetCurrentItem() == item);
    if (player->NeedsDeferredRepaint()) QueueDeferredRepaint(player);
  }
  const bool hidden = player != nullptr && player->IsHidden() && m_pView != nullptr;
  COLORREF text = 0, alt = 0;
  if (hidden) {
    text = m_pView->GetColor(OVTLCV_COL_TEXT);
    alt = m_pView->GetColor(OVTLCV_COL_ALTTEXT);
    const COLORREF back = m_pView->GetColor(OVTLCV_COL_BKG);
    // Hidden items are drawn halfway between text and background colour: black on white gives 127
    // per channel. The view's colours are shared by all rows, so they must be put back after this
    // row.
    const COLORREF mean = RGB((GetRValue(text) + GetRValue(back)) / 2, (GetGValue(text) + GetGValue(back)) / 2,
                              (GetBValue(text) + GetBValue(back)) / 2);
    m_pView->SetColor(OVTLCV_COL_TEXT | OVTLCV_COL_ALTTEXT, mean);
  }
  RECT shifted = rect;
  const int type = GetViewType();
  // View types 0 to 3 and 5 are drawn 3 pixels further right. The drop markers of types 4, 6 and 8
  // use the original rectangle.
  if (type != 4 && type != 6 && type != 8 && type < 7) shifted.left += 3;
  const LRESULT result = COvBaseListbox_Jorvo::DrawItem(dc, shifted, flags, item);
  if (type == 4 || type == 6 || type == 8) DrawDropMarkers(dc, rect, item);
  if (hidden) {
    // The two colours are put back one by one, because they may have been different before both
    // were set to the mean.
    m_pView->SetColor(OVTLCV_COL_TEXT, text);
    m_pView->SetColor(OVTLCV_COL_ALTTEXT, alt);
  }
  return result;
}

// ---- status ----

void CJorvoBaseListbox::CountItems(COV_OVTLCViewItem* first, int* folders, int* files, int* selectedFiles,
                                   ULONGLONG* totalSize, ULONGLONG* selectedSize, ULONGLONG* totalLength) {
  // Needs a view and valid output pointers, which GetItemStatistics provides. The values are added
  // to what is already there, so they must start at 0.
  for (COV_OVTLCViewItem* item = first; item != nullptr; item = GetNextVisibleItem(item)) {
    CMVJorvoItem* player = AsPlayerItem(item);
    if (player == nullptr) continue;
    if (player->IsFolder()) {
      // Folders are counted without the entry that leads to the parent, and they add nothing to
      // the sizes.
      if (!player->IsParentEntry()) ++*folders;
      continue;
    }
    ++*files;
    const ULONGLONG size = player->GetFileSize();
    *totalSize += size;
    if (m_pView->IsItemSelected(item)) {
      *selectedSize += size;
      ++*selectedFiles;
    }
    CFileInfo* record = player->GetFileInfo();
    // Items without a known length are left out, and a negative length counts as 0 so that it
    // cannot wrap round in the unsigned sum.
    if (record != nullptr && record->HasStreamLength())
      *totalLength += static_cast<ULONGLONG>(std::max<LONGLONG>(0, record->GetStreamLengthMs()));
  }
}

bool CJorvoBaseListbox::GetItemStatistics(int* folders, int* files, int* selectedFiles, ULONGLONG* totalSize,
                                          ULONGLONG* selectedSize, ULONGLONG* totalLength) {
  int f = 0, n = 0, s = 0;
  ULONGLONG ts = 0, ss = 0, tl = 0;
  if (m_pView != nullptr) {
    // The walk goes from visible row to visible row; the first row is where
    // it starts, so a hidden first row (a filtered view) is stepped over.
    COV_OVTLCViewItem* first = GetChildItem(nullptr);
    if (first != nullptr && (m_pView->GetItemState(first) & TLIS_VISIBLE) == 0) first = GetNextVisibleItem(first);
    CountItems(first, &f, &n, &s, &ts, &ss, &tl);
  }
  // Each output may be null. Without a view they all receive 0, and the result is true in either
  // case.
  if (folders) *folders = f;
  if (files) *files = n;
  if (selectedFiles) *selectedFiles = s;
  if (totalSize) *totalSize = ts;
  if (selectedSize) *selectedSize = ss;
  if (totalLength) *totalLength = tl;
  return true;
}

OvString CJorvoBaseListbox::FormatStatusText(bool withSelection, bool withFolders, bool withCurrent,
                                             bool withLength) {
  int folders = 0, files = 0, selected = 0;
  ULONGLONG total = 0, selectedSize = 0, length = 0;
  GetItemStatistics(&folders, &files, &selected, &total, &selectedSize, &length);
  // An installed formatter takes precedence over the shell's one. The returned strings are
  // temporaries, which live until the end of the full expression and so until Printf has copied
  // them.
  auto bytes = [](ULONGLONG size) {
    if (auto& formatter = ByteSizeFormatter()) return formatter(size);
    wchar_t buffer[64] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(size), buffer, 64);
    return OvString(buffer);
  };
  OvString text;
  if (withSelection)
    text = Printf(LoadListString(eStrStatusSelection), static_cast<const wchar_t*>(bytes(selectedSize)),
                  static_cast<const wchar_t*>(bytes(total)), selected, files);
  else
    text = Printf(LoadListString(eStrStatusFiles), static_cast<const wchar_t*>(bytes(total)),
                  static_cast<unsigned>(files));
  if (withFolders && folders > 0) text += Printf(LoadListString(eStrStatusFolders), folders);
  if (withCurrent && m_pView != nullptr) {
    CMVJorvoItem* current = AsPlayerItem(m_pView->GetCurrentItem());
    if (current != nullptr && !current->IsFolder()) {
      text += L"   -   ";
      text += static_cast<const wchar_t*>(current->GetText());
    }
  }
  if (withLength) {
    const auto& formatters = CMVJorvoItem::Formatters();
    text += L" ";
    // Without an installed formatter the length is shown as minutes and seconds: 125000 ms gives
    // 125000 / 60000 = 2 and 125 % 60 = 5, so "2:05". Hours are not split off.
    if (formatters.duration)
      text += formatters.duration(length);
    else
      text += Printf(L"%llu:%02llu", length / 60000, length / 1000 % 60);
  }
  return text;
}

void CJorvoBaseListbox::RunDefaultAction() {
  COV_OVTLCViewItem* item = m_pView != nullptr ? m_pView->GetCurrentItem() : nullptr;
  // Falls back to the first selected item if none is current. The action runs as a double click in
  // the middle of the item's rectangle, so it takes the same path as the mouse.
  if (item == nullptr) item = GetFirstSelectedItem();
  if (item == nullptr || m_pView == nullptr) return;
  RECT rect{};
  m_pView->GetItemRect(item, &rect);
  OnItemDblClick(item, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

// ---- list settings ----

void CJorvoBaseListbox::LoadListSettings(const wchar_t* section, const wchar_t* prefix) {
  const OvString defaultSection = Printf(L"LISTBOX_%ld", static_cast<long>(m_id & 0xFFFF));
  m_settingsSection = section != nullptr && section[0] != 0 ? OvString(section) : defaultSection;
  if (prefix != nullptr) m_settingsPrefix = prefix;
  if (m_settingsSection.IsEmpty()) return;
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile user = manager->OpenUserProgramIni();
  COVIniFile skin(GetSkinSettingsFile());
  // The user's values are stored under prefix plus section. The skin file and the column layouts
  // use the section without the prefix.
  OvString app = m_settingsPrefix;
  app += m_settingsSection;

  int column = user.GetInt(app, L"SortColumn", 50);
  int reverse = user.GetInt(app, L"SortReverse", 0);
  // 50 stands for "nothing stored by the user". Column and direction are then both taken from the
  // skin, so the two never come from different files.
  if (column == 50) {
    column = skin.GetInt(m_settingsSection, L"SortColumn", 1);
    reverse = skin.GetInt(m_settingsSection, L"SortReverse", 0);
  }
  SetSortColumn(column, reverse != 0);

  if (m_pView != nullptr) {
    // Neither file may leave the list without columns: the columns it has
    // stay when no layout is stored anywhere.
    const CString data = m_pView->GetColData(), widths = m_pView->GetColWidths(), names = m_pView->GetColNames();
    // The skin's layout is loaded before the user's, so a stored user layout is applied last. Both
    // calls have to run, which is why the results are kept in variables and not joined by a
    // short-circuit.
    const bool fromSkin = m_pView->LoadColumnLayoutFromFile(GetSkinSettingsFile(), m_settingsSection, nullptr);
    const bool fromUser = m_pView->LoadColumnLayout(&user, m_settingsSection, nullptr);
    if (!fromSkin && !fromUser) m_pView->SetColumns(data, widths, names);
  }

  const int bigIcons = user.GetInt(app, L"BigIconsisze", 100);
  // One stored number serves for both sides. It has to be set before SetViewMode below, which
  // passes the size to the view in the thumbnail modes.
  m_bigIconWidth = m_bigIconHeight = bigIcons;

  int mode = user.GetInt(app, L"Viewmode", 7);
  // eModeOther is not a mode that can be set, so it sends the choice on to the skin file.
  if (mode == eModeOther) mode = skin.GetInt(m_settingsSection, L"Viewmode", 2);
  SetViewMode(mode);

  if (CJorvoOVTLCView* view = GetJorvoView()) {
    const OvString tokens = skin.GetString(defaultSection, L"SetAlternatingColor", L"");
    int type = 0;
    const wchar_t* p = tokens;
    // The position in the comma list is the view type, from 0 to 8. "1,0,1" turns alternating
    // colours off for type 1; a token other than exactly "0", or a missing one, leaves its type as
    // it was.
    while (type <= 8) {
      const wchar_t* end = wcschr(p, L',');
      const size_t n = end != nullptr ? static_cast<size_t>(end - p) : wcslen(p);
      if (n == 1 && p[0] == L'0') view->SetAlternatingColor(type, false);
      ++type;
      if (end == nullptr) break;
      p = end + 1;
    }
  }
}

void CJorvoBaseListbox::SaveListSettings(const wchar_t* section, const wchar_t* prefix) {
  // Names given here are kept for later calls; empty or null ones leave those from loading in use.
  // Without any section name nothing is written.
  if (section != nullptr && section[0] != 0) m_settingsSection = section;
  if (prefix != nullptr) m_settingsPrefix = prefix;
  if (m_settingsSection.IsEmpty()) return;
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile user = manager->OpenUserProgramIni();
  OvString app = m_settingsPrefix;
  app += m_settingsSection;
  user.WriteInt(app, L"SortColumn", m_sortColumn);
  user.WriteInt(app, L"SortReverse", m_sortDescending ? 1 : 0);
  // Written without the prefix, which is where LoadListSettings looks for it.
  if (m_pView != nullptr) m_pView->SaveColumnLayout(&user, m_settingsSection, nullptr);
  user.WriteInt(app, L"Viewmode", GetViewMode());
  // Only the width is written, since loading uses one number for both sides.
  user.WriteInt(app, L"BigIconsisze", m_bigIconWidth);
  user.Save();
}

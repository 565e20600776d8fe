/*
 * Hosts a file list in a dialog whose layout names its controls, and adds a form for the reference
 * title of the similarity sort. The designer asks for controls by name; CDesignerAnswers passes
 * the question to the dialog, which makes the list or the container on first demand and returns
 * the same window afterwards. In the similarity form, buttons, menu and drops become calls on the
 * core. The reference text changes only in OnFilterStateChanged, from the core's requested sort
 * state. Listeners and drop targets hold pointers into the dialog, so teardown has to undo them.
 */
#include "views/lists/FVFilesDlg.h"

#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/ListColumnTable.h"
#include "appgui/OvDragDrop.h"
#include "skin/treelist/TreeListView.h"
#include "config/CRMCounterTable.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/drawing/DialogDesigner.h"
#include "views/ContentView.h"
#include "views/core/DBVCore.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/core/FVCore.h"
#include "views/lists/DBVFilesListbox.h"
#include "views/lists/FVFileItem.h"

namespace res = sonvera::win32::res;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CFVFilesDlgKavrel::IDS_NO_REFERENCE, L"Es wurde noch kein Titel ausgew\u00e4hlt."},
    {CFVFilesDlgKavrel::IDS_MARK_A_TITLE,
     L"Markieren Sie einen Audotitel in der Titelliste und klicken dann auf das lirum-Symbol oder auf die Spalte "
     L"\"\u00c4hnlichkeit\" im Kopf der Liste, um eine Sortierung nach \u00c4hnlichkeit durchzuf\u00fchren"},
};

// The columns a list gets when its settings name none: title, artist,
// album, genre, size.
struct DefaultColumn {
  // The column number that CFVFileItem::GetColumnText switches on; it travels in the header item's
  // lParam.
  int id;
  int width;
};
constexpr DefaultColumn kDefaultColumns[] = {{1, 220}, {0, 160}, {3, 160}, {6, 90}, {10, 80}};

// A list whose settings stored no columns (the first start) shows the
// details view with these.
void AddDefaultColumns(CDBVFilesListbox& list) {
  COV_OVTLCView* view = list.GetView();
  // Columns that came from the stored settings are left alone, which is why this has to run after
  // LoadListSettings.
  if (view == nullptr || view->GetHeaderItemCount() > 0) return;
  list.SetViewMode(CFVFilesDlg::kListViewMode);
  // The details view brings its own first column, which shows the row's
  // name: the title column would show the same.
  const bool hasNameColumn = view->GetHeaderItemCount() > 0;
  for (const DefaultColumn& c : kDefaultColumns) {
    if (c.id == 1 && hasNameColumn) continue;
    CString caption;
    CListColumnTable::Instance().GetHeaderText(caption, c.id);
    wchar_t text[64] = {};
    // wcsncpy does not terminate a text it has to cut. The array is zeroed and one character
    // longer than the copy, so a long caption still ends in 0.
    wcsncpy(text, static_cast<const wchar_t*>(caption), 63);
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
    column.cxy = c.width;
    column.pszText = text;
    column.cchTextMax = 64;
    column.lParam = c.id;
    // Inserting at the present count appends, so the table's order holds with or without the
    // view's own name column in front.
    view->InsertColumn(view->GetHeaderItemCount(), &column);
  }
}

std::wstring LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not end in 0, so the string is built from the returned length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

namespace views_lists {
// Each dialog constructor calls this; call_once lets the first one register and makes a concurrent
// caller wait until it is done.
void EnsureFilesDialogResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The controls of both dialogs come from their layouts.
    res::RegisterChildDialog(CFVFilesDlg::IDD, 300, 200);
    res::RegisterChildDialog(CFVFilesDlgKavrel::IDD, 300, 200);
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}
}  // namespace views_lists

// ---- the collection-view container ----

BEGIN_MESSAGE_MAP(CLirumPanoramaCtrlContainer, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

bool CLirumPanoramaCtrlContainer::Create(CWnd* parent, const RECT& rect) {
  WNDCLASSW existing{};
  // A window class can be registered only once per module, so a second container finds the
  // existing one and goes straight to creation.
  if (!::GetClassInfoW(AfxGetInstanceHandle(), kClassName, &existing)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kClassName;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
  }
  // `rect` holds corners while CreateEx wants a size: left 10 and right 110 become a width of 100.
  return CreateEx(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kControlId)),
                  nullptr) != FALSE;
}

// The container keeps a plain pointer and does not own the child. OnSize uses it later, so it has
// to be set to null before the child object goes away.
void CLirumPanoramaCtrlContainer::SetChild(CWnd* child) {
  m_pChild = child;
  if (child == nullptr || child->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return;
  ::SetParent(child->GetSafeHwnd(), GetSafeHwnd());
  // A client rectangle starts at 0,0, so its right and bottom are the width and height the child
  // is stretched to.
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  ::SetWindowPos(child->GetSafeHwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLirumPanoramaCtrlContainer::OnSize(UINT, int cx, int cy) {
  // Sizes can arrive before a child is set or has a window.
  if (m_pChild == nullptr || m_pChild->GetSafeHwnd() == nullptr) return;
  RECT now{};
  ::GetClientRect(m_pChild->GetSafeHwnd(), &now);
  // A child that already has the size is left alone, which spares it another layout and repaint.
  if (now.right != cx || now.bottom != cy)
    ::SetWindowPos(m_pChild->GetSafeHwnd(), nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// ---- the plain dialog ----

class CFVFilesDlg::CDesignerAnswers : public COV_BeautyDialogDesignerListener {
 public:
  explicit CDesignerAnswers(CFVFilesDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT& rect, BYTE,
                              CWnd** window) override {
    // A control that is already filled in was supplied by someone else and is not replaced. For a
    // name the dialog does not know, `*window` stays null.
    if (!Mine(sender) || window == nullptr || *window != nullptr) return;
    if (CWnd* made = m_owner.CreateLayoutControl(name, rect)) *window = made;
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader*) override {
    if (!Mine(sender) || record == nullptr || record->hwnd == nullptr) return;
    // An existing control is looked up first; one is made here only if the creation step has not
    // done so. The designer then gets the window handle through the record.
    CWnd* window = m_owner.FindLayoutControl(record->name);
    if (window == nullptr) window = m_owner.CreateLayoutControl(record->name, record->position);
    if (window != nullptr) *record->hwnd = window->GetSafeHwnd();
  }

 private:
  // Answers only the designer that is part of this dialog. The cast picks that base, whose address
  // may differ from the dialog's own.
  bool Mine(COV_Sender* sender) const {
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CFVFilesDlg& m_owner;
};

BEGIN_MESSAGE_MAP(CFVFilesDlg, CJorvoDlg)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFVFilesDlg::CFVFilesDlg(CFVCore* core, int listId, CDBVFilesListbox* list, const wchar_t* layout, CWnd* parent,
                         UINT templateId)
    : CJorvoDlg(templateId, parent),
      m_pCore(core),
      m_strLayout(layout != nullptr ? layout : L""),
      m_pList(list),
      m_nListId(listId),
      m_pAnswers(std::make_unique<CDesignerAnswers>(*this)) {
  // Runs in the base constructor, so the strings are registered before the similarity form's
  // initialiser calls LoadText, and the templates before Create needs them.
  views_lists::EnsureFilesDialogResources();
  // The dialog holds its own reference on the list from here to the destructor, whatever the
  // caller does with its own.
  if (m_pList != nullptr) m_pList->AddRef();
  SetHelpTopicName(templateId == CFVFilesDlgKavrel::IDD ? L"DBViewFilesKavrel" : L"DBViewFiles");
  // List commands the list does not handle reach the page (and through it
  // the main window).
  m_pMenuListener = dynamic_cast<IListenerContentViewMenu*>(parent);
  // The listener is null when the parent does not implement the interface; the destructor makes
  // the same test before it takes the listener out.
  if (m_pList != nullptr && m_pMenuListener != nullptr) m_pList->AddMenuListener(m_pMenuListener);
  if (m_pCore != nullptr) m_pCore->AddListener(this);
  COV_BeautyDialogDesigner::AddListener(m_pAnswers.get(), OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN);
}

CFVFilesDlg::~CFVFilesDlg() {
  // The listeners go first, so that no event reaches a dialog that is partly destroyed.
  COV_BeautyDialogDesigner::RemoveListener(m_pAnswers.get());
  // OnDestroy takes this listener out too; the call here also covers a dialog whose window was
  // never created.
  if (m_pCore != nullptr) m_pCore->RemoveListener(this);
  if (m_pList != nullptr) {
    CDBVFilesListbox* list = m_pList;
    // The member is cleared before the list is let go, so code that runs during the steps below
    // sees no list. Release comes last, since it may end the list.
    m_pList = nullptr;
    if (m_pMenuListener != nullptr) list->RemoveMenuListener(m_pMenuListener);
    RemoveTarget(list);
    list->Release();
  }
}

BOOL CFVFilesDlg::Create(UINT templateId, CWnd* parent) { return CJorvoDlg::Create(templateId, parent); }

// Gives the window for a layout name, creating it on the first call. Null means an unknown name,
// no list, or a failed creation.
CWnd* CFVFilesDlg::CreateLayoutControl(const std::wstring& name, const RECT& rect) {
  if (name == kListName) {
    if (m_pList == nullptr) return nullptr;
    if (m_pList->GetSafeHwnd() == nullptr) {
      // A result other than 0 is a failure; the list then gets no settings and is not added as a
      // target.
      if (m_pList->Create(this, m_nListId, rect.left, rect.top, rect.right, rect.bottom) != 0) return nullptr;
      // The order counts: the view mode first, then the stored settings, and the default columns
      // only if those brought none.
      m_pList->SetViewMode(kListViewMode);
      m_pList->LoadListSettings();
      AddDefaultColumns(*m_pList);
      if (COV_OVTLCView* view = m_pList->GetView()) view->SetDrawOption(kDrawOption);
      AddTarget(m_pList, kKeyboardPriority);
    }
    return m_pList;
  }
  if (name == kVisionName) {
    if (m_container.GetSafeHwnd() == nullptr && !m_container.Create(this, rect)) return nullptr;
    return &m_container;
  }
  return nullptr;
}

// Finds only controls that already have a window and creates nothing, so a null result tells
// OnApplyUnknownControl to make one.
CWnd* CFVFilesDlg::FindLayoutControl(const std::wstring& name) {
  if (name == kListName) return m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr ? m_pList : nullptr;
  if (name == kVisionName) return m_container.GetSafeHwnd() != nullptr ? &m_container : nullptr;
  return nullptr;
}

void CFVFilesDlg::OnDestroy() {
  // A parent gets WM_DESTROY before its children are destroyed, so the list window still exists
  // and its columns can be read for saving.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->SaveListSettings();
  if (m_pCore != nullptr) m_pCore->RemoveListener(this);
  CJorvoDlg::OnDestroy();
}

// ---- the similarity form ----

// Each registered window needs a target of its own; all three answer as
// the dialog.
class CFVFilesDlgKavrel::CDropForwarder : public COvDropTarget_Jorvo {
 public:
  explicit CDropForwarder(CFVFilesDlgKavrel& owner) : m_owner(owner) {}
  HRESULT OnDropTargetDragOver(IDataObject* data, DWORD keys, POINT pt, DROPEFFECT* effect) override {
    return m_owner.OnDropTargetDragOver(data, keys, pt, effect);
  }
  HRESULT OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT pt) override {
    return m_owner.OnDropTargetDrop(data, effect, pt);
  }

 private:
  CFVFilesDlgKavrel& m_owner;
};

BEGIN_MESSAGE_MAP(CFVFilesDlgKavrel, CFVFilesDlg)
ON_COMMAND(IDC_BTN_GOTO_QUELLE, OnGoToReferenceMsg)
ON_COMMAND(IDC_OPTIONS, OnOptionsMsg)
ON_COMMAND(IDC_BTN_SET_LIRUM_REFERENCE, OnSetReferenceMsg)
ON_COMMAND(IDC_DBV_SCOL_REF_REMOVE, OnRemoveReferenceMsg)
ON_WM_RBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFVFilesDlgKavrel::CFVFilesDlgKavrel(CFVCore* core, int listId, CDBVFilesListbox* list, const wchar_t* layout,
                                     CWnd* parent)
    : CFVFilesDlg(core, listId, list, layout, parent, IDD), m_strReference(LoadText(IDS_NO_REFERENCE)) {}

// Defined here because the drop forwarders are held by unique pointers, whose deletion needs the
// complete CDropForwarder class.
CFVFilesDlgKavrel::~CFVFilesDlgKavrel() = default;

// Ties the names used in the layout to the ids that the message map and GetDlgItem work with.
void CFVFilesDlgKavrel::MapLayoutControls() {
  RegisterControl(L"IDC_OPTIONS", IDC_OPTIONS, nullptr, this);
  RegisterControl(L"IDC_BTN_SET_LIRUM_REFERENCE", IDC_BTN_SET_LIRUM_REFERENCE, nullptr, this);
  RegisterControl(L"IDC_BTN_GOTO_QUELLE", IDC_BTN_GOTO_QUELLE, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_DBV_SCOL_REF_REMOVE", IDC_DBV_SCOL_REF_REMOVE, nullptr, this);
}

BOOL CFVFilesDlgKavrel::OnInitDialog() {
  const BOOL result = CFVFilesDlg::OnInitDialog();
  // The order fixes which slot of m_dropWindows and m_forwarders belongs to which control. The
  // controls can be looked up only after the base class has set up the dialog.
  const UINT ids[3] = {IDC_STC_TXT2, IDC_DBV_SCOL_REF_REMOVE, IDC_BTN_GOTO_QUELLE};
  for (int i = 0; i < 3; ++i) {
    HWND window = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(ids[i]));
    // A layout may leave a control out; its slot then stays null and OnDestroy skips the revoke.
    if (window == nullptr) continue;
    auto forwarder = std::make_unique<CDropForwarder>(*this);
    // Only a registered forwarder is kept. On failure the local pointer deletes it at the end of
    // the round.
    if (forwarder->Register(CWnd::FromHandle(window), 0)) {
      m_dropWindows[i] = window;
      m_forwarders[i] = std::move(forwarder);
    }
  }
  LoadReferenceControl();
  return result;
}

void CFVFilesDlgKavrel::OnDestroy() {
  for (int i = 0; i < 3; ++i) {
    // A drop target has to be revoked while its window still exists, so this comes before the base
    // class, and before the forwarder is deleted.
    if (m_forwarders[i] != nullptr) m_forwarders[i]->Revoke();
    m_forwarders[i].reset();
    m_dropWindows[i] = nullptr;
  }
  CFVFilesDlg::OnDestroy();
}

// The text itself is the state: whatever differs from the no-reference text counts as a reference,
// with no separate flag to keep in step.
bool CFVFilesDlgKavrel::ShowsReferenceLook() const { return m_strReference != LoadText(IDS_NO_REFERENCE); }

void CFVFilesDlgKavrel::LoadReferenceControl() {
  HWND text = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), IDC_STC_TXT2) : nullptr;
  // Without a window or without this control only m_strReference keeps the text; OnInitDialog
  // calls this again to show it.
  if (text == nullptr) return;
  ::SetWindowTextW(text, m_strReference.c_str());
  // The no-reference look is the control's disabled one.
  ::EnableWindow(text, ShowsReferenceLook() ? TRUE : FALSE);
  ::InvalidateRect(text, nullptr, TRUE);
}

void CFVFilesDlgKavrel::OnFilterStateChanged(int) {
  if (m_pCore == nullptr) return;
  CFTFVSortingState* requested = nullptr;
  // The state comes back with a reference, which the Release at the end returns. It is requested
  // anew each time because the notification's own argument is not used.
  m_pCore->GetRequestedSortState(&requested);
  if (requested == nullptr) return;
  // A sorting state of another type leaves the shown reference as it was.
  if (auto* state = dynamic_cast<CFVSortingState*>(requested)) {
    // A dropped reference leaves an empty description: the dialog's own
    // no-reference text stands for it.
    std::wstring text = static_cast<const wchar_t*>(state->m_strReferenceDescription);
    // The id decides before the text: with id 0 even a description that is still filled in is
    // replaced.
    if (state->m_nReferenceTitleId == 0 || text.empty()) text = LoadText(IDS_NO_REFERENCE);
    // Filter changes that leave the reference alone cause no repaint.
    if (text != m_strReference) {
      m_strReference = text;
      LoadReferenceControl();
    }
  }
  requested->Release();
}

int CFVFilesDlgKavrel::ShowMessage(const wchar_t* text, UINT flags) {
  return ::MessageBoxW(GetSafeHwnd(), text, L"", flags);
}

void CFVFilesDlgKavrel::OnGoToReference() {
  ++g_crmGUI_Lirum_GoTo;
  auto* core = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore);
  // The hint appears only when a similarity core has no reference to go to; with any other core
  // the button does nothing visible.
  if (core != nullptr && !core->GoToReference())
    ShowMessage(LoadText(IDS_MARK_A_TITLE).c_str(), MB_OK | MB_ICONINFORMATION);
}

void CFVFilesDlgKavrel::OnOptions() { ShowMessage(L"CFVFilesDlg::OnOptions", MB_OK); }

void CFVFilesDlgKavrel::OnSetReference() {
  ++g_crmGUI_Lirum_Set;
  // No item is passed, unlike in the drop, so the choice of the reference is left to the core.
  if (auto* core = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) core->SortBySimilarity(nullptr);
}

void CFVFilesDlgKavrel::OnRemoveReference() {
  ++g_crmGUI_Lirum_Remove;
  if (auto* core = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) core->ClearReference();
}

// A menu closed without a choice arrives as id 0 and matches nothing. Removing the reference goes
// straight to the core, so the counter in OnRemoveReference counts the button only.
void CFVFilesDlgKavrel::RunMenuCommand(UINT id) {
  if (id == ID_REFERENCE_GOTO) {
    OnGoToReference();
  } else if (id == IDC_DBV_SCOL_REF_REMOVE) {
    if (auto* core = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) core->ClearReference();
  }
}

void CFVFilesDlgKavrel::OnRButtonUp(UINT, CPoint point) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  ::AppendMenuW(menu, MF_STRING, ID_REFERENCE_GOTO, L"Zum Ausgangstitel springen");
  ::AppendMenuW(menu, MF_STRING, IDC_DBV_SCOL_REF_REMOVE, L"Ausgangstitel deaktivieren");
  // The mouse message gives client coordinates, while TrackPopupMenu expects screen coordinates.
  POINT screen{point.x, point.y};
  ::ClientToScreen(GetSafeHwnd(), &screen);
  // TPM_RETURNCMD returns the chosen id instead of posting a command, so the menu can be destroyed
  // before the command runs and perhaps opens a message box.
  const UINT id = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  RunMenuCommand(id);
}

HRESULT CFVFilesDlgKavrel::OnDropTargetDragOver(IDataObject* data, DWORD, POINT, DROPEFFECT* effect) {
  // Set before the tests, so that every early return below shows the refusing cursor.
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (data == nullptr || COvDataObject_Jorvo::FromDataObject(data) == nullptr) return E_FAIL;
  COvDataObject reader(data);
  const std::vector<std::wstring>& paths = reader.GetFilePaths();
  if (paths.empty()) return E_FAIL;
  // The first path alone decides, even when several files are dragged.
  const std::wstring& first = paths.front();
  const size_t dot = first.find_last_of(L'.');
  // The lookup wants the extension without its dot: "song.mp3" is passed as "mp3". A path without
  // any dot gets type 0.
  const UINT type = dot == std::wstring::npos ? 0 : media_detail::COrvelFM::LookupFileType(first.c_str() + dot + 1);
  // Only titles can be the similarity reference.
  if (media_detail::COrvelFM::GetMediaClass(type) != 1) return E_FAIL;
  // The title is only referred to, neither copied nor moved, hence the link cursor.
  if (effect != nullptr) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT CFVFilesDlgKavrel::OnDropTargetDrop(IDataObject* data, DROPEFFECT* effect, POINT) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;  // nothing was dropped, as the source hears
  if (data == nullptr || GetListbox() == nullptr) return S_OK;
  COvDataObject reader(data);
  CDBVFilesListbox* source = nullptr;
  // Only a drag that began in this dialog's own list is used. Others end here with S_OK and change
  // nothing.
  if (!reader.GetSourceAs(&source) || source != GetListbox()) return S_OK;
  // The first element that holds an item ends the loop, even if that item is not a CDBVFileItem,
  // so further dragged rows are ignored.
  for (const COvElementPtr& element : reader.GetElements()) {
    if (auto* held = element->GetValueAs<CRCPtr<CMVJorvoItem>>()) {
      auto* item = dynamic_cast<CDBVFileItem*>(held->get());
      if (item != nullptr)
        if (auto* core = dynamic_cast<CDBVCoreKavrelSort*>(m_pCore)) core->SortBySimilarity(item);
      break;
    }
  }
  return S_OK;
}

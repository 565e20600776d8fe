/*
 * Lets a layout file position windows that were created elsewhere. AddChildDialog collects the
 * entries, the constructor registers a listener with the layout designer, and the listener passes
 * the designer's two events on to FindChildWindow and PlaceChild, which look the name up in those
 * entries. Entries therefore have to be added before the layout is applied. The guided tour,
 * reached through one pointer for the whole program, is told after each placement.
 */
#include "appgui/ContainerDlg.h"

#include <mutex>
#include <set>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/treelist/TreeListBaseListbox.h"

namespace res = sonvera::win32::res;

namespace {
// Not owned: whoever installs a tour must set this back to null before the tour is destroyed.
// While it is null, a refresh does nothing.
IContainerGuidedTour* g_tour = nullptr;
}  // namespace

void SetContainerGuidedTour(IContainerGuidedTour* tour) { g_tour = tour; }
IContainerGuidedTour* GetContainerGuidedTour() { return g_tour; }
void RefreshGuidedTourBubbles(int force) {
  if (IContainerGuidedTour* tour = GetContainerGuidedTour()) tour->RefreshBubbles(force);
}

// The container's own answers to the designer's two events about "unknown"
// layout entries. It is registered first and only for those two events, so
// the container answers before any other designer listener.
class CContainerDlg::DesignerAnswers : public COV_BeautyDialogDesignerListener {
 public:
  explicit DesignerAnswers(CContainerDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender*, const std::wstring& name, const RECT&, BYTE, CWnd** window) override {
    if (window != nullptr) m_owner.FindChildWindow(name, window);
  }
  void OnApplyUnknownControl(COV_Sender*, UnknownControlRecord* record, COVIniFileReader*) override {
    if (record == nullptr) return;
    // Each field of the record is a pointer that may be null, so local copies carry the current
    // values through PlaceChild. For an unknown name they come back unchanged and the record keeps
    // what it had.
    HWND placed = record->hwnd != nullptr ? *record->hwnd : nullptr;
    DWORD value = record->value != nullptr ? *record->value : 0;
    m_owner.PlaceChild(record->name, &placed, &value);
    if (record->hwnd != nullptr) *record->hwnd = placed;
    if (record->value != nullptr) *record->value = value;
  }

 private:
  CContainerDlg& m_owner;
};

CContainerDlg::CContainerDlg(UINT templateId, const wchar_t* layoutFile, CWnd* pParent)
    : COVJorvoDialog(templateId, pParent),
      m_nTemplateId(templateId),
      m_layoutFile(layoutFile != nullptr ? layoutFile : L""),
      m_pAnswers(std::make_unique<DesignerAnswers>(*this)) {
  COV_BeautyDialogDesigner::AddListener(m_pAnswers.get(), OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN);
}

// The designer was given a plain pointer, so the listener is withdrawn here, before m_pAnswers is
// destroyed along with the other members.
CContainerDlg::~CContainerDlg() { COV_BeautyDialogDesigner::RemoveListener(m_pAnswers.get()); }

void CContainerDlg::AddChildDialog(CWnd* window, const wchar_t* name, DWORD value) {
  ChildEntry entry;
  entry.window = window;
  entry.value = value;
  entry.name = name != nullptr ? name : L"";
  m_children.push_back(std::move(entry));
}

const CContainerDlg::ChildEntry* CContainerDlg::Find(const std::wstring& name) const {
  for (const ChildEntry& entry : m_children)
    if (name == static_cast<const wchar_t*>(entry.name)) return &entry;
  return nullptr;
}

bool CContainerDlg::FindChildWindow(const std::wstring& name, CWnd** window) const {
  const ChildEntry* entry = Find(name);
  if (entry == nullptr) return false;
  if (window != nullptr) *window = entry->window;
  return true;
}

bool CContainerDlg::PlaceChild(const std::wstring& name, HWND* hwnd, DWORD* value) {
  const ChildEntry* entry = Find(name);
  if (entry != nullptr) {
    if (hwnd != nullptr) *hwnd = entry->window != nullptr ? entry->window->GetSafeHwnd() : nullptr;
    if (value != nullptr) *value = entry->value;
    if (entry->window != nullptr) {
      // The list box is tested first because it takes its new parent through its own
      // SetParentWindow. Other windows are moved directly, and only when both handles exist:
      // ::SetParent with a null parent would make the desktop the parent.
      if (auto* listbox = dynamic_cast<COV_OVTLCBaseListbox*>(entry->window))
        listbox->SetParentWindow(this);
      else if (entry->window->GetSafeHwnd() != nullptr && GetSafeHwnd() != nullptr)
        ::SetParent(entry->window->GetSafeHwnd(), GetSafeHwnd());
    }
  }
  RefreshGuidedTourBubbles(1);
  return entry != nullptr;
}

void CContainerDlg::RegisterEmptyTemplate(UINT templateId) {
  static std::mutex lock;
  static std::set<UINT> done;
  std::lock_guard<std::mutex> guard(lock);
  // The set remembers ids between calls, so a template is registered once however many containers
  // ask for it. The lock is held to the end of the function, so a second thread asking for the
  // same id returns only after the registration is finished.
  if (!done.insert(templateId).second) return;
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = 320;
  d.cy = 200;
  d.title = L"";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(templateId), 0, res::BuildDialogTemplate(d));
}

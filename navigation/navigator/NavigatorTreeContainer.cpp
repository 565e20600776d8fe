/*
 * Runs the dialog that stacks up to two navigator trees around a splitter. The designer treats the
 * splitter as a control of unknown type, so the listener registered in the constructor passes its
 * requests to GetNamedControl and CreateNamedControl, which supply the object, create its window
 * and load its saved state. Panes may be set before or after that: SetPane stores them, and
 * whichever call comes second hands them to the splitter. OnDestroy writes the splitter's state
 * back to the user's program ini.
 */
#include "navigation/navigator/NavigatorTreeContainer.h"

#include <mutex>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "navigation/navigator/NavigatorTree.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/drawing/DialogDesigner.h"

// The designer's questions about entries of type "unknown", answered for
// this dialog's own designer only.
class CNavigatorTreeContainer::DesignerCallbacks : public COV_BeautyDialogDesignerListener {
 public:
  explicit DesignerCallbacks(CNavigatorTreeContainer& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE,
                              CWnd** window) override {
    // A pointer that is already filled in is kept, so this answer replaces no other.
    if (!Mine(sender) || window == nullptr || *window != nullptr) return;
    *window = m_owner.GetNamedControl(name);
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader* reader) override {
    if (!Mine(sender) || record == nullptr) return;
    HWND hwnd = nullptr;
    int id = -1;
    // Creation stands first in the condition, so the splitter is built even when the record has no
    // place for its handle.
    if (m_owner.CreateNamedControl(record->name, record->templateName, record->position, reader, &hwnd, &id) &&
        record->hwnd != nullptr)
      *record->hwnd = hwnd;
  }

 private:
  bool Mine(COV_Sender* sender) const {
    // The cast yields the address of the designer base inside the dialog, which under multiple
    // inheritance can differ from the dialog's own address.
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CNavigatorTreeContainer& m_owner;
};

BEGIN_MESSAGE_MAP(CNavigatorTreeContainer, COVJorvoDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CNavigatorTreeContainer::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::res::RegisterChildDialog(IDD, 160, 400); });
}

CNavigatorTreeContainer::CNavigatorTreeContainer(CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_pCallbacks(std::make_unique<DesignerCallbacks>(*this)), m_splitter(kSplitterName) {
  RegisterResources();
  COV_BeautyDialogDesigner::AddListener(m_pCallbacks.get(), OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN);
  SetHelpTopicName(L"NavigatorTree");
}

// The listener is taken off the list before the members go; otherwise the designer base, destroyed
// after them, would still hold a pointer to a freed object.
CNavigatorTreeContainer::~CNavigatorTreeContainer() { COV_BeautyDialogDesigner::RemoveListener(m_pCallbacks.get()); }

bool CNavigatorTreeContainer::SetPane(int index, CNavigatorTree* tree) {
  if (index < 0 || index > 1) return false;
  m_panes[index] = tree;
  // Before the splitter is created the panes are only stored; CreateNamedControl passes them on
  // later.
  if (m_pSplitterWnd != nullptr) m_splitter.SetPanes(m_panes[0], m_panes[1]);
  return true;
}

CNavigatorTree* CNavigatorTreeContainer::GetPane(int index) const {
  return index == 0 || index == 1 ? m_panes[index] : nullptr;
}

CNavigatorTree* CNavigatorTreeContainer::GetDevicePane(int index) const {
  if (index != 1) return nullptr;
  for (CNavigatorTree* pane : m_panes)
    if (pane != nullptr && pane->GetDeviceSection() != nullptr) return pane;
  return nullptr;
}

int CNavigatorTreeContainer::AddDriveNode(const wchar_t* path) {
  // Pane 0's answer is dropped: if it adds the node and pane 1 refuses, the result is still 0.
  if (m_panes[0] != nullptr) m_panes[0]->AddDriveNode(path);
  return m_panes[1] != nullptr && m_panes[1]->AddDriveNode(path) ? 1 : 0;
}

CWnd* CNavigatorTreeContainer::GetNamedControl(const std::wstring& name) {
  return name == L"IDC_NAVI_SPLITTER" ? &m_splitter : nullptr;
}

bool CNavigatorTreeContainer::CreateNamedControl(const std::wstring& name, const std::wstring& templateName,
                                                 const RECT& rect, COVIniFileReader* templates, HWND* hwnd, int* id) {
  if (name != L"IDC_NAVI_SPLITTER") return false;
  // A second call skips the creation but still reloads the state and sets the panes. When creation
  // fails, m_pSplitterWnd stays null and SetPane goes on storing only.
  if (m_splitter.GetSafeHwnd() == nullptr &&
      !m_splitter.LoadSkinSettings(IDC_NAVI_SPLITTER, this, rect, templateName.c_str(), templates))
    return false;
  m_pSplitterWnd = &m_splitter;
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = config->OpenUserProgramIni();
    if (ini.IsLoaded()) m_splitter.LoadState(&ini, kSplitterName, -1);
  }
  m_splitter.SetPanes(m_panes[0], m_panes[1]);
  if (hwnd != nullptr) *hwnd = m_splitter.GetSafeHwnd();
  if (id != nullptr) *id = IDC_NAVI_SPLITTER;
  return true;
}

void CNavigatorTreeContainer::OnDestroy() {
  // The state is saved before the base class handles the message, and only if the layout ever
  // created the splitter.
  if (m_splitter.GetSafeHwnd() != nullptr) {
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      COVIniFile ini = config->OpenUserProgramIni();
      if (ini.IsLoaded()) {
        m_splitter.SaveState(&ini, kSplitterName);
        ini.Save();
      }
    }
  }
  COVJorvoDialog::OnDestroy();
}

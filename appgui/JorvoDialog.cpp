#include "appgui/JorvoDialog.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>

#include "foundation/OvPath.h"
#include "skin/controls/Fader.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"

namespace {

// Open modal dialogs, most recent first; only the GUI thread touches it.
std::list<COVJorvoDialog*>& ModalDialogs() {
  static std::list<COVJorvoDialog*> dialogs;
  return dialogs;
}

std::atomic<long> g_liveDialogs{0};

std::mutex g_skinFolderLock;
OvOSAL::OvString& SkinFolder() {
  static OvOSAL::OvString folder;
  return folder;
}

template <class T>
T* ControlOf(const CWnd* dialog, UINT id) {
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return nullptr;
  HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(id));
  return item != nullptr ? dynamic_cast<T*>(CWnd::FromHandlePermanent(item)) : nullptr;
}

}  // namespace

COVJorvoDialog::COVJorvoDialog(UINT nIDTemplate, CWnd* pParent) : COV_BeautyDialog(nIDTemplate, pParent) {
  // Derived dialogs that answer help switch it on again.
  EnableHelp(false);
  ++g_liveDialogs;
}

COVJorvoDialog::~COVJorvoDialog() {
  // A dialog destroyed while its modal loop is still listed must not stay
  // behind as a dangling top dialog.
  ModalDialogs().remove(this);
  --g_liveDialogs;
}

long COVJorvoDialog::GetLiveDialogCount() { return g_liveDialogs.load(); }

COVJorvoDialog* COVJorvoDialog::GetTopModalDialog() {
  return ModalDialogs().empty() ? nullptr : ModalDialogs().front();
}

BOOL COVJorvoDialog::OnInitDialog() {
  COV_BeautyDialog::OnInitDialog();
  if (const wchar_t* layout = GetLayoutFileName(); layout != nullptr && *layout != 0) {
    MapLayoutControls();
    // The layout name may carry folders below the skin's sub-folder
    // ("Dialogs\\X.ini"); the designer keeps the file inside the folder it
    // is given.
    std::wstring folder = static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder()));
    std::wstring name = layout;
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
      folder += name.substr(0, slash + 1);
      name.erase(0, slash + 1);
    }
    CreateFromLayoutFile(folder.c_str(), name.c_str(), this);
  }
  OnInitDone();
  EnableToolTips(TRUE);
  return TRUE;
}

INT_PTR COVJorvoDialog::DoModal() {
  m_bModal = true;
  ModalDialogs().push_front(this);
  const INT_PTR result = COV_BeautyDialog::DoModal();
  auto& dialogs = ModalDialogs();
  if (auto it = std::find(dialogs.begin(), dialogs.end(), this); it != dialogs.end()) dialogs.erase(it);
  m_bModal = false;
  return result;
}

COV_UniButton* COVJorvoDialog::GetUniButton(UINT id) const { return ControlOf<COV_UniButton>(this, id); }

int COVJorvoDialog::GetUniButtonCheck(UINT id) const {
  COV_UniButton* button = GetUniButton(id);
  return button != nullptr ? button->GetCheck() : 0;
}

bool COVJorvoDialog::SetUniButtonCheck(UINT id, int check, bool redraw) {
  COV_UniButton* button = GetUniButton(id);
  if (button == nullptr) return false;
  button->SetCheck(check, redraw);
  return true;
}

COV_Fader* COVJorvoDialog::GetFader(UINT id) const { return ControlOf<COV_Fader>(this, id); }

COV_PeakMeterCtrl* COVJorvoDialog::GetPeakMeterCtrl(UINT id) const { return ControlOf<COV_PeakMeterCtrl>(this, id); }

bool COVJorvoDialog::SetFaderValue(UINT id, int value, bool notify, bool redraw) {
  COV_Fader* fader = GetFader(id);
  if (fader == nullptr) return false;
  fader->SetValue(value, notify, false);
  if (redraw) fader->Invalidate(FALSE);
  return true;
}

int COVJorvoDialog::GetFaderValue(UINT id) {
  COV_Fader* fader = GetFader(id);
  return fader != nullptr ? fader->GetMappedValue() : 0;
}

CJorvoDlg::CJorvoDlg(UINT nIDTemplate, CWnd* pParent) : COVJorvoDialog(nIDTemplate, pParent), m_nTemplateId(nIDTemplate) {}

BOOL CJorvoDlg::Create(UINT nIDTemplate, CWnd* pParent) {
  m_nTemplateId = nIDTemplate;
  return COV_BeautyDialog::Create(nIDTemplate, pParent);
}

bool CJorvoDlg::GetControlText(UINT id, OvOSAL::OvString& text) const {
  CWnd* item = GetDlgItem(static_cast<int>(id));
  if (item == nullptr) return false;
  const int length = item->GetWindowTextLength();
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  item->GetWindowText(buffer.data(), length + 1);
  buffer.resize(wcslen(buffer.c_str()));
  text = buffer.c_str();
  return true;
}

OvOSAL::OvString GetSkinSubPath(const wchar_t* subFolder) {
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(g_skinFolderLock);
    folder = static_cast<const wchar_t*>(SkinFolder());
  }
  if (folder.empty()) {
    folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    folder += L"Skins\\Default\\";
  }
  if (subFolder != nullptr) folder += subFolder;
  return OvOSAL::OvString(folder.c_str());
}

void SetCurrentSkinFolder(const wchar_t* folder) {
  std::wstring value = folder != nullptr ? folder : L"";
  if (!value.empty() && value.back() != L'\\') value += L'\\';
  std::lock_guard<std::mutex> lock(g_skinFolderLock);
  SkinFolder() = value.c_str();
}

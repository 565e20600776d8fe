#include "appgui/OvDropTarget.h"

#include <mutex>
#include <map>

#include "platform/mfc/Wnd.h"
#include "platform/win32/base/Errors.h"

namespace {

// The live objects, by their data object interface. Drops arrive on the GUI
// thread, but objects may be released elsewhere.
std::mutex& LiveLock() {
  static std::mutex m;
  return m;
}
std::map<IDataObject*, COvDataObject_Jorvo*>& Live() {
  static std::map<IDataObject*, COvDataObject_Jorvo*> s;
  return s;
}

}  // namespace

COvDataObject_Jorvo::COvDataObject_Jorvo() {
  std::lock_guard<std::mutex> g(LiveLock());
  Live()[GetInterface()] = this;
}

COvDataObject_Jorvo::~COvDataObject_Jorvo() {
  std::lock_guard<std::mutex> g(LiveLock());
  Live().erase(GetInterface());
}

COvDataObject_Jorvo* COvDataObject_Jorvo::FromDataObject(IDataObject* data) {
  if (data == nullptr) return nullptr;
  std::lock_guard<std::mutex> g(LiveLock());
  const auto it = Live().find(data);
  return it != Live().end() ? it->second : nullptr;
}

// ---- the drop target ----

class COvDropTarget_Jorvo::Inner : public COleDropTarget {
 public:
  explicit Inner(COvDropTarget_Jorvo* owner) : m_owner(owner) {}
  DWORD flags = 0;
  void Detach() { m_owner = &Refusing(); }

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint pt) override {
    return OnDragOver(wnd, data, keys, pt);
  }
  static COvDropTarget_Jorvo& Refusing() {
    static COvDropTarget_Jorvo* refusing = new COvDropTarget_Jorvo;
    return *refusing;
  }

  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint pt) override {
    DROPEFFECT effect = DROPEFFECT_NONE;
    IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
    if (FAILED(m_owner->OnDropTargetDragOver(object, keys, POINT{pt.x, pt.y}, &effect))) return DROPEFFECT_NONE;
    return effect;
  }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint pt) override {
    IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
    DROPEFFECT done = effect;
    return SUCCEEDED(m_owner->OnDropTargetDrop(object, &done, POINT{pt.x, pt.y})) ? TRUE : FALSE;
  }

 private:
  COvDropTarget_Jorvo* m_owner;
};

COvDropTarget_Jorvo::COvDropTarget_Jorvo() = default;

COvDropTarget_Jorvo::~COvDropTarget_Jorvo() {
  Revoke();
}

HRESULT COvDropTarget_Jorvo::OnDropTargetDrop(IDataObject*, DROPEFFECT* effect, POINT) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return E_FAIL;
}

HRESULT COvDropTarget_Jorvo::OnDropTargetQueryZone(POINT, int* zone) {
  if (zone != nullptr) *zone = 0;
  return S_FALSE;
}

HRESULT COvDropTarget_Jorvo::OnDropTargetDragOver(IDataObject*, DWORD, POINT, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return E_FAIL;
}

bool COvDropTarget_Jorvo::Register(CWnd* window, DWORD flags) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return false;
  Revoke();
  m_inner = new Inner(this);
  m_inner->flags = flags;
  if (!m_inner->Register(window)) {
    delete m_inner;
    m_inner = nullptr;
    return false;
  }
  return true;
}

void COvDropTarget_Jorvo::Revoke() {
  if (m_inner == nullptr) return;
  if (m_inner->m_hWnd != nullptr && !::IsWindow(m_inner->m_hWnd)) {
    // The window went without revoking: the registration cannot be taken
    // back any more and still names the inner target, so it is left alive
    // (it no longer reaches this owner) rather than freed under it.
    m_inner->Detach();
    m_inner = nullptr;
    return;
  }
  m_inner->Revoke();
  delete m_inner;
  m_inner = nullptr;
}

bool COvDropTarget_Jorvo::IsRegistered() const { return m_inner != nullptr; }

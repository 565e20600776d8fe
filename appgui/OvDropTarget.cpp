/*
 * Gives the player's windows their OLE drop handling and turns dragged data into file records. A
 * registered window is served by an inner MFC target, which converts points to screen coordinates
 * and forwards to its owner's OnDropTarget handlers; these refuse by default. The data object
 * gathers its records once and keeps them until Reset, from the source list itself where the drag
 * began in this process and the list is suitable, otherwise from file paths. Objects built without
 * an incoming data interface are also listed in a mutex-guarded map, where FromDataObject finds
 * them by interface pointer.
 */
#include "appgui/OvDropTarget.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "appgui/DropStatistics.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RCPtr.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/OrvelFM.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/base/Errors.h"

namespace {

// The live drag objects, by their data object interface. Drops arrive on
// the GUI thread, but objects may be released elsewhere.
std::mutex& LiveLock() {
  static std::mutex m;
  return m;
}
// Holds plain pointers without a reference, so an entry must go before its object does; the
// destructor sees to that. Touch the map only with LiveLock held.
std::map<IDataObject*, COvDataObject_Jorvo*>& Live() {
  static std::map<IDataObject*, COvDataObject_Jorvo*> s;
  return s;
}

// The lists whose items are file items: the explorer list (2950) and the
// other file lists, the last the recommendation drive's portable list.
constexpr int kFileItemLists[] = {2950, 2952, 2954, 2955, 2957, 2971};

// The records of a file-item list's dragged items (their CRCPtr elements).
// False when the collection stopped (cancelled, or a file out of reach).
bool CollectFromListItems(const std::vector<COvElementPtr>& elements, bool check, CUserInterfaceCallback* progress,
                          CFileInfoArray& out) {
  const size_t n = elements.size();
  // Asks the callback about twenty times over a long list: 200 elements give a step of 10. The
  // lower bound of 1 keeps the modulo below from dividing by zero for fewer than 20.
  const size_t step = std::max<size_t>(1, n / 20);
  size_t count = 0;
  for (const COvElementPtr& element : elements) {
    // Null when the element was stored under another type name, so foreign elements are skipped
    // rather than miscast.
    auto* held = element->GetValueAs<CRCPtr<CMVJorvoItem>>();
    auto* item = held != nullptr ? dynamic_cast<CMVFileItem*>(held->get()) : nullptr;
    if (item == nullptr || item->IsParentEntry()) continue;
    if (progress != nullptr && count % step == 0 && !progress->GoOn()) return false;
    // The record as the item holds it, not read again.
    if (CFileInfo* record = item->GetFileInfo(TRUE)) {
      auto* copy = new CFileInfo(*record);
      // This local reference spans the availability check and the Add. The Release below runs on
      // both outcomes, before the early return.
      copy->AddRef();
      BOOL cancel = FALSE;
      const bool reachable =
          !check || media_detail::COrvelFM::GetInstance().EnsureFileAvailableEx(*copy, FALSE, &cancel) != FALSE;
      if (reachable) {
        out.Add(copy);
        ++count;
      }
      copy->Release();
      if (!reachable) return false;
    }
    // Dividing as doubles matters: 3 of 12 gives 25, where integers would give 0. Skipped elements
    // count in n but not in count, so the last position can stay below 100.
    if (progress != nullptr && n > 1)
      progress->SetPosition(static_cast<int>(static_cast<double>(count) / static_cast<double>(n) * 100.0));
  }
  return true;
}

}  // namespace

// ---- the data object ----

COvDataObject_Jorvo::COvDataObject_Jorvo() : m_pFileInfos(new CFileInfoArray) {
  // Reading its own formats holds no reference: that would keep the
  // object alive through itself.
  GetOleData().Attach(COleDataSource::GetInterface(), FALSE);
  std::lock_guard<std::mutex> g(LiveLock());
  Live()[COleDataSource::GetInterface()] = this;
}

// A view of someone else's data object; it is not listed in the map, so FromDataObject does not
// find it.
COvDataObject_Jorvo::COvDataObject_Jorvo(IDataObject* data) : COvDataObject(data), m_pFileInfos(new CFileInfoArray) {}

COvDataObject_Jorvo::~COvDataObject_Jorvo() {
  std::lock_guard<std::mutex> g(LiveLock());
  const auto it = Live().find(COleDataSource::GetInterface());
  if (it != Live().end() && it->second == this) Live().erase(it);
}

// Matches by pointer identity only; null for an interface that is not listed. The result carries
// no added reference.
COvDataObject_Jorvo* COvDataObject_Jorvo::FromDataObject(IDataObject* data) {
  if (data == nullptr) return nullptr;
  std::lock_guard<std::mutex> g(LiveLock());
  const auto it = Live().find(data);
  return it != Live().end() ? it->second : nullptr;
}

// Takes over one reference to the source, which must not be null: nothing is added here, yet the
// destructor releases one. CacheFormats comes first because the enumeration can only offer formats
// already cached. Each is then promised for delayed rendering, with no data copied yet.
COvSourceDragData_Jorvo::COvSourceDragData_Jorvo(COvDataSource* source) : m_pSource(source) {
  m_pSource->CacheFormats();
  IEnumFORMATETC* formats = nullptr;
  if (SUCCEEDED(m_pSource->GetInterface()->EnumFormatEtc(DATADIR_GET, &formats)) && formats != nullptr) {
    FORMATETC format{};
    while (formats->Next(1, &format, nullptr) == S_OK) DelayRenderData(format.cfFormat, &format);
    formats->Release();
  }
}

COvSourceDragData_Jorvo::~COvSourceDragData_Jorvo() { m_pSource->ExternalRelease(); }

// Fetches a promised format from the source when a receiver asks for it; FALSE tells the framework
// that the source could not supply it.
BOOL COvSourceDragData_Jorvo::OnRenderData(LPFORMATETC format, LPSTGMEDIUM medium) {
  return SUCCEEDED(m_pSource->GetInterface()->GetData(format, medium)) ? TRUE : FALSE;
}

// Both counting calls go to the OLE object's own count, so C++ holders and OLE holders share one
// lifetime. That count starts at 1: one AddRef makes 2, and two Releases then delete the object.
LONG COvDataObject_Jorvo::AddRef() { return static_cast<LONG>(ExternalAddRef()); }

LONG COvDataObject_Jorvo::Release() { return static_cast<LONG>(ExternalRelease()); }

void COvDataObject_Jorvo::Reset() {
  COvDataObject::Reset();
  m_bFileInfosCollected = false;
  // Empties the same array rather than replacing it, so a reference handed out by GetFileInfos
  // still names a live array, now empty.
  m_pFileInfos->RemoveAll();
}

bool COvDataObject_Jorvo::IsFileItemList(int controlId) {
  return std::find(std::begin(kFileItemLists), std::end(kFileItemLists), controlId) != std::end(kFileItemLists);
}

const CFileInfoArray& COvDataObject_Jorvo::GetFileInfos(bool check, CUserInterfaceCallback* progress) {
  if (m_bFileInfosCollected) return *m_pFileInfos;
  // Set before collecting, so a stopped collection is kept as the answer too. Until Reset, later
  // calls get the same array and their check and progress arguments have no effect.
  m_bFileInfosCollected = true;
  COvDataSourceProvider* provider = nullptr;
  if (IsFromThisProcess() && GetSourceProvider(&provider)) {
    if (CollectFilterListRecords(provider, *m_pFileInfos, progress)) return *m_pFileInfos;
    auto* list = dynamic_cast<CJorvoBaseListbox*>(provider);
    if (list != nullptr && IsFileItemList(list->GetControlId())) {
      // A stopped collection leaves no partial list, and the paths are not tried instead.
      if (!CollectFromListItems(GetElements(), check, progress, *m_pFileInfos)) m_pFileInfos->RemoveAll();
      return *m_pFileInfos;
    }
  }
  CollectFileInfosFromPaths(GetFilePaths(), check, progress, *m_pFileInfos);
  return *m_pFileInfos;
}

bool COvDataObject_Jorvo::ContainsFileType(int mediaClass) {
  COvDataSourceProvider* provider = nullptr;
  // A filter list is answered from its kind alone, as audio, without looking at any path.
  if (GetSourceProvider(&provider) && IsFilterList(provider)) return mediaClass == CFileInfo::eMediaAudio;
  return PathsContainMediaClass(GetFilePaths(), mediaClass);
}

bool COvDataObject_Jorvo::HasMediaFiles() {
  COvDataSourceProvider* provider = nullptr;
  if (GetSourceProvider(&provider) && IsFilterList(provider)) return true;
  return PathsHaveMediaFiles(GetFilePaths());
}

bool COvDataObject_Jorvo::ShowLinksToDownload() {
  const std::type_info* linkType = GetDragLinkType();
  // The leading :: picks the free function; without it the name would resolve to this member.
  return linkType != nullptr && ::ShowLinksToDownload(this, *linkType);
}

// ---- the drop target ----

class COvDropTarget_Jorvo::Inner : public COleDropTarget {
 public:
  explicit Inner(COvDropTarget_Jorvo* owner) : m_owner(owner) {}
  DWORD flags = 0;
  // The owner pointer is never null: callbacks arriving after this reach the refusing target
  // instead of an owner that may be gone.
  void Detach() { m_owner = &Refusing(); }

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint pt) override {
    return OnDragOver(wnd, data, keys, pt);
  }
  // A plain target with the default handlers, which refuse every drag and drop. It is deliberately
  // never deleted, since a detached inner target may still call it at any time.
  static COvDropTarget_Jorvo& Refusing() {
    static COvDropTarget_Jorvo* refusing = new COvDropTarget_Jorvo;
    return *refusing;
  }

  DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint pt) override {
    DROPEFFECT effect = DROPEFFECT_NONE;
    // FALSE asks for the interface without an added reference, so there is nothing to release
    // here.
    IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
    if (FAILED(m_owner->OnDropTargetDragOver(object, keys, ToScreen(pt), &effect))) return DROPEFFECT_NONE;
    return effect;
  }
  BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint pt) override {
    IDataObject* object = data != nullptr ? data->GetIDataObject(FALSE) : nullptr;
    DROPEFFECT done = effect;
    COvDropTarget_Jorvo* owner = m_owner;
    POINT screen = ToScreen(pt);
    const BOOL taken = SUCCEEDED(owner->OnDropTargetDrop(object, &done, screen)) ? TRUE : FALSE;
    // The drop happened here; a target whose window went meanwhile counts
    // nothing.
    if (object != nullptr && m_owner == owner && owner != &Refusing()) {
      COvDataObject* view = nullptr;
      // The slot starts out null, so a view made here brings its own reference, given back by the
      // Release below. This step runs whether or not the drop was taken.
      if (owner->CreateDataObject(object, &view) && view != nullptr) {
        owner->OnDropDone(view, &screen);
        view->Release();
      }
    }
    return taken;
  }

 private:
  // The framework hands the window's client coordinates; the owners take
  // the screen's (a list hit-tests its rows from them).
  POINT ToScreen(CPoint client) const {
    POINT p{client.x, client.y};
    // With the client area's corner at screen (300, 200), client (10, 20) becomes (310, 220).
    if (m_hWnd != nullptr) ::ClientToScreen(m_hWnd, &p);
    return p;
  }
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

// S_FALSE is a success code, so SUCCEEDED cannot tell this default from a real answer; compare
// with S_OK.
HRESULT COvDropTarget_Jorvo::OnDropTargetQueryZone(POINT, int* zone) {
  if (zone != nullptr) *zone = 0;
  return S_FALSE;
}

HRESULT COvDropTarget_Jorvo::OnDropTargetDragOver(IDataObject*, DWORD, POINT, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return E_FAIL;
}

bool COvDropTarget_Jorvo::Register(CWnd* window, DWORD flags) {
  // An unusable window is turned down before Revoke, so an earlier registration survives the
  // failed call. Past this point the old one is gone even if the new one fails.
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
  // Revoke must precede the delete, because OLE holds the inner target's interface until then.
  m_inner->Revoke();
  delete m_inner;
  m_inner = nullptr;
}

bool COvDropTarget_Jorvo::IsRegistered() const { return m_inner != nullptr; }

BOOL COvDropTarget_Jorvo::CreateDataObject(IDataObject* data, COvDataObject** slot) {
  if (slot == nullptr) return FALSE;
  // The new object's first reference is the slot's.
  if (*slot == nullptr) *slot = new COvDataObject_Jorvo(data);
  return *slot != nullptr;
}

void COvDropTarget_Jorvo::OnDropDone(COvDataObject* data, POINT* pt) {
  // Only the player's data objects are counted.
  auto* own = dynamic_cast<COvDataObject_Jorvo*>(data);
  if (own == nullptr) return;
  CountDropStatistics(own, this, pt != nullptr ? *pt : POINT{-1, -1});
}

// Entering succeeds but offers no effect; the real answer comes from OnDragOver.
HRESULT COvDropTarget_Jorvo::OnDragEnter(DWORD, COvDataObject*, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return S_OK;
}

// Bridges the base class's call to OnDropTargetDragOver, so a derived target can decide in one
// handler for both routes. A failed answer always reports no effect, whatever the handler wrote.
HRESULT COvDropTarget_Jorvo::OnDragOver(DWORD keyState, LONG x, LONG y, DWORD* effect, COvDataObject* data) {
  IDataObject* object = data != nullptr ? data->GetOleData().GetIDataObject(FALSE) : nullptr;
  DROPEFFECT answer = DROPEFFECT_NONE;
  const HRESULT hr = OnDropTargetDragOver(object, keyState, POINT{x, y}, &answer);
  if (effect != nullptr) *effect = SUCCEEDED(hr) ? answer : DROPEFFECT_NONE;
  return hr;
}

void COvDropTarget_Jorvo::OnDrop(COvDataObject* data, POINT* pt) {
  IDataObject* object = data != nullptr ? data->GetOleData().GetIDataObject(FALSE) : nullptr;
  // Copy is the effect proposed to the handler; its changed effect and its result end here, as
  // this call returns nothing.
  DROPEFFECT effect = DROPEFFECT_COPY;
  OnDropTargetDrop(object, &effect, pt != nullptr ? *pt : POINT{0, 0});
}

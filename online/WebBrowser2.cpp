/*
 * Hosts the browser control in a child window, drives it through dispatch calls and passes its
 * events on to listeners. Create makes the window, then the control, then the view; events arrive
 * only after ConnectEvents(true), when the sink's Invoke unpacks their arguments and calls the
 * matching Handle method. Those handlers share state: the frame taken as top-level, the address of
 * the last completed document, and the target frames noted before a navigation and used up when
 * its document is announced. HandleBeforeNavigate also decides what happens while the machine is
 * offline. CollectPageLinks needs no window and works on whatever document it is given.
 */
#include "online/WebBrowser2.h"

#include <atomic>
#include <cwctype>

#include "config/ProgramPath.h"
#include "foundation/Networks.h"
#include "foundation/TextCase.h"
#include "online/WebLink.h"
#include "platform/com/ComApi.h"
#include "skin/drawing/UILanguage.h"

namespace {

using sonvera::text::Lower;

// The search is case-sensitive, and a null text contains nothing, so an event's address can be
// passed unchecked.
bool Contains(const wchar_t* text, const wchar_t* part) {
  return text != nullptr && std::wstring(text).find(part) != std::wstring::npos;
}

// Addresses of the "javascript:false" kind (any letter case) are the
// control's own empty frames: none of the address events reports them.
bool IsScriptFalse(const wchar_t* address) {
  // A null address is not such a frame: it goes on to the handlers, which treat it as empty text.
  return address != nullptr && Lower(address).find(L"javascript:false") != std::wstring::npos;
}

// Has the signature of ConnectionTest, so InternetConnectionTest can hold its address as the
// default.
bool RealConnectionTest() { return CNetworks::IsConnectedToInternet(); }

// The text of an event argument given as a string, by reference or not.
std::wstring TextOf(const VARIANT* v) {
  if (v == nullptr) return {};
  // Automation may wrap an argument in a reference to another VARIANT. One such level is
  // unwrapped; after that, anything but a non-null VT_BSTR gives empty text.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
  if (v->vt == VT_BSTR && v->bstrVal != nullptr) return v->bstrVal;
  return {};
}

// Zero is returned for a real zero and for a type not handled here, so callers cannot tell the two
// apart. A VT_I2 is widened with its sign: -1 stays -1, which HandleProgressChange relies on as
// its end mark.
long LongOf(const VARIANT* v) {
  if (v == nullptr) return 0;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
  if (v->vt == VT_I4) return v->lVal;
  if (v->vt == VT_I2) return v->iVal;
  if (v->vt == (VT_BYREF | VT_I4) && v->plVal != nullptr) return *v->plVal;
  return 0;
}

// The pointer is borrowed from the event's arguments without AddRef, so the caller must not
// release it or count on it after the event.
IDispatch* DispatchOf(const VARIANT* v) {
  if (v == nullptr) return nullptr;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal != nullptr) v = v->pvarVal;
  if (v->vt == VT_DISPATCH) return v->pdispVal;
  return nullptr;
}

// Points at the event sender's own variable: writing through it is how a cancel answer gets back
// to the control. Null for any other argument type, so test it before writing.
VARIANT_BOOL* BoolRefOf(const VARIANT* v) {
  if (v != nullptr && v->vt == (VT_BYREF | VT_BOOL)) return v->pboolVal;
  return nullptr;
}

// Takes ownership of the string: it is copied, then freed, and the caller must not touch it again.
// Null gives empty text, and SysFreeString accepts null.
std::wstring Str(BSTR b) {
  std::wstring s = b != nullptr ? b : L"";
  SysFreeString(b);
  return s;
}

// VARIANT_TRUE is -1, not 1, so the bool is mapped explicitly. The result owns no memory and needs
// no VariantClear.
VARIANT BoolVariant(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// The control's document as `Document` (counted) into `*document`,
// releasing what it held; false, and `*document` untouched, without one.
template <class Document>
bool QueryDocument(IWebBrowser2* control, REFIID iid, Document** document) {
  if (document == nullptr || control == nullptr) return false;
  IDispatch* dispatch = nullptr;
  // A control without a page can report success and still hand back null, so both are tested.
  if (control->get_Document(&dispatch) != S_OK || dispatch == nullptr) return false;
  Document* found = nullptr;
  dispatch->QueryInterface(iid, reinterpret_cast<void**>(&found));
  // The query above took its own reference, so this one is returned at once, whether or not the
  // query succeeded.
  dispatch->Release();
  if (found == nullptr) return false;
  // The old interface is let go only once the new one is in hand. On entry `*document` must
  // therefore be null or a counted pointer, never uninitialised.
  if (*document != nullptr) (*document)->Release();
  *document = found;
  return true;
}

}  // namespace

// The event sink: the control's DWebBrowserEvents2 by dispatch id, handed
// to the owning window. Reference counted; the window holds one reference.
class CWebBrowserEvents final : public IDispatch {
 public:
  explicit CWebBrowserEvents(CWebBrowser2* owner) : m_pOwner(owner) {}
  // The control may still hold references to the sink after the window is gone. From here on
  // Invoke finds no owner and ignores the events instead of calling into a destroyed object.
  void Detach() { m_pOwner = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // An event dispinterface has the same binary layout as IDispatch, so one pointer answers all
    // three ids.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_DWebBrowserEvents2) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    const ULONG left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  // Events arrive by dispatch id, so the sink offers neither type information nor name lookup.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

  // Answers S_OK even for events it ignores or that carry too few arguments. With seven arguments,
  // arg(1) reads rgvarg[7 - 1 - 1], that is rgvarg[5]; an index beyond the count gives null, which
  // the conversion helpers accept.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    CWebBrowser2* owner = m_pOwner;
    if (owner == nullptr) return S_OK;
    const UINT count = params != nullptr ? params->cArgs : 0;
    // Arguments arrive in reverse order: the first one is the last in the array.
    auto arg = [&](UINT index) -> const VARIANT* {
      return index < count ? &params->rgvarg[count - 1 - index] : nullptr;
    };
    switch (id) {
      case DISPID_ONQUIT:
        owner->HandleQuit();
        break;
      case DISPID_BEFORENAVIGATE2:
        // The event's order is frame, address, flags, target frame, post data, headers, cancel;
        // hence indexes 0, 1, 3 and 6 and the need for seven arguments.
        if (count >= 7) {
          const std::wstring address = TextOf(arg(1));
          const std::wstring frame = TextOf(arg(3));
          owner->HandleBeforeNavigate(DispatchOf(arg(0)), address.c_str(), frame.c_str(), BoolRefOf(arg(6)));
        }
        break;
      case DISPID_DOCUMENTCOMPLETE:
        if (count >= 2) owner->HandleDocumentComplete(DispatchOf(arg(0)), TextOf(arg(1)).c_str());
        break;
      case DISPID_NAVIGATECOMPLETE2:
        if (count >= 2) owner->HandleNavigateComplete(DispatchOf(arg(0)), TextOf(arg(1)).c_str());
        break;
      case DISPID_DOWNLOADBEGIN:
        owner->HandleDownloadBegin();
        break;
      case DISPID_DOWNLOADCOMPLETE:
        owner->HandleDownloadEnd();
        break;
      case DISPID_PROGRESSCHANGE:
        if (count >= 2) owner->HandleProgressChange(LongOf(arg(0)), LongOf(arg(1)));
        break;
      case DISPID_NEWWINDOW2:
        // Pop-ups open in a window of their own (where the control has one).
        if (count >= 2)
          if (VARIANT_BOOL* cancel = BoolRefOf(arg(1))) *cancel = VARIANT_FALSE;
        break;
      case kWindowClosing:
        // A page's script never closes the browser.
        if (count >= 2)
          if (VARIANT_BOOL* cancel = BoolRefOf(arg(1))) *cancel = VARIANT_TRUE;
        break;
      default:  // FileDownload, script errors and activation: nothing
        break;
    }
    return S_OK;
  }

 private:
  static constexpr DISPID kWindowClosing = 263;
  // Private, so the sink can die only through Release and never on the stack or by an outside
  // delete.
  ~CWebBrowserEvents() = default;
  CWebBrowser2* m_pOwner;
  // Starts at one: that reference belongs to the window that created the sink and is given back in
  // its destructor.
  std::atomic<ULONG> m_nRefs{1};
};

// ---- the window ----------------------------------------------------------------------------------

CWebBrowser2::CWebBrowser2() : m_pEvents(new CWebBrowserEvents(this)) {}

// The order matters: the events are cut off first, so that tearing down the window and control
// cannot call handlers of a half-destroyed object. The sink is detached before its release because
// others may still keep it alive.
CWebBrowser2::~CWebBrowser2() {
  ConnectEvents(false);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  ReleaseControl();
  m_pEvents->Detach();
  m_pEvents->Release();
}

// Returns a reference to the one shared pointer, so assigning to the result replaces the test for
// every browser window.
CWebBrowser2::ConnectionTest& CWebBrowser2::InternetConnectionTest() {
  static ConnectionTest test = &RealConnectionTest;
  return test;
}

bool CWebBrowser2::IsOnline() const {
  const ConnectionTest test = InternetConnectionTest();
  // A null test counts as online.
  return test == nullptr || test();
}

std::wstring CWebBrowser2::OfflinePagePath() {
  std::wstring path = static_cast<const wchar_t*>(GetFilePathInProgramFolder(kOfflinePage));
  FindLocalizedFile(&path, GetUILanguage());
  return path;
}

// Letter case and slashes are evened out before the search. The name must be followed by a dot or
// an underscore: "Offline/NoConnection_de.html" becomes "offline\noconnection_de.html" and matches
// at the underscore, while "offline\noconnections.html" fails on the "s".
bool CWebBrowser2::IsOfflinePageAddress(const wchar_t* address) {
  if (address == nullptr) return false;
  std::wstring text = Lower(address);
  for (wchar_t& c : text)
    if (c == L'/') c = L'\\';
  const std::wstring name = L"offline\\noconnection";
  // A failed hit does not end the search, since a folder earlier in the path may hold the same
  // text: in "offline\noconnections\offline\noconnection.html" the second hit decides.
  for (size_t at = text.find(name); at != std::wstring::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (end < text.size() && (text[end] == L'.' || text[end] == L'_')) return true;
  }
  return false;
}

std::wstring CWebBrowser2::ReloadPageAddress() { return L"lirumPlayerReload.html"; }

// The frame pointer is not counted and came from this control, so it must be forgotten together
// with it. A repeated call finds null and releases nothing.
void CWebBrowser2::ReleaseControl() {
  if (m_pControl != nullptr) {
    m_pControl->Release();
    m_pControl = nullptr;
  }
  m_pTopLevelFrame = nullptr;
}

BOOL CWebBrowser2::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Made again after its window went (the tour's bubble does): the old
  // control goes first.
  ConnectEvents(false);
  ReleaseControl();
  // CreateEx wants a size, not a corner: a rectangle (10, 20, 110, 70) gives a window of 100 by
  // 50, and the view below gets (0, 0, 100, 50) in client coordinates. WS_CLIPCHILDREN keeps this
  // window from painting over the view.
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", style | WS_CLIPCHILDREN, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
    return FALSE;
  if (CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IWebBrowser2,
                       reinterpret_cast<void**>(&m_pControl)) != S_OK ||
      m_pControl == nullptr) {
    m_pControl = nullptr;
    DestroyWindow();
    return FALSE;
  }
  const RECT client{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  m_hView = sonvera::shdocvw::CreateBrowserWindow(m_pControl, GetSafeHwnd(), client, id);
  if (m_hView == nullptr) {
    // Undoes both earlier steps, so a FALSE result leaves neither window nor control behind.
    DestroyWindow();
    m_pControl->Release();
    m_pControl = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Can be repeated in either direction: disconnecting when not connected and connecting twice both
// succeed without doing anything. Connecting needs the control, so Create must have succeeded
// before.
bool CWebBrowser2::ConnectEvents(bool connect) {
  if (!connect) {
    if (m_pPoint == nullptr) return true;
    // The cookie from Advise identifies the connection to end; ending it makes the connection
    // point drop its reference to the sink.
    m_pPoint->Unadvise(m_dwCookie);
    m_pPoint->Release();
    m_pPoint = nullptr;
    m_dwCookie = 0;
    return true;
  }
  if (m_pControl == nullptr) return false;
  if (m_pPoint != nullptr) return true;
  IConnectionPointContainer* container = nullptr;
  if (m_pControl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)) != S_OK ||
      container == nullptr)
    return false;
  IConnectionPoint* point = nullptr;
  const HRESULT found = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  // The container served only to find the point, so it is released before the result is judged,
  // which covers both outcomes.
  container->Release();
  if (found != S_OK || point == nullptr) return false;
  DWORD cookie = 0;
  if (point->Advise(static_cast<IDispatch*>(m_pEvents), &cookie) != S_OK) {
    point->Release();
    return false;
  }
  // Stored only after Advise has succeeded, so a non-null point always stands for a live
  // connection with a matching cookie.
  m_pPoint = point;
  m_dwCookie = cookie;
  return true;
}

// Runs one method or property of the control by dispatch id. The arguments must already be in
// reverse order, and they remain the caller's to clear: the vector frees its storage but not the
// strings inside the VARIANTs.
HRESULT CWebBrowser2::Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result) {
  if (m_pControl == nullptr) return E_FAIL;
  // Automation requires the new value of a property put to be passed as an argument named
  // DISPID_PROPERTYPUT; methods and property reads go without named arguments.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{args.empty() ? nullptr : args.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                    static_cast<UINT>(args.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return m_pControl->Invoke(id, GUID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

void CWebBrowser2::Navigate(const wchar_t* address, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData,
                            VARIANT* headers) {
  // A new navigation starts a new search for the top-level frame: the next frame reported by
  // HandleNavigateComplete takes its place.
  m_pTopLevelFrame = nullptr;
  if (m_pControl == nullptr) return;
  VARIANT empty[4];
  for (VARIANT& v : empty) VariantInit(&v);
  VARIANT headerCopy;
  VariantInit(&headerCopy);
  // The headers are passed as a reference to this copy, whereas flags, target frame and post data
  // refer to the caller's own VARIANTs when given. Each one left out gets its own empty VARIANT.
  if (headers != nullptr) VariantCopy(&headerCopy, headers);
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = SysAllocString(address != nullptr ? address : L"");
  // Reverse order: headers, post data, target frame, flags, address.
  auto ref = [](VARIANT* target) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | VT_VARIANT;
    v.pvarVal = target;
    return v;
  };
  Call(DISPID_WB_NAVIGATE, DISPATCH_METHOD,
       {ref(&headerCopy), ref(postData != nullptr ? postData : &empty[0]),
        ref(targetFrame != nullptr ? targetFrame : &empty[1]), ref(flags != nullptr ? flags : &empty[2]), url},
       nullptr);
  // Cleared only after the call, because the arguments above refer to these locals while it runs.
  VariantClear(&url);
  VariantClear(&headerCopy);
}

void CWebBrowser2::Refresh() { Call(DISPID_REFRESH, DISPATCH_METHOD, {}, nullptr); }

void CWebBrowser2::Stop() { Call(DISPID_WB_STOP, DISPATCH_METHOD, {}, nullptr); }

// False also covers a missing control, a failed call and a result that is no boolean.
bool CWebBrowser2::GetOffline() {
  VARIANT result;
  VariantInit(&result);
  if (Call(DISPID_WB_OFFLINE, DISPATCH_PROPERTYGET, {}, &result) != S_OK) return false;
  const bool offline = result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
  VariantClear(&result);
  return offline;
}

void CWebBrowser2::SetOffline(bool offline) { Call(DISPID_WB_OFFLINE, DISPATCH_PROPERTYPUT, {BoolVariant(offline)}, nullptr); }

void CWebBrowser2::SetSilent(bool silent) { Call(DISPID_WB_SILENT, DISPATCH_PROPERTYPUT, {BoolVariant(silent)}, nullptr); }

bool CWebBrowser2::GetHtmlDocument(IHTMLDocument2** document) {
  return QueryDocument(m_pControl, IID_IHTMLDocument2, document);
}

bool CWebBrowser2::GetHtmlDocument3(IHTMLDocument3** document) {
  return QueryDocument(m_pControl, IID_IHTMLDocument3, document);
}

OvOSAL::OvString CWebBrowser2::GetDocumentTitle() {
  // Must start as null, because GetHtmlDocument releases any pointer it finds here.
  IHTMLDocument2* document = nullptr;
  if (!GetHtmlDocument(&document)) return OvOSAL::OvString();
  BSTR title = nullptr;
  document->get_title(&title);
  document->Release();
  return OvOSAL::OvString(Str(title).c_str());
}

OvOSAL::OvString CWebBrowser2::GetLocationURL() {
  if (m_pControl == nullptr) return OvOSAL::OvString();
  BSTR url = nullptr;
  m_pControl->get_LocationURL(&url);
  return OvOSAL::OvString(Str(url).c_str());
}

// A missing control or a failed query counts as not busy.
bool CWebBrowser2::IsBusy() {
  VARIANT_BOOL busy = VARIANT_FALSE;
  return m_pControl != nullptr && m_pControl->get_Busy(&busy) == S_OK && busy != VARIANT_FALSE;
}

void CWebBrowser2::SetReloadAddress(const wchar_t* address) {
  // A refused address leaves the one kept earlier in place; a null address passes both checks and
  // clears it.
  if (IsOfflinePageAddress(address) || Contains(address, ReloadPageAddress().c_str())) return;
  m_reloadAddress = OvOSAL::OvString(address != nullptr ? address : L"");
}

// ---- events ----------------------------------------------------------------------------------------

void CWebBrowser2::HandleQuit() {
  ForEachListener([&](IWebBrowserEvents* listener) { listener->OnQuit(this); });
}

// Empty script frames leave before anything changes, so they do not use up the explicit-navigation
// mark. For the rest, `used` is the address the listeners see, which may differ from the one the
// control asked for.
void CWebBrowser2::HandleBeforeNavigate(IDispatch*, const wchar_t* address, const wchar_t* targetFrame,
                                        VARIANT_BOOL* cancelOut) {
  if (IsScriptFalse(address)) return;
  std::wstring used = address != nullptr ? address : L"";
  bool cancel = false;
  if (!m_bOfflineHandlingOff) {
    const bool online = IsOnline();
    // An explicit navigation gets past this even when offline: it then fails the online test of
    // the next branch as well and goes on with its address unchanged.
    if (!online && m_nExplicitNavigation == 0) {
      // If the offline page itself is requested, the address kept before it must survive, or there
      // would be nothing to return to.
      if (!IsOfflinePageAddress(used.c_str())) SetReloadAddress(used.c_str());
      used = OfflinePagePath();
      cancel = true;
    } else if (online && (Contains(used.c_str(), L"NoConnection.html") || IsOfflinePageAddress(used.c_str()))) {
      // Back online: the offline page gives way to the address it stood in for.
      cancel = true;
      const OvOSAL::OvURL url(used.c_str());
      ForEachListener([&](IWebBrowserEvents* listener) { listener->OnBeforeNavigate(this, url, cancel); });
      const std::wstring reload = static_cast<const wchar_t*>(m_reloadAddress);
      Navigate(reload.c_str());
      m_nExplicitNavigation = 0;
      return;
    }
  }
  const OvOSAL::OvURL url(used.c_str());
  // `cancel` is passed by reference from one listener to the next, so the last one to write it
  // decides, even over the offline handling's true.
  ForEachListener([&](IWebBrowserEvents* listener) { listener->OnBeforeNavigate(this, url, cancel); });
  if (cancelOut != nullptr) *cancelOut = cancel ? VARIANT_TRUE : VARIANT_FALSE;
  // Noted under `used`, because NotifyDocumentComplete later looks for the target frame by the
  // address the document completes with.
  if (targetFrame != nullptr && *targetFrame != 0)
    m_frameTargets.emplace_back(OvOSAL::OvURL(used.c_str()), OvOSAL::OvString(targetFrame));
  // The former document is no longer current; without this, a download ending during the new load
  // would announce it again.
  m_documentAddress.Empty();
  // The mark covers a single navigation, so the next one is checked against the connection again.
  m_nExplicitNavigation = 0;
}

void CWebBrowser2::HandleNavigateComplete(IDispatch* frame, const wchar_t* address) {
  if (IsScriptFalse(address)) return;
  // The first frame to report after a reset is taken as the top-level one; inner frames reporting
  // later do not replace it. The pointer is only compared, never called through.
  if (m_pTopLevelFrame == nullptr) m_pTopLevelFrame = frame;
}

void CWebBrowser2::HandleDocumentComplete(IDispatch* frame, const wchar_t* address) {
  if (IsScriptFalse(address)) return;
  // With no top-level frame known, the completion is ignored too.
  if (frame == nullptr || frame != m_pTopLevelFrame) return;  // an inner frame's completion
  m_pTopLevelFrame = nullptr;
  m_documentAddress = OvOSAL::OvString(address != nullptr ? address : L"");
  // A separate copy, since a listener may start a navigation that empties m_documentAddress while
  // the others are still being told.
  const OvOSAL::OvURL completed = m_documentAddress;
  NotifyDocumentComplete(completed);
}

// Reached from HandleDocumentComplete and, for a document already complete, again from
// HandleDownloadEnd. As the first call uses up the frame entry, a repeat reports an empty frame
// name unless another entry has the same address.
void CWebBrowser2::NotifyDocumentComplete(const OvOSAL::OvURL& address) {
  OvOSAL::OvString frameName;
  const std::wstring text = static_cast<const wchar_t*>(address);
  // The oldest entry of that address names the frame and is used up.
  for (auto it = m_frameTargets.begin(); it != m_frameTargets.end(); ++it)
    if (std::wstring(static_cast<const wchar_t*>(it->first)) == text) {
      frameName = it->second;
      m_frameTargets.erase(it);
      break;
    }
  IHTMLDocument2* document = nullptr;
  // The result can be ignored: on failure the pointer stays null, which listeners have to expect.
  GetHtmlDocument(&document);
  ForEachListener([&](IWebBrowserEvents* listener) {
    listener->OnDocumentComplete(this, address, frameName, document);
  });
  // The listeners only borrow the document; one that wants to keep it must take its own reference
  // during the call.
  if (document != nullptr) document->Release();
}

void CWebBrowser2::HandleDownloadBegin() {
  ForEachListener([&](IWebBrowserEvents* listener) { listener->OnDownloadBegin(this); });
}

void CWebBrowser2::HandleDownloadEnd() {
  // A non-empty address means that no navigation has begun since the last completed document, so
  // this download belongs to it, and the document is announced again before the download's end.
  if (!m_documentAddress.IsEmpty()) {
    const OvOSAL::OvURL address = m_documentAddress;
    NotifyDocumentComplete(address);
  }
  ForEachListener([&](IWebBrowserEvents* listener) { listener->OnDownloadEnd(this); });
}

// Turns the control's pair into a percentage: 50 of 200 gives 25, not done. A progress of -1 means
// finished and gives 100. With a maximum of 0 there is nothing to divide by, so the percentage
// stays 0 and only a progress of 0 counts as done.
void CWebBrowser2::HandleProgressChange(long progress, long maximum) {
  float percent = 0.0f;
  bool done = false;
  if (progress == -1) {
    percent = 100.0f;
    done = true;
  } else if (maximum != 0) {
    percent = static_cast<float>(progress) / static_cast<float>(maximum) * 100.0f;
  } else {
    done = progress == 0;
  }
  ForEachListener([&](IWebBrowserEvents* listener) { listener->OnProgressChange(this, percent, done); });
}

LRESULT CWebBrowser2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_SIZE carries the client width in the low word and the height in the high word; the view is
  // stretched to fill both.
  if (message == WM_SIZE && m_hView != nullptr) ::MoveWindow(m_hView, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  // Claims the background as erased, which avoids flicker under the view that covers it.
  if (message == WM_ERASEBKGND) return 1;
  // The handle is dropped here so that a later WM_SIZE cannot move a window that no longer exists;
  // the message still goes on to the base class.
  if (message == WM_DESTROY) m_hView = nullptr;  // the view goes with its parent
  if (message == WM_CONTEXTMENU) {
    // A right click on the page (the control's view passes it up) or the
    // menu key: the listeners get the screen point; from the keyboard
    // (-1, -1) it is the window's top-left corner.
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (at.x == -1 && at.y == -1) {
      RECT window{};
      ::GetWindowRect(GetSafeHwnd(), &window);
      at = POINT{window.left, window.top};
    }
    ForEachListener([&](IWebBrowserEvents* listener) { listener->OnContextMenu(this, at.x, at.y, nullptr, nullptr); });
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the page's links ------------------------------------------------------------------------------

void CollectPageLinks(IHTMLDocument2* page, CWebBrowserLinkList& links) {
  if (page == nullptr) return;
  IHTMLElementCollection* collection = nullptr;
  if (page->get_links(&collection) != S_OK || collection == nullptr) return;
  LONG length = 0;
  collection->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    VARIANT name, index;
    VariantInit(&name);
    VariantInit(&index);
    // The same number serves as name and index, so the item is chosen by its position whichever of
    // the two is read.
    name.vt = index.vt = VT_I4;
    name.lVal = index.lVal = i;
    IDispatch* item = nullptr;
    if (collection->item(name, index, &item) != S_OK || item == nullptr) continue;
    IHTMLAnchorElement* anchor = nullptr;
    item->QueryInterface(IID_IHTMLAnchorElement, reinterpret_cast<void**>(&anchor));
    if (anchor == nullptr) {
      item->Release();
      continue;
    }
    BSTR href = nullptr, anchorName = nullptr;
    // If the first read fails the second is skipped and its string stays null. Both go through Str
    // before `ok` is acted on, so whatever was returned is freed.
    const bool ok = anchor->get_href(&href) == S_OK && anchor->get_name(&anchorName) == S_OK;
    const std::wstring address = Str(href);
    std::wstring title = Str(anchorName);
    std::wstring type;
    IHTMLAnchorElement2* anchor2 = nullptr;
    if (ok && item->QueryInterface(IID_IHTMLAnchorElement2, reinterpret_cast<void**>(&anchor2)) == S_OK &&
        anchor2 != nullptr) {
      BSTR mime = nullptr;
      if (anchor2->get_type(&mime) == S_OK) type = Str(mime);
      anchor2->Release();
    }
    anchor->Release();
    item->Release();
    if (!ok) continue;
    if (title.empty()) {
      // The last step of the address's path (its query and fragment are no
      // part of the name).
      const size_t end = address.find_first_of(L"?#");
      const std::wstring path = end == std::wstring::npos ? address : address.substr(0, end);
      const size_t slash = path.rfind(L'/');
      // For "dir/page.html?x=1" the path is "dir/page.html" and the title "page.html". A path
      // ending in a slash gives an empty title; one without a slash is used whole.
      title = slash == std::wstring::npos ? path : path.substr(slash + 1);
    }
    // Compared exactly, letter case included, and also against links that were in the list before
    // this page.
    bool present = false;
    for (const CWebBrowserLink& link : links.Links())
      if (std::wstring(static_cast<LPCWSTR>(link.GetURL())) == address) present = true;
    if (present) continue;
    CWebBrowserLink link;  // kind 0: a plain link of a page
    link.SetURL(address.c_str());
    link.SetTitle(title.c_str());
    link.SetMimeType(type.c_str());
    links.Links().push_back(link);
  }
  collection->Release();
}

// The OLE clipboard: a data object's formats promised on the clipboard and
// rendered from it on demand, and a data object over the clipboard.

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/Ole.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WinUser.h"

namespace {

const wchar_t kClipClass[] = L"SonveraOleClipboard";

// The process has one of these. The lock guards both fields, and `current` holds one reference of
// its own.
struct OleClip {
  std::mutex lock;
  IDataObject* current = nullptr;
  HWND window = nullptr;  // owner of the promised formats, on the setter's thread
};

// Allocated once and never deleted, so window messages that arrive during static destruction still
// find a live lock.
OleClip& State() {
  static auto* s = new OleClip;
  return *s;
}

// Moves the stored reference to the caller, who must release it. Because the field is nulled under
// the lock, two racing callers can't release the same reference: the second gets null.
IDataObject* TakeCurrent() {
  std::lock_guard<std::mutex> g(State().lock);
  IDataObject* d = State().current;
  State().current = nullptr;
  return d;
}

// AddRef happens under the lock. Otherwise a TakeCurrent on another thread could release the last
// reference between the read and the AddRef.
IDataObject* Current() {
  std::lock_guard<std::mutex> g(State().lock);
  if (State().current) State().current->AddRef();
  return State().current;
}

// Returns a block the caller owns, ready for SetClipboardData, or null when the object can't give
// this format as an HGLOBAL.
HGLOBAL Render(IDataObject* d, UINT format) {
  FORMATETC f = sonvera::com::HGlobalFormat(static_cast<CLIPFORMAT>(format));
  STGMEDIUM m{};
  if (d->GetData(&f, &m) != S_OK) return nullptr;
  if (m.tymed != TYMED_HGLOBAL || !m.hGlobal) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // With no pUnkForRelease the receiver owns the handle, so it goes out as it is. ReleaseStgMedium
  // would free it here. Otherwise the block belongs to the object, and a copy must be made before
  // the medium is released.
  if (!m.pUnkForRelease) return m.hGlobal;  // ours now
  SIZE_T n = GlobalSize(m.hGlobal);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, n);
  if (copy) {
    std::memcpy(GlobalLock(copy), GlobalLock(m.hGlobal), n);
    GlobalUnlock(m.hGlobal);
    GlobalUnlock(copy);
  }
  ReleaseStgMedium(&m);
  return copy;
}

// Lists the formats offered as content in global memory; other media and aspects can't be put on
// the clipboard by Render. A failed enumeration gives an empty list.
std::vector<UINT> HGlobalFormats(IDataObject* d) {
  std::vector<UINT> out;
  IEnumFORMATETC* e = nullptr;
  if (d->EnumFormatEtc(DATADIR_GET, &e) != S_OK || !e) return out;
  FORMATETC f;
  ULONG got = 0;
  while (e->Next(1, &f, &got) == S_OK && got == 1)
    if ((f.tymed & TYMED_HGLOBAL) && f.dwAspect == DVASPECT_CONTENT) out.push_back(f.cfFormat);
  e->Release();
  return out;
}

LRESULT CALLBACK ClipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The program that asked for the data already has the clipboard open, so this case must not
    // open it. WM_RENDERALLFORMATS below has to open it itself.
    case WM_RENDERFORMAT:
      if (IDataObject* d = Current()) {
        if (HGLOBAL h = Render(d, static_cast<UINT>(wParam))) SetClipboardData(static_cast<UINT>(wParam), h);
        d->Release();
      }
      return 0;
    case WM_RENDERALLFORMATS:
      if (IDataObject* d = Current()) {
        if (OpenClipboard(hwnd)) {
          for (UINT f : HGlobalFormats(d))
            if (HGLOBAL h = Render(d, f)) SetClipboardData(f, h);
          CloseClipboard();
        }
        d->Release();
      }
      return 0;
    case WM_DESTROYCLIPBOARD:
      // Someone else's content now: the object is let go.
      if (IDataObject* d = TakeCurrent()) d->Release();
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

HWND ClipWindow() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ClipProc;
    wc.lpszClassName = kClipClass;
    RegisterClassExW(&wc);
  });
  // The lock is not recursive, yet creating the window under it works: ClipProc takes the lock for
  // the clipboard messages alone, and creation messages go to DefWindowProcW.
  std::lock_guard<std::mutex> g(State().lock);
  // A window dies with its thread, so a stored handle may be stale and is then replaced.
  if (!State().window || !IsWindow(State().window))
    State().window = CreateWindowExW(0, kClipClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return State().window;
}

// A data object over whatever the clipboard holds when it is asked.
class ClipboardObject : public sonvera::com::SingleInterfaceObject<IDataObject, IID_IDataObject> {
 public:
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
    if (!f || !m) return E_INVALIDARG;
    HRESULT hr = QueryGetData(f);
    if (hr != S_OK) return hr;
    if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
    HANDLE h = GetClipboardData(f->cfFormat);
    HGLOBAL copy = nullptr;
    // The clipboard keeps ownership of `h`, so the bytes are copied while it is still open; after
    // CloseClipboard the handle may no longer be used.
    if (h && GlobalSize(h)) {
      SIZE_T n = GlobalSize(h);
      copy = GlobalAlloc(GMEM_MOVEABLE, n);
      if (copy) {
        std::memcpy(GlobalLock(copy), GlobalLock(h), n);
        GlobalUnlock(h);
        GlobalUnlock(copy);
      }
    }
    CloseClipboard();
    if (!copy) return h ? E_OUTOFMEMORY : DV_E_FORMATETC;
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = copy;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Asks the live clipboard, so the answer can change between two calls. GetData therefore still
  // handles a format that has gone by the time it opens the clipboard.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
    if (!f) return E_INVALIDARG;
    if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (f->lindex != -1) return DV_E_LINDEX;
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return IsClipboardFormatAvailable(f->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (!in || !out) return E_INVALIDARG;
    *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    if (OpenClipboard(nullptr)) {
      // Zero both starts the walk and ends it. The result is a snapshot that later clipboard
      // changes don't touch.
      for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f))
        formats.push_back(sonvera::com::HGlobalFormat(static_cast<CLIPFORMAT>(f)));
      CloseClipboard();
    }
    return sonvera::com::CreateFormatEnumerator(formats.data(), static_cast<ULONG>(formats.size()), out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~ClipboardObject() override = default;
};

}  // namespace

// Null data just empties the clipboard and lets the previous object go.
HRESULT OleSetClipboard(IDataObject* data) {
  HWND w = ClipWindow();
  if (!OpenClipboard(w)) return CLIPBRD_E_CANT_OPEN;
  // EmptyClipboard sends WM_DESTROYCLIPBOARD, which lets a previous object go.
  if (!EmptyClipboard()) {
    CloseClipboard();
    return CLIPBRD_E_CANT_EMPTY;
  }
  // Normally WM_DESTROYCLIPBOARD has already taken the object and this finds null; it catches one
  // that the message did not reach.
  if (IDataObject* old = TakeCurrent()) old->Release();
  HRESULT hr = S_OK;
  if (data) {
    std::vector<UINT> formats = HGlobalFormats(data);
    // This reference is the one TakeCurrent later hands out. The object is stored before the
    // clipboard closes, so the first reader's WM_RENDERFORMAT finds it.
    data->AddRef();
    {
      std::lock_guard<std::mutex> g(State().lock);
      State().current = data;
    }
    for (UINT f : formats) SetClipboardData(f, nullptr);  // rendered when read
  }
  if (!CloseClipboard()) hr = CLIPBRD_E_CANT_CLOSE;
  return hr;
}

HRESULT OleGetClipboard(IDataObject** data) {
  if (!data) return E_INVALIDARG;
  *data = new ClipboardObject;
  return S_OK;
}

// Replaces each promise with real data, so the content outlives the data object. EmptyClipboard is
// not called, hence no WM_DESTROYCLIPBOARD comes and the object has to be let go by hand below. If
// the clipboard can't be opened, the object stays current and its promises remain.
HRESULT OleFlushClipboard() {
  IDataObject* d = Current();
  if (!d) return S_OK;
  HWND w = ClipWindow();
  HRESULT hr = S_OK;
  if (OpenClipboard(w)) {
    for (UINT f : HGlobalFormats(d))
      if (HGLOBAL h = Render(d, f)) SetClipboardData(f, h);
    CloseClipboard();
  } else {
    hr = CLIPBRD_E_CANT_OPEN;
  }
  if (hr == S_OK) {
    if (IDataObject* was = TakeCurrent()) was->Release();
  }
  d->Release();
  return hr;
}

// Compares pointers, so the wrapper from OleGetClipboard answers S_FALSE, as does null.
HRESULT OleIsCurrentClipboard(IDataObject* data) {
  std::lock_guard<std::mutex> g(State().lock);
  return data && data == State().current ? S_OK : S_FALSE;
}

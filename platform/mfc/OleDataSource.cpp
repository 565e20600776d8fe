// COleDataSource, COleDataObject and COleDropSource over the OLE layer.

#include <cstring>
#include <mutex>

#include "platform/mfc/AfxOle.h"

namespace {

// Duplicates a global memory block into a new one that the caller owns. A null handle, an empty
// block and a failed allocation all give null.
HGLOBAL CopyGlobal(HGLOBAL h) {
  SIZE_T n = h ? GlobalSize(h) : 0;
  if (!n) return nullptr;
  HGLOBAL out = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!out) return nullptr;
  std::memcpy(GlobalLock(out), GlobalLock(h), n);
  GlobalUnlock(h);
  GlobalUnlock(out);
  return out;
}

// Guards g_clipboardOwner, which is a plain pointer without a reference; the COleDataSource
// destructor clears it.
std::mutex g_ownerLock;
COleDataSource* g_clipboardOwner = nullptr;

}  // namespace

// SUCCEEDED also accepts S_FALSE, the answer when OLE was already initialised on this thread.
BOOL AfxOleInit() { return SUCCEEDED(OleInitialize(nullptr)) ? TRUE : FALSE; }

// ---- COleDropSource ----

COleDropSource::COleDropSource() { m_xDropSource.owner = this; }
COleDropSource::~COleDropSource() = default;

// Escape wins over the buttons. The drag lasts while a watched button is down: with m_dwButtonDrop
// = MK_LBUTTON, a state of MK_RBUTTON alone masks to 0 and drops. A zero m_dwButtonDrop watches
// both buttons.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  if (bEscapePressed) return DRAGDROP_S_CANCEL;
  DWORD buttons = m_dwButtonDrop ? m_dwButtonDrop : (MK_LBUTTON | MK_RBUTTON);
  if (!(dwKeyState & buttons)) return DRAGDROP_S_DROP;
  return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

BOOL COleDropSource::OnBeginDrag(CWnd*) { return TRUE; }

IDropSource* COleDropSource::GetInterface() { return &m_xDropSource; }

HRESULT COleDropSource::XDropSource::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDropSource) {
    *out = static_cast<IDropSource*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// OLE calls this inner object, which passes the question to the COleDropSource that set itself as
// owner in its constructor.
HRESULT COleDropSource::XDropSource::QueryContinueDrag(BOOL escape, DWORD keys) {
  return owner->QueryContinueDrag(escape, keys);
}

HRESULT COleDropSource::XDropSource::GiveFeedback(DWORD effect) { return owner->GiveFeedback(effect); }

// ---- COleDataSource ----

COleDataSource::COleDataSource() { m_xDataObject.owner = this; }

COleDataSource::~COleDataSource() {
  // Cached media are freed first; then the clipboard pointer is cleared under the lock, so
  // GetClipboardOwner cannot hand out a destroyed source.
  Empty();
  std::lock_guard<std::mutex> g(g_ownerLock);
  if (g_clipboardOwner == this) g_clipboardOwner = nullptr;
}

DWORD COleDataSource::ExternalAddRef() { return ++m_dwRef; }

DWORD COleDataSource::ExternalRelease() {
  // A count already at zero stays there instead of wrapping round. The new count is kept in a
  // local because OnFinalRelease may delete this object before the return.
  if (m_dwRef == 0) return 0;
  DWORD n = --m_dwRef;
  if (n == 0) OnFinalRelease();
  return n;
}

// A source whose external count can fall to zero must therefore have been created with new.
void COleDataSource::OnFinalRelease() { delete this; }

// Finds the first item of this format that shares at least one medium bit with tymed. A request
// for TYMED_HGLOBAL | TYMED_ISTREAM thus matches a global-memory item, and 0xFFFFFFFF asks for the
// format in whatever medium it has.
COleDataSource::Item* COleDataSource::Find(CLIPFORMAT cf, DWORD tymed) {
  for (Item& i : m_items)
    if (i.format.cfFormat == cf && (i.format.tymed & tymed)) return &i;
  return nullptr;
}

// The handle passes to this source, which frees it when the item is replaced or emptied.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = hGlobal;
  CacheData(cfFormat, &m, lpFormatEtc);
}

void COleDataSource::CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : sonvera::com::HGlobalFormat(cfFormat);
  f.cfFormat = cfFormat;
  // The medium decides tymed, whatever lpFormatEtc says, so that later lookups match what is
  // really stored.
  f.tymed = lpStgMedium->tymed;
  if (Item* i = Find(cfFormat, f.tymed)) {
    // One entry is kept per format and medium: the old medium is freed before the new one takes
    // its place. The structure is copied but not the data, so the caller must not release the
    // medium afterwards.
    ReleaseStgMedium(&i->medium);
    i->format = f;
    i->medium = *lpStgMedium;
    return;
  }
  m_items.push_back(Item{f, *lpStgMedium});
}

void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : sonvera::com::HGlobalFormat(cfFormat);
  f.cfFormat = cfFormat;
  STGMEDIUM none{};
  // TYMED_NULL in the medium marks a promise, while the format keeps the promised tymed.
  // GetDataFor sees the mark and calls OnRenderData.
  none.tymed = TYMED_NULL;
  if (Item* i = Find(cfFormat, f.tymed)) {
    ReleaseStgMedium(&i->medium);
    i->format = f;
    i->medium = none;
    return;
  }
  m_items.push_back(Item{f, none});
}

void COleDataSource::Empty() {
  // The media hold raw handles, so they are released before their items are dropped.
  for (Item& i : m_items) ReleaseStgMedium(&i.medium);
  m_items.clear();
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource) {
  // May live on the stack because ::DoDragDrop returns only when the drag is over.
  COleDropSource defaultSource;
  COleDropSource* source = pDropSource ? pDropSource : &defaultSource;
  if (!source->m_dwButtonDrop) {
    // A negative key state means the button is down. The button that began the drag is the one
    // whose release drops; if both are held, the left one counts.
    if (GetKeyState(VK_LBUTTON) < 0)
      source->m_dwButtonDrop = MK_LBUTTON;
    else if (GetKeyState(VK_RBUTTON) < 0)
      source->m_dwButtonDrop = MK_RBUTTON;
  }
  if (!source->OnBeginDrag(CWnd::GetCapture())) return DROPEFFECT_NONE;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = ::DoDragDrop(GetInterface(), source->GetInterface(), dwEffects, &effect);
  // A cancelled or failed drag reports no effect, whatever the target last wrote into effect.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

void COleDataSource::SetClipboard() {
  if (OleSetClipboard(GetInterface()) == S_OK) {
    std::lock_guard<std::mutex> g(g_ownerLock);
    g_clipboardOwner = this;
  }
}

void PASCAL COleDataSource::FlushClipboard() {
  OleFlushClipboard();
}

COleDataSource* PASCAL COleDataSource::GetClipboardOwner() {
  std::lock_guard<std::mutex> g(g_ownerLock);
  // Another program may have replaced the clipboard since SetClipboard, so OLE is asked whether
  // our object is still the current one. Holding the lock keeps the destructor from finishing
  // during the question.
  if (g_clipboardOwner && OleIsCurrentClipboard(g_clipboardOwner->GetInterface()) == S_OK) return g_clipboardOwner;
  return nullptr;
}

BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

// Renders a promise into global memory through OnRenderGlobalData, which must both return TRUE and
// supply a handle. The null pUnkForRelease leaves the handle for the receiver to free.
BOOL COleDataSource::OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium) {
  if (!(lpFormatEtc->tymed & TYMED_HGLOBAL)) return FALSE;
  HGLOBAL h = lpStgMedium->tymed == TYMED_HGLOBAL ? lpStgMedium->hGlobal : nullptr;
  if (!OnRenderGlobalData(lpFormatEtc, &h) || !h) return FALSE;
  lpStgMedium->tymed = TYMED_HGLOBAL;
  lpStgMedium->hGlobal = h;
  lpStgMedium->pUnkForRelease = nullptr;
  return TRUE;
}

BOOL COleDataSource::OnSetData(LPFORMATETC, LPSTGMEDIUM, BOOL) { return FALSE; }

HRESULT COleDataSource::GetDataFor(FORMATETC* f, STGMEDIUM* m) {
  if (!f || !m) return E_INVALIDARG;
  if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  Item* i = Find(f->cfFormat, f->tymed);
  // The second search ignores the medium, to tell a known format in the wrong medium from an
  // unknown format.
  if (!i) return Find(f->cfFormat, 0xFFFFFFFFu) ? DV_E_TYMED : DV_E_FORMATETC;
  if (i->medium.tymed == TYMED_NULL) {
    // Promised: rendered now, for this caller.
    STGMEDIUM out{};
    // Rendering works on a copy of the format, and the item is not touched afterwards. The result
    // is not cached, so each request renders again.
    FORMATETC want = i->format;
    if (!OnRenderData(&want, &out)) return DV_E_FORMATETC;
    *m = out;
    return S_OK;
  }
  if (i->medium.tymed != TYMED_HGLOBAL) return DV_E_TYMED;
  // The receiver frees what it gets, so it is given a duplicate and the cached block stays for the
  // next request.
  HGLOBAL copy = CopyGlobal(i->medium.hGlobal);
  if (!copy) return E_OUTOFMEMORY;
  m->tymed = TYMED_HGLOBAL;
  m->hGlobal = copy;
  m->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT COleDataSource::XDataObject::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDataObject) {
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT COleDataSource::XDataObject::GetData(FORMATETC* f, STGMEDIUM* m) { return owner->GetDataFor(f, m); }

HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC* f, STGMEDIUM* m) {
  if (!f || !m || m->tymed != TYMED_HGLOBAL || !m->hGlobal) return E_INVALIDARG;
  STGMEDIUM got{};
  HRESULT hr = owner->GetDataFor(f, &got);
  if (hr != S_OK) return hr;
  SIZE_T n = GlobalSize(got.hGlobal);
  // The caller's block is never enlarged: 100 bytes of data for a 64-byte block fail before
  // anything is written. The temporary medium is released on this path too.
  if (GlobalSize(m->hGlobal) < n) {
    ReleaseStgMedium(&got);
    return SONVERA_HR(0x80030070);  // STG_E_MEDIUMFULL
  }
  std::memcpy(GlobalLock(m->hGlobal), GlobalLock(got.hGlobal), n);
  GlobalUnlock(got.hGlobal);
  GlobalUnlock(m->hGlobal);
  ReleaseStgMedium(&got);
  return S_OK;
}

// Makes the same tests as GetDataFor without rendering, so a promised format counts as available.
HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* f) {
  if (!f) return E_INVALIDARG;
  if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (owner->Find(f->cfFormat, f->tymed)) return S_OK;
  return owner->Find(f->cfFormat, 0xFFFFFFFFu) ? DV_E_TYMED : DV_E_FORMATETC;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (!in || !out) return E_INVALIDARG;
  *out = *in;
  // No format here depends on a target device, so the canonical form differs only in its null ptd.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT COleDataSource::XDataObject::SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) {
  if (!f || !m) return E_INVALIDARG;
  return owner->OnSetData(f, m, release) ? S_OK : E_NOTIMPL;
}

HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> f;
  // Promised formats are listed along with the cached ones, in the order they were added.
  for (const Item& i : owner->m_items) f.push_back(i.format);
  return sonvera::com::CreateFormatEnumerator(f.data(), static_cast<ULONG>(f.size()), out);
}

HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- COleDataObject ----

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() { Release(); }

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
  // Must come before m_bAutoRelease changes, because the old object is released according to its
  // own flag. No reference is added: with bAutoRelease TRUE the caller's reference passes to this
  // object.
  Release();
  m_lpDataObject = lpDataObject;
  m_bAutoRelease = bAutoRelease;
}

// Gives the data object back without releasing it; the enumerator belongs to this wrapper and is
// released here in any case.
LPDATAOBJECT COleDataObject::Detach() {
  if (m_lpEnumerator) m_lpEnumerator->Release();
  m_lpEnumerator = nullptr;
  LPDATAOBJECT d = m_lpDataObject;
  m_lpDataObject = nullptr;
  return d;
}

void COleDataObject::Release() {
  LPDATAOBJECT d = Detach();
  if (d && m_bAutoRelease) d->Release();
}

BOOL COleDataObject::AttachClipboard() {
  LPDATAOBJECT d = nullptr;
  if (OleGetClipboard(&d) != S_OK || !d) return FALSE;
  // OleGetClipboard returned a counted reference, which auto-release will give back.
  Attach(d, TRUE);
  return TRUE;
}

// Without bAddRef the pointer is borrowed and lasts only as long as this wrapper's hold on the
// object.
LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
  if (m_lpDataObject && bAddRef) m_lpDataObject->AddRef();
  return m_lpDataObject;
}

void COleDataObject::BeginEnumFormats() {
  // Starting again drops the previous enumerator, which would otherwise leak.
  if (m_lpEnumerator) m_lpEnumerator->Release();
  m_lpEnumerator = nullptr;
  if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
  if (!m_lpEnumerator || !lpFormatEtc) return FALSE;
  ULONG got = 0;
  // At the end of the list Next answers S_FALSE, which ends the caller's loop; calling this
  // without BeginEnumFormats gives FALSE too.
  return m_lpEnumerator->Next(1, lpFormatEtc, &got) == S_OK && got == 1;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject) return FALSE;
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : sonvera::com::HGlobalFormat(cfFormat);
  f.cfFormat = cfFormat;
  return m_lpDataObject->QueryGetData(&f) == S_OK;
}

// On success the caller owns the medium and must release it with ReleaseStgMedium.
BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
  if (!m_lpDataObject || !lpStgMedium) return FALSE;
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : sonvera::com::HGlobalFormat(cfFormat);
  f.cfFormat = cfFormat;
  return m_lpDataObject->GetData(&f, lpStgMedium) == S_OK;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
  STGMEDIUM m{};
  FORMATETC f = lpFormatEtc ? *lpFormatEtc : sonvera::com::HGlobalFormat(cfFormat);
  f.tymed = TYMED_HGLOBAL;
  if (!GetData(cfFormat, &m, &f)) return nullptr;
  if (m.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&m);
    return nullptr;
  }
  // With no pUnkForRelease the handle already belongs to the receiver and is passed on; otherwise
  // its owner frees it, so a copy is taken before the release. Either way the caller frees the
  // result.
  if (!m.pUnkForRelease) return m.hGlobal;
  HGLOBAL copy = CopyGlobal(m.hGlobal);  // the medium is not ours to keep
  ReleaseStgMedium(&m);
  return copy;
}

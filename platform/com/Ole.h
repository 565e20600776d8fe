#pragma once
// OLE data transfer: data objects (IDataObject, FORMATETC, STGMEDIUM,
// IEnumFORMATETC), drag and drop (RegisterDragDrop, DoDragDrop and its
// modal loop, IDropSource, IDropTarget) and the OLE clipboard
// (OleSetClipboard, OleGetClipboard, OleFlushClipboard).
//
// Media are TYMED_HGLOBAL blocks (the layout of each format is the
// clipboard's, see platform/win32/user/Clipboard.h); other media are
// refused with DV_E_TYMED. Targets are called on the thread that registered
// them: directly when the drag runs there, through a hidden window of that
// thread when the drag comes from another program (XDND).

#include "platform/com/ComApi.h"
#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"
#include "platform/win32/user/Clipboard.h"

typedef WORD CLIPFORMAT;
typedef CLIPFORMAT* LPCLIPFORMAT;

#ifndef SONVERA_HAVE_POINTL
#define SONVERA_HAVE_POINTL 1
typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
#endif

struct DVTARGETDEVICE;
struct IAdviseSink;
struct IEnumSTATDATA;

typedef enum tagDVASPECT {
  DVASPECT_CONTENT = 1,
  DVASPECT_THUMBNAIL = 2,
  DVASPECT_ICON = 4,
  DVASPECT_DOCPRINT = 8,
} DVASPECT;

typedef enum tagTYMED {
  TYMED_NULL = 0,
  TYMED_HGLOBAL = 1,
  TYMED_FILE = 2,
  TYMED_ISTREAM = 4,
  TYMED_ISTORAGE = 8,
  TYMED_GDI = 16,
  TYMED_MFPICT = 32,
  TYMED_ENHMF = 64,
} TYMED;

typedef enum tagDATADIR { DATADIR_GET = 1, DATADIR_SET = 2 } DATADIR;

typedef struct tagFORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE* ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
} FORMATETC, *LPFORMATETC;

typedef struct tagSTGMEDIUM {
  DWORD tymed;
  union {
    HANDLE hBitmap;
    HANDLE hMetaFilePict;
    HANDLE hEnhMetaFile;
    HGLOBAL hGlobal;
    LPWSTR lpszFileName;
    IStream* pstm;
    IUnknown* pstg;
  };
  // When set, ReleaseStgMedium releases this instead of freeing the medium.
  IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

// Drop effects.
#define DROPEFFECT_NONE 0u
#define DROPEFFECT_COPY 1u
#define DROPEFFECT_MOVE 2u
#define DROPEFFECT_LINK 4u
#define DROPEFFECT_SCROLL 0x80000000u

#ifndef MK_ALT
#define MK_ALT 0x0020u
#endif

// The shell's formats for the effect a source prefers and a target performed.
#define CFSTR_PREFERREDDROPEFFECT L"Preferred DropEffect"
#define CFSTR_PERFORMEDDROPEFFECT L"Performed DropEffect"

#define DRAGDROP_S_DROP SONVERA_HR(0x00040100)
#define DRAGDROP_S_CANCEL SONVERA_HR(0x00040101)
#define DRAGDROP_S_USEDEFAULTCURSORS SONVERA_HR(0x00040102)
#define DRAGDROP_E_NOTREGISTERED SONVERA_HR(0x80040100)
#define DRAGDROP_E_ALREADYREGISTERED SONVERA_HR(0x80040101)
#define DRAGDROP_E_INVALIDHWND SONVERA_HR(0x80040102)
#define OLE_E_ADVISENOTSUPPORTED SONVERA_HR(0x80040003)
#define OLE_E_NOTRUNNING SONVERA_HR(0x80040005)
#define DV_E_FORMATETC SONVERA_HR(0x80040064)
#define DV_E_LINDEX SONVERA_HR(0x80040068)
#define DV_E_TYMED SONVERA_HR(0x80040069)
#define DV_E_DVASPECT SONVERA_HR(0x8004006B)
#define DATA_S_SAMEFORMATETC SONVERA_HR(0x00040130)
#define CLIPBRD_E_CANT_OPEN SONVERA_HR(0x800401D0)
#define CLIPBRD_E_CANT_EMPTY SONVERA_HR(0x800401D1)
#define CLIPBRD_E_CANT_SET SONVERA_HR(0x800401D2)
#define CLIPBRD_E_BAD_DATA SONVERA_HR(0x800401D3)
#define CLIPBRD_E_CANT_CLOSE SONVERA_HR(0x800401D4)

SONVERA_GUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IDropSource, 0x00000121, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
SONVERA_GUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IEnumFORMATETC : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* items, ULONG* fetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** clone) = 0;

 protected:
  ~IEnumFORMATETC() = default;
};
typedef IEnumFORMATETC* LPENUMFORMATETC;

struct IDataObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) = 0;
  virtual HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** advise) = 0;

 protected:
  ~IDataObject() = default;
};
typedef IDataObject* LPDATAOBJECT;

struct IDropSource : IUnknown {
  // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL cancels.
  virtual HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS lets the loop choose the pointer.
  virtual HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) = 0;

 protected:
  ~IDropSource() = default;
};
typedef IDropSource* LPDROPSOURCE;

struct IDropTarget : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE DragLeave() = 0;
  virtual HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) = 0;

 protected:
  ~IDropTarget() = default;
};
typedef IDropTarget* LPDROPTARGET;

// The apartment plus OLE's share (drag and drop, the OLE clipboard).
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

// hwnd must be a window (DRAGDROP_E_INVALIDHWND), registered once
// (DRAGDROP_E_ALREADYREGISTERED); the thread must have called
// OleInitialize (E_OUTOFMEMORY otherwise, as on Windows). Keeps a reference.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// The modal drag loop on the calling thread: captures the mouse, follows it
// over the registered targets (DragEnter/DragOver/DragLeave with MK_ key
// state, Ctrl, Shift and Alt included), asks the source after each input
// (Escape sets escapePressed; releasing the button is a drop for the
// default sources), and ends with Drop (DRAGDROP_S_DROP, *effect the
// target's, limited to okEffects) or DragLeave (DRAGDROP_S_CANCEL, *effect
// DROPEFFECT_NONE). A drop where the target said DROPEFFECT_NONE cancels.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

// Frees the medium (GlobalFree for TYMED_HGLOBAL, Release for streams),
// or releases pUnkForRelease instead when set.
void ReleaseStgMedium(STGMEDIUM* medium);

// Puts the object's TYMED_HGLOBAL formats on the clipboard, rendered from
// the object when someone reads them; null empties the clipboard. Keeps a
// reference until the clipboard changes or OleFlushClipboard.
HRESULT OleSetClipboard(IDataObject* data);
// A data object over the clipboard's current content (a copy of each
// format per GetData).
HRESULT OleGetClipboard(IDataObject** data);
// Renders every format of the object set by OleSetClipboard into the
// clipboard and lets the object go.
HRESULT OleFlushClipboard();
// S_OK when data is the object OleSetClipboard put there, S_FALSE if not.
HRESULT OleIsCurrentClipboard(IDataObject* data);

namespace sonvera::com {

// A data object that holds what SetData gives it (TYMED_HGLOBAL, any
// format) and hands out copies; for sources that have their data ready.
HRESULT CreateDataCache(IDataObject** object);
// A FORMATETC for one TYMED_HGLOBAL format of the whole content.
inline FORMATETC HGlobalFormat(CLIPFORMAT cf) { return FORMATETC{cf, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }
// An enumerator over a list of formats (for IDataObject implementations).
HRESULT CreateFormatEnumerator(const FORMATETC* formats, ULONG count, IEnumFORMATETC** out);

}  // namespace sonvera::com

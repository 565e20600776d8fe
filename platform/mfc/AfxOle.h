#pragma once
// The framework's OLE data transfer classes: COleDataSource (data offered
// for a drag or the clipboard, cached or rendered on demand),
// COleDataObject (data received, from a drop or the clipboard),
// COleDropSource (the source side of the drag loop) and COleDropTarget
// (a window's drop target, with the OnDragEnter/OnDragOver/OnDrop/
// OnDropEx/OnDragLeave virtuals), plus ON_WM_DROPFILES.
//
// Data sources are counted objects: made with new, handed to OLE, and let
// go with ExternalRelease (or InternalRelease); the last release deletes.

#include "platform/com/Ole.h"
#include "platform/mfc/AfxWin.h"

#include <vector>

// Starts OLE for the calling thread (OleInitialize); FALSE on failure.
BOOL AfxOleInit();

typedef DWORD DROPEFFECT;
#ifndef PASCAL
#define PASCAL
#endif
typedef HRESULT SCODE;

class COleDataObject;

class COleDropSource : public CCmdTarget {
 public:
  COleDropSource();
  ~COleDropSource() override;
  // Escape cancels; the drop happens when the button that started the
  // drag is released (either button when none was down at the start).
  virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
  virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
  // Called before the loop; FALSE cancels the drag. Here it goes ahead at once.
  virtual BOOL OnBeginDrag(CWnd* pWnd);

  IDropSource* GetInterface();

  // The button that started the drag (MK_LBUTTON or MK_RBUTTON).
  DWORD m_dwButtonDrop = 0;

 private:
  struct XDropSource : IDropSource {
    COleDropSource* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
  } m_xDropSource;
};

class COleDataSource : public CCmdTarget {
 public:
  COleDataSource();
  ~COleDataSource() override;

  // The block becomes the source's (it frees it on Empty or destruction).
  void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
  void CacheData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // Promises the format; OnRenderGlobalData (or OnRenderData) makes it when asked.
  void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  void Empty();

  // Runs the drag loop; the effect the target performed (DROPEFFECT_NONE
  // when cancelled). lpRectStartDrag is accepted and not waited on.
  DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                        LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);
  // Puts the source on the clipboard (it keeps a reference).
  void SetClipboard();
  static void PASCAL FlushClipboard();
  // The source that is on the clipboard now, if it is one of ours.
  static COleDataSource* PASCAL GetClipboardOwner();

  // Render a promised format; hGlobal may point at a block to fill (its
  // size is GlobalSize) or at null to allocate one.
  virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);
  virtual BOOL OnRenderData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium);
  // What a target gives back through SetData (the "Performed DropEffect"
  // of a shell target); FALSE refuses.
  virtual BOOL OnSetData(LPFORMATETC lpFormatEtc, LPSTGMEDIUM lpStgMedium, BOOL bRelease);

  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  DWORD InternalAddRef() { return ExternalAddRef(); }
  DWORD InternalRelease() { return ExternalRelease(); }
  IDataObject* GetInterface() { return &m_xDataObject; }

 protected:
  virtual void OnFinalRelease();

 private:
  struct Item {
    FORMATETC format;
    STGMEDIUM medium;  // TYMED_NULL: promised
  };
  Item* Find(CLIPFORMAT cf, DWORD tymed);
  HRESULT GetDataFor(FORMATETC* f, STGMEDIUM* m);
  struct XDataObject : IDataObject {
    COleDataSource* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return owner->ExternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner->ExternalRelease(); }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* f, STGMEDIUM* m) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* f, STGMEDIUM* m, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override;
  } m_xDataObject;
  std::vector<Item> m_items;
  DWORD m_dwRef = 1;
};

class COleDataObject {
 public:
  COleDataObject();
  ~COleDataObject();
  COleDataObject(const COleDataObject&) = delete;
  COleDataObject& operator=(const COleDataObject&) = delete;

  void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
  LPDATAOBJECT Detach();
  void Release();
  BOOL AttachClipboard();
  LPDATAOBJECT GetIDataObject(BOOL bAddRef);

  void BeginEnumFormats();
  BOOL GetNextFormat(LPFORMATETC lpFormatEtc);
  BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
  BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
  // A copy the caller frees (GlobalFree); null when the format is not there.
  HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);

 private:
  LPDATAOBJECT m_lpDataObject = nullptr;
  LPENUMFORMATETC m_lpEnumerator = nullptr;
  BOOL m_bAutoRelease = TRUE;
};

class COleDropTarget : public CCmdTarget {
 public:
  COleDropTarget();
  ~COleDropTarget() override;

  // RegisterDragDrop for the window; FALSE when that fails.
  BOOL Register(CWnd* pWnd);
  void Revoke();

  // Points are in the window's client coordinates. The defaults refuse
  // (DROPEFFECT_NONE / FALSE), as for windows that are not views.
  virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
  virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
  // (DROPEFFECT)-1: not handled, OnDrop decides.
  virtual DROPEFFECT OnDropEx(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropDefault,
                              DROPEFFECT dropList, CPoint point);
  virtual void OnDragLeave(CWnd* pWnd);

  IDropTarget* GetInterface() { return &m_xDropTarget; }

  HWND m_hWnd = nullptr;

 private:
  struct XDropTarget : IDropTarget {
    COleDropTarget* owner;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* d, DWORD keys, POINTL pt, DWORD* effect) override;
  } m_xDropTarget;
  CPoint ClientPoint(POINTL pt) const;
  LPDATAOBJECT m_lpDataObject = nullptr;  // during a drag over the window
};

// void OnDropFiles(HDROP hDropInfo): the handler reads the list and frees
// it with DragFinish, as the framework's default does.
namespace sonvera::mfc::detail {
template <class T>
struct DropFilesAdaptor : T {
  LRESULT DropFiles(WPARAM wParam, LPARAM) {
    this->OnDropFiles(reinterpret_cast<HDROP>(wParam));
    return 0;
  }
};
}  // namespace sonvera::mfc::detail

#define ON_WM_DROPFILES()                                                                  \
  {static_cast<UINT>(WM_DROPFILES), 0, 0, 0, AfxSig_lwl,                                   \
   reinterpret_cast<AFX_PMSG>(static_cast<LRESULT (CCmdTarget::*)(WPARAM, LPARAM)>(        \
       &sonvera::mfc::detail::DropFilesAdaptor<ThisClass>::DropFiles))},

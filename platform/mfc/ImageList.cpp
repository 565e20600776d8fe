/*
 * Binds image-list handles to C++ objects through two maps kept per thread, and forwards the other
 * calls to the ImageList_ functions. A handle created here goes through Attach into the permanent
 * map, and Detach takes it out again. FromHandle prefers that permanent object and otherwise makes
 * a temporary one, which is reused until the maps are cleared or the handle is attached. Temporary
 * objects only borrow their handle, so it is set to null before they are deleted.
 */
#include "platform/mfc/ImageList.h"

#include <unordered_map>

#include "platform/mfc/Dc.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/base/Errors.h"

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

// Destroyed when its thread ends. It owns the temporary objects but not the permanent ones, which
// belong to their creators. Clearing m_hImageList first keeps the object's destructor from
// destroying a borrowed list, and from reaching back into these maps while they are being torn
// down.
struct ListMaps {
  ~ListMaps() {
    for (auto& [handle, list] : temporary) {
      list->m_hImageList = nullptr;
      delete list;
    }
  }
  std::unordered_map<HIMAGELIST, CImageList*> permanent, temporary;
};

// A handle attached on one thread is unknown on another, where FromHandle makes a separate
// temporary object for it.
ListMaps& Lists() {
  thread_local ListMaps maps;
  return maps;
}

// The null test stands in a function of its own, not inlined, because inside a member function a
// compiler may assume that this is not null and drop the test.
HIMAGELIST SafeList(const CImageList* list) __attribute__((noinline));
HIMAGELIST SafeList(const CImageList* list) { return list == nullptr ? nullptr : list->m_hImageList; }

HBITMAP BitmapOf(CBitmap* bitmap) {
  return bitmap != nullptr ? static_cast<HBITMAP>(bitmap->GetSafeHandle()) : nullptr;
}

BOOL AttachNew(CImageList* list, HIMAGELIST handle) { return handle != nullptr && list->Attach(handle); }

}  // namespace

CImageList::~CImageList() { DeleteImageList(); }

HIMAGELIST CImageList::GetSafeHandle() const { return SafeList(this); }

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
  if (hImageList == nullptr) return nullptr;
  auto& map = Lists().permanent;
  auto it = map.find(hImageList);
  return it == map.end() ? nullptr : it->second;
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
  if (hImageList == nullptr) return nullptr;
  if (CImageList* list = FromHandlePermanent(hImageList)) return list;
  auto& temps = Lists().temporary;
  auto it = temps.find(hImageList);
  if (it != temps.end()) return it->second;
  auto* list = new CImageList;
  list->m_hImageList = hImageList;
  temps.emplace(hImageList, list);
  return list;
}

// The map is moved out first, so the shared one is already empty while objects are deleted. The
// explicit clear is needed because a moved-from map has no guaranteed content.
void CImageList::DeleteTempMap() {
  auto& maps = Lists();
  auto temps = std::move(maps.temporary);
  maps.temporary.clear();
  for (auto& [handle, list] : temps) {
    list->m_hImageList = nullptr;
    delete list;
  }
}

// Refuses a null handle, an object that already holds a list, and a handle another object on this
// thread owns; one handle thus has at most one permanent object per thread.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
  auto& maps = Lists();
  if (hImageList == nullptr || m_hImageList != nullptr || maps.permanent.count(hImageList) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The temporary object for this handle gives way to the permanent one. Pointers to it from an
  // earlier FromHandle are invalid from here on.
  auto it = maps.temporary.find(hImageList);
  if (it != maps.temporary.end()) {
    it->second->m_hImageList = nullptr;
    delete it->second;
    maps.temporary.erase(it);
  }
  m_hImageList = hImageList;
  maps.permanent.emplace(hImageList, this);
  return TRUE;
}

// Passes ownership to the caller. The entry is erased only if it names this object, as a temporary
// object holds a handle without being in the permanent map.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST handle = m_hImageList;
  if (handle != nullptr) {
    auto& map = Lists().permanent;
    auto it = map.find(handle);
    if (it != map.end() && it->second == this) map.erase(it);
  }
  m_hImageList = nullptr;
  return handle;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return AttachNew(this, ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(nBitmapID)) return FALSE;
  BITMAP info{};
  bitmap.GetBitmap(&info);
  // Without a width the images are taken as square: a strip 64 wide and 16 high gives four images
  // of 16.
  if (cx <= 0) cx = info.bmHeight;
  HIMAGELIST list = ::ImageList_Create(cx, info.bmHeight, ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0), 0, nGrow);
  if (list == nullptr) return FALSE;
  if (crMask != CLR_NONE)
    ::ImageList_AddMasked(list, bitmap, crMask);
  else
    ::ImageList_Add(list, bitmap, nullptr);
  // Attach fails if this object already holds a list. No object owns the new one then, so it is
  // destroyed here.
  if (!Attach(list)) {
    ::ImageList_Destroy(list);
    return FALSE;
  }
  return TRUE;
}

// The duplicate is a list with its own handle, so each object destroys its own.
BOOL CImageList::Create(CImageList* pImageList) {
  return AttachNew(this, ::ImageList_Duplicate(pImageList->GetSafeHandle()));
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  // Detach runs before the destroy call, so the map no longer names the handle when it dies, and a
  // second call finds null and returns FALSE.
  return ::ImageList_Destroy(Detach());
}

int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
BOOL CImageList::SetImageCount(UINT uNewCount) { return ::ImageList_SetImageCount(m_hImageList, uNewCount); }
BOOL CImageList::GetImageInfo(int nImage, IMAGEINFO* pImageInfo) const {
  return ::ImageList_GetImageInfo(m_hImageList, nImage, pImageInfo);
}
COLORREF CImageList::SetBkColor(COLORREF cr) { return ::ImageList_SetBkColor(m_hImageList, cr); }
COLORREF CImageList::GetBkColor() const { return ::ImageList_GetBkColor(m_hImageList); }
int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Add(m_hImageList, BitmapOf(pbmImage), BitmapOf(pbmMask));
}
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, BitmapOf(pbmImage), crMask);
}
// Index -1 makes ImageList_ReplaceIcon append; the return value is the new image's index.
int CImageList::Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Replace(m_hImageList, nImage, BitmapOf(pbmImage), BitmapOf(pbmMask));
}
int CImageList::Replace(int nImage, HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, nImage, hIcon); }
BOOL CImageList::Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }
BOOL CImageList::SetOverlayImage(int nImage, int nOverlay) {
  return ::ImageList_SetOverlayImage(m_hImageList, nImage, nOverlay);
}
HICON CImageList::ExtractIcon(int nImage) { return ::ImageList_GetIcon(m_hImageList, nImage, ILD_NORMAL); }
// Source and destination are the same list, so this moves or swaps images within it.
BOOL CImageList::Copy(int iDst, int iSrc, UINT uFlags) {
  return ::ImageList_Copy(m_hImageList, iDst, m_hImageList, iSrc, uFlags);
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
  return ::ImageList_Draw(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, nStyle);
}
BOOL CImageList::DrawEx(CDC* pDC, int nImage, POINT pt, SIZE sz, COLORREF clrBk, COLORREF clrFg, UINT nStyle) {
  return ::ImageList_DrawEx(m_hImageList, nImage, pDC->GetSafeHdc(), pt.x, pt.y, sz.cx, sz.cy, clrBk, clrFg, nStyle);
}
// Does not use this object's handle: the list drawn is the one named in the structure's himl
// field.
BOOL CImageList::DrawIndirect(IMAGELISTDRAWPARAMS* pimldp) { return ::ImageList_DrawIndirect(pimldp); }

BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot) {
  return ::ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
}
void CImageList::EndDrag() { ::ImageList_EndDrag(); }
BOOL CImageList::DragMove(CPoint pt) { return ::ImageList_DragMove(pt.x, pt.y); }
BOOL CImageList::DragEnter(CWnd* pWndLock, CPoint point) {
  return ::ImageList_DragEnter(pWndLock->GetSafeHwnd(), point.x, point.y);
}
BOOL CImageList::DragLeave(CWnd* pWndLock) { return ::ImageList_DragLeave(pWndLock->GetSafeHwnd()); }
BOOL CImageList::DragShowNolock(BOOL bShow) { return ::ImageList_DragShowNolock(bShow); }
CImageList* CImageList::GetDragImage(LPPOINT lpPoint, LPPOINT lpPointHotSpot) {
  // The result may be a temporary object, so it should not be kept beyond the next DeleteTempMap.
  return FromHandle(::ImageList_GetDragImage(lpPoint, lpPointHotSpot));
}

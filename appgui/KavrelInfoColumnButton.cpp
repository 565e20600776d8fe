/*
 * Copies the icons of one skin image list into handles this object owns and draws them at their
 * common size. Both constructors go through TakeIcons; if it declines the list, GetIcon answers
 * null and DrawIcon false.
 */
#include "appgui/KavrelInfoColumnButton.h"

#include "appgui/SkinImages.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/gdi/Icons.h"

CKavrelInfoColumnButton::CKavrelInfoColumnButton() {
  // Every list box makes one: a skin without the list leaves the column
  // without icons, and no list box says so.
  CSkinImageListMgr* manager = CSkinImageListMgr::GetInstance();
  if (manager != nullptr) TakeIcons(manager->GetImageList(kImageList, false));
}

CKavrelInfoColumnButton::CKavrelInfoColumnButton(CImageList* images) { TakeIcons(images); }

CKavrelInfoColumnButton::~CKavrelInfoColumnButton() {
  for (HICON& icon : m_icons)
    if (icon != nullptr) ::DestroyIcon(icon);
}

void CKavrelInfoColumnButton::TakeIcons(CImageList* images) {
  if (images == nullptr) return;
  HIMAGELIST list = images->GetSafeHandle();
  // Checked before any handle is made, so a list of 8 or 10 images leaves all slots null and the
  // rectangle empty.
  if (list == nullptr || ::ImageList_GetImageCount(list) != kIconCount) return;
  // ImageList_GetIcon creates a new icon that belongs to the caller, hence the DestroyIcon calls
  // in the destructor.
  for (int i = 0; i < kIconCount; ++i) m_icons[i] = ::ImageList_GetIcon(list, i, ILD_NORMAL);
  IMAGEINFO info{};
  if (::ImageList_GetImageInfo(list, 0, &info)) {
    m_rcIcon = info.rcImage;
    ::OffsetRect(&m_rcIcon, -m_rcIcon.left, -m_rcIcon.top);
  }
}

HICON CKavrelInfoColumnButton::GetIcon(int index) const {
  return index >= 0 && index < kIconCount ? m_icons[index] : nullptr;
}

bool CKavrelInfoColumnButton::DrawIcon(HDC dc, int index, int x, int y) const {
  HICON icon = GetIcon(index);
  if (dc == nullptr || icon == nullptr) return false;
  return ::DrawIconEx(dc, x, y, icon, m_rcIcon.right, m_rcIcon.bottom, 0, nullptr, DI_NORMAL) != FALSE;
}

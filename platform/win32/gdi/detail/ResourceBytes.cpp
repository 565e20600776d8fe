#include "platform/win32/gdi/detail/ResourceBytes.h"

#include "platform/win32/resources/Resources.h"

namespace sonvera::gdi::detail {

bool FindBitmapResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size) {
  HRSRC resource = FindResourceW(instance, name, RT_BITMAP);
  if (!resource) return false;
  *data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  *size = SizeofResource(instance, resource);
  return *data != nullptr;
}

}  // namespace sonvera::gdi::detail

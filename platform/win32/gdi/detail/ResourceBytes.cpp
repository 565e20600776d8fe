/*
 * Reads bitmap, icon and cursor bytes out of a module's resources, and writes an icon or cursor
 * file into them in the same form. Lookup of an icon takes two steps: the group directory yields
 * the id of the best-fitting image, and that id finds the image itself. Registration builds that
 * pair in reverse, image resources first and then a directory naming their ids, so what it stores
 * can be found by the lookup. Pointers handed out refer to the resource's own bytes, and nothing
 * is copied for the caller.
 */
#include "platform/win32/gdi/detail/ResourceBytes.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/Resources.h"

namespace sonvera::gdi::detail {

bool FindBitmapResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size) {
  HRSRC resource = FindResourceW(instance, name, RT_BITMAP);
  if (!resource) return false;
  *data = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
  *size = SizeofResource(instance, resource);
  return *data != nullptr;
}

namespace {

uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void Put16(std::vector<BYTE>& v, uint16_t x) {
  v.push_back(static_cast<BYTE>(x));
  v.push_back(static_cast<BYTE>(x >> 8));
}
void Put32(std::vector<BYTE>& v, uint32_t x) {
  Put16(v, static_cast<uint16_t>(x));
  Put16(v, static_cast<uint16_t>(x >> 16));
}

// Image ids for registered files, above what resource scripts usually use;
// an id a module already has is skipped.
WORD NextFreeImageId(HMODULE module, LPCWSTR type) {
  // One counter serves all modules and both image types, and being atomic it gives concurrent
  // callers different numbers.
  static std::atomic<unsigned> next{0x6000};
  for (;;) {
    WORD id = static_cast<WORD>(next.fetch_add(1) & 0xFFFF);
    // After 0xFFFF the id wraps to 0, which must be skipped: FindIconImageResource takes an id of
    // 0 to mean that no image fits.
    if (id == 0) continue;
    // A free id makes FindResourceW fail, which is the hoped-for result here, so its error must
    // not replace the caller's.
    DWORD saved = GetLastError();
    bool taken = FindResourceW(module, MAKEINTRESOURCEW(id), type) != nullptr;
    SetLastError(saved);
    if (!taken) return id;
  }
}

}  // namespace

bool FindIconImageResource(HINSTANCE instance, LPCWSTR name, bool cursor, int cx, int cy, UINT flags,
                           const BYTE** data, DWORD* size) {
  HRSRC group = FindResourceW(instance, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON);
  if (!group) return false;
  auto* dir = static_cast<BYTE*>(LockResource(LoadResource(instance, group)));
  DWORD dirSize = SizeofResource(instance, group);
  // A 6-byte header is followed by 14 bytes per entry, so a directory of two images needs 34
  // bytes.
  if (!dir || dirSize < 6 || dirSize < 6 + static_cast<DWORD>(Le16(dir + 4)) * 14) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  int id = LookupIconIdFromDirectoryEx(dir, cursor ? FALSE : TRUE, cx, cy, flags);
  if (id == 0) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  HRSRC image = FindResourceW(instance, MAKEINTRESOURCEW(id), cursor ? RT_CURSOR : RT_ICON);
  if (!image) return false;
  *data = static_cast<const BYTE*>(LockResource(LoadResource(instance, image)));
  *size = SizeofResource(instance, image);
  return *data != nullptr;
}

bool RegisterIconFile(HMODULE module, LPCWSTR name, bool cursor, const BYTE* file, size_t size) {
  if (!name || !file || size < 6 || Le16(file) != 0 || (Le16(file + 2) != 1 && Le16(file + 2) != 2)) return false;
  const bool fileIsCursor = Le16(file + 2) == 2;
  const size_t count = Le16(file + 4);
  // File entries take 16 bytes, two more than resource entries, because they end in a 32-bit
  // offset instead of a 16-bit id.
  if (count == 0 || 6 + count * 16 > size) return false;
  LPCWSTR imageType = cursor ? RT_CURSOR : RT_ICON;
  std::vector<BYTE> dir;
  Put16(dir, 0);
  Put16(dir, cursor ? 2 : 1);
  Put16(dir, 0);  // the count, once the usable entries are known
  uint16_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* e = file + 6 + i * 16;
    uint32_t bytes = Le32(e + 8), off = Le32(e + 12);
    // Comparing with the remainder avoids the sum off + bytes, which could wrap in 32 bits. A bad
    // entry is dropped and the others are still registered.
    if (off > size || bytes > size - off) continue;
    const BYTE* img = file + off;
    int width = e[0] ? e[0] : 256, height = e[1] ? e[1] : 256;
    uint16_t bpp = fileIsCursor ? 0 : Le16(e + 6);
    // A 40-byte bitmap header states its own depth at offset 14, which overrides the directory's.
    // Other images, such as PNG, keep the directory's value.
    if (bytes >= 16 && img[0] == 40) bpp = Le16(img + 14);
    if (bpp == 0) bpp = 32;
    std::vector<BYTE> data;
    if (cursor) {
      // RT_CURSOR images carry their hotspot; an .ico file has none.
      Put16(data, fileIsCursor ? Le16(e + 4) : 0);
      Put16(data, fileIsCursor ? Le16(e + 6) : 0);
    }
    data.insert(data.end(), img, img + bytes);
    const WORD id = NextFreeImageId(module, imageType);
    sonvera::win32::RegisterResource(module, sonvera::win32::ResourceKey(imageType),
                                          sonvera::win32::ResourceKey(MAKEINTRESOURCEW(id)), 0, data);
    if (cursor) {
      // Cursor directories count the mask in the height.
      Put16(dir, static_cast<uint16_t>(width));
      Put16(dir, static_cast<uint16_t>(height * 2));
      Put16(dir, 1);
      Put16(dir, bpp);
    } else {
      // The size bytes are copied raw, so 256 stays encoded as 0.
      dir.push_back(e[0]);
      dir.push_back(e[1]);
      dir.push_back(e[2]);
      dir.push_back(0);
      Put16(dir, 1);
      Put16(dir, bpp);
    }
    // For a cursor this size includes the four hotspot bytes put before the image.
    Put32(dir, static_cast<uint32_t>(data.size()));
    Put16(dir, id);
    ++used;
  }
  if (used == 0) return false;
  dir[4] = static_cast<BYTE>(used);
  dir[5] = static_cast<BYTE>(used >> 8);
  sonvera::win32::RegisterResource(module, sonvera::win32::ResourceKey(cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON),
                                        sonvera::win32::ResourceKey(name), 0, dir);
  return true;
}

}  // namespace sonvera::gdi::detail

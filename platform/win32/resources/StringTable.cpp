/*
 * Maps string ids to text per module, in the registry shared with the resource calls. Registering
 * strings also rebuilds the RT_STRING blocks they fall into, and LoadStringW probes the module
 * before it looks up an id, so strings from a library's exported table are found as well.
 */
#include "platform/win32/resources/StringTable.h"

#include <cwchar>
#include <set>

#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/detail/Registry.h"

namespace sonvera::win32 {

using namespace detail;

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count) {
  module = NormalModule(module);
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::set<WORD> blocks;
  for (size_t i = 0; i < count; ++i) {
    UINT id = entries[i].id & 0xFFFFu;  // Windows keeps string ids to 16 bits
    // Only the pointer is stored, so the text must outlive its registration. For a repeated id the
    // last entry wins.
    r.strings[{module, id}] = entries[i].text;
    // Id 100 falls into block 7, since 100 >> 4 is 6. The set makes each touched block be rebuilt
    // once.
    blocks.insert(static_cast<WORD>((id >> 4) + 1));
  }
  // FindResource(RT_STRING) sees the same strings.
  for (WORD block : blocks) RebuildStringBlockLocked(r, module, block);
}

void RegisterMissingStrings(HMODULE module, const StringResource* entries, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    wchar_t* text = nullptr;
    // With a size of 0, LoadStringW stores a pointer through the buffer argument, hence the
    // address of `text`. An empty string also returns 0 and is replaced.
    if (::LoadStringW(module, entries[i].id, reinterpret_cast<LPWSTR>(&text), 0) == 0)
      RegisterStringTable(module, &entries[i], 1);
  }
}

void UnregisterStringTable(HMODULE module) {
  module = NormalModule(module);
  Registry& r = GetRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.strings.lower_bound({module, 0}); it != r.strings.end() && it->first.first == module;)
    it = r.strings.erase(it);
  auto mod = r.modules.find(module);
  // The probed mark stays, so a later lookup does not bring the library's strings back.
  if (mod != r.modules.end()) mod->second.erase(ResourceKey(RT_STRING));
}

}  // namespace sonvera::win32

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  using namespace sonvera::win32;
  using namespace sonvera::win32::detail;
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const wchar_t* text = nullptr;
  // The module first: the module table's lock comes before the registry's.
  HMODULE module = NormalModule(reinterpret_cast<HMODULE>(instance));
  ProbeModule(module);
  {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.strings.find({module, id & 0xFFFFu});
    if (it != r.strings.end()) text = it->second;
  }
  // An empty string in a table does not exist for the loader either.
  if (!text || !*text) {
    if (bufferMax > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  int length = static_cast<int>(std::wcslen(text));
  if (bufferMax == 0) {
    *reinterpret_cast<const wchar_t**>(buffer) = text;
    return length;
  }
  // Leaves room for the terminator: six characters into a buffer of 5 copy 4, and a buffer of 1
  // gets only the terminator.
  int copied = length < bufferMax - 1 ? length : bufferMax - 1;
  std::wmemcpy(buffer, text, static_cast<size_t>(copied));
  buffer[copied] = 0;
  return copied;
}

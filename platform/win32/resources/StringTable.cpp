#include "platform/win32/resources/StringTable.h"

#include <cwchar>
#include <map>
#include <mutex>

#include "platform/win32/base/Errors.h"

namespace sonvera::win32 {

namespace {

struct Tables {
  std::mutex lock;
  std::map<std::pair<HMODULE, UINT>, const wchar_t*> strings;
};

Tables& GetTables() {
  static Tables* tables = new Tables;  // used from static initialisation and at exit
  return *tables;
}

}  // namespace

void RegisterStringTable(HMODULE module, const StringResource* entries, size_t count) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> guard(t.lock);
  for (size_t i = 0; i < count; ++i) t.strings[{module, entries[i].id}] = entries[i].text;
}

void UnregisterStringTable(HMODULE module) {
  Tables& t = GetTables();
  std::lock_guard<std::mutex> guard(t.lock);
  for (auto it = t.strings.lower_bound({module, 0}); it != t.strings.end() && it->first.first == module;)
    it = t.strings.erase(it);
}

}  // namespace sonvera::win32

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  using namespace sonvera::win32;
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const wchar_t* text = nullptr;
  {
    Tables& t = GetTables();
    std::lock_guard<std::mutex> guard(t.lock);
    // Windows keeps string ids to 16 bits.
    auto it = t.strings.find({reinterpret_cast<HMODULE>(instance), id & 0xFFFFu});
    if (it != t.strings.end()) text = it->second;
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
  int copied = length < bufferMax - 1 ? length : bufferMax - 1;
  std::wmemcpy(buffer, text, static_cast<size_t>(copied));
  buffer[copied] = 0;
  return copied;
}

#include "platform/win32/system/Environment.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/detail/EnvironmentDefaults.h"

extern char** environ;

namespace sonvera::win32 {

namespace {

enum class Origin { Host, Windows, Program };

struct Variable {
  std::wstring name;  // as first spelled
  std::wstring key;   // upper case, for lookup and order
  std::unique_ptr<std::wstring> value;  // stable storage: _wgetenv hands out its pointer
  Origin origin;
  // A host variable of the same name that a derived Windows variable
  // replaced (the host value goes to child processes unless asked otherwise).
  std::optional<std::string> hostValue;
};

std::wstring KeyOf(std::wstring_view name) {
  std::wstring key(name);
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return key;
}

// Windows keeps the block sorted by upper-cased name; lookups bisect it.
// Lock order: the block's mutex is a leaf: nothing else is locked while it
// is held except the memory allocator.
struct EnvironmentBlock {
  std::mutex lock;
  bool loaded = false;
  std::vector<Variable> variables;

  std::vector<Variable>::iterator Find(const std::wstring& key) {
    auto it = std::lower_bound(variables.begin(), variables.end(), key,
                               [](const Variable& v, const std::wstring& k) { return v.key < k; });
    return it != variables.end() && it->key == key ? it : variables.end();
  }

  Variable& Put(std::wstring_view name, std::wstring value, Origin origin) {
    std::wstring key = KeyOf(name);
    auto it = std::lower_bound(variables.begin(), variables.end(), key,
                               [](const Variable& v, const std::wstring& k) { return v.key < k; });
    if (it != variables.end() && it->key == key) {
      it->value = std::make_unique<std::wstring>(std::move(value));
      it->origin = origin;
      return *it;
    }
    Variable v{std::wstring(name), std::move(key), std::make_unique<std::wstring>(std::move(value)), origin, {}};
    return *variables.insert(it, std::move(v));
  }

  // Called with `lock` held. The host variables are read at once; the
  // Windows variables are derived with the lock released, because deriving
  // them asks other parts of the layer (names, folders) that may read the
  // environment themselves; meanwhile they see the host variables only.
  void EnsureLoaded(std::unique_lock<std::mutex>& guard) {
    if (loaded) return;
    loaded = true;
    variables.clear();
    for (char** e = environ; e && *e; ++e) {
      const char* entry = *e;
      const char* eq = std::strchr(entry, '=');
      if (!eq || eq == entry) continue;
      std::wstring name = Utf8ToWide(std::string_view(entry, static_cast<size_t>(eq - entry)));
      if (Find(KeyOf(name)) != variables.end()) continue;  // the first of two spellings wins
      Put(name, Utf8ToWide(eq + 1), Origin::Host);
    }
    guard.unlock();
    std::vector<std::pair<std::wstring, std::wstring>> defaults = detail::WindowsDefaultVariables();
    guard.lock();
    for (auto& [name, value] : defaults) {
      auto existing = Find(KeyOf(name));
      std::optional<std::string> host;
      if (existing != variables.end()) {
        if (existing->origin == Origin::Program) continue;  // set meanwhile: the program's value stays
        host = WideToUtf8(*existing->value);
      }
      Variable& v = Put(name, value, Origin::Windows);
      v.hostValue = host;
    }
  }
};

EnvironmentBlock& Block() {
  static EnvironmentBlock* block = new EnvironmentBlock;  // used until exit
  return *block;
}

bool ValidName(const wchar_t* name) {
  if (!name || !*name) return false;
  return std::wcschr(name + 1, L'=') == nullptr;
}

std::optional<std::wstring> Lookup(std::wstring_view name) {
  EnvironmentBlock& b = Block();
  std::unique_lock<std::mutex> guard(b.lock);
  b.EnsureLoaded(guard);
  auto it = b.Find(KeyOf(name));
  if (it == b.variables.end()) return std::nullopt;
  return *it->value;
}

bool Assign(const wchar_t* name, const wchar_t* value) {
  EnvironmentBlock& b = Block();
  std::unique_lock<std::mutex> guard(b.lock);
  b.EnsureLoaded(guard);
  if (!value) {
    auto it = b.Find(KeyOf(name));
    if (it != b.variables.end()) b.variables.erase(it);
    return true;
  }
  b.Put(name, value, Origin::Program);
  return true;
}

}  // namespace

std::vector<std::string> EnvironmentForChildProcess(bool includeWindowsVariables) {
  EnvironmentBlock& b = Block();
  std::unique_lock<std::mutex> guard(b.lock);
  b.EnsureLoaded(guard);
  std::vector<std::string> out;
  for (const Variable& v : b.variables) {
    // "=C:"-style entries (current folders of drives) mean nothing to a host program.
    if (v.name[0] == L'=') continue;
    if (v.origin == Origin::Windows && !includeWindowsVariables) {
      if (v.hostValue) out.push_back(WideToUtf8(v.name) + "=" + *v.hostValue);
      continue;
    }
    out.push_back(WideToUtf8(v.name) + "=" + WideToUtf8(*v.value));
  }
  return out;
}

void ResetEnvironmentForTesting() {
  EnvironmentBlock& b = Block();
  std::lock_guard<std::mutex> guard(b.lock);
  b.variables.clear();
  b.loaded = false;
}

}  // namespace sonvera::win32

using namespace sonvera::win32;

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
  if (!name) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::optional<std::wstring> value = Lookup(name);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  DWORD length = static_cast<DWORD>(value->size());
  if (!buffer || size <= length) return length + 1;
  std::wmemcpy(buffer, value->c_str(), length + 1);
  if (length == 0) SetLastError(ERROR_SUCCESS);
  return length;
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
  if (!ValidName(name)) return FailWith(ERROR_INVALID_PARAMETER);
  Assign(name, value);
  return TRUE;
}

LPWCH GetEnvironmentStringsW() {
  EnvironmentBlock& b = Block();
  std::unique_lock<std::mutex> guard(b.lock);
  b.EnsureLoaded(guard);
  std::wstring text;
  for (const Variable& v : b.variables) {
    text += v.name;
    text += L'=';
    text += *v.value;
    text += L'\0';
  }
  if (text.empty()) text += L'\0';  // an empty block still ends with two terminators
  text += L'\0';
  auto* block = static_cast<LPWCH>(std::malloc(text.size() * sizeof(WCHAR)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::wmemcpy(block, text.data(), text.size());
  return block;
}

BOOL FreeEnvironmentStringsW(LPWCH block) {
  std::free(block);
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring result;
  const wchar_t* p = source;
  while (*p) {
    if (*p != L'%') {
      result += *p++;
      continue;
    }
    const wchar_t* close = std::wcschr(p + 1, L'%');
    if (!close) {  // an unmatched '%' and the rest stay as they are
      result += p;
      break;
    }
    std::wstring_view name(p + 1, static_cast<size_t>(close - p - 1));
    std::optional<std::wstring> value;
    if (!name.empty()) value = Lookup(name);
    if (value) {
      result += *value;
      p = close + 1;
    } else {
      // Unknown (or empty) name: the text is kept with both '%' signs.
      result.append(p, static_cast<size_t>(close - p + 1));
      p = close + 1;
    }
  }
  DWORD needed = static_cast<DWORD>(result.size() + 1);
  if (destination && size >= needed) std::wmemcpy(destination, result.c_str(), needed);
  return needed;
}

wchar_t* _wgetenv(const wchar_t* name) {
  if (!name) return nullptr;
  EnvironmentBlock& b = Block();
  std::unique_lock<std::mutex> guard(b.lock);
  b.EnsureLoaded(guard);
  auto it = b.Find(KeyOf(name));
  return it == b.variables.end() ? nullptr : it->value->data();
}

int _wputenv(const wchar_t* assignment) {
  if (!assignment) {
    errno = EINVAL;
    return -1;
  }
  const wchar_t* eq = assignment[0] ? std::wcschr(assignment + 1, L'=') : nullptr;
  if (!eq) {
    errno = EINVAL;
    return -1;
  }
  std::wstring name(assignment, static_cast<size_t>(eq - assignment));
  // The C runtime removes a variable given with an empty value.
  Assign(name.c_str(), eq[1] ? eq + 1 : nullptr);
  return 0;
}

errno_t _wputenv_s(const wchar_t* name, const wchar_t* value) {
  if (!ValidName(name) || !value) return EINVAL;
  Assign(name, *value ? value : nullptr);
  return 0;
}

errno_t _wgetenv_s(size_t* required, wchar_t* buffer, size_t count, const wchar_t* name) {
  if (!required || !name || (!buffer && count > 0)) return EINVAL;
  if (buffer && count > 0) buffer[0] = 0;
  std::optional<std::wstring> value = Lookup(name);
  if (!value) {
    *required = 0;
    return 0;
  }
  *required = value->size() + 1;
  if (count == 0) return 0;  // a size query
  if (count < *required) return ERANGE;
  std::wmemcpy(buffer, value->c_str(), *required);
  return 0;
}

errno_t _wdupenv_s(wchar_t** buffer, size_t* count, const wchar_t* name) {
  if (!buffer || !name) return EINVAL;
  *buffer = nullptr;
  if (count) *count = 0;
  std::optional<std::wstring> value = Lookup(name);
  if (!value) return 0;
  auto* copy = static_cast<wchar_t*>(std::malloc((value->size() + 1) * sizeof(wchar_t)));
  if (!copy) return ENOMEM;
  std::wmemcpy(copy, value->c_str(), value->size() + 1);
  *buffer = copy;
  if (count) *count = value->size() + 1;
  return 0;
}

#include "skin/drawing/SkinServices.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>

#include "config/IniFileReader.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/Time.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

// ---- framework switches ---------------------------------------------------

namespace {
std::atomic<int> g_dpiX{96};
std::atomic<int> g_dpiY{96};
std::mutex g_fontCheckLock;
std::function<bool(const wchar_t*)> g_isPrivateFace;
bool g_privateAvailable = false;
bool g_privateOff = false;
}  // namespace

void GetFrameworkDpi(int* dpiX, int* dpiY) {
  if (dpiX) *dpiX = g_dpiX.load();
  if (dpiY) *dpiY = g_dpiY.load();
}
void SetFrameworkDpi(int dpiX, int dpiY) {
  if (dpiX > 0) g_dpiX = dpiX;
  if (dpiY > 0) g_dpiY = dpiY;
}
void SetPrivateFontCheck(std::function<bool(const wchar_t*)> isPrivateFace, bool available) {
  std::lock_guard<std::mutex> lock(g_fontCheckLock);
  g_isPrivateFace = std::move(isPrivateFace);
  g_privateAvailable = available;
}
void SetPrivateFontsSwitchedOff(bool off) {
  std::lock_guard<std::mutex> lock(g_fontCheckLock);
  g_privateOff = off;
}
bool IsFontFaceUsable(const wchar_t* face) {
  std::lock_guard<std::mutex> lock(g_fontCheckLock);
  if (face == nullptr || !g_isPrivateFace || !g_isPrivateFace(face)) return true;
  return g_privateAvailable && !g_privateOff;
}

// ---- option names -----------------------------------------------------------

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

int ParseOptionValue(const wchar_t* text, int current) {
  const COVStringAndIntTable* table = COVStringAndIntTable::GetInstance();
  if (table == nullptr) return current;
  DWORD v = 0;
  table->ParseFlags(text, &v);
  return static_cast<int>(v);
}

// ---- value parsers ------------------------------------------------------------

namespace {

// Reads up to `max` integers the way wcstol base 10 does after the
// separators given; stops at the first piece that is not a number.
int ScanNumbers(const wchar_t* text, long* out, int max, const wchar_t* separators) {
  int count = 0;
  const wchar_t* p = text;
  while (count < max && *p) {
    while (*p && (IsBlank(*p) || std::wcschr(separators, *p) != nullptr)) ++p;
    if (!*p) break;
    const wchar_t* q = p;
    if (*q == L'+' || *q == L'-') ++q;
    if (!std::iswdigit(*q)) break;
    long long v = 0;
    while (std::iswdigit(*q)) {
      if (v < 0x7FFFFFFFLL) v = v * 10 + (*q - L'0');
      ++q;
    }
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    out[count++] = static_cast<long>(*p == L'-' ? -v : v);
    p = q;
  }
  return count;
}

}  // namespace

bool ParseRect(const wchar_t* text, RECT* out, int* count) {
  if (text == nullptr || out == nullptr) return false;
  long v[4] = {0, 0, 0, 0};
  const int n = ScanNumbers(text, v, 4, L",");
  *out = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
  if (count) *count = n;
  return true;
}

bool ParseColor(const wchar_t* text, COLORREF* out, int* count) {
  if (text == nullptr || out == nullptr) return false;
  long v[3] = {0, 0, 0};
  const int n = ScanNumbers(text, v, 3, L",");
  *out = (static_cast<COLORREF>(v[0]) & 0xFF) | ((static_cast<COLORREF>(v[1]) & 0xFF) << 8) |
         ((static_cast<COLORREF>(v[2]) & 0xFF) << 16);
  if (count) *count = n;
  return true;
}

bool ParseColorAlpha(const wchar_t* text, COLORREF* out) {
  if (text == nullptr || out == nullptr) return false;
  long v[4] = {0, 0, 0, 0};
  ScanNumbers(text, v, 4, L",");
  *out = (static_cast<COLORREF>(v[0]) & 0xFF) | ((static_cast<COLORREF>(v[1]) & 0xFF) << 8) |
         ((static_cast<COLORREF>(v[2]) & 0xFF) << 16) | ((static_cast<COLORREF>(v[3]) & 0xFF) << 24);
  return true;
}

int ParsePointList(const wchar_t* text, std::vector<OVPointEntry>* list) {
  if (list == nullptr) return 0;
  list->clear();
  if (text == nullptr) return 0;
  long group[4];
  int inGroup = 0;
  const wchar_t* p = text;
  while (*p) {
    while (*p && (IsBlank(*p) || std::wcschr(L",;()", *p) != nullptr)) ++p;
    if (!*p) break;
    long v = 0;
    if (ScanNumbers(p, &v, 1, L"") == 1) {
      group[inGroup++] = v;
      if (inGroup == 4) {
        list->push_back(OVPointEntry{static_cast<int>(group[0]), static_cast<int>(group[1]),
                                     static_cast<int>(group[2]), static_cast<int>(group[3])});
        inGroup = 0;
      }
      if (*p == L'+' || *p == L'-') ++p;
      while (std::iswdigit(*p)) ++p;
    } else {
      ++p;  // anything else separates too
    }
  }
  return static_cast<int>(list->size());
}

namespace {
int Saturate(long long v) {
  return static_cast<int>(std::clamp<long long>(v, -0x7FFFFFFFLL - 1, 0x7FFFFFFFLL));
}
}  // namespace

int SaturatedSub(int a, int b) { return Saturate(static_cast<long long>(a) - b); }
int SaturatedAdd(int a, int b) { return Saturate(static_cast<long long>(a) + b); }

int MakePolygonPoints(std::vector<POINT>* out, const std::vector<OVPointEntry>& entries, const RECT& rect) {
  if (out == nullptr) return 0;
  out->clear();
  for (const OVPointEntry& e : entries) {
    POINT pt;
    pt.x = e.x < 0 ? SaturatedSub(rect.right, e.right) : SaturatedAdd(rect.left, e.x);
    pt.y = e.y < 0 ? SaturatedSub(rect.bottom, e.bottom) : SaturatedAdd(rect.top, e.y);
    out->push_back(pt);
  }
  return static_cast<int>(out->size());
}

bool GetToken(const wchar_t* text, wchar_t* out, size_t outSize, wchar_t separator, int index) {
  if (text == nullptr || out == nullptr || outSize == 0 || index < 1) return false;
  out[0] = 0;
  const wchar_t* start = text;
  for (int i = 1; i < index; ++i) {
    const wchar_t* next = std::wcschr(start, separator);
    if (next == nullptr || separator == 0) return false;
    start = next + 1;
  }
  const wchar_t* end = separator ? std::wcschr(start, separator) : nullptr;
  size_t length = end ? static_cast<size_t>(end - start) : std::wcslen(start);
  if (length > outSize - 1) length = outSize - 1;
  std::wmemcpy(out, start, length);
  out[length] = 0;
  return true;
}

bool GetIntToken(const wchar_t* text, int* out, wchar_t separator, int index) {
  wchar_t piece[64];
  if (out == nullptr || !GetToken(text, piece, std::size(piece), separator, index)) return false;
  long v = 0;
  ScanNumbers(piece, &v, 1, L"");
  *out = static_cast<int>(v);
  return true;
}

int ParseDecimal(const wchar_t* text, bool* found) {
  long v = 0;
  const int n = text ? ScanNumbers(text, &v, 1, L"") : 0;
  // A number must start right after the blanks.
  if (found) *found = n == 1;
  return n == 1 ? static_cast<int>(v) : 0;
}

// ---- typed readers ------------------------------------------------------------

bool ReadIniText(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, std::wstring* out,
                 size_t maxChars) {
  if (reader == nullptr || section == nullptr || key == nullptr || out == nullptr) return false;
  std::vector<wchar_t> buffer(maxChars + 1, 0);
  const int n = reader->GetString(section, key, L"", buffer.data(), static_cast<unsigned>(buffer.size()));
  if (n <= 0 || buffer[0] == 0) return false;
  out->assign(buffer.data());
  return true;
}

int ReadIniIntValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, int current) {
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) return current;
  return ParseDecimal(text.c_str());
}

int ReadOptionValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, int current) {
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) return current;
  return ParseOptionValue(text.c_str(), current);
}

unsigned ReadOptions(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, const wchar_t* addKey,
                     const wchar_t* removeKey, unsigned current) {
  unsigned v = current;
  if (key) v = static_cast<unsigned>(ReadOptionValue(reader, section, key, static_cast<int>(v)));
  if (addKey) v |= static_cast<unsigned>(ReadOptionValue(reader, section, addKey, 0));
  if (removeKey) v &= ~static_cast<unsigned>(ReadOptionValue(reader, section, removeKey, 0));
  return v;
}

bool ReadIniRectValue(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, RECT* out,
                      const RECT& defaultRect) {
  if (out == nullptr) return false;
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) {
    *out = defaultRect;
    return false;
  }
  return ParseRect(text.c_str(), out);
}

bool ReadPair(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, POINT* out,
              const POINT& defaultPair) {
  if (out == nullptr) return false;
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) {
    *out = defaultPair;
    return false;
  }
  RECT r;
  ParseRect(text.c_str(), &r);
  out->x = r.left;
  out->y = r.top;
  return true;
}

COLORREF ReadColorPlain(COVIniFileReader* reader, const wchar_t* section, const wchar_t* key, COLORREF current) {
  std::wstring text;
  if (!ReadIniText(reader, section, key, &text)) return current;
  COLORREF c = current;
  ParseColor(text.c_str(), &c);
  return c;
}

// ---- shared ini readers -----------------------------------------------------------

namespace {

struct CachedReader {
  SharedIniReader reader;
  LONGLONG lastUse = 0;
  bool pinned = false;
};

struct ReaderCache {
  std::mutex lock;
  std::map<std::wstring, CachedReader> readers;  // key: lower-cased path
  size_t limit = 0x80000;
};

ReaderCache& Cache() {
  static ReaderCache cache;
  return cache;
}

std::wstring LowerKey(const wchar_t* path) { return sonvera::text::Lower(path); }

LONGLONG Now() {
  LARGE_INTEGER t{};
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

void TrimLocked(ReaderCache& cache) {
  if (cache.readers.size() <= 1) return;
  size_t total = 0;
  for (auto& [key, entry] : cache.readers) total += entry.reader->GetMemoryUse(false);
  if (total <= cache.limit) return;
  std::vector<std::map<std::wstring, CachedReader>::iterator> order;
  for (auto it = cache.readers.begin(); it != cache.readers.end(); ++it) order.push_back(it);
  std::sort(order.begin(), order.end(), [](auto a, auto b) { return a->second.lastUse < b->second.lastUse; });
  const size_t target = cache.limit / 10 * 8;
  for (auto it : order) {
    if (total <= target) break;
    if (it->second.pinned) continue;
    total -= std::min(total, static_cast<size_t>(it->second.reader->GetMemoryUse(false)));
    cache.readers.erase(it);
  }
}

}  // namespace

SharedIniReader OpenSharedIniReader(const wchar_t* path, bool reload) {
  if (path == nullptr || *path == 0) return nullptr;
  ReaderCache& cache = Cache();
  const std::wstring key = LowerKey(path);
  {
    std::lock_guard<std::mutex> lock(cache.lock);
    auto it = cache.readers.find(key);
    if (it != cache.readers.end()) {
      if (!reload) {
        it->second.lastUse = Now();
        return it->second.reader;
      }
      cache.readers.erase(it);
    }
  }
  // A reload reads the file again, not the process's kept copy of its text.
  if (reload) ForgetIniFileText(path);
  if (!SkinFileExists(path)) return nullptr;
  auto reader = std::make_shared<COVIniFileReader>();
  if (!reader->LoadFromFile(path)) return nullptr;
  std::lock_guard<std::mutex> lock(cache.lock);
  auto it = cache.readers.find(key);
  if (it != cache.readers.end()) return it->second.reader;  // another thread was first
  TrimLocked(cache);
  cache.readers[key] = CachedReader{reader, Now(), false};
  return reader;
}

bool PinSharedIniReader(COVIniFileReader* reader, bool pin) {
  if (reader == nullptr) return false;
  ReaderCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.lock);
  for (auto& [key, entry] : cache.readers) {
    if (entry.reader.get() == reader) {
      entry.pinned = pin;
      return true;
    }
  }
  return false;
}

bool SetSharedIniReaderLimit(size_t bytes) {
  if (bytes < 0x80000) return false;
  ReaderCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.lock);
  cache.limit = bytes;
  return true;
}

void ClearSharedIniReaders() {
  ReaderCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.lock);
  cache.readers.clear();
}

size_t SharedIniReaderCount() {
  ReaderCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.lock);
  return cache.readers.size();
}

// ---- files ------------------------------------------------------------------------

bool SkinFileExists(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & 0x10u) == 0;
}

namespace {

std::wstring WithSeparator(const std::wstring& folder) {
  if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/') return folder;
  return folder + L'\\';
}

// folder + name, canonicalised; empty when the result leaves the folder.
std::wstring ContainedCandidate(const std::wstring& folder, const wchar_t* name) {
  OvPath base(WithSeparator(folder).c_str());
  base.Canonicalize();
  OvPath candidate((WithSeparator(folder) + name).c_str());
  candidate.Canonicalize();
  const std::wstring b = static_cast<const wchar_t*>(base);
  const std::wstring c = static_cast<const wchar_t*>(candidate);
  if (c.size() < b.size() || LowerKey(c.substr(0, b.size()).c_str()) != LowerKey(b.c_str())) return {};
  return c;
}

}  // namespace

OvPath ResolveFilePath(const wchar_t* folder, const wchar_t* name, const std::vector<std::wstring>& searchPaths) {
  if (name == nullptr) return OvPath();
  std::wstring last;
  std::vector<std::wstring> folders;
  folders.push_back(folder ? folder : L"");
  folders.insert(folders.end(), searchPaths.begin(), searchPaths.end());
  for (const std::wstring& f : folders) {
    if (f.empty()) continue;
    const std::wstring candidate = ContainedCandidate(f, name);
    if (candidate.empty()) continue;
    last = candidate;
    if (SkinFileExists(candidate.c_str())) return OvPath(candidate.c_str());
  }
  return OvPath(last.c_str());
}

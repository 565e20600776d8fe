#include "foundation/GlobalMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win32/kernel/Memory.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace {

constexpr size_t kExtra = 24;
constexpr size_t kVirtualFrom = 57600;
// The block's own record in front of what the caller gets: the bytes
// obtained (with the 24 extra) and the type.
constexpr size_t kHeader = 16;
// The text of the out-of-memory message in the program's string table.
constexpr UINT kNoMemoryText = 33201;

// Decoders, encoders and effects allocate on their own threads.
std::atomic<long> g_totals[kGlobalMemoryTypes] = {};
std::atomic<GlobalMemoryMessage> g_show{nullptr};

int Show(const wchar_t* text, UINT type, UINT id) {
  if (GlobalMemoryMessage show = g_show.load()) return show(text, type, id);
  std::fprintf(stderr, "sonvera: %ls\n", text);
  return IDCANCEL;
}

void InternalError(const wchar_t* format, int type, long line) {
  wchar_t message[128];
  swprintf(message, 128, format, type);
  wchar_t text[512];
  swprintf(text, 512, L"Sorry, Internal Error!\n %ls\nFile: %ls\nLine: %ld\n", message, L"Raradado", line);
  Show(text, MB_OK | MB_ICONERROR, 0);
}

void NoMemory(int type) {
  wchar_t format[256] = L"No global memory in MyAllocGlobalPtr\nfor type %d";
  const wchar_t* table = nullptr;
  const int length = ::LoadStringW(nullptr, kNoMemoryText, reinterpret_cast<LPWSTR>(&table), 0);
  if (length > 0 && length < 256) {
    std::wmemcpy(format, table, static_cast<size_t>(length));
    format[length] = L'\0';
  }
  wchar_t text[320];
  swprintf(text, 320, format, type);
  Show(text, MB_OK, kNoMemoryText);
}

bool CountedType(int type) { return type >= 0 && type < kGlobalMemoryTypes; }
bool AlignedType(int type) { return type == 8 || type == 30 || type == 31; }

}  // namespace

void SetGlobalMemoryMessage(GlobalMemoryMessage show) { g_show.store(show); }

void* MyAllocGlobalPtr(int size, int type) {
  if (size < 0) {
    InternalError(L"Negative memory allocation in type %d!", type, 5522);
    return nullptr;
  }
  const size_t bytes = static_cast<size_t>(size) + kExtra;
  BYTE* raw = nullptr;
  if (bytes < kVirtualFrom) {
    raw = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
  } else {
    // Committed pages come zeroed; touching them all here only made the
    // play engine's start-up fault in megabytes it fills later anyway.
    raw = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  if (raw == nullptr) {
    NoMemory(type);
    return nullptr;
  }
  const std::uint64_t record = bytes;
  std::memcpy(raw, &record, sizeof(record));
  BYTE* result = raw + kHeader;
  if (AlignedType(type)) {
    // 8 modulo 16 for the vector code of these types; the distance lies in
    // the byte before the address.
    const size_t shift = (reinterpret_cast<uintptr_t>(result) % 16 == 8) ? 0 : 8;
    result += shift;
  }
  result[-1] = static_cast<BYTE>(result - raw);
  if (!CountedType(type))
    InternalError(L"Bad MemType", type, 5592);
  else
    g_totals[type] += static_cast<long>(bytes);
  return result;
}

void MyFreeGlobalPtr(void* pointer, int size, int type) {
  if (size < 0) {
    InternalError(L"Negative memorydeallocation in type %d!", type, 5637);
    return;
  }
  if (pointer == nullptr) {
    InternalError(L"Memory NULL deallocation in type %d!", type, 5687);
    return;
  }
  BYTE* result = static_cast<BYTE*>(pointer);
  BYTE* raw = result - result[-1];
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, raw, sizeof(bytes));
  if (bytes < kVirtualFrom)
    HeapFree(GetProcessHeap(), 0, raw);
  else
    VirtualFree(raw, 0, MEM_RELEASE);
  if (!CountedType(type))
    InternalError(L"Bad MemType", type, 5692);
  else
    g_totals[type] -= static_cast<long>(bytes);
}

long GetGlobalMemoryTotal(int type) { return CountedType(type) ? g_totals[type].load() : 0; }

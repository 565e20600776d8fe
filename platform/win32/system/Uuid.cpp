/*
 * Makes random and nil UUIDs, compares them, and converts them to and from text under both the RPC
 * and the COM function names. Format and Parse do the text work on the bare 36 characters, and
 * their callers add or check braces, length, terminator and allocation. The text readers parse
 * into a local GUID first, so a malformed text leaves the caller's output as it was. RPC strings
 * come from malloc and go back through RpcStringFreeW, while COM strings come from CoTaskMemAlloc,
 * so the two kinds must not be mixed when freeing.
 */
#include "platform/win32/system/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/win32/base/Errors.h"

namespace {

bool RandomBytes(void* target, size_t count) {
  auto* p = static_cast<unsigned char*>(target);
  while (count > 0) {
    // getrandom may deliver fewer bytes than asked for, so the loop moves on by n and asks for the
    // rest: 10 of 16 bytes leave 6 for the next round. A signal that interrupts the call only
    // repeats it.
    ssize_t n = getrandom(p, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// The 36 characters of the 8-4-4-4-12 form, without terminator.
void Format(const GUID& g, wchar_t* out, bool upper) {
  const wchar_t* digits = upper ? L"0123456789ABCDEF" : L"0123456789abcdef";
  // Fills a field from its last digit backwards, because the low nibble comes off first, then
  // moves out past it. 0x1A2B at width 4 is stored as B, 2, A, 1 and reads 1A2B; small values keep
  // their leading zeros.
  auto hex = [&](unsigned long long value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[i] = digits[value & 0xF];
      value >>= 4;
    }
    out += width;
  };
  hex(g.Data1, 8);
  *out++ = L'-';
  hex(g.Data2, 4);
  *out++ = L'-';
  hex(g.Data3, 4);
  *out++ = L'-';
  // The first two Data4 bytes form the fourth group and the other six the last one, in memory
  // order.
  hex(g.Data4[0], 2);
  hex(g.Data4[1], 2);
  *out++ = L'-';
  for (int i = 2; i < 8; ++i) hex(g.Data4[i], 2);
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Parses exactly 36 characters of the 8-4-4-4-12 form.
bool Parse(const wchar_t* text, GUID& g) {
  // The whole shape is checked before anything is read, so HexValue cannot give -1 inside read
  // below. A terminator fails the check at any position, which ends the scan there, and g is
  // written only once all 36 characters fit.
  for (int i = 0; i < 36; ++i) {
    wchar_t c = text[i];
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != L'-' : HexValue(c) < 0) return false;
  }
  auto read = [&](int at, int width) {
    unsigned long long v = 0;
    // Each digit shifts the earlier ones up by four bits: "3F" gives 3, then 3 * 16 + 15 = 63.
    for (int i = 0; i < width; ++i) v = (v << 4) | static_cast<unsigned>(HexValue(text[at + i]));
    return v;
  };
  g.Data1 = static_cast<DWORD>(read(0, 8));
  g.Data2 = static_cast<WORD>(read(9, 4));
  g.Data3 = static_cast<WORD>(read(14, 4));
  g.Data4[0] = static_cast<BYTE>(read(19, 2));
  g.Data4[1] = static_cast<BYTE>(read(21, 2));
  // The last group starts at character 24, so the pairs begin at 24, 26 and so on up to 34.
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<BYTE>(read(24 + 2 * i, 2));
  return true;
}

bool ParseBraced(const wchar_t* text, GUID& g) {
  // The length test comes first so that text[37] is known to exist; 38 is the 36 characters plus
  // two braces.
  if (std::wcslen(text) != 38 || text[0] != L'{' || text[37] != L'}') return false;
  return Parse(text + 1, g);
}

const GUID kNil{};

HRESULT StringFromGuidAllocated(const GUID& g, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  // 39 is the smallest count StringFromGUID2 accepts, so it cannot refuse this buffer.
  StringFromGUID2(g, *text, 39);
  return S_OK;
}

}  // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  BYTE bytes[16];
  // The bytes go to a local array first, so a failure leaves the caller's UUID untouched.
  if (!RandomBytes(bytes, sizeof bytes)) return RPC_S_UUID_NO_ADDRESS;
  std::memcpy(uuid, bytes, sizeof bytes);
  // Version 4 in the high nibble of Data3, the RFC 4122 variant in the top
  // two bits of Data4[0], as Windows sets them in its random UUIDs.
  uuid->Data3 = static_cast<WORD>((uuid->Data3 & 0x0FFF) | 0x4000);
  // Keeps the low six bits and forces the top two to 10: 0xFF becomes 0xBF and 0x00 becomes 0x80,
  // so the fourth group starts with 8, 9, a or b.
  uuid->Data4[0] = static_cast<BYTE>((uuid->Data4[0] & 0x3F) | 0x80);
  return RPC_S_OK;
}

RPC_STATUS UuidCreateNil(UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  *uuid = kNil;
  return RPC_S_OK;
}

int UuidCompare(UUID* first, UUID* second, RPC_STATUS* status) {
  if (status) *status = RPC_S_OK;
  // Null stands for the nil UUID, so two nulls, or a null and an all-zero UUID, compare as equal.
  const GUID& a = first ? *first : kNil;
  const GUID& b = second ? *second : kNil;
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1 ? -1 : 1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2 ? -1 : 1;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3 ? -1 : 1;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i] ? -1 : 1;
  return 0;
}

int UuidEqual(UUID* first, UUID* second, RPC_STATUS* status) {
  return UuidCompare(first, second, status) == 0 ? TRUE : FALSE;
}

int UuidIsNil(UUID* uuid, RPC_STATUS* status) {
  if (status) *status = RPC_S_OK;
  return !uuid || *uuid == kNil ? TRUE : FALSE;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
  if (!text) return RPC_S_INVALID_ARG;
  auto* out = static_cast<WCHAR*>(std::malloc(37 * sizeof(WCHAR)));
  if (!out) {
    *text = nullptr;
    return RPC_S_OUT_OF_MEMORY;
  }
  Format(uuid ? *uuid : kNil, out, false);
  // Format writes no terminator; this is the 37th character allocated above.
  out[36] = 0;
  *text = out;
  return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid) {
  if (!uuid) return RPC_S_INVALID_ARG;
  if (!text) {
    *uuid = kNil;
    return RPC_S_OK;
  }
  GUID parsed;
  // Parse looks at 36 characters only, so the length test is what rejects a valid UUID with more
  // text behind it.
  if (std::wcslen(text) != 36 || !Parse(text, parsed)) return RPC_S_INVALID_STRING_UUID;
  *uuid = parsed;
  return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* text) {
  if (!text) return RPC_S_INVALID_ARG;
  // free ignores null, and the pointer is cleared next, so a repeated call does nothing and still
  // returns RPC_S_OK.
  std::free(*text);
  *text = nullptr;
  return RPC_S_OK;
}

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  RPC_STATUS status = UuidCreate(guid);
  // The RPC status is a Win32 error number, so it is wrapped: 1739 (0x6CB) becomes 0x800706CB.
  return status == RPC_S_OK ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(status));
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int count) {
  // Needs 1 + 36 + 1 characters and the terminator; a smaller buffer is not written at all.
  if (!buffer || count < 39) return 0;
  buffer[0] = L'{';
  Format(guid, buffer + 1, true);
  buffer[37] = L'}';
  buffer[38] = 0;
  return 39;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return StringFromGuidAllocated(clsid, text); }

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromGuidAllocated(iid, text); }

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) {
    *clsid = kNil;
    return S_OK;
  }
  GUID parsed;
  if (!ParseBraced(text, parsed)) return CO_E_CLASSSTRING;
  *clsid = parsed;
  return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!iid) return E_INVALIDARG;
  if (!text) {
    *iid = kNil;
    return S_OK;
  }
  GUID parsed;
  // Differs from CLSIDFromString only in the error for a malformed text.
  if (!ParseBraced(text, parsed)) return E_INVALIDARG;
  *iid = parsed;
  return S_OK;
}

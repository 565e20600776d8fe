#pragma once
// UUIDs and GUIDs: creation, the RPC text form ("xxxxxxxx-xxxx-…", lower
// case, no braces) and the COM text form ("{XXXXXXXX-XXXX-…}", upper case).
// In memory a GUID is laid out as Windows has it: Data1, Data2 and Data3
// little endian, Data4 as bytes.

#include "platform/win32/base/Types.h"

typedef LONG RPC_STATUS;
typedef WCHAR* RPC_WSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef CLSID* LPCLSID;
typedef IID* LPIID;

#define RPC_S_OK 0
#define RPC_S_OUT_OF_MEMORY 14
#define RPC_S_INVALID_ARG 87
#define RPC_S_INVALID_STRING_UUID 1705
#define RPC_S_UUID_NO_ADDRESS 1739
#define RPC_S_UUID_LOCAL_ONLY 1824

// A random (version 4, RFC 4122 variant) UUID from the host's CSPRNG.
RPC_STATUS UuidCreate(UUID* uuid);
RPC_STATUS UuidCreateNil(UUID* uuid);
// The pointer arguments may be null (a null UUID is the nil UUID).
int UuidEqual(UUID* first, UUID* second, RPC_STATUS* status);
int UuidIsNil(UUID* uuid, RPC_STATUS* status);
// -1, 0 or 1, ordering by Data1, Data2, Data3, then the Data4 bytes.
int UuidCompare(UUID* first, UUID* second, RPC_STATUS* status);
// 36 characters, lower case; free with RpcStringFreeW.
RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
// Exactly 36 characters in the 8-4-4-4-12 grouping, either case; a null
// text gives the nil UUID. RPC_S_INVALID_STRING_UUID otherwise.
RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid);
RPC_STATUS RpcStringFreeW(RPC_WSTR* text);

// COM's names for the same.
HRESULT CoCreateGuid(GUID* guid);
// Writes "{…}" (39 characters with the terminator); returns that count, or 0
// when the buffer is smaller.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int count);
// The braced form, allocated with CoTaskMemAlloc.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// Braced form only (no ProgID lookup); a null text gives GUID_NULL.
// CO_E_CLASSSTRING (CLSIDFromString) or E_INVALIDARG (IIDFromString) for a
// malformed text.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);

// COM's task allocator (malloc underneath).
LPVOID CoTaskMemAlloc(SIZE_T bytes);
LPVOID CoTaskMemRealloc(LPVOID memory, SIZE_T bytes);
void CoTaskMemFree(LPVOID memory);

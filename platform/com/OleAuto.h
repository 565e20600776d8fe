#pragma once
// BSTR and a small VARIANT. A BSTR points at the first character; the four
// bytes in front of it hold the length in bytes (without the terminator),
// as Windows keeps it, so a BSTR may hold embedded zero characters. OLECHAR
// is WCHAR here (4 bytes), so the byte length is 4 per character.

#include "platform/com/Unknown.h"
#include "platform/win32/system/Uuid.h"

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;
typedef short VARIANT_BOOL;
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

#define DISP_E_TYPEMISMATCH SONVERA_HR(0x80020005)
#define DISP_E_BADVARTYPE SONVERA_HR(0x80020008)
#define DISP_E_OVERFLOW SONVERA_HR(0x8002000A)

// As on Windows: SysAllocString(null) answers null; SysAllocStringLen(null, n)
// gives n uninitialised (here zeroed) characters. Null when memory is short.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// `bytes` of raw data; the length prefix is `bytes`.
BSTR SysAllocStringByteLen(LPCSTR data, UINT bytes);
// FALSE (and nothing changed) when memory is short.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Characters from the prefix; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

typedef unsigned short VARTYPE;
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
};

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    ULONGLONG ullVal;
    LONG lVal;
    ULONG ulVal;
    SHORT iVal;
    USHORT uiVal;
    CHAR cVal;
    BYTE bVal;
    INT intVal;
    UINT uintVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    struct IDispatch* pdispVal;
    // VT_BYREF forms: the caller owns what they point at.
    VARIANT_BOOL* pboolVal;
    struct tagVARIANT* pvarVal;
    LONG* plVal;
  };
} VARIANT, VARIANTARG;
static_assert(sizeof(VARIANT) == 16 || sizeof(VARIANT) == 24, "VARIANT layout");

void VariantInit(VARIANTARG* variant);
// Frees a BSTR, releases an interface; VT_EMPTY afterwards. DISP_E_BADVARTYPE
// for a type this layer does not know.
HRESULT VariantClear(VARIANTARG* variant);
// Deep copy (a new BSTR, an AddRef).
HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source);

#pragma once
// Thread-local storage slots as Windows numbers them (1088 per process).

#include "platform/win32/base/Types.h"

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64

// A new slot whose value is null in every thread, or TLS_OUT_OF_INDEXES
// (ERROR_NO_MORE_ITEMS) when all are taken.
DWORD TlsAlloc();
// Frees a slot; its values in all threads are forgotten.
BOOL TlsFree(DWORD index);
// The calling thread's value; on success the last error is ERROR_SUCCESS, so
// a null value can be told from a bad index (ERROR_INVALID_PARAMETER).
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

#pragma once
// The data protection calls (CryptProtectData / CryptUnprotectData): data
// sealed for the current user (or, with CRYPTPROTECT_LOCAL_MACHINE, for
// every user of the machine) so that only they can open it again.
//
// Here the seal is AES-256-GCM under a key derived from a random master
// key of the user, kept owner-only (0600) in "crypto/protect.key" of the
// configuration folder (the machine's in the all-users folder, readable by
// all local users as Windows' machine scope is). Optional entropy takes part
// in the key, so it must be given again to unprotect. The blobs are this
// layer's own format, not Windows' (Windows blobs are bound to a Windows
// user's credentials and cannot be read elsewhere anyway). No user
// interface exists: a prompt asked for in the prompt structure fails with
// ERROR_NOT_SUPPORTED.
//
// Output buffers (pDataOut->pbData, *ppszDataDescr) come from LocalAlloc
// and are freed by the caller with LocalFree. A blob that is damaged, not
// of this format, or sealed with other entropy or for another user fails
// with ERROR_INVALID_DATA (malformed) or NTE_BAD_KEY_STATE (does not open).

#include "platform/crypt/WinCrypt.h"

typedef struct _CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
} CRYPTPROTECT_PROMPTSTRUCT, *PCRYPTPROTECT_PROMPTSTRUCT;

#define CRYPTPROTECT_PROMPT_ON_UNPROTECT 0x1u
#define CRYPTPROTECT_PROMPT_ON_PROTECT 0x2u

#define CRYPTPROTECT_UI_FORBIDDEN 0x1u
#define CRYPTPROTECT_LOCAL_MACHINE 0x4u
#define CRYPTPROTECT_AUDIT 0x10u
#define CRYPTPROTECT_VERIFY_PROTECTION 0x40u

BOOL CryptProtectData(DATA_BLOB* pDataIn, LPCWSTR szDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                      CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);
BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                        CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut);

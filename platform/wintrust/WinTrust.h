#pragma once
// WinVerifyTrust with the Authenticode policy (WINTRUST_ACTION_GENERIC_VERIFY_V2)
// for files. There is no Authenticode verifier and no store of trusted
// roots here, so no file is ever reported as validly signed:
//   - a file that is no PE image (ELF programs, scripts, media): the
//     Authenticode provider does not know the form,
//     TRUST_E_SUBJECT_FORM_UNKNOWN;
//   - a PE image without a certificate table: TRUST_E_NOSIGNATURE, last
//     error TRUST_E_NOSIGNATURE ("not signed", as Windows says it);
//   - a PE image with a certificate table: its chain cannot end in a
//     trusted root here, CERT_E_UNTRUSTEDROOT;
//   - a file that cannot be opened or read: TRUST_E_NOSIGNATURE with the
//     open error as last error (Windows' "error opening the file" case).
// Other actions give TRUST_E_PROVIDER_UNKNOWN, other subject choices than
// WTD_CHOICE_FILE TRUST_E_SUBJECT_FORM_UNKNOWN, a bad record
// ERROR_INVALID_PARAMETER as an HRESULT. WTD_STATEACTION_VERIFY leaves
// hWVTStateData null, so WTD_STATEACTION_CLOSE has nothing to free.

#include "platform/win32/base/Types.h"

#define TRUST_E_PROVIDER_UNKNOWN SONVERA_WT_HR(0x800B0001)
#define TRUST_E_ACTION_UNKNOWN SONVERA_WT_HR(0x800B0002)
#define TRUST_E_SUBJECT_FORM_UNKNOWN SONVERA_WT_HR(0x800B0003)
#define TRUST_E_SUBJECT_NOT_TRUSTED SONVERA_WT_HR(0x800B0004)
#define TRUST_E_NOSIGNATURE SONVERA_WT_HR(0x800B0100)
#define CERT_E_UNTRUSTEDROOT SONVERA_WT_HR(0x800B0109)
#define TRUST_E_BAD_DIGEST SONVERA_WT_HR(0x80096010)
#define SONVERA_WT_HR(x) (static_cast<LONG>(static_cast<DWORD>(x)))

#define WTD_UI_ALL 1u
#define WTD_UI_NONE 2u
#define WTD_UI_NOBAD 3u
#define WTD_UI_NOGOOD 4u
#define WTD_REVOKE_NONE 0u
#define WTD_REVOKE_WHOLECHAIN 1u
#define WTD_CHOICE_FILE 1u
#define WTD_CHOICE_CATALOG 2u
#define WTD_CHOICE_BLOB 3u
#define WTD_CHOICE_SIGNER 4u
#define WTD_CHOICE_CERT 5u
#define WTD_STATEACTION_IGNORE 0u
#define WTD_STATEACTION_VERIFY 1u
#define WTD_STATEACTION_CLOSE 2u
#define WTD_CACHE_ONLY_URL_RETRIEVAL 0x00001000u
#define WTD_REVOCATION_CHECK_NONE 0x00000010u
#define WTD_UICONTEXT_EXECUTE 0u
#define WTD_UICONTEXT_INSTALL 1u

typedef struct WINTRUST_FILE_INFO_ {
  DWORD cbStruct;
  LPCWSTR pcwszFilePath;
  HANDLE hFile;  // optional; read from when given, the path is then only a name
  GUID* pgKnownSubject;
} WINTRUST_FILE_INFO, *PWINTRUST_FILE_INFO;

typedef struct _WINTRUST_DATA {
  DWORD cbStruct;
  LPVOID pPolicyCallbackData;
  LPVOID pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  union {
    WINTRUST_FILE_INFO* pFile;
    void* pCatalog;
    void* pBlob;
    void* pSgnr;
    void* pCert;
  };
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  WCHAR* pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
  void* pSignatureSettings;
} WINTRUST_DATA, *PWINTRUST_DATA;

// {00AAC56B-CD44-11d0-8CC2-00C04FC295EE}
extern const GUID WINTRUST_ACTION_GENERIC_VERIFY_V2;

LONG WinVerifyTrust(HWND hwnd, GUID* pgActionID, LPVOID pWVTData);

#pragma once
// CryptoAPI (advapi32's Crypt* calls) with the behaviour of the
// "Microsoft Base Cryptographic Provider v1.0" of type PROV_RSA_FULL, so that
// data enciphered by the Windows provider deciphers here byte for byte and
// the other way round. Implemented over Crypto++.
//
// Provider behaviour reproduced:
// - RC2 and RC4 session keys default to 40 bits; the Base provider allows
//   40 to 56 bits (the Strong and Enhanced providers up to 128, the Enhanced
//   one defaulting to 128). A key of exactly 40 bits gets eleven bytes of
//   zero salt appended to its key material unless CRYPT_NO_SALT is given
//   (CRYPT_CREATE_SALT gives a random salt); other lengths have no salt.
// - RC2 keys have an effective key length of 40 bits unless
//   KP_EFFECTIVE_KEYLEN sets another; 8-byte blocks, CBC with a zero IV and
//   PKCS #5 padding by default. RC4 is a stream without padding.
// - CryptDeriveKey takes the first key-length bytes of the hash value; when
//   the key needs more bytes than the hash has, the hash value is extended
//   with the documented 0x36/0x5C pad construction.
// - RSA key pairs (default 512 bits in the Base provider) live in key
//   containers kept owner-only under the configuration folder
//   ("crypto/keys", machine containers under the all-users folder);
//   CRYPT_VERIFYCONTEXT contexts hold ephemeral keys only.
// - Blobs: PLAINTEXTKEYBLOB, SIMPLEBLOB (PKCS #1 v1.5 type 2 under an
//   RSA_KEYX key, stored little endian), PUBLICKEYBLOB, PRIVATEKEYBLOB.
// Errors are reported through SetLastError with the NTE_* codes (HRESULTs
// stored as the DWORD last error, as Windows does).

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

typedef UINT ALG_ID;

// Algorithm classes and identifiers
#define ALG_CLASS_ANY 0u
#define ALG_CLASS_SIGNATURE (1u << 13)
#define ALG_CLASS_DATA_ENCRYPT (3u << 13)
#define ALG_CLASS_HASH (4u << 13)
#define ALG_CLASS_KEY_EXCHANGE (5u << 13)
#define GET_ALG_CLASS(x) ((x) & (7u << 13))

#define CALG_MD2 0x00008001u
#define CALG_MD4 0x00008002u
#define CALG_MD5 0x00008003u
#define CALG_SHA 0x00008004u
#define CALG_SHA1 0x00008004u
#define CALG_MAC 0x00008005u
#define CALG_SSL3_SHAMD5 0x00008008u
#define CALG_HMAC 0x00008009u
#define CALG_SHA_256 0x0000800cu
#define CALG_SHA_384 0x0000800du
#define CALG_SHA_512 0x0000800eu
#define CALG_RSA_SIGN 0x00002400u
#define CALG_RSA_KEYX 0x0000a400u
#define CALG_DES 0x00006601u
#define CALG_RC2 0x00006602u
#define CALG_3DES 0x00006603u
#define CALG_3DES_112 0x00006609u
#define CALG_RC4 0x00006801u

#define AT_KEYEXCHANGE 1u
#define AT_SIGNATURE 2u

// Providers
#define PROV_RSA_FULL 1u
#define MS_DEF_PROV_W L"Microsoft Base Cryptographic Provider v1.0"
#define MS_ENHANCED_PROV_W L"Microsoft Enhanced Cryptographic Provider v1.0"
#define MS_STRONG_PROV_W L"Microsoft Strong Cryptographic Provider"
#define MS_DEF_PROV MS_DEF_PROV_W
#define MS_ENHANCED_PROV MS_ENHANCED_PROV_W
#define MS_STRONG_PROV MS_STRONG_PROV_W

// CryptAcquireContext flags
#define CRYPT_VERIFYCONTEXT 0xF0000000u
#define CRYPT_NEWKEYSET 0x00000008u
#define CRYPT_DELETEKEYSET 0x00000010u
#define CRYPT_MACHINE_KEYSET 0x00000020u
#define CRYPT_SILENT 0x00000040u

// CryptGenKey, CryptDeriveKey and CryptImportKey flags; the upper 16 bits
// of CryptGenKey's and CryptDeriveKey's flags give the key length in bits.
#define CRYPT_EXPORTABLE 0x00000001u
#define CRYPT_USER_PROTECTED 0x00000002u
#define CRYPT_CREATE_SALT 0x00000004u
#define CRYPT_UPDATE_KEY 0x00000008u
#define CRYPT_NO_SALT 0x00000010u
#define CRYPT_ARCHIVABLE 0x00004000u

// CryptEncrypt / CryptDecrypt flags
#define CRYPT_OAEP 0x00000040u
#define CRYPT_DECRYPT_RSA_NO_PADDING_CHECK 0x00000020u

// Key blobs
#define SIMPLEBLOB 0x1u
#define PUBLICKEYBLOB 0x6u
#define PRIVATEKEYBLOB 0x7u
#define PLAINTEXTKEYBLOB 0x8u
#define CUR_BLOB_VERSION 2u

// Key parameters
#define KP_IV 1u
#define KP_SALT 2u
#define KP_PADDING 3u
#define KP_MODE 4u
#define KP_MODE_BITS 5u
#define KP_PERMISSIONS 6u
#define KP_ALGID 7u
#define KP_BLOCKLEN 8u
#define KP_KEYLEN 9u
#define KP_SALT_EX 10u
#define KP_EFFECTIVE_KEYLEN 19u

#define PKCS5_PADDING 1u
#define RANDOM_PADDING 2u
#define ZERO_PADDING 3u

#define CRYPT_MODE_CBC 1u
#define CRYPT_MODE_ECB 2u
#define CRYPT_MODE_OFB 3u
#define CRYPT_MODE_CFB 4u
#define CRYPT_MODE_CTS 5u

// KP_PERMISSIONS bits
#define CRYPT_ENCRYPT 0x0001u
#define CRYPT_DECRYPT 0x0002u
#define CRYPT_EXPORT 0x0004u
#define CRYPT_READ 0x0008u
#define CRYPT_WRITE 0x0010u
#define CRYPT_MAC 0x0020u
#define CRYPT_EXPORT_KEY 0x0040u
#define CRYPT_IMPORT_KEY 0x0080u

// Hash parameters
#define HP_ALGID 0x0001u
#define HP_HASHVAL 0x0002u
#define HP_HASHSIZE 0x0004u

// Provider parameters
#define PP_ENUMCONTAINERS 2u
#define PP_IMPTYPE 3u
#define PP_NAME 4u
#define PP_VERSION 5u
#define PP_CONTAINER 6u
#define PP_PROVTYPE 16u
#define PP_KEYSET_TYPE 27u
#define PP_UNIQUE_CONTAINER 36u
#define CRYPT_FIRST 1u
#define CRYPT_NEXT 2u
#define CRYPT_IMPL_SOFTWARE 2u

#pragma pack(push, 1)
typedef struct _PUBLICKEYSTRUC {
  BYTE bType;
  BYTE bVersion;
  WORD reserved;
  ALG_ID aiKeyAlg;
} BLOBHEADER, PUBLICKEYSTRUC;

typedef struct _RSAPUBKEY {
  DWORD magic;  // "RSA1" public, "RSA2" private
  DWORD bitlen;
  DWORD pubexp;
} RSAPUBKEY;
#pragma pack(pop)
static_assert(sizeof(BLOBHEADER) == 8 && sizeof(RSAPUBKEY) == 12, "key blob layouts");

typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} CRYPT_INTEGER_BLOB, CRYPT_DATA_BLOB, DATA_BLOB, *PCRYPT_DATA_BLOB, *PDATA_BLOB;

BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags);
BOOL CryptContextAddRef(HCRYPTPROV hProv, DWORD* pdwReserved, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
BOOL CryptGenRandom(HCRYPTPROV hProv, DWORD dwLen, BYTE* pbBuffer);

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
BOOL CryptSetHashParam(HCRYPTHASH hHash, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
BOOL CryptDuplicateHash(HCRYPTHASH hHash, DWORD* pdwReserved, DWORD dwFlags, HCRYPTHASH* phHash);
BOOL CryptDestroyHash(HCRYPTHASH hHash);

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey);
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey);
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen);
BOOL CryptDuplicateKey(HCRYPTKEY hKey, DWORD* pdwReserved, DWORD dwFlags, HCRYPTKEY* phKey);
BOOL CryptDestroyKey(HCRYPTKEY hKey);
BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags);
BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);

// pdwDataLen: in, the number of plain bytes in pbData; out, the number of
// enciphered bytes. With pbData null only the needed size is returned. A
// buffer (dwBufLen) too small for the result fails with ERROR_MORE_DATA and
// the needed size in *pdwDataLen.
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen);
// Deciphers in place; *pdwDataLen becomes the plain length (padding removed
// on the final block; a bad padding fails with NTE_BAD_DATA).
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen);

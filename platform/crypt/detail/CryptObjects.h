#pragma once
// The objects behind HCRYPTPROV, HCRYPTKEY and HCRYPTHASH, shared by the
// sources of platform/crypt only.

#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/arc4.h>
#include <crypto++/integer.h>

#include "platform/crypt/WinCrypt.h"

namespace sonvera::crypt::detail {

// What distinguishes the providers of type PROV_RSA_FULL.
struct ProviderProfile {
  const wchar_t* name;
  DWORD defaultSymBits;  // RC2/RC4 key length when the flags give none
  DWORD maxSymBits;      // longest RC2/RC4 key
  DWORD defaultRsaBits;  // RSA key pair length when the flags give none
};

struct RsaKeyPair {
  CryptoPP::Integer n, e, d, p, q, dp, dq, u;
  DWORD bits = 0;
  bool hasPrivate = false;
};

// A key pair as a container keeps it.
struct StoredPair {
  std::shared_ptr<RsaKeyPair> pair;
  ALG_ID alg = CALG_RSA_KEYX;
  DWORD flags = 0;  // CRYPT_EXPORTABLE as given when it was made
};

struct Provider {
  ProviderProfile profile{};
  bool verifyContext = false;
  bool machine = false;
  std::wstring containerName;  // empty for a verify context
  std::string containerFile;   // host file of the container; empty for a verify context
  int refs = 1;                // CryptContextAddRef / CryptReleaseContext
  std::mutex mutex;            // guards `ephemeral` and the container file
  std::map<DWORD, StoredPair> ephemeral;  // key pairs of a verify context, by key spec
};

struct Key {
  std::shared_ptr<Provider> provider;
  ALG_ID alg = 0;
  DWORD flags = 0;
  DWORD permissions = 0;
  // Symmetric keys: the key bytes (without salt), the salt, and the cipher
  // settings. The cipher's key material is key bytes followed by salt.
  std::vector<BYTE> keyBytes;
  std::vector<BYTE> salt;
  DWORD effectiveBits = 0;  // RC2 only
  std::array<BYTE, 8> iv{};
  DWORD mode = CRYPT_MODE_CBC;
  DWORD modeBits = 8;
  DWORD padding = PKCS5_PADDING;
  // Running state of a message in progress (reset after the final block).
  std::array<BYTE, 8> chain{};
  std::shared_ptr<CryptoPP::Weak::ARC4> rc4;  // null until a message starts
  // RSA keys
  std::shared_ptr<RsaKeyPair> rsa;

  bool IsBlockCipher() const { return alg == CALG_RC2; }
  bool IsSymmetric() const { return alg == CALG_RC2 || alg == CALG_RC4; }
  bool IsRsa() const { return alg == CALG_RSA_KEYX || alg == CALG_RSA_SIGN; }
  DWORD KeyBits() const { return static_cast<DWORD>(keyBytes.size() * 8); }
  std::vector<BYTE> Material() const {
    std::vector<BYTE> m(keyBytes);
    m.insert(m.end(), salt.begin(), salt.end());
    return m;
  }
  void ResetState() {
    chain = iv;
    rc4.reset();
  }
};

class HashState {
 public:
  virtual ~HashState() = default;
  virtual void Update(const BYTE* data, size_t size) = 0;
  virtual std::vector<BYTE> Final() = 0;
  virtual std::unique_ptr<HashState> Clone() const = 0;
  virtual DWORD Size() const = 0;
};
// A fresh hash state of a hash algorithm, or null when the id names none.
std::unique_ptr<HashState> MakeHashState(ALG_ID alg);

struct Hash {
  std::shared_ptr<Provider> provider;
  ALG_ID alg = 0;
  std::unique_ptr<HashState> state;
  std::vector<BYTE> value;
  bool finished = false;

  const std::vector<BYTE>& Value() {
    if (!finished) {
      value = state->Final();
      finished = true;
    }
    return value;
  }
};

// Handle tables: values are never 0 and never reused within a process.
ULONG_PTR NewHandleValue();

template <class T>
class HandleTable {
 public:
  ULONG_PTR Add(std::shared_ptr<T> object) {
    ULONG_PTR h = NewHandleValue();
    std::lock_guard<std::mutex> lock(mutex_);
    objects_[h] = std::move(object);
    return h;
  }
  std::shared_ptr<T> Find(ULONG_PTR h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second;
  }
  std::shared_ptr<T> Remove(ULONG_PTR h) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(h);
    if (it == objects_.end()) return nullptr;
    auto object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

 private:
  std::mutex mutex_;
  std::map<ULONG_PTR, std::shared_ptr<T>> objects_;
};

HandleTable<Provider>& Providers();
HandleTable<Key>& Keys();
HandleTable<Hash>& Hashes();

inline BOOL Fail(HRESULT hr) {
  SetLastError(static_cast<DWORD>(hr));
  return FALSE;
}
inline BOOL FailError(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Copies a result out with the CryptoAPI size protocol: null buffer asks
// for the size; a short buffer fails with ERROR_MORE_DATA and the size.
BOOL CopyOut(const void* src, size_t size, BYTE* pbData, DWORD* pdwDataLen);

// Fills a buffer from the host's cryptographic random source.
bool RandomBytes(BYTE* buffer, size_t size);

// RSA blob forms (little endian, as CryptoAPI stores them).
std::vector<BYTE> RsaToPrivateBlob(const RsaKeyPair& pair, ALG_ID alg);
std::vector<BYTE> RsaToPublicBlob(const RsaKeyPair& pair, ALG_ID alg);
// Parses a PRIVATEKEYBLOB or PUBLICKEYBLOB; returns the NTE_* failure code or S_OK.
HRESULT RsaFromBlob(const BYTE* data, size_t size, RsaKeyPair& pair, ALG_ID& alg);
// Raw RSA: m^e mod n and c^d mod n on big-endian numbers of the modulus length.
std::vector<BYTE> RsaPublic(const RsaKeyPair& pair, const std::vector<BYTE>& bigEndianIn);
bool RsaPrivate(const RsaKeyPair& pair, const std::vector<BYTE>& bigEndianIn, std::vector<BYTE>& out);
std::shared_ptr<RsaKeyPair> RsaGenerate(DWORD bits);
// PKCS #1 v1.5 type 2 under an RSA key, in CryptoAPI's little-endian form.
bool RsaEncryptBlock(const RsaKeyPair& pair, const std::vector<BYTE>& plain, std::vector<BYTE>& littleEndianOut);
bool RsaDecryptBlock(const RsaKeyPair& pair, const BYTE* littleEndianIn, size_t size, std::vector<BYTE>& plain);

// CryptDeriveKey's key material from a hash value: the value itself when it
// has `need` bytes, else the 0x36/0x5C extension (two hashes concatenated).
std::vector<BYTE> DeriveKeyMaterial(ALG_ID hashAlg, const std::vector<BYTE>& value, size_t need);

// Key containers. The key spec of a pair: AT_KEYEXCHANGE for RSA_KEYX,
// AT_SIGNATURE for RSA_SIGN.
bool ContainerLoad(Provider& provider, DWORD keySpec, StoredPair& out);
bool ContainerStore(Provider& provider, DWORD keySpec, const StoredPair& pair);
std::string ContainerFileFor(const std::wstring& name, bool machine);
std::vector<std::wstring> ContainerList(bool machine);

}  // namespace sonvera::crypt::detail

// Hash objects: MD2, MD4, MD5 and SHA-1, as the RSA_FULL providers offer them.

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/md2.h>
#include <crypto++/md4.h>
#include <crypto++/md5.h>
#include <crypto++/sha.h>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/detail/CryptObjects.h"

namespace sonvera::crypt::detail {

namespace {

// Puts one Crypto++ hash class behind the HashState interface, so the functions below need not
// know the algorithm; MakeHashState picks the class.
template <class T>
class HashStateOf : public HashState {
 public:
  void Update(const BYTE* data, size_t size) override { hash_.Update(data, size); }
  // Crypto++ starts a new message after Final, so a second call would give the digest of no data.
  // The result must be kept by whoever asks for it.
  std::vector<BYTE> Final() override {
    std::vector<BYTE> out(hash_.DigestSize());
    hash_.Final(out.data());
    return out;
  }
  // Copying the object copies the running state, so both copies can go on from the data hashed so
  // far.
  std::unique_ptr<HashState> Clone() const override { return std::make_unique<HashStateOf<T>>(*this); }
  DWORD Size() const override { return static_cast<DWORD>(T::DIGESTSIZE); }

 private:
  T hash_;
};

}  // namespace

// Null means that the algorithm is not offered. Both CryptCreateHash and DeriveKeyMaterial test
// for it.
std::unique_ptr<HashState> MakeHashState(ALG_ID alg) {
  switch (alg) {
    case CALG_MD2: return std::make_unique<HashStateOf<CryptoPP::Weak::MD2>>();
    case CALG_MD4: return std::make_unique<HashStateOf<CryptoPP::Weak::MD4>>();
    case CALG_MD5: return std::make_unique<HashStateOf<CryptoPP::Weak::MD5>>();
    case CALG_SHA1: return std::make_unique<HashStateOf<CryptoPP::SHA1>>();
    default: return nullptr;
  }
}

}  // namespace sonvera::crypt::detail

using namespace sonvera::crypt::detail;

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (!phHash) return FailError(ERROR_INVALID_PARAMETER);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  // Separates identifiers that are no hashes at all; hash identifiers without an implementation
  // pass here and fail on the null state below. Both give NTE_BAD_ALGID.
  if (GET_ALG_CLASS(Algid) != ALG_CLASS_HASH) return Fail(NTE_BAD_ALGID);
  auto state = MakeHashState(Algid);
  // The keyed hashes (MAC, HMAC) are not offered; the plain ones take no key.
  if (!state) return Fail(NTE_BAD_ALGID);
  if (hKey) return Fail(NTE_BAD_KEY);
  auto hash = std::make_shared<Hash>();
  hash->provider = provider;
  hash->alg = Algid;
  hash->state = std::move(state);
  *phHash = Hashes().Add(hash);
  return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  auto hash = Hashes().Find(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!pbData && dwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  // Once the value has been taken (or a key derived) the hash is closed.
  if (hash->finished) return Fail(NTE_BAD_HASH_STATE);
  hash->state->Update(pbData, dwDataLen);
  return TRUE;
}

// Reading the algorithm or the size leaves the hash open for more data, while reading the value
// closes it.
BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  auto hash = Hashes().Find(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  switch (dwParam) {
    case HP_ALGID: {
      DWORD v = hash->alg;
      return CopyOut(&v, sizeof v, pbData, pdwDataLen);
    }
    case HP_HASHSIZE: {
      DWORD v = hash->state->Size();
      return CopyOut(&v, sizeof v, pbData, pdwDataLen);
    }
    case HP_HASHVAL: {
      // Asking for the size only does not close the hash.
      if (!pbData && !hash->finished) {
        *pdwDataLen = hash->state->Size();
        return TRUE;
      }
      // A short buffer is refused before Value() is called, so the hash stays open and the caller
      // can still add data or try again. For SHA-1 anything below 20 bytes ends here.
      if (!hash->finished && *pdwDataLen < hash->state->Size()) {
        *pdwDataLen = hash->state->Size();
        return FailError(ERROR_MORE_DATA);
      }
      const auto& value = hash->Value();
      return CopyOut(value.data(), value.size(), pbData, pdwDataLen);
    }
    default: return Fail(NTE_BAD_TYPE);
  }
}

// No length is passed, so pbData must hold as many bytes as the algorithm's digest: 16 for the MD
// family, 20 for SHA-1. Data hashed before no longer counts, since the value set here replaces the
// result.
BOOL CryptSetHashParam(HCRYPTHASH hHash, DWORD dwParam, const BYTE* pbData, DWORD dwFlags) {
  auto hash = Hashes().Find(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!pbData) return FailError(ERROR_INVALID_PARAMETER);
  if (dwParam != HP_HASHVAL) return Fail(NTE_BAD_TYPE);
  // Sets the value directly (for signing a value hashed elsewhere).
  hash->value.assign(pbData, pbData + hash->state->Size());
  // Closes the hash, so that CryptHashData refuses further data and the value stays as it was set.
  hash->finished = true;
  return TRUE;
}

// Copies running state, value and the closed mark, so an open hash can be finished twice with
// different endings, for example for a shared prefix.
BOOL CryptDuplicateHash(HCRYPTHASH hHash, DWORD* pdwReserved, DWORD dwFlags, HCRYPTHASH* phHash) {
  auto hash = Hashes().Find(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (pdwReserved || !phHash) return FailError(ERROR_INVALID_PARAMETER);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  auto copy = std::make_shared<Hash>();
  copy->provider = hash->provider;
  copy->alg = hash->alg;
  copy->state = hash->state->Clone();
  copy->value = hash->value;
  copy->finished = hash->finished;
  *phHash = Hashes().Add(copy);
  return TRUE;
}

// Removes the handle. A call in another thread that has already looked the hash up holds its own
// reference and can finish.
BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  if (!Hashes().Remove(hHash)) return Fail(NTE_BAD_HASH);
  return TRUE;
}

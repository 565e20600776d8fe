// CryptEncrypt and CryptDecrypt: RC2 (CBC or ECB, PKCS #5 padding on the
// final block), RC4 (a stream) and RSA key exchange (PKCS #1 v1.5).

#include <crypto++/rc2.h>

#include <algorithm>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/detail/CryptObjects.h"

using namespace sonvera::crypt::detail;

namespace {

// RC2's block size in bytes, which is also the length of the CBC chain and the most padding a
// message can get.
constexpr size_t kBlock = 8;

// A null handle is valid and means that nothing is to be hashed: the result is null with S_OK.
// Callers must therefore test the error and not the pointer, which is non-null for a hash that is
// already finished.
std::shared_ptr<Hash> HashFor(HCRYPTHASH hHash, HRESULT& error) {
  error = S_OK;
  if (!hHash) return nullptr;
  auto hash = Hashes().Find(hHash);
  if (!hash) error = NTE_BAD_HASH;
  else if (hash->finished) error = NTE_BAD_HASH_STATE;
  return hash;
}

// The cipher object holds the position in the key stream, so it is made on first use and kept in
// the key. A new one for each call would start the stream again and break messages passed in
// several pieces.
CryptoPP::Weak::ARC4& Rc4Of(Key& key) {
  if (!key.rc4) {
    auto material = key.Material();
    key.rc4 = std::make_shared<CryptoPP::Weak::ARC4>(material.data(), material.size());
  }
  return *key.rc4;
}

// RC2 over whole blocks, carrying the CBC chain in the key between calls.
void Rc2Blocks(Key& key, BYTE* data, size_t size, bool encrypt) {
  auto material = key.Material();
  int effective = static_cast<int>(key.effectiveBits);
  bool cbc = key.mode == CRYPT_MODE_CBC;
  if (encrypt) {
    CryptoPP::RC2::Encryption cipher(material.data(), material.size(), effective);
    // The size must be a multiple of 8, or the last pass would run beyond the data; both callers
    // make sure of it first.
    for (size_t off = 0; off < size; off += kBlock) {
      BYTE* b = data + off;
      if (cbc)
        for (size_t i = 0; i < kBlock; ++i) b[i] ^= key.chain[i];
      cipher.ProcessBlock(b);
      if (cbc) std::copy(b, b + kBlock, key.chain.begin());
    }
  } else {
    CryptoPP::RC2::Decryption cipher(material.data(), material.size(), effective);
    for (size_t off = 0; off < size; off += kBlock) {
      BYTE* b = data + off;
      // Decryption works in place, so the ciphertext is saved before it is overwritten: it is the
      // chain value for the next block.
      std::array<BYTE, kBlock> in;
      std::copy(b, b + kBlock, in.begin());
      cipher.ProcessBlock(b);
      if (cbc) {
        for (size_t i = 0; i < kBlock; ++i) b[i] ^= key.chain[i];
        key.chain = in;
      }
    }
  }
}

}  // namespace

// Works in place: pbData holds plaintext on entry and ciphertext on return. Where a hash is given,
// it takes the plaintext, so it is updated before the cipher runs. A null pbData asks for the
// output size and changes neither hash nor key.
BOOL CryptEncrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen,
                  DWORD dwBufLen) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  HRESULT hashError;
  auto hash = HashFor(hHash, hashError);
  if (hashError != S_OK) return Fail(hashError);
  DWORD size = *pdwDataLen;

  if (key->IsRsa()) {
    if (dwFlags) return Fail(NTE_BAD_FLAGS);
    if (key->alg != CALG_RSA_KEYX) return Fail(NTE_BAD_KEY);
    if (!Final) return Fail(NTE_BAD_DATA);
    DWORD k = key->rsa->bits / 8;
    // The padding costs at least 11 bytes (00 02, eight random bytes, 00), so a 1024-bit key with
    // k = 128 takes up to 117 bytes.
    if (size + 11 > k) return Fail(NTE_BAD_LEN);
    if (!pbData) {
      *pdwDataLen = k;
      return TRUE;
    }
    if (dwBufLen < k) {
      *pdwDataLen = k;
      return FailError(ERROR_MORE_DATA);
    }
    std::vector<BYTE> plain(pbData, pbData + size), out;
    if (hash) hash->state->Update(plain.data(), plain.size());
    if (!RsaEncryptBlock(*key->rsa, plain, out)) return Fail(NTE_BAD_LEN);
    std::copy(out.begin(), out.end(), pbData);
    *pdwDataLen = k;
    return TRUE;
  }
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!key->IsSymmetric()) return Fail(NTE_BAD_KEY);
  if (!(key->permissions & CRYPT_ENCRYPT)) return Fail(NTE_PERM);

  if (key->alg == CALG_RC4) {
    if (!pbData) return TRUE;  // a stream keeps its length
    if (dwBufLen < size) return FailError(ERROR_MORE_DATA);
    if (hash) hash->state->Update(pbData, size);
    Rc4Of(*key).ProcessString(pbData, size);
    if (Final) key->ResetState();
    return TRUE;
  }

  // Block cipher: only the final call may hold a partial block; it always
  // gets 1 to 8 bytes of padding, each holding the padding's length.
  if (!Final && size % kBlock) return Fail(NTE_BAD_DATA);
  // A final call rounds up to the next multiple of 8, even from a full block: 13 bytes become 16
  // with three bytes of 3, 16 become 24 with eight bytes of 8, and 0 become 8.
  DWORD needed = Final ? static_cast<DWORD>((size / kBlock + 1) * kBlock) : size;
  if (!pbData) {
    *pdwDataLen = needed;
    return TRUE;
  }
  // Tested before the hash and the chain are touched, so a caller can repeat the call with a
  // larger buffer and get the same result.
  if (dwBufLen < needed) {
    *pdwDataLen = needed;
    return FailError(ERROR_MORE_DATA);
  }
  if (hash) hash->state->Update(pbData, size);
  if (Final) std::fill(pbData + size, pbData + needed, static_cast<BYTE>(needed - size));
  Rc2Blocks(*key, pbData, needed, true);
  if (Final) key->ResetState();
  *pdwDataLen = needed;
  return TRUE;
}

// The mirror of CryptEncrypt: it decrypts in place and then hashes the plaintext, so both sides
// feed their hash the same bytes. pdwDataLen gives the ciphertext length on entry and the
// plaintext length on return.
BOOL CryptDecrypt(HCRYPTKEY hKey, HCRYPTHASH hHash, BOOL Final, DWORD dwFlags, BYTE* pbData, DWORD* pdwDataLen) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  DWORD size = *pdwDataLen;
  if (!pbData && size) return FailError(ERROR_INVALID_PARAMETER);
  HRESULT hashError;
  auto hash = HashFor(hHash, hashError);
  if (hashError != S_OK) return Fail(hashError);

  if (key->IsRsa()) {
    if (dwFlags) return Fail(NTE_BAD_FLAGS);
    if (key->alg != CALG_RSA_KEYX || !key->rsa->hasPrivate) return Fail(NTE_BAD_KEY);
    if (!Final) return Fail(NTE_BAD_DATA);
    // RSA takes exactly one block per call, as long as the modulus.
    if (size != key->rsa->bits / 8) return Fail(NTE_BAD_DATA);
    std::vector<BYTE> plain;
    if (!RsaDecryptBlock(*key->rsa, pbData, size, plain)) return Fail(NTE_BAD_DATA);
    std::copy(plain.begin(), plain.end(), pbData);
    if (hash) hash->state->Update(plain.data(), plain.size());
    *pdwDataLen = static_cast<DWORD>(plain.size());
    return TRUE;
  }
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!key->IsSymmetric()) return Fail(NTE_BAD_KEY);
  if (!(key->permissions & CRYPT_DECRYPT)) return Fail(NTE_PERM);

  if (key->alg == CALG_RC4) {
    // RC4 XORs with the key stream, so the same call both enciphers and deciphers; only the order
    // of hashing differs from CryptEncrypt.
    Rc4Of(*key).ProcessString(pbData, size);
    if (hash) hash->state->Update(pbData, size);
    if (Final) key->ResetState();
    return TRUE;
  }

  // Whole blocks only; the final call must end with a valid padding.
  if (size % kBlock || (Final && size == 0)) {
    // The key is reset on failure too, so the next message does not carry on from this one's
    // chain.
    if (Final) key->ResetState();
    return Fail(NTE_BAD_DATA);
  }
  Rc2Blocks(*key, pbData, size, false);
  DWORD plain = size;
  if (Final) {
    key->ResetState();
    // The last byte says how many to drop: 16 bytes ending in 03 03 03 leave 13. All the dropped
    // bytes must hold the same number, and a value of 0 or above 8 is refused.
    BYTE pad = pbData[size - 1];
    if (pad < 1 || pad > kBlock) return Fail(NTE_BAD_DATA);
    for (DWORD i = size - pad; i < size; ++i)
      if (pbData[i] != pad) return Fail(NTE_BAD_DATA);
    plain = size - pad;
  }
  // Reached only once the padding has been accepted, and the hash gets the bytes without it.
  if (hash) hash->state->Update(pbData, plain);
  *pdwDataLen = plain;
  return TRUE;
}

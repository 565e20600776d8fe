// Keys: generation, derivation from a hash, import and export of blobs,
// key parameters.

#include <algorithm>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/detail/CryptObjects.h"

namespace sonvera::crypt::detail {

namespace {

// What a new key may do. CRYPT_EXPORT is left out and added only for keys made exportable.
constexpr DWORD kSymPermissions = CRYPT_ENCRYPT | CRYPT_DECRYPT | CRYPT_READ | CRYPT_WRITE | CRYPT_MAC;
constexpr size_t kBaseSaltLength = 11;  // 88 bits: 40-bit key + salt = 128 bits of RC key material

// Little endian, as in the blobs, and read byte by byte, so the position in the blob need not be
// aligned.
DWORD GetDword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

bool IsSymAlg(ALG_ID alg) { return alg == CALG_RC2 || alg == CALG_RC4; }

// Checks a session key length against the provider (multiples of 8 bits
// from 40 up to its maximum).
bool SymBitsAllowed(const Provider& provider, DWORD bits) {
  // With the Base provider's maximum of 56 this allows 40, 48 and 56 bits; with 128 it allows
  // every multiple of 8 from 40 to 128.
  return bits >= 40 && bits <= provider.profile.maxSymBits && bits % 8 == 0;
}

// A session key with the provider's salt rules: exactly 40-bit keys get
// eleven bytes of zero salt unless CRYPT_NO_SALT, random salt with
// CRYPT_CREATE_SALT; other lengths get salt only when asked for.
std::shared_ptr<Key> MakeSessionKey(const std::shared_ptr<Provider>& provider, ALG_ID alg,
                                    std::vector<BYTE> keyBytes, DWORD flags,
                                    const std::vector<BYTE>* saltSource = nullptr) {
  auto key = std::make_shared<Key>();
  key->provider = provider;
  key->alg = alg;
  // Only the exportable bit is kept; the salt flags are used up here. Exportability is recorded
  // twice, in flags, which CryptExportKey tests for secret keys, and in permissions, so the two
  // must change together.
  key->flags = flags & CRYPT_EXPORTABLE;
  key->permissions = kSymPermissions | ((flags & CRYPT_EXPORTABLE) ? CRYPT_EXPORT : 0);
  key->keyBytes = std::move(keyBytes);
  DWORD bits = key->KeyBits();
  // Fills up to 128 bits: 11 bytes for a 40-bit key, 9 for 56 bits, none for 128. The comparison
  // keeps the unsigned subtraction from wrapping for longer keys.
  size_t saltLength = bits < 128 ? (128 - bits) / 8 : 0;
  if (flags & CRYPT_CREATE_SALT) {
    key->salt.assign(saltLength, 0);
    if (saltSource) {
      // Salt bytes beyond the end of the source stay zero from the assign above.
      for (size_t i = 0; i < saltLength && i < saltSource->size(); ++i) key->salt[i] = (*saltSource)[i];
    } else {
      RandomBytes(key->salt.data(), key->salt.size());
    }
  } else if (bits == 40 && !(flags & CRYPT_NO_SALT)) {
    key->salt.assign(kBaseSaltLength, 0);
  }
  // RC2 starts with 40 effective bits whatever the key's length, so a 128-bit key also works at 40
  // until KP_EFFECTIVE_KEYLEN raises it. Both sides of an exchange must use the same value.
  key->effectiveBits = alg == CALG_RC2 ? 40 : 0;
  key->mode = CRYPT_MODE_CBC;
  key->padding = PKCS5_PADDING;
  // Comes last, once key bytes, salt and mode have their values, so the cipher state is set up
  // from the finished key.
  key->ResetState();
  return key;
}

// The pair is shared and not copied, so several handles can refer to the same RSA numbers.
std::shared_ptr<Key> MakeRsaKey(const std::shared_ptr<Provider>& provider, const StoredPair& stored) {
  auto key = std::make_shared<Key>();
  key->provider = provider;
  key->alg = stored.alg;
  key->flags = stored.flags & CRYPT_EXPORTABLE;
  key->permissions = kSymPermissions | ((stored.flags & CRYPT_EXPORTABLE) ? CRYPT_EXPORT : 0);
  key->rsa = stored.pair;
  return key;
}

// Anything but CALG_RSA_SIGN counts as key exchange, which makes the two slots of a container.
DWORD KeySpecOf(ALG_ID alg) { return alg == CALG_RSA_SIGN ? AT_SIGNATURE : AT_KEYEXCHANGE; }

// PKCS #1 v1.5 block type 2: 00 02, at least eight nonzero random bytes, 00, data.
std::vector<BYTE> Pkcs1Type2(const std::vector<BYTE>& data, size_t size) {
  // The zero fill already supplies the leading 00 and the separator before the data; only the 2
  // and the random bytes are written over it.
  std::vector<BYTE> block(size, 0);
  block[1] = 2;
  // For 16 bytes of data in a 128-byte block padEnd is 111: random bytes fill 2 to 110, the zero
  // stays at 111, and the data takes 112 to 127. The caller must leave room for 11 bytes of
  // overhead.
  size_t padEnd = size - data.size() - 1;
  for (size_t i = 2; i < padEnd; ++i) {
    // A zero is drawn again, because the reader takes the first zero after the type byte as the
    // end of the padding.
    do RandomBytes(&block[i], 1);
    while (block[i] == 0);
  }
  std::copy(data.begin(), data.end(), block.begin() + static_cast<long>(padEnd) + 1);
  return block;
}

bool Pkcs1Type2Strip(const std::vector<BYTE>& block, std::vector<BYTE>& data) {
  if (block.size() < 11 || block[0] != 0 || block[1] != 2) return false;
  size_t i = 2;
  while (i < block.size() && block[i] != 0) ++i;
  // i is the position of the separator. Padding starts at 2, so i below 10 means fewer than eight
  // bytes of it, and reaching the end means there was no separator. Data of length 0 is allowed.
  if (i >= block.size() || i < 10) return false;
  data.assign(block.begin() + static_cast<long>(i) + 1, block.end());
  return true;
}

}  // namespace

// Returns at least the bytes asked for, or an empty vector if the algorithm is unknown. A long
// enough value comes back whole and not cut to size, since CryptDeriveKey takes salt from what
// follows the key. A 16-byte key from an MD5 value is that value itself.
std::vector<BYTE> DeriveKeyMaterial(ALG_ID hashAlg, const std::vector<BYTE>& value, size_t need) {
  if (need <= value.size()) return value;
  // The documented extension: the hash value XORed into 64 bytes of 0x36
  // and into 64 bytes of 0x5C, each hashed again, the results concatenated.
  std::vector<BYTE> ipad(64, 0x36), opad(64, 0x5C);
  for (size_t i = 0; i < value.size() && i < 64; ++i) {
    ipad[i] ^= value[i];
    opad[i] ^= value[i];
  }
  auto h1 = MakeHashState(hashAlg);
  auto h2 = MakeHashState(hashAlg);
  if (!h1 || !h2) return {};
  h1->Update(ipad.data(), ipad.size());
  h2->Update(opad.data(), opad.size());
  std::vector<BYTE> material = h1->Final();
  auto second = h2->Final();
  // Doubles the length of the digest: 32 bytes for a 16-byte one and 40 for SHA-1, first the 0x36
  // half, then the 0x5C half.
  material.insert(material.end(), second.begin(), second.end());
  return material;
}

// Used by CryptEncrypt/CryptDecrypt for RSA key-exchange keys as well.
bool RsaEncryptBlock(const RsaKeyPair& pair, const std::vector<BYTE>& plain, std::vector<BYTE>& littleEndianOut) {
  size_t k = pair.bits / 8;
  if (plain.size() + 11 > k) return false;
  auto big = RsaPublic(pair, Pkcs1Type2(plain, k));
  // The arithmetic uses big-endian numbers while CryptoAPI blobs and buffers hold them little
  // endian, so the result is turned round here and turned back in RsaDecryptBlock.
  littleEndianOut.assign(big.rbegin(), big.rend());
  return true;
}

// Undoes RsaEncryptBlock in reverse order: turn the bytes round, apply the private key, then strip
// the padding. The input must be exactly as long as the modulus, and plain is the original data
// without padding.
bool RsaDecryptBlock(const RsaKeyPair& pair, const BYTE* littleEndianIn, size_t size, std::vector<BYTE>& plain) {
  size_t k = pair.bits / 8;
  if (size != k) return false;
  std::vector<BYTE> big(littleEndianIn, littleEndianIn + size);
  std::reverse(big.begin(), big.end());
  std::vector<BYTE> block;
  if (!RsaPrivate(pair, big, block)) return false;
  return Pkcs1Type2Strip(block, plain);
}

}  // namespace sonvera::crypt::detail

using namespace sonvera::crypt::detail;

BOOL CryptGenKey(HCRYPTPROV hProv, ALG_ID Algid, DWORD dwFlags, HCRYPTKEY* phKey) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (!phKey) return FailError(ERROR_INVALID_PARAMETER);
  // The upper half of dwFlags is the key length and the lower half the flags: 0x04000001 asks for
  // an exportable 1024-bit RSA key, 0x00800000 for 128 bits. A length of 0 takes the provider's
  // default.
  DWORD bits = dwFlags >> 16;
  DWORD flags = dwFlags & 0xFFFF;
  // The two key specs are accepted in place of an algorithm and mapped to it, so the code below
  // deals with algorithms alone.
  if (Algid == AT_KEYEXCHANGE) Algid = CALG_RSA_KEYX;
  if (Algid == AT_SIGNATURE) Algid = CALG_RSA_SIGN;

  if (IsSymAlg(Algid)) {
    if (bits == 0) bits = provider->profile.defaultSymBits;
    if (!SymBitsAllowed(*provider, bits)) return Fail(NTE_BAD_FLAGS);
    std::vector<BYTE> bytes(bits / 8);
    if (!RandomBytes(bytes.data(), bytes.size())) return Fail(NTE_FAIL);
    *phKey = Keys().Add(MakeSessionKey(provider, Algid, std::move(bytes), flags));
    return TRUE;
  }
  if (Algid == CALG_RSA_KEYX || Algid == CALG_RSA_SIGN) {
    if (bits == 0) bits = provider->profile.defaultRsaBits;
    if (bits < 384 || bits > 16384 || bits % 16 != 0) return Fail(NTE_BAD_FLAGS);
    StoredPair stored;
    // A failure inside the key generation arrives as an exception and must not leave this C-style
    // function, so it becomes an error code.
    try {
      stored.pair = RsaGenerate(bits);
    } catch (const std::exception&) {
      return Fail(NTE_FAIL);
    }
    stored.alg = Algid;
    // The flags are stored with the pair, so a key fetched later through CryptGetUserKey is
    // exportable only if it was made so.
    stored.flags = flags & CRYPT_EXPORTABLE;
    // A pair made in a container replaces the container's pair of that kind.
    if (!ContainerStore(*provider, KeySpecOf(Algid), stored)) return Fail(NTE_FAIL);
    *phKey = Keys().Add(MakeRsaKey(provider, stored));
    return TRUE;
  }
  return Fail(NTE_BAD_ALGID);
}

// The same hash value, algorithm and length give the same key, which lets two sides derive it from
// a shared password. The hash cannot take more data afterwards, and deriving again from it yields
// the same key bytes.
BOOL CryptDeriveKey(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTHASH hBaseData, DWORD dwFlags, HCRYPTKEY* phKey) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  auto hash = Hashes().Find(hBaseData);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (!phKey) return FailError(ERROR_INVALID_PARAMETER);
  if (!IsSymAlg(Algid)) return Fail(NTE_BAD_ALGID);
  DWORD bits = dwFlags >> 16;
  DWORD flags = dwFlags & 0xFFFF;
  if (bits == 0) bits = provider->profile.defaultSymBits;
  if (!SymBitsAllowed(*provider, bits)) return Fail(NTE_BAD_FLAGS);

  // Deriving takes the hash value, which closes the hash.
  size_t need = bits / 8;
  std::vector<BYTE> material = DeriveKeyMaterial(hash->alg, hash->Value(), need);
  // Also catches the empty vector that DeriveKeyMaterial returns on failure, before the iterators
  // below would run past its end.
  if (material.size() < need) return Fail(NTE_BAD_FLAGS);
  std::vector<BYTE> keyBytes(material.begin(), material.begin() + static_cast<long>(need));
  // With CRYPT_CREATE_SALT the salt comes from the hash bytes after the key.
  std::vector<BYTE> rest(material.begin() + static_cast<long>(need), material.end());
  *phKey = Keys().Add(MakeSessionKey(provider, Algid, std::move(keyBytes), flags, &rest));
  return TRUE;
}

// Each call adds a new handle, which has to be destroyed on its own; the stored pair stays in the
// container.
BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (!phUserKey) return FailError(ERROR_INVALID_PARAMETER);
  if (dwKeySpec != AT_KEYEXCHANGE && dwKeySpec != AT_SIGNATURE) return Fail(NTE_BAD_KEY);
  StoredPair stored;
  if (!ContainerLoad(*provider, dwKeySpec, stored)) return Fail(NTE_NO_KEY);
  *phUserKey = Keys().Add(MakeRsaKey(provider, stored));
  return TRUE;
}

// Reads a blob whose first 8 bytes are type, version, two further bytes and the algorithm at
// offset 4. The caller's buffer is only read, and its lengths are checked before the parts behind
// them are used.
BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY hPubKey, DWORD dwFlags,
                    HCRYPTKEY* phKey) {
  auto provider = Providers().Find(hProv);
  if (!provider) return Fail(NTE_BAD_UID);
  if (!pbData || !phKey) return FailError(ERROR_INVALID_PARAMETER);
  if (dwDataLen < sizeof(BLOBHEADER)) return Fail(NTE_BAD_DATA);
  BYTE type = pbData[0];
  if (pbData[1] != CUR_BLOB_VERSION) return Fail(NTE_BAD_VER);
  ALG_ID alg = GetDword(pbData + 4);
  // CRYPT_CREATE_SALT is dropped: random salt made here would differ from the sender's. A 40-bit
  // key thus gets its eleven zero bytes unless CRYPT_NO_SALT is given.
  DWORD flags = dwFlags & (CRYPT_EXPORTABLE | CRYPT_NO_SALT | CRYPT_USER_PROTECTED);

  switch (type) {
    case PRIVATEKEYBLOB:
    case PUBLICKEYBLOB: {
      if (type == PRIVATEKEYBLOB && hPubKey) return Fail(NTE_BAD_KEY);  // enciphered private blobs: not offered
      StoredPair stored;
      stored.pair = std::make_shared<RsaKeyPair>();
      HRESULT hr = RsaFromBlob(pbData, dwDataLen, *stored.pair, stored.alg);
      if (hr != S_OK) return Fail(hr);
      stored.flags = flags & CRYPT_EXPORTABLE;
      // An imported key pair goes into the container like a generated one.
      if (type == PRIVATEKEYBLOB && !ContainerStore(*provider, KeySpecOf(stored.alg), stored)) return Fail(NTE_FAIL);
      *phKey = Keys().Add(MakeRsaKey(provider, stored));
      return TRUE;
    }
    case SIMPLEBLOB: {
      if (!IsSymAlg(alg)) return Fail(NTE_BAD_ALGID);
      // For this blob type hPubKey must name an RSA key with its private half, because the session
      // key was enciphered with the public one.
      auto exchange = Keys().Find(hPubKey);
      if (!exchange || !exchange->IsRsa() || !exchange->rsa) return Fail(NTE_BAD_KEY);
      if (!exchange->rsa->hasPrivate) return Fail(NTE_BAD_KEY);
      if (dwDataLen < sizeof(BLOBHEADER) + 4) return Fail(NTE_BAD_DATA);
      // Offset 8 names the algorithm that enciphered the key, as opposed to the key's own
      // algorithm at offset 4.
      if (GetDword(pbData + 8) != CALG_RSA_KEYX) return Fail(NTE_BAD_ALGID);
      size_t k = exchange->rsa->bits / 8;
      // The RSA block follows 12 bytes of header and is as long as the modulus, so a 1024-bit key
      // needs 140 bytes. A longer blob is accepted and the rest ignored.
      if (dwDataLen < sizeof(BLOBHEADER) + 4 + k) return Fail(NTE_BAD_DATA);
      std::vector<BYTE> keyBytes;
      if (!RsaDecryptBlock(*exchange->rsa, pbData + 12, k, keyBytes)) return Fail(NTE_BAD_DATA);
      // The length is known only after deciphering, so the provider's limit is applied here: the
      // Base provider refuses a 16-byte key.
      if (!SymBitsAllowed(*provider, static_cast<DWORD>(keyBytes.size() * 8))) return Fail(NTE_BAD_DATA);
      *phKey = Keys().Add(MakeSessionKey(provider, alg, std::move(keyBytes), flags));
      return TRUE;
    }
    case PLAINTEXTKEYBLOB: {
      if (!IsSymAlg(alg)) return Fail(NTE_BAD_ALGID);
      if (hPubKey) return Fail(NTE_BAD_KEY);
      if (dwDataLen < sizeof(BLOBHEADER) + 4) return Fail(NTE_BAD_DATA);
      // Here offset 8 holds the key's length in bytes, and the key itself starts at 12.
      DWORD size = GetDword(pbData + 8);
      if (dwDataLen < sizeof(BLOBHEADER) + 4 + size) return Fail(NTE_BAD_DATA);
      if (!SymBitsAllowed(*provider, size * 8)) return Fail(NTE_BAD_DATA);
      std::vector<BYTE> keyBytes(pbData + 12, pbData + 12 + size);
      *phKey = Keys().Add(MakeSessionKey(provider, alg, std::move(keyBytes), flags));
      return TRUE;
    }
    default: return Fail(NTE_BAD_TYPE);
  }
}

// Builds the complete blob first and lets CopyOut deal with sizes and short buffers. Secret parts
// need CRYPT_EXPORTABLE in the key's flags; a public blob does not. Salt is not part of any blob,
// so the receiver has to set it itself.
BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY hExpKey, DWORD dwBlobType, DWORD dwFlags, BYTE* pbData,
                    DWORD* pdwDataLen) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  std::vector<BYTE> blob;
  switch (dwBlobType) {
    case PUBLICKEYBLOB:
      if (!key->IsRsa()) return Fail(NTE_BAD_KEY);
      if (hExpKey) return Fail(NTE_BAD_KEY);
      blob = RsaToPublicBlob(*key->rsa, key->alg);
      break;
    case PRIVATEKEYBLOB:
      if (!key->IsRsa() || !key->rsa->hasPrivate) return Fail(NTE_BAD_KEY);
      if (hExpKey) return Fail(NTE_BAD_KEY);
      if (!(key->flags & CRYPT_EXPORTABLE)) return Fail(NTE_BAD_KEY_STATE);
      blob = RsaToPrivateBlob(*key->rsa, key->alg);
      break;
    case PLAINTEXTKEYBLOB:
      if (!key->IsSymmetric()) return Fail(NTE_BAD_KEY);
      if (hExpKey) return Fail(NTE_BAD_KEY);
      if (!(key->flags & CRYPT_EXPORTABLE)) return Fail(NTE_BAD_KEY_STATE);
      // Type, version and two zero bytes, followed by algorithm and length, make 12 bytes before
      // the key: a 40-bit key gives a blob of 17 bytes.
      blob = {PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, 0};
      PutDword(blob, key->alg);
      PutDword(blob, static_cast<DWORD>(key->keyBytes.size()));
      blob.insert(blob.end(), key->keyBytes.begin(), key->keyBytes.end());
      break;
    case SIMPLEBLOB: {
      if (!key->IsSymmetric()) return Fail(NTE_BAD_KEY);
      auto exchange = Keys().Find(hExpKey);
      if (!exchange || exchange->alg != CALG_RSA_KEYX) return Fail(NTE_BAD_PUBLIC_KEY);
      if (!(key->flags & CRYPT_EXPORTABLE)) return Fail(NTE_BAD_KEY_STATE);
      // The size follows from the modulus alone, so a size query is answered without enciphering
      // anything: 140 bytes for 1024 bits.
      if (!pbData) {
        *pdwDataLen = static_cast<DWORD>(12 + exchange->rsa->bits / 8);
        return TRUE;
      }
      std::vector<BYTE> enciphered;
      // The padding is random, so exporting the same key twice gives different bytes that decipher
      // to the same key.
      if (!RsaEncryptBlock(*exchange->rsa, key->keyBytes, enciphered)) return Fail(NTE_BAD_LEN);
      blob = {SIMPLEBLOB, CUR_BLOB_VERSION, 0, 0};
      PutDword(blob, key->alg);
      PutDword(blob, CALG_RSA_KEYX);
      blob.insert(blob.end(), enciphered.begin(), enciphered.end());
      break;
    }
    default: return Fail(NTE_BAD_TYPE);
  }
  return CopyOut(blob.data(), blob.size(), pbData, pdwDataLen);
}

BOOL CryptDuplicateKey(HCRYPTKEY hKey, DWORD* pdwReserved, DWORD dwFlags, HCRYPTKEY* phKey) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (pdwReserved || !phKey) return FailError(ERROR_INVALID_PARAMETER);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  auto copy = std::make_shared<Key>(*key);
  // Copying the key copies only the pointer to its RC4 state. Without a state of its own the
  // duplicate would move the original's stream forward and the other way round; with it, both go
  // on from the same position.
  if (key->rc4) copy->rc4 = std::make_shared<CryptoPP::Weak::ARC4>(*key->rc4);
  *phKey = Keys().Add(copy);
  return TRUE;
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) {
  if (!Keys().Remove(hKey)) return Fail(NTE_BAD_KEY);
  return TRUE;
}

// No length is passed, so the caller must supply as many bytes as the parameter needs: 8 for the
// IV, 11 for KP_SALT, 4 for the numbers. Changes to IV, salt, mode or effective length reset the
// cipher state, so they belong between messages.
BOOL CryptSetKeyParam(HCRYPTKEY hKey, DWORD dwParam, const BYTE* pbData, DWORD dwFlags) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!pbData) return FailError(ERROR_INVALID_PARAMETER);
  switch (dwParam) {
    case KP_IV:
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      std::copy(pbData, pbData + 8, key->iv.begin());
      // Rc2Blocks works with the chain and not with iv, so the new IV needs this reset to take
      // effect.
      key->ResetState();
      return TRUE;
    case KP_SALT:
      if (!key->IsSymmetric()) return Fail(NTE_BAD_TYPE);
      // The salt set this way is always eleven bytes long.
      key->salt.assign(pbData, pbData + kBaseSaltLength);
      key->ResetState();
      return TRUE;
    case KP_SALT_EX: {
      if (!key->IsSymmetric()) return Fail(NTE_BAD_TYPE);
      // Unlike KP_SALT, pbData points to a structure with a length and a pointer, so the salt can
      // have another length or be empty.
      auto blob = reinterpret_cast<const CRYPT_INTEGER_BLOB*>(pbData);
      if (blob->cbData && !blob->pbData) return FailError(ERROR_INVALID_PARAMETER);
      // Key and salt together may fill 16 bytes: a 5-byte key takes up to 11 of salt, a 16-byte
      // key none.
      if (key->keyBytes.size() + blob->cbData > 16) return Fail(NTE_BAD_DATA);
      key->salt.assign(blob->pbData, blob->pbData + blob->cbData);
      key->ResetState();
      return TRUE;
    }
    case KP_PADDING: {
      DWORD v = GetDword(pbData);
      if (v != PKCS5_PADDING) return Fail(NTE_BAD_DATA);
      key->padding = v;
      return TRUE;
    }
    case KP_MODE: {
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      DWORD v = GetDword(pbData);
      // Only the chaining modes the program can meet are offered.
      if (v != CRYPT_MODE_CBC && v != CRYPT_MODE_ECB) return Fail(NTE_BAD_DATA);
      key->mode = v;
      key->ResetState();
      return TRUE;
    }
    case KP_MODE_BITS: {
      DWORD v = GetDword(pbData);
      // Accepts 8, 16 and so on up to 64, whole bytes within one block.
      if (v == 0 || v > 64 || v % 8) return Fail(NTE_BAD_DATA);
      key->modeBits = v;
      return TRUE;
    }
    case KP_EFFECTIVE_KEYLEN: {
      if (key->alg != CALG_RC2) return Fail(NTE_BAD_TYPE);
      DWORD v = GetDword(pbData);
      // 1 to 1024 is the range RC2 itself defines for its effective length, which may differ from
      // the number of key bytes.
      if (v < 1 || v > 1024) return Fail(NTE_BAD_DATA);
      key->effectiveBits = v;
      key->ResetState();
      return TRUE;
    }
    case KP_PERMISSIONS: {
      DWORD v = GetDword(pbData);
      // Permissions can be taken away, not added (export above all).
      if (v & ~key->permissions) return Fail(NTE_BAD_DATA);
      key->permissions = v;
      // CryptExportKey looks at the flag and not at the permission, so the flag has to go as well.
      // This cannot be undone on the same handle, since permissions are never added.
      if (!(v & CRYPT_EXPORT)) key->flags &= ~CRYPT_EXPORTABLE;
      return TRUE;
    }
    default: return Fail(NTE_BAD_TYPE);
  }
}

BOOL CryptGetKeyParam(HCRYPTKEY hKey, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  auto key = Keys().Find(hKey);
  if (!key) return Fail(NTE_BAD_KEY);
  if (dwFlags) return Fail(NTE_BAD_FLAGS);
  if (!pdwDataLen) return FailError(ERROR_INVALID_PARAMETER);
  auto dword = [&](DWORD v) { return CopyOut(&v, sizeof v, pbData, pdwDataLen); };
  switch (dwParam) {
    case KP_ALGID: return dword(key->alg);
    case KP_KEYLEN: return dword(key->IsRsa() ? key->rsa->bits : key->KeyBits());
    // In bits: 64 for a block cipher, the modulus length for RSA, and 0 for a stream cipher, which
    // has no blocks.
    case KP_BLOCKLEN: return dword(key->IsBlockCipher() ? 64 : key->IsRsa() ? key->rsa->bits : 0);
    case KP_PERMISSIONS: return dword(key->permissions);
    case KP_IV:
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      // Gives the IV that was set, not the running chain, so the result does not change while a
      // message is being processed.
      return CopyOut(key->iv.data(), key->iv.size(), pbData, pdwDataLen);
    case KP_SALT:
      if (!key->IsSymmetric()) return Fail(NTE_BAD_TYPE);
      // A key without salt succeeds with a length of 0.
      return CopyOut(key->salt.data(), key->salt.size(), pbData, pdwDataLen);
    case KP_PADDING:
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      return dword(key->padding);
    case KP_MODE:
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      return dword(key->mode);
    case KP_MODE_BITS:
      if (!key->IsBlockCipher()) return Fail(NTE_BAD_TYPE);
      return dword(key->modeBits);
    case KP_EFFECTIVE_KEYLEN:
      if (key->alg != CALG_RC2) return Fail(NTE_BAD_TYPE);
      return dword(key->effectiveBits);
    default: return Fail(NTE_BAD_TYPE);
  }
}

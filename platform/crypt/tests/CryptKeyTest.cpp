// Session keys, blobs and ciphers against fixed vectors. The fixed
// ciphertexts below were produced with openssl (legacy provider) as an
// independent judge: rc4-40 / rc4 with a 16-byte key for RC4, rc2-40-cbc
// with a zero IV for RC2 with a 5-byte key; the RSA fixture is an openssl
// 512-bit key written with "-outform MSBLOB". RC2 with a 40-bit key plus
// eleven bytes of zero salt and 40 effective bits (which openssl's command
// line cannot express) is judged by Crypto++'s own RC2 in CBC mode.

#include <gtest/gtest.h>

#include "platform/crypt/detail/CryptObjects.h"

#include <crypto++/filters.h>
#include <crypto++/md5.h>
#include <crypto++/modes.h>
#include <crypto++/rc2.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/tests/CryptFixtures.h"
#include "platform/crypt/tests/RunTool.h"
#include "platform/testing/TestEnv.h"

namespace {

using namespace crypttest;

Bytes SimpleBlobFromOpenssl() {
  Bytes blob = {SIMPLEBLOB, CUR_BLOB_VERSION, 0, 0, 0x02, 0x66, 0, 0, 0x00, 0xa4, 0, 0};
  Bytes enc = FromHex(kSessionKeyRsaHex);
  blob.insert(blob.end(), enc.rbegin(), enc.rend());  // CryptoAPI stores it little endian
  return blob;
}

Bytes PlainBlob(ALG_ID alg, const Bytes& key) {
  Bytes blob = {PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, 0};
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(alg >> (8 * i)));
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(key.size() >> (8 * i)));
  blob.insert(blob.end(), key.begin(), key.end());
  return blob;
}

// Independent RC2-CBC with PKCS #5 padding and a zero IV.
Bytes Rc2CbcReference(const Bytes& keyMaterial, int effectiveBits, const Bytes& plain) {
  CryptoPP::RC2::Encryption cipher(keyMaterial.data(), keyMaterial.size(), effectiveBits);
  BYTE iv[8] = {};
  CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(cipher, iv);
  std::string out;
  CryptoPP::StringSource(plain.data(), plain.size(), true,
                         new CryptoPP::StreamTransformationFilter(cbc, new CryptoPP::StringSink(out)));
  return Bytes(out.begin(), out.end());
}

class CryptKey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CryptAcquireContextW(&base_, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptAcquireContextW(&strong_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  }
  void TearDown() override {
    CryptReleaseContext(base_, 0);
    CryptReleaseContext(strong_, 0);
  }

  HCRYPTKEY Import(HCRYPTPROV prov, const Bytes& blob, HCRYPTKEY pub = 0, DWORD flags = 0) {
    HCRYPTKEY k = 0;
    EXPECT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), pub, flags, &k))
        << std::hex << GetLastError();
    return k;
  }
  Bytes Encrypt(HCRYPTKEY key, Bytes data, BOOL final = TRUE) {
    DWORD len = static_cast<DWORD>(data.size());
    data.resize(data.size() + 16);
    EXPECT_TRUE(CryptEncrypt(key, 0, final, 0, data.data(), &len, static_cast<DWORD>(data.size())))
        << std::hex << GetLastError();
    data.resize(len);
    return data;
  }
  Bytes DerivedKeyCipher(ALG_ID hashAlg, ALG_ID alg, DWORD flags, const std::string& password,
                         const std::string& plain) {
    HCRYPTHASH h = 0;
    EXPECT_TRUE(CryptCreateHash(base_, hashAlg, 0, 0, &h));
    EXPECT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>(password.data()), static_cast<DWORD>(password.size()), 0));
    HCRYPTKEY k = 0;
    EXPECT_TRUE(CryptDeriveKey(base_, alg, h, flags, &k)) << std::hex << GetLastError();
    Bytes out = Encrypt(k, Text(plain));
    CryptDestroyKey(k);
    CryptDestroyHash(h);
    return out;
  }

  HCRYPTPROV base_ = 0, strong_ = 0;
};

TEST_F(CryptKey, Rc4Rfc6229KeystreamWithoutSalt) {
  HCRYPTKEY k = Import(base_, PlainBlob(CALG_RC4, FromHex("0102030405")), 0, CRYPT_NO_SALT);
  EXPECT_EQ(Hex(Encrypt(k, Bytes(16, 0))), "b2396305f03dc027ccc3524a0a1118a8");
  CryptDestroyKey(k);
}

TEST_F(CryptKey, Rc2Rfc2268VectorsInEcbMode) {
  struct Case {
    const char* key;
    DWORD effective;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
      {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
      {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
      {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
      {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
      {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
  };
  for (const auto& c : cases) {
    HCRYPTKEY k = Import(strong_, PlainBlob(CALG_RC2, FromHex(c.key)), 0, CRYPT_NO_SALT);
    DWORD mode = CRYPT_MODE_ECB;
    ASSERT_TRUE(CryptSetKeyParam(k, KP_MODE, reinterpret_cast<BYTE*>(&mode), 0));
    ASSERT_TRUE(CryptSetKeyParam(k, KP_EFFECTIVE_KEYLEN, reinterpret_cast<const BYTE*>(&c.effective), 0));
    EXPECT_EQ(Hex(Encrypt(k, FromHex(c.plain), FALSE)), c.cipher) << c.key << "/" << c.effective;
    CryptDestroyKey(k);
  }
}

TEST_F(CryptKey, DerivedFortyBitKeysFromMd5) {
  // MD5("password") = 5f4dcc3b5aa765d61d8327deb882cf99: the key is its first
  // five bytes; by default eleven zero bytes of salt follow in the cipher key.
  const std::string plain = "Hello, sonvera!";
  EXPECT_EQ(Hex(DerivedKeyCipher(CALG_MD5, CALG_RC4, 0, "password", plain)), "fe3ba72041774e02f7ad4829b5c1f3");
  EXPECT_EQ(Hex(DerivedKeyCipher(CALG_MD5, CALG_RC4, CRYPT_NO_SALT, "password", plain)),
            "5711db33f23eb2ad3a113d3d942a0c");
  EXPECT_EQ(Hex(DerivedKeyCipher(CALG_MD5, CALG_RC2, CRYPT_NO_SALT, "password", plain)),
            "854689ed9262bd3f956f4cd0c5742853");
  Bytes salted = FromHex("5f4dcc3b5a0000000000000000000000");
  EXPECT_EQ(DerivedKeyCipher(CALG_MD5, CALG_RC2, 0, "password", plain), Rc2CbcReference(salted, 40, Text(plain)));
  // An explicit length in the upper word: 56 bits, no salt (only 40-bit keys get one).
  Bytes k56 = FromHex("5f4dcc3b5aa765");
  EXPECT_EQ(DerivedKeyCipher(CALG_MD5, CALG_RC2, 56u << 16, "password", plain), Rc2CbcReference(k56, 40, Text(plain)));
}

// A key longer than the hash value: no RSA_FULL key needs it, so the
// derivation is checked on its own against the documented steps by hand.
TEST(CryptDerivation, ExtensionBeyondTheHashLength) {
  Bytes value = FromHex("5f4dcc3b5aa765d61d8327deb882cf99");  // MD5("password")
  EXPECT_EQ(sonvera::crypt::detail::DeriveKeyMaterial(CALG_MD5, value, 5), value);
  BYTE ipad[64], opad[64];
  for (int i = 0; i < 64; ++i) {
    ipad[i] = static_cast<BYTE>(0x36 ^ (i < 16 ? value[static_cast<size_t>(i)] : 0));
    opad[i] = static_cast<BYTE>(0x5C ^ (i < 16 ? value[static_cast<size_t>(i)] : 0));
  }
  Bytes expected(32);
  CryptoPP::Weak::MD5().CalculateDigest(expected.data(), ipad, 64);
  CryptoPP::Weak::MD5().CalculateDigest(expected.data() + 16, opad, 64);
  Bytes got = sonvera::crypt::detail::DeriveKeyMaterial(CALG_MD5, value, 24);
  ASSERT_GE(got.size(), 24u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 24), Bytes(expected.begin(), expected.begin() + 24));
}

TEST_F(CryptKey, DerivedKeyParameters) {
  HCRYPTHASH h = 0;
  ASSERT_TRUE(CryptCreateHash(base_, CALG_SHA1, 0, 0, &h));
  ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("x"), 1, 0));
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptDeriveKey(base_, CALG_RC2, h, 0, &k));
  DWORD v = 0, size = sizeof v;
  ASSERT_TRUE(CryptGetKeyParam(k, KP_KEYLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 40u);
  ASSERT_TRUE(CryptGetKeyParam(k, KP_EFFECTIVE_KEYLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 40u);
  ASSERT_TRUE(CryptGetKeyParam(k, KP_BLOCKLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 64u);
  ASSERT_TRUE(CryptGetKeyParam(k, KP_MODE, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, CRYPT_MODE_CBC);
  ASSERT_TRUE(CryptGetKeyParam(k, KP_PADDING, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, PKCS5_PADDING);
  BYTE salt[16];
  size = sizeof salt;
  ASSERT_TRUE(CryptGetKeyParam(k, KP_SALT, salt, &size, 0));
  EXPECT_EQ(Hex(salt, size), "0000000000000000000000");
  BYTE iv[8];
  size = sizeof iv;
  ASSERT_TRUE(CryptGetKeyParam(k, KP_IV, iv, &size, 0));
  EXPECT_EQ(Hex(iv, size), "0000000000000000");
  // The Base provider refuses keys longer than 56 bits.
  HCRYPTHASH h2 = 0;
  ASSERT_TRUE(CryptCreateHash(base_, CALG_MD5, 0, 0, &h2));
  HCRYPTKEY k2 = 0;
  EXPECT_FALSE(CryptDeriveKey(base_, CALG_RC4, h2, 128u << 16, &k2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  // ... while the Strong provider takes 128.
  ASSERT_TRUE(CryptDeriveKey(strong_, CALG_RC4, h2, 128u << 16, &k2));
  // The derivation closed the hash.
  EXPECT_FALSE(CryptHashData(h, reinterpret_cast<const BYTE*>("x"), 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH_STATE));
  CryptDestroyKey(k);
  CryptDestroyKey(k2);
  CryptDestroyHash(h);
  CryptDestroyHash(h2);
}

TEST_F(CryptKey, SetIvAndSaltChangeTheCipher) {
  Bytes keyBytes = FromHex("1122334455");
  HCRYPTKEY k = Import(base_, PlainBlob(CALG_RC2, keyBytes));
  Bytes iv = FromHex("0102030405060708");
  ASSERT_TRUE(CryptSetKeyParam(k, KP_IV, iv.data(), 0));
  Bytes salt = FromHex("a1a2a3a4a5a6a7a8a9aaab");
  ASSERT_TRUE(CryptSetKeyParam(k, KP_SALT, salt.data(), 0));
  DWORD eff = 64;
  ASSERT_TRUE(CryptSetKeyParam(k, KP_EFFECTIVE_KEYLEN, reinterpret_cast<BYTE*>(&eff), 0));
  Bytes plain = Text("sixteen bytes!!!");
  Bytes got = Encrypt(k, plain);

  Bytes material = keyBytes;
  material.insert(material.end(), salt.begin(), salt.end());
  CryptoPP::RC2::Encryption cipher(material.data(), material.size(), 64);
  CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc(cipher, iv.data());
  std::string ref;
  CryptoPP::StringSource(plain.data(), plain.size(), true,
                         new CryptoPP::StreamTransformationFilter(cbc, new CryptoPP::StringSink(ref)));
  EXPECT_EQ(Hex(got), Hex(Text(ref)));
  // After the final block the chain starts again from the IV.
  EXPECT_EQ(Hex(Encrypt(k, plain)), Hex(got));
  CryptDestroyKey(k);
}

TEST_F(CryptKey, ChunkedEncryptionEqualsOneCall) {
  HCRYPTKEY k = Import(base_, PlainBlob(CALG_RC2, FromHex("1122334455")));
  Bytes plain = Text("0123456789abcdefghijklmnopqrstuvwxyz");
  Bytes whole = Encrypt(k, plain);
  Bytes first(plain.begin(), plain.begin() + 16), rest(plain.begin() + 16, plain.end());
  Bytes a = Encrypt(k, first, FALSE), b = Encrypt(k, rest, TRUE);
  a.insert(a.end(), b.begin(), b.end());
  EXPECT_EQ(Hex(a), Hex(whole));
  // A non-final chunk must be whole blocks.
  Bytes odd(5, 1);
  DWORD len = 5;
  EXPECT_FALSE(CryptEncrypt(k, 0, FALSE, 0, odd.data(), &len, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
  CryptDestroyKey(k);
}

TEST_F(CryptKey, DecryptChecksThePadding) {
  HCRYPTKEY k = Import(base_, PlainBlob(CALG_RC2, FromHex("1122334455")));
  struct Case {
    const char* lastBlock;
    bool valid;
    DWORD plainLength;
  } cases[] = {
      {"0808080808080808", true, 0},  {"4142434445464701", true, 7}, {"4142434445030303", true, 5},
      {"4142434445464700", false, 0}, {"4142434445464709", false, 0}, {"4142434445020303", false, 0}, {"4142434445464708", false, 0},
  };
  for (const auto& c : cases) {
    // A key's chaining state is shared by both directions, so the block is
    // enciphered (whole, no padding added) with a key of its own.
    HCRYPTKEY enc = Import(base_, PlainBlob(CALG_RC2, FromHex("1122334455")));
    Bytes block = Encrypt(enc, FromHex(c.lastBlock), FALSE);
    CryptDestroyKey(enc);
    DWORD len = static_cast<DWORD>(block.size());
    BOOL ok = CryptDecrypt(k, 0, TRUE, 0, block.data(), &len);
    EXPECT_EQ(ok != FALSE, c.valid) << c.lastBlock;
    if (c.valid) EXPECT_EQ(len, c.plainLength) << c.lastBlock;
    else EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA)) << c.lastBlock;
  }
  Bytes odd(12, 0);
  DWORD len = 12;
  EXPECT_FALSE(CryptDecrypt(k, 0, TRUE, 0, odd.data(), &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
  CryptDestroyKey(k);
}

TEST_F(CryptKey, EncryptSizeProtocol) {
  HCRYPTKEY k = Import(base_, PlainBlob(CALG_RC2, FromHex("1122334455")));
  // Null buffer: the needed size.
  DWORD len = 13;
  ASSERT_TRUE(CryptEncrypt(k, 0, TRUE, 0, nullptr, &len, 0));
  EXPECT_EQ(len, 16u);
  len = 16;
  ASSERT_TRUE(CryptEncrypt(k, 0, TRUE, 0, nullptr, &len, 0));
  EXPECT_EQ(len, 24u);  // a full block of padding
  // Three bytes in a buffer of twice their length: the padded block does
  // not fit, ERROR_MORE_DATA with the needed size, data untouched.
  BYTE buf[6] = {1, 2, 3, 0, 0, 0};
  len = 3;
  EXPECT_FALSE(CryptEncrypt(k, 0, TRUE, 0, buf, &len, sizeof buf));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(buf[0], 1);
  CryptDestroyKey(k);
}

TEST_F(CryptKey, OpensslSimpleBlobImportsUnderItsKeyPair) {
  Bytes priv = FromHex(kPrivateBlobHex);
  ASSERT_EQ(priv.size(), 308u);
  HCRYPTKEY pair = Import(base_, priv, 0, CRYPT_EXPORTABLE);
  Bytes simple = SimpleBlobFromOpenssl();
  ASSERT_EQ(simple.size(), 76u);
  const Bytes plain = Text("Hello, sonvera!");

  // Without salt the key is the bare 40-bit RC2 key: openssl's rc2-40-cbc.
  HCRYPTKEY bare = Import(base_, simple, pair, CRYPT_NO_SALT);
  EXPECT_EQ(Hex(Encrypt(bare, plain)), "7351cc49845e18c92e1847fa4c65d0ad");
  // By default: eleven zero bytes of salt, 40 effective bits.
  HCRYPTKEY salted = Import(base_, simple, pair);
  Bytes material = FromHex("1122334455");
  material.resize(16, 0);
  Bytes cipher = Encrypt(salted, plain);
  EXPECT_EQ(cipher, Rc2CbcReference(material, 40, plain));
  DWORD len = static_cast<DWORD>(cipher.size());
  ASSERT_TRUE(CryptDecrypt(salted, 0, TRUE, 0, cipher.data(), &len));
  EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + len), plain);

  // A SIMPLEBLOB under the wrong exchange algorithm, or cut short, is refused.
  Bytes wrong = simple;
  wrong[9] = 0x24;  // CALG_RSA_SIGN
  HCRYPTKEY k = 0;
  EXPECT_FALSE(CryptImportKey(base_, wrong.data(), static_cast<DWORD>(wrong.size()), pair, 0, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_ALGID));
  EXPECT_FALSE(CryptImportKey(base_, simple.data(), 40, pair, 0, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
  Bytes damaged = simple;
  damaged[20] ^= 0x40;
  EXPECT_FALSE(CryptImportKey(base_, damaged.data(), static_cast<DWORD>(damaged.size()), pair, 0, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));

  CryptDestroyKey(bare);
  CryptDestroyKey(salted);
  CryptDestroyKey(pair);
}

TEST_F(CryptKey, RsaBlobsRoundTripByteExact) {
  Bytes priv = FromHex(kPrivateBlobHex);
  HCRYPTKEY pair = Import(base_, priv, 0, CRYPT_EXPORTABLE);
  DWORD len = 0;
  ASSERT_TRUE(CryptExportKey(pair, 0, PRIVATEKEYBLOB, 0, nullptr, &len));
  Bytes out(len);
  ASSERT_TRUE(CryptExportKey(pair, 0, PRIVATEKEYBLOB, 0, out.data(), &len));
  EXPECT_EQ(Hex(out), kPrivateBlobHex);
  len = 0;
  ASSERT_TRUE(CryptExportKey(pair, 0, PUBLICKEYBLOB, 0, nullptr, &len));
  out.resize(len);
  ASSERT_TRUE(CryptExportKey(pair, 0, PUBLICKEYBLOB, 0, out.data(), &len));
  EXPECT_EQ(Hex(out), kPublicBlobHex);

  // Imported without CRYPT_EXPORTABLE, the private half stays inside.
  HCRYPTKEY locked = Import(base_, priv);
  len = 0;
  EXPECT_FALSE(CryptExportKey(locked, 0, PRIVATEKEYBLOB, 0, nullptr, &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY_STATE));
  // A pair whose primes do not give the modulus is refused.
  Bytes bad = priv;
  bad[20 + 64 + 3] ^= 1;
  HCRYPTKEY k = 0;
  EXPECT_FALSE(CryptImportKey(base_, bad.data(), static_cast<DWORD>(bad.size()), 0, 0, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_DATA));
  CryptDestroyKey(locked);
  CryptDestroyKey(pair);
}

TEST_F(CryptKey, ExportedSimpleBlobDecryptsWithOpenssl) {
  HCRYPTKEY pair = Import(base_, FromHex(kPrivateBlobHex));
  HCRYPTKEY session = Import(base_, PlainBlob(CALG_RC2, FromHex("a0b1c2d3e4f5a6")), 0, CRYPT_EXPORTABLE);
  DWORD len = 0;
  ASSERT_TRUE(CryptExportKey(session, pair, SIMPLEBLOB, 0, nullptr, &len));
  EXPECT_EQ(len, 76u);
  Bytes blob(len);
  ASSERT_TRUE(CryptExportKey(session, pair, SIMPLEBLOB, 0, blob.data(), &len));
  EXPECT_EQ(Hex(Bytes(blob.begin(), blob.begin() + 12)), "0102000002660000" "00a40000");
  // Our own import gives the same key back.
  HCRYPTKEY back = Import(base_, blob, pair);
  Bytes plain = Text("round trip");
  EXPECT_EQ(Encrypt(back, plain), Encrypt(session, plain));

  // openssl reads the enciphered key once it is put back in big-endian order.
  std::string dir = sonvera::testing::TestRoot();
  std::ofstream(dir + "/k.pem") << kPrivatePem;
  Bytes big(blob.rbegin(), blob.rbegin() + 64);
  std::ofstream(dir + "/sk.bin", std::ios::binary).write(reinterpret_cast<const char*>(big.data()), 64);
  std::string out;
  if (!crypttest::RunTool({"openssl", "pkeyutl", "-decrypt", "-inkey", dir + "/k.pem", "-in", dir + "/sk.bin"}, out))
    GTEST_SKIP() << "openssl not available";
  EXPECT_EQ(Hex(Text(out)), "a0b1c2d3e4f5a6");
  CryptDestroyKey(back);
  CryptDestroyKey(session);
  CryptDestroyKey(pair);
}

TEST_F(CryptKey, GeneratedKeysAndPermissions) {
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptGenKey(base_, CALG_RC4, 0, &k));
  DWORD v = 0, size = sizeof v;
  ASSERT_TRUE(CryptGetKeyParam(k, KP_KEYLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 40u);
  size = 0;
  EXPECT_FALSE(CryptExportKey(k, 0, PLAINTEXTKEYBLOB, 0, nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY_STATE));
  HCRYPTKEY e = 0;
  ASSERT_TRUE(CryptGenKey(base_, CALG_RC2, CRYPT_EXPORTABLE | (48u << 16), &e));
  size = 0;
  ASSERT_TRUE(CryptExportKey(e, 0, PLAINTEXTKEYBLOB, 0, nullptr, &size));
  EXPECT_EQ(size, 12u + 6u);
  HCRYPTKEY rsa = 0;
  ASSERT_TRUE(CryptGenKey(base_, AT_KEYEXCHANGE, CRYPT_EXPORTABLE, &rsa));
  size = sizeof v;
  ASSERT_TRUE(CryptGetKeyParam(rsa, KP_KEYLEN, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 512u);  // the Base provider's default
  // RSA key exchange through CryptEncrypt/CryptDecrypt.
  Bytes data(64, 0);
  const char secret[] = "secret";
  std::copy(secret, secret + 6, data.begin());
  DWORD len = 6;
  ASSERT_TRUE(CryptEncrypt(rsa, 0, TRUE, 0, data.data(), &len, 64));
  EXPECT_EQ(len, 64u);
  ASSERT_TRUE(CryptDecrypt(rsa, 0, TRUE, 0, data.data(), &len));
  EXPECT_EQ(std::string(data.begin(), data.begin() + len), "secret");
  EXPECT_FALSE(CryptGenKey(base_, CALG_RC2, 64u << 16, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  CryptDestroyKey(k);
  CryptDestroyKey(e);
  CryptDestroyKey(rsa);
  EXPECT_FALSE(CryptDestroyKey(rsa));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY));
}

}  // namespace

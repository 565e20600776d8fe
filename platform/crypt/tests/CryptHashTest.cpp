#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/tests/RunTool.h"
#include "platform/testing/TestEnv.h"

namespace {

std::string Hex(const std::vector<BYTE>& v) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (BYTE b : v) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

class CryptHash : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CryptAcquireContextW(&prov_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  }
  void TearDown() override { CryptReleaseContext(prov_, 0); }

  std::string Digest(ALG_ID alg, const std::string& data) {
    HCRYPTHASH h = 0;
    EXPECT_TRUE(CryptCreateHash(prov_, alg, 0, 0, &h));
    EXPECT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0));
    DWORD size = 0;
    EXPECT_TRUE(CryptGetHashParam(h, HP_HASHVAL, nullptr, &size, 0));
    std::vector<BYTE> v(size);
    EXPECT_TRUE(CryptGetHashParam(h, HP_HASHVAL, v.data(), &size, 0));
    CryptDestroyHash(h);
    return Hex(v);
  }

  HCRYPTPROV prov_ = 0;
};

TEST_F(CryptHash, KnownDigests) {
  struct Case {
    ALG_ID alg;
    const char* data;
    const char* digest;
  } cases[] = {
      // RFC 1321 / RFC 1320 / RFC 1319 / FIPS 180 test suites
      {CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {CALG_MD5, "password", "5f4dcc3b5aa765d61d8327deb882cf99"},
      {CALG_MD4, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {CALG_MD2, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {CALG_SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Digest(c.alg, c.data), c.digest) << c.data;
}

TEST_F(CryptHash, Sha1OfFileMatchesSha1sumWhenFedInBlocks) {
  // The duplicate finder feeds a file in large blocks; the digest must be
  // that of the whole content, as sha1sum gives it.
  std::string path = sonvera::testing::TestRoot() + "/sha1-input.bin";
  std::string content;
  for (int i = 0; i < 300000; ++i) content += static_cast<char>((i * 131) ^ (i >> 7));
  std::ofstream(path, std::ios::binary) << content;

  HCRYPTHASH h = 0;
  ASSERT_TRUE(CryptCreateHash(prov_, CALG_SHA1, 0, 0, &h));
  for (size_t off = 0; off < content.size(); off += 65536) {
    size_t n = std::min<size_t>(65536, content.size() - off);
    ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>(content.data() + off), static_cast<DWORD>(n), 0));
  }
  std::vector<BYTE> v(20);
  DWORD size = 20;
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, v.data(), &size, 0));
  CryptDestroyHash(h);

  std::string line;
  if (!crypttest::RunTool({"sha1sum", path}, line) || line.size() < 40) GTEST_SKIP() << "sha1sum not available";
  EXPECT_EQ(Hex(v), line.substr(0, 40));
}

TEST_F(CryptHash, ParametersAndSizeProtocol) {
  HCRYPTHASH h = 0;
  ASSERT_TRUE(CryptCreateHash(prov_, CALG_SHA1, 0, 0, &h));
  DWORD v = 0, size = sizeof v;
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHSIZE, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, 20u);
  ASSERT_TRUE(CryptGetHashParam(h, HP_ALGID, reinterpret_cast<BYTE*>(&v), &size, 0));
  EXPECT_EQ(v, CALG_SHA1);

  // A short buffer reports ERROR_MORE_DATA and the needed size, and the
  // hash stays open for more data.
  BYTE small[4];
  size = sizeof small;
  EXPECT_FALSE(CryptGetHashParam(h, HP_HASHVAL, small, &size, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 20u);
  EXPECT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("abc"), 3, 0));

  std::vector<BYTE> out(20);
  size = 20;
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, out.data(), &size, 0));
  EXPECT_EQ(Hex(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Closed once the value was taken; the value can be read again.
  EXPECT_FALSE(CryptHashData(h, reinterpret_cast<const BYTE*>("x"), 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH_STATE));
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, out.data(), &size, 0));
  EXPECT_EQ(Hex(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_TRUE(CryptDestroyHash(h));
  EXPECT_FALSE(CryptDestroyHash(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH));
}

TEST_F(CryptHash, DuplicateContinuesIndependently) {
  HCRYPTHASH a = 0, b = 0;
  ASSERT_TRUE(CryptCreateHash(prov_, CALG_MD5, 0, 0, &a));
  ASSERT_TRUE(CryptHashData(a, reinterpret_cast<const BYTE*>("pass"), 4, 0));
  ASSERT_TRUE(CryptDuplicateHash(a, nullptr, 0, &b));
  ASSERT_TRUE(CryptHashData(a, reinterpret_cast<const BYTE*>("word"), 4, 0));
  ASSERT_TRUE(CryptHashData(b, reinterpret_cast<const BYTE*>("port"), 4, 0));
  std::vector<BYTE> va(16), vb(16);
  DWORD size = 16;
  ASSERT_TRUE(CryptGetHashParam(a, HP_HASHVAL, va.data(), &size, 0));
  ASSERT_TRUE(CryptGetHashParam(b, HP_HASHVAL, vb.data(), &size, 0));
  EXPECT_EQ(Hex(va), "5f4dcc3b5aa765d61d8327deb882cf99");
  EXPECT_EQ(Hex(vb), Digest(CALG_MD5, "passport"));
  CryptDestroyHash(a);
  CryptDestroyHash(b);
}

TEST_F(CryptHash, Errors) {
  HCRYPTHASH h = 0;
  EXPECT_FALSE(CryptCreateHash(prov_, CALG_RC2, 0, 0, &h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_ALGID));
  EXPECT_FALSE(CryptCreateHash(prov_, CALG_SHA_256, 0, 0, &h));  // not in the RSA_FULL providers
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_ALGID));
  EXPECT_FALSE(CryptCreateHash(0xDEAD, CALG_MD5, 0, 0, &h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_UID));
  EXPECT_FALSE(CryptCreateHash(prov_, CALG_MD5, 0, 1, &h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  EXPECT_FALSE(CryptHashData(0xDEAD, reinterpret_cast<const BYTE*>("x"), 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH));
}

}  // namespace

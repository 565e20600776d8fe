#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <cwctype>
#include <string>
#include <vector>

#include "platform/crypt/WinCrypt.h"
#include "platform/crypt/tests/CryptFixtures.h"
#include "platform/win32/base/HostDirs.h"

using namespace crypttest;

namespace {

std::wstring UniqueName(const wchar_t* stem) { return std::wstring(stem) + L"-" + std::to_wstring(getpid()); }

TEST(CryptContext, ContainerLifecycle) {
  std::wstring name = UniqueName(L"Lifecycle Container");
  HCRYPTPROV p = 0;
  EXPECT_FALSE(CryptAcquireContextW(&p, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));
  ASSERT_TRUE(CryptAcquireContextW(&p, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  HCRYPTPROV again = 0;
  EXPECT_FALSE(CryptAcquireContextW(&again, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_EXISTS));

  // The container's file is private to its owner.
  std::string dir = sonvera::win32::HostConfigDir() + "/crypto/keys";
  struct stat st{};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  HCRYPTKEY k = 0;
  EXPECT_FALSE(CryptGetUserKey(p, AT_KEYEXCHANGE, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_NO_KEY));
  Bytes priv = FromHex(kPrivateBlobHex);
  ASSERT_TRUE(CryptImportKey(p, priv.data(), static_cast<DWORD>(priv.size()), 0, 0, &k));
  CryptDestroyKey(k);
  ASSERT_TRUE(CryptReleaseContext(p, 0));

  // Another context on the same container (names ignore case) finds the pair.
  std::wstring upper = name;
  for (auto& c : upper) c = static_cast<wchar_t>(towupper(c));
  ASSERT_TRUE(CryptAcquireContextW(&p, upper.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, 0));
  ASSERT_TRUE(CryptGetUserKey(p, AT_KEYEXCHANGE, &k));
  DWORD len = 0;
  ASSERT_TRUE(CryptExportKey(k, 0, PUBLICKEYBLOB, 0, nullptr, &len));
  Bytes pub(len);
  ASSERT_TRUE(CryptExportKey(k, 0, PUBLICKEYBLOB, 0, pub.data(), &len));
  EXPECT_EQ(Hex(pub), kPublicBlobHex);
  EXPECT_FALSE(CryptGetUserKey(p, AT_SIGNATURE, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_NO_KEY));

  char text[256];
  len = sizeof text;
  ASSERT_TRUE(CryptGetProvParam(p, PP_CONTAINER, reinterpret_cast<BYTE*>(text), &len, 0));
  EXPECT_EQ(std::string(text), "LIFECYCLE CONTAINER-" + std::to_string(getpid()));
  len = sizeof text;
  ASSERT_TRUE(CryptGetProvParam(p, PP_NAME, reinterpret_cast<BYTE*>(text), &len, 0));
  EXPECT_STREQ(text, "Microsoft Base Cryptographic Provider v1.0");
  CryptReleaseContext(p, 0);

  HCRYPTPROV gone = 1;
  ASSERT_TRUE(CryptAcquireContextW(&gone, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
  EXPECT_FALSE(CryptAcquireContextW(&p, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));
  EXPECT_FALSE(CryptAcquireContextW(&gone, name.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEYSET));
}

TEST(CryptContext, ContainerFileIsOwnerOnly) {
  std::wstring name = UniqueName(L"perm/..\\odd name");
  HCRYPTPROV p = 0;
  ASSERT_TRUE(CryptAcquireContextW(&p, name.c_str(), nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptGenKey(p, AT_SIGNATURE, 0, &k));
  std::string dir = sonvera::win32::HostConfigDir() + "/crypto/keys";
  int found = 0;
  for (const char* probe : {"perm%2F..%5Codd%20name-"}) {
    std::string file = dir + "/" + probe + std::to_string(getpid()) + ".key";
    struct stat st{};
    if (stat(file.c_str(), &st) == 0) {
      ++found;
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
  }
  EXPECT_EQ(found, 1) << "the container name maps to one file inside the key folder";
  CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
  HCRYPTPROV gone = 0;
  EXPECT_TRUE(CryptAcquireContextW(&gone, name.c_str(), nullptr, PROV_RSA_FULL, CRYPT_DELETEKEYSET));
}

TEST(CryptContext, VerifyContextAndBadArguments) {
  HCRYPTPROV p = 0;
  EXPECT_FALSE(CryptAcquireContextW(&p, L"x", nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_FLAGS));
  EXPECT_FALSE(CryptAcquireContextW(&p, nullptr, L"No Such Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_KEYSET_NOT_DEF));
  EXPECT_FALSE(CryptAcquireContextW(&p, nullptr, nullptr, 24, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_PROV_TYPE_NOT_DEF));
  EXPECT_FALSE(CryptAcquireContextW(nullptr, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  ASSERT_TRUE(CryptAcquireContextW(&p, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  HCRYPTKEY k = 0;
  EXPECT_FALSE(CryptGetUserKey(p, AT_KEYEXCHANGE, &k));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_NO_KEY));
  char text[64];
  DWORD len = sizeof text;
  EXPECT_FALSE(CryptGetProvParam(p, PP_CONTAINER, reinterpret_cast<BYTE*>(text), &len, 0));

  // Reference counting: two releases after one AddRef.
  ASSERT_TRUE(CryptContextAddRef(p, nullptr, 0));
  EXPECT_TRUE(CryptReleaseContext(p, 0));
  EXPECT_TRUE(CryptReleaseContext(p, 0));
  EXPECT_FALSE(CryptReleaseContext(p, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_UID));
}

TEST(CryptContext, GenRandomFillsFromTheSystem) {
  HCRYPTPROV p = 0;
  ASSERT_TRUE(CryptAcquireContextW(&p, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  Bytes a(64, 0), b(64, 0);
  ASSERT_TRUE(CryptGenRandom(p, 64, a.data()));
  ASSERT_TRUE(CryptGenRandom(p, 64, b.data()));
  EXPECT_NE(a, b);
  EXPECT_NE(a, Bytes(64, 0));
  EXPECT_FALSE(CryptGenRandom(0, 4, a.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_UID));
  CryptReleaseContext(p, 0);
}

// The data-file cipher's whole path: a key set of a PRIVATEKEYBLOB (length
// prefixed) and a SIMPLEBLOB, imported into the default container as the
// program does (existing key set, else a new one), then a document
// enciphered in a buffer of twice its length and deciphered again.
TEST(CryptContext, KeySetDocumentRoundTrip) {
  Bytes priv = FromHex(kPrivateBlobHex);
  Bytes keySet = {0x34, 0x01, 0, 0};  // 308
  keySet.insert(keySet.end(), priv.begin(), priv.end());
  Bytes simple = {SIMPLEBLOB, CUR_BLOB_VERSION, 0, 0, 0x02, 0x66, 0, 0, 0x00, 0xa4, 0, 0};
  Bytes enc = FromHex(kSessionKeyRsaHex);
  simple.insert(simple.end(), enc.rbegin(), enc.rend());
  keySet.insert(keySet.end(), simple.begin(), simple.end());
  ASSERT_EQ(keySet.size(), 388u);

  HCRYPTPROV p = 0;
  if (!CryptAcquireContextW(&p, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, 0)) {
    ASSERT_TRUE(CryptAcquireContextW(&p, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  }
  HCRYPTKEY pair = 0, session = 0;
  ASSERT_TRUE(CryptImportKey(p, keySet.data() + 4, 308, 0, CRYPT_EXPORTABLE, &pair));
  ASSERT_TRUE(CryptImportKey(p, keySet.data() + 312, 76, pair, CRYPT_EXPORTABLE, &session));

  std::string xml = "<document><station name=\"Radio\"/></document>";
  Bytes data(xml.begin(), xml.end());
  data.push_back(0);
  DWORD n = static_cast<DWORD>(data.size());
  data.resize(2 * n);
  DWORD len = n;
  ASSERT_TRUE(CryptEncrypt(session, 0, TRUE, 0, data.data(), &len, 2 * n));
  EXPECT_EQ(len, (n / 8 + 1) * 8);
  data.resize(len);

  // A fresh engine (new context and import) reads it back.
  HCRYPTPROV p2 = 0;
  ASSERT_TRUE(CryptAcquireContextW(&p2, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, 0));
  HCRYPTKEY pair2 = 0, session2 = 0;
  ASSERT_TRUE(CryptImportKey(p2, keySet.data() + 4, 308, 0, CRYPT_EXPORTABLE, &pair2));
  ASSERT_TRUE(CryptImportKey(p2, keySet.data() + 312, 76, pair2, CRYPT_EXPORTABLE, &session2));
  DWORD plain = len;
  data.resize(2 * len);
  ASSERT_TRUE(CryptDecrypt(session2, 0, TRUE, 0, data.data(), &plain));
  EXPECT_EQ(plain, n);
  EXPECT_EQ(std::string(data.begin(), data.begin() + n - 1), xml);

  for (HCRYPTKEY k : {pair, session, pair2, session2}) CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
  CryptReleaseContext(p2, 0);
}

// Child mode: make a container in the parent's configuration folder and
// import the fixture's key pair into it.
TEST(CryptContextChild, MakeContainer) {
  const char* config = std::getenv("SONVERA_CRYPT_CHILD_CONFIG");
  const char* name = std::getenv("SONVERA_CRYPT_CHILD_CONTAINER");
  if (!config || !name) GTEST_SKIP() << "runs only as the child of CryptContext.ContainerMadeByAnotherProcess";
  setenv("XDG_CONFIG_HOME", config, 1);
  std::wstring wide(name, name + strlen(name));
  HCRYPTPROV p = 0;
  ASSERT_TRUE(CryptAcquireContextW(&p, wide.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_NEWKEYSET));
  Bytes priv = FromHex(kPrivateBlobHex);
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptImportKey(p, priv.data(), static_cast<DWORD>(priv.size()), 0, 0, &k));
  CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
}

TEST(CryptContext, ContainerMadeByAnotherProcess) {
  std::string name = "child-container-" + std::to_string(getpid());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("SONVERA_CRYPT_CHILD_CONFIG", std::getenv("XDG_CONFIG_HOME"), 1);
    setenv("SONVERA_CRYPT_CHILD_CONTAINER", name.c_str(), 1);
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=CryptContextChild.MakeContainer", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::wstring wide(name.begin(), name.end());
  HCRYPTPROV p = 0;
  ASSERT_TRUE(CryptAcquireContextW(&p, wide.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL, 0));
  HCRYPTKEY k = 0;
  ASSERT_TRUE(CryptGetUserKey(p, AT_KEYEXCHANGE, &k));
  DWORD len = 0;
  ASSERT_TRUE(CryptExportKey(k, 0, PUBLICKEYBLOB, 0, nullptr, &len));
  Bytes pub(len);
  ASSERT_TRUE(CryptExportKey(k, 0, PUBLICKEYBLOB, 0, pub.data(), &len));
  EXPECT_EQ(Hex(pub), kPublicBlobHex);
  // Imported without CRYPT_EXPORTABLE in the child: still not exportable here.
  len = 0;
  EXPECT_FALSE(CryptExportKey(k, 0, PRIVATEKEYBLOB, 0, nullptr, &len));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY_STATE));
  CryptDestroyKey(k);
  CryptReleaseContext(p, 0);
}

// Digests and ciphers of several threads at once, each with its own
// handles, as worker threads use them.
TEST(CryptContext, ThreadsWithTheirOwnHandles) {
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &ok] {
      HCRYPTPROV p = 0;
      if (!CryptAcquireContextW(&p, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return;
      int good = 0;
      for (int i = 0; i < 200; ++i) {
        HCRYPTHASH h = 0;
        HCRYPTKEY k = 0;
        CryptCreateHash(p, CALG_MD5, 0, 0, &h);
        CryptHashData(h, reinterpret_cast<const BYTE*>("password"), 8, 0);
        CryptDeriveKey(p, CALG_RC4, h, 0, &k);
        BYTE data[15];
        memcpy(data, "Hello, sonvera!", 15);
        DWORD len = 15;
        if (CryptEncrypt(k, 0, TRUE, 0, data, &len, 15) && Hex(data, 15) == "fe3ba72041774e02f7ad4829b5c1f3") ++good;
        CryptDestroyKey(k);
        CryptDestroyHash(h);
      }
      CryptReleaseContext(p, 0);
      ok[static_cast<size_t>(t)] = good;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 200);
}

}  // namespace

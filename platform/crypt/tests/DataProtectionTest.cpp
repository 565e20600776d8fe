/*
 * Seals texts with CryptProtectData and opens them again, and requires wrong entropy, damaged
 * bytes, foreign data and unsupported arguments to be refused. Two helpers wrap the calls and hand
 * back copies, so the tests never free a blob themselves. The last case runs this same binary
 * again as a child process, which seals a text under the parent's configuration folder and passes
 * the blob back through a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/crypt/DpApi.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/testing/TestEnv.h"

namespace {

using Bytes = std::vector<BYTE>;

// A failed call is recorded by EXPECT_TRUE but does not stop the test. Null entropy passes no
// entropy blob at all, not an empty one.
Bytes Protect(const std::string& text, const wchar_t* descr = nullptr, const char* entropy = nullptr,
              DWORD flags = CRYPTPROTECT_UI_FORBIDDEN) {
  DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  DATA_BLOB ent{entropy ? static_cast<DWORD>(strlen(entropy)) : 0, reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
  DATA_BLOB out{};
  EXPECT_TRUE(CryptProtectData(&in, descr, entropy ? &ent : nullptr, nullptr, nullptr, flags, &out));
  // The API allocates the output and leaves freeing it to the caller, so the bytes are copied
  // before LocalFree.
  Bytes blob(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return blob;
}

// On refusal this returns at once and leaves text and descr as they were, so a test can read
// GetLastError straight after. The blob is taken by value because DATA_BLOB wants a mutable
// pointer.
bool Unprotect(Bytes blob, std::string& text, std::wstring* descr = nullptr, const char* entropy = nullptr) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB ent{entropy ? static_cast<DWORD>(strlen(entropy)) : 0, reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
  DATA_BLOB out{};
  LPWSTR d = nullptr;
  // The description is asked for only when the caller wants it, so d has to be freed only in that
  // branch.
  if (!CryptUnprotectData(&in, descr ? &d : nullptr, entropy ? &ent : nullptr, nullptr, nullptr,
                          CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  text.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  if (descr) {
    *descr = d;
    LocalFree(d);
  }
  return true;
}

TEST(CryptDataProtection, RoundTripWithDescription) {
  // The album login entry: length-prefixed UTF-16LE login and password.
  std::string entry = std::string("\x08u\0s\0e\0r\0\x04p\0w\0", 14);
  // The entry holds 1 + 8 + 1 + 4 = 14 bytes with zeros among them; without the explicit length
  // the string would end at the first zero.
  Bytes blob = Protect(entry, L"Zugangsdaten");
  EXPECT_EQ(blob.end(), std::search(blob.begin(), blob.end(), entry.begin(), entry.end()));  // not in the clear
  std::string back;
  std::wstring descr;
  ASSERT_TRUE(Unprotect(blob, back, &descr));
  EXPECT_EQ(back, entry);
  EXPECT_EQ(descr, L"Zugangsdaten");
  // Each sealing is fresh.
  EXPECT_NE(Protect(entry), Protect(entry));
  // Empty data works too.
  ASSERT_TRUE(Unprotect(Protect(""), back));
  EXPECT_EQ(back, "");
}

TEST(CryptDataProtection, EntropyMustMatch) {
  Bytes blob = Protect("secret", nullptr, "salt");
  std::string back;
  EXPECT_FALSE(Unprotect(blob, back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_KEY_STATE));
  // Wrong entropy must fail just as missing entropy does; here only the refusal is checked, not
  // the error code.
  EXPECT_FALSE(Unprotect(blob, back, nullptr, "pepper"));
  ASSERT_TRUE(Unprotect(blob, back, nullptr, "salt"));
  EXPECT_EQ(back, "secret");
}

TEST(CryptDataProtection, DamagedAndForeignBlobsAreRefused) {
  Bytes blob = Protect("secret", L"d");
  std::string back;
  for (size_t i : {size_t{4}, size_t{12}, blob.size() / 2, blob.size() - 1}) {
    // Each round starts from an intact copy, so exactly one flipped bit is under test.
    Bytes damaged = blob;
    damaged[i] ^= 0x01;
    EXPECT_FALSE(Unprotect(damaged, back)) << i;
  }
  // An entry of the older scrambled form is not a protected blob.
  Bytes old = {0x04, 'a', 'b', 'c', 'd', 0x02, 'x', 'y'};
  EXPECT_FALSE(Unprotect(old, back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  Bytes cut(blob.begin(), blob.begin() + 20);
  EXPECT_FALSE(Unprotect(cut, back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

  DATA_BLOB in{6, reinterpret_cast<BYTE*>(const_cast<char*>("secret"))}, out{};
  CRYPTPROTECT_PROMPTSTRUCT prompt{sizeof prompt, CRYPTPROTECT_PROMPT_ON_PROTECT, nullptr, L"?"};
  // Flags are 0 here, so the refusal is tested for a prompt structure without
  // CRYPTPROTECT_UI_FORBIDDEN.
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, &prompt, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(CryptDataProtection, UserKeyIsOwnerOnlyAndScopesDiffer) {
  // The sealing must come first, since the key file is looked for right after it; the blob itself
  // is not needed.
  Protect("x");
  struct stat st{};
  ASSERT_EQ(stat((sonvera::win32::HostConfigDir() + "/crypto/protect.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Bytes machine = Protect("m", nullptr, nullptr, CRYPTPROTECT_LOCAL_MACHINE);
  std::string back;
  // Unprotect passes no machine flag, yet a machine-scope blob must open.
  ASSERT_TRUE(Unprotect(machine, back));
  EXPECT_EQ(back, "m");
  ASSERT_EQ(stat((sonvera::win32::HostAllUsersDir() + "/crypto/protect.key").c_str(), &st), 0);
}

// Child mode: seal a text with the parent's configuration folder and write
// the blob where the parent said.
TEST(CryptDataProtectionChild, Protect) {
  const char* config = std::getenv("SONVERA_CRYPT_CHILD_CONFIG");
  const char* out = std::getenv("SONVERA_CRYPT_CHILD_OUT");
  if (!config || !out) GTEST_SKIP() << "runs only as the child of CryptDataProtection.OtherProcessOfTheUserOpensIt";
  // This has to happen before Protect, so that the key is looked up under the parent's folder.
  setenv("XDG_CONFIG_HOME", config, 1);
  Bytes blob = Protect("from the child");
  std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()), static_cast<long>(blob.size()));
}

TEST(CryptDataProtection, OtherProcessOfTheUserOpensIt) {
  std::string outFile = sonvera::testing::TestRoot() + "/child-blob.bin";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("SONVERA_CRYPT_CHILD_CONFIG", std::getenv("XDG_CONFIG_HOME"), 1);
    setenv("SONVERA_CRYPT_CHILD_OUT", outFile.c_str(), 1);
    // The environment set above survives the exec, while memory does not, so the child cannot use
    // a key the parent holds in memory.
    execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=CryptDataProtectionChild.Protect", nullptr);
    // Reached only if execl fails; 127 then trips the parent's exit status check, and _exit skips
    // the exit handlers inherited from the parent.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(outFile, std::ios::binary);
  Bytes blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A skipped child also exits with 0, so an empty or absent file is what shows that it sealed
  // nothing.
  ASSERT_FALSE(blob.empty());
  std::string back;
  ASSERT_TRUE(Unprotect(blob, back));
  EXPECT_EQ(back, "from the child");
}

}  // namespace

// Cross-process behaviour: each test re-executes this program as a child
// running one of the RegistryChild tests, which do nothing unless the
// parent selected them with SONVERA_REGISTRY_CHILD.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/HostDirs.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/registry/detail/Hive.h"

// POSIX leaves this declaration to the program; SpawnChild copies the list.
extern char** environ;

namespace {

// Each parent test has a key of its own, handed to its children.
std::wstring TestKey() {
  // In a child the variable holds the name of the parent's test. Without it a child would use its
  // own test name, such as ReadThenWrite, and miss the parent's key. Widening char by char is
  // enough because test names are ASCII.
  const char* k = std::getenv("SONVERA_REGISTRY_KEY");
  std::string name = k ? k : ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return L"Software\\SonveraProcessTest\\" + std::wstring(name.begin(), name.end());
}

// Names with the hive format's own punctuation, a line break, characters beyond ASCII, and the
// empty name of the default value. The parent stores "odd:" plus the name under each, so a mix-up
// of names shows in the data the child reads.
const wchar_t* const kOddNames[] = {L"a=b", L"quote\"d", L"line\nbreak", L"Grüße €\U0001F3B5", L"", L"[x] ; @"};

// Gives 512 bytes, 0 to 255 twice over, so zeros and line breaks also occur in the middle of the
// data.
std::vector<BYTE> EveryByte() {
  std::vector<BYTE> v;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i) v.push_back(static_cast<BYTE>(i));
  return v;
}

// False in an ordinary run, where the variable is unset, and also when the parent selected another
// mode.
bool IsChild(const char* mode) {
  const char* m = std::getenv("SONVERA_REGISTRY_CHILD");
  return m && std::strcmp(m, mode) == 0;
}

// The child's test main gave it private folders; point it at the parent's.
void UseParentFolders() {
  // Call this only after IsChild has said yes: the two source variables are set by SpawnChild, and
  // getenv would otherwise return null, which setenv does not accept. The final 1 lets the
  // parent's folders replace values already set.
  setenv("XDG_CONFIG_HOME", std::getenv("SONVERA_REGISTRY_PARENT_CONFIG"), 1);
  setenv("XDG_DATA_HOME", std::getenv("SONVERA_REGISTRY_PARENT_DATA"), 1);
}

// Starts this program again, filtered to one RegistryChild test, and returns its pid, or -1 if the
// start failed. Everything the child needs travels in its environment, which leaves this process's
// own unchanged. It must be called from inside a running test, whose name becomes the child's key;
// extra reaches AddValues as its prefix for value names.
pid_t SpawnChild(const char* mode, const std::string& extra = std::string()) {
  std::string filter = std::string("--gtest_filter=RegistryChild.") + mode;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(std::string("SONVERA_REGISTRY_CHILD=") + mode);
  env.push_back(std::string("SONVERA_REGISTRY_PARENT_CONFIG=") + std::getenv("XDG_CONFIG_HOME"));
  env.push_back(std::string("SONVERA_REGISTRY_PARENT_DATA=") + std::getenv("XDG_DATA_HOME"));
  env.push_back("SONVERA_REGISTRY_EXTRA=" + extra);
  env.push_back(std::string("SONVERA_REGISTRY_KEY=") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // The pointers are taken only once env is complete, since a later push_back could move the
  // strings and leave them dangling. The closing null marks the end of the list.
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::vector<char*> argv = {exe.data(), filter.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, so anything but 0 is a failure.
  // On Linux the path names the running program, whatever the working directory.
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// Blocks until the child has ended and puts both ways of ending into one number, as a shell does:
// the exit code, or 128 plus the signal, so SIGKILL gives 128 + 9 = 137. -1 means that the wait
// itself failed.
int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The size counts the terminator, so a text of two WCHARs is stored as three.
LSTATUS SetSz(HKEY key, const wchar_t* name, const std::wstring& text) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// Asks for the size first and then reads that much. Failures come back as marker texts, which lets
// a test compare against "<missing>" directly.
std::wstring GetSz(HKEY key, const wchar_t* name) {
  DWORD bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return L"<missing>";
  // The extra WCHAR is zeroed by the vector and is not announced to the call, so the text ends
  // even if the stored data has no terminator.
  std::vector<WCHAR> buf(bytes / sizeof(WCHAR) + 1);
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(buf.data()), &bytes) != ERROR_SUCCESS)
    return L"<error>";
  return buf.data();
}

// A file that cannot be opened gives an empty string, which the polling loop of the kill test
// takes as nothing to parse yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

// ---- child modes ----

TEST(RegistryChild, ReadThenWrite) {
  if (!IsChild("ReadThenWrite")) GTEST_SKIP() << "runs as a child of RegistryProcess tests";
  UseParentFolders();
  HKEY k = nullptr;
  // Opened, not created, so this fails unless the key made by the parent is visible here.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, L"FromParent"), L"hello from the parent");
  for (const wchar_t* n : kOddNames) EXPECT_EQ(GetSz(k, n), std::wstring(L"odd:") + n);
  std::vector<BYTE> every = EveryByte();
  std::vector<BYTE> back(every.size());
  DWORD type = 0, bytes = static_cast<DWORD>(back.size());
  ASSERT_EQ(RegQueryValueExW(k, L"Binary", nullptr, &type, back.data(), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(back, every);
  EXPECT_EQ(SetSz(k, L"FromChild", L"hello from the child"), ERROR_SUCCESS);
  RegCloseKey(k);
  HKEY m = nullptr;
  // HKEY_LOCAL_MACHINE is tested as well as HKEY_CURRENT_USER: the parent looks for this key and
  // its value once the child has exited.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\SonveraProcessTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &m, nullptr),
            ERROR_SUCCESS);
  DWORD v = 0x1234;
  EXPECT_EQ(RegSetValueExW(m, L"Machine", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(m);
}

TEST(RegistryChild, RewriteForever) {
  if (!IsChild("RewriteForever")) GTEST_SKIP() << "runs as a child of RegistryProcess tests";
  UseParentFolders();
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  // Large values make each rewrite long enough for the kill to land inside one.
  std::vector<BYTE> big(256 * 1024);
  // There is no end condition: the parent stops this process with SIGKILL, and the loop is left
  // only when a write fails. Big holds one repeated byte per round, so data mixed from two rounds
  // would show as unequal bytes in the parent's check.
  for (DWORD round = 0;; ++round) {
    std::fill(big.begin(), big.end(), static_cast<BYTE>(round));
    if (RegSetValueExW(k, L"Big", 0, REG_BINARY, big.data(), static_cast<DWORD>(big.size())) != ERROR_SUCCESS) break;
    if (RegSetValueExW(k, L"Round", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&round), 4) != ERROR_SUCCESS) break;
  }
  FAIL() << "a write failed";
}

TEST(RegistryChild, AddValues) {
  if (!IsChild("AddValues")) GTEST_SKIP() << "runs as a child of RegistryProcess tests";
  UseParentFolders();
  // The prefix keeps the writers' names apart, as in first0 to first39 and second0 to second39, so
  // no writer overwrites another's value and each lost one can be named.
  std::string prefix = std::getenv("SONVERA_REGISTRY_EXTRA");
  for (int i = 0; i < 40; ++i) {
    HKEY k = nullptr;
    // Any of the writers may come first, so each call creates the key if it is missing. Opening
    // and closing it for each value makes the processes' changes interleave on the key as well as
    // on its values.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    std::wstring name(prefix.begin(), prefix.end());
    name += std::to_wstring(i);
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
}

// ---- parent tests ----

TEST(RegistryProcess, ValuesPersistAcrossProcesses) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetSz(k, L"FromParent", L"hello from the parent"), ERROR_SUCCESS);
  for (const wchar_t* n : kOddNames) ASSERT_EQ(SetSz(k, n, std::wstring(L"odd:") + n), ERROR_SUCCESS);
  std::vector<BYTE> every = EveryByte();
  ASSERT_EQ(RegSetValueExW(k, L"Binary", 0, REG_BINARY, every.data(), static_cast<DWORD>(every.size())), ERROR_SUCCESS);
  // Read once so this process holds the hive in memory before the child writes.
  EXPECT_EQ(GetSz(k, L"FromChild"), L"<missing>");

  pid_t pid = SpawnChild("ReadThenWrite");
  ASSERT_GT(pid, 0);
  // Waiting here puts the child's writes before the reads that follow; an exit code other than 0
  // passes its failed checks on to this test.
  ASSERT_EQ(WaitChild(pid), 0) << "the child's checks failed";

  // The still-open handle sees the other process's write.
  EXPECT_EQ(GetSz(k, L"FromChild"), L"hello from the child");
  EXPECT_EQ(GetSz(k, L"FromParent"), L"hello from the parent");
  RegCloseKey(k);
  HKEY m = nullptr;
  // This process does not create the machine key itself, so finding it shows that new keys cross
  // processes and not only values.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\SonveraProcessTest", 0, KEY_READ, &m), ERROR_SUCCESS);
  DWORD v = 0, bytes = 4;
  EXPECT_EQ(RegQueryValueExW(m, L"Machine", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &bytes), ERROR_SUCCESS);
  EXPECT_EQ(v, 0x1234u);
  RegCloseKey(m);
}

TEST(RegistryProcess, ConcurrentWritersLoseNothing) {
  // Both children are started before this process begins its own loop, so three writers overlap on
  // one key. A writer that saved a state read before another's change would drop that change, and
  // the count or the lookups below would show it.
  pid_t a = SpawnChild("AddValues", "first");
  pid_t b = SpawnChild("AddValues", "second");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // This process writes at the same time.
  for (int i = 0; i < 40; ++i) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(k, (L"parent" + std::to_wstring(i)).c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&v), 4),
              ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Both children must have ended before the count, or values still to come would look lost.
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Three writers with 40 values each give 120, so this would also notice a value too many.
  EXPECT_EQ(values, 120u);
  for (const wchar_t* prefix : {L"first", L"second", L"parent"}) {
    for (int i = 0; i < 40; ++i) {
      // 99 lies outside the stored range of 0 to 39, so a read that left v untouched could not
      // pass.
      DWORD v = 99, bytes = 4;
      std::wstring name = prefix + std::to_wstring(i);
      ASSERT_EQ(RegQueryValueExW(k, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &bytes),
                ERROR_SUCCESS)
          << std::string(name.begin(), name.end());
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  RegCloseKey(k);
}

// A writer killed at any moment never leaves a torn hive behind: readers
// always find a complete file, before and after the kill.
TEST(RegistryProcess, KilledWriterNeverTearsTheHive) {
  // Read directly from disk, past the registry, to see what a reader would find at that moment.
  // The children write to the same file because UseParentFolders gives them this process's
  // folders.
  const std::string file = sonvera::win32::HostConfigDir() + "/user.reg";
  using Clock = std::chrono::steady_clock;
  // Nearly all of the writer's time is spent rewriting, so a kill lands in
  // the middle of a write within a few attempts: the half-written temporary
  // file it leaves behind shows it did.
  bool killedMidWrite = false;
  // Runs at least 3 attempts, then goes on until a kill has landed inside a write, up to 30 in
  // all.
  for (int attempt = 0; attempt < 30 && (attempt < 3 || !killedMidWrite); ++attempt) {
    // A temporary file left from an earlier attempt would otherwise be counted as a hit for this
    // one.
    unlink((file + ".tmp").c_str());
    pid_t pid = SpawnChild("RewriteForever");
    ASSERT_GT(pid, 0);
    // Wait until the child has written some rounds.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    DWORD round = 0;
    int reads = 0;
    // Polls the file while the child keeps replacing it. Each text that is not empty has to parse
    // as a complete hive; a torn one fails the test at once instead of being retried.
    while (Clock::now() < deadline) {
      std::string text = ReadFile(file);
      if (text.empty()) continue;
      sonvera::win32::registry::RegKey root;
      std::string error;
      ASSERT_TRUE(sonvera::win32::registry::ParseHive(text, root, &error)) << error;
      ++reads;
      const sonvera::win32::registry::RegKey* key = &root;
      for (const wchar_t* part : {L"Software", L"SonveraProcessTest", L"KilledWriterNeverTearsTheHive"})
        key = key ? key->FindSubkey(part) : nullptr;
      // The hive is complete but does not hold the key yet; the same goes for the two values
      // below.
      if (!key) continue;
      const auto* big = key->FindValue(L"Big");
      const auto* r = key->FindValue(L"Round");
      if (!big || !r) continue;
      ASSERT_EQ(big->data.size(), 256u * 1024u);
      // Equal bytes throughout mean that the value comes from one round and not from parts of two.
      for (BYTE b : big->data) ASSERT_EQ(b, big->data[0]);
      std::memcpy(&round, r->data.data(), 4);
      // The round to wait for moves with the attempt: 3, 5, 7, 9, 11, then 3 again. At least six
      // successful reads are required as well, so the check above has run several times before the
      // kill.
      if (round >= 3u + static_cast<DWORD>(attempt % 5) * 2u && reads > 5) break;
    }
    // Running into the deadline also ends up here, and round is then still 0 if the two values
    // were never seen together.
    ASSERT_GE(round, 3u) << "the child did not get going";
    // Vary the moment of the kill between attempts.
    std::this_thread::sleep_for(std::chrono::microseconds(300 + 1700 * (attempt % 7)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // This result shows that the child was still running when the signal came and had not stopped
    // by itself after a failed write.
    EXPECT_EQ(WaitChild(pid), 128 + SIGKILL);
    if (access((file + ".tmp").c_str(), F_OK) == 0) killedMidWrite = true;

    sonvera::win32::registry::RegKey root;
    std::string error;
    ASSERT_TRUE(sonvera::win32::registry::ParseHive(ReadFile(file), root, &error)) << error;
    // The registry itself reads the last complete state and accepts writes:
    // the dead writer's lock went with it.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, TestKey().c_str(), 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    std::vector<BYTE> big(256 * 1024);
    DWORD bytes = static_cast<DWORD>(big.size());
    ASSERT_EQ(RegQueryValueExW(k, L"Big", nullptr, nullptr, big.data(), &bytes), ERROR_SUCCESS);
    EXPECT_EQ(bytes, 256u * 1024u);
    DWORD mark = 7;
    EXPECT_EQ(RegSetValueExW(k, L"AfterKill", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mark), 4), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  EXPECT_TRUE(killedMidWrite) << "no kill landed inside a write";
}

// Named objects: the shared per-user namespace, and real second processes.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/kernel/Memory.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/detail/Namespace.h"
#include "platform/win32/kernel/tests/ChildProcess.h"

using kernel_test::Child;
using kernel_test::UniqueName;

namespace {

// Owns one handle and closes it at the end of the scope, skipping null. The constructor makes no
// API call, so the last error of the create call in its argument is still there for the next
// GetLastError. Pass it on through the HANDLE conversion and do not copy it, because both copies
// would close the same handle.
struct Handle {
  HANDLE h = nullptr;
  explicit Handle(HANDLE value) : h(value) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
};

// Maps 0 to 3 to event, mutex, semaphore and timer, and any other number to a mapping backed by
// the paging file. OpenOfKind uses the same numbering, which lets the loops create with one and
// open with the other.
HANDLE CreateOfKind(int kind, const std::wstring& name) {
  switch (kind) {
    case 0: return CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    case 1: return CreateMutexW(nullptr, FALSE, name.c_str());
    case 2: return CreateSemaphoreW(nullptr, 0, 5, name.c_str());
    case 3: return CreateWaitableTimerW(nullptr, TRUE, name.c_str());
    default: return CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  }
}

// Must keep the numbering of CreateOfKind, or the tests would take a right kind for a wrong one.
HANDLE OpenOfKind(int kind, const std::wstring& name) {
  switch (kind) {
    case 0: return OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
    case 1: return OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    case 2: return OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str());
    case 3: return OpenWaitableTimerW(SYNCHRONIZE, FALSE, name.c_str());
    default: return OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  }
}

// Must grow together with both switches: a kind without its own case falls to default and would
// count as a second mapping.
constexpr int kKinds = 5;

}  // namespace

TEST(KernelNamed, SecondCreateOpensTheSameObject) {
  std::wstring name = UniqueName(L"KernelNamedSame");
  SetLastError(ERROR_ALREADY_EXISTS);  // a stale value must be cleared
  Handle first(CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
  ASSERT_NE(first.h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A different initial state is ignored for an existing object.
  Handle second(CreateEventW(nullptr, TRUE, TRUE, name.c_str()));
  ASSERT_NE(second.h, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(first.h, second.h);
  // A timeout proves that the TRUE initial state passed by the second create was not applied.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
  SetEvent(second);
  // The event was set through second and is seen through first, so both handles lead to one
  // object. This wait also uses up the signal.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // Auto reset, as created first.
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
}

TEST(KernelNamed, GlobalAndLocalPrefixesShareOneNamespace) {
  std::wstring name = UniqueName(L"KernelNamedPrefix");
  Handle plain(CreateMutexW(nullptr, FALSE, name.c_str()));
  for (std::wstring prefix : {L"Global\\", L"Local\\"}) {
    // plain stays open during the loop, so a prefixed create can only report an existing name if
    // the prefix is dropped before the lookup.
    Handle prefixed(CreateMutexW(nullptr, FALSE, (prefix + name).c_str()));
    ASSERT_NE(prefixed.h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << kernel_test::Narrow(prefix);
  }
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, (L"Session\\1\\" + name).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // MAX_PATH is 260, so this name has 261 characters.
  std::wstring tooLong(MAX_PATH + 1, L'x');
  SetLastError(0);
  EXPECT_EQ(CreateEventW(nullptr, FALSE, FALSE, tooLong.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(KernelNamed, NamesAreCaseSensitive) {
  std::wstring name = UniqueName(L"KernelNamedCase");
  Handle lower(CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
  std::wstring upper = name;
  for (auto& c : upper) c = towupper(c);
  // lower is still open, so ERROR_SUCCESS here means that a second, separate object was made.
  Handle other(CreateEventW(nullptr, FALSE, FALSE, upper.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(KernelNamed, NameOfAnotherKindFailsWithInvalidHandle) {
  for (int holder = 0; holder < kKinds; ++holder) {
    // A fresh name for each holder keeps one round's object out of the next. Five holders against
    // four other kinds give 20 pairs.
    std::wstring name = UniqueName(L"KernelNamedKind");
    Handle owner(CreateOfKind(holder, name));
    ASSERT_NE(owner.h, nullptr) << holder;
    for (int other = 0; other < kKinds; ++other) {
      if (other == holder) continue;
      SetLastError(0);
      // Creating must fail with null instead of returning a handle to the other object, and the
      // code must differ from the one for an existing name of the same kind.
      EXPECT_EQ(CreateOfKind(other, name), nullptr) << holder << " vs " << other;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << holder << " vs " << other;
      SetLastError(0);
      EXPECT_EQ(OpenOfKind(other, name), nullptr) << holder << " vs " << other;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << holder << " vs " << other;
    }
    // The refused attempts must not have harmed the holder's object: its own kind still opens.
    Handle same(OpenOfKind(holder, name));
    EXPECT_NE(same.h, nullptr) << holder;
  }
}

TEST(KernelNamed, OpenOfMissingNameFails) {
  for (int kind = 0; kind < kKinds; ++kind) {
    SetLastError(0);
    EXPECT_EQ(OpenOfKind(kind, UniqueName(L"KernelNamedMissing")), nullptr) << kind;
    // A missing name has its own code, unlike a name that exists as another kind, which gives
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << kind;
  }
}

TEST(KernelNamed, LastCloseRemovesTheName) {
  for (int kind = 0; kind < kKinds; ++kind) {
    std::wstring name = UniqueName(L"KernelNamedLife");
    // Raw handles, because the order of the closes is what is tested here.
    HANDLE a = CreateOfKind(kind, name);
    HANDLE b = OpenOfKind(kind, name);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    CloseHandle(a);
    // Still held by b.
    Handle again(CreateOfKind(kind, name));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << kind;
    CloseHandle(again.h);
    // The handle was closed by hand above. Without this reset the destructor would close the same
    // value again at the end of the round, when it might already belong to another object.
    again.h = nullptr;
    CloseHandle(b);
    SetLastError(0);
    // b was the last handle, so the name must be gone at once.
    EXPECT_EQ(OpenOfKind(kind, name), nullptr) << kind;
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << kind;
    Handle fresh(CreateOfKind(kind, name));
    ASSERT_NE(fresh.h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << kind;
  }
}

TEST(KernelNamed, NewObjectStartsFromItsOwnInitialState) {
  std::wstring name = UniqueName(L"KernelNamedFresh");
  {
    // Created signalled and closed at the end of this block, which removes the name before the
    // next create.
    Handle e(CreateEventW(nullptr, TRUE, TRUE, name.c_str()));
  }
  Handle e(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
  // A timeout shows that the new event took its own FALSE and nothing from the signalled one
  // before it.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(KernelNamed, SharedSegmentsAreOwnerOnly) {
  std::wstring name = UniqueName(L"KernelNamedMode");
  Handle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str()));
  ASSERT_NE(mapping.h, nullptr);
  int checked = 0;
  // The segment names carry the user id, so only this user's segments are looked at.
  std::string uidPrefix = "sonvera-" + std::to_string(getuid()) + "-";
  for (const char* stem : {"kernel-", "map-"}) {
    // Every segment of ours in /dev/shm of either kind.
    std::string pattern = uidPrefix + stem;
    if (DIR* d = opendir("/dev/shm")) {
      while (dirent* ent = readdir(d)) {
        if (std::strncmp(ent->d_name, pattern.c_str(), pattern.size()) != 0) continue;
        struct stat st {};
        // Other processes may remove a segment between the listing and this call, so an entry that
        // has vanished is skipped and not counted as a failure.
        if (stat((std::string("/dev/shm/") + ent->d_name).c_str(), &st) != 0) continue;
        // The mask keeps the permission bits; 0600 is read and write for the owner and nothing for
        // anyone else.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << ent->d_name;
        EXPECT_EQ(st.st_uid, getuid()) << ent->d_name;
        ++checked;
      }
      closedir(d);
    }
  }
  // Without a minimum the test would also pass if the prefixes matched no file at all.
  EXPECT_GE(checked, 2);
}

TEST(KernelNamed, MutexWithInitialOwnerOnExistingNameIsNotOwned) {
  std::wstring name = UniqueName(L"KernelNamedOwner");
  Handle first(CreateMutexW(nullptr, FALSE, name.c_str()));
  Handle second(CreateMutexW(nullptr, TRUE, name.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetLastError(0);
  // The request for initial ownership counts only when the mutex is created. This thread therefore
  // owns nothing and has nothing to release.
  EXPECT_FALSE(ReleaseMutex(second));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(KernelNamed, ThreadEndingAfterClosingItsHandleStillAbandons) {
  std::wstring name = UniqueName(L"KernelNamedAbandon");
  Handle mine(CreateMutexW(nullptr, FALSE, name.c_str()));
  std::thread owner([&] {
    // The thread opens its own handle, takes the mutex and closes the handle without a release.
    // Ownership belongs to the thread and not to the handle, so the mutex stays held until the
    // thread ends, and mine keeps the object alive.
    HANDLE own = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(own, 0), WAIT_OBJECT_0);
    CloseHandle(own);
  });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_ABANDONED_0);
  // An abandoned wait still grants ownership, so the release must succeed.
  EXPECT_TRUE(ReleaseMutex(mine));
}

TEST(KernelNamed, ReleaseThroughAnotherHandleOfTheSameName) {
  std::wstring name = UniqueName(L"KernelNamedRelease");
  Handle a(CreateMutexW(nullptr, FALSE, name.c_str()));
  std::thread owner([&] {
    HANDLE b = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    // Waits through a and releases through b, which works only if the owner is recorded in the
    // object that both handles share.
    ASSERT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(b));
    CloseHandle(b);
  });
  owner.join();
  // Released properly before the thread ended: not abandoned.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(a));
}

// ---- with a second process

namespace {

std::string Arg() {
  const char* v = std::getenv("SONVERA_KERNEL_ARG");
  // An unset variable becomes an empty string, since a std::string must not be built from a null
  // pointer.
  return v ? v : "";
}

// The child's side of each cross-process test. Exit codes: 0 success,
// anything else names the step that failed.
// A failed step: says which and why on stderr (shown with the parent's output).
int Failed(int step) {
  // The last error is read while the arguments are evaluated, before fprintf can make calls that
  // might change it.
  std::fprintf(stderr, "child step %d failed, last error %u\n", step, static_cast<unsigned>(GetLastError()));
  return step;
}

// Plays the child's part for one mode, using the base name the parent passed in the environment.
// Where a mode opens objects, the parent has created them before starting the child, so a failed
// open is an error and not a matter of timing. Modes that test an abrupt end call _exit with
// objects still held; the others return their code to KernelChild.Run.
int RunChildMode(const std::string& mode) {
  std::wstring name = kernel_test::Widen(Arg());
  if (mode == "abandon") {
    // Take the named mutex, tell the parent, and die holding it.
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"-held").c_str());
    if (!m || !held) return Failed(2);
    if (WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) return Failed(3);
    // Set only once the mutex is held. The parent waits for this event first, so it cannot take
    // the mutex ahead of the child.
    SetEvent(held);
    // _exit runs no destructors or exit handlers, so nothing releases the mutex on the way out.
    _exit(0);
  }
  if (mode == "ping") {
    // Wait for the parent's ping, answer with a pong.
    HANDLE ping = OpenEventW(SYNCHRONIZE, FALSE, (name + L"-ping").c_str());
    HANDLE pong = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"-pong").c_str());
    if (!ping || !pong) return Failed(2);
    // The count must match the parent's loop, which sends 20 pings and waits for a pong after
    // each.
    for (int i = 0; i < 20; ++i) {
      // The 10 s limit is shorter than the parent's 20 s, so a stuck child can report its own step
      // before the parent gives up.
      if (WaitForSingleObject(ping, 10000) != WAIT_OBJECT_0) return Failed(3);
      if (!SetEvent(pong)) return Failed(4);
    }
    return 0;
  }
  if (mode == "counter") {
    // Increment a shared counter under the named mutex.
    HANDLE m = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    HANDLE map = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, (name + L"-map").c_str());
    if (!m || !map) return Failed(2);
    // A length of 0 maps the whole object.
    auto* counter = static_cast<volatile LONG*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!counter) return Failed(3);
    for (int i = 0; i < 2000; ++i) {
      if (WaitForSingleObject(m, 10000) != WAIT_OBJECT_0) return Failed(4);
      // A plain read and a separate write, so that two processes inside the mutex at once would
      // lose counts.
      LONG v = *counter;
      *counter = v + 1;
      ReleaseMutex(m);
    }
    return 0;
  }
  if (mode == "mapping") {
    // Read the parent's text, write an answer after it, signal.
    HANDLE map = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"-done").c_str());
    if (!map || !done) return Failed(2);
    char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0x100000));
    if (!view) return Failed(3);
    if (std::strcmp(view, "from parent") != 0) return Failed(4);
    // The last byte of the 1 MiB mapping shows that its far end is shared too, not only the first
    // page.
    if (view[0x100000 - 1] != 'z') return Failed(5);
    // Written at 512 KiB, well clear of the parent's text at the start.
    std::strcpy(view + 0x80000, "from child");
    UnmapViewOfFile(view);
    // Signalled after the answer is written, because the parent reads it as soon as this wait
    // ends.
    SetEvent(done);
    return 0;
  }
  if (mode == "open-and-exit") {
    // Open the parent's mapping and end without closing it.
    if (!OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())) return Failed(2);
    _exit(0);
  }
  if (mode == "die-in-table") {
    // End while holding the namespace's own lock.
    using namespace sonvera::win32::kernel;
    Namespace* ns = Namespace::Get();
    if (!ns) return Failed(2);
    // There is no matching unlock: the process ends with the lock held, and the parent then checks
    // that the namespace still works.
    ns->Lock();
    _exit(0);
  }
  if (mode == "second-instance") {
    // The single-instance check of a second copy of the program.
    HANDLE m = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
    if (!m) return Failed(2);
    // Creating an existing mutex succeeds and returns a handle, so only the last error tells the
    // second copy that it is not the first.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return Failed(3);
    // Uses the name without the Global prefix, so it also shows that the plain name leads to the
    // same mutex.
    HANDLE wrongKind = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    if (wrongKind || GetLastError() != ERROR_INVALID_HANDLE) return Failed(4);
    return 0;
  }
  if (mode == "leak") {
    // Create objects and end without closing them.
    if (!CreateEventW(nullptr, TRUE, FALSE, name.c_str())) return Failed(2);
    if (!CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, (name + L"-map").c_str()))
      return Failed(3);
    // The handles were not even stored. The parent checks afterwards that both names are gone.
    _exit(0);
  }
  // An unknown mode gets a code far from the step numbers, so a misspelt mode is easy to
  // recognise.
  return Failed(100);
}

}  // namespace

// Entry point of the child process: with the mode variable set it runs that mode and ends the
// process with its code, and in an ordinary run it is skipped.
TEST(KernelChild, Run) {
  const char* mode = std::getenv("SONVERA_KERNEL_CHILD");
  if (!mode) GTEST_SKIP() << "the child side of the cross-process tests";
  // _exit does not flush the stdio buffers, so output already written would be lost without this.
  std::fflush(nullptr);
  _exit(RunChildMode(mode));
}

TEST(KernelCrossProcess, ChildDyingWithNamedMutexAbandonsIt) {
  std::wstring name = UniqueName(L"KernelXAbandon");
  Handle m(CreateMutexW(nullptr, FALSE, name.c_str()));
  Handle held(CreateEventW(nullptr, TRUE, FALSE, (name + L"-held").c_str()));
  Child child("abandon", name);
  ASSERT_TRUE(child.started());
  // Waits until the child owns the mutex. Otherwise this thread could take it first and get a
  // normal result instead of an abandoned one.
  ASSERT_EQ(WaitForSingleObject(held, 20000), WAIT_OBJECT_0);
  // The child is gone (or going) without releasing: the wait is abandoned,
  // whether or not the child has been reaped yet.
  EXPECT_EQ(WaitForSingleObject(m, 20000), WAIT_ABANDONED_0);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(child.Wait(), 0);
}

TEST(KernelCrossProcess, NamedEventsPingPong) {
  std::wstring name = UniqueName(L"KernelXPing");
  // Both events reset themselves after one wait, so each SetEvent lets through one round and the
  // two sides keep alternating.
  Handle ping(CreateEventW(nullptr, FALSE, FALSE, (name + L"-ping").c_str()));
  Handle pong(CreateEventW(nullptr, FALSE, FALSE, (name + L"-pong").c_str()));
  Handle local(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  Child child("ping", name);
  ASSERT_TRUE(child.started());
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(SetEvent(ping));
    // Mixed with a local object, as a receive thread waits for its stop
    // event and its message event together.
    HANDLE set[] = {local, pong};
    // local is never set, so the result must be index 1, the pong; a result of index 0 would be a
    // false wake.
    ASSERT_EQ(WaitForMultipleObjects(2, set, FALSE, 20000), WAIT_OBJECT_0 + 1) << i;
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(child.Wait(), 0);
  // Twenty round trips are far quicker than any polling interval would allow.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 10000);
}

TEST(KernelCrossProcess, NamedMutexExcludesAcrossProcesses) {
  std::wstring name = UniqueName(L"KernelXCounter");
  Handle m(CreateMutexW(nullptr, FALSE, name.c_str()));
  Handle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, (name + L"-map").c_str()));
  auto* counter = static_cast<volatile LONG*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(counter, nullptr);
  Child a("counter", name);
  Child b("counter", name);
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(b.started());
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(WaitForSingleObject(m, 20000), WAIT_OBJECT_0);
    LONG v = *counter;
    *counter = v + 1;
    ReleaseMutex(m);
  }
  // Both children must have ended before the total is read. Three processes times 2000 rounds give
  // 6000.
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(*counter, 6000);
  // The view is volatile for the counting, but UnmapViewOfFile takes a pointer without that
  // qualifier.
  UnmapViewOfFile(const_cast<LONG*>(counter));
}

TEST(KernelCrossProcess, NamedMappingSharesWrites) {
  std::wstring name = UniqueName(L"KernelXMap");
  Handle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x100000, name.c_str()));
  ASSERT_NE(map.h, nullptr);
  Handle done(CreateEventW(nullptr, TRUE, FALSE, (name + L"-done").c_str()));
  char* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[12345], 0);  // paging-file memory starts zeroed
  std::strcpy(view, "from parent");
  // This and the text are in place before the child starts, so the child can check them without a
  // further signal.
  view[0x100000 - 1] = 'z';
  Child child("mapping", name);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
  EXPECT_STREQ(view + 0x80000, "from child");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST(KernelCrossProcess, ObjectsOfAnEndedProcessAreReclaimed) {
  std::wstring name = UniqueName(L"KernelXLeak");
  Child child("leak", name);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.Wait(), 0);
  // The child held the only handles; it is gone, so are the names.
  SetLastError(0);
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  Handle map(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, (name + L"-map").c_str()));
  ASSERT_NE(map.h, nullptr);
  // ERROR_SUCCESS means a new mapping; ERROR_ALREADY_EXISTS would mean that the child's mapping
  // had outlived it.
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
}

TEST(KernelCrossProcess, SegmentGoesWithLastCloseEvenIfAnEndedProcessHeldIt) {
  using namespace sonvera::win32::kernel;
  std::wstring name = UniqueName(L"KernelXHeld");
  HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(map, nullptr);
  Namespace* ns = Namespace::Get();
  ASSERT_NE(ns, nullptr);
  std::string segment;
  {
    // The lookup and the entry's generation are read under the table lock. The inner block ends
    // the lock object's life before the child starts and before the close below.
    TableLock table(ns);
    int32_t index = ns->Find(name);
    ASSERT_GE(index, 0);
    // The segment name is built from the table index and the generation, so it is fetched while
    // the mapping is open and its entry is in use.
    segment = "/dev/shm" + ns->MappingSegmentName(index, ns->At(index)->generation);
  }
  struct stat st {};
  // The segment must be found first, or the final check would also pass with a wrong path.
  ASSERT_EQ(stat(segment.c_str(), &st), 0) << segment;
  Child child("open-and-exit", name);
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.Wait(), 0);
  // This is the last handle of a living process. The ended child's unclosed handle must not count
  // as a holder.
  CloseHandle(map);
  EXPECT_NE(stat(segment.c_str(), &st), 0) << segment << " left behind";
}

TEST(KernelCrossProcess, ProcessDyingInsideTheNamespaceLockDoesNotBlockOthers) {
  // This mode opens no named object, so it gets no name.
  Child child("die-in-table", L"");
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.Wait(), 0);
  std::wstring name = UniqueName(L"KernelXTable");
  // Creating a named object needs the namespace, so a lock still held by the dead child would show
  // up here.
  Handle e(CreateEventW(nullptr, FALSE, TRUE, name.c_str()));
  ASSERT_NE(e.h, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
}

TEST(KernelCrossProcess, SecondProcessSeesExistingName) {
  std::wstring name = UniqueName(L"KernelXInstance");
  Handle m(CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str()));
  ASSERT_NE(m.h, nullptr);
  Child child("second-instance", name);
  ASSERT_TRUE(child.started());
  // Code 0 covers both of the child's findings: the name already exists, and an event cannot take
  // it.
  EXPECT_EQ(child.Wait(), 0);
}

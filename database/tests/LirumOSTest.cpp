// Online-service logins and upload entries against the private server.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>

#include "database/LirumOS.h"
#include "database/Read.h"
#include "database/tests/MiscTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Time.h"

using namespace ovdba;
using namespace ovdba::misctest;

namespace {

// Counts up from 9000000000, so the first call gives 9000000001, a value that needs more than 32
// bits. The tests share one library and use these numbers as account numbers, upload IDs and parts
// of file names; as none repeats within a run, rows of one test do not meet those of another.
LONGLONG NewUserNumber() {
  static std::atomic<LONGLONG> n{9000000000LL};
  return ++n;
}

// Checks with EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failed call the returned pointer may be empty, so a caller has to test it before use.
TOVDBPtr<IOVDBLirumOSLogin> Login(const wchar_t* name, LONGLONG number) {
  IOVDBLirumOSLogin* raw = nullptr;
  const HRESULT r = Library::Get().map->GetLirumOSLogin(&raw, name, number);
  EXPECT_EQ(r, 0) << std::hex << r << " " << LastError();
  TOVDBPtr<IOVDBLirumOSLogin> p;
  p.Attach(raw);
  return p;
}

// The caller states the result it expects: 8 when a new row was made, 0 when the entry was already
// there, OVDB_E_LIRUMOS when there is none and create is 0. In that last case the returned pointer
// is empty. The filename column is asked for here so that the entry's data set can give the name
// later.
TOVDBPtr<IOVDBLirumOSEntry> Entry(IOVDBLirumOSLogin* login, int file, int create, HRESULT expected) {
  IOVDBLirumOSEntry* raw = nullptr;
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFilename);
  const HRESULT r = Library::Get().map->CreateLirumOSEntry(&raw, login, file, create, columns);
  EXPECT_EQ(r, expected) << std::hex << r << " " << LastError();
  TOVDBPtr<IOVDBLirumOSEntry> p;
  p.Attach(raw);
  return p;
}

// The cast is unchecked: pass only logins the library made, not a ForeignLogin.
int LoginIdOf(IOVDBLirumOSLogin* login) { return static_cast<CLirumOSLogin*>(login)->GetLoginID(); }

// A login that implements the interface but is not a CLirumOSLogin. Its calls report success, so
// when the library refuses it, that comes from the object's kind and not from a failing call.
class ForeignLogin : public TOVDBRefCounted<IOVDBLirumOSLogin> {
 public:
  bool IsSameLogin(IOVDBLirumOSLogin*) override { return false; }
  HRESULT GetLastChangeTime(LONGLONG&) override { return 0; }
  HRESULT SetLastChangeTime(LONGLONG) override { return 0; }
  HRESULT GetLastFileChange(FILETIME&) override { return 0; }
  HRESULT GetLoginFlags(DWORD&) override { return 0; }
  HRESULT SetLoginFlags(DWORD) override { return 0; }
  HRESULT ClearLoginFlags(DWORD) override { return 0; }
};

}  // namespace

TEST(DbOnlineLogin, FindsOrCreatesByAccountNumber) {
  const LONGLONG number = NewUserNumber();
  TOVDBPtr<IOVDBLirumOSLogin> a = Login(L"O'Brien", number);
  TOVDBPtr<IOVDBLirumOSLogin> b = Login(L"ignored on the second call", number);
  ASSERT_TRUE(a && b);
  // Two calls give two objects for one row, so logins are compared with IsSameLogin and not by
  // pointer. The row keeps the first name, apostrophe included.
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_TRUE(a->IsSameLogin(b));
  EXPECT_EQ(Scalar("SELECT C_UserName FROM T_LirumOSLogin WHERE C_UserID=" + std::to_string(number)), "O'Brien");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LirumOSLogin WHERE C_UserID=" + std::to_string(number)), 1);
  TOVDBPtr<IOVDBLirumOSLogin> other = Login(L"other", NewUserNumber());
  EXPECT_FALSE(a->IsSameLogin(other));
  EXPECT_FALSE(a->IsSameLogin(nullptr));
  TOVDBPtr<IOVDBLirumOSLogin> foreign(new ForeignLogin);
  EXPECT_FALSE(a->IsSameLogin(foreign));
  IOVDBLirumOSEntry* entry = nullptr;
  EXPECT_EQ(Library::Get().map->CreateLirumOSEntry(&entry, foreign, 1, 1, TOVDBColumnsOfInterest()),
            OVDB_E_INVALIDARG);
  IOVDBLirumOSIterator* iterator = nullptr;
  EXPECT_EQ(Library::Get().map->CreateLirumOSIterator(&iterator, foreign, 0, TOVDBColumnsOfInterest()),
            OVDB_E_INVALIDARG);
}

TEST(DbOnlineLogin, ReadsAndWritesItsColumns) {
  TOVDBPtr<IOVDBLirumOSLogin> login = Login(L"columns", NewUserNumber());
  FILETIME ft{};
  EXPECT_EQ(login->GetLastFileChange(ft), OVDB_E_FAIL);  // NULL
  LONGLONG time = 0;
  EXPECT_EQ(login->GetLastChangeTime(time), OVDB_E_FAIL);
  EXPECT_EQ(login->SetLastChangeTime(131000000000000000LL), 0);
  EXPECT_EQ(login->GetLastChangeTime(time), 0);
  EXPECT_EQ(time, 131000000000000000LL);
  // Starts at 99 so that the 0 read next must have been written by the call.
  DWORD flags = 99;
  EXPECT_EQ(login->GetLoginFlags(flags), 0);
  EXPECT_EQ(flags, 0u);
  // Setting adds bits and clearing removes them: 5 and then 8 give 13, and clearing 1 and 2 leaves
  // 12. Bit 2 was not set, which is no error.
  EXPECT_EQ(login->SetLoginFlags(5), 0);
  EXPECT_EQ(login->SetLoginFlags(8), 0);
  EXPECT_EQ(login->ClearLoginFlags(1 | 2), 0);
  EXPECT_EQ(login->GetLoginFlags(flags), 0);
  EXPECT_EQ(flags, 12u);
  // The login interface can only read this column, so the test fills it by SQL.
  Exec("UPDATE T_LirumOSLogin SET C_LastFileChange='2010-03-04 05:06:07' WHERE C_LoginID=" +
       std::to_string(LoginIdOf(login)));
  ASSERT_EQ(login->GetLastFileChange(ft), 0);
  SYSTEMTIME st{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(st.wYear, 2010);
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wHour, 5);  // no time-zone change
  EXPECT_EQ(st.wSecond, 7);
  // A login whose row is gone.
  CLirumOSLogin gone(Library::Get().map, 32000);
  // The object lives on the stack, so it holds a reference of its own that is not released.
  gone.AddRef();
  // A missing row gives OVDB_E_LIRUMOS, unlike the OVDB_E_FAIL of a NULL column above.
  EXPECT_EQ(gone.GetLoginFlags(flags), OVDB_E_LIRUMOS);
}

TEST(DbOnlineLoginEntry, CreatesFindsWritesAndRemovesEntries) {
  TOVDBPtr<IOVDBLirumOSLogin> login = Login(L"entries", NewUserNumber());
  const int file = AddFile(L"Z:\\music\\entry" + std::to_wstring(NewUserNumber()) + L".mp3");
  EXPECT_FALSE(Entry(login, file, 0, OVDB_E_LIRUMOS));
  TOVDBPtr<IOVDBLirumOSEntry> created = Entry(login, file, 1, 8);
  ASSERT_TRUE(created);
  TOVDBPtr<IOVDBLirumOSEntry> entry = Entry(login, file, 1, 0);  // found, not inserted again
  ASSERT_TRUE(entry);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LirumOS WHERE C_RefLirumOSFileID=" + std::to_string(file)), 1);
  int fileId = 0;
  EXPECT_EQ(entry->GetFileID(fileId), 0);
  EXPECT_EQ(fileId, file);
  LONGLONG upload = 0;
  EXPECT_EQ(entry->GetUploadID(upload), OVDB_E_FAIL);
  // An entry stays with its file: setting the same ID succeeds, another is refused.
  EXPECT_EQ(entry->SetFileID(file), 0);
  EXPECT_EQ(entry->SetFileID(file + 1), OVDB_E_INVALIDARG);

  const LONGLONG id = NewUserNumber();
  // The upload ID can be set once. Repeating the same value succeeds, a different one is refused
  // and the row keeps the first.
  EXPECT_EQ(entry->SetUploadID(id), 0);
  EXPECT_EQ(entry->SetUploadID(id), 0);
  EXPECT_EQ(entry->SetUploadID(id + 1), OVDB_E_INVALIDARG);
  EXPECT_EQ(Scalar("SELECT C_UploadID FROM T_LirumOS WHERE C_RefLirumOSFileID=" + std::to_string(file)),
            std::to_string(id));
  EXPECT_EQ(entry->SetEntryFlags(1 | 4), 0);
  DWORD flags = 0;
  EXPECT_EQ(entry->GetEntryFlags(flags), 0);
  EXPECT_EQ(flags, 5u);
  EXPECT_EQ(entry->ClearEntryFlags(4), 0);
  EXPECT_EQ(entry->GetEntryFlags(flags), 0);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(entry->SetUploadEnd(42), 0);
  LONGLONG end = 0;
  EXPECT_EQ(entry->GetUploadEnd(end), 0);
  EXPECT_EQ(end, 42);

  // The entry is a data set over its file.
  TOVDBPtr<IOVDBDataSet> row;
  ASSERT_EQ(entry->GetDataSet(&row), 0);
  OvString name;
  EXPECT_EQ(row->GetFilename(name), 0);
  EXPECT_EQ(name.Left(5), OvString(L"entry"));

  EXPECT_EQ(entry->Remove(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_LirumOS WHERE C_RefLirumOSFileID=" + std::to_string(file)), 0);
  // Writing a removed entry matches no row and changes nothing.
  EXPECT_EQ(entry->SetEntryFlags(2), OVDB_E_LIRUMOS);
  // The object still answers from the flags it holds. The refused write has not changed them, or
  // they would read 3.
  EXPECT_EQ(entry->GetEntryFlags(flags), 0);
  EXPECT_EQ(flags, 1u);
}

TEST(DbOnlineLoginIterator, ListsPendingEntries) {
  TOVDBPtr<IOVDBLirumOSLogin> login = Login(L"pending", NewUserNumber());
  const int loginId = LoginIdOf(login);
  // An entry is done only with flags 1 and 2 both set, flag 4 clear and an upload ID present. So 3
  // with an ID is not pending, but 7, 1 and 0 are, and so is 3 without an ID.
  struct {
    int flags;
    bool upload;
    bool pending;
  } cases[] = {{3, true, false}, {7, true, true}, {1, true, true}, {3, false, true}, {0, true, true}};
  std::set<int> all, pending;
  for (const auto& c : cases) {
    const int file = AddFile(L"Z:\\pending\\p" + std::to_wstring(NewUserNumber()) + L".mp3");
    Exec("INSERT INTO T_LirumOS (C_RefLoginID, C_RefLirumOSFileID, C_UploadID, C_LirumOSEntryFlags) VALUES (" +
         std::to_string(loginId) + ", " + std::to_string(file) + ", " +
         (c.upload ? std::to_string(NewUserNumber()) : std::string("NULL")) + ", " + std::to_string(c.flags) + ")");
    all.insert(file);
    if (c.pending) pending.insert(file);
  }
  // The first pass must list all five files, the second the four pending ones.
  for (int pendingOnly : {0, 1}) {
    IOVDBLirumOSIterator* raw = nullptr;
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciTitle);
    ASSERT_EQ(Library::Get().map->CreateLirumOSIterator(&raw, login, pendingOnly, columns), 0);
    TOVDBPtr<IOVDBLirumOSIterator> iterator;
    iterator.Attach(raw);
    ASSERT_EQ(iterator->Execute(0), 0) << LastError();
    std::set<int> seen;
    HRESULT r;
    for (;;) {
      TOVDBPtr<IOVDBLirumOSEntry> entry;
      r = iterator->Next(&entry);
      if (r != 0) break;
      int file = 0;
      EXPECT_EQ(entry->GetFileID(file), 0);
      seen.insert(file);
    }
    // The loop stops at any result but 0, so this tells the regular end from a failure.
    EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
    EXPECT_EQ(seen, pendingOnly ? pending : all);
    DWORD count = 0;
    // Asked after the last row was fetched, the count must still cover the whole result: 5, then
    // 4. The set would hide a file listed twice.
    EXPECT_EQ(iterator->Count(count), 0) << LastError();
    EXPECT_EQ(count, (pendingOnly ? pending : all).size());
  }
}

TEST(DbOnlineLoginIterator, QueriesWithALoginHandOutEntries) {
  TOVDBPtr<IOVDBLirumOSLogin> login = Login(L"query", NewUserNumber());
  const int file = AddFile(L"Z:\\query\\q" + std::to_wstring(NewUserNumber()) + L".mp3");
  TOVDBPtr<IOVDBLirumOSEntry> entry = Entry(login, file, 1, 8);
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->SetEntryFlags(6), 0);
  TOVDBPtr<CRead> read(new CRead(Library::Get().access, nullptr));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  // The login has to be set before Execute; it is what lets the rows hand out entries.
  ASSERT_EQ(read->SetLogin(login), 0);
  ASSERT_EQ(read->Execute(0), 0) << LastError();
  bool found = false;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0) break;
    int id = 0;
    row->GetFileID(id);
    // The read has no condition, so rows of files from other tests are passed over.
    if (id != file) continue;
    found = true;
    TOVDBPtr<IOVDBLirumOSEntry> asEntry;
    ASSERT_EQ(row->GetLirumOSEntry(&asEntry), 0);
    DWORD flags = 0;
    asEntry->GetEntryFlags(flags);
    EXPECT_EQ(flags, 6u);
  }
  // A failed fetch also ends the loop, and would show here.
  EXPECT_TRUE(found);
  // A plain query's rows are no entries.
  TOVDBPtr<CRead> plain(new CRead(Library::Get().access, nullptr));
  ASSERT_EQ(plain->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(plain->Execute(0), 0);
  TOVDBPtr<IOVDBDataSet> row;
  // At least one row is certain, as this test added a file.
  ASSERT_EQ(plain->Fetch(&row), 0);
  TOVDBPtr<IOVDBLirumOSEntry> none;
  EXPECT_EQ(row->GetLirumOSEntry(&none), OVDB_E_FAIL);
}

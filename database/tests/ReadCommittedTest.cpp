// Query objects that read committed rows (CRead::SetReadCommitted): the same
// rows as a query in a transaction of its own, what other attachments
// commit meanwhile and nothing of what they have not committed yet, and no
// transaction started per query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/detail/ReadStatements.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

void WriteFile(const std::string& relative, const wchar_t* title) {
  MakeFile('D', relative);
  IOVDBWrite* raw = nullptr;
  ASSERT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  std::string path = "D:\\" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  write->SetPath(sonvera::win32::Utf8ToWide(path).c_str());
  write->SetTitle(title);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0) << LastError();
}

// The folder's files as "title|file name|size", read to the end.
std::vector<std::string> Rows(CDBAccess* connection, const wchar_t* folder, bool readCommitted) {
  IOVDBCondition* raw = nullptr;
  EXPECT_EQ(IOVDBCondition::ConstructDirectory(&raw, folder), 0);
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  TOVDBPtr<CRead> read(new CRead(connection, condition));
  read->SetReadCommitted(readCommitted);
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciTitle);
  columns.set(ovdbciFilename);
  columns.set(ovdbciFilesize);
  EXPECT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  read->AddSortOrder(ovdbciTitle, FALSE);
  EXPECT_EQ(read->Execute(0), 0) << LastError();
  std::vector<std::string> rows;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0) break;
    CString title, name;
    row->GetTitle(title);
    row->GetFilename(name);
    LONGLONG size = -1;
    row->GetFilesize(size);
    rows.push_back(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(title)) + "|" +
                   sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(name)) + "|" + std::to_string(size));
  }
  return rows;
}

// The database's next transaction number, asked on another attachment.
int64_t NextTransaction(IBPP::Database other) {
  IBPP::Transaction tr = IBPP::TransactionFactory(other, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(other, tr);
  st->Execute("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
  int64_t next = -1;
  if (st->Fetch()) st->Get(1, next);
  st->Close();
  tr->Commit();
  return next;
}

}  // namespace

TEST(DbReadCommitted, TheRowsOfAQueryInItsOwnTransaction) {
  WriteFile("Committed/a.mp3", L"A");
  WriteFile("Committed/b.flac", L"B");
  WriteFile("Committed/c.ogg", L"C");
  CDBAccess* connection = Library::Get().access;
  const std::vector<std::string> own = Rows(connection, L"D:\\Committed\\", false);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0].substr(0, 8), "A|a.mp3|");
  EXPECT_EQ(Rows(connection, L"D:\\Committed\\", true), own);
  EXPECT_EQ(Rows(connection, L"D:\\Committed\\", true), own) << "the kept statement and transaction";
  EXPECT_TRUE(Rows(connection, L"D:\\Committed\\Nothing\\", true).empty());
}

TEST(DbReadCommitted, SeesWhatOthersCommitAndNotWhatTheyHaveNot) {
  WriteFile("Others/a.mp3", L"A");
  CDBAccess* connection = Library::Get().access;
  EXPECT_EQ(Rows(connection, L"D:\\Others\\", true).size(), 1u);

  // A file another attachment has written and not committed yet.
  MakeFile('D', "Others/b.mp3");
  IBPP::Database other = Library::Get().OtherAttachment();
  CDBAccess* writer = new CDBAccess(nullptr);
  writer->AddRef();
  writer->SetDatabase(other);
  {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*writer, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    write->SetPath(L"D:\\Others\\b.mp3");
    write->SetTitle(L"B");
    ASSERT_EQ(write->Execute(), 0) << LastError();
    EXPECT_EQ(Rows(connection, L"D:\\Others\\", true).size(), 1u) << "not committed yet";
    ASSERT_EQ(write->Commit(), 0);
  }
  // Committed: the same kept transaction reads it at its next execution.
  const size_t reused = connection->ReadStatements().GetReuseCount();
  const std::vector<std::string> rows = Rows(connection, L"D:\\Others\\", true);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 8), "B|b.mp3|");
  EXPECT_EQ(connection->ReadStatements().GetReuseCount(), reused + 1);
  EXPECT_EQ(rows, Rows(connection, L"D:\\Others\\", false));
  writer->Release();
}

TEST(DbReadCommitted, NoTransactionStartedPerQuery) {
  WriteFile("Count/a.mp3", L"A");
  CDBAccess* connection = Library::Get().access;
  IBPP::Database other = Library::Get().OtherAttachment();
  // Each query in its own transaction starts one; the read-committed ones
  // share one that stays started.
  Rows(connection, L"D:\\Count\\", false);
  Rows(connection, L"D:\\Count\\", true);
  const int64_t before = NextTransaction(other);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Rows(connection, L"D:\\Count\\", true).size(), 1u);
  const int64_t readCommitted = NextTransaction(other) - before;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Rows(connection, L"D:\\Count\\", false).size(), 1u);
  const int64_t own = NextTransaction(other) - before - readCommitted;
  EXPECT_LE(readCommitted, 1) << "only the asking transaction";
  EXPECT_GE(own, 10);
}

// The transaction that stays started is read-only and read committed, which
// the server starts as committed: the oldest active transaction moves on
// past it, so it holds back no garbage collection.
TEST(DbReadCommitted, TheKeptTransactionHoldsBackNothing) {
  WriteFile("Oldest/a.mp3", L"A");
  CDBAccess* connection = Library::Get().access;
  ASSERT_EQ(Rows(connection, L"D:\\Oldest\\", true).size(), 1u);
  const std::string attachment = Scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").value_or("-1");
  IBPP::Database other = Library::Get().OtherAttachment();
  const auto ask = [&](const std::string& sql) {
    IBPP::Transaction tr = IBPP::TransactionFactory(other, IBPP::amRead);
    tr->Start();
    IBPP::Statement st = IBPP::StatementFactory(other, tr);
    st->Execute(sql);
    int64_t value = -1;
    if (st->Fetch()) st->Get(1, value);
    st->Close();
    tr->Commit();
    return value;
  };
  const int64_t kept = ask("SELECT MIN(MON$TRANSACTION_ID) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = " +
                           attachment + " AND MON$READ_ONLY = 1 AND MON$ISOLATION_MODE IN (2, 3)");
  ASSERT_GT(kept, 0) << "the read-committed transaction stays started";
  WriteFile("Oldest/b.mp3", L"B");
  WriteFile("Oldest/c.mp3", L"C");
  EXPECT_GT(ask("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE"), kept);
  EXPECT_EQ(Rows(connection, L"D:\\Oldest\\", true).size(), 3u);
}

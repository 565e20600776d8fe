// Query statements kept on the connection: the next query object of the
// same text executes the kept statement, sees what was committed since,
// and prepares anew when the kept one cannot run.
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

// The titles of the folder's files, read to the end (or only the first
// `limit` rows).
std::vector<std::string> Titles(CDBAccess* connection, const wchar_t* folder, size_t limit = 1000) {
  IOVDBCondition* raw = nullptr;
  EXPECT_EQ(IOVDBCondition::ConstructDirectory(&raw, folder), 0);
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  TOVDBPtr<CRead> read(new CRead(connection, condition));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciTitle);
  columns.set(ovdbciFilename);
  EXPECT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  read->AddSortOrder(ovdbciTitle, FALSE);
  EXPECT_EQ(read->Execute(0), 0) << LastError();
  std::vector<std::string> titles;
  while (titles.size() < limit) {
    TOVDBPtr<IOVDBDataSet> row;
    if (read->Fetch(&row) != 0) break;
    CString title;
    row->GetTitle(title);
    titles.push_back(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(title)));
  }
  return titles;
}

}  // namespace

TEST(DbReadReuse, TheSameQueryRunsItsKeptStatementAndSeesNewRows) {
  WriteFile("Reuse/a.mp3", L"A");
  WriteFile("Reuse/b.mp3", L"B");
  WriteFile("Reuse/c.mp3", L"C");
  CDBAccess* connection = Library::Get().access;
  detail::CReadStatements& kept = connection->ReadStatements();
  const std::vector<std::string> all = {"A", "B", "C"};

  EXPECT_EQ(Titles(connection, L"D:\\Reuse\\"), all);
  const size_t before = kept.GetReuseCount();
  EXPECT_EQ(Titles(connection, L"D:\\Reuse\\"), all);
  EXPECT_EQ(kept.GetReuseCount(), before + 1) << "the second query ran the first one's statement";

  // Another folder is another text's parameter, not another text: the
  // statement serves it with its own rows.
  WriteFile("Reuse2/z.mp3", L"Z");
  EXPECT_EQ(Titles(connection, L"D:\\Reuse2\\"), std::vector<std::string>{"Z"});
  EXPECT_EQ(kept.GetReuseCount(), before + 2);

  // A query left before its end keeps nothing back.
  EXPECT_EQ(Titles(connection, L"D:\\Reuse\\", 1), std::vector<std::string>{"A"});
  EXPECT_EQ(kept.GetReuseCount(), before + 3);
  EXPECT_EQ(Titles(connection, L"D:\\Reuse\\"), all);
  EXPECT_EQ(kept.GetReuseCount(), before + 3) << "nothing was kept to run";

  // What was committed meanwhile is seen by the kept statement.
  WriteFile("Reuse/d.mp3", L"D");
  EXPECT_EQ(Titles(connection, L"D:\\Reuse\\"), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(kept.GetReuseCount(), before + 4);
}

TEST(DbReadReuse, AKeptStatementOfAnAttachmentThatWentIsPreparedAnew) {
  WriteFile("Gone/a.mp3", L"A");
  IBPP::Database db = Library::Get().OtherAttachment();
  CDBAccess* connection = new CDBAccess(nullptr);
  connection->AddRef();
  connection->SetDatabase(db);
  EXPECT_EQ(Titles(connection, L"D:\\Gone\\"), std::vector<std::string>{"A"});

  // A new attachment in the same object: the kept statement's handle is of
  // the old one.
  db->Disconnect();
  db->Connect();
  EXPECT_EQ(Titles(connection, L"D:\\Gone\\"), std::vector<std::string>{"A"});

  EXPECT_EQ(connection->ReadStatements().GetReuseCount(), 1u) << "the kept statement was tried";

  // A kept statement of an attachment that is gone is dropped, not tried.
  db->Disconnect();
  detail::CReadStatements::CEntry entry;
  EXPECT_FALSE(connection->ReadStatements().Take(db, L"any", entry));
  db->Connect();
  EXPECT_EQ(Titles(connection, L"D:\\Gone\\"), std::vector<std::string>{"A"});
  EXPECT_EQ(connection->ReadStatements().GetReuseCount(), 1u);
  connection->Release();
}

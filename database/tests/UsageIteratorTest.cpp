// The usage history against the private server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/UsageIterator.h"
#include "database/tests/MiscTestSupport.h"

using namespace ovdba;
using namespace ovdba::misctest;

namespace {

std::wstring NewPath() {
  static std::atomic<int> n{0};
  return L"Z:\\usage\\u" + std::to_wstring(++n) + L".mp3";
}

// The values are spliced into the statement as text. The time is put between quotes here, while
// the amount goes in bare and so must be a valid SQL expression itself, such as 40.
void AddUse(int file, int type, int flags, const std::string& time, const std::string& amount) {
  Exec("INSERT INTO T_UsageHistory (C_RefFileID, C_UsageType, C_UsageFlags, C_UsageTime, C_AmountOfUse) VALUES (" +
       std::to_string(file) + ", " + std::to_string(type) + ", " + std::to_string(flags) + ", '" + time + "', " +
       amount + ")");
}

// An iterator over the usage rows of one file.
TOVDBPtr<IOVDBUsageIterator> ForFile(int file, const TOVDBColumnsOfInterest& columns) {
  IOVDBCondition* raw = nullptr;
  // The calls fill raw pointers, which Attach takes over with no Release after it. The checks are
  // EXPECT, since ASSERT returns without a value and cannot stand in a function that returns one.
  EXPECT_EQ(IOVDBCondition::ConstructNumberColumn(&raw, ovdbciFileID, file, ovdbcmpEqual), 0);
  TOVDBPtr<IOVDBCondition> condition;
  condition.Attach(raw);
  IOVDBUsageIterator* it = nullptr;
  EXPECT_EQ(IOVDBUsageIterator::Construct(&it, condition, columns), 0) << LastError();
  TOVDBPtr<IOVDBUsageIterator> p;
  p.Attach(it);
  return p;
}

// Ordered by time, so the first text belongs to the earliest use. The query does not run in the
// iterator's transaction, which is why it can show whether a flag update has been committed.
std::vector<std::string> FlagsOf(int file) {
  return Column("SELECT C_UsageFlags FROM T_UsageHistory WHERE C_RefFileID=" + std::to_string(file) +
                " ORDER BY C_UsageTime");
}

}  // namespace

TEST(DbUsage, SelectsFileIdFirstThenTheRequestedAndTheUsageColumns) {
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciTitle);
  columns.set(ovdbciUsageCounter);
  TOVDBPtr<IOVDBUsageIterator> it = ForFile(1, columns);
  // GetStatement is called on the concrete class, and the text is checked without running the
  // query.
  auto* usage = dynamic_cast<CUsageIterator*>(it.Get());
  ASSERT_NE(usage, nullptr);
  CSqlStream sql;
  usage->GetStatement(sql, 0, -1);
  const std::wstring text = sql.Text();
  EXPECT_EQ(text.find(L"SELECT "), 0u);
  const size_t from = text.find(L" FROM ");
  ASSERT_NE(from, std::wstring::npos);
  // "SELECT " is seven characters long and was found at 0, so this cuts out just the column list.
  // Names in the join or the condition cannot satisfy the order checks below.
  std::wstring list = text.substr(7, from - 7);
  // Ascending identifiers: 0, 12, 31, 82..85.
  EXPECT_NE(list.find(L"C_FileID"), std::wstring::npos);
  // A missing name gives npos, the largest value, and so fails the comparison in which it stands
  // on the left.
  EXPECT_LT(list.find(L"C_FileID"), list.find(L"C_Title"));
  EXPECT_LT(list.find(L"C_Title"), list.find(L"C_UsageCounter"));
  EXPECT_LT(list.find(L"C_UsageCounter"), list.find(L"C_UsageType"));
  EXPECT_LT(list.find(L"C_UsageType"), list.find(L"C_UsageFlags"));
  EXPECT_LT(list.find(L"C_UsageFlags"), list.find(L"C_UsageTime"));
  EXPECT_LT(list.find(L"C_UsageTime"), list.find(L"C_AmountOfUse"));
  // With the usage table on the left of the join, a use is listed even when no file row matches
  // it.
  EXPECT_NE(text.find(L" T_UsageHistory LEFT JOIN T_Files ON T_UsageHistory.C_RefFileID=T_Files.C_FileID "),
            std::wstring::npos);
  EXPECT_NE(text.find(L" WHERE ("), std::wstring::npos);
}

TEST(DbUsage, ListsEachUseWithItsValues) {
  const int file = AddFile(NewPath());
  // Of the amounts 40, 95 and 100, the last two lie above 90, which gives the counter of 2 checked
  // at the end.
  AddUse(file, 1, 0, "2009-06-01 10:00:00", "40");
  AddUse(file, 2, 1, "2009-07-01 10:00:00", "95");
  AddUse(file, 3, 0, "2010-01-01 10:00:00", "100");
  // No column is asked for, yet the getters below work, because the file identifier and the usage
  // columns are selected in any case.
  TOVDBPtr<IOVDBUsageIterator> it = ForFile(file, TOVDBColumnsOfInterest());
  ASSERT_EQ(it->Execute(0), 0) << LastError();
  std::vector<int> types;
  HRESULT r;
  // The loop leaves on any result but 0. The result is declared outside so that the check after
  // the loop can tell the end of the rows from a failure.
  for (;;) {
    TOVDBPtr<IOVDBUsageEntry> entry;
    r = it->Next(&entry);
    if (r != 0) break;
    int id = 0, type = 0;
    EXPECT_EQ(entry->GetFileID(id), 0);
    EXPECT_EQ(id, file);
    ASSERT_EQ(entry->GetUsageType(type), 0);
    types.push_back(type);
    // 77 is none of the stored amounts, so an output left untouched would show.
    BYTE amount = 77;
    SYSTEMTIME time{};
    ASSERT_EQ(entry->GetUsageTime(time), 0);
    // The type tells which use this is, since the test does not rely on the order of the rows.
    if (type == 1) {
      EXPECT_EQ(entry->GetAmountOfUse(amount), 0);
      EXPECT_EQ(amount, 40);
      // Before 5 June 2009 the stamp is handed out as stored.
      EXPECT_EQ(time.wYear, 2009);
      EXPECT_EQ(time.wMonth, 6);
      EXPECT_EQ(time.wHour, 10);
    } else if (type == 3) {
      EXPECT_EQ(entry->GetAmountOfUse(amount), 0);
      EXPECT_EQ(amount, 100);
    } else {
      DWORD flags = 0;
      EXPECT_EQ(entry->GetUsageFlags(flags), 0);
      EXPECT_EQ(flags, 1u);
    }
    TOVDBPtr<IOVDBDataSet> row;
    EXPECT_EQ(entry->GetDataSet(&row), 0);
    EXPECT_TRUE(row);
  }
  EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{1, 2, 3}));  // the file once per use
  // The uses of more than 90 percent counted into the file.
  EXPECT_EQ(Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(file)), "2");
}

TEST(DbUsage, FlagUpdatesAreCommittedByTheNextExecute) {
  const int file = AddFile(NewPath());
  AddUse(file, 1, 0, "2011-01-01 10:00:00", "50");
  AddUse(file, 1, 0, "2011-01-02 10:00:00", "50");
  TOVDBPtr<IOVDBUsageIterator> it = ForFile(file, TOVDBColumnsOfInterest());
  ASSERT_EQ(it->Execute(0), 0);
  TOVDBPtr<IOVDBUsageEntry> first, second;
  // Both entries are fetched before either is changed, so both updates are pending on the same
  // execution.
  ASSERT_EQ(it->Next(&first), 0);
  ASSERT_EQ(it->Next(&second), 0);
  // The order matters: 4 is set first and 9 second, and the later value ends up in both rows.
  EXPECT_EQ(first->SetUsageFlags(4), 0) << LastError();
  EXPECT_EQ(second->SetUsageFlags(9), 0) << LastError();
  // Not committed yet: another transaction still sees the old flags.
  EXPECT_EQ(FlagsOf(file), (std::vector<std::string>{"0", "0"}));
  ASSERT_EQ(it->Execute(0), 0) << LastError();
  // Every usage row of the file took the last value.
  EXPECT_EQ(FlagsOf(file), (std::vector<std::string>{"9", "9"}));
  TOVDBPtr<IOVDBUsageEntry> again;
  ASSERT_EQ(it->Next(&again), 0);
  DWORD flags = 0;
  EXPECT_EQ(again->GetUsageFlags(flags), 0);
  EXPECT_EQ(flags, 9u);  // the re-executed query sees them

  // Execute without pending updates commits nothing and runs the query.
  ASSERT_EQ(it->Execute(0), 0);
  EXPECT_EQ(FlagsOf(file), (std::vector<std::string>{"9", "9"}));

  // Pending updates are committed when the iterator goes.
  TOVDBPtr<IOVDBUsageEntry> last;
  ASSERT_EQ(it->Next(&last), 0);
  EXPECT_EQ(last->SetUsageFlags(2), 0);
  // Every entry is released before the iterator, so that nothing this test still holds can put off
  // the commit expected when the iterator goes.
  last.Clear();
  again.Clear();
  first.Clear();
  second.Clear();
  it.Clear();
  EXPECT_EQ(FlagsOf(file), (std::vector<std::string>{"2", "2"}));
}

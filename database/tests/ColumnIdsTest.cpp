// Column sets: select lists, aggregate forms, positions and joins written
// from the library schema's column registry.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "database/ColumnIds.h"
#include "database/ColumnsAndTables.h"
#include "platform/ibpp/Ibpp.h"

namespace ovdba {
namespace {

// Writes into a stream of its own, so the result holds nothing but the set's output; an exception
// from the set passes on to the caller.
std::wstring Select(const CColumnIDs& ids, int kind = 0) {
  std::wostringstream out;
  ids.GetColumnString(out, kind);
  return out.str();
}

std::wstring Joins(const CColumnIDs& ids) {
  std::wostringstream out;
  ids.GetJoinString(out);
  return out.str();
}

// Blanks belong to the expected texts: these three joins begin and end with one, while the
// T_StreamInfo join further down has none at its end.
const wchar_t kAlbumJoin[] = L" LEFT JOIN T_Album ON T_Album.C_AlbumID=C_RefAlbumID ";
const wchar_t kVolumeJoin[] = L" LEFT JOIN T_Volume ON T_Volume.C_VolumeID=C_RefVolumeID ";
const wchar_t kDirectoryJoin[] = L" LEFT JOIN T_Directory ON T_Directory.C_DirectoryID=C_RefDirectoryID ";

// The numbers matter in themselves, since callers also pass columns as plain integers. The values
// checked are spread over the range, so an enumerator added or removed in between shifts at least
// one of them.
TEST(DbColumnIds, EnumerationValuesMatchTheirColumns) {
  EXPECT_EQ(ovdbciFileID, 0);
  EXPECT_EQ(ovdbciDirectoryFlags, 44);
  EXPECT_EQ(ovdbciBackupTime, 46);
  EXPECT_EQ(ovdbciRefSPStyleGroupID, 62);
  EXPECT_EQ(ovdbciFolderCreationTm, 65);
  EXPECT_EQ(ovdbciUsageType, 82);
  EXPECT_EQ(ovdbciRefSourceID, 92);
}

TEST(DbColumnIds, EveryAssignedIdentifierHasItsColumn) {
  const CColumnsAndTables& registry = CColumnsAndTables::Shared();
  int registered = 0;
  for (int id = 0; id < kInternColumnIdCount; ++id) {
    const CColumn* column = registry.GetColumn(id);
    // These three identifiers have no column to select. With 93 identifiers in total, 90 remain,
    // which is the count checked after the loop.
    if (id == 45 || id == 63 || id == 64) {
      EXPECT_EQ(column, nullptr) << id;
      continue;
    }
    ASSERT_NE(column, nullptr) << id;
    EXPECT_EQ(column->GetColumnID(), id);
    ++registered;
  }
  EXPECT_EQ(registered, 90);
  EXPECT_STREQ(registry.GetColumn(ovdbciAlbum)->GetName(), L"C_Album");
  EXPECT_STREQ(registry.GetColumn(ovdbciAlbum)->GetTable()->GetName(), L"T_Album");
  EXPECT_STREQ(registry.GetColumn(ovdbciCatAssignCount)->GetTable()->GetName(), L"VT_CatAssignCount");
  EXPECT_STREQ(registry.GetColumn(ovdbciFaveArtist)->GetSqlType(), L"VARCHAR(250)");
  EXPECT_EQ(registry.GetColumn(ovdbciTitle)->GetTableJoin(), nullptr);
}

TEST(DbColumnIds, EmptySetWritesNothing) {
  CColumnIDs ids(nullptr);
  EXPECT_EQ(Select(ids), L"");
  EXPECT_EQ(Joins(ids), L"");
  // The kind is only checked at the first column.
  EXPECT_EQ(Select(ids, 9), L"");
}

TEST(DbColumnIds, SelectListPositionsAndSingleJoin) {
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciAlbum);
  ids.AddColumn(ovdbciFileID);
  ids.AddColumn(ovdbciTitle);
  // The album was added first, yet the list follows the identifiers: 0, 12, 15. Positions count
  // from 1 in that same order, so a reader of the result row must not rely on the order of the
  // AddColumn calls.
  EXPECT_EQ(Select(ids), L"C_FileID,C_Title,C_Album");
  EXPECT_EQ(ids.GetColumnPosition(0), 1);
  EXPECT_EQ(ids.GetColumnPosition(12), 2);
  EXPECT_EQ(ids.GetColumnPosition(15), 3);
  // 255 is the answer for a column that is not in the set, and also for identifiers without a
  // column.
  for (int id = 0; id < kInternColumnIdCount; ++id)
    if (id != 0 && id != 12 && id != 15) {
      EXPECT_EQ(ids.GetColumnPosition(id), 255) << id;
    }
  EXPECT_EQ(Joins(ids), kAlbumJoin);
}

TEST(DbColumnIds, PositionsFollowChanges) {
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciTitle);
  EXPECT_EQ(ids.GetColumnPosition(ovdbciTitle), 1);
  // The file id sorts before the title, so the title moves from position 1 to 2 and returns to 1
  // once the file id is removed. Positions worked out earlier must not outlive a change of the
  // set.
  ids.AddColumn(ovdbciFileID);
  EXPECT_EQ(ids.GetColumnPosition(ovdbciTitle), 2);
  TColumnIDSet remove;
  remove.set(ovdbciFileID);
  ids.RemoveColumns(remove);
  EXPECT_EQ(ids.GetColumnPosition(ovdbciTitle), 1);
  EXPECT_EQ(ids.GetColumnPosition(ovdbciFileID), 255);
  ids.AddColumn(ovdbciNone);  // ignored, but positions are rebuilt
  EXPECT_EQ(Select(ids), L"C_Title");
}

TEST(DbColumnIds, AggregateForms) {
  struct Case {
    int kind;
    const wchar_t* expected;
  } cases[] = {
      {0, L"C_Filesize,C_Streamlen"},
      {1, L"SUM(C_Filesize),SUM(C_Streamlen)"},
      {2, L"MIN(C_Filesize),MIN(C_Streamlen)"},
      {3, L"MAX(C_Filesize),MAX(C_Streamlen)"},
      {4, L"AVG(C_Filesize),AVG(C_Streamlen)"},
  };
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciStreamlen);
  ids.AddColumn(ovdbciFilesize);
  // One set serves all five kinds, so writing must leave it unchanged. C_Filesize comes first each
  // time although it was added second.
  for (const Case& c : cases) EXPECT_EQ(Select(ids, c.kind), c.expected) << c.kind;
}

TEST(DbColumnIds, UnknownAggregateKindRaisesBadArgument) {
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciFilesize);
  // The valid kinds run from 0 to 4, so -1 and 5 are the nearest values on either side.
  for (int kind : {-1, 5, 99}) {
    try {
      Select(ids, kind);
      FAIL() << kind;
    } catch (const IBPP::Exception& e) {
      EXPECT_EQ(e.SqlCode(), -99999);
      // Compared as unsigned because the top bit of the code is set; as a signed number it would
      // be negative.
      EXPECT_EQ(static_cast<uint32_t>(e.EngineCode()), 0x8000000Bu);
      EXPECT_STREQ(e.ErrorMessage(), "unknown stat type");
      EXPECT_STREQ(e.Origin(), "CColumnIDs::GetColumnString");
    }
  }
}

TEST(DbColumnIds, UnassignedIdentifierRaisesAndKeepsEarlierOutput) {
  for (int id : {45, 63, 64}) {
    CColumnIDs ids(nullptr);
    ids.AddColumn(ovdbciFileID);
    // Adding checks the range only. That the identifier has no column comes out when the set is
    // written.
    ids.AddColumn(id);
    std::wostringstream out;
    try {
      ids.GetColumnString(out);
      FAIL() << id;
    } catch (const IBPP::Exception& e) {
      EXPECT_EQ(static_cast<uint32_t>(e.EngineCode()), 0x80000000u);
      EXPECT_STREQ(e.ErrorMessage(), "Fatal error: could not get column for Flag");
    }
    // What was written before the failure stays in the stream, without a comma for the column that
    // failed, so a caller must discard the statement text after this exception.
    EXPECT_EQ(out.str(), L"C_FileID");
    std::wostringstream joins;
    EXPECT_THROW(ids.GetJoinString(joins), IBPP::Exception);
  }
}

TEST(DbColumnIds, OutOfRangeIdentifiers) {
  CColumnIDs ids(nullptr);
  // 93 is the first identifier past the end; 92, added below, is the last valid one. Negative
  // values throw as well, apart from ovdbciNone, which AddColumn ignores.
  for (int id : {93, 200, -2}) {
    try {
      ids.AddColumn(id);
      FAIL() << id;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "invalid bitset<N> position");
    }
    EXPECT_THROW(ids.HasColumn(id), std::out_of_range);
  }
  EXPECT_TRUE(ids.IsEmpty());
  ids.AddColumn(92);
  EXPECT_TRUE(ids.HasColumn(92));
  EXPECT_FALSE(ids.HasColumn(91));
}

TEST(DbColumnIds, VolumeJoinBringsTheDirectoryJoinOnce) {
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciDrive);
  ids.AddColumn(ovdbciDirectoryType);
  // T_Directory first: the T_Volume join names its C_RefVolumeID, and
  // Firebird 3 refuses a join condition on a table joined later.
  EXPECT_EQ(Joins(ids), std::wstring(kDirectoryJoin) + kVolumeJoin);

  // Texts already in the statement are not written again; the set grows.
  TJoinTextSet written;
  std::wostringstream first;
  CColumnIDs directoryOnly(nullptr);
  directoryOnly.AddColumn(ovdbciDirectory);
  directoryOnly.GetJoinString(first, written);
  EXPECT_EQ(first.str(), kDirectoryJoin);
  std::wostringstream second;
  ids.GetJoinString(second, written);
  EXPECT_EQ(second.str(), kVolumeJoin);
  EXPECT_EQ(written.size(), 2u);
}

TEST(DbColumnIds, ColumnsOfOneTableJoinOnce) {
  CColumnIDs ids(nullptr);
  ids.AddColumn(ovdbciBitrate);
  ids.AddColumn(ovdbciTempo);
  EXPECT_EQ(Joins(ids), L" LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID");
}

TEST(DbColumnIds, PublicSetAndTableSets) {
  TColumnsOfInterest publicSet;
  publicSet.set(ovdbciFileID);
  publicSet.set(ovdbciUsageType);
  CColumnIDs ids(nullptr);
  ids.AddColumns(publicSet);
  EXPECT_EQ(Select(ids), L"C_FileID,C_UsageType");
  const CColumnsAndTables& registry = CColumnsAndTables::Shared();
  EXPECT_TRUE(ids.Intersects(registry.m_T_UsageHistory.GetColumnSet()));
  EXPECT_FALSE(ids.Intersects(registry.m_T_Album.GetColumnSet()));
  // The columns of T_VisualInfo slot in between the two already there, by identifier, and removing
  // the same table set leaves exactly those two.
  ids.AddTableColumns(registry.m_T_VisualInfo.GetColumnSet());
  EXPECT_EQ(Select(ids), L"C_FileID,C_HRes,C_VRes,C_AspectRatio,C_JpxLastWrite,C_UsageType");
  ids.RemoveColumns(registry.m_T_VisualInfo.GetColumnSet());
  EXPECT_EQ(Select(ids), L"C_FileID,C_UsageType");
}

TEST(DbColumnIds, AreColumnsKnown) {
  const CColumnsAndTables& registry = CColumnsAndTables::Shared();
  TColumnsOfInterest set;
  // The empty set counts as known. One identifier without a column, such as 45 below, is enough to
  // make the whole set unknown.
  EXPECT_TRUE(registry.AreColumnsKnown(set));
  set.set(0);
  set.set(82);
  EXPECT_TRUE(registry.AreColumnsKnown(set));
  set.set(45);
  EXPECT_FALSE(registry.AreColumnsKnown(set));
}

}  // namespace
}  // namespace ovdba

/*
 * Checks the SQL that conditions write, as exact text together with a description of the bound
 * parameters; the statements are not run. Write() sends a condition through a fresh CSqlStream,
 * Column() does the same for a new CColumnCnd filled by a lambda, and ExpectRefused() covers the
 * fills that must throw. Without a column set a condition writes a test for someone else's WHERE
 * clause; with one it also writes its source table, the joins and the WHERE. The directory and
 * file tests map drives first, because those conditions look the drive up. The last test runs in a
 * child process, since it has to see a program in which nothing has connected.
 */
#include "database/Condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <variant>

#include "database/ColumnsAndTables.h"
#include "database/DBAccessMap.h"
#include "database/FileInfo.h"
#include "database/tests/DriveTable.h"

using namespace ovdba;

namespace {

// Begins with a blank, and the writer adds one of its own, which is why the expected texts have
// two blanks before COLLATE.
const OvString kCollation(L" COLLATE UTF8_FILESYS_OV");
// Firebird cannot tell the type of a bare ? inside UPPER(), so the parameter gets one through the
// cast. 8191 is the longest UTF8 VARCHAR: 32765 bytes at up to 4 bytes a character.
const std::wstring kTyped = L"CAST(? AS VARCHAR(8191) CHARACTER SET UTF8)";

struct Written {
  std::wstring text;
  // The parameters as readable text, in the order of their question marks and separated by commas.
  // Strings stand in quotes with inner apostrophes doubled; numbers stand bare. The quoting
  // belongs to this description, not to the bound value.
  std::wstring params;
};

Written Write(IOVDBCondition& condition, CColumnIDs* columns = nullptr) {
  CSqlStream sql;
  // No connection is passed, so these conditions have to write themselves without asking a
  // database. A null column set selects the form without source table and WHERE.
  condition.WriteCondition(nullptr, sql, columns);
  return {sql.Text(), sql.Params().Describe()};
}

// Runs fill on a fresh column condition and writes it without column set.
Written Column(const std::function<void(CColumnCnd&)>& fill) {
  CColumnCnd condition(kCollation);
  fill(condition);
  return Write(condition);
}

// The exception a fill raises.
void ExpectRefused(const std::function<void(CColumnCnd&)>& fill, const wchar_t* message, HRESULT result) {
  CColumnCnd condition(kCollation);
  // Only the library's own exception type is caught. Another type leaves the function and fails
  // the test that called it.
  try {
    fill(condition);
    ADD_FAILURE() << "no exception, expected " << OvString(message).operator const wchar_t*();
  } catch (const CIBPPExtensionException& e) {
    EXPECT_STREQ(e.GetMessageText(), message);
    EXPECT_STREQ(e.GetContext(), L"CColumnCnd::Set");
    // The result separates the two sorts of refusal: OVDB_E_INVALIDARG for a bad value or
    // comparator, OVDB_E_NOTIMPL for a column that does not take this type of value. The SQL code
    // is the same for both.
    EXPECT_EQ(e.GetResult(), result) << OvString(message).operator const wchar_t*();
    EXPECT_EQ(e.SqlCode(), DB_SELF_GENERATED_SQL_ERR);
  }
}

LONG L(LONG v) { return v; }

TEST(DbConditionColumn, DefaultCollationIsTheSchemasFileSystemCollation) {
  // Built without kCollation, so the clause in the text can only come from the constructor's
  // default.
  CColumnCnd condition;
  condition.Set(ovdbciTitle, L"Rock", ovdbcmpEqual, FALSE);
  EXPECT_EQ(Write(condition).text, L"(UPPER(C_Title " + std::wstring(L" ") + CColumnsAndTables::CollationClause(1) +
                                       L")=UPPER(" + kTyped + L"  " + CColumnsAndTables::CollationClause(1) + L"))");
  // The check above takes its expectation from CollationClause(1) and would hold with a different
  // clause too; this one pins the name.
  EXPECT_EQ(std::wstring(CColumnsAndTables::CollationClause(1)), L"COLLATE UTF8_FILESYS_OV");
}

// The form depends on the table that holds the column. A column of T_Files is compared directly;
// volume columns are reached through nested selects over directory and volume; stream and picture
// columns go through the file id. Column 3 needs one select less than column 8, because the
// directory row already holds the volume's id.
TEST(DbConditionColumn, IntegerForm) {
  struct {
    int column;
    // The value is passed by address, since a null pointer stands for SQL NULL in this form; see
    // the next test.
    LONG value;
    // On flag columns the comparators look at bits. With the mask 6 and a stored 2, bin_and gives
    // 2: ovdbcmpContaining fails because it wants all bits (2 is not 6), ovdbcmpNotContaining
    // fails because it wants none (2 is not 0), and ovdbcmpContainsNot holds because it wants at
    // least one missing. The mask is bound twice where the result is compared with the mask
    // itself.
    TComparator cmp;
    const wchar_t* text;
    const wchar_t* params;
  } cases[] = {
      {31, 5, ovdbcmpGreater, L"(C_UsageCounter>?)", L"5"},
      {0, 17, ovdbcmpNotEqual, L"(C_FileID!=?)", L"17"},
      {3, 2, ovdbcmpEqual, L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID=?))", L"2"},
      {8, -5, ovdbcmpEqual,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
       L"T_Volume WHERE C_VolumeSerial=?)))",
       L"-5"},
      {47, 4, ovdbcmpLessEqual,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
       L"T_Volume WHERE C_Location<=?)))",
       L"4"},
      {23, 128000, ovdbcmpGreaterEqual, L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Bitrate>=?))",
       L"128000"},
      {33, 640, ovdbcmpLess, L"(C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE C_HRes<?))", L"640"},
      {62, 3, ovdbcmpEqual, L"(C_RefSPStyleID IN (SELECT C_SPStyleID FROM T_SPStyle WHERE C_RefSPStyleGroupID=?))",
       L"3"},
      // Comparators without a rule for the column are written as they are.
      {53, 3, ovdbcmpContaining, L"(C_UserRating CONTAINING ?)", L"3"},
      // Tempo: a window of one around the value for = and !=.
      {19, 120, ovdbcmpEqual,
       L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE (C_Tempo>=? AND C_Tempo<?)))", L"119.5,120.5"},
      {19, 120, ovdbcmpNotEqual,
       L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE (C_Tempo<=? OR C_Tempo>=?)))", L"119.5,120.5"},
      {63, 90, ovdbcmpGreater, L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Tempo>?))", L"90"},
      // Flags.
      {36, 8, ovdbcmpContaining, L"(bin_and(C_FileFlags,?)=?)", L"8,8"},
      {36, 8, ovdbcmpNotContaining, L"(bin_and(C_FileFlags,?)=0)", L"8"},
      {37, 6, ovdbcmpContainsNot, L"(bin_and(C_FACFlags,?)!=?)", L"6,6"},
      {37, 6, ovdbcmpEqual, L"(C_FACFlags=?)", L"6"},
      {81, 4, ovdbcmpContaining, L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE bin_and(C_StreamFlags,?)=?))",
       L"4,4"},
      // Sources: 0 means "no source".
      {73, 2, ovdbcmpEqual, L"(C_RefSourceID IN (SELECT C_SourceID FROM T_SourceDesc WHERE C_SourceType=?))", L"2"},
      {73, 0, ovdbcmpNotEqual, L"(C_RefSourceID  IS NOT null)", L""},
      // The year goes through the text form's year rule.
      {17, 2009, ovdbcmpEqual, L"(C_MediaCreationTm>=? AND C_MediaCreationTm<?)", L"200900000000000000,201000000000000000"},
  };
  // Two columns turn equality into a range. Tempo 120 means from 119.5 up to but not including
  // 120.5, and != is the exact opposite, so 120.5 itself counts as different. The year 2009 runs
  // from 200900000000000000 up to but not including 201000000000000000, because the column holds
  // the whole date as one number with the year in front.
  for (const auto& c : cases) {
    Written w = Column([&](CColumnCnd& cnd) { cnd.Set(c.column, &c.value, c.cmp); });
    EXPECT_EQ(w.text, c.text) << c.column;
    EXPECT_EQ(w.params, c.params) << c.column;
  }
}

TEST(DbConditionColumn, IntegerNullsAndRefusals) {
  // The cast picks the overload: a bare nullptr would fit the LONG and the LONGLONG form equally
  // well and would not compile.
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(0, static_cast<const LONG*>(nullptr), ovdbcmpEqual); }).text,
            L"(C_FileID IS null)");
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(36, static_cast<const LONG*>(nullptr), ovdbcmpNotEqual); }).text,
            L"(C_FileFlags IS NOT null)");
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(73, static_cast<const LONG*>(nullptr), ovdbcmpEqual); }).text,
            L"(C_RefSourceID  IS null)");
  const LONG eight = 8;
  // NULL can be tested only with = and !=. An ordering comparison with NULL is unknown for every
  // row in SQL, so it is refused here and does not become a condition that matches nothing.
  ExpectRefused([](CColumnCnd& c) { c.Set(0, static_cast<const LONG*>(nullptr), ovdbcmpLess); },
                L"Invalid comparator on NULL!", OVDB_E_INVALIDARG);
  ExpectRefused([&](CColumnCnd& c) { c.Set(36, &eight, ovdbcmpLess); }, L"Invalid comparator on flags!",
                OVDB_E_INVALIDARG);
  // 11 and -1 lie outside the known comparators, hence the general message; ovdbcmpLess above is a
  // known one that flag columns do not accept.
  ExpectRefused([&](CColumnCnd& c) { c.Set(31, &eight, static_cast<TComparator>(11)); }, L"Invalid comparator!",
                OVDB_E_INVALIDARG);
  ExpectRefused([&](CColumnCnd& c) { c.Set(31, &eight, static_cast<TComparator>(-1)); }, L"Invalid comparator!",
                OVDB_E_INVALIDARG);
  // The column exists but holds text, so the refusal is "not implemented" and not "invalid
  // argument".
  ExpectRefused([&](CColumnCnd& c) { c.Set(12, &eight, ovdbcmpEqual); }, L"Unsupported column: 12 for type int",
                OVDB_E_NOTIMPL);
  (void)L;
}

TEST(DbConditionColumn, OwnSourceOfStreamFlagsWithColumnSet) {
  CColumnCnd condition(kCollation);
  const LONG four = 4;
  condition.Set(81, &four, ovdbcmpNotContaining);
  // The statement starts from the table that holds the tested column and joins the files to it,
  // the reverse of the nested select written without a column set.
  EXPECT_EQ(condition.GetOwnSource().text, L"T_StreamInfo LEFT JOIN T_Files ON T_StreamInfo.C_RefFileID=T_Files.C_FileID");
  CColumnIDs columns(nullptr);
  columns.AddColumn(ovdbciFileID);
  columns.AddColumn(ovdbciTitle);
  columns.AddColumn(ovdbciArtist);
  columns.AddColumn(ovdbciStreamlen);  // in T_StreamInfo: its join is left out
  // The output runs from the source table to the end of the WHERE; the select list is not part of
  // it. The artist join follows the source, since the artist's name lives in a table of its own,
  // while C_Title needs no join.
  Written w = Write(condition, &columns);
  EXPECT_EQ(w.text,
            L"T_StreamInfo LEFT JOIN T_Files ON T_StreamInfo.C_RefFileID=T_Files.C_FileID LEFT JOIN T_Artist ON "
            L"T_Artist.C_ArtistID=C_RefArtistID  WHERE bin_and(C_StreamFlags,?)=0");
  EXPECT_EQ(w.params, L"4");
  TOVDBColumnsOfInterest used;
  // Reports the columns the condition itself tests, not those selected along with it: four columns
  // were added to the set, yet only 81 is reported.
  condition.GetConditionColumns(used);
  EXPECT_EQ(used.count(), 1u);
  EXPECT_TRUE(used.test(81));
}

TEST(DbConditionColumn, Int64Form) {
  // 5000000000 and 1 << 40 do not fit in 32 bits, while 7 and 42 do; the difference matters for
  // the columns that have only an integer form.
  const LONGLONG big = 5000000000LL, small = 7, id = 42, huge = 1LL << 40;
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(11, &big, ovdbcmpGreaterEqual); }).text, L"(C_Filesize>=?)");
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(11, &big, ovdbcmpGreaterEqual); }).params, L"5000000000");
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(20, static_cast<const LONGLONG*>(nullptr), ovdbcmpEqual); }).text,
            L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Streamlen IS null))");
  // Equality uses = with a single-value select, so at most one stream row may hold this value:
  // Firebird raises an error when such a select returns two. The other comparators can match many
  // rows and use IN.
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(67, &id, ovdbcmpEqual); }).text,
            L"(C_FileID = (SELECT C_RefFileID FROM T_StreamInfo WHERE C_LocZerezAV2=?))");
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(67, &id, ovdbcmpGreater); }).text,
            L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_LocZerezAV2>?))");
  // A file can lack this value in two ways: its stream row holds NULL, or it has no stream row at
  // all. NOT EXISTS covers both, whereas an IN over rows with NULL would miss the files of the
  // second sort.
  const std::wstring exists =
      L"EXISTS( SELECT C_LocZerezAV2 FROM T_StreamInfo SubSelNoLocZerezAV WHERE "
      L"SubSelNoLocZerezAV.C_RefFileID=C_FileID AND SubSelNoLocZerezAV.C_LocZerezAV2 IS NOT NULL)";
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(67, static_cast<const LONGLONG*>(nullptr), ovdbcmpEqual); }).text,
            L"(NOT " + exists + L")");
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(67, static_cast<const LONGLONG*>(nullptr), ovdbcmpNotEqual); }).text,
            L"(" + exists + L")");
  {
    CColumnCnd c(kCollation);
    c.Set(67, &id, ovdbcmpLess);
    // The form for a statement that starts from the table of the column: the bare comparison, with
    // no select around it.
    EXPECT_EQ(c.GetOwnWhere().text, L"(C_LocZerezAV2<?)");
  }
  // Other columns take a value that fits in 32 bits through the integer form.
  EXPECT_EQ(Column([&](CColumnCnd& c) { c.Set(31, &small, ovdbcmpEqual); }).text, L"(C_UsageCounter=?)");
  // 1 << 40 is 1099511627776. It is refused, not cut to its low 32 bits, which would be 0 and
  // would silently match the wrong rows.
  ExpectRefused([&](CColumnCnd& c) { c.Set(31, &huge, ovdbcmpEqual); }, L"Unsupported column: 31 for type int64",
                OVDB_E_NOTIMPL);
  // A null has no value that could be handed on as a 32-bit integer, so for this column it is
  // refused like one that is too large, although the integer form itself knows NULL.
  ExpectRefused([&](CColumnCnd& c) { c.Set(31, static_cast<const LONGLONG*>(nullptr), ovdbcmpEqual); },
                L"Unsupported column: 31 for type int64", OVDB_E_NOTIMPL);
  ExpectRefused([&](CColumnCnd& c) { c.Set(67, static_cast<const LONGLONG*>(nullptr), ovdbcmpLess); },
                L"Invalid comparator on NULL!", OVDB_E_INVALIDARG);
}

TEST(DbConditionColumn, FloatForm) {
  // The integer form writes the same text for this column; the whole number 128.0 is also
  // described as 128.
  Written w = Column([](CColumnCnd& c) { c.Set(23, 128.0f, ovdbcmpGreaterEqual); });
  EXPECT_EQ(w.text, L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Bitrate>=?))");
  EXPECT_EQ(w.params, L"128");
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(29, -0.75f, ovdbcmpLess); }).text,
            L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_AutoLoudness<?))");
  ExpectRefused([](CColumnCnd& c) { c.Set(23, std::nanf(""), ovdbcmpEqual); }, L"NaN value for column: 23",
                OVDB_E_INVALIDARG);
  // Infinity is turned away by the same check and with the same message as NaN, so no value that
  // is not finite gets bound.
  ExpectRefused([](CColumnCnd& c) { c.Set(19, std::numeric_limits<float>::infinity(), ovdbcmpEqual); },
                L"NaN value for column: 19", OVDB_E_INVALIDARG);
  ExpectRefused([](CColumnCnd& c) { c.Set(12, 1.0f, ovdbcmpEqual); }, L"Unsupported column: 12 for type float",
                OVDB_E_NOTIMPL);
}

TEST(DbConditionColumn, TextForm) {
  // The tail of each UPPER() call, closing bracket included; that is why the expected texts open
  // UPPER( and never seem to close it.
  const std::wstring up = L"  COLLATE UTF8_FILESYS_OV)";
  struct {
    int column;
    const wchar_t* text;
    // The comparator also decides the link to a lookup table. Equality on genre, artist or file
    // name compares the reference with a single-value select, while the other comparators use IN,
    // because a condition such as "not Queen" matches many rows.
    TComparator cmp;
    // TRUE compares the column as it is. FALSE wraps both sides in UPPER() with the file system
    // collation. The number columns in the table, such as 0 and 8, are written without UPPER()
    // whatever this says, with the text itself as the parameter.
    BOOL sensitive;
    std::wstring expected;
    const wchar_t* params;
  } cases[] = {
      {12, L"Rock", ovdbcmpEqual, TRUE, L"((C_Title)=?)", L"'Rock'"},
      {12, L"Rock", ovdbcmpEqual, FALSE, L"(UPPER(C_Title" + up + L"=UPPER(" + kTyped + up + L")", L"'Rock'"},
      {12, L"O'Neil", ovdbcmpContaining, TRUE, L"((C_Title) CONTAINING ?)", L"'O''Neil'"},
      {18, nullptr, ovdbcmpNotEqual, TRUE, L"((C_Comment) IS NOT null)", L""},
      {18, nullptr, ovdbcmpEqual, FALSE, L"((C_Comment) IS null)", L""},
      {13, nullptr, ovdbcmpEqual, FALSE, L"(C_RefGenreID = (SELECT C_GenreID FROM T_Genre WHERE (C_Genre) IS null))", L""},
      {14, L"Queen", ovdbcmpEqual, TRUE, L"(C_RefArtistID = (SELECT C_ArtistID FROM T_Artist WHERE (C_Artist)=?))",
       L"'Queen'"},
      {14, L"Queen", ovdbcmpNotEqual, TRUE, L"(C_RefArtistID IN (SELECT C_ArtistID FROM T_Artist WHERE (C_Artist)!=?))",
       L"'Queen'"},
      {15, L"Best", ovdbcmpStarting, FALSE,
       L"(C_RefAlbumID IN (SELECT C_AlbumID FROM T_Album WHERE UPPER(C_Album" + up + L" STARTING UPPER(" + kTyped + up +
           L"))",
       L"'Best'"},
      {4, L"a.mp3", ovdbcmpEqual, TRUE,
       L"(C_RefFilenameID = (SELECT C_FilenameID FROM T_Filename WHERE (C_Filename)=?))", L"'a.mp3'"},
      {7, L"Disk", ovdbcmpEqual, TRUE,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
       L"T_Volume WHERE (C_Volumename)=?)))",
       L"'Disk'"},
      {45, L"Jazz", ovdbcmpEqual, TRUE,
       L"(C_FileID IN (SELECT C_RefFileID FROM T_CatAssign WHERE C_RefCategoryID IN ( SELECT C_CategoryID FROM "
       L"T_Category WHERE (C_Category)=?)))",
       L"'Jazz'"},
      {0, L"12", ovdbcmpEqual, TRUE, L"(C_FileID=?)", L"'12'"},
      {8, L"1234", ovdbcmpEqual, FALSE,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID IN ( SELECT C_VolumeID FROM "
       L"T_Volume WHERE C_VolumeSerial=?)))",
       L"'1234'"},
      {17, L"1999", ovdbcmpGreater, TRUE, L"(C_MediaCreationTm>?)", L"200000000000000000"},
      {17, L"1999", ovdbcmpLess, TRUE, L"(C_MediaCreationTm<?)", L"199900000000000000"},
      {17, L"1999", ovdbcmpNotEqual, TRUE, L"(C_MediaCreationTm<? OR C_MediaCreationTm>?)",
       L"199900000000000000,200000000000000000"},
      {17, nullptr, ovdbcmpEqual, TRUE, L"(C_MediaCreationTm IS null)", L""},
      {19, L"120.5", ovdbcmpGreater, TRUE, L"(C_FileID IN (SELECT C_RefFileID FROM T_StreamInfo WHERE C_Tempo>?))",
       L"120.5"},
      {34, L"480p", ovdbcmpEqual, TRUE, L"(C_FileID IN (SELECT C_RefFileID FROM T_VisualInfo WHERE C_VRes=?))", L"480"},
      {56, L"Strings", ovdbcmpEqual, TRUE,
       L"(C_RefSPInstrID IN (SELECT C_SPInstrID FROM T_SPInstr WHERE C_RefSPInstrGroupID = (SELECT C_SPInstrGroupID "
       L"FROM T_SPInstrGroup WHERE (C_SPInstrGroup)=?)))",
       L"'Strings'"},
  };
  // The year rule for "1999": > compares with 200000000000000000, the start of the next year, so
  // dates within 1999 are left out; < compares with the start of 1999; != asks for a date before
  // the first bound or after the second. Column 34 reads the leading number and drops the rest, so
  // "480p" is bound as 480.
  for (const auto& c : cases) {
    Written w = Column([&](CColumnCnd& cnd) { cnd.Set(c.column, c.text, c.cmp, c.sensitive); });
    EXPECT_EQ(w.text, c.expected) << c.column;
    EXPECT_EQ(w.params, c.params) << c.column;
  }
  // The value is bound as it is: no doubling inside the parameter.
  CColumnCnd cnd(kCollation);
  cnd.Set(12, L"O'Neil", ovdbcmpEqual, TRUE);
  // Ends the test if the count is wrong, because the next line reads the first parameter.
  ASSERT_EQ(cnd.GetConditionText().params.Size(), 1u);
  EXPECT_EQ(std::get<std::string>(cnd.GetConditionText().params.At(0)), "O'Neil");

  // The style group is two tables away from the files, so the source starts at the group and joins
  // over the styles to T_Files. The WHERE part comes without outer brackets.
  CColumnCnd group(kCollation);
  group.Set(58, L"Pop", ovdbcmpEqual, FALSE);
  EXPECT_EQ(group.GetOwnSource().text,
            L"T_SPStyleGroup LEFT JOIN T_SPStyle ON (C_RefSPStyleGroupID=C_SPStyleGroupID) JOIN T_Files ON "
            L"C_RefSPStyleID=C_SPStyleID");
  EXPECT_EQ(group.GetOwnWhere().text, L"UPPER(C_SPStyleGroup" + up + L"=UPPER(" + kTyped + up);

  // Column 34 takes "480p", but here the whole text has to be a number. The message carries the
  // text as it was given.
  ExpectRefused([](CColumnCnd& c) { c.Set(23, L"128k", ovdbcmpEqual, TRUE); },
                L"Couldn't convert 128k to float for column23", OVDB_E_INVALIDARG);
  // Empty text is refused and not read as 0; in the message nothing stands between the two blanks.
  ExpectRefused([](CColumnCnd& c) { c.Set(23, L"", ovdbcmpEqual, TRUE); }, L"Couldn't convert  to float for column23",
                OVDB_E_INVALIDARG);
  ExpectRefused([](CColumnCnd& c) { c.Set(99, L"x", ovdbcmpEqual, TRUE); }, L"Unsupported column: 99 for type string",
                OVDB_E_NOTIMPL);
  ExpectRefused([](CColumnCnd& c) { c.Set(12, static_cast<const wchar_t*>(nullptr), ovdbcmpContaining, TRUE); },
                L"Invalid comparator on NULL!", OVDB_E_INVALIDARG);
}

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  // The weekday may stay 0 whatever the date is, because the Windows conversion to a file time
  // ignores this field.
  t.wDayOfWeek = 0;
  return t;
}

TEST(DbConditionColumn, TimeForm) {
  const SYSTEMTIME march = Time(2009, 3, 15, 10, 20, 30, 400);
  // The date is one number: year, month, day, hour, minute, second, then four digits of fraction.
  // The day therefore runs from 20090315 with zeros behind it to 235959 and 9990, the last
  // millisecond, and both bounds belong to it.
  Written w = Column([&](CColumnCnd& c) { c.Set(16, &march, ovdbcmpEqual, ovdbtresDay); });
  EXPECT_EQ(w.text, L"( (C_MediaCreationTm >= ? AND C_MediaCreationTm <= ?) )");
  EXPECT_EQ(w.params, L"200903150000000000,200903152359599990");
  // The month needs no calendar: day 00 sorts before each real day and day 31 is not exceeded in
  // any month, so the two numbers enclose March as well as a shorter month.
  w = Column([&](CColumnCnd& c) { c.Set(16, &march, ovdbcmpNotEqual, ovdbtresMonth); });
  EXPECT_EQ(w.text, L"( (C_MediaCreationTm < ? OR C_MediaCreationTm > ?) )");
  EXPECT_EQ(w.params, L"200903000000000000,200903312359599990");
  // > and <= compare with the upper bound; the year column is always by year.
  w = Column([&](CColumnCnd& c) { c.Set(17, &march, ovdbcmpGreater, ovdbtresExact); });
  EXPECT_EQ(w.text, L"( C_MediaCreationTm > ?)");
  EXPECT_EQ(w.params, L"200912312359599990");
  // An exact time keeps its milliseconds: 400 ms become the last four digits, 4000.
  w = Column([&](CColumnCnd& c) { c.Set(16, &march, ovdbcmpLess, ovdbtresExact); });
  EXPECT_EQ(w.params, L"200903151020304000");

  // These columns hold timestamps, which are bound as text. Their bounds go down to the second
  // only, so the day ends at 23:59:59.0000 and the 400 ms of the value are missing in the next
  // case.
  w = Column([&](CColumnCnd& c) { c.Set(42, &march, ovdbcmpEqual, ovdbtresDay); });
  EXPECT_EQ(w.text, L"( (C_LastDBWriteTime >= ? AND C_LastDBWriteTime <= ?) )");
  EXPECT_EQ(w.params, L"'2009-03-15 00:00:00.0000','2009-03-15 23:59:59.0000'");
  w = Column([&](CColumnCnd& c) { c.Set(72, &march, ovdbcmpGreaterEqual, ovdbtresExact); });
  EXPECT_EQ(w.text, L"( C_LastUseTm >= ?)");
  EXPECT_EQ(w.params, L"'2009-03-15 10:20:30.0000'");

  // File times: local time to UTC, in 100 ns units; the day is 24 h less 1 ms.
  CColumnCnd day(kCollation);
  day.Set(25, &march, ovdbcmpEqual, ovdbtresDay);
  EXPECT_EQ(Write(day).text, L"((C_LastWriteTime>? AND C_LastWriteTime<?))");
  const CSqlParameters& p = day.GetConditionText().params;
  ASSERT_EQ(p.Size(), 2u);
  // Only the distance is compared, because the bounds themselves depend on the time zone of the
  // machine. 24 hours are 864000000000 units of 100 ns; less 1 ms, which is 10000 units, that
  // gives 863999990000.
  EXPECT_EQ(std::get<int64_t>(p.At(1)) - std::get<int64_t>(p.At(0)), 863999990000LL);
  CColumnCnd jpx(kCollation);
  jpx.Set(48, &march, ovdbcmpLess, ovdbtresExact);
  EXPECT_EQ(Write(jpx).text, L"(C_LastWriteTime<?)");

  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(26, static_cast<const SYSTEMTIME*>(nullptr), ovdbcmpEqual, 0); }).text,
            L"((C_CreationTime IS null))");
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(17, static_cast<const SYSTEMTIME*>(nullptr), ovdbcmpNotEqual, 0); }).text,
            L"((C_MediaCreationTm IS NOT null))");
  EXPECT_EQ(Column([](CColumnCnd& c) { c.Set(72, static_cast<const SYSTEMTIME*>(nullptr), ovdbcmpEqual, 0); }).text,
            L"((C_LastUseTm IS null))");
  // Column 42 takes a time but has no NULL form, so null is refused as unsupported, although the
  // other timestamp column, 72, accepts it.
  ExpectRefused([](CColumnCnd& c) { c.Set(42, static_cast<const SYSTEMTIME*>(nullptr), ovdbcmpEqual, 0); },
                L"Unsupported column: 42 for type SYSTEMTIME", OVDB_E_NOTIMPL);
  ExpectRefused([&](CColumnCnd& c) { c.Set(16, &march, ovdbcmpEqual, 7); }, L"Unsupported time res", OVDB_E_INVALIDARG);
  // Day 0 of the month bound is no time a file time can hold.
  ExpectRefused([&](CColumnCnd& c) { c.Set(25, &march, ovdbcmpEqual, ovdbtresMonth); }, L"Time conversion failed!",
                OVDB_E_INVALIDARG);
  ExpectRefused([&](CColumnCnd& c) { c.Set(12, &march, ovdbcmpEqual, 0); }, L"Unsupported column: 12 for type SYSTEMTIME",
                OVDB_E_NOTIMPL);
}

// ---- combination and the other kinds ---------------------------------------------

TOVDBPtr<IOVDBCondition> Make(HRESULT (*factory)(IOVDBCondition**, const wchar_t*), const wchar_t* arg) {
  TOVDBPtr<IOVDBCondition> c;
  EXPECT_EQ(factory(&c, arg), 0);
  return c;
}

// Case-sensitive on purpose: the text stays the short ((C_Title)=?), which keeps the combined
// texts below readable.
TOVDBPtr<IOVDBCondition> Title(const wchar_t* title) {
  auto* c = new CColumnCnd(kCollation);
  c->Set(ovdbciTitle, title, ovdbcmpEqual, TRUE);
  return TOVDBPtr<IOVDBCondition>(c);
}

TEST(DbConditionCombine, ExtensionsJoinedByOrMergeIntoTheFirst) {
  TOVDBPtr<IOVDBCondition> mp3 = Make(&IOVDBCondition::ConstructExtension, L"mp3");
  TOVDBPtr<IOVDBCondition> wav = Make(&IOVDBCondition::ConstructExtension, L"wav");
  // Has to be written before the two are combined, since Combine changes this very object.
  EXPECT_EQ(Write(*mp3).text, L"(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?))");
  TOVDBPtr<IOVDBCondition> both;
  ASSERT_EQ(IOVDBCondition::Combine(&both, mp3, wav, ovdbopOr), 0);
  // Joined by OR, the second extension is merged into the first condition and that same object
  // comes back. From here on mp3 matches both extensions, so whoever still holds it sees the wider
  // condition.
  EXPECT_EQ(both.Get(), mp3.Get());
  EXPECT_EQ(dynamic_cast<CExtensionCnd*>(both.Get())->GetMergedCount(), 2);
  Written w = Write(*both);
  EXPECT_EQ(w.text,
            L"(EXISTS (SELECT C_ExtensionID FROM T_Extension WHERE (C_Extension=? OR C_Extension=?) AND "
            L"C_ExtensionID=T_Files.c_refextensionid))");
  EXPECT_EQ(w.params, L"'mp3','wav'");
  TOVDBColumnsOfInterest used;
  both->GetConditionColumns(used);
  EXPECT_TRUE(used.test(41));
}

TEST(DbConditionCombine, ExtensionsJoinedByAndStayAnd) {
  TOVDBPtr<IOVDBCondition> mp3 = Make(&IOVDBCondition::ConstructExtension, L"mp3");
  TOVDBPtr<IOVDBCondition> wav = Make(&IOVDBCondition::ConstructExtension, nullptr);  // null counts as empty
  TOVDBPtr<IOVDBCondition> both;
  ASSERT_EQ(IOVDBCondition::Combine(&both, mp3, wav, ovdbopAnd), 0);
  // The merged form matches one extension or the other, which would be wrong for AND, so a new
  // condition is made around the two and the first stays as it was.
  EXPECT_NE(both.Get(), mp3.Get());
  Written w = Write(*both);
  EXPECT_EQ(w.text,
            L"((C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?)) AND "
            L"(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?)))");
  EXPECT_EQ(w.params, L"'mp3',''");
}

TEST(DbConditionCombine, WithAColumnSetTheFirstPartWritesTheSource) {
  TOVDBPtr<IOVDBCondition> title = Title(L"Rock");
  TOVDBPtr<IOVDBCondition> ext = Make(&IOVDBCondition::ConstructExtension, L"mp3");
  TOVDBPtr<IOVDBCondition> both;
  ASSERT_EQ(IOVDBCondition::Combine(&both, title, ext, ovdbopAnd), 0);
  CColumnIDs columns(nullptr);
  columns.AddColumn(ovdbciFileID);
  columns.AddColumn(ovdbciArtist);
  // Source, joins and WHERE may appear only once in a statement. The first part receives the
  // column set and writes them together with its test; the second part adds only its own test
  // after the AND.
  Written w = Write(*both, &columns);
  EXPECT_EQ(w.text,
            L" T_Files  LEFT JOIN T_Artist ON T_Artist.C_ArtistID=C_RefArtistID  WHERE ((C_Title)=?) AND  "
            L"(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?))");
  EXPECT_EQ(w.params, L"'Rock','mp3'");

  TOVDBPtr<IOVDBCondition> either;
  // The title condition is used a second time here and still writes its plain test: combining it
  // did not alter it, unlike the extension merged above. For OR the pair gets brackets of its own,
  // so a further AND cannot split it.
  ASSERT_EQ(IOVDBCondition::Combine(&either, title, ext, ovdbopOr), 0);
  w = Write(*either, &columns);
  EXPECT_EQ(w.text,
            L" T_Files  LEFT JOIN T_Artist ON T_Artist.C_ArtistID=C_RefArtistID  WHERE (((C_Title)=?) OR "
            L"(C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?)))");

  // A combined first part cannot write the source: the second one does.
  TOVDBPtr<IOVDBCondition> nested;
  // Because the parts change places, the parameters change with them: 'Pop' comes first although
  // it was given second. Parameters are matched to question marks by position, so text and values
  // have to be written in the same order.
  ASSERT_EQ(IOVDBCondition::Combine(&nested, both, Title(L"Pop"), ovdbopAnd), 0);
  w = Write(*nested, &columns);
  EXPECT_EQ(w.text,
            L" T_Files  LEFT JOIN T_Artist ON T_Artist.C_ArtistID=C_RefArtistID  WHERE ((C_Title)=?) AND  (((C_Title)=?) "
            L"AND (C_RefExtensionID=(SELECT C_ExtensionID FROM T_Extension WHERE C_Extension=?)))");
  EXPECT_EQ(w.params, L"'Pop','Rock','mp3'");
  TOVDBColumnsOfInterest used;
  nested->GetConditionColumns(used);
  EXPECT_TRUE(used.test(12));
  EXPECT_TRUE(used.test(41));
  // The title is tested twice, but the columns are collected in a set, so it counts once.
  EXPECT_EQ(used.count(), 2u);
}

TEST(DbConditionCombine, MissingPartsAreLeftOut) {
  TOVDBPtr<IOVDBCondition> title = Title(L"Rock");
  TOVDBPtr<IOVDBCondition> alone;
  // With one part missing the operator is not written; what remains is the other part within the
  // brackets of the pair.
  ASSERT_EQ(IOVDBCondition::Combine(&alone, title, nullptr, ovdbopOr), 0);
  EXPECT_EQ(Write(*alone).text, L"(((C_Title)=?))");
  CColumnIDs columns(nullptr);
  columns.AddColumn(ovdbciFileID);
  // The first part is missing here, so the second has to write the source and the WHERE.
  ASSERT_EQ(IOVDBCondition::Combine(&alone, nullptr, title, ovdbopAnd), 0);
  EXPECT_EQ(Write(*alone, &columns).text, L" T_Files  WHERE ((C_Title)=?)");
}

TEST(DbConditionKinds, LocationMediatypeAndFavourites) {
  TOVDBPtr<IOVDBCondition> c;
  // The -4 bound below is the inverse of 3. A directory passes if bin_and(type, -4) is 0, that is,
  // if it has no type bit besides 1 and 2: type 2 passes, type 4 and type 6 do not. The second
  // number picks the rule for the volume's location; 2 asks for the locations 1 to 3.
  ASSERT_EQ(IOVDBCondition::ConstructLocation(&c, 3, 2), 0);
  Written w = Write(*c);
  EXPECT_EQ(w.text,
            L" (C_RefDirectoryID IN ( SELECT C_DirectoryID FROM T_Directory WHERE bin_and(C_DirectoryType,?)=0 AND "
            L"C_RefVolumeID IN (SELECT C_VolumeID FROM T_Volume WHERE (C_Location>0 AND C_Location<4))))");
  EXPECT_EQ(w.params, L"-4");
  CColumnIDs columns(nullptr);
  columns.AddColumn(ovdbciFileID);
  columns.AddColumn(ovdbciDirectory);   // T_Directory: in the source already
  columns.AddColumn(ovdbciVolumeName);  // T_Volume: as well
  columns.AddColumn(ovdbciGenre);
  // With 0 as the types the inverse is -1, all bits set, so only directories of type 0 pass. The
  // type test now stands in the join, ahead of the WHERE, so its parameter has to be bound first.
  ASSERT_EQ(IOVDBCondition::ConstructLocation(&c, 0, 4), 0);
  w = Write(*c, &columns);
  EXPECT_EQ(w.text,
            L" T_Volume JOIN T_Directory ON (C_RefVolumeID=C_VolumeID AND bin_and(C_DirectoryType,?)=0) JOIN T_Files ON "
            L"C_RefDirectoryID=C_DirectoryID  LEFT JOIN T_Genre ON T_Genre.C_GenreID=C_RefGenreID  WHERE (C_Location=1 OR "
            L"C_Location=4)");
  EXPECT_EQ(w.params, L"-1");
  ASSERT_EQ(IOVDBCondition::ConstructLocation(&c, 0, 5), 0);
  EXPECT_EQ(Write(*c).text, L"");  // another kind writes nothing

  // One common bit is enough here (!=0), whereas ovdbcmpContaining on a flag column wants the
  // whole mask: with 6, an extension whose flags are 2 is accepted.
  ASSERT_EQ(IOVDBCondition::ConstructMediatype(&c, 6), 0);
  EXPECT_EQ(Write(*c).text, L"C_RefExtensionID IN (SELECT C_ExtensionID FROM T_Extension WHERE bin_and(C_MediatypeFlags,?)!=0)");
  w = Write(*c, &columns);
  // Compares the first 53 characters and then looks for the WHERE; the joins between them are not
  // checked here.
  EXPECT_EQ(w.text.substr(0, 53), L"T_Extension LEFT JOIN T_Files ON C_ExtensionID=C_RefE");
  EXPECT_NE(w.text.find(L" WHERE bin_and(C_MediatypeFlags,?)!=0"), std::wstring::npos);

  // TRUE adds the test that leaves out entries with bit 8; FALSE asks only for entries that refer
  // to a file. The 8 is part of the text, so this condition binds no parameter.
  ASSERT_EQ(IOVDBCondition::ConstructFavouriteSongs(&c, TRUE), 0);
  EXPECT_EQ(Write(*c).text, L"C_FileID IN (SELECT C_FaveRefFileID FROM T_FavouriteSongs WHERE bin_and(C_FaveFlags,8)=0)");
  ASSERT_EQ(IOVDBCondition::ConstructFavouriteSongs(&c, FALSE), 0);
  CColumnIDs fave(nullptr);
  fave.AddColumn(ovdbciFaveFlags);
  fave.AddColumn(ovdbciFileID);
  EXPECT_EQ(Write(*c, &fave).text,
            L"T_FavouriteSongs LEFT JOIN T_Files ON T_FavouriteSongs.C_FaveRefFileID=T_Files.C_FileID  WHERE "
            L"C_FaveRefFileID IS NOT NULL");
}

TEST(DbConditionKinds, VisibilityAndPathBuilders) {
  // With no flag to hide there is nothing to test, but an empty text would break an AND around it,
  // so a test that holds for each row is written.
  EXPECT_EQ(Write(*TOVDBPtr<IOVDBCondition>(new CVisibilityCnd(0, TRUE, 3))).text, L"(1=1)");
  // Limited to user 3: entries without a user and those of user 3 remain, less those with flag bit
  // 4. The user is bound before the flag, in the order of the text. With TRUE, as in the last
  // case, the user test and its parameter drop out.
  Written w = Write(*TOVDBPtr<IOVDBCondition>(new CVisibilityCnd(4, FALSE, 3)));
  EXPECT_EQ(w.text, L"( (C_RefUserID IS NULL OR C_RefUserID=?) AND bin_and(C_FileFlags,?)=0)");
  EXPECT_EQ(w.params, L"3,4");
  EXPECT_EQ(Write(*TOVDBPtr<IOVDBCondition>(new CVisibilityCnd(4, TRUE, 3))).text, L"( bin_and(C_FileFlags,?)=0)");

  struct {
    TComparator cmp;
    std::wstring text;
    const wchar_t* params;
  } cases[] = {
      {ovdbcmpEqual,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=?) AND C_RefFilenameID IN "
       L"(SELECT C_FilenameID FROM T_Filename WHERE C_Filename=?))",
       L"'\\Rock\\','a''b.mp3'"},
      {ovdbcmpNotEqual,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory!=?) OR C_RefFilenameID IN "
       L"(SELECT C_FilenameID FROM T_Filename WHERE C_Filename!=?))",
       L"'\\Rock\\','a''b.mp3'"},
      {ovdbcmpContaining,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory CONTAINING ?) OR "
       L"C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE C_Filename CONTAINING ?))",
       L"'D:\\Rock\\a''b.mp3','D:\\Rock\\a''b.mp3'"},
      {ovdbcmpNotContaining,
       L"(C_RefDirectoryID NOT IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory CONTAINING ?) AND "
       L"C_RefFilenameID NOT IN (SELECT C_FilenameID FROM T_Filename WHERE C_Filename CONTAINING ?))",
       L"'D:\\Rock\\a''b.mp3','D:\\Rock\\a''b.mp3'"},
      {ovdbcmpStarting,
       L"(C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE UPPER(C_Directory  COLLATE "
       L"UTF8_FILESYS_OV) STARTING WITH UPPER(" + kTyped + L"  COLLATE UTF8_FILESYS_OV)))",
       L"'\\Rock\\'"},
      {ovdbcmpGreater,
       L"((C_RefDirectoryID IN (SELECT C_DirectoryID FROM T_Directory WHERE C_Directory>?) OR (C_RefDirectoryID IN "
       L"(SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=?) AND C_RefFilenameID IN (SELECT C_FilenameID FROM "
       L"T_Filename WHERE C_Filename>?))))",
       L"'\\Rock\\','\\Rock\\','a''b.mp3'"},
  };
  for (const auto& c : cases) {
    CPathCnd path;
    ASSERT_TRUE(path.Set(L"D:\\Rock\\a'b.mp3", c.cmp, kCollation));
    Written written = Write(path);
    EXPECT_EQ(written.text, c.text) << c.cmp;
    EXPECT_EQ(written.params, c.params) << c.cmp;
  }
  CPathCnd path;
  // A known comparator without a path form gives false, which the caller has to check; a value
  // that is no comparator at all throws.
  EXPECT_FALSE(path.Set(L"D:\\Rock\\a.mp3", ovdbcmpContainsNot, kCollation));
  EXPECT_THROW(path.Set(L"D:\\Rock\\a.mp3", static_cast<TComparator>(11), kCollation), CIBPPExtensionException);
}

// Directory and file conditions over the drives of the fake mount table.
class DbConditionPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Create("conditions");
    table_.MapDrives({{'D', "disk"}, {'N', "net/media"}});
  }
  dbtest::DriveTable table_;
};

TEST_F(DbConditionPlaces, DirectoryAndFileConditions) {
  TOVDBPtr<IOVDBCondition> c;
  // The folder gets a closing backslash, as folders are stored with one. It is bound twice, once
  // for the exact comparison and once for the upper-case one. The +0 on the volume column is the
  // usual Firebird way to keep an index on that column out of the plan, which leaves the folder to
  // lead the search.
  ASSERT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(&c, L"\\Musik\\O'Brien", 12), 0);
  Written w = Write(*c);
  EXPECT_EQ(w.text,
            L"(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=? AND "
            L"CAST(UPPER(T_Directory.C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(UPPER(CAST(? AS VARCHAR(815) "
            L"CHARACTER SET UTF8)COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8)  AND C_RefVolumeID+0=?))");
  EXPECT_EQ(w.params, L"'\\Musik\\O''Brien\\','\\Musik\\O''Brien\\',12");
  // A text longer than the folder column matches no row: it is compared as
  // it is, not cast into the key.
  const std::wstring longFolder = L"\\" + std::wstring(900, L'x');
  ASSERT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(&c, longFolder.c_str(), 12), 0);
  w = Write(*c);
  EXPECT_EQ(w.text,
            L"(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=?  AND "
            L"C_RefVolumeID=?))");
  EXPECT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(&c, L"", 12), OVDB_E_INVALIDARG);
  // The pointer still held the condition from above, so this shows that a refused call clears the
  // output.
  EXPECT_FALSE(c);
  EXPECT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(&c, nullptr, 12), OVDB_E_INVALIDARG);

  ASSERT_EQ(IOVDBCondition::ConstructDirectory(&c, L"D:\\Musik\\Rock"), 0);
  w = Write(*c);
  EXPECT_EQ(w.text,
            L"(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=? AND "
            L"CAST(UPPER(T_Directory.C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(UPPER(CAST(? AS VARCHAR(815) "
            L"CHARACTER SET UTF8)COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8)  AND C_RefVolumeID+0=(SELECT C_VolumeID FROM T_Volume WHERE (T_Volume.C_Location=? AND "
            L"T_Volume.C_VolumeSerial=?))))");
  // The first 31 characters cover the two folders and the location 1; the volume serial that
  // follows is not compared.
  EXPECT_EQ(w.params.substr(0, 31), L"'\\Musik\\Rock\\','\\Musik\\Rock\\',1");
  // A network folder is found by location 4 and the share's path, where a local disk is found by
  // its location and volume serial. The folder also gains the part of the path below the share.
  ASSERT_EQ(IOVDBCondition::ConstructDirectory(&c, L"N:\\pop"), 0);
  w = Write(*c);
  EXPECT_NE(w.text.find(L"(T_Volume.C_Location=? AND T_Volume.C_Drive=?)"), std::wstring::npos);
  EXPECT_EQ(w.params, L"'\\media\\pop\\','\\media\\pop\\',4,'\\\\srv\\share\\'");
  EXPECT_EQ(IOVDBCondition::ConstructDirectory(&c, L"Q:\\nothing"), OVDB_E_INVALIDARG);
  EXPECT_EQ(IOVDBCondition::ConstructDirectory(&c, L""), OVDB_E_INVALIDARG);

  ASSERT_EQ(IOVDBCondition::ConstructFile(&c, L"D:\\Musik\\Song.MP3"), 0);
  w = Write(*c);
  EXPECT_EQ(w.text,
            L"(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=? AND "
            L"CAST(UPPER(T_Directory.C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(UPPER(CAST(? AS VARCHAR(815) "
            L"CHARACTER SET UTF8)COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8) AND C_RefVolumeID+0=(SELECT C_VolumeID FROM T_Volume WHERE T_Volume.C_VolumeSerial=? AND "
            L"T_Volume.C_Location=?))\t\t\t AND C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE "
            L"T_Filename.C_Filename=?))");
  // The serial stands between the compared start and end and is skipped. The file name is bound in
  // lower case, Song.MP3 as song.mp3, while the folder keeps its spelling. The serial comes before
  // the location here, the other way round than for a directory.
  EXPECT_EQ(w.params.substr(0, 20), L"'\\Musik\\','\\Musik\\',");
  EXPECT_EQ(w.params.substr(w.params.size() - 13), L",1,'song.mp3'");
  EXPECT_EQ(IOVDBCondition::ConstructFile(&c, L"Q:\\a.mp3"), OVDB_E_INVALIDARG);

  // X is not mapped, and that does not matter, because the caller names the volume and only the
  // path behind the drive is used. For location 4 the volume is found by its path, which gains a
  // closing backslash; the serial 0 is not bound.
  ASSERT_EQ(IOVDBCondition::ConstructFileOnVolume(&c, L"X:\\Musik\\a.mp3", 0, L"\\\\srv\\share", 4), 0);
  w = Write(*c);
  EXPECT_NE(w.text.find(L"WHERE T_Volume.C_Drive=? AND T_Volume.C_Location=?))\t\t\t AND"), std::wstring::npos);
  EXPECT_EQ(w.params, L"'\\Musik\\','\\Musik\\','\\\\srv\\share\\',4,'a.mp3'");
  // For a location other than 4 the serial identifies the volume and no drive path is needed. A
  // file in the root has the folder \.
  ASSERT_EQ(IOVDBCondition::ConstructFileOnVolume(&c, L"X:\\a.mp3", 77, nullptr, 2), 0);
  EXPECT_EQ(Write(*c).params, L"'\\','\\',77,2,'a.mp3'");
  // Each call leaves out something the lookup needs: a network location without a path, a location
  // of 0, and an empty file path.
  EXPECT_EQ(IOVDBCondition::ConstructFileOnVolume(&c, L"X:\\a.mp3", 77, nullptr, 4), OVDB_E_INVALIDARG);
  EXPECT_EQ(IOVDBCondition::ConstructFileOnVolume(&c, L"X:\\a.mp3", 77, L"D:", 0), OVDB_E_INVALIDARG);
  EXPECT_EQ(IOVDBCondition::ConstructFileOnVolume(&c, L"", 77, L"D:", 1), OVDB_E_INVALIDARG);

  CDBFileInfo onNet(L"N:\\pop\\Hit.mp3", true);
  Written local = Write(*TOVDBPtr<IOVDBCondition>(new CLocalFileCnd(onNet)));
  EXPECT_EQ(local.text,
            L"(C_RefDirectoryID=(SELECT C_DirectoryID FROM T_Directory WHERE T_Directory.C_Directory=? AND "
            L"CAST(UPPER(T_Directory.C_Directory) AS VARCHAR(815) CHARACTER SET UTF8)=CAST(UPPER(CAST(? AS VARCHAR(815) "
            L"CHARACTER SET UTF8)COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8) AND C_RefVolumeID+0=(SELECT C_VolumeID FROM T_Volume WHERE  C_Location=? AND C_Drive=?))\t\t AND "
            L"C_RefFilenameID=(SELECT C_FilenameID FROM T_Filename WHERE T_Filename.C_Filename=?))");
  EXPECT_EQ(local.params, L"'\\media\\pop\\','\\media\\pop\\',4,'\\\\srv\\share\\','hit.mp3'");
}

}  // namespace

namespace {

// Column and path conditions are made without a connection: a reader with a
// connection of its own (another library's) must not open the program's
// default library, whose first connection starts its private server. Run
// in a fresh process (the death-test child), where nothing has connected.
TEST(ConditionFactoryDeathTest, ColumnAndPathConditionsOpenNoLibrary) {
  // In this style the child starts the program anew and runs just this test. A plainly forked
  // child would inherit a library that earlier tests had already opened, and the check would say
  // nothing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each failing step has an exit code of its own, so the code in the failure report names the
  // step: 2 and 3 for the column condition, 4 for the path condition, 5 for a library that was
  // opened.
  auto child = []() -> int {
    IOVDBCondition* column = nullptr;
    if (IOVDBCondition::ConstructNumberColumn(&column, ovdbciFileID, 7, ovdbcmpEqual) != 0 || column == nullptr)
      return 2;
    // Writing is part of the check: a condition that is made without a library but opens one when
    // written would still start the server.
    const Written written = Write(*column);
    column->Release();
    if (written.text.find(L"C_FileID") == std::wstring::npos) return 3;
    IOVDBCondition* path = nullptr;
    if (IOVDBCondition::ConstructPathCompare(&path, L"D:\\Musik\\", ovdbcmpEqual) != 0 || path == nullptr) return 4;
    path->Release();
    TOVDBPtr<CDBAccessMap> map;
    // Nothing connected: the map is either not made at all or never initialised.
    return CDBAccessMap::GetInstance(map, false) && map && map->IsInitialised() ? 5 : 0;
  };
  // The statement has to end the process itself, hence the exit around the call; a child that
  // returned normally would fail the check whatever its result.
  EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The schema description without a server: statement texts the objects
// write, the version text, name matching, column tests, the mapping of
// raised database exceptions.

#include <gtest/gtest.h>

#include <sstream>

#include "database/DBDesign.h"

namespace ovdba {
namespace {

// Callers compare whole strings, so each space and the order of clauses count. The character set
// is always UTF8 here, so it shows up in the expected text of the VARCHAR columns. With alter set,
// the text begins with "ADD ", as the C_LastUseTm check shows.
std::wstring Definition(const CColumn& column, bool alter = false) {
  std::wostringstream out;
  column.AppendDefinition(out, alter, L"UTF8");
  return out.str();
}

// ParseVersion answers 0 for whatever it cannot read, so 0 stands both for "no version" and for
// malformed text. The keyword must be upper case, and text under 11 bytes is refused before its
// number counts: "VERSION(2)" has 10 bytes and gives 0, "VERSION(12)" has 11 and gives 12.
TEST(DbNamedObjectVersion, ParsesTheStoredText) {
  // Ten characters of "VERSION(2)" plus these 70 zero bytes make 80, the size VersionBytes writes.
  // The padding is what lifts a one-digit version over the 11-byte minimum.
  const std::string zeros(70, '\0');
  struct Case {
    std::string description;
    int expected;
  } cases[] = {
      {"", 0},
      {"VERSION(", 0},
      {"VERSION(2)", 0},  // fewer than 11 bytes
      {std::string("VERSION(2)") + zeros, 2},
      {std::string("VERSION(2") + zeros + '\0', 2},  // only the number is scanned
      {"VERSION(12)", 12},
      {std::string("VERSION(a)") + zeros, 0},
      {std::string("version(3)") + zeros, 0},
      {"VERSION(0x1f) kept", 31},  // %i reads any C integer form
      {std::string(100, 'V'), 0},
  };
  // Only the first 12 bytes go into the failure message, which keeps most of the zero padding out
  // of the output.
  for (const Case& c : cases)
    EXPECT_EQ(CNamedObjectVersioned::ParseVersion(c.description), c.expected) << c.description.substr(0, 12);
}

TEST(DbNamedObjectVersion, WritesEightyBytes) {
  const std::string bytes = CNamedObjectVersioned::VersionBytes(12);
  ASSERT_EQ(bytes.size(), 80u);
  EXPECT_EQ(bytes.substr(0, 11), "VERSION(12)");
  // "VERSION(12)" fills bytes 0 to 10. Finding nothing but zeros from byte 11 on means the other
  // 69 bytes are all padding.
  EXPECT_EQ(bytes.find_first_not_of('\0', 11), std::string::npos);
  EXPECT_EQ(CNamedObjectVersioned::ParseVersion(bytes), 12);
  const std::string literal = CNamedObjectVersioned::VersionLiteral(2);
  // Two hex digits stand for each byte: 56 is V, 28 the opening bracket, 32 the digit 2 and 29 the
  // closing bracket. The 22 characters compared are x' and the first ten bytes.
  EXPECT_EQ(literal.substr(0, 22), "x'56455253494F4E283229");
  // x' takes 2 characters, the 80 bytes take 160 digits and the closing quote takes 1, so 163 in
  // all.
  EXPECT_EQ(literal.size(), 2u + 160u + 1u);
}

// A lookup ignores case but the object keeps its declared spelling, so PK_TFILES finds PK_TFiles.
// A name that is not in the list gives a null pointer, which callers must test before use.
TEST(DbNamedObjectLists, NamesMatchWithoutCase) {
  CDBDesign design;
  CNamedObject* pk = design.m_constraints.Find(L"PK_TFILES");
  ASSERT_NE(pk, nullptr);
  EXPECT_STREQ(pk->GetName(), L"PK_TFiles");
  EXPECT_NE(design.m_columnsAndTables.FindTable(L"t_files"), nullptr);
  EXPECT_EQ(design.m_columnsAndTables.FindTable(L"T_Nothing"), nullptr);
  EXPECT_NE(design.m_functions.Find(L"BIN_AND"), nullptr);
  // Kinds that cannot be dropped say so.
  IBPP::Statement none;
  // FAIL returns from the test and throws nothing, so a Drop that came back normally cannot be
  // mistaken for the expected exception in the handler below.
  try {
    design.m_generators.m_G_PrimFileID.Drop(none);
    FAIL();
  } catch (const IBPP::Exception& e) {
    EXPECT_STREQ(e.ErrorMessage(), "not overridden");
    EXPECT_STREQ(e.Origin(), "NamedObject::Drop");
    EXPECT_EQ(static_cast<uint32_t>(e.EngineCode()), 0x80000000u);
  }
}

// Adding or removing a schema object changes a count here, so the number must be changed with it.
// The names checked at the front, at index 16 and at the back also catch a reordering that leaves
// the counts alone.
TEST(DbSchemaLists, HoldEveryObjectInOrder) {
  CDBDesign design;
  EXPECT_EQ(design.m_columnsAndTables.Members().size(), 30u);
  EXPECT_EQ(design.m_procedures.Members().size(), 36u);
  EXPECT_EQ(design.m_triggers.Members().size(), 34u);  // with TR_AFTER_INSERT_FILE
  EXPECT_EQ(design.m_generators.Members().size(), 19u);
  EXPECT_EQ(design.m_functions.Members().size(), 6u);
  EXPECT_EQ(design.m_constraints.Members().size(), 76u);
  EXPECT_EQ(design.m_indexes.Members().size(), 13u);  // with I_DirectoryKey
  EXPECT_EQ(design.m_exceptions.Members().size(), 11u);
  EXPECT_EQ(design.m_collations.Members().size(), 1u);
  const auto& tables = design.m_columnsAndTables.Members();
  EXPECT_STREQ(tables.front()->GetName(), L"T_Files");
  EXPECT_STREQ(tables[16]->GetName(), L"VT_CatAssignCount");
  EXPECT_STREQ(tables.back()->GetName(), L"T_LirumOS");
  EXPECT_STREQ(design.m_procedures.Members().front()->GetName(), L"SP_EXTRACT_EXTENSION");
  EXPECT_STREQ(design.m_procedures.Members().back()->GetName(), L"SP_REMOVE_VOLUME");
  EXPECT_STREQ(design.m_constraints.Members().back()->GetName(), L"CC_AmountOfUse");
  EXPECT_EQ(design.m_columnsAndTables.m_T_Files.Columns().size(), 29u);
}

TEST(DbSchemaTexts, ColumnDefinitions) {
  const CColumnsAndTables& s = CColumnsAndTables::Shared();
  EXPECT_EQ(Definition(s.m_T_Filename.m_C_Filename),
            L"C_Filename VARCHAR(256) CHARACTER SET UTF8 NOT NULL COLLATE UTF8_FILESYS_OV");
  EXPECT_EQ(Definition(s.m_T_Files.m_C_UsageCounter), L"C_UsageCounter INT DEFAULT 0 NOT NULL");
  // The division drops the last 14 digits of an integer: 202405170000000000 becomes 2024.
  EXPECT_EQ(Definition(s.m_T_Files.m_C_Year), L"C_Year INT COMPUTED BY (C_MediaCreationTm/100000000000000)");
  EXPECT_EQ(Definition(s.m_T_Files.m_C_DBInsertTm), L"C_DBInsertTm TIMESTAMP DEFAULT 'now' NOT NULL");
  EXPECT_EQ(Definition(s.m_T_Files.m_C_LastUseTm, true), L"ADD C_LastUseTm TIMESTAMP");
  EXPECT_EQ(Definition(s.m_T_FavouriteSongs.m_C_FaveArtist),
            L"C_FaveArtist VARCHAR(250) CHARACTER SET UTF8 COMPUTED BY "
            L"((SELECT C_Artist FROM T_Artist WHERE C_FaveRefArtistID=C_ArtistID))");
  // The space before the closing bracket comes from CreateTableText, as the same column's
  // definition above ends without one.
  EXPECT_EQ(s.m_T_Filename.CreateTableText(L"UTF8"),
            L"CREATE TABLE T_Filename(C_FilenameID INT NOT NULL,C_Filename VARCHAR(256) CHARACTER SET UTF8 NOT NULL "
            L"COLLATE UTF8_FILESYS_OV );");
  // Name columns carry version 2 and a double-removal block; others 0.
  EXPECT_EQ(s.m_T_Volume.m_C_UniqueVolume.GetRequiredVersion(), 2);
  EXPECT_NE(s.m_T_Volume.m_C_UniqueVolume.GetDoubleRemoval(), nullptr);
  // This compares pointers: both columns must share one block, not hold equal copies. The null
  // check before it rules out a match of two null pointers.
  EXPECT_EQ(s.m_T_Volume.m_C_Drive.GetDoubleRemoval(), s.m_T_Volume.m_C_UniqueVolume.GetDoubleRemoval());
  EXPECT_EQ(s.m_T_Files.m_C_Title.GetRequiredVersion(), 0);
  EXPECT_EQ(s.m_T_Directory.m_C_Directory.CollationDomainName(), L"D_FILESYS_VARCHAR815");
}

// The test makes its own object because SetCharset changes state, which on the shared description
// would reach other users. The name is written unquoted into column definitions, so a value with
// further SQL in it would become part of the statement.
TEST(DbSchemaTexts, CharacterSetIsAllowListed) {
  CColumnsAndTables tables;
  EXPECT_TRUE(tables.SetCharset(L"utf8"));
  EXPECT_TRUE(tables.SetCharset(L""));
  EXPECT_FALSE(tables.SetCharset(L"WIN1252"));
  EXPECT_FALSE(tables.SetCharset(L"UTF8 COLLATE X; DROP TABLE T_Files"));
  // The refused values left the setting alone, and it reads in upper case although "utf8" was
  // passed.
  EXPECT_STREQ(tables.GetCharset(), L"UTF8");
}

TEST(DbSchemaTexts, ObjectStatements) {
  CDBDesign design;
  EXPECT_EQ(design.m_constraints.FindConstraint(L"PK_TFiles")->AddStatement(),
            L"ALTER TABLE T_Files ADD CONSTRAINT PK_TFiles PRIMARY KEY (C_FileID)");
  EXPECT_EQ(design.m_constraints.FindConstraint(L"FK_CAT_CATID")->AddStatement(),
            L"ALTER TABLE T_CatAssign ADD CONSTRAINT FK_CAT_CATID foreign key (C_RefCategoryID) REFERENCES "
            L"T_Category(C_CategoryID) ON DELETE CASCADE ON UPDATE CASCADE");
  // FindConstraint returns a more general type, and RefreshStatement is reached through the
  // derived one. The cast gives null if the constraint is declared as another kind, hence the
  // assertion before the call.
  auto* locZerez = dynamic_cast<CUnqConstraintOnNullEnabled*>(design.m_constraints.FindConstraint(L"UK_LocZerezAV2"));
  ASSERT_NE(locZerez, nullptr);
  // No value changes, since NULL is written only where NULL already stands. What the statement
  // does is make the server update those rows.
  EXPECT_EQ(locZerez->RefreshStatement(), L"UPDATE T_StreamInfo SET C_LocZerezAV2=NULL WHERE C_LocZerezAV2 IS NULL");
  auto* fave = dynamic_cast<CUnqConstraintOnNullEnabled*>(design.m_constraints.FindConstraint(L"UK_TFaveLocalID"));
  ASSERT_NE(fave, nullptr);
  // The doubled spaces before the column name are part of the generated text, and the comparison
  // is exact.
  EXPECT_EQ(fave->RefreshStatement(), L"UPDATE T_FavouriteSongs SET  C_FaveRefFileID=NULL WHERE  C_FaveRefFileID IS NULL");
  EXPECT_EQ(dynamic_cast<CIndex*>(design.m_indexes.Find(L"I_VolumeSerial"))->CreateStatement(),
            L"CREATE INDEX I_VolumeSerial ON T_Volume(C_VolumeSerial)");
  // Creating names the table after FOR, while altering leaves it out because an existing trigger
  // already belongs to its table. Only the header is compared, not the trigger's body.
  EXPECT_TRUE(design.m_triggers.FindTrigger(L"TR_ON_DELETE_ARCHIVE")->CreateStatement(false).starts_with(
      L"CREATE TRIGGER TR_ON_DELETE_ARCHIVE FOR T_HardReference ACTIVE AFTER DELETE POSITION 5000 AS"));
  EXPECT_TRUE(design.m_triggers.FindTrigger(L"TR_ON_DELETE_ARCHIVE")->CreateStatement(true).starts_with(
      L"ALTER TRIGGER TR_ON_DELETE_ARCHIVE ACTIVE AFTER DELETE POSITION 5000 AS"));
  EXPECT_EQ(design.m_procedures.FindProcedure(L"SP_POST_FILE_CHANGED")->CreateStatement(false),
            L"CREATE PROCEDURE SP_POST_FILE_CHANGED  AS BEGIN post_event 'EVT_NAKED_NEW_FILE'; END");
  // The quotes keep the name in lower case on the server, where an unquoted name such as strlen
  // below is folded to upper case.
  EXPECT_EQ(design.m_functions.m_bin_and.DeclareText(),
            L"DECLARE EXTERNAL FUNCTION \"bin_and\" INTEGER, INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT "
            L"'IB_UDF_bin_and' MODULE_NAME 'ib_udf';");
  EXPECT_EQ(design.m_functions.m_strlen.DeclareText().substr(0, 33), L"DECLARE EXTERNAL FUNCTION strlen ");
  EXPECT_EQ(design.m_collations.m_UTF8_FILESYS_OV.CreateText(),
            L"CREATE COLLATION UTF8_FILESYS_OV FOR UTF8 FROM UNICODE CASE INSENSITIVE");
  // Every procedure and trigger carries the version the library defines.
  EXPECT_EQ(design.m_procedures.FindProcedure(L"SP_COPY_ENTRY")->GetRequiredVersion(), 12);
  EXPECT_EQ(design.m_triggers.FindTrigger(L"TR_ON_INSERT_FILE")->GetRequiredVersion(), 11);
  EXPECT_EQ(design.m_triggers.FindTrigger(L"TR_AFTER_INSERT_FILE")->GetRequiredVersion(), 2);
  EXPECT_EQ(design.m_procedures.FindProcedure(L"SP_EXTRACT_EXTENSION")->GetRequiredVersion(), 4);
  EXPECT_EQ(design.m_procedures.FindProcedure(L"SP_GET_FILENAMEID2")->GetRequiredVersion(), 2);
  EXPECT_EQ(design.m_procedures.FindProcedure(L"SP_GET_EXTENSIONID2")->GetRequiredVersion(), 3);
}

// Table names match without case. For a foreign key the referenced column counts as well: C_FileID
// is accepted together with T_CatAssign, the table that holds the key.
TEST(DbSchemaColumns, ObjectsOnAColumn) {
  CDBDesign design;
  struct Case {
    const wchar_t* constraint;
    const wchar_t* table;
    const wchar_t* column;
    bool expected;
  } cases[] = {
      {L"UK_TDatabaseInfo", L"T_DatabaseInfo", L"C_DBInfoUniqueZero", true},
      {L"UK_TDatabaseInfo", L"t_databaseinfo", L"C_DBInfoUniqueZero", true},
      {L"UK_TDatabaseInfo", L"T_Files", L"C_DBInfoUniqueZero", false},
      {L"FK_CATFILEID", L"T_CatAssign", L"C_RefFileID", true},
      {L"FK_CATFILEID", L"T_CatAssign", L"C_FileID", true},  // the referenced column too
      {L"PK_TFiles", L"T_Files", L"C_RefFileID", false},
      {L"UK_TDirectory", L"T_Directory", L"C_Directory", true},
      {L"UK_TDirectory", L"T_Directory", L"C_RefVolumeID", true},
      {L"UK_TVolume", L"T_Volume", L"C_Drive", false},
      {L"CC_AmountOfUse", L"T_UsageHistory", L"C_AmountOfUse", true},
  };
  // The loop variable must stay a reference: its address minus the start of the array gives the
  // row number printed on failure, which a copy would break.
  for (const Case& c : cases)
    EXPECT_EQ(design.m_constraints.FindConstraint(c.constraint)->IsOnColumn(c.table, c.column), c.expected)
        << static_cast<int>(&c - cases);
  std::vector<CIndex*> indexes;
  design.m_indexes.FindIndexesOnColumn(L"T_Volume", L"C_Drive", indexes);
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_STREQ(indexes[0]->GetName(), L"I_Drive");
  // Emptied so that the next count covers the second lookup alone.
  indexes.clear();
  design.m_indexes.FindIndexesOnColumn(L"T_LirumOS", L"C_UploadID", indexes);
  EXPECT_EQ(indexes.size(), 2u);  // I_UnqLirumOSUploadID and I_LirumOSUploadID
  EXPECT_EQ(design.UniqueConstraintsOnColumn(L"T_Volume", L"C_UniqueVolume"), std::vector<std::wstring>{L"UK_TVolume"});
}

// The result depends on the engine code as well as the exception's name in the message. An unknown
// name, or a known name under another engine code, gives the general 0x80000000.
// E_UNIQUE_T_DIRECTORY gives that value too, so it does not prove that a name was unknown.
TEST(DbSchemaExceptions, RaisedExceptionsMapToResults) {
  CDBExceptions exceptions;
  struct Case {
    std::string message;
    int engineCode;
    uint32_t expected;
  } cases[] = {
      {"exception 6\n-E_INVAL_IN_MARKER\n- In-Marker < (Streamstart or 0)\n-At trigger", 335544517, 0x80000028u},
      {"exception 11\n-E_OVERWRITE_LIRUM_OS_UPID\n- attempt to overwrite T_LirumOS.C_UploadID", 335544517, 0x80000033u},
      {"exception 2\n-E_NO_HARD_LINK_BASE\n- tried to create a hard link to a file that is not in the DB", 335544517,
       0x80000027u},
      {"exception 1\n-E_UNIQUE_T_DIRECTORY\n- violation of UNIQUE KEY constraint on table \"T_Directory\".", 335544517,
       0x80000000u},
      {"exception 99\n-E_SOMETHING_ELSE\n- text", 335544517, 0x80000000u},
      {"-E_INVAL_IN_MARKER\n- In-Marker < (Streamstart or 0)", 335544665, 0x80000000u},  // not a user exception
  };
  for (const Case& c : cases) {
    // Built by hand, so no server has to raise it. The origin and the SQL code -836 are the same
    // for each case, which leaves the message and the engine code to make the difference.
    IBPP::SQLException e("Statement::Execute", c.message, -836, c.engineCode);
    EXPECT_EQ(static_cast<uint32_t>(exceptions.GetErrorCode(e)), c.expected) << c.message;
  }
}

}  // namespace
}  // namespace ovdba

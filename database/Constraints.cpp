/*
 * Keeps the keys, foreign keys, checks and indexes of the library's tables as two static lists,
 * and creates, drops and searches them in a Firebird database. CConstraints and CIndexes turn each
 * list row into an object, own it and register a plain pointer to it with the CNamedObjects base,
 * which gets the catalogue query to read. Create decides by the state found earlier (IsFound and
 * the found version), whereas Drop asks the catalogue again. The statements run on the IBPP
 * statement or transaction that the caller passes in.
 */
#include "database/Constraints.h"

#include <cwctype>
#include <sstream>

#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

// Chooses the class that the CConstraints constructor makes for a row. kUnqIndex is a key kept as
// a unique index on an expression, not as a table constraint.
enum Kind { kPrim, kUnq, kUnqNull, kFK, kCheck, kUnqIndex };

// One row of the constraint list. The definition is pasted into the SQL as it stands and is also
// the text IsOnColumn searches, so it must name its columns in plain form. Raising the version
// makes Create drop and add a constraint that an existing database holds with a lower one.
struct ConstraintEntry {
  Kind kind;
  const wchar_t* name;
  const wchar_t* table;
  const wchar_t* definition;
  int version;
};

// An expression index takes a single expression, so folder and volume are joined into one text:
// folder "Music" on volume 3 gives "MUSIC|3", and "music" on the same volume collides with it. The
// bar keeps the two parts apart; without it, folder "A1" on volume 2 and folder "A" on volume 12
// would both give "A12". Eleven characters hold any 32-bit number with its sign.
const wchar_t kDirectoryKey[] = L" COMPUTED BY (CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) || '|' || CAST(C_RefVolumeID AS VARCHAR(11)))";

// Primary keys stand before the foreign keys that refer to them, as Firebird refuses a reference
// to columns without a primary or unique key; keep that order when adding rows. Names are part of
// the stored schema: Drop looks a constraint up by its name, so a row renamed here no longer
// reaches the one in an existing database, however oddly it is spelt.
const ConstraintEntry kConstraintList[] = {
    {kPrim, L"PK_TFiles", L"T_Files", L"(C_FileID)", 0},
    {kPrim, L"PK_TFilename", L"T_Filename", L"(C_FilenameID)", 0},
    {kPrim, L"PK_TDirectory", L"T_Directory", L"(C_DirectoryID)", 0},
    {kPrim, L"PK_TVolumes", L"T_Volume", L"(C_VolumeID)", 0},
    {kPrim, L"PK_TExtension", L"T_Extension", L"(C_ExtensionID)", 0},
    {kPrim, L"PK_TAlbum", L"T_Album", L"(C_AlbumID)", 0},
    {kPrim, L"PK_TGenre", L"T_Genre", L"(C_GenreID)", 0},
    {kPrim, L"PK_TArtist", L"T_Artist", L"(C_ArtistID)", 0},
    {kPrim, L"PK_TCategory", L"T_Category", L"(C_CategoryID)", 0},
    {kPrim, L"PK_TVisualInfo", L"T_VisualInfo", L"(C_RefFileID)", 0},
    {kPrim, L"PK_TStreamInfo", L"T_StreamInfo", L"(C_RefFileID)", 0},
    {kPrim, L"PK_TUser", L"T_User", L"(C_UserID)", 0},
    {kPrim, L"PK_TSPInstr", L"T_SPInstr", L"(C_SPInstrID)", 0},
    {kPrim, L"PK_TSPInstrGroup", L"T_SPInstrGroup", L"(C_SPInstrGroupID)", 0},
    {kPrim, L"PK_TSPStyle", L"T_SPStyle", L"(C_SPStyleID)", 0},
    {kPrim, L"PK_TSPStyleGroup", L"T_SPStyleGroup", L"(C_SPStyleGroupID)", 0},
    {kPrim, L"PK_TCatAssignDesc", L"T_CatAssignDesc", L"(C_CatAssignDescID)", 0},
    {kPrim, L"PK_TSourceDesc", L"T_SourceDesc", L"(C_SourceID)", 0},
    {kPrim, L"PK_TFavouriteSongs", L"T_FavouriteSongs", L"( C_FAVOURITEID)", 0},
    {kPrim, L"m_PK_TLirumOSLogin", L"T_LirumOSLogin", L"( C_LoginID)", 0},
    {kUnq, L"UK_TFiles", L"T_Files", L"(C_RefFilenameID,C_RefDirectoryID)", 0},
    {kUnq, L"UK_TFilename", L"T_Filename", L"(C_Filename)", 0},
    {kUnqIndex, L"UK_TDirectory", L"T_Directory", L"(C_Directory,C_RefVolumeID)", 0},
    {kUnq, L"UK_TVolume", L"T_Volume", L"(C_UniqueVolume)", 1},
    {kUnq, L"UK_TExtension", L"T_Extension", L"(C_Extension)", 0},
    {kUnq, L"UK_TAlbum", L"T_Album", L"(C_Album)", 0},
    {kUnq, L"UK_TGenre", L"T_Genre", L"(C_Genre)", 0},
    {kUnq, L"UK_TArtist", L"T_Artist", L"(C_Artist)", 0},
    {kUnq, L"UK_TCategory", L"T_Category", L"(C_Category,C_ParentID)", 0},
    {kUnq, L"UK_TBackupSrc", L"T_BackupInfo", L"(C_RefFileID)", 0},
    {kUnq, L"UK_TBackupDst", L"T_BackupInfo", L"(C_BackupFile)", 0},
    {kUnq, L"UK_TUser", L"T_User", L"(C_User)", 0},
    {kUnq, L"UK_TCatAssign", L"T_CatAssign", L"(C_RefFileID,C_RefCategoryID)", 0},
    {kUnq, L"UK_TSPInstr", L"T_SPInstr", L"(C_SPInstr)", 0},
    {kUnq, L"UK_TSPInstrGroup", L"T_SPInstrGroup", L"(C_SPInstrGroup)", 0},
    {kUnq, L"UK_TSPStyle", L"T_SPStyle", L"(C_SPStyle)", 0},
    {kUnq, L"UK_TSPStyleGroup", L"T_SPStyleGroup", L"(C_SPStyleGroup)", 0},
    {kUnq, L"UK_TSourceDesc", L"T_SourceDesc", L"(C_SourceType,C_SourceDesc)", 2},
    {kUnqNull, L"UK_LocZerezAV2", L"T_StreamInfo", L"(C_LocZerezAV2)", 2},
    {kUnq, L"UK_TDatabaseInfo", L"T_DatabaseInfo", L"( C_DBInfoUniqueZero)", 0},
    {kUnqNull, L"UK_TFaveLocalID", L"T_FavouriteSongs", L"( C_FaveRefFileID)", 0},
    {kUnqNull, L"UK_TFaveGlobalID", L"T_FavouriteSongs", L"( C_FaveGlobalZerezAV)", 0},
    {kUnq, L"UK_LirumOSUserID", L"T_LirumOSLogin", L"( C_UserID)", 0},
    {kFK, L"FK_CAT_CATID", L"T_CatAssign", L"(C_RefCategoryID) REFERENCES T_Category(C_CategoryID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_CATFILEID", L"T_CatAssign", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_CATPARENTID", L"T_Category", L"(C_ParentID) REFERENCES T_Category(C_CategoryID) ON DELETE CASCADE ON UPDATE NO ACTION", 0},
    {kFK, L"FK_STREAMDFILEID", L"T_StreamInfo", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_VISUALFILEID", L"T_VisualInfo", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_BINFOFILEID", L"T_BackupInfo", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_BACKUPFILEID", L"T_BackupInfo", L"(C_BackupFile) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 1},
    {kFK, L"FK_FilenameID", L"T_Files", L"(C_RefFilenameID) REFERENCES T_Filename(C_FilenameID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_DirectoryID", L"T_Files", L"(C_RefDirectoryID) REFERENCES T_Directory(C_DirectoryID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_VolumeID", L"T_Directory", L"(C_RefVolumeID) REFERENCES T_Volume(C_VolumeID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_ExtensionID", L"T_Files", L"(C_RefExtensionID) REFERENCES T_Extension(C_ExtensionID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_BUFilenameID", L"T_BackupInfo", L"(C_FilenameID) REFERENCES T_Filename(C_FilenameID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_BUDirectoryID", L"T_BackupInfo", L"(C_DirectoryID) REFERENCES T_Directory(C_DirectoryID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_ArtistID", L"T_Files", L"(C_RefArtistID) REFERENCES T_Artist(C_ArtistID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_GenreID", L"T_Files", L"(C_RefGenreID) REFERENCES T_Genre(C_GenreID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_AlbumID", L"T_Files", L"(C_RefAlbumID) REFERENCES T_Album(C_AlbumID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_SOFTREF", L"T_SoftReference", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_SOFTREFREF", L"T_SoftReference", L"(C_RefedFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_HARD_REF", L"T_HardReference", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_HARD_REFREF", L"T_HardReference", L"(C_RefedFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_User_File", L"T_Files", L"(C_RefUserID) REFERENCES T_User(C_UserID) ON DELETE NO ACTION ON UPDATE CASCADE", 0},
    {kFK, L"FK_SPInstrID", L"T_Files", L"(C_RefSPInstrID) REFERENCES T_SPInstr (C_SPInstrID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_SPInstrGroupID", L"T_SPInstr", L"(C_RefSPInstrGroupID) REFERENCES T_SPInstrGroup (C_SPInstrGroupID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_SPStyleID", L"T_Files", L"(C_RefSPStyleID) REFERENCES T_SPStyle (C_SPStyleID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_SPStyleGroupID", L"T_SPStyle", L"(C_RefSPStyleGroupID) REFERENCES T_SPStyleGroup (C_SPStyleGroupID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_CatAssignDescID", L"T_CatAssign", L"(C_RefCatAssignDescID) REFERENCES T_CatAssignDesc (C_CatAssignDescID) ON DELETE CASCADE ON UPDATE SET NULL", 0},
    {kFK, L"FK_CoverArtID", L"T_Album", L"(C_CoverArtID) REFERENCES T_Files(C_FileID) ON DELETE SET NULL ON UPDATE SET NULL", 0},
    {kFK, L"FK_SourdceID", L"T_Files", L"(C_RefSourceID) REFERENCES T_SourceDesc(C_SourceID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_UsageHistory", L"T_UsageHistory", L"(C_RefFileID) REFERENCES T_Files(C_FileID) ON DELETE CASCADE ON UPDATE CASCADE", 0},
    {kFK, L"FK_FaveLocalID", L"T_FavouriteSongs", L"( C_FaveRefFileID) REFERENCES T_Files(C_FileID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kFK, L"FK_LirumOSLoginID", L"T_LirumOS", L"( C_RefLoginID) REFERENCES T_LirumOSLogin(C_LoginID) ON DELETE NO ACTION ON UPDATE NO ACTION", 0},
    {kFK, L"FK_LirumOSFileID", L"T_LirumOS", L"( C_RefLirumOSFileID) REFERENCES T_Files(C_FileID) ON DELETE SET NULL ON UPDATE CASCADE", 0},
    {kCheck, L"CC_AmountOfUse", L"T_UsageHistory", L"(C_AmountOfUse >= 0 AND C_AmountOfUse <= 100)", 0},
};

// Login 7 with file 1234 gives "7:1234", so a file may appear once for each login. Without a file
// the key is NULL, and a unique index in Firebird accepts any number of NULL keys. The colon keeps
// login 1 with file 23 apart from login 12 with file 3.
const wchar_t kComputedA[] =
    L" COMPUTED BY ( IIF(C_RefLirumOSFileID IS null, NULL, CAST(C_RefLoginID AS VARCHAR(6))||':'|| CAST(C_RefLirumOSFileID AS VARCHAR(20))))";
// The same key for the upload identifier: rows without one have a NULL key and do not collide.
const wchar_t kComputedB[] =
    L" COMPUTED BY ( IIF(C_UploadID IS null, NULL, CAST(C_RefLoginID AS VARCHAR(6))||':'|| CAST(C_UploadID AS VARCHAR(20))))";

// One row of the index list. The verb carries its closing blank and columnText follows the table
// name directly, so a computed text has to begin with a blank: "CREATE INDEX " and "(C_Drive)"
// give "CREATE INDEX I_Drive ON T_Volume(C_Drive)".
struct IndexEntry {
  const wchar_t* name;
  const wchar_t* table;
  const wchar_t* columnText;
  const wchar_t* verb;
};

// Firebird walks an index in one direction only, so the two time columns that are indexed for
// newest-first reading need DESCENDING. The unique computed indexes of T_LirumOS match only their
// own expression in a search, which is why the bare columns have plain indexes as well.
const IndexEntry kIndexList[] = {
    {L"I_VolumeSerial", L"T_Volume", L"(C_VolumeSerial)", L"CREATE INDEX "},
    {L"I_Location", L"T_Volume", L"(C_Location)", L"CREATE INDEX "},
    {L"I_MediaCreationTm", L"T_Files", L"(C_MediaCreationTm)", L"CREATE INDEX "},
    {L"I_Drive", L"T_Volume", L"(C_Drive)", L"CREATE INDEX "},
    {L"I_LastDBWriteTime", L"T_Files", L"(C_LastDBWriteTime)", L"CREATE INDEX "},
    {L"I_UnqLirumOSFileID", L"T_LirumOS", kComputedA, L"CREATE UNIQUE INDEX "},
    {L"I_UnqLirumOSUploadID", L"T_LirumOS", kComputedB, L"CREATE UNIQUE INDEX "},
    {L"I_LirumOSFileID", L"T_LirumOS", L"(C_RefLirumOSFileID)", L"CREATE INDEX "},
    {L"I_LirumOSUploadID", L"T_LirumOS", L"(C_UploadID)", L"CREATE INDEX "},
    {L"I_LirumOSRefLoginID", L"T_LirumOS", L"(C_RefLoginID)", L"CREATE INDEX "},
    {L"I_DBInsertTm", L"T_Files", L"(C_DBInsertTm)", L"CREATE DESCENDING INDEX "},
    {L"I_LastUseTm", L"T_Files", L"(C_LastUseTm)", L"CREATE DESCENDING INDEX "},
    // The folder lookups' index: the case folding of UK_TDirectory's key (whose
    // concatenated expression Firebird 3 does not match in a search).
    {L"I_DirectoryKey", L"T_Directory", L" COMPUTED BY (CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8))",
     L"CREATE INDEX "},
};
// Firebird's engine code of a dynamic SQL error (the table does not exist yet).
constexpr int kDynamicSqlError = 335544569;

// Whether a row of the catalogue has this name; the name is bound.
bool CatalogueHas(IBPP::Statement& statement, const char* sql, const wchar_t* name) {
  // The query must have exactly one placeholder, for the name, and select as its first column one
  // that is not null in a matching row. Folding the name's case is left to the query: Firebird
  // stores unquoted names in upper case, so UK_TVolume is found as UK_TVOLUME.
  statement->Prepare(sql);
  statement->Set(1, detail::ToUtf8(name));
  statement->Execute();
  bool found = false;
  // Reads to the end of the rows instead of stopping at the first hit, so that no half-read cursor
  // is left on the statement, which the callers use again for their next SQL.
  while (statement->Fetch()) {
    if (!statement->IsNull(1)) found = true;
  }
  return found;
}

// Finds whole names only: separators become blanks in a copy of the text, then the name is
// searched with a blank on each side. "(C_RefFileID,C_RefCategoryID)" becomes " C_RefFileID
// C_RefCategoryID ", which contains C_RefFileID but not C_FileID. The comparison is
// case-sensitive, and a name at the very start or end of the text is missed unless a separator
// stands there.
bool ContainsBetweenBlanks(std::wstring text, const wchar_t* column, bool parenthesesSeparate) {
  for (wchar_t& c : text)
    if (c == L',' || c == L'\t' || (parenthesesSeparate && (c == L'(' || c == L')'))) c = L' ';
  return text.find(std::wstring(L" ") + column + L" ") != std::wstring::npos;
}

}  // namespace

// ---- CConstraint -----------------------------------------------------------

std::wstring CConstraint::AddStatement() const {
  // Nothing is put between name, kind and definition, so m_kind has to bring its own blanks.
  return std::wstring(L"ALTER TABLE ") + m_table + L" ADD CONSTRAINT " + m_name + m_kind + m_definition;
}

// Needs a constraint that is known to exist, since it does not ask the catalogue as Drop does;
// Create calls it only when IsFound is true.
void CConstraint::DropOutdated(IBPP::Statement& statement) {
  const std::wstring sql = std::wstring(L"ALTER TABLE ") + m_table + L" DROP CONSTRAINT " + m_name;
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CConstraint::Create: " + sql);
  detail::ExecuteSql(statement, sql);
}

// Three cases: outdated is dropped and added again, current is left alone, missing is added.
// UK_TSourceDesc requires version 2, so one found with version 1 is rebuilt and one found with 2
// is not touched.
void CConstraint::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound() && m_foundVersion < m_requiredVersion) {
    DropOutdated(statement);
  } else if (IsFound()) {
    return;
  }
  const std::wstring sql = AddStatement();
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CConstraint::Create: " + sql);
  // Has to run before the version is written: the index row that carries the version appears only
  // with the key.
  detail::ExecuteSql(statement, sql);
  // The version lives on the index Firebird makes for the key under the
  // constraint's name; a check constraint has none and keeps no version.
  if (CatalogueHas(statement, "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME=UPPER(?)", m_name))
    WriteVersion(statement, L"INDEX");
}

// Asks the catalogue and not IsFound, so the call does nothing for a constraint that is already
// gone.
void CConstraint::Drop(IBPP::Statement& statement) {
  // The name is written into this text for the log alone; the query that runs binds it.
  if (detail::SchemaLogEnabled(4))
    detail::SchemaLog(4, std::wstring(L"CConstraint::Drop : SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS "
                                      L"WHERE UPPER(RDB$CONSTRAINT_NAME)=UPPER('") + m_name + L"')");
  if (!CatalogueHas(statement,
                    "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS WHERE UPPER(RDB$CONSTRAINT_NAME)=UPPER(?)",
                    m_name))
    return;
  const std::wstring sql = std::wstring(L"ALTER TABLE ") + m_table + L" DROP CONSTRAINT " + m_name;
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CConstraint::Drop : " + sql);
  detail::ExecuteSql(statement, sql);
}

// The table is compared without regard to case, the column exactly as the definition spells it. A
// key over several columns is reported for each of them.
bool CConstraint::IsOnColumn(const wchar_t* table, const wchar_t* column) const {
  if (!EqualsNoCase(table, m_table)) return false;
  return ContainsBetweenBlanks(m_definition, column, true);
}

// ---- CUnqConstraintOnNullEnabled --------------------------------------------

void CUnqConstraintOnNullEnabled::Create(IBPP::Statement& statement, CDBAccess* connection) {
  // Taken before the base call, because the question is whether the constraint was current
  // beforehand.
  const bool wasMissingOrOutdated = !IsCurrent();
  CConstraint::Create(statement, connection);
  if (wasMissingOrOutdated) RefreshNullRows(statement);
}

// Builds an update that writes NULL over NULL, so no stored value changes. For a definition
// "(A,B)" on table T it gives "UPDATE T SET A=NULL,B=NULL WHERE A IS NULL AND B IS NULL".
std::wstring CUnqConstraintOnNullEnabled::RefreshStatement() const {
  std::wstring definition = m_definition;
  size_t begin = 0;
  while (begin < definition.size() && definition[begin] == L'(') ++begin;
  // The test against begin stops the scan when the text holds nothing but parentheses, leaving an
  // empty range.
  size_t end = definition.size();
  while (end > begin && definition[end - 1] == L')') --end;
  definition = definition.substr(begin, end - begin);
  std::vector<std::wstring> parts;
  size_t start = 0;
  // Splits at the commas. The last piece has no comma after it and takes the rest of the text, so
  // there is at least one part even for a single column.
  for (;;) {
    const size_t comma = definition.find(L',', start);
    parts.push_back(definition.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  std::wstring sql = std::wstring(L"UPDATE ") + m_table + L" SET ";
  for (size_t i = 0; i < parts.size(); ++i) sql += (i ? L"," : L"") + parts[i] + L"=NULL";
  sql += L" WHERE ";
  // The tests must be joined by AND: with OR, a row that has a value in one column and NULL in
  // another would lose the value.
  for (size_t i = 0; i < parts.size(); ++i) sql += (i ? L" AND " : L"") + parts[i] + L" IS NULL";
  return sql;
}

// Tolerates a table that is not there yet, because a refresh may be asked for before the schema is
// complete.
void CUnqConstraintOnNullEnabled::RefreshNullRows(IBPP::Statement& statement) {
  const std::wstring sql = RefreshStatement();
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CConstraint::Create: " + sql);
  try {
    detail::ExecuteSql(statement, sql);
  } catch (const IBPP::SQLException& e) {
    // Only this engine code is logged and swallowed; any other SQL error goes on to the caller.
    if (e.EngineCode() != kDynamicSqlError) throw;
    if (detail::SchemaLogEnabled(4))
      detail::SchemaLog(4, L"CUnqConstraintOnNullEnabled::Create : exception cause T_Files still not created" +
                               detail::ToWide(e.what()));
  }
}

// ---- CUnqIndexConstraint -----------------------------------------------------

std::wstring CUnqIndexConstraint::AddStatement() const {
  // Uses the computed expression in place of m_definition, which still serves IsOnColumn with the
  // plain column names.
  return std::wstring(L"CREATE UNIQUE INDEX ") + m_name + L" ON " + m_table + m_computedBy;
}

// Removes the key in either form. The constraint goes first, as Firebird refuses DROP INDEX for an
// index that a constraint still uses.
void CUnqIndexConstraint::Drop(IBPP::Statement& statement) {
  // A database made elsewhere may hold the key as a real constraint.
  CConstraint::Drop(statement);
  if (!CatalogueHas(statement, "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE UPPER(RDB$INDEX_NAME)=UPPER(?)", m_name))
    return;
  const std::wstring sql = std::wstring(L" DROP INDEX ") + m_name + L";";
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CConstraint::Drop : " + sql);
  detail::ExecuteSql(statement, sql);
}

// ---- CConstraints ------------------------------------------------------------

CConstraints::CConstraints()
    : CNamedObjects(
          L"SELECT RDB$CONSTRAINT_NAME,RDB$DESCRIPTION FROM RDB$RELATION_CONSTRAINTS LEFT JOIN RDB$INDICES ON "
          L"RDB$RELATION_CONSTRAINTS.RDB$CONSTRAINT_NAME=RDB$INDICES.RDB$INDEX_NAME "
          // The keys that are kept as unique computed indexes.
          L"UNION ALL SELECT RDB$INDEX_NAME,RDB$DESCRIPTION FROM RDB$INDICES "
          L"WHERE RDB$UNIQUE_FLAG=1 AND RDB$EXPRESSION_BLR IS NOT NULL") {
  for (const ConstraintEntry& e : kConstraintList) {
    std::unique_ptr<CConstraint> c;
    // There is no default: a new Kind needs its own case, or c stays empty and Add receives a null
    // pointer.
    switch (e.kind) {
      case kPrim: c = std::make_unique<CPrimKeyConstraint>(e.version, e.name, e.table, e.definition); break;
      case kUnq: c = std::make_unique<CUnqConstraint>(e.version, e.name, e.table, e.definition); break;
      case kUnqNull: c = std::make_unique<CUnqConstraintOnNullEnabled>(e.version, e.name, e.table, e.definition); break;
      case kFK: c = std::make_unique<CForeignKeyConstraint>(e.version, e.name, e.table, e.definition); break;
      case kCheck: c = std::make_unique<CCheckConstraint>(e.version, e.name, e.table, e.definition); break;
      case kUnqIndex:
        // The key expression is fixed here and does not come from the row, so a second kUnqIndex
        // row would need a way to bring its own.
        c = std::make_unique<CUnqIndexConstraint>(e.version, e.name, e.table, e.definition, kDirectoryKey);
        break;
    }
    // The base gets the bare address before ownership moves into m_constraints. Moving the
    // unique_ptr does not move the object, so the address stays valid while the vector grows.
    Add(c.get());
    m_constraints.push_back(std::move(c));
  }
}

CConstraints::~CConstraints() = default;

// Appends to out without clearing it, and returns true even when nothing matched, so callers have
// to look at out. The pointers still belong to this object and must not outlive it.
bool CConstraints::FindConstraintsOnColumn(const wchar_t* table, const wchar_t* column,
                                           std::vector<CConstraint*>& out) const {
  for (CNamedObject* member : m_members) {
    auto* constraint = static_cast<CConstraint*>(member);
    if (constraint->IsOnColumn(table, column)) out.push_back(constraint);
  }
  return true;
}

// Refreshes the NULL rows of the kUnqNull keys without creating anything; with force, the current
// ones too. One statement serves all of them, and since RefreshNullRows swallows the missing-table
// error, an absent T_FavouriteSongs does not keep T_StreamInfo from its turn.
void CConstraints::UpdateNullEnabledUniques(IBPP::Transaction transaction, IBPP::Database database, bool force) {
  IBPP::Statement statement = IBPP::StatementFactory(database, transaction);
  for (CNamedObject* member : m_members) {
    // The cast is the filter: it gives null for the other kinds of constraint, which are skipped.
    auto* unique = dynamic_cast<CUnqConstraintOnNullEnabled*>(member);
    if (unique && (force || !unique->IsCurrent())) unique->RefreshNullRows(statement);
  }
}

// ---- CIndex ------------------------------------------------------------------

std::wstring CIndex::CreateStatement() const { return std::wstring(m_verb) + m_name + L" ON " + m_table + m_columnText; }

// Indexes have no version: one found under this name stays as it is, even if its text in the list
// has changed. A changed definition reaches an existing database only after a Drop or under a new
// name.
void CIndex::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound()) return;
  const std::wstring sql = CreateStatement();
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CIndex::Create: " + sql);
  detail::ExecuteSql(statement, sql);
}

// Looks the index up at the time of the call, so an absent one is passed over without an error.
void CIndex::Drop(IBPP::Statement& statement) {
  if (!CatalogueHas(statement, "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE UPPER(RDB$INDEX_NAME)=UPPER(?)", m_name))
    return;
  const std::wstring sql = std::wstring(L" DROP INDEX ") + m_name + L";";
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CIndex::Drop : " + sql);
  detail::ExecuteSql(statement, sql);
}

// Searches the whole column text, so computed indexes are found by the columns inside their
// expression: "UPPER(C_Directory)" makes I_DirectoryKey a hit for C_Directory. This matters when a
// column is to be changed, as such an index depends on it too.
bool CIndex::IsOnColumn(const wchar_t* table, const wchar_t* column) const {
  if (!EqualsNoCase(table, m_table)) return false;
  // Parentheses separate too: the column texts are written "(C_Drive)".
  return ContainsBetweenBlanks(std::wstring(L" ") + m_columnText + L" ", column, true);
}

// The query reads names only, with no description column, in line with indexes having no version.
CIndexes::CIndexes() : CNamedObjects(L"SELECT RDB$INDEX_NAME FROM RDB$INDICES") {
  for (const IndexEntry& e : kIndexList) {
    m_indexes.push_back(std::make_unique<CIndex>(e.name, e.table, e.columnText, e.verb));
    // Registers the object's own address, which later growth of m_indexes leaves unchanged.
    Add(m_indexes.back().get());
  }
}

CIndexes::~CIndexes() = default;

// Works as FindConstraintsOnColumn does: hits are added to out, the result is true in either case,
// and ownership stays here.
bool CIndexes::FindIndexesOnColumn(const wchar_t* table, const wchar_t* column, std::vector<CIndex*>& out) const {
  for (CNamedObject* member : m_members) {
    auto* index = static_cast<CIndex*>(member);
    if (index->IsOnColumn(table, column)) out.push_back(index);
  }
  return true;
}

}  // namespace ovdba

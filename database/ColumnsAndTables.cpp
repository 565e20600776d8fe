/*
 * Describes the tables of the media library in code and brings a database into line with that
 * description. Each column enters itself into its table while it is constructed; CColumnsAndTables
 * then collects the tables and indexes their columns by identifier. VerifyObjects reads the
 * catalog, marks what exists and lets each table create itself, add missing columns or upgrade old
 * ones. RemoveDoubles serves a different moment: given the text of a unique-key error, it runs the
 * merge block of the column concerned. Member order matters, as it fixes the order of columns in
 * the SQL and of tables during creation.
 */
#include "database/ColumnsAndTables.h"

#include <cwctype>
#include <sstream>

#include "database/detail/SchemaSupport.h"
#include "foundation/TextCase.h"

namespace ovdba {

using detail::CommitAndStart;
using detail::ExecuteSql;
using detail::SchemaLog;
using detail::SchemaLogEnabled;
using detail::ToUtf8;
using detail::ToWide;
using detail::TrimRight;

// The double-removal blocks: each merges the rows whose name differs only in
// case, keeping the row with the smallest identifier and moving every
// reference to the others over to it before they are deleted. Where a file
// exists under both names in one directory, the copy on the merged-away row
// goes and the kept row's file stays: one copy of each duplicated row remains.
namespace {
// Volumes are doubles when C_UniqueVolume matches without regard to case. Say rows 3 and 7 do: 3
// is kept. A directory of 7 whose path also exists on 3 is folded into its counterpart first:
// files the counterpart already holds by C_RefFilenameID are deleted, the others move over, and
// backup rows and child directories are pointed to it. Only then do the remaining directories of 7
// change volume, so a path present on both does not end up twice on 3. Row 7 goes last, when its
// directories have left it.
const wchar_t kVolumeDoubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(250);\n DECLARE VARIABLE LocDir INTEGER;\n DECLARE VARIABLE LocKeepDir INTEGER;\nBEGIN\n FOR SELECT MIN(C_VolumeID), LOWER(C_UniqueVolume) FROM T_Volume WHERE C_UniqueVolume IS NOT NULL GROUP BY LOWER(C_UniqueVolume) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_VolumeID FROM T_Volume WHERE LOWER(C_UniqueVolume) = :LocName AND C_VolumeID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   FOR SELECT d.C_DirectoryID, MIN(k.C_DirectoryID) FROM T_Directory d JOIN T_Directory k ON k.C_RefVolumeID = :LocKeep AND LOWER(k.C_Directory) = LOWER(d.C_Directory) WHERE d.C_RefVolumeID = :LocDouble GROUP BY d.C_DirectoryID INTO :LocDir, :LocKeepDir DO\n   BEGIN\n    DELETE FROM T_Files f WHERE f.C_RefDirectoryID = :LocDir AND EXISTS (SELECT 1 FROM T_Files k WHERE k.C_RefDirectoryID = :LocKeepDir AND k.C_RefFilenameID = f.C_RefFilenameID);\n    UPDATE T_Files SET C_RefDirectoryID = :LocKeepDir WHERE C_RefDirectoryID = :LocDir;\n    UPDATE T_BackupInfo SET C_DirectoryID = :LocKeepDir WHERE C_DirectoryID = :LocDir;\n    UPDATE T_Directory SET C_RefParentDirID = :LocKeepDir WHERE C_RefParentDirID = :LocDir;\n    DELETE FROM T_Directory WHERE C_DirectoryID = :LocDir;\n   END\n   UPDATE T_Directory SET C_RefVolumeID = :LocKeep WHERE C_RefVolumeID = :LocDouble;\n   DELETE FROM T_Volume WHERE C_VolumeID = :LocDouble;\n  END\n END\nEND";
// With row 5 for Song.mp3 and row 9 for SONG.MP3, row 5 is kept. A file using 9 is deleted if the
// same directory already has one using 5. The DELETE has to precede the UPDATE, which would
// otherwise turn such a pair into two files with equal filename and directory. T_BackupInfo holds
// filename identifiers of its own and follows. LocName receives the lowered name and so must be no
// shorter than the column, VARCHAR(256).
const wchar_t kT_Filename_C_Filename_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(256);\nBEGIN\n FOR SELECT MIN(C_FilenameID), LOWER(C_Filename) FROM T_Filename WHERE C_Filename IS NOT NULL GROUP BY LOWER(C_Filename) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_FilenameID FROM T_Filename WHERE LOWER(C_Filename) = :LocName AND C_FilenameID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   DELETE FROM T_Files f WHERE f.C_RefFilenameID = :LocDouble AND EXISTS (SELECT 1 FROM T_Files k WHERE k.C_RefFilenameID = :LocKeep AND k.C_RefDirectoryID = f.C_RefDirectoryID);\n   UPDATE T_Files SET C_RefFilenameID = :LocKeep WHERE C_RefFilenameID = :LocDouble;\n   UPDATE T_BackupInfo SET C_FilenameID = :LocKeep WHERE C_FilenameID = :LocDouble;\n   DELETE FROM T_Filename WHERE C_FilenameID = :LocDouble;\n  END\n END\nEND";
// Many files may share an extension, so no file has to go here: the references move to the
// smallest identifier and the spare row is deleted. The variables are SMALLINT like C_ExtensionID.
// The IS NOT NULL test leaves out rows without a name, which this column allows.
const wchar_t kT_Extension_C_Extension_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep SMALLINT;\n DECLARE VARIABLE LocDouble SMALLINT;\n DECLARE VARIABLE LocName VARCHAR(256);\nBEGIN\n FOR SELECT MIN(C_ExtensionID), LOWER(C_Extension) FROM T_Extension WHERE C_Extension IS NOT NULL GROUP BY LOWER(C_Extension) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_ExtensionID FROM T_Extension WHERE LOWER(C_Extension) = :LocName AND C_ExtensionID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_Files SET C_RefExtensionID = :LocKeep WHERE C_RefExtensionID = :LocDouble;\n   DELETE FROM T_Extension WHERE C_ExtensionID = :LocDouble;\n  END\n END\nEND";
// Users are referred to from two places, by files through C_RefUserID and by directories through
// C_RefDirUserID. Both are moved before the DELETE, or they would be left holding the identifier
// of a user that is gone.
const wchar_t kT_User_C_User_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep SMALLINT;\n DECLARE VARIABLE LocDouble SMALLINT;\n DECLARE VARIABLE LocName VARCHAR(250);\nBEGIN\n FOR SELECT MIN(C_UserID), LOWER(C_User) FROM T_User WHERE C_User IS NOT NULL GROUP BY LOWER(C_User) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_UserID FROM T_User WHERE LOWER(C_User) = :LocName AND C_UserID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_Files SET C_RefUserID = :LocKeep WHERE C_RefUserID = :LocDouble;\n   UPDATE T_Directory SET C_RefDirUserID = :LocKeep WHERE C_RefDirUserID = :LocDouble;\n   DELETE FROM T_User WHERE C_UserID = :LocDouble;\n  END\n END\nEND";
// T_Files is the one declared table that refers to T_SPInstr, so a single UPDATE is enough. The
// kept row retains its own C_RefSPInstrGroupID; that of the deleted row is not carried over.
const wchar_t kT_SPInstr_C_SPInstr_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(128);\nBEGIN\n FOR SELECT MIN(C_SPInstrID), LOWER(C_SPInstr) FROM T_SPInstr WHERE C_SPInstr IS NOT NULL GROUP BY LOWER(C_SPInstr) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_SPInstrID FROM T_SPInstr WHERE LOWER(C_SPInstr) = :LocName AND C_SPInstrID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_Files SET C_RefSPInstrID = :LocKeep WHERE C_RefSPInstrID = :LocDouble;\n   DELETE FROM T_SPInstr WHERE C_SPInstrID = :LocDouble;\n  END\n END\nEND";
// Groups sit one level higher: the rows to move are those of T_SPInstr, not files. If groups 2 and
// 6 differ only in case, T_SPInstr rows of group 6 get C_RefSPInstrGroupID 2 and group 6 is
// deleted.
const wchar_t kT_SPInstrGroup_C_SPInstrGroup_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(128);\nBEGIN\n FOR SELECT MIN(C_SPInstrGroupID), LOWER(C_SPInstrGroup) FROM T_SPInstrGroup WHERE C_SPInstrGroup IS NOT NULL GROUP BY LOWER(C_SPInstrGroup) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_SPInstrGroupID FROM T_SPInstrGroup WHERE LOWER(C_SPInstrGroup) = :LocName AND C_SPInstrGroupID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_SPInstr SET C_RefSPInstrGroupID = :LocKeep WHERE C_RefSPInstrGroupID = :LocDouble;\n   DELETE FROM T_SPInstrGroup WHERE C_SPInstrGroupID = :LocDouble;\n  END\n END\nEND";
// Follows the scheme of T_SPInstr, with C_RefSPStyleID as the reference held by files.
const wchar_t kT_SPStyle_C_SPStyle_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(128);\nBEGIN\n FOR SELECT MIN(C_SPStyleID), LOWER(C_SPStyle) FROM T_SPStyle WHERE C_SPStyle IS NOT NULL GROUP BY LOWER(C_SPStyle) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_SPStyleID FROM T_SPStyle WHERE LOWER(C_SPStyle) = :LocName AND C_SPStyleID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_Files SET C_RefSPStyleID = :LocKeep WHERE C_RefSPStyleID = :LocDouble;\n   DELETE FROM T_SPStyle WHERE C_SPStyleID = :LocDouble;\n  END\n END\nEND";
// The referring table is T_SPStyle, so files need no change when two groups become one.
const wchar_t kT_SPStyleGroup_C_SPStyleGroup_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocName VARCHAR(128);\nBEGIN\n FOR SELECT MIN(C_SPStyleGroupID), LOWER(C_SPStyleGroup) FROM T_SPStyleGroup WHERE C_SPStyleGroup IS NOT NULL GROUP BY LOWER(C_SPStyleGroup) HAVING COUNT(*) > 1 INTO :LocKeep, :LocName DO\n BEGIN\n  FOR SELECT C_SPStyleGroupID FROM T_SPStyleGroup WHERE LOWER(C_SPStyleGroup) = :LocName AND C_SPStyleGroupID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   UPDATE T_SPStyle SET C_RefSPStyleGroupID = :LocKeep WHERE C_RefSPStyleGroupID = :LocDouble;\n   DELETE FROM T_SPStyleGroup WHERE C_SPStyleGroupID = :LocDouble;\n  END\n END\nEND";
// The volume is part of the grouping: Music on volume 1 and music on volume 2 stay apart, and only
// a repeat within one volume is merged. As with filenames, files present in both directories are
// removed before the rest move. Subdirectories point to their parent by identifier, so
// C_RefParentDirID is moved as well before the row goes. No null test is needed on the name
// because C_Directory is NOT NULL.
const wchar_t kT_Directory_C_Directory_Doubles[] = L"EXECUTE BLOCK AS\n DECLARE VARIABLE LocKeep INTEGER;\n DECLARE VARIABLE LocDouble INTEGER;\n DECLARE VARIABLE LocVolume INTEGER;\n DECLARE VARIABLE LocName VARCHAR(815);\nBEGIN\n FOR SELECT MIN(C_DirectoryID), LOWER(C_Directory), C_RefVolumeID FROM T_Directory GROUP BY LOWER(C_Directory), C_RefVolumeID HAVING COUNT(*) > 1 INTO :LocKeep, :LocName, :LocVolume DO\n BEGIN\n  FOR SELECT C_DirectoryID FROM T_Directory WHERE LOWER(C_Directory) = :LocName AND C_RefVolumeID = :LocVolume AND C_DirectoryID <> :LocKeep INTO :LocDouble DO\n  BEGIN\n   DELETE FROM T_Files f WHERE f.C_RefDirectoryID = :LocDouble AND EXISTS (SELECT 1 FROM T_Files k WHERE k.C_RefDirectoryID = :LocKeep AND k.C_RefFilenameID = f.C_RefFilenameID);\n   UPDATE T_Files SET C_RefDirectoryID = :LocKeep WHERE C_RefDirectoryID = :LocDouble;\n   UPDATE T_BackupInfo SET C_DirectoryID = :LocKeep WHERE C_DirectoryID = :LocDouble;\n   UPDATE T_Directory SET C_RefParentDirID = :LocKeep WHERE C_RefParentDirID = :LocDouble;\n   DELETE FROM T_Directory WHERE C_DirectoryID = :LocDouble;\n  END\n END\nEND";
// The four name columns of T_Volume share the block keyed on C_UniqueVolume, since an equal drive
// or file-system name does not make two volumes the same one. During an upgrade the block can
// therefore run once per column; when no doubles are left its outer loop finds no group and
// changes nothing.
const wchar_t* const kT_Volume_C_VolumeName_Doubles = kVolumeDoubles;
const wchar_t* const kT_Volume_C_FilesystemName_Doubles = kVolumeDoubles;
const wchar_t* const kT_Volume_C_Drive_Doubles = kVolumeDoubles;
const wchar_t* const kT_Volume_C_UniqueVolume_Doubles = kVolumeDoubles;
}  // namespace

namespace {

// The relation-fields query. A column's collation is its own or, when it
// takes its type from a domain, the domain's; collation ids are numbered per
// character set, so the join also matches the character set.
const wchar_t kColumnsQuery[] =
    L"SELECT RDB$RELATION_FIELDS.RDB$RELATION_NAME,RDB$RELATION_FIELDS.RDB$DESCRIPTION,"
    L"RDB$RELATION_FIELDS.RDB$FIELD_NAME,RDB$LOWER_BOUND,RDB$UPPER_BOUND,RDB$COLLATIONS.RDB$COLLATION_NAME "
    L"FROM RDB$RELATION_FIELDS "
    L"JOIN RDB$FIELDS ON RDB$FIELDS.RDB$FIELD_NAME=RDB$RELATION_FIELDS.RDB$FIELD_SOURCE "
    L"LEFT JOIN rdb$field_dimensions ON RDB$RELATION_FIELDS.rdb$field_source=rdb$field_dimensions.rdb$field_name "
    L"LEFT JOIN RDB$COLLATIONS ON "
    L"RDB$COLLATIONS.RDB$COLLATION_ID=COALESCE(RDB$RELATION_FIELDS.RDB$COLLATION_ID,RDB$FIELDS.RDB$COLLATION_ID) "
    L"AND RDB$COLLATIONS.RDB$CHARACTER_SET_ID=RDB$FIELDS.RDB$CHARACTER_SET_ID";

using sonvera::text::StartsWithNoCase;

}  // namespace

// ---- CColumn ---------------------------------------------------------------

CColumn::CColumn(CTable* table, const wchar_t* name, const wchar_t* sqlType, TInternColumnID id,
                 const wchar_t* computedBy, bool notNull, int collation, const wchar_t* defaultText,
                 int requiredVersion)
    : CNamedObjectVersioned(requiredVersion, name),
      m_sqlType(sqlType),
      m_id(id),
      m_computedBy(computedBy),
      m_notNull(notNull),
      m_collation(collation),
      m_default(defaultText),
      m_table(table) {
  // Declaring a column as a member of a table class is enough to register it, and members are
  // constructed in declaration order, which becomes the column order. For a
  // CColumnWithCollationUpdate this call happens while only its CColumn part exists, so AddColumn
  // may rely on nothing beyond what CColumn has set.
  if (table) table->AddColumn(this);
}

void CColumn::OnFound(IBPP::Statement& statement) {
  CNamedObjectVersioned::OnFound(statement);
  std::string collation;
  // Field 6 of the catalog query is the collation name. Get returns true for a NULL field, which
  // here means a column without a collation. Firebird pads catalog names with blanks to a fixed
  // width; untrimmed, the name would not equal kFilesystemCollation in Upgrade and the column
  // would be switched again.
  if (statement->Get(6, collation))
    m_currentCollation.clear();
  else
    m_currentCollation = TrimRight(ToWide(collation));
}

// Gives a column just added by ALTER TABLE its found state without reading the catalog again. The
// version is left at 0, so CTable::Create still calls Upgrade on a column that requires more. As
// the collation is recorded as being in place, that call writes the version and switches nothing.
void CColumn::MarkAdded() {
  m_found = 1;
  m_foundVersion = 0;
  m_currentCollation = m_collation ? CColumnsAndTables::kFilesystemCollation : L"";
}

// A column is not created on its own: its table places the definition in a CREATE TABLE or ALTER
// TABLE statement.
void CColumn::Create(IBPP::Statement& /*statement*/, CDBAccess* /*connection*/) {}

// Writes one column definition, with the clauses in the order Firebird's grammar asks for.
// C_Filename comes out as C_Filename VARCHAR(256) CHARACTER SET UTF8 NOT NULL COLLATE
// UTF8_FILESYS_OV, and C_UsageCounter as C_UsageCounter INT DEFAULT 0 NOT NULL.
void CColumn::AppendDefinition(std::wostream& out, bool forAlterTable, const wchar_t* charset) const {
  if (forAlterTable) out << L"ADD ";
  out << m_name << L" " << m_sqlType;
  // Appended to a type such as INT or TIMESTAMP, a character set would be a syntax error.
  if (StartsWithNoCase(m_sqlType, L"VARCHAR")) out << L" CHARACTER SET " << charset;
  if (m_default) out << L" DEFAULT " << m_default;
  if (m_notNull) out << L" NOT NULL";
  if (m_collation) out << L" " << CColumnsAndTables::CollationClause(m_collation);
  // The expression is evaluated by the server, and the column cannot be written. C_Year divides
  // C_MediaCreationTm by a 1 with 14 zeros; the integer division drops the last 14 digits, so
  // 201907311530000000 reads as 2019.
  if (m_computedBy) out << L" COMPUTED BY (" << m_computedBy << L")";
}

// A plain column has no upgrade step, whatever version it was found with;
// CColumnWithCollationUpdate overrides this.
void CColumn::Upgrade(IBPP::Statement& /*statement*/, CDBAccess* /*connection*/, const wchar_t* /*tableName*/) {}

// Null when the column has no table or the table has no join text; CColumnIDs then writes no join
// for it.
const wchar_t* CColumn::GetTableJoin() const { return m_table ? m_table->GetJoinText() : nullptr; }

// ---- CColumnWithCollationUpdate --------------------------------------------

CColumnWithCollationUpdate::CColumnWithCollationUpdate(CTable* table, const wchar_t* name, const wchar_t* sqlType,
                                                       TInternColumnID id, const wchar_t* computedBy, bool notNull,
                                                       int collation, const wchar_t* defaultText,
                                                       const wchar_t* doubleRemoval)
    : CColumn(table, name, sqlType, id, computedBy, notNull, collation, defaultText, 2),
      m_doubleRemoval(doubleRemoval) {}

// Columns of the same SQL type share one domain: C_VolumeName and C_User, both VARCHAR(250), lead
// to D_FILESYS_VARCHAR250. Brackets are dropped because an unquoted identifier cannot contain
// them. Letters are raised because Firebird stores unquoted names in upper case, and
// EnsureCollationDomain looks for the stored form.
std::wstring CColumnWithCollationUpdate::CollationDomainName() const {
  // "VARCHAR(256)" -> D_FILESYS_VARCHAR256
  std::wstring name = L"D_FILESYS_";
  for (const wchar_t* p = m_sqlType; *p; ++p)
    if (std::iswalnum(static_cast<wint_t>(*p))) name += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(*p)));
  return name;
}

// Creates the shared domain on first need. It may already exist from another column of the same
// type or from an earlier run, and a second CREATE DOMAIN would fail, hence the look into the
// catalog.
void CColumnWithCollationUpdate::EnsureCollationDomain(IBPP::Statement& statement, const wchar_t* charset) const {
  const std::wstring domain = CollationDomainName();
  statement->Prepare("SELECT RDB$FIELD_NAME FROM RDB$FIELDS WHERE RDB$FIELD_NAME=?");
  statement->Set(1, ToUtf8(domain));
  statement->Execute();
  const bool exists = statement->Fetch();
  // The result set is closed before the same statement object is used again for the CREATE DOMAIN.
  statement->Close();
  if (exists) return;
  std::wostringstream sql;
  sql << L"CREATE DOMAIN " << domain << L" AS " << m_sqlType << L" CHARACTER SET " << charset << L" "
      << CColumnsAndTables::CollationClause(m_collation);
  if (SchemaLogEnabled(4)) SchemaLog(4, L"CollUpdate : " + sql.str());
  ExecuteSql(statement, sql.str());
}

// Firebird can refuse to alter a column that other objects depend on, so these are dropped ahead
// of the switch. The way leads from the column through its table to the registry; where a link is
// missing nothing is dropped. Nothing in this class creates the dropped objects again.
void CColumnWithCollationUpdate::DropDependentObjects(IBPP::Statement& statement, const wchar_t* tableName) {
  CColumnsAndTables* owner = m_table ? m_table->GetOwner() : nullptr;
  if (owner && owner->GetDependents()) owner->GetDependents()->DropObjectsOnColumn(statement, tableName, m_name);
}

// Gives the column the type of the domain, and with it the collation. For C_Drive the statement is
// ALTER TABLE T_Volume ALTER COLUMN C_Drive TYPE D_FILESYS_VARCHAR256. The domain is built from
// the column's own SQL type, so the length stays the same and no value has to be shortened.
void CColumnWithCollationUpdate::SwitchCollation(IBPP::Statement& statement, const wchar_t* tableName) {
  CColumnsAndTables* owner = m_table ? m_table->GetOwner() : nullptr;
  const wchar_t* charset = owner ? owner->GetCharset() : L"UTF8";
  EnsureCollationDomain(statement, charset);
  // The domain is committed before the ALTER TABLE refers to it.
  CommitAndStart(statement);
  std::wostringstream sql;
  sql << L"ALTER TABLE " << tableName << L" ALTER COLUMN " << m_name << L" TYPE " << CollationDomainName();
  if (SchemaLogEnabled(4)) SchemaLog(4, L"CollUpdate : " + sql.str());
  ExecuteSql(statement, sql.str());
}

// Works from the version stored for the column: 2 or more is finished, 1 still needs its values
// rewritten, and 0 goes through the whole sequence of merging, dropping, switching and rewriting.
// The version is written after that work, so a run that breaks off earlier leaves the old version
// behind and the next run takes the column up again.
void CColumnWithCollationUpdate::Upgrade(IBPP::Statement& statement, CDBAccess* /*connection*/,
                                         const wchar_t* tableName) {
  if (!statement || !tableName) return;
  if (m_foundVersion >= 2) return;
  const bool needsSwitch = m_collation != 0 && m_currentCollation != CColumnsAndTables::kFilesystemCollation;
  if (m_foundVersion == 1) {
    // The collation was switched earlier but the values were not rewritten.
    DropDependentObjects(statement, tableName);
    // Version 1 alone does not decide this: the collation read from the catalog does, and the
    // switch is made up for if it still differs.
    if (needsSwitch) SwitchCollation(statement, tableName);
    CommitAndStart(statement);
    const std::wstring rewrite =
        std::wstring(L"update ") + tableName + L" SET " + m_name + L"=" + m_name;
    if (SchemaLogEnabled(4)) SchemaLog(4, L"CollUpdate : " + rewrite);
    ExecuteSql(statement, rewrite);
    WriteVersion(statement, L"COLUMN", tableName);
    return;
  }
  // A column that already has the collation skips the whole block and just gets its version
  // recorded, for example one added by ALTER TABLE a moment ago.
  if (needsSwitch) {
    // Under the new collation Song and SONG are equal. Doubles are therefore merged, and the merge
    // committed, before the switch; left in place they would violate a unique key on the column
    // once case no longer counts.
    if (m_doubleRemoval) {
      if (SchemaLogEnabled(4)) SchemaLog(4, std::wstring(L"CollUpdate : ") + m_doubleRemoval);
      ExecuteSql(statement, m_doubleRemoval);
      CommitAndStart(statement);
    }
    DropDependentObjects(statement, tableName);
    SwitchCollation(statement, tableName);
    // The altered column type is committed before the UPDATE works on it.
    CommitAndStart(statement);
    // Assigning the column to itself keeps its content but makes the server write every row anew;
    // Firebird otherwise leaves stored rows in their former format after an ALTER TABLE.
    const std::wstring rewrite =
        std::wstring(L"update ") + tableName + L" SET " + m_name + L"=" + m_name;
    if (SchemaLogEnabled(4)) SchemaLog(4, L"CollUpdate : " + rewrite);
    ExecuteSql(statement, rewrite);
    // Keeps the object in step with the database, so a further call would see no switch to make.
    m_currentCollation = CColumnsAndTables::kFilesystemCollation;
  }
  WriteVersion(statement, L"COLUMN", tableName);
  CommitAndStart(statement);
}

// ---- CTable ----------------------------------------------------------------

CTable::CTable(const wchar_t* name, const wchar_t* joinText)
    : CNamedObject(name), CNamedObjects(L""), m_joinText(joinText) {}

// Records a column in three forms: by name for catalog lookups, in a list that fixes the order in
// SQL text, and as a bit in the table's identifier set. ovdbciNone has to stay out of the set: -1
// converted to size_t is far beyond its end, and set would throw.
void CTable::AddColumn(CColumn* column) {
  CNamedObjects::Add(column);
  m_columnList.push_back(column);
  if (column->GetColumnID() != ovdbciNone) m_columnSet.set(static_cast<size_t>(column->GetColumnID()));
}

// The cast relies on columns entering the name lookup through AddColumn, which takes nothing but
// CColumn. The result is null for an unknown name.
CColumn* CTable::FindColumn(const std::wstring& name) const { return static_cast<CColumn*>(Find(name)); }

// A row of the catalog query describes one column, so its mere arrival shows that the table
// exists. The column named in field 3 is then handed the same row to read its collation. A name
// this description does not know is passed over, so extra columns in a database are left alone.
void CTable::OnFound(IBPP::Statement& statement) {
  m_found = 1;
  std::string field;
  if (statement->Get(3, field)) return;
  if (CColumn* column = FindColumn(TrimRight(ToWide(field)))) column->OnFound(statement);
}

// Columns appear in the order in which the table class declares them; reordering the members
// changes the layout of newly created tables but not of existing ones.
std::wstring CTable::CreateTableText(const wchar_t* charset) const {
  std::wostringstream sql;
  sql << L"CREATE TABLE " << m_name << L"(";
  bool first = true;
  for (const CColumn* column : m_columnList) {
    if (!first) sql << L",";
    first = false;
    column->AppendDefinition(sql, false, charset);
  }
  sql << L" );";
  return sql.str();
}

void CTable::CreateNewTable(IBPP::Statement& statement, const wchar_t* charset) {
  const std::wstring sql = CreateTableText(charset);
  if (SchemaLogEnabled(4)) SchemaLog(4, L"CTable::CreateNewTable:\n" + sql);
  ExecuteSql(statement, sql);
  // A new table has its columns in their current form, so their versions are recorded at once.
  // Without that, a later run would take them for old columns and send them through Upgrade.
  for (CColumn* column : m_columnList) column->WriteVersion(statement, L"COLUMN", m_name);
}

// Gives rows that existed before the column was added a value, since DEFAULT by itself serves
// later inserts. Only a NOT NULL column with a default qualifies: a new C_StreamFlags leads to
// UPDATE T_StreamInfo SET C_StreamFlags=0; while C_LastDBWriteTime has a default but allows null
// and is skipped.
void CTable::FillDefault(IBPP::Statement& statement, const CColumn& column) {
  if (!column.IsNotNull() || !column.GetDefault()) return;
  // The added column is committed before the UPDATE names it.
  CommitAndStart(statement);
  const std::wstring sql =
      std::wstring(L"UPDATE ") + m_name + L" SET " + column.GetName() + L"=" + column.GetDefault() + L";";
  if (SchemaLogEnabled(4)) SchemaLog(4, L"Fill defaults: " + sql);
  ExecuteSql(statement, sql);
}

// Depends on the found marks that VerifyObjects sets from the catalog: without them an existing
// table would be taken for missing, and its CREATE TABLE would fail. A missing table is created
// whole; an existing one first gets its missing columns and then has outdated ones upgraded.
void CTable::Create(IBPP::Statement& statement, CDBAccess* connection) {
  const wchar_t* charset = m_owner ? m_owner->GetCharset() : L"UTF8";
  if (!IsFound()) {
    CreateNewTable(statement, charset);
    return;
  }
  // Collected first so that one ALTER TABLE adds them all, and so that the steps after it touch
  // just these columns.
  std::vector<CColumn*> missing;
  for (CColumn* column : m_columnList)
    if (!column->IsFound()) missing.push_back(column);
  if (!missing.empty()) {
    // With two columns missing the text reads ALTER TABLE T_Files ADD C_TrackNr SMALLINT ,ADD
    // C_UserSort SMALLINT ;
    std::wostringstream sql;
    sql << L"ALTER TABLE " << m_name << L" ";
    bool first = true;
    for (CColumn* column : missing) {
      if (!first) sql << L" ,";
      first = false;
      column->AppendDefinition(sql, true, charset);
    }
    sql << L" ;";
    if (SchemaLogEnabled(4)) SchemaLog(4, L"CTable::Create executes: " + sql.str());
    ExecuteSql(statement, sql.str());
    for (CColumn* column : missing) {
      FillDefault(statement, *column);
      column->WriteVersion(statement, L"COLUMN", m_name);
      column->MarkAdded();
    }
  }
  // Runs over all columns, including those added above, whose found version MarkAdded has set to
  // 0.
  for (CColumn* column : m_columnList)
    if (column->GetFoundVersion() < column->GetRequiredVersion()) column->Upgrade(statement, connection, m_name);
}

// ---- the table classes -----------------------------------------------------

CColumnsAndTables::C_T_Files::C_T_Files()
    : CTable(L"T_Files", nullptr),
      m_C_FileID(this, L"C_FileID", L"INT", static_cast<TInternColumnID>(0), nullptr, true, 0, nullptr),
      m_C_RefFilenameID(this, L"C_RefFilenameID", L"INT", static_cast<TInternColumnID>(1), nullptr, true, 0, nullptr),
      m_C_RefDirectoryID(this, L"C_RefDirectoryID", L"INT", static_cast<TInternColumnID>(2), nullptr, true, 0, nullptr),
      m_C_LastWriteTime(this, L"C_LastWriteTime", L"BIGINT", static_cast<TInternColumnID>(25), nullptr, true, 0, nullptr),
      m_C_LastDBWriteTime(this, L"C_LastDBWriteTime", L"TIMESTAMP", static_cast<TInternColumnID>(42), nullptr, false, 0, L"'now'"),
      m_C_CreationTime(this, L"C_CreationTime", L"BIGINT", static_cast<TInternColumnID>(26), nullptr, false, 0, nullptr),
      m_C_UsageCounter(this, L"C_UsageCounter", L"INT", static_cast<TInternColumnID>(31), nullptr, true, 0, L"0"),
      m_C_Filesize(this, L"C_Filesize", L"BIGINT", static_cast<TInternColumnID>(11), nullptr, false, 0, nullptr),
      m_C_RefExtensionID(this, L"C_RefExtensionID", L"SMALLINT", static_cast<TInternColumnID>(41), nullptr, true, 0, nullptr),
      m_C_FACFlags(this, L"C_FACFlags", L"INT", static_cast<TInternColumnID>(37), nullptr, false, 0, nullptr),
      m_C_FileFlags(this, L"C_FileFlags", L"INT", static_cast<TInternColumnID>(36), nullptr, true, 0, nullptr),
      m_C_Title(this, L"C_Title", L"VARCHAR(250)", static_cast<TInternColumnID>(12), nullptr, false, 0, nullptr),
      m_C_RefGenreID(this, L"C_RefGenreID", L"INT", static_cast<TInternColumnID>(39), nullptr, true, 0, nullptr),
      m_C_RefArtistID(this, L"C_RefArtistID", L"INT", static_cast<TInternColumnID>(38), nullptr, true, 0, nullptr),
      m_C_RefAlbumID(this, L"C_RefAlbumID", L"INT", static_cast<TInternColumnID>(40), nullptr, true, 0, nullptr),
      m_C_Comment(this, L"C_Comment", L"VARCHAR(1024)", static_cast<TInternColumnID>(18), nullptr, false, 0, nullptr),
      m_C_MediaCreationTm(this, L"C_MediaCreationTm", L"BIGINT", static_cast<TInternColumnID>(16), nullptr, false, 0, nullptr),
      m_C_Year(this, L"C_Year", L"INT", static_cast<TInternColumnID>(17), L"C_MediaCreationTm/100000000000000", false, 0, nullptr),
      m_C_TrackNr(this, L"C_TrackNr", L"SMALLINT", static_cast<TInternColumnID>(30), nullptr, false, 0, nullptr),
      m_C_UserSort(this, L"C_UserSort", L"SMALLINT", static_cast<TInternColumnID>(43), nullptr, false, 0, nullptr),
      m_C_RefUserID(this, L"C_RefUserID", L"SMALLINT", static_cast<TInternColumnID>(49), nullptr, false, 0, nullptr),
      m_C_UserRating(this, L"C_UserRating", L"SMALLINT", static_cast<TInternColumnID>(53), nullptr, false, 0, nullptr),
      m_C_MetaDataSource(this, L"C_MetaDataSource", L"SMALLINT", static_cast<TInternColumnID>(54), nullptr, false, 0, nullptr),
      m_C_RefSPInstrID(this, L"C_RefSPInstrID", L"INT", static_cast<TInternColumnID>(59), nullptr, false, 0, nullptr),
      m_C_RefSPStyleID(this, L"C_RefSPStyleID", L"INT", static_cast<TInternColumnID>(61), nullptr, false, 0, nullptr),
      m_C_LocZerezAV(this, L"C_LocZerezAV", L"BIGINT", static_cast<TInternColumnID>(66), nullptr, false, 0, nullptr),
      m_C_DBInsertTm(this, L"C_DBInsertTm", L"TIMESTAMP", static_cast<TInternColumnID>(71), nullptr, true, 0, L"'now'"),
      m_C_LastUseTm(this, L"C_LastUseTm", L"TIMESTAMP", static_cast<TInternColumnID>(72), nullptr, false, 0, nullptr),
      m_C_RefSourceID(this, L"C_RefSourceID", L"INT", static_cast<TInternColumnID>(92), nullptr, false, 0, nullptr) {}

// C_FilenameID has no identifier of its own, because the same value can be selected from T_Files
// as identifier 1, C_RefFilenameID. The other lookup tables handle their keys in the same way.
CColumnsAndTables::C_T_Filename::C_T_Filename()
    : CTable(L"T_Filename", L" LEFT JOIN T_Filename ON T_Filename.C_FilenameID=C_RefFilenameID "),
      m_C_FilenameID(this, L"C_FilenameID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Filename(this, L"C_Filename", L"VARCHAR(256)", static_cast<TInternColumnID>(4), nullptr, true, 1, nullptr, kT_Filename_C_Filename_Doubles) {}

// C_RefVolumeID is found here and not in T_Files, so selecting just the volume identifier (3)
// already needs this join, and the T_Volume join builds on it. C_RefParentDirID links a directory
// to its parent in the same table and may be null.
CColumnsAndTables::C_T_Directory::C_T_Directory()
    : CTable(L"T_Directory", L" LEFT JOIN T_Directory ON T_Directory.C_DirectoryID=C_RefDirectoryID "),
      m_C_DirectoryID(this, L"C_DirectoryID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Directory(this, L"C_Directory", L"VARCHAR(815)", static_cast<TInternColumnID>(5), nullptr, true, 1, nullptr, kT_Directory_C_Directory_Doubles),
      m_C_RefVolumeID(this, L"C_RefVolumeID", L"INT", static_cast<TInternColumnID>(3), nullptr, true, 0, nullptr),
      m_C_DirectoryType(this, L"C_DirectoryType", L"INT", static_cast<TInternColumnID>(32), nullptr, false, 0, nullptr),
      m_C_DirectoryFlags(this, L"C_DirectoryFlags", L"INT", static_cast<TInternColumnID>(44), nullptr, false, 0, nullptr),
      m_C_RefParentDirID(this, L"C_RefParentDirID", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FolderCreationTm(this, L"C_FolderCreationTm", L"BIGINT", static_cast<TInternColumnID>(65), nullptr, false, 0, nullptr),
      m_C_RefDirUserID(this, L"C_RefDirUserID", L"SMALLINT", ovdbciNone, nullptr, false, 0, nullptr) {}

// C_UniqueVolume is what tells volumes apart; the other names are descriptive and may be null. It
// carries no identifier and so is absent from the registry index, which is why RemoveDoubles
// searches the tables' own column lists.
CColumnsAndTables::C_T_Volume::C_T_Volume()
    : CTable(L"T_Volume", L" LEFT JOIN T_Volume ON T_Volume.C_VolumeID=C_RefVolumeID "),
      m_C_VolumeID(this, L"C_VolumeID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_VolumeName(this, L"C_VolumeName", L"VARCHAR(250)", static_cast<TInternColumnID>(7), nullptr, false, 1, nullptr, kT_Volume_C_VolumeName_Doubles),
      m_C_VolumeSerial(this, L"C_VolumeSerial", L"INT", static_cast<TInternColumnID>(8), nullptr, false, 0, nullptr),
      m_C_FilesystemName(this, L"C_FilesystemName", L"VARCHAR(250)", static_cast<TInternColumnID>(9), nullptr, false, 1, nullptr, kT_Volume_C_FilesystemName_Doubles),
      m_C_Location(this, L"C_Location", L"INT", static_cast<TInternColumnID>(47), nullptr, true, 0, nullptr),
      m_C_Drive(this, L"C_Drive", L"VARCHAR(256)", static_cast<TInternColumnID>(6), nullptr, false, 1, nullptr, kT_Volume_C_Drive_Doubles),
      m_C_UniqueVolume(this, L"C_UniqueVolume", L"VARCHAR(250)", ovdbciNone, nullptr, true, 1, nullptr, kT_Volume_C_UniqueVolume_Doubles) {}

// The SMALLINT key matches C_RefExtensionID in T_Files; widening one means widening the other and
// the variables of the merge block.
CColumnsAndTables::C_T_Extension::C_T_Extension()
    : CTable(L"T_Extension", L" LEFT JOIN T_Extension ON T_Extension.C_ExtensionID=C_RefExtensionID "),
      m_C_ExtensionID(this, L"C_ExtensionID", L"SMALLINT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Extension(this, L"C_Extension", L"VARCHAR(256)", static_cast<TInternColumnID>(10), nullptr, false, 1, nullptr, kT_Extension_C_Extension_Doubles),
      m_C_ExtensionFlags(this, L"C_ExtensionFlags", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_MediatypeFlags(this, L"C_MediatypeFlags", L"INT", static_cast<TInternColumnID>(51), nullptr, false, 0, nullptr) {}

// The name has collation 0 and no merge block, so spellings that differ in case remain separate
// albums. The same holds for genres and artists. C_CoverArtID belongs to the album, so files of
// one album share it.
CColumnsAndTables::C_T_Album::C_T_Album()
    : CTable(L"T_Album", L" LEFT JOIN T_Album ON T_Album.C_AlbumID=C_RefAlbumID "),
      m_C_AlbumID(this, L"C_AlbumID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Album(this, L"C_Album", L"VARCHAR(250)", static_cast<TInternColumnID>(15), nullptr, false, 0, nullptr),
      m_C_CoverArtID(this, L"C_CoverArtID", L"INT", static_cast<TInternColumnID>(70), nullptr, false, 0, nullptr) {}

CColumnsAndTables::C_T_Genre::C_T_Genre()
    : CTable(L"T_Genre", L" LEFT JOIN T_Genre ON T_Genre.C_GenreID=C_RefGenreID "),
      m_C_GenreID(this, L"C_GenreID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Genre(this, L"C_Genre", L"VARCHAR(250)", static_cast<TInternColumnID>(13), nullptr, false, 0, nullptr) {}

CColumnsAndTables::C_T_Artist::C_T_Artist()
    : CTable(L"T_Artist", L" LEFT JOIN T_Artist ON T_Artist.C_ArtistID=C_RefArtistID "),
      m_C_ArtistID(this, L"C_ArtistID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Artist(this, L"C_Artist", L"VARCHAR(250)", static_cast<TInternColumnID>(14), nullptr, false, 0, nullptr) {}

// With neither join text nor identifiers, these columns cannot be selected through CColumnIDs;
// categories are read by statements of their own. The 180 characters of C_Category correspond to
// kMaxCategoryName, and the two have to change together.
CColumnsAndTables::C_T_Category::C_T_Category()
    : CTable(L"T_Category", nullptr),
      m_C_CategoryID(this, L"C_CategoryID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Category(this, L"C_Category", L"VARCHAR(180)", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_ParentID(this, L"C_ParentID", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_CategoryIcon(this, L"C_CategoryIcon", L"BLOB SEGMENT SIZE 80", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_CategoryFlags(this, L"C_CategoryFlags", L"INT", ovdbciNone, nullptr, false, 0, nullptr) {}

// One row links one file to one category. C_RefCatAssignDescID may be null, since a region of
// interest is optional.
CColumnsAndTables::C_T_CatAssign::C_T_CatAssign()
    : CTable(L"T_CatAssign", nullptr),
      m_C_RefCategoryID(this, L"C_RefCategoryID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_RefCatAssignDescID(this, L"C_RefCatAssignDescID", L"INT", ovdbciNone, nullptr, false, 0, nullptr) {}

// The reference runs from this table to the file, so a file with two backup rows appears twice in
// a joined result. C_FilenameID and C_DirectoryID hold keys of T_Filename and T_Directory, which
// is why the merge blocks of those tables update this one too.
CColumnsAndTables::C_T_BackupInfo::C_T_BackupInfo()
    : CTable(L"T_BackupInfo", L" LEFT JOIN T_backupinfo ON C_FileID=t_backupinfo.C_RefFileID"),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_BackupFile(this, L"C_BackupFile", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FilenameID(this, L"C_FilenameID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_DirectoryID(this, L"C_DirectoryID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_BackupTime(this, L"C_BackupTime", L"BIGINT", static_cast<TInternColumnID>(46), nullptr, false, 0, nullptr) {}

// C_RefFileID occurs in several tables, so the join qualifies it. C_FileID can stand alone because
// T_Files is the only table that declares it.
CColumnsAndTables::C_T_VisualInfo::C_T_VisualInfo()
    : CTable(L"T_VisualInfo", L" LEFT JOIN T_VisualInfo ON T_VisualInfo.C_RefFileID=C_FileID"),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_HRes(this, L"C_HRes", L"INT", static_cast<TInternColumnID>(33), nullptr, false, 0, nullptr),
      m_C_VRes(this, L"C_VRes", L"INT", static_cast<TInternColumnID>(34), nullptr, false, 0, nullptr),
      m_C_AspectRatio(this, L"C_AspectRatio", L"FLOAT", static_cast<TInternColumnID>(35), nullptr, false, 0, nullptr),
      m_C_JpxLastWrite(this, L"C_JpxLastWrite", L"BIGINT", static_cast<TInternColumnID>(48), nullptr, false, 0, nullptr) {}

// The LEFT JOIN keeps files without a row here, and their values read as null. That includes
// C_StreamFlags, although the column itself is NOT NULL with default 0.
CColumnsAndTables::C_T_StreamInfo::C_T_StreamInfo()
    : CTable(L"T_StreamInfo", L" LEFT JOIN T_StreamInfo ON T_StreamInfo.C_RefFileID=C_FileID"),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_Streamlen(this, L"C_Streamlen", L"BIGINT", static_cast<TInternColumnID>(20), nullptr, false, 0, nullptr),
      m_C_Bitrate(this, L"C_Bitrate", L"FLOAT", static_cast<TInternColumnID>(23), nullptr, false, 0, nullptr),
      m_C_BitrateType(this, L"C_BitrateType", L"SMALLINT", static_cast<TInternColumnID>(24), nullptr, false, 0, nullptr),
      m_C_StreamStart(this, L"C_StreamStart", L"BIGINT", static_cast<TInternColumnID>(27), nullptr, false, 0, nullptr),
      m_C_StreamEnd(this, L"C_StreamEnd", L"BIGINT", static_cast<TInternColumnID>(28), nullptr, false, 0, nullptr),
      m_C_Tempo(this, L"C_Tempo", L"FLOAT", static_cast<TInternColumnID>(19), nullptr, false, 0, nullptr),
      m_C_InMarker(this, L"C_InMarker", L"BIGINT", static_cast<TInternColumnID>(21), nullptr, false, 0, nullptr),
      m_C_OutMarker(this, L"C_OutMarker", L"BIGINT", static_cast<TInternColumnID>(22), nullptr, false, 0, nullptr),
      m_C_AutoLoudness(this, L"C_AutoLoudness", L"FLOAT", static_cast<TInternColumnID>(29), nullptr, false, 0, nullptr),
      m_C_LocZerezAV2(this, L"C_LocZerezAV2", L"BIGINT", static_cast<TInternColumnID>(67), nullptr, false, 0, nullptr),
      m_C_ZerezAV2ScanLen(this, L"C_ZerezAV2ScanLen", L"INT", static_cast<TInternColumnID>(68), nullptr, false, 0, nullptr),
      m_C_ZerezAV2Version(this, L"C_ZerezAV2Version", L"BIGINT", static_cast<TInternColumnID>(69), nullptr, false, 0, nullptr),
      m_C_GlobalZerezAV(this, L"C_GlobalZerezAV", L"BIGINT", static_cast<TInternColumnID>(75), nullptr, false, 0, nullptr),
      m_C_StreamFlags(this, L"C_StreamFlags", L"INT", static_cast<TInternColumnID>(81), nullptr, true, 0, L"0") {}

// Holds pairs of file identifiers and offers no identifiers for selection, so it has to be queried
// by name.
CColumnsAndTables::C_T_SoftReference::C_T_SoftReference()
    : CTable(L"T_SoftReference", nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_RefedFileID(this, L"C_RefedFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr) {}

CColumnsAndTables::C_T_HardReference::C_T_HardReference()
    : CTable(L"T_HardReference", nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_RefedFileID(this, L"C_RefedFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr) {}

// The join follows C_RefUserID, the user of the file. C_RefDirUserID of T_Directory also refers to
// this table but has no join here.
CColumnsAndTables::C_T_User::C_T_User()
    : CTable(L"T_User", L" LEFT JOIN T_User ON T_User.C_UserID=C_RefUserID"),
      m_C_UserID(this, L"C_UserID", L"SMALLINT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_User(this, L"C_User", L"VARCHAR(250)", static_cast<TInternColumnID>(50), nullptr, true, 1, nullptr, kT_User_C_User_Doubles) {}

// Created and checked like every other table here. A file without a row yields a null count, not
// 0.
CColumnsAndTables::C_VT_CatAssignCount::C_VT_CatAssignCount()
    : CTable(L"VT_CatAssignCount", L" LEFT JOIN VT_CatAssignCount ON VT_CatAssignCount.C_RefFileID=C_FileID"),
      m_C_CatAssignCount(this, L"C_CatAssignCount", L"SMALLINT", static_cast<TInternColumnID>(52), nullptr, false, 0, nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr) {}

// C_RefSPInstrGroupID (60) is a column of this table, so selecting it brings in this join even
// when the name itself is not wanted.
CColumnsAndTables::C_T_SPInstr::C_T_SPInstr()
    : CTable(L"T_SPInstr", L" LEFT JOIN T_SPInstr ON T_SPInstr.C_SPInstrID=C_RefSPInstrID "),
      m_C_SPInstrID(this, L"C_SPInstrID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_SPInstr(this, L"C_SPInstr", L"VARCHAR(128)", static_cast<TInternColumnID>(55), nullptr, true, 1, nullptr, kT_SPInstr_C_SPInstr_Doubles),
      m_C_RefSPInstrGroupID(this, L"C_RefSPInstrGroupID", L"INT", static_cast<TInternColumnID>(60), nullptr, false, 0, nullptr) {}

// Its rows are referred to by T_SPInstr and not by files, as the join condition shows.
CColumnsAndTables::C_T_SPInstrGroup::C_T_SPInstrGroup()
    : CTable(L"T_SPInstrGroup", L" LEFT JOIN T_SPInstrGroup ON T_SPInstrGroup.C_SPInstrGroupID=C_RefSPInstrGroupID "),
      m_C_SPInstrGroupID(this, L"C_SPInstrGroupID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_SPInstrGroup(this, L"C_SPInstrGroup", L"VARCHAR(128)", static_cast<TInternColumnID>(56), nullptr, true, 1, nullptr, kT_SPInstrGroup_C_SPInstrGroup_Doubles) {}

// Built like T_SPInstr: the name is unique without regard to case once upgraded, and the group
// reference (62) is optional.
CColumnsAndTables::C_T_SPStyle::C_T_SPStyle()
    : CTable(L"T_SPStyle", L" LEFT JOIN T_SPStyle ON T_SPStyle.C_SPStyleID=C_RefSPStyleID "),
      m_C_SPStyleID(this, L"C_SPStyleID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_SPStyle(this, L"C_SPStyle", L"VARCHAR(128)", static_cast<TInternColumnID>(57), nullptr, true, 1, nullptr, kT_SPStyle_C_SPStyle_Doubles),
      m_C_RefSPStyleGroupID(this, L"C_RefSPStyleGroupID", L"INT", static_cast<TInternColumnID>(62), nullptr, false, 0, nullptr) {}

CColumnsAndTables::C_T_SPStyleGroup::C_T_SPStyleGroup()
    : CTable(L"T_SPStyleGroup", L" LEFT JOIN T_SPStyleGroup ON T_SPStyleGroup.C_SPStyleGroupID=C_RefSPStyleGroupID "),
      m_C_SPStyleGroupID(this, L"C_SPStyleGroupID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_SPStyleGroup(this, L"C_SPStyleGroup", L"VARCHAR(128)", static_cast<TInternColumnID>(58), nullptr, true, 1, nullptr, kT_SPStyleGroup_C_SPStyleGroup_Doubles) {}

// The five region values and the flags are declared in the order of TCategoryROI, the order in
// which CROIAssing reads six consecutive columns. They may be null; the key may not.
CColumnsAndTables::C_T_CatAssignDesc::C_T_CatAssignDesc()
    : CTable(L"T_CatAssignDesc", nullptr),
      m_C_CatAssignDescID(this, L"C_CatAssignDescID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_FID_Desc_X1(this, L"C_FID_Desc_X1", L"FLOAT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FID_Desc_Y1(this, L"C_FID_Desc_Y1", L"FLOAT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FID_Desc_X2(this, L"C_FID_Desc_X2", L"FLOAT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FID_Desc_Y2(this, L"C_FID_Desc_Y2", L"FLOAT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FID_Desc_Angle(this, L"C_FID_Desc_Angle", L"FLOAT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FID_AssignFlags(this, L"C_FID_AssignFlags", L"INT", ovdbciNone, nullptr, false, 0, nullptr) {}

// Keeps the identifier of a deleted file with the time of deletion. There is no join text, as a
// join from T_Files would have no file to start from.
CColumnsAndTables::C_T_DeletedFiles::C_T_DeletedFiles()
    : CTable(L"T_DeletedFiles", nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_DBDeleteTime(this, L"C_DBDeleteTime", L"TIMESTAMP", ovdbciNone, nullptr, true, 0, nullptr) {}

// C_RefSourceID in T_Files may be null, so the type and description read as null for a file
// without a source, even though both are NOT NULL here.
CColumnsAndTables::C_T_SourceDesc::C_T_SourceDesc()
    : CTable(L"T_SourceDesc", L" LEFT JOIN T_SourceDesc ON T_SourceDesc.C_SourceID=C_RefSourceID"),
      m_C_SourceID(this, L"C_SourceID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_SourceType(this, L"C_SourceType", L"INT", static_cast<TInternColumnID>(73), nullptr, true, 0, nullptr),
      m_C_SourceDesc(this, L"C_SourceDesc", L"VARCHAR(815)", static_cast<TInternColumnID>(74), nullptr, true, 0, nullptr) {}

// C_DBInfoUniqueZero is NOT NULL with default 0, so a row inserted without naming it holds 0.
CColumnsAndTables::C_T_DatabaseInfo::C_T_DatabaseInfo()
    : CTable(L"T_DatabaseInfo", nullptr),
      m_C_DBInfoUniqueZero(this, L"C_DBInfoUniqueZero", L"INT", ovdbciNone, nullptr, true, 0, L"0"),
      m_C_DBInfoGUID(this, L"C_DBInfoGUID", L"VARCHAR(128)", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_DBInfoSetupTime(this, L"C_DBInfoSetupTime", L"TIMESTAMP", ovdbciNone, nullptr, true, 0, nullptr) {}

// The columns have identifiers 82 to 85 but the table has no join text, so GetJoinString adds
// nothing for them: a statement selecting them has to name the table itself. Only 82 lies in the
// public range. C_AmountOfUse defaults to 100, which existing rows also receive if the column is
// added later.
CColumnsAndTables::C_T_UsageHistory::C_T_UsageHistory()
    : CTable(L"T_UsageHistory", nullptr),
      m_C_RefFileID(this, L"C_RefFileID", L"INT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_UsageType(this, L"C_UsageType", L"INT", static_cast<TInternColumnID>(82), nullptr, true, 0, nullptr),
      m_C_UsageFlags(this, L"C_UsageFlags", L"INT", static_cast<TInternColumnID>(83), nullptr, true, 0, nullptr),
      m_C_UsageTime(this, L"C_UsageTime", L"TIMESTAMP", static_cast<TInternColumnID>(84), nullptr, true, 0, nullptr),
      m_C_AmountOfUse(this, L"C_AmountOfUse", L"SMALLINT", static_cast<TInternColumnID>(85), nullptr, true, 0, L"100") {}

CColumnsAndTables::C_T_TimeZoneLog::C_T_TimeZoneLog()
    : CTable(L"T_TimeZoneLog", nullptr),
      m_C_ChangeTime(this, L"C_ChangeTime", L"TIMESTAMP", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_LocalVsUTC(this, L"C_LocalVsUTC", L"FLOAT", ovdbciNone, nullptr, true, 0, nullptr) {}

// C_FaveArtist is computed by a subquery on T_Artist for the favourite's own C_FaveRefArtistID. It
// needs no artist join and can differ from the artist of the file. C_FaveRefFileID may be null,
// and such a favourite is not reached from T_Files through this join.
CColumnsAndTables::C_T_FavouriteSongs::C_T_FavouriteSongs()
    : CTable(L"T_FavouriteSongs", L" LEFT JOIN T_FavouriteSongs ON T_FavouriteSongs.C_FaveRefFileID=C_FileID"),
      m_C_FavouriteID(this, L"C_FavouriteID", L"INT", static_cast<TInternColumnID>(86), nullptr, true, 0, nullptr),
      m_C_FaveRefFileID(this, L"C_FaveRefFileID", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FaveGlobalZerezAV(this, L"C_FaveGlobalZerezAV", L"BIGINT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FaveURL(this, L"C_FaveURL", L"VARCHAR(1024)", static_cast<TInternColumnID>(77), nullptr, false, 0, nullptr),
      m_C_FaveRefArtistID(this, L"C_FaveRefArtistID", L"INT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_FaveRefTitle(this, L"C_FaveRefTitle", L"VARCHAR(250)", static_cast<TInternColumnID>(79), nullptr, false, 0, nullptr),
      m_C_FaveFlags(this, L"C_FaveFlags", L"INT", static_cast<TInternColumnID>(76), nullptr, true, 0, nullptr),
      m_C_FaveSetTime(this, L"C_FaveSetTime", L"TIMESTAMP", static_cast<TInternColumnID>(80), nullptr, true, 0, nullptr),
      m_C_FaveArtist(this, L"C_FaveArtist", L"VARCHAR(250)", static_cast<TInternColumnID>(78), L"(SELECT C_Artist FROM T_Artist WHERE C_FaveRefArtistID=C_ArtistID)", false, 0, nullptr) {}

// C_UserID is a BIGINT here, while T_User has a SMALLINT column of the same name; a statement
// using both tables must qualify it.
CColumnsAndTables::C_T_LirumOSLogin::C_T_LirumOSLogin()
    : CTable(L"T_LirumOSLogin", nullptr),
      m_C_LoginID(this, L"C_LoginID", L"SMALLINT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_UserName(this, L"C_UserName", L"VARCHAR(815)", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_UserID(this, L"C_UserID", L"BIGINT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_LastChangeTime(this, L"C_LastChangeTime", L"BIGINT", ovdbciNone, nullptr, false, 0, nullptr),
      m_C_LoginFlags(this, L"C_LoginFlags", L"INT", ovdbciNone, nullptr, true, 0, L"0"),
      m_C_LastFileChange(this, L"C_LastFileChange", L"TIMESTAMP", ovdbciNone, nullptr, false, 0, nullptr) {}

// C_RefLirumOSFileID is both the join key and a selectable column (88), so in a joined result a
// null there shows that the file has no entry. Identifiers 87 to 91 are outside the public range
// and cannot arrive through AddColumns.
CColumnsAndTables::C_T_LirumOS::C_T_LirumOS()
    : CTable(L"T_LirumOS", L" LEFT JOIN T_LirumOS ON T_LirumOS.C_RefLirumOSFileID=C_FileID"),
      m_C_RefLoginID(this, L"C_RefLoginID", L"SMALLINT", ovdbciNone, nullptr, true, 0, nullptr),
      m_C_RefLirumOSFileID(this, L"C_RefLirumOSFileID", L"INT", static_cast<TInternColumnID>(88), nullptr, false, 0, nullptr),
      m_C_UploadID(this, L"C_UploadID", L"BIGINT", static_cast<TInternColumnID>(89), nullptr, false, 0, nullptr),
      m_C_LirumOSEntryFlags(this, L"C_LirumOSEntryFlags", L"INT", static_cast<TInternColumnID>(87), nullptr, true, 0, L"0"),
      m_C_UploadBegin(this, L"C_UploadBegin", L"BIGINT", static_cast<TInternColumnID>(90), nullptr, false, 0, nullptr),
      m_C_UploadEnd(this, L"C_UploadEnd", L"BIGINT", static_cast<TInternColumnID>(91), nullptr, false, 0, nullptr) {}

// ---- CColumnsAndTables -----------------------------------------------------

CColumnsAndTables::CColumnsAndTables() : CNamedObjects(kColumnsQuery), m_registry(113) {
  // The table members are complete with their columns at this point, which Add needs in order to
  // index them.
  Add(&m_T_Files);
  Add(&m_T_Filename);
  Add(&m_T_Directory);
  Add(&m_T_Volume);
  Add(&m_T_Extension);
  Add(&m_T_Album);
  Add(&m_T_Genre);
  Add(&m_T_Artist);
  Add(&m_T_Category);
  Add(&m_T_CatAssign);
  Add(&m_T_BackupInfo);
  Add(&m_T_VisualInfo);
  Add(&m_T_StreamInfo);
  Add(&m_T_SoftReference);
  Add(&m_T_HardReference);
  Add(&m_T_User);
  Add(&m_VT_CatAssignCount);
  Add(&m_T_SPInstr);
  Add(&m_T_SPInstrGroup);
  Add(&m_T_SPStyle);
  Add(&m_T_SPStyleGroup);
  Add(&m_T_CatAssignDesc);
  Add(&m_T_DeletedFiles);
  Add(&m_T_SourceDesc);
  Add(&m_T_DatabaseInfo);
  Add(&m_T_UsageHistory);
  Add(&m_T_TimeZoneLog);
  // Has to stay behind T_Artist: the computed C_FaveArtist selects from that table, so on an empty
  // database T_Artist must be created first.
  Add(&m_T_FavouriteSongs);
  Add(&m_T_LirumOSLogin);
  Add(&m_T_LirumOS);
}

CColumnsAndTables::~CColumnsAndTables() = default;

// Besides storing the member, gives a table its way back to this registry, from which it takes the
// character set and the dependent objects. The identifiers are indexed at this moment, so a column
// added to the table afterwards would be missing from GetColumn.
void CColumnsAndTables::Add(CNamedObject* member) {
  CNamedObjects::Add(member);
  auto* table = dynamic_cast<CTable*>(member);
  if (!table) return;
  table->SetOwner(this);
  // emplace leaves an existing entry alone: if two columns carried the same identifier, the table
  // added first would win.
  for (const CColumn* column : table->Columns())
    if (column->GetColumnID() != ovdbciNone) m_registry.emplace(column->GetColumnID(), column);
}

// Accepts utf8 in any case and stores the one spelling. For another name, such as WIN1252, it
// returns false and leaves the current setting unchanged.
bool CColumnsAndTables::SetCharset(const std::wstring& charset) {
  // The character set reaches every CREATE statement as text, so only the
  // one the library is built for is accepted (empty means the default).
  if (!charset.empty() && !EqualsNoCase(charset, L"UTF8")) return false;
  m_charset = L"UTF8";
  return true;
}

// The name has to match the collation that CCollations creates, and that collation has to exist
// before a table using it is created. A kind other than 1 yields empty text.
const wchar_t* CColumnsAndTables::CollationClause(int collation) {
  return collation == 1 ? L"COLLATE UTF8_FILESYS_OV" : L"";
}

// Null for an identifier no column carries, such as -1 or the unassigned 45; CColumnIDs::LookUp
// turns that into an exception.
const CColumn* CColumnsAndTables::GetColumn(int id) const {
  auto it = m_registry.find(id);
  return it == m_registry.end() ? nullptr : it->second;
}

// Lets a caller test a public set beforehand instead of meeting the exception while the select
// list is written. One unknown bit, say 63, makes the answer false; an empty set gives true.
bool CColumnsAndTables::AreColumnsKnown(const TColumnsOfInterest& columns) const {
  for (int id = 0; id < kPublicColumnIdCount; ++id)
    if (columns.test(static_cast<size_t>(id)) && !GetColumn(id)) return false;
  return true;
}

// Null when the name is unknown or the member found is not a table.
CTable* CColumnsAndTables::FindTable(const std::wstring& name) const { return dynamic_cast<CTable*>(Find(name)); }

// Brings the tables to the described state in three steps: clear the marks, read the catalog, then
// let each table create or amend itself. The tables commit and restart the transaction between
// their steps, so the caller cannot undo the whole run with one rollback.
void CColumnsAndTables::VerifyObjects(IBPP::Transaction transaction, CDBAccess* connection) {
  // Clears the marks of an earlier run; a table dropped since then would otherwise still count as
  // present.
  ResetFound();
  IBPP::Statement statement = IBPP::StatementFactory(transaction->DatabasePtr(), transaction);
  ReadFound(statement);
  for (CNamedObject* member : m_members) {
    auto* table = dynamic_cast<CTable*>(member);
    // The name list can hold other kinds of objects, but Create here depends on the members being
    // tables, so anything else stops the run.
    if (!table)
      detail::ThrowEngineError("CColumnsAndTables::VerifyObjects", "Could not cast to CTable object!",
                               static_cast<int32_t>(0x80000000u));
    table->Create(statement, connection);
  }
}

// Looks for the column whose unique key is named in an error text and merges that column's
// doubles. True means a merge was committed, so the step that failed can be tried again. False
// covers missing dependents or database, no key recognised, and a merge that failed.
bool CColumnsAndTables::RemoveDoubles(IBPP::Database database, const std::string& errorText) {
  // The key names come from the dependents, so without them no error text can be matched to a
  // column.
  if (!m_dependents || !database) return false;
  const std::wstring error = ToWide(errorText);
  // Both the error text and the key names are raised to upper case, which makes the search
  // independent of how either is spelled.
  std::wstring upperError;
  for (wchar_t c : error) upperError += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  // Every name column of every table, in declaration order (C_UniqueVolume,
  // whose key is the one volumes collide on, has no column identifier).
  std::vector<const CColumnWithCollationUpdate*> candidates;
  for (const CNamedObject* member : m_members)
    if (const auto* table = dynamic_cast<const CTable*>(member))
      for (const CColumn* column : table->Columns())
        if (const auto* update = dynamic_cast<const CColumnWithCollationUpdate*>(column)) candidates.push_back(update);
  for (const CColumnWithCollationUpdate* update : candidates) {
    // Without a merge block there is nothing to run, even if the key matched.
    if (!update->GetDoubleRemoval()) continue;
    for (const std::wstring& name :
         m_dependents->UniqueConstraintsOnColumn(update->GetTable()->GetName(), update->GetName())) {
      std::wstring upperName;
      for (wchar_t c : name) upperName += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
      // Firebird names the key in upper case and quotes ("UK_TVOLUME").
      if (upperError.find(upperName) == std::wstring::npos) continue;
      // The merge gets a transaction of its own, so it is committed or rolled back apart from the
      // caller's work. With lrNoWait a row locked by someone else raises an error at once instead
      // of blocking, and the call then ends with false.
      IBPP::Transaction tr = IBPP::TransactionFactory(database, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
      try {
        tr->Start();
        IBPP::Statement statement = IBPP::StatementFactory(database, tr);
        if (SchemaLogEnabled(4)) SchemaLog(4, std::wstring(L"CollUpdate : ") + update->GetDoubleRemoval());
        ExecuteSql(statement, update->GetDoubleRemoval());
        tr->Commit();
        // The first matching key ends the search: one call carries out at most one merge.
        return true;
      } catch (const IBPP::Exception& e) {
        // A failed merge is rolled back, never committed half-done.
        tr->Rollback();
        if (SchemaLogEnabled(2))
          SchemaLog(2, L"CDBAccess::RemoveDoublesFromTCatAssign :\n" + ToWide(e.what()));
        // A failed merge is not followed by a try with the remaining columns.
        return false;
      }
    }
  }
  return false;
}

// Built on the first call and kept until the program ends; initialising a local static is
// thread-safe in C++. It is const and not tied to a database, so it serves for names, types and
// joins, not for found marks. CColumnIDs uses it when its connection has no design.
const CColumnsAndTables& CColumnsAndTables::Shared() {
  static const CColumnsAndTables shared;
  return shared;
}

}  // namespace ovdba

#pragma once
// The library schema: 30 tables, each described by a class derived from
// CTable that owns one CColumn per column (name, SQL type, nullability,
// default, computed expression, collation and column identifier).
// CColumnsAndTables holds all tables in their creation order, maps names to
// objects (without regard to case) and keeps the registry from column
// identifiers to columns that select lists and joins are written from.
//
// The file-system collation (number 1) is UTF8_FILESYS_OV. Firebird 3 can
// neither change a column's collation in its system tables nor through
// ALTER COLUMN ... COLLATE, so an existing column moves to it by taking the
// type of a domain that carries the collation (ALTER COLUMN ... TYPE domain),
// which keeps its values, NOT NULL and dependent procedures intact.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/ColumnIds.h"
#include "database/NamedObject.h"

namespace ovdba {

class CTable;
class CColumnsAndTables;

// What the column upgrade needs of the constraint and index lists (the
// design object provides it).
class IColumnDependents {
 public:
  virtual ~IColumnDependents() = default;
  // Drops the indexes, then the constraints, that lie on the column.
  virtual void DropObjectsOnColumn(IBPP::Statement& statement, const wchar_t* table, const wchar_t* column) = 0;
  // Names of the unique constraints on the column, in list order.
  virtual std::vector<std::wstring> UniqueConstraintsOnColumn(const wchar_t* table, const wchar_t* column) = 0;
};

class CColumn : public CNamedObjectVersioned {
 public:
  CColumn(CTable* table, const wchar_t* name, const wchar_t* sqlType, TInternColumnID id, const wchar_t* computedBy,
          bool notNull, int collation, const wchar_t* defaultText, int requiredVersion = 0);

  void OnFound(IBPP::Statement& statement) override;
  void ResetFound() override { CNamedObjectVersioned::ResetFound(); }
  // Nothing for a column: tables create their columns.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  // "[ADD ]name type[ CHARACTER SET cs][ DEFAULT d][ NOT NULL][ COLLATE c]
  // [ COMPUTED BY (e)]".
  virtual void AppendDefinition(std::wostream& out, bool forAlterTable, const wchar_t* charset) const;
  // Nothing for a plain column.
  virtual void Upgrade(IBPP::Statement& statement, CDBAccess* connection, const wchar_t* tableName);

  const wchar_t* GetSqlType() const { return m_sqlType; }
  TInternColumnID GetColumnID() const { return m_id; }
  const wchar_t* GetComputedBy() const { return m_computedBy; }
  bool IsNotNull() const { return m_notNull; }
  int GetCollation() const { return m_collation; }
  const wchar_t* GetDefault() const { return m_default; }
  const std::wstring& GetCurrentCollationName() const { return m_currentCollation; }
  // A column just added by ALTER TABLE: found, version 0, with the
  // collation it was created with.
  void MarkAdded();
  CTable* GetTable() const { return m_table; }
  // The join text of the column's table, or null.
  const wchar_t* GetTableJoin() const;

 protected:
  const wchar_t* m_sqlType;
  TInternColumnID m_id;
  const wchar_t* m_computedBy;
  bool m_notNull;
  int m_collation;
  const wchar_t* m_default;
  std::wstring m_currentCollation;
  CTable* m_table;
};

// A name column that moves to the file-system collation (version 2),
// merging rows that differ only in case first (its double-removal block).
class CColumnWithCollationUpdate : public CColumn {
 public:
  CColumnWithCollationUpdate(CTable* table, const wchar_t* name, const wchar_t* sqlType, TInternColumnID id,
                             const wchar_t* computedBy, bool notNull, int collation, const wchar_t* defaultText,
                             const wchar_t* doubleRemoval);
  void Upgrade(IBPP::Statement& statement, CDBAccess* connection, const wchar_t* tableName) override;
  const wchar_t* GetDoubleRemoval() const { return m_doubleRemoval; }
  // The domain whose type and collation the column takes.
  std::wstring CollationDomainName() const;
  void EnsureCollationDomain(IBPP::Statement& statement, const wchar_t* charset) const;

 private:
  void DropDependentObjects(IBPP::Statement& statement, const wchar_t* tableName);
  void SwitchCollation(IBPP::Statement& statement, const wchar_t* tableName);
  const wchar_t* m_doubleRemoval;
};

class CTable : public CNamedObject, public CNamedObjects {
 public:
  CTable(const wchar_t* name, const wchar_t* joinText);

  // Marks the table found and passes the row to the column that column 3
  // names.
  void OnFound(IBPP::Statement& statement) override;
  void ResetFound() override { CNamedObject::ResetFound(); }
  // Creates the table, or adds its missing columns and upgrades outdated ones.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  void CreateNewTable(IBPP::Statement& statement, const wchar_t* charset);
  // The CREATE TABLE text.
  std::wstring CreateTableText(const wchar_t* charset) const;

  void AddColumn(CColumn* column);
  CColumn* FindColumn(const std::wstring& name) const;
  const std::vector<CColumn*>& Columns() const { return m_columnList; }
  const TColumnIDSet& GetColumnSet() const { return m_columnSet; }
  const wchar_t* GetJoinText() const { return m_joinText; }
  CColumnsAndTables* GetOwner() const { return m_owner; }
  void SetOwner(CColumnsAndTables* owner) { m_owner = owner; }

 private:
  void FillDefault(IBPP::Statement& statement, const CColumn& column);

  TColumnIDSet m_columnSet;
  const wchar_t* m_joinText;
  std::vector<CColumn*> m_columnList;
  CColumnsAndTables* m_owner = nullptr;
};

class CColumnsAndTables : public CNamedObjects {
 public:
  static constexpr const wchar_t* kFilesystemCollation = L"UTF8_FILESYS_OV";

  CColumnsAndTables();
  ~CColumnsAndTables() override;

  // Adds the table and registers its columns' identifiers (the first
  // registration of an identifier stays).
  void Add(CNamedObject* member) override;

  // Verifies all tables in their order (creation, added columns, upgrades).
  void VerifyObjects(IBPP::Transaction transaction, CDBAccess* connection);
  // After a duplicate-value error: runs the double-removal block of the
  // column whose unique constraint the error text names; true when the
  // failed statement may be retried.
  // Runs in a transaction of its own on the given attachment; a database
  // error rolls it back and gives false (the caller's exception rule decides
  // about repeating).
  bool RemoveDoubles(IBPP::Database database, const std::string& errorText);

  const CColumn* GetColumn(int id) const;
  bool AreColumnsKnown(const TColumnsOfInterest& columns) const;
  CTable* FindTable(const std::wstring& name) const;

  // The database character set ("Charset21", UTF8 when absent; only UTF8
  // is accepted) and the collation clause of a collation number.
  const wchar_t* GetCharset() const { return m_charset.c_str(); }
  // False (and unchanged) for any other character set than UTF8.
  bool SetCharset(const std::wstring& charset);
  static const wchar_t* CollationClause(int collation);

  IColumnDependents* GetDependents() const { return m_dependents; }
  void SetDependents(IColumnDependents* dependents) { m_dependents = dependents; }
  const std::unordered_map<int, const CColumn*>& Registry() const { return m_registry; }

  // The program's own description of the schema, shared read-only by
  // column sets that have no design at hand.
  static const CColumnsAndTables& Shared();

  class C_T_Files : public CTable {
   public:
    C_T_Files();
    CColumn m_C_FileID;
    CColumn m_C_RefFilenameID;
    CColumn m_C_RefDirectoryID;
    CColumn m_C_LastWriteTime;
    CColumn m_C_LastDBWriteTime;
    CColumn m_C_CreationTime;
    CColumn m_C_UsageCounter;
    CColumn m_C_Filesize;
    CColumn m_C_RefExtensionID;
    CColumn m_C_FACFlags;
    CColumn m_C_FileFlags;
    CColumn m_C_Title;
    CColumn m_C_RefGenreID;
    CColumn m_C_RefArtistID;
    CColumn m_C_RefAlbumID;
    CColumn m_C_Comment;
    CColumn m_C_MediaCreationTm;
    CColumn m_C_Year;
    CColumn m_C_TrackNr;
    CColumn m_C_UserSort;
    CColumn m_C_RefUserID;
    CColumn m_C_UserRating;
    CColumn m_C_MetaDataSource;
    CColumn m_C_RefSPInstrID;
    CColumn m_C_RefSPStyleID;
    CColumn m_C_LocZerezAV;
    CColumn m_C_DBInsertTm;
    CColumn m_C_LastUseTm;
    CColumn m_C_RefSourceID;
  };

  class C_T_Filename : public CTable {
   public:
    C_T_Filename();
    CColumn m_C_FilenameID;
    CColumnWithCollationUpdate m_C_Filename;
  };

  class C_T_Directory : public CTable {
   public:
    C_T_Directory();
    CColumn m_C_DirectoryID;
    CColumnWithCollationUpdate m_C_Directory;
    CColumn m_C_RefVolumeID;
    CColumn m_C_DirectoryType;
    CColumn m_C_DirectoryFlags;
    CColumn m_C_RefParentDirID;
    CColumn m_C_FolderCreationTm;
    CColumn m_C_RefDirUserID;
  };

  class C_T_Volume : public CTable {
   public:
    C_T_Volume();
    CColumn m_C_VolumeID;
    CColumnWithCollationUpdate m_C_VolumeName;
    CColumn m_C_VolumeSerial;
    CColumnWithCollationUpdate m_C_FilesystemName;
    CColumn m_C_Location;
    CColumnWithCollationUpdate m_C_Drive;
    CColumnWithCollationUpdate m_C_UniqueVolume;
  };

  class C_T_Extension : public CTable {
   public:
    C_T_Extension();
    CColumn m_C_ExtensionID;
    CColumnWithCollationUpdate m_C_Extension;
    CColumn m_C_ExtensionFlags;
    CColumn m_C_MediatypeFlags;
  };

  class C_T_Album : public CTable {
   public:
    C_T_Album();
    CColumn m_C_AlbumID;
    CColumn m_C_Album;
    CColumn m_C_CoverArtID;
  };

  class C_T_Genre : public CTable {
   public:
    C_T_Genre();
    CColumn m_C_GenreID;
    CColumn m_C_Genre;
  };

  class C_T_Artist : public CTable {
   public:
    C_T_Artist();
    CColumn m_C_ArtistID;
    CColumn m_C_Artist;
  };

  class C_T_Category : public CTable {
   public:
    C_T_Category();
    CColumn m_C_CategoryID;
    CColumn m_C_Category;
    CColumn m_C_ParentID;
    CColumn m_C_CategoryIcon;
    CColumn m_C_CategoryFlags;
  };

  class C_T_CatAssign : public CTable {
   public:
    C_T_CatAssign();
    CColumn m_C_RefCategoryID;
    CColumn m_C_RefFileID;
    CColumn m_C_RefCatAssignDescID;
  };

  class C_T_BackupInfo : public CTable {
   public:
    C_T_BackupInfo();
    CColumn m_C_RefFileID;
    CColumn m_C_BackupFile;
    CColumn m_C_FilenameID;
    CColumn m_C_DirectoryID;
    CColumn m_C_BackupTime;
  };

  class C_T_VisualInfo : public CTable {
   public:
    C_T_VisualInfo();
    CColumn m_C_RefFileID;
    CColumn m_C_HRes;
    CColumn m_C_VRes;
    CColumn m_C_AspectRatio;
    CColumn m_C_JpxLastWrite;
  };

  class C_T_StreamInfo : public CTable {
   public:
    C_T_StreamInfo();
    CColumn m_C_RefFileID;
    CColumn m_C_Streamlen;
    CColumn m_C_Bitrate;
    CColumn m_C_BitrateType;
    CColumn m_C_StreamStart;
    CColumn m_C_StreamEnd;
    CColumn m_C_Tempo;
    CColumn m_C_InMarker;
    CColumn m_C_OutMarker;
    CColumn m_C_AutoLoudness;
    CColumn m_C_LocZerezAV2;
    CColumn m_C_ZerezAV2ScanLen;
    CColumn m_C_ZerezAV2Version;
    CColumn m_C_GlobalZerezAV;
    CColumn m_C_StreamFlags;
  };

  class C_T_SoftReference : public CTable {
   public:
    C_T_SoftReference();
    CColumn m_C_RefFileID;
    CColumn m_C_RefedFileID;
  };

  class C_T_HardReference : public CTable {
   public:
    C_T_HardReference();
    CColumn m_C_RefFileID;
    CColumn m_C_RefedFileID;
  };

  class C_T_User : public CTable {
   public:
    C_T_User();
    CColumn m_C_UserID;
    CColumnWithCollationUpdate m_C_User;
  };

  class C_VT_CatAssignCount : public CTable {
   public:
    C_VT_CatAssignCount();
    CColumn m_C_CatAssignCount;
    CColumn m_C_RefFileID;
  };

  class C_T_SPInstr : public CTable {
   public:
    C_T_SPInstr();
    CColumn m_C_SPInstrID;
    CColumnWithCollationUpdate m_C_SPInstr;
    CColumn m_C_RefSPInstrGroupID;
  };

  class C_T_SPInstrGroup : public CTable {
   public:
    C_T_SPInstrGroup();
    CColumn m_C_SPInstrGroupID;
    CColumnWithCollationUpdate m_C_SPInstrGroup;
  };

  class C_T_SPStyle : public CTable {
   public:
    C_T_SPStyle();
    CColumn m_C_SPStyleID;
    CColumnWithCollationUpdate m_C_SPStyle;
    CColumn m_C_RefSPStyleGroupID;
  };

  class C_T_SPStyleGroup : public CTable {
   public:
    C_T_SPStyleGroup();
    CColumn m_C_SPStyleGroupID;
    CColumnWithCollationUpdate m_C_SPStyleGroup;
  };

  class C_T_CatAssignDesc : public CTable {
   public:
    C_T_CatAssignDesc();
    CColumn m_C_CatAssignDescID;
    CColumn m_C_FID_Desc_X1;
    CColumn m_C_FID_Desc_Y1;
    CColumn m_C_FID_Desc_X2;
    CColumn m_C_FID_Desc_Y2;
    CColumn m_C_FID_Desc_Angle;
    CColumn m_C_FID_AssignFlags;
  };

  class C_T_DeletedFiles : public CTable {
   public:
    C_T_DeletedFiles();
    CColumn m_C_RefFileID;
    CColumn m_C_DBDeleteTime;
  };

  class C_T_SourceDesc : public CTable {
   public:
    C_T_SourceDesc();
    CColumn m_C_SourceID;
    CColumn m_C_SourceType;
    CColumn m_C_SourceDesc;
  };

  class C_T_DatabaseInfo : public CTable {
   public:
    C_T_DatabaseInfo();
    CColumn m_C_DBInfoUniqueZero;
    CColumn m_C_DBInfoGUID;
    CColumn m_C_DBInfoSetupTime;
  };

  class C_T_UsageHistory : public CTable {
   public:
    C_T_UsageHistory();
    CColumn m_C_RefFileID;
    CColumn m_C_UsageType;
    CColumn m_C_UsageFlags;
    CColumn m_C_UsageTime;
    CColumn m_C_AmountOfUse;
  };

  class C_T_TimeZoneLog : public CTable {
   public:
    C_T_TimeZoneLog();
    CColumn m_C_ChangeTime;
    CColumn m_C_LocalVsUTC;
  };

  class C_T_FavouriteSongs : public CTable {
   public:
    C_T_FavouriteSongs();
    CColumn m_C_FavouriteID;
    CColumn m_C_FaveRefFileID;
    CColumn m_C_FaveGlobalZerezAV;
    CColumn m_C_FaveURL;
    CColumn m_C_FaveRefArtistID;
    CColumn m_C_FaveRefTitle;
    CColumn m_C_FaveFlags;
    CColumn m_C_FaveSetTime;
    CColumn m_C_FaveArtist;
  };

  class C_T_LirumOSLogin : public CTable {
   public:
    C_T_LirumOSLogin();
    CColumn m_C_LoginID;
    CColumn m_C_UserName;
    CColumn m_C_UserID;
    CColumn m_C_LastChangeTime;
    CColumn m_C_LoginFlags;
    CColumn m_C_LastFileChange;
  };

  class C_T_LirumOS : public CTable {
   public:
    C_T_LirumOS();
    CColumn m_C_RefLoginID;
    CColumn m_C_RefLirumOSFileID;
    CColumn m_C_UploadID;
    CColumn m_C_LirumOSEntryFlags;
    CColumn m_C_UploadBegin;
    CColumn m_C_UploadEnd;
  };

 private:
  std::unordered_map<int, const CColumn*> m_registry;
  std::wstring m_charset = L"UTF8";
  IColumnDependents* m_dependents = nullptr;

 public:
  C_T_Files m_T_Files;
  C_T_Filename m_T_Filename;
  C_T_Directory m_T_Directory;
  C_T_Volume m_T_Volume;
  C_T_Extension m_T_Extension;
  C_T_Album m_T_Album;
  C_T_Genre m_T_Genre;
  C_T_Artist m_T_Artist;
  C_T_Category m_T_Category;
  C_T_CatAssign m_T_CatAssign;
  C_T_BackupInfo m_T_BackupInfo;
  C_T_VisualInfo m_T_VisualInfo;
  C_T_StreamInfo m_T_StreamInfo;
  C_T_SoftReference m_T_SoftReference;
  C_T_HardReference m_T_HardReference;
  C_T_User m_T_User;
  C_VT_CatAssignCount m_VT_CatAssignCount;
  C_T_SPInstr m_T_SPInstr;
  C_T_SPInstrGroup m_T_SPInstrGroup;
  C_T_SPStyle m_T_SPStyle;
  C_T_SPStyleGroup m_T_SPStyleGroup;
  C_T_CatAssignDesc m_T_CatAssignDesc;
  C_T_DeletedFiles m_T_DeletedFiles;
  C_T_SourceDesc m_T_SourceDesc;
  C_T_DatabaseInfo m_T_DatabaseInfo;
  C_T_UsageHistory m_T_UsageHistory;
  C_T_TimeZoneLog m_T_TimeZoneLog;
  C_T_FavouriteSongs m_T_FavouriteSongs;
  C_T_LirumOSLogin m_T_LirumOSLogin;
  C_T_LirumOS m_T_LirumOS;
};

}  // namespace ovdba

#pragma once
// Internal column identifiers of the media library and the column set of one
// query. Each identifier names exactly one column of one table; the select
// list, the aggregate forms and the joins from T_Files to the other tables
// are written from a set of them, in ascending order, through the column
// registry of the library schema (ColumnsAndTables.h).

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <set>

namespace ovdba {

class CDBAccess;
class CColumn;
class CColumnsAndTables;

// -1 is "no identifier": the columns that are never selected by identifier.
// 45, 63 and 64 are not assigned.
enum TInternColumnID : int {
  ovdbciNone = -1,
  ovdbciFileID = 0,
  ovdbciRefFilenameID = 1,
  ovdbciRefDirectoryID = 2,
  ovdbciRefVolumeID = 3,
  ovdbciFilename = 4,
  ovdbciDirectory = 5,
  ovdbciDrive = 6,
  ovdbciVolumeName = 7,
  ovdbciVolumeSerial = 8,
  ovdbciFilesystemName = 9,
  ovdbciExtension = 10,
  ovdbciFilesize = 11,
  ovdbciTitle = 12,
  ovdbciGenre = 13,
  ovdbciArtist = 14,
  ovdbciAlbum = 15,
  ovdbciMediaCreationTm = 16,
  ovdbciYear = 17,
  ovdbciComment = 18,
  ovdbciTempo = 19,
  ovdbciStreamlen = 20,
  ovdbciInMarker = 21,
  ovdbciOutMarker = 22,
  ovdbciBitrate = 23,
  ovdbciBitrateType = 24,
  ovdbciLastWriteTime = 25,
  ovdbciCreationTime = 26,
  ovdbciStreamStart = 27,
  ovdbciStreamEnd = 28,
  ovdbciAutoLoudness = 29,
  ovdbciTrackNr = 30,
  ovdbciUsageCounter = 31,
  ovdbciDirectoryType = 32,
  ovdbciHRes = 33,
  ovdbciVRes = 34,
  ovdbciAspectRatio = 35,
  ovdbciFileFlags = 36,
  ovdbciFACFlags = 37,
  ovdbciRefArtistID = 38,
  ovdbciRefGenreID = 39,
  ovdbciRefAlbumID = 40,
  ovdbciRefExtensionID = 41,
  ovdbciLastDBWriteTime = 42,
  ovdbciUserSort = 43,
  ovdbciDirectoryFlags = 44,
  ovdbciBackupTime = 46,
  ovdbciLocation = 47,
  ovdbciJpxLastWrite = 48,
  ovdbciRefUserID = 49,
  ovdbciUser = 50,
  ovdbciMediatypeFlags = 51,
  ovdbciCatAssignCount = 52,
  ovdbciUserRating = 53,
  ovdbciMetaDataSource = 54,
  ovdbciSPInstr = 55,
  ovdbciSPInstrGroup = 56,
  ovdbciSPStyle = 57,
  ovdbciSPStyleGroup = 58,
  ovdbciRefSPInstrID = 59,
  ovdbciRefSPInstrGroupID = 60,
  ovdbciRefSPStyleID = 61,
  ovdbciRefSPStyleGroupID = 62,
  ovdbciFolderCreationTm = 65,
  ovdbciLocZerezAV = 66,
  ovdbciLocZerezAV2 = 67,
  ovdbciZerezAV2ScanLen = 68,
  ovdbciZerezAV2Version = 69,
  ovdbciCoverArtID = 70,
  ovdbciDBInsertTm = 71,
  ovdbciLastUseTm = 72,
  ovdbciSourceType = 73,
  ovdbciSourceDesc = 74,
  ovdbciGlobalZerezAV = 75,
  ovdbciFaveFlags = 76,
  ovdbciFaveURL = 77,
  ovdbciFaveArtist = 78,
  ovdbciFaveRefTitle = 79,
  ovdbciFaveSetTime = 80,
  ovdbciStreamFlags = 81,
  ovdbciUsageType = 82,
  ovdbciUsageFlags = 83,
  ovdbciUsageTime = 84,
  ovdbciAmountOfUse = 85,
  ovdbciFavouriteID = 86,
  ovdbciLirumOSEntryFlags = 87,
  ovdbciRefLirumOSFileID = 88,
  ovdbciUploadID = 89,
  ovdbciUploadBegin = 90,
  ovdbciUploadEnd = 91,
  ovdbciRefSourceID = 92,
};

// Callers outside the engine name their columns with identifiers 0 to 82;
// 83 to 92 are used only inside the engine.
constexpr int kPublicColumnIdCount = 83;
constexpr int kInternColumnIdCount = 93;
constexpr int kMaxInternColumnID = kInternColumnIdCount - 1;

// The public "columns of interest": bit n stands for identifier n.
using TColumnsOfInterest = std::bitset<kPublicColumnIdCount>;
// A set of internal identifiers (a query's columns, a table's columns).
using TColumnIDSet = std::bitset<kInternColumnIdCount>;
// Join texts already written into one statement; compared by identity, so
// each table's join is written at most once.
using TJoinTextSet = std::set<const wchar_t*>;

// Aggregate kinds of GetColumnString.
enum TColumnAggregate : int {
  ovdbaggPlain = 0,
  ovdbaggSum = 1,
  ovdbaggMin = 2,
  ovdbaggMax = 3,
  ovdbaggAvg = 4,
};

// The column set of one query object. Not shared between threads.
class CColumnIDs {
 public:
  // Takes one reference on the connection (given back by the destructor).
  // The registry is the one of the connection's database design; with no
  // connection (or a connection without a design) the program's library
  // schema description is used, which holds the same columns.
  explicit CColumnIDs(CDBAccess* connection);
  // With an explicit registry (which must outlive the object).
  CColumnIDs(CDBAccess* connection, const CColumnsAndTables* registry);
  virtual ~CColumnIDs();
  CColumnIDs(const CColumnIDs&) = delete;
  CColumnIDs& operator=(const CColumnIDs&) = delete;

  // Sets every identifier 0 to 82 that is set in columns.
  void AddColumns(const TColumnsOfInterest& columns);
  // -1 is ignored; above 92 (or below -1) throws std::out_of_range
  // ("invalid bitset<N> position").
  void AddColumn(int id);
  // Adds all identifiers of a table's column set.
  void AddTableColumns(const TColumnIDSet& columns);
  void RemoveColumns(const TColumnIDSet& columns);
  // Throws std::out_of_range above 92 (or below 0).
  bool HasColumn(int id) const;
  bool Intersects(const TColumnIDSet& columns) const;
  // 1-based position of id in the select list, 255 when not selected (or
  // outside 0..92).
  uint8_t GetColumnPosition(int id);

  // The select list: "C_FileID,C_Title" or, with an aggregate kind 1 to 4,
  // "SUM(C_Filesize),SUM(C_Streamlen)". An identifier without a registered
  // column throws CIBPPExtensionException 0x80000000 "Fatal error: could not
  // get column for Flag"; a kind outside 0..4 throws 0x8000000B "unknown
  // stat type" at the first selected column. What was written before an
  // exception stays in the stream.
  void GetColumnString(std::wostream& out) const;
  void GetColumnString(std::wostream& out, int aggregateKind) const;
  // The joins the selected columns need, each table's text once; the given
  // set holds the texts already in the statement and is extended.
  void GetJoinString(std::wostream& out) const;
  void GetJoinString(std::wostream& out, TJoinTextSet& written) const;

  const TColumnIDSet& GetColumnSet() const { return m_columns; }
  bool IsEmpty() const { return m_columns.none(); }
  CDBAccess* GetConnection() const { return m_connection; }
  const CColumnsAndTables& GetRegistry() const;

 private:
  const CColumn& LookUp(int id) const;

  TColumnIDSet m_columns;
  CDBAccess* m_connection = nullptr;
  const CColumnsAndTables* m_registry = nullptr;
  uint8_t m_positions[kInternColumnIdCount] = {};
  bool m_positionsValid = false;
};

}  // namespace ovdba

#include "database/WriteStatement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "database/Condition.h"
#include "database/detail/WriteSupport.h"

using namespace ovdba;

namespace {

struct Written {
  std::wstring text;
  std::wstring params;
};

Written Files(const CWriteValues& v, int16_t user = 7) {
  CSqlStream sql;
  bool any = WriteFilesUpdate(v, sql, [user] { return user; });
  EXPECT_EQ(any, !sql.Text().empty());
  return {sql.Text(), sql.Params().Describe()};
}

void ExpectRefused(const std::function<void()>& work, const wchar_t* message, HRESULT result, const wchar_t* context) {
  try {
    work();
    ADD_FAILURE() << "no exception";
  } catch (const CIBPPExtensionException& e) {
    EXPECT_STREQ(e.GetMessageText(), message);
    EXPECT_STREQ(e.GetContext(), context);
    EXPECT_EQ(e.GetResult(), result);
  }
}

TEST(DbUpdateStatementFiles, NewFileWithLastWriteTimeAndTitle) {
  CWriteValues v;
  v.fileID = 12;
  v.lastWriteTime = int64_t{130000000000000000};
  v.title = OvString(L"It's");
  v.facFlagsSet = 0x1;
  v.rowNewOrChanged = true;
  Written w = Files(v);
  EXPECT_EQ(w.text, L"UPDATE T_Files SET C_LastWriteTime=?,C_Title=?,C_FACFlags=?,C_MetaDataSource=0 WHERE C_FileID=?");
  EXPECT_EQ(w.params, L"130000000000000000,'It''s',1,12");
}

TEST(DbUpdateStatementFiles, FieldChangeAndFileFlagForms) {
  CWriteValues v;
  v.fileID = 3;
  v.facFlagsSet = 0x10;
  v.facFlagsClear = 0x4;
  v.fileFlagsSet = 8;
  v.fileFlagsClear = 2;
  Written w = Files(v);
  EXPECT_EQ(w.text,
            L"UPDATE T_Files SET C_FileFlags=bin_and(bin_or(C_FileFlags,?),?),C_FACFlags=bin_and( bin_or(C_FACFlags,?), "
            L"?) WHERE C_FileID=?");
  EXPECT_EQ(w.params, L"8,-3,16,-5,3");

  CWriteValues only;
  only.fileID = 3;
  only.fileFlagsSet = 8;
  only.facFlagsClear = 1;
  EXPECT_EQ(Files(only).text,
            L"UPDATE T_Files SET C_FileFlags=bin_or(C_FileFlags,?),C_FACFlags=bin_and( C_FACFlags,?) WHERE C_FileID=?");
  EXPECT_EQ(Files(only).params, L"8,-2,3");
  CWriteValues clear;
  clear.fileID = 3;
  clear.fileFlagsClear = 0x1000000;
  EXPECT_EQ(Files(clear).text, L"UPDATE T_Files SET C_FileFlags=bin_and(C_FileFlags,?) WHERE C_FileID=?");
  EXPECT_EQ(Files(clear).params, L"-16777217,3");

  // A new row always gets its whole mask, 0 when no bit is set.
  CWriteValues fresh;
  fresh.fileID = 4;
  fresh.rowNewOrChanged = true;
  fresh.facFlagsSet = 0x3;
  fresh.facFlagsClear = 0x1;
  EXPECT_EQ(Files(fresh).text, L"UPDATE T_Files SET C_FACFlags=? WHERE C_FileID=?");
  EXPECT_EQ(Files(fresh).params, L"2,4");
}

TEST(DbUpdateStatementFiles, EveryItemInItsOrder) {
  CWriteValues v;
  v.fileID = 9;
  v.lastWriteTime = int64_t{1};
  v.creationTime = int64_t{2};
  v.usageIncrement = 1;
  v.userRating = int16_t{4};
  v.fileSize = int64_t{5000000000};
  v.title = OvString(L"T");
  v.genre = OvString(L"G");
  v.artist = OvString(L"A");
  v.album = OvString(L"B");
  v.instrument = OvString(L"Piano");
  v.style = OvString(L"Jazz");
  v.styleGroup = OvString(L"Modern");
  v.mediaCreationTime = int64_t{200912241830151234};
  v.comment = OvString(L"C");
  v.userSort = 2;
  v.trackNr = uint16_t{7};
  v.metaDataSource = 3;
  v.userBySwitch = true;
  v.currentUserSwitch = 1;
  v.locZerezAVNull = true;
  v.sourceType = 5;
  v.sourceDesc = OvString(L"CD");
  Written w = Files(v, 11);
  EXPECT_EQ(w.text,
            L"UPDATE T_Files SET C_LastWriteTime=?,C_CreationTime=?,C_UsageCounter=C_UsageCounter+?,C_UserRating=?,"
            L"C_Filesize=?,C_Title=?,C_RefGenreID=(SELECT RESULT FROM SP_GET_GENREID(?)),C_RefArtistID=(SELECT RESULT "
            L"FROM SP_GET_ARTISTID(?)),C_RefAlbumID=(SELECT RESULT FROM SP_GET_ALBUMID(?)),C_RefSPInstrID=(SELECT "
            L"LocInstrID FROM SP_GET_SPINSTRID(?,null)),C_RefSPStyleID=(SELECT LocStyleID FROM SP_GET_SPSTYLEID(?,?)),"
            L"C_MediaCreationTm=?,C_Comment=?,C_UserSort=?,C_TrackNr=?,C_MetaDataSource=?,C_RefUserID=?,"
            L"C_LocZerezAV=NULL,C_RefSourceID=(SELECT result FROM SP_GET_SOURCEID(?,?)) WHERE C_FileID=?");
  EXPECT_EQ(w.params,
            L"1,2,1,4,5000000000,'T','G','A','B','Piano','Jazz','Modern',200912241830151234,'C',2,7,3,11,5,'CD',9");
}

TEST(DbUpdateStatementFiles, NullsUsersAndNothing) {
  CWriteValues v;
  v.fileID = 1;
  v.userRatingNull = true;
  v.mediaCreationTimeNull = true;
  v.userName = OvString(L"anna");
  v.locZerezAV = int64_t{77};
  v.sourceType = 0;
  EXPECT_EQ(Files(v).text,
            L"UPDATE T_Files SET C_UserRating=null,C_MediaCreationTm=null,C_MetaDataSource=0,C_RefUserID=(SELECT result "
            L"FROM SP_GET_USERID(?)),C_LocZerezAV=?,C_RefSourceID=null WHERE C_FileID=?");
  CWriteValues nobody;
  nobody.fileID = 1;
  nobody.userBySwitch = true;
  bool asked = false;
  CSqlStream sql;
  ASSERT_TRUE(WriteFilesUpdate(nobody, sql, [&] {
    asked = true;
    return int16_t{1};
  }));
  EXPECT_EQ(sql.Text(), L"UPDATE T_Files SET C_RefUserID=null WHERE C_FileID=?");
  EXPECT_FALSE(asked);  // the user look-up is made only when needed

  CWriteValues empty;
  empty.fileID = 1;
  CSqlStream none;
  EXPECT_FALSE(WriteFilesUpdate(empty, none, nullptr));
  EXPECT_EQ(none.Text(), L"");
}

TEST(DbUpdateStatementInfo, VisualRowInsertThenUpdate) {
  CWriteValues v;
  v.fileID = 5;
  v.visualTouched = true;
  v.hRes = 640;
  v.aspectRatio = 1.5f;
  CSqlStream sql;
  ASSERT_TRUE(WriteVisualInfoStatement(v, sql));
  EXPECT_EQ(sql.Text(), L"INSERT INTO T_VisualInfo(C_RefFileID,C_HRes,C_AspectRatio) VALUES (?,?,?);");
  EXPECT_EQ(sql.Params().Describe(), L"5,640,1.5");
  v.visualRowExists = true;
  sql.Reset();
  ASSERT_TRUE(WriteVisualInfoStatement(v, sql));
  EXPECT_EQ(sql.Text(), L"UPDATE T_VisualInfo SET C_HRes=?,C_AspectRatio=? WHERE C_RefFileID=?");
  EXPECT_EQ(sql.Params().Describe(), L"640,1.5,5");
  v.visualTouched = false;
  sql.Reset();
  EXPECT_FALSE(WriteVisualInfoStatement(v, sql));
}

TEST(DbUpdateStatementInfo, StreamRowUpdateAndInsert) {
  CWriteValues v;
  v.fileID = 6;
  v.streamTouched = true;
  v.streamRowExists = true;
  v.tempo = 120.5f;
  v.bitrate = 128000.0f;
  v.streamFlagsSet = 2;
  v.locZerezAV2 = int64_t{99};
  v.zerezAV2ScanLen = uint32_t{30};
  v.zerezAV2Version = int64_t{3};
  v.globalZerezAVNull = true;
  CSqlStream sql;
  ASSERT_TRUE(WriteStreamInfoStatement(v, sql));
  EXPECT_EQ(sql.Text(),
            L"UPDATE T_StreamInfo SET C_Bitrate=?,C_Tempo=?,C_StreamFlags=bin_or(C_StreamFlags,?),C_LocZerezAV2=?,"
            L"C_ZerezAV2ScanLen=?,C_ZerezAV2Version=?,C_GlobalZerezAV=NULL WHERE C_RefFileID=?");
  EXPECT_EQ(sql.Params().Describe(), L"128000,120.5,2,99,30,3,6");

  v.tempoNull = true;
  v.locZerezAV2.Reset();
  v.locZerezAV2Null = true;
  sql.Reset();
  ASSERT_TRUE(WriteStreamInfoStatement(v, sql));
  EXPECT_EQ(sql.Text(),
            L"UPDATE T_StreamInfo SET C_Bitrate=?,C_Tempo=NULL,C_StreamFlags=bin_or(C_StreamFlags,?),C_LocZerezAV2=NULL, "
            L"C_ZerezAV2ScanLen=NULL, C_ZerezAV2Version=NULL,C_GlobalZerezAV=NULL WHERE C_RefFileID=?");

  // The insert names the length and the bit rate with its type, nulls where
  // not given (one text for the files of every kind), the others only
  // where given, and the flags (set less cleared) and the global identifier
  // of the first write: nothing else writes them later.
  CWriteValues n;
  n.fileID = 6;
  n.streamTouched = true;
  n.streamlen = int64_t{1000};
  n.tempoNull = true;
  n.streamFlagsSet = 6;
  n.streamFlagsClear = 4;
  n.globalZerezAV = int64_t{77};
  n.locZerezAV2 = int64_t{99};
  n.zerezAV2ScanLen = uint32_t{30};
  n.zerezAV2Version = int64_t{3};
  sql.Reset();
  ASSERT_TRUE(WriteStreamInfoStatement(n, sql));
  EXPECT_EQ(sql.Text(),
            L"INSERT INTO T_StreamInfo(C_RefFileID,C_Streamlen,C_Bitrate,C_BitrateType,C_StreamFlags,C_GlobalZerezAV,"
            L"C_LocZerezAV2,C_ZerezAV2ScanLen,C_ZerezAV2Version) VALUES (?,?,?,?,?,?,?,?,?);");
  EXPECT_EQ(sql.Params().Describe(), L"6,1000,null,null,2,77,99,30,3");
  // Without flags or identifier the insert names neither.
  n.streamFlagsSet.Reset();
  n.streamFlagsClear.Reset();
  n.globalZerezAV.Reset();
  n.locZerezAV2.Reset();
  sql.Reset();
  ASSERT_TRUE(WriteStreamInfoStatement(n, sql));
  EXPECT_EQ(sql.Text(), L"INSERT INTO T_StreamInfo(C_RefFileID,C_Streamlen,C_Bitrate,C_BitrateType) VALUES (?,?,?,?);");
  // With a bit rate the text is the same.
  n.bitrate = 128.0f;
  n.bitrateType = 1;
  CSqlStream rated;
  ASSERT_TRUE(WriteStreamInfoStatement(n, rated));
  EXPECT_EQ(rated.Text(), sql.Text());
  EXPECT_EQ(rated.Params().Describe(), L"6,1000,128,1");
}

TEST(DbUpdateStatementInfo, StreamMarkerChecks) {
  struct Markers {
    int64_t start, in, out, end, length;  // -2: absent
    const wchar_t* failure;               // null: accepted
  } cases[] = {
      {100, 50, -2, -2, -2, L"invalid in marker"},
      {-2, -2, 0, -2, -2, L"out marker is 0"},
      {-2, -2, -2, 900, 800, L"invalid streamend marker"},
      {-1, -2, -2, -2, -2, L"invalid streamstart"},
      {-2, 20, 10, -2, -2, L"invalid out marker"},
      {-2, -2, 50, 40, -2, L"invalid streamend marker"},
      {-2, -2, 900, -2, 800, L"invalid streamend marker"},
      {0, 10, 20, 30, 30, nullptr},
      {-2, -2, -2, -2, 0, nullptr},
  };
  for (const auto& c : cases) {
    CWriteValues v;
    v.fileID = 1;
    v.streamTouched = true;
    if (c.start != -2) v.streamStart = c.start;
    if (c.in != -2) v.inMarker = c.in;
    if (c.out != -2) v.outMarker = c.out;
    if (c.end != -2) v.streamEnd = c.end;
    if (c.length != -2) v.streamlen = c.length;
    CSqlStream sql;
    if (c.failure == nullptr) {
      EXPECT_NO_THROW(WriteStreamInfoStatement(v, sql));
    } else {
      ExpectRefused([&] { WriteStreamInfoStatement(v, sql); }, c.failure, OVDB_E_STREAM_MARKERS,
                    L"CWrite::Execute_intern");
    }
  }
  CWriteValues v;
  v.streamTouched = true;
  v.locZerezAV2 = int64_t{5};
  v.zerezAV2ScanLen = uint32_t{1};
  CSqlStream sql;
  ExpectRefused([&] { WriteStreamInfoStatement(v, sql); }, L"LocZerezAV2 without scanlen or version ID",
                OVDB_E_STREAM_MARKERS, L"CWrite::Execute_intern");
}

TEST(DbUpdateStatementInfo, HardLink) {
  CWriteValues v;
  v.fileID = 8;
  CSqlStream sql;
  EXPECT_FALSE(WriteHardLinkStatement(v, sql));
  v.hardLinkBase = OvString(L"D:\\Musik\\O'Hara.mp3");
  ASSERT_TRUE(WriteHardLinkStatement(v, sql));
  EXPECT_EQ(sql.Text(), L"EXECUTE PROCEDURE SP_LINK_HARD(?,?,?)");
  EXPECT_EQ(sql.Params().Describe(), L"'\\Musik\\','O''Hara.mp3',8");
}

TEST(DbUpdateStatementBulk, RatingOverACondition) {
  auto* title = new CColumnCnd(OvString(L" COLLATE UTF8_FILESYS_OV"));
  title->Set(ovdbciTitle, L"Rock", ovdbcmpEqual, TRUE);
  TOVDBPtr<IOVDBCondition> condition(title);
  CWriteValues v;
  v.userRating = int16_t{3};
  v.genre = OvString(L"Pop");
  v.facFlagsSet = 0x2;
  CSqlStream sql;
  WriteBulkUpdate(v, *condition, sql);
  EXPECT_EQ(sql.Text(),
            L"UPDATE T_Files SET C_UserRating=?,C_RefGenreID=(SELECT RESULT FROM SP_GET_GENREID(?)),C_FACFlags=bin_or("
            L"C_FACFlags,?) WHERE ((C_Title)=?)");
  EXPECT_EQ(sql.Params().Describe(), L"3,'Pop',2,'Rock'");

  CWriteValues onlyFlags;
  onlyFlags.facFlagsSet = 0x4;
  ExpectRefused([&] { WriteBulkUpdate(onlyFlags, *condition, sql); }, L"nothing to set!", OVDB_E_INVALIDARG,
                L"CWrite::ExecuteToAllMatchingFiles");
  CWriteValues individual;
  individual.userRating = int16_t{3};
  individual.title = OvString(L"x");
  ExpectRefused([&] { WriteBulkUpdate(individual, *condition, sql); }, L"file individual column!", OVDB_E_INVALIDARG,
                L"CWrite::ExecuteToAllMatchingFiles");
  CWriteValues track;
  track.trackNr = uint16_t{1};
  ExpectRefused([&] { WriteBulkUpdate(track, *condition, sql); }, L"file individual column!", OVDB_E_INVALIDARG,
                L"CWrite::ExecuteToAllMatchingFiles");
}

}  // namespace

// The block that writes a file's statements in one round trip: every
// placeholder outside quotes becomes a typed input parameter in text order,
// the values follow in the same order, PSQL parts of the caller stay as
// they are, and a block with output parameters ends with SUSPEND.
TEST(WriteStatement, ExecuteBlockCarriesEveryValueAsAnInputParameter) {
  CSqlStream insert, update, open, close;
  insert << L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID";
  insert.Params().Add(static_cast<int32_t>(5));
  insert.Params().Add(L"It's?");
  update << L"UPDATE T_Files SET C_Comment='?', C_Filesize=?, C_Tempo=?, C_Title=? WHERE C_FileID=:FILE_ID";
  update.Params().Add(static_cast<int64_t>(1) << 40);
  update.Params().Add(1.5f);
  update.Params().Add(static_cast<const wchar_t*>(nullptr));
  open << L"IF (FILE_ID IS NOT NULL) THEN BEGIN";
  close << L"END";
  CSqlStream block;
  detail::WriteExecuteBlock({&open, &insert, &update, &close}, L"FILE_ID INTEGER", block);
  EXPECT_EQ(block.Text(),
            L"EXECUTE BLOCK (P1 INTEGER = ?, P2 VARCHAR(255) CHARACTER SET UTF8 = ?, P3 BIGINT = ?, P4 FLOAT = ?, "
            L"P5 VARCHAR(1024) CHARACTER SET UTF8 = ?) RETURNS (FILE_ID INTEGER) AS\nBEGIN\n"
            L"  IF (FILE_ID IS NOT NULL) THEN BEGIN\n"
            L"  INSERT INTO T_Files(C_FileID,C_Title) VALUES (:P1,:P2) RETURNING C_FileID INTO :FILE_ID;\n"
            L"  UPDATE T_Files SET C_Comment='?', C_Filesize=:P3, C_Tempo=:P4, C_Title=:P5 WHERE C_FileID=:FILE_ID;\n"
            L"  END\n  SUSPEND;\nEND");
  EXPECT_EQ(block.Params().Describe(), L"5,'It''s?',1099511627776,1.5,null");

  // A text gets the shortest of three declarations that holds its
  // characters (not its bytes: two-byte and four-byte characters count once).
  struct LengthCase {
    std::wstring text;
    const wchar_t* type;
  };
  const LengthCase lengthCases[] = {
      {L"", L"VARCHAR(255)"},
      {std::wstring(255, L'\u00e4'), L"VARCHAR(255)"},
      {std::wstring(256, L'x'), L"VARCHAR(1024)"},
      {std::wstring(1024, L'\u00e4'), L"VARCHAR(1024)"},
      {std::wstring(1025, L'\u00e4'), L"VARCHAR(8191)"},
  };
  for (const LengthCase& c : lengthCases) {
    CSqlStream comment;
    comment << L"UPDATE T_Files SET C_Comment=? WHERE C_FileID=1";
    comment.Params().Add(c.text.c_str());
    CSqlStream single;
    detail::WriteExecuteBlock({&comment}, nullptr, single);
    EXPECT_EQ(single.Text(), std::wstring(L"EXECUTE BLOCK (P1 ") + c.type + L" CHARACTER SET UTF8 = ?) AS\nBEGIN\n"
                             L"  UPDATE T_Files SET C_Comment=:P1 WHERE C_FileID=1;\nEND")
        << c.text.size() << " characters";
  }
  {
    // 255 characters beyond the Basic Multilingual Plane (four UTF-8 bytes each).
    std::wstring wide;
    for (int i = 0; i < 255; ++i) wide += static_cast<wchar_t>(0x1F3B5);
    CSqlStream comment;
    comment << L"UPDATE T_Files SET C_Comment=? WHERE C_FileID=1";
    comment.Params().Add(wide.c_str());
    CSqlStream single;
    detail::WriteExecuteBlock({&comment}, nullptr, single);
    EXPECT_NE(single.Text().find(L"P1 VARCHAR(255) CHARACTER"), std::wstring::npos) << single.Text();
  }

  // Question marks inside quoted texts (doubled apostrophes included) stay
  // as they are; each one outside becomes the next parameter, in order.
  struct QuotedCase {
    const wchar_t* text;
    int values;
    const wchar_t* body;
  };
  const QuotedCase quotedCases[] = {
      {L"SELECT ? FROM T_Files WHERE C_Title='?' AND C_Comment=?", 2,
       L"SELECT :P1 FROM T_Files WHERE C_Title='?' AND C_Comment=:P2"},
      {L"UPDATE T_Files SET C_Title='It''s ?'||? WHERE C_FileID=?", 2,
       L"UPDATE T_Files SET C_Title='It''s ?'||:P1 WHERE C_FileID=:P2"},
      {L"UPDATE T_Files SET C_Title='''?'''||'?'||?", 1, L"UPDATE T_Files SET C_Title='''?'''||'?'||:P1"},
      {L"SELECT '?' FROM RDB$DATABASE", 0, L"SELECT '?' FROM RDB$DATABASE"},
      {L"SELECT ?,?,?,?,?,?,?,?,?,?,? FROM RDB$DATABASE", 11,
       L"SELECT :P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10,:P11 FROM RDB$DATABASE"},
  };
  for (const QuotedCase& c : quotedCases) {
    CSqlStream part;
    part << c.text;
    for (int i = 0; i < c.values; ++i) part.Params().Add(static_cast<int32_t>(i));
    CSqlStream quotedBlock;
    detail::WriteExecuteBlock({&part}, nullptr, quotedBlock);
    const std::wstring text = quotedBlock.Text();
    EXPECT_NE(text.find(std::wstring(L"BEGIN\n  ") + c.body + L";\nEND"), std::wstring::npos) << text;
    EXPECT_EQ(quotedBlock.Params().Values().size(), static_cast<size_t>(c.values)) << text;
    if (c.values > 0) {
      EXPECT_NE(text.find(L"P" + std::to_wstring(c.values) + L" INTEGER = ?)"), std::wstring::npos) << text;
    }
  }

  // A text whose placeholders and values differ is refused.
  CSqlStream broken;
  broken << L"UPDATE T_Files SET C_Title=? WHERE C_FileID=?";
  broken.Params().Add(L"one");
  CSqlStream out;
  EXPECT_THROW(detail::WriteExecuteBlock({&broken}, nullptr, out), CIBPPExtensionException);
}

// Kept block texts: every block comes out exactly as WriteExecuteBlock
// writes it, with the parameters of the parts given now, whether its text
// was kept or not; a change of a part's text, of a parameter's declared
// type (an integer for a null, a text too long for the shorter type) or of
// the outputs gives the block of its own.
TEST(WriteStatement, KeptBlockTextsAreTheBlocksWrittenAgain) {
  struct PartCase {
    const wchar_t* name;
    const wchar_t* text;
    std::vector<CSqlParameters::Value> values;
    const wchar_t* returns;
    bool suspendAtEnd;
  };
  const std::string longText(1100, 'x');
  const PartCase cases[] = {
      {L"first", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(5), std::string("one")}, L"FILE_ID INTEGER", true},
      {L"same texts, other values", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(6), std::string("two")}, L"FILE_ID INTEGER", true},
      {L"a null title", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(7), CSqlParameters::Null{}}, L"FILE_ID INTEGER", true},
      {L"a 64-bit identifier", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int64_t(8), std::string("three")}, L"FILE_ID INTEGER", true},
      {L"a long title", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(9), longText}, L"FILE_ID INTEGER", true},
      {L"a title just over the shortest type",
       L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(9), std::string(300, 'y')}, L"FILE_ID INTEGER", true},
      {L"other outputs", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(10), std::string("four")}, L"FILE_ID BIGINT", true},
      {L"rows of its own", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(11), std::string("five")}, L"FILE_ID INTEGER", false},
      {L"no outputs", L"UPDATE T_Files SET C_Title=? WHERE C_FileID=?", {std::string("six"), int32_t(12)}, nullptr,
       true},
      {L"another text", L"UPDATE T_Files SET C_Comment=? WHERE C_FileID=?", {std::string("seven"), int32_t(13)},
       nullptr, true},
      {L"the first again", L"INSERT INTO T_Files(C_FileID,C_Title) VALUES (?,?) RETURNING C_FileID INTO :FILE_ID",
       {int32_t(14), std::string("eight")}, L"FILE_ID INTEGER", true},
  };
  detail::CBlockTexts kept;
  for (int round = 0; round < 2; ++round) {
    for (const PartCase& c : cases) {
      CSqlStream open, part, close;
      open << L"IF (1 = 1) THEN BEGIN";
      part << c.text;
      for (const auto& value : c.values) {
        CSqlParameters one;
        if (std::holds_alternative<int32_t>(value)) one.Add(std::get<int32_t>(value));
        if (std::holds_alternative<int64_t>(value)) one.Add(std::get<int64_t>(value));
        if (std::holds_alternative<std::string>(value)) one.AddUtf8(std::get<std::string>(value));
        if (std::holds_alternative<CSqlParameters::Null>(value)) one.AddNull();
        part.Params().Append(one);
      }
      close << L"END";
      const std::vector<const CSqlStream*> parts = {&open, &part, &close};
      CSqlStream expected, block;
      detail::WriteExecuteBlock(parts, c.returns, expected, c.suspendAtEnd);
      kept.Write(parts, c.returns, block, c.suspendAtEnd);
      // What is written afterwards follows the block's text.
      expected << L" -- after";
      block << L" -- after";
      EXPECT_EQ(block.Text(), expected.Text()) << c.name << ", round " << round;
      EXPECT_EQ(block.Params().Describe(), expected.Params().Describe()) << c.name << ", round " << round;
    }
  }
  EXPECT_LE(kept.Size(), 9u);

  // A block whose placeholders and values differ is refused, kept or not.
  CSqlStream broken;
  broken << L"UPDATE T_Files SET C_Title=? WHERE C_FileID=?";
  broken.Params().Add(L"one");
  CSqlStream out;
  EXPECT_THROW(kept.Write({&broken}, nullptr, out), CIBPPExtensionException);
  // Texts kept with their values in the right parts, then the same texts
  // with a value moved to the other part.
  CSqlStream first, second;
  first << L"UPDATE T_Files SET C_Title=? WHERE C_FileID=1";
  first.Params().Add(L"title");
  second << L"UPDATE T_Files SET C_Comment=? WHERE C_FileID=1";
  second.Params().Add(L"comment");
  CSqlStream good;
  kept.Write({&first, &second}, nullptr, good);
  CSqlStream firstTwice, secondNone;
  firstTwice << L"UPDATE T_Files SET C_Title=? WHERE C_FileID=1";
  firstTwice.Params().Add(L"title");
  firstTwice.Params().Add(L"comment");
  secondNone << L"UPDATE T_Files SET C_Comment=? WHERE C_FileID=1";
  CSqlStream moved;
  EXPECT_THROW(kept.Write({&firstTwice, &secondNone}, nullptr, moved), CIBPPExtensionException);
}

// A block that shares equal values: a text of 8 bytes or more or an integer
// of magnitude 65536 or more that equals an earlier value of the same kind
// takes that value's parameter (no input of its own, no value in the list);
// shorter texts, small integers, floats, nulls and values of another kind
// keep parameters of their own. Kept texts give the same blocks, and a
// record whose values coincide otherwise gets a block of its own.
TEST(WriteStatement, ABlockSharingEqualValuesDeclaresEachOnce) {
  const auto part = [](const wchar_t* text, std::vector<CSqlParameters::Value> values) {
    auto stream = std::make_unique<CSqlStream>();
    *stream << text;
    for (const auto& value : values) {
      if (const auto* v = std::get_if<int32_t>(&value)) stream->Params().Add(*v);
      if (const auto* v = std::get_if<int64_t>(&value)) stream->Params().Add(*v);
      if (const auto* v = std::get_if<float>(&value)) stream->Params().Add(*v);
      if (const auto* v = std::get_if<std::string>(&value)) stream->Params().AddUtf8(*v);
      if (std::holds_alternative<CSqlParameters::Null>(value)) stream->Params().AddNull();
    }
    return stream;
  };
  const std::string folder = "\\Music\\Rock\\";
  auto lookup = part(L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND UPPER(?)=? AND C_Location=? "
                     L"AND C_VolumeSerial=? INTO :DIR_ID",
                     {folder, folder, std::string("Short"), int32_t(1), int32_t(1588635585)});
  auto insert = part(L"INSERT INTO T_X(A,B,C,D,E,F,G,H) VALUES (?,?,?,?,?,?,?,?)",
                     {std::string("Short"), int32_t(1), int32_t(1588635585), int64_t(1588635585), 1.5f, 1.5f,
                      CSqlParameters::Null{}, CSqlParameters::Null{}});
  auto again = part(L"IF (DIR_ID IS NULL) THEN SELECT 1 FROM T_Directory WHERE C_Directory=? AND C_RefVolumeID=? "
                    L"INTO :DIR_ID",
                    {folder, int32_t(1588635585)});
  const std::vector<const CSqlStream*> parts = {lookup.get(), insert.get(), again.get()};
  CSqlStream block;
  detail::WriteExecuteBlock(parts, L"DIR_ID INTEGER", block, true, detail::ValueSharing::equalValues);
  EXPECT_EQ(block.Text(),
            L"EXECUTE BLOCK (P1 VARCHAR(255) CHARACTER SET UTF8 = ?, P2 VARCHAR(255) CHARACTER SET UTF8 = ?, "
            L"P3 INTEGER = ?, P4 INTEGER = ?, P5 VARCHAR(255) CHARACTER SET UTF8 = ?, P6 INTEGER = ?, "
            L"P7 BIGINT = ?, P8 FLOAT = ?, P9 FLOAT = ?, P10 VARCHAR(1024) CHARACTER SET UTF8 = ?, "
            L"P11 VARCHAR(1024) CHARACTER SET UTF8 = ?) RETURNS (DIR_ID INTEGER) AS\nBEGIN\n"
            L"  SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=:P1 AND UPPER(:P1)=:P2 AND C_Location=:P3 "
            L"AND C_VolumeSerial=:P4 INTO :DIR_ID;\n"
            L"  INSERT INTO T_X(A,B,C,D,E,F,G,H) VALUES (:P5,:P6,:P4,:P7,:P8,:P9,:P10,:P11);\n"
            L"  IF (DIR_ID IS NULL) THEN SELECT 1 FROM T_Directory WHERE C_Directory=:P1 AND C_RefVolumeID=:P4 "
            L"INTO :DIR_ID;\n  SUSPEND;\nEND");
  EXPECT_EQ(block.Params().Describe(),
            L"'\\Music\\Rock\\','Short',1,1588635585,'Short',1,1588635585,1.5,1.5,null,null");

  // Without sharing every placeholder has its parameter, as before.
  CSqlStream plain;
  detail::WriteExecuteBlock(parts, L"DIR_ID INTEGER", plain);
  EXPECT_EQ(plain.Params().Values().size(), 15u);
  EXPECT_NE(plain.Text().find(L"P15 INTEGER = ?"), std::wstring::npos);

  // Kept texts: the same parts with other values that coincide the same way
  // give the kept text; values that coincide otherwise give their own.
  detail::CBlockTexts kept;
  const std::string other = "\\Music\\Jazz\\";
  auto lookup2 = part(L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND UPPER(?)=? AND C_Location=? "
                      L"AND C_VolumeSerial=? INTO :DIR_ID",
                      {other, other, other, int32_t(2), int32_t(70000)});
  auto insert2 = part(L"INSERT INTO T_X(A,B,C,D,E,F,G,H) VALUES (?,?,?,?,?,?,?,?)",
                      {std::string("Short"), int32_t(2), int32_t(70001), int64_t(70000), 2.5f, 2.5f,
                       CSqlParameters::Null{}, CSqlParameters::Null{}});
  auto again2 = part(L"IF (DIR_ID IS NULL) THEN SELECT 1 FROM T_Directory WHERE C_Directory=? AND C_RefVolumeID=? "
                     L"INTO :DIR_ID",
                     {other, int32_t(70000)});
  const std::vector<const CSqlStream*> otherParts = {lookup2.get(), insert2.get(), again2.get()};
  for (int round = 0; round < 2; ++round) {
    for (const auto* use : {&parts, &otherParts, &parts}) {
      CSqlStream expected, written;
      detail::WriteExecuteBlock(*use, L"DIR_ID INTEGER", expected, true, detail::ValueSharing::equalValues);
      kept.Write(*use, L"DIR_ID INTEGER", written, true, detail::ValueSharing::equalValues);
      EXPECT_EQ(written.Text(), expected.Text()) << "round " << round;
      EXPECT_EQ(written.Params().Describe(), expected.Params().Describe()) << "round " << round;
    }
  }
  CSqlStream otherBlock;
  detail::WriteExecuteBlock(otherParts, L"DIR_ID INTEGER", otherBlock, true, detail::ValueSharing::equalValues);
  EXPECT_NE(otherBlock.Text(), block.Text());
  // The folder text three times in the lookup: one parameter; the insert's
  // 70001 differs from the lookup's 70000 and its 64-bit 70000 is of another
  // kind: parameters of their own.
  EXPECT_EQ(otherBlock.Params().Describe(), L"'\\Music\\Jazz\\',2,70000,'Short',2,70001,70000,2.5,2.5,null,null");
  // Kept without sharing, the same parts are a block of their own.
  CSqlStream unshared;
  kept.Write(parts, L"DIR_ID INTEGER", unshared);
  EXPECT_EQ(unshared.Text(), plain.Text());
  EXPECT_EQ(unshared.Params().Describe(), plain.Params().Describe());
}

// Keyed sharing: within a record its folder and file name each take one
// parameter, the volume's values one for all records; values without a key
// and those of another record's folder keep their own. So the text depends
// on the kinds only, not on what the values happen to coincide in, and a
// record of another volume still gets its own serial.
TEST(WriteStatement, ABlockSharingKeyedValuesKeepsItsTextWhateverTheValuesCoincideIn) {
  struct Record {
    std::string folder, file, title;
    int32_t track, serial;
  };
  // One record's parts as the queued records' blocks write them, keyed to
  // its place in the block.
  const auto write = [](detail::CStreamStore& store, std::vector<const CSqlStream*>& parts, const Record& r,
                        uint16_t slot) {
    const size_t before = store.Used();
    CSqlStream& lookup = store.Next();
    lookup << L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND UPPER(C_Directory)=UPPER(?) AND "
              L"C_Filename=? AND C_Location=? AND C_VolumeSerial=? INTO :DIR_ID";
    CSqlParameters& keys = lookup.Params();
    keys.AddUtf8(r.folder);
    keys.MarkLast(ESqlValueKind::directory);
    keys.AddUtf8(r.folder);
    keys.MarkLast(ESqlValueKind::directory);
    keys.AddUtf8(r.file);
    keys.MarkLast(ESqlValueKind::fileName);
    keys.Add(int32_t(1));
    keys.MarkLast(ESqlValueKind::location);
    keys.Add(r.serial);
    keys.MarkLast(ESqlValueKind::volumeSerial);
    CSqlStream& insert = store.Next();
    insert << L"INSERT INTO T_X(F,T,N) VALUES (?,?,?)";
    insert.Params().AddUtf8(r.file);
    insert.Params().MarkLast(ESqlValueKind::fileName);
    insert.Params().AddUtf8(r.title);
    insert.Params().Add(r.track);
    parts.push_back(&lookup);
    parts.push_back(&insert);
    store.ScopeKeys(before, slot);
  };
  const auto block = [&](const std::vector<Record>& records, detail::CBlockTexts* kept) {
    detail::CStreamStore store;
    std::vector<const CSqlStream*> parts;
    for (size_t i = 0; i < records.size(); ++i) write(store, parts, records[i], static_cast<uint16_t>(i));
    CSqlStream out;
    if (kept)
      kept->Write(parts, L"DIR_ID INTEGER", out, true, detail::ValueSharing::keyed);
    else
      detail::WriteExecuteBlock(parts, L"DIR_ID INTEGER", out, true, detail::ValueSharing::keyed);
    return std::make_pair(out.Text(), out.Params().Describe());
  };
  const int32_t serial = 1588635585;
  const auto [text, values] = block({{"\\A\\", "a.mp3", "Song", 3, serial}, {"\\B\\", "b.mp3", "Tune", 4, serial}}, nullptr);
  EXPECT_EQ(text,
            L"EXECUTE BLOCK (P1 VARCHAR(255) CHARACTER SET UTF8 = ?, P2 VARCHAR(255) CHARACTER SET UTF8 = ?, "
            L"P3 INTEGER = ?, P4 INTEGER = ?, P5 VARCHAR(255) CHARACTER SET UTF8 = ?, P6 INTEGER = ?, "
            L"P7 VARCHAR(255) CHARACTER SET UTF8 = ?, P8 VARCHAR(255) CHARACTER SET UTF8 = ?, "
            L"P9 VARCHAR(255) CHARACTER SET UTF8 = ?, P10 INTEGER = ?) RETURNS (DIR_ID INTEGER) AS\nBEGIN\n"
            L"  SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=:P1 AND UPPER(C_Directory)=UPPER(:P1) AND "
            L"C_Filename=:P2 AND C_Location=:P3 AND C_VolumeSerial=:P4 INTO :DIR_ID;\n"
            L"  INSERT INTO T_X(F,T,N) VALUES (:P2,:P5,:P6);\n"
            L"  SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=:P7 AND UPPER(C_Directory)=UPPER(:P7) AND "
            L"C_Filename=:P8 AND C_Location=:P3 AND C_VolumeSerial=:P4 INTO :DIR_ID;\n"
            L"  INSERT INTO T_X(F,T,N) VALUES (:P8,:P9,:P10);\n  SUSPEND;\nEND");
  EXPECT_EQ(values, L"'\\A\\','a.mp3',1,1588635585,'Song',3,'\\B\\','b.mp3','Tune',4");

  // The same text when values without a key coincide with keyed ones (a
  // title equal to the file name, a track number equal to the location)
  // and when both records lie in one folder; the values stay each record's.
  detail::CBlockTexts kept;
  const auto same = block({{"\\A\\", "a.mp3", "a.mp3", 1, serial}, {"\\A\\", "b.mp3", "Tune", 1, serial}}, &kept);
  EXPECT_EQ(same.first, text);
  EXPECT_EQ(same.second, L"'\\A\\','a.mp3',1,1588635585,'a.mp3',1,'\\A\\','b.mp3','Tune',1");
  // Kept: the first pair's values again through the kept text.
  const auto again = block({{"\\A\\", "a.mp3", "Song", 3, serial}, {"\\B\\", "b.mp3", "Tune", 4, serial}}, &kept);
  EXPECT_EQ(again.first, text);
  EXPECT_EQ(again.second, values);

  // A record of another volume: its serial is a parameter of its own.
  const auto other = block({{"\\A\\", "a.mp3", "Song", 3, serial}, {"\\B\\", "b.mp3", "Tune", 4, 77}}, &kept);
  EXPECT_NE(other.first, text);
  EXPECT_NE(other.first.find(L"C_Location=:P3 AND C_VolumeSerial=:P9 INTO"), std::wstring::npos) << other.first;
  EXPECT_EQ(other.second, L"'\\A\\','a.mp3',1,1588635585,'Song',3,'\\B\\','b.mp3',77,'Tune',4");
}

// A loop block with room for more records than it has: the same text for
// any number of records up to its room, the number a parameter after every
// record's values, the room without a record given null values.
TEST(WriteStatement, ALoopBlockWithRoomHasOneTextForEveryNumberOfRecords) {
  const auto write = [](detail::CStreamStore& store, std::vector<const CSqlStream*>& parts,
                        std::vector<size_t>& records, const std::string& folder, const std::string& file,
                        const std::string& title, int32_t track, uint16_t slot) {
    const size_t before = store.Used();
    records.push_back(parts.size());
    CSqlStream& lookup = store.Next();
    lookup << L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND C_Filename=? AND C_VolumeSerial=? "
              L"INTO :DIR_ID";
    CSqlParameters& keys = lookup.Params();
    keys.AddUtf8(folder);
    keys.MarkLast(ESqlValueKind::directory);
    keys.AddUtf8(file);
    keys.MarkLast(ESqlValueKind::fileName);
    keys.Add(int32_t(1588635585));
    keys.MarkLast(ESqlValueKind::volumeSerial);
    CSqlStream& insert = store.Next();
    insert << L"INSERT INTO T_X(T,N) VALUES (?,?)";
    insert.Params().AddUtf8(title);
    insert.Params().Add(track);
    CSqlStream& columns = store.Next();
    columns << L"R" << static_cast<int32_t>(slot) << L"_D = DIR_ID";
    parts.insert(parts.end(), {&lookup, &insert, &columns});
    store.ScopeKeys(before, slot);
  };
  const auto slotPart = [](size_t slot, std::wstring& out) { out += L"R" + std::to_wstring(slot) + L"_D = DIR_ID"; };
  const wchar_t* returns = L"DIR_ID INTEGER, R0_D INTEGER, R1_D INTEGER, R2_D INTEGER";
  struct Block {
    bool written = false;
    std::wstring text, values;
  };
  const auto block = [&](int count, size_t slots) {
    detail::CStreamStore store;
    std::vector<const CSqlStream*> parts;
    std::vector<size_t> records;
    for (int k = 0; k < count; ++k)
      write(store, parts, records, "\\F" + std::to_string(k) + "\\", "f" + std::to_string(k) + ".mp3",
            "Title " + std::to_string(k), 10 + k, static_cast<uint16_t>(k));
    Block b;
    std::wstring text;
    CSqlParameters values;
    b.written = detail::WriteLoopBlock(parts, records, returns, text, values, slots, slotPart);
    b.text = text;
    b.values = values.Describe();
    return b;
  };
  const Block three = block(3, 3), one = block(1, 3), two = block(2, 3);
  ASSERT_TRUE(three.written);
  ASSERT_TRUE(one.written);
  ASSERT_TRUE(two.written);
  EXPECT_EQ(one.text, three.text);
  EXPECT_EQ(two.text, three.text);
  // The serial once; per slot its folder, file name, title and track; the
  // number of records last.
  EXPECT_NE(three.text.find(L"WHILE (LOOP_K < :P14) DO"), std::wstring::npos) << three.text;
  EXPECT_NE(three.text.find(L"P14 INTEGER = ?)"), std::wstring::npos) << three.text;
  EXPECT_EQ(three.text.find(L"P15"), std::wstring::npos) << three.text;
  EXPECT_EQ(three.values,
            L"1588635585,'\\F0\\','f0.mp3','Title 0',10,'\\F1\\','f1.mp3','Title 1',11,'\\F2\\','f2.mp3','Title 2',12,3");
  EXPECT_EQ(one.values, L"1588635585,'\\F0\\','f0.mp3','Title 0',10,null,null,null,null,null,null,null,null,1");
  // Every slot's own part, from the callback.
  for (const wchar_t* own : {L"R0_D = DIR_ID;", L"R1_D = DIR_ID;", L"R2_D = DIR_ID;"})
    EXPECT_NE(three.text.find(own), std::wstring::npos) << own;
  // Without room: the number in the text, one record no loop.
  const Block plain = block(3, 0);
  ASSERT_TRUE(plain.written);
  EXPECT_NE(plain.text.find(L"WHILE (LOOP_K < 3) DO"), std::wstring::npos) << plain.text;
  EXPECT_FALSE(block(1, 0).written);
  // More records than room: refused.
  EXPECT_FALSE(block(3, 2).written);
}

// Two loops in one block (a block's folders, then its records): each loop
// has its own variables, its parameters follow those of the loop before,
// the loop number starts again at 0, and the text is the same for every
// number of records in each loop; a loop whose records differ leaves
// nothing written.
TEST(WriteStatement, TwoLoopsInOneBlockEachHaveTheirOwnParametersAndOneText) {
  // Loop A: a folder text per record; loop B: a file name and a track.
  const auto folder = [](detail::CStreamStore& store, std::vector<const CSqlStream*>& parts,
                         std::vector<size_t>& records, const std::string& text, uint16_t slot) {
    const size_t before = store.Used();
    records.push_back(parts.size());
    CSqlStream& make = store.Next();
    make << L"SELECT C_DirectoryID FROM T_Directory WHERE C_Directory=? AND C_VolumeSerial=? INTO :DIR_ID";
    make.Params().AddUtf8(text);
    make.Params().MarkLast(ESqlValueKind::directory);
    make.Params().Add(int32_t(77));
    make.Params().MarkLast(ESqlValueKind::volumeSerial);
    CSqlStream& own = store.Next();
    own << L"F0 = DIR_ID";
    parts.insert(parts.end(), {&make, &own});
    store.ScopeKeys(before, slot);
  };
  const auto file = [](detail::CStreamStore& store, std::vector<const CSqlStream*>& parts,
                       std::vector<size_t>& records, const std::string& name, int32_t track, uint16_t slot) {
    const size_t before = store.Used();
    records.push_back(parts.size());
    CSqlStream& insert = store.Next();
    insert << L"INSERT INTO T_X(N,T) VALUES (?,?)";
    insert.Params().AddUtf8(name);
    insert.Params().MarkLast(ESqlValueKind::fileName);
    insert.Params().Add(track);
    CSqlStream& own = store.Next();
    own << L"R0 = 1";
    parts.insert(parts.end(), {&insert, &own});
    store.ScopeKeys(before, slot);
  };
  const auto folderPart = [](size_t slot, std::wstring& out) { out += L"F" + std::to_wstring(slot) + L" = DIR_ID"; };
  const auto filePart = [](size_t slot, std::wstring& out) { out += L"R" + std::to_wstring(slot) + L" = 1"; };
  struct Block {
    bool written = false;
    std::wstring text, values;
  };
  // `badTrack`: the last record's track is a text, so loop B's records differ.
  const auto block = [&](int folders, int files, bool badTrack) {
    detail::CStreamStore store;
    std::vector<const CSqlStream*> folderParts, fileParts;
    std::vector<size_t> folderRecords, fileRecords;
    for (int k = 0; k < folders; ++k)
      folder(store, folderParts, folderRecords, "\\D" + std::to_string(k) + "\\", static_cast<uint16_t>(k));
    for (int k = 0; k < files; ++k) {
      file(store, fileParts, fileRecords, "f" + std::to_string(k) + ".mp3", 10 + k, static_cast<uint16_t>(k));
      if (badTrack && k + 1 == files) {
        CSqlStream& insert = const_cast<CSqlStream&>(*fileParts[fileParts.size() - 2]);
        insert.Params().Clear();
        insert.Params().AddUtf8("f.mp3");
        insert.Params().AddUtf8("not a number");
      }
    }
    Block b;
    std::wstring text;
    CSqlParameters values;
    values.Add(int32_t(5));  // a value before the block's own stays
    b.written = detail::WriteLoopBlocks({detail::CLoopRecords{&folderParts, &folderRecords, 2, folderPart},
                                         detail::CLoopRecords{&fileParts, &fileRecords, 3, filePart}},
                                        L"DIR_ID INTEGER, F0 INTEGER, F1 INTEGER, R0 INTEGER, R1 INTEGER, R2 INTEGER",
                                        text, values);
    b.text = text;
    b.values = values.Describe();
    return b;
  };
  const Block full = block(2, 3, false), few = block(1, 1, false);
  ASSERT_TRUE(full.written);
  ASSERT_TRUE(few.written);
  EXPECT_EQ(few.text, full.text);
  // Loop A: the serial once (P1), two folders (P2, P3), its number (P4);
  // loop B: three slots of a name and a track (P5 to P10), its number (P11).
  EXPECT_EQ(full.values, L"5,77,'\\D0\\','\\D1\\',2,'f0.mp3',10,'f1.mp3',11,'f2.mp3',12,3");
  EXPECT_EQ(few.values, L"5,77,'\\D0\\',null,1,'f0.mp3',10,null,null,null,null,1");
  const size_t first = full.text.find(L"WHILE (LOOP_K < :P4) DO");
  const size_t reset = full.text.find(L"LOOP_K = 0;");
  const size_t second = full.text.find(L"WHILE (LOOP_K < :P11) DO");
  ASSERT_NE(first, std::wstring::npos) << full.text;
  ASSERT_NE(reset, std::wstring::npos) << full.text;
  ASSERT_NE(second, std::wstring::npos) << full.text;
  EXPECT_LT(first, reset);
  EXPECT_LT(reset, second);
  EXPECT_EQ(full.text.find(L"P12"), std::wstring::npos) << full.text;
  // Each loop's variables are its own, declared once each.
  EXPECT_NE(full.text.find(L"DECLARE LOOP_V1 "), std::wstring::npos) << full.text;
  EXPECT_NE(full.text.find(L"DECLARE LOOP_W1 "), std::wstring::npos) << full.text;
  EXPECT_NE(full.text.find(L"DECLARE LOOP_W2 "), std::wstring::npos) << full.text;
  EXPECT_EQ(full.text.find(L"DECLARE LOOP_V2 "), std::wstring::npos) << full.text;
  EXPECT_NE(full.text.find(L"LOOP_W1 = :P5; LOOP_W2 = :P6;"), std::wstring::npos) << full.text;
  EXPECT_NE(full.text.find(L"LOOP_W1 = :P9; LOOP_W2 = :P10;"), std::wstring::npos) << full.text;
  for (const wchar_t* own : {L"F0 = DIR_ID;", L"F1 = DIR_ID;", L"R0 = 1;", L"R1 = 1;", L"R2 = 1;"})
    EXPECT_NE(full.text.find(own), std::wstring::npos) << own;
  EXPECT_EQ(full.text.rfind(L"SUSPEND;\nEND"), full.text.size() - 12) << full.text;
  // The second loop's records differ: nothing written, the values as before.
  const Block refused = block(2, 2, true);
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.values, L"5");
}

// The streams of a block's parts are used again: after Clear each one comes
// back empty, without the parameters of its last use, and the streams given
// out before Clear keep their texts while more are given out.
TEST(WriteStatement, StreamStoreGivesEmptyStreamsAgain) {
  detail::CStreamStore store;
  std::vector<CSqlStream*> first;
  for (int i = 0; i < 20; ++i) {
    CSqlStream& s = store.Next();
    s << L"SELECT " << i << L" FROM RDB$DATABASE WHERE 1=";
    WriteSqlParam(s, static_cast<int32_t>(i));
    first.push_back(&s);
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(first[static_cast<size_t>(i)]->Text(), L"SELECT " + std::to_wstring(i) + L" FROM RDB$DATABASE WHERE 1=?");
    EXPECT_EQ(first[static_cast<size_t>(i)]->Params().Values().size(), 1u);
  }
  store.Clear();
  for (int i = 0; i < 25; ++i) {
    CSqlStream& s = store.Next();
    EXPECT_TRUE(s.Text().empty()) << i;
    EXPECT_TRUE(s.Params().Empty()) << i;
    s << 1234567 << L" " << 0.5;
    EXPECT_EQ(s.Text(), L"1234567 0.5") << i;  // C locale: no grouping, a decimal point
  }
}

#include "database/WriteStatement.h"

#include <limits>

#include "database/Condition.h"
#include "foundation/OvPath.h"

namespace ovdba {

using OvOSAL::OvPath;

namespace {

// A tag's procedure call up to its argument, the kind of its name, and the
// queued block's variables of the last name it wrote and its identifier.
struct CTagCall {
  const wchar_t* call;
  ovdba::ESqlValueKind kind;
  const wchar_t* lastName;
  const wchar_t* lastID;
  const wchar_t* id;  // the block's variable the record's statements set
};
constexpr CTagCall kGenreCall{L"(SELECT RESULT FROM SP_GET_GENREID(", ovdba::ESqlValueKind::genreName, L"LAST_GENRE",
                              L"LAST_GENRE_ID", L"GENRE_ID"};
constexpr CTagCall kArtistCall{L"(SELECT RESULT FROM SP_GET_ARTISTID(", ovdba::ESqlValueKind::artistName,
                               L"LAST_ARTIST", L"LAST_ARTIST_ID", L"ARTIST_ID"};
constexpr CTagCall kAlbumCall{L"(SELECT RESULT FROM SP_GET_ALBUMID(", ovdba::ESqlValueKind::albumName, L"LAST_ALBUM",
                              L"LAST_ALBUM_ID", L"ALBUM_ID"};

int32_t Complement(int32_t mask) { return static_cast<int32_t>(~static_cast<uint32_t>(mask)); }

// The three forms of a flag change; nothing when neither mask is given.
// spaced: the form of C_FACFlags, with a blank after "bin_and(" and ", ".
void WriteFlagChange(CSqlStream& sql, bool& first, const wchar_t* name, const COptional<int32_t>& set,
                     const COptional<int32_t>& clear, bool spaced) {
  if (set.IsAbsent() && clear.IsAbsent()) return;
  WriteListSeparator(sql, first);
  if (set.IsSet() && clear.IsSet()) {
    sql << name << (spaced ? L"=bin_and( bin_or(" : L"=bin_and(bin_or(") << name << L",";
    WriteSqlParam(sql, set.Get());
    sql << (spaced ? L"), " : L"),");
    WriteSqlParam(sql, Complement(clear.Get()));
    sql << L")";
  } else if (set.IsSet()) {
    sql << name << L"=bin_or(" << name << L",";
    WriteSqlParam(sql, set.Get());
    sql << L")";
  } else {
    sql << name << (spaced ? L"=bin_and( " : L"=bin_and(") << name << L",";
    WriteSqlParam(sql, Complement(clear.Get()));
    sql << L")";
  }
}

void WriteFACChange(CSqlStream& sql, bool& first, DWORD setMask, DWORD clearMask) {
  COptional<int32_t> set, clear;
  if (setMask != 0) set = static_cast<int32_t>(setMask);
  if (clearMask != 0) clear = static_cast<int32_t>(clearMask);
  WriteFlagChange(sql, first, L"C_FACFlags", set, clear, true);
}

template <class T>
void Item(CSqlStream& sql, bool& first, const wchar_t* prefix, const COptional<T>& value) {
  if (value.IsAbsent()) return;
  WriteListSeparator(sql, first);
  sql << prefix;
  WriteSqlParam(sql, value.Get());
}

void ProcItem(CSqlStream& sql, bool& first, const wchar_t* prefix, const COptional<OvString>& value) {
  if (value.IsAbsent()) return;
  WriteListSeparator(sql, first);
  sql << prefix;
  WriteSqlParam(sql, value.Get());
  sql << L"))";
}

// Instrument or style: name and group (or null).
void PairItem(CSqlStream& sql, bool& first, const wchar_t* prefix, const COptional<OvString>& name,
              const COptional<OvString>& group) {
  if (name.IsAbsent()) return;
  WriteListSeparator(sql, first);
  sql << prefix;
  WriteSqlParam(sql, name.Get());
  sql << L",";
  WriteOptional(sql, group);
  sql << L"))";
}

// A tag's identifier: the known one, or the procedure's for the name
// (`call` up to its argument); with `either` both, one form whatever is
// known: "COALESCE(NULLIF(id, 0),(SELECT ... (name)))" with 0 for no known
// identifier. COALESCE stops at its first value that is not null, so a known
// identifier calls no procedure; an identifier of 0 asks the procedure,
// which gives the same row.
// The either form is that of a queued block's records, which also take the
// identifier of the name the block's record before wrote (kTagMemoryReturns)
// before they ask the procedure.
void WriteTagValue(CSqlStream& sql, const CTagCall& tag, const COptional<OvString>& name,
                   const COptional<int32_t>& id, bool either) {
  if (either) {
    sql << L"COALESCE(NULLIF(";
    WriteSqlParam(sql, id.IsSet() ? id.Get() : int32_t{0});
    sql << L",0),IIF(";
    WriteSqlParam(sql, name.Get(), tag.kind);
    sql << L"=:" << tag.lastName << L",:" << tag.lastID << L",NULL)," << tag.call;
    WriteSqlParam(sql, name.Get(), tag.kind);
    sql << L")))";
  } else if (id.IsSet()) {
    WriteSqlParam(sql, id.Get());
  } else {
    sql << tag.call;
    WriteSqlParam(sql, name.Get());
    sql << L"))";
  }
}

void TagItem(CSqlStream& sql, bool& first, const wchar_t* column, const CTagCall& call,
             const COptional<OvString>& name, const COptional<int32_t>& id, bool either) {
  if (name.IsAbsent()) return;
  WriteListSeparator(sql, first);
  sql << column << L"=";
  WriteTagValue(sql, call, name, id, either);
}

// Items 3 to 14 that the one-file and the bulk update share, in their order;
// individual: with the items only one file can have.
void WriteTagItems(const CWriteValues& v, CSqlStream& sql, bool& first, bool individual) {
  if (individual) {
    Item(sql, first, L"C_LastWriteTime=", v.lastWriteTime);
    Item(sql, first, L"C_CreationTime=", v.creationTime);
  }
  Item(sql, first, L"C_UsageCounter=C_UsageCounter+", v.usageIncrement);
  if (v.userRating.IsSet()) {
    Item(sql, first, L"C_UserRating=", v.userRating);
  } else if (v.userRatingNull) {
    WriteListSeparator(sql, first);
    sql << L"C_UserRating=null";
  }
  if (individual) Item(sql, first, L"C_Filesize=", v.fileSize);
  WriteFlagChange(sql, first, L"C_FileFlags", v.fileFlagsSet, v.fileFlagsClear, false);
  if (individual) Item(sql, first, L"C_Title=", v.title);
  TagItem(sql, first, L"C_RefGenreID", kGenreCall, v.genre, v.genreID, v.tagIDsOrNames);
  TagItem(sql, first, L"C_RefArtistID", kArtistCall, v.artist, v.artistID, v.tagIDsOrNames);
  TagItem(sql, first, L"C_RefAlbumID", kAlbumCall, v.album, v.albumID, v.tagIDsOrNames);
  PairItem(sql, first, L"C_RefSPInstrID=(SELECT LocInstrID FROM SP_GET_SPINSTRID(", v.instrument, v.instrumentGroup);
  PairItem(sql, first, L"C_RefSPStyleID=(SELECT LocStyleID FROM SP_GET_SPSTYLEID(", v.style, v.styleGroup);
  if (v.mediaCreationTime.IsSet()) {
    Item(sql, first, L"C_MediaCreationTm=", v.mediaCreationTime);
  } else if (v.mediaCreationTimeNull) {
    WriteListSeparator(sql, first);
    sql << L"C_MediaCreationTm=null";
  }
  Item(sql, first, L"C_Comment=", v.comment);
}

void WriteFileID(CSqlStream& sql, const CWriteValues& v) {
  if (v.fileIDInBlock)
    sql << L":FILE_ID";
  else
    WriteOptional(sql, v.fileID);
}

void MarkerFailure(const wchar_t* message) {
  ThrowEngineError(L"CWrite::Execute_intern", message, OVDB_E_STREAM_MARKERS);
}

}  // namespace

bool WriteFilesUpdate(const CWriteValues& v, CSqlStream& sql, const TCurrentUserId& currentUser) {
  CSqlStream items;
  bool first = true;
  WriteTagItems(v, items, first, true);
  Item(items, first, L"C_UserSort=", v.userSort);
  if (v.rowNewOrChanged) {
    // A new or changed row gets its field-change flags as a whole.
    WriteListSeparator(items, first);
    items << L"C_FACFlags=";
    WriteSqlParam(items, static_cast<int32_t>(v.facFlagsSet & ~v.facFlagsClear));
  } else {
    WriteFACChange(items, first, v.facFlagsSet, v.facFlagsClear);
  }
  if (v.trackNr.IsSet()) {
    WriteListSeparator(items, first);
    items << L"C_TrackNr=";
    WriteSqlParam(items, static_cast<int32_t>(v.trackNr.Get()));
  }
  if (v.metaDataSource.IsSet()) {
    Item(items, first, L"C_MetaDataSource=", v.metaDataSource);
  } else if (v.title.IsSet() || v.artist.IsSet() || v.album.IsSet() || v.comment.IsSet() || v.trackNr.IsSet() ||
             v.genre.IsSet() || v.mediaCreationTime.IsSet() || v.mediaCreationTimeNull) {
    WriteListSeparator(items, first);
    items << L"C_MetaDataSource=0";
  }
  if (v.userBySwitch) {
    WriteListSeparator(items, first);
    if (v.currentUserSwitch != 0) {
      items << L"C_RefUserID=";
      WriteSqlParam(items, currentUser ? currentUser() : int16_t(0));
    } else {
      items << L"C_RefUserID=null";
    }
  } else if (v.userName.IsSet()) {
    ProcItem(items, first, L"C_RefUserID=(SELECT result FROM SP_GET_USERID(", v.userName);
  }
  if (v.locZerezAVNull) {
    WriteListSeparator(items, first);
    items << L"C_LocZerezAV=NULL";
  } else {
    Item(items, first, L"C_LocZerezAV=", v.locZerezAV);
  }
  if (v.sourceType.IsSet()) {
    WriteListSeparator(items, first);
    if (v.sourceType.Get() != 0) {
      items << L"C_RefSourceID=(SELECT result FROM SP_GET_SOURCEID(";
      WriteSqlParam(items, v.sourceType.Get());
      items << L",";
      WriteOptional(items, v.sourceDesc);
      items << L"))";
    } else {
      items << L"C_RefSourceID=null";
    }
  }
  if (first) return false;  // nothing to write
  sql << L"UPDATE T_Files SET " << items.Text() << L" WHERE C_FileID=";
  sql.Params().Append(items.Params());
  WriteFileID(sql, v);
  return true;
}

bool CanInsertWhole(const CWriteValues& v) {
  return v.usageIncrement.IsAbsent() && v.fileFlagsSet.IsAbsent() && v.fileFlagsClear.IsAbsent() &&
         !v.userBySwitch && v.userName.IsAbsent() && v.sourceType.IsAbsent();
}

namespace {
// One column of the whole insert: its name, and its value as the update's
// item writes it.
class CInsertItems {
 public:
  CInsertItems(CSqlStream& columns, CSqlStream& values) : m_columns(columns), m_values(values) {}
  CSqlStream& Column(const wchar_t* name) {
    m_columns << L"," << name;
    m_values << L",";
    return m_values;
  }
  template <class T>
  void Value(const wchar_t* name, const COptional<T>& value) {
    if (value.IsSet()) WriteSqlParam(Column(name), value.Get());
  }
  // A column named whether its value is given or not (a null where not):
  // the values a scan gives some files and not others, so that the
  // inserts of all of them have one text.
  template <class T>
  void Always(const wchar_t* name, const COptional<T>& value) {
    WriteOptionalParam(Column(name), value);
  }
  void Tag(const wchar_t* name, const CTagCall& call, const COptional<OvString>& value, const COptional<int32_t>& id,
           bool either) {
    if (value.IsAbsent()) return;
    WriteTagValue(Column(name), call, value, id, either);
  }
  void Pair(const wchar_t* name, const wchar_t* call, const COptional<OvString>& value,
            const COptional<OvString>& group) {
    if (value.IsAbsent()) return;
    CSqlStream& sql = Column(name);
    sql << call;
    WriteSqlParam(sql, value.Get());
    sql << L",";
    WriteOptional(sql, group);
    sql << L"))";
  }

 private:
  CSqlStream& m_columns;
  CSqlStream& m_values;
};
}  // namespace

void WriteWholeInsertItems(const CWriteValues& v, CSqlStream& columns, CSqlStream& values) {
  // The items of WriteFilesUpdate that a new row can have (CanInsertWhole),
  // C_LastWriteTime and C_FACFlags being in the insert's own columns.
  CInsertItems items(columns, values);
  items.Value(L"C_CreationTime", v.creationTime);
  if (v.userRating.IsSet())
    items.Value(L"C_UserRating", v.userRating);
  else if (v.userRatingNull)
    items.Column(L"C_UserRating") << L"null";
  items.Value(L"C_Filesize", v.fileSize);
  items.Always(L"C_Title", v.title);
  items.Tag(L"C_RefGenreID", kGenreCall, v.genre, v.genreID, v.tagIDsOrNames);
  items.Tag(L"C_RefArtistID", kArtistCall, v.artist, v.artistID, v.tagIDsOrNames);
  items.Tag(L"C_RefAlbumID", kAlbumCall, v.album, v.albumID, v.tagIDsOrNames);
  items.Pair(L"C_RefSPInstrID", L"(SELECT LocInstrID FROM SP_GET_SPINSTRID(", v.instrument, v.instrumentGroup);
  items.Pair(L"C_RefSPStyleID", L"(SELECT LocStyleID FROM SP_GET_SPSTYLEID(", v.style, v.styleGroup);
  // A new row's media time is null whether it is cleared or not given.
  items.Always(L"C_MediaCreationTm", v.mediaCreationTime);
  items.Always(L"C_Comment", v.comment);
  items.Value(L"C_UserSort", v.userSort);
  COptional<int32_t> track;
  if (v.trackNr.IsSet()) track = static_cast<int32_t>(v.trackNr.Get());
  items.Always(L"C_TrackNr", track);
  if (v.metaDataSource.IsSet()) {
    items.Value(L"C_MetaDataSource", v.metaDataSource);
  } else if (v.title.IsSet() || v.artist.IsSet() || v.album.IsSet() || v.comment.IsSet() || v.trackNr.IsSet() ||
             v.genre.IsSet() || v.mediaCreationTime.IsSet() || v.mediaCreationTimeNull) {
    items.Column(L"C_MetaDataSource") << L"0";
  }
  if (v.locZerezAVNull)
    items.Column(L"C_LocZerezAV") << L"NULL";
  else
    items.Value(L"C_LocZerezAV", v.locZerezAV);
}

// Texts up to 1 024 characters are kept (a longer name is never equal to
// the kept one's first 1 024 and goes to its procedure).
const wchar_t kTagMemoryReturns[] =
    L", LAST_GENRE VARCHAR(1024) CHARACTER SET UTF8, LAST_GENRE_ID INTEGER, LAST_ARTIST VARCHAR(1024) CHARACTER SET "
    L"UTF8, LAST_ARTIST_ID INTEGER, LAST_ALBUM VARCHAR(1024) CHARACTER SET UTF8, LAST_ALBUM_ID INTEGER";

bool WriteTagMemory(const CWriteValues& v, CSqlStream& sql) {
  bool any = false;
  const auto keep = [&](const CTagCall& tag, const COptional<OvString>& name) {
    if (name.IsAbsent()) return;
    // Kept only where the record's statements gave the identifier.
    if (any) sql << L"; ";
    any = true;
    sql << tag.lastName << L" = IIF(" << tag.id << L" IS NULL, " << tag.lastName << L", LEFT(";
    WriteSqlParam(sql, name.Get(), tag.kind);
    sql << L", 1024)); " << tag.lastID << L" = COALESCE(" << tag.id << L", " << tag.lastID << L")";
  };
  keep(kGenreCall, v.genre);
  keep(kArtistCall, v.artist);
  keep(kAlbumCall, v.album);
  return any;
}

bool WriteVisualInfoStatement(const CWriteValues& v, CSqlStream& sql) {
  if (!v.visualTouched) return false;
  if (v.visualRowExists) {
    CSqlStream items;
    bool first = true;
    Item(items, first, L"C_HRes=", v.hRes);
    Item(items, first, L"C_VRes=", v.vRes);
    Item(items, first, L"C_AspectRatio=", v.aspectRatio);
    Item(items, first, L"C_JpxLastWrite=", v.jpxLastWrite);
    if (first) return false;
    sql << L"UPDATE T_VisualInfo SET " << items.Text() << L" WHERE C_RefFileID=";
    sql.Params().Append(items.Params());
    WriteFileID(sql, v);
    return true;
  }
  CSqlStream values;
  sql << L"INSERT INTO T_VisualInfo(C_RefFileID";
  WriteFileID(values, v);
  auto column = [&](const wchar_t* name, const auto& value) {
    if (value.IsAbsent()) return;
    sql << L"," << name;
    values << L",";
    WriteSqlParam(values, value.Get());
  };
  column(L"C_HRes", v.hRes);
  column(L"C_VRes", v.vRes);
  column(L"C_AspectRatio", v.aspectRatio);
  column(L"C_JpxLastWrite", v.jpxLastWrite);
  sql << L") VALUES (" << values.Text() << L");";
  sql.Params().Append(values.Params());
  return true;
}

bool WriteStreamInfoStatement(const CWriteValues& v, CSqlStream& sql) {
  if (!v.streamTouched) return false;
  int64_t position = 0;
  const int64_t limit = v.streamlen.IsSet() ? v.streamlen.Get() : std::numeric_limits<int64_t>::max();
  if (v.streamStart.IsSet()) {
    if (v.streamStart.Get() < 0) MarkerFailure(L"invalid streamstart");
    position = v.streamStart.Get();
  }
  if (v.inMarker.IsSet()) {
    if (v.inMarker.Get() < position) MarkerFailure(L"invalid in marker");
    position = v.inMarker.Get();
  }
  if (v.outMarker.IsSet()) {
    if (v.outMarker.Get() < position) MarkerFailure(L"invalid out marker");
    if (v.outMarker.Get() == 0) MarkerFailure(L"out marker is 0");
    position = v.outMarker.Get();
  }
  if (v.streamEnd.IsSet()) {
    if (v.streamEnd.Get() < position) MarkerFailure(L"invalid streamend marker");
    position = v.streamEnd.Get();
  }
  if (position > limit) MarkerFailure(L"invalid streamend marker");
  if (v.locZerezAV2.IsSet() && (v.zerezAV2ScanLen.IsAbsent() || v.zerezAV2Version.IsAbsent()))
    MarkerFailure(L"LocZerezAV2 without scanlen or version ID");

  if (v.streamRowExists) {
    CSqlStream items;
    bool first = true;
    Item(items, first, L"C_Streamlen=", v.streamlen);
    Item(items, first, L"C_Bitrate=", v.bitrate);
    Item(items, first, L"C_BitrateType=", v.bitrateType);
    Item(items, first, L"C_StreamStart=", v.streamStart);
    Item(items, first, L"C_StreamEnd=", v.streamEnd);
    if (v.tempoNull) {
      WriteListSeparator(items, first);
      items << L"C_Tempo=NULL";
    } else {
      Item(items, first, L"C_Tempo=", v.tempo);
    }
    Item(items, first, L"C_AutoLoudness=", v.loudness);
    Item(items, first, L"C_InMarker=", v.inMarker);
    Item(items, first, L"C_OutMarker=", v.outMarker);
    WriteFlagChange(items, first, L"C_StreamFlags", v.streamFlagsSet, v.streamFlagsClear, false);
    if (v.locZerezAV2.IsSet()) {
      WriteListSeparator(items, first);
      items << L"C_LocZerezAV2=";
      WriteSqlParam(items, v.locZerezAV2.Get());
      items << L",C_ZerezAV2ScanLen=";
      WriteSqlParam(items, static_cast<int32_t>(v.zerezAV2ScanLen.Get()));
      items << L",C_ZerezAV2Version=";
      WriteSqlParam(items, v.zerezAV2Version.Get());
    } else if (v.locZerezAV2Null) {
      WriteListSeparator(items, first);
      items << L"C_LocZerezAV2=NULL, C_ZerezAV2ScanLen=NULL, C_ZerezAV2Version=NULL";
    }
    if (v.globalZerezAV.IsSet()) {
      Item(items, first, L"C_GlobalZerezAV=", v.globalZerezAV);
    } else if (v.globalZerezAVNull) {
      WriteListSeparator(items, first);
      items << L"C_GlobalZerezAV=NULL";
    }
    if (first) return false;
    sql << L"UPDATE T_StreamInfo SET " << items.Text() << L" WHERE C_RefFileID=";
    sql.Params().Append(items.Params());
    WriteFileID(sql, v);
    return true;
  }
  // A new row's columns are null where the insert gives none. The
  // stream flags and the global identifier given with the first write are
  // written with it: left for a next update, which may never come, they
  // were lost (the flags of a record's first write stayed 0). The columns,
  // then their values in the same order, straight into the statement (a
  // stream of its own for the values cost more than the rest of it).
  COptional<int32_t> flags;
  if (v.streamFlagsSet.IsSet())
    flags = static_cast<int32_t>(static_cast<uint32_t>(v.streamFlagsSet.Get()) &
                                 ~(v.streamFlagsClear.IsSet() ? static_cast<uint32_t>(v.streamFlagsClear.Get()) : 0u));
  // The length and the bit rate with its type are named whether given or
  // not (a null where not), so that a scan's files of all kinds have one
  // text; the others only where given.
  const auto eachNamed = [&v](const auto& take) {
    take(L"C_Streamlen", v.streamlen);
    take(L"C_Bitrate", v.bitrate);
    take(L"C_BitrateType", v.bitrateType);
  };
  const auto eachColumn = [&v, &flags](const auto& take) {
    take(L"C_StreamStart", v.streamStart);
    take(L"C_StreamEnd", v.streamEnd);
    take(L"C_Tempo", v.tempo);
    take(L"C_AutoLoudness", v.loudness);
    take(L"C_InMarker", v.inMarker);
    take(L"C_OutMarker", v.outMarker);
    take(L"C_StreamFlags", flags);
    take(L"C_GlobalZerezAV", v.globalZerezAV);
  };
  sql << L"INSERT INTO T_StreamInfo(C_RefFileID";
  eachNamed([&sql](const wchar_t* name, const auto&) { sql << L"," << name; });
  eachColumn([&sql](const wchar_t* name, const auto& value) {
    if (value.IsSet()) sql << L"," << name;
  });
  if (v.locZerezAV2.IsSet()) sql << L",C_LocZerezAV2,C_ZerezAV2ScanLen,C_ZerezAV2Version";
  sql << L") VALUES (";
  WriteFileID(sql, v);
  eachNamed([&sql](const wchar_t*, const auto& value) {
    sql << L",";
    WriteOptionalParam(sql, value);
  });
  eachColumn([&sql](const wchar_t*, const auto& value) {
    if (value.IsAbsent()) return;
    sql << L",";
    WriteSqlParam(sql, value.Get());
  });
  if (v.locZerezAV2.IsSet()) {
    sql << L",";
    WriteSqlParam(sql, v.locZerezAV2.Get());
    sql << L",";
    WriteSqlParam(sql, static_cast<int32_t>(v.zerezAV2ScanLen.Get()));
    sql << L",";
    WriteSqlParam(sql, v.zerezAV2Version.Get());
  }
  sql << L");";
  return true;
}

bool WriteHardLinkStatement(const CWriteValues& v, CSqlStream& sql) {
  if (v.hardLinkBase.IsAbsent()) return false;
  OvPath base(v.hardLinkBase.Get());
  sql << L"EXECUTE PROCEDURE SP_LINK_HARD(";
  WriteSqlParam(sql, base.GetDir());
  sql << L",";
  WriteSqlParam(sql, base.GetFileNameAndExt());
  sql << L",";
  WriteFileID(sql, v);
  sql << L")";
  return true;
}

void WriteBulkUpdate(const CWriteValues& v, IOVDBCondition& condition, CSqlStream& sql) {
  if (v.lastWriteTime.IsSet() || v.creationTime.IsSet() || v.fileSize.IsSet() || v.title.IsSet() ||
      v.userSort.IsSet() || v.trackNr.IsSet())
    ThrowEngineError(L"CWrite::ExecuteToAllMatchingFiles", L"file individual column!", OVDB_E_INVALIDARG);
  CSqlStream items;
  bool first = true;
  WriteTagItems(v, items, first, false);
  // Field-change flags alone make no bulk update.
  if (first) ThrowEngineError(L"CWrite::ExecuteToAllMatchingFiles", L"nothing to set!", OVDB_E_INVALIDARG);
  WriteFACChange(items, first, v.facFlagsSet, v.facFlagsClear);
  sql << L"UPDATE T_Files SET " << items.Text() << L" WHERE ";
  sql.Params().Append(items.Params());
  condition.WriteCondition(nullptr, sql, nullptr);
}

}  // namespace ovdba

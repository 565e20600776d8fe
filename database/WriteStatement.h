#pragma once
// The statements of the update object: the UPDATE of a file's T_Files row,
// the UPDATE or INSERT of its T_VisualInfo and T_StreamInfo rows, the hard
// link, and the bulk UPDATE of all files a condition selects. Each builder
// writes its text with "?" placeholders and the values as the stream's
// parameters (Errors.h: CSqlStream), in text order.
//
// Flag masks are written in three forms (set and clear, set only, clear
// only), the mask to clear as its complement:
//   C_FileFlags=bin_and(bin_or(C_FileFlags,?),?)
//   C_FACFlags=bin_and( bin_or(C_FACFlags,?), ?)

#include <cstdint>
#include <functional>

#include "database/Errors.h"
#include "foundation/OvString.h"

namespace ovdba {

class IOVDBCondition;

// What the update object knows of one file (its optional values and state
// flags), as far as the statements use it.
struct CWriteValues {
  // State of the execution.
  bool visualTouched = false;
  bool visualRowExists = false;
  bool streamTouched = false;
  bool streamRowExists = false;
  bool rowNewOrChanged = false;
  DWORD facFlagsSet = 0;
  DWORD facFlagsClear = 0;
  COptional<int32_t> fileID;
  // The statements go into one EXECUTE BLOCK that inserts the file row
  // first: they name its identifier by the block's variable FILE_ID.
  bool fileIDInBlock = false;

  COptional<int64_t> lastWriteTime;
  COptional<int64_t> creationTime;
  COptional<int64_t> jpxLastWrite;
  COptional<int64_t> fileSize;
  COptional<int32_t> fileFlagsSet;
  COptional<int32_t> fileFlagsClear;
  COptional<int32_t> userSort;
  COptional<OvString> hardLinkBase;

  COptional<OvString> title, genre, artist, album, comment;
  // The identifiers of the genre, artist and album names that the write
  // object knows on its transaction: the update sets them as values instead
  // of asking the procedures again.
  COptional<int32_t> genreID, artistID, albumID;
  // The three in one form, known or not: the identifier where there is one,
  // else the procedure's for the name (a queued block's text so does not
  // depend on which names the transaction knows).
  bool tagIDsOrNames = false;
  COptional<int64_t> mediaCreationTime;
  bool mediaCreationTimeNull = false;
  COptional<uint16_t> trackNr;
  COptional<int32_t> usageIncrement;
  COptional<int16_t> userRating;
  bool userRatingNull = false;
  COptional<int32_t> metaDataSource;
  COptional<OvString> instrument, instrumentGroup, style, styleGroup;

  COptional<int32_t> hRes, vRes;
  COptional<float> aspectRatio;

  COptional<int64_t> streamlen;
  COptional<float> tempo;
  bool tempoNull = false;
  COptional<float> loudness;
  COptional<float> bitrate;
  COptional<int32_t> bitrateType;
  COptional<int64_t> inMarker, outMarker, streamStart, streamEnd;
  COptional<int32_t> streamFlagsSet, streamFlagsClear;

  // The user: by the current-user switch (non-zero: the connection's user,
  // zero: nobody), or by name.
  bool userBySwitch = false;
  int32_t currentUserSwitch = 0;
  COptional<OvString> userName;

  COptional<int64_t> locZerezAV;
  bool locZerezAVNull = false;
  COptional<int64_t> locZerezAV2;
  COptional<uint32_t> zerezAV2ScanLen;
  COptional<int64_t> zerezAV2Version;
  bool locZerezAV2Null = false;
  COptional<int64_t> globalZerezAV;
  bool globalZerezAVNull = false;

  COptional<int32_t> sourceType;
  COptional<OvString> sourceDesc;
};

// The connection's user identifier, asked only when the statement needs it.
using TCurrentUserId = std::function<int16_t()>;

// "UPDATE T_Files SET ... WHERE C_FileID=?"; false (and nothing written)
// when no item applies.
bool WriteFilesUpdate(const CWriteValues& values, CSqlStream& sql, const TCurrentUserId& currentUser);

// Whether a new file's row may get its T_Files values with its insert: one
// INSERT then leaves the row the insert and the update would leave. Not so
// for values the update adds to what the insert trigger derived (usage
// count, file flags, the source) or that replace it (the user).
bool CanInsertWhole(const CWriteValues& values);
// The columns of the update's items for a new row (", C_Title, ...") and
// their values (", ?, (SELECT RESULT FROM SP_GET_GENREID(?)), ..." with
// the parameters), for the insert of a row that CanInsertWhole allows.
void WriteWholeInsertItems(const CWriteValues& values, CSqlStream& columns, CSqlStream& items);

// A queued block keeps the last genre, artist and album name its records
// wrote and their identifiers (the block's columns kTagMemoryReturns): a
// record of the same name takes the identifier without the procedure's
// lookup. WriteTagMemory writes a record's part that keeps its names, after
// its statements (inside its error handler's block, so that a record that
// fails keeps nothing); false when the record names no tag.
extern const wchar_t kTagMemoryReturns[];
bool WriteTagMemory(const CWriteValues& values, CSqlStream& sql);

// The T_VisualInfo UPDATE (row exists) or INSERT; false when the visual
// information was not touched.
bool WriteVisualInfoStatement(const CWriteValues& values, CSqlStream& sql);

// Checks the stream markers (0 <= start <= in <= out <= end <= length, out
// not 0; absent values skipped) and the second audio identifier, raising
// CIBPPExtensionException 0x80000028 (context "CWrite::Execute_intern");
// then the T_StreamInfo UPDATE or INSERT. False when the stream
// information was not touched.
bool WriteStreamInfoStatement(const CWriteValues& values, CSqlStream& sql);

// "EXECUTE PROCEDURE SP_LINK_HARD(?,?,?)" with the base's directory, its
// file name and the file identifier; false without a hard-link base.
bool WriteHardLinkStatement(const CWriteValues& values, CSqlStream& sql);

// The bulk update over the condition (written without column set). Raises
// "file individual column!" when a value only one file can have is given
// and "nothing to set!" when no item applies (both 0x8000000B, context
// "CWrite::ExecuteToAllMatchingFiles").
void WriteBulkUpdate(const CWriteValues& values, IOVDBCondition& condition, CSqlStream& sql);

}  // namespace ovdba

#pragma once
// CTagValues: the tag and stream values that the tag readers and writers of
// this folder exchange with a media record, as plain values with their
// present flags. The record adapters (TagRecord.h) copy them to and from
// CFileInfo; the readers and writers themselves know nothing of the record.

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"

// The ID3v2 text frames an extended record keeps as extra fields, by frame
// id: credits, grouping, key and station. The genre ("TCON") and the tempo
// ("TBPM") are fields of the record and are written from those.
inline constexpr const char* kId3ExtraTextFrames[] = {"TIT1", "TIT3", "TOAL", "TSST", "TPOS", "TSRC", "TPE2",
                                                      "TPE3", "TPE4", "TOPE", "TEXT", "TRSN", "TKEY", "TCOM"};
// Of those, the frame the tag server keeps as numbers ("1/2").
inline constexpr const char kId3PartOfSetFrame[] = "TPOS";

struct CTagValues {
  // Content part.
  bool hasTitle = false, hasArtist = false, hasAlbum = false, hasComment = false, hasGenre = false;
  std::wstring title, artist, album, comment, genre;
  bool hasTrack = false;
  SHORT track = -1;
  bool hasYear = false;   // a date is present
  bool yearOnly = false;  // ... but only its year is known
  WORD year = 0;
  // The standard genre number the genre text was set from (0xFFFF: none).
  WORD genreNumber = 0xFFFF;
  bool hasRating = false;
  BYTE ratingRaw = 0;  // 0-255

  // Stream part.
  bool hasTempo = false;
  float tempo = 0.0f;
  bool hasLength = false;
  LONGLONG length = 0;  // 100-ns units
  // Bits per second (the average of a variable-rate stream) and whether
  // the rate varies (1) or not (0).
  bool hasBitrate = false;
  float bitrate = 0.0f;
  int bitrateType = 0;
  bool endless = false;
  bool hasStart = false, hasEnd = false;
  LONGLONG start = 0, end = 0;  // 100-ns units
  LONGLONG extraDuration = 0;   // 100-ns units

  // Picture holder of an extended record: the bytes, their format (4 JPEG,
  // 6 PNG, anything else: not written) and whether they were changed.
  std::vector<BYTE> picture;
  int pictureFormat = 0;
  bool pictureChanged = false;
  std::string pictureMime;
  // Asked of a reader: the tag's cover into `picture` and `pictureMime`
  // (the ID3v2 reader fills them only when asked).
  bool wantPicture = false;

  // The further ID3v2 text frames an extended record keeps as extra fields
  // (frame id, text), in the order of kId3ExtraTextFrames; read together
  // with the picture. Written: an empty text removes the frame, a frame the
  // record does not name stays as the file has it.
  std::vector<std::pair<std::string, std::wstring>> extraFrames;

  // Kind flags of the record (0x20 region record, 0x40 file has regions).
  BYTE kindFlags = 0;

  bool HasCompleteDate() const { return hasYear && !yearOnly; }
  void SetTitle(const std::wstring& t) { title = t, hasTitle = true; }
  void SetArtist(const std::wstring& t) { artist = t, hasArtist = true; }
  void SetAlbum(const std::wstring& t) { album = t, hasAlbum = true; }
  void SetComment(const std::wstring& t) { comment = t, hasComment = true; }
  void SetGenre(const std::wstring& t) { genre = t, hasGenre = true; }
  void SetYear(WORD y) { year = y, hasYear = true; }
  void SetTrack(SHORT t) {
    track = t;
    hasTrack = t != -1;
  }
  // Clears the content fields (ID3v1 reading starts so).
  void ClearContent() {
    hasTitle = hasArtist = hasAlbum = hasComment = hasGenre = false;
    title.clear(), artist.clear(), album.clear(), comment.clear(), genre.clear();
    hasYear = yearOnly = false;
    year = 0;
    hasTrack = false;
    track = -1;
    genreNumber = 0xFFFF;
  }
};

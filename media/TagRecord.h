#pragma once
// The record forms of the tag readers and writers: what the rest of the
// program calls with a CFileInfo. They copy the record's values into
// CTagValues (TagValuesFromRecord), run the readers and writers of this
// folder and bring read values back into the record's parts.

#include "media/AacMetaData.h"
#include "media/TagValues.h"

class CFileInfo;
class CContentInfo;
class COvID3v2Core;

// The record's content, stream and picture values (a changed picture only
// for a CFileInfoEx), its kind flags.
CTagValues TagValuesFromRecord(const CFileInfo& record);

// MP4/AAC (type code 34 only): items written in place or through a new file.
bool WriteAacTags(CFileInfo* record);
// Reads the items into the record's parts; false when the file cannot be
// read. `delivered` tells whether any item was found.
bool ReadAacTags(CFileInfo* record, bool* delivered = nullptr);
// Ogg Vorbis (type code 24).
bool WriteOggTags(CFileInfo* record);
bool ReadOggTags(CFileInfo* record);
// What a comment reader (Ogg, FLAC) found into the record: the content
// fields present replace the record's, the others stay; the play length
// when known.
void ApplyReadValues(CFileInfo& record, const CTagValues& values);
// The MP3 trailer of the record's file.
bool WriteTrailer(CFileInfo* record, LPCWSTR sourceWav);
bool ReadTrailer(CFileInfo* record);
// An MP3 file's tags and play length with one open of the file: the
// trailer and ID3v1 (as ReadTrailer), the ID3v2 frames over them, the
// length from the trailer, else from the audio's own headers (Mp3Read.h).
// `core`: the tag server's client (the process-wide one when null).
bool ReadMp3Tags(CFileInfo* record, COvID3v2Core* core = nullptr);
// Fills the content part from a 128-byte ID3v1 block (cleared first).
bool ReadId3v1(CContentInfo* content, const BYTE* block);

// The storage that fills a record's content part while an MP4 file's items
// are read: texts, year, track and genre into the content part, the tempo
// into the stream part of a CFileInfo, the rating from the value's low
// byte, a cover into the picture holder of a CFileInfoEx. Every operation
// sets the changed flag.
class CJorvoMetaDataStorage : public CTagValuesStorage {
 public:
  explicit CJorvoMetaDataStorage(CContentInfo* content);
  ~CJorvoMetaDataStorage() override;
  // Copies what was delivered into the record's parts.
  void Apply();

 private:
  CContentInfo* m_pContent;
  CTagValues m_Values;
};

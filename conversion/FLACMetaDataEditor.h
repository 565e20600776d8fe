#pragma once
// CFLACMetaDataEditor writes a record's tags into the Vorbis comment block
// of a FLAC file through libFLAC++'s metadata chain.
//
// The editor owns ALBUM, TITLE, ARTIST, GENRE, DATE (the year), DESCRIPTION
// and TRACKNUMBER (names compared without regard to case). A field the
// record has replaces the value of every entry of that name (one entry is
// appended when there is none); a field the record lacks removes every
// entry of that name. A changed JPEG or PNG picture of the values
// replaces the front-cover picture blocks (one is added when there is
// none); pictures of other formats are not written. Every other comment, the vendor string and every other metadata
// block (other pictures, seek tables, cue sheets, application blocks) are
// kept as they are.
//
// When the last padding block absorbs the size change, libFLAC rewrites
// only the metadata blocks in place (same total length, the audio frames
// are not touched). Otherwise the whole file is written to a new, unique
// file in the same folder, flushed, and moved over the original; a failure
// on the way leaves the original as it was.

#include <string>
#include <vector>

#include "media/OggMetaDataEditor.h"  // IMetaDataEditor
#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CEasyPicViewer;

class CFLACMetaDataEditor : public IMetaDataEditor {
 public:
  CFLACMetaDataEditor() = default;
  ~CFLACMetaDataEditor() override = default;

  // True when the chain was written. False (the file unchanged) when the
  // file cannot be opened (the last error as CreateFileW set it), is not a
  // FLAC file or its metadata cannot be read (ERROR_BAD_FORMAT), or the
  // write fails (ERROR_WRITE_FAULT unless the file layer set another).
  bool Write(LPCWSTR path, const CTagValues& values) override;
  // The record form: the record's path and tags.
  bool WriteTags(const CFileInfo* record);

  // Whether the last successful Write rewrote the file through a new file
  // (false: the metadata was rewritten in place within the old length).
  bool WasRewritten() const { return m_bRewritten; }

  // The comment list written for the values, given the file's comments
  // ("NAME=value", UTF-8), in the order the editor produces it.
  static std::vector<std::string> BuildComments(const CTagValues& values, const std::vector<std::string>& existing);
  // Reads the comments of the file's Vorbis comment block ("NAME=value",
  // UTF-8). False when the file cannot be read as FLAC; true with an empty
  // list and *hasBlock false when it has no comment block. `playLength`
  // gets the length in 100-ns units from STREAMINFO (total samples over
  // the sample rate), -1 when the file does not tell it.
  static bool ReadComments(LPCWSTR path, std::vector<std::string>& comments, bool* hasBlock = nullptr,
                           LONGLONG* playLength = nullptr);

 private:
  bool m_bRewritten = false;
};

// The owned fields of the file's comments into the values (the first entry
// of each name; DATE gives its leading year, TRACKNUMBER its leading
// number) and the play length from STREAMINFO. False when the file cannot
// be read as FLAC.
bool ReadFlacTags(LPCWSTR path, CTagValues& values);
// The same into a record's content part and stream length (one open of
// the file); the content fields the file lacks are left as they were.
bool ReadFlacTags(CFileInfo* record);

// The file's front cover (picture type 3), else its first picture block,
// into the holder; false when the file has none or cannot be read.
bool ReadFlacCover(LPCWSTR path, CEasyPicViewer& cover);

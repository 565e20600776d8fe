#pragma once
// COggMetaDataEditor writes a record's tags into an Ogg Vorbis file. The
// comment header is the second of the three Vorbis header packets, and Ogg
// pages carry checksums and granule positions, so the header cannot be
// patched in place: the editor reads the file, builds a new comment packet,
// re-paginates the Vorbis stream into a new file in the same folder (libogg
// does the framing, checksums and segmentation, libvorbis the header
// parsing) and then puts the new file in the place of the old one. Pages of
// other logical streams and everything behind the end of the Vorbis stream
// (a further chained link) are passed through unchanged.
//
// The editor owns TITLE, ARTIST, ALBUM, TRACKNUMBER, DATE, DESCRIPTION and
// GENRE: those are written from the record (a field the record lacks is
// dropped); every other comment (REPLAYGAIN_*, METADATA_BLOCK_PICTURE,
// COMPOSER, …) and the vendor string are kept as they were.
//
// Threads: no lock and no shared state; each call keeps its state on its
// own, so different files may be edited on different threads. An editor
// object's last error belongs to the thread that uses the object.

#include <cstddef>
#include <string>
#include <vector>

#include "media/TagValues.h"
#include "platform/win32/base/Types.h"

struct vorbis_comment;

class IMetaDataEditor {
 public:
  virtual bool Write(LPCWSTR path, const CTagValues& values) = 0;
  virtual bool IsSupported(LPCWSTR) { return false; }
  virtual ~IMetaDataEditor() = default;
};

// The owned fields of the file's comments into the values (TITLE, ARTIST,
// ALBUM, TRACKNUMBER, DATE (its year), DESCRIPTION, GENRE) and the play
// length (ReadComments).
bool ReadOggTags(LPCWSTR path, CTagValues& values);

class COggMetaDataEditor : public IMetaDataEditor {
 public:
  COggMetaDataEditor() = default;
  ~COggMetaDataEditor() override = default;

  // True when the new file replaced the old one; on failure the file is
  // left as it was and no output file remains.
  bool Write(LPCWSTR path, const CTagValues& values) override;
  // The message of the last failure (one of libvorbis-tools' familiar
  // texts, e.g. "Input is not an Ogg bitstream."); empty after success.
  const std::string& GetLastError() const { return m_strLastError; }

  // Adds a comment "name=text" (UTF-8) to a libvorbis comment structure;
  // the Ogg Vorbis encoder uses it for the tags of new files.
  static void AddTag(vorbis_comment* comment, const char* name, LPCWSTR text);
  // The rewrite itself over plain fread/fwrite-style callbacks (buffer,
  // size, count, context): reads the whole input, writes the new stream.
  typedef size_t (*ReadFunction)(void* buffer, size_t size, size_t count, void* context);
  typedef size_t (*WriteFunction)(const void* buffer, size_t size, size_t count, void* context);
  static bool Rewrite(ReadFunction read, void* input, WriteFunction write, void* output, const CTagValues& values,
                      std::string* error);
  // Reads the comment header of the file's first Vorbis stream: the
  // comments ("NAME=value", UTF-8) and the vendor string; false (with the
  // message in `error`) when the headers cannot be read. `playLength`
  // gets the stream's length in 100-ns units (the granule position of its
  // last page over the sample rate; nothing is decoded), -1 when unknown.
  static bool ReadComments(LPCWSTR path, std::vector<std::string>& comments, std::string* vendor = nullptr,
                           std::string* error = nullptr, LONGLONG* playLength = nullptr);
  // The comment list the editor writes for the values, given the comments
  // of the file ("NAME=value", UTF-8).
  static std::vector<std::string> BuildComments(const CTagValues& values, const std::vector<std::string>& existing);

 private:
  std::string m_strLastError;
};

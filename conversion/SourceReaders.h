#pragma once
// The media-file readers by file type code (the codes of the file-system
// manager's file types: 3 WAV, 4 MP3, 7 own container, 24 Ogg Vorbis,
// 26 Windows Media, 34 AAC/MP4, 38 FLAC, ...). The readers of this library
// (WAV, MP3, AAC, FLAC, Ogg Vorbis, Windows Media, own container, the own
// video's and QuickTime's sound) are there
// from the start; readers kept elsewhere join with RegisterReader. The file-system manager and the
// common source reader create readers only through CreateReader.
//
// Locks: none; each type's factory is an atomic entry, so a reader
// registered while another thread creates one is either seen or not.

#include "platform/win32/base/Types.h"

class CFMFile;
namespace OvOSAL {
class OvString;
}

namespace conversion {

enum EReaderFileType {
  eReaderCdTrack = 2,
  eReaderWav = 3,
  eReaderMp3 = 4,
  eReaderOvs = 7,
  eReaderOvv = 16,
  eReaderOgg = 24,
  eReaderWma = 26,
  eReaderPicture = 27,
  eReaderAac = 34,
  eReaderMov = 37,
  eReaderFlac = 38,
};

using ReaderFactory = CFMFile* (*)(const OvOSAL::OvString& path);

// Installs (or with null removes) the factory of a file type; a type's
// factory replaces the one before.
void RegisterReader(int fileType, ReaderFactory factory);
// A new, unopened reader of the file type for the path (the caller deletes
// it); null when no reader serves the type.
CFMFile* CreateReader(int fileType, const OvOSAL::OvString& path);
// The type code the common source reader picks by a path's extension
// (compared without regard to case): the file-type table's code, 1 for an
// extension the table does not have.
int ReaderFileTypeOfPath(LPCWSTR path);

}  // namespace conversion

#pragma once
// The cover picture a converted file takes over from its source: read from
// the source's own tag (ID3v2 pictures of MP3 files, the MP4 "covr" item,
// FLAC picture blocks) and written with the new file's tags.

class CFileInfo;
class CEasyPicViewer;

namespace conversion {

// The source's front cover, else its first picture; false when the source
// has none (or its format keeps none that is read here).
bool ReadSourceCover(const CFileInfo& source, CEasyPicViewer& cover);
// Whether the tag writer of the file type stores a cover (MP3, MP4, FLAC).
bool FileTypeTakesCover(int fileType);

}  // namespace conversion

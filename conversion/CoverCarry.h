#pragma once
// What a converted file takes over from its source's own tags: the cover
// picture (ID3v2 pictures of MP3 files, the MP4 "covr" item, FLAC picture
// blocks), and the texts of a source whose record was not read from its
// tags (a record of the plain file layer).

class CFileInfo;
class CEasyPicViewer;

namespace conversion {

// The source's front cover, else its first picture; false when the source
// has none (or its format keeps none that is read here).
bool ReadSourceCover(const CFileInfo& source, CEasyPicViewer& cover);
// Reads the file's tags into a record that holds no title, artist or
// album (the media model's readers of MP3, MP4, Ogg Vorbis, and the
// registered editors of FLAC and Windows Media); false when nothing was
// read or the record had tags already.
bool ReadSourceTags(CFileInfo& record);
// Whether the tag writer of the file type stores a cover (MP3, MP4, FLAC).
bool FileTypeTakesCover(int fileType);

}  // namespace conversion

#pragma once
// What a converted file takes over from its source's own tags: the cover
// picture (ID3v2 pictures of MP3 files, the MP4 "covr" item, FLAC picture
// blocks, Ogg Vorbis "METADATA_BLOCK_PICTURE" comments, the Windows Media
// "WM/Picture" attribute), and the texts of a source whose record was not
// read from its tags (a record of the plain file layer).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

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
// The track total of the source's own tags: the "/12" of an ID3v2 TRCK
// "3/12" or of a Vorbis comment TRACKNUMBER "3/12", else a TRACKTOTAL or
// TOTALTRACKS comment (FLAC, Ogg Vorbis); 0 when it holds none.
int ReadSourceTrackTotal(const CFileInfo& source);
// Gives the TRCK frame of the MP3 file's ID3v2 tag the total behind the
// track number ("3/12"); false when the file has no TRCK frame (its tags
// were not written) or the tag could not be written.
bool WriteMp3TrackTotal(const wchar_t* path, int track, int total);
// Whether the tag writer of the file type stores a cover (MP3, MP4, FLAC).
// Ogg Vorbis files get theirs from the encoder (OggCoverComment).
bool FileTypeTakesCover(int fileType);

// Width, height and bits per pixel of a PNG (IHDR) or baseline or
// progressive JPEG (SOF) picture; zeros when the bytes do not tell.
void PictureDimensions(const std::vector<BYTE>& data, uint32_t& width, uint32_t& height, uint32_t& depth);
// The FLAC picture block of a JPEG or PNG cover (type, MIME type,
// description, dimensions, data), as picture blocks and Vorbis comments
// carry it; empty for other formats.
std::vector<BYTE> PictureBlock(const CEasyPicViewer& cover);
// The cover of a picture block; false when the block is damaged.
bool CoverFromPictureBlock(const BYTE* block, size_t size, CEasyPicViewer& cover);
// The value of an Ogg Vorbis "METADATA_BLOCK_PICTURE" comment for the
// cover (the Base64 text of its picture block); empty when it has none.
std::string OggCoverComment(const CEasyPicViewer& cover);
// Puts a JPEG or PNG cover into a Windows Media file as its "WM/Picture"
// attribute (a larger picture than the header's extended content
// description holds goes into its metadata library); false when it was not
// written.
bool WriteWmaCover(const wchar_t* path, const CEasyPicViewer& cover);

}  // namespace conversion

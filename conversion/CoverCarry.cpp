/*
 * Carries a source file's cover picture, track total and texts into the tags of its converted
 * copy. Reading dispatches on the file type, and each cover reader written out here fills a
 * CEasyPicViewer, the common form between the formats. PictureBlock and WriteWmaCover turn that
 * form back into bytes, and CoverFromPictureBlock and CoverFromWmaPicture parse the same two
 * layouts, so each pair must change together. The ID3v2 functions share the one core that
 * CWriteContentInfo hands out, and release every tag, frame and typed interface they obtain.
 */
#include "conversion/CoverCarry.h"

#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "conversion/FLACMetaDataEditor.h"
#include "conversion/detail/AsfHeader.h"
#include "conversion/detail/AvFileIo.h"
#include "foundation/Base64Coder.h"
#include "id3server/OvID3v2Interfaces.h"
#include "media/EasyPicViewer.h"
#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/OggMetaDataEditor.h"
#include "media/WriteContentInfo.h"
#include "media/detail/TagFileIo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/base/Text.h"

namespace {

// The front cover (type 3) of an ID3v2 tag, else its first picture.
bool ReadId3Cover(const wchar_t* path, CEasyPicViewer& cover) {
  // Once OpenTag has given a tag, every way out has to pass the Release at the end, so the loop
  // below leaves by break and not by return.
  COvID3v2Core& core = CWriteContentInfo::GetId3Core();
  IOvID3Tag* tag = nullptr;
  if (!core.IsAvailable() || !core.OpenTag(path, &tag, false) || tag == nullptr) return false;
  const DWORD id = OvID3FrameId("APIC");
  bool found = false;
  IOvID3Frame* frame = nullptr;
  HRESULT hr = tag->GetFirstFrame(id, &frame);
  while (hr == S_OK && frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Picture, &typed)) && typed != nullptr) {
      auto* picture = static_cast<IOvID3Frame_Picture*>(typed);
      DWORD size = 0;
      const BYTE* data = picture->GetPictureData(&size);
      const bool front = picture->GetPictureType() == 3;
      // The first usable picture is kept as a fallback, and after it only a front cover may
      // replace it. With pictures of types 4, 0 and 3 the cover is first the 4, the 0 is passed
      // over, and the 3 replaces it and ends the loop.
      if (data != nullptr && size > 0 && (!found || front)) {
        const char* mime = picture->GetMimeType();
        const std::string m = mime != nullptr ? mime : "";
        // Widens byte by byte without a code page, which is enough for ASCII text such as
        // "image/jpeg".
        const std::wstring wideMime(m.begin(), m.end());
        const wchar_t* description = picture->GetDescription();
        // Filled apart from the caller's cover, so a picture that SetFromTagData refuses does not
        // overwrite one found earlier.
        CEasyPicViewer candidate;
        if (candidate.SetFromTagData(picture->GetPictureType(), description != nullptr ? description : L"",
                                     wideMime.c_str(), data, size)) {
          cover = candidate;
          found = true;
        }
      }
      picture->Release();
      if (found && front) {
        // The break skips the Release at the bottom of the loop, so the frame is released here.
        frame->Release();
        break;
      }
    }
    frame->Release();
    // Cleared so that a GetNextFrame that sets nothing ends the loop instead of leaving the
    // released pointer in use.
    frame = nullptr;
    hr = tag->GetNextFrame(id, &frame);
  }
  tag->Release();
  return found;
}

// Reads a big-endian number: 00 00 01 02 gives 258. The casts come before the shifts because a
// BYTE promotes to signed int, where a high byte shifted by 24 would not fit.
uint32_t Be32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The front cover of the Ogg Vorbis file's picture comments, else the first.
bool ReadOggCover(const wchar_t* path, CEasyPicViewer& cover) {
  std::vector<std::string> comments;
  if (!COggMetaDataEditor::ReadComments(path, comments)) return false;
  static const char kName[] = "METADATA_BLOCK_PICTURE=";
  // sizeof counts the closing zero too, so 24 - 1 leaves the 23 characters up to and including the
  // equals sign.
  const size_t nameLength = sizeof kName - 1;
  bool found = false;
  for (const std::string& comment : comments) {
    // The <= also drops a comment with an empty value. The name is compared without regard to
    // case, as Vorbis comment names require.
    if (comment.size() <= nameLength || strncasecmp(comment.c_str(), kName, nameLength) != 0) continue;
    const char* text = comment.c_str() + nameLength;
    CBase64Coder coder;
    // This size only sets the buffer's capacity. The parser below gets the count that Decode
    // returns, so bytes of the buffer that were not filled are not taken for picture data.
    const int size = coder.GetDecodedSize(text);
    if (size <= 0) continue;
    std::vector<BYTE> block(static_cast<size_t>(size));
    const int decoded = coder.Decode(text, block.data(), size);
    CEasyPicViewer candidate;
    if (decoded <= 0 || !conversion::CoverFromPictureBlock(block.data(), static_cast<size_t>(decoded), candidate))
      continue;
    const bool front = candidate.GetPictureType() == 3;
    if (!found || front) {
      cover = candidate;
      found = true;
    }
    if (front) break;
  }
  return found;
}

// Lets unique_ptr close the demuxer's context on every return path of ReadWmaStreamCover.
struct InputCloser {
  void operator()(AVFormatContext* context) const { conversion_detail::CloseInput(context); }
};

bool ReadWmaStreamCover(const wchar_t* path, CEasyPicViewer& cover) {
  conversion_detail::CAvFile file;
  if (!file.Open(path, media_detail::CTagFile::eRead)) return false;
  // Declared after the file and therefore destroyed before it: the context is closed while the
  // file it was opened on still exists.
  std::unique_ptr<AVFormatContext, InputCloser> context(conversion_detail::OpenInput(file));
  if (!context || context->iformat == nullptr || std::strcmp(context->iformat->name, "asf") != 0) return false;
  bool found = false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0 || stream->attached_pic.size <= 0) continue;
    const AVCodecID codec = stream->codecpar->codec_id;
    // The MIME type comes from the stream's codec. Streams other than JPEG and PNG are skipped, so
    // they cannot become the fallback picture either.
    const wchar_t* mime = codec == AV_CODEC_ID_MJPEG ? L"image/jpeg" : codec == AV_CODEC_ID_PNG ? L"image/png" : nullptr;
    if (mime == nullptr) continue;
    // The demuxer names the picture type in the stream's comment.
    const AVDictionaryEntry* kind = conversion_detail::Av().av_dict_get(stream->metadata, "comment", nullptr, 0);
    const bool front = kind != nullptr && std::strcmp(kind->value, "Cover (front)") == 0;
    const AVDictionaryEntry* title = conversion_detail::Av().av_dict_get(stream->metadata, "title", nullptr, 0);
    const std::wstring description = title != nullptr ? sonvera::win32::Utf8ToWide(title->value) : std::wstring();
    CEasyPicViewer candidate;
    // Only the front cover keeps its picture type; any other kind is stored as 0, "other" in the
    // ID3v2 numbering.
    if (!candidate.SetFromTagData(front ? 3 : 0, description.c_str(), mime, stream->attached_pic.data,
                                  static_cast<DWORD>(stream->attached_pic.size)))
      continue;
    if (!found || front) {
      cover = candidate;
      found = true;
    }
    if (front) break;
  }
  return found;
}


// A "WM/Picture" value: picture type, data length, MIME type and
// description (UTF-16, each ended by a zero), the data.
bool CoverFromWmaPicture(const std::vector<BYTE>& value, CEasyPicViewer& cover) {
  // The fixed part is one byte of type and four of length.
  if (value.size() < 5) return false;
  // Low byte first, unlike the picture block: 02 01 00 00 gives 258.
  const size_t length = size_t(value[1]) | size_t(value[2]) << 8 | size_t(value[3]) << 16 | size_t(value[4]) << 24;
  size_t at = 5;
  auto takeText = [&](std::wstring& text) {
    // Needs both bytes of a unit inside the value, so text without its closing zero ends in false.
    // On success the position lies just behind the zero and at most at the end of the value.
    for (; at + 1 < value.size(); at += 2) {
      const wchar_t c = wchar_t(value[at] | value[at + 1] << 8);
      if (c == 0) {
        at += 2;
        return true;
      }
      text += c;
    }
    return false;
  };
  std::wstring mime, description;
  // The subtraction cannot wrap, because takeText never moves past the end. For "image/png" and an
  // empty description the position goes from 5 to 25 (ten units of two bytes) and then to 27,
  // where the picture begins.
  if (!takeText(mime) || !takeText(description) || length == 0 || length > value.size() - at) return false;
  return cover.SetFromTagData(value[0], description.c_str(), mime.c_str(), value.data() + at, DWORD(length));
}

// A picture that FFmpeg's ASF demuxer does not give: one too large for the
// extended content description, which lies in the metadata library.
bool ReadWmaHeaderCover(const wchar_t* path, CEasyPicViewer& cover) {
  media_detail::CTagFile file;
  if (!file.Open(path, media_detail::CTagFile::eRead)) return false;
  std::vector<BYTE> header, value;
  ULONGLONG tail = 0;
  if (conversion_detail::ReadAsfHeader(file, 64u << 20, header, tail) != 0) return false;
  return conversion_detail::FindAsfByteArrayAttribute(header, "WM/Picture", value) &&
         CoverFromWmaPicture(value, cover);
}

// The "WM/Picture" attribute of a Windows Media file, which FFmpeg's ASF
// demuxer gives as an attached picture stream: the front cover, else the
// first; without such a stream the header's own attribute.
bool ReadWmaCover(const wchar_t* path, CEasyPicViewer& cover) {
  // The streams come first because they can tell a front cover from other pictures; the header
  // search takes the one attribute it is given.
  if (!ReadWmaStreamCover(path, cover)) return ReadWmaHeaderCover(path, cover);
  return true;
}
}  // namespace

namespace conversion {

// Reads only the headers and decodes no pixels. All three results are set to zero first, so
// callers may pass uninitialised variables and an unknown format simply leaves zeros.
void PictureDimensions(const std::vector<BYTE>& data, uint32_t& width, uint32_t& height, uint32_t& depth) {
  width = height = depth = 0;
  auto be32 = [&](size_t at) { return Be32(&data[at]); };
  // 26 bytes reach through the last field read here, the colour type at offset 25. Width, height
  // and bit depth of the IHDR chunk stand at 16, 20 and 24.
  if (data.size() >= 26 && data[0] == 0x89 && data[1] == 'P' && data[12] == 'I' && data[13] == 'H') {
    width = be32(16);
    height = be32(20);
    const uint32_t bits = data[24], colour = data[25];
    // Samples per pixel by PNG colour type: 2 is RGB, 4 grey with alpha, 6 RGB with alpha; grey
    // and palette pictures have one. An 8-bit picture of type 6 gives 8 * 4 = 32 bits.
    const uint32_t samples = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
    depth = bits * samples;
    return;
  }
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return;
  size_t at = 2;
  // Each round starts on a segment's 0xFF byte. The bound covers offset 9, the furthest byte a
  // frame header is read at.
  while (at + 9 < data.size()) {
    if (data[at] != 0xFF) return;
    const BYTE marker = data[at + 1];
    // A marker may be preceded by any number of 0xFF fill bytes; step over one and look again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The length counts its own two bytes, so a value below 2 is malformed and ends the search.
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2) return;
    // C0 to CF are the frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditions), whose contents would be misread as dimensions.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      height = uint32_t(data[at + 5]) << 8 | data[at + 6];
      width = uint32_t(data[at + 7]) << 8 | data[at + 8];
      // Bits per sample times components: 8 * 3 = 24 for a usual colour picture.
      depth = uint32_t(data[at + 4]) * data[at + 9];
      return;
    }
    // The 2 is for the marker itself. From offset 2, a segment of length 16 leads to the next
    // marker at 20.
    at += 2 + length;
  }
}

std::vector<BYTE> PictureBlock(const CEasyPicViewer& cover) {
  DWORD size = 0, format = 0;
  const BYTE* data = cover.GetData(&size, &format);
  const char* mime = format == CEasyPicViewer::ePng ? "image/png" : format == CEasyPicViewer::eJpeg ? "image/jpeg" : nullptr;
  // The limit is the largest length that the 24-bit size field of a FLAC metadata block can
  // express.
  if (data == nullptr || size == 0 || mime == nullptr || size > 0xFFFFFF) return {};
  const std::vector<BYTE> bytes(data, data + size);
  uint32_t width, height, depth;
  PictureDimensions(bytes, width, height, depth);
  const std::string description = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(cover.GetDescription()));
  std::vector<BYTE> block;
  auto put32 = [&block](uint32_t v) {
    // High byte first, the order Be32 reads back.
    for (int shift = 24; shift >= 0; shift -= 8) block.push_back(static_cast<BYTE>(v >> shift));
  };
  put32(cover.GetPictureType());
  put32(static_cast<uint32_t>(std::strlen(mime)));
  block.insert(block.end(), mime, mime + std::strlen(mime));
  put32(static_cast<uint32_t>(description.size()));
  block.insert(block.end(), description.begin(), description.end());
  put32(width);
  put32(height);
  put32(depth);
  put32(0);  // not an indexed picture
  put32(size);
  block.insert(block.end(), bytes.begin(), bytes.end());
  return block;
}

bool CoverFromPictureBlock(const BYTE* block, size_t size, CEasyPicViewer& cover) {
  // Every length is checked against what is left of the block.
  size_t at = 0;
  // The position never exceeds size, since each advance is checked beforehand; that keeps size -
  // at from wrapping around.
  auto take32 = [&](uint32_t& v) {
    if (size - at < 4) return false;
    v = Be32(block + at);
    at += 4;
    return true;
  };
  uint32_t type = 0, mimeLength = 0, descriptionLength = 0, skip = 0, dataLength = 0;
  if (block == nullptr || !take32(type) || !take32(mimeLength) || mimeLength > size - at) return false;
  const std::string mime(reinterpret_cast<const char*>(block + at), mimeLength);
  at += mimeLength;
  if (!take32(descriptionLength) || descriptionLength > size - at) return false;
  const std::string description(reinterpret_cast<const char*>(block + at), descriptionLength);
  at += descriptionLength;
  // Passes over width, height, depth and the palette size, which CEasyPicViewer is not given.
  for (int i = 0; i < 4; ++i)
    if (!take32(skip)) return false;
  // The type is narrowed to a BYTE below; without the bound 259 would turn into 3, a front cover.
  if (!take32(dataLength) || dataLength == 0 || dataLength > size - at || type > 255) return false;
  return cover.SetFromTagData(static_cast<BYTE>(type), sonvera::win32::Utf8ToWide(description).c_str(),
                              sonvera::win32::Utf8ToWide(mime).c_str(), block + at, dataLength);
}

bool WriteWmaCover(const wchar_t* path, const CEasyPicViewer& cover) {
  DWORD size = 0, format = 0;
  const BYTE* data = cover.GetData(&size, &format);
  const wchar_t* mime = format == CEasyPicViewer::ePng ? L"image/png" : format == CEasyPicViewer::eJpeg ? L"image/jpeg" : nullptr;
  if (path == nullptr || data == nullptr || size == 0 || mime == nullptr) return false;
  // Picture type, data length, MIME type and description (UTF-16, ended by
  // a zero), the data.
  std::vector<BYTE> value;
  value.push_back(cover.GetPictureType());
  // Low byte first, as CoverFromWmaPicture reads it.
  for (int i = 0; i < 4; ++i) value.push_back(static_cast<BYTE>(size >> (8 * i)));
  auto putText = [&value](const wchar_t* text) {
    for (const wchar_t* p = text; *p != 0; ++p) {
      value.push_back(static_cast<BYTE>(*p & 0xFF));
      value.push_back(static_cast<BYTE>((*p >> 8) & 0xFF));
    }
    value.push_back(0);
    value.push_back(0);
  };
  putText(mime);
  putText(static_cast<const wchar_t*>(cover.GetDescription()));
  value.insert(value.end(), data, data + size);
  return conversion_detail::AddAsfByteArrayAttribute(path, L"WM/Picture", value) == 0;
}

std::string OggCoverComment(const CEasyPicViewer& cover) {
  const std::vector<BYTE> block = PictureBlock(cover);
  if (block.empty()) return std::string();
  CBase64Coder coder;
  // The comment's value has to be one unbroken run of Base64 text.
  coder.SetLineBreaks(false);
  std::string text(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(block.size()))), '\0');
  const int written = coder.Encode(block.data(), text.data(), static_cast<int>(block.size()));
  // Keeps one character less than the count Encode returns; a count of zero or below gives an
  // empty text, the same answer as for a cover without a block.
  text.resize(written > 0 ? static_cast<size_t>(written - 1) : 0);
  return text;
}

namespace {

// The number a comment value gives, 0 for none or one out of range.
int TotalNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  int number = 0;
  size_t digits = 0;
  // At most five digits are taken, so the number cannot overflow an int. "12 tracks" gives 12,
  // while "40000" is read whole and then refused as out of range.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5; ++at, ++digits)
    number = number * 10 + (text[at] - '0');
  return digits > 0 && number < 0x7FFF ? number : 0;
}

// A total behind the slash of TRACKNUMBER wins wherever it stands, so it returns at once, while a
// separate total comment is only remembered. TRACKTOTAL=10 followed by TRACKNUMBER=3/12 gives 12.
int VorbisTrackTotal(const std::vector<std::string>& comments) {
  int total = 0;
  for (const std::string& comment : comments) {
    const size_t equals = comment.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = comment.substr(0, equals);
    const std::string value = comment.substr(equals + 1);
    if (strcasecmp(name.c_str(), "TRACKNUMBER") == 0) {
      const size_t slash = value.find('/');
      // "3/" and "3/0" name no total, so the search goes on to the other comments.
      if (slash != std::string::npos && TotalNumber(value.substr(slash + 1)) > 0)
        return TotalNumber(value.substr(slash + 1));
    } else if (total == 0 &&
               (strcasecmp(name.c_str(), "TRACKTOTAL") == 0 || strcasecmp(name.c_str(), "TOTALTRACKS") == 0)) {
      total = TotalNumber(value);
    }
  }
  return total;
}

// The second value of the tag's first TRCK frame; 0 when there is none.
int Id3TrackTotal(const wchar_t* path) {
  COvID3v2Core& core = CWriteContentInfo::GetId3Core();
  IOvID3Tag* tag = nullptr;
  if (!core.IsAvailable() || !core.OpenTag(path, &tag, false) || tag == nullptr) return 0;
  int total = 0;
  IOvID3Frame* frame = nullptr;
  if (tag->GetFirstFrame(OvID3FrameId("TRCK"), &frame) == S_OK && frame != nullptr) {
    void* typed = nullptr;
    if (SUCCEEDED(frame->QueryInterface(IID_IOvID3Frame_Numeric, &typed)) && typed != nullptr) {
      auto* numeric = static_cast<IOvID3Frame_Numeric*>(typed);
      DWORD count = 0;
      if (SUCCEEDED(numeric->GetCount(&count)) && count >= 2) {
        // Values are counted from 0: for "3/12" value 0 is the track and value 1 the total.
        const ULONGLONG value = numeric->GetValue(1);
        if (value > 0 && value < 0x7FFF) total = int(value);
      }
      numeric->Release();
    }
    frame->Release();
  }
  tag->Release();
  return total;
}

}  // namespace

int ReadSourceTrackTotal(const CFileInfo& source) {
  const wchar_t* path = static_cast<const wchar_t*>(source.GetPath());
  if (path == nullptr || *path == 0) return 0;
  std::vector<std::string> comments;
  switch (source.GetFileType()) {
    case CFileInfo::eTypeMp3: return Id3TrackTotal(path);
    case CFileInfo::eTypeFlac:
      return CFLACMetaDataEditor::ReadComments(path, comments) ? VorbisTrackTotal(comments) : 0;
    case CFileInfo::eTypeOgg:
      return COggMetaDataEditor::ReadComments(path, comments) ? VorbisTrackTotal(comments) : 0;
    default: return 0;
  }
}

bool WriteMp3TrackTotal(const wchar_t* path, int track, int total) {
  if (path == nullptr || track < 0 || total <= 0) return false;
  COvID3v2Core& core = CWriteContentInfo::GetId3Core();
  IOvID3Tag* tag = nullptr;
  if (!core.IsAvailable() || !core.OpenTag(path, &tag, false) || tag == nullptr) return false;
  IOvID3Frame* frame = nullptr;
  const bool hasTrack = tag->GetFirstFrame(OvID3FrameId("TRCK"), &frame) == S_OK && frame != nullptr;
  // Only the frame's presence matters, so it is given back before SetTrack changes the tag.
  if (frame != nullptr) frame->Release();
  // The order matters: without a TRCK frame nothing is set, and a tag that SetTrack refused is not
  // written to the file.
  const bool ok = hasTrack && core.SetTrack(tag, track, total) && core.WriteTagToFile(path, tag);
  tag->Release();
  return ok;
}

bool FileTypeTakesCover(int fileType) {
  return fileType == CFileInfo::eTypeMp3 || fileType == CFileInfo::eTypeAac || fileType == CFileInfo::eTypeFlac;
}

bool ReadSourceTags(CFileInfo& record) {
  // One filled field of the three is enough to leave the record as it is, so texts already there
  // are not replaced by the file's.
  if (!record.GetTitle().IsEmpty() || !record.GetArtist().IsEmpty() || !record.GetAlbum().IsEmpty()) return false;
  switch (record.GetFileType()) {
    case CFileInfo::eTypeMp3: return ReadMp3Tags(&record, &CWriteContentInfo::GetId3Core());
    case CFileInfo::eTypeAac: return ReadAacTags(&record);
    case CFileInfo::eTypeOgg: return ReadOggTags(&record);
    case CFileInfo::eTypeFlac:
    case CFileInfo::eTypeWma: return CWriteContentInfo::ReadWithTagEditors(record);
    default: return false;
  }
}

bool ReadSourceCover(const CFileInfo& source, CEasyPicViewer& cover) {
  const wchar_t* path = static_cast<const wchar_t*>(source.GetPath());
  if (path == nullptr || *path == 0) return false;
  switch (source.GetFileType()) {
    case CFileInfo::eTypeMp3: return ReadId3Cover(path, cover);
    case CFileInfo::eTypeFlac: return ReadFlacCover(path, cover);
    case CFileInfo::eTypeOgg: return ReadOggCover(path, cover);
    case CFileInfo::eTypeWma: return ReadWmaCover(path, cover);
    case CFileInfo::eTypeAac: {
      // The source is const and ReadAacTags fills a whole record, so it works on a copy. The
      // copy's picture is cleared first; otherwise one already held by the record could pass for a
      // picture read from the file.
      CFileInfoEx record(source);
      record.GetPicture().Clear();
      if (!ReadAacTags(&record) || !record.GetPicture().HasPicture()) return false;
      cover = record.GetPicture();
      return true;
    }
    default: return false;
  }
}

}  // namespace conversion

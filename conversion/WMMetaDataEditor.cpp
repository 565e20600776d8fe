#include "conversion/WMMetaDataEditor.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "conversion/detail/AsfHeader.h"
#include "conversion/detail/AsfRemux.h"
#include "conversion/detail/AvFileIo.h"
#include "media/FileInfo.h"
#include "media/TagRecord.h"
#include "media/detail/TagFileIo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

using conversion_detail::Av;
using conversion_detail::CAvFile;
using media_detail::CTagFile;

namespace {

// What a packet must look like again in the new file.
struct PacketMark {
  int64_t time;  // milliseconds, or AV_NOPTS_VALUE
  int size;
  bool key;
  uint64_t hash;
  bool operator==(const PacketMark&) const = default;
};

PacketMark MarkOf(const AVPacket* packet, AVRational timeBase) {
  PacketMark mark;
  mark.time =
      packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : Av().av_rescale_q(packet->pts, timeBase, AVRational{1, 1000});
  mark.size = packet->size;
  mark.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int i = 0; i < packet->size; ++i) hash = (hash ^ packet->data[i]) * 1099511628211ull;
  mark.hash = hash;
  return mark;
}

typedef std::vector<std::vector<PacketMark>> PacketMarks;

// Headers above this size (pictures of hundreds of megabytes) are not
// edited in memory.
constexpr ULONGLONG kMaxHeader = 256ull << 20;

struct InputDeleter {
  void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
};
struct OutputDeleter {
  void operator()(AVFormatContext* context) const { Av().avformat_free_context(context); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};

std::unique_ptr<AVFormatContext, InputDeleter> OpenAsf(CAvFile& file) {
  std::unique_ptr<AVFormatContext, InputDeleter> context(conversion_detail::OpenInput(file));
  if (context && (context->iformat == nullptr || std::strcmp(context->iformat->name, "asf") != 0)) {
    context.reset();
    SetLastError(ERROR_BAD_FORMAT);
  }
  return context;
}

bool CopyChapters(const AVFormatContext* input, AVFormatContext* output) {
  if (input->nb_chapters == 0) return true;
  output->chapters = static_cast<AVChapter**>(Av().av_calloc(input->nb_chapters, sizeof(AVChapter*)));
  if (output->chapters == nullptr) return false;
  for (unsigned i = 0; i < input->nb_chapters; ++i) {
    auto* chapter = static_cast<AVChapter*>(Av().av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr) return false;
    output->chapters[output->nb_chapters++] = chapter;
    const AVChapter* from = input->chapters[i];
    chapter->id = from->id;
    chapter->time_base = from->time_base;
    chapter->start = from->start;
    chapter->end = from->end;
    if (Av().av_dict_copy(&chapter->metadata, from->metadata, 0) < 0) return false;
  }
  return true;
}

// The output context over the target: the ASF muxer with the input's
// packet size, the merged attributes, the chapters and a copy of every
// stream; null with the last error set.
std::unique_ptr<AVFormatContext, OutputDeleter> MakeOutput(AVFormatContext* input, CAvFile& target,
                                                          AVDictionary* attributes) {
  const AVOutputFormat* format = Av().av_guess_format("asf", nullptr, nullptr);
  AVFormatContext* raw = nullptr;
  if (format == nullptr || Av().avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || raw == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::unique_ptr<AVFormatContext, OutputDeleter> output(raw);
  output->pb = target.Context();
  output->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Keep the file's data packet size when the muxer accepts it.
  if (input->packet_size >= 100 && input->packet_size <= 65536)
    Av().av_opt_set_int(output->priv_data, "packet_size", input->packet_size, 0);
  if (Av().av_dict_copy(&output->metadata, attributes, 0) < 0 || !CopyChapters(input, output.get())) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* from = input->streams[i];
    AVStream* stream = Av().avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr || Av().avcodec_parameters_copy(stream->codecpar, from->codecpar) < 0 ||
        Av().av_dict_copy(&stream->metadata, from->metadata, 0) < 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    stream->time_base = from->time_base;
    stream->disposition = from->disposition;
    stream->avg_frame_rate = from->avg_frame_rate;
    // The demuxer gives the picture's aspect (the "AspectRatioX/Y"
    // attributes) on the stream; the muxer writes it from the parameters.
    stream->sample_aspect_ratio = from->sample_aspect_ratio;
    if (stream->codecpar->sample_aspect_ratio.num == 0) stream->codecpar->sample_aspect_ratio = from->sample_aspect_ratio;
  }
  return output;
}

// The input's packets into the output as they are, each one's mark kept.
// With a window (100-ns units, length 0 = to the end) packets before its
// start are left out and the copy ends at the first packet at or after its
// end. False with the last error set.
bool CopyPackets(AVFormatContext* input, AVFormatContext* output, PacketMarks& marks, int64_t windowStart,
                 int64_t windowLength) {
  std::unique_ptr<AVPacket, PacketDeleter> packet(Av().av_packet_alloc());
  if (!packet) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  marks.assign(input->nb_streams, {});
  int result = 0;
  while ((result = Av().av_read_frame(input, packet.get())) >= 0) {
    const int index = packet->stream_index;
    if (index < 0 || unsigned(index) >= input->nb_streams) {
      Av().av_packet_unref(packet.get());
      continue;
    }
    if (windowStart > 0 || windowLength > 0) {
      const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const int64_t at = time == AV_NOPTS_VALUE
                             ? windowStart
                             : Av().av_rescale_q(time, input->streams[index]->time_base, AVRational{1, 10000000});
      if (windowLength > 0 && at >= windowStart + windowLength) {
        Av().av_packet_unref(packet.get());
        result = AVERROR_EOF;
        break;
      }
      if (at < windowStart) {
        Av().av_packet_unref(packet.get());
        continue;
      }
    }
    marks[size_t(index)].push_back(MarkOf(packet.get(), input->streams[index]->time_base));
    Av().av_packet_rescale_ts(packet.get(), input->streams[index]->time_base, output->streams[index]->time_base);
    packet->pos = -1;
    if (Av().av_interleaved_write_frame(output, packet.get()) < 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
  if (result != AVERROR_EOF) {
    // A read error in the middle: the new file would lack the rest.
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  return true;
}

// Writes the new file: the input's streams, codec data, chapters and
// packets as they are, the merged attributes in the header, within the
// window of CopyPackets.
bool Remux(AVFormatContext* input, CAvFile& target, AVDictionary* attributes, PacketMarks& marks,
           int64_t windowStart = 0, int64_t windowLength = 0) {
  std::unique_ptr<AVFormatContext, OutputDeleter> output = MakeOutput(input, target, attributes);
  if (output == nullptr) return false;
  if (Av().avformat_write_header(output.get(), nullptr) < 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  if (!CopyPackets(input, output.get(), marks, windowStart, windowLength)) return false;
  if (Av().av_write_trailer(output.get()) < 0 || !target.Flush()) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  output->pb = nullptr;  // the caller's
  return true;
}

}  // namespace

bool conversion_detail::CopyAsfRange(AVFormatContext* input, CAvFile& target, int64_t start, int64_t length) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    if ((type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) ||
        (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return false;
    }
  }
  PacketMarks marks;
  return Remux(input, target, input->metadata, marks, start, length);
}

namespace {

// Every packet of every stream as FFmpeg reads it; false on a read error.
bool ReadMarks(AVFormatContext* context, PacketMarks& marks) {
  std::unique_ptr<AVPacket, PacketDeleter> packet(Av().av_packet_alloc());
  if (!packet) return false;
  marks.assign(context->nb_streams, {});
  int result = 0;
  while ((result = Av().av_read_frame(context, packet.get())) >= 0) {
    const int index = packet->stream_index;
    if (index >= 0 && unsigned(index) < context->nb_streams)
      marks[size_t(index)].push_back(MarkOf(packet.get(), context->streams[index]->time_base));
    Av().av_packet_unref(packet.get());
  }
  return result == AVERROR_EOF;
}

// Reads the new file back: same streams, same codec data, same packets,
// and the attributes written.
bool Verify(const std::wstring& path, const AVFormatContext* original, const PacketMarks& expected,
            const std::vector<std::pair<std::string, std::string>>& attributes) {
  CAvFile file;
  if (!file.Open(path, CTagFile::eRead)) return false;
  std::unique_ptr<AVFormatContext, InputDeleter> context(OpenAsf(file));
  if (!context || context->nb_streams != original->nb_streams) return false;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* a = context->streams[i]->codecpar;
    const AVCodecParameters* b = original->streams[i]->codecpar;
    if (a->codec_id != b->codec_id || a->sample_rate != b->sample_rate ||
        a->ch_layout.nb_channels != b->ch_layout.nb_channels || a->width != b->width || a->height != b->height ||
        av_cmp_q(context->streams[i]->sample_aspect_ratio, original->streams[i]->sample_aspect_ratio) != 0 ||
        a->extradata_size != b->extradata_size ||
        (a->extradata_size > 0 && std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) != 0))
      return false;
  }
  for (const auto& [name, value] : attributes) {
    if (value.empty()) continue;  // an empty text may read as no entry
    const AVDictionaryEntry* entry =
        Av().av_dict_get(context->metadata, conversion_detail::DictionaryKeyOf(name.c_str()), nullptr, 0);
    if (entry == nullptr || value != entry->value) return false;
  }
  PacketMarks marks;
  return ReadMarks(context.get(), marks) && marks == expected;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> CWMMetaDataEditor::BuildAttributes(const CTagValues& values) {
  using sonvera::win32::WideToUtf8;
  std::vector<std::pair<std::string, std::string>> attributes;
  if (values.hasTitle) attributes.emplace_back("Title", WideToUtf8(values.title));
  if (values.hasArtist) attributes.emplace_back("Author", WideToUtf8(values.artist));
  if (values.hasAlbum) attributes.emplace_back("WM/AlbumTitle", WideToUtf8(values.album));
  if (values.hasTrack) {
    attributes.emplace_back("WM/TrackNumber", std::to_string(int(values.track)));
    attributes.emplace_back("WM/Track", std::to_string(int(values.track)));
  }
  if (values.hasGenre) attributes.emplace_back("WM/Genre", WideToUtf8(values.genre));
  if (values.hasComment) attributes.emplace_back("Description", WideToUtf8(values.comment));
  if (values.HasCompleteDate()) attributes.emplace_back("WM/Year", std::to_string(int(values.year)));
  if (values.hasRating) attributes.emplace_back("Rating", std::to_string(int(values.ratingRaw)));
  if (values.hasTempo && std::isfinite(values.tempo) && values.tempo > 0.0f)
    attributes.emplace_back("WM/BeatsPerMinute", std::to_string(long(std::floor(values.tempo))));
  return attributes;
}

bool CWMMetaDataEditor::Write(LPCWSTR path, const CTagValues& values) {
  if (path == nullptr || *path == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::wstring target = path;
  // Opened for update although only read: a file that may not be written
  // is refused before anything is done.
  CAvFile input;
  if (!input.Open(target, CTagFile::eUpdate)) return false;
  // The header is edited as it lies in the file; the data object and the
  // indexes behind it are copied byte for byte.
  CTagFile& file = input.File();
  std::vector<BYTE> header;
  ULONGLONG tail = 0;
  if (DWORD error = conversion_detail::ReadAsfHeader(file, kMaxHeader, header, tail)) {
    SetLastError(error);
    return false;
  }
  const ULONGLONG headerSize = header.size();
  if (!file.Seek(0)) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  std::unique_ptr<AVFormatContext, InputDeleter> context(OpenAsf(input));
  if (!context) return false;
  PacketMarks marks;
  if (!ReadMarks(context.get(), marks)) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  const std::vector<std::pair<std::string, std::string>> attributes = BuildAttributes(values);
  if (DWORD error = conversion_detail::SetAsfTextAttributes(header, tail, attributes)) {
    SetLastError(error);
    return false;
  }

  std::wstring temp;
  if (!media_detail::MakeSiblingTempPath(target, temp)) return false;
  bool ok = conversion_detail::WriteAsfCopy(file, headerSize, header, tail, temp);
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  if (ok && !Verify(temp, context.get(), marks, attributes)) {
    SetLastError(ERROR_INVALID_DATA);
    ok = false;
  }
  context.reset();
  input.Close();
  if (!ok) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
    return false;
  }
  return media_detail::ReplaceWithTemp(temp, target);
}

bool CWMMetaDataEditor::WriteTags(const CFileInfo* record) {
  if (record == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Write(static_cast<const wchar_t*>(record->GetPath()), TagValuesFromRecord(*record));
}

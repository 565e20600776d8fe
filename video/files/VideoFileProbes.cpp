/*
 * Learns what a media file holds by letting FFmpeg open it and translating the findings into the
 * codes, flags and ticks of SMpegProps. An examination runs from ExamineMpeg, which holds one lock
 * for the whole process, through GetMpegPropsW and ProbeProps to OnMpegProps, which fills the
 * context and, when there is one, the media record. The Xing parser stands apart from that path
 * and works on a frame already in memory. The import check accepts one extension by name and
 * leaves other files to CheckVideoImport, which may come back here for an examination.
 */
#include "video/files/VideoFileProbes.h"
#include "foundation/TextCase.h"
#include "video/files/VideoImport.h"

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <string>

#include "foundation/CrashGuard.h"
#include "media/FileInfo.h"
#include "platform/ffmpeg/Media.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/winmm/Mmio.h"
#include "video/VideoFrames.h"

namespace {

// Made on first use and shared by all examinations. A std::mutex is not recursive, so nothing
// called while it is held, the properties callback included, may start another ExamineMpeg.
std::mutex& MpegLock() {
  static std::mutex lock;
  return lock;
}

bool HostPathOf(const wchar_t* path, std::string& host) {
  return path != nullptr && *path != 0 &&
         sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host);
}

std::wstring LowerExtension(const wchar_t* path) {
  const std::wstring text = path != nullptr ? path : L"";
  const size_t dot = text.find_last_of(L'.');
  const size_t sep = text.find_last_of(L"\\/");
  // A dot before the last separator belongs to a folder: "C:\a.b\clip" has no extension, while
  // "clip.VOB" gives ".vob".
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return {};
  return sonvera::text::Lower(std::wstring_view(text).substr(dot));
}

// FFmpeg names a demuxer with a comma-separated list such as "mov,mp4,m4a". Whole entries are
// compared, so "mpeg" does not match "mpegts".
bool NameListHas(const char* names, const char* wanted) {
  if (names == nullptr) return false;
  const std::string list = names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, wanted) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool StartsWithRiff(const std::string& host) {
  FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return false;
  char head[4] = {};
  const bool riff = std::fread(head, 1, 4, f) == 4 && std::memcmp(head, "RIFF", 4) == 0;
  std::fclose(f);
  return riff;
}

// The examiner's type code for FFmpeg's demuxer of the file.
uint32_t StreamTypeOf(const AVFormatContext* format, const std::string& host, const wchar_t* path) {
  const char* name = format->iformat != nullptr ? format->iformat->name : nullptr;
  if (NameListHas(name, "mp3")) return kMpegElementaryAudio;
  if (NameListHas(name, "mpegvideo")) return kMpegElementaryVideo;
  if (NameListHas(name, "mpeg")) {
    // The content is tested before the name, so a RIFF-wrapped stream called .vob is still
    // reported as kMpegRiffCdxa.
    if (StartsWithRiff(host)) return kMpegRiffCdxa;
    return LowerExtension(path) == L".vob" ? kMpegVob : kMpegMultiplexed;
  }
  if (NameListHas(name, "avi")) return kMpegAvi;
  if (NameListHas(name, "mpegts")) return kMpegTransport;
  if (NameListHas(name, "pva")) return kMpegPva;
  if (NameListHas(name, "ogg")) return kMpegOgg;
  if (NameListHas(name, "mov")) return kMpegMov;
  return kMpegUnknown;
}

// FFmpeg's findings in the examiner's form; false when the file does not open.
int ProbeProps(const sonvera::ffmpeg::Api& av, const std::string& host, const wchar_t* path, SMpegProps& props) {
  AVFormatContext* format = sonvera::ffmpeg::OpenInput(av, host);
  if (format == nullptr) return 1;
  props = SMpegProps{};
  props.streamType = StreamTypeOf(format, host, path);
  // An unknown length leaves the flag clear and the duration 0. A known one of 2,000,000
  // microseconds becomes 180,000 ticks.
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    props.flags |= kMpegDurationKnown;
    // AV_TIME_BASE is microseconds: 90 ticks a millisecond.
    props.duration = format->duration * 9 / 100;
  }
  bool picture = false, sound = false;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* p = format->streams[i]->codecpar;
    if (p == nullptr) continue;
    // Only the first stream with a real size counts. Attached pictures are cover art, so a song
    // with a cover is not taken for a video.
    if (!picture && p->codec_type == AVMEDIA_TYPE_VIDEO && p->width > 0 && p->height > 0 &&
        (format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
      picture = true;
      props.flags |= kMpegPictureInfo;
      props.width = p->width;
      props.height = p->height;
    } else if (!sound && p->codec_type == AVMEDIA_TYPE_AUDIO) {
      sound = true;
      props.flags |= kMpegAudioInfo;
      props.audioKbps = p->bit_rate > 0 ? static_cast<int>(p->bit_rate / 1000) : 0;
    }
  }
  av.avformat_close_input(&format);
  return 0;
}

}  // namespace

void SetStreamLengthSamples(CFileInfo& record, LONGLONG samples) {
  // 441 samples last 10 ms, which is 100,000 units of 100 ns. Multiplying first keeps the
  // precision that an early division would lose.
  record.SetStreamLength(samples * 100000 / 441);
}

int OnMpegProps(const SMpegProps& props, MpegExamineContext* context) {
  if (context == nullptr) return 0;
  // Relies on the enum's order: the known codes run without a gap from 1 to 10, and a new one must
  // stay inside these bounds.
  context->knownType = props.streamType >= kMpegElementaryAudio && props.streamType <= kMpegRiffCdxa;
  CFileInfo* info = context->info;
  if ((props.flags & kMpegDurationKnown) != 0 && info != nullptr) {
    // 90 ticks are one millisecond and 10,000 units of 100 ns are another, so 180,000 ticks become
    // 20,000,000 units. Parts of a millisecond are dropped.
    info->SetStreamLength(props.duration / 90 * 10000);
    const LONGLONG ms = info->GetStreamLengthMs();
    // Stores the length again as a whole number of 44.1-kHz samples: 1001 ms gives 44,144 samples,
    // which is 10,009,977 units.
    SetStreamLengthSamples(*info, ms * 44100 / 1000);
  }
  if ((props.flags & kMpegPictureInfo) != 0) {
    context->videoFound = true;
    context->width = props.width;
    context->height = props.height;
  }
  if ((props.flags & kMpegAudioInfo) != 0) {
    context->audioFound = true;
    if (info != nullptr) info->SetBitrate(static_cast<float>(props.audioKbps) * 1000.0f);
  }
  // Without a record, knownType rests on the stream code alone; with one, it is also withdrawn
  // when neither sound nor picture was found.
  if (info != nullptr) {
    if (context->knownType) {
      if (context->audioFound && context->videoFound)
        info->SetFileType(21);
      else if (context->audioFound)
        info->SetFileType(19);
      else if (context->videoFound)
        info->SetFileType(20);
      else
        context->knownType = false;
    } else {
      // Takes back any length stored above, since the type is unknown.
      info->SetStreamLength(0);
      info->SetFileType(1);
    }
  }
  return 0;
}

int GetMpegPropsW(const wchar_t* path, MpegPropsCallback callback, MpegExamineContext* context) {
  const sonvera::ffmpeg::Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr) return -1;
  sonvera::ffmpeg::QuietLog(*av);
  std::string host;
  if (!HostPathOf(path, host)) return 1;
  SMpegProps props;
  const int result = ProbeProps(*av, host, path, props);
  if (result != 0) return result;
  // Reached only after a successful probe; the callback's own result is not passed on.
  if (callback != nullptr) callback(props, context);
  return 0;
}

int ExamineMpeg(const wchar_t* path, MpegExamineContext* context) {
  std::lock_guard<std::mutex> hold(MpegLock());
  CLogCriticalOperation critical;
  critical.Begin(path != nullptr ? path : L"", "ExamineMPEG", 168);
  MpegExamineContext scratch;
  // A null context is replaced by a scratch one, so the callback has something to fill and the
  // caller learns just the result code.
  return GetMpegPropsW(path, &OnMpegProps, context != nullptr ? context : &scratch);
}

bool IsMpegStream(const wchar_t* path) {
  MpegExamineContext context;
  return ExamineMpeg(path, &context) == 0 && context.knownType;
}

uint32_t ReadBigEndian32(const uint8_t* b) {
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would run
  // into the sign bit.
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

int ReadXingHeader(SXingInfo* info, const uint8_t* frame, size_t size) {
  if (info == nullptr) return 0;
  info->flags = 0;
  if (frame == nullptr || size < 4) return 0;
  const bool mpeg1 = (frame[1] & 0x08) != 0;
  const bool mono = frame[3] >= 192;
  // The tag follows the 4-byte frame header and the side information, which is 32 bytes for MPEG-1
  // stereo, 17 for MPEG-1 mono or the lower rates in stereo, and 9 for those in mono. That gives
  // 36, 21, 21 and 13.
  const size_t offset = mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  if (size < offset + 8 || std::memcmp(frame + offset, "Xing", 4) != 0) return 0;
  static const int kRates[4] = {44100, 48000, 32000, 99999};
  info->mpeg1 = mpeg1 ? 1 : 0;
  info->sampleRate = kRates[(frame[2] >> 2) & 3];
  if (!mpeg1) info->sampleRate /= 2;
  size_t at = offset + 4;
  const uint32_t flags = ReadBigEndian32(frame + at);
  at += 4;
  // Each field is there only with its flag; one cut short ends the header.
  auto take32 = [&](uint32_t& out) {
    if (at + 4 > size) return false;
    out = ReadBigEndian32(frame + at);
    at += 4;
    return true;
  };
  info->flags = flags;
  info->vbrScale = -1;
  // A field cut short still leaves a valid header, so the result is 1 and the fields not reached
  // keep the caller's values.
  if ((flags & 1) != 0 && !take32(info->frames)) return 1;
  if ((flags & 2) != 0 && !take32(info->bytes)) return 1;
  if ((flags & 4) != 0) {
    if (at + 100 > size) return 1;
    if (info->toc != nullptr) std::memcpy(info->toc, frame + at, 100);
    // The table is stepped over even when it is not copied, because the scale lies behind it.
    at += 100;
  }
  uint32_t scale = 0;
  if ((flags & 8) != 0 && take32(scale)) info->vbrScale = static_cast<int>(scale);
  return 1;
}

bool IsImportableVideoFile(const wchar_t* path) {
  // Accepted by extension alone, without opening the file.
  if (LowerExtension(path) == L".ovv") return true;
  int importable = 1;
  std::wstring reason;
  return CheckVideoImport(path, &importable, &reason);
}

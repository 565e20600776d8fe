/*
 * Opens a video file through FFmpeg and returns the picture shown at a given time as a 24-bit
 * bottom-up bitmap. Open picks a stream, reads its timing and decodes one picture as a test, which
 * stays in the shared frame as the current position. GetFrame turns the time into a picture index,
 * decodes forward until that index is reached, and rewinds first when the position is already past
 * it. Since all calls work on that one decoder position, reading in rising order is cheap and
 * stepping back is costly.
 */
#include "video/VideoFrames.h"

#include <algorithm>
#include <cmath>

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "video/PackedPicture.h"

// Owns the FFmpeg objects. A stream index of 0 or more also serves as the sign that a file is
// open.
struct CVideoFrameSource::State {
  const sonvera::ffmpeg::Api* av = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  int64_t startTs = 0;
  double fps = 25.0;
  double lengthMs = 0;
  int64_t current = -1;  // index of the picture in `frame`
  int64_t decoded = 0;   // pictures decoded since the last seek
  bool eof = false;
  int64_t lastIndex = -1;

  ~State() { Free(); }
  // FFmpeg's free functions reset the pointers they are given, so this may run repeatedly, as
  // after Close and again in the destructor. The function table itself stays.
  void Free() {
    if (av == nullptr) return;
    if (frame != nullptr) av->av_frame_free(&frame);
    if (packet != nullptr) av->av_packet_free(&packet);
    if (codec != nullptr) av->avcodec_free_context(&codec);
    if (format != nullptr) av->avformat_close_input(&format);
    stream = -1;
    current = -1;
  }
  // The next picture of the stream into `frame`.
  bool DecodeNext() {
    // Asks the decoder for a picture first and feeds it a packet only when it reports EAGAIN,
    // because one packet may yield no picture or several.
    for (;;) {
      int r = av->avcodec_receive_frame(codec, frame);
      if (r == 0) {
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
          // Without a timestamp the picture is counted on from the one before; right after a
          // rewind, -1 becomes 0.
          current = current + 1;
        } else {
          const double seconds = double(ts - startTs) * av_q2d(timeBase);
          // At 25 pictures per second and a time base of 1/90000, a timestamp 7200 after the start
          // is 0.08 s, hence index 2. Rounding absorbs small timestamp errors; with uneven timing,
          // indices may be skipped.
          current = std::llround(seconds * fps);
        }
        ++decoded;
        return true;
      }
      if (r != AVERROR(EAGAIN) || eof) return false;
      r = av->av_read_frame(format, packet);
      if (r < 0) {
        eof = true;
        // An empty packet puts the decoder into draining mode, so pictures it still holds back
        // come out before the stream ends.
        av->avcodec_send_packet(codec, nullptr);
        continue;
      }
      // A packet the decoder refuses is skipped; the next may decode.
      if (packet->stream_index == stream) av->avcodec_send_packet(codec, packet);
      // Packets of other streams must be released here too, or their buffers would leak with each
      // read.
      av->av_packet_unref(packet);
    }
  }
  bool Rewind() {
    if (av->av_seek_frame(format, stream, startTs, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Without the flush the decoder could still deliver pictures from before the seek, and after
    // draining it would accept no new packets.
    av->avcodec_flush_buffers(codec);
    eof = false;
    current = -1;
    decoded = 0;
    return true;
  }
};

namespace {

// Chroma subsampling (log2) of the planar formats shown; false for others.
bool PlaneLayout(int format, int& shiftX, int& shiftY, bool& full, bool& gray) {
  shiftX = shiftY = 0;
  full = gray = false;
  switch (format) {
    // The J formats differ from their plain counterparts only in using the full value range, so
    // they set the flag and share the shifts below.
    case AV_PIX_FMT_YUVJ420P: full = true; [[fallthrough]];
    case AV_PIX_FMT_YUV420P: shiftX = shiftY = 1; return true;
    case AV_PIX_FMT_YUVJ422P: full = true; [[fallthrough]];
    case AV_PIX_FMT_YUV422P: shiftX = 1; return true;
    case AV_PIX_FMT_YUVJ444P: full = true; [[fallthrough]];
    case AV_PIX_FMT_YUV444P: return true;
    case AV_PIX_FMT_GRAY8: gray = full = true; return true;
    default: return false;
  }
}

uint8_t Clip(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// The decoded picture as bottom-up BGR rows (BT.601).
BITMAPINFOHEADER* Convert(const AVFrame& f) {
  int sx, sy;
  bool full, gray;
  if (!PlaneLayout(f.format, sx, sy, full, gray)) return nullptr;
  // A plain YUV format may also carry full-range values; the frame then says so itself.
  if (f.color_range == AVCOL_RANGE_JPEG) full = true;
  BITMAPINFOHEADER* picture = nullptr;
  if (CreatePackedPicture(&picture, f.width, f.height, 24) == 0 || picture == nullptr) return nullptr;
  const uint32_t stride = PackedPictureStride(f.width, 24);
  BYTE* pixels = PackedPicturePixels(picture);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* ly = f.data[0] + ptrdiff_t(y) * f.linesize[0];
    // With a vertical shift of 1, two picture rows share a chroma row: rows 6 and 7 both read row
    // 3.
    const uint8_t* lu = gray ? nullptr : f.data[1] + ptrdiff_t(y >> sy) * f.linesize[1];
    const uint8_t* lv = gray ? nullptr : f.data[2] + ptrdiff_t(y >> sy) * f.linesize[2];
    BYTE* out = pixels + size_t(f.height - 1 - y) * stride;
    for (int x = 0; x < f.width; ++x, out += 3) {
      const int Y = ly[x];
      const int U = gray ? 128 : lu[x >> sx], V = gray ? 128 : lv[x >> sx];
      int r, g, b;
      if (full) {
        // Factors are scaled by 256, so 359 stands for about 1.402, and adding 128 rounds before
        // the shift. Y 100 with V 255 gives 100 + 178 = 278, which Clip brings down to 255.
        r = Y + ((359 * (V - 128) + 128) >> 8);
        g = Y - ((88 * (U - 128) + 183 * (V - 128) + 128) >> 8);
        b = Y + ((454 * (U - 128) + 128) >> 8);
      } else {
        // Limited range puts black at 16 and white at 235, and 298/256 stretches that to 0 to 255:
        // for 235, (298*219 + 128) >> 8 is 255.
        const int c = 298 * (Y - 16);
        r = (c + 409 * (V - 128) + 128) >> 8;
        g = (c - 100 * (U - 128) - 208 * (V - 128) + 128) >> 8;
        b = (c + 516 * (U - 128) + 128) >> 8;
      }
      out[0] = Clip(b);
      out[1] = Clip(g);
      out[2] = Clip(r);
    }
  }
  return picture;
}

}  // namespace

CVideoFrameSource::CVideoFrameSource() : m_p(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State type to delete it.
CVideoFrameSource::~CVideoFrameSource() = default;

void CVideoFrameSource::Close() { m_p->Free(); }
bool CVideoFrameSource::IsOpen() const { return m_p->stream >= 0; }
int CVideoFrameSource::GetWidth() const { return m_p->codec != nullptr ? m_p->codec->width : 0; }
int CVideoFrameSource::GetHeight() const { return m_p->codec != nullptr ? m_p->codec->height : 0; }
double CVideoFrameSource::GetFrameRate() const { return m_p->fps; }
double CVideoFrameSource::GetLengthMs() const { return m_p->lengthMs; }
int64_t CVideoFrameSource::GetLastIndex() const { return m_p->lastIndex; }

int64_t CVideoFrameSource::FrameIndexAt(double ms) const {
  // A hair above the exact product: 100 ms at 10 frames per second is
  // picture 1, not 0.99999.
  return int64_t(std::floor(ms * m_p->fps / 1000.0 + 1e-9));
}

bool CVideoFrameSource::Open(const std::string& hostPath) {
  State& s = *m_p;
  s.Free();
  s.av = sonvera::ffmpeg::Av();
  if (s.av == nullptr) return false;
  const sonvera::ffmpeg::Api& av = *s.av;
  if ((s.format = sonvera::ffmpeg::OpenInput(av, hostPath)) == nullptr) return false;
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    const AVStream* st = s.format->streams[i];
    // Cover art is also listed as a video stream but holds a single still image, so it is passed
    // over.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      s.stream = int(i);
      break;
    }
  }
  if (s.stream < 0) {
    s.Free();
    return false;
  }
  AVStream* st = s.format->streams[s.stream];
  if ((s.codec = sonvera::ffmpeg::OpenDecoder(av, st)) == nullptr) {
    s.Free();
    return false;
  }
  s.packet = av.av_packet_alloc();
  s.frame = av.av_frame_alloc();
  if (s.packet == nullptr || s.frame == nullptr) {
    s.Free();
    return false;
  }
  s.timeBase = st->time_base;
  // Subtracted from the timestamps, so a stream that does not begin at 0 still starts with picture
  // 0.
  s.startTs = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // The average rate is preferred, then the stream's base rate, and 25 is used when neither is
  // valid.
  AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
  s.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    s.lengthMs = double(st->duration) * av_q2d(st->time_base) * 1000.0;
  else if (s.format->duration > 0)
    s.lengthMs = double(s.format->duration) * 1000.0 / AV_TIME_BASE;
  s.eof = false;
  s.current = -1;
  s.decoded = 0;
  s.lastIndex = -1;
  // The first picture must decode into a form we can show.
  if (!s.DecodeNext()) {
    s.Free();
    return false;
  }
  int sx, sy;
  bool full, gray;
  if (!PlaneLayout(s.frame->format, sx, sy, full, gray)) {
    s.Free();
    return false;
  }
  // The test picture is still in the frame, so a first GetFrame(0) can normally convert it without
  // decoding again.
  return true;
}

BITMAPINFOHEADER* CVideoFrameSource::GetFrame(double ms) {
  State& s = *m_p;
  if (s.stream < 0 || ms < 0) return nullptr;
  const int64_t target = FrameIndexAt(ms);
  if (s.lengthMs > 0 && ms >= s.lengthMs) return nullptr;
  // The decoder only runs forward. From picture 10, asking for 12 decodes two more, while asking
  // for 9 starts over from the beginning; asking for 10 again only repeats the conversion.
  if (s.current > target || s.current < 0) {
    if (!s.Rewind()) return nullptr;
  }
  while (s.current < target)
    if (!s.DecodeNext()) return nullptr;
  BITMAPINFOHEADER* picture = Convert(*s.frame);
  // Records the index really delivered, which can lie above the requested one where the stream
  // skips indices.
  if (picture != nullptr) s.lastIndex = s.current;
  return picture;
}

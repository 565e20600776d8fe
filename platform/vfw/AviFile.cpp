// The AVI file library over FFmpeg. A file object holds what the demuxer
// said about the streams when the file was opened; every stream reader and
// frame reader opens the file again for itself, so positions and decoder
// states never interfere and each object needs only its own lock.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "platform/vfw/Vfw.h"
#include "platform/vfw/detail/StreamImpl.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::ffmpeg::Api;

// Counts AVIFileInit calls not yet matched by AVIFileExit. AVIFileOpenW works whatever its value.
std::atomic<int> g_initCount{0};

// ---- what a file holds ---------------------------------------------------

struct StreamDesc {
  // Differs from the position in FileDesc::streams when the file has streams of other kinds, which
  // Describe leaves out.
  int index = -1;  // the demuxer's stream number
  AVISTREAMINFOW info{};
  std::vector<uint8_t> format;  // BITMAPINFOHEADER… or WAVEFORMATEX…
  // Whether FFmpeg has a decoder for the codec. Without one the stored data can still be read, but
  // OpenFrames refuses.
  bool decodable = false;
};

// Filled once by Describe and afterwards shared as a const object by the file, its streams and
// their frame readers, so it is read without a lock and lives as long as the last of them.
struct FileDesc {
  std::string hostPath;
  bool wave = false;
  AVIFILEINFOW info{};
  std::vector<StreamDesc> streams;
};

// An opened demuxer of one file, closed with the object.
struct Demuxer {
  const Api* av = nullptr;
  AVFormatContext* ctx = nullptr;
  ~Demuxer() {
    if (ctx) av->avformat_close_input(&ctx);
  }
  // False when the file cannot be opened or its streams not found.
  bool Open(const Api* api, const std::string& path) {
    av = api;
    ctx = sonvera::ffmpeg::OpenInput(*av, path);
    return ctx != nullptr;
  }
};

// One packet reused over a whole read loop. The loop must unref it after each use; the destructor
// frees the packet itself.
struct Packet {
  const Api* av;
  AVPacket* p;
  explicit Packet(const Api* api) : av(api), p(api->av_packet_alloc()) {}
  ~Packet() { av->av_packet_free(&p); }
};

// Clamps instead of wrapping: -5 becomes 0 and 0x200000000 becomes 0xFFFFFFFF.
DWORD ToDword(int64_t v) { return v < 0 ? 0 : v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(v); }

// Copies at most count - 1 characters and always ends the text, so `count` must be at least 1.
void SetName(WCHAR* target, size_t count, const wchar_t* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < count; ++i) target[i] = text[i];
  target[i] = 0;
}

// Samples of a sound stream are the units its packet times count: blocks of
// a fixed size for PCM and the like (times advance by size / block), one
// chunk each otherwise (times advance by 1). The first two packets tell.
DWORD SoundSampleSize(Demuxer& d, int index, int blockAlign) {
  Packet pkt(d.av);
  int64_t firstDts = AV_NOPTS_VALUE;
  int firstSize = 0;
  // The answer when fewer than two packets with times turn up among the first 64.
  DWORD result = blockAlign > 0 ? static_cast<DWORD>(blockAlign) : 0;
  for (int guard = 0; guard < 64 && d.av->av_read_frame(d.ctx, pkt.p) >= 0; ++guard) {
    bool ours = pkt.p->stream_index == index;
    int64_t dts = pkt.p->dts;
    int size = pkt.p->size;
    d.av->av_packet_unref(pkt.p);
    if (!ours || dts == AV_NOPTS_VALUE) continue;
    if (firstDts == AV_NOPTS_VALUE) {
      firstDts = dts;
      firstSize = size;
      continue;
    }
    // PCM with a first packet of 4096 bytes and times 0 and 1024 gives 4096 / 1024 = 4 bytes a
    // sample. A first packet of 417 bytes with times 0 and 1 and a block size of 1 gives 0, one
    // chunk a sample.
    int64_t step = dts - firstDts;
    if (step == 1 && firstSize > 1 && firstSize != blockAlign) result = 0;
    else if (step > 0 && firstSize % step == 0) result = static_cast<DWORD>(firstSize / step);
    break;
  }
  // Back to the start, so that the next sound stream is measured from its own first packets too.
  d.av->av_seek_frame(d.ctx, -1, 0, AVSEEK_FLAG_BACKWARD);
  return result;
}

// Fills `out` stream by stream and may leave it half filled on failure, so the caller must drop it
// then. The demuxer here is closed on return; later readers open the file again by hostPath.
HRESULT Describe(const Api* av, const std::string& hostPath, bool wave, FileDesc& out) {
  Demuxer d;
  if (!d.Open(av, hostPath)) return AVIERR_BADFORMAT;
  const char* name = d.ctx->iformat ? d.ctx->iformat->name : "";
  // The demuxer FFmpeg chose has to agree with the RIFF form that the caller found in the file's
  // head.
  if (std::strcmp(name, wave ? "wav" : "avi") != 0) return AVIERR_BADFORMAT;
  out.hostPath = hostPath;
  out.wave = wave;
  int videoCount = 0;
  for (unsigned i = 0; i < d.ctx->nb_streams; ++i) {
    AVStream* st = d.ctx->streams[i];
    AVCodecParameters* par = st->codecpar;
    StreamDesc s;
    s.index = static_cast<int>(i);
    AVISTREAMINFOW& info = s.info;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) info.fccType = streamtypeVIDEO;
    else if (par->codec_type == AVMEDIA_TYPE_AUDIO) info.fccType = streamtypeAUDIO;
    else if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) info.fccType = streamtypeTEXT;
    else continue;
    // A time base of 1/25 gives scale 1 and rate 25. The lower bound of 1 keeps the time
    // conversions from dividing by zero.
    info.dwScale = static_cast<DWORD>(std::max(1, st->time_base.num));
    info.dwRate = static_cast<DWORD>(std::max(1, st->time_base.den));
    info.dwStart = st->start_time == AV_NOPTS_VALUE ? 0 : ToDword(st->start_time);
    // The frame count comes first, then the duration in time base units. With neither the length
    // is 0 and every position counts as outside the stream.
    info.dwLength = st->nb_frames > 0 ? ToDword(st->nb_frames) : st->duration > 0 ? ToDword(st->duration) : 0;
    info.dwQuality = 0xFFFFFFFFu;
    s.decodable = av->avcodec_find_decoder(par->codec_id) != nullptr;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (par->width <= 0 || par->height <= 0) return AVIERR_BADFORMAT;
      ++videoCount;
      info.fccHandler = par->codec_tag;
      info.rcFrame = {0, 0, par->width, par->height};
      BITMAPINFOHEADER bih{};
      bih.biSize = sizeof(BITMAPINFOHEADER);
      bih.biWidth = par->width;
      bih.biHeight = par->height;
      bih.biPlanes = 1;
      bih.biBitCount = static_cast<WORD>(par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : 24);
      bih.biCompression = par->codec_id == AV_CODEC_ID_RAWVIDEO ? BI_RGB : par->codec_tag;
      // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
      // so 32 bytes a row.
      bih.biSizeImage = ToDword(((int64_t(par->width) * bih.biBitCount + 31) / 32) * 4 * par->height);
      // 1024 bytes behind an 8-bit header are 256 colours; a larger block is cut to what the depth
      // can address.
      if (bih.biBitCount <= 8 && par->extradata_size >= 4)  // the colour table behind the header
        bih.biClrUsed = DWORD(std::min(par->extradata_size / 4, 1 << bih.biBitCount));
      s.format.resize(sizeof(bih));
      std::memcpy(s.format.data(), &bih, sizeof(bih));
      // The codec's extra data follows the header directly, while biSize goes on counting the
      // header alone.
      if (par->extradata && par->extradata_size > 0)
        s.format.insert(s.format.end(), par->extradata, par->extradata + par->extradata_size);
      // The first video stream speaks for the whole file's rate and length; width and height are
      // the largest of all video streams.
      if (videoCount == 1) {
        out.info.dwScale = info.dwScale;
        out.info.dwRate = info.dwRate;
        out.info.dwLength = info.dwLength;
      }
      out.info.dwWidth = std::max<DWORD>(out.info.dwWidth, static_cast<DWORD>(par->width));
      out.info.dwHeight = std::max<DWORD>(out.info.dwHeight, static_cast<DWORD>(par->height));
      SetName(info.szName, 64, L"Video");
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      int channels = par->ch_layout.nb_channels;
      if (channels <= 0 || par->sample_rate <= 0) return AVIERR_BADFORMAT;
      WAVEFORMATEX wfx{};
      wfx.wFormatTag = static_cast<WORD>(par->codec_tag);
      wfx.nChannels = static_cast<WORD>(channels);
      wfx.nSamplesPerSec = static_cast<DWORD>(par->sample_rate);
      wfx.nAvgBytesPerSec = ToDword(par->bit_rate / 8);
      wfx.nBlockAlign = static_cast<WORD>(par->block_align);
      wfx.wBitsPerSample = static_cast<WORD>(par->bits_per_coded_sample);
      // cbSize has 16 bits, so the extra data is cut to what it can state and the format block
      // always matches it.
      int extra = par->extradata ? std::min(par->extradata_size, 0xFFFF) : 0;
      wfx.cbSize = static_cast<WORD>(extra);
      s.format.resize(sizeof(wfx));
      std::memcpy(s.format.data(), &wfx, sizeof(wfx));
      if (extra > 0) s.format.insert(s.format.end(), par->extradata, par->extradata + extra);
      info.dwSampleSize = SoundSampleSize(d, s.index, par->block_align);
      SetName(info.szName, 64, L"Audio");
    } else {
      SetName(info.szName, 64, L"Text");
    }
    info.dwSuggestedBufferSize = 0;
    out.streams.push_back(std::move(s));
  }
  out.info.dwStreams = static_cast<DWORD>(out.streams.size());
  out.info.dwCaps = AVIFILECAPS_CANREAD;
  out.info.dwFlags = wave ? 0 : AVIFILEINFO_HASINDEX;
  out.info.dwMaxBytesPerSec = ToDword(d.ctx->bit_rate / 8);
  SetName(out.info.szFileType, 64, wave ? L"Wave file" : L"AVI file");
  return AVIERR_OK;
}

// ---- frame conversion --------------------------------------------------------

// One decoded picture into a packed DIB of `header`'s size and depth.
class Converter {
 public:
  // `pixels` must have room for the padded rows of the whole picture. The depth has to be 24 or
  // 32, which FrameReader::Wanted sees to.
  bool Convert(const Api* av, const AVFrame* frame, const BITMAPINFOHEADER& header, uint8_t* pixels) {
    const int w = header.biWidth;
    const int h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    const AVPixelFormat dst = header.biBitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    if (!scaler_.Prepare(*av, frame, w, h, dst, SWS_BICUBIC)) return false;
    // At 24 bits a row of 5 pixels takes 15 bytes and is padded to 16.
    const int stride = ((w * header.biBitCount + 31) / 32) * 4;
    // Bottom-up unless the height is negative: the first picture row is the
    // last row of the block.
    return scaler_.Scale(frame, pixels, header.biHeight > 0 ? -stride : stride);
  }

 private:
  sonvera::ffmpeg::Scaler scaler_;
};

using sonvera::vfw::detail::IID_SonveraAviStream;
using sonvera::vfw::detail::StreamImpl;

// Tells this library's own streams from foreign IAVIStream objects by asking for a private
// interface. Null for a null or foreign stream; the result carries no reference of its own.
StreamImpl* Impl(PAVISTREAM stream) {
  if (!stream) return nullptr;
  void* p = nullptr;
  if (FAILED(stream->QueryInterface(IID_SonveraAviStream, &p)) || !p) return nullptr;
  stream->Release();  // the caller holds its own reference
  // The void pointer was stored as an IAVIStream pointer, so this cast relies on that base lying
  // at the very start of StreamImpl.
  return static_cast<StreamImpl*>(p);
}

// Reference counting shared by the objects below.
template <class Base>
class Counted : public Base {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count is taken from the decrement itself, so of two threads releasing together just one
  // sees 0 and deletes.
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Protected, so that outside code ends an object through Release and not with delete.
  virtual ~Counted() = default;

 private:
  // A new object already belongs to its creator, who must not call AddRef for that first
  // reference.
  std::atomic<ULONG> refs_{1};
};

// ---- frame reader of a file stream ------------------------------------------

class FrameReader final : public Counted<IGetFrame> {
 public:
  // Only stores its arguments. Open must succeed before GetFrame may be called, and a reader whose
  // Open failed is to be released.
  FrameReader(const Api* av, std::shared_ptr<const FileDesc> file, const StreamDesc& desc)
      : av_(av), file_(std::move(file)), desc_(desc) {}
  // Open may have stopped halfway, so each pointer is checked. The demuxer closes afterwards, as a
  // member.
  ~FrameReader() override {
    if (codec_) av_->avcodec_free_context(&codec_);
    if (frame_) av_->av_frame_free(&frame_);
    if (spare_) av_->av_frame_free(&spare_);
  }

  bool Open(const BITMAPINFOHEADER* wanted) {
    if (!demux_.Open(av_, file_->hostPath)) return false;
    // The file is opened anew by its path and may have changed since it was described.
    if (desc_.index >= static_cast<int>(demux_.ctx->nb_streams)) return false;
    AVCodecParameters* par = demux_.ctx->streams[desc_.index]->codecpar;
    codec_ = sonvera::ffmpeg::OpenDecoder(*av_, demux_.ctx->streams[desc_.index], 1);
    if (!codec_) return false;
    frame_ = av_->av_frame_alloc();
    spare_ = av_->av_frame_alloc();
    if (!frame_ || !spare_) return false;
    // A paletted stream keeps its colours behind its format; the demuxer
    // hands them to the decoder only with the file's first packet, which a
    // seek passes by.
    if (par->bits_per_coded_sample > 0 && par->bits_per_coded_sample <= 8 && par->extradata) {
      // 8 bits allow 256 entries or 1024 bytes, 4 bits 16 entries or 64 bytes. A shorter table is
      // cut to whole entries, and the table is taken from the end of the extra data.
      const int entries = 1 << par->bits_per_coded_sample;
      const int bytes = std::min(entries * 4, par->extradata_size) / 4 * 4;
      const uint8_t* src = par->extradata + par->extradata_size - bytes;
      // Colours the stream does not define stay opaque black.
      palette_.assign(256, 0xFF000000u);
      // The bytes are stored blue, green, red, unused: 10 20 30 00 in hex becomes 0xFF302010.
      for (int i = 0; i < bytes / 4; ++i)
        palette_[i] = 0xFF000000u | (uint32_t(src[4 * i + 2]) << 16) | (uint32_t(src[4 * i + 1]) << 8) | src[4 * i];
    }
    BITMAPINFOHEADER w{};
    return Wanted(wanted, w) && SetFormat(w);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IGetFrame) {
      *out = static_cast<IGetFrame*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }

  // Returns a header followed by the pixels, in a block that the reader owns. The next GetFrame
  // for another position or a SetFormat overwrites or replaces it, so a caller who needs it longer
  // must copy it. Null outside the stream or when nothing could be decoded.
  LPVOID STDMETHODCALLTYPE GetFrame(LONG pos) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t start = desc_.info.dwStart;
    int64_t end = start + desc_.info.dwLength;
    if (pos < start || pos >= end) return nullptr;
    // Asking again for the picture just shown costs neither decoding nor scaling.
    if (pos == shownPos_) return picture_.data();
    if (!Decode(pos)) return nullptr;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(picture_.data());
    if (!converter_.Convert(av_, frame_, *header, picture_.data() + sizeof(BITMAPINFOHEADER))) return nullptr;
    shownPos_ = pos;
    return picture_.data();
  }
  HRESULT STDMETHODCALLTYPE Begin(LONG, LONG, LONG) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE End() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetFormat(LPBITMAPINFOHEADER wanted, LPVOID buffer, int, int, int, int) override {
    if (buffer) return AVIERR_UNSUPPORTED;  // frames always land in the reader's own block
    std::lock_guard<std::mutex> lock(mutex_);
    BITMAPINFOHEADER w{};
    // Checked before anything is changed, so a refused wish leaves the current format in place.
    if (!Wanted(wanted, w)) return AVIERR_BADFORMAT;
    return SetFormat(w) ? S_OK : AVIERR_MEMORY;
  }

  // The header of the frames to make from a caller's wish; false when the
  // wish is not one this reader can give.
  bool Wanted(const BITMAPINFOHEADER* wanted, BITMAPINFOHEADER& out) const {
    // Starts from the stream's own size in 24-bit RGB; the wish then replaces single values.
    out = {};
    out.biSize = sizeof(BITMAPINFOHEADER);
    out.biWidth = desc_.info.rcFrame.right;
    out.biHeight = desc_.info.rcFrame.bottom;
    out.biPlanes = 1;
    out.biBitCount = 24;
    out.biCompression = BI_RGB;
    // The best-display request is a special number passed in place of a pointer, so it has to be
    // ruled out before `wanted` is read.
    if (wanted && reinterpret_cast<uintptr_t>(wanted) != AVIGETFRAMEF_BESTDISPLAYFMT) {
      if (wanted->biCompression != BI_RGB || (wanted->biBitCount != 24 && wanted->biBitCount != 32)) return false;
      out.biBitCount = wanted->biBitCount;
      if (wanted->biWidth != 0) out.biWidth = wanted->biWidth;
      if (wanted->biHeight != 0) out.biHeight = wanted->biHeight;
      // A negative height asks for top-down rows, a negative width means nothing. With both sides
      // at 16384 and 32 bits the picture is 2^30 bytes, which still fits biSizeImage.
      if (out.biWidth <= 0 || out.biWidth > 16384 || out.biHeight == 0 || out.biHeight > 16384 ||
          out.biHeight < -16384)
        return false;
    }
    return true;
  }

 private:
  // Takes no lock: the public SetFormat holds it already, and Open runs before anyone else has the
  // reader.
  bool SetFormat(const BITMAPINFOHEADER& header) {
    int h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    size_t stride = ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    size_t bytes = stride * h;
    try {
      // Header and pixels share one block, because GetFrame hands out a single pointer to both.
      picture_.assign(sizeof(BITMAPINFOHEADER) + bytes, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    BITMAPINFOHEADER copy = header;
    copy.biSizeImage = static_cast<DWORD>(bytes);
    std::memcpy(picture_.data(), &copy, sizeof(copy));
    // The old picture is gone, so the next GetFrame must convert again even for the same position.
    shownPos_ = -1;
    return true;
  }

  // A paletted picture decoded without colours (after a seek) takes the
  // stream's own.
  void UsePalette(AVFrame* f) const {
    // Does nothing for streams without a colour table or for pictures that are not paletted. One
    // non-zero entry shows that the decoder had colours, and those are kept.
    if (palette_.empty() || f->format != AV_PIX_FMT_PAL8 || !f->data[1]) return;
    const auto* colours = reinterpret_cast<const uint32_t*>(f->data[1]);
    for (int i = 0; i < 256; ++i)
      if (colours[i] != 0) return;
    std::memcpy(f->data[1], palette_.data(), 256 * 4);
  }

  // The last key frame at or before `pos` by the demuxer's index (-1 unknown).
  int64_t KeyFrameBefore(int64_t pos) const {
    // The index runs in time order, so the search stops at the first entry after `pos`. With key
    // frames at 0, 50 and 100, position 70 gives 50.
    AVStream* st = demux_.ctx->streams[desc_.index];
    int count = av_->avformat_index_get_entries_count(st);
    int64_t best = -1;
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* e = av_->avformat_index_get_entry(st, i);
      if (!e || e->timestamp > pos) break;
      if (e->flags & AVINDEX_KEYFRAME) best = e->timestamp;
    }
    return best;
  }

  // Leaves in frame_ the picture shown at `pos`: the last decoded picture
  // whose time is not after it (a missing frame shows its predecessor).
  bool Decode(int64_t pos) {
    // Decoding goes on from the last picture only for a later position and while the decoder can
    // still deliver. Anything else, going back included, starts from a seek.
    bool forward = decodedPos_ >= 0 && pos > decodedPos_ && !drained_;
    if (forward && pos > decodedPos_ + 1) {
      // At 10 with 200 wanted and a key frame at 150, seeking saves decoding 11 to 149. With the
      // last key frame at 0 reading on is the shorter way.
      int64_t key = KeyFrameBefore(pos);
      if (key > decodedPos_) forward = false;  // a seek to the nearer key frame is quicker
    }
    if (!forward) {
      // When the index cannot find the position, decoding starts at the beginning of the stream
      // instead.
      if (av_->av_seek_frame(demux_.ctx, desc_.index, pos, AVSEEK_FLAG_BACKWARD) < 0 &&
          av_->av_seek_frame(demux_.ctx, desc_.index, desc_.info.dwStart, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
      // The decoder still holds pictures from before the seek, which would otherwise come out as
      // if they belonged to the new place.
      av_->avcodec_flush_buffers(codec_);
      decodedPos_ = -1;
      drained_ = false;
      pendingEnd_ = false;
      av_->av_frame_unref(frame_);
    } else if (decodedPos_ == pos) {
      return true;
    }
    Packet pkt(av_);
    int64_t counter = decodedPos_;
    for (;;) {
      // Takes pictures out first and feeds a packet only when the decoder asks for more, since one
      // packet may give no picture or several.
      int r = av_->avcodec_receive_frame(codec_, spare_);
      if (r == 0) {
        int64_t t = spare_->best_effort_timestamp != AV_NOPTS_VALUE ? spare_->best_effort_timestamp : spare_->pts;
        // A picture without any time counts as the one after its predecessor.
        if (t == AV_NOPTS_VALUE) t = counter + 1;
        counter = t;
        // With pictures at 4 and 6 and 5 wanted, 4 stays in frame_ and is shown. When the first
        // picture after a seek is already too late, there is no predecessor and it is used itself.
        if (t > pos && decodedPos_ >= 0) {
          // The picture after the one asked for: keep it out; the shown one stays.
          // It is decoded again on the next forward request, so seek then.
          drained_ = true;
          return true;
        }
        UsePalette(spare_);
        // frame_ keeps the newest usable picture, and the older one becomes the buffer for the
        // next receive.
        std::swap(frame_, spare_);
        decodedPos_ = t;
        if (t >= pos) return true;
        continue;
      }
      if (r == AVERROR_EOF) {
        // After its end the decoder takes no more packets until it is flushed, so the next request
        // has to seek. The last picture still answers positions behind it.
        drained_ = true;
        return decodedPos_ >= 0;
      }
      if (r != AVERROR(EAGAIN)) return false;
      // The end has been signalled already and no packets follow, so asking on would loop for
      // ever.
      if (pendingEnd_) return decodedPos_ >= 0;
      int rr = av_->av_read_frame(demux_.ctx, pkt.p);
      if (rr < 0) {
        // End of the file (or a damaged tail): let the decoder give what it holds.
        pendingEnd_ = true;
        // A null packet tells the decoder to hand out the pictures it has held back for
        // reordering.
        av_->avcodec_send_packet(codec_, nullptr);
        continue;
      }
      if (pkt.p->stream_index == desc_.index) {
        int s = av_->avcodec_send_packet(codec_, pkt.p);
        (void)s;  // a damaged packet is skipped; its picture is missing
      }
      av_->av_packet_unref(pkt.p);
    }
  }

  // Guards the demuxer position, the decoder state and the picture block together.
  std::mutex mutex_;
  const Api* av_;
  std::shared_ptr<const FileDesc> file_;
  StreamDesc desc_;
  Demuxer demux_;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;  // the picture last decoded at or before the request
  AVFrame* spare_ = nullptr;
  // Time of the picture in frame_, -1 when there is none since the last seek.
  int64_t decodedPos_ = -1;
  // Set when the decoder cannot simply go on, at its end or after a picture was thrown away;
  // forces a seek.
  bool drained_ = false;
  // The file is read to its end and the decoder has been told so.
  bool pendingEnd_ = false;
  // Position that picture_ shows, -1 when it holds no converted picture.
  int64_t shownPos_ = -1;
  Converter converter_;
  std::vector<uint8_t> picture_;
  std::vector<uint32_t> palette_;  // ARGB, from the stream's format
};

// ---- a stream of a file --------------------------------------------------------

class FileStream final : public Counted<StreamImpl> {
 public:
  FileStream(const Api* av, std::shared_ptr<const FileDesc> file, size_t which)
      : av_(av), file_(std::move(file)), desc_(file_->streams[which]) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IAVIStream || riid == IID_SonveraAviStream) {
      *out = static_cast<IAVIStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Create(LPARAM, LPARAM) override { return AVIERR_UNSUPPORTED; }
  // Copies no more than the caller's size, so a caller with a shorter structure gets its first
  // fields.
  HRESULT STDMETHODCALLTYPE Info(AVISTREAMINFOW* info, LONG size) override {
    if (!info || size < 0) return AVIERR_BADPARAM;
    std::memcpy(info, &desc_.info, std::min<size_t>(size, sizeof(AVISTREAMINFOW)));
    return AVIERR_OK;
  }
  LONG STDMETHODCALLTYPE FindSample(LONG pos, LONG flags) override {
    LONG start = static_cast<LONG>(desc_.info.dwStart);
    LONG end = start + static_cast<LONG>(desc_.info.dwLength);
    if (pos < start || pos >= end) return -1;
    if ((flags & FIND_RET) == FIND_LENGTH) return desc_.info.dwSampleSize ? static_cast<LONG>(desc_.info.dwSampleSize) : -1;
    // Only video is searched for key frames; in other streams every sample counts as one and `pos`
    // itself is the answer.
    if (!(flags & FIND_KEY) || desc_.info.fccType != streamtypeVIDEO) return pos;
    // Key frames by the demuxer's index, opened for the question.
    Demuxer d;
    if (!d.Open(av_, file_->hostPath) || desc_.index >= static_cast<int>(d.ctx->nb_streams)) return -1;
    AVStream* st = d.ctx->streams[desc_.index];
    int count = av_->avformat_index_get_entries_count(st);
    LONG prev = -1, next = -1;
    for (int i = 0; i < count; ++i) {
      const AVIndexEntry* e = av_->avformat_index_get_entry(st, i);
      if (!e || !(e->flags & AVINDEX_KEYFRAME)) continue;
      // With key frames at 0, 50 and 100, position 70 gives 50 before and 100 after; position 50
      // gives 50 for both. A side without a key frame stays -1.
      if (e->timestamp <= pos) prev = static_cast<LONG>(e->timestamp);
      if (e->timestamp >= pos && next < 0) next = static_cast<LONG>(e->timestamp);
    }
    // Without an index nothing is known about key frames, so the position is taken as it is.
    if (count == 0) return pos;
    return (flags & FIND_NEXT) ? next : prev;
  }
  // A null `format` asks for the size only. A buffer that is too small gets nothing copied, but
  // `size` then tells what is needed. The format is the same at every position.
  HRESULT STDMETHODCALLTYPE ReadFormat(LONG, LPVOID format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    LONG need = static_cast<LONG>(desc_.format.size());
    if (!format) {
      *size = need;
      return AVIERR_OK;
    }
    if (*size < need) {
      *size = need;
      return AVIERR_BUFFERTOOSMALL;
    }
    std::memcpy(format, desc_.format.data(), desc_.format.size());
    *size = need;
    return AVIERR_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFormat(LONG, LPVOID, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                                 LONG* samplesRead) override;
  HRESULT STDMETHODCALLTYPE Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE Delete(LONG, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_NODATA; }
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE SetInfo(AVISTREAMINFOW*, LONG) override { return AVIERR_READONLY; }

  // The returned reader holds one reference, which belongs to the caller. It opens the file for
  // itself, so it does not disturb Read on this stream.
  PGETFRAME OpenFrames(const BITMAPINFOHEADER* wanted) override {
    if (desc_.info.fccType != streamtypeVIDEO || !desc_.decodable) return nullptr;
    auto* reader = new (std::nothrow) FrameReader(av_, file_, desc_);
    if (!reader) return nullptr;
    if (!reader->Open(wanted)) {
      // Drops the only reference and so deletes the reader.
      reader->Release();
      return nullptr;
    }
    return reader;
  }
  // A file stream is its own source, so the position passes through unchanged. The result carries
  // no added reference.
  StreamImpl* Resolve(LONG pos, LONG& sourcePos) override {
    LONG start = static_cast<LONG>(desc_.info.dwStart);
    if (pos < start || pos >= start + static_cast<LONG>(desc_.info.dwLength)) return nullptr;
    sourcePos = pos;
    return this;
  }
  bool IsFileStream() const override { return true; }

 private:
  // Puts the next unread packet at sample `pos`; false at the end.
  bool Position(int64_t pos);

  // Guards the sequential reader and the chunk fields; FindSample does without it because it opens
  // a demuxer of its own.
  std::mutex mutex_;
  const Api* av_;
  std::shared_ptr<const FileDesc> file_;
  // Refers into the object that file_ holds, so file_ must stay declared before it and must not be
  // replaced.
  const StreamDesc& desc_;
  // The sequential reader of the stored data, opened on first Read.
  std::unique_ptr<Demuxer> reader_;
  std::vector<uint8_t> chunk_;  // the packet under the read position
  int64_t chunkFirst_ = -1;     // its first sample (-1: none)
  // Samples in chunk_; 1 for a stream whose chunks count as one sample each.
  int64_t chunkCount_ = 0;
  int64_t nextDts_ = 0;  // the running count for packets without times
};

bool FileStream::Position(int64_t pos) {
  // Small reads in a row are served from the packet already held.
  if (chunkFirst_ >= 0 && pos >= chunkFirst_ && pos < chunkFirst_ + chunkCount_) return true;
  if (!reader_) {
    reader_ = std::make_unique<Demuxer>();
    if (!reader_->Open(av_, file_->hostPath) || desc_.index >= static_cast<int>(reader_->ctx->nb_streams)) {
      reader_.reset();
      return false;
    }
    chunkFirst_ = -1;
  }
  // Forward reads go on from where the last one ended; anything else seeks.
  if (chunkFirst_ < 0 || pos < chunkFirst_ || pos > chunkFirst_ + chunkCount_ + 64) {
    // Up to 64 samples past the held packet are reached by reading on: with samples 0 to 9 held,
    // 74 still reads on and 75 seeks.
    if (av_->av_seek_frame(reader_->ctx, desc_.index, pos, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_->av_seek_frame(reader_->ctx, desc_.index, desc_.info.dwStart, AVSEEK_FLAG_BACKWARD) < 0)
      return false;
    chunkFirst_ = -1;
    nextDts_ = desc_.info.dwStart;
  }
  Packet pkt(av_);
  DWORD sampleSize = desc_.info.dwSampleSize;
  while (av_->av_read_frame(reader_->ctx, pkt.p) >= 0) {
    if (pkt.p->stream_index != desc_.index) {
      av_->av_packet_unref(pkt.p);
      continue;
    }
    int64_t first = pkt.p->dts != AV_NOPTS_VALUE ? pkt.p->dts : nextDts_;
    // 4096 bytes at 4 bytes a sample are 1024 samples. Bytes left over after the last whole sample
    // are dropped from chunk_.
    int64_t count = sampleSize ? pkt.p->size / sampleSize : 1;
    nextDts_ = first + count;
    chunk_.assign(pkt.p->data, pkt.p->data + (sampleSize ? count * sampleSize : pkt.p->size));
    chunkFirst_ = first;
    chunkCount_ = count;
    av_->av_packet_unref(pkt.p);
    if (count > 0 && pos >= first && pos < first + count) return true;
    // The later packet stays in chunk_, so a read at its own position finds it without a seek.
    if (first > pos) return false;  // the stream has a gap there
  }
  // The demuxer stands at the end now, so the next call has to seek.
  chunkFirst_ = -1;
  return false;
}

// Gathers samples packet by packet through Position until the wish, the stream or the buffer ends.
// A short read is a success, and samplesRead tells how far it got. A null buffer copies nothing
// and only counts.
HRESULT STDMETHODCALLTYPE FileStream::Read(LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                                           LONG* samplesRead) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared first, so that a failed call does not leave old numbers behind.
  if (bytes) *bytes = 0;
  if (samplesRead) *samplesRead = 0;
  if (bufferSize < 0 || (samples < 0 && samples != AVISTREAMREAD_CONVENIENT)) return AVIERR_BADPARAM;
  int64_t first = desc_.info.dwStart;
  int64_t end = first + desc_.info.dwLength;
  if (start < first) return AVIERR_BADPARAM;
  // Reading at or behind the end is no error, it gives 0 samples; before the start it is one.
  if (start >= end || samples == 0) return AVIERR_OK;
  DWORD sampleSize = desc_.info.dwSampleSize;
  // A convenient read takes what the buffer can hold when samples have a fixed size, and a single
  // chunk otherwise.
  int64_t want = samples == AVISTREAMREAD_CONVENIENT ? (sampleSize ? end - start : 1) : samples;
  want = std::min<int64_t>(want, end - start);
  int64_t doneSamples = 0, doneBytes = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t pos = start;
  while (doneSamples < want) {
    if (!Position(pos)) {
      // Samples already copied are worth more than the error, so it is reported only when there
      // are none.
      if (doneSamples == 0) return AVIERR_FILEREAD;
      break;
    }
    int64_t offsetSamples = pos - chunkFirst_;
    // With samples 1000 to 1999 held, position 1500 and 800 wanted, this takes 500 and the next
    // packet gives the other 300.
    int64_t take = sampleSize ? std::min<int64_t>(chunkCount_ - offsetSamples, want - doneSamples) : 1;
    int64_t takeBytes = sampleSize ? take * sampleSize : static_cast<int64_t>(chunk_.size());
    if (buffer) {
      int64_t room = bufferSize - doneBytes;
      if (takeBytes > room) {
        // A chunk is never split. When the first one does not fit, `bytes` tells the size it
        // needs.
        if (!sampleSize) {
          if (doneSamples == 0) {
            if (bytes) *bytes = static_cast<LONG>(takeBytes);
            return AVIERR_BUFFERTOOSMALL;
          }
          break;
        }
        // 10 bytes of room at 4 bytes a sample take 2 samples; on the next pass the 2 bytes left
        // take none and the loop ends.
        take = room / sampleSize;
        takeBytes = take * sampleSize;
        if (take == 0) {
          if (doneSamples == 0) return AVIERR_BUFFERTOOSMALL;
          break;
        }
      }
      if (takeBytes > 0)
        std::memcpy(out + doneBytes, chunk_.data() + (sampleSize ? offsetSamples * sampleSize : 0), takeBytes);
    }
    doneSamples += take;
    doneBytes += takeBytes;
    pos += take;
    // A convenient read of stored chunks stops with the packet.
    if (samples == AVISTREAMREAD_CONVENIENT && (!buffer || !sampleSize)) break;
  }
  if (bytes) *bytes = static_cast<LONG>(doneBytes);
  if (samplesRead) *samplesRead = static_cast<LONG>(doneSamples);
  return AVIERR_OK;
}

// ---- the file --------------------------------------------------------------------

class AviFile final : public Counted<IAVIFile> {
 public:
  // Holds no open demuxer, only the description that its streams share.
  AviFile(const Api* av, std::shared_ptr<const FileDesc> desc) : av_(av), desc_(std::move(desc)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IAVIFile) {
      *out = static_cast<IAVIFile*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE Info(AVIFILEINFOW* info, LONG size) override {
    if (!info || size < 0) return AVIERR_BADPARAM;
    std::memcpy(info, &desc_->info, std::min<size_t>(size, sizeof(AVIFILEINFOW)));
    return AVIERR_OK;
  }
  // `param` counts only the streams of the wanted type, or all of them for type 0: with video,
  // sound, sound, the sound stream 1 is the third. The new stream shares the description and may
  // outlive the file object.
  HRESULT STDMETHODCALLTYPE GetStream(PAVISTREAM* stream, DWORD fccType, LONG param) override {
    if (!stream) return AVIERR_BADPARAM;
    *stream = nullptr;
    if (param < 0) return AVIERR_NODATA;
    LONG seen = 0;
    for (size_t i = 0; i < desc_->streams.size(); ++i) {
      if (fccType != 0 && desc_->streams[i].info.fccType != fccType) continue;
      if (seen++ != param) continue;
      auto* s = new (std::nothrow) FileStream(av_, desc_, i);
      if (!s) return AVIERR_MEMORY;
      *stream = s;
      return AVIERR_OK;
    }
    return AVIERR_NODATA;
  }
  HRESULT STDMETHODCALLTYPE CreateStream(PAVISTREAM* stream, AVISTREAMINFOW*) override {
    if (stream) *stream = nullptr;
    return AVIERR_READONLY;
  }
  HRESULT STDMETHODCALLTYPE WriteData(DWORD, LPVOID, LONG) override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE ReadData(DWORD, LPVOID, LONG*) override { return AVIERR_NODATA; }
  HRESULT STDMETHODCALLTYPE EndRecord() override { return AVIERR_READONLY; }
  HRESULT STDMETHODCALLTYPE DeleteStream(DWORD, LONG) override { return AVIERR_READONLY; }

 private:
  const Api* av_;
  std::shared_ptr<const FileDesc> desc_;
};

}  // namespace

namespace sonvera::vfw::detail {
// Gives the library's other sources the same test for own streams that is used here.
StreamImpl* ImplOf(PAVISTREAM stream) { return Impl(stream); }
}  // namespace sonvera::vfw::detail

void AVIFileInit() {
  g_initCount.fetch_add(1);
}

void AVIFileExit() {
  // Never goes below 0, even with more exits than inits. A failed exchange loads the current count
  // into `n`, and the test is made again.
  int n = g_initCount.load();
  while (n > 0 && !g_initCount.compare_exchange_weak(n, n - 1)) {
  }
}

HRESULT AVIFileOpenW(PAVIFILE* file, LPCWSTR path, UINT mode, const CLSID* handler) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  if (!path) return AVIERR_BADPARAM;
  // OF_READ is 0 and cannot be tested for, so the writing modes are refused one by one.
  if (mode & (OF_WRITE | OF_READWRITE | OF_CREATE)) return AVIERR_READONLY;
  if (handler && *handler != GUID_NULL) return REGDB_E_CLASSNOTREG;
  std::string host;
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return AVIERR_FILEOPEN;
  // The RIFF form picks the handler, as the system's file handlers do.
  unsigned char head[12] = {};
  {
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) return AVIERR_FILEOPEN;
    size_t got = std::fread(head, 1, sizeof(head), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return AVIERR_FILEREAD;
    // Too short for "RIFF", the 4-byte size and the form that follows it.
    if (got < sizeof(head)) return AVIERR_BADFORMAT;
  }
  if (std::memcmp(head, "RIFF", 4) != 0) return AVIERR_BADFORMAT;
  bool wave = std::memcmp(head + 8, "WAVE", 4) == 0;
  if (!wave && std::memcmp(head + 8, "AVI ", 4) != 0) return AVIERR_BADFORMAT;
  const Api* av = sonvera::ffmpeg::Av();
  if (!av) return REGDB_E_CLASSNOTREG;
  sonvera::ffmpeg::QuietLog(*av);  // damaged files are answered with result codes
  // Filled while it is still private to this call; from AviFile on it is shared as const.
  auto desc = std::make_shared<FileDesc>();
  HRESULT hr = Describe(av, host, wave, *desc);
  if (FAILED(hr)) return hr;
  auto* f = new (std::nothrow) AviFile(av, std::move(desc));
  if (!f) return AVIERR_MEMORY;
  *file = f;
  return AVIERR_OK;
}

ULONG AVIFileAddRef(PAVIFILE file) { return file ? file->AddRef() : 0; }
ULONG AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }

HRESULT AVIFileInfoW(PAVIFILE file, LPAVIFILEINFOW info, LONG size) {
  return file ? file->Info(info, size) : AVIERR_BADHANDLE;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD fccType, LONG param) {
  if (!file) {
    // Cleared here too, so the caller finds null on this path as on the failures inside GetStream.
    if (stream) *stream = nullptr;
    return AVIERR_BADHANDLE;
  }
  return file->GetStream(stream, fccType, param);
}

ULONG AVIStreamAddRef(PAVISTREAM stream) { return stream ? stream->AddRef() : 0; }
ULONG AVIStreamRelease(PAVISTREAM stream) { return stream ? stream->Release() : 0; }

HRESULT AVIStreamInfoW(PAVISTREAM stream, LPAVISTREAMINFOW info, LONG size) {
  return stream ? stream->Info(info, size) : AVIERR_BADHANDLE;
}

LONG AVIStreamStart(PAVISTREAM stream) {
  AVISTREAMINFOW info{};
  if (!stream || FAILED(stream->Info(&info, sizeof(info)))) return -1;
  return static_cast<LONG>(info.dwStart);
}

LONG AVIStreamLength(PAVISTREAM stream) {
  AVISTREAMINFOW info{};
  if (!stream || FAILED(stream->Info(&info, sizeof(info)))) return -1;
  return static_cast<LONG>(info.dwLength);
}

LONG AVIStreamEnd(PAVISTREAM stream) {
  AVISTREAMINFOW info{};
  if (!stream || FAILED(stream->Info(&info, sizeof(info)))) return -1;
  // The first position after the stream, not its last sample.
  return static_cast<LONG>(info.dwStart + info.dwLength);
}

LONG AVIStreamFindSample(PAVISTREAM stream, LONG pos, LONG flags) {
  return stream ? stream->FindSample(pos, flags) : -1;
}

LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample) {
  AVISTREAMINFOW info{};
  if (!stream || FAILED(stream->Info(&info, sizeof(info))) || info.dwRate == 0) return -1;
  // At rate 25 and scale 1, sample 50 gives 50 * 1 * 1000 / 25 = 2000 ms. The product is made in
  // 64 bits because it soon outgrows 32.
  return static_cast<LONG>(static_cast<int64_t>(sample) * info.dwScale * 1000 / info.dwRate);
}

LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG ms) {
  AVISTREAMINFOW info{};
  if (!stream || FAILED(stream->Info(&info, sizeof(info))) || info.dwScale == 0) return -1;
  // Rounds down to the sample showing at that time: at rate 25 and scale 1, both 2000 and 2039 ms
  // give 50.
  return static_cast<LONG>(static_cast<int64_t>(ms) * info.dwRate / (static_cast<int64_t>(info.dwScale) * 1000));
}

HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG pos, LPVOID format, LONG* formatSize) {
  return stream ? stream->ReadFormat(pos, format, formatSize) : AVIERR_BADHANDLE;
}

HRESULT AVIStreamFormatSize(PAVISTREAM stream, LONG pos, LONG* formatSize) {
  // A null format makes ReadFormat report the size alone.
  return AVIStreamReadFormat(stream, pos, nullptr, formatSize);
}

HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samplesRead) {
  return stream ? stream->Read(start, samples, buffer, bufferSize, bytes, samplesRead) : AVIERR_BADHANDLE;
}

// Works only for streams of this library; a foreign one gives null. The reader must be given back
// through AVIStreamGetFrameClose.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted) {
  StreamImpl* impl = Impl(stream);
  if (!impl) return nullptr;
  if (reinterpret_cast<uintptr_t>(wanted) == AVIGETFRAMEF_BESTDISPLAYFMT) wanted = nullptr;
  return impl->OpenFrames(wanted);
}

LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos) { return frames ? frames->GetFrame(pos) : nullptr; }

HRESULT AVIStreamGetFrameClose(PGETFRAME frames) {
  if (!frames) return AVIERR_BADHANDLE;
  // Frees the picture block when this was the last reference, so pointers from AVIStreamGetFrame
  // end here.
  frames->Release();
  return AVIERR_OK;
}

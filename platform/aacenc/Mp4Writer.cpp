/*
 * Writes AAC access units into an MP4 audio file with one track. CreateMp4File opens the file and
 * keeps the stream's parameters, WriteMp4Sample appends each unit straight to the file and
 * remembers its size, and CloseMp4File builds the movie box from those sizes and fills in the size
 * of the media data. The units are never held in memory, which is why the movie box comes last and
 * the media header is corrected afterwards. A failed write is remembered in the context, blocks
 * further samples and makes the close report failure. The context owns the file handle, so each
 * successful create needs a close.
 */
#include "platform/aacenc/Mp4Writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

// Samples per chunk of the sample table (the samples lie one after the
// other in the media data, so the chunks only group them).
constexpr uint32_t kSamplesPerChunk = 64;
// "ftyp" (28 bytes), then "free" and the media-data header (16).
constexpr uint64_t kFtypSize = 28;
// Both forms of the header written at close take these 16 bytes, so the first sample lies at
// offset 28 + 16 = 44 either way.
constexpr uint64_t kMdatHeader = 16;

// Builds one box as a byte string: four bytes kept free for the size, the type, then the fields in
// big-endian order. The writers return the box itself, so fields can be chained in file order.
class Box {
 public:
  explicit Box(const char* type) { U32(0).Tag(type); }
  // Keeps only the low eight bits, which is why the wider writers can pass shifted values without
  // masking: U16(0x1234) appends 0x12 and 0x34.
  Box& U8(uint32_t v) {
    bytes_.push_back(uint8_t(v));
    return *this;
  }
  Box& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Box& U24(uint32_t v) { return U8(v >> 16).U16(v); }
  Box& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  Box& U64(uint64_t v) { return U32(uint32_t(v >> 32)).U32(uint32_t(v)); }
  Box& Tag(uint32_t v) { return U32(v); }
  Box& Tag(const char* t) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(t[i]));
    return *this;
  }
  Box& Full(uint32_t version, uint32_t flags) { return U8(version).U24(flags); }
  Box& Zeros(size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  Box& Bytes(const std::vector<uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // Takes a finished copy of the child, so a box must be complete before it is added; later
  // changes to it do not reach the parent.
  Box& Add(const Box& child) { return Bytes(child.Done()); }
  // The unity matrix of movie and track headers.
  Box& Matrix() { return U32(0x00010000).U32(0).U32(0).U32(0).U32(0x00010000).U32(0).U32(0).U32(0).U32(0x40000000); }
  // The size covers the whole box including its own eight header bytes, so a box with a single
  // four-byte field gets 12. It is patched into a copy, which leaves the box itself open for more
  // fields.
  std::vector<uint8_t> Done() const {
    std::vector<uint8_t> out = bytes_;
    const uint32_t size = uint32_t(out.size());
    out[0] = uint8_t(size >> 24), out[1] = uint8_t(size >> 16), out[2] = uint8_t(size >> 8), out[3] = uint8_t(size);
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
};

// A descriptor of the object-descriptor framework: tag, length, body. The
// length takes one byte below 128 and the four-byte form above.
std::vector<uint8_t> Descriptor(uint8_t tag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out{tag};
  const size_t n = body.size();
  if (n < 128) {
    out.push_back(uint8_t(n));
  } else {
    // Each byte carries seven bits, and the top bit says that another follows. A body of 200 bytes
    // gets 0x80 0x80 0x81 0x48, that is 1 x 128 + 72.
    out.push_back(uint8_t(0x80 | ((n >> 21) & 0x7F)));
    out.push_back(uint8_t(0x80 | ((n >> 14) & 0x7F)));
    out.push_back(uint8_t(0x80 | ((n >> 7) & 0x7F)));
    out.push_back(uint8_t(n & 0x7F));
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

// The order is that of the rate index in the AudioSpecificConfig, which CreateMp4File looks up
// here.
constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

}  // namespace

struct Mp4WriterContext {
  HANDLE file = INVALID_HANDLE_VALUE;
  // Units per second for all durations in the file. `sampleRate` is kept apart because it only
  // fills the sample entry and may be replaced by the rate that the configuration names.
  uint32_t timeScale = 0;
  uint32_t sampleDuration = 0;
  uint32_t avgBitRate = 0, maxBitRate = 0, bufferBytes = 0;
  uint8_t audioProfileLevel = 0xFF;
  uint16_t channels = 2;
  uint32_t sampleRate = 0;
  // The decoder-specific-information block: 0x05, n, the configuration.
  std::vector<uint8_t> decoderInfo;
  // One entry per sample written. It supplies the sample count and the chunk offsets at close, and
  // while it is empty the file still has no headers.
  std::vector<uint32_t> sizes;
  uint64_t mdatBytes = 0;
  // Once set it stays set. After a partial write the recorded sizes would no longer match the
  // file, so nothing more may be appended.
  bool failed = false;

  bool Write(const void* data, size_t n) {
    DWORD written = 0;
    // A write that stores fewer bytes than asked, as on a full disk, counts as a failure too.
    if (!WriteFile(file, data, DWORD(n), &written, nullptr) || written != n) {
      failed = true;
      return false;
    }
    return true;
  }
  bool Write(const std::vector<uint8_t>& v) { return Write(v.data(), v.size()); }

  // Nests the descriptors from the inside out, because each length must be known before its header
  // can be written: the decoder information goes into 0x04, and that one goes with 0x06 into 0x03.
  std::vector<uint8_t> Esds() const {
    std::vector<uint8_t> config;
    config.push_back(0x40);              // audio of ISO/IEC 14496-3
    config.push_back((5 << 2) | 1);      // audio stream, upstream 0, reserved 1
    config.push_back(uint8_t(bufferBytes >> 16));
    config.push_back(uint8_t(bufferBytes >> 8));
    config.push_back(uint8_t(bufferBytes));
    Put32(config, maxBitRate);
    Put32(config, avgBitRate);
    config.insert(config.end(), decoderInfo.begin(), decoderInfo.end());
    std::vector<uint8_t> es{0, 0, 0};  // ES_ID 0, no flags
    const std::vector<uint8_t> dcd = Descriptor(0x04, config);
    es.insert(es.end(), dcd.begin(), dcd.end());
    const std::vector<uint8_t> sl = Descriptor(0x06, {0x02});
    es.insert(es.end(), sl.begin(), sl.end());
    Box esds("esds");
    esds.Full(0, 0).Bytes(Descriptor(0x03, es));
    return esds.Done();
  }

  // Builds the complete movie box from the recorded sizes. At least one sample is required, since
  // the size of the last chunk is computed from `chunks - 1`; CloseMp4File sees to that.
  std::vector<uint8_t> Movie() const {
    const uint32_t count = uint32_t(sizes.size());
    const uint64_t duration = uint64_t(count) * sampleDuration;
    // At 44100 units per second a 32-bit duration lasts about 27 hours. Beyond that the headers
    // switch to version 1, whose times and duration take 64 bits.
    const bool longDuration = duration > 0xFFFFFFFFull;
    auto header = [&](Box& b) {
      if (longDuration)
        b.Full(1, 0).U64(0).U64(0).U32(timeScale).U64(duration);
      else
        b.Full(0, 0).U32(0).U32(0).U32(timeScale).U32(uint32_t(duration));
    };
    Box mvhd("mvhd");
    header(mvhd);
    // The closing 2 is the next free track number, as the only track is number 1.
    mvhd.U32(0x00010000).U16(0x0100).Zeros(10).Matrix().Zeros(24).U32(2);

    // The initial object descriptor: id 1, the profile levels, the track.
    std::vector<uint8_t> iod{0x00, 0x4F, 0xFF, 0xFF, audioProfileLevel, 0xFF, 0xFF};
    // The four bytes are the track number and must match the 1 written into the track header
    // below.
    const std::vector<uint8_t> inc = Descriptor(0x0E, {0, 0, 0, 1});
    iod.insert(iod.end(), inc.begin(), inc.end());
    Box iods("iods");
    iods.Full(0, 0).Bytes(Descriptor(0x10, iod));

    // The track header counts its duration in the movie's time scale. Movie and media headers
    // share one scale here, so the same number serves all three.
    Box tkhd("tkhd");
    if (longDuration)
      tkhd.Full(1, 7).U64(0).U64(0).U32(1).U32(0).U64(duration);
    else
      tkhd.Full(0, 7).U32(0).U32(0).U32(1).U32(0).U32(uint32_t(duration));
    tkhd.Zeros(8).U16(0).U16(0).U16(0x0100).U16(0).Matrix().U32(0).U32(0);

    Box mdhd("mdhd");
    header(mdhd);
    // "und": three letters of five bits, each less 0x60.
    mdhd.U16(((('u' - 0x60) & 31) << 10) | ((('n' - 0x60) & 31) << 5) | (('d' - 0x60) & 31)).U16(0);
    Box hdlr("hdlr");
    hdlr.Full(0, 0).U32(0).Tag("soun").Zeros(12);
    for (const char* c = "SoundHandler"; *c != 0; ++c) hdlr.U8(uint8_t(*c));
    hdlr.U8(0);

    Box smhd("smhd");
    smhd.Full(0, 0).U16(0).U16(0);
    // Flag 1 says that the media data is in this same file, so no location follows.
    Box url("url ");
    url.Full(0, 1);
    Box dref("dref");
    dref.Full(0, 0).U32(1).Add(url);
    Box dinf("dinf");
    dinf.Add(dref);

    Box mp4a("mp4a");
    // The rate is a 16.16 fixed-point number, so 44100 fits but 88200 and 96000 do not and are
    // written as 0. The decoder configuration still carries the real rate.
    mp4a.Zeros(6).U16(1).Zeros(8).U16(channels).U16(16).U16(0).U16(0).U32(sampleRate <= 0xFFFF ? sampleRate << 16 : 0);
    mp4a.Bytes(Esds());
    Box stsd("stsd");
    stsd.Full(0, 0).U32(1).Add(mp4a);
    Box stts("stts");
    stts.Full(0, 0).U32(1).U32(count).U32(sampleDuration);
    Box stsz("stsz");
    // The first 0 says that the samples have no common size, so one size per sample has to follow.
    stsz.Full(0, 0).U32(0).U32(count);
    for (uint32_t s : sizes) stsz.U32(s);
    // Rounds up: 130 samples make 3 chunks, and the last one holds 130 - 2 x 64 = 2.
    const uint32_t chunks = (count + kSamplesPerChunk - 1) / kSamplesPerChunk;
    const uint32_t last = count - (chunks - 1) * kSamplesPerChunk;
    Box stsc("stsc");
    // One entry describes a run of equal chunks. 128 samples need a single entry of 64 per chunk;
    // 130 need two, 64 from chunk 1 on and 2 from chunk 3 on.
    if (last == kSamplesPerChunk || chunks == 1) {
      stsc.Full(0, 0).U32(1).U32(1).U32(chunks == 1 ? last : kSamplesPerChunk).U32(1);
    } else {
      stsc.Full(0, 0).U32(2).U32(1).U32(kSamplesPerChunk).U32(1).U32(chunks).U32(last).U32(1);
    }
    std::vector<uint64_t> offsets;
    // The offsets count from the start of the file. Chunks begin at samples 0, 64, 128 and so on,
    // the same grouping that the chunk table above describes.
    uint64_t offset = kFtypSize + kMdatHeader;
    for (uint32_t i = 0; i < count; ++i) {
      if (i % kSamplesPerChunk == 0) offsets.push_back(offset);
      offset += sizes[i];
    }
    // Offsets only grow, so the last one decides whether the whole table needs 64-bit entries.
    const bool wide = !offsets.empty() && offsets.back() > 0xFFFFFFFFull;
    Box stco(wide ? "co64" : "stco");
    stco.Full(0, 0).U32(uint32_t(offsets.size()));
    for (uint64_t o : offsets) wide ? stco.U64(o) : stco.U32(uint32_t(o));
    Box stbl("stbl");
    stbl.Add(stsd).Add(stts).Add(stsz).Add(stsc).Add(stco);
    Box minf("minf");
    minf.Add(smhd).Add(dinf).Add(stbl);
    Box mdia("mdia");
    mdia.Add(mdhd).Add(hdlr).Add(minf);
    Box trak("trak");
    trak.Add(tkhd).Add(mdia);
    Box moov("moov");
    moov.Add(mvhd).Add(iods).Add(trak);
    return moov.Done();
  }
};

int CreateMp4File(Mp4WriterContext** slot, const wchar_t* path, uint32_t timeScale, uint32_t avgBitRate,
                  uint32_t maxBitRate, uint32_t sampleDuration, uint32_t bufferSizeBits, uint8_t audioProfileLevel,
                  const uint8_t* config, uint32_t configBits) {
  if (slot == nullptr) return 1;
  *slot = nullptr;
  const uint32_t n = (configBits + 7) / 8;
  // The limit of 127 bytes keeps the configuration's length in the single length byte written
  // below. The arguments are checked before the file is created, so a refused call does not empty
  // an existing file.
  if (path == nullptr || *path == 0 || timeScale == 0 || sampleDuration == 0 || (n != 0 && config == nullptr) ||
      n > 127)
    return 1;
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  auto* c = new (std::nothrow) Mp4WriterContext();
  if (c == nullptr) {
    // No context exists yet to own the handle, so it has to be closed here.
    CloseHandle(file);
    return 1;
  }
  c->file = file;
  *slot = c;
  c->timeScale = timeScale;
  c->sampleRate = timeScale;
  c->sampleDuration = sampleDuration;
  c->avgBitRate = avgBitRate;
  c->maxBitRate = maxBitRate;
  c->bufferBytes = (bufferSizeBits + 7) / 8;
  c->audioProfileLevel = audioProfileLevel;
  // The block is built even for an empty configuration and then consists of 0x05 and a length of
  // 0.
  c->decoderInfo.assign(2 + n, 0);
  c->decoderInfo[0] = 0x05;
  c->decoderInfo[1] = uint8_t(n);
  if (n != 0) std::copy(config, config + n, c->decoderInfo.begin() + 2);
  // The sample entry names rate and channels as the configuration gives
  // them (object type, rate index, channel configuration).
  if (n >= 2) {
    // The first two bytes hold five bits of object type, four of rate index and four of channels.
    // For 0x12 0x10 the shifts give index 4, which is 44100, and channel configuration 2.
    const uint32_t bits = (uint32_t(config[0]) << 8) | config[1];
    const uint32_t index = (bits >> 7) & 15;
    const uint32_t channelConfig = (bits >> 3) & 15;
    // An index outside the table leaves the time scale as the rate, and a channel configuration
    // outside 1 to 7 leaves the default of two channels.
    if (index < std::size(kRates)) c->sampleRate = kRates[index];
    if (channelConfig >= 1 && channelConfig <= 6) c->channels = uint16_t(channelConfig);
    if (channelConfig == 7) c->channels = 8;
  }
  return 0;
}

int WriteMp4Sample(Mp4WriterContext* c, const uint8_t* bytes, uint32_t length) {
  // A null pointer is accepted with length 0; that records an empty sample which still takes up
  // its duration.
  if (c == nullptr || c->failed || (bytes == nullptr && length != 0)) return 1;
  if (c->sizes.empty()) {
    // The file-type box and the media-data header come with the first
    // sample: a file that never got one stays empty.
    Box ftyp("ftyp");
    ftyp.Tag("M4A ").U32(0).Tag("M4A ").Tag("mp42").Tag("isom");
    // The chunk offsets are computed from this constant, not from the file, so the box must have
    // exactly this size.
    if (ftyp.Done().size() != kFtypSize) return 1;
    if (!c->Write(ftyp.Done())) return 1;
    // An 8-byte "free" box and the media-data header with a 32-bit size;
    // media data of 4 GiB and more turn both into one header with a
    // 64-bit size at close (the samples stay where they are).
    std::vector<uint8_t> mdat{0, 0, 0, 8, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 'm', 'd', 'a', 't'};
    if (!c->Write(mdat)) return 1;
  }
  if (length != 0 && !c->Write(bytes, length)) return 1;
  // Recorded only after the bytes are written, so the tables never describe a sample that is
  // missing from the file.
  c->sizes.push_back(length);
  c->mdatBytes += length;
  return 0;
}

int CloseMp4File(Mp4WriterContext** slot) {
  // Closing nothing counts as success. The slot is cleared below, so a second close through the
  // same slot does no harm.
  if (slot == nullptr || *slot == nullptr) return 0;
  Mp4WriterContext* c = *slot;
  *slot = nullptr;
  int result = 0;
  // The handle is still closed and the context freed on this path; the file stays on disk without
  // a movie box.
  if (c->sizes.empty() || c->failed) {
    // No media: nothing is inserted into the track and no movie written.
    result = 1;
  } else {
    const std::vector<uint8_t> moov = c->Movie();
    // The file position is still behind the last sample, so the movie box lands after the media
    // data. This has to happen before the seek below.
    bool ok = c->Write(moov);
    // The media-data box's size, now that it is known.
    std::vector<uint8_t> header;
    // The size counts the media box's own eight header bytes but not the "free" box before it: 100
    // bytes of samples give 108.
    const uint64_t small = 8 + c->mdatBytes;
    if (small <= 0xFFFFFFFFull) {
      header = {0, 0, 0, 8, 'f', 'r', 'e', 'e'};
      Put32(header, uint32_t(small));
    } else {
      // A 32-bit size of 1 announces a 64-bit size after the type. The box now begins where "free"
      // stood, so its header counts 16 bytes instead of 8.
      header = {0, 0, 0, 1, 'm', 'd', 'a', 't'};
      const uint64_t size = kMdatHeader + c->mdatBytes;
      Put32(header, uint32_t(size >> 32));
      Put32(header, uint32_t(size));
    }
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(kFtypSize);
    // The short form rewrites only 12 bytes and leaves the "mdat" type already in the file; the
    // long form replaces all 16. Neither reaches the first sample at offset 44.
    ok = ok && SetFilePointerEx(c->file, at, nullptr, FILE_BEGIN) && c->Write(header);
    if (!ok) {
      std::fprintf(stderr, "\nERROR: could not write movie to file; wrong path name ? \n write error %lu\n",
                   static_cast<unsigned long>(GetLastError()));
      result = 1;
    }
  }
  // A failing CloseHandle also turns the result into an error, even if all writes went through.
  if (c->file != INVALID_HANDLE_VALUE && !CloseHandle(c->file)) result = 1;
  delete c;
  return result;
}

// A bounded fuzz run of the MP3 and AAC readers' parsing: MPEG audio frame
// runs, Xing headers with LAME's tag (delay and padding) and VBRI headers,
// ID3v2 sizes, the ADTS frame index, MP4 sample tables and the MP4 boxes
// that name the stretch to play (edit lists, the iTunes item iTunSMPB)
// over damaged synthetic streams in buffers of exactly their size (so
// AddressSanitizer sees a read past them); every few iterations the
// streams go to files that the MP3 file decoder and the AAC reader open
// and read from random places.
// Arguments: iterations, seed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversion/AACFile.h"
#include "conversion/MP3Fraunhofer2009Decoder.h"
#include "conversion/detail/AdtsIndex.h"
#include "conversion/detail/Mp3Scan.h"
#include "conversion/detail/Mp4Gapless.h"
#include "media/MpegAudioFrames.h"
#include "foundation/OvString.h"
#include "platform/win32/files/PathMapping.h"

using namespace conversion_detail;

namespace {

// Every stream, cut and read position is drawn from this one generator, which main seeds once, so
// the same seed and iteration count repeat a run. One draw more or less anywhere changes all that
// follow it.
std::mt19937 g_random;
// How often the readers found something (a run that never does tests
// little).
unsigned g_lameTags = 0, g_vbriHeaders = 0, g_edits = 0, g_smpbItems = 0;

// Gives 0 to bound - 1. A bound of 0 gives 0 instead of dividing by zero.
uint32_t Next(uint32_t bound) { return bound == 0 ? 0 : uint32_t(g_random() % bound); }

// Ends the process at the first broken check, so the iteration printed is the one whose streams
// broke it.
void Fail(const char* what, unsigned iteration) {
  std::fprintf(stderr, "iteration %u: %s\n", iteration, what);
  std::abort();
}

// Overwrites up to seven bytes, then in one case of three cuts the tail off. The cut keeps 1 to
// size bytes: for 100 bytes Next gives 0 to 99, so 1 to 100 remain, and a stream that had bytes
// never becomes empty here.
void Damage(std::vector<uint8_t>& bytes) {
  const uint32_t flips = Next(8);
  for (uint32_t i = 0; i < flips && !bytes.empty(); ++i) bytes[Next(uint32_t(bytes.size()))] = uint8_t(g_random());
  if (Next(3) == 0 && !bytes.empty()) bytes.resize(Next(uint32_t(bytes.size())) + 1);
}

// Builds an optional ID3v2 tag, a gap of filler and up to 59 frames. The first frame may carry a
// Xing or a VBRI header, never both, and Damage runs last over the finished bytes.
std::vector<uint8_t> Mp3Stream() {
  std::vector<uint8_t> s;
  if (Next(3) == 0) {
    const uint32_t body = Next(3000);
    // An ID3v2 size holds seven bits a byte, the top bit clear: a body of 2999 bytes is 23 * 128 +
    // 55, so the last two size bytes are 23 and 55.
    const uint8_t tag[10] = {'I', 'D', '3', 3, 0, 0, uint8_t(body >> 21 & 0x7F), uint8_t(body >> 14 & 0x7F),
                             uint8_t(body >> 7 & 0x7F), uint8_t(body & 0x7F)};
    s.insert(s.end(), tag, tag + 10);
    // A body of 0xFF bytes resembles the start of frame sync words, so a scan that enters the tag
    // meets false starts.
    s.resize(s.size() + body, uint8_t(Next(2) ? 0xFF : 0));
  }
  s.resize(s.size() + Next(500), 0x11);
  static const uint8_t kHeaders[][4] = {
      {0xFF, 0xFB, 0x90, 0x00}, {0xFF, 0xFB, 0x92, 0xC0}, {0xFF, 0xF3, 0x84, 0xC4},
      {0xFF, 0xFB, 0x50, 0x64}, {0xFF, 0xFD, 0x14, 0x00}, {0xFF, 0xE3, 0x18, 0xC4}};
  const uint32_t frames = Next(60);
  const int kind = int(Next(6));
  for (uint32_t f = 0; f < frames; ++f) {
    // Three frames in four keep the stream's own header; the rest draw any of the six, which
    // breaks up a run of like frames.
    const uint8_t* h = kHeaders[Next(4) == 0 ? Next(6) : uint32_t(kind)];
    Mp3Header header;
    // A header the parser refuses adds no frame. If that happens at f == 0, the stream gets no
    // Xing or VBRI header at all, as both are tied to the first pass.
    if (!ParseMp3Header(h, header)) continue;
    const size_t at = s.size();
    s.insert(s.end(), h, h + 4);
    // The length counts the four header bytes too, so the random payload starts at at + 4 and
    // leaves the header whole.
    s.resize(at + size_t(header.length));
    for (size_t i = at + 4; i < s.size(); ++i) s[i] = uint8_t(g_random());
    if (f == 0 && Next(3) != 0) {
      // The Xing header follows the 4 header bytes and the side information: 4 + 32 = 36 for
      // MPEG-1 stereo, 4 + 17 = 21 for MPEG-1 mono or stereo of the lower versions, 4 + 9 = 13 for
      // their mono.
      const size_t x = at + (header.version == 0 ? (header.mono ? 21 : 36) : (header.mono ? 13 : 21));
      // 120 bytes hold the largest header: name and flags 8, frame count 4, byte count 4, seek
      // table 100, quality 4. So whatever flags are drawn, their fields fit in the frame.
      if (x + 120 <= s.size()) {
        std::memcpy(&s[x], Next(2) ? "Xing" : "Info", 4);
        s[x + 4] = s[x + 5] = s[x + 6] = 0;
        // Only the four defined flag bits vary. The fields they announce keep the random payload
        // as their values.
        const uint8_t flags = uint8_t(Next(16));
        s[x + 7] = flags;
        // LAME's tag behind the fields the flags name, now and then.
        const size_t tag = x + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                           ((flags & 8) ? 4 : 0) + (Next(4) == 0 ? Next(8) : 0);
        // Only the nine name bytes are written. The delay and padding further on in the 36-byte
        // tag stay random, so their whole range turns up.
        if (Next(4) != 0 && tag + 36 <= s.size()) {
          static const char* const kNames[] = {"LAME3.100", "Lavf58.76", "Lavc60.31", "LAMEnot.a"};
          std::memcpy(&s[tag], kNames[Next(4)], 9);
        }
      }
    } else if (f == 0 && Next(3) == 0 && at + 36 + 26 <= s.size()) {
      // VBRI stands at 36 whatever the version and channel count, unlike Xing. The bytes behind
      // the name stay random.
      std::memcpy(&s[at + 36], "VBRI", 4);
    }
  }
  Damage(s);
  return s;
}

// Builds a lead of zero bytes and then up to 79 ADTS frames whose headers share one rate index and
// channel setting, and damages the result.
std::vector<uint8_t> AdtsStream() {
  std::vector<uint8_t> s(Next(300), 0);
  const uint32_t frames = Next(80);
  const int sfi = Next(5) == 0 ? int(Next(16)) : 4;
  const int channels = Next(5) == 0 ? int(Next(8)) : 2;
  for (uint32_t f = 0; f < frames; ++f) {
    // The length field counts the 7-byte header. One frame in six draws 0 to 11, so some headers
    // claim less than their own size.
    const uint32_t length = Next(6) == 0 ? Next(12) : 7 + Next(700);
    // The 13-bit length is split over three bytes: 2 bits, 8 bits and 3 bits. For 500 they hold 0,
    // 62 and 4, as 62 * 8 + 4 = 500.
    const uint8_t h[7] = {0xFF, 0xF1, uint8_t((1 << 6) | (sfi << 2) | (channels >> 2)),
                          uint8_t(((channels & 3) << 6) | (length >> 11)), uint8_t(length >> 3),
                          uint8_t(((length & 7) << 5) | 0x1F), 0xFC};
    const size_t at = s.size();
    s.insert(s.end(), h, h + 7);
    // The header is kept whole even if its length field says less, so after a claimed length of 3
    // the next header still starts seven bytes on.
    s.resize(at + std::max<uint32_t>(length, 7));
    for (size_t i = at + 7; i < s.size(); ++i) s[i] = uint8_t(g_random());
  }
  Damage(s);
  return s;
}

// Writes in place in the big-endian order of MP4 fields; b must already reach at + 4 bytes.
void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

// A box: 32-bit size, or now and then the 64-bit form or size 0 (to the
// parent's end); now and then a size that lies.
std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> b(8);
  const uint32_t form = Next(40);
  // A 32-bit size of 1 announces a 64-bit size behind the type, which makes the header 16 bytes: a
  // body of 100 bytes stores 116.
  if (form == 0) {
    b.resize(16);
    PutBe32(b, 0, 1);
    PutBe32(b, 8, 0);
    PutBe32(b, 12, uint32_t(body.size() + 16));
  } else {
    // The lying size is 0 to body + 39 where body + 8 is true, so it can end inside the header or
    // reach up to 31 bytes into what follows.
    PutBe32(b, 0, form == 1 ? 0 : form == 2 ? Next(uint32_t(body.size() + 40)) : uint32_t(body.size() + 8));
  }
  std::memcpy(&b[4], type, 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b(words.size() * 4);
  size_t at = 0;
  for (uint32_t w : words) PutBe32(b, (at++) * 4, w);
  return b;
}

// An empty part adds nothing, which is how Mp4Stream leaves a box out.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// An MP4 file's boxes around a sound track: movie and media headers, an
// edit list of a few entries (version 0 or 1, empty edits, negative
// starts), and a udta/meta/ilst with the iTunes item, in random order and
// with random omissions, then damaged.
std::vector<uint8_t> Mp4Stream() {
  const bool wide = Next(3) == 0;
  const uint32_t entries = Next(3) == 0 ? Next(4) : 1 + Next(2);
  // The entry count is mostly true, but may be any 32-bit value or 0 to 3, so it can promise more
  // entries than the box holds.
  std::vector<uint8_t> list =
      Bytes({wide ? 0x01000000u : 0u, Next(8) == 0 ? uint32_t(g_random()) : Next(8) == 0 ? Next(4) : entries});
  for (uint32_t e = 0; e < entries; ++e) {
    // 0xFFFFFFFF is -1, the mark of an empty edit. It is forced only on the first of two entries,
    // where it stands for silence before the sound.
    const uint32_t start = e == 0 && entries == 2 && Next(2) ? 0xFFFFFFFFu : Next(8) == 0 ? uint32_t(g_random()) : Next(5000);
    // Version 1 entries have 64-bit durations and starts, 20 bytes in all against 12. The high
    // word of the start repeats 0xFFFFFFFF so that -1 stays -1 in 64 bits.
    if (wide)
      list = Cat({list, Bytes({Next(2), uint32_t(g_random()), start == 0xFFFFFFFFu ? start : 0, start, 0x10000})});
    else
      list = Cat({list, Bytes({uint32_t(g_random() % 100000), start, 0x10000})});
  }
  // A scale of 0 gives the reader a value it must not divide by; the media scale below can be 0 as
  // well.
  const uint32_t movieScale = Next(5) == 0 ? 0 : 1000;
  const uint32_t mediaScale = Next(5) == 0 ? Next(3) : 44100;
  // Version 1 has 64-bit times before the scale, which moves it from byte 12 to byte 20.
  std::vector<uint8_t> mvhd = Next(2) ? Bytes({0, 0, 0, movieScale, 10000})
                                      : Bytes({0x01000000u, 0, 0, 0, 0, movieScale, 0, 10000});
  std::vector<uint8_t> mdhd = Bytes({0, 0, 0, mediaScale, 442368});
  std::vector<uint8_t> hdlr = Cat({Bytes({0, 0}), std::vector<uint8_t>{'s', 'o', 'u', Next(4) ? uint8_t('n') : uint8_t('x')},
                                   Bytes({0, 0, 0})});
  // The hex fields agree with the headers above: delay 0x400 = 1024, padding 0x158 = 344 and
  // 0x6BAA8 = 441000 samples add up to the media duration of 442368, and 441000 at 44100 Hz are
  // the movie's 10000 ms.
  std::string text = " 00000000 00000400 00000158 000000000006BAA8 00000000";
  for (uint32_t i = 0, n = Next(4); i < n; ++i) text[Next(uint32_t(text.size()))] = char(g_random());
  if (Next(4) == 0) text.resize(Next(uint32_t(text.size())));
  std::vector<uint8_t> value = Cat({Bytes({1, 0}), std::vector<uint8_t>(text.begin(), text.end())});
  const char* name = Next(5) ? "iTunSMPB" : "iTunNORM";
  std::vector<uint8_t> item = Box("----", Cat({Box("mean", Cat({Bytes({0}), std::vector<uint8_t>{'c', 'o', 'm'}})),
                                               Box("name", Cat({Bytes({0}), std::vector<uint8_t>(name, name + 8)})),
                                               Box("data", value)}));
  // The version word before the children of meta is there only half the time, so the list must be
  // found with and without it.
  std::vector<uint8_t> meta = Cat({Next(2) ? Bytes({0}) : std::vector<uint8_t>{}, Box("hdlr", Bytes({0, 0, 0, 0, 0})),
                                   Box("ilst", item)});
  std::vector<uint8_t> trak = Cat({Next(4) ? Box("edts", Box(Next(8) ? "elst" : "elsx", list)) : std::vector<uint8_t>{},
                                   Box("mdia", Cat({Box("mdhd", mdhd), Box("hdlr", hdlr)}))});
  std::vector<uint8_t> moov = Cat({Box("mvhd", mvhd), Box("trak", trak), Next(2) ? Box("udta", Box("meta", meta))
                                                                                 : std::vector<uint8_t>{}});
  // A track with the handler "vide" goes in front, so the sound track has to be chosen by its
  // handler and not by its place.
  if (Next(3) == 0) moov = Cat({Box("trak", Box("mdia", Box("hdlr", Bytes({0, 0, 0x76696465})))), moov});
  std::vector<uint8_t> s = Cat({Box("ftyp", Bytes({0x4D344120, 0})), Box("mdat", std::vector<uint8_t>(Next(200), 0x21)),
                                Box("moov", moov)});
  Damage(s);
  return s;
}

void ScanMp4(const std::vector<uint8_t>& s, unsigned iteration);

// Serves a byte vector as a source and gives short counts at its end. It keeps a reference, so the
// vector must outlive it.
class CMemorySource : public CByteSource {
 public:
  explicit CMemorySource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  uint64_t Size() override { return m_bytes.size(); }
  uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count) override {
    // Must come before the subtraction, which would wrap for an offset past the end. With 10
    // bytes, a request for 9 at offset 8 gives 2.
    if (offset >= m_bytes.size()) return 0;
    const uint32_t n = uint32_t(std::min<uint64_t>(count, m_bytes.size() - offset));
    if (n > 0) std::memcpy(destination, m_bytes.data() + offset, n);
    return n;
  }

 private:
  const std::vector<uint8_t>& m_bytes;
};

void ScanMp3(const std::vector<uint8_t>& s, unsigned iteration) {
  // An exact copy on the heap: a read past it is seen.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size() + 1]);
  if (!s.empty()) std::memcpy(exact.get(), s.data(), s.size());
  Mp3Run run;
  const size_t from = Next(uint32_t(s.size() + 1));
  if (FindMp3Run(exact.get(), s.size(), from, Next(uint32_t(s.size() + 2)), run)) {
    // A run that is found must start at or after the asked position, hold at least one frame and
    // end inside the stream.
    if (run.first < from || run.end > s.size() || run.first >= s.size() || run.frames == 0) Fail("frame run", iteration);
    XingHeader xing;
    ParseXingHeader(exact.get() + run.first, s.size() - run.first, run.header, xing);
    // The header readers straight on the frame (any bytes behind it).
    mpegaudio::SFrameHeader header;
    if (mpegaudio::ParseFrameHeader(exact.get() + run.first, header)) {
      mpegaudio::SXingHeader tagged;
      if (mpegaudio::FindXingHeader(exact.get() + run.first, s.size() - run.first, header, tagged)) {
        // Delay and padding are 12-bit fields, hence 4095 at most, and may be reported only
        // together with a header.
        if (tagged.hasEncoderDelay && (!tagged.present || tagged.encoderDelay > 4095 || tagged.encoderPadding > 4095))
          Fail("LAME tag", iteration);
        if (tagged.hasEncoderDelay) ++g_lameTags;
      } else if (tagged.hasEncoderDelay) {
        Fail("LAME tag without a header", iteration);
      }
      // The first frame alone, cut anywhere, in a buffer of exactly that
      // size: the readers stay inside the bytes they are given.
      const size_t frame = std::min<size_t>(header.length, s.size() - run.first);
      // Half the time the frame stays whole, otherwise 1 to frame bytes remain.
      const size_t cut = Next(2) ? frame : Next(uint32_t(frame)) + 1;
      std::unique_ptr<uint8_t[]> alone(new uint8_t[cut]);
      std::memcpy(alone.get(), exact.get() + run.first, cut);
      mpegaudio::SXingHeader inCut;
      // A cut may lose the tag, which is accepted. If the tag is still reported, its values must
      // equal those read from the uncut stream.
      if (mpegaudio::FindXingHeader(alone.get(), cut, header, inCut) && inCut.hasEncoderDelay &&
          (inCut.encoderDelay != tagged.encoderDelay || inCut.encoderPadding != tagged.encoderPadding))
        Fail("LAME tag of a cut frame", iteration);
      mpegaudio::SVbriHeader inCutVbri;
      mpegaudio::FindVbriHeader(alone.get(), cut, header, inCutVbri);
      mpegaudio::SVbriHeader vbri;
      if (mpegaudio::FindVbriHeader(exact.get() + run.first, s.size() - run.first, header, vbri)) {
        // Both are 16-bit fields in the header, so a larger value cannot have come from it.
        if (vbri.delay > 0xFFFF || vbri.tocEntries > 0xFFFF) Fail("VBRI header", iteration);
        ++g_vbriHeaders;
      }
    }
    ContinueMp3Run(exact.get(), s.size(), run.end, run);
  }
  // An ID3v2 header is ten bytes long, so this one ends with the last byte of the stream.
  if (s.size() >= 10) Id3v2TagSize(exact.get() + s.size() - 10);
}

void ScanAdts(const std::vector<uint8_t>& s, unsigned iteration) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size() + 1]);
  if (!s.empty()) std::memcpy(exact.get(), s.data(), s.size());
  const long first = FindFirstAdtsFrame(exact.get(), s.size());
  if (first >= 0) {
    // Nine bytes must remain from the frame's start: with 100 bytes, 91 passes and 92 fails.
    if (size_t(first) + 9 >= s.size() + 1) Fail("first frame", iteration);
    CMemorySource source(s);
    std::vector<uint64_t> offsets;
    if (BuildAdtsIndex(source, uint64_t(first), offsets) == 0) {
      // Offsets must rise strictly, so no frame is listed twice, and each needs nine bytes before
      // the end. A failed build leaves nothing to check.
      for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] + 9 > s.size() || (i > 0 && offsets[i] <= offsets[i - 1])) Fail("frame index", iteration);
    }
  }
  std::vector<SampleEntry> table(Next(50));
  // Offsets may lie up to 99 bytes past the end and sizes may be 0, so tables mix good and bad
  // entries. UsableSamples must stop before the first bad one.
  for (SampleEntry& e : table) e = {uint64_t(Next(uint32_t(s.size() + 100))), Next(2000)};
  const size_t usable = UsableSamples(table, s.size(), 8192);
  for (size_t i = 0; i < usable; ++i)
    if (table[i].offset + table[i].size > s.size() || table[i].size == 0) Fail("sample table", iteration);
}

// The boxes' reader asks only for bytes inside the boxes it walks: a read
// past the end of the file is a fault.
class CStrictSource : public CMemorySource {
 public:
  CStrictSource(const std::vector<uint8_t>& bytes, unsigned iteration)
      : CMemorySource(bytes), m_size(bytes.size()), m_iteration(iteration) {}
  uint32_t ReadAt(uint64_t offset, void* destination, uint32_t count) override {
    // The offset is tested first so that the subtraction cannot wrap. Where the base class would
    // shorten a read, this one ends the run.
    if (offset > m_size || m_size - offset < count) Fail("read past the file", m_iteration);
    return CMemorySource::ReadAt(offset, destination, count);
  }

 private:
  uint64_t m_size;
  unsigned m_iteration;
};

void ScanMp4(const std::vector<uint8_t>& s, unsigned iteration) {
  CStrictSource source(s, iteration);
  const Mp4Trim trim = FindMp4Trim(source);
  // Without a trim, skip and length must stay 0, so a caller that uses them unasked cuts nothing.
  if (!trim.present && (trim.skip != 0 || trim.length != 0)) Fail("mp4 trim", iteration);
  // A scale of 0 marks a trim counted as coming from iTunSMPB; one with a scale is counted as an
  // edit list.
  if (trim.present) ++(trim.scale == 0 ? g_smpbItems : g_edits);
  std::unique_ptr<char[]> text(new char[s.size() + 1]);
  if (!s.empty()) std::memcpy(text.get(), s.data(), s.size());
  uint64_t priming = 0, samples = 0;
  // The whole file is passed as the item's text, so the parser meets arbitrary bytes, zeros among
  // them.
  ParseITunSmpb(text.get(), uint32_t(s.size()), priming, samples);
}

// The names are fixed, so each call overwrites the files of the one before, and after an abort the
// last streams are still on disk.
void ReadFiles(const std::string& dir, const std::vector<uint8_t>& mp3, const std::vector<uint8_t>& aac,
               const std::vector<uint8_t>& mp4, unsigned iteration) {
  const std::string mp3Path = dir + "/fuzz.mp3", aacPath = dir + "/fuzz.aac", mp4Path = dir + "/fuzz.m4a";
  for (const auto& [path, bytes] : {std::pair{mp3Path, &mp3}, std::pair{aacPath, &aac}, std::pair{mp4Path, &mp4}}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) Fail("scratch file", iteration);
    std::fwrite(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
  }
  // Larger than any request below: 4999 * 4 = 19996 bytes for MP3 and 19999 for AAC.
  std::vector<uint8_t> buffer(20000);
  {
    CMP3Fraunhofer2009Decoder d(OvOSAL::OvString(sonvera::win32::HostToMappedPath(mp3Path).c_str()));
    if (d.Open(0, Next(2), 0) == 0) {
      const ULONGLONG length = d.GetLength();
      for (int i = 0; i < 4; ++i) {
        // Positions may lie up to 7999 bytes past the end and, like the counts, are multiples of
        // four, one 16-bit stereo frame.
        const ULONGLONG at = length > 0 ? (ULONGLONG(g_random()) % (length + 8000)) & ~ULONGLONG(3) : 0;
        const DWORD count = Next(5000) * 4;
        if (d.Read(at, count, buffer.data()) > count) Fail("mp3 read", iteration);
      }
      d.GetBytePosition(LONGLONG(Next(100000)));
    }
  }
  // The AAC reader gets both the ADTS stream and the MP4 file. Its positions and counts may be
  // odd.
  for (const std::string& path : {aacPath, mp4Path}) {
    CAACFile a(OvOSAL::OvString(sonvera::win32::HostToMappedPath(path).c_str()));
    if (a.Open() == 0) {
      const ULONGLONG size = a.GetSize();
      for (int i = 0; i < 4; ++i) {
        const ULONGLONG at = size > 0 ? ULONGLONG(g_random()) % (size + 8000) : 0;
        const DWORD count = Next(20000);
        if (a.Read(at, count, buffer.data()) > count) Fail("aac read", iteration);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned iterations = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 10000;
  g_random.seed(argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1);
  const char* home = std::getenv("HOME");
  const std::string dir = home != nullptr ? home : "/tmp";
  std::error_code ignored;
  // An error needs no handling here: if the directory is missing, fopen fails and ReadFiles stops
  // the run.
  std::filesystem::create_directories(dir, ignored);
  for (unsigned i = 0; i < iterations; ++i) {
    const std::vector<uint8_t> mp3 = Mp3Stream();
    const std::vector<uint8_t> aac = AdtsStream();
    const std::vector<uint8_t> mp4 = Mp4Stream();
    ScanMp3(mp3, i);
    ScanAdts(aac, i);
    ScanMp4(mp4, i);
    // True for i = 0 too, so even a run of one iteration covers the file readers; the default
    // 10000 do so 200 times.
    if (i % 50 == 0) ReadFiles(dir, mp3, aac, mp4, i);
  }
  // Reached only if no check failed. A count of 0 means the run never got as far as that kind of
  // header.
  std::printf("%u iterations: %u LAME tags, %u VBRI headers, %u edit lists, %u iTunSMPB items\n", iterations,
              g_lameTags, g_vbriHeaders, g_edits, g_smpbItems);
  return 0;
}

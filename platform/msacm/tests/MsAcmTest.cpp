/*
 * Checks the ACM layer through its public calls: enumerating drivers and formats, suggesting
 * formats, opening streams and converting audio. Most conversions go through Convert, which opens
 * a stream, feeds it in pieces, drains it and returns the bytes. WriteWave then stores results as
 * WAVE files so that ffprobe, ffmpeg and sox can judge them independently of the layer's own
 * decoders. Enumeration callbacks receive their state through the instance argument, which points
 * to an object on the caller's stack. Drivers are expected in a fixed order, and some tests pick
 * them by position.
 */
#include "platform/msacm/MsAcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/winmm/Mmio.h"

using sonvera::testing::RunTool;

namespace {

// Derives the block and byte rate from the other fields: 44100 Hz, 2 channels, 16 bits give a
// block of 4 and 176400 bytes per second; 24-bit mono gives a block of 3.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  const WORD align = WORD(channels * bits / 8);
  return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Writes the same sample to each channel of a frame, interleaved. The frame count is rate times
// seconds, cut to a whole number. A level of 0.5 peaks near 16384 and has an RMS of about 0.354,
// the figure later tests compare with.
std::vector<int16_t> Sine(DWORD rate, WORD channels, double seconds, double hz, double level) {
  const size_t frames = size_t(rate * seconds);
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (WORD c = 0; c < channels; ++c)
      s[i * channels + c] = int16_t(std::lround(level * 32767 * std::sin(2 * M_PI * hz * double(i) / rate)));
  return s;
}

// Relative to full scale and pooled over all channels. An empty vector gives 0 instead of a
// division by zero.
double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += double(v) * v;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size())) / 32768.0;
}

// Converts `input` through a stream in pieces of `chunk` source bytes, the
// last with ACM_STREAMCONVERTF_END, and returns everything the stream made.
std::vector<BYTE> Convert(const WAVEFORMATEX* from, const WAVEFORMATEX* to, const std::vector<BYTE>& input,
                          DWORD chunk = 0) {
  HACMSTREAM has = nullptr;
  EXPECT_EQ(acmStreamOpen(&has, nullptr, const_cast<LPWAVEFORMATEX>(from), const_cast<LPWAVEFORMATEX>(to), nullptr,
                          0, 0, ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
  // EXPECT_EQ records a failure but goes on, so a refused open has to leave here before the null
  // handle is used.
  if (!has) return {};
  // A chunk of 0 sends the whole input in one conversion.
  if (chunk == 0) chunk = DWORD(input.size());
  DWORD room = 0;
  EXPECT_EQ(acmStreamSize(has, chunk, &room, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  std::vector<BYTE> src(chunk), dst(room + 1, 0xEE);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src.data();
  h.cbSrcLength = chunk;
  h.pbDst = dst.data();
  h.cbDstLength = room;  // one guard byte past the buffer the stream knows
  EXPECT_EQ(acmStreamPrepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  std::vector<BYTE> out;
  size_t at = 0;
  bool first = true;
  // Source bytes the stream did not take. They go to the front of the next piece, so no input is
  // lost when a piece ends inside a sample or a block.
  std::vector<BYTE> carry;
  for (;;) {
    // New bytes fill what the carry leaves of the piece: with a chunk of 10000 and 3 bytes
    // carried, 9997 are read. The piece therefore never exceeds the length the header was prepared
    // with.
    const size_t n = std::min<size_t>(chunk - carry.size(), input.size() - at);
    std::memcpy(src.data(), carry.data(), carry.size());
    std::memcpy(src.data() + carry.size(), input.data() + at, n);
    at += n;
    h.cbSrcLength = DWORD(carry.size() + n);
    // Decided by what has been read from the input, so a single piece is both first and last and
    // gets START and END together.
    const bool last = at == input.size();
    DWORD flags = (first ? ACM_STREAMCONVERTF_START : 0) | (last ? ACM_STREAMCONVERTF_END : 0);
    EXPECT_EQ(acmStreamConvert(has, &h, flags), MMSYSERR_NOERROR);
    EXPECT_EQ(dst[room], 0xEE) << "written past the destination";
    EXPECT_LE(h.cbDstLengthUsed, room);
    out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
    carry.assign(src.begin() + h.cbSrcLengthUsed, src.begin() + h.cbSrcLength);
    first = false;
    if (last) {
      // Drain what did not fit.
      h.cbSrcLength = 0;
      // With no source given, each END conversion hands out more of what the stream still holds. A
      // conversion that makes nothing marks the end.
      while (true) {
        EXPECT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
        if (h.cbDstLengthUsed == 0) break;
        out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
      }
      break;
    }
  }
  // The loop changed cbSrcLength, so the header is given back its prepared lengths before it is
  // unprepared.
  h.cbSrcLength = chunk;
  h.cbDstLength = room;
  EXPECT_EQ(acmStreamUnprepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
  return out;
}

// Copies the raw memory of the elements, so T must be a plain type such as int16_t. Samples does
// the reverse.
template <class T>
std::vector<BYTE> Bytes(const std::vector<T>& v) {
  std::vector<BYTE> b(v.size() * sizeof(T));
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// An odd last byte is dropped: 5 bytes give 2 samples.
std::vector<int16_t> Samples(const std::vector<BYTE>& b) {
  std::vector<int16_t> s(b.size() / 2);
  std::memcpy(s.data(), b.data(), s.size() * 2);
  return s;
}

// The three drivers are two codecs and one converter. The largest format is that of MS ADPCM, so a
// buffer of the reported size holds a format of any listed tag.
TEST(MsAcm, MetricsCountTheDriversAndTheLargestFormat) {
  DWORD drivers = 0, codecs = 0, converters = 0, maxSize = 0;
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, &drivers), MMSYSERR_NOERROR);
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_CODECS, &codecs), MMSYSERR_NOERROR);
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_CONVERTERS, &converters), MMSYSERR_NOERROR);
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxSize), MMSYSERR_NOERROR);
  EXPECT_EQ(drivers, 3u);
  EXPECT_EQ(codecs, 2u);
  EXPECT_EQ(converters, 1u);
  EXPECT_EQ(maxSize, sizeof(ADPCMWAVEFORMAT));
  // A metric the layer does not know and a missing result pointer are different errors.
  EXPECT_EQ(acmMetrics(nullptr, 9999, &drivers), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmMetrics(nullptr, ACM_METRIC_COUNT_DRIVERS, nullptr), MMSYSERR_INVALPARAM);
}


std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

// Turns a host path such as /tmp/a.wav into Z:\tmp\a.wav, so the file mmio writes is the one the
// command line tools open by its host path. Each byte becomes one wide character, which suits
// ASCII paths.
std::wstring WindowsPath(const std::string& host) {
  std::wstring w = L"Z:";
  for (char c : host) w += c == '/' ? L'\\' : wchar_t(c);
  return w;
}

// A RIFF WAVE file written through mmio: the format as it stands (16 bytes
// for PCM), a fact chunk for compressed formats, the data.
void WriteWave(const std::string& path, const WAVEFORMATEX* format, const std::vector<BYTE>& data, DWORD frames) {
  std::wstring name = WindowsPath(path);
  MMIOINFO info{};
  HMMIO h = mmioOpenW(name.data(), &info, MMIO_CREATE | MMIO_WRITE);
  // ASSERT_NE returns from this helper only. The calling test goes on, and its later checks on the
  // file then fail too.
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  // The RIFF chunk stays open around all the others. Each mmioAscend completes the size of the
  // chunk it leaves, so the inner chunks are closed first and riff last.
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  MMCKINFO fmt{mmioFOURCC('f', 'm', 't', ' '), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), MMSYSERR_NOERROR);
  // A compressed format is written with its extra bytes: 18 + 32 = 50 for MS ADPCM and 18 + 12 =
  // 30 for MP3. The memory behind format must really hold that many.
  const LONG size = format->wFormatTag == WAVE_FORMAT_PCM ? 16 : LONG(sizeof(WAVEFORMATEX) + format->cbSize);
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(format), size), size);
  ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
  if (format->wFormatTag != WAVE_FORMAT_PCM) {
    MMCKINFO fact{mmioFOURCC('f', 'a', 'c', 't'), 0, 0, 0, 0};
    ASSERT_EQ(mmioCreateChunk(h, &fact, 0), MMSYSERR_NOERROR);
    // The fact chunk holds the length in sample frames, not bytes and not samples of all channels:
    // one second at 44100 Hz is 44100 for mono and stereo alike.
    ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(&frames), 4), 4);
    ASSERT_EQ(mmioAscend(h, &fact, 0), MMSYSERR_NOERROR);
  }
  MMCKINFO chunk{mmioFOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &chunk, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(data.data()), LONG(data.size())), LONG(data.size()));
  ASSERT_EQ(mmioAscend(h, &chunk, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

// The output is one key=value pair per line, such as codec_name=mp3, so callers look for
// substrings and do not depend on the order.
std::string Probe(const std::string& path) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries",
                          "stream=codec_name,sample_rate,channels,bit_rate", "-of", "default=noprint_wrappers=1", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// The file decoded by ffmpeg to 16-bit samples of its own rate and channels.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path) {
  // The samples arrive on standard output as raw bytes, so r.out is binary data here and is
  // copied, not parsed.
  const auto r = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// "Rough   frequency" of sox stat for a file.
double SoxFrequency(const std::string& path) {
  // The stat effect reports on standard error, hence the search in r.err. The remix keeps the
  // first channel only, so a stereo file is measured like a mono one.
  const auto r = RunTool({"sox", path, "-n", "remix", "1", "stat"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const size_t at = r.err.find("Rough   frequency:");
  if (at == std::string::npos) return 0;
  // The label is 18 characters long, and stod skips the blanks before the number. A missing label
  // gave 0 above, which lies outside each range the callers test.
  return std::stod(r.err.substr(at + 18));
}

// The dialog's walk: every driver, its tags, the formats of each tag, then
// the details of each format by index.
struct Walk {
  std::vector<std::wstring> drivers;
  std::vector<std::pair<std::wstring, DWORD>> tags;  // driver short name, tag
  // Runs on over all drivers and tags. OnTag takes the difference around its own enumeration to
  // get the count of one tag.
  size_t formats = 0;
  size_t mp3Formats = 0;
  // Starts true and is only ever cleared, so one bad format anywhere in the walk shows at the end.
  bool detailsAgree = true;
};

// Returning TRUE keeps the enumeration going, so the counts cover the complete list.
BOOL CALLBACK OnFormat(HACMDRIVERID, LPACMFORMATDETAILSW d, DWORD_PTR instance, DWORD) {
  auto* w = reinterpret_cast<Walk*>(instance);
  ++w->formats;
  if (d->dwFormatTag == WAVE_FORMAT_MPEGLAYER3) ++w->mp3Formats;
  return TRUE;
}

// What OnTag needs beyond the callback arguments, since only one instance value can be passed. The
// walk is borrowed, and the driver handle is valid until OnDriver closes it after the tag
// enumeration.
struct TagWalk {
  Walk* walk;
  HACMDRIVER had;
  std::wstring name;
};

// Visits the formats of one tag twice, by enumeration and then by index. The enumeration must call
// back exactly cStandardFormats times, and each index below that count must give a format of the
// same tag with a description.
BOOL CALLBACK OnTag(HACMDRIVERID, LPACMFORMATTAGDETAILSW t, DWORD_PTR instance, DWORD) {
  auto* tw = reinterpret_cast<TagWalk*>(instance);
  tw->walk->tags.emplace_back(tw->name, t->dwFormatTag);
  // Sized by the tag's own cbFormatSize, so this also checks that the reported size is enough for
  // each of its formats.
  std::vector<BYTE> buffer(t->cbFormatSize);
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = t->dwFormatTag;
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
  fd.cbwfx = t->cbFormatSize;
  const size_t before = tw->walk->formats;
  EXPECT_EQ(acmFormatEnumW(tw->had, &fd, OnFormat, DWORD_PTR(tw->walk), 0), MMSYSERR_NOERROR);
  EXPECT_EQ(tw->walk->formats - before, t->cStandardFormats);
  for (DWORD i = 0; i < t->cStandardFormats; ++i) {
    ACMFORMATDETAILSW one{};
    one.cbStruct = sizeof one;
    one.dwFormatTag = t->dwFormatTag;
    one.dwFormatIndex = i;
    one.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
    one.cbwfx = t->cbFormatSize;
    if (acmFormatDetailsW(tw->had, &one, ACM_FORMATDETAILSF_INDEX) != MMSYSERR_NOERROR ||
        one.pwfx->wFormatTag != t->dwFormatTag || one.szFormat[0] == 0)
      tw->walk->detailsAgree = false;
  }
  return TRUE;
}

// One level of the walk: details by driver id, then an open handle for the tag enumeration. The
// handle and tw stay alive until the enumeration returns, and the driver is closed only after
// that.
BOOL CALLBACK OnDriver(HACMDRIVERID hadid, DWORD_PTR instance, DWORD) {
  auto* w = reinterpret_cast<Walk*>(instance);
  ACMDRIVERDETAILSW dd{};
  dd.cbStruct = sizeof dd;
  EXPECT_EQ(acmDriverDetailsW(hadid, &dd, 0), MMSYSERR_NOERROR);
  w->drivers.push_back(dd.szShortName);
  HACMDRIVER had = nullptr;
  EXPECT_EQ(acmDriverOpen(&had, hadid, 0), MMSYSERR_NOERROR);
  TagWalk tw{w, had, dd.szShortName};
  ACMFORMATTAGDETAILSW td{};
  td.cbStruct = sizeof td;
  EXPECT_EQ(acmFormatTagEnumW(had, &td, OnTag, DWORD_PTR(&tw), 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmDriverClose(had, 0), MMSYSERR_NOERROR);
  return TRUE;
}

// The order is part of the expectation. Both codecs list PCM (tag 1) next to their own tag, since
// PCM is the other side of their conversions; 85 is MP3. Asking for disabled drivers as well must
// not add a fourth.
TEST(MsAcm, TheCodecDialogsWalkReachesEveryDriverTagAndFormat) {
  Walk w;
  ASSERT_EQ(acmDriverEnum(OnDriver, DWORD_PTR(&w), ACM_DRIVERENUMF_DISABLED), MMSYSERR_NOERROR);
  ASSERT_EQ(w.drivers, (std::vector<std::wstring>{L"MS-PCM", L"MS-ADPCM", L"MPEG Layer-3"}));
  const std::vector<std::pair<std::wstring, DWORD>> tags = {
      {L"MS-PCM", 1}, {L"MS-ADPCM", 1}, {L"MS-ADPCM", 2}, {L"MPEG Layer-3", 1}, {L"MPEG Layer-3", 85}};
  EXPECT_EQ(w.tags, tags);
  EXPECT_GT(w.mp3Formats, 100u);
  EXPECT_TRUE(w.detailsAgree);
  // Past the last index there is nothing.
  BYTE buffer[64];
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = WAVE_FORMAT_ADPCM;
  // MS ADPCM has eight formats, with indices 0 to 7, so 8 is the first one refused.
  fd.dwFormatIndex = 8;
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer);
  fd.cbwfx = sizeof buffer;
  EXPECT_EQ(acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX), ACMERR_NOTPOSSIBLE);
  fd.dwFormatIndex = 7;
  fd.cbwfx = 49;  // one byte short of an ADPCM format
  EXPECT_EQ(acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX), MMSYSERR_INVALPARAM);
}

TEST(MsAcm, SuggestsPcmForACodecAndACodecForPcm) {
  const WAVEFORMATEX pcm = Pcm(44100, 2, 16);
  BYTE out[64]{};
  auto* wfx = reinterpret_cast<LPWAVEFORMATEX>(out);
  // Only the tag is filled in, and the flag tells the layer to keep it. Rate, channels and the
  // rest have to come from the PCM source.
  wfx->wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  ASSERT_EQ(acmFormatSuggest(nullptr, const_cast<LPWAVEFORMATEX>(&pcm), wfx, sizeof out, ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  EXPECT_EQ(wfx->wFormatTag, WAVE_FORMAT_MPEGLAYER3);
  EXPECT_EQ(wfx->nSamplesPerSec, 44100u);
  EXPECT_EQ(wfx->nChannels, 2);
  EXPECT_EQ(wfx->cbSize, MPEGLAYER3_WFX_EXTRA_BYTES);
  // The suggestion is expected at 320 kbit/s, which is 40000 bytes per second.
  EXPECT_EQ(wfx->nAvgBytesPerSec, 320000u / 8);
  // Back to PCM: the codec's rate and channels, 16 bits.
  std::vector<BYTE> mp3(out, out + sizeof(MPEGLAYER3WAVEFORMAT));
  WAVEFORMATEX back{};
  // With no flags nothing in the destination restricts the choice, so PCM must be the layer's own
  // answer for an MP3 source.
  ASSERT_EQ(acmFormatSuggest(nullptr, reinterpret_cast<LPWAVEFORMATEX>(mp3.data()), &back, sizeof back, 0),
            MMSYSERR_NOERROR);
  EXPECT_EQ(back.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(back.nSamplesPerSec, 44100u);
  EXPECT_EQ(back.wBitsPerSample, 16);
  EXPECT_EQ(back.nBlockAlign, 4);
  // MP3 at 11025 Hz is not one of the codec's formats.
  const WAVEFORMATEX odd = Pcm(11025, 1, 16);
  wfx->wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  EXPECT_EQ(acmFormatSuggest(nullptr, const_cast<LPWAVEFORMATEX>(&odd), wfx, sizeof out, ACM_FORMATSUGGESTF_WFORMATTAG),
            ACMERR_NOTPOSSIBLE);
}

// Formats a codec must refuse before it opens: each is broken in one field.
TEST(MsAcm, BrokenFormatsAreRefusedBeforeACodecOpens) {
  // A valid format that each case copies and then breaks. It must open unchanged first; otherwise
  // a refusal further down would say nothing about the broken field.
  BYTE adpcm[64]{};
  {
    BYTE buffer[64];
    ACMFORMATDETAILSW fd{};
    fd.cbStruct = sizeof fd;
    fd.dwFormatTag = WAVE_FORMAT_ADPCM;
    fd.dwFormatIndex = 7;  // 44100 Hz stereo
    fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer);
    fd.cbwfx = sizeof buffer;
    ASSERT_EQ(acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX), MMSYSERR_NOERROR);
    std::memcpy(adpcm, buffer, sizeof buffer);
  }
  WAVEFORMATEX pcm = Pcm(44100, 2, 16);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, nullptr, &pcm, reinterpret_cast<LPWAVEFORMATEX>(adpcm), nullptr, 0, 0,
                          ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);

  // The expected codes fall in two groups. A zero channel count or block is an invalid parameter
  // for any format, while fields that are merely wrong for MS ADPCM mean that no driver can do the
  // conversion.
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work on
    // the copy they are given.
    void (*breakIt)(BYTE*);
    MMRESULT expected;
  };
  const Case cases[] = {
      {"block align 0", [](BYTE* f) { reinterpret_cast<WAVEFORMATEX*>(f)->nBlockAlign = 0; }, MMSYSERR_INVALPARAM},
      {"no channels", [](BYTE* f) { reinterpret_cast<WAVEFORMATEX*>(f)->nChannels = 0; }, MMSYSERR_INVALPARAM},
      {"cbSize short of the coefficients", [](BYTE* f) { reinterpret_cast<WAVEFORMATEX*>(f)->cbSize = 4; },
       ACMERR_NOTPOSSIBLE},
      {"more coefficients than cbSize holds", [](BYTE* f) { reinterpret_cast<ADPCMWAVEFORMAT*>(f)->wNumCoef = 500; },
       ACMERR_NOTPOSSIBLE},
      {"samples per block not the block's", [](BYTE* f) { reinterpret_cast<ADPCMWAVEFORMAT*>(f)->wSamplesPerBlock = 60000; },
       ACMERR_NOTPOSSIBLE},
      {"block smaller than its headers", [](BYTE* f) { reinterpret_cast<WAVEFORMATEX*>(f)->nBlockAlign = 9; },
       ACMERR_NOTPOSSIBLE},
      {"foreign coefficients", [](BYTE* f) { reinterpret_cast<ADPCMWAVEFORMAT*>(f)->aCoef[3].iCoef1 = 1000; },
       ACMERR_NOTPOSSIBLE},
      {"three channels", [](BYTE* f) { reinterpret_cast<WAVEFORMATEX*>(f)->nChannels = 3; }, ACMERR_NOTPOSSIBLE},
  };
  for (const Case& c : cases) {
    BYTE broken[64];
    // A fresh copy for each case, so one broken field never hides behind another. A stereo block
    // of 9, for example, is below the 14 bytes its two 7-byte channel headers need.
    std::memcpy(broken, adpcm, sizeof broken);
    c.breakIt(broken);
    WAVEFORMATEX out = Pcm(44100, 2, 16);
    HACMSTREAM s = nullptr;
    EXPECT_EQ(acmStreamOpen(&s, nullptr, reinterpret_cast<LPWAVEFORMATEX>(broken), &out, nullptr, 0, 0,
                            ACM_STREAMOPENF_NONREALTIME),
              c.expected)
        << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
    // A query must give the same answer as a real open, because a program may ask first and rely
    // on it.
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, reinterpret_cast<LPWAVEFORMATEX>(broken), &out, nullptr, 0, 0,
                            ACM_STREAMOPENF_QUERY),
              c.expected)
        << c.what;
  }
  // PCM whose block is not one frame, and rates no converter takes.
  WAVEFORMATEX bad = Pcm(44100, 2, 16);
  // 16-bit stereo needs a block of 4, so 3 cannot be one frame.
  bad.nBlockAlign = 3;
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &bad, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_INVALPARAM);
  WAVEFORMATEX mono8 = Pcm(22050, 1, 8);
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &mono8, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
  // The same 8-bit source that converts to 44100 Hz stereo PCM does not go straight to ADPCM of
  // that shape: such a job takes two streams.
  EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &mono8, reinterpret_cast<LPWAVEFORMATEX>(adpcm), nullptr, 0, 0,
                          ACM_STREAMOPENF_QUERY),
            ACMERR_NOTPOSSIBLE);
}

// Loud input saturates: full-scale stereo mixed to mono, 24 bits to 16 and
// 16 to 8 stay at the rails with their sign.
TEST(MsAcm, PcmConversionSaturatesInsteadOfWrapping) {
  const WAVEFORMATEX stereo = Pcm(44100, 2, 16), mono = Pcm(44100, 1, 16), eight = Pcm(44100, 1, 8);
  std::vector<int16_t> loud;
  // The signal jumps from one rail to the other at each frame, with both channels equal. A mix
  // that added the channels without a limit would wrap and flip the sign.
  for (int i = 0; i < 4410; ++i) {
    loud.push_back(i % 2 ? 32767 : -32768);
    loud.push_back(i % 2 ? 32767 : -32768);
  }
  const auto m = Samples(Convert(&stereo, &mono, Bytes(loud)));
  ASSERT_EQ(m.size(), 4410u);
  // Odd indices must stay positive, as in the source, so a result shifted by one sample fails as
  // well. The first 100 samples are left out.
  for (size_t i = 100; i < m.size(); ++i) ASSERT_EQ(m[i] > 0, i % 2 == 1) << i;
  EXPECT_GE(m[101], 32000);
  EXPECT_LE(m[100], -32000);
  const auto e = Convert(&mono, &eight, Bytes(std::vector<int16_t>(1000, 32767)));
  ASSERT_EQ(e.size(), 1000u);
  // 8-bit PCM is unsigned with silence at 128, so full scale is 255.
  EXPECT_EQ(e[500], 255);
  // 24 bits: the highest value becomes the highest 16-bit value.
  const WAVEFORMATEX deep = Pcm(44100, 1, 24);
  std::vector<BYTE> high;
  // Little-endian 0x7FFFFF, or 8388607. Divided by 256 it is just under 32768, so rounding up
  // would leave the 16-bit range unless the result is limited.
  for (int i = 0; i < 1000; ++i) high.insert(high.end(), {0xFF, 0xFF, 0x7F});
  const auto h = Samples(Convert(&deep, &mono, high));
  ASSERT_EQ(h.size(), 1000u);
  EXPECT_EQ(h[500], 32767);
  // A mono source reaches both sides at its own level.
  const auto up = Samples(Convert(&mono, &stereo, Bytes(std::vector<int16_t>(1000, 12345))));
  ASSERT_EQ(up.size(), 2000u);
  // Indices 1000 and 1001 are the left and right sample of frame 500.
  EXPECT_EQ(up[1000], 12345);
  EXPECT_EQ(up[1001], 12345);
}

// The stream writes only inside the buffers a header was prepared with:
// a header whose lengths grew, or whose buffers changed, is refused.
TEST(MsAcm, ConversionStaysInsideThePreparedBuffers) {
  const WAVEFORMATEX from = Pcm(22050, 1, 16), to = Pcm(44100, 2, 16);
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, nullptr, const_cast<LPWAVEFORMATEX>(&from), const_cast<LPWAVEFORMATEX>(&to), nullptr,
                          0, 0, 0),
            MMSYSERR_NOERROR);
  // The buffer really has 1001 bytes, but the header is prepared with 1000. The last byte keeps
  // 0xEE unless the stream writes past the prepared length.
  std::vector<BYTE> src(4000, 0x40), dst(1001, 0xEE);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src.data();
  h.cbSrcLength = 4000;
  h.pbDst = dst.data();
  h.cbDstLength = 1000;  // far less than the 16000 bytes the source makes
  ASSERT_EQ(acmStreamConvert(has, &h, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  // Refused although the memory is there: what counts is the length at prepare time. The shifted
  // pointer below keeps the length, yet would reach dst[1000].
  h.cbDstLength = 1001;
  EXPECT_EQ(acmStreamConvert(has, &h, 0), MMSYSERR_INVALPARAM);
  h.cbDstLength = 1000;
  h.pbDst = dst.data() + 1;
  EXPECT_EQ(acmStreamConvert(has, &h, 0), MMSYSERR_INVALPARAM);
  h.pbDst = dst.data();
  size_t total = 0;
  ASSERT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
  // The stream takes all the source even though the output does not fit. 4000 bytes are 2000 mono
  // samples, which become 4000 stereo frames or 16000 bytes, so 15000 remain inside the stream.
  EXPECT_EQ(h.cbSrcLengthUsed, 4000u);
  EXPECT_EQ(h.cbDstLengthUsed, 1000u);
  EXPECT_EQ(dst[1000], 0xEE);
  total += h.cbDstLengthUsed;
  h.cbSrcLength = 0;
  // Collects the remaining output in pieces of at most 1000 bytes. The total must be exact, which
  // shows that nothing is lost or repeated between calls.
  do {
    ASSERT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
    EXPECT_EQ(dst[1000], 0xEE);
    total += h.cbDstLengthUsed;
  } while (h.cbDstLengthUsed);
  EXPECT_EQ(total, 16000u);
  // Back to the prepared length before unpreparing. The second unprepare and the second close then
  // have to be refused, not repeated.
  h.cbSrcLength = 4000;
  EXPECT_EQ(acmStreamUnprepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamUnprepareHeader(has, &h, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_INVALHANDLE);
}

// Sizes: whole ADPCM blocks for PCM and back, and the ratio a reader takes
// from a huge source size.
TEST(MsAcm, StreamSizesFollowTheBlocks) {
  BYTE adpcm[64];
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = WAVE_FORMAT_ADPCM;
  fd.dwFormatIndex = 6;  // 44100 Hz mono: 1024-byte blocks of 2036 samples
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(adpcm);
  fd.cbwfx = sizeof adpcm;
  ASSERT_EQ(acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX), MMSYSERR_NOERROR);
  ASSERT_EQ(reinterpret_cast<ADPCMWAVEFORMAT*>(adpcm)->wSamplesPerBlock, 2036);
  WAVEFORMATEX pcm = Pcm(44100, 1, 16);
  HACMSTREAM enc = nullptr, dec = nullptr;
  ASSERT_EQ(acmStreamOpen(&enc, nullptr, &pcm, fd.pwfx, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamOpen(&dec, nullptr, fd.pwfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME), MMSYSERR_NOERROR);
  DWORD n = 0;
  // 4074 bytes are 2037 samples, one more than a block, and a started block counts in full: 2 x
  // 1024 = 2048.
  EXPECT_EQ(acmStreamSize(enc, 2036 * 2 + 2, &n, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  EXPECT_EQ(n, 2048u);
  // The other direction asks how much source fills a destination: 16384 bytes hold 16 blocks, made
  // from 16 x 2036 samples of 2 bytes.
  EXPECT_EQ(acmStreamSize(enc, 16384, &n, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
  EXPECT_EQ(n, 16u * 2036 * 2);
  EXPECT_EQ(acmStreamSize(dec, 85899345, &n, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
  // Only whole source blocks count: 85899345 / 1024 is 83886, and the remaining 81 bytes add
  // nothing. The result, 341583792, still fits a DWORD.
  EXPECT_EQ(n, 85899345u / 1024 * 2036 * 2);
  // Here the answer would be about 17 billion bytes, more than a DWORD holds, so an error is
  // expected instead of a wrapped number.
  EXPECT_EQ(acmStreamSize(dec, 0xFFFFFFFFu, &n, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmStreamClose(enc, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(dec, 0), MMSYSERR_NOERROR);
}


// The data chunk of a WAV file, read through mmio.
std::vector<BYTE> ReadWaveData(const std::string& path) {
  std::wstring name = WindowsPath(path);
  MMIOINFO info{};
  HMMIO h = mmioOpenW(name.data(), &info, MMIO_READ);
  EXPECT_NE(h, nullptr);
  if (!h) return {};
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  EXPECT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO data{};
  data.ckid = mmioFOURCC('d', 'a', 't', 'a');
  // The search stays inside the RIFF chunk passed as parent and steps over other chunks, so the
  // position of the data chunk does not matter. On success cksize is its length in bytes.
  EXPECT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  std::vector<BYTE> bytes(data.cksize);
  EXPECT_EQ(mmioRead(h, reinterpret_cast<HPSTR>(bytes.data()), LONG(bytes.size())), LONG(bytes.size()));
  mmioClose(h, 0);
  return bytes;
}

// A refused index is recorded as a failure but does not stop the test, so the caller still gets a
// buffer back.
std::vector<BYTE> FormatAt(DWORD tag, DWORD index) {
  std::vector<BYTE> buffer(64);
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = tag;
  fd.dwFormatIndex = index;
  fd.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
  fd.cbwfx = DWORD(buffer.size());
  EXPECT_EQ(acmFormatDetailsW(nullptr, &fd, ACM_FORMATDETAILSF_INDEX), MMSYSERR_NOERROR);
  buffer.resize(fd.cbwfx);
  return buffer;
}

// The pointer refers to the vector's own memory and is good until that vector is resized or
// destroyed.
LPWAVEFORMATEX Wfx(std::vector<BYTE>& f) { return reinterpret_cast<LPWAVEFORMATEX>(f.data()); }

// Finds an MP3 format by rate, channels and bit rate by letting the layer list what matching PCM
// converts to. That avoids a fixed index, which would break if the driver's list changed order.
// The result is empty, with a recorded failure, when nothing matches.
std::vector<BYTE> Mp3Format(DWORD rate, WORD channels, DWORD kbps) {
  std::vector<BYTE> f(64);
  const WAVEFORMATEX pcm = Pcm(rate, channels, 16);
  std::vector<BYTE> all;
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = WAVE_FORMAT_MPEGLAYER3;
  fd.pwfx = Wfx(f);
  // The buffer is input as well as output: with the CONVERT flag the enumeration reads the source
  // format from it, and the other two flags compare rate and channels with it.
  std::memcpy(f.data(), &pcm, sizeof pcm);
  fd.cbwfx = DWORD(f.size());
  struct Want {
    // Bit rate as bytes per second: kbps x 1000 / 8 is kbps x 125, so 128 becomes 16000.
    DWORD bytes;
    std::vector<BYTE> found;
  } want{kbps * 125, {}};
  auto pick = [](HACMDRIVERID, LPACMFORMATDETAILSW d, DWORD_PTR instance, DWORD) -> BOOL {
    auto* w = reinterpret_cast<Want*>(instance);
    // The flags do not restrict the tag, so formats of other tags have to be passed over here.
    // Returning FALSE at the first match ends the enumeration, which still reports success.
    if (d->dwFormatTag != WAVE_FORMAT_MPEGLAYER3 || d->pwfx->nAvgBytesPerSec != w->bytes) return TRUE;
    w->found.assign(reinterpret_cast<BYTE*>(d->pwfx), reinterpret_cast<BYTE*>(d->pwfx) + d->cbwfx);
    return FALSE;
  };
  // The formats a 16-bit PCM source of that rate and channels converts to.
  EXPECT_EQ(acmFormatEnumW(nullptr, &fd, pick, DWORD_PTR(&want),
                           ACM_FORMATENUMF_CONVERT | ACM_FORMATENUMF_NSAMPLESPERSEC | ACM_FORMATENUMF_NCHANNELS),
            MMSYSERR_NOERROR);
  EXPECT_FALSE(want.found.empty());
  return want.found;
}

TEST(MsAcm, PcmToMsAdpcmAsWaveIsReadByFfprobeAndSox) {
  const WAVEFORMATEX pcm = Pcm(44100, 2, 16);
  std::vector<BYTE> adpcm = FormatAt(WAVE_FORMAT_ADPCM, 7);  // 44100 Hz stereo
  ASSERT_EQ(Wfx(adpcm)->nChannels, 2);
  const auto tone = Sine(44100, 2, 1.0, 1000, 0.5);
  // Pieces that are not whole blocks: the stream keeps the rest.
  const auto encoded = Convert(&pcm, Wfx(adpcm), Bytes(tone), 10000);
  const DWORD block = Wfx(adpcm)->nBlockAlign;
  // Despite pieces of 2500 frames against blocks of 2036, the output must be whole blocks. 44100
  // frames need 21.7 blocks, so the last one is filled up and the count is 22.
  ASSERT_EQ(encoded.size() % block, 0u);
  EXPECT_EQ(encoded.size() / block, (44100u + 2035) / 2036);  // 2036 frames in a 2048-byte stereo block
  const std::string path = Root("adpcm.wav");
  WriteWave(path, Wfx(adpcm), encoded, 44100);
  const std::string probe = Probe(path);
  EXPECT_NE(probe.find("codec_name=adpcm_ms"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("bit_rate=" + std::to_string(Wfx(adpcm)->nAvgBytesPerSec * 8)), std::string::npos) << probe;

  const std::string raw = Root("adpcm.raw");
  const auto sox = RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", raw});
  ASSERT_EQ(sox.exitCode, 0) << sox.err;
  // Sox writes to a file, and cat brings its bytes into r.out.
  const auto r = RunTool({"cat", raw});
  std::vector<int16_t> decoded(r.out.size() / 2);
  std::memcpy(decoded.data(), r.out.data(), decoded.size() * 2);
  EXPECT_GE(decoded.size(), tone.size());
  // Padding of the last block may add up to one block of stereo samples, 2036 x 2, but nothing may
  // be missing from the tone.
  EXPECT_LE(decoded.size(), tone.size() + 2036 * 2);
  EXPECT_NEAR(Rms(decoded), 0.5 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(SoxFrequency(path), 1000, 30);

  // And back through the stream's own decoder: close to the source.
  const auto back = Samples(Convert(Wfx(adpcm), &pcm, encoded, 3 * block));
  ASSERT_GE(back.size(), tone.size());
  double err = 0;
  // Sum of squared differences, turned into an RMS error relative to full scale below. ADPCM is
  // lossy, so up to 2 percent is allowed. Any shift of the samples would exceed that quickly.
  for (size_t i = 0; i < tone.size(); ++i) err += double(back[i] - tone[i]) * (back[i] - tone[i]);
  EXPECT_LT(std::sqrt(err / double(tone.size())) / 32768, 0.02);
  // The first 2000 samples must match sox's decoder exactly, not just closely, because the
  // decoding arithmetic of MS ADPCM is fixed.
  EXPECT_EQ(std::vector<int16_t>(back.begin(), back.begin() + 2000), std::vector<int16_t>(decoded.begin(), decoded.begin() + 2000));
}

TEST(MsAcm, PcmToMp3AsWaveIsReadByFfprobeAndFfmpeg) {
  const WAVEFORMATEX pcm = Pcm(44100, 2, 16);
  std::vector<BYTE> mp3 = Mp3Format(44100, 2, 128);
  ASSERT_EQ(mp3.size(), sizeof(MPEGLAYER3WAVEFORMAT));
  const auto tone = Sine(44100, 2, 1.0, 440, 0.5);
  // Pieces of whole MPEG frames, as an encoder with BLOCKALIGN feeds them.
  const auto encoded = Convert(&pcm, Wfx(mp3), Bytes(tone), 1152 * 4 * 3);
  // 128 kbit/s for a second, give or take the encoder's delay and padding.
  EXPECT_NEAR(double(encoded.size()), 16000, 1500);
  const std::string path = Root("mp3.wav");
  WriteWave(path, Wfx(mp3), encoded, 44100);
  const std::string probe = Probe(path);
  EXPECT_NE(probe.find("codec_name=mp3"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("bit_rate=128000"), std::string::npos) << probe;
  const auto decoded = DecodeWithFfmpeg(path);
  // Counts samples of both channels: the tone has 88200. At most 2304 may be missing, one MPEG
  // frame in stereo, and at most 9216 may be added.
  EXPECT_GE(decoded.size(), tone.size() - 2 * 1152);
  EXPECT_LE(decoded.size(), tone.size() + 4 * 1152 * 2);
  EXPECT_NEAR(Rms(decoded), 0.5 / std::sqrt(2.0), 0.03);

  // The stream's own decoder gives the same length and level.
  const auto back = Samples(Convert(Wfx(mp3), &pcm, encoded, 4096));
  // Two MPEG frames of difference in stereo, 4608 samples, since decoders may treat the start and
  // end of a stream differently.
  EXPECT_NEAR(double(back.size()), double(decoded.size()), 2 * 1152 * 2);
  EXPECT_NEAR(Rms(back), 0.5 / std::sqrt(2.0), 0.03);
  const std::string again = Root("mp3-decoded.wav");
  WriteWave(again, &pcm, Bytes(back), DWORD(back.size() / 2));
  EXPECT_NEAR(SoxFrequency(again), 440, 15);
}

TEST(MsAcm, ALameMp3At48kHzIsDecodedAndResampledTo44100) {
  const std::string tone = Root("lame-src.wav"), mp3 = Root("lame.mp3");
  // The source and the MP3 both come from other tools, so the decoder is tested on data its own
  // encoder did not make.
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "1000", "vol", "0.5"}).exitCode, 0);
  const auto lame = RunTool({"lame", "--silent", "-b", "192", tone, mp3});
  ASSERT_EQ(lame.exitCode, 0) << lame.err;
  const auto file = RunTool({"cat", mp3});
  const std::vector<BYTE> data(file.out.begin(), file.out.end());
  std::vector<BYTE> format = Mp3Format(48000, 2, 192);
  const WAVEFORMATEX at48 = Pcm(48000, 2, 16), at44 = Pcm(44100, 2, 16);
  // A frame at 192 kbit/s and 48000 Hz has 144 x 192000 / 48000 = 576 bytes, so pieces of 5000 cut
  // frames apart. The stream has to join them again.
  const auto decoded = Convert(Wfx(format), &at48, data, 5000);
  EXPECT_NEAR(double(decoded.size() / 4), 48000, 3 * 1152);
  // 48000 bytes are 12000 stereo frames, a quarter of a second per piece. The resampler must carry
  // its state across those borders.
  const auto resampled = Samples(Convert(&at48, &at44, decoded, 48000));
  EXPECT_NEAR(double(resampled.size() / 2), 44100, 3 * 1152);
  EXPECT_NEAR(Rms(resampled), 0.5 / std::sqrt(2.0), 0.03);
  const std::string out = Root("lame-44100.wav");
  WriteWave(out, &at44, Bytes(resampled), DWORD(resampled.size() / 2));
  const auto info = RunTool({"sox", "--i", "-r", out});
  EXPECT_EQ(info.out, "44100\n");
  EXPECT_NEAR(SoxFrequency(out), 1000, 30);
}

TEST(MsAcm, ASoxToneAt48kHzKeepsItsFrequencyAt44100) {
  const std::string tone = Root("sox48.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", tone, "synth", "1", "sine", "3000", "vol", "0.5"}).exitCode, 0);
  const auto data = ReadWaveData(tone);
  ASSERT_EQ(data.size(), 96000u);
  const WAVEFORMATEX at48 = Pcm(48000, 1, 16), at44 = Pcm(44100, 1, 16);
  const auto out = Samples(Convert(&at48, &at44, data, 9600));
  // Ten pieces of 4800 samples should give 4410 each. A sample or so lost at each border would
  // already exceed the tolerance of 2.
  EXPECT_NEAR(double(out.size()), 44100, 2);
  EXPECT_NEAR(Rms(out), 0.5 / std::sqrt(2.0), 0.01);
  const std::string path = Root("sox44.wav");
  WriteWave(path, &at44, Bytes(out), DWORD(out.size()));
  const double before = SoxFrequency(tone), after = SoxFrequency(path);
  EXPECT_NEAR(before, 3000, 90);
  // Compared with sox's own figure for the source, as its estimate is rough. Samples passed on in
  // the wrong ratio move the pitch: unchanged samples labelled 44100 Hz would read about 3270 Hz.
  EXPECT_NEAR(after, before, 30);
}

// A full-scale square wave through MS ADPCM and back: the decoder's
// overshoot at every edge is clipped, never wrapped to the other sign.
TEST(MsAcm, AdpcmOfAFullScaleSquareSaturates) {
  const WAVEFORMATEX pcm = Pcm(22050, 1, 16);
  std::vector<BYTE> adpcm = FormatAt(WAVE_FORMAT_ADPCM, 4);  // 22050 Hz mono
  ASSERT_EQ(Wfx(adpcm)->nSamplesPerSec, 22050u);
  ASSERT_EQ(Wfx(adpcm)->nChannels, 1);
  std::vector<int16_t> square(22050);
  // The sign changes every 50 samples, which gives a square wave of 220.5 Hz at both rails.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? -32768 : 32767;
  // The inner call encodes and the outer one decodes, each in one piece. The result may be longer
  // than the source because the last block is filled up.
  const auto back = Samples(Convert(Wfx(adpcm), &pcm, Convert(&pcm, Wfx(adpcm), Bytes(square))));
  ASSERT_GE(back.size(), square.size());
  size_t railed = 0;
  for (size_t i = 0; i < square.size(); ++i) {
    if (i % 50 < 10) continue;  // the codec settles after each edge
    ASSERT_EQ(back[i] > 0, square[i] > 0) << i;
    // Widened to int first, because the absolute value of -32768 does not fit 16 bits. Of each 50
    // samples 40 are examined, 17640 in all, and more than 11025 must be near a rail.
    if (std::abs(int(back[i])) >= 32000) ++railed;
  }
  EXPECT_GT(railed, square.size() / 2);
}

// ACM_STREAMCONVERTF_BLOCKALIGN takes whole source blocks only; without it
// an encoder keeps the rest of a block for the next conversion.
TEST(MsAcm, BlockAlignTakesWholeBlocksOnly) {
  const WAVEFORMATEX pcm = Pcm(22050, 1, 16);
  std::vector<BYTE> adpcm = FormatAt(WAVE_FORMAT_ADPCM, 4);
  const DWORD spb = reinterpret_cast<ADPCMWAVEFORMAT*>(adpcm.data())->wSamplesPerBlock;
  HACMSTREAM has = nullptr;
  ASSERT_EQ(acmStreamOpen(&has, nullptr, const_cast<LPWAVEFORMATEX>(&pcm), Wfx(adpcm), nullptr, 0, 0,
                          ACM_STREAMOPENF_NONREALTIME),
            MMSYSERR_NOERROR);
  // Two whole blocks and 101 bytes. With the 512-byte mono block there are 1012 samples per block,
  // so the source has 4048 + 101 = 4149 bytes: 50 samples and half of another are left over.
  std::vector<BYTE> src(spb * 2 * 2 + 101), dst(4096);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src.data();
  h.cbSrcLength = DWORD(src.size());
  h.pbDst = dst.data();
  h.cbDstLength = DWORD(dst.size());
  ASSERT_EQ(acmStreamPrepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_EQ(h.cbSrcLengthUsed, spb * 2 * 2);
  EXPECT_EQ(h.cbDstLengthUsed, 2u * Wfx(adpcm)->nBlockAlign);
  EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  // START begins anew, so the same source is given again from its beginning. Without BLOCKALIGN
  // the stream takes 4148 bytes, writes two blocks and keeps 50 samples inside.
  ASSERT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_START), MMSYSERR_NOERROR);
  EXPECT_EQ(h.cbSrcLengthUsed, src.size() - 1);  // whole samples
  EXPECT_EQ(h.cbDstLengthUsed, 2u * Wfx(adpcm)->nBlockAlign);
  h.cbSrcLength = 0;
  ASSERT_EQ(acmStreamConvert(has, &h, ACM_STREAMCONVERTF_END), MMSYSERR_NOERROR);
  EXPECT_EQ(h.cbDstLengthUsed, Wfx(adpcm)->nBlockAlign);  // the rest, filled with silence
  // The source length was 0 for the flush and goes back to its prepared value before the header is
  // released.
  h.cbSrcLength = DWORD(src.size());
  EXPECT_EQ(acmStreamUnprepareHeader(has, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(has, 0), MMSYSERR_NOERROR);
}

// Collects the id of each driver, not just the first: returning TRUE lets the enumeration run to
// its end.
BOOL CALLBACK FirstDriver(HACMDRIVERID hadid, DWORD_PTR instance, DWORD) {
  auto* ids = reinterpret_cast<std::vector<HACMDRIVERID>*>(instance);
  ids->push_back(hadid);
  return TRUE;
}

// Copies the common header of each format into the caller's vector, so the fields can be checked
// after the enumeration. The extra bytes of a codec format are not kept.
BOOL CALLBACK CountFormats(HACMDRIVERID, LPACMFORMATDETAILSW d, DWORD_PTR instance, DWORD) {
  auto* seen = reinterpret_cast<std::vector<WAVEFORMATEX>*>(instance);
  WAVEFORMATEX h{};
  std::memcpy(&h, d->pwfx, sizeof h);
  seen->push_back(h);
  return TRUE;
}

// A stream opened on a driver runs only that driver's conversions; tag
// details and filtered enumeration answer from the drivers' lists.
TEST(MsAcm, DriversAnswerForTheirOwnTagsOnly) {
  std::vector<HACMDRIVERID> ids;
  ASSERT_EQ(acmDriverEnum(FirstDriver, DWORD_PTR(&ids), 0), MMSYSERR_NOERROR);
  ASSERT_EQ(ids.size(), 3u);
  HACMDRIVER pcmDriver = nullptr;
  // The driver order is fixed, as the walk above checks: ids[0] is the PCM converter and ids[2]
  // the MP3 codec.
  ASSERT_EQ(acmDriverOpen(&pcmDriver, ids[0], 0), MMSYSERR_NOERROR);
  DWORD support = 0, size = 0;
  EXPECT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(pcmDriver), ACM_METRIC_DRIVER_SUPPORT, &support), MMSYSERR_NOERROR);
  EXPECT_EQ(support, ACMDRIVERDETAILS_SUPPORTF_CONVERTER);
  EXPECT_EQ(acmMetrics(reinterpret_cast<HACMOBJ>(pcmDriver), ACM_METRIC_MAX_SIZE_FORMAT, &size), MMSYSERR_NOERROR);
  // The limit is per driver here: the PCM converter needs 18 bytes, while the layer as a whole
  // reports the larger ADPCM format.
  EXPECT_EQ(size, sizeof(WAVEFORMATEX));

  WAVEFORMATEX pcm = Pcm(44100, 2, 16), other = Pcm(22050, 1, 8);
  std::vector<BYTE> mp3 = Mp3Format(44100, 2, 128);
  // Rate, channels and bits all change in this one conversion, and the PCM driver does it alone.
  // MP3 is refused on the same handle, though another driver offers it.
  EXPECT_EQ(acmStreamOpen(nullptr, pcmDriver, &pcm, &other, nullptr, 0, 0, ACM_STREAMOPENF_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamOpen(nullptr, pcmDriver, &pcm, Wfx(mp3), nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
            ACMERR_NOTPOSSIBLE);
  // Passes a driver id where an open driver handle is expected. The layer has to accept both.
  EXPECT_EQ(acmStreamOpen(nullptr, reinterpret_cast<HACMDRIVER>(ids[2]), &pcm, Wfx(mp3), nullptr, 0, 0,
                          ACM_STREAMOPENF_QUERY),
            MMSYSERR_NOERROR);
  EXPECT_EQ(acmDriverClose(pcmDriver, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmDriverClose(pcmDriver, 0), MMSYSERR_INVALHANDLE);
  // The same query that succeeded above must fail once the handle is closed, so a stale handle is
  // noticed and not taken for "any driver".
  EXPECT_EQ(acmStreamOpen(nullptr, pcmDriver, &pcm, &other, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
            MMSYSERR_INVALHANDLE);

  ACMFORMATTAGDETAILSW td{};
  td.cbStruct = sizeof td;
  // The tag is still 0, so this asks for the largest format among all tags.
  EXPECT_EQ(acmFormatTagDetailsW(nullptr, &td, ACM_FORMATTAGDETAILSF_LARGESTSIZE), MMSYSERR_NOERROR);
  EXPECT_EQ(td.dwFormatTag, WAVE_FORMAT_ADPCM);
  EXPECT_EQ(td.cbFormatSize, sizeof(ADPCMWAVEFORMAT));
  td.dwFormatTag = WAVE_FORMAT_MPEGLAYER3;
  EXPECT_EQ(acmFormatTagDetailsW(nullptr, &td, ACM_FORMATTAGDETAILSF_FORMATTAG), MMSYSERR_NOERROR);
  EXPECT_EQ(std::wstring(td.szFormatTag), L"MPEG Layer-3");
  EXPECT_EQ(td.cbFormatSize, sizeof(MPEGLAYER3WAVEFORMAT));
  // A tag that none of the drivers lists.
  td.dwFormatTag = 0x161;
  EXPECT_EQ(acmFormatTagDetailsW(nullptr, &td, ACM_FORMATTAGDETAILSF_FORMATTAG), ACMERR_NOTPOSSIBLE);

  // MS ADPCM formats that 16-bit mono PCM at 22050 Hz converts to: one.
  std::vector<BYTE> buffer(64);
  std::memcpy(buffer.data(), &pcm, sizeof pcm);
  // Block and byte rate have to follow the new rate and channels, 2 and 22050 x 2 = 44100, or the
  // source would not be valid PCM.
  Wfx(buffer)->nSamplesPerSec = 22050;
  Wfx(buffer)->nChannels = 1;
  Wfx(buffer)->nBlockAlign = 2;
  Wfx(buffer)->nAvgBytesPerSec = 44100;
  ACMFORMATDETAILSW fd{};
  fd.cbStruct = sizeof fd;
  fd.dwFormatTag = WAVE_FORMAT_ADPCM;
  fd.pwfx = Wfx(buffer);
  fd.cbwfx = DWORD(buffer.size());
  std::vector<WAVEFORMATEX> seen;
  ASSERT_EQ(acmFormatEnumW(nullptr, &fd, CountFormats, DWORD_PTR(&seen), ACM_FORMATENUMF_CONVERT), MMSYSERR_NOERROR);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].wFormatTag, WAVE_FORMAT_ADPCM);
  EXPECT_EQ(seen[0].nSamplesPerSec, 22050u);
  EXPECT_EQ(seen[0].nBlockAlign, 512);
  // Too small a buffer for the formats enumerated.
  fd.cbwfx = 20;
  seen.clear();
  EXPECT_EQ(acmFormatEnumW(nullptr, &fd, CountFormats, DWORD_PTR(&seen), 0), MMSYSERR_INVALPARAM);
  EXPECT_TRUE(seen.empty());
  // PCM by bits: the 8-bit formats of the PCM converter only.
  fd.dwFormatTag = WAVE_FORMAT_PCM;
  fd.cbwfx = DWORD(buffer.size());
  // The two filter flags compare with fields of this buffer, so tag and bits must be set in it as
  // well as the tag in fd.
  Wfx(buffer)->wFormatTag = WAVE_FORMAT_PCM;
  Wfx(buffer)->wBitsPerSample = 8;
  ASSERT_EQ(acmFormatEnumW(nullptr, &fd, CountFormats, DWORD_PTR(&seen),
                           ACM_FORMATENUMF_WFORMATTAG | ACM_FORMATENUMF_WBITSPERSAMPLE),
            MMSYSERR_NOERROR);
  EXPECT_EQ(seen.size(), 10u);
  for (const auto& f : seen) EXPECT_EQ(f.wBitsPerSample, 8);
  // An unknown flag is an error, not something to ignore.
  EXPECT_EQ(acmFormatEnumW(nullptr, &fd, CountFormats, DWORD_PTR(&seen), 0x80000000u), MMSYSERR_INVALFLAG);

  // MS ADPCM suggested for 44.1 kHz stereo.
  BYTE out[64]{};
  Wfx(buffer)->wFormatTag = WAVE_FORMAT_ADPCM;
  // These 18 bytes still say 22050 Hz mono. Only the tag is to be kept, so the suggestion must
  // replace rate and channels with those of the source.
  std::memcpy(out, buffer.data(), 18);
  ASSERT_EQ(acmFormatSuggest(nullptr, &pcm, reinterpret_cast<LPWAVEFORMATEX>(out), sizeof out,
                             ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  const auto* suggested = reinterpret_cast<ADPCMWAVEFORMAT*>(out);
  EXPECT_EQ(suggested->wfx.nChannels, 2);
  EXPECT_EQ(suggested->wfx.nSamplesPerSec, 44100u);
  EXPECT_EQ(suggested->wfx.cbSize, 32);
  EXPECT_EQ(suggested->wSamplesPerBlock, 2036);
  // 40 bytes hold the header but not the full 50-byte format.
  EXPECT_EQ(acmFormatSuggest(nullptr, &pcm, reinterpret_cast<LPWAVEFORMATEX>(out), 40, ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_INVALPARAM);
}

// Without FFmpeg's libraries the conversions through it are not possible,
// asked or opened, and those through LAME and mpg123 still run. The count
// of answers that differ.
int WrongAnswersWithoutFfmpeg() {
  // Changes the library names for the whole process, so it belongs in a child process; the test
  // below runs it in one. Called directly, it would take FFmpeg away from the tests that follow.
  sonvera::ffmpeg::Libraries l = sonvera::ffmpeg::Libraries::Default();
  l.names[sonvera::ffmpeg::kSwResample] = "libswresample.so.0-not-there";
  sonvera::ffmpeg::testing::SetLibraries(l);
  const WAVEFORMATEX pcm = Pcm(44100, 2, 16);
  const WAVEFORMATEX mono = Pcm(22050, 1, 16);
  std::vector<BYTE> adpcm = FormatAt(WAVE_FORMAT_ADPCM, 7);
  std::vector<BYTE> mp3 = Mp3Format(44100, 2, 128);
  auto open = [](const WAVEFORMATEX* from, const WAVEFORMATEX* to, DWORD flags) {
    HACMSTREAM has = nullptr;
    // A query passes no handle pointer, while a real open does and is closed again at once, so the
    // same lambda serves both kinds of flags.
    const MMRESULT rc = acmStreamOpen(flags & ACM_STREAMOPENF_QUERY ? nullptr : &has, nullptr,
                                      const_cast<LPWAVEFORMATEX>(from), const_cast<LPWAVEFORMATEX>(to), nullptr, 0, 0,
                                      flags);
    if (has) acmStreamClose(has, 0);
    return rc;
  };
  int wrong = 0;
  // Each comparison adds 1 when the answer differs. PCM to PCM and both ADPCM directions must be
  // refused, both MP3 directions must work, and a query must agree with an open.
  for (DWORD flags : {DWORD(ACM_STREAMOPENF_QUERY), DWORD(0)}) {
    wrong += open(&pcm, &mono, flags) != ACMERR_NOTPOSSIBLE;
    wrong += open(&pcm, Wfx(adpcm), flags) != ACMERR_NOTPOSSIBLE;
    wrong += open(Wfx(adpcm), &pcm, flags) != ACMERR_NOTPOSSIBLE;
    wrong += open(&pcm, Wfx(mp3), flags) != MMSYSERR_NOERROR;
    wrong += open(Wfx(mp3), &pcm, flags) != MMSYSERR_NOERROR;
  }
  return wrong;
}

TEST(MsAcm, WithoutFfmpegItsConversionsAreNotPossible) {
  // In this style the child runs the test program afresh instead of going on from a fork, so
  // libraries loaded by earlier tests are not already there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The count becomes the exit code, at most 10, and 0 means that all answers were right. The
  // pattern is matched against the child's standard error, so the missing library must be named
  // there as well.
  EXPECT_EXIT(std::exit(WrongAnswersWithoutFfmpeg()), ::testing::ExitedWithCode(0),
              "FFmpeg is not available \\(cannot load libswresample\\.so\\.0-not-there");
}

}  // namespace

// Stands in as the entry point of an added driver and answers 0 to any message. The test passes
// its address along.
LRESULT CALLBACK TestDriverProc(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM) { return 0; }

// A function driver added for the process stays until it is removed, once;
// the layer's own drivers cannot be removed and the enumeration is unchanged.
TEST(MsAcm, AddedFunctionDriverIsRemovedOnce) {
  static int moduleImage;  // any non-null module handle will do: the layer keeps it only
  HINSTANCE module = reinterpret_cast<HINSTANCE>(&moduleImage);
  const LPARAM proc = reinterpret_cast<LPARAM>(&TestDriverProc);
  HACMDRIVERID first = nullptr, second = nullptr;
  ASSERT_EQ(acmDriverAddW(&first, module, proc, 0, ACM_DRIVERADDF_FUNCTION), MMSYSERR_NOERROR);
  // The same module and function added again must get an id of its own, and the LOCAL flag is
  // accepted next to FUNCTION.
  ASSERT_EQ(acmDriverAddW(&second, module, proc, 0, ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_LOCAL),
            MMSYSERR_NOERROR);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(first, second);
  std::vector<HACMDRIVERID> ids;
  ASSERT_EQ(acmDriverEnum(FirstDriver, DWORD_PTR(&ids), 0), MMSYSERR_NOERROR);
  // Still the three built-in drivers: added ones do not show up in the enumeration.
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(acmDriverRemove(ids[2], 0), MMSYSERR_INVALHANDLE);
  // A bad flag must leave the driver in place, which the successful removal after it proves.
  EXPECT_EQ(acmDriverRemove(first, 1), MMSYSERR_INVALFLAG);
  EXPECT_EQ(acmDriverRemove(first, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmDriverRemove(first, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmDriverRemove(second, 0), MMSYSERR_NOERROR);
  // A removed id is never handed out again, so a stale one stays refused.
  HACMDRIVERID third = nullptr;
  ASSERT_EQ(acmDriverAddW(&third, module, proc, 0, ACM_DRIVERADDF_FUNCTION), MMSYSERR_NOERROR);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(acmDriverRemove(second, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmDriverRemove(third, 0), MMSYSERR_NOERROR);

  // Each row spoils one aspect of a valid call: missing module, missing function, a nonzero
  // priority, then flags. Known but unsupported flags give a different error from unknown or
  // absent ones.
  struct {
    HINSTANCE module;
    LPARAM proc;
    DWORD priority, flags;
    MMRESULT want;
  } refused[] = {
      {nullptr, proc, 0, ACM_DRIVERADDF_FUNCTION, MMSYSERR_INVALPARAM},
      {module, 0, 0, ACM_DRIVERADDF_FUNCTION, MMSYSERR_INVALPARAM},
      {module, proc, 1, ACM_DRIVERADDF_FUNCTION, MMSYSERR_INVALPARAM},
      {module, proc, 0, ACM_DRIVERADDF_NAME, MMSYSERR_NOTSUPPORTED},
      {module, proc, 0, ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_GLOBAL, MMSYSERR_NOTSUPPORTED},
      {module, proc, 0, 0x100, MMSYSERR_INVALFLAG},
      {module, proc, 0, 0, MMSYSERR_INVALFLAG},
  };
  for (const auto& c : refused) {
    HACMDRIVERID id = nullptr;
    EXPECT_EQ(acmDriverAddW(&id, c.module, c.proc, c.priority, c.flags), c.want) << c.flags;
    // A refused call must not write an id, or a caller could later try to remove a driver that was
    // never added.
    EXPECT_EQ(id, nullptr);
  }
  EXPECT_EQ(acmDriverAddW(nullptr, module, proc, 0, ACM_DRIVERADDF_FUNCTION), MMSYSERR_INVALPARAM);
}

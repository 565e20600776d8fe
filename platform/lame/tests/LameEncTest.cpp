// The be* encoder: files it writes are judged by ffprobe, ffmpeg and mpg123.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lame/LameEnc.h"
#include "platform/lame/tests/AudioJudge.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Modules.h"

using namespace sonvera::codectest;

namespace {

// The pointer types are taken from the header's declarations, so a changed signature there changes
// the calls here as well. A pointer stays null until Bind finds its name.
struct Api {
  decltype(&beInitStream) init = nullptr;
  decltype(&beEncodeChunk) encode = nullptr;
  decltype(&beDeinitStream) deinit = nullptr;
  decltype(&beCloseStream) close = nullptr;
  decltype(&beWriteVBRHeader) vbrHeader = nullptr;
};

// Bound the way the program binds it: by name from the module (the
// built-in one unless a module is given).
Api Bind(HMODULE module = nullptr) {
  Api a;
  HMODULE m = module ? module : LoadLibraryW(L"lame_enc.dll");
  // With no module each pointer stays null; EncodeFile tests init for this before it calls
  // anything.
  if (!m) return a;
  a.init = reinterpret_cast<decltype(&beInitStream)>(GetProcAddress(m, "beInitStream"));
  a.encode = reinterpret_cast<decltype(&beEncodeChunk)>(GetProcAddress(m, "beEncodeChunk"));
  a.deinit = reinterpret_cast<decltype(&beDeinitStream)>(GetProcAddress(m, "beDeinitStream"));
  a.close = reinterpret_cast<decltype(&beCloseStream)>(GetProcAddress(m, "beCloseStream"));
  a.vbrHeader = reinterpret_cast<decltype(&beWriteVBRHeader)>(GetProcAddress(m, "beWriteVBRHeader"));
  return a;
}

// A valid constant-rate LAME record that the tests then alter. Zeroing first leaves VBR, the
// header request and resampling off, so a test sets just the fields it is about.
BE_CONFIG LameConfig(DWORD rate, LONG mode, DWORD kbps) {
  BE_CONFIG c;
  std::memset(&c, 0, sizeof c);
  c.dwConfig = BE_CONFIG_LAME;
  c.format.LHV1.dwStructVersion = 1;
  c.format.LHV1.dwStructSize = sizeof c;
  c.format.LHV1.dwSampleRate = rate;
  c.format.LHV1.nMode = mode;
  c.format.LHV1.dwBitrate = kbps;
  c.format.LHV1.dwMaxBitrate = kbps;
  // Has to be set by hand: the zero left by memset would mean LQP_NORMAL_QUALITY, not the absence
  // of a preset.
  c.format.LHV1.nPreset = LQP_NOPRESET;
  c.format.LHV1.bCRC = TRUE;
  return c;
}

// The length -1 makes the conversion include the terminating zero, so the buffer can be read as a
// C string. A failed conversion, including a result over 4096 bytes, gives an empty string.
std::string Ansi(const std::wstring& w) {
  char buffer[4096];
  int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
  return n > 0 ? std::string(buffer) : std::string();
}

// Encodes the samples chunk by chunk as the program does and writes the
// file; the VBR header afterwards when asked for.
bool EncodeFile(BE_CONFIG config, const std::vector<int16_t>& pcm, const std::string& path, bool header,
                HMODULE module = nullptr, DWORD chunkScale = 1) {
  Api a = Bind(module);
  if (!a.init) return false;
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  // Fills in both sizes the loop depends on: the values per chunk and the output room a call may
  // need.
  if (a.init(&config, &chunk, &outSize, &stream) != BE_ERR_SUCCESSFUL) return false;
  // A scale of 2 reaches the largest chunk the interface accepts; see ChunksAndHandlesAreChecked
  // for the limit.
  chunk *= chunkScale;
  std::vector<uint8_t> file, out(outSize);
  for (size_t at = 0; at < pcm.size(); at += chunk) {
    // The last chunk takes what is left. Three seconds of stereo at 44100 Hz are 264600 values, so
    // chunks of 2304 give 114 full calls and one of 1944. Both sizes are even, so a stereo frame
    // is never split between calls.
    DWORD n = DWORD(std::min<size_t>(chunk, pcm.size() - at));
    DWORD written = 0;
    // The interface takes a non-const pointer, hence the cast.
    if (a.encode(stream, n, const_cast<SHORT*>(pcm.data() + at), out.data(), &written) != BE_ERR_SUCCESSFUL) return false;
    // More bytes than the announced room would mean the encoder wrote past the buffer, and the
    // insert below would read past it.
    if (written > outSize) return false;
    file.insert(file.end(), out.begin(), out.begin() + written);
  }
  DWORD written = 0;
  // Collects the bytes the encoder still holds. It must come before close, after which the handle
  // is refused, and its output belongs at the end of the file.
  if (a.deinit(stream, out.data(), &written) != BE_ERR_SUCCESSFUL) return false;
  file.insert(file.end(), out.begin(), out.begin() + written);
  if (a.close(stream) != BE_ERR_SUCCESSFUL) return false;
  if (!WriteAll(path, file)) return false;
  // Comes last because the call rewrites the first frame of a file already on disk, and the stream
  // must be closed for its header to be available.
  if (header) return a.vbrHeader(Ansi(WindowsPath(path)).c_str()) == BE_ERR_SUCCESSFUL;
  return true;
}

// `within` limits where a match may start, not where it ends. The test i + n <= size, rather than
// i <= size - n, keeps a file shorter than the tag from wrapping the unsigned subtraction.
bool Contains(const std::vector<uint8_t>& bytes, const char* tag, size_t within) {
  const size_t n = std::strlen(tag);
  for (size_t i = 0; i + n <= bytes.size() && i < within; ++i)
    if (std::memcmp(bytes.data() + i, tag, n) == 0) return true;
  return false;
}

TEST(LameEnc, ModuleExportsTheEntryPointsAndGogoIsAbsent) {
  HMODULE m = LoadLibraryW(L"lame_enc.dll");
  ASSERT_NE(m, nullptr);
  for (const char* name : {"beInitStream", "beEncodeChunk", "beEncodeChunkFloatS16NI", "beDeinitStream",
                           "beCloseStream", "beVersion", "beWriteVBRHeader", "beWriteInfoTag"})
    EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
  // A name the module does not export must give null, so a program can probe for optional
  // functions.
  EXPECT_EQ(GetProcAddress(m, "beFlushNoGap"), nullptr);
  EXPECT_EQ(LoadLibraryW(L"gogo.dll"), nullptr);
  // Read directly after the failed load, before another call can replace the error code.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
}

// The program loads "lame_enc.dll" by full path from its own folder, where
// the build puts lame_enc.so.
TEST(LameEnc, LibraryInTheProgramFolderLoadsByFullPathAndEncodes) {
  std::string host = LAME_ENC_LIBRARY_PATH;
  // Swaps the file name and keeps the folder: "/b/lame_enc.so" is asked for as "/b/lame_enc.dll",
  // so the load succeeds only if the loader maps the one name to the other.
  host = host.substr(0, host.rfind('/')) + "/lame_enc.dll";
  HMODULE m = LoadLibraryExW(WindowsPath(host).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(m, nullptr) << GetLastError();
  for (const char* name : {"beInitStream", "beEncodeChunk", "beDeinitStream", "beCloseStream", "beVersion",
                           "beWriteVBRHeader"})
    EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(m, "ConfigureLame"), nullptr);  // nothing else is exported
  BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_JSTEREO, 32);
  config.format.LHV1.dwMaxBitrate = 320;
  config.format.LHV1.bEnableVBR = TRUE;
  config.format.LHV1.nVbrMethod = VBR_METHOD_NEW;
  config.format.LHV1.bWriteVBRHeader = TRUE;
  const std::string path = Root("from-library.mp3");
  // The module is passed on so that the functions come from this library and not from the built-in
  // module of the same name.
  ASSERT_TRUE(EncodeFile(config, SoxTone(44100, 2, 2, 440), path, true, m));
  EXPECT_EQ(Probe(path, "stream=codec_name,sample_rate,channels"), "codec_name=mp3\nsample_rate=44100\nchannels=2\n");
  // One frame of 1152 samples lasts about 26 ms at 44100 Hz, so 0.06 s allows for two frames of
  // delay and padding.
  EXPECT_NEAR(std::stod(ProbeValue(path, "format", "duration")), 2.0, 0.06);
  EXPECT_TRUE(FreeLibrary(m));
}

// A caller that takes the chunk size for frames sends twice the values of
// a stereo chunk each time: accepted, and the file is whole.
TEST(LameEnc, ChunksOfTwiceTheAnnouncedValuesMakeAWholeFile) {
  const auto pcm = SoxTone(44100, 2, 3, 440);
  const std::string path = Root("double-chunks.mp3");
  // The scale of 2 sends 4608 values a call where 2304 were announced.
  ASSERT_TRUE(EncodeFile(LameConfig(44100, BE_MP3_MODE_JSTEREO, 192), pcm, path, false, nullptr, 2));
  const auto decoded = DecodeWithMpg123(path);
  EXPECT_NEAR(double(decoded.size() / 2), 3.0 * 44100, 2 * 1152.0);
  // Measured on the right channel. Lost or repeated chunks would change the length above, and
  // swapped or broken samples the pitch here.
  EXPECT_NEAR(Frequency(decoded, 2, 1, 44100), 440.0, 3.0);
}

TEST(LameEnc, VersionNamesTheEngine) {
  BE_VERSION v;
  // Filled with 0xEE so that fields beVersion leaves alone are noticed: an unset month would read
  // 238 and fail the upper limit.
  std::memset(&v, 0xEE, sizeof v);
  beVersion(&v);
  EXPECT_EQ(v.byDLLMajorVersion, 1);
  EXPECT_GE(v.byMajorVersion, 3);
  EXPECT_GE(v.wYear, 2020);
  EXPECT_GE(v.byMonth, 1);
  EXPECT_LE(v.byMonth, 12);
  EXPECT_NE(std::string(v.zHomepage).find("lame"), std::string::npos);
}

// One row of the format table. inChannels is also used to split the decoded samples, so the mode
// must give as many channels as go in. A resample of 0 keeps the input rate.
struct EncodeCase {
  const char* name;
  LONG mode;
  DWORD kbps;
  DWORD resample;
  int inChannels;
  const char* probe;  // what ffprobe must report
};

class LameEncFiles : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(LameEncFiles, ToneReadsBackWithItsFormatLengthLevelAndFrequency) {
  const EncodeCase& c = GetParam();
  const auto pcm = SoxTone(44100, c.inChannels, 3, 440);
  // Catches a missing or failing sox, which gives an empty vector, before the encoder is blamed
  // for it.
  ASSERT_EQ(pcm.size(), size_t(3 * 44100 * c.inChannels));
  BE_CONFIG config = LameConfig(44100, c.mode, c.kbps);
  config.format.LHV1.dwReSampleRate = c.resample;
  const std::string path = Root(std::string(c.name) + ".mp3");
  ASSERT_TRUE(EncodeFile(config, pcm, path, false));
  // Compared as exact text, so the rows must list the keys in the order ffprobe prints them.
  EXPECT_EQ(Probe(path), c.probe);

  const int outRate = c.resample ? int(c.resample) : 44100;
  // Two independent decoders have to agree, so a stream that only one of them tolerates fails.
  for (const auto& decoded : {DecodeWithFfmpeg(path), DecodeWithMpg123(path)}) {
    const size_t frames = decoded.size() / size_t(c.inChannels);
    // Encoder delay and padding stay within two frames of 1152 samples.
    EXPECT_NEAR(double(frames), 3.0 * outRate, 2 * 1152.0) << c.name;
    // A sine has an RMS of its peak divided by the square root of 2: half of full scale gives
    // 16383.5 / 1.414, about 11585. The tolerance of 1200 is roughly a tenth of that.
    EXPECT_NEAR(Rms(decoded, c.inChannels, 0), 0.5 * 32767 / std::sqrt(2.0), 1200.0) << c.name;
    EXPECT_NEAR(Frequency(decoded, c.inChannels, 0, outRate), 440.0, 5.0) << c.name;
  }
}

// The row's name becomes both the test name and the file name, so names must be unique and hold
// only characters googletest accepts.
INSTANTIATE_TEST_SUITE_P(
    Modes, LameEncFiles,
    ::testing::Values(
        EncodeCase{"stereo192", BE_MP3_MODE_STEREO, 192, 0, 2,
                   "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=192000\n"},
        EncodeCase{"joint128", BE_MP3_MODE_JSTEREO, 128, 0, 2,
                   "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n"},
        EncodeCase{"mono64", BE_MP3_MODE_MONO, 64, 0, 1,
                   "codec_name=mp3\nsample_rate=44100\nchannels=1\nbit_rate=64000\n"},
        EncodeCase{"resampled22k", BE_MP3_MODE_JSTEREO, 64, 22050, 2,
                   "codec_name=mp3\nsample_rate=22050\nchannels=2\nbit_rate=64000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LameEnc, VbrHeaderGivesTheRightDuration) {
  const auto pcm = SoxTone(44100, 2, 5, 1000);
  BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_JSTEREO, 32);
  config.format.LHV1.dwMaxBitrate = 320;
  config.format.LHV1.bEnableVBR = TRUE;
  config.format.LHV1.nVBRQuality = 2;
  config.format.LHV1.nVbrMethod = VBR_METHOD_NEW;
  config.format.LHV1.bWriteVBRHeader = TRUE;
  const std::string path = Root("vbr.mp3");
  ASSERT_TRUE(EncodeFile(config, pcm, path, true));
  const auto bytes = ReadAll(path);
  // The tag has to start in the first 1000 bytes, because the header lives in the first frame.
  EXPECT_TRUE(Contains(bytes, "Xing", 1000));
  EXPECT_NEAR(std::stod(ProbeValue(path, "format", "duration")), 5.0, 0.06);
  // Decoded values are halved to frames for stereo. The limit is one frame of 1152 samples,
  // tighter than the two allowed for files without a header.
  EXPECT_NEAR(double(DecodeWithMpg123(path).size() / 2), 5.0 * 44100, 1152.0);
}

// Two encoders at work at once (a conversion and a recording): each file
// gets its own stream's header, whatever order they are closed in.
TEST(LameEnc, VbrHeadersOfTwoEncodersGoToTheirOwnFiles) {
  BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_JSTEREO, 32);
  config.format.LHV1.dwMaxBitrate = 320;
  config.format.LHV1.bEnableVBR = TRUE;
  config.format.LHV1.nVBRQuality = 4;
  config.format.LHV1.bWriteVBRHeader = TRUE;
  const std::string shortPath = Root("two-short.mp3"), longPath = Root("two-long.mp3");
  // Both files are finished with no header written, so two headers are waiting when the calls
  // below begin. The lengths of 2 and 4 seconds make a swapped header visible as a wrong duration.
  ASSERT_TRUE(EncodeFile(config, SoxTone(44100, 2, 2, 440), shortPath, false));
  ASSERT_TRUE(EncodeFile(config, SoxTone(44100, 2, 4, 440), longPath, false));
  // The first one closed is written first: the latest stream is not its own.
  ASSERT_EQ(beWriteVBRHeader(Ansi(WindowsPath(shortPath)).c_str()), BE_ERR_SUCCESSFUL);
  ASSERT_EQ(beWriteVBRHeader(Ansi(WindowsPath(longPath)).c_str()), BE_ERR_SUCCESSFUL);
  EXPECT_NEAR(std::stod(ProbeValue(shortPath, "format", "duration")), 2.0, 0.06);
  EXPECT_NEAR(std::stod(ProbeValue(longPath, "format", "duration")), 4.0, 0.06);
  // A header is used up once written, so asking again for the same file finds none.
  EXPECT_EQ(beWriteVBRHeader(Ansi(WindowsPath(longPath)).c_str()), BE_ERR_INVALID_HANDLE);
  // A file that cannot be opened is told apart from one that has no header waiting.
  EXPECT_EQ(beWriteVBRHeader("Z:\\no\\such\\file.mp3"), BE_ERR_INVALID_FORMAT_PARAMETERS);
}

// Average bit rate between a minimum and a maximum (the record's constant
// and maximum rates).
TEST(LameEnc, AverageRateStreamsFollowTheirAverage) {
  // A plain tone needs less than any average asks for; what counts is that
  // a higher average gives a larger stream.
  double previous = 0;
  // The averages must rise, as each pass is compared with the one before.
  for (DWORD average : {96u, 128u, 256u}) {
    BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_JSTEREO, 32);
    config.format.LHV1.dwMaxBitrate = 320;
    config.format.LHV1.bEnableVBR = TRUE;
    config.format.LHV1.nVbrMethod = VBR_METHOD_ABR;
    // Values up to 320 are taken as kbit/s, so these need no scaling.
    config.format.LHV1.dwVbrAbr_bps = average;
    config.format.LHV1.bWriteVBRHeader = TRUE;
    const std::string path = Root("abr" + std::to_string(average) + ".mp3");
    ASSERT_TRUE(EncodeFile(config, SoxTone(44100, 2, 3, 440), path, true)) << average;
    // Within two frames: the header's frame count, not a guess from the
    // first frame's rate.
    EXPECT_NEAR(std::stod(ProbeValue(path, "format", "duration")), 3.0, 0.08) << average;
    const double kbps = std::stod(ProbeValue(path, "format", "bit_rate")) / 1000;
    // At least a fifth more than the previous stream: if 96 gave 80 kbit/s, 128 must give more
    // than 96. In the first pass previous is 0, so any positive rate will do.
    EXPECT_GT(kbps, previous * 1.2) << average;
    // The average is a ceiling with a tenth to spare, 105.6 kbit/s for 96.
    EXPECT_LT(kbps, double(average) * 1.1) << average;
    previous = kbps;
  }
}

TEST(LameEnc, ConstantRateWritesNoHeaderFrame) {
  const auto pcm = SoxTone(44100, 2, 1, 440);
  const std::string path = Root("cbr-noheader.mp3");
  BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_STEREO, 128);
  ASSERT_TRUE(EncodeFile(config, pcm, path, false));
  const auto bytes = ReadAll(path);
  // Searches the whole file for both tags, since LAME marks constant-rate headers with "Info"
  // instead of "Xing".
  EXPECT_FALSE(Contains(bytes, "Xing", bytes.size()));
  EXPECT_FALSE(Contains(bytes, "Info", bytes.size()));
  // A closed stream that did not ask for a header leaves none to write.
  EXPECT_EQ(beWriteVBRHeader(Ansi(WindowsPath(path)).c_str()), BE_ERR_INVALID_HANDLE);
}

TEST(LameEnc, FloatChunksEncodeLikeIntegerOnes) {
  const auto pcm = SoxTone(44100, 2, 2, 440);
  BE_CONFIG config = LameConfig(44100, BE_MP3_MODE_STEREO, 160);
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  ASSERT_EQ(beInitStream(&config, &chunk, &outSize, &stream), BE_ERR_SUCCESSFUL);
  std::vector<uint8_t> file, out(outSize);
  std::vector<float> left, right;
  // The chunk size counts values of both channels, while the float call counts frames, so 2304
  // becomes 1152.
  const size_t frames = chunk / 2;
  for (size_t at = 0; at < pcm.size() / 2; at += frames) {
    left.clear();
    right.clear();
    for (size_t f = at; f < std::min(at + frames, pcm.size() / 2); ++f) {
      // Integer values are passed on unscaled because the call expects floats on the 16-bit scale;
      // dividing them down to -1..1 would encode near silence.
      left.push_back(pcm[2 * f]);
      right.push_back(pcm[2 * f + 1]);
    }
    DWORD written = 0;
    ASSERT_EQ(beEncodeChunkFloatS16NI(stream, DWORD(left.size()), left.data(), right.data(), out.data(), &written),
              BE_ERR_SUCCESSFUL);
    file.insert(file.end(), out.begin(), out.begin() + written);
  }
  DWORD written = 0;
  ASSERT_EQ(beDeinitStream(stream, out.data(), &written), BE_ERR_SUCCESSFUL);
  file.insert(file.end(), out.begin(), out.begin() + written);
  ASSERT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
  const std::string path = Root("float.mp3");
  ASSERT_TRUE(WriteAll(path, file));
  const auto decoded = DecodeWithFfmpeg(path);
  // Judges the right channel, which proves that the second pointer is used as well as the first.
  EXPECT_NEAR(Rms(decoded, 2, 1), 0.5 * 32767 / std::sqrt(2.0), 1200.0);
  EXPECT_NEAR(Frequency(decoded, 2, 1, 44100), 440.0, 5.0);
}

TEST(LameEnc, RefusesBadConfigurations) {
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  EXPECT_EQ(beInitStream(nullptr, &chunk, &outSize, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
  BE_CONFIG c = LameConfig(44100, BE_MP3_MODE_STEREO, 128);
  // The output pointers are required too, not just the record.
  EXPECT_EQ(beInitStream(&c, nullptr, &outSize, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);

  // Each row breaks one thing in a good record. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct Bad {
    const char* what;
    void (*spoil)(BE_CONFIG&);
    BE_ERR expected;
  };
  // An unsupported kind gives BE_ERR_INVALID_FORMAT, bad contents of a LAME record
  // BE_ERR_INVALID_FORMAT_PARAMETERS. The size 40 lies below the minimum of 94, and the rate
  // 4000000000 fits a DWORD but not a signed 32-bit integer.
  const Bad cases[] = {
      {"size below the fields read", [](BE_CONFIG& b) { b.format.LHV1.dwStructSize = 40; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"size zero", [](BE_CONFIG& b) { b.format.LHV1.dwStructSize = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"version zero", [](BE_CONFIG& b) { b.format.LHV1.dwStructVersion = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"AAC kind", [](BE_CONFIG& b) { b.dwConfig = BE_CONFIG_AAC; }, BE_ERR_INVALID_FORMAT},
      {"unknown kind", [](BE_CONFIG& b) { b.dwConfig = 77; }, BE_ERR_INVALID_FORMAT},
      {"rate zero", [](BE_CONFIG& b) { b.format.LHV1.dwSampleRate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"rate huge", [](BE_CONFIG& b) { b.format.LHV1.dwSampleRate = 4000000000u; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"constant bit rate zero", [](BE_CONFIG& b) { b.format.LHV1.dwBitrate = 0; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"constant bit rate huge", [](BE_CONFIG& b) { b.format.LHV1.dwBitrate = 100000; }, BE_ERR_INVALID_FORMAT_PARAMETERS},
      {"average rate zero", [](BE_CONFIG& b) {
         // All three fields are needed: with VBR off the average would not matter, and the
         // constant rate of 128 is still valid here.
         b.format.LHV1.bEnableVBR = TRUE;
         b.format.LHV1.nVbrMethod = VBR_METHOD_ABR;
         b.format.LHV1.dwVbrAbr_bps = 0;
       }, BE_ERR_INVALID_FORMAT_PARAMETERS},
  };
  for (const Bad& b : cases) {
    // A fresh record for each row, so a fault from one row cannot cause the refusal of the next.
    BE_CONFIG spoilt = LameConfig(44100, BE_MP3_MODE_STEREO, 128);
    b.spoil(spoilt);
    stream = 0;
    EXPECT_EQ(beInitStream(&spoilt, &chunk, &outSize, &stream), b.expected) << b.what;
    // A refused call must not hand out a handle.
    EXPECT_EQ(stream, 0u) << b.what;
  }
}

TEST(LameEnc, ReadsAShortRecordOnlyAsFarAsItsSize) {
  // A record ending right after nQuality, followed by bytes that would be a
  // bad configuration if they were read.
  std::vector<uint8_t> bytes(sizeof(BE_CONFIG), 0xFF);
  BE_CONFIG c = LameConfig(44100, BE_MP3_MODE_STEREO, 128);
  // 94 bytes are the kind field (4), 22 four-byte fields (88) and nQuality (2). The other 237 of
  // the 331 bytes keep the 0xFF fill.
  c.format.LHV1.dwStructSize = BE_CONFIG_LAME_MIN_SIZE;
  std::memcpy(bytes.data(), &c, BE_CONFIG_LAME_MIN_SIZE);
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  ASSERT_EQ(beInitStream(reinterpret_cast<BE_CONFIG*>(bytes.data()), &chunk, &outSize, &stream), BE_ERR_SUCCESSFUL);
  // Two channels of 1152 samples, counted as values.
  EXPECT_EQ(chunk, 2304u);
  EXPECT_GE(outSize, 7200u);
  // Closing without beDeinitStream first is allowed.
  EXPECT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
}

TEST(LameEnc, ChunksAndHandlesAreChecked) {
  BE_CONFIG c = LameConfig(44100, BE_MP3_MODE_STEREO, 128);
  DWORD chunk = 0, outSize = 0;
  HBE_STREAM stream = 0;
  ASSERT_EQ(beInitStream(&c, &chunk, &outSize, &stream), BE_ERR_SUCCESSFUL);
  // Four chunks of silence, enough to back the largest request below, 2 * chunk + 2 values.
  std::vector<SHORT> pcm(4 * chunk, 0);
  std::vector<BYTE> out(outSize);
  // Starts at a value other than 0, so the check below proves that an empty chunk still stores its
  // byte count.
  DWORD written = 99;
  EXPECT_EQ(beEncodeChunk(stream, 0, pcm.data(), out.data(), &written), BE_ERR_SUCCESSFUL);
  EXPECT_EQ(written, 0u);
  // Three values are one and a half stereo frames, and a chunk must hold whole frames.
  EXPECT_EQ(beEncodeChunk(stream, 3, pcm.data(), out.data(), &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
  EXPECT_EQ(beEncodeChunk(stream, 2 * chunk, pcm.data(), out.data(), &written), BE_ERR_SUCCESSFUL);
  // One frame past the limit: with a chunk of 2304, 4608 values pass and 4610 are refused.
  EXPECT_EQ(beEncodeChunk(stream, 2 * chunk + 2, pcm.data(), out.data(), &written), BE_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(beEncodeChunk(stream, chunk, nullptr, out.data(), &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
  EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), nullptr, &written), BE_ERR_INVALID_FORMAT_PARAMETERS);
  EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
  // A number never handed out and the reserved 0 are both refused as handles.
  EXPECT_EQ(beEncodeChunk(stream + 1000, chunk, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
  EXPECT_EQ(beEncodeChunk(0, chunk, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
  ASSERT_EQ(beCloseStream(stream), BE_ERR_SUCCESSFUL);
  // Once closed, a handle is dead for each call that takes it, a second close included.
  EXPECT_EQ(beCloseStream(stream), BE_ERR_INVALID_HANDLE);
  EXPECT_EQ(beEncodeChunk(stream, chunk, pcm.data(), out.data(), &written), BE_ERR_INVALID_HANDLE);
  EXPECT_EQ(beDeinitStream(stream, out.data(), &written), BE_ERR_INVALID_HANDLE);
}

}  // namespace

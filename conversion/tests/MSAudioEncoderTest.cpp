// The Windows Media audio formats, profiles and the encoder of type 8: a
// sox tone encoded with two formats, judged by ffprobe and ffmpeg.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "conversion/EncsSetProc.h"
#include "conversion/Encoders.h"
#include "conversion/MSAudioEncoder.h"
#include "conversion/WMAudioFormats.h"
#include "conversion/WMStream.h"
#include "conversion/WmWebRadioStream.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "media/ContentInfo.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/wmf/WmAudio.h"

namespace {

using convtest::RunTool;
using convtest::ToolResult;

// The fields follow each other: 128000 bit/s gives 16000 bytes per second. The ten extra bytes
// begin with 0xA5, a mark that the tests look for behind the 18-byte WAVEFORMATEX.
WmaCodecFormat Format(uint32_t bitRate, uint32_t rate, uint16_t channels, const wchar_t* text = L"WMA",
                      uint16_t tag = 0x0161, uint16_t bits = 16) {
  WmaCodecFormat f{};
  f.formatTag = tag;
  f.channels = channels;
  f.sampleRate = rate;
  f.bitRate = bitRate;
  f.avgBytesPerSec = bitRate / 8;
  f.blockAlign = 4096;
  f.bitsPerSample = bits;
  f.extraSize = 10;
  f.extra[0] = 0xA5;
  // wcsncpy writes no terminator for a text of 95 characters or more; the end of the string then
  // comes from the zero fill of f{}.
  std::wcsncpy(f.description, text, 95);
  return f;
}

// A codec whose formats the test gives.
std::vector<WmaCodecFormat>* g_fake = nullptr;
// At namespace scope because the notice is a lambda without captures; the test that counts sets it
// to zero first.
int g_missingNotices = 0;

// Stands in for the codec as long as it lives. g_fake points into this object and the lister is
// global, so one instance at a time: a second would redirect the first, and the first destructor
// to run would unhook both.
class FakeCodec {
 public:
  explicit FakeCodec(std::vector<WmaCodecFormat> formats) : formats_(std::move(formats)) {
    g_fake = &formats_;
    // The lambda captures nothing and reaches the formats through g_fake. Returning false means
    // "no codec", which differs from a codec with an empty list.
    conversion::SetWmaFormatLister([](std::vector<WmaCodecFormat>& out) {
      if (g_fake == nullptr) return false;
      out = *g_fake;
      return true;
    });
  }
  // The lister goes before the pointer and the vector it reads, so no later test asks for formats
  // that are gone.
  ~FakeCodec() {
    conversion::SetWmaFormatLister(nullptr);
    g_fake = nullptr;
  }

 private:
  std::vector<WmaCodecFormat> formats_;
};

// The three values the list tests compare. Codec tag and description are left out, so two formats
// that differ only in those look equal here.
struct Entry {
  DWORD bitRate, sampleRate, channels;
  bool operator==(const Entry& o) const {
    return bitRate == o.bitRate && sampleRate == o.sampleRate && channels == o.channels;
  }
};
// Keeps the list's order, which the tests check as well as the contents. GetNext moves pos on,
// hence the loop without a step.
std::vector<Entry> Entries(const CWMAudioCodecOptions& list) {
  std::vector<Entry> out;
  for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
    const CWMAudioCodecOption& e = list.GetNext(pos);
    out.push_back({e.m_dwBitRate, e.m_dwSampleRate, e.m_dwChannels});
  }
  return out;
}

// The outcome depends on the order in which formats arrive, so the 64000/64100 pair is given both
// ways round. Entries of equal bit rate stay in order of arrival: in the third case the three
// 128000 formats keep their sequence behind 32000. In the last case two of seven remain, those
// tagged 0x0162 and 0x0163.
TEST(WmaCodecOptions, SortsByBitRateAndDropsSameKbitDuplicates) {
  struct Case {
    std::vector<WmaCodecFormat> formats;
    std::vector<Entry> expected;
  } cases[] = {
      // 64000 first: 64100 is the same format in whole kbit/s.
      {{Format(64000, 44100, 2), Format(64100, 44100, 2)}, {{64000, 44100, 2}}},
      // 64100 first: 64000 is lower and goes in before it.
      {{Format(64100, 44100, 2), Format(64000, 44100, 2)}, {{64000, 44100, 2}, {64100, 44100, 2}}},
      // Same kbit/s at another rate or channel count is not a duplicate.
      {{Format(128000, 48000, 2), Format(32000, 22050, 1), Format(128000, 44100, 2), Format(128000, 44100, 1)},
       {{32000, 22050, 1}, {128000, 48000, 2}, {128000, 44100, 2}, {128000, 44100, 1}}},
      // Filtered: "A/V" formats, 8 bits, 6 channels, 1000 bit/s and less, other codecs.
      {{Format(96000, 44100, 2, L"Windows Media Audio 9 A/V 96 kbps"), Format(96000, 44100, 2, L"WMA", 0x0161, 8),
        Format(96000, 44100, 6), Format(1000, 8000, 1), Format(96000, 44100, 2, L"PCM", 0x0001),
        Format(96000, 44100, 2, L"Lossless", 0x0163), Format(48000, 44100, 2, L"Pro", 0x0162)},
       {{48000, 44100, 2}, {96000, 44100, 2}}},
  };
  for (const Case& c : cases) {
    // Must exist before the list, which asks the lister while it is constructed. Both are
    // destroyed at the end of each pass, so no case sees the formats of the one before.
    FakeCodec codec(c.formats);
    const CWMAudioCodecOptions list(true);
    EXPECT_EQ(c.expected, Entries(list));
  }
}

TEST(WmaCodecOptions, EntriesCarryTheCodecsFormat) {
  FakeCodec codec({Format(128000, 44100, 2, L"Windows Media Audio 9, 128 kbps")});
  const CWMAudioCodecOptions list(true);
  ASSERT_EQ(1, list.GetCount());
  CWMAudioCodecOption copy;
  // Assignment rather than construction, so that it is the assignment operator whose copy of the
  // format bytes is checked below.
  copy = list.GetHead();
  const WAVEFORMATEX* f = copy.GetFormat();
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(0x0161, f->wFormatTag);
  EXPECT_EQ(44100u, f->nSamplesPerSec);
  // 128000 / 8.
  EXPECT_EQ(16000u, f->nAvgBytesPerSec);
  EXPECT_EQ(10, f->cbSize);
  // 18 bytes of WAVEFORMATEX and the 10 extra bytes that cbSize announces; the first extra byte is
  // therefore at index 18.
  ASSERT_EQ(28u, copy.GetFormatBytes().size());
  EXPECT_EQ(0xA5, copy.GetFormatBytes()[18]);
  // The copy owns its bytes.
  EXPECT_NE(list.GetHead().GetFormat(), f);
  EXPECT_STREQ(L"Windows Media Audio 9, 128 kbps", static_cast<const wchar_t*>(copy.m_strDescription));
}

// Uses a lister that reports failure instead of FakeCodec, whose lister succeeds. Both hooks are
// in place before the first list, since building a list is what triggers the notice; the second
// list fails the same way but adds no second notice.
TEST(WmaCodecOptions, AMissingCodecGivesAnEmptyListAndOneNotice) {
  conversion::SetWmaFormatLister([](std::vector<WmaCodecFormat>&) { return false; });
  g_missingNotices = 0;
  conversion::SetWmaMissingNotice([] { ++g_missingNotices; });
  const CWMAudioCodecOptions first(true), second(true);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_TRUE(second.IsEmpty());
  EXPECT_EQ(1, g_missingNotices);
  // A profile then cannot be made, which is no error of the call.
  const WMAudioProfileItem item{128000, 0x0161, 44100, 2};
  // A non-null start value, so that the null found afterwards proves that the call wrote its
  // result.
  CWMProfile* profile = reinterpret_cast<CWMProfile*>(1);
  EXPECT_EQ(S_OK, CreateCustomProfile(1, &item, 0, 0, nullptr, &profile));
  EXPECT_EQ(nullptr, profile);
  // ... and the encoder cannot open.
  CMSAudioEncoder encoder;
  // The encoder's settings are a block of 28 bytes: sample rate at offset 0, bit rate at 4,
  // channels at 8, each a 32-bit integer. They are copied in with memcpy because the buffer is
  // plain bytes.
  BYTE params[28] = {};
  std::memcpy(params + 0, &item.sampleRate, 4);
  std::memcpy(params + 4, &item.bitRate, 4);
  const int32_t two = 2;
  std::memcpy(params + 8, &two, 4);
  // 16-bit stereo PCM: 4 bytes a frame, 44100 * 4 = 176400 bytes per second. The input is valid,
  // so the refusal comes from the missing codec.
  WAVEFORMATEX pcm{1, 2, 44100, 176400, 4, 16, 0};
  const std::string dir = convtest::ScratchDir("wmamissing");
  EXPECT_FALSE(encoder.Open(convtest::WinPath(dir + "/x.wma").c_str(), nullptr, params, &pcm));
  // A failed Open leaves no empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir + "/x.wma"));
  // Both hooks are global and would otherwise stay in force for the tests that follow.
  conversion::SetWmaFormatLister(nullptr);
  conversion::SetWmaMissingNotice(nullptr);
}

// The three formats differ from the item in at most one value, bit rate or channel count, so a
// match on fewer values could pick the wrong one.
TEST(WmaProfile, OneAudioStreamOfTheChosenFormat) {
  FakeCodec codec({Format(64000, 44100, 2), Format(128000, 44100, 2), Format(128000, 44100, 1)});
  const WMAudioProfileItem item{128000, 0x0161, 44100, 2};
  CWMProfile* raw = nullptr;
  ASSERT_EQ(S_OK, CreateCustomProfile(1, &item, 0, 0, nullptr, &raw));
  // The caller owns the profile that CreateCustomProfile hands out.
  std::unique_ptr<CWMProfile> profile(raw);
  ASSERT_NE(nullptr, profile);
  EXPECT_EQ(L"Custom Profile", profile->name);
  EXPECT_EQ(0x00090000, profile->version);
  ASSERT_EQ(1u, profile->streams.size());
  const WMStreamConfig& s = profile->streams[0];
  EXPECT_EQ(1, s.streamNumber);
  EXPECT_EQ(L"Audio Stream", s.streamName);
  EXPECT_EQ(L"Audio", s.connectionName);
  EXPECT_EQ(128000u, s.bitRate);
  EXPECT_EQ(0, std::memcmp(&kMediaTypeAudio, &s.majorType, sizeof(GUID)));
  // An audio subtype is the format tag in Data1 in front of a constant tail, whose last byte is
  // 0x71.
  const GUID subtype = AudioSubtypeOf(0x0161);
  EXPECT_EQ(0, std::memcmp(&subtype, &s.subtype, sizeof(GUID)));
  EXPECT_EQ(0x00000161u, s.subtype.Data1);
  EXPECT_EQ(0x71, s.subtype.Data4[7]);
  EXPECT_TRUE(s.fixedSizeSamples);
  EXPECT_FALSE(s.temporalCompression);
  // The block alignment that Format sets becomes the fixed sample size.
  EXPECT_EQ(4096u, s.sampleSize);
  EXPECT_EQ(0, std::memcmp(&kFormatWaveFormatEx, &s.formatType, sizeof(GUID)));
  EXPECT_EQ(28u, s.format.size());
  EXPECT_TRUE(profile->bitrateExclusions.empty());
}

// Streams are numbered from 1 through both kinds, audio first: two audio items give 1 and 2, two
// video items 3 and 4.
TEST(WmaProfile, SeveralStreamsAndRefusals) {
  FakeCodec codec({Format(64000, 44100, 2), Format(128000, 44100, 2)});
  const WMAudioProfileItem two[2] = {{64000, 0x0161, 44100, 2}, {128000, 0x0161, 44100, 2}};
  const WMVideoProfileItem video[2] = {{300000, 320, 240, 25, 80, 5}, {500000, 640, 480, 30, 70, 3}};
  CWMProfile* raw = nullptr;
  ASSERT_EQ(S_OK, CreateCustomProfile(2, two, 0, 2, video, &raw));
  std::unique_ptr<CWMProfile> profile(raw);
  ASSERT_EQ(4u, profile->streams.size());
  EXPECT_EQ(2, profile->streams[1].streamNumber);
  const WMStreamConfig& v = profile->streams[3];
  EXPECT_EQ(4, v.streamNumber);
  EXPECT_EQ(L"Video Stream", v.streamName);
  EXPECT_EQ(0x32564D57u, v.subtype.Data1);
  EXPECT_TRUE(v.temporalCompression);
  // The last value of the video item, 3 seconds, in units of 100 ns.
  EXPECT_EQ(30000000LL, v.maxKeyFrameSpacing);
  // A VIDEOINFOHEADER: 48 bytes and a BITMAPINFOHEADER of 40. The time per frame is its 64-bit
  // field at offset 40.
  ASSERT_EQ(88u, v.format.size());
  int64_t perFrame = 0;
  std::memcpy(&perFrame, v.format.data() + 40, 8);
  // 10000000 / 30 frames, with the fraction cut off.
  EXPECT_EQ(333333, perFrame);
  // Streams of one kind exclude each other, so a player gets one audio and one video stream at a
  // time. The groups hold stream numbers, not indexes.
  EXPECT_EQ((std::vector<std::vector<WORD>>{{1, 2}, {3, 4}}), profile->bitrateExclusions);

  // Each item differs from an offered format in a single value: bit rate, codec tag or sample
  // rate.
  struct Refused {
    WMAudioProfileItem item;
    HRESULT expected;
  } refused[] = {
      {{96000, 0x0161, 44100, 2}, NS_E_AUDIO_CODEC_NOT_INSTALLED},   // not offered
      {{128000, 0x0162, 44100, 2}, NS_E_AUDIO_CODEC_NOT_INSTALLED},  // offered by another codec only
      {{128000, 0x0161, 48000, 2}, NS_E_AUDIO_CODEC_NOT_INSTALLED},
  };
  for (const Refused& r : refused) {
    // The first profile already belongs to the unique_ptr, so raw can be overwritten.
    raw = reinterpret_cast<CWMProfile*>(1);
    EXPECT_EQ(r.expected, CreateCustomProfile(1, &r.item, 0, 0, nullptr, &raw));
  }
  // Bad arguments in turn: no audio stream, no place for the result, 13 video streams, and one
  // video stream without its item. The 13 has to be refused before the items are read, as the
  // array holds two.
  EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(0, two, 0, 0, nullptr, &raw));
  EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(1, two, 0, 0, nullptr, nullptr));
  EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(1, two, 0, 13, video, &raw));
  EXPECT_EQ(E_INVALIDARG, CreateCustomProfile(1, two, 0, 1, nullptr, &raw));
}

// ---- the encoder on FFmpeg's codec --------------------------------------------------------

WAVEFORMATEX Pcm(int channels, int rate) {
  WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = DWORD(rate);
  f.wBitsPerSample = 16;
  // Two bytes per sample and channel. The byte rate below is computed from this, so it has to be
  // set first: 4 * 44100 = 176400 for stereo.
  f.nBlockAlign = WORD(channels * 2);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  return f;
}

// Walks the chunks of the file instead of assuming a 44-byte header, since other chunks may
// precede the samples. Without a data chunk the result is empty.
std::string WavData(const std::string& path) {
  const std::string bytes = convtest::ReadBytes(path);
  // The first chunk follows "RIFF", the file size and "WAVE". After a "fmt " chunk of 16 bytes the
  // next one is at 12 + 8 + 16 = 36.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
    // Chunks are padded to an even length and the padding is not part of the size: a chunk of 5
    // bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

// The output options leave only the bare value, without section names or keys. The exit code is
// not looked at: a missing file or entry shows as an empty string, which then fails the
// comparison.
std::string Probe(const std::string& path, const std::string& entry) {
  ToolResult r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The channel count must be that of the file, or ffmpeg would mix the sound and the levels
// measured from it would change.
std::vector<int16_t> Decode(const std::string& path, int channels) {
  ToolResult r = RunTool({"ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", std::to_string(channels), "-"});
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// The samples are interleaved, so one channel starts at its own index and recurs every "channels"
// values. No samples give 0, which misses any expected level instead of dividing by zero.
double Rms(const std::vector<int16_t>& s, int channels, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(channel); i < s.size(); i += size_t(channels), ++n) sum += double(s[i]) * s[i];
  return n != 0 ? std::sqrt(sum / double(n)) : 0;
}

// Takes the bit rate first although the block stores the sample rate first. The returned pointer
// leads into s, which must outlive its use; the bytes after the three values are zero.
BYTE* Params(EncoderSettings& s, int bitRate, int rate, int channels) {
  std::memset(&s, 0, sizeof s);
  s.type = eEncWma;
  std::memcpy(s.params + 0, &rate, 4);
  std::memcpy(s.params + 4, &bitRate, 4);
  std::memcpy(s.params + 8, &channels, 4);
  return s.params;
}

class WmaEncoder : public ::testing::Test {
 protected:
  // The static CAudioEncoder calls find the encoder by its type, so the types are registered
  // before the first test of the suite.
  static void SetUpTestSuite() { conversion::RegisterEncoders(); }
  static void TearDownTestSuite() { conversion::UnregisterEncoders(); }

  // 3 s of 16-bit stereo at 44.1 kHz: 440 Hz left, 660 Hz right, at half scale.
  static const std::string& Source() {
    // A local static: sox runs once, at the first call, and the tests share the samples. If sox
    // fails the string is empty.
    static const std::string pcm = [] {
      const std::string wav = convtest::ScratchDir("wmasource") + "/source.wav";
      ToolResult made = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440",
                                 "sine", "660", "vol", "0.5"});
      return made.exitCode == 0 ? WavData(wav) : std::string();
    }();
    return pcm;
  }

  // Encodes the source in pieces of 4096 frames, as the conversion thread does.
  static bool EncodeSource(CAudioEncoder& encoder, const std::string& path, CContentInfo* tags, const BYTE* params) {
    // The input is fixed at 44.1 kHz stereo; params alone decide the output, so a target of 22050
    // Hz mono makes the encoder convert.
    const WAVEFORMATEX pcm = Pcm(2, 44100);
    if (!encoder.Open(convtest::WinPath(path).c_str(), tags, params, &pcm)) return false;
    const std::string& data = Source();
    bool ok = true;
    // A frame has 4 bytes, so a piece is 16384. The 529200 bytes make 32 full pieces and a last
    // one of 4912 bytes, which the encoder has to accept as well.
    for (size_t at = 0; ok && at < data.size(); at += 4096 * 4) {
      const size_t n = std::min<size_t>(4096 * 4, data.size() - at);
      ok = encoder.Encode(reinterpret_cast<const BYTE*>(data.data() + at), DWORD(n));
    }
    // Close stands first so that it also runs after a failed piece.
    return encoder.Close() && ok;
  }
};

// The second format differs from the source in rate and channels, so it covers resampling and
// mixing down too.
TEST_F(WmaEncoder, TwoFormatsJudgedByFfprobe) {
  // Stops here if sox gave nothing, since encoding an empty source would otherwise be blamed on
  // the encoder.
  ASSERT_EQ(size_t(3 * 44100 * 4), Source().size());
  struct Case {
    int bitRate, rate, channels;
  } cases[] = {{128000, 44100, 2}, {32000, 22050, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitRate);
    const std::string path = convtest::ScratchDir("wma" + std::to_string(c.bitRate)) + "/out.wma";
    CContentInfo tags;
    // The umlauts show that wide text arrives in the file as proper Unicode.
    tags.SetTitle(L"Nachtflug über Köln");
    tags.SetArtist(L"Die Ärzte");
    tags.SetAlbum(L"Album & Co");
    tags.SetComment(L"ein Kommentar");
    SYSTEMTIME date{};
    date.wYear = 2019;
    date.wMonth = 5;
    date.wDay = 4;
    tags.SetDate(date);
    // The year reaches the file only with a date marked complete; the test after this one checks
    // the opposite.
    tags.SetDateComplete(1);
    std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(eEncWma));
    ASSERT_NE(nullptr, encoder);
    EXPECT_EQ(eEncWma, encoder->GetType());
    EncoderSettings s;
    ASSERT_TRUE(EncodeSource(*encoder, path, &tags, Params(s, c.bitRate, c.rate, c.channels)));
    EXPECT_EQ("wmav2", Probe(path, "stream=codec_name"));
    EXPECT_EQ("asf", Probe(path, "format=format_name"));
    EXPECT_EQ(std::to_string(c.rate), Probe(path, "stream=sample_rate"));
    EXPECT_EQ(std::to_string(c.channels), Probe(path, "stream=channels"));
    EXPECT_EQ(std::to_string(c.bitRate), Probe(path, "stream=bit_rate"));
    // 3 s within about a codec frame (2048 samples at 44.1 kHz, 1024 below).
    EXPECT_NEAR(3.0, std::stod("0" + Probe(path, "format=duration")), 0.07);
    EXPECT_EQ("Nachtflug über Köln", Probe(path, "format_tags=title"));
    EXPECT_EQ("Die Ärzte", Probe(path, "format_tags=artist"));
    EXPECT_EQ("Album & Co", Probe(path, "format_tags=album"));
    EXPECT_EQ("ein Kommentar", Probe(path, "format_tags=comment"));
    EXPECT_EQ("2019", Probe(path, "format_tags=WM/Year"));
    // The sound: both tones at their level, mono as the mean of the sides.
    const auto decoded = Decode(path, c.channels);
    // The RMS of a sine is its peak divided by the square root of 2: 16383.5 / 1.414 is about
    // 11585. For mono the expected level is about 8192.
    const double side = 0.5 / std::sqrt(2.0) * 32767;
    if (c.channels == 2) {
      EXPECT_NEAR(side, Rms(decoded, 2, 0), 0.06 * side);
      EXPECT_NEAR(side, Rms(decoded, 2, 1), 0.06 * side);
    } else {
      // Two tones of different frequency: the mean has half their power.
      EXPECT_NEAR(side / std::sqrt(2.0), Rms(decoded, 1, 0), 0.08 * side);
    }
  }
}

TEST_F(WmaEncoder, AYearWithoutCompleteDateIsNotWritten) {
  const std::string path = convtest::ScratchDir("wmayear") + "/out.wma";
  CContentInfo tags;
  tags.SetTitle(L"Nur ein Jahr");
  tags.SetYear(2001);
  tags.SetDateComplete(0);
  CMSAudioEncoder encoder;
  EncoderSettings s;
  ASSERT_TRUE(EncodeSource(encoder, path, &tags, Params(s, 64000, 44100, 2)));
  // The title proves that tags were written at all; without it, the missing year would say
  // nothing.
  EXPECT_EQ("Nur ein Jahr", Probe(path, "format_tags=title"));
  const std::string all = Probe(path, "format_tags");
  EXPECT_EQ(std::string::npos, all.find("2001")) << all;
}

// 130000 is near the offered 128000 but another value in whole kbit/s, so it is not rounded to it.
// All zeros stand for settings that were never filled in.
TEST_F(WmaEncoder, AFormatTheCodecDoesNotOfferIsRefused) {
  const std::string dir = convtest::ScratchDir("wmarefused");
  struct Case {
    int bitRate, rate, channels;
  } cases[] = {{16000, 16000, 1}, {128000, 96000, 2}, {130000, 44100, 2}, {0, 0, 0}};
  for (const Case& c : cases) {
    CMSAudioEncoder encoder;
    EncoderSettings s;
    const WAVEFORMATEX pcm = Pcm(2, 44100);
    EXPECT_FALSE(encoder.Open(convtest::WinPath(dir + "/x.wma").c_str(), nullptr, Params(s, c.bitRate, c.rate, c.channels), &pcm));
    EXPECT_EQ(NS_E_AUDIO_CODEC_NOT_INSTALLED, encoder.GetLastResult());
    // Encode after a failed Open is refused too.
    EXPECT_FALSE(encoder.Encode(reinterpret_cast<const BYTE*>(Source().data()), 4096));
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.wma"));
  }
  // Input the writer cannot read.
  CMSAudioEncoder encoder;
  EncoderSettings s;
  WAVEFORMATEX eight = Pcm(2, 44100);
  // The only change from an accepted input format.
  eight.wBitsPerSample = 8;
  EXPECT_FALSE(encoder.Open(convtest::WinPath(dir + "/y.wma").c_str(), nullptr, Params(s, 128000, 44100, 2), &eight));
  EXPECT_FALSE(encoder.Open(convtest::WinPath(dir + "/y.wma").c_str(), nullptr, nullptr, &eight));
  // The settings are valid here, filled in by the first of these three calls, so the refusal is
  // due to the null input format.
  EXPECT_FALSE(encoder.Open(convtest::WinPath(dir + "/y.wma").c_str(), nullptr, s.params, nullptr));
}

// The sample time counts the input taken so far in units of 100 ns and returns to zero on Close,
// which also releases the profile.
TEST_F(WmaEncoder, SampleTimeAndProfileOfAnOpenEncoder) {
  const std::string path = convtest::ScratchDir("wmatime") + "/out.wma";
  CMSAudioEncoder encoder;
  EncoderSettings s;
  const WAVEFORMATEX pcm = Pcm(2, 44100);
  ASSERT_TRUE(encoder.Open(convtest::WinPath(path).c_str(), nullptr, Params(s, 128000, 44100, 2), &pcm));
  ASSERT_NE(nullptr, encoder.GetProfile());
  ASSERT_EQ(1u, encoder.GetProfile()->streams.size());
  EXPECT_EQ(1, encoder.GetProfile()->streams[0].streamNumber);
  EXPECT_EQ(0, encoder.GetAudioInput());
  // 176400 bytes are 44100 frames, exactly one second.
  ASSERT_TRUE(encoder.Encode(reinterpret_cast<const BYTE*>(Source().data()), 176400));
  EXPECT_EQ(10000000, encoder.GetSampleTime());
  // 100 frames: 22675.7 units, rounded.
  ASSERT_TRUE(encoder.Encode(reinterpret_cast<const BYTE*>(Source().data()), 400));
  EXPECT_EQ(10022676, encoder.GetSampleTime());
  // Null data and zero length are refused, yet the encoder stays usable: Close still succeeds.
  EXPECT_FALSE(encoder.Encode(nullptr, 400));
  EXPECT_FALSE(encoder.Encode(reinterpret_cast<const BYTE*>(Source().data()), 0));
  EXPECT_TRUE(encoder.Close());
  EXPECT_EQ(0, encoder.GetSampleTime());
  EXPECT_EQ(nullptr, encoder.GetProfile());
  // The leading "0" turns an empty answer from ffprobe into 0, a plain failed check, where stod
  // would throw on an empty string.
  EXPECT_NEAR(1.0, std::stod("0" + Probe(path, "format=duration")), 0.07);
}

// Runs on the formats of the real codec, so it asks for order and for known entries rather than
// for an exact count.
TEST_F(WmaEncoder, TypeRoutinesOverTheCodecsList) {
  const int count = CAudioEncoder::GetBitrateCount(eEncWma);
  ASSERT_GT(count, 0);
  EXPECT_EQ(WmaGetFormatCount(), count);
  int previous = 0;
  bool st128 = false;
  for (int i = 0; i < count; ++i) {
    CString text;
    const int rate = CAudioEncoder::GetBitrateEntry(eEncWma, i, text);
    EXPECT_GE(rate, previous);  // lowest first
    previous = rate;
    EXPECT_EQ(rate, CAudioEncoder::GetBitrateByIndex(eEncWma, i));
    if (std::wstring(static_cast<const wchar_t*>(text)) == L"128 kBit 44kHz st") st128 = true;
  }
  EXPECT_TRUE(st128);
  // The index one past the end and a negative one give 0.
  EXPECT_EQ(0, WmaGetBitrateByIndex(count));
  EXPECT_EQ(0, WmaGetBitrateByIndex(-1));
  CString untouched = L"x";
  EXPECT_EQ(0, WmaGetFormatText(count, untouched));
  EXPECT_STREQ(L"x", static_cast<const wchar_t*>(untouched));

  // Defaults: the first 128 kbit/s entry, marked to be saved.
  CEncsSetProc::Reset(eEncWma);
  EncoderSettings s;
  // Filled with a value other than zero, so that the zeros found later were written by the call.
  std::memset(&s, 0xEE, sizeof s);
  CAudioEncoder::InitDefaultSettings(eEncWma, &s);
  int32_t v[7];
  std::memcpy(v, s.params, sizeof v);
  EXPECT_EQ(44100, v[0]);
  EXPECT_EQ(128000, v[1]);
  EXPECT_EQ(2, v[2]);
  EXPECT_EQ(0, v[3]);  // the rest of the 28 bytes zeroed
  EXPECT_EQ(0, v[6]);
  EXPECT_TRUE(CEncsSetProc::IsToSave(eEncWma));
  EXPECT_EQ(128000, CAudioEncoder::GetBitrate(&s));

  // A bit rate the list has in whole kbit/s takes its entry; others keep the settings.
  EXPECT_EQ(1, CAudioEncoder::SetBitrate(32000, &s));
  std::memcpy(v, s.params, sizeof v);
  EXPECT_EQ(32000, v[1]);
  EXPECT_EQ(44100, v[0]);  // the first 32 kbit/s entry: 44.1 kHz stereo
  EXPECT_EQ(2, v[2]);
  // Also returns 1 although nothing matches; the result does not tell whether the settings
  // changed, so the bytes are compared.
  EXPECT_EQ(1, CAudioEncoder::SetBitrate(130000, &s));
  int32_t after[3];
  std::memcpy(after, s.params, sizeof after);
  EXPECT_EQ(0, std::memcmp(v, after, sizeof after));
  EXPECT_EQ(1, WmaSetBitrate(64000, nullptr));
  // The mark is shared state and must not reach later tests.
  CEncsSetProc::Reset(eEncWma);
}

TEST_F(WmaEncoder, OptionsGoThroughTheInstalledDialog) {
  EncoderSettings s;
  Params(s, 64000, 44100, 2);
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));  // none installed
  // The dialog works directly on the settings block, here on the bit rate at offset 4. Its result
  // is passed on to the caller: true means the settings were accepted.
  conversion::SetWmaOptionsDialog([](CWnd*, BYTE* params) {
    const int32_t rate = 32000;
    std::memcpy(params + 4, &rate, 4);
    return true;
  });
  EXPECT_TRUE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  EXPECT_EQ(32000, CAudioEncoder::GetBitrate(&s));
  conversion::SetWmaOptionsDialog([](CWnd*, BYTE*) { return false; });
  EXPECT_FALSE(CAudioEncoder::ShowOptionsDialog(nullptr, &s));
  conversion::SetWmaOptionsDialog(nullptr);
}

// Without FFmpeg's libraries (a process of its own: the table is loaded
// once): the list is empty, the user is told once, no profile and no file
// are made, the type routines keep the settings, and a station's stream
// gives "codec not found". The exit code has a bit for each failed check.
int EncodeWithoutFfmpeg() {
  // Must come before anything that asks for the codec, because the library table is loaded once
  // per process and keeps its first outcome.
  sonvera::ffmpeg::Libraries none;
  for (std::string& name : none.names) name = "libsonvera-no-such-library.so.0";
  sonvera::ffmpeg::testing::SetLibraries(none);
  static int notices = 0;
  conversion::SetWmaMissingNotice([] { ++notices; });
  conversion::RegisterEncoders();
  int failed = 0;
  const CWMAudioCodecOptions list(true);
  if (!list.IsEmpty() || WmaGetFormatCount() != 0) failed |= 1;
  const WMAudioProfileItem item{128000, 0x0161, 44100, 2};
  CWMProfile* profile = reinterpret_cast<CWMProfile*>(1);
  if (CreateCustomProfile(1, &item, 0, 0, nullptr, &profile) != S_OK || profile != nullptr) failed |= 2;
  const std::string dir = convtest::ScratchDir("wmanoffmpeg");
  CMSAudioEncoder encoder;
  EncoderSettings s;
  const WAVEFORMATEX pcm = Pcm(2, 44100);
  // Params fills s as a side effect, and the next check relies on its 128000.
  if (encoder.Open(convtest::WinPath(dir + "/x.wma").c_str(), nullptr, Params(s, 128000, 44100, 2), &pcm) ||
      std::filesystem::exists(dir + "/x.wma"))
    failed |= 4;
  // 64000 cannot be found in an empty list, so the old bit rate stays while the call still returns
  // 1.
  if (WmaSetBitrate(64000, s.params) != 1 || CAudioEncoder::GetBitrate(&s) != 128000) failed |= 8;
  CEncsSetProc::Reset(eEncWma);
  EncoderSettings defaults;
  std::memset(&defaults, 0xEE, sizeof defaults);
  CAudioEncoder::InitDefaultSettings(eEncWma, &defaults);
  // With no format to choose, the defaults hold a bit rate of 0 instead of the filling.
  if (CAudioEncoder::GetBitrate(&defaults) != 0) failed |= 16;
  SetWebRadioStreamFactory([](const CRadioDef&) -> IWebRadioStream* { return new CWmStationReception(5000); });
  CRadioDef station;
  station.address = "http://127.0.0.1:1/live";
  CWMStream stream(station);
  stream.SetOpenTimeout(10000);
  // The missing codec has to be reported as such, not as a failed connection.
  if (stream.Connect() != CWMStream::eCodecNotFound) failed |= 32;
  // Checked last, after the list, profile, encoder and stream have each met the missing codec. The
  // seven bits fit into an exit code: 5 would mean that checks 1 and 4 failed.
  if (notices != 1) failed |= 64;
  return failed;
}

TEST(WmaCodecMissing, WithoutFfmpegNothingIsEncodedAndTheUserIsToldOnce) {
  // The threadsafe style starts the test program anew for the child. A plain fork would inherit
  // the libraries that earlier tests have loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 0 means that no bit was set; the text must also appear on the child's standard
  // error.
  EXPECT_EXIT(std::exit(EncodeWithoutFfmpeg()), ::testing::ExitedWithCode(0), "FFmpeg is not available");
}

}  // namespace

// The file-system manager's examination of video, MPEG and the program's
// own formats and the bit rate of MP3 files: records of files made by
// ffmpeg, lame and the program's own writers against what ffprobe reads
// from the same files (type, length, bit rate, picture size; the probes'
// sample rate and channels).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/Encoders.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/Mp3Read.h"
#include "media/MpegAudioFrames.h"
#include "media/TagValues.h"
#include "media/detail/AudioEncoder.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "playlists/Playlist.h"
#include "scanning/OrvelFM.h"
#include "scanning/detail/MediaProbe.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/fm-formats-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

void RunOk(const std::vector<std::string>& argv) {
  const auto result = RunTool(argv);
  ASSERT_EQ(0, result.exitCode) << argv[0] << ": " << result.err;
}

// ffprobe's "key=value" lines of one section, by key.
std::map<std::string, std::string> Ffprobe(const std::string& path, const std::string& select,
                                           const std::string& entries, bool countPackets = false) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  if (countPackets) argv.push_back("-count_packets");
  if (!select.empty()) argv.insert(argv.end(), {"-select_streams", select});
  argv.insert(argv.end(), {"-show_entries", entries, "-of", "default=nw=1", path});
  const auto r = RunTool(argv);
  std::map<std::string, std::string> values;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

double Number(const std::map<std::string, std::string>& values, const std::string& key) {
  auto it = values.find(key);
  return it == values.end() || it->second == "N/A" ? -1.0 : std::atof(it->second.c_str());
}

CFileInfo Examine(const std::string& path) {
  CFileInfo record;
  EXPECT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(Mapped(path).c_str(), record, 0, nullptr, 0, 0));
  return record;
}

// ffprobe's length of the file, of its video stream, or of the audio
// frames it counts (its length of a program stream of sound alone leaves
// out what the last packet holds), or of the pictures it counts (it
// estimates the length of a bare video stream from its bit rate).
enum ETruth { eFormatDuration, eVideoDuration, eAudioFrames, eVideoFrames };

struct SContainerCase {
  const char* name;
  std::vector<std::string> make;  // ffmpeg's arguments behind its inputs
  UINT type;
  ETruth truth;
  bool video, sound;
  int probe;  // 0 MPEG stream probe, 1 AVI header, 2 QuickTime, -1 none
};

}  // namespace

TEST(FmExamineFormats, ContainersMatchFfprobe) {
  if (!HaveTools({"ffmpeg", "ffprobe"})) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3.2"};
  const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3.2"};
  const std::vector<SContainerCase> cases = {
      // MPEG-1 program stream: MPEG-1 video and MPEG audio layer II.
      {"mpeg1.mpg", {"-c:v", "mpeg1video", "-b:v", "800k", "-c:a", "mp2", "-b:a", "128k", "-ac", "2", "-f", "mpeg"},
       18, eFormatDuration, true, true, 0},
      // MPEG-2 program stream (DVD form) at 48 kHz, 30000/1001 pictures a second.
      {"mpeg2.mpg", {"-c:v", "mpeg2video", "-r", "30000/1001", "-s", "352x288", "-c:a", "mp2", "-ar", "48000",
                     "-f", "vob"}, 18, eFormatDuration, true, true, 0},
      // A transport stream, and a bare MPEG-1 video stream (the time codes
      // of its groups of pictures).
      {"ts.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}, 18, eFormatDuration, true, true, 0},
      // A Blu-ray transport stream: a 4-byte time stamp in front of each
      // packet (192 bytes apart), with another picture size.
      {"m2ts.mpg", {"-c:v", "mpeg2video", "-s", "352x288", "-c:a", "mp2", "-ar", "48000", "-f", "mpegts",
                    "-mpegts_m2ts_mode", "1"}, 18, eFormatDuration, true, true, 0},
      {"bare.mpg", {"-an", "-c:v", "mpeg1video", "-f", "mpeg1video"}, 18, eVideoFrames, true, false, 0},
      // A program stream of sound only proved to be audio.
      {"sound.mpeg", {"-vn", "-c:a", "mp2", "-b:a", "96k", "-f", "mpeg"}, 19, eAudioFrames, false, true, 0},
      // MPEG audio layer II without a container.
      {"tone.mp2", {"-vn", "-c:a", "mp2", "-b:a", "192k", "-ac", "2"}, 19, eFormatDuration, false, true, 0},
      {"clip.avi", {"-c:v", "mpeg4", "-s", "160x120", "-c:a", "pcm_s16le"}, 6, eVideoDuration, true, true, 1},
      // Without a sound stream: 23.
      {"mute.avi", {"-an", "-c:v", "mpeg4", "-r", "15"}, 23, eVideoDuration, true, false, 1},
      {"clip.mov", {"-c:v", "mpeg4", "-s", "176x144", "-c:a", "aac", "-ac", "1"}, 37, eVideoDuration, true, true, 2},
      {"fast.mov", {"-an", "-c:v", "mpeg4", "-r", "12", "-movflags", "+faststart"}, 37, eVideoDuration, true, false, 2},
      // An MPEG-4 file is typed as AAC by its extension and read by the
      // MP4 reader: its length, no picture size.
      {"clip.mp4", {"-c:v", "mpeg4", "-c:a", "aac"}, 34, eFormatDuration, false, true, -1},
  };
  const std::string dir = Scratch("containers");
  for (const SContainerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
    argv.insert(argv.end(), picture.begin(), picture.end());
    argv.insert(argv.end(), tone.begin(), tone.end());
    argv.insert(argv.end(), c.make.begin(), c.make.end());
    argv.push_back("-shortest");
    argv.push_back(path);
    RunOk(argv);

    const CFileInfo record = Examine(path);
    EXPECT_EQ(c.type, record.GetFileType());
    const auto format = Ffprobe(path, "", "format=duration,bit_rate");
    const auto video = Ffprobe(path, "v:0", "stream=width,height,duration,nb_read_packets", c.truth == eVideoFrames);
    const auto sound = Ffprobe(path, "a:0", "stream=sample_rate,channels,bit_rate,nb_read_packets", true);
    const double expected = c.truth == eFormatDuration ? Number(format, "duration")
                            : c.truth == eVideoDuration
                                ? Number(video, "duration")
                            : c.truth == eAudioFrames
                                ? Number(sound, "nb_read_packets") * 1152 / Number(sound, "sample_rate")
                                : Number(video, "nb_read_packets") / 25.0;
    ASSERT_GT(expected, 2.5);
    ASSERT_TRUE(record.HasStreamLength());
    // Within a picture (40 ms) or an audio frame of ffprobe's length.
    EXPECT_NEAR(expected, record.GetStreamLength() / 1e7, 0.045);
    if (c.video) {
      ASSERT_TRUE(record.HasDimensions());
      EXPECT_EQ(Number(video, "width"), double(record.GetWidth()));
      EXPECT_EQ(Number(video, "height"), double(record.GetHeight()));
    } else {
      EXPECT_FALSE(record.HasDimensions());
    }
    if (c.probe == 0) {
      // The stream's bit rate: the audio stream's, or the file's over its length.
      const bool elementary = fs::path(path).extension() == ".mp2";
      const double rate =
          elementary ? Number(sound, "bit_rate") : double(fs::file_size(path)) * 8.0 / expected;
      EXPECT_NEAR(rate, record.GetBitrate(), rate * 0.015);
      EXPECT_EQ(0, record.GetBitrateType());
    }
    if (c.probe < 0) continue;
    scanning::SMediaProbe probe;
    const std::wstring mapped = Mapped(path);
    const bool probed = c.probe == 0   ? scanning::ProbeMpegStream(mapped.c_str(), probe) == scanning::eProbeOk
                        : c.probe == 1 ? scanning::ReadAviHeader(mapped.c_str(), probe)
                                       : scanning::ReadQuickTimeInfo(mapped.c_str(), probe);
    ASSERT_TRUE(probed);
    EXPECT_EQ(c.video, probe.hasVideo);
    EXPECT_EQ(c.sound, probe.hasSound);
    if (c.sound) {
      EXPECT_EQ(Number(sound, "sample_rate"), double(probe.sampleRate));
      EXPECT_EQ(Number(sound, "channels"), double(probe.channels));
    }
  }
}

TEST(FmExamineFormats, Mp3BitRatesAndLengthsMatchTheirFrames) {
  if (!HaveTools({"sox", "lame", "ffprobe"})) GTEST_SKIP() << "sox, lame or ffprobe missing";
  struct Case {
    const char* name;
    std::vector<std::string> lame;
    int bitrateType;
    double tolerance;  // of the bit rate, relative
    int repeats = 1;   // of the tone
  };
  const std::vector<Case> cases = {
      {"cbr.mp3", {"-b", "192"}, 0, 0.0},
      // MPEG-2 layer III, mono.
      {"low.mp3", {"-b", "48", "--resample", "22.05", "-m", "m"}, 0, 0.0},
      // LAME's Xing header with the frame count.
      {"vbr.mp3", {"-V", "4"}, 1, 0.01},
      {"abr.mp3", {"--abr", "112"}, 1, 0.01},
      // No header: the mean of all frames of a short stream, of the frames
      // in the middle of a longer one.
      {"bare.mp3", {"-V", "4", "-t"}, 1, 0.03},
      {"long.mp3", {"-V", "4", "-t"}, 1, 0.03, 4},
  };
  const std::string dir = Scratch("mp3");
  // A tone whose loudness changes, so that a variable rate varies (no
  // dither: the same file every run).
  const std::string wave = dir + "/tone.wav";
  RunOk({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "12", "sine", "440", "tremolo", "3",
         "90"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::string input = wave;
    if (c.repeats > 1) {
      input = dir + "/repeated.wav";
      RunOk({"sox", "-D", wave, input, "repeat", std::to_string(c.repeats - 1)});
    }
    std::vector<std::string> argv = {"lame", "--quiet"};
    argv.insert(argv.end(), c.lame.begin(), c.lame.end());
    argv.insert(argv.end(), {input, path});
    RunOk(argv);
    const CFileInfo record = Examine(path);
    ASSERT_EQ(4u, record.GetFileType());
    ASSERT_TRUE(record.HasBitrate());
    EXPECT_EQ(c.bitrateType, record.GetBitrateType());
    // The true length from the frames ffprobe counts; the true rate is
    // the audio's bytes over it.
    const auto stream = Ffprobe(path, "a:0", "stream=sample_rate,bit_rate,nb_read_packets", true);
    const double rate = Number(stream, "sample_rate");
    const double frames = Number(stream, "nb_read_packets");
    const double samplesPerFrame = rate < 32000 ? 576 : 1152;
    const double seconds = frames * samplesPerFrame / rate;
    ASSERT_GT(seconds, 11.0);
    EXPECT_NEAR(seconds, record.GetStreamLength() / 1e7, std::max(0.03, seconds * c.tolerance));
    if (c.bitrateType == 0) {
      EXPECT_EQ(Number(stream, "bit_rate"), double(record.GetBitrate()));
    } else {
      const double expected = double(fs::file_size(path)) * 8.0 / seconds;
      EXPECT_NEAR(expected, record.GetBitrate(), expected * std::max(c.tolerance, 0.01));
    }
  }
}

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Be(std::string& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * (width - 1 - i)));
}

// Puts a Fraunhofer "VBRI" frame in front of a bare stream of frames (one
// without a Xing header): a silent frame of the stream's own kind at
// 128 kbit/s, "VBRI" 32 bytes behind its header, version 1, delay,
// quality, the stream's bytes (this frame included) and its frame count,
// then a seek table of ten entries (bytes of each tenth of the frames).
std::string WithVbriFrame(const std::string& bare, uint32_t frames) {
  const BYTE* audio = reinterpret_cast<const BYTE*>(bare.data());
  std::string frame(4, '\0');
  frame[0] = char(audio[0]);
  frame[1] = char(audio[1]);
  frame[2] = char(0x90 | (audio[2] & 0x0C));
  frame[3] = char(audio[3]);
  mpegaudio::SFrameHeader header;
  EXPECT_TRUE(mpegaudio::ParseFrameHeader(reinterpret_cast<const BYTE*>(frame.data()), header));
  frame.resize(header.length, '\0');
  const size_t vbri = 4 + 32;
  frame.replace(vbri, 4, "VBRI");
  Be(frame, vbri + 4, 1, 2);     // version
  Be(frame, vbri + 6, 1105, 2);  // delay
  Be(frame, vbri + 8, 75, 2);    // quality
  Be(frame, vbri + 10, uint32_t(frame.size() + bare.size()), 4);
  Be(frame, vbri + 14, frames, 4);
  const uint32_t entries = 10, perEntry = (frames + entries - 1) / entries;
  Be(frame, vbri + 18, entries, 2);
  Be(frame, vbri + 20, 1, 2);  // scale
  Be(frame, vbri + 22, 4, 2);  // bytes per entry
  Be(frame, vbri + 24, perEntry, 2);
  size_t at = 0;
  for (uint32_t entry = 0; entry < entries; ++entry) {
    const size_t from = at;
    mpegaudio::SFrameHeader h;
    for (uint32_t f = 0; f < perEntry && at + 4 <= bare.size() && mpegaudio::ParseFrameHeader(audio + at, h); ++f)
      at += h.length;
    Be(frame, vbri + 26 + 4 * entry, uint32_t(at - from), 4);
  }
  return frame + bare;
}

}  // namespace

// The frame count of a Xing and of a VBRI header: the examination, the
// scan's MP3 reader and the MPEG audio probe give the length and the mean
// bit rate that ffprobe reads from the same header.
TEST(FmExamineFormats, VbriAndXingHeadersGiveLengthAndRateAsFfprobe) {
  if (!HaveTools({"sox", "lame", "ffprobe"})) GTEST_SKIP() << "sox, lame or ffprobe missing";
  const std::string dir = Scratch("vbri");
  const std::string wave = dir + "/tone.wav";
  RunOk({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "12", "sine", "440", "tremolo", "3",
         "90"});
  const std::string bare = dir + "/bare.mp3";
  RunOk({"lame", "--quiet", "-V", "4", "-t", wave, bare});
  const auto bareStream = Ffprobe(bare, "a:0", "stream=nb_read_packets", true);
  const double bareFrames = Number(bareStream, "nb_read_packets");
  ASSERT_GT(bareFrames, 400.0);
  std::ofstream(dir + "/vbri.mp3", std::ios::binary) << WithVbriFrame(ReadAll(bare), uint32_t(bareFrames));
  RunOk({"lame", "--quiet", "-V", "4", wave, dir + "/xing.mp3"});

  for (const char* name : {"xing.mp3", "vbri.mp3"}) {
    SCOPED_TRACE(name);
    const std::string path = dir + "/" + name;
    const auto stream = Ffprobe(path, "a:0", "stream=sample_rate,bit_rate,duration,nb_read_packets", true);
    // ffprobe takes the header frame for no audio and its count for the length.
    const double frames = Number(stream, "nb_read_packets");
    const double seconds = frames * 1152 / Number(stream, "sample_rate");
    ASSERT_GT(seconds, 11.0);
    if (std::string(name) == "vbri.mp3") {
      EXPECT_EQ(bareFrames, frames);
      EXPECT_NEAR(seconds, Number(stream, "duration"), 0.001);
    }
    // ffprobe's rate is the header's byte count over the length; the
    // record's leaves out the header frame (417 of some 50 000 bytes).
    const double rate = Number(stream, "bit_rate");
    ASSERT_GT(rate, 16000.0);
    const double tolerance = rate * 0.01;

    const CFileInfo record = Examine(path);
    ASSERT_EQ(4u, record.GetFileType());
    ASSERT_TRUE(record.HasStreamLength());
    EXPECT_NEAR(seconds, record.GetStreamLength() / 1e7, 0.001);
    ASSERT_TRUE(record.HasBitrate());
    EXPECT_EQ(1, record.GetBitrateType());
    EXPECT_NEAR(rate, record.GetBitrate(), tolerance);

    CTagValues values;
    ASSERT_TRUE(ReadMp3Tags(Mapped(path).c_str(), values));
    ASSERT_TRUE(values.hasLength);
    EXPECT_NEAR(seconds, values.length / 1e7, 0.001);
    ASSERT_TRUE(values.hasBitrate);
    EXPECT_EQ(1, values.bitrateType);
    EXPECT_NEAR(rate, values.bitrate, tolerance);

    scanning::SMediaProbe probe;
    ASSERT_EQ(scanning::eProbeOk, scanning::ProbeMpegStream(Mapped(path).c_str(), probe));
    EXPECT_NEAR(seconds, probe.length / 1e7, 0.001);
    EXPECT_TRUE(probe.variableBitrate);
    EXPECT_NEAR(rate, probe.bitrate, tolerance);
    EXPECT_EQ(44100u, probe.sampleRate);
    EXPECT_EQ(2u, probe.channels);
  }
}

TEST(FmExamineFormats, TheOwnPlaylistGivesItsStoredLength) {
  if (!HaveTools({"sox", "lame", "xmllint"})) GTEST_SKIP() << "sox, lame or xmllint missing";
  const std::string dir = Scratch("ovpl");
  const std::string wave = dir + "/a.wav", mp3 = dir + "/b.mp3";
  RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "2.5", "sine", "440"});
  RunOk({"lame", "--quiet", "-b", "128", wave, mp3});
  // The titles as the program lists them, saved as its own playlist.
  OvPlaylist::CPlaylist playlist;
  LONGLONG total = 0;
  for (const std::string& file : {wave, mp3}) {
    const CFileInfo record = Examine(file);
    ASSERT_GT(record.GetStreamLength(), 0);
    OvPlaylist::CItem item;
    item.SetLocation(OvOSAL::OvURL(OvOSAL::OvString(Mapped(file).c_str())));
    item.SetLength(record.GetStreamLength());
    ASSERT_TRUE(playlist.AddItem(item, -1));
    total += record.GetStreamLength();
  }
  playlist.SetLength(total);
  playlist.SetTitle(L"Zwei Titel");
  const std::string saved = dir + "/Liste.ovpl";
  ASSERT_TRUE(playlist.Save(Mapped(saved).c_str(), OvPlaylist::CPlaylist::eFormatOv));
  RunOk({"xmllint", "--noout", saved});

  const CFileInfo record = Examine(saved);
  EXPECT_EQ(8u, record.GetFileType());
  ASSERT_TRUE(record.HasStreamLength());
  EXPECT_EQ(total, record.GetStreamLength());
  EXPECT_NEAR(5.0, record.GetStreamLength() / 1e7, 0.06);

  // Another playlist kind is not loaded; a damaged one gives no length.
  const std::string m3u = dir + "/Liste.m3u", broken = dir + "/Kaputt.ovpl";
  std::ofstream(m3u) << "#EXTM3U\n#EXTINF:3,b\nb.mp3\n";
  std::ofstream(broken) << "<?xml version=\"1.0\"?><playlist length=\"";
  for (const std::string& file : {m3u, broken}) {
    SCOPED_TRACE(file);
    const CFileInfo other = Examine(file);
    EXPECT_EQ(8u, other.GetFileType());
    EXPECT_LE(other.GetStreamLength(), 0);
  }
}

TEST(FmExamineFormats, TheOwnSoundContainerGivesItsLengthWithoutDeciphering) {
  conversion::RegisterEncoders();
  const std::string dir = Scratch("ovs");
  const std::string path = dir + "/Ton.ovs";
  EncoderSettings settings;
  std::memset(&settings, 0, sizeof settings);
  CAudioEncoder::InitDefaultSettings(eEncOvs, &settings);
  {
    std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(eEncOvs));
    ASSERT_TRUE(encoder != nullptr);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    CContentInfo tags;
    ASSERT_TRUE(encoder->Open(Mapped(path).c_str(), &tags, settings.params, &format));
    // 3.25 s of a tone.
    std::vector<int16_t> pcm(size_t(44100 * 3.25) * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(double(i / 2) * 0.06));
    ASSERT_TRUE(encoder->Encode(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size() * 2)));
    ASSERT_TRUE(encoder->Close());
  }
  conversion::UnregisterEncoders();
  const CFileInfo record = Examine(path);
  EXPECT_EQ(7u, record.GetFileType());
  ASSERT_TRUE(record.HasStreamLength());
  EXPECT_EQ(3250, record.GetStreamLengthMs());
  EXPECT_FLOAT_EQ(1411200.0f, record.GetBitrate());
  EXPECT_EQ(0, record.GetBitrateType());
}

TEST(FmExamineFormats, DamagedAndForeignMpegAndVideoFiles) {
  const std::string dir = Scratch("damaged");
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  };
  // No MPEG stream: the probe refuses it and the record gets type 1.
  EXPECT_EQ(1u, Examine(write("text.mpg", std::string(5000, 'x'))).GetFileType());
  EXPECT_EQ(1u, Examine(write("text.mp2", "ID3\x03\x00\x00\x00\x00\x00\x10" + std::string(3000, 'y'))).GetFileType());
  // A pack header alone: an MPEG stream of unknown length.
  const std::string pack("\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8", 14);
  const CFileInfo packOnly = Examine(write("pack.mpg", pack + pack));
  EXPECT_EQ(18u, packOnly.GetFileType());
  EXPECT_FALSE(packOnly.HasStreamLength());
  // An AVI header stating four thousand million frames at one frame in
  // a hundred seconds: far beyond any length, which counts as not stated.
  std::string avi;
  const auto fourcc = [&avi](const char* text) { avi.append(text, 4); };
  const auto le32 = [&avi](uint32_t value) {
    for (int i = 0; i < 4; ++i) avi += char(value >> (8 * i));
  };
  const auto body = [&avi, &le32](std::initializer_list<std::pair<size_t, uint32_t>> fields) {
    std::string bytes(56, '\0');
    for (const auto& field : fields)
      for (int i = 0; i < 4; ++i) bytes[field.first + i] = char(field.second >> (8 * i));
    le32(56);
    avi += bytes;
  };
  fourcc("RIFF"), le32(4 + 8 + 144), fourcc("AVI ");
  fourcc("LIST"), le32(144), fourcc("hdrl");
  fourcc("avih"), body({{16, 0xFFFFFFFFu}});  // the main header's frames
  fourcc("LIST"), le32(4 + 8 + 56), fourcc("strl");
  // A video stream of scale 100, rate 1 and as many frames.
  fourcc("strh"), body({{0, 0x73646976u}, {20, 100u}, {24, 1u}, {32, 0xFFFFFFFFu}});
  const CFileInfo huge = Examine(write("huge.avi", avi));
  EXPECT_EQ(23u, huge.GetFileType());
  EXPECT_FALSE(huge.HasStreamLength());
  // Video files whose headers are cut or foreign keep no length.
  for (const char* name : {"cut.avi", "cut.mov", "own.ovv"}) {
    SCOPED_TRACE(name);
    const CFileInfo record = Examine(write(name, std::string("RIFF\x10\x00\x00\x00" "AVI LIST", 16)));
    EXPECT_FALSE(record.HasStreamLength());
    EXPECT_FALSE(record.HasDimensions());
  }
}

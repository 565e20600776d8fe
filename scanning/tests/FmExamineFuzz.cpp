// Fuzz target of the file-system manager's examination of a media file, as
// a library scan runs it: each input becomes a file on the disk whose
// extension the first byte picks from the file-type table, and the rest of
// the input is its content. The manager then reads the record from it (the
// disk part, the readability checks and the format's reader: WAV, MP3 with
// its trailer and ID3 tags, Ogg Vorbis, FLAC, MP4/AAC, Windows Media,
// MPEG program and transport streams and MPEG audio, AVI, QuickTime,
// Windows Media video, ASF and the Sun and Apple sound files, the
// program's own sound container and playlists, pictures, effect presets).
// The seeds are small real files made by sox, lame, flac, oggenc, ffmpeg
// and the program's own writers. A crash, a sanitizer report (read past a
// buffer, an allocation too large), an examination that takes more than
// ten seconds, a record typed with a code its extension cannot give or one
// with a negative length or bit rate fails it.
//
//   fm_examine_fuzz [--iterations N] [--seconds S] [--seed X] [inputs...]
//
// The checksums of Ogg pages are made right before most Ogg inputs are
// written. The files live in $HOME/fm_examine_fuzz; "last-input.bin" holds the
// input being examined, so that the one that broke a run can be replayed.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <memory>

#include "conversion/Encoders.h"
#include "media/ContentInfo.h"
#include "media/FileInfo.h"
#include "media/detail/AudioEncoder.h"
#include "media/tests/FuzzMain.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "media/FileTypes.h"
#include "playlists/Playlist.h"
#include "scanning/OrvelFM.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::string& WorkFolder() {
  static const std::string folder = [] {
    const char* home = std::getenv("HOME");
    const std::string dir = std::string(home != nullptr ? home : "/tmp") + "/fm_examine_fuzz";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }();
  return folder;
}

bool WriteBytes(const std::string& path, const unsigned char* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return bool(out);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out += char(*text);
  return out;
}

// The code a record of the extension may end with: the row's own, 1 for a
// file the examination refused, or the finer code of an examined file.
bool IsCodeOfRow(int code, int rowCode) {
  if (code == rowCode || code == 1) return true;
  switch (rowCode) {
    case 5: return code == 29 || code == 30 || code == 31;
    case 6: return code == 23;
    case 18: return code >= 19 && code <= 21;
    default: return false;
  }
}

bool Make(const std::vector<std::string>& argv) {
  const auto result = sonvera::testing::RunTool(argv);
  if (result.exitCode != 0)
    std::fprintf(stderr, "fm_examine_fuzz: %s failed: %s\n", argv[0].c_str(), result.err.c_str());
  return result.exitCode == 0;
}

// The first byte that picks the row of the extension.
unsigned char RowByte(const wchar_t* extension) {
  const scanning::FileTypeRow* rows = scanning::FileTypeRows();
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i)
    if (std::wstring(rows[i].extension) == extension) return static_cast<unsigned char>(i);
  std::fprintf(stderr, "fm_examine_fuzz: no row of %s\n", Narrow(extension).c_str());
  std::abort();
}

// Ogg pages carry a checksum that a mutation almost always breaks, and
// libogg drops such pages before any reader sees them: for most inputs
// every whole page's checksum is made right again (polynomial 0x04C11DB7,
// not reflected, start 0).
void FixOggChecksums(Bytes& bytes) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t at = 0; at + 27 <= bytes.size();) {
    if (std::memcmp(&bytes[at], "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const size_t segments = bytes[at + 26];
    size_t size = 27 + segments;
    if (at + size > bytes.size()) return;
    for (size_t i = 0; i < segments; ++i) size += bytes[at + 27 + i];
    if (at + size > bytes.size()) return;
    for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[at + i]) & 0xFF];
    for (int i = 0; i < 4; ++i) bytes[at + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    at += size;
  }
}

// One examination that takes this long counts as a hang.
constexpr unsigned kHangSeconds = 10;

void OnHang(int) {
  static const char text[] = "fm_examine_fuzz: an examination took too long (last-input.bin)\n";
  (void)!write(2, text, sizeof(text) - 1);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  if (size == 0) return 0;
  const scanning::FileTypeRow& row = scanning::FileTypeRows()[data[0] % scanning::FileTypeRowCount()];
  const std::string& folder = WorkFolder();
  WriteBytes(folder + "/last-input.bin", data, size);
  const std::string file = folder + "/input" + Narrow(row.extension);
  Bytes content(data + 1, data + size);
  if (row.typeCode == 24 && (data[0] / scanning::FileTypeRowCount()) % 4 != 3) FixOggChecksums(content);
  if (!WriteBytes(file, content.data(), content.size())) std::abort();
  const std::wstring path = sonvera::win32::HostToMappedPath(file);

  static const bool watched = std::signal(SIGALRM, OnHang) != SIG_ERR;
  CFileInfo record;
  if (watched) alarm(kHangSeconds);
  COrvelFM::GetInstance()->GetFileInfo(path.c_str(), record, 0, nullptr, 0, 0);
  alarm(0);
  if (!IsCodeOfRow(static_cast<int>(record.GetFileType()), row.typeCode)) {
    std::fprintf(stderr, "fm_examine_fuzz: a %s file of %zu bytes got type %u\n", Narrow(row.extension).c_str(),
                 size - 1, record.GetFileType());
    std::abort();
  }
  // A length or bit rate read from a damaged file is never negative.
  const float bitRate = record.GetBitrate();
  if (record.GetStreamLength() < 0 || !(bitRate >= 0)) {
    std::fprintf(stderr, "fm_examine_fuzz: a %s file of %zu bytes got length %lld, bit rate %g\n",
                 Narrow(row.extension).c_str(), size - 1, static_cast<long long>(record.GetStreamLength()),
                 double(bitRate));
    std::abort();
  }
  if (std::getenv("FM_FUZZ_VERBOSE") != nullptr)
    std::fprintf(stderr, "%s %zu bytes: type %u, length %lld, bit rate %g, title %s\n", Narrow(row.extension).c_str(),
                 size - 1, record.GetFileType(), static_cast<long long>(record.GetStreamLength()),
                 double(record.GetBitrate()), Narrow(record.GetTitle()).c_str());
  std::filesystem::remove(file);
  return 0;
}

namespace {

std::vector<Bytes> MakeSeeds() {
  const std::string dir = WorkFolder() + "/seeds";
  std::filesystem::create_directories(dir);
  const std::string wav = dir + "/tone.wav", mono = dir + "/mono.wav", cover = dir + "/cover.jpg";
  const bool made =
      Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.3", "sine", "440"}) &&
      Make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "8", mono, "synth", "0.2", "sine", "300"}) &&
      Make({"sox", mono, dir + "/a.au"}) && Make({"sox", mono, dir + "/a.aif"}) &&
      Make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=9x7", "-frames:v", "1", cover}) &&
      Make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=5x3", "-frames:v", "1",
            dir + "/a.bmp"}) &&
      Make({"lame", "--quiet", "-b", "32", "--add-id3v2", "--tt", "Title", "--ta", "Artist", "--tl", "Album",
            "--ty", "2001", "--tn", "3", "--tg", "Rock", "--ti", cover, wav, dir + "/a.mp3"}) &&
      Make({"lame", "--quiet", "-V", "9", "--id3v1-only", "--tt", "Old", wav, dir + "/b.mp3"}) &&
      Make({"lame", "--quiet", "-b", "8", "--id3v2-only", "--tt", "Zwei", "--tc", "Kommentar", mono, dir + "/c.mp3"}) &&
      Make({"sox", mono, "-e", "floating-point", "-b", "32", dir + "/float.wav"}) &&
      Make({"sox", mono, "-b", "24", "-c", "3", dir + "/wide.wav"}) &&
      Make({"flac", "-s", "-f", "--tag=TITLE=Fuzz", "--tag=ALBUM=Seeds", "--picture=" + cover, "-o", dir + "/a.flac",
            wav}) &&
      Make({"oggenc", "-Q", "-c", "TITLE=Fuzz", "-c", "GENRE=Rock", "-o", dir + "/a.ogg", mono}) &&
      Make({"ffmpeg", "-v", "error", "-y", "-i", mono, "-c:a", "aac", "-b:a", "24k", "-metadata", "title=Fuzz",
            "-metadata", "artist=Seeds", "-metadata", "track=4", dir + "/a.m4a"}) &&
      Make({"ffmpeg", "-v", "error", "-y", "-i", mono, "-i", cover, "-map", "0", "-map", "1", "-c:a", "aac", "-b:a",
            "24k", "-c:v", "copy", "-disposition:v", "attached_pic", "-metadata", "title=Bild", dir + "/b.m4a"}) &&
      Make({"ffmpeg", "-v", "error", "-y", "-i", mono, "-c:a", "wmav2", "-b:a", "32k", "-metadata", "title=Fuzz",
            dir + "/a.wma"});
  // Video and MPEG files of a few pictures: program streams of MPEG-1 and
  // MPEG-2, transport streams of 188- and 192-byte packets, a bare video
  // stream, MPEG audio, AVI with and without sound, QuickTime.
  const std::vector<std::string> clip = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=32x24:rate=25:duration=0.3", "-i", mono};
  const auto video = [&](std::vector<std::string> codec, const std::string& out) {
    std::vector<std::string> argv = clip;
    argv.insert(argv.end(), codec.begin(), codec.end());
    argv.insert(argv.end(), {"-shortest", dir + "/" + out});
    return Make(argv);
  };
  const bool clips =
      video({"-c:v", "mpeg1video", "-c:a", "mp2", "-ar", "44100", "-f", "mpeg"}, "a.mpg") &&
      video({"-c:v", "mpeg2video", "-c:a", "mp2", "-ar", "48000", "-f", "vob"}, "b.mpg") &&
      video({"-c:v", "mpeg2video", "-an", "-f", "mpegts"}, "c.mpg") &&
      video({"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, "e.mpg") &&
      video({"-c:v", "mpeg1video", "-an", "-f", "mpeg1video"}, "d.mpg") &&
      Make({"ffmpeg", "-v", "error", "-y", "-i", mono, "-c:a", "mp2", "-ar", "22050", "-b:a", "32k", dir + "/a.mp2"}) &&
      video({"-c:v", "mpeg4", "-c:a", "pcm_u8"}, "a.avi") && video({"-c:v", "mpeg4", "-an"}, "b.avi") &&
      video({"-c:v", "mpeg4", "-c:a", "aac", "-b:a", "24k"}, "a.mov") &&
      video({"-c:v", "mpeg4", "-an", "-movflags", "+faststart"}, "b.mov") &&
      video({"-c:v", "wmv2", "-c:a", "wmav2", "-b:a", "32k"}, "a.wmv") && video({"-c:v", "wmv1", "-an"}, "b.wmv") &&
      video({"-c:v", "wmv2", "-c:a", "wmav1", "-b:a", "32k", "-f", "asf"}, "a.asf") &&
      Make({"ffmpeg", "-v", "error", "-y", "-i", mono, "-c:a", "wmav2", "-b:a", "24k", "-f", "asf", dir + "/b.asf"}) &&
      Make({"sox", mono, "-e", "u-law", dir + "/u.au"}) && Make({"sox", wav, "-b", "16", dir + "/b.aif"});
  if (!made || !clips) std::abort();

  std::vector<Bytes> seeds;
  const auto add = [&seeds](const wchar_t* extension, Bytes bytes) {
    bytes.insert(bytes.begin(), RowByte(extension));
    seeds.push_back(std::move(bytes));
  };
  add(L".wav", ReadBytes(wav));
  add(L".wav", ReadBytes(mono));
  add(L".au", ReadBytes(dir + "/a.au"));
  add(L".snd", ReadBytes(dir + "/a.au"));
  add(L".aif", ReadBytes(dir + "/a.aif"));
  add(L".jpg", ReadBytes(cover));
  add(L".bmp", ReadBytes(dir + "/a.bmp"));
  add(L".mp3", ReadBytes(dir + "/a.mp3"));
  add(L".mp3", ReadBytes(dir + "/b.mp3"));
  add(L".mp3", ReadBytes(dir + "/c.mp3"));
  add(L".wav", ReadBytes(dir + "/float.wav"));
  add(L".wav", ReadBytes(dir + "/wide.wav"));
  // The program's own trailer block ("ORVL", length in ms at 4, samples at
  // 28, extra duration at 32) before the ID3v1 tag.
  Bytes trailed = ReadBytes(dir + "/b.mp3");
  if (trailed.size() > 128) {
    Bytes block(128, 0);
    const unsigned char fields[] = {'O', 'R', 'V', 'L', 0x2C, 0x01};
    std::copy(std::begin(fields), std::end(fields), block.begin());
    block[28] = 0x10;
    block[29] = 0x27;
    block[32] = 0x44;
    trailed.insert(trailed.end() - 128, block.begin(), block.end());
  }
  add(L".mp3", trailed);
  add(L".flac", ReadBytes(dir + "/a.flac"));
  add(L".ogg", ReadBytes(dir + "/a.ogg"));
  add(L".m4a", ReadBytes(dir + "/a.m4a"));
  add(L".mp4", ReadBytes(dir + "/b.m4a"));
  add(L".wma", ReadBytes(dir + "/a.wma"));
  // Regions appended to a WAV file end it with the program's mark.
  Bytes marked = ReadBytes(mono);
  const char mark[14] = "ZuzovUrurEvar";
  marked.insert(marked.end(), mark, mark + sizeof(mark));
  add(L".wav", marked);
  add(L".mpg", ReadBytes(dir + "/a.mpg"));
  add(L".mpeg", ReadBytes(dir + "/b.mpg"));
  add(L".mpg", ReadBytes(dir + "/c.mpg"));
  add(L".mpg", ReadBytes(dir + "/e.mpg"));  // 192-byte packets
  add(L".mpg", ReadBytes(dir + "/d.mpg"));
  add(L".mp2", ReadBytes(dir + "/a.mp2"));
  add(L".mpa", ReadBytes(dir + "/a.mp2"));
  add(L".avi", ReadBytes(dir + "/a.avi"));
  add(L".avi", ReadBytes(dir + "/b.avi"));
  add(L".mov", ReadBytes(dir + "/a.mov"));
  add(L".mov", ReadBytes(dir + "/b.mov"));
  // Windows Media video with and without sound, ASF files with pictures and
  // with sound alone, Sun sound in u-law, 16-bit stereo Apple sound.
  add(L".wmv", ReadBytes(dir + "/a.wmv"));
  add(L".wmv", ReadBytes(dir + "/b.wmv"));
  add(L".asf", ReadBytes(dir + "/a.asf"));
  add(L".asf", ReadBytes(dir + "/b.asf"));
  add(L".au", ReadBytes(dir + "/u.au"));
  add(L".snd", ReadBytes(dir + "/u.au"));
  add(L".aif", ReadBytes(dir + "/b.aif"));
  // The program's own playlist as its writer saves it.
  {
    OvPlaylist::CPlaylist playlist;
    OvPlaylist::CItem item;
    item.SetLocation(OvOSAL::OvURL(OvOSAL::OvString(L"C:\\Musik\\a.mp3")));
    item.SetLength(31234567);
    playlist.AddItem(item, -1);
    playlist.SetLength(31234567);
    playlist.SetTitle(L"Fuzz");
    const std::string saved = dir + "/a.ovpl";
    if (!playlist.Save(sonvera::win32::HostToMappedPath(saved).c_str(), OvPlaylist::CPlaylist::eFormatOv)) std::abort();
    add(L".ovpl", ReadBytes(saved));
  }
  // The program's own sound container: a header and two small blocks.
  {
    conversion::RegisterEncoders();
    EncoderSettings settings;
    std::memset(&settings, 0, sizeof settings);
    CAudioEncoder::InitDefaultSettings(eEncOvs, &settings);
    std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(eEncOvs));
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    CContentInfo tags;
    const std::string saved = dir + "/a.ovs";
    std::vector<BYTE> pcm(4 * 3000);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = BYTE(i * 7);
    if (!encoder || !encoder->Open(sonvera::win32::HostToMappedPath(saved).c_str(), &tags, settings.params, &format) ||
        !encoder->Encode(pcm.data(), DWORD(pcm.size())) || !encoder->Close())
      std::abort();
    encoder.reset();
    conversion::UnregisterEncoders();
    add(L".ovs", ReadBytes(saved));
  }
  // A playlist library file (a RIFF form) and an audio effect preset.
  const char riff[] = "RIFF\x10\0\0\0MAKEname\x04\0\0\0abcd";
  add(L".jvl", Bytes(riff, riff + sizeof(riff) - 1));
  const char preset[] = "[Common]\r\nName=Hall\r\n";
  add(L".aus", Bytes(preset, preset + sizeof(preset) - 1));
  add(L".vis", Bytes(preset, preset + sizeof(preset) - 1));
  return seeds;
}

}  // namespace

// Made once: the driver asks again for the count at the end.
std::vector<Bytes> FuzzSeeds() {
  static const std::vector<Bytes> seeds = MakeSeeds();
  return seeds;
}

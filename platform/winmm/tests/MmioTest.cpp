/*
 * Checks the mmio calls against outside tools and against hand-computed offsets: sox and ffprobe
 * must read a wave written here, mmio must read one made by sox, and files in memory cover
 * seeking, clamped sizes and refusals. One writer builds the same chunk layout for the disk test
 * and the memory round trip, so changing that layout also changes the numbers expected in both.
 * Chunk records carry the state between calls: creating or descending fills a record, and
 * ascending with it moves the file position behind that chunk. Inner chunks are therefore left
 * before outer ones, and a search starts wherever the previous step stopped.
 */
#include "platform/winmm/Mmio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/winmm/WaveFormat.h"

using sonvera::testing::RunTool;

namespace {

// The Windows form of a host path: Z: is the root.
std::wstring WindowsPath(const std::string& host) {
  // The host path must be absolute, as its leading slash becomes the backslash after the drive:
  // "/tmp/a.wav" turns into "Z:\tmp\a.wav". Bytes are widened one by one, which suits ASCII names
  // only.
  std::wstring w = L"Z:";
  for (char c : host) w += c == '/' ? L'\\' : wchar_t(c);
  return w;
}

// Opens a host file through its Windows path and returns null on failure. The reason comes back in
// the MMIOINFO rather than the return value, so it is copied to the caller's variable, on success
// as well.
HMMIO Open(const std::string& host, DWORD flags, UINT* error = nullptr) {
  std::wstring path = WindowsPath(host);
  MMIOINFO info{};
  HMMIO h = mmioOpenW(path.data(), &info, flags);
  if (error) *error = info.wErrorRet;
  return h;
}

// A 16-bit stereo WAV with a LIST INFO chunk holding an odd-sized title.
void WriteWave(HMMIO h, DWORD frames) {
  // The ASSERT macros return from this function only, so it has to stay void, and a failure here
  // does not stop the calling test by itself.
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), MMSYSERR_NOERROR);
  MMCKINFO fmt{mmioFOURCC('f', 'm', 't', ' '), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &fmt, 0), MMSYSERR_NOERROR);
  // Block align is 2 channels * 2 bytes = 4, and the byte rate is 44100 * 4 = 176400; the three
  // must agree.
  const WAVEFORMATEX wf{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  // Only the 16 bytes of PCMWAVEFORMAT are written, leaving out the trailing cbSize, which a plain
  // PCM format does not need.
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(&wf), sizeof(PCMWAVEFORMAT)), LONG(sizeof(PCMWAVEFORMAT)));
  // The size was not known when the chunk was created; ascending works it out from the position,
  // patches the header and stores it in the record.
  ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(fmt.cksize, 16u);
  MMCKINFO list{};
  list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioCreateChunk(h, &list, MMIO_CREATELIST), MMSYSERR_NOERROR);
  MMCKINFO name{mmioFOURCC('I', 'N', 'A', 'M'), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &name, 0), MMSYSERR_NOERROR);
  const char title[] = "Sinus";  // with its 0: 6 bytes
  ASSERT_EQ(mmioWrite(h, title, 5), 5);
  ASSERT_EQ(mmioAscend(h, &name, 0), MMSYSERR_NOERROR);  // odd: a pad byte follows
  EXPECT_EQ(name.cksize, 5u);
  ASSERT_EQ(mmioAscend(h, &list, 0), MMSYSERR_NOERROR);
  // The form type INFO (4), the INAM header (8) and the title with its pad byte (5 + 1) make 18.
  // The pad counts in the parent's size though not in the title's own.
  EXPECT_EQ(list.cksize, 4u + 8 + 6);
  MMCKINFO data{mmioFOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
  ASSERT_EQ(mmioCreateChunk(h, &data, 0), MMSYSERR_NOERROR);
  std::vector<int16_t> s(frames * 2);
  // Both channels get the same 440 Hz sample, interleaved left then right, so a frame takes 4
  // bytes.
  for (DWORD i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = int16_t(10000 * std::sin(2 * M_PI * 440 * i / 44100));
  ASSERT_EQ(mmioWrite(h, reinterpret_cast<const char*>(s.data()), LONG(s.size() * 2)), LONG(s.size() * 2));
  ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioAscend(h, &riff, 0), MMSYSERR_NOERROR);
  // WAVE (4), the fmt chunk (8 + 16), the LIST chunk (8 + 18), the data header (8) and the
  // samples. For 100 frames that is 462.
  EXPECT_EQ(riff.cksize, 4u + 24 + 26 + 8 + frames * 4);
}

}  // namespace

TEST(Mmio, ErrorNumbers) {
  const UINT numbers[] = {MMIOERR_FILENOTFOUND, MMIOERR_OUTOFMEMORY, MMIOERR_CANNOTOPEN,   MMIOERR_CANNOTCLOSE,
                          MMIOERR_CANNOTREAD,   MMIOERR_CANNOTWRITE, MMIOERR_CANNOTSEEK,   MMIOERR_CANNOTEXPAND,
                          MMIOERR_CHUNKNOTFOUND, MMIOERR_UNBUFFERED};
  // The codes must run without gaps from 257 to 266 in the order listed above, as callers compare
  // the raw numbers.
  for (UINT i = 0; i < 10; ++i) EXPECT_EQ(numbers[i], 257 + i);
}

TEST(Mmio, WrittenWaveIsReadBySoxAndFfprobe) {
  const std::string path = sonvera::testing::TestRoot() + "/written.wav";
  HMMIO h = Open(path, MMIO_CREATE | MMIO_WRITE | MMIO_DENYWRITE);
  ASSERT_NE(h, nullptr);
  WriteWave(h, 22050);
  // The file must be closed before the tools run, so that buffered bytes have reached the disk.
  ASSERT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);

  const auto info = RunTool({"sox", "--i", path});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("Sample Rate    : 44100"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Channels       : 2"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("22050 samples"), std::string::npos) << info.out;
  const auto probe = RunTool({"ffprobe", "-v", "error", "-show_entries",
                              "stream=sample_rate,channels,duration_ts:format_tags=title", "-of",
                              "default=noprint_wrappers=1", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_NE(probe.out.find("sample_rate=44100"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("channels=2"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("duration_ts=22050"), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("TAG:title=Sinus"), std::string::npos) << probe.out;
}

TEST(Mmio, ReadsAWaveMadeBySox) {
  const std::string path = sonvera::testing::TestRoot() + "/sox.wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", path, "synth", "0.5", "sine", "440"}).exitCode,
            0);
  HMMIO h = Open(path, MMIO_READ | MMIO_DENYWRITE);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO fmt{mmioFOURCC('f', 'm', 't', ' '), 0, 0, 0, 0};
  ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  std::vector<char> bytes(fmt.cksize);
  ASSERT_EQ(mmioRead(h, bytes.data(), LONG(bytes.size())), LONG(bytes.size()));
  ASSERT_TRUE(sonvera::winmm::IsValidWaveFormat(reinterpret_cast<const WAVEFORMATEX*>(bytes.data()), bytes.size()));
  WAVEFORMATEX wf{};
  // The fmt chunk may be shorter than WAVEFORMATEX (16 bytes against 18) or longer, so the copy
  // takes the smaller size and any missing tail stays zero.
  std::memcpy(&wf, bytes.data(), std::min(bytes.size(), sizeof wf));
  EXPECT_EQ(wf.nSamplesPerSec, 22050u);
  EXPECT_EQ(wf.nChannels, 1);
  // Leaving fmt puts the position on the next chunk header, where the search for data begins.
  ASSERT_EQ(mmioAscend(h, &fmt, 0), MMSYSERR_NOERROR);
  MMCKINFO data{mmioFOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
  ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  // Half a second at 22050 Hz is 11025 mono samples of 2 bytes.
  EXPECT_EQ(data.cksize, 11025u * 2);
  ASSERT_EQ(mmioAscend(h, &data, 0), MMSYSERR_NOERROR);
  MMCKINFO missing{mmioFOURCC('c', 'u', 'e', ' '), 0, 0, 0, 0};
  EXPECT_EQ(mmioDescend(h, &missing, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
}

TEST(Mmio, RoundTripInMemoryWithSeekAndFindList) {
  std::vector<char> buffer(4096, 0);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = buffer.data();
  info.cchBuffer = LONG(buffer.size());
  HMMIO h = mmioOpenW(nullptr, &info, MMIO_READWRITE);
  ASSERT_NE(h, nullptr);
  WriteWave(h, 100);
  const LONG end = mmioSeek(h, 0, 1);
  // The 8-byte RIFF header plus its 462 bytes of content: 470, far short of the 4096-byte buffer.
  EXPECT_EQ(end, LONG(8 + 4 + 24 + 26 + 8 + 400));
  ASSERT_EQ(mmioSeek(h, 0, 0), 0);
  MMCKINFO riff{};
  riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  // The data offset of a RIFF or LIST chunk points at its form type, and cksize is counted from
  // there.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(mmioSeek(h, 0, 1), 12);  // behind the form type
  MMCKINFO list{};
  list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
  ASSERT_EQ(mmioDescend(h, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
  MMCKINFO name{};
  ASSERT_EQ(mmioDescend(h, &name, &list, 0), MMSYSERR_NOERROR);  // the chunk right here
  EXPECT_EQ(name.ckid, mmioFOURCC('I', 'N', 'A', 'M'));
  char title[8] = {};
  // The stored title has no terminator; the zeroed array supplies it for the string comparison.
  ASSERT_EQ(mmioRead(h, title, LONG(name.cksize)), 5);
  EXPECT_STREQ(title, "Sinus");
  ASSERT_EQ(mmioAscend(h, &name, 0), MMSYSERR_NOERROR);
  // The title's data starts at 56, so the position is now 62, which is also where the list ends
  // (44 + 18).
  EXPECT_EQ(mmioSeek(h, 0, 1), LONG(name.dwDataOffset + 6));  // past the pad byte
  EXPECT_EQ(mmioDescend(h, &name, &list, 0), MMIOERR_CHUNKNOTFOUND);  // list is done
  ASSERT_EQ(mmioAscend(h, &list, 0), MMSYSERR_NOERROR);
  MMCKINFO data{mmioFOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
  ASSERT_EQ(mmioDescend(h, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(data.cksize, 400u);
  // A memory file does not grow.
  ASSERT_EQ(mmioSeek(h, 0, 2), 4096);
  EXPECT_EQ(mmioWrite(h, "x", 1), -1);
  EXPECT_EQ(mmioSeek(h, 1, 2), -1);
  // At the end of the file a read yields 0 bytes, not the -1 of an error.
  EXPECT_EQ(mmioRead(h, title, 1), 0);
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_NOERROR);
  // A handle that is already closed must be recognised and refused.
  EXPECT_EQ(mmioClose(h, 0), MMSYSERR_INVALHANDLE);
}

TEST(Mmio, ChunksStayInsideTheirParentAndTheFile) {
  // RIFF claims 1000 bytes, its "big " child 5000, in a file of 40 bytes.
  std::vector<char> bytes(40, 0);
  auto put = [&](size_t at, const char* id, DWORD size) {
    std::memcpy(&bytes[at], id, 4);
    std::memcpy(&bytes[at + 4], &size, 4);
  };
  put(0, "RIFF", 1000);
  std::memcpy(&bytes[8], "WAVE", 4);
  put(12, "big ", 5000);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = bytes.data();
  info.cchBuffer = LONG(bytes.size());
  HMMIO h = mmioOpenW(nullptr, &info, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO riff{};
  ASSERT_EQ(mmioDescend(h, &riff, nullptr, 0), MMSYSERR_NOERROR);
  // The data starts at 8, so 40 - 8 = 32 bytes remain of the claimed 1000.
  EXPECT_EQ(riff.cksize, 32u);  // what the file holds
  MMCKINFO big{};
  ASSERT_EQ(mmioDescend(h, &big, &riff, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(big.dwDataOffset, 20u);
  EXPECT_EQ(big.cksize, 20u);  // cut at the parent's (and file's) end
  ASSERT_EQ(mmioAscend(h, &big, 0), MMSYSERR_NOERROR);
  // Ascending uses the cut size, 20 + 20 = 40, not the 5000 in the header.
  EXPECT_EQ(mmioSeek(h, 0, 1), 40);
  // Searching past the cut chunk finds nothing and reads nothing outside.
  ASSERT_EQ(mmioSeek(h, 12, 0), 12);
  MMCKINFO other{mmioFOURCC('d', 'a', 't', 'a'), 0, 0, 0, 0};
  EXPECT_EQ(mmioDescend(h, &other, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // A read-only memory file refuses writes.
  ASSERT_EQ(mmioSeek(h, 0, 0), 0);
  EXPECT_EQ(mmioWrite(h, "RIFX", 4), -1);
  mmioClose(h, 0);
}

TEST(Mmio, OpenErrors) {
  UINT error = 0;
  EXPECT_EQ(Open(sonvera::testing::TestRoot() + "/missing.wav", MMIO_READ, &error), nullptr);
  EXPECT_EQ(error, MMIOERR_FILENOTFOUND);
  EXPECT_EQ(Open(sonvera::testing::TestRoot() + "/no/such/dir/x.wav", MMIO_READ, &error), nullptr);
  EXPECT_EQ(error, MMIOERR_PATHNOTFOUND);
  // An unsupported flag is reported as such, although this file does not exist either.
  EXPECT_EQ(Open(sonvera::testing::TestRoot() + "/x.wav", MMIO_READ | MMIO_PARSE, &error), nullptr);
  EXPECT_EQ(error, MMSYSERR_INVALFLAG);
  EXPECT_EQ(mmioRead(nullptr, nullptr, 0), -1);
  MMCKINFO ck{};
  EXPECT_EQ(mmioDescend(nullptr, &ck, nullptr, 0), MMSYSERR_INVALHANDLE);
  // Three letters are filled up with a blank to make four, and the flag turns them into capitals.
  EXPECT_EQ(mmioStringToFOURCCW(L"fmt", MMIO_TOUPPER), mmioFOURCC('F', 'M', 'T', ' '));
}

// Reading the tags of 10 000 media files of mixed formats into CFileInfo
// records, as the file-system manager does: MP4 items (the atom reader into
// the record's storage), Ogg Vorbis comments, the MP3 trailer with its ID3v1
// block, and WAV headers (CWaveFile). The files (2 500 of each kind, a few to
// a few dozen KiB with realistic tags) are generated in a temporary folder
// and removed afterwards.
//
// Run: build/bin/bench_tagread. Figures are files per second
// (items_per_second). Baseline printed beside them: opening every file and
// reading its first and last 4 KiB through the same file layer, i.e. what
// the disk and the layer cost without any parsing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/Mp3Trailer.h"
#include "media/TagRecord.h"
#include "media/WaveFile.h"
#include "media/detail/TagFileIo.h"
#include "media/tests/Mp4TestFiles.h"
#include "media/tests/VorbisSample.h"
#include "platform/win32/files/PathMapping.h"

namespace {

constexpr int kPerKind = 2500;

enum Kind { eMp4, eOgg, eMp3, eWav };

struct Fixture {
  std::filesystem::path folder;
  std::vector<std::pair<Kind, std::wstring>> files;

  Fixture() {
    folder = std::filesystem::temp_directory_path() / ("sonvera-tagbench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    using namespace mp4test;
    std::vector<unsigned char> ogg = mediatest::EncodeVorbis(4711, 0.5, "A title of an Ogg file");
    for (int i = 0; i < kPerKind; ++i) {
      std::string n = std::to_string(i);
      Bytes items = Cat({TextItem(C("nam"), "Title number " + n), TextItem(C("ART"), "Some Artist"),
                         TextItem(C("alb"), "An Album"), TextItem(C("day"), "2011-03-04"),
                         Atom("trkn", Data(0, Bytes{0, 0, 0, (unsigned char)(i % 20), 0, 20, 0, 0})),
                         Atom("covr", Data(13, Bytes(2000, 0x5A)))});
      Bytes mp4 = Cat({Ftyp(), Atom("moov", Cat({Track(Stco({100, 200, 300, 400})), Udta(items)})),
                       Atom("free", Bytes(1024, 0)), Mdat(16000)});
      Add(eMp4, "song" + n + ".m4a", mp4);
      Add(eOgg, "song" + n + ".ogg", ogg);
      Bytes mp3(20000, 0x33);
      Add(eMp3, "song" + n + ".mp3", mp3);
      Bytes wav = Cat({Str("RIFF"), Bytes{0, 0, 0, 0}, Str("WAVE"), Str("fmt "), Bytes{16, 0, 0, 0},
                       Bytes{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0}, Str("data"),
                       Bytes{0x40, 0x9C, 0, 0}, Bytes(40000, 0)});
      uint32_t riff = uint32_t(wav.size() - 8);
      for (int b = 0; b < 4; ++b) wav[4 + b] = (unsigned char)(riff >> (8 * b));
      Add(eWav, "song" + n + ".wav", wav);
    }
    // The MP3 files get the program's trailer through the writer itself.
    CTagValues values;
    values.SetTitle(L"An MP3 title");
    values.SetArtist(L"Someone");
    values.SetYear(1999);
    values.hasLength = true;
    values.length = 50000000;
    for (const auto& file : files) {
      if (file.first == eMp3) WriteTrailer(file.second.c_str(), values);
    }
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void Add(Kind kind, const std::string& name, const std::vector<unsigned char>& bytes) {
    std::filesystem::path path = folder / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    files.emplace_back(kind, sonvera::win32::HostToMappedPath(path.string()));
  }
};

Fixture& Files() {
  static Fixture fixture;
  return fixture;
}

bool ReadInto(CFileInfo& record, Kind kind, const std::wstring& path) {
  record.SetPathText(path.c_str());
  switch (kind) {
    case eMp4:
      return ReadAacTags(&record);
    case eOgg:
      return ReadOggTags(&record);
    case eMp3:
      return ReadTrailer(&record);
    case eWav: {
      CWaveFile wave(path.c_str());
      bool ok = wave.Open() == 0;
      if (ok) record.SetStreamLength(LONGLONG(wave.GetSize()) * 10000000 / wave.GetFormat()->nAvgBytesPerSec);
      return ok;
    }
  }
  return false;
}

void BM_ReadTagsIntoRecords(benchmark::State& state) {
  Fixture& fixture = Files();
  size_t failed = 0;
  for (auto _ : state) {
    for (const auto& file : fixture.files) {
      CFileInfo record;
      if (!ReadInto(record, file.first, file.second)) ++failed;
      benchmark::DoNotOptimize(record.GetTitle());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fixture.files.size()));
  state.counters["failed"] = double(failed);
}
BENCHMARK(BM_ReadTagsIntoRecords)->Unit(benchmark::kMillisecond);

void BM_ReadTagsByKind(benchmark::State& state) {
  Fixture& fixture = Files();
  Kind kind = Kind(state.range(0));
  int64_t count = 0;
  for (auto _ : state) {
    for (const auto& file : fixture.files) {
      if (file.first != kind) continue;
      CFileInfo record;
      ReadInto(record, kind, file.second);
      ++count;
    }
  }
  state.SetItemsProcessed(count);
  static const char* kNames[] = {"mp4", "ogg", "mp3 trailer", "wav"};
  state.SetLabel(kNames[kind]);
}
BENCHMARK(BM_ReadTagsByKind)->Arg(eMp4)->Arg(eOgg)->Arg(eMp3)->Arg(eWav)->Unit(benchmark::kMillisecond);

// Baseline: the first and last 4 KiB of every file, no parsing.
void BM_BaselineReadHeadAndTail(benchmark::State& state) {
  Fixture& fixture = Files();
  std::vector<unsigned char> buffer(4096);
  for (auto _ : state) {
    for (const auto& file : fixture.files) {
      media_detail::CTagFile handle;
      if (!handle.Open(file.second, media_detail::CTagFile::eRead)) continue;
      handle.Read(buffer.data(), DWORD(buffer.size()));
      LONGLONG size = handle.Size();
      if (size > 4096) handle.Seek(size - 4096);
      handle.Read(buffer.data(), DWORD(buffer.size()));
      benchmark::DoNotOptimize(buffer[0]);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fixture.files.size()));
}
BENCHMARK(BM_BaselineReadHeadAndTail)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The scan path: every file of a music collection filled into a CFileInfo
// as a scan does it (the disk part through the file-system manager, then
// the format's reader: MP3 with ID3v2 through the tag server, FLAC, Ogg
// Vorbis, MP4/AAC), single-threaded, warm cache.
//
// The corpus is made here with the Debian tools: short sines encoded by
// lame (CBR and VBR), flac, oggenc and ffmpeg (AAC), tagged by mutagen,
// copied into artist/album folders, plus one folder of 5 000 files. It
// lives in a temporary folder that is removed afterwards.
//
// Printed in the same run, for the same files:
//   fill     our fill of the record (files/s), with the play lengths checked
//            against ffprobe's (largest difference in frames of the format);
//            beside it its two parts alone: the disk part (the manager's
//            GetFileInfo) and the reader (tags and length from the file);
//   taglib   a bare TagLib read (tags and audio properties, average
//            accuracy) of the same files;
//   posix    open, read of the first 64 KiB and the last 16 KiB, close.
//
// Run: build/bin/bench_scanpath [--per-format N] [--flat N] [--passes N]

#include <fcntl.h>
#include <unistd.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "conversion/FLACMetaDataEditor.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

enum EKind { eMp3Cbr, eMp3Vbr, eFlac, eOgg, eM4a, eKinds };
const char* const kKindNames[eKinds] = {"mp3 cbr", "mp3 vbr", "flac", "ogg", "m4a"};
const char* const kExtensions[eKinds] = {".mp3", ".mp3", ".flac", ".ogg", ".m4a"};
// Samples of one frame (block) of the format at 44.1 kHz.
const double kFrameSamples[eKinds] = {1152, 1152, 4096, 2048, 1024};
const double kClipSeconds[] = {2.3, 3.1, 4.4};
constexpr int kClips = 3;

struct SFile {
  std::string host;
  std::wstring path;
  EKind kind;
  int clip;
};

struct SSource {
  std::string path;
  double ffprobeSeconds = 0;
};

bool Run(const std::vector<std::string>& argv) {
  sonvera::testing::ToolResult result = sonvera::testing::RunTool(argv);
  if (result.exitCode != 0) std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), result.err.c_str());
  return result.exitCode == 0;
}

double Ffprobe(const std::string& path) {
  sonvera::testing::ToolResult result =
      sonvera::testing::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  return std::atof(result.out.c_str());
}

class CCorpus {
 public:
  CCorpus(int perFormat, int flat) {
    root = fs::temp_directory_path() / ("sonvera-scanpath-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src");
    for (int clip = 0; clip < kClips; ++clip) {
      const std::string wav = (root / "src" / ("clip" + std::to_string(clip) + ".wav")).string();
      Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
           "sine=frequency=" + std::to_string(330 + 110 * clip) + ":duration=" + std::to_string(kClipSeconds[clip]),
           "-ar", "44100", "-ac", "2", wav});
      for (int kind = 0; kind < eKinds; ++kind) {
        const std::string out = (root / "src" / ("clip" + std::to_string(clip) + "-" + std::to_string(kind) +
                                                 kExtensions[kind])).string();
        switch (EKind(kind)) {
          case eMp3Cbr: Run({"lame", "--quiet", "-b", "192", wav, out}); break;
          case eMp3Vbr: Run({"lame", "--quiet", "-V", "3", wav, out}); break;
          case eFlac: Run({"flac", "-s", "-f", "-o", out, wav}); break;
          case eOgg: Run({"oggenc", "-Q", "-q", "4", wav, "-o", out}); break;
          case eM4a: Run({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "160k", out}); break;
          default: break;
        }
        sources[kind][clip].path = out;
        sources[kind][clip].ffprobeSeconds = Ffprobe(out);
      }
    }
    // The collection: artist/album folders of 12 tracks, and one flat folder.
    int n = 0;
    for (int kind = 0; kind < eKinds; ++kind) {
      const int count = kind == eMp3Cbr || kind == eMp3Vbr ? perFormat / 2 : perFormat;
      for (int i = 0; i < count; ++i, ++n) {
        const fs::path folder = root / "music" / ("Artist " + std::to_string(n / 48)) / ("Album " + std::to_string(n / 12));
        fs::create_directories(folder);
        Add(tree, folder / (std::to_string(i % 12 + 1) + " Track " + std::to_string(n) + kExtensions[kind]), EKind(kind),
            n % kClips);
      }
    }
    fs::create_directories(root / "flat");
    for (int i = 0; i < flat; ++i) {
      EKind kind = EKind(i % eKinds);
      Add(flatFolder, root / "flat" / ("track " + std::to_string(i) + kExtensions[kind]), kind, (i / eKinds) % kClips);
    }
    Tag();
  }
  ~CCorpus() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  SSource sources[eKinds][kClips];
  std::vector<SFile> tree, flatFolder;

 private:
  void Add(std::vector<SFile>& list, const fs::path& path, EKind kind, int clip) {
    fs::copy_file(sources[kind][clip].path, path, fs::copy_options::overwrite_existing);
    list.push_back({path.string(), sonvera::win32::HostToMappedPath(path.string()), kind, clip});
  }
  // One mutagen run tags every file (title, artist, album, track, date,
  // genre; the ID3v2 tags as mutagen writes them, version 2.4).
  void Tag() {
    const std::string list = (root / "files.txt").string();
    {
      std::ofstream out(list);
      for (const auto* files : {&tree, &flatFolder})
        for (const SFile& file : *files) out << file.host << "\n";
    }
    const std::string script =
        "import sys, os, mutagen.easyid3, mutagen.easymp4, mutagen.flac, mutagen.oggvorbis\n"
        "for i, p in enumerate(open(sys.argv[1]).read().split('\\n')):\n"
        "    if not p: continue\n"
        "    e = os.path.splitext(p)[1]\n"
        "    t = mutagen.easyid3.EasyID3() if e == '.mp3' else mutagen.easymp4.EasyMP4(p) if e == '.m4a' else "
        "mutagen.flac.FLAC(p) if e == '.flac' else mutagen.oggvorbis.OggVorbis(p)\n"
        "    t['title'] = 'Title %d' % i; t['artist'] = 'Artist %d' % (i // 48); t['album'] = 'Album %d' % (i // 12)\n"
        "    t['tracknumber'] = str(i % 12 + 1); t['date'] = str(1970 + i % 50); t['genre'] = 'Jazz'\n"
        "    t.save(p) if e == '.mp3' else t.save()\n";
    Run({"/usr/bin/python3", "-c", script, list});
  }
};

// ---- the three readers --------------------------------------------------------

COvID3v2Core* g_pCore = nullptr;

struct SFillResult {
  bool ok = false;
  LONGLONG length = -1;
};

// What the fill does: both parts, the disk part alone, or the reader
// alone (the record gets its path and type only).
enum EFillPart { eBoth, eDiskOnly, eReaderOnly };

SFillResult Fill(const SFile& file, EFillPart part = eBoth) {
  SFillResult result;
  CFileInfo record;
  if (part == eReaderOnly) {
    record.SetPathText(file.path.c_str());
    media_detail::COrvelFM::GetInstance().UpdateFileType(record);
  } else if (!media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(file.path.c_str()), record, 0, 0)) {
    return result;
  }
  if (part == eDiskOnly) {
    result.ok = record.GetFileSize() > 0;
    return result;
  }
  switch (record.GetFileType()) {
    case 4: result.ok = ReadMp3Tags(&record, g_pCore); break;
    case 24: result.ok = ReadOggTags(&record); break;
    case 34: result.ok = ReadAacTags(&record); break;
    case 38: result.ok = ReadFlacTags(&record); break;
    default: break;
  }
  result.ok = result.ok && record.HasTitle();
  if (record.HasStreamLength()) result.length = record.GetStreamLength();
  return result;
}

// A bare TagLib read: the tags and the audio properties.
bool TagLibRead(const SFile& file) {
  TagLib::FileRef ref(file.host.c_str(), true, TagLib::AudioProperties::Average);
  if (ref.isNull() || ref.tag() == nullptr) return false;
  const TagLib::Tag* tag = ref.tag();
  volatile size_t sink = tag->title().size() + tag->artist().size() + tag->album().size() + tag->year() + tag->track();
  (void)sink;
  return ref.audioProperties() != nullptr && ref.audioProperties()->lengthInMilliseconds() > 0;
}

// The same head and tail bytes through plain POSIX calls.
bool PosixRead(const SFile& file) {
  static std::vector<char> buffer(0x10000);
  int fd = ::open(file.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::read(fd, buffer.data(), 0x10000) > 0;
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end > 0x4000) ok = ::pread(fd, buffer.data(), 0x4000, end - 0x4000) > 0 && ok;
  ::close(fd);
  return ok;
}

template <class Reader>
double FilesPerSecond(const std::vector<SFile>& files, int passes, Reader read, size_t& failed) {
  failed = 0;
  for (const SFile& file : files) read(file);  // warm the cache and the readers
  double best = 0;
  for (int pass = 0; pass < passes; ++pass) {
    size_t bad = 0;
    auto start = std::chrono::steady_clock::now();
    for (const SFile& file : files)
      if (!read(file)) ++bad;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::max(best, double(files.size()) / seconds);
    failed = std::max(failed, bad);
  }
  return best;
}

void Report(const char* name, const std::vector<SFile>& files, int passes) {
  size_t fillFailed = 0, taglibFailed = 0, posixFailed = 0;
  size_t ignored = 0;
  double fill = FilesPerSecond(files, passes, [](const SFile& f) { return Fill(f).ok; }, fillFailed);
  double disk = FilesPerSecond(files, passes, [](const SFile& f) { return Fill(f, eDiskOnly).ok; }, ignored);
  double reader = FilesPerSecond(files, passes, [](const SFile& f) { return Fill(f, eReaderOnly).ok; }, ignored);
  double taglib = FilesPerSecond(files, passes, TagLibRead, taglibFailed);
  double posix = FilesPerSecond(files, passes, PosixRead, posixFailed);
  std::printf("%-22s %5zu files  fill %7.0f/s (disk part %7.0f/s, reader %7.0f/s)  taglib %7.0f/s  posix %7.0f/s\n",
              name, files.size(), fill, disk, reader, taglib, posix);
  if (fillFailed + taglibFailed + posixFailed != 0)
    std::printf("%-28s failed: fill %zu, taglib %zu, posix %zu\n", "", fillFailed, taglibFailed, posixFailed);
}

// Every file's length against ffprobe's for its clip: the largest
// difference per format in frames of the format, and files without one.
bool CheckLengths(const CCorpus& corpus) {
  double worst[eKinds] = {};
  size_t missing[eKinds] = {};
  for (const auto* files : {&corpus.tree, &corpus.flatFolder}) {
    for (const SFile& file : *files) {
      SFillResult result = Fill(file);
      if (!result.ok || result.length < 0) {
        ++missing[file.kind];
        continue;
      }
      double frames = std::fabs(double(result.length) / 1e7 - corpus.sources[file.kind][file.clip].ffprobeSeconds) *
                      44100.0 / kFrameSamples[file.kind];
      worst[file.kind] = std::max(worst[file.kind], frames);
    }
  }
  bool ok = true;
  std::printf("play length against ffprobe (largest difference, in frames):");
  for (int kind = 0; kind < eKinds; ++kind) {
    std::printf("  %s %.3f", kKindNames[kind], worst[kind]);
    if (missing[kind] != 0) std::printf(" (%zu without)", missing[kind]);
    ok = ok && worst[kind] <= 1.0 && missing[kind] == 0;
  }
  std::printf("  -> %s\n", ok ? "within one frame" : "NOT within one frame");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int perFormat = 400, flat = 5000, passes = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (option == "--per-format") perFormat = value;
    if (option == "--flat") flat = value;
    if (option == "--passes") passes = std::max(1, value);
  }
  // The tag server from the program folder, as the program loads it.
  const fs::path server = fs::canonical("/proc/self/exe").parent_path().parent_path() / "program" / "OvID3v2.dll";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(server.string()).c_str());
  if (!core.IsAvailable()) {
    std::fprintf(stderr, "the tag server %s cannot be loaded\n", server.c_str());
    return 1;
  }
  g_pCore = &core;
  auto made = std::chrono::steady_clock::now();
  CCorpus corpus(perFormat, flat);
  std::printf("corpus: %zu files in artist/album folders, %zu in one folder (made in %.1f s)\n", corpus.tree.size(),
              corpus.flatFolder.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
  bool lengthsOk = CheckLengths(corpus);
  Report("artist/album folders", corpus.tree, passes);
  for (int kind = 0; kind < eKinds; ++kind) {
    std::vector<SFile> some;
    for (const SFile& file : corpus.tree)
      if (file.kind == kind) some.push_back(file);
    Report((std::string("  ") + kKindNames[kind]).c_str(), some, passes);
  }
  Report("one folder of files", corpus.flatFolder, passes);
  return lengthsOk ? 0 : 1;
}

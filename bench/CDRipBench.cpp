// Ripping a disc image through the audio-CD track reader (the drive
// manager's paired drive, CAudioCDFile reading whole read accesses) beside
// a bare cdio-paranoia read of the same sectors from the same cue sheet,
// both in paranoia's plain mode (the default extraction settings). Both
// deliver each sector into a buffer of one read access (27 sectors); the
// disc has four tracks, each read by a reader of its own, as a rip does.
//
// Run: build/bin/bench_cdrip [--minutes N] (default 3). Prints the speed of
// each as a multiple of real time, best of five rips, and their ratio
// (goal: the reader at least 0.9 of the bare read).

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "disc/AudioCDFile.h"
#include "disc/CDDriveManager.h"

namespace {

constexpr int kDrive = 10;  // K:
constexpr int kTracks = 4;

// The bytes ripped and the seconds taken through the reader.
double RipThroughReader(long& bytes) {
  CDriveManager_Jorvo manager;
  CCDInfo info;
  if (!manager.GetCDInfo(kDrive, info)) return -1;
  bytes = 0;
  const auto start = bench::Clock::now();
  for (int t = 1; t <= kTracks; ++t) {
    CAudioCDFile file(kDrive, t, info);
    if (file.Open(0, FALSE, 0) != 0) return -1;
    std::vector<char> buffer(file.GetBlockAlign());
    for (LONGLONG at = 0;;) {
      const int n = file.Read(at, static_cast<int>(buffer.size()), buffer.data());
      if (n <= 0) break;
      at += n;
      bytes += n;
    }
  }
  return bench::Seconds(bench::Clock::now() - start);
}

double RipBare(const std::string& cue, long& bytes) {
  bytes = 0;
  const auto start = bench::Clock::now();
  CdIo_t* cdio = cdio_open_cue(cue.c_str());
  if (cdio == nullptr) return -1;
  cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
  if (drive == nullptr || cdio_cddap_open(drive) != 0) return -1;
  drive->bigendianp = 0;
  cdrom_paranoia_t* paranoia = cdio_paranoia_init(drive);
  cdio_paranoia_modeset(paranoia, PARANOIA_MODE_DISABLE);
  // The sectors go into a buffer of the reader's read access, as a
  // ripper's would.
  std::vector<char> buffer(27 * CDIO_CD_FRAMESIZE_RAW);
  size_t at = 0;
  for (int t = 1; t <= kTracks; ++t) {
    const lsn_t first = cdio_get_track_lsn(cdio, static_cast<track_t>(t));
    const lsn_t end = t < kTracks ? cdio_get_track_lsn(cdio, static_cast<track_t>(t + 1))
                                  : cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    cdio_paranoia_seek(paranoia, first, SEEK_SET);
    for (lsn_t s = first; s < end; ++s) {
      const int16_t* samples = cdio_paranoia_read_limited(paranoia, nullptr, 1);
      if (samples == nullptr) return -1;
      std::memcpy(buffer.data() + at, samples, CDIO_CD_FRAMESIZE_RAW);
      at = (at + CDIO_CD_FRAMESIZE_RAW) % buffer.size();
      bytes += CDIO_CD_FRAMESIZE_RAW;
    }
  }
  cdio_paranoia_free(paranoia);
  cdio_cddap_close_no_free_cdio(drive);
  cdio_destroy(cdio);
  return bench::Seconds(bench::Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = bench::IntOption(argc, argv, "--minutes", 3);
  const std::string folder = bench::MakeTempFolder("sonvera-cdrip");
  if (folder.empty()) return 1;
  // A private configuration folder: drives.ini names the sheet as K:.
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  std::filesystem::create_directories(folder + "/config/sonvera");
  const long sectors = static_cast<long>(minutes) * 60 * 75;
  std::string sheet = "FILE \"disc.bin\" BINARY\n";
  for (int t = 0; t < kTracks; ++t) {
    char line[96];
    const int at = static_cast<int>(sectors / kTracks * t);
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n", t + 1, (at / 4500) % 100,
                  (at / 75) % 60, at % 75);
    sheet += line;
  }
  std::ofstream(folder + "/disc.cue") << sheet;
  if (bench::RunTimed({"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", "-e", "signed", "-L", "-t", "raw",
                       folder + "/disc.bin", "synth", std::to_string(sectors * 588) + "s", "whitenoise", "vol",
                       "0.5"}) < 0)
    return 1;
  const std::string configDir = std::string(std::getenv("XDG_CONFIG_HOME")) + "/sonvera";
  std::ofstream(configDir + "/drives.ini") << "[Drives]\nK=" << folder << "/disc.cue\n";
  double reader = -1, bare = -1;
  long readerBytes = 0, bareBytes = 0;
  for (int run = 0; run < 5; ++run) {
    const double r = RipThroughReader(readerBytes);
    const double b = RipBare(folder + "/disc.cue", bareBytes);
    if (r < 0 || b < 0) {
      std::fprintf(stderr, "rip failed (reader %.3f, bare %.3f)\n", r, b);
      return 1;
    }
    if (reader < 0 || r < reader) reader = r;
    if (bare < 0 || b < bare) bare = b;
  }
  const double audioSeconds = static_cast<double>(sectors) / 75.0;
  std::printf("disc: %d min, %ld sectors; reader ripped %ld bytes, bare %ld\n", minutes, sectors, readerBytes,
              bareBytes);
  std::printf("CAudioCDFile:       %8.3f s  %7.1fx real time\n", reader, audioSeconds / reader);
  std::printf("bare cdio-paranoia: %8.3f s  %7.1fx real time\n", bare, audioSeconds / bare);
  std::printf("ratio (reader speed / bare speed): %.2f (goal >= 0.9)\n", bare / reader);
  std::filesystem::remove_all(folder);
  return readerBytes == bareBytes ? 0 : 1;
}

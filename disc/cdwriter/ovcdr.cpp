// ovcdr: the CD-writing program the burn manager starts for a data disc.
// It takes its files from the exchange file ("/loadfilesfrom=<file>", each
// line a file's path and its path on the disc), builds an ISO 9660 image of
// them with Rock Ridge and Joliet names (libisofs) and writes it through
// libburn's "stdio:" pseudo-drive into the image named by "/image=<path>"
// (there is no optical drive to write to). "/volume=<title>" names the
// volume; "/deletetextfile" removes the exchange file once it is read. The
// switches of the launcher it does not need ("/dirMode", "/apptitle",
// "/tempdir", "/appkey", the application's name) are accepted and left.
// Paths may be Windows paths of the program or host paths. The image is
// written beside its place and renamed into it once it is complete.
//
// Exit codes: 0 written, 1 wrong arguments, 2 unreadable exchange file or
// a file that is not there or does not open, 3 the image could not be built
// or written. The error output says why, for the user: the launcher shows
// it when the program ends.

#include <stdint.h>
#include <sys/types.h>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disc/CdWriterExchange.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

std::string HostPathOf(const std::string& argument, sonvera::win32::MapPurpose purpose) {
  if (!argument.empty() && argument[0] == '/') return argument;
  std::string host;
  if (sonvera::win32::MapToHostPath(sonvera::win32::Utf8ToWide(argument), purpose, host)) return host;
  return {};
}

// The disc path's components ("\Album\01 a.mp3" -> "Album", "01 a.mp3").
std::vector<std::string> DiscComponents(const std::wstring& discPath) {
  std::vector<std::string> parts;
  std::wstring part;
  for (wchar_t c : discPath + L"\\") {
    if (c == L'\\' || c == L'/') {
      if (!part.empty() && part != L"." && part != L"..") parts.push_back(sonvera::win32::WideToUtf8(part));
      part.clear();
    } else {
      part += c;
    }
  }
  return parts;
}

// The folder of the tree below `parent` named `name`, made when missing.
IsoDir* FolderIn(IsoDir* parent, const std::string& name) {
  IsoNode* node = nullptr;
  if (iso_dir_get_node(parent, name.c_str(), &node) == 1 && node != nullptr) {
    return iso_node_get_type(node) == LIBISO_DIR ? reinterpret_cast<IsoDir*>(node) : nullptr;
  }
  IsoDir* made = nullptr;
  return iso_tree_add_new_dir(parent, name.c_str(), &made) >= 0 ? made : nullptr;
}

// Writes the image's bytes through the stdio pseudo-drive of the file.
bool WriteThroughDrive(burn::burn_source* image, const std::string& target) {
  if (burn::burn_initialize() != 1) return false;
  char queue[] = "NEVER", print[] = "SORRY", prefix[] = "ovcdr: ";
  burn::burn_msgs_set_severities(queue, print, prefix);
  bool written = false;
  burn::burn_drive_info* infos = nullptr;
  const std::string address = "stdio:" + target;
  if (burn::burn_drive_scan_and_grab(&infos, const_cast<char*>(address.c_str()), 1) == 1 && infos != nullptr) {
    burn::burn_drive* drive = infos[0].drive;
    burn::burn_disc* disc = burn::burn_disc_create();
    burn::burn_session* session = burn::burn_session_create();
    burn::burn_track* track = burn::burn_track_create();
    burn::burn_disc_add_session(disc, session, BURN_POS_END);
    burn::burn_track_define_data(track, 0, 0, 0, BURN_MODE1);
    // The image is read as it is made, without a ring buffer of libburn's
    // own in between: libisofs keeps one, and a file needs no smoothing
    // (libburn's 2 KB chunks cost a thread hand-over each, most of the
    // write's time).
    if (burn::burn_track_set_source(track, image) == burn::BURN_SOURCE_OK &&
        burn::burn_session_add_track(session, track, BURN_POS_END) == 1) {
      burn::burn_write_opts* options = burn::burn_write_opts_new(drive);
      burn::burn_write_opts_set_perform_opc(options, 0);
      burn::burn_write_opts_set_underrun_proof(options, 1);
      // The image is forced to its storage once, at the end (by default
      // every 16 MB, which made the write several times slower than the
      // image's making).
      burn::burn_write_opts_set_stdio_fsync(options, 1);
      char reasons[BURN_REASONS_LEN] = {};
      if (burn::burn_write_opts_auto_write_type(options, disc, reasons, 0) != burn::BURN_WRITE_NONE) {
        burn::burn_disc_write(options, disc);
        // Asked often: the write of an image ends within a second.
        while (burn::burn_drive_get_status(drive, nullptr) == burn::BURN_DRIVE_SPAWNING) usleep(2000);
        while (burn::burn_drive_get_status(drive, nullptr) != burn::BURN_DRIVE_IDLE) usleep(2000);
        written = burn::burn_drive_wrote_well(drive) == 1;
      } else {
        std::fprintf(stderr, "ovcdr: no write type: %s\n", reasons);
      }
      burn::burn_write_opts_free(options);
    }
    burn::burn_track_free(track);
    burn::burn_session_free(session);
    burn::burn_disc_free(disc);
    burn::burn_drive_release(drive, 0);
    burn::burn_drive_info_free(infos);
  }
  burn::burn_finish();
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string exchange, image, volume = "CDROM";
  bool deleteExchange = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("/loadfilesfrom=", 0) == 0) {
      exchange = a.substr(15);
    } else if (a.rfind("/image=", 0) == 0) {
      image = a.substr(7);
    } else if (a.rfind("/volume=", 0) == 0) {
      volume = a.substr(8);
    } else if (a == "/deletetextfile") {
      deleteExchange = true;
    }
  }
  if (exchange.empty() || image.empty()) {
    std::fprintf(stderr, "usage: ovcdr /loadfilesfrom=<file> /image=<file.iso> [/volume=<title>] [/deletetextfile]\n");
    return 1;
  }
  const std::string exchangeHost = HostPathOf(exchange, sonvera::win32::MapPurpose::Existing);
  std::ifstream in(exchangeHost, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  cdwriter::ExchangeEntries entries;
  const bool read = in.good() && cdwriter::DecodeExchange(bytes.str(), entries);
  in.close();
  if (deleteExchange && !exchangeHost.empty()) std::remove(exchangeHost.c_str());
  if (!read || entries.empty()) {
    std::fprintf(stderr, "Die Austauschdatei \"%s\" ist nicht lesbar oder nennt keine Datei.\n", exchange.c_str());
    return 2;
  }
  const std::string target = HostPathOf(image, sonvera::win32::MapPurpose::Create);
  if (target.empty()) {
    std::fprintf(stderr, "F\u00fcr das Abbild \"%s\" gibt es keinen Ordner.\n", image.c_str());
    return 3;
  }
  std::error_code error;
  fs::create_directories(fs::path(target).parent_path(), error);

  if (iso_init() < 0) return 3;
  IsoImage* iso = nullptr;
  // ISO 9660 volume identifiers hold 32 bytes; a character is not cut.
  size_t cut = std::min<size_t>(volume.size(), 32);
  while (cut > 0 && cut < volume.size() && (static_cast<unsigned char>(volume[cut]) & 0xC0) == 0x80) --cut;
  if (iso_image_new(volume.substr(0, cut).c_str(), &iso) < 0) return 3;
  int result = 0;
  for (const auto& [path, discPath] : entries) {
    const std::string host = HostPathOf(sonvera::win32::WideToUtf8(path), sonvera::win32::MapPurpose::Existing);
    const std::vector<std::string> parts = DiscComponents(discPath);
    // A file that does not open is named before anything is written (the
    // image's writing would fail on it without saying which it was).
    if (host.empty() || !fs::is_regular_file(host) || !std::ifstream(host, std::ios::binary) || parts.empty()) {
      std::fprintf(stderr, "Die Datei \"%s\" ist nicht lesbar.\n", sonvera::win32::WideToUtf8(path).c_str());
      result = 2;
      break;
    }
    IsoDir* folder = iso_image_get_root(iso);
    for (size_t p = 0; folder != nullptr && p + 1 < parts.size(); ++p) folder = FolderIn(folder, parts[p]);
    IsoNode* node = nullptr;
    // A second file of the same disc path keeps the first one's place.
    if (folder == nullptr ||
        (iso_dir_get_node(folder, parts.back().c_str(), &node) != 1 &&
         iso_tree_add_new_node(iso, folder, parts.back().c_str(), host.c_str(), &node) < 0)) {
      result = 3;
      break;
    }
  }
  if (result == 0) {
    IsoWriteOpts* options = nullptr;
    ::burn_source* source = nullptr;
    const std::string partial = target + ".part";
    std::remove(partial.c_str());
    if (iso_write_opts_new(&options, 0) < 0) {
      result = 3;
    } else {
      iso_write_opts_set_iso_level(options, 3);
      iso_write_opts_set_rockridge(options, 1);
      iso_write_opts_set_joliet(options, 1);
      // libisofs and libburn name one C structure; libburn's header puts it
      // into a namespace of its own in C++.
      if (iso_image_create_burn_source(iso, options, &source) < 0 ||
          !WriteThroughDrive(reinterpret_cast<burn::burn_source*>(source), partial) ||
          std::rename(partial.c_str(), target.c_str()) != 0) {
        std::remove(partial.c_str());
        result = 3;
      }
      if (source != nullptr) burn::burn_source_free(reinterpret_cast<burn::burn_source*>(source));
      iso_write_opts_free(options);
    }
  }
  iso_image_unref(iso);
  iso_finish();
  if (result == 3) std::fprintf(stderr, "Das Abbild \"%s\" konnte nicht geschrieben werden.\n", image.c_str());
  return result;
}

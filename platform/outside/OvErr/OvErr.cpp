// OvErr: the error reporter the crash guard starts after a crash, as
//   OvErr.exe "<report record>.dat"
// The record (6200 bytes, "OvErrJorvo", version 1) lies beside the dump
// (".dmp") and the crash description (".log") of the same name. This
// reporter sends nothing anywhere: it checks the record, keeps the report
// (the three files and a readable summary) in the user's own data folder,
// "crash-reports" under the program's data folder, and prints where. The
// path argument is a Windows path of the program; a host path is accepted too.
//
// Exit codes: 0 recorded, 1 wrong arguments, 2 unreadable or invalid
// record, 3 the report could not be stored.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecordSize = 6200;

unsigned Read16(const unsigned char* p) { return p[0] | (p[1] << 8); }
unsigned long Read32(const unsigned char* p) {
  return static_cast<unsigned long>(p[0]) | (static_cast<unsigned long>(p[1]) << 8) |
         (static_cast<unsigned long>(p[2]) << 16) | (static_cast<unsigned long>(p[3]) << 24);
}

// A terminated UTF-16LE text of at most `units` code units, as UTF-8.
std::string ReadText(const unsigned char* p, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    char16_t c = static_cast<char16_t>(Read16(p + 2 * i));
    if (!c) break;
    text += c;
  }
  return sonvera::win32::WideToUtf8(sonvera::win32::Utf16ToWide(text));
}

std::string HostPathOf(const char* argument) {
  if (argument[0] == '/') return argument;
  std::string host;
  if (sonvera::win32::MapToHostPath(sonvera::win32::Utf8ToWide(argument), sonvera::win32::MapPurpose::Existing,
                                    host))
    return host;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !argv[1][0]) {
    std::fprintf(stderr, "usage: OvErr <report record .dat>\n");
    return 1;
  }
  std::string datPath = HostPathOf(argv[1]);
  std::ifstream in(datPath, std::ios::binary);
  if (datPath.empty() || !in.is_open()) {
    std::fprintf(stderr, "OvErr: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<unsigned char> record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (record.size() != kRecordSize || std::memcmp(record.data(), "OvErrJorvo", 10) != 0 ||
      Read16(record.data() + 10) != 1) {
    std::fprintf(stderr, "OvErr: %s is not a report record\n", argv[1]);
    return 2;
  }
  const unsigned char* r = record.data();
  char when[64];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u.%03u UTC", Read16(r + 12), Read16(r + 14),
                Read16(r + 18), Read16(r + 20), Read16(r + 22), Read16(r + 24), Read16(r + 26));
  char folderName[64];
  std::snprintf(folderName, sizeof folderName, "%04u-%02u-%02u_%02u-%02u-%02u", Read16(r + 12), Read16(r + 14),
                Read16(r + 18), Read16(r + 20), Read16(r + 22), Read16(r + 24));

  fs::path source(datPath);
  fs::path target = fs::path(sonvera::win32::HostDataDir()) / "crash-reports" /
                    (std::string(folderName) + "_" + source.stem().string());
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) {
    std::fprintf(stderr, "OvErr: cannot create %s: %s\n", target.c_str(), ec.message().c_str());
    return 3;
  }
  chmod(target.c_str(), 0700);  // dumps hold what the user had open
  for (const char* extension : {".dat", ".dmp", ".log"}) {
    fs::path file = source;
    file.replace_extension(extension);
    if (fs::exists(file, ec)) fs::copy_file(file, target / file.filename(), fs::copy_options::overwrite_existing, ec);
  }

  std::ofstream summary(target / "Report.txt");
  summary << "Crash report\n"
          << "Time: " << when << "\n"
          << "Program: " << ReadText(r + 52, 1024) << "\n"
          << "Maker: " << ReadText(r + 2100, 1024) << "\n"
          << "Thread: " << Read32(r + 28) << " (" << ReadText(r + 4148, 1026) << ")\n";
  char line[160];
  std::snprintf(line, sizeof line, "Exception: 0x%08lX at 0x%08lX\nLanguage: 0x%04lX\nVersion: %lu.%lu.%lu.%lu\n",
                Read32(r + 32), Read32(r + 48), Read32(r + 36) & 0xFFFF, Read32(r + 44) >> 16,
                Read32(r + 44) & 0xFFFF, Read32(r + 40) >> 16, Read32(r + 40) & 0xFFFF);
  summary << line << "Files: " << source.stem().string() << ".dat, .dmp, .log\n";
  summary.close();
  if (!summary) {
    std::fprintf(stderr, "OvErr: cannot write the summary in %s\n", target.c_str());
    return 3;
  }
  std::printf("OvErr: crash report recorded in %s\n", target.c_str());
  return 0;
}

/*
 * Gives the tests one process-wide library database, built on first use, with SQL helpers and
 * file-row helpers on top. Library::Get creates the database, points the access map at a test
 * folder and hands the map's connection its own attachment. The short query helpers go through
 * that instance, so the first one called pays for the whole setup. AddFile writes volume,
 * directory, name and file rows, remembering volumes and directories per database so that they are
 * inserted once.
 */
#include "database/tests/MiscTestSupport.h"

#include <cwctype>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "database/DBDesign.h"
#include "database/testing/ServerFixture.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/registry/Registry.h"

namespace ovdba::misctest {

Library& Library::Get() {
  static Library library;
  return library;
}

// The order matters: the database must exist before it is attached, and DBLocation must be set
// before FindDBAccess. Nothing called here may use Library::Get, which would re-enter the static's
// initialization; NewHostFolder and WindowsFolder don't.
Library::Library() {
  db = NewLibraryDatabase("misc");
  CDBAccessMap::GetInstance(map, true);
  // The database folder of the map: a folder of the test (set before
  // anything asks the map for it).
  databaseFolder = NewHostFolder("dbfolder");
  map->RegSetValueDB(L"DBLocation", OvString(WindowsFolder(databaseFolder).c_str()), HKEY_LOCAL_MACHINE);
  access = map->FindDBAccess(true);
  // The connection gets an attachment of its own (it disconnects it when
  // it goes).
  IBPP::Database own = IBPP::DatabaseFactory(db->ServerName(), db->DatabaseName(), db->Username(),
                                             db->UserPassword(), "", "UTF8", "");
  own->Connect();
  access->SetDatabase(own);
}

IBPP::Database NewLibraryDatabase(const std::string& base) {
  IBPP::Database db = sonvera::dbtest::NewDatabase(base);
  CDBDesign design;
  design.VerifyDBObjects(db);
  return db;
}

std::vector<std::string> Column(const std::string& sql) {
  return sonvera::dbtest::QueryColumn(Library::Get().db, sql);
}

void Exec(const std::string& sql) { sonvera::dbtest::Execute(Library::Get().db, sql); }

std::optional<std::string> Scalar(const std::string& sql) {
  return sonvera::dbtest::QueryScalar(Library::Get().db, sql);
}

int64_t Count(const std::string& sql) { return sonvera::dbtest::QueryCount(Library::Get().db, sql); }

namespace {
// Makes an SQL literal in UTF-8 by doubling each apostrophe: Don't.mp3 becomes 'Don''t.mp3'.
std::string Quote(const std::wstring& text) {
  std::string s = sonvera::win32::WideToUtf8(text);
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}
// One counter serves volumes, directories and files of all databases, so an identifier handed out
// here is not repeated within the process.
std::atomic<int> g_nextId{100};
}  // namespace

int AddFile(const std::wstring& path, int fileFlags) { return AddFile(Library::Get().db, path, fileFlags); }

int AddFile(IBPP::Database db, const std::wstring& path, int fileFlags) {
  // Hides the namespace's Exec, so that the inserts below go to the given db and not to the shared
  // library.
  auto Exec = [&db](const std::string& sql) { sonvera::dbtest::Execute(db, sql); };
  const size_t slash = path.rfind(L'\\');
  const std::wstring root = path.substr(0, 3);
  const std::wstring directory = path.substr(2, slash - 1);
  std::wstring name = path.substr(slash + 1);
  for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
  DWORD serial = 0;
  GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
  // Keyed by database name as well, since a row made in one database does not exist in another.
  // Rows inserted by other means are not known here.
  static std::map<std::pair<std::string, DWORD>, int> volumes;
  const std::pair<std::string, DWORD> key(db->DatabaseName(), serial);
  int volume;
  auto it = volumes.find(key);
  if (it == volumes.end()) {
    volume = g_nextId++;
    // The serial goes in as a signed 32-bit number: 0x80000000 is written as -2147483648.
    Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
         "VALUES (" + std::to_string(volume) + ", 'Disk', " + std::to_string(static_cast<int32_t>(serial)) +
         ", 'ext4', 1, " + Quote(root) + ")");
    volumes[key] = volume;
  } else {
    volume = it->second;
  }
  static std::map<std::pair<std::string, std::wstring>, int> directories;
  const std::pair<std::string, std::wstring> dirKey(db->DatabaseName(), root + directory);
  int dir;
  auto d = directories.find(dirKey);
  if (d == directories.end()) {
    dir = g_nextId++;
    Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (" +
         std::to_string(dir) + ", " + Quote(directory) + ", " + std::to_string(volume) + ", 1)");
    directories[dirKey] = dir;
  } else {
    dir = d->second;
  }
  // The same number identifies the name row and the file row; a name row is inserted on every
  // call.
  const int file = g_nextId++;
  Exec("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (" + std::to_string(file) + ", " + Quote(name) + ")");
  Exec("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags) VALUES (" +
       std::to_string(file) + ", " + std::to_string(file) + ", " + std::to_string(dir) + ", 1, " +
       std::to_string(fileFlags) + ")");
  return file;
}

std::string NewHostFolder(const std::string& tag) {
  static std::atomic<int> n{0};
  // Below drive C:, so that rows naming these files resolve to them again
  // (the volume manager gives a volume serial the first drive that has it).
  std::string folder = sonvera::win32::HostSystemDriveDir() + "/" + tag + std::to_string(++n);
  std::filesystem::create_directories(folder);
  return folder;
}

std::wstring WindowsFolder(const std::string& hostFolder) {
  std::wstring w = sonvera::win32::HostToMappedPath(hostFolder);
  if (w.empty() || w.back() != L'\\') w += L'\\';
  return w;
}

void WriteHostFile(const std::string& hostPath, const std::string& content) {
  std::ofstream(hostPath, std::ios::trunc | std::ios::binary) << content;
}

std::string LastError() {
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(Library::Get().access->GetLastErrorText()));
}

}  // namespace ovdba::misctest

/*
 * Builds one shared test library on first use and runs the helpers' SQL, paths and error text
 * against it. The first helper called pays for the whole setup: drive letters mapped, volume
 * serials read, database created, schema checked, connection opened. Later calls reach the same
 * instance through Library::Get(), so what one test writes stays visible to the next.
 */
#include "database/tests/WriteTestSupport.h"

#include <filesystem>
#include <fstream>

#include "database/DBDesign.h"
#include "database/VolumeManager.h"
#include "database/testing/ServerFixture.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/Volumes.h"

namespace ovdba::writetest {

Library& Library::Get() {
  static Library library;
  return library;
}

// The drives are mapped before the serials are read, and the database exists before the schema
// check and SetDatabase use it. Nothing in here may call Exec, Count or the other helpers: they go
// through Get(), which is still initialising its static.
Library::Library() {
  drives.Create("write");
  drives.MapDrives({{'D', "disk"}, {'E', "cd"}, {'S', "net"}});
  GetVolumeManager().InvalidateDrive(L"no drive");
  GetVolumeInformationW(L"D:\\", nullptr, 0, &serialD, nullptr, nullptr, nullptr, 0);
  GetVolumeInformationW(L"E:\\", nullptr, 0, &serialE, nullptr, nullptr, nullptr, 0);
  db = sonvera::dbtest::NewDatabase("write");
  CDBDesign design;
  design.VerifyDBObjects(db);
  access = new CDBAccess(nullptr);
  access->AddRef();
  access->SetDatabase(db);
}

IBPP::Database Library::OtherAttachment() { return sonvera::dbtest::OtherAttachment(db); }

void Exec(const std::string& sql) { sonvera::dbtest::Execute(Library::Get().db, sql); }

std::vector<std::string> Column(const std::string& sql) {
  return sonvera::dbtest::QueryColumn(Library::Get().db, sql);
}

std::optional<std::string> Scalar(const std::string& sql) {
  return sonvera::dbtest::QueryScalar(Library::Get().db, sql);
}

int64_t Count(const std::string& sql) { return sonvera::dbtest::QueryCount(Library::Get().db, sql); }

std::string HostPath(char drive, const std::string& relative) {
  return Library::Get().drives.HostRootOfDrive(drive) + "/" + relative;
}

void MakeFolder(char drive, const std::string& relative) {
  std::filesystem::create_directories(HostPath(drive, relative));
}

// Missing parent folders are created first, because ofstream creates none, and an existing file is
// replaced.
void MakeFile(char drive, const std::string& relative, const std::string& content) {
  std::filesystem::path path(HostPath(drive, relative));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << content;
}

std::string LastError() {
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(Library::Get().access->GetLastErrorText()));
}

}  // namespace ovdba::writetest

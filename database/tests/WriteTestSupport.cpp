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

IBPP::Database Library::OtherAttachment() {
  IBPP::Database other = IBPP::DatabaseFactory(db->ServerName(), db->DatabaseName(), db->Username(),
                                               db->UserPassword(), "", "UTF8", "");
  other->Connect();
  return other;
}

void Exec(const std::string& sql) { sonvera::dbtest::Execute(Library::Get().db, sql); }

std::vector<std::string> Column(const std::string& sql) {
  IBPP::Transaction tr = IBPP::TransactionFactory(Library::Get().db, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(Library::Get().db, tr);
  st->Execute(sql);
  std::vector<std::string> values;
  while (st->Fetch()) {
    std::string value;
    if (st->Get(1, value)) value = "<null>";
    values.push_back(value);
  }
  st.clear();
  tr->Commit();
  return values;
}

std::optional<std::string> Scalar(const std::string& sql) {
  std::vector<std::string> values = Column(sql);
  if (values.empty() || values[0] == "<null>") return std::nullopt;
  return values[0];
}

int64_t Count(const std::string& sql) {
  std::optional<std::string> value = Scalar(sql);
  return value ? std::stoll(*value) : -1;
}

std::string HostPath(char drive, const std::string& relative) {
  return Library::Get().drives.HostRootOfDrive(drive) + "/" + relative;
}

void MakeFolder(char drive, const std::string& relative) {
  std::filesystem::create_directories(HostPath(drive, relative));
}

void MakeFile(char drive, const std::string& relative, const std::string& content) {
  std::filesystem::path path(HostPath(drive, relative));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::trunc) << content;
}

std::string LastError() {
  return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(Library::Get().access->GetLastErrorText()));
}

}  // namespace ovdba::writetest

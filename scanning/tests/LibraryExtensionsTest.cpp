// The library's extension table brought in line with the file types on a
// private Firebird server: missing rows are made, the audio flag is added to
// what a row had, and a second run changes nothing.

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileTypes.h"
#include "scanning/LibraryExtensions.h"

using namespace ovdba::writetest;

namespace {

int64_t FlagsOf(const std::string& extension) {
  const auto value = Scalar("SELECT C_MediatypeFlags FROM T_Extension WHERE C_Extension = '" + extension + "'");
  return value && !value->empty() ? std::stoll(*value) : -1;
}

}  // namespace

TEST(LibraryExtensions, MissingRowsAreMadeAndTheMediaFlagIsAddedOnce) {
  ovdba::CDBAccess* access = Library::Get().access;
  ASSERT_NE(access, nullptr);
  // A row with another flag only, and a handled type without a row.
  scanning::SyncLibraryExtensions(access);
  Exec("UPDATE T_Extension SET C_MediatypeFlags = 64 WHERE C_Extension = 'mp3'");
  Exec("DELETE FROM T_Extension WHERE C_Extension = 'wma' AND C_ExtensionID NOT IN "
       "(SELECT C_RefExtensionID FROM T_Files WHERE C_RefExtensionID IS NOT NULL)");
  ASSERT_EQ(Count("SELECT COUNT(*) FROM T_Extension WHERE C_Extension = 'wma'"), 0);

  EXPECT_GE(scanning::SyncLibraryExtensions(access), 2);
  EXPECT_EQ(FlagsOf("mp3"), 64 | 1) << "the audio flag joins the row's own";
  EXPECT_EQ(FlagsOf("wma"), 1);
  // Every handled type with a media class has its flag now; a second run
  // finds nothing to do.
  for (int i = 0; i < scanning::FileTypeRowCount(); ++i) {
    const scanning::FileTypeRow& row = scanning::FileTypeRows()[i];
    const unsigned flag = scanning::MediatypeFlagOfType(row.typeCode);
    if (!scanning::IsHandledRow(row) || flag == 0) continue;
    std::string text;
    for (const wchar_t* c = row.extension + 1; *c; ++c) text += static_cast<char>(std::towlower(*c));
    EXPECT_NE(FlagsOf(text) & flag, 0) << text;
  }
  EXPECT_EQ(scanning::SyncLibraryExtensions(access), 0);
  EXPECT_EQ(scanning::SyncLibraryExtensions(static_cast<ovdba::CDBAccess*>(nullptr)), 0);
  EXPECT_EQ(scanning::SyncLibraryExtensions(static_cast<ovdba::IOVDBAccess*>(nullptr)), 0);
}

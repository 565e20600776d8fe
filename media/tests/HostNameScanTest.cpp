// A folder scan through the media model over host folders whose names end
// in dots or spaces, beside folders of the same name without them: every
// file is found once, under a path that reaches that very file again.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/Mp3Trailer.h"
#include "media/TagRecord.h"
#include "media/detail/OrvelFM.h"
#include "media/tests/TagTestUtil.h"
#include "platform/win32/files/PathMapping.h"

using OvOSAL::OvPath;
using namespace mediatest;

namespace {

struct TaggedFile {
  const char* host;  // below the scan root
  const wchar_t* title;
};

const TaggedFile kFiles[] = {
    {"R.E.M./Song.mp3", L"Dotted folder"},
    {"R.E.M/Song.mp3", L"Plain folder"},
    {"Trailing /Song.mp3", L"Space folder"},
    {"Vol. 2./a../Song.mp3", L"Nested dots"},
    {"x. ./Song.mp3", L"Dot space dot"},
};

TEST(MediaHostNames, FolderScanFindsEveryFileWithItsTags) {
  const std::string root = ScratchDir("hostnames");
  for (const TaggedFile& f : kFiles) {
    const std::string path = root + "/" + f.host;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteBytes(path, std::vector<unsigned char>(600, 0x55));
    CTagValues values;
    values.SetTitle(f.title);
    values.SetArtist(L"Artist");
    ASSERT_TRUE(WriteTrailer(Mapped(path).c_str(), values)) << f.host;
  }

  CFileInfoArray list;
  ASSERT_EQ(list.AddFolder(OvPath((Mapped(root) + L"\\").c_str()), 1, nullptr), 1);
  ASSERT_EQ(list.GetCount(), static_cast<int>(std::size(kFiles)));
  std::map<std::wstring, std::wstring> pathOfTitle;
  for (int i = 0; i < list.GetCount(); ++i) {
    CFileInfo* record = list.GetAt(i);
    ASSERT_TRUE(ReadTrailer(record)) << static_cast<const wchar_t*>(record->GetPath().ToString());
    std::wstring title = static_cast<const wchar_t*>(record->GetTitle());
    EXPECT_TRUE(pathOfTitle.emplace(title, static_cast<const wchar_t*>(record->GetPath().ToString())).second)
        << "found twice: " << title;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record->GetName())), L"Song.mp3");
    EXPECT_EQ(record->GetFileSize(), 600u + 256u);
  }
  for (const TaggedFile& f : kFiles) {
    SCOPED_TRACE(f.host);
    auto it = pathOfTitle.find(f.title);
    ASSERT_NE(it, pathOfTitle.end());
    EXPECT_EQ(it->second, Mapped(root + "/" + f.host));
    // The stored form of the path reaches the same host file again.
    std::string host;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(it->second, sonvera::win32::MapPurpose::Existing, host));
    EXPECT_EQ(host, root + "/" + f.host);
    CFileInfo again;
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvPath(it->second.c_str()), again, 0, 0));
    ASSERT_TRUE(ReadTrailer(&again));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(again.GetTitle())), f.title);
  }
}

}  // namespace

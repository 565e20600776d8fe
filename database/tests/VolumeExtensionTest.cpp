// Extensions and volume rows against the private server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/Errors.h"
#include "database/Extension.h"
#include "database/Volume.h"
#include "database/VolumeManager.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/files/Volumes.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

// Creating the object writes no row: it has no identifier until Store has run. Tests can therefore
// set flags on it first.
TOVDBPtr<IOVDBExtension> NewExtension(const wchar_t* text) {
  IOVDBExtension* raw = nullptr;
  EXPECT_EQ(CExtension::Create(*Library::Get().access, &raw, text), 0);
  TOVDBPtr<IOVDBExtension> extension;
  extension.Attach(raw);
  return extension;
}

}  // namespace

TEST(DbExtension, StoreFindsOrInsertsTheRowAndWritesTheFlags) {
  // The apostrophe checks that the text reaches the server intact. The queries below write it
  // doubled, as an SQL literal needs.
  TOVDBPtr<IOVDBExtension> ext = NewExtension(L"it's");
  DWORD id = 0, flags = 77;
  // Before Store the identifier is an error, while both flags read as 0 with success. The 77 shows
  // that the getter really writes its output.
  EXPECT_EQ(ext->GetExtensionID(id), OVDB_E_FAIL);
  EXPECT_EQ(ext->GetExtensionFlags(flags), 0);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(ext->GetMediatypeFlags(flags), 0);
  EXPECT_EQ(flags, 0u);
  // Only the media type flags are set here. The extension flags stay unset until further down, and
  // the check after the direct update depends on that.
  ext->SetMediatypeFlags(5);
  ASSERT_EQ(ext->Store(), 0) << LastError();
  ASSERT_EQ(ext->GetExtensionID(id), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Extension WHERE C_Extension='it''s'"), 1);
  EXPECT_EQ(Scalar("SELECT C_ExtensionID FROM T_Extension WHERE C_Extension='it''s'"), std::to_string(id));
  EXPECT_EQ(Scalar("SELECT C_MediatypeFlags FROM T_Extension WHERE C_ExtensionID=" + std::to_string(id)), "5");

  // Flags that were never set stay as the row has them.
  Exec("UPDATE T_Extension SET C_ExtensionFlags=7 WHERE C_ExtensionID=" + std::to_string(id));
  // The row now holds 7, which this object has not been told. If Store wrote both flags from the
  // object, the 7 would be lost; it must write 6 to the one column that was set.
  ext->SetMediatypeFlags(6);
  ASSERT_EQ(ext->Store(), 0);
  EXPECT_EQ(Scalar("SELECT C_ExtensionFlags FROM T_Extension WHERE C_ExtensionID=" + std::to_string(id)), "7");
  EXPECT_EQ(Scalar("SELECT C_MediatypeFlags FROM T_Extension WHERE C_ExtensionID=" + std::to_string(id)), "6");
  ext->SetExtensionFlags(9);
  ASSERT_EQ(ext->Store(), 0);
  EXPECT_EQ(Scalar("SELECT C_ExtensionFlags FROM T_Extension WHERE C_ExtensionID=" + std::to_string(id)), "9");

  // A second object for the same text finds the same row.
  TOVDBPtr<IOVDBExtension> same = NewExtension(L"it's");
  // This object has no flags set, so Store only has to find the row and take over its identifier.
  ASSERT_EQ(same->Store(), 0);
  DWORD sameId = 0;
  same->GetExtensionID(sameId);
  EXPECT_EQ(sameId, id);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Extension WHERE C_Extension='it''s'"), 1);

  // Creation accepts the empty text, as the helper expects 0 from it; the refusal comes from
  // Store.
  EXPECT_EQ(NewExtension(L"")->Store(), OVDB_E_INVALIDARG);
}

TEST(DbExtension, TheListGivesEveryRow) {
  TOVDBPtr<IOVDBExtension> flac = NewExtension(L"flac");
  // The two flags get different values, so that a mix-up of the columns would show when the list
  // is read.
  flac->SetExtensionFlags(3);
  flac->SetMediatypeFlags(1);
  ASSERT_EQ(flac->Store(), 0);
  DWORD flacId = 0;
  flac->GetExtensionID(flacId);

  IOVDBExtensions* raw = nullptr;
  ASSERT_EQ(CExtensions::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBExtensions> list;
  list.Attach(raw);
  TOVDBPtr<IOVDBExtension> row;
  // Fetching before Execute has an error of its own, distinct from the end of the rows.
  EXPECT_EQ(list->Fetch(&row), OVDB_E_NOT_EXECUTED);
  // The second round starts after the list has been read to its end, and Execute must begin again
  // at the first row.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(list->Execute(), 0) << LastError();
    int rows = 0;
    bool seen = false;
    for (;;) {
      // Only the end of the rows leaves the loop quietly. Any other error ends the test at the
      // ASSERT, so a failing Fetch cannot loop forever.
      const HRESULT r = list->Fetch(&row);
      if (r == OVDB_E_NO_MORE_ROWS) break;
      ASSERT_EQ(r, 0);
      ++rows;
      CString text;
      row->GetExtension(text);
      if (text == L"flac") {
        seen = true;
        DWORD value = 0;
        EXPECT_EQ(row->GetExtensionID(value), 0);
        EXPECT_EQ(value, flacId);
        row->GetExtensionFlags(value);
        EXPECT_EQ(value, 3u);
        row->GetMediatypeFlags(value);
        EXPECT_EQ(value, 1u);
      }
    }
    EXPECT_TRUE(seen);
    // Other tests may have added extensions, so the number is compared with the table and not with
    // a constant.
    EXPECT_EQ(rows, Count("SELECT COUNT(*) FROM T_Extension"));
    EXPECT_EQ(list->Fetch(&row), OVDB_E_NO_MORE_ROWS);
  }
}

TEST(DbVolumeRow, FoundByIdentifierSerialOrShareRoot) {
  Library& lib = Library::Get();
  // A share of its own, mapped to M:, and a CD of its own in K: (files of
  // other tests on the CD in E: give that disc its row already). K: shows
  // a folder inside the CD's mount, which gives it a serial of its own.
  lib.drives.AddNetworkMount("//srv/music", "music");
  std::filesystem::create_directories(lib.drives.Root() + "/disc/k");
  lib.drives.AddMount("/dev/sr7", lib.drives.Root() + "/disc", "iso9660");
  lib.drives.MapDrives({{'D', "disk"}, {'E', "cd"}, {'S', "net"}, {'M', "music"}, {'K', "disc/k"}});
  // A text that names no drive makes the manager forget every drive. Without this, letters it had
  // already read would keep their former state and the new mappings could go unseen.
  GetVolumeManager().InvalidateDrive(L"no drive");
  DWORD serialK = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"K:\\", nullptr, 0, &serialK, nullptr, nullptr, nullptr, 0));
  // If K: and E: had the same serial, the lookups by serial could meet the row of the disc in E:
  // instead of 801.
  ASSERT_NE(serialK, lib.serialE);
  // The serial is stored as a signed number: 0xFFFFFFFF would go in as -1. Read back into a DWORD
  // it has the same bits, which the serial check below relies on.
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (801, 'Disc', " + std::to_string(static_cast<int32_t>(serialK)) + ", 'CDFS', 3, 'K:')");
  // A share is known by its root in C_Drive, with the trailing separator, and has serial 0.
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (802, '', 0, '', 4, '\\\\srv\\music\\')");
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (803, 'broken', 17, NULL, 1, 'Q:')");

  TOVDBPtr<IOVDBVolume> cd;
  ASSERT_EQ(CDBVolume::Construct(*lib.access, &cd, 801), 0) << LastError();
  DWORD location = 0, serial = 0;
  EXPECT_EQ(cd->GetLocation(location), 0);
  EXPECT_EQ(location, 3u);
  EXPECT_EQ(cd->GetVolumeSerial(serial), 0);
  EXPECT_EQ(serial, serialK);
  CString text;
  EXPECT_EQ(cd->GetVolumeName(text), 0);
  EXPECT_STREQ(text, L"Disc");
  EXPECT_EQ(cd->GetFileSystemName(text), 0);
  EXPECT_STREQ(text, L"CDFS");
  int id = 0;
  EXPECT_EQ(cd->GetVolumeID(id), 0);
  EXPECT_EQ(id, 801);
  // The UNC path exists only for network volumes; this row has location 3, a CD.
  EXPECT_EQ(cd->GetUNCPath(text), OVDB_E_NOT_ON_NETWORK);
  OvPath root;
  EXPECT_EQ(cd->GetDrive(root), 0);
  EXPECT_STREQ(root.ToString(), L"K:\\");

  TOVDBPtr<IOVDBVolume> bySerial;
  // For a CD the location and the serial are enough, and no root is given.
  ASSERT_EQ(CDBVolume::ConstructVolume(*lib.access, &bySerial, 3, serialK, nullptr), 0);
  bySerial->GetVolumeID(id);
  EXPECT_EQ(id, 801);
  // The share root is looked up with its trailing separator.
  TOVDBPtr<IOVDBVolume> share;
  ASSERT_EQ(CDBVolume::ConstructVolume(*lib.access, &share, 4, 0, L"\\\\srv\\music"), 0);
  share->GetVolumeID(id);
  EXPECT_EQ(id, 802);
  EXPECT_EQ(share->GetUNCPath(text), 0);
  EXPECT_STREQ(text, L"\\\\srv\\music\\");
  CString letter;
  // The row stores no letter. M: comes from the current mapping of the share root.
  EXPECT_EQ(share->GetDrive(letter), 0);
  EXPECT_STREQ(letter, L"M:\\");

  TOVDBPtr<IOVDBVolume> none;
  // Locations run from 1 to 4, so the values just outside on either side are refused before any
  // row matters.
  for (DWORD bad : {0u, 5u}) EXPECT_EQ(CDBVolume::ConstructVolume(*lib.access, &none, bad, 1, L"x"), OVDB_E_INVALIDARG);
  // An identifier without a row gives this code, and the pointer stays empty.
  EXPECT_EQ(CDBVolume::Construct(*lib.access, &none, 123456), OVDB_E_OUTOFMEMORY);
  EXPECT_FALSE(none);
  // Row 803 has no file system name, and such a row yields no object. The log names the reason.
  EXPECT_EQ(CDBVolume::Construct(*lib.access, &none, 803), OVDB_E_INVALIDARG);
  EXPECT_FALSE(none);
  EXPECT_NE(LastError().find("no FS name!"), std::string::npos) << LastError();

  // A volume whose disc is not in any drive has no root now.
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (804, 'gone', 4242, 'CDFS', 3, 'E:')");
  TOVDBPtr<IOVDBVolume> gone;
  // The object needs only its row; whether the disc is present matters first in GetDrive.
  ASSERT_EQ(CDBVolume::Construct(*lib.access, &gone, 804), 0);
  root = L"unchanged";
  // The row names E:, and E: holds a disc, but not one with serial 4242. The stored letter alone
  // is not taken as the answer, and the output keeps its old value.
  EXPECT_EQ(gone->GetDrive(root), OVDB_E_VOLUME_ABSENT);
  EXPECT_STREQ(root.ToString(), L"unchanged");
  // The library is shared by the tests of this process, so the rows must go or later lookups could
  // find them.
  Exec("DELETE FROM T_Volume WHERE C_VolumeID IN (801, 802, 803, 804)");
}

TEST(DbVolumeRow, RemovingAVolumeTakesItsFoldersAndFiles) {
  Library& lib = Library::Get();
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (811, 'Stick', 99, 'vfat', 2, 'G:')");
  Exec("INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
       "VALUES (812, 'Other', 98, 'vfat', 2, 'H:')");
  // Folders 811 and 813 have the same text on different volumes. A removal that went by the text
  // instead of the volume would take the other volume's folder too.
  Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (811, '\\a\\', 811)");
  Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (812, '\\a\\b\\', 811)");
  Exec("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (813, '\\a\\', 812)");
  Exec("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (811, 'stick.mp3')");
  // Each file lies in the folder with its own number, and all three share one file name row. Files
  // 811 and 812 are thus on the volume to be removed, and 813 is on the other.
  for (int file : {811, 812, 813})
    Exec("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime) VALUES (" +
         std::to_string(file) + ", 811, " + std::to_string(file) + ", 1)");
  ASSERT_EQ(RemoveVolume(*lib.access, 811), 0) << LastError();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Volume WHERE C_VolumeID=811"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_RefVolumeID=811"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID IN (811, 812)"), 0);
  // The other volume keeps what it has.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=813"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_DirectoryID=813"), 1);
  // Removing it again finds nothing to remove.
  EXPECT_EQ(RemoveVolume(*lib.access, 811), 0);
}

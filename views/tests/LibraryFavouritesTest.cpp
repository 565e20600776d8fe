// The favourite column's click written into a library in a private
// Firebird server, and read back with isql-fb.
#include "views/lists/LibraryFavourites.h"

#include <gtest/gtest.h>

#include <string>

#include "media/FileInfo.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FavouriteSongColumnCtrl.h"
#include "views/lists/FilesListboxServices.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using dbvcore_test::Narrow;

// The library store on the test's own connection.
class LibraryServices : public IFilesListboxServices {
 public:
  explicit LibraryServices(ovdba::CDBAccess* connection) : m_connection(connection) {
    m_before = SetFilesListboxServices(this);
  }
  ~LibraryServices() override { SetFilesListboxServices(m_before); }
  bool StoreFavourite(CFileInfo& record, bool favourite) override {
    return views_lists::StoreFavouriteInLibrary(m_connection, record, favourite);
  }

 private:
  ovdba::CDBAccess* m_connection;
  IFilesListboxServices* m_before;
};

class LibraryFavouritesTest : public dbvcore_test::LibraryFixture {
 protected:
  int FileId(const dbvcore_test::Record& record) {
    return static_cast<int>(sonvera::dbtest::QueryCount(
        db, "SELECT C_FileID FROM T_Files WHERE C_Title = '" + Narrow(record.title) + "'"));
  }
  // The favourites as the favourite-songs condition counts them.
  std::string FavouritesByIsql() {
    const std::vector<std::string> rows = Isql(
        "SELECT CAST(LIST(C_FaveRefFileID, ',') AS VARCHAR(200)) FROM (SELECT C_FaveRefFileID FROM T_FavouriteSongs "
        "WHERE bin_and(C_FaveFlags, 8) = 0 ORDER BY C_FaveRefFileID)");
    return rows.empty() || rows.front() == "<null>" ? std::string() : rows.front();
  }
  // A file-view row of the library file with its record loaded.
  CFVFileItem* Row(int fileId, bool favourite) {
    auto* record = new CFileInfo;
    record->AddRef();
    record->SetPathText(L"D:\\Music\\Lied.mp3");
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetFileID(fileId);
    record->SetFavourite(favourite);
    auto* item = new CFVFileItem();
    item->SetFileId(fileId);
    item->SetFileInfo(record);
    record->Release();
    return item;
  }
};

TEST_F(LibraryFavouritesTest, ClicksSetAndClearTheFilesFavouriteRow) {
  const std::vector<dbvcore_test::Record> records = dbvcore_test::MakeRecords(0, 3);
  WriteRecords(writer, records);
  const int first = FileId(records[0]), second = FileId(records[1]);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  LibraryServices services(writer);
  auto* ctrl = new CFavouriteSongColumnCtrl();
  ctrl->AddRef();
  CFVFileItem* a = Row(first, false);
  CFVFileItem* b = Row(second, false);
  const RECT cell{0, 0, 20, 20};

  ctrl->OnCellClick(POINT{1, 1}, a, cell, nullptr);
  EXPECT_EQ(FavouritesByIsql(), std::to_string(first));
  EXPECT_TRUE(CFavouriteSongColumnCtrl::IsFavourite(*a));
  ctrl->OnCellClick(POINT{1, 1}, b, cell, nullptr);
  EXPECT_EQ(FavouritesByIsql(), std::to_string(first) + "," + std::to_string(second));
  // The second click takes the mark away again, and only that file's.
  ctrl->OnCellClick(POINT{1, 1}, a, cell, nullptr);
  EXPECT_EQ(FavouritesByIsql(), std::to_string(second));
  EXPECT_FALSE(CFavouriteSongColumnCtrl::IsFavourite(*a));
  // Setting an existing mark again leaves one row, not two.
  CFileInfo* record = b->CMVJorvoItem::GetFileInfo();
  ASSERT_TRUE(views_lists::StoreFavouriteInLibrary(writer, *record, true));
  EXPECT_EQ(sonvera::dbtest::QueryCount(
                db, "SELECT COUNT(*) FROM T_FavouriteSongs WHERE C_FaveRefFileID = " + std::to_string(second)),
            1);

  // A record without library id is not stored, and says so.
  CFileInfo loose;
  loose.SetPathText(L"C:\\Lose.mp3");
  EXPECT_FALSE(views_lists::StoreFavouriteInLibrary(writer, loose, true));
  EXPECT_FALSE(loose.IsFavourite());

  a->Release();
  b->Release();
  ctrl->Release();
}

}  // namespace

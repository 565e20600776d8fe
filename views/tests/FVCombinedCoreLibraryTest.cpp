// The combined core's shared library core over a library in a private
// Firebird server: handed from one page's list to the other's, it shows
// the library as isql-fb reads it in the list that has it, and follows a
// change made through another connection there.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "views/core/DBVCoreKavrel.h"
#include "views/core/FVCombinedCore.h"
#include "views/tests/DBVCoreTestSupport.h"

namespace {

using namespace dbvcore_test;
using views_test::PumpUntil;

struct PageList : IFVManagedList {
  explicit PageList(int id) : id(id) {}
  IFTFVContentView* GetContentView() override { return &view; }
  int GetListId() const override { return id; }
  void ShowList(bool show) override { shown = show; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return nullptr; }
  ListView view;
  int id;
  bool shown = true;
};

struct PagePlaylist : IFVPlaylist {
  void OnContentChanged() override {}
  void SetCurrentItem(CFTFVItem*) override {}
  void AttachList(IFTFVContentView* view, int listId) override { attached.emplace_back(view, listId); }
  ISetupPlaylist* GetPlaylist() override { return nullptr; }
  std::vector<std::pair<IFTFVContentView*, int>> attached;
};

struct QuietHost : IFVCombinedCoreHost {
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void PostToMainWindow(UINT, WPARAM, LPARAM) override {}
  std::vector<UINT> messages;
};

class FVCombinedCoreLibraryTest : public LibraryFixture {
 protected:
  void TearDown() override {
    combined.reset();
    LibraryFixture::TearDown();
  }
  // The list's rows by file id: "id|title|artist", as isql-fb gives them.
  static std::vector<std::string> Rows(const ListView& view) {
    std::map<int, std::string> byId;
    for (CFTFVItem* row : view.rows) {
      if (view.hidden.count(row) != 0) continue;
      auto* item = static_cast<CFVFileItem*>(row);
      int id = 0;
      item->GetId(id);
      const TFTFVString* artist = item->GetArtist();
      byId[id] = std::to_string(id) + "|" + Narrow(item->GetName()) + "|" +
                 (artist != nullptr ? Narrow(artist->GetText()) : std::string());
    }
    std::vector<std::string> rows;
    for (auto& entry : byId) rows.push_back(entry.second);
    return rows;
  }
  bool Idle() { return PumpUntil([&] { return combined->GetLibraryCore()->IsIdle(); }, 60000); }

  QuietHost host;
  std::unique_ptr<CFVCombinedCore> combined;
};

TEST_F(FVCombinedCoreLibraryTest, TheSharedLibraryCoreMovesBetweenThePagesLists) {
  WriteRecords(writer, MakeRecords(0, 150));
  MarkAudioTypes();
  // The program has no 3D view: the core stays in the lists.
  combined = std::make_unique<CFVCombinedCore>(&host, nullptr, new CDBVCoreKavrelSort(reader, relay.Get()));
  CDBVCoreKavrelSort* library = combined->GetLibraryCore();
  PageList libraryPage(2972), playlistPage(2951);
  PagePlaylist libraryPlaylist, otherPlaylist;

  EXPECT_FALSE(combined->ShowInList(library, &libraryPage, &libraryPlaylist));
  ASSERT_TRUE(Idle());
  const std::vector<std::string> expected = ShownByIsql();
  ASSERT_GT(expected.size(), 80u);
  EXPECT_EQ(Rows(libraryPage.view), expected);
  ASSERT_FALSE(libraryPlaylist.attached.empty());
  EXPECT_EQ(libraryPlaylist.attached.back().second, 2972);

  EXPECT_FALSE(combined->ShowInPanorama(library, nullptr, &libraryPage, &libraryPlaylist));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Rows(libraryPage.view), expected);
  EXPECT_TRUE(libraryPage.shown);
  EXPECT_TRUE(host.messages.empty());

  // The other page takes the core: its list shows the library, the first
  // list is emptied.
  combined->ShowInList(library, &playlistPage, &otherPlaylist);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Rows(playlistPage.view), expected);
  EXPECT_TRUE(libraryPage.view.rows.empty());
  EXPECT_EQ(libraryPage.view.core, nullptr);
  ASSERT_FALSE(otherPlaylist.attached.empty());
  EXPECT_EQ(otherPlaylist.attached.back(), (std::pair<IFTFVContentView*, int>{&playlistPage.view, 2951}));

  // A title changed through another connection reaches the list that has the core.
  const std::string before = Rows(playlistPage.view).front();
  const std::string id = before.substr(0, before.find('|'));
  IBPP::Database other = sonvera::dbtest::OtherAttachment(db);
  sonvera::dbtest::Execute(other, "UPDATE T_Files SET C_Title = 'Renamed by another client' WHERE C_FileID = " + id);
  const std::vector<std::string> changed = ShownByIsql();
  ASSERT_NE(changed, expected);
  EXPECT_TRUE(DispatchUntil(
      [&] { return library->GetThrottleTimer() == 0 && library->IsIdle() && Rows(playlistPage.view) == changed; },
      60000))
      << Rows(playlistPage.view).front();
  EXPECT_TRUE(libraryPage.view.rows.empty());
  library->DetachContentView();
  ASSERT_TRUE(Idle());
}

}  // namespace

// The player list's drag container in a headless list: it holds the dragged
// player items for the drag's life, keeps an item that leaves the list
// alive until it goes, and lets every reference go at its end; the list's
// own reference survives handlers that give the container up mid-drag.
#include "appgui/JorvoDropContainer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

const std::string& Folder() {
  static const std::string folder = appguitest::MakeFolder("dropcontainer");
  return folder;
}

// The items that are gone, by name.
std::set<int>& Gone() {
  static std::set<int> gone;
  return gone;
}

class TrackedItem : public CMVFileItem {
 public:
  TrackedItem(int name, CFileInfo* record) : CMVFileItem(record), m_name(name) {}
  ~TrackedItem() override { Gone().insert(m_name); }
  // The references held now.
  LONG Count() {
    AddRef();
    return Release();
  }

 private:
  int m_name;
};

// A list whose cursor query and drop can run a handler in the middle, as
// the drag loop and the drop's listeners do.
class HookedList : public CJorvoBaseListbox {
 public:
  std::function<void(COV_OVTLCDropContainer*)> duringDrag;
  UINT GetDragCursor(COV_OVTLCDropContainer* container) override {
    if (duringDrag) duringDrag(container);
    return 0;
  }
};

class DropListener : public COV_OVTLCBaseListboxListener {
 public:
  std::function<void(COV_OVTLCDropContainer*)> onDrop;
  bool OnDrop(COV_Sender&, COV_OVTLCDropContainer* container) override {
    if (onDrop) onDrop(container);
    return false;
  }
};

class JorvoDropContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static appguitest::ProgramIniFactory factory(Folder());
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    Gone().clear();
    COV_OVTLCBaseListbox::DragSuppressedFlag() = false;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    list = new HookedList();
    list->AddRef();
    ASSERT_EQ(list->Create(&parent, 2951, 0, 0, 300, 200), 0);
    for (int name = 0; name < 3; ++name) {
      auto* record = new CFileInfo();
      record->SetFileType(CFileInfo::eTypeMp3);
      record->SetPathText((L"C:\\M\\" + std::to_wstring(name) + L".mp3").c_str());
      items[name] = new TrackedItem(name, record);
      ASSERT_TRUE(list->AddItem(items[name]));
    }
  }
  void TearDown() override {
    if (list != nullptr) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  // A drag as the control reports it: past the pressed item, with items.
  static TLCDRAGINFO DragRecord() {
    TLCDRAGINFO drag{};
    drag.hdr.size = sizeof(TLCNMITEM);
    drag.hdr.count = 1;
    drag.hdr.x = 5000;
    drag.hdr.y = 4000;
    return drag;
  }
  // Selects items 0 and 2 and starts a drag over the list.
  COV_OVTLCDropContainer* StartDrag() {
    list->SelectItem(items[0], true, false);
    list->SelectItem(items[2], true, true);
    TLCDRAGINFO drag = DragRecord();
    list->OnDragOverNotify(&drag);
    return list->GetDropContainer();
  }

  CWnd parent;
  HookedList* list = nullptr;
  TrackedItem* items[3] = {};
};

TEST_F(JorvoDropContainerTest, TheContainerHoldsTheSelectedItemsWithTheListAndTheDragPoint) {
  auto* container = dynamic_cast<CJorvoDropContainer*>(StartDrag());
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->GetCount(), 2);
  EXPECT_EQ(container->m_items[0], items[0]);
  EXPECT_EQ(container->m_items[1], items[2]);
  EXPECT_EQ(container->m_sourceId, 2951);
  EXPECT_EQ(container->m_point.x, 5000);
  EXPECT_EQ(container->m_point.y, 4000);
  EXPECT_EQ(container->m_index, -1);
  // One reference for the list, one for the drag; none on the unselected.
  EXPECT_EQ(items[0]->Count(), 2);
  EXPECT_EQ(items[1]->Count(), 1);
  EXPECT_EQ(items[2]->Count(), 2);

  // The drop's end lets the container and its references go.
  TLCDRAGINFO drop = DragRecord();
  list->OnDropNotify(&drop);
  EXPECT_EQ(list->GetDropContainer(), nullptr);
  EXPECT_EQ(items[0]->Count(), 1);
  EXPECT_EQ(items[2]->Count(), 1);
  EXPECT_TRUE(Gone().empty());
}

TEST_F(JorvoDropContainerTest, AnItemDeletedFromTheListDuringTheDragLivesUntilTheContainerGoes) {
  COV_OVTLCDropContainer* container = StartDrag();
  ASSERT_NE(container, nullptr);
  ASSERT_TRUE(list->DeleteItem(items[0], false));
  ASSERT_TRUE(list->DeleteItemAndObject(items[2]));
  EXPECT_EQ(list->GetChildItem(nullptr), items[1]);  // the list shows only the other one
  EXPECT_TRUE(Gone().empty());
  // Still the drag's, in order, and usable.
  EXPECT_EQ(container->GetFirstItem(), items[0]);
  EXPECT_EQ(container->GetNextItem(items[0]), items[2]);
  EXPECT_EQ(items[0]->Count(), 1);
  EXPECT_STREQ(static_cast<const wchar_t*>(items[2]->GetFileInfo()->GetPath()), L"C:\\M\\2.mp3");

  list->ReleaseDropContainer();
  EXPECT_EQ(list->GetDropContainer(), nullptr);
  EXPECT_EQ(Gone(), (std::set<int>{0, 2}));
  EXPECT_EQ(items[1]->Count(), 1);
}

TEST_F(JorvoDropContainerTest, TakingAnItemOutLetsItsReferenceGoAndOthersChangeNothing) {
  COV_OVTLCDropContainer* container = StartDrag();
  ASSERT_NE(container, nullptr);
  container->RemoveItem(items[1]);  // never dragged
  container->RemoveItem(nullptr);
  EXPECT_EQ(items[1]->Count(), 1);
  EXPECT_EQ(container->GetCount(), 2);

  container->RemoveItem(items[2]);
  EXPECT_EQ(container->GetCount(), 1);
  EXPECT_EQ(items[2]->Count(), 1);
  container->RemoveItem(items[2]);  // a second time: nothing more
  EXPECT_EQ(items[2]->Count(), 1);

  // Taken out and then deleted from the list: gone at once.
  ASSERT_TRUE(list->DeleteItem(items[2], false));
  EXPECT_EQ(Gone(), (std::set<int>{2}));
  list->ReleaseDropContainer();
  EXPECT_EQ(items[0]->Count(), 1);
}

TEST_F(JorvoDropContainerTest, AnItemOfAnotherKindLeavesTheContainerWithTheList) {
  // A plain view item is dragged without a reference, so it must not stay
  // behind in the container when the list deletes it.
  auto* plain = new COV_OVTLCViewItem();
  ASSERT_TRUE(list->AddItem(plain));
  list->SelectItem(plain, true, false);
  list->SelectItem(items[1], true, true);
  TLCDRAGINFO drag = DragRecord();
  list->OnDragOverNotify(&drag);
  COV_OVTLCDropContainer* container = list->GetDropContainer();
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(container->GetCount(), 2);
  ASSERT_TRUE(list->DeleteItem(plain, false));
  ASSERT_EQ(container->GetCount(), 1);
  EXPECT_EQ(container->m_items[0], items[1]);
  list->ReleaseDropContainer();
  EXPECT_EQ(items[1]->Count(), 1);
}

// The cursor query runs the whole drag loop, and the drop's listeners run
// inside the drop: either may make the list give its container up (the
// list loses the focus, its items are cleared). The container in hand stays
// valid until they return and goes exactly once after.
TEST_F(JorvoDropContainerTest, AListThatGivesItsContainerUpMidDragReleasesItOnceAfterwards) {
  struct Case {
    const char* name;
    bool inDrop;
    bool clearItems;
  } cases[] = {
      {"focus lost in the drag loop", false, false},
      {"items cleared in the drag loop", false, true},
      {"items cleared by a drop listener", true, true},
  };
  DropListener listener;
  list->AddListener(&listener, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gone().clear();
    if (list->GetChildItem(nullptr) == nullptr) {
      for (int name = 0; name < 3; ++name) {
        auto* record = new CFileInfo();
        record->SetPathText(L"C:\\M\\again.mp3");
        items[name] = new TrackedItem(name, record);
        ASSERT_TRUE(list->AddItem(items[name]));
      }
    }
    int handled = 0;
    auto giveUp = [&](COV_OVTLCDropContainer* container) {
      ++handled;
      EXPECT_EQ(container->GetCount(), 2);
      if (c.clearItems)
        list->DeleteAllItems();
      else
        list->ReleaseDropContainer();
      EXPECT_EQ(list->GetDropContainer(), nullptr);
      // Still whole while the handler runs.
      EXPECT_EQ(container->GetFirstItem(), items[0]);
      EXPECT_EQ(Gone().count(0) + Gone().count(2), 0u);
    };
    list->duringDrag = c.inDrop ? nullptr : std::function<void(COV_OVTLCDropContainer*)>(giveUp);
    listener.onDrop = c.inDrop ? std::function<void(COV_OVTLCDropContainer*)>(giveUp) : nullptr;
    COV_OVTLCDropContainer* kept = StartDrag();
    EXPECT_EQ(kept != nullptr, c.inDrop);  // given up in the drag loop already
    if (c.inDrop) {
      TLCDRAGINFO drop = DragRecord();
      list->OnDropNotify(&drop);
    }
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(list->GetDropContainer(), nullptr);
    if (c.clearItems) {
      EXPECT_EQ(Gone(), (std::set<int>{0, 1, 2}));
    } else {
      EXPECT_TRUE(Gone().empty());
      EXPECT_EQ(items[0]->Count(), 1);
      EXPECT_EQ(items[2]->Count(), 1);
    }
  }
  list->RemoveListenerMasked(&listener);
  list->duringDrag = nullptr;
}

}  // namespace

// The files list box in headless windows: command states and the context
// menu for a selection, command dispatch, deleting, collecting the
// selection, hiding, locking and releasing, the clipboard's contents and
// the list's own settings key (read back with python3's configparser).
#include "views/lists/FilesListbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt/Strings.h"
#include "platform/testing/Tool.h"
#include "skin/controls/Menu.h"
#include "views/AlbumLookup.h"
#include "views/tests/FilesListTestSupport.h"
#include "views/tests/FilesListboxClipboardProbe.h"

namespace {

using fileslist_test::FakeServices;
using fileslist_test::Record;
using fileslist_test::Song;
using Store = FakeServices::Store;
using Change = FakeServices::Change;

// A list whose drop test answers as told and records the drops.
class TestList : public CFilesListbox {
 public:
  CProgressMessageDlg* ShowProgressPanel(UINT templateId, UINT textId) override {
    // Both ids have to match, and each call sets the flag anew. The base still makes the panel, so
    // HasProgressPanel sees a real one.
    panelSeen = templateId == 3101 && textId == 17047;
    return CFilesListbox::ShowProgressPanel(templateId, textId);
  }
  HRESULT GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem* item, DWORD, int, DROPEFFECT* effect) override {
    // Noted before the answer, so a refused drop test is on record too.
    dropTests.push_back(item);
    // effect may be null; the return value then carries the answer alone, S_OK for data the test
    // has chosen to accept.
    if (effect != nullptr) *effect = acceptDrops ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return data != nullptr && acceptDrops ? S_OK : E_FAIL;
  }
  int OnDropData(IDataObject* data, POINT, COV_OVTLCViewItem* item) override {
    drops.push_back(item);
    return data != nullptr && acceptDrops ? 1 : 0;
  }
  bool HasProgressPanel() const { return m_pProgressPanel != nullptr; }
  // The file-command menu is recorded, not tracked.
  void ShowContextMenu(int x, int y, CWnd* parent, int flags) override {
    menus.push_back({x, y});
    menuParent = parent;
    menuFlags = flags;
  }
  std::vector<std::pair<int, int>> menus;
  CWnd* menuParent = nullptr;
  int menuFlags = -1;
  bool acceptDrops = false;
  bool panelSeen = false;
  std::vector<COV_OVTLCViewItem*> dropTests, drops;
};

class FilesListboxTest : public fileslist_test::ListFixture<TestList> {
 protected:
  ContentViewCommandStates States() {
    ContentViewCommandStates states;
    list->GetCommandStates(states, eCommandGrayed);
    return states;
  }
  std::vector<std::wstring> Collected(int flags, bool* result = nullptr) {
    CFileInfoArray files;
    // The paths come back in the order CollectFiles gathered them, and its return value just if
    // the caller passes a pointer for it.
    const bool ok = list->CollectFiles(files, flags);
    if (result != nullptr) *result = ok;
    std::vector<std::wstring> out;
    for (int i = 0; i < files.GetCount(); ++i) out.push_back(fileslist_test::PathOf(*files.GetAt(i)));
    return out;
  }
  bool Contains(COV_OVTLCViewItem* item) {
    // Walks the rows and compares addresses without reading the item, so a pointer to a deleted
    // row may be passed.
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      if (i == item) return true;
    return false;
  }
  static bool PutTextOnClipboard() {
    if (!::OpenClipboard(nullptr)) return false;
    ::EmptyClipboard();
    const wchar_t text[] = L"fremd";
    // SetClipboardData wants movable memory and, for CF_UNICODETEXT, a closing null; sizeof counts
    // it, six characters for a word of five. After success the memory belongs to the clipboard, so
    // it is not freed here.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(::GlobalLock(h), text, sizeof(text));
    ::GlobalUnlock(h);
    ::SetClipboardData(CF_UNICODETEXT, h);
    ::CloseClipboard();
    return true;
  }
};

// ---- command states and menu ----------------------------------------------------------------

TEST_F(FilesListboxTest, PasteStaysEnabledOnlyWhereTheFirstSelectedItemTakesTheClipboard) {
  AddSongs(3);
  // Two rows are selected so that the check on dropTests can tell the first, items[1], from the
  // other.
  Select({1, 2});
  ASSERT_TRUE(PutTextOnClipboard());
  // The clipboard stays the same for both checks; the row's answer to the drop test alone changes
  // the state.
  list->acceptDrops = false;
  EXPECT_EQ(States()[2], eCommandGrayed);
  ASSERT_FALSE(list->dropTests.empty());
  EXPECT_EQ(list->dropTests.back(), items[1]);  // the first selected item is asked
  list->acceptDrops = true;
  EXPECT_EQ(States()[2], eCommandEnabled);
}

TEST_F(FilesListboxTest, SimilaritySortIsRemovedWithoutTheSimilarityColumn) {
  AddSongs(2);
  Select({0});
  // Index 62 is the similarity sort: removed, not just grayed, until the list has the column.
  EXPECT_EQ(States()[62], eCommandRemoved);
  auto* similarity = new ILBColumnController();
  ASSERT_TRUE(list->SetColumnController(CFilesListbox::kSimilarityColumn, similarity, true));
  EXPECT_EQ(States()[62], eCommandEnabled);
}

TEST_F(FilesListboxTest, SharingIsOfferedOnlyForTheUsersOwnLockedRecords) {
  AddSongs(3);
  // The fake's user is anna, so the first record is her own; one record of another owner grays the
  // command for the whole selection.
  RecordOf(0)->SetLibraryText(L"anna");
  RecordOf(1)->SetLibraryText(L"bernd");
  Select({0});
  EXPECT_EQ(States()[eStateShareWithAll], eCommandEnabled);
  Select({0, 1});
  EXPECT_EQ(States()[eStateShareWithAll], eCommandGrayed);
  // The owner's name is compared without case.
  services.user = L"BERND";
  Select({1});
  EXPECT_EQ(States()[eStateShareWithAll], eCommandEnabled);
}

TEST_F(FilesListboxTest, ShowInExplorerStaysOnlyInTheExplorerList) {
  AddSongs(1);
  Select({0});
  for (int id : {2950, 2972}) {
    SCOPED_TRACE(id);
    // The id is read in SetUp, so the fixture is taken down and set up again for each one. items
    // is cleared because its pointers belong to the list just released.
    TearDown();
    items.clear();
    listId = id;
    SetUp();
    AddSongs(1);
    Select({0});
    COV_Menu menu;
    std::vector<COV_Menu> holders(CContentView::kSubMenuHolderCount);
    list->BuildContextMenu(&menu, holders.data(), 0, 0, 0);
    // Without this check an empty menu would pass for id 2972.
    ASSERT_TRUE(content_view_menu::HasItem(&menu, ID_EDIT_COPY));  // the menu was built
    EXPECT_EQ(content_view_menu::HasItem(&menu, ID_FILES_SHOW_IN_EXPLORER), id == 2950);
  }
}

TEST_F(FilesListboxTest, TheContextMenuMakesTheListTheActivePlaylist) {
  AddSongs(1);
  EXPECT_TRUE(list->OnContextMenu(POINT{5, 5}));
  // 2972 is the id ListFixture gives the list.
  EXPECT_EQ(services.activated, (std::vector<int>{2972}));
  // Away from the column header the file-command menu opens at the point,
  // over the list's parent, with every command enabled to begin with.
  EXPECT_EQ(list->menus, (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_EQ(list->menuParent, list->GetParent());
  EXPECT_EQ(list->menuFlags, 0);
}

// The header's column chooser: the offered kinds but the name, and the
// favourite mark, by their header texts in order; the command is the kind.
TEST_F(FilesListboxTest, TheColumnChooserOffersTheColumnsByTheirTitles) {
  // The menu belongs to the caller, so the pointer deletes it at the end of the test.
  std::unique_ptr<CMenu> menu(list->GetColumnMenu());
  ASSERT_NE(menu, nullptr);
  std::vector<std::wstring> texts;
  std::vector<UINT> kinds;
  for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
    wchar_t text[129] = {};
    // The buffer is zeroed and one character longer than asked for, so the text ends with a null
    // in any case.
    menu->GetMenuString(static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    texts.push_back(text);
    kinds.push_back(menu->GetMenuItemID(i));
  }
  ASSERT_GE(texts.size(), 20u);
  EXPECT_EQ(texts.front(), L"Album");
  EXPECT_EQ(kinds.front(), 3u);
  // Neighbours are compared without case, and equal texts are allowed.
  for (size_t i = 1; i < texts.size(); ++i) EXPECT_LE(_wcsicmp(texts[i - 1].c_str(), texts[i].c_str()), 0) << i;
  auto at = [&](const wchar_t* text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  EXPECT_EQ(kinds[static_cast<size_t>(at(L"Pfad"))], 8u);
  EXPECT_EQ(kinds[static_cast<size_t>(at(L"Lieblingstitel"))], 47u);
  // find gives the end for a missing text, so a position equal to the size means that Name is not
  // offered.
  EXPECT_EQ(at(L"Name"), static_cast<long>(texts.size())) << "the name column is always there";
}

// ---- commands -------------------------------------------------------------------------------

TEST_F(FilesListboxTest, UnhandledCommandsGoToTheParentWindowAndSelectAllSelectsEverything) {
  AddSongs(4);
  // An id the list does not know is sent on as WM_COMMAND and still answered with 1, so the return
  // value does not tell who handled it.
  EXPECT_EQ(list->OnCommand(41234), 1);
  EXPECT_EQ(parent.commands, (std::vector<UINT>{41234}));
  EXPECT_TRUE(services.mainWindowCommands.empty());
  EXPECT_EQ(list->OnCommand(ID_EDIT_SELECT_ALL), 1);
  EXPECT_EQ(list->COV_OVTLCBaseListbox::GetSelectedCount(), 4);
  EXPECT_EQ(parent.commands.size(), 1u);  // handled here, not passed on
}

// "Doppelte Titel suchen..." searches the whole library: the main window's
// command, not one of the list's parent.
TEST_F(FilesListboxTest, TheDuplicateSearchGoesToTheMainWindow) {
  AddSongs(2);
  EXPECT_EQ(list->OnCommand(ID_FILES_FIND_DUPLICATES), 1);
  // The command goes out once as 32802, and the parent, which gets unhandled commands, sees
  // nothing of it.
  EXPECT_EQ(services.mainWindowCommands, (std::vector<UINT>{32802}));
  EXPECT_TRUE(parent.commands.empty());
}

TEST_F(FilesListboxTest, DeleteIsPermanentExactlyWhenShiftIsHeld) {
  AddSongs(2);
  for (bool shift : {false, true}) {
    SCOPED_TRACE(shift);
    // Each round starts with an empty record and its own selection, so the one hand-over belongs
    // to this state of Shift.
    host.handOvers.clear();
    host.shift = shift;
    Select({1});
    list->DeleteSelectedItems();
    ASSERT_EQ(host.handOvers.size(), 1u);
    EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eDelete);
    EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{Song(1)}));
    // move carries the choice: false without Shift, true for a permanent deletion.
    EXPECT_EQ(host.handOvers[0].move, shift);
  }
  // The list keeps its items: the files' deletion removes them later.
  EXPECT_EQ(list->GetChildItem(nullptr), items[0]);
}

TEST_F(FilesListboxTest, KeyboardEditActionsRunTheListsCommands) {
  AddSongs(2);
  Select({0});
  // The destroy action asks for the permanent deletion by itself; the test does not set Shift.
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eDestroy));
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_TRUE(host.handOvers[0].move);
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eCopy));
  EXPECT_EQ(fileslist_test::ReadClipboard().paths, (std::vector<std::wstring>{Song(0)}));
  // Select all still reaches the base.
  EXPECT_TRUE(list->OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eSelectAll));
  EXPECT_EQ(list->COV_OVTLCBaseListbox::GetSelectedCount(), 2);
}

TEST_F(FilesListboxTest, CurrentFileIsTheFocusItemElseTheFirstSelected) {
  AddSongs(3);
  CFileInfo out;
  // With neither a focus item nor a selection there is no file to give, and the answer is false.
  EXPECT_FALSE(list->GetCurrentFileInfo(out, true, false));
  Select({2});
  ASSERT_TRUE(list->GetCurrentFileInfo(out, true, false));
  EXPECT_EQ(fileslist_test::PathOf(out), Song(2));
  // Once a focus item is set, it goes before the selection made above.
  list->SetCurrentItem(items[1]);
  ASSERT_TRUE(list->GetCurrentFileInfo(out, true, false));
  EXPECT_EQ(fileslist_test::PathOf(out), Song(1));
  host.unreachable.insert(Song(1));
  // The last argument asks whether the file can be reached; the same file is still given when it
  // is false.
  EXPECT_FALSE(list->GetCurrentFileInfo(out, true, true));
  EXPECT_TRUE(list->GetCurrentFileInfo(out, true, false));
}

// ---- collecting -----------------------------------------------------------------------------

TEST_F(FilesListboxTest, CollectingTakesTheSelectionOrEveryItemAndSkipsTheParentEntry) {
  CFileInfo* parentEntry = Record(L"C:\\Musik\\", CFileInfo::eTypeFolder);
  parentEntry->SetName(L"[..]");
  Add(parentEntry);
  AddSongs(3);
  // The parent entry takes items[0], so items[2] is song 1; of the two selected rows just that one
  // is collected.
  Select({0, 2});
  using P = std::vector<std::wstring>;
  EXPECT_EQ(Collected(CFilesListbox::eCollectNoCheck), (P{Song(1)}));
  // With eCollectAllItems the selection no longer counts, but the parent entry is still left out.
  EXPECT_EQ(Collected(CFilesListbox::eCollectNoCheck | CFilesListbox::eCollectAllItems), (P{Song(0), Song(1), Song(2)}));
}

TEST_F(FilesListboxTest, ARequiredSelectionOfOnlyTheParentEntryAsksForFiles) {
  CFileInfo* parentEntry = Record(L"C:\\Musik\\", CFileInfo::eTypeFolder);
  parentEntry->SetName(L"[..]");
  Add(parentEntry);
  AddSongs(1);
  // The parent entry alone counts as no selection: false and one message, the same as with nothing
  // selected.
  struct Case {
    const char* name;
    std::vector<int> selection;
    bool result;
    size_t messages;
  } cases[] = {
      {"nothing selected", {}, false, 1},
      {"only the parent entry", {0}, false, 1},
      {"a file", {1}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.messages.clear();
    // Select takes an initializer_list and the case holds a vector, so its steps are written out
    // here.
    list->CJorvoBaseListbox::SelectAll(false);
    for (int i : c.selection) list->CJorvoBaseListbox::SelectItem(items[static_cast<size_t>(i)], true, true);
    bool ok = false;
    Collected(CFilesListbox::eCollectNoCheck | CFilesListbox::eCollectRequireSelection, &ok);
    EXPECT_EQ(ok, c.result);
    ASSERT_EQ(host.messages.size(), c.messages);
    if (c.messages) { EXPECT_EQ(host.messages[0].first, 12007u); }
  }
}

TEST_F(FilesListboxTest, AnUnreachableFileEndsARequiredCollection) {
  AddSongs(3);
  Select({0, 1, 2});
  // One file of three is enough to make the result false for the whole collection.
  host.unreachable.insert(Song(1));
  bool ok = true;
  Collected(CFilesListbox::eCollectNoCheck | CFilesListbox::eCollectRequireSelection, &ok);
  EXPECT_FALSE(ok);
  // Without the requirement nothing is checked.
  EXPECT_EQ(Collected(CFilesListbox::eCollectNoCheck, &ok).size(), 3u);
  EXPECT_TRUE(ok);
}

TEST_F(FilesListboxTest, ACheckedCollectionShowsItsPanelOnlyWhileItRuns) {
  AddSongs(3);
  Select({0, 1, 2});
  list->panelSeen = false;
  bool ok = false;
  // Without eCollectNoCheck the files are checked, and that is when the panel comes up; it has to
  // be gone when CollectFiles returns.
  EXPECT_EQ(Collected(CFilesListbox::eCollectRequireSelection, &ok).size(), 3u);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(list->panelSeen);
  EXPECT_FALSE(list->HasProgressPanel());
  // Unchecked collections of the selection need no panel.
  list->panelSeen = false;
  Collected(CFilesListbox::eCollectNoCheck);
  EXPECT_FALSE(list->panelSeen);
}

// ---- hiding ---------------------------------------------------------------------------------

TEST_F(FilesListboxTest, HidingAsksAboveFortyItemsAndANoChangesNothing) {
  AddSongs(41);
  // Forty is the last count without a question. With 40 the answer is not asked for, so all 40 are
  // stored although it is no; with 41 a no stores nothing and a yes stores 41.
  struct Case {
    int selected;
    bool answer;
    size_t questions, stores;
  } cases[] = {{40, false, 0, 40}, {41, false, 1, 0}, {41, true, 1, 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + (c.answer ? " yes" : " no"));
    host.questions.clear();
    services.stores.clear();
    host.answer = c.answer;
    SelectFirst(c.selected);
    list->OnCommand(ID_FILES_HIDE);
    ASSERT_EQ(host.questions.size(), c.questions);
    if (c.questions) {
      // The first two figures are the number selected and the limit it passes.
      EXPECT_EQ(host.questions[0], (contentview_test::Question{41, 40, 200, 62377}));
    }
    EXPECT_EQ(services.stores.size(), c.stores);
    EXPECT_EQ(RecordOf(0)->IsHidden(), c.stores != 0);
    // Resets the records directly, past the services, so the next case starts with visible files.
    for (int i = 0; i < 41; ++i) RecordOf(i)->SetHidden(false);
  }
}

TEST_F(FilesListboxTest, HidingStoresFilesFoldersAndRegionsEachTheirWay) {
  Add(Record(Song(0)));
  Add(Record(L"C:\\Musik\\Alben\\", CFileInfo::eTypeFolder));
  CFileInfo* region = Record(L"C:\\Musik\\Mitschnitt.mp3");
  // This flag, not the path, makes the record a region and sends it to WriteRegionTags.
  region->SetKindFlags(CFileInfo::eKindRegion);
  Add(region);
  Select({0, 1, 2});
  list->SetSelectedHidden(true);
  // Each row leads to one store call of its own kind, in the order of the list.
  EXPECT_EQ(services.stores, (std::vector<Store>{{L"file", Song(0), true},
                                                 {L"folder", L"C:\\Musik\\Alben\\", true},
                                                 {L"region", L"C:\\Musik\\Mitschnitt.mp3", true}}));
  // Old and new path are the same, since nothing moved; the code is 0 for the file and 4 for the
  // folder. No change is posted for the region.
  EXPECT_EQ(services.changes, (std::vector<Change>{{Song(0), Song(0), 0}, {L"C:\\Musik\\Alben\\", L"C:\\Musik\\Alben\\", 4}}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(RecordOf(i)->IsHidden()) << i;
  // A region carries its hidden state in eKind80 as well, so unhiding has to clear both.
  EXPECT_TRUE(RecordOf(2)->GetKindFlags() & CFileInfo::eKind80);
  services.stores.clear();
  list->OnCommand(ID_FILES_UNHIDE);
  EXPECT_EQ(services.stores.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(RecordOf(i)->IsHidden()) << i;
  EXPECT_FALSE(RecordOf(2)->GetKindFlags() & CFileInfo::eKind80);
}

TEST_F(FilesListboxTest, AHiddenStateTheLibraryDidNotStoreIsNotShown) {
  AddSongs(1);
  Select({0});
  services.storeResult = false;
  list->SetSelectedHidden(true);
  // The store was tried, but its failure leaves the record visible, and no change is posted.
  EXPECT_EQ(services.stores.size(), 1u);
  EXPECT_FALSE(RecordOf(0)->IsHidden());
  EXPECT_TRUE(services.changes.empty());
}

TEST_F(FilesListboxTest, UnhidingTheHiddenFilesFolderEmptiesItAndRemovesTheEntry) {
  AddSongs(1);
  // Added without Add, so items[0] is still the song and the folder is reached by its own pointer.
  auto* folder = new CMVHiddenFilesFolder();
  ASSERT_TRUE(list->AddItem(folder));
  Select({0});
  // Joins the selection made above instead of replacing it.
  list->CJorvoBaseListbox::SelectItem(folder, true, true);
  // Hiding skips the entry.
  list->SetSelectedHidden(true);
  EXPECT_EQ(services.stores.size(), 1u);
  EXPECT_TRUE(Contains(folder));
  RecordOf(0)->SetHidden(false);
  list->SetSelectedHidden(false);
  // The row may be deleted by now; Contains compares just its address.
  EXPECT_FALSE(Contains(folder));
}

// ---- locking --------------------------------------------------------------------------------

TEST_F(FilesListboxTest, LockingAsksFirstAndStoresTheNewState) {
  AddSongs(2);
  Select({0, 1});
  // A no ends the command after the question, before a store is tried.
  host.yesNoAnswer = IDNO;
  list->OnCommand(ID_FILES_LOCK_FOR_OTHERS);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], (std::pair<UINT, UINT>{64456, MB_YESNO | MB_ICONQUESTION | 0x20000000u}));
  EXPECT_TRUE(services.stores.empty());
  host.yesNoAnswer = IDYES;
  list->OnCommand(ID_FILES_LOCK_FOR_OTHERS);
  EXPECT_EQ(services.stores, (std::vector<Store>{{L"lock", Song(0), true}, {L"lock", Song(1), true}}));
  // eLibTextValid in the library flags is what marks a record as locked.
  EXPECT_TRUE(RecordOf(0)->GetLibraryFlags() & CFileInfo::eLibTextValid);
  // A failed store leaves the record as it was.
  services.stores.clear();
  services.storeResult = false;
  // The answer is still yes. The first failed store does not stop the second, so two calls are
  // noted, and the flag stays on.
  list->OnCommand(ID_FILES_SHARE_WITH_ALL);
  EXPECT_EQ(host.messages.back().first, 64457u);
  EXPECT_EQ(services.stores.size(), 2u);
  EXPECT_TRUE(RecordOf(0)->GetLibraryFlags() & CFileInfo::eLibTextValid);
}

TEST_F(FilesListboxTest, ReleasingLeavesOtherUsersFilesLocked) {
  AddSongs(2);
  RecordOf(0)->SetLibraryText(L"anna");
  RecordOf(1)->SetLibraryText(L"bernd");
  Select({0, 1});
  // Called without the command, so the test sets no answer. The user is anna, and the record of
  // bernd is not even offered for storing.
  list->SetSelectedLockedForOthers(false);
  EXPECT_EQ(services.stores, (std::vector<Store>{{L"lock", Song(0), false}}));
  EXPECT_FALSE(RecordOf(0)->GetLibraryFlags() & CFileInfo::eLibTextValid);
  EXPECT_TRUE(RecordOf(1)->GetLibraryFlags() & CFileInfo::eLibTextValid);
}

// ---- disc information -----------------------------------------------------------------------

TEST_F(FilesListboxTest, DiscInformationGoesOutSortedByTrackOnlyFromAnAudioCd) {
  AddSongs(1);
  Select({0});
  // The song lies on C:, which is no audio CD here, so a message comes and nothing is submitted.
  list->OnCommand(ID_FILES_SUBMIT_DISC_INFO);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, 64477u);
  EXPECT_TRUE(services.submitted.empty());

  services.cdDrives.insert(4);  // E:
  // Added out of order and with a track 0: the submission has to come out as 1, 2, 3, without
  // track 0 and without the song on C:.
  for (int track : {3, 1, 0, 2}) {
    CFileInfo* r = Record(L"E:\\Track0" + std::to_wstring(track) + L".cda", CFileInfo::eTypeCDTrack);
    r->SetTrackNumber(static_cast<SHORT>(track));
    Add(r);
  }
  host.messages.clear();
  list->OnCommand(ID_FILES_SUBMIT_DISC_INFO);
  EXPECT_TRUE(host.messages.empty());
  // The drive is passed as its root, with colon and backslash, not as the number that
  // IsAudioCdDrive takes.
  EXPECT_EQ(services.submittedDrive, L"E:\\");
  EXPECT_EQ(services.submitted,
            (std::vector<std::wstring>{L"E:\\Track01.cda", L"E:\\Track02.cda", L"E:\\Track03.cda"}));
}

// ---- clipboard ------------------------------------------------------------------------------

TEST_F(FilesListboxTest, CopyAndCutPutTheSelectionWithItsDropEffectOnTheClipboard) {
  AddSongs(3);
  Select({0, 2});
  struct Case {
    bool cut;
    DWORD effect;
  } cases[] = {{false, DROPEFFECT_COPY}, {true, DROPEFFECT_MOVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut ? "cut" : "copy");
    ASSERT_EQ(list->CopyToClipboard(c.cut), 1);
    const fileslist_test::ClipboardContents contents = fileslist_test::ReadClipboard();
    ASSERT_TRUE(contents.offered);
    EXPECT_TRUE(contents.fromThisProcess);
    EXPECT_TRUE(contents.hasSource);
    // The same files are offered in two ways, as paths and as records carried by the source's
    // elements, so both are compared.
    EXPECT_EQ(contents.paths, (std::vector<std::wstring>{Song(0), Song(2)}));
    EXPECT_EQ(contents.recordPaths, (std::vector<std::wstring>{Song(0), Song(2)}));
    // Paths alone cannot tell a cut from a copy; the receiver learns it from this effect.
    EXPECT_EQ(contents.effect, c.effect);
  }
  // Nothing selected: nothing to put there.
  list->CJorvoBaseListbox::SelectAll(false);
  EXPECT_EQ(list->CopyToClipboard(false), 0);
}

TEST_F(FilesListboxTest, PasteDropsTheClipboardOnTheFocusItemElseTheFirstSelected) {
  AddSongs(3);
  ASSERT_TRUE(PutTextOnClipboard());
  list->acceptDrops = true;
  Select({2});
  // No focus item is set yet, so the first selected row, items[2], gets the drop.
  EXPECT_EQ(list->PasteFromClipboard(), 1);
  list->SetCurrentItem(items[1]);
  EXPECT_EQ(list->PasteFromClipboard(), 1);
  list->acceptDrops = false;
  EXPECT_EQ(list->PasteFromClipboard(), 0);
  // The refused third paste is in here too, because OnDropData notes the row before it answers.
  EXPECT_EQ(list->drops, (std::vector<COV_OVTLCViewItem*>{items[2], items[1], items[1]}));
}

// ---- settings -------------------------------------------------------------------------------

TEST_F(FilesListboxTest, ShowRatingDlgGoesWithTheListSettings) {
  // The file and the text kept in memory both go, so the false below does not rest on a setting an
  // earlier test stored.
  std::filesystem::remove(fileslist_test::UserIni());
  ForgetIniFileText(fileslist_test::Mapped(fileslist_test::UserIni()).c_str());
  FlushIniCache(true);
  list->LoadListSettings(L"MeineListe", L"Tab_");
  EXPECT_FALSE(list->GetShowRatingDlg());
  list->SetShowRatingDlg(true);
  // Takes no name: the settings go to the section LoadListSettings was given, prefix and name
  // joined to Tab_MeineListe.
  list->SaveListSettings();
  // The value is read from the file itself next, so what is still cached has to be written first.
  FlushIniCache(true);
  bool read = false;
  const std::string value =
      sonvera::testing::IniValue(fileslist_test::UserIni(), "Tab_MeineListe", "ShowRatingDlg", &read);
  ASSERT_TRUE(read);
  EXPECT_EQ(value, "1");
  // A second list, which gets no window, shows that loading alone brings the value back.
  TestList other;
  other.LoadListSettings(L"MeineListe", L"Tab_");
  EXPECT_TRUE(other.GetShowRatingDlg());
}

}  // namespace

// ---- the album lookup over the list --------------------------------------------------------

namespace {

// Answers one album for every lookup and records what reached it.
class RecordingAlbumService : public IAlbumLookupService {
 public:
  RecordingAlbumService() { m_before = SetAlbumLookupService(this); }
  ~RecordingAlbumService() override { SetAlbumLookupService(m_before); }
  bool HasFileSystemManager() override { return true; }
  bool IsConnectedToInternet() override { return true; }
  // With no disc and no network folder reported, the query in the tests below comes from the
  // lengths of the titles.
  bool IsCDDrive(int) override { return false; }
  bool IsNetworkFolder(const CFileInfo&) override { return false; }
  bool GetDriveDiscQuery(int, std::string&) override { return false; }
  bool LookUpDisc(const std::string& query, SAlbumLookupResult& result) override {
    queries.push_back(query);
    result.artist = L"K";
    result.album = L"A";
    // Five tracks are more than the three or two titles the tests look up, so there is an answer
    // for each title.
    for (int i = 0; i < 5; ++i) result.tracks.push_back({OvOSAL::OvString(L"T"), {}, {}});
    return true;
  }
  bool QueryLibraryAlbum(const CFileInfo&, CFileInfoArray&) override { return false; }
  bool ConfirmAudioCount(int) override { return true; }
  void ShowError(UINT id) override { errors.push_back(id); }
  void ShowAlbumText(const OvOSAL::OvString&) override {}
  OvOSAL::OvString GetFilesIniPath() override { return OvOSAL::OvString(); }
  bool WriteTags(CFileInfo& record) override {
    // Notes the path and reports success; no tags are written.
    written.emplace_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
  std::vector<std::string> queries;
  std::vector<UINT> errors;
  std::vector<std::wstring> written;

 private:
  IAlbumLookupService* m_before = nullptr;
};

}  // namespace

TEST_F(FilesListboxTest, TheAlbumLookupCommandLooksUpTheSelectedTitlesOfTheList) {
  RecordingAlbumService service;
  AddSongs(4);
  // 60000 milliseconds times 10000 gives 600,000,000 units of 100 nanoseconds, one minute.
  for (int i = 0; i < 4; ++i) RecordOf(i)->SetStreamLength(LONGLONG{60000} * 10000);
  // Selected out of order; the records are still written in the order of the list.
  Select({2, 0, 3});
  EXPECT_EQ(list->OnCommand(ID_FILES_LOOKUP_ALBUM), 1);
  EXPECT_TRUE(service.errors.empty());
  // Offsets count CD frames, 75 to a second, and start at 150: a minute adds 4500, so the titles
  // begin at 150, 4650 and 9150. The closing 182 is the end of the last one in seconds, 13650 /
  // 75. The first eight characters of the query are not compared.
  ASSERT_EQ(service.queries.size(), 1u);
  // Three selected titles of a minute each: 150, 4650, 9150, 13650.
  EXPECT_EQ(service.queries[0].substr(8), " 3 150 4650 9150 182");
  EXPECT_EQ(service.written, (std::vector<std::wstring>{Song(0), Song(2), Song(3)}));
}

TEST_F(FilesListboxTest, TheAlbumLookupOfOneSelectedTitleTakesTheWholeList) {
  RecordingAlbumService service;
  AddSongs(2);
  for (int i = 0; i < 2; ++i) RecordOf(i)->SetStreamLength(LONGLONG{60000} * 10000);
  // A single selected title widens the lookup to both titles of the list, while the three selected
  // ones in the test above stay by themselves.
  Select({1});
  EXPECT_EQ(list->OnCommand(ID_FILES_LOOKUP_ALBUM), 1);
  EXPECT_EQ(service.written, (std::vector<std::wstring>{Song(0), Song(1)}));
}

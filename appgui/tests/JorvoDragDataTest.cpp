// The player's drag data and drop target: media records from a drag (the
// library's filter selection, a file-item list's items, the carried paths),
// the file-type questions, and drops through the drag loop onto a player
// window counted in the drop statistics.
#include "appgui/OvDropTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appgui/DropStatistics.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/RCPtr.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "appgui/tests/ScriptedDropSource.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

const std::string& Folder() {
  static const std::string folder = appguitest::MakeFolder("dragdata");
  return folder;
}

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

class Progress : public CUserInterfaceCallback {
 public:
  explicit Progress(int allowed) : m_allowed(allowed) {}
  void ShowText(const wchar_t*) override {}
  void SetPosition(int p) override { positions.push_back(p); }
  bool GoOn() override { return ++asked <= m_allowed; }
  int asked = 0;
  std::vector<int> positions;

 private:
  int m_allowed;
};

std::vector<std::wstring> Paths(const CFileInfoArray& records) {
  std::vector<std::wstring> out;
  for (int i = 0; i < records.GetCount(); ++i)
    out.emplace_back(static_cast<const wchar_t*>(records.GetAt(i)->GetPath()));
  return out;
}

// A filter list of the library views, and what its core collects.
class FilterList : public COvDataSourceProvider {};
bool SelectionRecords(COvDataSourceProvider*, CFileInfoArray& out, CUserInterfaceCallback*) {
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\Bibliothek\\aus der Auswahl.mp3");
  out.Add(record);
  return true;
}

class DragDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static appguitest::ProgramIniFactory factory(Folder());
    OvConfigurationManager::SetFactory(&factory);
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ::OleInitialize(nullptr);
    ClearDropClasses();
    dir = std::filesystem::path(::testing::TempDir()) / "drag data";
    std::filesystem::create_directories(dir);
    for (const char* name : {"eins.mp3", "zwei.mp3", "drei.mp3", "item-a.mp3", "item-b.mp3"})
      std::ofstream(dir / name) << "x";
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 200, 150, 300, 200,
                                nullptr, nullptr));
  }
  void TearDown() override {
    for (CJorvoBaseListbox* list : lists) list->Release();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    ClearDropClasses();
    std::filesystem::remove_all(dir);
    CSkinImageListMgr::SetErrorReporter(nullptr);
    Pump();
    ::OleUninitialize();
  }
  std::wstring Path(const char* name) const { return sonvera::win32::HostToMappedPath((dir / name).string()); }
  std::vector<std::wstring> ShellPaths() const { return {Path("eins.mp3"), Path("zwei.mp3"), Path("drei.mp3")}; }

  CJorvoBaseListbox* MakeList(int id) {
    auto* list = new CJorvoBaseListbox();
    list->AddRef();
    lists.push_back(list);
    EXPECT_EQ(list->Create(&parent, id, 0, 0, 200, 100), 0);
    return list;
  }
  static CMVFileItem* FileItem(CJorvoBaseListbox* list, const std::wstring& path, const wchar_t* name = nullptr) {
    auto* record = new CFileInfo();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText(path.c_str());
    if (name != nullptr) record->SetName(name);
    auto* item = new CMVFileItem(record);
    EXPECT_TRUE(list->AddItem(item));
    return item;
  }
  // A drag from the list as the file lists fill it: each item as a counted
  // element under a path of its own.
  COvDataSource* DragFrom(CJorvoBaseListbox* list, const std::vector<std::pair<CMVJorvoItem*, std::wstring>>& rows) {
    auto* source = new COvDataSource(list, L"");
    for (const auto& [item, path] : rows) source->AddFileElement(new CRCPtr<CMVJorvoItem>(item), path, -1);
    source->CacheFormats();
    return source;
  }
  // The whole drag loop: pressed near the parent's lower left corner (no
  // list there), moved to `over` and released there.
  HRESULT DragTo(IDataObject* data, POINT over) {
    CRect from;
    parent.GetWindowRect(&from);
    return appguitest::DragAndDrop(data, POINT{from.left + 5, from.bottom - 5}, over, &Pump);
  }
  static COleDataSource* ShellDrag(const std::vector<std::wstring>& paths) {
    auto* offer = new COleDataSource;
    offer->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    return offer;
  }

  std::filesystem::path dir;
  CWnd parent;
  std::vector<CJorvoBaseListbox*> lists;
};

TEST_F(DragDataTest, RecordsComeFromTheFileItemsOfAFileListAndFromThePathsOfAnyOther) {
  CJorvoBaseListbox* explorer = MakeList(2950);
  CJorvoBaseListbox* playlist = MakeList(2951);
  struct Case {
    const char* name;
    CJorvoBaseListbox* list;
    int allowed;  // answers of Continue that go on
    bool check;
    bool missingItemFile;
    std::vector<std::wstring> expected;
  };
  const std::vector<std::wstring> itemPaths{Path("item-a.mp3"), Path("item-b.mp3")};
  const std::vector<std::wstring> carried{Path("eins.mp3"), Path("zwei.mp3")};
  const Case cases[] = {
      {"a file-item list gives its items' records", explorer, 1000, false, false, itemPaths},
      {"checked, when the files are there", explorer, 1000, true, false, itemPaths},
      {"an item's file out of reach stops a checked collection", explorer, 1000, true, true, {}},
      {"unchecked, an item's missing file does not matter", explorer, 1000, false, true,
       {itemPaths[0], Path("fehlt.mp3")}},
      {"a stop at the first check", explorer, 0, false, false, {}},
      {"a stop at the second check", explorer, 1, false, false, {}},
      // Every file element's path, of the items of other kinds too.
      {"a playlist (2951) gives the carried paths", playlist, 1000, false, false,
       {Path("drei.mp3"), carried[0], Path("drei.mp3"), carried[1]}},
      {"a stop at the first check of the paths", playlist, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMVFileItem* a = FileItem(c.list, itemPaths[0]);
    CMVFileItem* b = FileItem(c.list, c.missingItemFile ? Path("fehlt.mp3") : itemPaths[1]);
    // Neither the parent entry nor an item that is no file item counts.
    CMVFileItem* up = FileItem(c.list, Path("item-a.mp3"), L"[..]");
    auto* other = new CMVJorvoItem();
    ASSERT_TRUE(c.list->AddItem(other));
    COvDataSource* source = DragFrom(c.list, {{up, Path("drei.mp3")}, {a, carried[0]}, {other, Path("drei.mp3")},
                                              {b, carried[1]}});
    {
      COvDataObject_Jorvo data(source->GetInterface());
      ASSERT_TRUE(data.IsFromThisProcess());
      Progress progress(c.allowed);
      const CFileInfoArray& records = data.GetFileInfos(c.check, &progress);
      EXPECT_EQ(Paths(records), c.expected);
      if (c.allowed == 1000 && !c.expected.empty() && c.list == explorer) {
        EXPECT_EQ(progress.positions, (std::vector<int>{25, 50}));  // of four elements
      }
      // The result stands until Reset, whatever a later progress says.
      Progress stop(0);
      EXPECT_EQ(data.GetFileInfos(c.check, &stop).GetCount(), records.GetCount());
      EXPECT_EQ(stop.asked, 0);
      data.Reset();
      EXPECT_EQ(data.GetFileInfos(c.check, &stop).GetCount(), 0);
    }
    source->ExternalRelease();
    c.list->DeleteAllItems();
  }
}

TEST_F(DragDataTest, AShellDragGivesTheRecordsOfItsPathsUnlessTheFirstCheckSaysStop) {
  COleDataSource* offer = ShellDrag({Path("eins.mp3"), Path("zwei.mp3"), Path("fehlt.mp3")});
  {
    COvDataObject_Jorvo data(offer->GetInterface());
    EXPECT_FALSE(data.IsFromThisProcess());
    Progress stop(0);
    EXPECT_EQ(data.GetFileInfos(false, &stop).GetCount(), 0);
    EXPECT_EQ(stop.asked, 1);
    data.Reset();
    EXPECT_EQ(Paths(data.GetFileInfos(true, nullptr)), (std::vector<std::wstring>{Path("eins.mp3"), Path("zwei.mp3")}));
  }
  offer->ExternalRelease();
}

TEST_F(DragDataTest, AFilterListHoldsAudioFilesFromItsCoreOtherwiseThePathsTell) {
  FilterList filterList;
  auto* source = new COvDataSource(&filterList, L"");
  source->AddFileElement(new int(1), L"C:\\Filme\\clip.avi", -1);
  source->CacheFormats();
  struct Case {
    const char* name;
    bool registered;
    bool audio, video, media;
    std::vector<std::wstring> records;
  } cases[] = {
      {"the filter list", true, true, false, true, {L"C:\\Bibliothek\\aus der Auswahl.mp3"}},
      {"an unknown list: its paths", false, false, true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDropClasses();
    if (c.registered) RegisterFilterListClass<FilterList>(&SelectionRecords);
    COvDataObject_Jorvo data(source->GetInterface());
    EXPECT_EQ(data.ContainsFileType(CFileInfo::eMediaAudio), c.audio);
    EXPECT_EQ(data.ContainsFileType(CFileInfo::eMediaVideo), c.video);
    EXPECT_EQ(data.HasMediaFiles(), c.media);
    EXPECT_EQ(Paths(data.GetFileInfos(false, nullptr)), c.records);  // the film does not exist
  }
  source->ExternalRelease();

  COleDataSource* notes = ShellDrag({L"C:\\Notizen\\liste.xyz"});
  {
    COvDataObject_Jorvo data(notes->GetInterface());
    EXPECT_FALSE(data.HasMediaFiles());
    EXPECT_FALSE(data.ContainsFileType(CFileInfo::eMediaOther));
  }
  notes->ExternalRelease();
}

TEST_F(DragDataTest, ADraggedObjectIsKnownByItsClassAndReadsItsOwnData) {
  auto* own = new COvDataObject_Jorvo();
  own->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(ShellPaths()));
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(own->GetInterface()), own);
  EXPECT_EQ(own->GetFilePaths(), ShellPaths());
  EXPECT_EQ(own->GetFileInfos(false, nullptr).GetCount(), 3);

  // The drop target's view of it is another object, not listed, with the
  // one count of a data source: the slot holds the first reference.
  COvDropTarget_Jorvo target;
  COvDataObject* slot = nullptr;
  ASSERT_TRUE(target.CreateDataObject(own->GetInterface(), &slot));
  auto* view = dynamic_cast<COvDataObject_Jorvo*>(slot);
  ASSERT_NE(view, nullptr);
  EXPECT_NE(view, own);
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(view->COleDataSource::GetInterface()), nullptr);
  EXPECT_EQ(view->GetFilePaths(), ShellPaths());
  EXPECT_EQ(slot->AddRef(), 2);
  EXPECT_EQ(slot->Release(), 1);
  EXPECT_EQ(own->ExternalAddRef(), 3u);  // the creator's, the view's and this one
  own->ExternalRelease();
  EXPECT_EQ(slot->Release(), 0);  // the view goes and lets the dragged object go
  EXPECT_EQ(own->ExternalAddRef(), 2u);
  own->ExternalRelease();
  IDataObject* gone = own->GetInterface();
  own->ExternalRelease();
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(gone), nullptr);
}

// A list's drag data over its source: the one object the drag loop gets is
// a live drag object of the program, it carries the source's paths and
// provider (rendered from the source when asked), and it lets the source go
// when it goes.
TEST_F(DragDataTest, AListsDragDataOffersItsSourcesDataAndLetsTheSourceGo) {
  CJorvoBaseListbox* list = MakeList(2950);
  CMVFileItem* a = FileItem(list, Path("item-a.mp3"));
  CMVFileItem* b = FileItem(list, Path("item-b.mp3"));
  COvDataSource* source = DragFrom(list, {{a, Path("eins.mp3")}, {b, Path("zwei.mp3")}});
  auto* data = new COvSourceDragData_Jorvo(source);  // takes over the source's first reference
  EXPECT_EQ(data->GetSource(), source);
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(data->GetInterface()), data);
  EXPECT_EQ(data->GetFilePaths(), (std::vector<std::wstring>{Path("eins.mp3"), Path("zwei.mp3")}));
  CJorvoBaseListbox* from = nullptr;
  EXPECT_TRUE(data->GetSourceAs(&from));
  EXPECT_EQ(from, list);
  EXPECT_EQ(Paths(data->GetFileInfos(false, nullptr)), (std::vector<std::wstring>{Path("item-a.mp3"), Path("item-b.mp3")}));
  // A receiver's view reads the same through the OLE interface.
  {
    COvDataObject_Jorvo view(data->GetInterface());
    EXPECT_EQ(view.GetFilePaths(), (std::vector<std::wstring>{Path("eins.mp3"), Path("zwei.mp3")}));
  }
  // The drag data's own, the one its read of the source record keeps, and
  // this one.
  EXPECT_EQ(source->ExternalAddRef(), 3u);
  IDataObject* gone = data->GetInterface();
  data->Release();
  EXPECT_EQ(COvDataObject_Jorvo::FromDataObject(gone), nullptr);
  EXPECT_EQ(source->ExternalRelease(), 0u);  // the drag data gave both back
  list->DeleteAllItems();
}

// A player window that takes drops, as a playlist list does.
class PlaylistWindow : public CWnd, public COvDropTarget_Jorvo {
 public:
  bool accept = true;
  int drops = 0;
  int done = 0;
  int records = -1;
  HRESULT OnDropTargetDragOver(IDataObject*, DWORD, POINT, DROPEFFECT* effect) override {
    *effect = accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return accept ? S_OK : E_FAIL;
  }
  HRESULT OnDropTargetDrop(IDataObject*, DROPEFFECT*, POINT) override {
    ++drops;
    return S_OK;
  }
  void OnDropDone(COvDataObject* data, POINT* pt) override {
    ++done;
    if (auto* own = dynamic_cast<COvDataObject_Jorvo*>(data)) records = own->GetFileInfos(false, nullptr).GetCount();
    COvDropTarget_Jorvo::OnDropDone(data, pt);
  }
};

TEST_F(DragDataTest, DropsOnAPlaylistWindowAreCountedByWhereTheyCameFrom) {
  RegisterDropTargetClass<PlaylistWindow>(EDropTargetKind::Playlist);
  PlaylistWindow window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"playlist", WS_POPUP | WS_VISIBLE, 450, 360, 200, 150,
                              nullptr, nullptr));
  ASSERT_TRUE(window.Register(&window, 0));
  auto drag = [&](IDataObject* data) { return DragTo(data, POINT{500, 400}); };
  struct Counted {
    int sourceExtern = g_crmDRAG_DROP_Source_Extern.GetValue();
    int sourceIntern = g_crmDRAG_DROP_Source_Intern.GetValue();
    int targetPlaylist = g_crmDRAG_DROP_Target_Playlist.GetValue();
    int trace(const wchar_t* text) const { return g_crmMapDropTarget.GetAmount(OvOSAL::OvString(text)); }
  };

  // Three files from the shell.
  COleDataSource* shell = ShellDrag(ShellPaths());
  {
    const Counted before;
    const int traced = before.trace(L"Trace_Extern_To_Playlist");
    EXPECT_EQ(drag(shell->GetInterface()), DRAGDROP_S_DROP);
    EXPECT_EQ(window.drops, 1);
    EXPECT_EQ(window.done, 1);
    EXPECT_EQ(window.records, 3);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Extern.GetValue(), before.sourceExtern + 1);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Intern.GetValue(), before.sourceIntern);
    EXPECT_EQ(g_crmDRAG_DROP_Target_Playlist.GetValue(), before.targetPlaylist + 1);
    EXPECT_EQ(before.trace(L"Trace_Extern_To_Playlist"), traced + 1);
  }
  // A refused drop did not happen here: nothing is counted.
  {
    window.accept = false;
    const Counted before;
    const int traced = before.trace(L"Trace_Extern_To_Playlist");
    drag(shell->GetInterface());
    EXPECT_EQ(window.done, 1);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Extern.GetValue(), before.sourceExtern);
    EXPECT_EQ(before.trace(L"Trace_Extern_To_Playlist"), traced);
    window.accept = true;
  }
  shell->ExternalRelease();
  // The player's own object that a list filled itself (no source record)
  // still comes from this process.
  {
    COvDataObject_Jorvo own;
    const Counted before;
    const int traced = before.trace(L"Trace_unknown_To_Playlist");
    EXPECT_EQ(drag(own.GetInterface()), DRAGDROP_S_DROP);
    EXPECT_EQ(window.done, 2);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Intern.GetValue(), before.sourceIntern + 1);
    EXPECT_EQ(g_crmDRAG_DROP_Source_Extern.GetValue(), before.sourceExtern);
    EXPECT_EQ(before.trace(L"Trace_unknown_To_Playlist"), traced + 1);
  }
  window.Revoke();
  window.DestroyWindow();
}

// A list that takes the player's drops on its rows.
class DropList : public CJorvoBaseListbox {
 public:
  COV_OVTLCViewItem* droppedOn = nullptr;
  int drops = 0;
  HRESULT GetDropEffect(IDataObject*, POINT, COV_OVTLCViewItem*, DWORD, int, DROPEFFECT* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  int OnDropData(IDataObject*, POINT, COV_OVTLCViewItem* item) override {
    ++drops;
    droppedOn = item;
    return 1;
  }
};

// The framework reports drag points in the window's client coordinates;
// the list hit-tests its rows from screen points, away from the screen's
// corner too.
TEST_F(DragDataTest, ADropThroughTheDragLoopLandsOnTheRowUnderTheMouse) {
  auto* list = new DropList();
  list->AddRef();
  lists.push_back(list);
  ASSERT_EQ(list->Create(&parent, 2951, 0, 0, 200, 100), 0);
  ::ShowWindow(list->GetView()->GetControlHwnd(), SW_SHOW);
  std::vector<CMVFileItem*> rows;
  for (const char* name : {"eins.mp3", "zwei.mp3", "drei.mp3"}) rows.push_back(FileItem(list, Path(name)));
  RECT row{};
  ASSERT_TRUE(list->GetView()->GetItemRect(rows[1], &row));
  list->GetView()->ClientToScreenRect(&row);
  const POINT over{row.left + 5, (row.top + row.bottom) / 2};
  ASSERT_EQ(::WindowFromPoint(over), list->GetView()->GetControlHwnd());
  COvDataObject_Jorvo own;
  EXPECT_EQ(DragTo(own.GetInterface(), over), DRAGDROP_S_DROP);
  EXPECT_EQ(list->drops, 1);
  EXPECT_EQ(list->droppedOn, rows[1]);
  list->DeleteAllItems();
}

}  // namespace

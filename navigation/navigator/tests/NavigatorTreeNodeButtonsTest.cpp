// The button dialogs of the navigator rows: each one's window with its
// button as the template makes it, a click counted where the dialog has a
// usage counter and told to its listeners once each, in order; the
// playlist section hanging its two dialogs on "Meine Playlisten" and
// "Auto-Playlisten" with itself as their listener.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounter.h"
#include "config/CRMCounterTable.h"
#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "navigation/navigator/PlaylistFileNodes.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "playback/PlaylistFolder.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace navtest;

namespace {

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// Records the order in which the listeners of all three kinds were told.
struct Listener final : INavigatorTreePLMyListsNodeDlg,
                        INavigatorTreePLLirumFolderListNodeDlg,
                        INavigatorWebradioNodeDlg,
                        IListenerDevicePortableUpdate,
                        IListenerNodePortableDlg {
  explicit Listener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void NewPlaylistButtonPressed() override { log->push_back(name + ":new"); }
  void AutoPlaylistButtonPressed() override { log->push_back(name + ":auto"); }
  void UpdateButtonPressed() override { log->push_back(name + ":update"); }
  void UpdateRequested() override { log->push_back(name + ":devices"); }
  void Tick() override { log->push_back(name + ":tick"); }
  std::vector<std::string>* log;
  std::string name;
};

// One dialog kind behind a common face, so that the cases run as a table.
struct Kind {
  const char* label;
  UINT templateId;
  UINT buttonId;
  const wchar_t* caption;             // as the default skin's layout gives it
  const wchar_t* layout;
  const char* event;                  // what a listener logs
  OvCRM::CJorvoCrmInt* counter;       // null: the click counts nothing
  std::function<CNavigatorTreeDlg*()> make;
  std::function<void(CNavigatorTreeDlg*, Listener*)> listen;
  std::function<void(CNavigatorTreeDlg*)> click;  // the handler itself, without a window
};

template <class D, class L>
Kind MakeKind(const char* label, UINT templateId, UINT buttonId, const wchar_t* caption, const wchar_t* layout,
              const char* event, OvCRM::CJorvoCrmInt* counter) {
  return Kind{label, templateId, buttonId, caption, layout, event, counter, [] { return new D; },
              [](CNavigatorTreeDlg* d, Listener* l) { static_cast<D*>(d)->AddListener(static_cast<L*>(l)); },
              [](CNavigatorTreeDlg* d) { static_cast<D*>(d)->OnButtonClicked(); }};
}

std::vector<Kind> Kinds() {
  return {
      MakeKind<CNavigatorTreePLMyListsNodeDlg, INavigatorTreePLMyListsNodeDlg>(
          "my lists", 32635, 5295, L"Neu", L"Dialogs\\NavigatorTreePLMyListsNodeDlg.ini", "new",
          &g_crmGUI_Tree_Button_Playlist_New),
      MakeKind<CNavigatorTreePLLirumFolderListNodeDlg, INavigatorTreePLLirumFolderListNodeDlg>(
          "auto lists", 2230, 7037, L"Neu", L"Dialogs\\NavigatorTreePLLirumFolderListNodeDlg.ini", "auto",
          nullptr),
      MakeKind<CNavigatorTreeWebradioNodeDlg, INavigatorWebradioNodeDlg>(
          "web radio", 2013, 5774, L"Aktualisieren", L"Dialogs\\NavigatorTreeWebradioNodeDlg.ini", "update",
          &g_crmWEBRADIO_UpdateList),
      Kind{"devices", 1632, 6794, L"Aktualisieren", L"Dialogs\\NavigatorTreeDeviceNodeDlg.ini", "devices",
           &g_crmGUI_Tree_Button_Portable_Update, [] { return new CNavigatorTreeDeviceNodeDlg; },
           [](CNavigatorTreeDlg* d, Listener* l) {
             static_cast<CNavigatorTreeDeviceNodeDlg*>(d)->AddListener(static_cast<IListenerDevicePortableUpdate*>(l));
           },
           [](CNavigatorTreeDlg* d) { static_cast<CNavigatorTreeDeviceNodeDlg*>(d)->OnUpdateClicked(); }},
  };
}

std::wstring WindowText(HWND window) {
  wchar_t text[128] = {};
  ::GetWindowTextW(window, text, 128);
  return text;
}

class NodeButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    static TestApp* app = new TestApp;
    (void)app;
    static bool calls = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    (void)calls;
    // The test has no skin images: the lists' pictures stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ::OleInitialize(nullptr);
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                              nullptr));
  }
  void TearDown() override {
    if (host.GetSafeHwnd()) host.DestroyWindow();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  COVGUIUtils utils;
  CWnd host;
};

}  // namespace

TEST_F(NodeButtons, EachDialogMakesItsButtonAndTellsItsListenersOnAClick) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.label);
    std::unique_ptr<CNavigatorTreeDlg> dialog(kind.make());
    EXPECT_EQ(dialog->GetDialogId(), kind.templateId);
    EXPECT_STREQ(dialog->GetLayoutFileName(), kind.layout);
    ASSERT_TRUE(dialog->CreateAsChild(&host));
    EXPECT_NE(::GetWindowLongW(dialog->GetSafeHwnd(), GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(::GetParent(dialog->GetSafeHwnd()), host.GetSafeHwnd());
    HWND button = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(kind.buttonId));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(WindowText(button), kind.caption);

    std::vector<std::string> log;
    Listener first(&log, "first"), second(&log, "second");
    kind.listen(dialog.get(), &first);
    kind.listen(dialog.get(), &second);
    kind.listen(dialog.get(), &first);  // a second registration leaves one entry
    const int before = kind.counter != nullptr ? kind.counter->GetValue() : 0;

    // The button's own click reaches the dialog as its command.
    ::SendMessageW(button, BM_CLICK, 0, 0);
    const std::string event = kind.event;
    EXPECT_EQ(log, (std::vector<std::string>{"first:" + event, "second:" + event}));
    if (kind.counter != nullptr) { EXPECT_EQ(kind.counter->GetValue(), before + 1); }

    // Another control's command, or another notification of the button,
    // is no click.
    log.clear();
    ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kind.buttonId + 1, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    ::SendMessageW(dialog->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kind.buttonId, BN_SETFOCUS),
                   reinterpret_cast<LPARAM>(button));
    EXPECT_TRUE(log.empty());
    if (kind.counter != nullptr) { EXPECT_EQ(kind.counter->GetValue(), before + 1); }
    dialog->DestroyWindow();
  }
}

// The default skin's layouts fit each button into the row it hangs on: the
// dialog no higher than the row, the button inside the dialog and wide
// enough for its whole caption (the navigator showed "...ktualisiere" cut
// at both ends).
TEST_F(NodeButtons, TheDefaultSkinFitsEachButtonWithItsWholeCaptionIntoItsRow) {
  RegisterSkinnedControlsWithDesigner();
  // The default navigator's rows: folders 18 pixels high, sections 20, in
  // the order of the table.
  const int rowHeights[] = {18, 18, 20, 20};
  const std::vector<Kind> kinds = Kinds();
  ASSERT_EQ(kinds.size(), std::size(rowHeights));
  for (size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i].label);
    std::unique_ptr<CNavigatorTreeDlg> dialog(kinds[i].make());
    ASSERT_TRUE(dialog->CreateAsChild(&host));
    RECT own{};
    ::GetWindowRect(dialog->GetSafeHwnd(), &own);
    EXPECT_GT(own.bottom - own.top, 0);
    EXPECT_LE(own.bottom - own.top, rowHeights[i]);
    HWND button = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(kinds[i].buttonId));
    ASSERT_NE(button, nullptr);
    RECT face{};
    ::GetWindowRect(button, &face);
    EXPECT_TRUE(face.left >= own.left && face.top >= own.top && face.right <= own.right && face.bottom <= own.bottom)
        << "button (" << face.left - own.left << "," << face.top - own.top << ")-(" << face.right - own.left << ","
        << face.bottom - own.top << ") in a dialog of " << own.right - own.left << " x " << own.bottom - own.top;
    // The caption in the skin's button font (Arial, 12 pixels) with a few
    // pixels of the face on each side.
    const std::wstring caption = WindowText(button);
    HDC dc = ::GetDC(button);
    HFONT font = ::CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY,
                               VARIABLE_PITCH | FF_SWISS, L"Arial");
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::ReleaseDC(button, dc);
    EXPECT_GT(extent.cx, 0);
    EXPECT_LE(extent.cx + 8, face.right - face.left) << "\"" << std::string(caption.begin(), caption.end()) << "\"";
    dialog->DestroyWindow();
  }
}

TEST_F(NodeButtons, AClickWithoutListenersOnlyCounts) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.label);
    std::unique_ptr<CNavigatorTreeDlg> dialog(kind.make());
    const int before = kind.counter != nullptr ? kind.counter->GetValue() : 0;
    kind.click(dialog.get());
    kind.click(dialog.get());
    if (kind.counter != nullptr) { EXPECT_EQ(kind.counter->GetValue(), before + 2); }
  }
}

TEST_F(NodeButtons, OnlyTheDialogsCountedByTheirCounterCount) {
  // The auto-playlist button counts nothing: neither of the others' counters moves.
  const int newBefore = g_crmGUI_Tree_Button_Playlist_New.GetValue();
  const int updateBefore = g_crmWEBRADIO_UpdateList.GetValue();
  CNavigatorTreePLLirumFolderListNodeDlg autoLists;
  autoLists.OnButtonClicked();
  EXPECT_EQ(g_crmGUI_Tree_Button_Playlist_New.GetValue(), newBefore);
  EXPECT_EQ(g_crmWEBRADIO_UpdateList.GetValue(), updateBefore);
  CNavigatorTreeWebradioNodeDlg update;
  update.OnButtonClicked();
  EXPECT_EQ(g_crmGUI_Tree_Button_Playlist_New.GetValue(), newBefore);
  EXPECT_EQ(g_crmWEBRADIO_UpdateList.GetValue(), updateBefore + 1);
}

TEST_F(NodeButtons, AttachingHandsTheDialogToItsRowHidden) {
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
  auto* node = new FolderNode(L"Row");
  ASSERT_TRUE(tree.InsertItem(node, nullptr, nullptr));
  auto* dialog = new CNavigatorTreeWebradioNodeDlg;
  ASSERT_TRUE(AttachNodeButtonDialog(dialog, &tree, node));
  EXPECT_EQ(node->GetDialog(), dialog);
  ASSERT_NE(dialog->GetSafeHwnd(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(dialog->GetSafeHwnd()));
  // The layout binds each dialog's button to its skinned member.
  EXPECT_EQ(dialog->GetControlId(L"IDC_BTN_UPDATE"), 5774);
  EXPECT_EQ(dialog->GetControlWindow(L"IDC_BTN_UPDATE"), &dialog->GetUpdateButton());
  CNavigatorTreePLMyListsNodeDlg mine;
  ASSERT_TRUE(mine.CreateAsChild(&host));
  EXPECT_EQ(mine.GetControlId(L"IDC_BTN_NEW"), 5295);
  EXPECT_EQ(mine.GetControlWindow(L"IDC_BTN_NEW"), &mine.GetNewButton());
  mine.DestroyWindow();
  // Without a node nothing is kept.
  EXPECT_FALSE(AttachNodeButtonDialog(new CNavigatorTreePLMyListsNodeDlg, &tree, nullptr));
  tree.DeleteAllItems();
  tree.DestroyWindow();
}

TEST_F(NodeButtons, ThePlaylistSectionHangsItsButtonsOnItsTwoFolderRows) {
  const std::string folder = sonvera::testing::TestRoot() + "/nodebtn-lists";
  std::filesystem::create_directories(folder + "/Lirum");
  SetPlaylistFolder(OvOSAL::OvPath(sonvera::win32::HostToMappedPath(folder).c_str()));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
  auto* section = new CNavigatorTreePlaylistToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionPlaylists, section));
  ASSERT_NE(section->GetMyListsNode(), nullptr);
  ASSERT_NE(section->GetAutoListsNode(), nullptr);

  auto* mine = dynamic_cast<CNavigatorTreePLMyListsNodeDlg*>(section->GetMyListsNode()->GetDialog());
  auto* autoLists = dynamic_cast<CNavigatorTreePLLirumFolderListNodeDlg*>(section->GetAutoListsNode()->GetDialog());
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(autoLists, nullptr);
  ASSERT_NE(mine->GetSafeHwnd(), nullptr);
  ASSERT_NE(autoLists->GetSafeHwnd(), nullptr);
  EXPECT_EQ(mine->CopyListeners(),
            (std::vector<INavigatorTreePLMyListsNodeDlg*>{static_cast<INavigatorTreePLMyListsNodeDlg*>(section)}));
  EXPECT_EQ(autoLists->CopyListeners(), (std::vector<INavigatorTreePLLirumFolderListNodeDlg*>{
                                            static_cast<INavigatorTreePLLirumFolderListNodeDlg*>(section)}));
  // No other row carries a dialog.
  for (COV_OVTLCViewItem* c = tree.GetChildItem(section); c != nullptr; c = tree.GetNextSiblingItem(c)) {
    auto* node = dynamic_cast<CNavigatorTreeNode*>(c);
    if (node != section->GetMyListsNode() && node != section->GetAutoListsNode()) {
      EXPECT_EQ(node->GetDialog(), nullptr) << static_cast<const wchar_t*>(node->GetText());
    }
  }
  // Without a main controller or main window the clicks do nothing more
  // than count.
  const int before = g_crmGUI_Tree_Button_Playlist_New.GetValue();
  ::SendMessageW(::GetDlgItem(mine->GetSafeHwnd(), CNavigatorTreePLMyListsNodeDlg::IDC_BTN_NEW), BM_CLICK, 0, 0);
  ::SendMessageW(::GetDlgItem(autoLists->GetSafeHwnd(), CNavigatorTreePLLirumFolderListNodeDlg::IDC_BTN_AUTOPLAYLIST),
                 BM_CLICK, 0, 0);
  EXPECT_EQ(g_crmGUI_Tree_Button_Playlist_New.GetValue(), before + 1);
  tree.DeleteAllItems();
  tree.DestroyWindow();
}

TEST_F(NodeButtons, APaintThatShowsARowDialogLeavesNothingToPaint) {
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
  // The second row: the first one touches the top and hides its dialog.
  ASSERT_TRUE(tree.InsertItem(new LeafNode(L"Playliste"), nullptr, nullptr));
  auto* row = new FolderNode(L"Meine Playlisten");
  ASSERT_TRUE(tree.InsertItem(row, nullptr, nullptr));
  auto* dialog = new CNavigatorTreePLMyListsNodeDlg;
  ASSERT_TRUE(AttachNodeButtonDialog(dialog, &tree, row));
  HWND control = tree.GetNavigatorView()->GetControlHwnd();
  // The first paints lay the control out.
  for (int i = 0; i < 3; ++i) {
    ::InvalidateRect(control, nullptr, TRUE);
    ::UpdateWindow(control);
  }
  EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));
  EXPECT_EQ(::GetParent(dialog->GetSafeHwnd()), control);
  // Hiding the dialog at the paint's start and showing it on its row must
  // not ask for the next paint, which would do the same again.
  ::InvalidateRect(control, nullptr, TRUE);
  ::UpdateWindow(control);
  EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));
  RECT pending{0, 0, 0, 0};
  EXPECT_FALSE(::GetUpdateRect(control, &pending, FALSE))
      << pending.left << "," << pending.top << "," << pending.right << "," << pending.bottom;
  tree.DeleteAllItems();
  tree.DestroyWindow();
}

TEST_F(NodeButtons, ThePlayersDialogTicksEveryFifthOfASecondWhileItsAnimationRuns) {
  for (const bool withButton : {false, true}) {
    SCOPED_TRACE(withButton ? "section's dialog" : "players' dialog");
    std::unique_ptr<CNavigatorTreeDeviceNodePortableDlg> dialog(
        withButton ? new CNavigatorTreeDeviceNodeDlg : new CNavigatorTreeDeviceNodePortableDlg);
    EXPECT_EQ(dialog->GetDialogId(), withButton ? 1632u : 1650u);
    if (!withButton) {
      EXPECT_STREQ(dialog->GetLayoutFileName(), L"Dialogs\\NavigatorTreeDeviceNodePortableDlg.ini");
    }
    std::vector<std::string> log;
    Listener node(&log, "node");
    dialog->AddListener(static_cast<IListenerNodePortableDlg*>(&node));
    // Without a window nothing starts.
    dialog->StartAnimation();
    EXPECT_FALSE(dialog->IsAnimating());
    ASSERT_TRUE(dialog->CreateAsChild(&host));
    if (!withButton) { EXPECT_EQ(::GetWindow(dialog->GetSafeHwnd(), GW_CHILD), nullptr); }  // no controls
    dialog->StartAnimation();
    dialog->StartAnimation();  // once started, a second start changes nothing
    EXPECT_TRUE(dialog->IsAnimating());
    const DWORD start = ::GetTickCount();
    MSG msg;
    while (::GetTickCount() - start < 1100) {
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      ::Sleep(10);
    }
    // About five ticks in a second, each told once.
    EXPECT_GE(log.size(), 3u);
    EXPECT_LE(log.size(), 7u);
    for (const std::string& entry : log) EXPECT_EQ(entry, "node:tick");
    dialog->StopAnimation();
    EXPECT_FALSE(dialog->IsAnimating());
    const size_t stopped = log.size();
    const DWORD after = ::GetTickCount();
    while (::GetTickCount() - after < 500) {
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
      ::Sleep(10);
    }
    EXPECT_EQ(log.size(), stopped);
    dialog->DestroyWindow();
  }
}

/*
 * Runs SHBrowseForFolderW against a small folder tree and checks the returned item list, the
 * callback traffic and the state of the dialog's controls. A test fills a Log, builds the
 * BROWSEINFOW with Info and queues its user actions with owner.Script before the call, because the
 * call does not return until the dialog ends. Callback and the script steps therefore run inside
 * that call, and they hand what they saw to the test through the Log or captured locals.
 * Expectations on those values come after the call has returned.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/commdlg/BrowseFolder.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/files/Files.h"

namespace sonvera::commdlg::tests {
namespace {

// kTree is read and clicked through list box messages (LB_*), so the folder tree is expected to be
// a list box with one row per shown folder.
constexpr int kTree = 0x3741, kEdit = 0x3745, kNewFolder = 0x3746, kStatus = 0x3743;

// A null list and a list without a file system path both give an empty string, so a comparison
// with a real path fails instead of crashing.
std::wstring PathOf(PIDLIST_ABSOLUTE list) {
  WCHAR path[MAX_PATH] = L"";
  if (!list || !SHGetPathFromIDListW(list, path)) return L"";
  return path;
}

// The dialog reaches this through the callback's data pointer, so it has to live until
// SHBrowseForFolderW returns. An empty start leaves the initial selection to the dialog.
// validateAnswer is the reply to a bad name: nonzero keeps the dialog open, zero ends it.
struct Log {
  std::vector<UINT> messages;
  std::vector<std::wstring> selections;
  std::wstring start;
  std::wstring validated;
  int validateAnswer = 1;
};

int Callback(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data) {
  auto* log = reinterpret_cast<Log*>(data);
  log->messages.push_back(msg);
  if (msg == BFFM_INITIALIZED && !log->start.empty()) {
    // TRUE in wParam says that lParam is a path string; FALSE would make it an item list.
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(log->start.c_str()));
    SendMessageW(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(L"Bitte wählen"));
  }
  // Stored as a path rather than as the pointer, since the item list belongs to the dialog.
  if (msg == BFFM_SELCHANGED) log->selections.push_back(PathOf(reinterpret_cast<PIDLIST_ABSOLUTE>(lParam)));
  if (msg == BFFM_VALIDATEFAILEDW) {
    log->validated = reinterpret_cast<LPCWSTR>(lParam);
    return log->validateAnswer;
  }
  return 0;
}

// Compares the row text alone, without its depth, so the first of several equal names wins. Gives
// -1 if no row matches.
int IndexOf(HWND dlg, const std::wstring& name) {
  auto items = ListItems(GetDlgItem(dlg, kTree));
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return -1;
}

void ClickItem(HWND dlg, int index) {
  HWND list = GetDlgItem(dlg, kTree);
  // Scrolls the row into view first; the rectangle of a row outside the visible part would put the
  // click beside the list. The rectangle is in the list's client coordinates, so a row from y 32
  // to 48 is clicked at 40.
  SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
  RECT r{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  ClickAt(list, r.left + 60, (r.top + r.bottom) / 2);
}

class CdlgBrowseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so folders made by one test do not show up in
    // another's tree. Entries ending in '/' are folders; a.mp3 is the one file.
    root = MakeTree(std::string("browse-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                    {"Musik/", "Musik/Rock/", "Musik/Jazz/", "Musik/a.mp3", "Bilder/"});
  }
  // Zero initialisation leaves pidlRoot null, so the list is not limited unless a test sets it.
  // The display buffer is a fixture member of MAX_PATH characters, the size the API demands, and
  // outlives the call.
  BROWSEINFOW Info(Log* log, UINT flags) {
    BROWSEINFOW bi{};
    bi.hwndOwner = owner.hwnd();
    bi.pszDisplayName = display;
    bi.lpszTitle = L"Ordner für die Musik:";
    bi.ulFlags = flags;
    bi.lpfn = Callback;
    bi.lParam = reinterpret_cast<LPARAM>(log);
    return bi;
  }
  std::wstring root;
  WCHAR display[MAX_PATH] = L"";
  Owner owner;
};

TEST_F(CdlgBrowseTest, StartFromTheCallbackAndPickAChildWithTheMouse) {
  Log log;
  log.start = root + L"\\Musik";
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE | BIF_STATUSTEXT);
  std::vector<std::wstring> shown;
  std::wstring status;
  // The first step already sees what the callback sent on BFFM_INITIALIZED, so the list is
  // expanded to Musik and the status text is set.
  owner.Script({[&](HWND dlg) {
                  shown = ListItems(GetDlgItem(dlg, kTree));
                  status = TextOf(GetDlgItem(dlg, kStatus));
                  ClickItem(dlg, IndexOf(dlg, L"Rock"));
                },
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Musik\\Rock");
  EXPECT_STREQ(display, L"Rock");
  // The returned item list belongs to the caller and has to be released.
  ILFree(list);
  EXPECT_EQ(status, L"Bitte wählen");
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages[0], static_cast<UINT>(BFFM_INITIALIZED));
  // At least two: the start folder set by the callback and the clicked child.
  ASSERT_GE(log.selections.size(), 2u);
  EXPECT_EQ(log.selections.back(), root + L"\\Musik\\Rock");
  EXPECT_NE(std::find(log.selections.begin(), log.selections.end(), root + L"\\Musik"), log.selections.end());
  // Expanded along the selection: the selected folder's children follow it, its siblings are there too.
  int musik = -1;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i] == L"Musik") musik = static_cast<int>(i);
  // Also guards the index arithmetic below: -1 or 0 would wrap to a huge index when 1 is
  // subtracted as size_t.
  ASSERT_GE(musik, 1);
  EXPECT_EQ(shown[static_cast<size_t>(musik) - 1], L"Bilder");
  ASSERT_GE(shown.size(), static_cast<size_t>(musik) + 3);
  EXPECT_EQ(shown[static_cast<size_t>(musik) + 1], L"Jazz");
  EXPECT_EQ(shown[static_cast<size_t>(musik) + 2], L"Rock");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), L"a.mp3"), 0);
}

// The visible order is Musik, Jazz, Rock, so two presses from Musik end on Rock. The last but one
// selection must be Jazz, which shows that the callback hears of the intermediate stop too.
TEST_F(CdlgBrowseTest, ArrowKeysMoveTheSelection) {
  Log log;
  log.start = root + L"\\Musik";
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE);
  owner.Script({[&](HWND) { Press(VK_DOWN); }, [&](HWND) { Press(VK_DOWN); }, [&](HWND) { Press(VK_RETURN); }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Musik\\Rock");
  ILFree(list);
  ASSERT_GE(log.selections.size(), 2u);
  EXPECT_EQ(log.selections[log.selections.size() - 2], root + L"\\Musik\\Jazz");
}

TEST_F(CdlgBrowseTest, CancelReturnsNull) {
  Log log;
  log.start = root;
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE);
  owner.Script({[&](HWND) { Press(VK_ESCAPE); }});
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_FALSE(owner.Exhausted());
}

// The callback answers 1 to the bad name, so the first OK leaves the dialog open and the second
// step can run. "Jazz" is then resolved against the selected folder and gives Musik\Jazz.
TEST_F(CdlgBrowseTest, EditBoxNamesAFolderOrAsksTheCallback) {
  Log log;
  log.start = root + L"\\Musik";
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE);
  std::wstring field;
  bool openAfterBadName = false;
  owner.Script({[&](HWND dlg) {
                  field = TextOf(GetDlgItem(dlg, kEdit));
                  SetDlgItemTextW(dlg, kEdit, L"Gibtsnicht");
                  ClickCenter(GetDlgItem(dlg, IDOK));
                },
                [&](HWND dlg) {
                  openAfterBadName = IsWindowVisible(dlg);
                  SetDlgItemTextW(dlg, kEdit, L"Jazz");
                  ClickCenter(GetDlgItem(dlg, IDOK));
                }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(field, L"Musik");
  EXPECT_EQ(log.validated, L"Gibtsnicht");
  EXPECT_TRUE(openAfterBadName);
  EXPECT_EQ(PathOf(list), root + L"\\Musik\\Jazz");
  ILFree(list);
}

TEST_F(CdlgBrowseTest, EditBoxTakesAFolderInTheHostForm) {
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(root, sonvera::win32::MapPurpose::Existing, host));
  // Splits the host path at its last component: "/tmp/x/tree" gives parent "/tmp/x" and leaf
  // "tree". With HOME set to the parent, "~/tree/Bilder/" names a folder inside the test's tree.
  const size_t slash = host.rfind('/');
  const std::string parent = host.substr(0, slash), leaf = host.substr(slash + 1);
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may invalidate the string getenv returned. Afterwards the old
  // pointer is just tested for null, to tell an unset HOME from an empty one.
  const std::string home = saved != nullptr ? saved : "";
  setenv("HOME", parent.c_str(), 1);
  const std::wstring wideHost(host.begin(), host.end()), wideLeaf(leaf.begin(), leaf.end());
  // One absolute path and one home-relative path with a trailing slash. Both lie outside the start
  // folder Musik or name it in full, so neither can succeed as a name relative to the selection.
  for (const std::wstring& typed : {wideHost + L"/Musik/Rock", L"~/" + wideLeaf + L"/Bilder/"}) {
    Log log;
    log.start = root + L"\\Musik";
    BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE);
    owner.Script({[&](HWND dlg) {
      SetDlgItemTextW(dlg, kEdit, typed.c_str());
      ClickCenter(GetDlgItem(dlg, IDOK));
    }});
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
    ASSERT_NE(list, nullptr) << typed;
    EXPECT_EQ(PathOf(list), root + (typed[0] == L'~' ? L"\\Bilder" : L"\\Musik\\Rock")) << typed;
    // An empty value means that the callback was not asked about the name, although BIF_VALIDATE
    // was set.
    EXPECT_EQ(log.validated, L"") << typed;
    ILFree(list);
  }
  if (saved != nullptr) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

// Without BIF_VALIDATE the unknown name is dropped silently: OK returns the selected folder and
// the callback gets no BFFM_VALIDATEFAILEDW.
TEST_F(CdlgBrowseTest, WithoutValidateABadNameGivesTheSelection) {
  Log log;
  log.start = root + L"\\Bilder";
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE | BIF_EDITBOX);
  owner.Script({[&](HWND dlg) {
    SetDlgItemTextW(dlg, kEdit, L"Gibtsnicht");
    ClickCenter(GetDlgItem(dlg, IDOK));
  }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Bilder");
  EXPECT_EQ(log.validated, L"");
  ILFree(list);
}

// The counterpart to the answer 1 above: zero closes the dialog, and the caller gets null just as
// after a cancel. The flags also leave out the new style, so this covers the edit box in the old
// one.
TEST_F(CdlgBrowseTest, CallbackAnsweringZeroToABadNameEndsWithoutResult) {
  Log log;
  log.start = root;
  log.validateAnswer = 0;
  BROWSEINFOW bi = Info(&log, BIF_EDITBOX | BIF_VALIDATE);
  owner.Script({[&](HWND dlg) {
    SetDlgItemTextW(dlg, kEdit, L"nix");
    ClickCenter(GetDlgItem(dlg, IDOK));
  }});
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
  EXPECT_EQ(log.validated, L"nix");
  EXPECT_FALSE(owner.Exhausted());
}

TEST_F(CdlgBrowseTest, NewFolderButtonMakesNumberedFolders) {
  Log log;
  log.start = root + L"\\Bilder";
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE);
  owner.Script({[&](HWND dlg) { ClickCenter(GetDlgItem(dlg, kNewFolder)); },
                [&](HWND dlg) {
                  // The new folder is selected; make the next one beside it.
                  SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>((root + L"\\Bilder").c_str()));
                  // Bilder now holds "Neuer Ordner", so this one becomes "Neuer Ordner (2)". OK
                  // follows without another click on the list, so the result also shows that a new
                  // folder is selected at once.
                  ClickCenter(GetDlgItem(dlg, kNewFolder));
                },
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Bilder\\Neuer Ordner (2)");
  ILFree(list);
  EXPECT_TRUE(win32::commdlg::IsFolder(root + L"\\Bilder\\Neuer Ordner"));
}

TEST_F(CdlgBrowseTest, NewFolderButtonOnlyInTheNewStyle) {
  struct Case {
    UINT flags;
    bool button;
  } cases[] = {{0, false}, {BIF_NEWDIALOGSTYLE, true}, {BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON, false}};
  // The button needs the new style and the absence of BIF_NONEWFOLDERBUTTON. start stays empty, so
  // the callback sends nothing to the dialog here.
  for (const auto& c : cases) {
    Log log;
    BROWSEINFOW bi = Info(&log, c.flags);
    bool has = false;
    owner.Script({[&](HWND dlg) {
      has = GetDlgItem(dlg, kNewFolder) != nullptr;
      Press(VK_ESCAPE);
    }});
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_EQ(has, c.button) << c.flags;
  }
}

TEST_F(CdlgBrowseTest, RootLimitsTheListAndMessagesControlTheButtons) {
  Log log;
  BROWSEINFOW bi = Info(&log, BIF_NEWDIALOGSTYLE);
  PIDLIST_ABSOLUTE rootList = ILCreateFromPathW((root + L"\\Musik").c_str());
  ASSERT_NE(rootList, nullptr);
  bi.pidlRoot = rootList;
  std::vector<std::wstring> shown;
  bool okEnabledAfter = true;
  std::wstring okText;
  owner.Script({[&](HWND dlg) {
                  shown = ListItems(GetDlgItem(dlg, kTree));
                  // BFFM_ENABLEOK takes its switch in lParam. OK is enabled again two lines on, as
                  // the last step has to click it.
                  SendMessageW(dlg, BFFM_ENABLEOK, 0, FALSE);
                  okEnabledAfter = IsWindowEnabled(GetDlgItem(dlg, IDOK));
                  SendMessageW(dlg, BFFM_ENABLEOK, 0, TRUE);
                  SendMessageW(dlg, BFFM_SETOKTEXT, 0, reinterpret_cast<LPARAM>(L"Wählen"));
                  okText = TextOf(GetDlgItem(dlg, IDOK));
                  // A folder outside the root cannot be selected.
                  SendMessageW(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>((root + L"\\Bilder").c_str()));
                },
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  // The root list is the test's own and must stay valid while the dialog runs, so it is released
  // after the call.
  ILFree(rootList);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Musik");
  ILFree(list);
  // The root itself is the first row, followed by its children; its sibling Bilder is absent.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Musik", L"Jazz", L"Rock"}));
  EXPECT_FALSE(okEnabledAfter);
  EXPECT_EQ(okText, L"Wählen");
}

TEST_F(CdlgBrowseTest, FilesOnlyWithIncludeFiles) {
  Log log;
  // The start is a file, which can be selected because BIF_BROWSEINCLUDEFILES lists files too. OK
  // then returns the file's own path.
  log.start = root + L"\\Musik\\a.mp3";
  BROWSEINFOW bi = Info(&log, BIF_BROWSEINCLUDEFILES);
  std::vector<std::wstring> shown;
  owner.Script({[&](HWND dlg) {
                  shown = ListItems(GetDlgItem(dlg, kTree));
                },
                [&](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDOK)); }});
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(PathOf(list), root + L"\\Musik\\a.mp3");
  ILFree(list);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), L"a.mp3"), 1);
}

}  // namespace
}  // namespace sonvera::commdlg::tests

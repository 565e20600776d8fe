/*
 * Runs the open and save file dialogs under a scripted owner and checks both what they show and
 * what they write back to the caller's structure. The dialog call blocks in a modal loop, so a
 * test first hands its steps to the owner, then makes the call, and checks the results once it
 * returns; steps may therefore capture the test's locals by reference. Each step gets the window
 * that is idle at that moment, which is a message box while a prompt is open. The current
 * directory and the hook globals outlive a single dialog and are set or restored around it. The
 * last tests check title, host name and pattern handling.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/commdlg/tests/CommDlgTestUtil.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/gdi/Testing.h"

namespace sonvera::commdlg::tests {
namespace {

// Pairs of label and pattern list, each ended by a NUL; the literal's own terminator supplies the
// second NUL that ends the whole list. nFilterIndex counts pairs from 1, so 1 is audio, 2 is text
// and 3 is all files.
const wchar_t kFilter[] = L"Audio (*.mp3;*.ogg)\0*.mp3;*.ogg\0Text\0*.txt\0Alle Dateien\0*.*\0";

// Each entry serves a listing rule: "D.MP3" checks that matching and sorting ignore case, "notes"
// has no extension, ".hidden.mp3" fits the audio filter but must not appear, and "Alben/" comes
// last here though it must be listed first. Changing an entry changes the exact lists and counts
// expected below.
const std::vector<std::string> kTree = {"a.mp3", "b.ogg", "c.txt", "D.MP3", "notes", "sub/", "sub/e.mp3",
                                        "sub/deep/", "sub/deep/f.txt", ".hidden.mp3", "Alben/"};

// Holds the request together with the buffers it points into. The structure keeps raw pointers to
// the members, so the object has to outlive the dialog call, and a copy would still point at the
// original's buffers.
struct Dlg {
  OPENFILENAMEW ofn{};
  std::vector<wchar_t> file;
  std::vector<wchar_t> title;
  Dlg(HWND owner, const std::wstring& dir, DWORD flags, size_t size = 1024) : file(size, L'\0'), title(64, L'\0') {
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(size);
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = 64;
    ofn.lpstrInitialDir = dir.c_str();
    ofn.Flags = flags;
    initialDir = dir;
    // The caller may pass a temporary such as root + L"\\sub", which is gone before the dialog
    // opens, so the pointer has to end up on the member copy.
    ofn.lpstrInitialDir = initialDir.c_str();
  }
  std::wstring initialDir;
  // Reads up to the first NUL only. For a multiple selection that is just the folder, so such
  // results have to be compared on the raw buffer.
  std::wstring File() const { return std::wstring(file.data()); }
};

HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

// Types into the name field and presses Enter there.
std::function<void(HWND)> Enter(const std::wstring& text) {
  // The text is captured by value because the step runs later, inside the modal loop, when the
  // argument may no longer exist.
  return [text](HWND dlg) {
    SetFocus(Item(dlg, edt1));
    // Selecting everything makes the typed text replace the old name instead of being inserted
    // into it.
    SendMessageW(Item(dlg, edt1), EM_SETSEL, 0, -1);
    Type(text);
    Press(VK_RETURN);
  };
}

void ClickListItem(HWND dlg, int index, bool dbl = false, UINT modifier = 0) {
  HWND list = Item(dlg, lst1);
  RECT r{};
  SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // The item rectangle is in the list's client coordinates, as ClickAt expects. The click lands
  // halfway down the row and 40 pixels in from its left edge.
  ClickAt(list, r.left + 40, (r.top + r.bottom) / 2, dbl, modifier);
}

// Compares the exact text, including case, and returns -1 if the name is not listed. The index is
// valid only for the current listing, so steps look it up again after each change of folder or
// filter.
int IndexOf(HWND dlg, const std::wstring& name) {
  auto items = ListItems(Item(dlg, lst1));
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return -1;
}

class CdlgFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the running test keeps the trees of different tests in this fixture
    // apart.
    root = MakeTree(::testing::UnitTest::GetInstance()->current_test_info()->name(), kTree);
    WCHAR cwd[1024];
    GetCurrentDirectoryW(1024, cwd);
    // An accepted dialog moves the process-wide current directory into the chosen folder unless
    // OFN_NOCHANGEDIR is set, so the old one is kept for TearDown to restore.
    savedCwd = cwd;
  }
  void TearDown() override { SetCurrentDirectoryW(savedCwd.c_str()); }
  std::wstring root, savedCwd;
  Owner owner;
};

TEST_F(CdlgFileTest, TypedNameGivesPathOffsetsTitleAndCurrentFolder) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  std::vector<std::wstring> shown;
  // The first step only reads the list and leaves the dialog open, so the loop goes idle again and
  // the second step types the name that ends it.
  owner.Script({[&](HWND dlg) { shown = ListItems(Item(dlg, lst1)); }, Enter(L"b.ogg")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  std::wstring expected = root + L"\\b.ogg";
  EXPECT_EQ(d.File(), expected);
  // Both offsets count characters from the start of the path. The name begins after the folder and
  // one backslash; the extension offset points past the dot, three characters before the end for
  // "ogg".
  EXPECT_EQ(d.ofn.nFileOffset, root.size() + 1);
  EXPECT_EQ(d.ofn.nFileExtension, expected.size() - 3);
  EXPECT_EQ(std::wstring(d.title.data()), L"b.ogg");
  EXPECT_EQ(d.ofn.nFilterIndex, 1u);
  // Folders first, then the files of the filter "*.mp3;*.ogg" in name order; hidden files stay hidden.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Alben", L"sub", L"a.mp3", L"b.ogg", L"D.MP3"}));
  // Accepting a file makes its folder the current directory, here without OFN_NOCHANGEDIR.
  EXPECT_EQ(sonvera::win32::CurrentWindowsDirectory(), root);
}

TEST_F(CdlgFileTest, NoChangeDirKeepsTheCurrentFolder) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_NOCHANGEDIR);
  owner.Script({Enter(L"a.mp3")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(sonvera::win32::CurrentWindowsDirectory(), savedCwd);
}

TEST_F(CdlgFileTest, FilterIndexChoosesTheListAndChangesWithTheCombo) {
  struct Case {
    // The 1-based index passed in; the files listed beside it are what the dialog must show before
    // the combo is touched.
    DWORD index;
    std::vector<std::wstring> files;
  } cases[] = {
      {1, {L"Alben", L"sub", L"a.mp3", L"b.ogg", L"D.MP3"}},
      {2, {L"Alben", L"sub", L"c.txt"}},
      {3, {L"Alben", L"sub", L"a.mp3", L"b.ogg", L"c.txt", L"D.MP3", L"notes"}},
      {9, {L"Alben", L"sub", L"a.mp3", L"b.ogg", L"D.MP3"}},  // out of range: the first
  };
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_HIDEREADONLY);
    d.ofn.nFilterIndex = c.index;
    std::vector<std::wstring> shown, afterChange;
    owner.Script({[&](HWND dlg) {
                    shown = ListItems(Item(dlg, lst1));
                    // With TRUE as the last argument, WM_NEXTDLGCTL takes a window handle and
                    // moves the focus to that control.
                    SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, cmb1)), TRUE);
                    SendMessageW(Item(dlg, cmb1), CB_SETCURSEL, 1, 0);
                    // CB_SETCURSEL does not notify the parent, so the selection change a user
                    // would cause is sent by hand; without it the list would keep the old filter.
                    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                                 reinterpret_cast<LPARAM>(Item(dlg, cmb1)));
                    afterChange = ListItems(Item(dlg, lst1));
                  },
                  Enter(L"c.txt")});
    ASSERT_TRUE(GetOpenFileNameW(&d.ofn)) << c.index;
    EXPECT_EQ(shown, c.files) << c.index;
    EXPECT_EQ(afterChange, (std::vector<std::wstring>{L"Alben", L"sub", L"c.txt"}));
    // The index of the filter in force at the end is written back. Combo entry 1, counted from 0,
    // is filter 2, whatever index the case started with, even the out of range 9.
    EXPECT_EQ(d.ofn.nFilterIndex, 2u);
  }
}

TEST_F(CdlgFileTest, FilterComboAnswersTheKeyboard) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_HIDEREADONLY);
  std::vector<std::wstring> shown;
  owner.Script({[&](HWND dlg) {
                  // The keys go to the focused control, so the combo needs the focus first. Two
                  // Down presses then lead from filter 1 to filter 3.
                  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, cmb1)), TRUE);
                  Press(VK_DOWN);
                  Press(VK_DOWN);
                },
                [&](HWND dlg) { shown = ListItems(Item(dlg, lst1)); }, Enter(L"notes")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  // Two folders and the five visible files of the root: the all files filter is in force, and
  // ".hidden.mp3" is still left out.
  EXPECT_EQ(shown.size(), 7u);
  EXPECT_EQ(d.ofn.nFilterIndex, 3u);
  EXPECT_EQ(d.File(), root + L"\\notes");
  // "notes" has no dot, and an extension offset of 0 stands for no extension.
  EXPECT_EQ(d.ofn.nFileExtension, 0);
}

TEST_F(CdlgFileTest, TypedPatternFiltersAndTypedFoldersNavigate) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_PATHMUSTEXIST);
  std::vector<std::wstring> patterned, inSub, inDeep, backUp;
  // Each typed entry but the last leaves the dialog open: a pattern refilters the list, and a
  // folder name, a full path or ".." changes the folder. The reading steps in between see the new
  // list. The final relative name is resolved against "sub", the folder that ".." led back to.
  owner.Script({Enter(L"*.txt"), [&](HWND dlg) { patterned = ListItems(Item(dlg, lst1)); }, Enter(L"sub"),
                [&](HWND dlg) {
                  inSub = ListItems(Item(dlg, lst1));
                  // Opening a folder by name must clear the field, or the folder's name would
                  // remain there as if it were a file to open.
                  EXPECT_EQ(TextOf(Item(dlg, edt1)), L"");
                },
                Enter(root + L"\\sub\\deep"), [&](HWND dlg) { inDeep = ListItems(Item(dlg, lst1)); },
                Enter(L".."), [&](HWND dlg) { backUp = ListItems(Item(dlg, lst1)); }, Enter(L"deep\\f.txt")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(patterned, (std::vector<std::wstring>{L"Alben", L"sub", L"c.txt"}));
  // The typed pattern stays in force in other folders.
  EXPECT_EQ(inSub, (std::vector<std::wstring>{L"deep"}));
  // With the audio filter the dialog opened with, "f.txt" would be missing here; it is listed
  // because "*.txt" is still in force.
  EXPECT_EQ(inDeep, (std::vector<std::wstring>{L"f.txt"}));
  EXPECT_EQ(backUp, (std::vector<std::wstring>{L"deep"}));
  EXPECT_EQ(d.File(), root + L"\\sub\\deep\\f.txt");
}

TEST_F(CdlgFileTest, TheNameFieldTakesHostPaths) {
  std::string host;
  // The dialog is to be given host paths, so the Windows path of the tree is mapped back to the
  // host path it stands for.
  ASSERT_TRUE(sonvera::win32::MapToHostPath(root, sonvera::win32::MapPurpose::Existing, host));
  const size_t slash = host.rfind('/');
  const std::string parent = host.substr(0, slash), leaf = host.substr(slash + 1);
  const char* saved = std::getenv("HOME");
  // The value is copied because the setenv call below may invalidate the pointer from getenv.
  // Afterwards that pointer only serves to tell whether HOME was set at all.
  const std::string home = saved != nullptr ? saved : "";
  // With HOME set to the tree's parent folder, "~/" followed by the leaf name is the tree itself,
  // so both the tilde form and the full host path can be tried.
  setenv("HOME", parent.c_str(), 1);
  const std::wstring wideHost(host.begin(), host.end()), wideLeaf(leaf.begin(), leaf.end());
  // The start folder is on another drive, so that a host path read as
  // rooted on the current drive would miss.
  Dlg d(owner.hwnd(), L"C:\\", OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  std::vector<std::wstring> inSub;
  owner.Script({Enter(L"~/" + wideLeaf + L"/sub"), [&](HWND dlg) { inSub = ListItems(Item(dlg, lst1)); },
                Enter(wideHost + L"/sub/e.mp3")});
  // This check must not end the test early, since HOME still has to be restored below for the
  // tests that follow.
  EXPECT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(inSub, (std::vector<std::wstring>{L"deep", L"e.mp3"}));
  EXPECT_EQ(d.File(), root + L"\\sub\\e.mp3");
  // A variable that was unset before is removed again rather than left as an empty string.
  if (saved != nullptr) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

TEST_F(CdlgFileTest, MouseAndKeysNavigateFolders) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER);
  std::wstring lookInAfterDouble, lookInAfterBack, lookInAfterButton;
  std::vector<std::wstring> subList;
  // The steps walk down and back up: a double click opens "sub", Enter opens "deep", Backspace
  // returns to "sub", the button returns to the root, and a double click on a file accepts it.
  // Each move gets its own step, so the next one reads the list after the dialog has gone idle.
  owner.Script({[&](HWND dlg) { ClickListItem(dlg, IndexOf(dlg, L"sub"), true); },
                [&](HWND dlg) {
                  subList = ListItems(Item(dlg, lst1));
                  lookInAfterDouble = TextOf(Item(dlg, cmb2));
                  // Enter on a selected folder with an empty name field opens it.
                  SetDlgItemTextW(dlg, edt1, L"");
                  ClickListItem(dlg, IndexOf(dlg, L"deep"));
                  // The field is emptied again after the click, so that Enter acts on the selected
                  // folder and not on a name in the field.
                  SetDlgItemTextW(dlg, edt1, L"");
                  Press(VK_RETURN);
                },
                [&](HWND dlg) {
                  EXPECT_EQ(ListItems(Item(dlg, lst1)), std::vector<std::wstring>{});  // only f.txt, not audio
                  // Backspace goes up a folder only from the list; in the name field it would edit
                  // text.
                  SetFocus(Item(dlg, lst1));
                  Press(VK_BACK);
                },
                [&](HWND dlg) {
                  lookInAfterBack = TextOf(Item(dlg, cmb2));
                  ClickCenter(Item(dlg, psh1));
                },
                [&](HWND dlg) {
                  lookInAfterButton = TextOf(Item(dlg, cmb2));
                  ClickListItem(dlg, IndexOf(dlg, L"a.mp3"), true);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(subList, (std::vector<std::wstring>{L"deep", L"e.mp3"}));
  EXPECT_EQ(lookInAfterDouble, L"sub");
  EXPECT_EQ(lookInAfterBack, L"sub");
  // Back at the root the combo shows the folder's display name, so the expectation is taken from
  // the same helper and not spelled out.
  EXPECT_EQ(lookInAfterButton, sonvera::win32::commdlg::FolderDisplayName(root));
  EXPECT_EQ(d.File(), root + L"\\a.mp3");
}

TEST_F(CdlgFileTest, LookInListsDrivesAndAncestors) {
  // Starts one level down, so that the look-in list has a parent entry to choose.
  Dlg d(owner.hwnd(), root + L"\\sub", OFN_EXPLORER);
  std::vector<std::wstring> items;
  std::wstring afterPick;
  owner.Script({[&](HWND dlg) {
                  HWND combo = Item(dlg, cmb2);
                  LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
                  for (LRESULT i = 0; i < n; ++i) {
                    wchar_t buf[600];
                    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
                    items.push_back(buf);
                  }
                  // Choosing the folder above "sub" in the combo opens it.
                  LRESULT cur = SendMessageW(combo, CB_GETCURSEL, 0, 0);
                  SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(combo), TRUE);
                  // The current entry is "sub" and its ancestors stand directly above it, so the
                  // entry one before it is the parent folder.
                  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(cur - 1), 0);
                  // Setting the selection by message sends no notification, so it is sent by hand
                  // here as well.
                  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
                  afterPick = TextOf(Item(dlg, edt1));
                },
                [&](HWND dlg) { EXPECT_NE(IndexOf(dlg, L"a.mp3"), -1); }, Enter(L"a.mp3")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  // Every drive appears; the current drive is followed by each folder down to "sub".
  std::vector<std::wstring> chain = sonvera::win32::commdlg::FolderChain(root + L"\\sub");
  std::vector<sonvera::win32::commdlg::DriveEntry> drives = sonvera::win32::commdlg::Drives();
  // The chain begins with the drive, which is already among the drives, hence the minus one. With
  // 2 drives and a chain of drive, "x" and "sub", the list has 2 + 3 - 1 = 4 entries.
  EXPECT_EQ(items.size(), drives.size() + chain.size() - 1);
  for (const auto& drive : drives) EXPECT_NE(std::find(items.begin(), items.end(), drive.display), items.end());
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back() == L"sub" || std::find(items.begin(), items.end(), L"sub") != items.end(), true);
  EXPECT_EQ(d.File(), root + L"\\a.mp3");
}

TEST_F(CdlgFileTest, KeyboardInTheListPicksFiles) {
  // Each group of keys is pressed in a step of its own.
  struct Case {
    // With all files shown, the list is Alben, sub, a.mp3, b.ogg, c.txt, D.MP3, notes. End then Up
    // gives D.MP3, and Home with three Downs gives b.ogg. In the last case End first puts "notes"
    // into the field, then Home and Down reach "sub" and Enter opens it; the second group's End
    // picks e.mp3 there.
    std::vector<std::vector<UINT>> keys;
    const wchar_t* folder;
    const wchar_t* picked;
  } cases[] = {
      {{{VK_END}}, L"", L"notes"},
      {{{VK_END, VK_UP}}, L"", L"D.MP3"},
      {{{'C'}}, L"", L"c.txt"},  // first letter
      {{{VK_HOME, VK_DOWN, VK_DOWN, VK_DOWN}}, L"", L"b.ogg"},
      // Enter on a folder in the list opens it even with a name in the field.
      {{{VK_END, VK_HOME, VK_DOWN, VK_RETURN}, {VK_END}}, L"\\sub", L"e.mp3"},
  };
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_FILEMUSTEXIST);
    d.ofn.nFilterIndex = 3;
    std::wstring field;
    std::vector<std::function<void(HWND)>> steps;
    for (const auto& group : c.keys) {
      // The reference is to a key group inside the case table, which outlives the dialog call, so
      // it is still valid when the step runs.
      steps.push_back([&group](HWND dlg) {
        SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(dlg, lst1)), TRUE);
        for (UINT k : group) Press(k);
      });
    }
    // The field is read in a step of its own, after the dialog has handled the keys, and Enter
    // then accepts the name found there.
    steps.push_back([&](HWND dlg) {
      field = TextOf(Item(dlg, edt1));
      Press(VK_RETURN);
    });
    owner.Script(steps);
    ASSERT_TRUE(GetOpenFileNameW(&d.ofn)) << c.picked;
    EXPECT_EQ(field, c.picked);
    EXPECT_EQ(d.File(), root + c.folder + L"\\" + c.picked);
  }
}

TEST_F(CdlgFileTest, MultiSelectWithShiftAndCtrlGivesTheExplorerForm) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  std::wstring field;
  owner.Script({[&](HWND dlg) {
                  // The plain click sets the anchor, the Shift click extends the range from it to
                  // D.MP3, and the Control click toggles a single row without dropping the others.
                  ClickListItem(dlg, IndexOf(dlg, L"a.mp3"));
                  ClickListItem(dlg, IndexOf(dlg, L"D.MP3"), false, VK_SHIFT);  // a, b, D
                  ClickListItem(dlg, IndexOf(dlg, L"b.ogg"), false, VK_CONTROL);  // b off again
                },
                [&](HWND dlg) {
                  field = TextOf(Item(dlg, edt1));
                  SetFocus(Item(dlg, edt1));
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  // Several names are shown in quotes and separated by blanks, which keeps names that contain
  // blanks apart.
  EXPECT_EQ(field, L"\"a.mp3\" \"D.MP3\"");
  // The Explorer form is the folder, then the bare names, each ended by a NUL, with one more NUL
  // to close the list. Adding the NULs as characters keeps them in the string; as part of a
  // literal they would cut it short.
  std::wstring expected = root + L'\0' + L"a.mp3" + L'\0' + L"D.MP3" + L'\0' + L'\0';
  // The length is given explicitly because the result contains NULs and File() would stop after
  // the folder.
  EXPECT_EQ(std::wstring(d.file.data(), expected.size()), expected);
  // For several files the offset points at the first name, just after the NUL that ends the
  // folder. No single extension applies, so the other offset is 0.
  EXPECT_EQ(d.ofn.nFileOffset, root.size() + 1);
  EXPECT_EQ(d.ofn.nFileExtension, 0);
}

TEST_F(CdlgFileTest, MultiSelectWithOneNameIsTheFullPath) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_ALLOWMULTISELECT);
  // The double click both selects and accepts, so one step is enough.
  owner.Script({[&](HWND dlg) { ClickListItem(dlg, IndexOf(dlg, L"b.ogg"), true); }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  std::wstring path = root + L"\\b.ogg";
  EXPECT_EQ(d.File(), path);
  // Even with a single name a multiple selection result ends in two NULs, so a caller walking the
  // list finds no second name.
  EXPECT_EQ(d.file[path.size() + 1], L'\0');
  EXPECT_EQ(d.ofn.nFileOffset, root.size() + 1);
}

TEST_F(CdlgFileTest, CancelLeavesTheBufferAndNoError) {
  struct Case {
    const char* how;
    std::function<void(HWND)> step;
  } cases[] = {
      {"escape", [](HWND) { Press(VK_ESCAPE); }},
      {"button", [](HWND dlg) { ClickCenter(GetDlgItem(dlg, IDCANCEL)); }},
  };
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER);
    // The buffer starts with a name so that the test can tell an untouched buffer from one the
    // dialog has cleared.
    wcscpy(d.file.data(), L"vorher.mp3");
    owner.Script({c.step});
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn)) << c.how;
    // FALSE with an extended error of 0 is how a caller tells a cancelled dialog from a failed
    // one.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.how;
    EXPECT_EQ(d.File(), L"vorher.mp3") << c.how;
    // The single step has to close the dialog by itself; if the loop went idle again, there would
    // be no step left for it.
    EXPECT_FALSE(owner.Exhausted()) << c.how;
  }
}

TEST_F(CdlgFileTest, FileMustExistWarnsAndStaysOpen) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  std::wstring message, pathMessage;
  // Each prompt uses up a step of its own. Enter closes the message box, the file dialog goes idle
  // again, and the next name is typed into it; only the existing "c.txt" ends the call.
  owner.Script({Enter(L"fehlt.mp3"),
                [&](HWND box) {
                  message = MessageText(box);
                  Press(VK_RETURN);
                },
                Enter(L"gibtsnicht\\x.mp3"),
                [&](HWND box) {
                  pathMessage = MessageText(box);
                  Press(VK_RETURN);
                },
                Enter(L"c.txt")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_NE(message.find(L"Die Datei \"fehlt.mp3\" wurde nicht gefunden."), std::wstring::npos) << message;
  // Only part of this text is compared. The missing folder must get its own message, not the one
  // for a missing file.
  EXPECT_NE(pathMessage.find(L"ist nicht vorhanden"), std::wstring::npos) << pathMessage;
  EXPECT_EQ(d.File(), root + L"\\c.txt");
}

TEST_F(CdlgFileTest, OverwritePromptAnsweredBothWays) {
  struct Case {
    UINT answerKey;
    bool accepted;
  } cases[] = {{'J', true}, {'N', false}};
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
    std::wstring message;
    bool stillOpen = false;
    // The third step runs only if the answer was no. After a yes the dialog ends and the step
    // stays unused, so stillOpen keeps its initial false.
    owner.Script({Enter(L"a.mp3"),
                  [&](HWND box) {
                    message = MessageText(box);
                    Press(c.answerKey);
                  },
                  [&](HWND dlg) {
                    // A message box has no edt1, so finding that control shows that the file
                    // dialog itself is back.
                    stillOpen = GetDlgItem(dlg, edt1) != nullptr;
                    Press(VK_ESCAPE);
                  }});
    BOOL r = GetSaveFileNameW(&d.ofn);
    EXPECT_EQ(r != FALSE, c.accepted);
    EXPECT_NE(message.find(L"a.mp3 ist bereits vorhanden."), std::wstring::npos) << message;
    EXPECT_NE(message.find(L"Möchten Sie sie ersetzen?"), std::wstring::npos);
    if (c.accepted) {
      EXPECT_EQ(d.File(), root + L"\\a.mp3");
    } else {
      EXPECT_TRUE(stillOpen);
      // Refusing to overwrite is no error; the call ends through Escape as an ordinary cancel.
      EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
  }
}

TEST_F(CdlgFileTest, SaveAppendsTheDefaultExtension) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* defExt;
    DWORD filterIndex;
    const wchar_t* leaf;
    // Whether OFN_EXTENSIONDIFFERENT must come back, that is, whether the final extension differs
    // from the default one. "neu.ogg" keeps what was typed and differs from "mp3"; "*.jpg" is
    // reduced to "jpg" and counts as equal; without a default extension nothing is added and the
    // flag stays clear.
    bool different;
  } cases[] = {
      {L"neu", L"mp3", 3, L"neu.mp3", false},
      {L"neu", L"*.jpg", 3, L"neu.jpg", false},
      {L"neu.ogg", L"mp3", 3, L"neu.ogg", true},
      {L"neu", L"mp3", 2, L"neu.txt", true},  // the filter's single extension wins
      {L"neu", nullptr, 3, L"neu", false},
  };
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_OVERWRITEPROMPT);
    d.ofn.lpstrDefExt = c.defExt;
    d.ofn.nFilterIndex = c.filterIndex;
    // None of the resulting names exists in the tree, so no overwrite prompt appears and a single
    // step suffices.
    owner.Script({Enter(c.typed)});
    ASSERT_TRUE(GetSaveFileNameW(&d.ofn)) << c.leaf;
    EXPECT_EQ(d.File(), root + L"\\" + c.leaf);
    EXPECT_EQ((d.ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different) << c.leaf;
  }
}

TEST_F(CdlgFileTest, StartFolderComesFromTheFileThenTheInitialFolder) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER);
  std::wstring sub = root + L"\\sub\\e.mp3";
  // The full path in the file buffer competes with the initial folder, which is the root. The path
  // must win: its folder is listed and only its last part goes into the name field.
  wcscpy(d.file.data(), sub.c_str());
  std::wstring field;
  std::vector<std::wstring> shown;
  owner.Script({[&](HWND dlg) {
    field = TextOf(Item(dlg, edt1));
    shown = ListItems(Item(dlg, lst1));
    Press(VK_RETURN);
  }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(field, L"e.mp3");
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"deep", L"e.mp3"}));
  EXPECT_EQ(d.File(), sub);
}

TEST_F(CdlgFileTest, BufferTooSmallReportsTheNeededSize) {
  // Eight characters cannot hold the tree's path, so choosing a file has to fail after the dialog
  // closes, not while it opens.
  Dlg d(owner.hwnd(), root, OFN_EXPLORER, 8);
  owner.Script({Enter(L"a.mp3")});
  EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  WORD needed = static_cast<WORD>(d.file[0]);
  // The folder, a backslash, the 5 characters of "a.mp3" and the final NUL: a root of 20
  // characters needs 27.
  EXPECT_EQ(needed, root.size() + 1 + 5 + 1);
  // A caller reading the first two bytes as Windows documents sees the same.
  EXPECT_EQ(*reinterpret_cast<const WORD*>(d.file.data()), needed);
}

TEST_F(CdlgFileTest, BadArgumentsFailWithTheirCodes) {
  struct Case {
    const char* what;
    // Changes one field of an otherwise valid request, so that the error can only come from that
    // change.
    std::function<void(OPENFILENAMEW&)> spoil;
    DWORD error;
  } cases[] = {
      {"size 0", [](OPENFILENAMEW& o) { o.lStructSize = 0; }, CDERR_STRUCTSIZE},
      {"size+4", [](OPENFILENAMEW& o) { o.lStructSize = sizeof(OPENFILENAMEW) + 4; }, CDERR_STRUCTSIZE},
      {"hook missing", [](OPENFILENAMEW& o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
      {"no buffer", [](OPENFILENAMEW& o) { o.lpstrFile = nullptr; }, FNERR_INVALIDFILENAME},
      {"bad initial name", [](OPENFILENAMEW& o) { wcscpy(o.lpstrFile, L"a|b.mp3"); }, FNERR_INVALIDFILENAME},
  };
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, OFN_EXPLORER);
    c.spoil(d.ofn);
    // There are no steps because the arguments must be rejected before any window opens.
    owner.Script({});
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    EXPECT_FALSE(owner.Exhausted()) << c.what << ": no dialog may open";
  }
  // The size of the older structure is accepted.
  Dlg old(owner.hwnd(), root, OFN_EXPLORER);
  // This size ends before the fields that were added to the structure later, so callers built for
  // the shorter layout still work.
  old.ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  owner.Script({Enter(L"a.mp3")});
  EXPECT_TRUE(GetOpenFileNameW(&old.ofn));
}

// A hook is a plain function and cannot capture anything, so it shares its findings with the test
// through these globals. The log belongs to the test: it must be set before the dialog opens,
// since the hook writes through it unchecked, and it is reset before the vector goes away.
std::vector<std::pair<UINT, UINT>>* g_hookLog = nullptr;
bool g_rejectFirstOk = false;
std::wstring g_hookFolder, g_hookPathAtOk, g_hookSpecAtOk;

// Logs the initial message and every notification, and acts on a few of them. In the Explorer
// style the hook gets a child window of the dialog, so the CDM messages go to GetParent(hook).
UINT_PTR HookProc(HWND hook, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
    // WM_INITDIALOG passes the caller's structure in lParam, which is how lCustData reaches the
    // hook.
    g_hookLog->push_back({msg, static_cast<UINT>(ofn->lCustData)});
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
    g_hookLog->push_back({msg, n->hdr.code});
    if (n->hdr.code == CDN_FOLDERCHANGE) {
      wchar_t buf[600];
      LRESULT len = SendMessageW(GetParent(hook), CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(buf));
      // The buffer is used only when a positive length comes back, as it is not initialised
      // otherwise.
      if (len > 0) g_hookFolder = buf;
    }
    if (n->hdr.code == CDN_INITDONE) {
      // The changes to the controls are made once CDN_INITDONE reports that the dialog has
      // finished its setup; the test's first step then sees the new button text and the hidden
      // label.
      SendMessageW(GetParent(hook), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(L"Übernehmen"));
      SendMessageW(GetParent(hook), CDM_HIDECONTROL, stc2, 0);
    }
    if (n->hdr.code == CDN_FILEOK) {
      wchar_t buf[600];
      LRESULT len = SendMessageW(GetParent(hook), CDM_GETFILEPATH, 600, reinterpret_cast<LPARAM>(buf));
      // Path and name are read before the decision below, so they are recorded for a refused OK as
      // well as for an accepted one.
      g_hookPathAtOk = len > 0 ? buf : L"";
      len = SendMessageW(GetParent(hook), CDM_GETSPEC, 600, reinterpret_cast<LPARAM>(buf));
      g_hookSpecAtOk = len > 0 ? buf : L"";
    }
    if (n->hdr.code == CDN_FILEOK && g_rejectFirstOk) {
      // Cleared at once, so only the first OK is refused and the second one can close the dialog.
      g_rejectFirstOk = false;
      // A dialog procedure passes a notification's result through DWLP_MSGRESULT; returning TRUE
      // marks the message as handled, and the nonzero result keeps the dialog open.
      SetWindowLongPtrW(hook, DWLP_MSGRESULT, 1);
      return TRUE;
    }
  }
  return 0;
}

TEST_F(CdlgFileTest, ExplorerHookGetsInitAndNotifications) {
  std::vector<std::pair<UINT, UINT>> log;
  g_hookLog = &log;
  g_rejectFirstOk = true;
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_ENABLEHOOK);
  d.ofn.lpfnHook = HookProc;
  d.ofn.lCustData = 4711;
  int okCount = 0;
  std::wstring okText;
  bool typeLabelVisible = true;
  owner.Script({[&](HWND dlg) {
                  okText = TextOf(Item(dlg, IDOK));
                  typeLabelVisible = IsWindowVisible(Item(dlg, stc2));
                  // A click in the list is what should produce CDN_SELCHANGE.
                  ClickListItem(dlg, IndexOf(dlg, L"a.mp3"));
                },
                Enter(L"a.mp3"),
                [&](HWND dlg) {
                  // The first OK was refused by the hook: still open.
                  okCount = IsWindow(dlg) ? 1 : 0;
                  // The name is still in the field after the refusal, so Enter alone sends the
                  // second CDN_FILEOK.
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  g_hookLog = nullptr;
  // One initial message plus at least CDN_INITDONE, CDN_FOLDERCHANGE, CDN_SELCHANGE and two
  // CDN_FILEOK would be six; this bound mainly protects the access to log[0].
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], std::make_pair(static_cast<UINT>(WM_INITDIALOG), 4711u));
  auto has = [&](UINT code) {
    return std::count(log.begin(), log.end(), std::make_pair(static_cast<UINT>(WM_NOTIFY), code));
  };
  EXPECT_GE(has(CDN_INITDONE), 1);
  EXPECT_GE(has(CDN_FOLDERCHANGE), 1);
  EXPECT_GE(has(CDN_SELCHANGE), 1);
  // Exactly two: the refused OK and the accepted one.
  EXPECT_EQ(has(CDN_FILEOK), 2);
  EXPECT_EQ(okCount, 1);
  EXPECT_EQ(g_hookFolder, root);
  EXPECT_EQ(okText, L"Übernehmen");
  EXPECT_FALSE(typeLabelVisible);
  EXPECT_EQ(g_hookPathAtOk, root + L"\\a.mp3");
  EXPECT_EQ(g_hookSpecAtOk, L"a.mp3");
}

TEST_F(CdlgFileTest, ListPaintsIconsAndTheSelection) {
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_HIDEREADONLY);
  COLORREF folderIcon = 0, fileIcon = 0, selectedGap = 0, plainGap = 0;
  // The row is selected in one step and its pixels are read in the next, after the loop has gone
  // idle in between.
  owner.Script({[&](HWND dlg) { ClickListItem(dlg, IndexOf(dlg, L"b.ogg")); },
                [&](HWND dlg) {
                  HWND list = Item(dlg, lst1);
                  // Forces any pending paint to happen now, since the pixels are read directly
                  // afterwards.
                  UpdateWindow(dlg);
                  auto rowOf = [&](int index) {
                    RECT r{};
                    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
                    return r;
                  };
                  RECT alben = rowOf(IndexOf(dlg, L"Alben")), a = rowOf(IndexOf(dlg, L"a.mp3")),
                       b = rowOf(IndexOf(dlg, L"b.ogg"));
                  // The 16 pixel icon is centred in its row, so a row 20 pixels high has 2 pixels
                  // above it. The samples below are offsets into that icon.
                  int iconTop = (alben.bottom - alben.top - 16) / 2;
                  folderIcon = sonvera::gdi::testing::ClientPixel(list, alben.left + 10, alben.top + iconTop + 9);
                  fileIcon = sonvera::gdi::testing::ClientPixel(list, a.left + 8, a.top + iconTop + 8);
                  // Between the name and the size column.
                  int gapX = (b.right - b.left) * 45 / 100;
                  // Both samples share the same x in an area without text, so they differ only by
                  // the row's background: highlighted for the selected b.ogg, plain for a.mp3.
                  selectedGap = sonvera::gdi::testing::ClientPixel(list, gapX, (b.top + b.bottom) / 2);
                  plainGap = sonvera::gdi::testing::ClientPixel(list, gapX, (a.top + a.bottom) / 2);
                  Press(VK_RETURN);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(d.File(), root + L"\\b.ogg");
  EXPECT_EQ(folderIcon, RGB(0xF5, 0xD2, 0x6A));
  EXPECT_EQ(fileIcon, RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(selectedGap, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(plainGap, GetSysColor(COLOR_WINDOW));
}

TEST_F(CdlgFileTest, SizingMovesAndStretchesTheControls) {
  struct Case {
    DWORD flags;
    bool sizable;
  } cases[] = {{OFN_EXPLORER, false}, {OFN_EXPLORER | OFN_ENABLESIZING, true}};
  for (const auto& c : cases) {
    Dlg d(owner.hwnd(), root, c.flags);
    bool thick = false;
    RECT listBefore{}, listAfter{}, okBefore{}, okAfter{}, windowAfter{};
    owner.Script({[&](HWND dlg) {
      thick = (GetWindowLongW(dlg, GWL_STYLE) & WS_THICKFRAME) != 0;
      GetWindowRect(Item(dlg, lst1), &listBefore);
      GetWindowRect(Item(dlg, IDOK), &okBefore);
      RECT w;
      GetWindowRect(dlg, &w);
      // Grows the window by 100 by 60 pixels. These numbers come back below as the growth of the
      // list and the shift of the OK button.
      SetWindowPos(dlg, nullptr, 0, 0, w.right - w.left + 100, w.bottom - w.top + 60, SWP_NOMOVE | SWP_NOZORDER);
      GetWindowRect(Item(dlg, lst1), &listAfter);
      GetWindowRect(Item(dlg, IDOK), &okAfter);
      // Smaller than the first size is refused.
      SetWindowPos(dlg, nullptr, 0, 0, 100, 80, SWP_NOMOVE | SWP_NOZORDER);
      GetWindowRect(dlg, &windowAfter);
      Press(VK_ESCAPE);
    }});
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
    EXPECT_EQ(thick, c.sizable);
    if (c.sizable) {
      // The list takes up all the extra space, while the OK button keeps its size and moves with
      // the lower right corner.
      EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 100);
      EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 60);
      EXPECT_EQ(okAfter.left - okBefore.left, 100);
      EXPECT_EQ(okAfter.top - okBefore.top, 60);
      // The attempt to shrink to 100 by 80 must not have gone through.
      EXPECT_GT(windowAfter.right - windowAfter.left, 100);
    } else {
      // Without OFN_ENABLESIZING the controls stay where they are, even though the program changed
      // the window's size.
      EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left);
      EXPECT_EQ(okAfter.left, okBefore.left);
    }
  }
}

// Same arrangement as g_hookLog: set before the dialog opens, written to unchecked by the hook,
// and reset afterwards.
std::vector<UINT>* g_oldHookLog = nullptr;

UINT_PTR OldStyleHook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_oldHookLog->push_back(static_cast<UINT>(reinterpret_cast<OPENFILENAMEW*>(lParam)->lCustData));
    // The hook is the dialog's own procedure in this style: it sees its controls.
    g_oldHookLog->push_back(GetDlgItem(dlg, edt1) ? 1u : 0u);
    return TRUE;
  }
  // Only WM_COMMAND is logged from here on, so the log holds the two initial entries followed by
  // commands alone. Returning 0 leaves the message to the dialog's own handling.
  if (msg == WM_COMMAND) g_oldHookLog->push_back(msg);
  return 0;
}

TEST_F(CdlgFileTest, OldStyleHookSeesTheDialogItself) {
  std::vector<UINT> log;
  g_oldHookLog = &log;
  // Leaving out OFN_EXPLORER selects the old hook style, in which no child window is created for
  // the hook.
  Dlg d(owner.hwnd(), root, OFN_ENABLEHOOK);
  d.ofn.lpfnHook = OldStyleHook;
  d.ofn.lCustData = 99;
  owner.Script({Enter(L"a.mp3")});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  g_oldHookLog = nullptr;
  // Two entries from WM_INITDIALOG and at least one command, as accepting a name causes one.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], 99u);
  // The hook found edt1 directly in the window it was given, without going through GetParent.
  EXPECT_EQ(log[1], 1u);
  EXPECT_EQ(log.back(), static_cast<UINT>(WM_COMMAND));
}

TEST(CdlgFileTitle, NamesAndErrors) {
  struct Case {
    const wchar_t* path;
    WORD size;
    // 0 means success, a negative value an invalid name, and a positive value the buffer size
    // needed. "lied.mp3" has 8 characters, so with its NUL a size of 4 gives 9.
    short result;
    // Null where the call fails and the buffer's content is not checked.
    const wchar_t* title;
  } cases[] = {
      {L"C:\\Musik\\lied.mp3", 32, 0, L"lied.mp3"}, {L"lied.mp3", 32, 0, L"lied.mp3"},
      {L"C:\\Musik\\lied.mp3", 4, 9, nullptr},      {L"C:\\Musik\\", 32, -1, nullptr},
      {L"C:\\Mu\\a*b", 32, -1, nullptr},            {L"", 32, -1, nullptr},
  };
  for (const auto& c : cases) {
    wchar_t buf[32] = L"?";
    EXPECT_EQ(GetFileTitleW(c.path, buf, c.size), c.result) << c.path;
    if (c.title) {
      EXPECT_STREQ(buf, c.title);
    }
  }
}

TEST(CdlgFileHostNames, FoldersEndingInDotsOrSpacesOpenTheirOwnFiles) {
  // "R.E.M." and "R.E.M" side by side: each opens to its own contents.
  std::wstring root = MakeTree("hostnames", {"R.E.M./", "R.E.M./dotted.mp3", "R.E.M/", "R.E.M/plain.mp3",
                                             "Trailing /", "Trailing /spaced.mp3"});
  Owner owner;
  WCHAR cwd[1024];
  GetCurrentDirectoryW(1024, cwd);
  // This test does not use the fixture, so it keeps the current directory itself, by flag and by
  // restoring it at the end.
  Dlg d(owner.hwnd(), root, OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
  std::vector<std::wstring> top, dotted;
  owner.Script({[&](HWND dlg) {
                  top = ListItems(Item(dlg, lst1));
                  // A trailing dot is shown as U+F02E, which is 0xF000 plus the dot's code 0x2E; a
                  // trailing blank becomes U+F020 in the same way. This entry is therefore
                  // "R.E.M." and not "R.E.M".
                  ClickListItem(dlg, IndexOf(dlg, L"R.E.M\uF02E"), true);
                },
                [&](HWND dlg) {
                  dotted = ListItems(Item(dlg, lst1));
                  ClickListItem(dlg, IndexOf(dlg, L"dotted.mp3"), true);
                }});
  ASSERT_TRUE(GetOpenFileNameW(&d.ofn));
  EXPECT_EQ(top, (std::vector<std::wstring>{L"R.E.M", L"R.E.M\uF02E", L"Trailing\uF020"}));
  EXPECT_EQ(dotted, std::vector<std::wstring>{L"dotted.mp3"});
  EXPECT_EQ(d.File(), root + L"\\R.E.M\uF02E\\dotted.mp3");
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(d.File(), sonvera::win32::MapPurpose::Existing, host));
  // Mapping the result back must give the real dot again, which shows that the returned path opens
  // the file in the right one of the two folders.
  EXPECT_TRUE(host.ends_with("/R.E.M./dotted.mp3")) << host;
  SetCurrentDirectoryW(cwd);
}

TEST(CdlgPattern, WindowsWildcards) {
  struct Case {
    const wchar_t* name;
    const wchar_t* pattern;
    // Matching ignores case and covers the whole name, so "a.mp3x" fails "*.mp3". "*.*" and
    // "lied.*" also match names without a dot, "*." matches only names without an extension, and
    // "?" stands for one character, so "abc.c" fails "a?.c".
    bool match;
  } cases[] = {
      {L"a.mp3", L"*.mp3", true},  {L"A.MP3", L"*.mp3", true},   {L"a.mp3x", L"*.mp3", false},
      {L"readme", L"*.*", true},   {L"readme", L"*.", true},     {L"a.txt", L"*.", false},
      {L"ab.c", L"a?.c", true},    {L"abc.c", L"a?.c", false},   {L"lied", L"lied.*", true},
      {L"x.ogg", L"*.mp3", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sonvera::win32::commdlg::MatchPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
  // Blanks around a pattern are removed and empty parts are dropped, so the double semicolon does
  // not yield an empty pattern.
  EXPECT_EQ(sonvera::win32::commdlg::SplitPatterns(L"*.mp3; *.ogg;;*.wav "),
            (std::vector<std::wstring>{L"*.mp3", L"*.ogg", L"*.wav"}));
}

}  // namespace
}  // namespace sonvera::commdlg::tests

/*
 * Drives CRestartHelper through its hand-over with made-up window handles and a recorder in place
 * of real windows, then checks the kind, order and text of the messages. Start launches the
 * restart program, OnAnnounce answers it with the main window, and OnHandOver passes the files and
 * closes the main window. The recorder also watches the atoms that carry the texts: each must be
 * alive when its message is sent and deleted exactly once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/RestartHelper.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/process/Processes.h"

using OvOSAL::OvPath;

namespace {

constexpr UINT kSync = 0xC123;
// Made-up values: the recorder just stores them and the tests compare them, so no real window is
// needed.
HWND const kMain = reinterpret_cast<HWND>(0x100);
HWND const kRestart = reinterpret_cast<HWND>(0x200);

// Stands for the window layer: records every message with the atom's text.
struct Recorder : IRestartMessenger {
  struct Item {
    bool sent;
    HWND window;
    UINT message;
    WPARAM item;
    std::wstring text;  // the atom's text for 614, 615, 619
    LPARAM value;
  };
  std::vector<Item> items;
  // Holds the atoms alive at the moment, since DeleteAtom takes them out; a map that is empty at
  // the end means nothing leaked.
  std::map<ATOM, std::wstring> atoms;
  ATOM next = 0xC001;
  UINT GetSyncMessage() override { return kSync; }
  HWND GetMainWindow() override { return kMain; }
  BOOL Post(HWND w, UINT m, WPARAM wp, LPARAM lp) override {
    items.push_back({false, w, m, wp, L"", lp});
    return TRUE;
  }
  // Each sent message is taken to carry an atom in lp. Its text is copied now, because the helper
  // may delete the atom as soon as Send returns.
  LRESULT Send(HWND w, UINT m, WPARAM wp, LPARAM lp) override {
    auto it = atoms.find(static_cast<ATOM>(lp));
    EXPECT_NE(it, atoms.end()) << "atom not alive while it is read";
    items.push_back({true, w, m, wp, it == atoms.end() ? L"" : it->second, lp});
    return 0;
  }
  ATOM AddAtom(const wchar_t* text) override {
    atoms[next] = text;
    return next++;
  }
  // erase returns how many entries went, so deleting an unknown atom, or the same one twice, fails
  // the test.
  void DeleteAtom(ATOM a) override { EXPECT_EQ(atoms.erase(a), 1u); }
  // Keeps the synchronisation messages alone, so the message that closes the main window does not
  // show up in the compared sequences.
  std::vector<WPARAM> Sequence() const {
    std::vector<WPARAM> s;
    for (auto& i : items)
      if (i.message == kSync) s.push_back(i.item);
    return s;
  }
};

// A restart program of its own name for each test process, in the
// program's folder, doing nothing.
class RestartHelperProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both names mean the same file: the bare one goes to the helper, the full host path to the
    // file calls. The process id keeps test processes running side by side from overwriting or
    // removing each other's program.
    name_ = L"OvRestart-test-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
    host_ = sonvera::win32::HostProgramDir() + "/OvRestart-test-" + std::to_string(GetCurrentProcessId()) + ".exe";
    // A copy of true(1): it runs without reading its file again, so the
    // file may go as soon as the test ends.
    std::filesystem::copy_file("/bin/true", host_, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(host_, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove(host_); }
  std::wstring name_;
  std::string host_;
};

}  // namespace

TEST_F(RestartHelperProgram, HandsFilesOverWithDeleteCommands) {
  CRestartHelper helper(name_.c_str());
  Recorder r;
  helper.SetMessenger(&r);
  EXPECT_EQ(helper.GetState(), CRestartHelper::eReady);
  ASSERT_TRUE(helper.Start({OvPath(L"C:\\upd\\a.msi")}, 0));
  EXPECT_EQ(helper.GetState(), CRestartHelper::eStarted);
  // A second call before the hand-over starts nothing; its files and flags count.
  EXPECT_FALSE(helper.Start({OvPath(L"C:\\upd\\b.dat")}, CRestartHelper::eSendDeleteCommand));
  helper.OnAnnounce(kRestart);
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].item, static_cast<WPARAM>(613));
  EXPECT_EQ(r.items[0].value, reinterpret_cast<LPARAM>(kMain));
  EXPECT_FALSE(r.items[0].sent);

  helper.OnHandOver(kRestart);
  EXPECT_EQ(helper.GetState(), CRestartHelper::eFinished);
  // 613 answers the announcement and 614 carries the program's path. Then each file gives a 615
  // with its path and a 619 with its delete command, and 617 ends with the process id. The delete
  // flag came with the second Start, yet it covers a.msi from the first one too.
  EXPECT_EQ(r.Sequence(), (std::vector<WPARAM>{613, 614, 615, 619, 615, 619, 617}));
  EXPECT_EQ(r.items[2].text, L"C:\\upd\\a.msi");
  EXPECT_EQ(r.items[3].text, L"Delete\tC:\\upd\\a.msi");
  EXPECT_EQ(r.items[4].text, L"C:\\upd\\b.dat");
  EXPECT_EQ(r.items[5].text, L"Delete\tC:\\upd\\b.dat");
  EXPECT_FALSE(r.items[1].text.empty());  // the program's own path
  EXPECT_EQ(r.items[6].value, static_cast<LPARAM>(GetCurrentProcessId()));
  EXPECT_FALSE(r.items[6].sent);
  // Then the main window is closed; every atom is gone.
  EXPECT_EQ(r.items.back().window, kMain);
  EXPECT_EQ(r.items.back().message, 0x0010u);
  EXPECT_TRUE(r.atoms.empty());
  // A second request is ignored.
  size_t before = r.items.size();
  helper.OnHandOver(kRestart);
  helper.OnAnnounce(kRestart);
  EXPECT_EQ(r.items.size(), before);
}

// No announcement comes first here, so the sequence lacks 613 and the hand-over still works. With
// eSendAsCommand a file travels as a single 619 holding the bare path, without a 615.
TEST_F(RestartHelperProgram, FilesAsCommandsOnly) {
  CRestartHelper helper(name_.c_str());
  Recorder r;
  helper.SetMessenger(&r);
  ASSERT_TRUE(helper.Start({OvPath(L"C:\\u\\1"), OvPath(L"C:\\u\\2")}, CRestartHelper::eSendAsCommand));
  helper.OnHandOver(kRestart);
  EXPECT_EQ(r.Sequence(), (std::vector<WPARAM>{614, 619, 619, 617}));
  EXPECT_EQ(r.items[1].text, L"C:\\u\\1");
  EXPECT_EQ(r.items[2].text, L"C:\\u\\2");
}

// Uses no fixture, so no program of this name has been put in place and the launch has to fail.
// After that both window messages must stay without effect, or the main window would be closed
// with nothing to restart it.
TEST(RestartHelper, MissingRestartProgramLeavesTheProgramRunning) {
  const std::wstring name = L"OvRestart-missing-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  CRestartHelper helper(name.c_str());
  Recorder r;
  helper.SetMessenger(&r);
  EXPECT_FALSE(helper.Start({OvPath(L"C:\\upd\\a.msi")}, 1));
  EXPECT_EQ(helper.GetState(), CRestartHelper::eStartFailed);
  helper.OnAnnounce(kRestart);
  helper.OnHandOver(kRestart);
  EXPECT_TRUE(r.items.empty());
  // An empty file list is refused as well and leaves the failed state as it was.
  EXPECT_FALSE(helper.Start({}, 1));
  EXPECT_EQ(helper.GetState(), CRestartHelper::eStartFailed);
}

// Without a Start the helper is not waiting for anyone, so neither call may send a message or move
// it out of eReady.
TEST(RestartHelper, AnnouncementsOutsideTheWaitAreIgnored) {
  CRestartHelper helper;
  Recorder r;
  helper.SetMessenger(&r);
  helper.OnAnnounce(kRestart);
  helper.OnHandOver(kRestart);
  EXPECT_TRUE(r.items.empty());
  EXPECT_EQ(helper.GetState(), CRestartHelper::eReady);
}

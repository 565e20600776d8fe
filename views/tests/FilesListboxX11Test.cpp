// The file list's copy and cut read by another X client under Xvfb (the
// test command starts it): xclip takes the selection's files as a URI list
// and, in the form file managers paste from, as "copy" or "cut".
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "views/lists/FilesListbox.h"
#include "views/tests/FilesListTestSupport.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// xclip's reading of the clipboard; meanwhile this thread runs its
// messages, as the program's loop does, so that the delayed formats are
// rendered when the other client asks.
std::string XclipOut(const char* target) {
  sonvera::testing::ToolResult run;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    run = sonvera::testing::RunTool({"xclip", "-selection", "clipboard", "-o", "-t", target});
    done = true;
  });
  EXPECT_TRUE(skintest::PumpUntil([&] { return done.load(); }, 20000));
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

class FilesListboxX11Test : public fileslist_test::ListFixture<CFilesListbox> {};

TEST_F(FilesListboxX11Test, AnotherClientReadsTheCopiedAndTheCutFiles) {
  const std::string dir = sonvera::testing::TestRoot();
  for (const char* name : {"erstes Lied.mp3", "zweites.mp3"})
    Add(fileslist_test::Record(sonvera::win32::HostToMappedPath(dir + "/" + name)));
  Select({0, 1});
  const std::string uris = "file://" + dir + "/erstes%20Lied.mp3\r\nfile://" + dir + "/zweites.mp3\r\n";
  const std::string files = "file://" + dir + "/erstes%20Lied.mp3\nfile://" + dir + "/zweites.mp3";

  ASSERT_EQ(list->CopyToClipboard(false), 1);
  EXPECT_EQ(XclipOut("text/uri-list"), uris);
  EXPECT_EQ(XclipOut("x-special/gnome-copied-files"), "copy\n" + files);

  ASSERT_EQ(list->CopyToClipboard(true), 1);
  EXPECT_EQ(XclipOut("x-special/gnome-copied-files"), "cut\n" + files);
}

}  // namespace

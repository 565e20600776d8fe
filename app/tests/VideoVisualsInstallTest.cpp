// The visual files: a visual written with its slots reads back as the
// engine's own arrangement of those slots; the file's RIFF layout as
// python reads it; files that are no visual are refused.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/VideoVisualsInstall.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "video/VideoComposition.h"

namespace {

using sonvera::testing::RunTool;

std::string HostPath(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/visual-files";
  RunTool({"mkdir", "-p", folder});
  return folder + "/" + name;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// The chunk ids of the file in order, as python walks its RIFF form.
std::string Layout(const std::string& path) {
  const char* script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:4]==b'RIFF' and d[8:12]==b'MAKE', d[:12]\n"
      "assert struct.unpack('<I',d[4:8])[0]==len(d)-8\n"
      "assert d[12:16]==b'LIST' and d[20:24]==b'STUP'\n"
      "end=24+struct.unpack('<I',d[16:20])[0]-4; p=24; ids=[]\n"
      "while p<end+0 and p+8<=len(d):\n"
      "  i=d[p:p+4].decode(); n=struct.unpack('<I',d[p+4:p+8])[0]\n"
      "  ids.append(i if i!='SPLT' else 'S%d'%struct.unpack('<i',d[p+8+568:p+8+572])[0]); p+=8+n+(n&1)\n"
      "print(' '.join(ids))\n";
  const auto r = RunTool({"python3", "-c", script, path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

TEST(VisualFiles, AWrittenVisualReadsBackAsItsSlots) {
  SVideoSlot spectrum;
  spectrum.flags1 = kVideoSlotVisualiser;
  spectrum.rendererIndex = 1;
  spectrum.rendererFlags = 0x3;
  spectrum.effectKeys[3] = 1u << 18;  // key 114
  SVideoSlot slide;
  slide.flags1 = kVideoSlotSlideShow;
  slide.picture.picturePath = L"C:\\Bilder\\";
  slide.picture.displaySeconds = 4;
  const SVideoSlot* slots[IVideoArrangement::kSlots] = {};
  slots[16] = &spectrum;
  slots[3] = &slide;
  const std::string host = HostPath("two.vis");
  ASSERT_TRUE(WriteVisualFile(Win(host), slots));
  std::string expected;
  for (int n = 0; n < IVideoArrangement::kSlots; ++n) {
    expected += n == 3 || n == 16 ? "S3 AVII" : "S0";
    if (n + 1 < IVideoArrangement::kSlots) expected += ' ';
  }
  EXPECT_EQ(Layout(host), expected);

  std::unique_ptr<IVideoArrangement> visual = LoadVisualFile(Win(host));
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(visual->GetFilePath(), Win(host));
  for (int n = 0; n < IVideoArrangement::kSlots; ++n)
    EXPECT_EQ(visual->GetSlotUsed(n), n == 3 || n == 16 ? 1 : 0) << n;
  SVideoSlot* read = visual->GetVideoSlot(16);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(visual->GetSlotKind(16), IVideoArrangement::kVideoKind);
  EXPECT_EQ(read->flags1, kVideoSlotVisualiser);
  EXPECT_NE(read->flags2 & kVideoSlotActive, 0u);
  EXPECT_EQ(read->rendererIndex, 1);
  EXPECT_EQ(read->rendererFlags, 0x3u);
  EXPECT_EQ(read->effectKeys[3], 1u << 18);
  EXPECT_EQ(visual->GetVideoSlot(3)->picture.picturePath, L"C:\\Bilder\\");
  EXPECT_EQ(visual->GetVideoSlot(3)->picture.displaySeconds, 4);
}

TEST(VisualFiles, FilesThatAreNoVisualAreRefused) {
  EXPECT_EQ(LoadVisualFile(Win(HostPath("missing.vis"))), nullptr);
  const std::string text = HostPath("text.vis");
  std::ofstream(text) << "no arrangement";
  EXPECT_EQ(LoadVisualFile(Win(text)), nullptr);
  // An arrangement without video tracks shows nothing of its own.
  const SVideoSlot* none[IVideoArrangement::kSlots] = {};
  const std::string empty = HostPath("empty.vis");
  ASSERT_TRUE(WriteVisualFile(Win(empty), none));
  EXPECT_EQ(LoadVisualFile(Win(empty)), nullptr);
  // A slot record cut short for its version is not taken.
  SVideoSlot spectrum;
  spectrum.flags1 = kVideoSlotVisualiser;
  const SVideoSlot* one[IVideoArrangement::kSlots] = {};
  one[16] = &spectrum;
  const std::string cut = HostPath("cut.vis");
  ASSERT_TRUE(WriteVisualFile(Win(cut), one));
  // The AVII chunk is the last of the list: cut its block by 100 bytes and
  // fix the sizes of the chunk, the list and the form.
  const auto r = RunTool({"python3", "-c",
                          "import struct,sys\n"
                          "p=sys.argv[1]; d=bytearray(open(p,'rb').read())\n"
                          "i=d.rfind(b'AVII'); n=struct.unpack('<I',d[i+4:i+8])[0]\n"
                          "d=d[:i+8+n-100]+d[i+8+n:]\n"
                          "struct.pack_into('<I',d,i+4,n-100)\n"
                          "struct.pack_into('<I',d,4,len(d)-8); struct.pack_into('<I',d,16,len(d)-20)\n"
                          "open(p,'wb').write(d)\n",
                          cut});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(LoadVisualFile(Win(cut)), nullptr);
}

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

namespace {

// A visual of one video track (slot 5) as python writes it: its slot
// record with the given flag word, a file record naming `file` and a
// parameter chunk of two entries for key 132 (ids 0 and 2) whose track
// number is `split`.
const char* kWriteVideoVisual =
    "import struct,sys\n"
    "out,flags,file,split=sys.argv[1],int(sys.argv[2]),sys.argv[3],int(sys.argv[4])\n"
    "b=struct.pack('<4i',1,65535,0,0)+struct.pack('<11i',0,-1,0,0,0,0,0,0,0,0,0)\n"
    "keys=[0]*8; keys[4]=1<<4\n"
    "b+=struct.pack('<8I',*keys)+bytes(32)+struct.pack('<i',0)+struct.pack('<I',flags)\n"
    "b+=bytes(4*(6+12+8+1+8+2))+struct.pack('<i',0)*10+bytes(20)+struct.pack('<i',15)+bytes(856-24)\n"
    "fm=bytearray(1328); p=file.encode(); fm[260:260+len(p)]=p; fm[0:len(p)]=p\n"
    "def entry(i,kind,value):\n"
    "  return struct.pack('<i8Iii',8,*keys,i,kind)+bytes(4)+struct.pack('<q',value)\n"
    "data=entry(0,1,-4000)+entry(2,1,77)\n"
    "avif=struct.pack('<5i',20,2,split,0,len(data))+data\n"
    "track=bytearray(644); struct.pack_into('<i',track,0,1); struct.pack_into('<i',track,568,3)\n"
    "chunks=b''\n"
    "for n in range(24):\n"
    "  chunks+=b'SPLT'+struct.pack('<I',644)+(bytes(track) if n==5 else bytes(644))\n"
    "  if n==5:\n"
    "    if file: chunks+=b'FMFI'+struct.pack('<I',len(fm))+bytes(fm)\n"
    "    chunks+=b'AVIF'+struct.pack('<I',len(avif))+avif\n"
    "    chunks+=b'AVII'+struct.pack('<I',len(b))+b\n"
    "stup=b'STUP'+chunks\n"
    "form=b'MAKE'+b'LIST'+struct.pack('<I',len(stup))+stup\n"
    "open(out,'wb').write(b'RIFF'+struct.pack('<I',len(form))+form)\n";

std::string WriteVideoVisual(const std::string& name, DWORD flags, const std::string& file, int split = 5) {
  const std::string host = HostPath(name);
  const auto r = RunTool({"python3", "-c", kWriteVideoVisual, host, std::to_string(flags), file, std::to_string(split)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return host;
}

}  // namespace

TEST(VisualFiles, AVideoTrackBringsItsFileAndItsEffectParameters) {
  const std::wstring program = L"C:\\Sonvera";
  const struct {
    DWORD flags;
    const char* file;
    const wchar_t* expected;
  } cases[] = {
      {kVideoSlotDirectShow, "VideoFX\\Movies\\clip.ovv", L"C:\\Sonvera\\VideoFX\\Movies\\clip.ovv"},
      // A picture-file slot plays its file as a video source too.
      {kVideoSlotAviFile, "VideoFX\\.\\Movies\\..\\clip.avi", L"C:\\Sonvera\\VideoFX\\clip.avi"},
      {kVideoSlotDirectShow, "D:\\Filme\\clip.mp4", L"D:\\Filme\\clip.mp4"},
      // A path that climbs out of the program's folder names no file.
      {kVideoSlotDirectShow, "..\\..\\Windows\\clip.avi", L""},
      {kVideoSlotDirectShow, "", L""},
      // A visualiser slot plays no file.
      {kVideoSlotVisualiser, "clip.avi", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string host = WriteVideoVisual("video.vis", c.flags, c.file);
    std::unique_ptr<IVideoArrangement> visual = LoadVisualFile(Win(host), program);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetSlotFilePath(5), c.expected);
    const SVideoSlot* slot = visual->GetVideoSlot(5);
    ASSERT_NE(slot, nullptr);
    if (*c.expected != 0) {
      EXPECT_EQ(slot->flags1, kVideoSlotDirectShow);
    }
    EXPECT_EQ(slot->source.sourceId, 0);
    // The parameter list: both entries for key 132, in order.
    ASSERT_NE(slot->effectParameters, nullptr);
    ASSERT_EQ(slot->effectParameters->GetCount(), 2);
    const VidEffParam& first = slot->effectParameters->GetAt(0);
    const VidEffParam& second = slot->effectParameters->GetAt(1);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.kind, kVidEffParamInt);
    EXPECT_EQ(first.IntValue(), -4000);
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(second.IntValue(), 77);
    EXPECT_EQ(first.keys.words[4], 1u << 4);
    EXPECT_EQ(first.keys.words[0], 0u);
  }
  // A parameter chunk of another track is not this track's.
  const std::string other = WriteVideoVisual("other.vis", kVideoSlotDirectShow, "clip.ovv", 4);
  std::unique_ptr<IVideoArrangement> visual = LoadVisualFile(Win(other), program);
  ASSERT_NE(visual, nullptr);
  ASSERT_NE(visual->GetVideoSlot(5), nullptr);
  EXPECT_EQ(visual->GetVideoSlot(5)->effectParameters, nullptr);
  EXPECT_EQ(visual->GetSlotFilePath(5), L"C:\\Sonvera\\clip.ovv");
  EXPECT_EQ(visual->GetSlotFilePath(4), L"");
}

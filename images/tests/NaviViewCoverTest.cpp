// The cover panel in a window of the headless window layer: a title with a
// tag picture shows that picture centred in the panel, others show the
// caption that fits them; a cover stored for the title later is shown at
// once.

#include "images/NaviViewCover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <regex>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "images/CoverITunes.h"
#include "images/CoverPreviewDlg.h"
#include "images/CoverViewDlg.h"
#include "images/OVC3Manager.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "platform/mfc/AfxOle.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Clipboard.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace {

std::wstring Win(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

void MakeMp3(const fs::path& file, const char* colour, int width, int height) {
  const std::string wave = file.string() + ".wav";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "0.3", "sine", "440"}).exitCode,
            0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wave, file.string()}).exitCode, 0);
  fs::remove(wave);
  if (colour == nullptr) return;
  const std::string png = file.string() + ".png";
  ASSERT_EQ(RunTool({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                     std::string("xc:") + colour, png})
                .exitCode,
            0);
  auto r = RunTool({"/usr/bin/python3", "-c",
                    "import sys\n"
                    "from mutagen.id3 import ID3, APIC\n"
                    "tags = ID3()\n"
                    "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read()))\n"
                    "tags.save(sys.argv[1], v2_version=3)\n",
                    file.string(), png});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

class NaviViewCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
    core_ = std::make_unique<COvID3v2Core>(
        sonvera::win32::HostToMappedPath(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
    ASSERT_TRUE(core_->IsAvailable());
    CCoverCache::SetId3Core(core_.get());
    // The tag writer of a cover set in the panel uses the same tag server.
    CWriteContentInfo::SetId3Core(core_.get());
    folder_ = fs::path(sonvera::testing::TestRoot()) / "panel";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 240},
                               nullptr, 0));
    panel_ = std::make_unique<CNaviViewCover>();
    ASSERT_TRUE(panel_->Make(&host_, 1618, RECT{0, 0, 200, 150}));
  }
  void TearDown() override {
    panel_.reset();
    if (host_.GetSafeHwnd() != nullptr) host_.DestroyWindow();
    CCoverCache::SetId3Core(nullptr);
    CWriteContentInfo::SetId3Core(nullptr);
    CCoverCache::DestroyInstance();
    COVC3Manager::ResetInstance();
  }
  CFileInfo Record(const fs::path& file, int fileId) {
    CFileInfo record;
    record.SetPathText(Win(file).c_str());
    if (fileId > 0) record.SetFileID(fileId);
    return record;
  }
  std::unique_ptr<COvID3v2Core> core_;
  fs::path folder_;
  CWnd host_;
  std::unique_ptr<CNaviViewCover> panel_;
};

TEST_F(NaviViewCoverTest, ATitleWithATagPictureShowsItCentred) {
  MakeMp3(folder_ / "red.mp3", "rgb(220,20,30)", 60, 30);
  panel_->SetRecord(Record(folder_ / "red.mp3", 31));
  panel_->Refresh();
  EXPECT_FALSE(panel_->IsDefaultShown());
  EXPECT_STREQ(panel_->GetCaption(), L"");
  // A picture smaller than the panel keeps its size, centred in the area
  // inside the 3-pixel margin.
  const RECT drawn = panel_->GetDrawnRect();
  EXPECT_EQ(drawn.left, 3 + (194 - 60) / 2);
  EXPECT_EQ(drawn.top, 3 + (144 - 30) / 2);
  EXPECT_EQ(drawn.right - drawn.left, 60);
  EXPECT_EQ(drawn.bottom - drawn.top, 30);
}

TEST_F(NaviViewCoverTest, CaptionsForNoTitleNoCoverAndNoLibraryRecord) {
  EXPECT_STREQ(panel_->GetCaption(), L"Kein Titel ausgewählt.");
  MakeMp3(folder_ / "plain.mp3", nullptr, 0, 0);
  panel_->SetRecord(Record(folder_ / "plain.mp3", 32));
  panel_->Refresh();
  EXPECT_TRUE(panel_->IsDefaultShown());
  EXPECT_STREQ(panel_->GetCaption(), L"Cover suchen\noder\nhierher ziehen.");
  panel_->SetRecord(Record(folder_ / "plain.mp3", 0));
  panel_->Refresh();
  EXPECT_STREQ(panel_->GetCaption(), L"Die Coveranzeige ist nicht möglich.");
  // The shown file is known by its path, in any case; cleared without
  // keeping it, the panel has no title again.
  EXPECT_TRUE(panel_->ShowsPath(Win(folder_ / "PLAIN.MP3").c_str()));
  EXPECT_FALSE(panel_->ShowsPath(Win(folder_ / "other.mp3").c_str()));
  panel_->ClearRecord(false);
  EXPECT_FALSE(panel_->ShowsPath(Win(folder_ / "plain.mp3").c_str()));
  EXPECT_STREQ(panel_->GetCaption(), L"Kein Titel ausgewählt.");
}

TEST_F(NaviViewCoverTest, ACoverSetLaterIsShownAtOnce) {
  MakeMp3(folder_ / "later.mp3", nullptr, 0, 0);
  const CFileInfo record = Record(folder_ / "later.mp3", 33);
  panel_->SetRecord(record);
  panel_->Refresh();
  ASSERT_TRUE(panel_->IsDefaultShown());
  const fs::path picture = folder_ / "chosen.png";
  ASSERT_EQ(RunTool({"convert", "-size", "40x40", "xc:blue", picture.string()}).exitCode, 0);
  // A cover the user chose for an audio record: the cache tells the panel.
  CFileInfo audio = record;
  audio.SetFileType(CFileInfo::eTypeMp3);
  ASSERT_TRUE(CCoverCache::GetInstance()->SetCoverFromFile(audio, Win(picture)));
  EXPECT_FALSE(panel_->IsDefaultShown());
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 40);
}

// A click opens the enlarged window only on a library title's own cover:
// not on the default cover, not on a title outside the library, not with
// Shift or Ctrl held.
int g_enlarged = 0;
LONG g_enlargedWidth = 0;
bool g_enlargedTag = false, g_enlargedOwnCover = false;
void CountEnlarged(const CoverItemPtr& item, const CEasyPicViewer* tag, bool hasCover, CWnd*) {
  ++g_enlarged;
  g_enlargedTag = tag != nullptr && tag->HasPicture();
  g_enlargedOwnCover = hasCover;
  LONG height = 0;
  if (item) item->GetSize(g_enlargedWidth, height);
}

TEST_F(NaviViewCoverTest, AClickOnALibraryTitlesOwnCoverOpensItEnlarged) {
  MakeMp3(folder_ / "red.mp3", "rgb(220,20,30)", 120, 90);
  // Alone in its folder: no folder picture stands in for its cover.
  fs::create_directories(folder_ / "bare");
  MakeMp3(folder_ / "bare" / "plain.mp3", nullptr, 0, 0);
  const CNaviViewCover::EnlargedViewer previous = CNaviViewCover::SetEnlargedViewer(&CountEnlarged);
  struct Case {
    const char* what;
    const char* file;
    int fileId;
    WPARAM keys;
    int opened;
  } cases[] = {{"the title's own cover", "red.mp3", 41, 0, 1},
               {"with Shift held", "red.mp3", 41, MK_SHIFT, 0},
               {"with Ctrl held", "red.mp3", 41, MK_CONTROL, 0},
               {"the default cover", "bare/plain.mp3", 42, 0, 0},
               {"a title outside the library", "red.mp3", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_enlarged = 0;
    g_enlargedWidth = 0;
    panel_->SetRecord(Record(folder_ / c.file, c.fileId));
    panel_->Refresh();
    panel_->SendMessage(WM_LBUTTONUP, c.keys, MAKELPARAM(50, 50));
    EXPECT_EQ(g_enlarged, c.opened);
    if (c.opened != 0) {
      EXPECT_EQ(g_enlargedWidth, 120);
    }
  }
  CNaviViewCover::SetEnlargedViewer(previous);
}

// The enlarged window opens with its picture at the cover's own size and
// "100%" as its title; its menu's "Halbe Größe" halves it ("50%") and
// "Tatsächliche Größe" brings it back; a small cover still gets a window
// of 300 x 200.
TEST_F(NaviViewCoverTest, TheEnlargedCoverOpensAtItsSizeAndItsMenuZoomsIt) {
  auto title = [](CWnd& window) {
    wchar_t text[64] = {};
    ::GetWindowTextW(window.GetSafeHwnd(), text, 64);
    return std::wstring(text);
  };
  auto pictureSize = [](CCoverViewDlg& dialog) {
    RECT r{};
    ::GetClientRect(dialog.GetPicture().GetSafeHwnd(), &r);
    return std::make_pair(static_cast<long>(r.right), static_cast<long>(r.bottom));
  };
  MakeMp3(folder_ / "big.mp3", "rgb(20,120,220)", 400, 320);
  panel_->SetRecord(Record(folder_ / "big.mp3", 43));
  panel_->Refresh();
  ASSERT_TRUE(panel_->CanShowEnlarged());
  {
    CCoverViewDlg dialog(panel_->GetItem(), true, &host_);
    ASSERT_TRUE(dialog.Create(CCoverViewDlg::IDD, &host_));
    EXPECT_EQ(pictureSize(dialog), std::make_pair(400L, 320L));
    EXPECT_EQ(title(dialog), L"100%");
    dialog.ShowWindow(SW_SHOW);
    ::UpdateWindow(dialog.GetPicture().GetSafeHwnd());
    const RECT drawn = dialog.GetPicture().GetDrawnRect();
    EXPECT_EQ(drawn.right - drawn.left, 400);
    EXPECT_EQ(drawn.bottom - drawn.top, 320);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverViewDlg::ID_ZOOM_HALF, 0), 0);
    EXPECT_EQ(pictureSize(dialog).second, 160L);
    EXPECT_EQ(title(dialog), L"50%");
    ::UpdateWindow(dialog.GetPicture().GetSafeHwnd());
    EXPECT_EQ(dialog.GetPicture().GetDrawnRect().right - dialog.GetPicture().GetDrawnRect().left, 200);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverViewDlg::ID_ZOOM_ACTUAL, 0), 0);
    EXPECT_EQ(pictureSize(dialog), std::make_pair(400L, 320L));
    EXPECT_EQ(title(dialog), L"100%");
    dialog.DestroyWindow();
  }
  MakeMp3(folder_ / "small.mp3", "rgb(20,200,60)", 100, 100);
  panel_->SetRecord(Record(folder_ / "small.mp3", 44));
  panel_->Refresh();
  ASSERT_TRUE(panel_->CanShowEnlarged());
  {
    CCoverViewDlg dialog(panel_->GetItem(), true, &host_);
    ASSERT_TRUE(dialog.Create(CCoverViewDlg::IDD, &host_));
    RECT window{};
    ::GetWindowRect(dialog.GetSafeHwnd(), &window);
    EXPECT_EQ(window.right - window.left, 300);
    EXPECT_EQ(window.bottom - window.top, 200);
    EXPECT_EQ(title(dialog), L"100%");
    dialog.DestroyWindow();
  }
}

// "Bilddatei als Cover auswählen...": a picture larger than 10 MiB is
// refused with the message that names both sizes and changes nothing; on
// a title without a cover of its own the picture is taken without a
// question; a title's own cover is replaced only after "Ja" to the
// question, whose default button is "Nein".
std::vector<std::pair<std::wstring, UINT>> g_asked;
int g_answer = IDNO;
int RecordAsked(CWnd*, const std::wstring& text, UINT flags) {
  g_asked.emplace_back(text, flags);
  return g_answer;
}

TEST_F(NaviViewCoverTest, APictureFileBecomesTheCoverWithinItsLimitAndAfterTheQuestion) {
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&RecordAsked);
  fs::create_directories(folder_ / "bare");
  MakeMp3(folder_ / "bare" / "plain.mp3", nullptr, 0, 0);
  CFileInfo record = Record(folder_ / "bare" / "plain.mp3", 51);
  record.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(record);
  panel_->Refresh();
  ASSERT_TRUE(panel_->IsDefaultShown());
  // 12 MiB: refused before it is read.
  const fs::path huge = folder_ / "huge.jpg";
  std::ofstream(huge, std::ios::binary) << std::string(12u << 20, 'x');
  g_asked.clear();
  EXPECT_FALSE(panel_->SetCoverFromPictureFile(Win(huge)));
  ASSERT_EQ(g_asked.size(), 1u);
  // Both sizes as the program writes sizes (its decimal sign as it comes).
  EXPECT_TRUE(std::regex_search(g_asked[0].first, std::wregex(L"^Sie haben eine Bilddatei ausgewählt, die 12[.,]0 MB "
                                                              L"groß ist\\. .*weniger als 10[.,]0 MB ist\\.")))
      << sonvera::win32::WideToUtf8(g_asked[0].first);
  EXPECT_EQ(g_asked[0].second & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_TRUE(panel_->IsDefaultShown());
  // Exactly 10 MiB is still a picture the panel reads (it is not one, so
  // nothing is stored, but no size message comes).
  const fs::path limit = folder_ / "limit.jpg";
  std::ofstream(limit, std::ios::binary) << std::string(10u << 20, 'x');
  g_asked.clear();
  EXPECT_FALSE(panel_->SetCoverFromPictureFile(Win(limit)));
  EXPECT_TRUE(g_asked.empty());

  // Without a cover of its own: no question.
  const fs::path green = folder_ / "green.png";
  ASSERT_EQ(RunTool({"convert", "-size", "40x40", "xc:rgb(20,200,60)", green.string()}).exitCode, 0);
  EXPECT_TRUE(panel_->SetCoverFromPictureFile(Win(green)));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_FALSE(panel_->IsDefaultShown());
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 40);

  // Now it has one: "Nein" keeps it, "Ja" replaces it.
  const fs::path wide = folder_ / "wide.png";
  ASSERT_EQ(RunTool({"convert", "-size", "80x20", "xc:rgb(20,60,200)", wide.string()}).exitCode, 0);
  g_answer = IDNO;
  EXPECT_FALSE(panel_->SetCoverFromPictureFile(Win(wide)));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].first, L"Diese Audiodatei enthält schon ein Cover. Wollen Sie es wirklich ersetzen?");
  EXPECT_EQ(g_asked[0].second & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(g_asked[0].second & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 40);
  g_answer = IDYES;
  g_asked.clear();
  EXPECT_TRUE(panel_->SetCoverFromPictureFile(Win(wide)));
  EXPECT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 80);
  CNaviViewCover::SetAsker(previous);
}

// "Cover aus Zwischenablage einfügen": a picture on the clipboard (a
// 24-bit DIB, as a picture program puts it there) becomes the cover; an
// empty clipboard gives the message and changes nothing; over a cover of
// its own the question comes first and "Nein" keeps it.
void PutDibOnClipboard(int width, int height, BYTE r, BYTE g, BYTE b) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * height);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(header);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::memcpy(dib.data(), &header, sizeof(header));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = dib.data() + sizeof(header) + static_cast<size_t>(y) * stride + x * 3;
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, dib.size());
  std::memcpy(::GlobalLock(block), dib.data(), dib.size());
  ::GlobalUnlock(block);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::SetClipboardData(CF_DIB, block);
  ::CloseClipboard();
}

TEST_F(NaviViewCoverTest, TheClipboardsPictureBecomesTheCoverAndAnEmptyClipboardIsTold) {
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&RecordAsked);
  fs::create_directories(folder_ / "bare");
  MakeMp3(folder_ / "bare" / "plain.mp3", nullptr, 0, 0);
  CFileInfo record = Record(folder_ / "bare" / "plain.mp3", 61);
  record.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(record);
  panel_->Refresh();
  ASSERT_TRUE(panel_->IsDefaultShown());
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  ::CloseClipboard();
  g_asked.clear();
  EXPECT_FALSE(panel_->PasteCover());
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].first,
            L"Die Zwischenablage enthält keine Bildinformationen oder das Bildformat ist falsch.");
  EXPECT_EQ(g_asked[0].second & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(panel_->IsDefaultShown());

  ASSERT_NO_FATAL_FAILURE(PutDibOnClipboard(60, 40, 220, 20, 30));
  g_asked.clear();
  EXPECT_TRUE(panel_->PasteCover());
  EXPECT_TRUE(g_asked.empty());
  EXPECT_FALSE(panel_->IsDefaultShown());
  const RECT drawn = panel_->GetDrawnRect();
  EXPECT_EQ(drawn.right - drawn.left, 60);
  EXPECT_EQ(drawn.bottom - drawn.top, 40);
  // The pasted picture's own colour, where the panel drew it.
  HDC dc = ::GetDC(panel_->GetSafeHwnd());
  const COLORREF middle = ::GetPixel(dc, (drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
  ::ReleaseDC(panel_->GetSafeHwnd(), dc);
  EXPECT_NEAR(GetRValue(middle), 220, 8);
  EXPECT_NEAR(GetGValue(middle), 20, 8);
  EXPECT_NEAR(GetBValue(middle), 30, 8);

  ASSERT_NO_FATAL_FAILURE(PutDibOnClipboard(90, 30, 20, 60, 200));
  g_answer = IDNO;
  g_asked.clear();
  EXPECT_FALSE(panel_->PasteCover());
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].first, L"Diese Audiodatei enthält schon ein Cover. Wollen Sie es wirklich ersetzen?");
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 60);
  CNaviViewCover::SetAsker(previous);
}

// What mutagen reads of a file's cover tag: "<mime> <type> <bytes>" for an
// MP3's APIC frames, "<format> <bytes>" for an MP4's covr atom, one line
// each; the picture bytes themselves go to `dump` (the first picture).
std::string TagCovers(const fs::path& file, const fs::path& dump) {
  auto r = RunTool({"/usr/bin/python3", "-c",
                    "import sys, mutagen\n"
                    "from mutagen.mp4 import MP4, MP4Cover\n"
                    "from mutagen.id3 import ID3\n"
                    "out = []\n"
                    "pics = []\n"
                    "if sys.argv[1].endswith('.mp3'):\n"
                    "  try:\n"
                    "    frames = ID3(sys.argv[1]).getall('APIC')\n"
                    "  except mutagen.id3.ID3NoHeaderError:\n"
                    "    frames = []\n"
                    "  for f in frames:\n"
                    "    out.append('%s %d %d' % (f.mime, f.type, len(f.data))); pics.append(f.data)\n"
                    "else:\n"
                    "  for c in MP4(sys.argv[1]).tags.get('covr', []):\n"
                    "    kind = 'jpeg' if c.imageformat == MP4Cover.FORMAT_JPEG else 'png'\n"
                    "    out.append('%s %d' % (kind, len(c))); pics.append(bytes(c))\n"
                    "if pics: open(sys.argv[2], 'wb').write(pics[0])\n"
                    "print('\\n'.join(out))\n",
                    file.string(), dump.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

std::string Identify(const fs::path& picture) {
  auto r = RunTool({"identify", "-format", "%m %wx%h %[pixel:p{5,5}]", picture.string()});
  return r.exitCode == 0 ? r.out : "unreadable: " + r.err;
}

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void MakeM4a(const fs::path& file) {
  auto r = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.3", "-c:a", "aac",
                    "-b:a", "96k", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// A cover set in the panel goes into the title's own tag as well: the MP3
// gets an APIC front cover with the picture file's bytes, the MP4 a covr
// atom; a pasted bitmap (no format a tag carries) is written as a PNG of
// the same picture.
TEST_F(NaviViewCoverTest, ACoverSetInThePanelIsWrittenIntoTheTitlesTag) {
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&RecordAsked);
  g_answer = IDYES;
  const fs::path png = folder_ / "cover.png", jpeg = folder_ / "cover.jpg", dump = folder_ / "read.bin";
  ASSERT_EQ(RunTool({"convert", "-size", "48x36", "xc:rgb(30,160,90)", png.string()}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", "-size", "64x40", "xc:rgb(200,40,40)", "-quality", "95", jpeg.string()}).exitCode, 0);

  fs::create_directories(folder_ / "mp3");
  MakeMp3(folder_ / "mp3" / "song.mp3", nullptr, 0, 0);
  ASSERT_EQ(TagCovers(folder_ / "mp3" / "song.mp3", dump), "\n");
  CFileInfo mp3 = Record(folder_ / "mp3" / "song.mp3", 71);
  mp3.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(mp3);
  panel_->Refresh();
  ASSERT_TRUE(panel_->SetCoverFromPictureFile(Win(png)));
  EXPECT_EQ(TagCovers(folder_ / "mp3" / "song.mp3", dump),
            "image/png 3 " + std::to_string(fs::file_size(png)) + "\n");
  EXPECT_EQ(FileBytes(dump), FileBytes(png));
  // The audio is still there for a decoder.
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", (folder_ / "mp3" / "song.mp3").string()}).exitCode, 0);

  // Pasted over it (after "Ja"): one picture, a PNG of the pasted bitmap.
  ASSERT_NO_FATAL_FAILURE(PutDibOnClipboard(30, 20, 20, 60, 200));
  g_asked.clear();
  ASSERT_TRUE(panel_->PasteCover());
  EXPECT_EQ(g_asked.size(), 1u);
  const std::string pasted = TagCovers(folder_ / "mp3" / "song.mp3", dump);
  EXPECT_EQ(pasted.rfind("image/png 3 ", 0), 0u) << pasted;
  EXPECT_EQ(std::count(pasted.begin(), pasted.end(), '\n'), 1) << pasted;
  EXPECT_EQ(Identify(dump), "PNG 30x20 srgb(20,60,200)");

  fs::create_directories(folder_ / "mp4");
  MakeM4a(folder_ / "mp4" / "song.m4a");
  CFileInfo m4a = Record(folder_ / "mp4" / "song.m4a", 72);
  m4a.SetFileType(CFileInfo::eTypeAac);
  panel_->SetRecord(m4a);
  panel_->Refresh();
  ASSERT_TRUE(panel_->IsDefaultShown());
  ASSERT_TRUE(panel_->SetCoverFromPictureFile(Win(jpeg)));
  EXPECT_EQ(TagCovers(folder_ / "mp4" / "song.m4a", dump), "jpeg " + std::to_string(fs::file_size(jpeg)) + "\n");
  EXPECT_EQ(FileBytes(dump), FileBytes(jpeg));
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", (folder_ / "mp4" / "song.m4a").string()}).exitCode, 0);
  CNaviViewCover::SetAsker(previous);
}

// A title whose file already carries a tag picture asks before the picture
// is replaced, and "Nein" leaves the tag alone.
TEST_F(NaviViewCoverTest, ATagPictureIsReplacedOnlyAfterTheQuestion) {
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&RecordAsked);
  fs::create_directories(folder_ / "tagged");
  MakeMp3(folder_ / "tagged" / "red.mp3", "rgb(220,20,30)", 50, 50);
  const fs::path dump = folder_ / "read.bin", png = folder_ / "new.png";
  const std::string before = TagCovers(folder_ / "tagged" / "red.mp3", dump);
  ASSERT_EQ(RunTool({"convert", "-size", "20x20", "xc:blue", png.string()}).exitCode, 0);
  panel_->SetRecord(Record(folder_ / "tagged" / "red.mp3", 73));
  panel_->Refresh();
  g_answer = IDNO;
  g_asked.clear();
  EXPECT_FALSE(panel_->SetCoverFromPictureFile(Win(png)));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].second & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
  EXPECT_EQ(TagCovers(folder_ / "tagged" / "red.mp3", dump), before);
  CNaviViewCover::SetAsker(previous);
}

// Files dragged onto the panel: a picture file is taken with the copy
// effect and becomes the cover (tag and panel); a drag of other files is
// refused; a panel without a title refuses any drag.
TEST_F(NaviViewCoverTest, APictureFileDroppedOnThePanelBecomesTheCover) {
  IDropTarget* target = panel_->GetDropTargetInterface();
  ASSERT_NE(target, nullptr);
  const fs::path png = folder_ / "dropped.png", text = folder_ / "notes.txt", dump = folder_ / "read.bin";
  ASSERT_EQ(RunTool({"convert", "-size", "70x50", "xc:rgb(240,200,20)", png.string()}).exitCode, 0);
  std::ofstream(text) << "no picture";
  auto drag = [&](std::vector<std::wstring> paths, bool drop, HRESULT& result) {
    auto* data = new COleDataSource;
    data->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles(paths));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    RECT at{};
    ::GetWindowRect(panel_->GetSafeHwnd(), &at);
    const POINTL point{at.left + 20, at.top + 20};
    result = target->DragEnter(data->GetInterface(), MK_LBUTTON, point, &effect);
    if (drop && result == S_OK && effect != DROPEFFECT_NONE) {
      DWORD over = DROPEFFECT_COPY | DROPEFFECT_MOVE;
      target->DragOver(MK_LBUTTON, point, &over);
      effect = over;
      target->Drop(data->GetInterface(), 0, point, &over);
    } else {
      target->DragLeave();
    }
    data->ExternalRelease();
    return effect;
  };
  HRESULT result = S_OK;
  EXPECT_EQ(drag({Win(png)}, false, result), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(result, E_FAIL);

  fs::create_directories(folder_ / "bare");
  MakeMp3(folder_ / "bare" / "plain.mp3", nullptr, 0, 0);
  CFileInfo record = Record(folder_ / "bare" / "plain.mp3", 74);
  record.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(record);
  panel_->Refresh();
  ASSERT_TRUE(panel_->IsDefaultShown());
  EXPECT_EQ(drag({Win(text)}, true, result), static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_TRUE(panel_->IsDefaultShown());
  EXPECT_FALSE(panel_->IsDragHover());

  // While a picture is over the panel it names the title it would go to;
  // it leaves, and the caption is back.
  {
    CFileInfo named = record;
    named.SetTitle(L"Eisfeld");
    named.SetArtist(L"Bruno Kalt");
    panel_->SetRecord(named);
    panel_->Refresh();
    auto* data = new COleDataSource;
    data->CacheGlobalData(CF_HDROP, sonvera::win32::user::MakeDropFiles({Win(png)}));
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_EQ(target->DragEnter(data->GetInterface(), MK_LBUTTON, POINTL{20, 20}, &effect), S_OK);
    EXPECT_TRUE(panel_->IsDragHover());
    EXPECT_STREQ(panel_->GetCaption(), L"CD-Cover für\n\"Eisfeld / Bruno Kalt\".");
    target->DragLeave();
    data->ExternalRelease();
    EXPECT_STREQ(panel_->GetCaption(), L"Cover suchen\noder\nhierher ziehen.");
  }
  // The first picture among the files is the one taken.
  EXPECT_EQ(drag({Win(text), Win(png)}, true, result), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(result, S_OK);
  EXPECT_FALSE(panel_->IsDragHover());
  EXPECT_FALSE(panel_->IsDefaultShown());
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 70);
  EXPECT_EQ(TagCovers(folder_ / "bare" / "plain.mp3", dump), "image/png 3 " + std::to_string(fs::file_size(png)) + "\n");
}

// After file operations: a file changed in place is looked at again in
// every panel that shows it, a deleted one clears them, a rename or
// another file's change leaves them as they are.
TEST_F(NaviViewCoverTest, FileOperationsUpdateThePanelsThatShowTheFile) {
  MakeMp3(folder_ / "red.mp3", "rgb(220,20,30)", 60, 30);
  MakeMp3(folder_ / "other.mp3", nullptr, 0, 0);
  CNaviViewCover second;
  ASSERT_TRUE(second.Make(&host_, 1619, RECT{0, 150, 200, 240}));
  for (CNaviViewCover* panel : {panel_.get(), &second}) {
    panel->SetRecord(Record(folder_ / "red.mp3", 81));
    panel->Refresh();
    ASSERT_EQ(panel->GetDrawnRect().right - panel->GetDrawnRect().left, 60);
  }
  // The tag picture replaced outside the program.
  MakeMp3(folder_ / "red.mp3", "rgb(20,20,230)", 90, 30);
  const std::wstring path = Win(folder_ / "red.mp3");
  CCoverCache::GetInstance()->ForgetSourcePath(path);
  CNaviViewCover::UpdateCoverPanelsForPath(Win(folder_ / "other.mp3").c_str(), Win(folder_ / "other.mp3").c_str());
  CNaviViewCover::UpdateCoverPanelsForPath(path.c_str(), Win(folder_ / "renamed.mp3").c_str());
  for (CNaviViewCover* panel : {panel_.get(), &second}) {
    EXPECT_TRUE(panel->ShowsPath(path.c_str()));
    EXPECT_EQ(panel->GetDrawnRect().right - panel->GetDrawnRect().left, 60);
  }
  CNaviViewCover::UpdateCoverPanelsForPath(Win(folder_ / "RED.MP3").c_str(), path.c_str());
  for (CNaviViewCover* panel : {panel_.get(), &second})
    EXPECT_EQ(panel->GetDrawnRect().right - panel->GetDrawnRect().left, 90);
  CNaviViewCover::UpdateCoverPanelsForPath(path.c_str(), L"");
  for (CNaviViewCover* panel : {panel_.get(), &second}) {
    EXPECT_FALSE(panel->HasRecord());
    EXPECT_STREQ(panel->GetCaption(), L"Kein Titel ausgewählt.");
  }
}

// "Cover suchen...": without a cover service the command says there is
// none and changes nothing; an installed lookup's picture becomes the
// cover, in the title's file too when the user asked for that, and a
// click on the default cover starts it.
struct FakeLookup final : ICoverLookup {
  bool CanLookUpCover(const CFileInfo&, bool, CWnd*) override { return true; }
  bool LookUpCover(const CFileInfo&, CWnd*, std::wstring& picture, bool& saveInFile) override {
    ++runs;
    picture = file;
    saveInFile = save;
    return true;
  }
  bool IsAvailable() const override { return available; }
  std::wstring file;
  bool save = false;
  bool available = true;
  int runs = 0;
};

TEST_F(NaviViewCoverTest, TheLookupRefusesWithoutAServiceAndTakesAnInstalledLookupsPicture) {
  const CNaviViewCover::Asker previous = CNaviViewCover::SetAsker(&RecordAsked);
  fs::create_directories(folder_ / "bare");
  MakeMp3(folder_ / "bare" / "plain.mp3", nullptr, 0, 0);
  const fs::path png = folder_ / "found.png", dump = folder_ / "read.bin";
  ASSERT_EQ(RunTool({"convert", "-size", "44x44", "xc:rgb(90,20,160)", png.string()}).exitCode, 0);
  CFileInfo record = Record(folder_ / "bare" / "plain.mp3", 91);
  record.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(record);
  panel_->Refresh();
  g_asked.clear();
  EXPECT_FALSE(panel_->LookUpCover());
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_NE(g_asked[0].first.find(L"nicht verfügbar"), std::wstring::npos);
  EXPECT_TRUE(panel_->IsDefaultShown());
  // Without a service a click on the default cover starts nothing.
  g_asked.clear();
  panel_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_TRUE(g_asked.empty());

  FakeLookup lookup;
  lookup.file = Win(png);
  ICoverLookup* before = CNaviViewCover::SetCoverLookup(&lookup);
  // Installed, but with no service to ask: as without a lookup.
  lookup.available = false;
  g_asked.clear();
  panel_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_FALSE(panel_->LookUpCover());
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_NE(g_asked[0].first.find(L"nicht verfügbar"), std::wstring::npos);
  EXPECT_EQ(lookup.runs, 0);
  lookup.available = true;
  // Kept in the cache only: the file's tag stays without a picture.
  panel_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_EQ(lookup.runs, 1);
  EXPECT_FALSE(panel_->IsDefaultShown());
  EXPECT_EQ(panel_->GetDrawnRect().right - panel_->GetDrawnRect().left, 44);
  EXPECT_EQ(TagCovers(folder_ / "bare" / "plain.mp3", dump), "\n");
  // Saved in the file as well (after "Ja" to replacing the cover).
  g_answer = IDYES;
  lookup.save = true;
  EXPECT_TRUE(panel_->LookUpCover());
  EXPECT_EQ(TagCovers(folder_ / "bare" / "plain.mp3", dump), "image/png 3 " + std::to_string(fs::file_size(png)) + "\n");
  CNaviViewCover::SetCoverLookup(before);
  CNaviViewCover::SetAsker(previous);
}

// An MP3 title without a cover of its own in the store but with a tag
// picture: a click opens the enlarged window with the tag picture; the
// window's "Aus der Titel-Info" shows, ticked, the tag picture at its own
// size; unticked it shows the cover. Without a tag picture the box stays
// hidden.
TEST_F(NaviViewCoverTest, TheEnlargedWindowOffersTheTitlesTagPicture) {
  const CNaviViewCover::EnlargedViewer previous = CNaviViewCover::SetEnlargedViewer(&CountEnlarged);
  fs::create_directories(folder_ / "tagged");
  MakeMp3(folder_ / "tagged" / "red.mp3", "rgb(220,20,30)", 150, 110);
  CFileInfo record = Record(folder_ / "tagged" / "red.mp3", 95);
  record.SetFileType(CFileInfo::eTypeMp3);
  panel_->SetRecord(record);
  panel_->Refresh();
  g_enlarged = 0;
  panel_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  EXPECT_EQ(g_enlarged, 1);
  EXPECT_TRUE(g_enlargedTag);
  CNaviViewCover::SetEnlargedViewer(previous);

  CEasyPicViewer tag;
  ASSERT_TRUE(tag.SetFromFile(Win(folder_ / "tagged" / "red.mp3.png").c_str()));
  auto pictureSize = [](CCoverViewDlg& dialog) {
    const SIZE shown = dialog.GetPicture().GetPictureSize();
    return std::make_pair(static_cast<long>(shown.cx), static_cast<long>(shown.cy));
  };
  auto visible = [](HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
  auto box = [](CCoverViewDlg& dialog) { return ::GetDlgItem(dialog.GetSafeHwnd(), CCoverViewDlg::IDC_CHK_FROM_MP3_TAG); };
  {
    // No cover of its own: the tag picture, ticked.
    CCoverViewDlg dialog(nullptr, &tag, false, &host_);
    ASSERT_TRUE(dialog.Create(CCoverViewDlg::IDD, &host_));
    ASSERT_NE(box(dialog), nullptr);
    EXPECT_TRUE(visible(box(dialog)));
    EXPECT_EQ(::SendMessageW(box(dialog), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(pictureSize(dialog), std::make_pair(150L, 110L));
    dialog.ShowWindow(SW_SHOW);
    ::UpdateWindow(dialog.GetPicture().GetSafeHwnd());
    // At its own size in a window of at least 300 across.
    EXPECT_EQ(dialog.GetPicture().GetDrawnRect().right - dialog.GetPicture().GetDrawnRect().left, 150);
    EXPECT_EQ(dialog.GetZoomPercent(), 100);
    ::UpdateWindow(dialog.GetPicture().GetSafeHwnd());
    const RECT drawn = dialog.GetPicture().GetDrawnRect();
    HDC dc = ::GetDC(dialog.GetPicture().GetSafeHwnd());
    const COLORREF middle = ::GetPixel(dc, (drawn.left + drawn.right) / 2, (drawn.top + drawn.bottom) / 2);
    ::ReleaseDC(dialog.GetPicture().GetSafeHwnd(), dc);
    EXPECT_NEAR(GetRValue(middle), 220, 8);
    EXPECT_NEAR(GetGValue(middle), 20, 8);
    // Unticked: the cover it was given, here none ("Kein Album Cover
    // verfügbar."), in the smallest window; ticked again, the picture.
    ::SendMessageW(box(dialog), BM_SETCHECK, BST_UNCHECKED, 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverViewDlg::IDC_CHK_FROM_MP3_TAG, BN_CLICKED),
                       reinterpret_cast<LPARAM>(box(dialog)));
    EXPECT_FALSE(dialog.GetPicture().IsTagShown());
    RECT window{};
    ::GetWindowRect(dialog.GetSafeHwnd(), &window);
    EXPECT_EQ(window.right - window.left, 300);
    ::UpdateWindow(dialog.GetPicture().GetSafeHwnd());
    EXPECT_TRUE(::IsRectEmpty(&dialog.GetPicture().GetDrawnRect()));
    ::SendMessageW(box(dialog), BM_SETCHECK, BST_CHECKED, 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverViewDlg::IDC_CHK_FROM_MP3_TAG, BN_CLICKED),
                       reinterpret_cast<LPARAM>(box(dialog)));
    EXPECT_EQ(pictureSize(dialog), std::make_pair(150L, 110L));
    dialog.DestroyWindow();
  }
  {
    CCoverViewDlg dialog(panel_->GetItem(), nullptr, true, &host_);
    ASSERT_TRUE(dialog.Create(CCoverViewDlg::IDD, &host_));
    EXPECT_FALSE(visible(box(dialog)));
    dialog.DestroyWindow();
  }
}

// The cover preview: the radio buttons choose the chosen or the playing
// title, the other one standing in when the chosen kind is missing; with
// neither the panel says no title is chosen. A click on a radio button
// changes the cover at once.
TEST_F(NaviViewCoverTest, ThePreviewShowsTheChosenOrThePlayingTitle) {
  MakeMp3(folder_ / "red.mp3", "rgb(220,20,30)", 60, 30);
  fs::create_directories(folder_ / "blue");
  MakeMp3(folder_ / "blue" / "blue.mp3", "rgb(20,20,230)", 90, 40);
  CCoverPreviewDlg preview;
  ASSERT_TRUE(preview.Make(&host_, 2212, RECT{0, 0, 220, 200}));
  CNaviViewCover& panel = preview.GetPanel();
  const CFileInfo selected = Record(folder_ / "red.mp3", 101), playing = Record(folder_ / "blue" / "blue.mp3", 102);
  const std::wstring red = Win(folder_ / "red.mp3"), blue = Win(folder_ / "blue" / "blue.mp3");
  auto width = [&] { return panel.GetDrawnRect().right - panel.GetDrawnRect().left; };
  EXPECT_EQ(preview.GetMode(), CCoverPreviewDlg::eSelected);
  preview.SetFiles(&playing, &selected);
  preview.RefreshCover();
  EXPECT_TRUE(panel.ShowsPath(red.c_str()));
  EXPECT_EQ(width(), 60);
  // "playing" clicked: the playing title's cover at once.
  HWND playingButton = ::GetDlgItem(preview.GetSafeHwnd(), CCoverPreviewDlg::IDC_RD_CURR_PLAYED);
  ASSERT_NE(playingButton, nullptr);
  preview.SendMessage(WM_COMMAND, MAKEWPARAM(CCoverPreviewDlg::IDC_RD_CURR_PLAYED, BN_CLICKED),
                      reinterpret_cast<LPARAM>(playingButton));
  EXPECT_EQ(preview.GetMode(), CCoverPreviewDlg::ePlaying);
  EXPECT_EQ(::SendMessageW(playingButton, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(::GetDlgItem(preview.GetSafeHwnd(), CCoverPreviewDlg::IDC_RD_CURR_SELECTION), BM_GETCHECK,
                           0, 0),
            BST_UNCHECKED);
  EXPECT_TRUE(panel.ShowsPath(blue.c_str()));
  EXPECT_EQ(width(), 90);
  // Nothing plays: the chosen title stands in; neither: no title.
  preview.SetFiles(nullptr, &selected);
  preview.RefreshCover();
  EXPECT_TRUE(panel.ShowsPath(red.c_str()));
  preview.SetFiles(nullptr, nullptr);
  preview.RefreshCover();
  EXPECT_FALSE(panel.HasRecord());
  EXPECT_STREQ(panel.GetCaption(), L"Kein Titel ausgewählt.");
  // The panel at the top right, 1 pixel inside, the buttons below it.
  RECT at{};
  ::GetWindowRect(panel.GetSafeHwnd(), &at);
  ::MapWindowPoints(nullptr, preview.GetSafeHwnd(), reinterpret_cast<POINT*>(&at), 2);
  EXPECT_EQ(at.right, 219);
  EXPECT_EQ(at.top, 1);
  RECT button{};
  ::GetWindowRect(playingButton, &button);
  ::MapWindowPoints(nullptr, preview.GetSafeHwnd(), reinterpret_cast<POINT*>(&button), 2);
  EXPECT_GE(button.top, at.bottom);
  preview.DestroyWindow();
}

// The skin may give the panel's ground: [COVERVIEW_COLOR] Background's
// first three numbers; a file without the value keeps the panel's own.
TEST_F(NaviViewCoverTest, ThePreviewTakesTheSkinsBackgroundColour) {
  // The fixture's own panel would cover the preview's.
  panel_->ShowWindow(SW_HIDE);
  CCoverPreviewDlg preview;
  ASSERT_TRUE(preview.Make(&host_, 2212, RECT{0, 0, 200, 180}));
  const fs::path with = folder_ / "with.ini", without = folder_ / "without.ini";
  std::ofstream(with) << "[COVERVIEW_COLOR]\r\nBackground=12,140,60,0\r\n";
  std::ofstream(without) << "[OTHER]\r\nBackground=1,2,3,4\r\n";
  EXPECT_FALSE(preview.ReadSkinBackground(Win(without).c_str()));
  EXPECT_EQ(preview.GetPanel().GetBackgroundColor(), CNaviViewCover::kBackground);
  EXPECT_FALSE(preview.ReadSkinBackground(Win(folder_ / "missing.ini").c_str()));
  EXPECT_TRUE(preview.ReadSkinBackground(Win(with).c_str()));
  EXPECT_EQ(preview.GetPanel().GetBackgroundColor(), RGB(12, 140, 60));
  // The panel fills itself with it.
  ::UpdateWindow(preview.GetPanel().GetSafeHwnd());
  HDC dc = ::GetDC(preview.GetPanel().GetSafeHwnd());
  const COLORREF inside = ::GetPixel(dc, 5, 5);
  ::ReleaseDC(preview.GetPanel().GetSafeHwnd(), dc);
  EXPECT_EQ(inside, RGB(12, 140, 60));
  // The radios stand on it too, not in a grey box: the right end of the
  // first one (past its text) shows the ground.
  HWND radio = ::GetDlgItem(preview.GetSafeHwnd(), CCoverPreviewDlg::IDC_RD_CURR_SELECTION);
  ASSERT_NE(radio, nullptr);
  ::InvalidateRect(radio, nullptr, TRUE);
  ::UpdateWindow(radio);
  RECT box{};
  ::GetClientRect(radio, &box);
  HDC radioDc = ::GetDC(radio);
  const COLORREF end = ::GetPixel(radioDc, box.right - 3, box.bottom / 2);
  ::ReleaseDC(radio, radioDc);
  EXPECT_EQ(end, RGB(12, 140, 60));
  preview.DestroyWindow();
}

// Artwork cache files made here: a leading other atom, then "item" atoms
// with a 64-byte head (format code at 48, width and height at 56 and 60)
// and the picture.
std::string Atom(const std::string& type, const std::string& body) {
  const std::uint32_t size = static_cast<std::uint32_t>(8 + body.size());
  std::string out{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                  static_cast<char>(size)};
  return out + type + body;
}
std::string BigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string ItemAtom(const std::string& code, const std::string& picture, std::uint32_t headLength = 64) {
  std::string body = BigEndian32(headLength) + std::string(36, '\0') + code + std::string(4, '\0') +
                     BigEndian32(40) + BigEndian32(30);
  body.resize(headLength - 8, '\0');
  return Atom("item", body + picture);
}

// The last item's picture is the one taken; a PNG goes into the MP3's tag
// as a JPEG of the same picture; unknown codes, atoms that run past the
// file and item heads longer than their atom are refused and change
// nothing.
TEST_F(NaviViewCoverTest, ArtworkFilesGiveTheirLastPictureToTheTracksTag) {
  const fs::path jpeg = folder_ / "a.jpg", png = folder_ / "b.png", dump = folder_ / "read.bin";
  ASSERT_EQ(RunTool({"convert", "-size", "40x30", "xc:rgb(200,30,30)", jpeg.string()}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", "-size", "48x32", "xc:rgb(30,60,200)", png.string()}).exitCode, 0);
  const std::string jpegBytes = FileBytes(jpeg), pngBytes = FileBytes(png);
  const std::string jpegCode("\0\0\0\x0D", 4);
  auto write = [&](const char* name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return Win(file);
  };
  MakeMp3(folder_ / "track.mp3", nullptr, 0, 0);
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
  } refused[] = {
      {"an unknown format code", Atom("abcd", "12345678") + ItemAtom("XXXX", jpegBytes) + ItemAtom("PNGf", pngBytes),
       false},
      {"an atom past the file's end", ItemAtom(jpegCode, jpegBytes).substr(0, 100), false},
      {"an atom shorter than its head", std::string("\0\0\0\x04item", 8) + ItemAtom(jpegCode, jpegBytes), false},
      {"a head longer than its atom", ItemAtom(jpegCode, "", 64).replace(8, 4, BigEndian32(4096)), false},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    CCoverITunes artwork;
    EXPECT_EQ(artwork.Open(write("refused.itc", c.bytes)), c.opens);
    EXPECT_FALSE(artwork.ApplyToFile(Win(folder_ / "track.mp3"), false));
    EXPECT_EQ(TagCovers(folder_ / "track.mp3", dump), "\n");
  }

  // Two items: the second (PNG) is the picture.
  CCoverITunes artwork;
  ASSERT_TRUE(artwork.Open(
      write("two.itc", Atom("abcd", "12345678") + ItemAtom(jpegCode, jpegBytes) + ItemAtom("PNGf", pngBytes))));
  EXPECT_EQ(artwork.GetFormat(), CCoverITunes::ePng);
  EXPECT_STREQ(artwork.GetExtension(), L"png");
  ASSERT_TRUE(artwork.LoadData());
  EXPECT_EQ(std::string(artwork.GetData().begin(), artwork.GetData().end()), pngBytes);
  // Saved beside, with its own extension; not over an existing file.
  ASSERT_TRUE(artwork.SaveAs(Win(folder_ / "saved.jpg")));
  EXPECT_EQ(FileBytes(folder_ / "saved.png"), pngBytes);
  EXPECT_FALSE(artwork.SaveAs(Win(folder_ / "saved.jpg")));
  ASSERT_TRUE(artwork.ApplyToFile(Win(folder_ / "track.mp3"), false));
  const std::string written = TagCovers(folder_ / "track.mp3", dump);
  EXPECT_EQ(written.rfind("image/jpeg 3 ", 0), 0u) << written;
  const std::string seen = Identify(dump);
  EXPECT_EQ(seen.rfind("JPEG 48x32 ", 0), 0u) << seen;
  EXPECT_EQ(RunTool({"ffprobe", "-v", "error", (folder_ / "track.mp3").string()}).exitCode, 0);
}

}  // namespace

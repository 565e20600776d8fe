// The picture view: the 10 MiB bound on files (open dialog, drop,
// clipboard file) and on pasted bitmaps, a pasted bitmap with a lying
// header, the drop rules, and the candidates the mouse flips through.
#include "media/dialogs/EasyViewStatic.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/InfoPages.h"
#include "media/tests/TagTestUtil.h"
#include "platform/mfc/tests/DialogTestSupport.h"

namespace {

using mediatest::Mapped;
using mfc_dialog_test::MessageBoxCatcher;

// A PNG of one pixel.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                              0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                              0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
                              0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A packed 24-bit DIB of 2 x 2 pixels in `colour`.
std::vector<BYTE> Dib(BYTE colour) {
  // The header takes 40 bytes. A row of 2 pixels is 6 bytes, padded to 8, and two rows make 16.
  // Everything is filled with the colour first, then the header is laid over the front.
  std::vector<BYTE> dib(40 + 16, colour);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = 16;
  std::memcpy(dib.data(), &h, 40);
  return dib;
}

// A picture file of exactly `bytes` bytes: the PNG, then padding.
std::string PictureFile(const std::string& dir, const std::string& name, size_t bytes) {
  const std::string path = dir + "/" + name;
  std::string data(reinterpret_cast<const char*>(kPng), sizeof kPng);
  // Only ever makes the file longer: a size below that of the PNG gives the whole PNG. The zeros
  // come after the end of the image data.
  if (bytes > data.size()) data.resize(bytes, '\0');
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

// Stands in for the page that owns the view and counts how often it is told of a chosen picture.
class CountingPage : public CSubPageBase {
 public:
  CountingPage() : CSubPageBase(0, nullptr) {}
  UINT GetDialogId() const override { return 0; }
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  void OnPictureChosen() override { ++chosen; }
  int chosen = 0;
};

class FakeClipboard : public IPictureClipboard {
 public:
  // An empty buffer plays a clipboard without a bitmap; the caller's vector is then left as it
  // was.
  bool GetPackedDib(std::vector<BYTE>& out) override {
    if (dib.empty()) return false;
    out = dib;
    return true;
  }
  std::vector<std::wstring> GetDroppedFiles() override { return files; }
  std::vector<BYTE> dib;
  std::vector<std::wstring> files;
};

// Covers by file name: the first letter of the file names the colour.
class FakeCovers : public ICoverCacheSource {
 public:
  bool HasCover(const CFileInfo& record) override { return Colour(record) != 0; }
  bool GetCoverDib(const CFileInfo& record, std::vector<BYTE>& dib) override {
    if (Colour(record) == 0) return false;
    dib = Dib(Colour(record));
    return true;
  }
  // The letter's code is the colour: "C:\Musik\b.mp3" gives 'b', 0x62. An empty path or a name
  // beginning with 'n' gives 0, which means no cover. Without a backslash the search result plus
  // one wraps to 0, the first letter.
  static BYTE Colour(const CFileInfo& record) {
    const std::wstring path = static_cast<const wchar_t*>(record.GetPath());
    const wchar_t c = path.empty() ? 0 : path[path.find_last_of(L'\\') + 1];
    return c == L'n' ? 0 : static_cast<BYTE>(c);
  }
};

class EasyViewStatic : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)mfc_dialog_test::g_headless;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Seite", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300),
                                nullptr, 0));
    HWND child = ::CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 200, 100,
                                   parent.GetSafeHwnd(), reinterpret_cast<HMENU>(CEasyViewStatic::IDC_PICTURE),
                                   nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(view.SubclassWindow(child));
    // The clipboard and the covers are set globally, not for each view. TearDown must take them
    // back, since the objects belong to this fixture and end with it.
    SetPictureClipboard(&clipboard);
    SetCoverCacheSource(&covers);
  }
  void TearDown() override {
    SetPictureClipboard(nullptr);
    SetCoverCacheSource(nullptr);
    view.DestroyWindow();
    parent.DestroyWindow();
  }
  // Sent, not posted, so the view has handled the move when this returns. Only x varies; y stays
  // at 10, inside the control.
  void Move(int x) { ::SendMessageW(view.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, 10)); }
  void Click(int x) {
    // The move comes first so that the candidate under the mouse is the current one when the
    // button goes down.
    Move(x);
    ::SendMessageW(view.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 10));
    ::SendMessageW(view.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, 10));
  }

  CWnd parent;
  CountingPage page;
  // Declared after the page it points to. Members are destroyed in reverse order, so the page
  // outlives the view.
  CEasyViewStatic view{&page};
  FakeClipboard clipboard;
  FakeCovers covers;
  std::string dir = mediatest::ScratchDir("picture-view");
};

TEST_F(EasyViewStatic, FilesUpToTenMebibytesAreReadLargerOnesRefused) {
  struct Case {
    size_t bytes;
    bool read;
  } cases[] = {{sizeof kPng, true}, {10485760, true}, {10485761, false}};
  // The bound is 10 x 1024 x 1024 = 10485760 bytes and belongs to the accepted sizes; one byte
  // more is refused.
  for (const Case& c : cases) {
    const std::string path = PictureFile(dir, "bild" + std::to_string(c.bytes) + ".png", c.bytes);
    std::vector<BYTE> bytes;
    // Starts as true, so the reading has to clear it for a file within the bound.
    bool tooLarge = true;
    ULONGLONG size = 0;
    EXPECT_EQ(CEasyViewStatic::ReadFileBounded(Mapped(path).c_str(), CEasyViewStatic::kMaxPictureBytes, bytes,
                                               tooLarge, size),
              c.read)
        << c.bytes;
    EXPECT_EQ(tooLarge, !c.read) << c.bytes;
    EXPECT_EQ(bytes.size(), c.read ? c.bytes : 0u) << c.bytes;
    // The size is reported for a refused file too, as the warning needs it.
    EXPECT_EQ(size, c.bytes) << c.bytes;
  }
}

TEST_F(EasyViewStatic, TheOpenDialogsLoadTakesExactlyTenMebibytesAndWarnsAboveThat) {
  EXPECT_TRUE(view.LoadFromFile(Mapped(PictureFile(dir, "genau.png", 10485760)).c_str()));
  EXPECT_TRUE(view.GetPicture().HasPicture());
  EXPECT_EQ(view.GetPicture().GetFormat(), static_cast<DWORD>(CEasyPicViewer::ePng));
  // Empties the view, so that the missing picture below shows the large file was refused and is
  // not a leftover.
  view.ResetPicture();
  MessageBoxCatcher catcher;
  EXPECT_FALSE(view.LoadFromFile(Mapped(PictureFile(dir, "gross.png", 10485761)).c_str()));
  EXPECT_FALSE(view.GetPicture().HasPicture());
  ASSERT_EQ(catcher.texts().size(), 1u);
  // Rounded, both sizes read 10.0 MB; only the exact bytes tell the file from the limit.
  EXPECT_NE(catcher.texts()[0].find(L"die 10.0 MB (10485761 Bytes) gro\u00df ist"), std::wstring::npos)
      << std::string(catcher.texts()[0].begin(), catcher.texts()[0].end());
  EXPECT_NE(catcher.texts()[0].find(L"weniger als 10.0 MB (10485760 Bytes) ist"), std::wstring::npos);
}

TEST_F(EasyViewStatic, ADropLoadsTheFirstJpegOrPngAndWarnsOtherwise) {
  view.SetCollecting(true);
  // The content is the same PNG as in the other file, so the refusal rests on the name's ending.
  const std::wstring gif = Mapped(PictureFile(dir, "a.gif", sizeof kPng));
  // An ending in capitals has to be accepted as well.
  const std::wstring png = Mapped(PictureFile(dir, "B.PNG", sizeof kPng));
  {
    MessageBoxCatcher catcher;
    EXPECT_FALSE(view.DropFiles({gif}));
    EXPECT_EQ(catcher.texts(), std::vector<std::wstring>{L"Sie k\u00f6nnen hierher eine Bilddatei (JPG oder PNG) ziehen."});
    EXPECT_FALSE(view.DropFiles({}));
  }
  EXPECT_EQ(page.chosen, 0);
  // The unsuitable first file is skipped without spoiling the drop.
  EXPECT_TRUE(view.DropFiles({gif, png}));
  EXPECT_TRUE(view.GetPicture().HasPicture());
  // The refused drops before did not reach the page; only the loaded picture counts.
  EXPECT_EQ(page.chosen, 1);
  EXPECT_EQ(view.GetCandidateCount(), 1) << "collected";
  // The drop path has the bound too.
  view.ResetPicture();
  MessageBoxCatcher catcher;
  EXPECT_FALSE(view.DropFiles({Mapped(PictureFile(dir, "riesig.jpg", 10485761))}));
  EXPECT_EQ(catcher.texts().size(), 1u);
  EXPECT_EQ(page.chosen, 1);
}

TEST_F(EasyViewStatic, PastedBitmapsAreCheckedBeforeTheyAreTaken) {
  clipboard.dib = Dib(0x40);
  EXPECT_TRUE(view.PasteFromClipboard());
  EXPECT_TRUE(view.GetPicture().HasPicture());
  EXPECT_TRUE(view.GetPicture().IsChanged());

  struct Case {
    const char* name;
    std::vector<BYTE> dib;
    // Null marks the case that gets the size warning instead, which is checked by the number of
    // bytes in it.
    const wchar_t* message;
  };
  std::vector<BYTE> lying = Dib(0x40);
  // The header claims about 2 GiB of pixels while 16 bytes follow it, so the claim must be held
  // against the buffer's real length.
  reinterpret_cast<BITMAPINFOHEADER*>(lying.data())->biSizeImage = 0x7FFFFFFF;  // more than it holds
  std::vector<BYTE> shortHeader = Dib(0x40);
  reinterpret_cast<BITMAPINFOHEADER*>(shortHeader.data())->biSize = 12;
  std::vector<BYTE> huge(10485761, 0);
  std::memcpy(huge.data(), Dib(0x40).data(), 40);
  // The header tells the truth about the pixels here, which leaves the total size, one byte over
  // the bound, as the reason for the refusal.
  reinterpret_cast<BITMAPINFOHEADER*>(huge.data())->biSizeImage = 10485761 - 40;
  const wchar_t* noPicture = L"Die Zwischenablage enth\u00e4lt keine Bildinformationen oder das Bildformat ist falsch.";
  const Case cases[] = {
      {"lying size", lying, noPicture},
      {"short header", shortHeader, noPicture},
      {"over the bound", huge, nullptr},
  };
  for (const Case& c : cases) {
    clipboard.dib = c.dib;
    MessageBoxCatcher catcher;
    EXPECT_FALSE(view.PasteFromClipboard()) << c.name;
    // The view is not reset between the good paste above and this loop, so a refused paste must
    // also drop the picture that was there.
    EXPECT_FALSE(view.GetPicture().HasPicture()) << c.name;
    ASSERT_EQ(catcher.texts().size(), 1u) << c.name;
    if (c.message != nullptr)
      EXPECT_EQ(catcher.texts()[0], c.message) << c.name;
    else
      EXPECT_NE(catcher.texts()[0].find(L"10485761 Bytes"), std::wstring::npos) << c.name;
  }
  // A picture file copied in the file manager: bounded as well.
  clipboard.dib.clear();
  // With no bitmap on the clipboard the paste turns to the copied files.
  clipboard.files = {Mapped(PictureFile(dir, "kopie.png", 10485761))};
  {
    MessageBoxCatcher catcher;
    EXPECT_FALSE(view.PasteFromClipboard());
    EXPECT_EQ(catcher.texts().size(), 1u);
  }
  clipboard.files = {Mapped(PictureFile(dir, "klein.png", sizeof kPng))};
  EXPECT_TRUE(view.PasteFromClipboard());
  EXPECT_EQ(view.GetPicture().GetFormat(), static_cast<DWORD>(CEasyPicViewer::ePng));
}

TEST_F(EasyViewStatic, CandidatesAreTheDistinctCoversAndTheMouseFlipsThroughThem) {
  CFileInfoArray list;
  // a and a2 share a cover; b, c, d have their own; "n" has none; the
  // picture record is not an audio record.
  for (const wchar_t* name : {L"a.mp3", L"a2.mp3", L"b.mp3", L"c.mp3", L"d.mp3", L"n.mp3", L"e.jpg"}) {
    auto* r = new CFileInfo;
    r->SetPathText((std::wstring(L"C:\\Musik\\") + name).c_str());
    r->SetFileType(std::wstring(name).find(L".jpg") != std::wstring::npos ? CFileInfo::eTypePicture
                                                                          : CFileInfo::eTypeMp3);
    list.Add(r);
  }
  // a2's first letter is 'a' as well: the same picture.
  view.LoadCandidates(list);
  // Seven records give four candidates: a2 repeats the cover of a, n has none, and the picture is
  // left out.
  ASSERT_EQ(view.GetCandidateCount(), 4);
  EXPECT_EQ(view.GetHoverIndex(), 0);
  // Four cells of 50 pixels over the 200-pixel control; beyond the last cell
  // the last candidate.
  for (const auto& [x, index] : {std::pair{0, 0}, std::pair{49, 0}, std::pair{50, 1}, std::pair{120, 2},
                                 std::pair{199, 3}, std::pair{500, 3}}) {
    Move(x);
    // The cell is x / 50, so 49 is still 0 and 120 is 2. For 500 that would be 10, which is held
    // at the last index, 3.
    EXPECT_EQ(view.GetHoverIndex(), index) << x;
  }
  // A click takes the candidate under the mouse while no picture is chosen.
  Click(60);
  ASSERT_TRUE(view.GetPicture().HasPicture());
  // x = 60 lies in the second cell, index 1.
  EXPECT_TRUE(view.GetPicture().IsSamePicture(*view.GetCandidate(1)));
  EXPECT_TRUE(view.GetPicture().IsChanged());
  EXPECT_EQ(page.chosen, 1);
  // This would be index 3, but a picture is already chosen and the click must not replace it.
  Click(160);
  EXPECT_TRUE(view.GetPicture().IsSamePicture(*view.GetCandidate(1))) << "a chosen picture stays";
  // After a reset a click chooses again.
  view.ResetPicture();
  EXPECT_FALSE(view.GetPicture().IsChanged()) << "with candidates the reset is no change yet";
  Click(160);
  EXPECT_TRUE(view.GetPicture().IsSamePicture(*view.GetCandidate(3)));
  // Two choices in all: the click on the chosen picture was not reported to the page.
  EXPECT_EQ(page.chosen, 2);
  // A passive view lets the user flip but not take.
  view.ResetPicture();
  view.SetPassive(true);
  // The index goes from 3 to 0, so the passive view still follows the mouse while the click takes
  // nothing.
  Click(10);
  EXPECT_FALSE(view.GetPicture().HasPicture());
  EXPECT_EQ(view.GetHoverIndex(), 0);
}

TEST_F(EasyViewStatic, AResetWithoutCandidatesIsAChange) {
  EXPECT_TRUE(view.LoadFromFile(Mapped(PictureFile(dir, "x.png", sizeof kPng)).c_str()));
  // Loading may have set the mark itself. Clearing it first makes the reset the only source of the
  // change checked below.
  view.GetPicture().SetChanged(false);
  view.ResetPicture();
  EXPECT_FALSE(view.GetPicture().HasPicture());
  EXPECT_TRUE(view.GetPicture().IsChanged());
}

}  // namespace

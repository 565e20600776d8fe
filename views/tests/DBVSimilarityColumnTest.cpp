// The similarity column with a deterministic analysis in place of the
// music analysis: the cell state of every kind of row, the percentage bar
// and its text read back from the drawn pixels (skin image and
// "LirumSimColumn.ini" written by the test), clicks that analyse, choose
// and drop the reference, one analysis per title, and the scan timer that
// ends with the last analysis.
#include "views/lists/DBVSimilarityColumn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "views/core/DBVCore.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/lists/FVFileItem.h"

namespace {

constexpr COLORREF kFull = RGB(0, 200, 0), kNil = RGB(200, 0, 0), kMark = RGB(0, 0, 200), kPaper = RGB(255, 255, 255);

// The analysis: starts recorded, excluded titles by file id.
struct FakeAnalysis : IDBVTitleAnalysis {
  bool StartAnalysis(CFVFileItem* item, IDBVTitleAnalysisCallback* cb) override {
    int id = 0;
    item->GetId(id);
    started.push_back(id);
    callback = cb;
    return true;
  }
  bool IsExcluded(CFVFileItem* item) override {
    int id = 0;
    return item->GetId(id) && id == excluded;
  }
  std::vector<int> started;
  IDBVTitleAnalysisCallback* callback = nullptr;
  int excluded = -1;
};

struct FakeNotify : IDBVSimilarityNotify {
  void OnAnalysesDone() override { ++done; }
  void SortBySimilarity(CFVFileItem* item) override { sorted.push_back(item); }
  void ClearReference() override { ++cleared; }
  int done = 0, cleared = 0;
  std::vector<CFVFileItem*> sorted;
};

// A column whose hot cell the test names.
class TestColumn : public CDBVSimilarityColumn {
 public:
  using CDBVSimilarityColumn::CDBVSimilarityColumn;
  bool hot = false;

 protected:
  bool IsCellHot(const RECT&, CJorvoBaseListbox*) override { return hot; }
};

CFileInfo* RecordForId(int id) {
  auto* record = new CFileInfo();
  record->SetPathText((L"/music/" + std::to_wstring(id) + L".mp3").c_str());
  record->AddRef();
  return record;
}

// A 24-bit bottom-up BMP, every pixel from `colour(x)`.
void WriteBmp(const std::string& path, int width, int height, COLORREF (*colour)(int x)) {
  const int stride = (width * 3 + 3) & ~3;
  std::vector<unsigned char> file(54 + static_cast<size_t>(stride * height), 0);
  auto put32 = [&](size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put32(2, static_cast<unsigned>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<unsigned>(width));
  put32(22, static_cast<unsigned>(height));
  file[26] = 1, file[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x);
      unsigned char* p = &file[54 + static_cast<size_t>(y * stride + x * 3)];
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
}

// Image 120 x 17: x 0..49 the full bar, 50..99 the empty bar, 100..119 a mark.
COLORREF ImageColour(int x) { return x < 50 ? kFull : x < 100 ? kNil : kMark; }

class SimilarityColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = sonvera::testing::TestRoot() + "/skin-OVGUI/";
    std::string mkdir = "mkdir -p '" + folder + "'";
    ASSERT_EQ(std::system(mkdir.c_str()), 0);
    WriteBmp(folder + "simcolumn.bmp", 120, 17, &ImageColour);
    std::ofstream ini(folder + "LirumSimColumn.ini");
    ini << "[general]\nImage=simcolumn.bmp\n"
           "[PLACEMENTS]\nSimilarityFull=0,0,50,17\nSimilarityNil=50,0,100,17\nNoTuid=100,0,110,17\n"
           "NoReference=110,0,120,17\nSelectTitle=100,0,120,17\nMakeKavrel=100,0,115,17\n"
           "Banned=100,0,105,17\nRemoveBan=105,0,120,17\n"
           "[TEXT]\nSelectTitle=22\nNoRef=12\n[COLORS]\ncolorText=0,0,0\n";
    ini.close();
    // The list box's rating column asks for the skin's image lists, which
    // this test has none of: without a quiet reporter that is a message box.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    earlier = SetDBVTitleAnalysis(&analysis);
    CFVFileItem::SetRecordLoader(&RecordForId);
    column = new TestColumn(17, &notify);
    column->AddRef();
    column->LoadSkin(sonvera::win32::HostToMappedPath(folder).c_str());
  }
  void TearDown() override {
    column->Release();
    CFVFileItem::SetRecordLoader(nullptr);
    SetDBVTitleAnalysis(earlier);
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  // An item with a title id (0: unanalysed) and a score.
  CDBVFileItem* Item(int fileId, std::uint64_t titleId, float score) {
    auto* item = new CDBVFileItem(fileId, nullptr);
    if (titleId != 0) item->SetTitleId(&titleId);
    item->SetSimilarity(score);
    items.push_back(item);
    return item;
  }
  int State(CFVFileItem* item, bool hot) { return column->GetCellState(item, hot); }
  // The cell drawn on white; the colours of its middle row.
  std::vector<COLORREF> Draw(CFVFileItem* item, const RECT& cell = RECT{0, 0, 160, 17}) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cell.right;
    info.bmiHeader.biHeight = -cell.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    HBRUSH white = ::CreateSolidBrush(kPaper);
    ::FillRect(dc, &cell, white);
    ::DeleteObject(white);
    EXPECT_TRUE(column->DrawCell(dc, cell, item, nullptr));
    std::vector<COLORREF> row;
    for (int x = 0; x < cell.right; ++x) row.push_back(::GetPixel(dc, x, 8));
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return row;
  }
  static int Run(const std::vector<COLORREF>& row, int from, COLORREF colour) {
    int n = 0;
    while (from + n < static_cast<int>(row.size()) && row[static_cast<size_t>(from + n)] == colour) ++n;
    return n;
  }

  std::string folder;
  FakeAnalysis analysis;
  FakeNotify notify;
  IDBVTitleAnalysis* earlier = nullptr;
  TestColumn* column = nullptr;
  std::vector<CDBVFileItem*> items;

  ~SimilarityColumnTest() override {
    for (CDBVFileItem* item : items) item->Release();
  }
};

TEST_F(SimilarityColumnTest, TheCellStateOfEveryKindOfRow) {
  CDBVFileItem* reference = Item(1, 501, 1.0f);
  CDBVFileItem* scored = Item(2, 502, 0.7f);
  CDBVFileItem* unscored = Item(3, 503, -1.0f);
  CDBVFileItem* unanalysed = Item(4, 0, -1.0f);
  CDBVFileItem* banned = Item(5, 0, -1.0f);
  analysis.excluded = 5;

  // No reference yet: analysed titles wait for one.
  EXPECT_EQ(State(scored, false), 5);
  EXPECT_EQ(State(scored, true), 0);
  column->SetReference(501);
  struct Case {
    CFVFileItem* item;
    bool hot;
    int state;
  } cases[] = {
      {reference, false, 1}, {reference, true, 2},   {scored, false, 3},     {scored, true, 0},
      {unscored, false, 4},  {unanalysed, false, 10}, {unanalysed, true, 8}, {banned, false, 11},
      {banned, true, 12},
  };
  for (const Case& c : cases) {
    int id = 0;
    c.item->GetId(id);
    EXPECT_EQ(State(c.item, c.hot), c.state) << "file " << id << (c.hot ? " hot" : "");
  }
  // A score that is not a number counts as unknown.
  CDBVFileItem* nan = Item(6, 506, std::nanf(""));
  EXPECT_EQ(State(nan, false), 4);

  // Pressed on an unanalysed row: 9 while the mouse stays over it; leaving
  // the cell forgets the press.
  column->OnCellClick(POINT{}, unanalysed, RECT{}, nullptr);
  EXPECT_EQ(State(unanalysed, true), 9);
  EXPECT_EQ(State(unanalysed, false), 10);
  EXPECT_EQ(column->GetPressedItem(), nullptr);

  // While its analysis runs the row blinks between 6 and 7.
  column->AnalyseItem(unanalysed, nullptr);
  const int running = State(unanalysed, false);
  EXPECT_TRUE(running == 6 || running == 7) << running;
}

TEST_F(SimilarityColumnTest, AScoreOf0456DrawsTheText46PercentAndABarOf45PercentOfTheFullWidth) {
  column->SetReference(900);
  struct Case {
    float score;
    int full;
    const wchar_t* text;
  } cases[] = {{0.456f, 22, L"46%"}, {0.0f, 0, L"0%"}, {1.0f, 50, L"100%"}, {0.999f, 49, L"100%"}};
  for (const Case& c : cases) {
    CDBVFileItem* item = Item(10, 700, c.score);
    const std::vector<COLORREF> row = Draw(item);
    const CDBVSimilarityColumn::CDrawn* drawn = column->GetDrawn(item);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->state, 3);
    EXPECT_EQ(drawn->text, c.text) << c.score;
    EXPECT_EQ(drawn->barFull, c.full) << c.score;
    // The pixels: `full` of the full bar, then the empty bar up to its width.
    EXPECT_EQ(Run(row, 0, kFull), c.full) << c.score;
    EXPECT_EQ(Run(row, c.full, kNil), 50 - c.full) << c.score;
    // The text starts right of the bar (width of the full bar + 3).
    bool ink = false;
    for (int x = 53; x < 100; ++x) ink = ink || row[static_cast<size_t>(x)] != kPaper;
    EXPECT_TRUE(ink) << c.score;
  }
}

TEST_F(SimilarityColumnTest, MarksAndButtonsComeFromTheirImageParts) {
  column->SetReference(501);
  CDBVFileItem* unanalysed = Item(4, 0, -1.0f);
  std::vector<COLORREF> row = Draw(unanalysed);
  EXPECT_EQ(column->GetDrawn(unanalysed)->part, CDBVSimilarityColumn::eNoTuid);
  EXPECT_EQ(Run(row, 0, kMark), 10);  // NoTuid is 10 pixels wide
  EXPECT_EQ(column->GetDrawn(unanalysed)->text, L"");

  column->hot = true;
  row = Draw(unanalysed);
  EXPECT_EQ(column->GetDrawn(unanalysed)->state, 8);
  EXPECT_EQ(column->GetDrawn(unanalysed)->text, L"Analysieren");
  // The image part is no wider than the cell.
  row = Draw(unanalysed, RECT{0, 0, 6, 17});
  EXPECT_EQ(Run(row, 0, kMark), 6);
}

TEST_F(SimilarityColumnTest, ClicksAnalyseChooseAndDropTheReference) {
  column->SetReference(501);
  CDBVFileItem* reference = Item(1, 501, 1.0f);
  CDBVFileItem* other = Item(2, 502, 0.3f);
  CDBVFileItem* unanalysed = Item(3, 0, -1.0f);

  // A release on a row that was not pressed does nothing.
  column->OnCellReleased(other, nullptr);
  EXPECT_TRUE(notify.sorted.empty());

  auto click = [&](CMVJorvoItem* item) {
    column->OnCellClick(POINT{}, item, RECT{}, nullptr);
    EXPECT_FALSE(column->OnCellReleased(item, nullptr));
  };
  click(other);
  ASSERT_EQ(notify.sorted.size(), 1u);
  EXPECT_EQ(notify.sorted[0], other);
  click(reference);
  EXPECT_EQ(notify.cleared, 1);
  // Pressing "Analysieren" twice starts one analysis.
  click(unanalysed);
  click(unanalysed);
  EXPECT_EQ(analysis.started, std::vector<int>{3});
  EXPECT_EQ(column->GetRunningCount(), 1u);
}

TEST_F(SimilarityColumnTest, TheScanTimerEndsWithTheLastAnalysisAndTellsTheCore) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"list", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  auto* made = new CJorvoBaseListbox();
  made->AddRef();
  ASSERT_EQ(made->Create(&window, 2972, 0, 0, 100, 100), 0);
  CJorvoBaseListbox& list = *made;
  CDBVFileItem* a = Item(7, 0, -1.0f);
  CDBVFileItem* b = Item(8, 0, -1.0f);
  column->AnalyseItem(a, &list);
  column->AnalyseItem(b, &list);
  ASSERT_EQ(analysis.started, (std::vector<int>{7, 8}));
  ASSERT_NE(analysis.callback, nullptr);
  EXPECT_TRUE(column->HasCallback());

  // Progress short of the end keeps the scan; the end of one of two keeps
  // the timer going.
  analysis.callback->OnAnalysisProgress(7, 1, 2);
  EXPECT_TRUE(column->IsScanRunning(7));
  analysis.callback->OnAnalysisProgress(7, 2, 2);
  EXPECT_FALSE(column->IsScanRunning(7));
  EXPECT_TRUE(column->OnTimer(CDBVSimilarityColumn::kScanTimer, &list));
  EXPECT_EQ(notify.done, 0);
  EXPECT_TRUE(column->HasCallback());
  // The last one ends: the timer stops, the core is told.
  analysis.callback->OnAnalysisProgress(8, 5, 5);
  EXPECT_TRUE(column->OnTimer(CDBVSimilarityColumn::kScanTimer, &list));
  EXPECT_EQ(notify.done, 1);
  EXPECT_FALSE(column->HasCallback());
  // Other timers are not the column's.
  EXPECT_FALSE(column->OnTimer(77, &list));
  if (list.GetSafeHwnd()) list.DestroyWindow();
  made->Release();
  window.DestroyWindow();
}

TEST_F(SimilarityColumnTest, WithoutAnAnalysisInstalledNothingStarts) {
  SetDBVTitleAnalysis(nullptr);
  CDBVFileItem* item = Item(3, 0, -1.0f);
  column->AnalyseItem(item, nullptr);
  EXPECT_EQ(column->GetRunningCount(), 0u);
  EXPECT_EQ(State(item, false), 10);
}

}  // namespace

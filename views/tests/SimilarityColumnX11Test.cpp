// The similarity column drawn from the program's own default skin on a real
// X server (the test command starts Xvfb): a bar, the unanalysed mark, the
// excluded mark and the reference row in a window, and the X server's
// pixels at each placement compared with the skin's picture as ImageMagick
// reads it. The screen is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"
#include "views/core/DBVCore.h"
#include "views/core/DBVCoreKavrel.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFileItem.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

// The default skin's list background.
constexpr COLORREF kListBack = RGB(22, 24, 30);
constexpr int kRow = 17, kLeft = 40, kTop = 40;

struct FakeAnalysis : IDBVTitleAnalysis {
  bool StartAnalysis(CFVFileItem*, IDBVTitleAnalysisCallback*) override { return true; }
  bool IsExcluded(CFVFileItem* item) override {
    int id = 0;
    return item->GetId(id) && id == excluded;
  }
  int excluded = -1;
};

struct QuietNotify : IDBVSimilarityNotify {
  void OnAnalysesDone() override {}
  void SortBySimilarity(CFVFileItem*) override {}
  void ClearReference() override {}
};

CFileInfo* RecordForId(int id) {
  auto* record = new CFileInfo();
  record->SetPathText((L"/music/" + std::to_wstring(id) + L".mp3").c_str());
  record->AddRef();
  return record;
}

// A window whose rows are the column's cells, one item a row.
class ColumnWindow : public CWnd {
 public:
  CDBVSimilarityColumn* column = nullptr;
  std::vector<CFVFileItem*> rows;
  int paints = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(kListBack);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    for (size_t i = 0; i < rows.size(); ++i) {
      const int top = static_cast<int>(i) * kRow;
      column->DrawCell(dc, RECT{0, top, client.right, top + kRow}, rows[i], nullptr);
    }
    ::EndPaint(m_hWnd, &ps);
    ++paints;
    return 0;
  }
};

// The colour (0xRRGGBB) ImageMagick reads at (x, y) of a picture; -1 when it cannot.
long PicturePixel(const std::string& path, int x, int y) {
  const auto result = RunTool({"convert", path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                               "-depth", "8", "-format", "%[hex:p{0,0}]", "info:-"});
  if (!result.started || result.exitCode != 0 || result.out.size() < 6) return -1;
  return std::stol(result.out.substr(0, 6), nullptr, 16);
}

std::string Hex(long c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lx", c);
  return text;
}

bool Near(long a, long b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

TEST(SimilarityColumnX11, TheDefaultSkinsPartsReachTheScreenAtTheirPlacements) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  // The skin the build lays out beside the test program.
  const std::filesystem::path ovgui =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default" / "OVGUI";
  const std::string picture = (ovgui / "LirumSimColumn.bmp").string();
  ASSERT_TRUE(std::filesystem::exists(picture)) << picture;

  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  FakeAnalysis analysis;
  IDBVTitleAnalysis* earlier = SetDBVTitleAnalysis(&analysis);
  CFVFileItem::SetRecordLoader(&RecordForId);
  QuietNotify notify;
  auto* column = new CDBVSimilarityColumn(17, &notify);
  column->AddRef();
  column->LoadSkin(sonvera::win32::HostToMappedPath(ovgui.string() + "/").c_str());
  column->SetReference(501);

  auto item = [](int fileId, std::uint64_t titleId, float score) {
    auto* made = new CDBVFileItem(fileId, nullptr);
    if (titleId != 0) made->SetTitleId(&titleId);
    made->SetSimilarity(score);
    return made;
  };
  CDBVFileItem* scored = item(1, 502, 0.5f);      // state 3: the bar, half full
  CDBVFileItem* unanalysed = item(2, 0, -1.0f);  // state 10: NoTuid
  CDBVFileItem* banned = item(3, 0, -1.0f);      // state 11: Banned
  CDBVFileItem* reference = item(4, 501, 1.0f);  // state 1: SelectTitle and "Ausgangstitel"
  analysis.excluded = 3;

  ColumnWindow window;
  window.column = column;
  window.rows = {scored, unanalysed, banned, reference};
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"Aehnlichkeit", WS_POPUP | WS_VISIBLE, kLeft, kTop, 240,
                              kRow * 4, nullptr, nullptr));
  ::UpdateWindow(window.GetSafeHwnd());

  struct Probe {
    int screenX, screenY;  // in the window
    int pictureX, pictureY;
    const char* what;
  };
  const RECT full = column->GetPart(CDBVSimilarityColumn::eSimilarityFull);
  const RECT nil = column->GetPart(CDBVSimilarityColumn::eSimilarityNil);
  const RECT noTuid = column->GetPart(CDBVSimilarityColumn::eNoTuid);
  const RECT bannedPart = column->GetPart(CDBVSimilarityColumn::eBanned);
  const RECT select = column->GetPart(CDBVSimilarityColumn::eSelectTitle);
  ASSERT_GT(full.right - full.left, 10) << "the skin names no bar";
  const int partHeight = full.bottom - full.top;
  // The parts sit centred in the 17-pixel rows; the bar one pixel higher.
  const int markTop = (kRow - partHeight) / 2, barTop = markTop - 1;
  const int half = (full.right - full.left) / 2;
  std::vector<Probe> probes;
  for (int y : {4, partHeight / 2, partHeight - 5}) {
    probes.push_back({2, barTop + y, full.left + 2, full.top + y, "full bar"});
    probes.push_back({half - 2, barTop + y, full.left + half - 2, full.top + y, "full bar's end"});
    probes.push_back({half + 2, barTop + y, nil.left + half + 2, nil.top + y, "empty bar"});
    for (int x = 3; x < 13; x += 3) {
      probes.push_back({x, kRow + markTop + y, noTuid.left + x, noTuid.top + y, "NoTuid"});
      probes.push_back({x, 2 * kRow + markTop + y, bannedPart.left + x, bannedPart.top + y, "Banned"});
      probes.push_back({x, 3 * kRow + markTop + y, select.left + x, select.top + y, "SelectTitle"});
    }
  }
  // The full and the empty bar differ, or the half-full bar shows nothing.
  ASSERT_FALSE(Near(PicturePixel(picture, full.left + 2, full.top + partHeight / 2),
                    PicturePixel(picture, nil.left + 2, nil.top + partHeight / 2), 30));

  auto mismatches = [&] {
    std::string report;
    for (const Probe& p : probes) {
      const long want = PicturePixel(picture, p.pictureX, p.pictureY);
      const long got = sonvera::testing::ScreenPixel(kLeft + p.screenX, kTop + p.screenY);
      if (want < 0 || got != want)
        report += std::string(p.what) + " at " + std::to_string(p.screenX) + "," + std::to_string(p.screenY) +
                  ": screen " + Hex(got) + ", skin " + Hex(want) + "\n";
    }
    return report;
  };
  std::string report;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    report = window.paints > 0 ? mismatches() : std::string("not painted");
    if (report.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  EXPECT_EQ(report, "");

  // The reference row's text, in the skin's text colour, right of its mark.
  const long textColour = 0xEBEEF5;  // [COLORS] colorText=235,238,245
  bool text = false;
  for (int x = 20; x < 120 && !text; ++x)
    for (int y = 3 * kRow + 2; y < 4 * kRow - 2 && !text; ++y)
      text = Near(sonvera::testing::ScreenPixel(kLeft + x, kTop + y), textColour, 24);
  EXPECT_TRUE(text) << "no text in the skin's text colour on the reference row";

  const std::string shot = sonvera::testing::ScreenshotPath("similarity-column-x11.png");
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "240x68+40+40", shot}).exitCode, 0);

  window.DestroyWindow();
  for (CDBVFileItem* made : {scored, unanalysed, banned, reference}) made->Release();
  column->Release();
  CFVFileItem::SetRecordLoader(nullptr);
  SetDBVTitleAnalysis(earlier);
  CSkinImageListMgr::SetErrorReporter(nullptr);
}

}  // namespace

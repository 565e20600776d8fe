// The engine's own visuals: a request is taken at the next frame's start,
// where the built-in visual replaces the own arrangement (asked only once
// while it shows) or "no visual" leaves an empty one; without the
// built-in visuals installed a request changes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "video/PackedPicture.h"
#include "video/VideoEngine.h"

namespace {

std::vector<int> g_made;

class CMarkArrangement : public IVideoArrangement {
 public:
  int GetSlotKind(int) override { return 0; }
  int GetSlotUsed(int) override { return 0; }
  SVideoSlot* GetVideoSlot(int) override { return nullptr; }
  int64_t GetPlayPosition() override { return 0; }
  int GetPlayState() override { return 0; }
  std::wstring GetFilePath() override { return L"mark"; }
};

std::unique_ptr<IVideoArrangement> MakeVisual(int kind) {
  g_made.push_back(kind);
  return kind == CVideoEngine::kVisualAnalyzer ? std::make_unique<CMarkArrangement>() : nullptr;
}

}  // namespace

TEST(VideoVisuals, RequestsReplaceTheOwnArrangementAtTheNextFrame) {
  g_made.clear();
  CVideoEngine engine;
  BITMAPINFOHEADER* a = nullptr;
  BITMAPINFOHEADER* b = nullptr;
  CreatePackedPicture(&a, 16, 16, 24);
  CreatePackedPicture(&b, 16, 16, 24);
  auto frame = [&] {
    SVideoFrameRequest request;
    request.width = request.height = 16;
    request.bufferA = a;
    request.bufferB = b;
    engine.ComposeFrame(&request);
  };
  // Not installed: nothing happens.
  engine.RequestAnalyzer();
  frame();
  EXPECT_EQ(engine.GetOwnArrangement(), nullptr);
  EXPECT_EQ(engine.GetVisualKind(), CVideoEngine::kVisualNone);

  SetVideoBuiltInVisual(&MakeVisual);
  engine.RequestAnalyzer();
  EXPECT_EQ(engine.GetOwnArrangement(), nullptr);  // not before the frame
  frame();
  IVideoArrangement* analyzer = engine.GetOwnArrangement();
  ASSERT_NE(analyzer, nullptr);
  EXPECT_EQ(analyzer->GetFilePath(), L"mark");
  EXPECT_EQ(engine.GetVisualKind(), CVideoEngine::kVisualAnalyzer);
  EXPECT_EQ(engine.UsesOwnSetup(), 1);
  // Already shown: asked for again, it stays.
  engine.RequestAnalyzer();
  frame();
  EXPECT_EQ(engine.GetOwnArrangement(), analyzer);
  EXPECT_EQ(g_made, std::vector<int>({2}));
  // Off: the factory has none, so an arrangement without slots; then the
  // spectrum again.
  engine.SwitchVisualOff();
  frame();
  ASSERT_NE(engine.GetOwnArrangement(), nullptr);
  EXPECT_NE(engine.GetOwnArrangement()->GetFilePath(), L"mark");
  EXPECT_EQ(engine.GetOwnArrangement()->GetSlotUsed(16), 0);
  EXPECT_EQ(engine.GetVisualKind(), CVideoEngine::kVisualNone);
  engine.RequestAnalyzer();
  frame();
  EXPECT_EQ(engine.GetVisualKind(), CVideoEngine::kVisualAnalyzer);
  EXPECT_EQ(g_made, std::vector<int>({2, 0, 2}));  // kind 0 asked of the factory first
  SetVideoBuiltInVisual(nullptr);
  ReleasePackedPicture(a);
  ReleasePackedPicture(b);
}

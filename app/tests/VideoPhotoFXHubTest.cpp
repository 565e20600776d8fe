// The photo-effect hub's refresh: each listener of a list hears a refresh
// once, in the order the listeners came, with the engine's applied values
// and the picture's record; a listener taken out hears nothing more, and
// the hub is on the application's list of refresh listeners for its life.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/VideoPhotoFXHub.h"
#include "app/tests/VideoEngineTestHost.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace {

// The comma goes in front of every number but the first, so {1, 2, 3} gives "1,2,3" and n = 0
// gives an empty string.
std::string Join(const int* v, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s;
}

// Writes every call it hears into the shared log, with its name.
class CRecorder : public IRefreshPhotoFX_BitmapText,
                  public IRefreshPhotoFX_Gamma,
                  public IRefreshPhotoFX_AutoLevel,
                  public IRefreshPhotoFX_ColorPalette,
                  public IRefreshPhotoFX_WhiteBalance,
                  public IRefreshPhotoFX_BlurSharp,
                  public IRefreshPhotoFX_RedEye,
                  public IRefreshPhotoFX_ColorTemperature,
                  public IRefreshPhotoFX_HueSaturation {
 public:
  // The log is borrowed: it must outlive the recorder. Several recorders write into the same one,
  // which makes the order between listeners visible as well as the order within one.
  CRecorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  void RefreshBitmapText(const std::wstring& info, SPhotoFXTextOptions options, int comment) override {
    // Each wide character is narrowed to one char, which keeps plain ASCII such as "Strand" intact
    // but no other text. Of the option block only bytes 0 and 167, its two ends, are logged.
    Add("text " + std::string(info.begin(), info.end()) + " " + std::to_string(options.bytes[0]) + "," +
        std::to_string(options.bytes[167]) + " " + std::to_string(comment));
  }
  void RefreshGamma(const std::array<int, 8>& v) override { Add("gamma " + Join(v.data(), v.size())); }
  void RefreshAutoLevel(const std::array<int, 12>& v) override { Add("levels " + Join(v.data(), v.size())); }
  void RefreshColorPalette(int on, int mode) override { Add("palette " + Pair(on, mode)); }
  void RefreshWhiteBalance(int on, int target) override { Add("white " + Pair(on, target)); }
  void RefreshBlurSharp(int on, int amount) override { Add("sharp " + Pair(on, amount)); }
  void RefreshRedEyePoint(int a, int b, int c) override { Add("redeye point " + Pair(a, b) + "," + std::to_string(c)); }
  void RefreshRedEye(int v) override { Add("redeye " + std::to_string(v)); }
  void RefreshColorTemperature(int v) override { Add("temperature " + std::to_string(v)); }
  void RefreshHue(int v) override { Add("hue " + std::to_string(v)); }
  void RefreshSaturation(int v) override { Add("saturation " + std::to_string(v)); }
  void RefreshColourReplace(int v) override { Add("replace " + std::to_string(v)); }
  void RefreshThirdColourValue(int v) override { Add("third " + std::to_string(v)); }

  // One recorder goes onto all nine lists, each reaching it through another of its base
  // interfaces. A list added here needs its counterpart in LeaveAll.
  void JoinAll(CPhotoFXRefreshManager& m) {
    m.m_bitmapText.AddListener(this);
    m.m_gamma.AddListener(this);
    m.m_autoLevel.AddListener(this);
    m.m_colorPalette.AddListener(this);
    m.m_whiteBalance.AddListener(this);
    m.m_blurSharp.AddListener(this);
    m.m_redEye.AddListener(this);
    m.m_colorTemperature.AddListener(this);
    m.m_hueSaturation.AddListener(this);
  }
  void LeaveAll(CPhotoFXRefreshManager& m) {
    m.m_bitmapText.RemoveListener(this);
    m.m_gamma.RemoveListener(this);
    m.m_autoLevel.RemoveListener(this);
    m.m_colorPalette.RemoveListener(this);
    m.m_whiteBalance.RemoveListener(this);
    m.m_blurSharp.RemoveListener(this);
    m.m_redEye.RemoveListener(this);
    m.m_colorTemperature.RemoveListener(this);
    m.m_hueSaturation.RemoveListener(this);
  }

 private:
  static std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
  // The "name: " prefix is what Of() later picks the lines of one listener by.
  void Add(const std::string& what) { m_log->push_back(m_name + ": " + what); }
  std::string m_name;
  std::vector<std::string>* m_log;
};

// A global because PictureInfo is handed over as a plain function and cannot reach the fixture.
// SetUp puts it back to true, since a test may have left it false.
bool g_hasPicture = true;
// Stands in for the picture's record. Without a picture it returns false and leaves the record
// untouched. The array entries all differ (gamma 1 to 8, levels 100 to 111), so a swapped or
// shifted entry shows in the log.
bool PictureInfo(CVideoEngine*, SPhotoFXPictureInfo* info) {
  if (!g_hasPicture) return false;
  for (int i = 0; i < 8; ++i) info->gamma[i] = i + 1;
  info->palette = {1, 2};
  for (int i = 0; i < 12; ++i) info->levels[i] = 100 + i;
  info->whiteBalance = {1, 0x00FFEEDD};
  return true;
}

class PhotoFXHub : public videotest::EngineWithHost {
 protected:
  PhotoFXHub() : EngineWithHost(&PictureInfo) {}
  void SetUp() override {
    EngineWithHost::SetUp();
    // Heard as the last number of the text call, the 1 in "text Strand 9,7 1".
    host.values[L"VideoEngine/BitmapCommentToScreen"] = 1;
    g_hasPicture = true;
    // The engine's applied values the pages show.
    const int sharpen[2] = {1, 77};
    // The size is in bytes, not in elements. The two ints come back as "sharp 1,77".
    engine->GetParameters().SetAppliedBytes(10, sharpen, sizeof sharpen);
    engine->GetParameters().SetAppliedInt(17, 5);
    engine->GetParameters().SetAppliedInt(18, 6500);
    const int colour[4] = {11, 22, 33, 44};
    // The four ints are not heard in their stored order: 11 is the hue, 22 the saturation, then
    // the fourth, 44, arrives as "replace" before the third, 33, as "third".
    engine->GetParameters().SetAppliedBytes(16, colour, sizeof colour);
    BYTE options[168] = {};
    options[0] = 9;
    options[167] = 7;
    engine->GetParameters().SetAppliedBytes(6, options, sizeof options);
    engine->SetInfoText(L"Strand");
  }
  // What one listener hears of one refresh, list after list.
  static std::vector<std::string> OneRefresh(const std::string& name, bool picture = true) {
    // The text line is always the first entry, and its closing 1 is the setting made in SetUp. A
    // test that changes the setting has to overwrite entry 0.
    std::vector<std::string> heard = {name + ": text Strand 9,7 1"};
    // Without a picture these four lines drop out and nine of the thirteen remain.
    if (picture) {
      heard.push_back(name + ": gamma 1,2,3,4,5,6,7,8");
      heard.push_back(name + ": levels 100,101,102,103,104,105,106,107,108,109,110,111");
      heard.push_back(name + ": palette 1,2");
      heard.push_back(name + ": white 1," + std::to_string(0x00FFEEDD));
    }
    for (const char* rest : {"sharp 1,77", "redeye point 0,0,0", "redeye 5", "temperature 6500", "hue 11",
                             "saturation 22", "replace 44", "third 33"})
      heard.push_back(name + ": " + rest);
    return heard;
  }
  // The heard calls of one listener, in order.
  static std::vector<std::string> Of(const std::vector<std::string>& log, const std::string& name) {
    // The match is on the start of the line including ": ", so a name that merely begins another
    // name does not pick up its lines.
    std::vector<std::string> mine;
    for (const std::string& line : log)
      if (line.rfind(name + ": ", 0) == 0) mine.push_back(line);
    return mine;
  }

  std::vector<std::string> log;
};

}  // namespace

TEST_F(PhotoFXHub, EveryListenerHearsEachValueOnceAndNoneAfterLeaving) {
  CPhotoFXRefreshManager hub;
  CRecorder first("first", &log), second("second", &log);
  first.JoinAll(hub);
  second.JoinAll(hub);
  first.JoinAll(hub);  // once is enough: a second registration is ignored
  hub.Refresh(engine.get());
  EXPECT_EQ(hub.GetEngine(), engine.get());
  // Had the repeated JoinAll counted, "first" would have 26 lines here instead of 13.
  EXPECT_EQ(Of(log, "first"), OneRefresh("first"));
  EXPECT_EQ(Of(log, "second"), OneRefresh("second"));
  // Within a list the listeners are told in the order they came.
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "first: text Strand 9,7 1");
  // The hub goes list by list, not listener by listener: the second recorder hears its text before
  // the first hears its gamma.
  EXPECT_EQ(log[1], "second: text Strand 9,7 1");
  // One leaves: only the other hears the next refresh.
  log.clear();
  first.LeaveAll(hub);
  hub.Refresh(engine.get());
  EXPECT_TRUE(Of(log, "first").empty());
  EXPECT_EQ(Of(log, "second"), OneRefresh("second"));
  // All gone from one list: the rest still hear theirs.
  log.clear();
  hub.m_hueSaturation.RemoveAll();
  hub.Refresh(engine.get());
  std::vector<std::string> rest = OneRefresh("second");
  // The hue list accounts for the last four lines (hue, saturation, replace, third). Cutting them
  // leaves nine, ending with "temperature 6500". Reordering OneRefresh would break this cut.
  rest.resize(rest.size() - 4);
  EXPECT_EQ(Of(log, "second"), rest);
}

TEST_F(PhotoFXHub, ThePicturesListsHearOnlyWhileAPictureIsShownAndTheSettingIsRead) {
  CPhotoFXRefreshManager hub;
  CRecorder only("only", &log);
  only.JoinAll(hub);
  g_hasPicture = false;
  // Changed after the hub was built and joined, so the 0 expected below can only come from a later
  // reading of the setting.
  host.values[L"VideoEngine/BitmapCommentToScreen"] = 0;
  hub.Refresh(engine.get());
  std::vector<std::string> expected = OneRefresh("only", false);
  expected[0] = "only: text Strand 9,7 0";
  // With a single recorder the whole log is compared, so any extra call fails too.
  EXPECT_EQ(log, expected);
}

TEST_F(PhotoFXHub, WithoutAnEngineNobodyHearsAnything) {
  CPhotoFXRefreshManager hub;
  CRecorder only("only", &log);
  only.JoinAll(hub);
  hub.Refresh(nullptr);
  hub.OnVideoRefresh(3);  // no engine thread runs here
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(hub.GetEngine(), nullptr);
}

TEST_F(PhotoFXHub, TheHubIsOnTheApplicationsRefreshListForItsLife) {
  CVideoRefreshListenerAccu list;
  // The list has to be in place before the hub is built, because the hub is expected on it
  // straight after construction. The former list is kept for putting back, as this one is a local
  // that ends with the test.
  CVideoRefreshListenerAccu* before = SetVideoRefreshListenerAccu(&list);
  {
    CPhotoFXRefreshManager hub;
    const auto listeners = list.CopyListeners();
    ASSERT_EQ(listeners.size(), 1u);
    // The cast gives the address of the hub's listener base, the form in which the list holds it.
    EXPECT_EQ(listeners[0], static_cast<IVideoRefreshListener*>(&hub));
  }
  // The inner block has ended the hub's life by now, so an empty list shows that it took itself
  // off.
  EXPECT_TRUE(list.IsEmpty());
  SetVideoRefreshListenerAccu(before);
}

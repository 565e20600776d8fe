#pragma once
// What the tests of the program's video parts share: a video engine host
// whose profile is a map of "section/key" to value, and a fixture that
// installs it with an engine and a photo picture-info source.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/VideoPhotoFXHub.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"

namespace videotest {

// The profile reads and writes go to `values` (`writes` counts the
// writes); the play state answers are fixed, `activePlaySlot` the one a
// test may change.
class CProfileHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t* section, const wchar_t* key, int def) override {
    auto it = values.find(std::wstring(section) + L"/" + key);
    return it != values.end() ? it->second : def;
  }
  void WriteProfileInt(const wchar_t* section, const wchar_t* key, int value) override {
    values[std::wstring(section) + L"/" + key] = value;
    ++writes;
  }
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return activePlaySlot; }
  int AlwaysShowVisualizer() override { return 0; }
  std::map<std::wstring, int> values;
  int writes = 0;
  int activePlaySlot = 0;
};

// Before each test the host is installed, an engine made and `source`
// installed as the picture-info source; after it all three are taken back.
class EngineWithHost : public ::testing::Test {
 protected:
  explicit EngineWithHost(PhotoFXPictureInfoSource source) : m_source(source) {}
  void SetUp() override {
    SetVideoEngineHost(&host);
    engine = std::make_unique<CVideoEngine>();
    SetPhotoFXPictureInfoSource(m_source);
  }
  void TearDown() override {
    SetPhotoFXPictureInfoSource(nullptr);
    engine.reset();
    SetVideoEngineHost(nullptr);
  }
  CProfileHost host;
  std::unique_ptr<CVideoEngine> engine;

 private:
  PhotoFXPictureInfoSource m_source;
};

}  // namespace videotest

// The default skin's start-up splash on a real X server (the test command
// starts Xvfb), built twice: once with every picture its templates name read
// at once, once with pictures read on first use. Both show the same
// picture, and the second reads only what it draws. That pair takes the
// splash's layout with the skin's whole template file (the skin's own
// layout names a file of the splash's templates alone).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Window.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/SplashScreen.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  bool operator==(const Picture& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

Picture Grab(HWND window) {
  Picture p;
  RECT r{};
  if (!::GetWindowRect(window, &r)) return p;
  p.width = r.right - r.left;
  p.height = r.bottom - r.top;
  p.pixels.reserve(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(sonvera::gdi::testing::WindowPixel(window, x, y));
  return p;
}

int WhitePixels(const Picture& p, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom && y < p.height; ++y)
    for (int x = r.left; x < r.right && x < p.width; ++x) {
      const COLORREF c = p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
      if (GetRValue(c) > 220 && GetGValue(c) > 220 && GetBValue(c) > 220) ++n;
    }
  return n;
}

std::wstring DefaultSkinLayoutFolder() {
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Skins\\Default\\OVGUI\\";
}

// The splash's layout naming the skin's whole template file, in a folder of
// its own (the default skin's templates folder is searched from any
// layout); that folder in the Windows form, empty when it cannot be made.
std::wstring WholeTemplatesLayoutFolder() {
  std::string layout;
  if (!sonvera::win32::MapToHostPath(DefaultSkinLayoutFolder() + L"SplashScreen.ini",
                                     sonvera::win32::MapPurpose::Existing, layout))
    return L"";
  std::ifstream in(layout, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string own = "controlTemplateFile = Splash.ini", whole = "controlTemplateFile = Controls.ini";
  const size_t at = text.find(own);
  if (at == std::string::npos) return L"";
  text.replace(at, own.size(), whole);
  const std::string folder = sonvera::testing::TestRoot() + "/whole-templates/OVGUI";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/SplashScreen.ini", std::ios::binary) << text;
  return sonvera::win32::HostToMappedPath(folder) + L"\\";
}

// The splash as the program starts it, with a fixed status line; its
// picture once it has settled (two looks in a row agree).
Picture ShowSplash(unsigned long* filesRead, const std::wstring& layoutFolder = DefaultSkinLayoutFolder()) {
  const unsigned long before = COV_DIB::GetFileLoadCount();
  Picture settled;
  {
    COV_SplashScreenDialogThreaded splash;
    SThreadedDialogBaseInitInfo info;
    info.skinFolder = layoutFolder.c_str();
    info.iniFileName = L"SplashScreen.ini";
    info.mode = 2;
    info.creatorThreadId = GetCurrentThreadId();
    splash.SetCreateInfo(info);
    EXPECT_TRUE(splash.Start());
    EXPECT_TRUE(WaitFor([&] {
      auto d = splash.GetDialog();
      return d && d->IsReady() && splash.IsDialogVisible();
    }));
    auto dialog = std::dynamic_pointer_cast<COV_SplashScreenDialog>(splash.GetDialog());
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      const HWND window = dialog->GetSplashWindow();
      // Settled with its first status line, then with the one set: the new
      // line is drawn on the splash's own thread, so the picture is taken
      // only once it has changed and holds still.
      Picture first, last;
      EXPECT_TRUE(WaitFor([&] {
        Picture now = Grab(window);
        const bool same = now == first && WhitePixels(now, RECT{32, 58, 360, 130}) > 1500;
        first = std::move(now);
        return same;
      }));
      splash.SetStatusText(L"Validate skin");
      EXPECT_TRUE(WaitFor([&] {
        Picture now = Grab(window);
        const bool same = now == last && !(now == first);
        last = std::move(now);
        return same;
      })) << "the status line set did not show";
      settled = last;
    }
    EXPECT_TRUE(splash.Close(nullptr));
    EXPECT_TRUE(WaitFor([&] { return !splash.IsRunning(); }));
  }
  *filesRead = COV_DIB::GetFileLoadCount() - before;
  // The next splash reads its templates and pictures anew.
  ReleaseUnusedTemplateFiles();
  ReleaseUnusedSharedDIBs();
  return settled;
}

TEST(SkinSplashX11, PicturesReadOnFirstUseShowTheSameSplash) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  RegisterSplashScreenDialog(0);

  const std::wstring whole = WholeTemplatesLayoutFolder();
  ASSERT_FALSE(whole.empty()) << "the skin's splash layout names no Splash.ini";
  const bool was = SetSharedDIBsDeferred(false);
  unsigned long eagerReads = 0;
  const Picture eager = ShowSplash(&eagerReads, whole);
  SetSharedDIBsDeferred(true);
  unsigned long deferredReads = 0;
  const Picture deferred = ShowSplash(&deferredReads, whole);
  SetSharedDIBsDeferred(was);

  RecordProperty("picturesReadAtOnce", static_cast<int>(eagerReads));
  RecordProperty("picturesReadOnFirstUse", static_cast<int>(deferredReads));
  ASSERT_GT(eager.width, 0);
  EXPECT_EQ(deferred.width, eager.width);
  EXPECT_EQ(deferred.height, eager.height);
  size_t differing = 0;
  for (size_t i = 0; i < eager.pixels.size() && i < deferred.pixels.size(); ++i)
    if (eager.pixels[i] != deferred.pixels[i]) ++differing;
  EXPECT_EQ(differing, 0u) << "pixels that differ between the two splashes";
  // The default skin's template file names some thirty pictures; the
  // splash draws its background only.
  EXPECT_GE(eagerReads, 20u);
  EXPECT_GE(deferredReads, 1u);
  EXPECT_LE(deferredReads, 3u);
  SetSplashScreenDialogFactory(nullptr);
}

TEST(SkinSplashX11, ASplashReadAheadOnAnotherThreadReadsNoPictureItself) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  RegisterSplashScreenDialog(0);
  unsigned long reads = 0;
  const Picture reference = ShowSplash(&reads);
  ASSERT_GE(reads, 1u);

  // As the program does while its start-up stages run.
  std::shared_ptr<void> kept;
  const unsigned long before = COV_DIB::GetFileLoadCount();
  std::thread ahead([&] { kept = COV_BeautyDialog::PrefetchLayout(DefaultSkinLayoutFolder().c_str(), L"SplashScreen.ini"); });
  ahead.join();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(COV_DIB::GetFileLoadCount() - before, reads) << "the pictures the splash draws, read ahead";
  EXPECT_GE(TemplateFileCacheCount(), 1u);

  unsigned long readsAfter = 0;
  const Picture afterPrefetch = ShowSplash(&readsAfter);
  EXPECT_EQ(readsAfter, 0u);
  EXPECT_TRUE(afterPrefetch == reference) << "the splash read ahead looks different";
  kept.reset();
  ReleaseUnusedTemplateFiles();
  ReleaseUnusedSharedDIBs();
  EXPECT_EQ(COV_BeautyDialog::PrefetchLayout(DefaultSkinLayoutFolder().c_str(), L"NoSuchLayout.ini"), nullptr);
  SetSplashScreenDialogFactory(nullptr);
}

}  // namespace

#pragma once
// The presentation library's device on a window of its own, as the 3D
// view's device tests need it: the library found by its name, initialised,
// a plain popup window and a device on it. A test without Mesa's OpenGL is
// skipped.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/opengl/Renderer.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/WinUser.h"

class PanoramaDeviceTest : public ::testing::Test {
 protected:
  // Library, window (class `windowClass`, width x height) and device; the
  // caller's SetUp returns when this skipped or failed.
  void OpenDevice(const wchar_t* windowClass, int width, int height) {
    setenv("SONVERA_HEADLESS", "1", 0);
    if (!sonvera::opengl::QueryRendererFacts().available) GTEST_SKIP() << "no OpenGL through Mesa here";
    module_ = LoadLibraryW(L"OV3d_PresentationLayer.dll");
    ASSERT_NE(module_, nullptr);
    auto get = reinterpret_cast<PFN_Get3dMainInterface>(GetProcAddress(module_, "Get3dMainInterface"));
    ASSERT_NE(get, nullptr);
    ASSERT_EQ(get(ov3d::kInterfaceVersion, &main_), 0);
    ASSERT_EQ(main_->Initialise(0), 0);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = windowClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, windowClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    record_.width = width;
    record_.height = height;
    record_.window = window_;
    ASSERT_EQ(main_->CreateDevice(&device_, &record_, nullptr), 0);
  }
  // Device, library and window go, in that order.
  void CloseDevice() {
    if (device_ != nullptr) device_->Release();
    device_ = nullptr;
    if (main_ != nullptr) main_->Release();
    main_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  // Whether SetUp may go on after OpenDevice.
  bool DeviceReady() const { return device_ != nullptr && !IsSkipped() && !HasFatalFailure(); }

  HMODULE module_ = nullptr;
  I3dMainInterface* main_ = nullptr;
  HWND window_ = nullptr;
  T3dPresentation record_;
  I3dDevice* device_ = nullptr;

 private:
  static LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
};

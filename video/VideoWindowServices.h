#pragma once
// What the video windows ask of the program about the video on screen:
// whether the direct-video player owns it (and what that excludes), its
// file name and size, the window menus belong to, and moving the video
// between the monitor and the main window's screen. The application
// installs its photo-effect hub as the one answer; without it the windows
// take the engine's pictures as they are (no direct video, no texts).
// GUI thread.

#include <string>

#include "platform/win32/base/Types.h"

class IVideoWindowServices {
 public:
  virtual ~IVideoWindowServices() = default;
  // 1 while a deck plays in the direct-video mode; with `tell` set the
  // user is told then why some functions are not there.
  virtual int IsDirectVideoActive(int tell) = 0;
  // Hands the direct-video player `window` (null: its default window).
  virtual void AttachDirectVideoWindow(HWND window) = 0;
  virtual std::wstring GetVideoFileName() = 0;
  virtual std::wstring GetVideoSizeText() = 0;
  // The window the video shows in (for menus), null for none.
  virtual HWND GetVideoWindow() = 0;
  // Moves the video between the monitor window and the main window's screen.
  virtual void ToggleMonitorPlacement() = 0;
};

IVideoWindowServices* SetVideoWindowServices(IVideoWindowServices* services);  // not owned
IVideoWindowServices* GetVideoWindowServices();

// Told when the mouse wheel turned over a video window. The video windows
// hold such listeners; the photo-effect hub's (SetVideoZoomListener) joins
// every window made while it is set.
class IZoomFxListener {
 public:
  virtual ~IZoomFxListener() = default;
  virtual void OnZoomChanged() = 0;
};
IZoomFxListener* SetVideoZoomListener(IZoomFxListener* listener);  // not owned
IZoomFxListener* GetVideoZoomListener();

// The main window's video full-screen request (a double click in a video
// window asks for it); installed by the main window, nothing without it.
using VideoFullscreenRequest = void (*)();
VideoFullscreenRequest SetVideoFullscreenRequest(VideoFullscreenRequest request);
void RequestVideoFullscreen();

# The start-up splash on a real X server, saved as a picture for a person to
# look at: its own program, run under Xvfb.
sonvera_x11_tests(mainwindow_x11_tests TEST MainWindowX11.SplashScreenshotUnderXvfb
  SOURCES tests/SplashDlgX11Test.cpp DEPS mainwindow skin_treelist skin_controls skin_drawing foundation
  NEEDS default_skin)

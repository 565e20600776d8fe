// The start-up cases see the program's own splash, as the program installs
// it in its main (the application library itself brings none).

#include "mainwindow/MainWindowInstall.h"

namespace {

[[maybe_unused]] const int kSplashInstalled = (InstallSplash(), 0);

}  // namespace

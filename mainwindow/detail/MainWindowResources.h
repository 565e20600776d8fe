#pragma once
// The main window's own resources: its icon (110) and drag cursor (1003),
// drawn here as small .ico/.cur images, the dialog templates of the main
// window (32620) and of its two container dialogs (1619, 1620). Registered
// once per process.

namespace mainwindow_detail {

void RegisterMainWindowResources();

}  // namespace mainwindow_detail

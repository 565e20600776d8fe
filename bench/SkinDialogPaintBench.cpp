// Full repaints of a skinned dialog: the default skin's gallery layout
// (one control of each skinned class) opened through the dialog designer in
// a headless skinned dialog, then the whole window and all its children
// invalidated and painted at once, as frames per second. Run:
// build/bin/bench_skindialogpaint
// Baseline_PlainDialog (the same window size, no skin and no controls) is
// what the gallery is read against: the window layer's own cost of one
// synchronous repaint of a dialog.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/GUIUtils.h"

namespace {

std::vector<BYTE> DialogBytes() {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = WS_POPUP | WS_VISIBLE;
  d.cx = 347;  // about 520 x 400 pixels in dialog units; the layout sizes it anyway
  d.cy = 250;
  d.title = L"Gallery";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  return res::BuildDialogTemplate(d);
}

std::wstring DialogsFolder() {
  std::wstring program = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!program.empty() && program.back() != L'\\') program += L'\\';
  return program + L"Skins\\Default\\OVGUI\\Dialogs\\";
}

void PumpAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void Fps(benchmark::State& state) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One frame: the window and every child invalidated, erased and painted
// before the call returns.
void Repaint(HWND hwnd) {
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void Baseline_PlainDialog(benchmark::State& state) {
  const std::vector<BYTE> bytes = DialogBytes();
  CDialog dialog;
  if (!dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()))) {
    state.SkipWithError("the dialog could not be made");
    return;
  }
  ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 520, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  PumpAll();
  for (auto _ : state) Repaint(dialog.GetSafeHwnd());
  Fps(state);
  dialog.DestroyWindow();
}

// The gallery; `blitting` composes the children in the dialog's render
// context (OVBDLG_FLG_USE_CONTROL_BLITTING) instead of each painting its
// own window.
void Gallery(benchmark::State& state, bool blitting) {
  COV_UniButton::RegisterWithDesigner();
  COV_Static::RegisterWithDesigner();
  COV_ScrollBar::RegisterWithDesigner();
  const std::vector<BYTE> bytes = DialogBytes();
  COV_BeautyDialog dialog;
  if (!dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())) ||
      !dialog.CreateFromLayoutFile(DialogsFolder().c_str(), L"SkinGallery.ini", &dialog)) {
    state.SkipWithError("the gallery layout could not be opened (is the default skin built?)");
    return;
  }
  if (blitting)
    dialog.ModifyDialogFlags(OVBDLG_FLG_USE_CONTROL_BLITTING, false);
  else
    dialog.ModifyDialogFlags(OVBDLG_FLG_USE_CONTROL_BLITTING, true);
  PumpAll();
  state.counters["controls"] = static_cast<double>(dialog.GetControlEntries().size());
  for (auto _ : state) Repaint(dialog.GetSafeHwnd());
  Fps(state);
  dialog.DestroyWindow();
}

void Gallery_ChildrenPaintThemselves(benchmark::State& state) { Gallery(state, false); }
void Gallery_ControlBlitting(benchmark::State& state) { Gallery(state, true); }

}  // namespace

BENCHMARK(Baseline_PlainDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(Gallery_ChildrenPaintThemselves)->Unit(benchmark::kMillisecond);
BENCHMARK(Gallery_ControlBlitting)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  // The framework's helper object (option-name table, fonts) lives for the
  // whole run, as the application's does.
  COVGUIUtils utils;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

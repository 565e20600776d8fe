// Full repaints of a skinned dialog: the default skin's gallery layout
// (one control of each skinned class) and a dialog of 50 skinned controls
// (buttons, check boxes, radio buttons, statics, faders, peak meters,
// scroll bars, edits, knobs and list boxes from the default skin's
// templates), opened through the dialog designer in a headless skinned
// dialog, then the whole window and all its children invalidated and
// painted at once, as frames per second. Run:
// build/bin/bench_skindialogpaint
// Baseline_PlainDialog (the same window size, no skin and no controls) is
// what the gallery is read against: the window layer's own cost of one
// synchronous repaint of a dialog.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/SkinBenchSupport.h"
#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/GUIUtils.h"

namespace {

std::vector<BYTE> DialogBytes() {
  // about 520 x 400 pixels; the layout sizes it anyway
  return bench::SkinDialogTemplate(WS_POPUP | WS_VISIBLE, 347, 250, L"Gallery");
}

std::wstring DialogsFolder() { return bench::DefaultSkinDialogsFolder(); }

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
  RegisterSkinnedControlsWithDesigner();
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

// 50 skinned controls in a grid, the kinds taken in turn.
struct Kind {
  const char* type;
  const char* templateName;
  int w, h;
  const char* style;
};
const Kind kKinds[] = {
    {"COV_UniButton", "DefaultButton", 80, 24, "WS_CHILD | WS_VISIBLE | WS_TABSTOP"},
    {"COV_UniButton", "DefaultCheckBox", 100, 16, "WS_CHILD | WS_VISIBLE | WS_TABSTOP"},
    {"COV_UniButton", "DefaultRadio", 100, 16, "WS_CHILD | WS_VISIBLE | WS_TABSTOP"},
    {"COV_Static", "DefaultStatic", 100, 20, "WS_CHILD | WS_VISIBLE"},
    {"COV_Fader", "DefaultFader", 100, 20, "WS_CHILD | WS_VISIBLE"},
    {"COV_PeakMeterCtrl", "DefaultPeakMeter", 100, 10, "WS_CHILD | WS_VISIBLE"},
    {"COV_ScrollBar", "DefaultScrollBarV", 16, 50, "WS_CHILD | WS_VISIBLE | SBS_VERT"},
    {"COV_Edit", "DefaultEdit", 100, 22, "WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL"},
    {"COV_Knob", "DefaultKnob", 40, 40, "WS_CHILD | WS_VISIBLE"},
    {"COV_ListBox", "DefaultListBox", 100, 50, "WS_CHILD | WS_VISIBLE | WS_VSCROLL"},
};
constexpr int kControls = 50, kColumns = 5;

std::string WriteFiftyControlLayout() {
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/skindialogpaint-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  std::ofstream out(folder + "/Fifty.ini", std::ios::trunc);
  out << "[dialog]\nname = Fifty\ntext = Fifty\ntemplate = DefaultDialog\nposition = 0, 0, 700, 640\n"
         "controlTemplateFile = Controls.ini\n\n";
  for (int i = 0; i < kControls; ++i) {
    const Kind& k = kKinds[i % (sizeof kKinds / sizeof kKinds[0])];
    const int x = 16 + (i % kColumns) * 130, y = 40 + (i / kColumns) * 58;
    out << "[C" << i << "]\ncreate = create\ntype = " << k.type << "\nposition = " << x << ", " << y << ", "
        << x + k.w << ", " << y + std::min(k.h, 54) << "\ntemplate = " << k.templateName << "\nstyle = " << k.style
        << "\ntext = Control " << i << "\n\n";
  }
  return folder;
}

void FiftySkinnedControls(benchmark::State& state) {
  RegisterSkinnedControlsWithDesigner();
  const std::string folder = WriteFiftyControlLayout();
  const std::vector<BYTE> bytes = DialogBytes();
  COV_BeautyDialog dialog;
  std::wstring templates = DialogsFolder();
  templates.replace(templates.rfind(L"Dialogs\\"), 8, L"Templates\\");
  dialog.SearchDirectories().push_back(templates);
  const std::wstring mapped = sonvera::win32::HostToMappedPath(folder) + L"\\";
  if (!dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())) ||
      !dialog.CreateFromLayoutFile(mapped.c_str(), L"Fifty.ini", &dialog)) {
    state.SkipWithError("the layout could not be opened (is the default skin built?)");
    std::filesystem::remove_all(folder);
    return;
  }
  int made = 0;
  for (const auto& e : dialog.GetControlEntries())
    if (e.window != nullptr && e.window->GetSafeHwnd() != nullptr) ++made;
  PumpAll();
  state.counters["controls"] = made;
  for (auto _ : state) Repaint(dialog.GetSafeHwnd());
  Fps(state);
  dialog.DestroyWindow();
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(Baseline_PlainDialog)->Unit(benchmark::kMillisecond);
BENCHMARK(Gallery_ChildrenPaintThemselves)->Unit(benchmark::kMillisecond);
BENCHMARK(Gallery_ControlBlitting)->Unit(benchmark::kMillisecond);
BENCHMARK(FiftySkinnedControls)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("SONVERA_HEADLESS", "1", 1);
  // The framework's helper object (option-name table, fonts) lives for the
  // whole run, as the application's does.
  COVGUIUtils utils;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

/*
 * Shows the DirectSound properties of one play unit in a modal window. ShowDSDeviceDescription
 * checks the engine and the unit and runs the window; OpenDSDeviceDetails does the same for the
 * engine that GetPlayEngine returns. The constructor registers the dialog template and the string,
 * and OnInitDialog then fills the controls once from the unit. Nothing refreshes the figures while
 * the window is open.
 */
#include "playback/dialogs/DSDeviceDescDlg.h"

#include <iterator>
#include <mutex>

#include "foundation/OvString.h"
#include "platform/dsound/DSound.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"

namespace res = sonvera::win32::res;

namespace {

enum : UINT { kStrMemory = 12018 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrMemory, L"free HW-memory: %d KB, free HW-buffer: %d KB"},
};

constexpr auto& Item = res::ChildControl;

}  // namespace

void CDSDeviceDescDlg::RegisterResources() {
  // Several windows may be made in one run, but the template and the string are registered by the
  // first one only; call_once also holds when two threads come here together.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 250;
    d.cy = 150;
    d.title = L"DirectSound Hardware";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The boxes are disabled because they only report a state: the user can read them but not
    // switch them.
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_DISABLED;
    d.items = {
        Item(IDC_DEVICE_NAME, L"Static", L"", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 10, 10, 230, 10),
        Item(IDC_MEMORY, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 26, 230, 10),
        Item(IDC_EMULATED, L"Button", L"Emulierter Treiber", check, 10, 42, 150, 10),
        Item(IDC_HARDWARE_MIXER, L"Button", L"Hardware-Mischpult", check, 10, 56, 150, 10),
        Item(IDC_SOFTWARE_MIXER, L"Button", L"Software-Mischpult", check, 10, 70, 150, 10),
        Item(IDC_CPU, L"Edit", L"", ES_LEFT | ES_READONLY | WS_BORDER | WS_VISIBLE, 10, 86, 60, 12),
        Item(IDC_UNDERRUNS, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 104, 230, 10),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 120, 128, 56, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 184, 128, 56, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CDSDeviceDescDlg::CDSDeviceDescDlg(CPlayUnit* unit, CWnd* parent) : CJorvoDlg(IDD, parent), m_pUnit(unit) {
  RegisterResources();
}

BOOL CDSDeviceDescDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Without a unit the window still opens, with its texts empty and its boxes clear.
  if (m_pUnit == nullptr) return TRUE;
  ::SetDlgItemTextW(m_hWnd, IDC_DEVICE_NAME, m_pUnit->GetDeviceName().c_str());
  DSCAPS caps{};
  // GetCaps reads dwSize to learn which structure it was given, so it must be set before the call.
  caps.dwSize = sizeof caps;
  if (IDirectSound* device = m_pUnit->GetDirectSound(); device == nullptr || FAILED(device->GetCaps(&caps))) {
    // A failed call may have written part of the structure. Starting again from zeros makes the
    // window show 0 and clear boxes instead of leftovers.
    caps = DSCAPS{};
    caps.dwSize = sizeof caps;
  }
  DSBCAPS buffer{};
  buffer.dwSize = sizeof buffer;
  // The same pattern as for the device: without a buffer, or when its GetCaps fails, both mixer
  // boxes stay clear and the CPU figure is 0.
  if (IDirectSoundBuffer* secondary = m_pUnit->GetSecondaryBuffer();
      secondary == nullptr || FAILED(secondary->GetCaps(&buffer))) {
    buffer = DSBCAPS{};
    buffer.dwSize = sizeof buffer;
  }
  OvOSAL::OvString format;
  format.LoadStringW(kStrMemory);
  OvOSAL::OvString text;
  // Bytes are rounded to the nearest KB: 1535 gives 1 and 1536 gives 2. The sum is made in 64 bits
  // because adding 512 to a 32-bit count near 4 GB would wrap. The format has two %d, so both
  // arguments must be ints in this order.
  text.Format(static_cast<const wchar_t*>(format), static_cast<int>((uint64_t(caps.dwFreeHwMemBytes) + 512) / 1024),
              static_cast<int>(caps.dwFreeHwMixingAllBuffers));
  ::SetDlgItemTextW(m_hWnd, IDC_MEMORY, text);
  ::CheckDlgButton(m_hWnd, IDC_EMULATED, (caps.dwFlags & DSCAPS_EMULDRIVER) ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_HARDWARE_MIXER, (buffer.dwFlags & DSBCAPS_LOCHARDWARE) ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SOFTWARE_MIXER, (buffer.dwFlags & DSBCAPS_LOCSOFTWARE) ? BST_CHECKED : BST_UNCHECKED);
  text.Format(L"%d %%", static_cast<int>(buffer.dwPlayCpuOverhead));
  ::SetDlgItemTextW(m_hWnd, IDC_CPU, text);
  // The count is 64-bit; the window shows what an int holds.
  const uint64_t underruns = m_pUnit->GetUnderruns();
  text.Format(L"underruns: %d ", static_cast<int>(underruns > 0x7FFFFFFF ? 0x7FFFFFFF : underruns));
  ::SetDlgItemTextW(m_hWnd, IDC_UNDERRUNS, text);
  return TRUE;
}

int ShowDSDeviceDescription(CPlayEngine* engine, int unit, CWnd* parent) {
  // Valid units run from 0 to the count less one: with two units, 0 and 1 pass and 2 is refused. A
  // unit in that range can still be null, which the next check catches.
  if (engine == nullptr || unit < 0 || unit >= engine->GetPlayUnitCount()) return -1;
  CPlayUnit* playUnit = engine->GetPlayUnit(unit);
  if (playUnit == nullptr) return -1;
  CDSDeviceDescDlg window(playUnit, parent);
  return static_cast<int>(window.DoModal());
}

// The engine may be null here, since ShowDSDeviceDescription tests it first. The result is
// dropped, so the caller doesn't learn whether a window opened.
void OpenDSDeviceDetails(int unit, CWnd* parent) { ShowDSDeviceDescription(GetPlayEngine(), unit, parent); }

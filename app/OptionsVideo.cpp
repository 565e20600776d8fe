// The video page of the options. The template also holds the processor
// switches, the full-screen modes, multi-monitor support, the read buffer
// and the capture driver; the page hides most of them but carries their
// values through from LoadFrom to StoreTo.
#include <cwchar>

#include "app/AppSettings.h"
#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "platform/mfc/WinApp.h"
#include "video/ExclusiveFullscreen.h"

namespace {

// One line of a combo box. The user sees the text, while the settings work with `value`, which is
// attached to the line as item data.
struct Entry {
  const wchar_t* text;  // null: the string below
  UINT string;
  int value;
};
// The values are those SetThreadPriority takes, which is why they jump from 2 to 15 and a list
// index could not stand in for them.
const Entry kPriorities[] = {{L"lowest", 0, -2}, {L"below normal", 0, -1}, {L"normal", 0, 0},
                             {L"above normal", 0, 1}, {L"highest", 0, 2}, {L"time critical", 0, 15}};
// The value is the divisor of the picture size, with 0 for automatic: choosing "1/4" stores 4.
const Entry kDvSizes[] = {{nullptr, CPropPage_Intel::kStrAutomatic, 0},
                          {L"1 x (PAL: 720x576)", 0, 1},
                          {L"1/2 (PAL: 360x288)", 0, 2},
                          {L"1/4 (PAL: 180x144)", 0, 4},
                          {L"1/8 (PAL: 88x76)", 0, 8}};

// Fills the list and selects the line whose value is `selected`. If no line has that value,
// nothing is selected, and SelectedValue later returns its fallback. The array size is deduced, so
// a table can grow without another change.
template <size_t N>
void FillCombo(CWnd* page, int id, const Entry (&entries)[N], int selected) {
  CComboBox* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
  if (combo == nullptr) return;
  combo->ResetContent();
  for (const Entry& e : entries) {
    CString text;
    if (e.text != nullptr) text = e.text;
    else text.LoadString(e.string);
    // The index comes from the combo box and not from the loop, so the value stays with its text
    // even in a list that sorts.
    const int index = combo->AddString(text);
    // Going through LONG_PTR keeps the sign: -2 is widened as a negative number and SelectedValue
    // reads -2 again.
    combo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<LONG_PTR>(e.value)));
    if (e.value == selected) combo->SetCurSel(index);
  }
}

// Counterpart of FillCombo. A missing combo box and an empty selection both give `fallback`.
int SelectedValue(CWnd* page, int id, int fallback) {
  CComboBox* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
  const int sel = combo != nullptr ? combo->GetCurSel() : CB_ERR;
  return sel == CB_ERR ? fallback : static_cast<int>(static_cast<LONG_PTR>(combo->GetItemData(sel)));
}

}  // namespace

// Registers the template and texts itself, so the page does not depend on a sheet having been
// constructed before it.
CPropPage_Intel::CPropPage_Intel() : CJorvoPropertyPage(IDD) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Intel"));
}

// Works on members only and can run before the page has a window. Each field read here is written
// again by StoreTo, also those whose controls are hidden; leaving one out on either side would
// lose the stored value at the next OK.
void CPropPage_Intel::LoadFrom(const CAppSettings& s) {
  m_pentium3 = s.intelPIII != 0;
  m_pentium4 = s.intelPIV != 0;
  m_multiMonitor = s.multiMonitorSupport != 0;
  m_autoResolution = s.useAutomaticResolution != 0;
  m_optimise = s.useDirectShowVideo != 0;
  m_force320 = s.force320x240 != 0;
  m_readBuffer = s.enableVideoReadBuffer != 0;
  // Kept as text because the member is bound to an edit field; StoreTo turns it into a number
  // again.
  m_readBufferSize.Format(L"%i", s.videoReadBufferSize);
  m_avoidSeeking = s.avoidVideoSeeking ? 1 : 0;
  m_fillThreadPriority = s.videoFillThreadPriority;
  m_dvSize = static_cast<int>(s.preferredDVResolution);
  m_deinterlace = s.deInterlaceVideo != 0;
  m_aspect = s.dsCorrectAspectRatio != 0;
  // Record 0 is the video's full-screen mode, record 1 the photo show's. The chooser lists its
  // entries in the same order, so its index selects the record.
  m_fullScreen[0] = {s.ddExclSurfaceWidth, s.ddExclSurfaceHeight, s.ddExclSurfaceBpp, s.useWindowsResolution,
                     CString(s.ddDeviceGuid.c_str())};
  m_fullScreen[1] = {s.slideshowWidth, s.slideshowHeight, s.slideshowBpp, s.slideshowUseWindowsResolution,
                     CString(s.slideshowDeviceGuid.c_str())};
}

void CPropPage_Intel::StoreTo(CAppSettings& s) const {
  // The signal-processing code decides per processor whether it uses the
  // extension; here only the switches are kept.
  s.intelPIII = m_pentium3 != 0;
  s.intelPIV = m_pentium4 != 0;
  // Text that does not start with a number gives 0. With "" or "1" the size is stored as 0 or 1
  // and the buffer is switched off below; "12" leaves the switch as it was.
  const int size = static_cast<int>(std::wcstol(m_readBufferSize, nullptr, 10));
  s.videoReadBufferSize = size;
  s.avoidVideoSeeking = m_avoidSeeking != 0;
  // The read-buffer switch itself is not shown: it keeps its value unless
  // the size is too small to buffer anything.
  s.enableVideoReadBuffer = size < 2 ? 0 : (m_readBuffer != 0);
  s.multiMonitorSupport = m_multiMonitor != 0;
  s.useAutomaticResolution = m_autoResolution != 0;
  s.useDirectShowVideo = m_optimise != 0;
  s.force320x240 = m_force320 != 0;
  s.videoFillThreadPriority = m_fillThreadPriority;
  s.preferredDVResolution = static_cast<unsigned>(m_dvSize);
  s.deInterlaceVideo = m_deinterlace != 0;
  s.dsCorrectAspectRatio = m_aspect != 0;
  s.ddExclSurfaceWidth = m_fullScreen[0].width;
  s.ddExclSurfaceHeight = m_fullScreen[0].height;
  s.ddExclSurfaceBpp = m_fullScreen[0].depth;
  s.useWindowsResolution = m_fullScreen[0].useWindowsResolution;
  s.ddDeviceGuid = static_cast<const wchar_t*>(m_fullScreen[0].deviceGuid);
  s.slideshowWidth = m_fullScreen[1].width;
  s.slideshowHeight = m_fullScreen[1].height;
  s.slideshowBpp = m_fullScreen[1].depth;
  s.slideshowUseWindowsResolution = m_fullScreen[1].useWindowsResolution;
  s.slideshowDeviceGuid = static_cast<const wchar_t*>(m_fullScreen[1].deviceGuid);
}

// The chooser gets its entries before the base class runs, because the first data exchange happens
// there and DDX_CBIndex can only select an entry that exists. The order of the two strings must
// match the indices of `m_fullScreen`.
BOOL CPropPage_Intel::OnInitDialog() {
  CComboBox* chooser = static_cast<CComboBox*>(GetDlgItem(IDC_FULLSCREEN));
  if (chooser != nullptr) {
    CString text;
    text.LoadString(kStrVideo);
    chooser->AddString(text);
    text.LoadString(kStrPhotoShow);
    chooser->AddString(text);
  }
  CJorvoPropertyPage::OnInitDialog();
  Refresh();
  for (int id : {IDC_CAPTURE_GROUP, IDC_SET_CAPTURE, IDC_CAPTURE_TEXT, IDC_MULTI_MONITOR})
    if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
  // The priority and DV size lists have no line in DoDataExchange. They are filled from the
  // members here and read in OnCommand when the selection changes.
  FillCombo(this, IDC_PRIORITY, kPriorities, m_fillThreadPriority);
  if (HWND spin = ::GetDlgItem(m_hWnd, IDC_SPIN)) ::SendMessageW(spin, UDM_SETRANGE32, 0, 40);
  FillCombo(this, IDC_DV_SIZE, kDvSizes, m_dvSize);
  UpdateData(FALSE);
  return TRUE;
}

// Shows the chosen record: its mode as text, such as "800 x 600 x 32", and the name of its
// display. Without a window there is nothing to update, so it returns at once.
void CPropPage_Intel::Refresh() {
  if (m_hWnd == nullptr) return;
  // Everything but 1 selects record 0, including the -1 of an empty selection, so the index stays
  // within the two records.
  const FullScreen& chosen = m_fullScreen[m_fullScreenChoice == 1 ? 1 : 0];
  m_modeText.Format(L"%i x %i x %i", chosen.width, chosen.height, chosen.depth);
  // The display of the record: "- default -" for the primary one.
  CTzDirectDraw display(true, 2);
  display.SetPreset(SFullscreenPreset{chosen.width, chosen.height, chosen.depth, chosen.useWindowsResolution,
                                      static_cast<const wchar_t*>(chosen.deviceGuid)});
  std::wstring description;
  // On failure the text is emptied, otherwise the display name of the previously shown record
  // would remain.
  if (display.GetDeviceDescription(nullptr, &description) == 1)
    m_monitorText = description.c_str();
  else
    m_monitorText.Empty();
  UpdateData(FALSE);
  // With the desktop's resolution in use the record's own mode has no effect, so its texts and the
  // button are disabled.
  const bool own = chosen.useWindowsResolution == 0;
  for (int id : {IDC_MODE_TEXT, IDC_MONITOR_TEXT, IDC_SET_MODE})
    if (CWnd* item = GetDlgItem(id)) item->EnableWindow(own);
}

// Opens the mode dialog with the chosen record as its starting point. If the user cancels, the
// record stays untouched. The desktop resolution switch is not taken over from the result, as the
// page has its own box for it.
void CPropPage_Intel::ChooseFullScreenMode() {
  FullScreen& chosen = m_fullScreen[m_fullScreenChoice == 1 ? 1 : 0];
  CTzDirectDraw display(true, 2);
  display.SetPreset(SFullscreenPreset{chosen.width, chosen.height, chosen.depth, chosen.useWindowsResolution,
                                      static_cast<const wchar_t*>(chosen.deviceGuid)});
  if (!display.ChooseDeviceAndMode(this)) return;
  const SFullscreenPreset& taken = display.Preset();
  chosen.width = taken.width;
  chosen.height = taken.height;
  chosen.depth = taken.bitsPerPixel;
  chosen.deviceGuid = taken.deviceId.c_str();
  SetModified(TRUE);
  Refresh();
}

// Runs in both directions: UpdateData(FALSE) writes the members to the controls, UpdateData(TRUE)
// reads them back.
void CPropPage_Intel::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_PIII, m_pentium3);
  DDX_Check(pDX, IDC_PIV, m_pentium4);
  DDX_Text(pDX, IDC_MODE_TEXT, m_modeText);
  DDX_Text(pDX, IDC_MONITOR_TEXT, m_monitorText);
  DDX_Check(pDX, IDC_MULTI_MONITOR, m_multiMonitor);
  DDX_Check(pDX, IDC_AUTO_RESOLUTION, m_autoResolution);
  DDX_Text(pDX, IDC_CAPTURE_TEXT, m_captureText);
  DDX_Check(pDX, IDC_OPTIMISE, m_optimise);
  DDX_Check(pDX, IDC_FORCE_320, m_force320);
  DDX_Check(pDX, IDC_READ_BUFFER, m_readBuffer);
  DDX_Text(pDX, IDC_READ_BUFFER_SIZE, m_readBufferSize);
  DDX_Check(pDX, IDC_AVOID_SEEKING, m_avoidSeeking);
  DDX_CBIndex(pDX, IDC_FULLSCREEN, m_fullScreenChoice);
  DDX_Check(pDX, IDC_ASPECT, m_aspect);
  DDX_Check(pDX, IDC_DEINTERLACE, m_deinterlace);
  // Evaluated after DDX_CBIndex, so when reading it already uses the new choice. One box serves
  // both records; this order decides which of them it is read into.
  const int chosen = m_fullScreenChoice == 1 ? 1 : 0;
  DDX_Check(pDX, IDC_USE_WINDOWS_RES, m_fullScreen[chosen].useWindowsResolution);
}

// Handled notifications return TRUE and end here; everything else goes to the base class.
BOOL CPropPage_Intel::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (code == BN_CLICKED && id == IDC_PIII) {
    UpdateData(TRUE);
    // Together with the next branch this keeps one rule: the Pentium 4 switch is never on without
    // the Pentium III switch. Clearing the lower one clears the higher, setting the higher one
    // sets the lower.
    if (!m_pentium3) m_pentium4 = 0;
    UpdateData(FALSE);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_PIV) {
    UpdateData(TRUE);
    if (m_pentium4) m_pentium3 = 1;
    UpdateData(FALSE);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_DV_SIZE) {
    m_dvSize = SelectedValue(this, IDC_DV_SIZE, 0);
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_PRIORITY) {
    // Without a selection the present priority stays, whereas the DV size above falls back to 0,
    // automatic.
    m_fillThreadPriority = SelectedValue(this, IDC_PRIORITY, m_fillThreadPriority);
    return TRUE;
  }
  if ((code == CBN_SELCHANGE && id == IDC_FULLSCREEN) || (code == BN_CLICKED && id == IDC_USE_WINDOWS_RES)) {
    // The box belongs to the record chosen before the change.
    const int before = m_fullScreenChoice == 1 ? 1 : 0;
    // Read directly and not through UpdateData(TRUE), which would take over the new choice first
    // and put the old record's check mark into the new record. Only after this is the choice
    // changed and the page refreshed.
    if (HWND box = ::GetDlgItem(m_hWnd, IDC_USE_WINDOWS_RES))
      m_fullScreen[before].useWindowsResolution = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (CComboBox* chooser = static_cast<CComboBox*>(GetDlgItem(IDC_FULLSCREEN))) {
      const int sel = chooser->GetCurSel();
      m_fullScreenChoice = sel == CB_ERR ? 0 : sel;
    }
    Refresh();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_SET_MODE) {
    // Brings the members up to date first, because Refresh writes all of them back to the controls
    // afterwards.
    UpdateData(TRUE);
    ChooseFullScreenMode();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_SET_CAPTURE) {
    AfxMessageBox(59380, MB_ICONINFORMATION);
    return TRUE;
  }
  if (code == EN_CHANGE && id == IDC_READ_BUFFER_SIZE) {
    CString text;
    GetDlgItemText(IDC_READ_BUFFER_SIZE, text);
    CString mb;
    // Shows the memory for the typed size while the user types: 10 gives "1.92 MB @ (320x200)", an
    // empty field 0.00. The member is not touched here; it gets the text with the next data
    // exchange.
    mb.Format(L"%.2f MB @ (320x200)", static_cast<double>(std::wcstol(text, nullptr, 10)) * 0.192);
    SetDlgItemText(IDC_READ_BUFFER_MB, mb);
    return TRUE;
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

/*
 * Shows progress dialogs and lets worker threads drive them. CProgressMessageDlg owns the window
 * and a progress element; code working on the same thread calls PumpMessages to keep it
 * responsive. CThreadedProgressDlg turns calls into reference-counted commands that travel to the
 * main window and are run by HandleThreadedProgressMessage. CProgressMessageDlgUI maps work
 * positions to percentages, and the media host wraps the plain dialog behind the media model's
 * interfaces. Cancelling sets a flag that the working code has to poll; it does not close the
 * window.
 */
#include "appgui/ProgressDlg.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "appgui/InformationDlg.h"
#include "media/ProgressDialogHost.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Pairs the name of a control in the layout file with the id it is registered under.
struct CLayoutName {
  const wchar_t* name;
  UINT id;
};

// One row per dialog id. MapLayoutControls registers the controls listed here and, in addition,
// the frame.
struct CProgressTemplate {
  UINT id;
  const wchar_t* layout;
  std::vector<CLayoutName> controls;
};

const CLayoutName kText1{L"IDC_Text1", IDC_PROGRESS_TEXT1};
const CLayoutName kText2{L"IDC_Text2", IDC_PROGRESS_TEXT2};
const CLayoutName kTotal{L"IDC_TOTAL_PROGRESS", IDC_TOTAL_PROGRESS};
const CLayoutName kSingle{L"IDC_SINGLE_PROGRESS", IDC_SINGLE_PROGRESS};
const CLayoutName kCancel{L"IDCANCEL", IDCANCEL};
const CLayoutName kClose{L"IDC_CLOSE", IDC_PROGRESS_CLOSE};

// Built on the first call and constant from then on, so the pointers TemplateOf hands out stay
// valid. RegisterResources walks the same table, so a row added here also gets its dialog
// template.
const std::vector<CProgressTemplate>& Templates() {
  static const std::vector<CProgressTemplate> templates = {
      {IDD_PROGRESS_1BAR_2TXT_SEARCH, L"Dialogs\\Progress1Bar2TxtSearch.ini", {kText1, kText2, kTotal, kCancel}},
      {IDD_PROGRESS_SIMPLEST, L"Dialogs\\ProgressMessageSimplestDlg.ini", {kText1}},
      {IDD_PROGRESS_CONVERT,
       L"Dialogs\\ProgressMessageConvertDlg.ini",
       {kCancel, kText1, {L"IDC_STATIC_REMAIN", IDC_STATIC_REMAIN}, {L"IDC_STATIC_SPEED", IDC_STATIC_SPEED},
        {L"IDC_TIME_REMAIN", IDC_TIME_REMAIN}, {L"IDC_ENCODER_SPEED", IDC_ENCODER_SPEED}, kClose, kTotal, kSingle,
        kText2, {L"IDC_STATIC_USED", IDC_STATIC_USED}, {L"IDC_TIME_USED", IDC_TIME_USED}}},
      {IDD_PROGRESS_SIMPLE, L"Dialogs\\ProgressMessageSimpleDlg.ini", {kText1, kText2}},
      {IDD_PROGRESS_MESSAGE, L"Dialogs\\ProgressMessage.ini", {kText1, kTotal, kCancel}},
      {IDD_PROGRESS_2BARS, L"Dialogs\\ProgressMessage2Bars.ini", {kCancel, kText1, kClose, kTotal, kSingle}},
      {IDD_PROGRESS_1BAR_2TXT, L"Dialogs\\Progress1Bar2Txt.ini", {kText1, kText2, kTotal, kCancel}},
      {IDD_PROGRESS_2BAR_AUID,
       L"Dialogs\\Progress2BarAuid.ini",
       {{L"IDC_STC_PIC", IDC_PROGRESS_PIC}, kText2, kCancel, kText1, kClose, kTotal, kSingle}},
      {IDD_PROGRESS_PORTABLE, L"Dialogs\\ProgressMessagePortable.ini", {kText1, kText2}},
      {IDD_PROGRESS_2BAR_2TXT, L"Dialogs\\Progress2Bar2Txt.ini", {kCancel, kText1, kText2, kClose, kTotal, kSingle}},
  };
  return templates;
}

const CProgressTemplate* TemplateOf(UINT id) {
  for (const CProgressTemplate& t : Templates())
    if (t.id == id) return &t;
  return nullptr;
}

// The label text that ShowFinished loads.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_PROGRESS_TIME_USED_LAST, L"Zeitverbrauch (letzter Song):"},
};

OvString LoadText(UINT id) {
  const wchar_t* text = nullptr;
  // With a buffer size of 0 LoadStringW stores a pointer to the resource text itself, which need
  // not end in a null character, so the copy goes by the returned length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? OvString(text, length) : OvString();
}

// The process-wide main window (the application's), null while there is
// none; its handle is tested before anything is posted to it.
CWnd* MainWnd() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}

HWND TopLevelOf(HWND window) {
  // Climbs while the window is a child, so that disabling and centring work on the frame and not
  // on a control inside it. A window without WS_CHILD is returned as it is.
  while (window != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = ::GetParent(window);
    if (parent == nullptr) break;
    window = parent;
  }
  return window;
}

void CentreOver(HWND window, HWND over) {
  RECT r{}, o{};
  ::GetWindowRect(window, &r);
  if (over != nullptr && ::IsWindow(over)) {
    ::GetWindowRect(over, &o);
  } else {
    o = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  // A 300 by 100 window over a 1920 by 1080 screen lands at (1920 - 300) / 2 = 810 and (1080 -
  // 100) / 2 = 490.
  POINT at{(o.left + o.right - cx) / 2, (o.top + o.bottom - cy) / 2};
  // The window is a child of its parent once it is shown (see Execute).
  HWND parent = ::GetParent(window);
  // SetWindowPos takes a child's position in client coordinates of its parent, while the point so
  // far is in screen coordinates.
  if (parent != nullptr && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) ::ScreenToClient(parent, &at);
  ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// ---- message dialog ----------------------------------------------------------------

CProgressMessageDlg::CProgressMessageDlg(CWnd* parent, UINT templateId)
    : COVJorvoDialog(templateId, parent), m_pParent(parent), m_nTemplateId(templateId) {
  RegisterResources();
  SetHelpTopicName(L"ProgressMessage");
}

CProgressMessageDlg::~CProgressMessageDlg() {
  // Destroying the window here, while this class's WindowProc still answers, lets WM_DESTROY reach
  // OnDestroyDialog, which releases the progress element. The test below covers an element that is
  // left without a window.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_pProgressElement != nullptr) {
    m_pProgressElement->Release();
    m_pProgressElement = nullptr;
  }
}

const wchar_t* CProgressMessageDlg::LayoutFileOf(UINT templateId) {
  const CProgressTemplate* t = TemplateOf(templateId);
  return t != nullptr ? t->layout : nullptr;
}

void CProgressMessageDlg::RegisterResources() {
  static std::once_flag once;
  // The constructor calls this for each dialog, and the flag lets the registration run once per
  // process. It has to come before Create, which looks the dialog template up by its id.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    // The templates carry only the frame; the layouts create the controls.
    for (const CProgressTemplate& t : Templates()) {
      res::Dialog d;
      d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
      d.cx = 260;
      d.cy = 90;
      d.title = L"";
      d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(t.id), 0, res::BuildDialogTemplate(d));
    }
  });
}

BOOL CProgressMessageDlg::Create(UINT templateId, CWnd* parent) {
  // MapLayoutControls and SetProgress go by this id, so it has to follow the template being
  // created, which may differ from the constructor's. A null parent leaves the constructor's
  // parent in place for PumpMessages.
  m_nTemplateId = templateId;
  if (parent != nullptr) m_pParent = parent;
  return COV_BeautyDialog::Create(templateId, parent);
}

void CProgressMessageDlg::MapLayoutControls() {
  const CProgressTemplate* t = TemplateOf(m_nTemplateId);
  // A template outside the table gets no controls registered, not even the frame.
  if (t == nullptr) return;
  RegisterControl(L"IDC_FRAME", IDC_PROGRESS_FRAME, nullptr, this);
  for (const CLayoutName& control : t->controls) RegisterControl(control.name, static_cast<int>(control.id), nullptr, this);
}

BOOL CProgressMessageDlg::OnInitDialog() {
  // Read before the base class sets the dialog up, since the focus may move then. OnDestroyDialog
  // gives it back.
  m_hFocusWindow = ::GetFocus();
  m_bCancelled = FALSE;
  CProgressManager::GetInstance()->AddElement(&m_pProgressElement, this);
  COVJorvoDialog::OnInitDialog();
  // The layout makes the bars, so their range is set once they exist.
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_SINGLE_PROGRESS)) bar->SetLevelOffset(100);
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_TOTAL_PROGRESS)) bar->SetLevelOffset(100);
  return TRUE;
}

BOOL CProgressMessageDlg::SetStaticText(UINT id, const wchar_t* text) {
  HWND item = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)) : nullptr;
  // FromHandlePermanent finds just the objects already attached to a handle, so a layout without
  // this control, or with one of another class, gives FALSE and changes nothing.
  auto* control = item != nullptr ? dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(item)) : nullptr;
  if (control == nullptr) return FALSE;
  m_strTextBuffer = text != nullptr ? text : L"";
  control->SetWindowText(m_strTextBuffer);
  return TRUE;
}

BOOL CProgressMessageDlg::SetText1(const wchar_t* text) { return SetStaticText(IDC_PROGRESS_TEXT1, text); }

BOOL CProgressMessageDlg::SetText1(UINT stringId) {
  // Refuses 0 and, through the signed cast, ids with the top bit set; the label then keeps its
  // text.
  if (static_cast<int>(stringId) <= 0) return FALSE;
  return SetText1(LoadText(stringId));
}

BOOL CProgressMessageDlg::SetText2(const wchar_t* text) { return SetStaticText(IDC_PROGRESS_TEXT2, text); }

BOOL CProgressMessageDlg::SetText2(UINT stringId) {
  if (static_cast<int>(stringId) <= 0) return FALSE;
  return SetText2(LoadText(stringId));
}

void CProgressMessageDlg::SetBarLevel(UINT id, int percent) {
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(id)) bar->SetLevel(static_cast<float>(percent), false, 0, true);
}

void CProgressMessageDlg::SetProgress(int percent) {
  if (GetSafeHwnd() == nullptr) return;
  // With this template the value goes to the total bar and on to the progress element. With the
  // others it moves the single bar, and the element keeps its percentage until SetTotalProgress is
  // called.
  if (m_nTemplateId == IDD_PROGRESS_1BAR_2TXT) {
    SetBarLevel(IDC_TOTAL_PROGRESS, percent);
    if (m_pProgressElement != nullptr) m_pProgressElement->SetPercent(static_cast<float>(percent));
  } else {
    SetBarLevel(IDC_SINGLE_PROGRESS, percent);
  }
}

void CProgressMessageDlg::SetTotalProgress(int percent) {
  if (GetSafeHwnd() == nullptr) return;
  SetBarLevel(IDC_TOTAL_PROGRESS, percent);
  if (m_pProgressElement != nullptr) m_pProgressElement->SetPercent(static_cast<float>(percent));
}

void CProgressMessageDlg::EnableCancel(BOOL enable) {
  if (COV_UniButton* button = GetUniButton(IDCANCEL)) button->EnableWindow(enable);
}

void CProgressMessageDlg::ShowCancel(int showCommand) {
  if (COV_UniButton* button = GetUniButton(IDCANCEL)) button->ShowWindow(showCommand);
}

void CProgressMessageDlg::Destroy() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CProgressMessageDlg::CloseIfCancelled() {
  // OnCancel just records the wish, so the working code can finish its step and call this at a
  // point where losing the window does no harm.
  if (m_bCancelled && GetSafeHwnd() != nullptr) DestroyWindow();
}

void CProgressMessageDlg::OnCancel() {
  // The button is disabled at once so that it takes no second click. The window stays open, and
  // the notification below is posted, so a busy receiver does not hold up the dialog.
  EnableCancel(FALSE);
  m_bCancelled = TRUE;
  if (m_pCancelNotify != nullptr && m_pCancelNotify->GetSafeHwnd() != nullptr)
    ::PostMessageW(m_pCancelNotify->GetSafeHwnd(), WM_PROGRESS_CANCEL, 2, 0);
}

// Touches just the window that PumpMessages disabled, and may be called again at any time: after
// the first call the handle is null and nothing happens.
void CProgressMessageDlg::ReenableOwners() {
  if (m_bOwnerDisabled && m_hDisabledOwner != nullptr && ::IsWindow(m_hDisabledOwner))
    ::EnableWindow(m_hDisabledOwner, TRUE);
  m_bOwnerDisabled = FALSE;
  m_hDisabledOwner = nullptr;
}

// Handles what waits in the thread's queue and then returns, so working code has to call it
// regularly. The owner is disabled meanwhile, so that its user input cannot start something else
// in the middle of the work.
void CProgressMessageDlg::PumpMessages() {
  HWND self = GetSafeHwnd();
  if (!m_bOwnerDisabled) {
    HWND start = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : (self != nullptr ? ::GetParent(self) : nullptr);
    HWND owner = TopLevelOf(start);
    // A window that is already disabled was disabled by someone else. It is not recorded, because
    // ReenableOwners would then enable it too early.
    if (owner != nullptr && owner != self && ::IsWindowEnabled(owner)) {
      ::EnableWindow(owner, FALSE);
      m_hDisabledOwner = owner;
      m_bOwnerDisabled = TRUE;
    }
  }
  CWinThread* thread = AfxGetThread();
  MSG message;
  // The message is looked at but not removed, so that PumpMessage can fetch it and apply MFC's own
  // message translation. An empty queue ends the loop without blocking.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    const BOOL goOn = thread != nullptr ? thread->PumpMessage() : [] {
      MSG m;
      if (!::GetMessageW(&m, nullptr, 0, 0)) return FALSE;
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
      return TRUE;
    }();
    if (!goOn) {
      // The thread is ending: the quit goes on to the outer loop, and the
      // owner must not stay disabled behind it.
      AfxPostQuitMessage(0);
      break;
    }
    if (GetSafeHwnd() == nullptr) break;  // destroyed by a message it handled
  }
  // Each way out of the loop leads here, so the owner is not left disabled between two calls. The
  // object itself has to outlive the loop, even if its window does not, since its members are read
  // here.
  ReenableOwners();
}

void CProgressMessageDlg::OnDestroyDialog() {
  if (m_pProgressElement != nullptr) {
    m_pProgressElement->SetPercent(0);
    m_pProgressElement->SetText(OvString());
    m_pProgressElement->Release();
    // Cleared so that the destructor does not release the element a second time.
    m_pProgressElement = nullptr;
  }
  // The owner the pump disabled is enabled again whatever has the
  // foreground: a dialog that goes must never leave the program's window
  // unusable. An owner someone else disabled (a modal loop) stays so.
  ReenableOwners();
  HWND self = GetSafeHwnd();
  HWND focus = ::GetFocus();
  // The focus goes back just when it would otherwise be lost, that is when this thread has no
  // focus window or the focus lies in the dialog. The remembered window must still exist and lie
  // outside the dialog.
  if ((focus == nullptr || focus == self || (self != nullptr && ::IsChild(self, focus))) &&
      m_hFocusWindow != nullptr && ::IsWindow(m_hFocusWindow) && m_hFocusWindow != self &&
      (self == nullptr || !::IsChild(self, m_hFocusWindow)))
    ::SetFocus(m_hFocusWindow);
}

LRESULT CProgressMessageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROGRESS_CANCEL) {
    OnCancel();
    return 0;
  }
  if (message == WM_DESTROY) {
    // The base class goes first. The window and its children still exist during WM_DESTROY, so
    // OnDestroyDialog can compare them with the focus window afterwards.
    const LRESULT result = COVJorvoDialog::WindowProc(message, wParam, lParam);
    OnDestroyDialog();
    return result;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

void CProgressMessageDlg::SetEncoderSpeedText(const wchar_t* text) {
  SetDlgItemText(IDC_ENCODER_SPEED, text != nullptr ? text : L"");
}
void CProgressMessageDlg::SetTimeRemainText(const wchar_t* text) {
  SetDlgItemText(IDC_TIME_REMAIN, text != nullptr ? text : L"");
}
void CProgressMessageDlg::SetTimeUsedText(const wchar_t* text) {
  SetDlgItemText(IDC_TIME_USED, text != nullptr ? text : L"");
}

// Puts the close button in place of the cancel button and relabels the remaining time as time
// used. The value beside the label is not changed here.
void CProgressMessageDlg::ShowFinished() {
  if (HWND cancel = ::GetDlgItem(GetSafeHwnd(), IDCANCEL)) ::ShowWindow(cancel, SW_HIDE);
  if (HWND close = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_CLOSE)) ::ShowWindow(close, SW_SHOW);
  SetDlgItemText(IDC_STATIC_REMAIN, LoadText(IDS_PROGRESS_TIME_USED_LAST));
}

// ---- threaded dialog ------------------------------------------------------------------

CThreadedProgressDlg::CThreadedProgressDlg(UINT templateId, CWnd* parent) : CProgressMessageDlg(parent, templateId) {}

// Returns the dialog without taking a reference for the caller. Each command takes one and gives
// it back, and giving back the last one deletes the dialog, so a caller that goes on using it
// needs its own AddRef.
CThreadedProgressDlg* CThreadedProgressDlg::CreateInstance() {
  return new CThreadedProgressDlg(IDD_PROGRESS_SIMPLEST, nullptr);
}

long CThreadedProgressDlg::AddRef() { return ++m_nRefCount; }

long CThreadedProgressDlg::Release() {
  const long count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

CThreadedProgressCommandParam* CThreadedProgressDlg::CreateCommandParam() {
  return new CThreadedProgressCommandParam(this);
}

// Replacing the factory is enough to change how the commands travel: the inherited methods build
// this kind instead, and its Send waits for the result.
CThreadedProgressCommandParam* CLockedThreadedProgressDlg::CreateCommandParam() {
  return new CLockedThreadedProgressCommandParam(this);
}

namespace {
template <class Use>
void WithCommand(CThreadedProgressDlg* dialog, Use&& use) {
  // The local reference keeps the command alive during the call, because the receiver may run the
  // command and drop its own reference before Send has returned.
  CThreadedProgressCommandParam* command = dialog->CreateCommandParam();
  command->AddRef();
  use(*command);
  command->Release();
}
}  // namespace

// TRUE means that the command was issued, not that the window exists. A posted command runs later
// and its result does not come back; the same holds for the text setters below.
BOOL CThreadedProgressDlg::Create(UINT templateId, CWnd* parent) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.Create(templateId, parent); });
  return TRUE;
}
BOOL CThreadedProgressDlg::SetText1(const wchar_t* text) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetText1(text); });
  return TRUE;
}
BOOL CThreadedProgressDlg::SetText1(UINT stringId) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetText1(stringId); });
  return TRUE;
}
BOOL CThreadedProgressDlg::SetText2(const wchar_t* text) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetText2(text); });
  return TRUE;
}
BOOL CThreadedProgressDlg::SetText2(UINT stringId) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetText2(stringId); });
  return TRUE;
}
void CThreadedProgressDlg::SetProgress(int percent) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetProgress(percent); });
}
void CThreadedProgressDlg::SetTotalProgress(int percent) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.SetTotalProgress(percent); });
}
void CThreadedProgressDlg::EnableCancel(BOOL enable) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.EnableCancel(enable); });
}
void CThreadedProgressDlg::ShowCancel(int showCommand) {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.ShowCancel(showCommand); });
}
void CThreadedProgressDlg::RedrawAsync() {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.Redraw(); });
}
void CThreadedProgressDlg::DestroyAsync() {
  WithCommand(this, [&](CThreadedProgressCommandParam& c) { c.Destroy(); });
}

BOOL CThreadedProgressDlg::CreateNow(UINT templateId, CWnd* parent) {
  // A second create command finds the window and changes nothing, not even its template.
  if (GetSafeHwnd() != nullptr) return TRUE;
  // The qualified name reaches the base class; the plain one would issue another create command.
  if (!CProgressMessageDlg::Create(templateId, parent)) return FALSE;
  CWnd* main = MainWnd();
  // Centred while the window is still a pop-up and takes screen coordinates. The style change to a
  // child follows after it is shown.
  CentreOver(GetSafeHwnd(), main != nullptr ? main->GetSafeHwnd() : nullptr);
  ShowWindow(SW_SHOW);
  ModifyStyle(WS_POPUP, WS_CHILD);
  return TRUE;
}

// ---- commands ----------------------------------------------------------------------------

CThreadedProgressCommandParam::CThreadedProgressCommandParam(CThreadedProgressDlg* dialog) : m_pDialog(dialog) {
  if (m_pDialog != nullptr) m_pDialog->AddRef();
}

CThreadedProgressCommandParam::~CThreadedProgressCommandParam() = default;

long CThreadedProgressCommandParam::AddRef() { return ++m_nRefCount; }

long CThreadedProgressCommandParam::Release() {
  const long count = --m_nRefCount;
  if (count == 0) {
    // Saved in a local because the members are gone after the delete. The dialog is released last,
    // and this may be its last reference too.
    CThreadedProgressDlg* dialog = m_pDialog;
    m_pDialog = nullptr;
    delete this;
    if (dialog != nullptr) dialog->Release();
  }
  return count;
}

void CThreadedProgressCommandParam::Create(UINT templateId, CWnd* parent) {
  m_nTemplateId = templateId;
  // The parent travels as a bare pointer, so it must still exist when the command is run.
  m_pParent = parent;
  m_nCode = eCreate;
  Send();
}
void CThreadedProgressCommandParam::SetText1(const wchar_t* text) {
  m_strText = text != nullptr ? text : L"";
  m_nCode = eSetText1;
  Send();
}
void CThreadedProgressCommandParam::SetText1(UINT stringId) {
  m_nStringId = stringId;
  m_nCode = eSetText1Id;
  Send();
}
void CThreadedProgressCommandParam::SetText2(const wchar_t* text) {
  m_strText = text != nullptr ? text : L"";
  m_nCode = eSetText2;
  Send();
}
void CThreadedProgressCommandParam::SetText2(UINT stringId) {
  m_nStringId = stringId;
  m_nCode = eSetText2Id;
  Send();
}
void CThreadedProgressCommandParam::SetProgress(int percent) {
  m_nPercent = percent;
  m_nCode = eSetProgress;
  Send();
}
void CThreadedProgressCommandParam::SetTotalProgress(int percent) {
  m_nPercent = percent;
  m_nCode = eSetTotalProgress;
  Send();
}
void CThreadedProgressCommandParam::EnableCancel(BOOL enable) {
  m_bEnable = enable;
  m_nCode = eEnableCancel;
  Send();
}
void CThreadedProgressCommandParam::ShowCancel(int showCommand) {
  m_nShowCommand = showCommand;
  m_nCode = eShowCancel;
  Send();
}
void CThreadedProgressCommandParam::Redraw() {
  m_nCode = eRedraw;
  Send();
}
void CThreadedProgressCommandParam::Destroy() {
  m_nCode = eDestroy;
  Send();
}

HWND CThreadedProgressCommandParam::MainWindow() {
  CWnd* main = MainWnd();
  HWND window = main != nullptr ? main->GetSafeHwnd() : nullptr;
  return window != nullptr && ::IsWindow(window) ? window : nullptr;
}

void CThreadedProgressCommandParam::Send() {
  HWND main = MainWindow();
  // With no main window there is nobody to run the command. It is dropped without a receiver's
  // reference, and the caller is not told.
  if (main == nullptr) return;
  AddRef();  // the receiver's
  // The reference is taken before posting, since the receiver may release it at once. A failed
  // post has no receiver, so the reference is given back here.
  if (!::PostMessageW(main, WM_THREADED_PROGRESS_COMMAND, reinterpret_cast<WPARAM>(this), 0)) Release();
}

// SendMessageW returns after the main window has handled the command, so the caller's next
// statement finds it carried out. A worker thread waits here until the main window's thread gets
// round to its messages.
void CLockedThreadedProgressCommandParam::Send() {
  HWND main = MainWindow();
  if (main == nullptr) return;
  AddRef();  // the receiver's
  ::SendMessageW(main, WM_THREADED_PROGRESS_COMMAND, reinterpret_cast<WPARAM>(this), 0);
}

// The cases use the Now methods because the dialog's ordinary setters would issue new commands
// instead of touching the window.
void CThreadedProgressCommandParam::Execute() {
  CThreadedProgressDlg* d = m_pDialog;
  if (d == nullptr) return;
  switch (m_nCode) {
    case eCreate:
      d->CreateNow(m_nTemplateId, m_pParent);
      break;
    case eSetText1Id:
      d->SetText1Now(m_nStringId);
      break;
    case eSetText1:
      d->SetText1Now(m_strText);
      break;
    case eSetText2Id:
      d->SetText2Now(m_nStringId);
      break;
    case eSetText2:
      d->SetText2Now(m_strText);
      break;
    case eSetProgress:
      d->SetProgressNow(m_nPercent);
      break;
    case eSetTotalProgress:
      d->SetTotalProgressNow(m_nPercent);
      break;
    case eEnableCancel:
      d->EnableCancelNow(m_bEnable);
      break;
    case eShowCancel:
      d->ShowCancelNow(m_nShowCommand);
      break;
    case eDestroy:
      d->Destroy();
      break;
    case eRedraw:
      if (d->GetSafeHwnd() != nullptr) d->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
      break;
    default:
      break;
  }
}

LRESULT HandleThreadedProgressMessage(WPARAM wParam, LPARAM lParam) {
  // A zero wParam with lParam 1 asks for a new dialog, which is thus constructed on the thread
  // handling the message. The pointer comes back as the message result, so the request has to be
  // sent and not posted.
  if (wParam == 0) {
    if (lParam != 1) return 0;
    auto* dialog = new CLockedThreadedProgressDlg();
    dialog->AddRef();  // the asking worker's
    // Converted to the base class before it becomes a number, so that the asker can cast the
    // number straight back to CThreadedProgressDlg.
    return reinterpret_cast<LRESULT>(static_cast<CThreadedProgressDlg*>(dialog));
  }
  auto* command = reinterpret_cast<CThreadedProgressCommandParam*>(wParam);
  command->Execute();
  // Gives back the reference that Send took for the receiver.
  command->Release();
  return 0;
}

// ---- progress callback -----------------------------------------------------------------------

CProgressMessageDlgUI::CProgressMessageDlgUI(CProgressMessageDlg* dialog) : m_pDialog(dialog) {}

CProgressMessageDlgUI::CProgressMessageDlgUI(CProgressMessageDlg* dialog, int a, int b) : m_pDialog(dialog) {
  // Positions 0 and 100 land on the percentages a and b (a == b would
  // divide by zero: the plain range then).
  if (a != b) {
    // With a = 50 and b = 100 the range becomes -100 to 100, so SetPos turns position 0 into 100 *
    // 100 / 200 = 50 and position 100 into 200 * 100 / 200 = 100. Begin replaces this range with
    // its own.
    m_nStart = a * 100 / (a - b);
    m_nEnd = (a * 100 - 10000) / (a - b);
  }
}

// Callers test m_pDialog first. After BeginSubSteps the positions go to SetProgress, because the
// total bar then counts the sub-steps.
void CProgressMessageDlgUI::Show(int percent) {
  if (m_bSingleBar)
    m_pDialog->SetProgress(percent);
  else
    m_pDialog->SetTotalProgress(percent);
}

HRESULT CProgressMessageDlgUI::SetText(const wchar_t* text) {
  if (m_pDialog == nullptr) return E_FAIL;
  m_pDialog->SetText2(text);
  m_pDialog->PumpMessages();
  return S_OK;
}

HRESULT CProgressMessageDlgUI::Begin(const wchar_t* text, int start, int end) {
  if (m_pDialog == nullptr) return E_FAIL;
  if (m_pDialog->GetSafeHwnd() == nullptr) m_pDialog->Create(IDD_PROGRESS_MESSAGE, nullptr);
  if (m_pDialog->GetSafeHwnd() == nullptr) return E_FAIL;
  m_pDialog->SetText2(text);
  m_nStart = start;
  m_nPos = start;
  // Equal limits are widened by one so that SetPos has a span to divide by.
  m_nEnd = end == start ? end + 1 : end;
  m_pDialog->EnableCancel(TRUE);
  Show(0);
  return S_OK;
}

HRESULT CProgressMessageDlgUI::SetPos(int position) {
  if (m_pDialog == nullptr) return E_FAIL;
  const int span = m_nEnd - m_nStart;
  // With limits 20 and 70, position 45 gives 25 * 100 / 50 = 50. Positions outside the limits are
  // not clamped here and give values below 0 or above 100.
  Show(span != 0 ? (position - m_nStart) * 100 / span : 0);
  m_pDialog->PumpMessages();
  return S_OK;
}

HRESULT CProgressMessageDlgUI::End() {
  if (m_pDialog == nullptr) return E_FAIL;
  // The window stays on the screen with its cancel button disabled until Close destroys it.
  m_pDialog->EnableCancel(FALSE);
  return S_OK;
}

HRESULT CProgressMessageDlgUI::Close() {
  if (m_pDialog == nullptr || m_pDialog->GetSafeHwnd() == nullptr) return E_FAIL;
  m_pDialog->Destroy();
  return S_OK;
}

BOOL CProgressMessageDlgUI::Continue() {
  if (m_pDialog == nullptr) return TRUE;
  // Pumping first lets a click on cancel that is still in the queue count in this very answer.
  // Without a dialog nobody can cancel, so the work is told to go on.
  m_pDialog->PumpMessages();
  return !m_pDialog->IsCancelled();
}

HRESULT CProgressMessageDlgUI::ShowMessage(const wchar_t* text) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_OK, -1, nullptr, nullptr);
  return S_OK;
}

HRESULT CProgressMessageDlgUI::Step(int delta) {
  if (m_pDialog == nullptr) return E_FAIL;
  if (m_bSingleBar) {
    m_nPos += delta;
    const int span = m_nEnd - m_nStart;
    m_pDialog->SetProgress(span != 0 ? (m_nPos - m_nStart) * 100 / span : 0);
  } else {
    m_nSubStepPos += delta;
    SetPos(m_nSubStepPos);
  }
  m_pDialog->PumpMessages();
  return S_OK;
}

HRESULT CProgressMessageDlgUI::Rewind() {
  if (m_pDialog == nullptr) return E_FAIL;
  // Takes the position back to the start of the range, so that Step in sub-step mode fills the bar
  // from the beginning again.
  m_nPos = m_nStart;
  m_pDialog->SetProgress(0);
  m_pDialog->PumpMessages();
  return S_OK;
}

void CProgressMessageDlgUI::BeginSubSteps(int count) {
  m_bSingleBar = true;
  m_nSubStepPos = 0;
  // A count of 0 or less becomes 1, because NextSubStep divides by it.
  m_nSubStepCount = count > 0 ? count : 1;
  if (m_pDialog != nullptr) m_pDialog->SetTotalProgress(0);
}

void CProgressMessageDlgUI::NextSubStep() {
  ++m_nSubStepPos;
  // With 4 sub-steps the third call shows 3 * 100 / 4 = 75. BeginSubSteps has to come first to set
  // the count, and more calls than that count go past 100.
  if (m_pDialog != nullptr) m_pDialog->SetTotalProgress(m_nSubStepPos * 100 / m_nSubStepCount);
}

// ---- the media model's progress dialogs -----------------------------------------------------

namespace {

class CMediaProgressDlg final : public IProgressDlg {
 public:
  // Makes no window yet; ShowProgressDlgIn creates it, and creates it again if it was destroyed
  // while the object stayed in its slot.
  CMediaProgressDlg(UINT templateId, CWnd* owner) : m_dialog(owner, templateId) {}
  ~CMediaProgressDlg() override { m_dialog.Destroy(); }
  void SetPos(int percent) override {
    // Template 3101 and those with only a total bar show it there.
    if (m_dialog.GetPeakMeterCtrl(IDC_SINGLE_PROGRESS) != nullptr)
      m_dialog.SetProgress(percent);
    else
      m_dialog.SetTotalProgress(percent);
  }
  void PumpMessages() override { m_dialog.PumpMessages(); }
  bool IsCancelled() override { return m_dialog.IsCancelled() != FALSE; }
  void SetTextId(UINT textId) override { m_dialog.SetText1(textId); }
  CProgressMessageDlg& Dialog() { return m_dialog; }

 private:
  CProgressMessageDlg m_dialog;
};

class CMediaProgressHost final : public IProgressDialogHost {
 public:
  bool ShowProgressDlgIn(IProgressDlg** slot, UINT templateId, UINT textId, DWORD, HWND owner) override {
    if (slot == nullptr) return false;
    HWND top = TopLevelOf(owner);
    CWnd* ownerWnd = top != nullptr ? CWnd::FromHandle(top) : nullptr;
    // The slot keeps the dialog between calls, so a later call reuses the object and just changes
    // its text. An empty slot gets a new one, which lives until DestroyProgressDlg deletes it.
    auto* dialog = dynamic_cast<CMediaProgressDlg*>(*slot);
    if (dialog == nullptr) {
      dialog = new CMediaProgressDlg(templateId, ownerWnd);
      *slot = dialog;
    }
    // Tells whether this call made the window. A window that was already there is shown again and
    // still gives false, as a failed creation does, so false alone does not mean failure.
    bool created = false;
    CProgressMessageDlg& window = dialog->Dialog();
    if (window.GetSafeHwnd() == nullptr) {
      created = window.Create(templateId, ownerWnd) != FALSE;
      if (created) CentreOver(window.GetSafeHwnd(), top);
    }
    if (window.GetSafeHwnd() != nullptr) window.ShowWindow(SW_SHOW);
    dialog->SetTextId(textId);
    return created;
  }
  void DestroyProgressDlg(IProgressDlg* dialog) override { delete dialog; }
};

// Has no data of its own, since the dialogs live in the callers' slots, so one object serves
// several dialogs. Callers get its address and must not delete it.
CMediaProgressHost g_mediaProgressHost;

}  // namespace

IProgressDialogHost* GetProgressDialogHostImpl() { return &g_mediaProgressHost; }

#pragma once
// The progress dialogs: small skinned dialogs with one or two texts, one or
// two bars and a cancel button. CProgressMessageDlg lives on the GUI thread;
// CThreadedProgressDlg takes the same calls from any thread and hands each
// one as a command (message 1405) to the main window, which runs it on the
// GUI thread. Every dialog is also a progress entry, so the transport
// console shows it and its abort button cancels it.
//
// The interface the work reports through is IProgressMessageDlg: the media
// model already names its smaller view of a progress dialog IProgressDlg
// (media/ProgressDialogHost.h).

#include <atomic>

#include "appgui/JorvoDialog.h"
#include "appgui/ProgressManager.h"
#include "media/detail/UserInterfaceCallback.h"
#include "platform/win32/base/Types.h"

// Message to the main window carrying a threaded progress command in
// wParam; wParam 0 with lParam 1 asks it for a new locked dialog.
constexpr UINT WM_THREADED_PROGRESS_COMMAND = 0x0400 + 381;  // 1405
// Sent to a progress dialog: cancel it.
constexpr UINT WM_PROGRESS_CANCEL = 0x0400 + 6;  // 1030

// Templates of the progress dialogs.
enum : UINT {
  IDD_PROGRESS_1BAR_2TXT_SEARCH = 1511,
  IDD_PROGRESS_SIMPLEST = 3091,
  IDD_PROGRESS_CONVERT = 3092,
  IDD_PROGRESS_SIMPLE = 3093,
  IDD_PROGRESS_MESSAGE = 3094,
  IDD_PROGRESS_2BARS = 3100,
  IDD_PROGRESS_1BAR_2TXT = 3101,
  IDD_PROGRESS_2BAR_AUID = 3114,
  IDD_PROGRESS_PORTABLE = 32552,
  IDD_PROGRESS_2BAR_2TXT = 32573,
};
// Controls of the progress dialogs.
enum : UINT {
  IDC_PROGRESS_TEXT1 = 1006,
  IDC_PROGRESS_TEXT2 = 4683,
  IDC_TOTAL_PROGRESS = 4685,
  IDC_SINGLE_PROGRESS = 4686,
  IDC_PROGRESS_CLOSE = 1590,
  IDC_PROGRESS_FRAME = 5409,
  IDC_PROGRESS_PIC = 5970,
  IDC_TIME_REMAIN = 4774,
  IDC_STATIC_REMAIN = 4775,
  IDC_STATIC_SPEED = 4776,
  IDC_ENCODER_SPEED = 4773,
  IDC_STATIC_USED = 4778,
  IDC_TIME_USED = 4682,
};
constexpr UINT IDS_PROGRESS_TIME_USED_LAST = 59574;

class IProgressMessageDlg {
 public:
  virtual ~IProgressMessageDlg() = default;
  virtual BOOL Create(UINT templateId, CWnd* parent) = 0;
  virtual BOOL SetText1(const wchar_t* text) = 0;
  virtual BOOL SetText1(UINT stringId) = 0;
  virtual BOOL SetText2(const wchar_t* text) = 0;
  virtual BOOL SetText2(UINT stringId) = 0;
  virtual void SetProgress(int percent) = 0;
  virtual void SetTotalProgress(int percent) = 0;
  virtual void EnableCancel(BOOL enable) = 0;
  virtual void ShowCancel(int showCommand) = 0;
  virtual BOOL IsCancelled() = 0;
  virtual void Destroy() = 0;
  virtual void CloseIfCancelled() = 0;
  virtual void PumpMessages() = 0;
  BOOL SetMessage(const wchar_t* text) { return SetText1(text); }
  BOOL SetMessage(UINT stringId) { return SetText1(stringId); }
};

class CProgressMessageDlg : public COVJorvoDialog, public IProgressMessageDlg, public IProgressFeedback {
 public:
  CProgressMessageDlg(CWnd* parent, UINT templateId);
  ~CProgressMessageDlg() override;

  // The layout file of a template, null for a template without one.
  static const wchar_t* LayoutFileOf(UINT templateId);
  // Registers the templates and texts of the progress dialogs (once).
  static void RegisterResources();

  BOOL Create(UINT templateId, CWnd* parent) override;
  BOOL SetText1(const wchar_t* text) override;
  BOOL SetText1(UINT stringId) override;
  BOOL SetText2(const wchar_t* text) override;
  BOOL SetText2(UINT stringId) override;
  void SetProgress(int percent) override;
  void SetTotalProgress(int percent) override;
  void EnableCancel(BOOL enable) override;
  void ShowCancel(int showCommand) override;
  BOOL IsCancelled() override { return m_bCancelled; }
  void Destroy() override;
  void CloseIfCancelled() override;
  void PumpMessages() override;
  using IProgressMessageDlg::SetMessage;

  // The conversion layout (template 3092).
  void SetEncoderSpeedText(const wchar_t* text);
  void SetTimeRemainText(const wchar_t* text);
  void SetTimeUsedText(const wchar_t* text);
  void ShowFinished();

  void SetCancelNotifyWindow(CWnd* window) { m_pCancelNotify = window; }
  IProgressElement* GetProgressElement() const { return m_pProgressElement; }
  UINT GetTemplateId() const { return m_nTemplateId; }
  const wchar_t* GetTextBuffer() const { return m_strTextBuffer; }

  // COVJorvoDialog
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  UINT GetDialogId() const override { return m_nTemplateId; }
  const wchar_t* GetLayoutFileName() const override { return LayoutFileOf(m_nTemplateId); }
  void MapLayoutControls() override;
  // IProgressFeedback: the transport console's abort.
  void OnAbort(IProgressElement*) override { OnCancel(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroyDialog();
  void SetBarLevel(UINT id, int percent);
  BOOL SetStaticText(UINT id, const wchar_t* text);
  void ReenableOwners();

  OvOSAL::OvString m_strTextBuffer;
  CWnd* m_pCancelNotify = nullptr;
  BOOL m_bCancelled = FALSE;
  BOOL m_bOwnerDisabled = FALSE;
  HWND m_hDisabledOwner = nullptr;
  HWND m_hFocusWindow = nullptr;
  CWnd* m_pParent;
  UINT m_nTemplateId;
  IProgressElement* m_pProgressElement = nullptr;
};

class CThreadedProgressCommandParam;

// Reports from any thread; the window is touched on the GUI thread only.
class CThreadedProgressDlg : public CProgressMessageDlg {
 public:
  CThreadedProgressDlg(UINT templateId, CWnd* parent);
  // Template 3091, no parent.
  static CThreadedProgressDlg* CreateInstance();

  long AddRef();
  long Release();
  void RedrawAsync();
  void DestroyAsync();
  virtual CThreadedProgressCommandParam* CreateCommandParam();

  BOOL Create(UINT templateId, CWnd* parent) override;
  BOOL SetText1(const wchar_t* text) override;
  BOOL SetText1(UINT stringId) override;
  BOOL SetText2(const wchar_t* text) override;
  BOOL SetText2(UINT stringId) override;
  void SetProgress(int percent) override;
  void SetTotalProgress(int percent) override;
  void EnableCancel(BOOL enable) override;
  void ShowCancel(int showCommand) override;

  // The dialog's own operations, run on the GUI thread by the commands.
  BOOL CreateNow(UINT templateId, CWnd* parent);
  void SetTotalProgressNow(int percent) { CProgressMessageDlg::SetTotalProgress(percent); }
  BOOL SetText1Now(const wchar_t* text) { return CProgressMessageDlg::SetText1(text); }
  BOOL SetText1Now(UINT id) { return CProgressMessageDlg::SetText1(id); }
  BOOL SetText2Now(const wchar_t* text) { return CProgressMessageDlg::SetText2(text); }
  BOOL SetText2Now(UINT id) { return CProgressMessageDlg::SetText2(id); }
  void SetProgressNow(int percent) { CProgressMessageDlg::SetProgress(percent); }
  void EnableCancelNow(BOOL enable) { CProgressMessageDlg::EnableCancel(enable); }
  void ShowCancelNow(int command) { CProgressMessageDlg::ShowCancel(command); }

 protected:
  ~CThreadedProgressDlg() override = default;

 private:
  std::atomic<long> m_nRefCount{0};
};

// The caller waits until the GUI thread has run each command.
class CLockedThreadedProgressDlg : public CThreadedProgressDlg {
 public:
  CLockedThreadedProgressDlg() : CThreadedProgressDlg(IDD_PROGRESS_SIMPLEST, nullptr) {}
  CThreadedProgressCommandParam* CreateCommandParam() override;
};

// One call of a threaded dialog, run on the GUI thread.
class CThreadedProgressCommandParam {
 public:
  enum ECode {
    eCreate = 1, eSetText1Id = 2, eSetText1 = 3, eSetText2Id = 4, eSetText2 = 5, eSetProgress = 6,
    eSetTotalProgress = 7, eEnableCancel = 8, eShowCancel = 9, eDestroy = 10, eRedraw = 11,
  };
  explicit CThreadedProgressCommandParam(CThreadedProgressDlg* dialog);

  long AddRef();
  long Release();
  void Create(UINT templateId, CWnd* parent);
  void SetText1(const wchar_t* text);
  void SetText1(UINT stringId);
  void SetText2(const wchar_t* text);
  void SetText2(UINT stringId);
  void SetProgress(int percent);
  void SetTotalProgress(int percent);
  void EnableCancel(BOOL enable);
  void ShowCancel(int showCommand);
  void Redraw();
  void Destroy();
  // Posts itself to the main window (nothing without one).
  virtual void Send();
  void Execute();
  int GetCode() const { return m_nCode; }

 protected:
  virtual ~CThreadedProgressCommandParam();
  // The main window, or null while there is none.
  static HWND MainWindow();

 private:
  std::atomic<long> m_nRefCount{0};
  int m_nCode = 0;
  UINT m_nTemplateId = 0;
  CWnd* m_pParent = nullptr;
  UINT m_nStringId = 0;
  OvOSAL::OvString m_strText;
  int m_nPercent = 0;
  BOOL m_bEnable = FALSE;
  int m_nShowCommand = 0;
  CThreadedProgressDlg* m_pDialog;
};

class CLockedThreadedProgressCommandParam : public CThreadedProgressCommandParam {
 public:
  using CThreadedProgressCommandParam::CThreadedProgressCommandParam;
  // Sends instead of posting: the caller waits for the GUI thread.
  void Send() override;
};

// The main window's handler of message 1405.
LRESULT HandleThreadedProgressMessage(WPARAM wParam, LPARAM lParam);

// The media model's progress dialogs (its IProgressDlg) made of these
// dialogs: the template asked for, owned by the owner's top window and
// centred over it, the bar of the template showing the percentage.
class IProgressDialogHost;
IProgressDialogHost* GetProgressDialogHostImpl();

// A progress dialog as the generic progress callback of library code.
// The media model declares the callback with its three operations; the
// further ones are this class's own.
class CProgressMessageDlgUI : public CUserInterfaceCallback {
 public:
  explicit CProgressMessageDlgUI(CProgressMessageDlg* dialog);
  // Positions 0 to 100 shown as the dialog's percentages a to b.
  CProgressMessageDlgUI(CProgressMessageDlg* dialog, int a, int b);
  ~CProgressMessageDlgUI() override { m_pDialog = nullptr; }

  HRESULT SetText(const wchar_t* text);
  HRESULT Begin(const wchar_t* text, int start, int end);
  HRESULT SetPos(int position);
  HRESULT End();
  HRESULT Close();
  BOOL Continue();
  HRESULT ShowMessage(const wchar_t* text);
  HRESULT Step(int delta);
  HRESULT Rewind();
  void UseSingleBar() { m_bSingleBar = true; }
  void BeginSubSteps(int count);
  void NextSubStep();

  // CUserInterfaceCallback
  void ShowText(const wchar_t* text) override { SetText(text); }
  void SetPosition(int position) override { SetPos(position); }
  bool GoOn() override { return Continue() != FALSE; }

  int GetRangeStart() const { return m_nStart; }
  int GetRangeEnd() const { return m_nEnd; }

 private:
  void Show(int percent);
  CProgressMessageDlg* m_pDialog;
  int m_nStart = 0;
  int m_nEnd = 100;
  bool m_bSingleBar = false;
  int m_nSubStepCount = 1;
  int m_nSubStepPos = 0;
  int m_nPos = 0;
};

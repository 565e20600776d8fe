#pragma once
// A skinned dialog (the content) shown in a borderless layered window next
// to the control that opens it:
// - COV_DropDownContainer decides when to open (hover, click, long press,
//   right click), where the window goes relative to the opener, and which
//   commands inside the content close it;
// - COV_DropDownDialog is the window: a constant-alpha window whose own
//   area is transparent through a magenta colour key; it fades in and hides
//   itself when it loses activation.
// Containers nest: a child container's window may be active while its
// parent's stays open (AddChildContainer). GUI thread only.

#include <map>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/DropDownContainerOpener.h"
#include "skin/drawing/HighPerformanceTimer.h"
#include "skin/treelist/AlphaWindows.h"

class COV_BeautyDialog;
class COV_DropDownContainer;

// Behaviour flags.
enum : DWORD {
  OVDDC_FLG_OPEN_ON_HOVER = 0x1,
  OVDDC_FLG_OPEN_ON_CLICK = 0x2,
  OVDDC_FLG_FADE_IN = 0x4,
  OVDDC_FLG_SHOW_OPAQUE = 0x8,
  OVDDC_FLG_SPLIT_BUTTON = 0x20,
};
// Placement modes: left of, right of, above (left-aligned), above
// (right-aligned), below (left-aligned, the default), below (right-aligned).
enum : int {
  OVDDC_PLACE_LEFT = 0,
  OVDDC_PLACE_RIGHT = 1,
  OVDDC_PLACE_ABOVE = 2,
  OVDDC_PLACE_ABOVE_RIGHT = 4,
  OVDDC_PLACE_BELOW = 8,
  OVDDC_PLACE_BELOW_RIGHT = 16,
};
// Event bits of the container's listeners.
enum : DWORD { OVDDC_EV_OPENED = 0x1, OVDDC_EV_COMMAND = 0x2, OVDDC_EV_SECTION = 0x4, OVDDC_EV_CONTROL = 0x8 };

class COV_DropDownContainerListener : public COV_Listener {
 public:
  ~COV_DropDownContainerListener() override = default;
  // False keeps the window open.
  virtual bool OnCommand(COV_Sender& /*sender*/, DWORD /*value*/) { return true; }
  virtual void OnOpened(COV_Sender& /*sender*/, int /*message*/) {}
  virtual void OnDialogSectionRead(COV_Sender& /*sender*/, COV_BeautyDialog* /*content*/) {}
  virtual void OnContentControl(COV_Sender& /*sender*/, COV_BeautyDialog* /*content*/, UINT /*controlId*/) {}
};

using COV_DropDownContainerListenerAccu = COV_ListenerAccuT<COV_DropDownContainerListener>;

class COV_DropDownDialog : public COV_ConstantAlphaWindow {
 public:
  static constexpr UINT_PTR kFadeTimer = 1;
  static constexpr UINT kFadeTimerElapse = 40;  // ms
  static constexpr COLORREF kColorKey = RGB(255, 0, 255);

  COV_DropDownDialog(CWnd* owner, COV_DropDownContainer* container);
  ~COV_DropDownDialog() override;

  // Makes an empty skinned content when there is none, creates it from the
  // resource as a child of this window and builds it from its layout file
  // (folder, file name); false when the layout cannot be built. This
  // window then takes the content's size at (0, 0), hidden.
  bool CreateContent(const wchar_t* layoutFolder, const wchar_t* layoutFile, UINT resourceId);
  // The window takes the dialog (and deletes it); null is ignored.
  void SetContent(COV_BeautyDialog* dialog);
  COV_BeautyDialog* GetContent() const { return m_content; }
  void SetFlags(DWORD flags) { m_flags = flags; }
  DWORD GetFlags() const { return m_flags; }
  int GetFadeDuration() const { return m_fadeDurationMs; }

  // One step of the fade by the seconds since the previous one: alpha grows
  // by 255 per fade duration, up to 255; nothing above 250 or without
  // OVDDC_FLG_FADE_IN.
  void StepFade(long double seconds);

 protected:
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  COV_BeautyDialog* m_content = nullptr;
  CWnd* m_owner;
  COV_DropDownContainer* m_container;
  int m_fadeDurationMs = 200;
  DWORD m_flags = OVDDC_FLG_FADE_IN;
  COVHighPerformanceTimer m_timer;
};

class COV_DropDownContainer : public COV_DropDownContainerListenerAccu,
                              public IOV_DropDownContainerOpenerListener,
                              public COV_BeautyDialogDesignerListener {
 public:
  struct CommandBinding {
    DWORD value = 0;
    WORD notification = 0;  // the WM_COMMAND high word that counts
  };

  COV_DropDownContainer();
  ~COV_DropDownContainer() override;
  COV_DropDownContainer(const COV_DropDownContainer&) = delete;
  COV_DropDownContainer& operator=(const COV_DropDownContainer&) = delete;

  bool Init(CWnd* owner, DWORD value, bool makeWindowNow);
  bool SetOpener(COV_DropDownContainerOpener* opener);
  COV_DropDownContainerOpener* TakeOpener();
  COV_DropDownContainerOpener* GetOpener() const { return m_opener; }
  bool SetContentDialog(COV_BeautyDialog* dialog);
  bool CreateContent(const wchar_t* layoutFolder, const wchar_t* layoutFile, UINT resourceId);
  COV_BeautyDialog* GetContentDialog() const;
  void SetPlacement(int mode, int gap);
  void SetFlags(DWORD flags);
  DWORD GetFlags() const { return m_flags; }
  DWORD GetValue() const { return m_value; }
  void Show(bool show);
  bool AddCommandBinding(const CommandBinding& binding, UINT controlId);
  // The window's screen rectangle for the current opener, content and mode.
  RECT ComputePlacement() const;
  COV_DropDownDialog* GetDropDownWindow() const { return m_window; }
  CWnd* GetOwnerWindow() const { return m_owner; }

  // Nesting: the container takes the child (and deletes it).
  void AddChildContainer(COV_DropDownContainer* child);
  COV_DropDownContainer* GetParentContainer() const { return m_parent; }

  // Whether the split-button long press is waiting for its button release
  // (one flag for the whole process).
  static bool IsSwallowingRelease();

  // From the opener.
  void OnOpenerMouseEvent(COV_Sender& sender, int message) override;
  void OnOpenerMouseMove(COV_Sender& sender, int unused) override;
  // From the content's designer.
  void OnDialogSectionRead(COV_Sender* sender, COVDesignerDialogInfo* info, COVIniFileReader* reader) override;
  bool OnWindowMessage(COV_Sender* sender, LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam) override;

  // From the drop-down window's activation.
  void OnWindowActivate(UINT state, HWND other);

 private:
  void MakeWindow();
  void HideChildWindows();
  bool IsWindowOfChild(HWND hwnd) const;
  COV_DropDownContainer* Outermost();
  void FireOpened(COV_Sender& sender, int message);
  bool FireCommand(COV_Sender& sender, DWORD value);

  CWnd* m_owner = nullptr;
  COV_DropDownContainerOpener* m_opener = nullptr;
  COV_DropDownDialog* m_window = nullptr;
  DWORD m_flags = OVDDC_FLG_OPEN_ON_HOVER | OVDDC_FLG_FADE_IN;
  int m_placement = OVDDC_PLACE_BELOW;
  int m_gap = 0;
  DWORD m_value = 0;
  COV_DropDownContainer* m_parent = nullptr;
  std::vector<COV_DropDownContainer*> m_children;
  std::map<UINT, CommandBinding> m_bindings;
  bool m_deactivating = false;
};

#pragma once
// COV_SplashScreenDialog: the start-up splash. A layered skinned popup
// without caption, built from a dialog-layout file, that fades in once its
// layout is ready, shows one status line (the control named
// "IDC_STC_MAINTEXT") and fades out and closes when start-up is over.
//
// It does not run by itself: the threaded splash (ThreadedDialog.h) makes
// it on a thread of its own through the factory that
// RegisterSplashScreenDialog installs, calls Create and Run there, and
// reaches it from other threads through Show, Close, IsVisible, IsReady and
// the status text. Those calls are handed to the splash's own thread (its
// timer, modal loop and fades live there), each wait bounded.

#include <memory>
#include <mutex>
#include <string>

#include "skin/drawing/AnimationInterfaces.h"
#include "skin/drawing/BeautyDialog.h"
#include "skin/drawing/ThreadedDialog.h"

namespace ovlibs::animation {
class AnimationHelper;
}

enum : UINT {
  OVSPLASH_MSG_TEXT = WM_USER + 13,  // wParam: const wchar_t* (sent, never posted); answers 1
  OVSPLASH_TIMER_FADEIN = 13,        // polls for the layout every 125 ms
};

// Creation flags (the mode of the splash create info).
enum : int {
  OVSPLASH_FLAG_DROPSHADOW = 0x1,
  OVSPLASH_FLAG_TOPMOST = 0x2,
};

class COV_SplashScreenDialog : public COV_BeautyDialogTransparent,
                               public IOVSplashScreenDialog,
                               public ovlibs::animation::IAnimationBaseEventListener {
  DECLARE_DYNAMIC(COV_SplashScreenDialog)

 public:
  struct SplashRecord {
    std::wstring layoutName;
    std::wstring layoutFolder;
    int fadeDuration = 1200;  // ms; 0 shows and hides at once
    bool running = false;
    bool layoutReady = false;
    std::shared_ptr<ovlibs::animation::AnimationHelper> animations;
  };

  static constexpr const wchar_t* kFadeInName = L"splashScreen_fadein";
  static constexpr const wchar_t* kFadeOutName = L"splashScreen_fadeout";
  static constexpr const wchar_t* kTextControlName = L"IDC_STC_MAINTEXT";

  COV_SplashScreenDialog();
  ~COV_SplashScreenDialog() override;

  // --- the threaded splash's operations ----------------------------------
  using COV_BeautyDialog::Create;
  // Takes the layout from a splash create info and makes the window: a
  // layered tool popup at the info's rectangle (0, 0, 100, 100 without one),
  // shown without being activated.
  bool Create(const CThreadableDialogCreateInfo& info) override;
  // Starts the delayed fade in (or shows at once without fading) and runs
  // the modal loop until Close. The window is destroyed when the loop ends.
  void Run() override;
  void Close() override;
  // True when the change took effect at once; false when a fade started or
  // there is no window.
  bool Show(bool show) override;
  bool IsVisible() override;
  bool IsReady() override { return IsLayoutReady(); }
  bool IsLayoutReady() const { return m_record && m_record->layoutReady; }

  // --- IOVSplashScreenDialog ----------------------------------------------
  void SetStatusText(const wchar_t* text) override { Text.Set(text); }
  HWND GetSplashWindow() override { return m_hWnd; }

  // --- fade events ---------------------------------------------------------
  void OnAnimationStep(ovlibs::animation::AnimationBaseEventSender& sender,
                       const ovlibs::animation::AnimationEventInfo& info) override;
  void OnAnimationFinished(ovlibs::animation::AnimationBaseEventSender& sender,
                           const ovlibs::animation::AnimationEventInfo& info) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void SetFadeDuration(int milliseconds) { m_record->fadeDuration = milliseconds < 0 ? 0 : milliseconds; }
  const SplashRecord& GetRecord() const { return *m_record; }
  // The splash's own clock (null once Run has ended).
  ovlibs::animation::AnimationHelper* GetAnimationHelper() const { return m_record->animations.get(); }

 protected:
  // Replaces a running fade of either direction with a new one.
  void StartFade(bool fadeIn);
  // For the fade-out: the window lets clicks through to what lies below it
  // and drops its title, so that it stands in nobody's way while it goes.
  void StepAside();
  // True while a fade runs or waits for its turn.
  bool IsAnimating() const;
  // Centres the window in the work area of the monitor of the creation
  // rectangle, kept inside it (or the window's own centring without one).
  void PlaceWindow();
  void RepaintLayered();
  bool OnOwnThread() const;

 private:
  static void TextSet(COV_SplashScreenDialog& d, const wchar_t* const& text);

  struct LayoutListener : COV_BeautyDialogDesignerListener {
    COV_SplashScreenDialog* owner = nullptr;
    void OnDialogTemplateApplied(COV_Sender*, COVDesignerDialogInfo*) override;
  };

  COV_SplashScreenDialog* m_splashSelf;
  std::shared_ptr<SplashRecord> m_record;
  LayoutListener m_layoutListener;
  RECT m_createRect = {0, 0, 100, 100};
  std::mutex m_textLock;
  std::wstring m_pendingText;  // the status line on its way to the window

 public:
  // Setting it sends the status line to the window (bounded wait); there is
  // no getter.
  conceptual::Property<COV_SplashScreenDialog, const wchar_t*, conceptual::PROPERTY_READWRITE> Text;
};

// Installs the factory of the threaded splash (SetSplashScreenDialogFactory)
// so that it makes a COV_SplashScreenDialog, with that fade length.
void RegisterSplashScreenDialog(int fadeDuration = 1200);

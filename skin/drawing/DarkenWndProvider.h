#pragma once
// Two mix-ins of the skinned dialog. COV_DarkenWndProvider lays a layered
// decoration window of the dialog's shape over the dialog and fades it in
// while the dialog is disabled (a modal child is open) and out again when it
// is enabled. COVMemoryRCDrawingHandler owns the dialog's memory drawing
// manager and turns its notifications into the dialog's invalidation and
// painting; the dialog supplies the four operations that need its window.

#include <memory>

#include "platform/mfc/AfxWin.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/MemoryRCDrawingHandler.h"
#include "skin/drawing/MemoryRCDrawingManager.h"

class COV_DecorationWindow;
class COVDecorationWindowBlendEffect;

using COV_DecorationWindowPtr = std::shared_ptr<COV_DecorationWindow>;

class COV_DarkenWndProvider {
 public:
  COV_DarkenWndProvider();
  virtual ~COV_DarkenWndProvider();
  COV_DarkenWndProvider(const COV_DarkenWndProvider&) = delete;
  COV_DarkenWndProvider& operator=(const COV_DarkenWndProvider&) = delete;

  // A new decoration window over dialog: transparent and hidden, of the
  // dialog's window rectangle and region, with a new blend effect.
  virtual void Attach(CWnd* dialog);
  // Destroys the window and empties the property; the result of DestroyWindow (0 without window).
  virtual BOOL Detach();
  virtual void SetDarkenParameters(DWORD blendInDuration, DWORD blendInDelay, DWORD blendOutDuration,
                                   DWORD blendOutDelay, BYTE targetAlpha, COLORREF blendColor);
  virtual void EnableDarkening(bool enable);
  virtual bool IsDarkeningEnabled() const;
  virtual bool ReservedQuery() const { return false; }
  // Fades in when darken is set and darkening is enabled; otherwise fades out.
  virtual void Darken(bool darken);
  // Transparent and hidden at once, without a fade.
  virtual void HideDecoration();

  bool IsDarkened() const { return (m_flags & 0x2u) != 0; }
  unsigned GetDarkenCount() const { return m_darkenCount; }
  BYTE GetTargetAlpha() const { return m_targetAlpha; }
  DWORD GetBlendInDuration() const { return m_blendInDuration; }
  DWORD GetBlendInDelay() const { return m_blendInDelay; }
  DWORD GetBlendOutDuration() const { return m_blendOutDuration; }
  DWORD GetBlendOutDelay() const { return m_blendOutDelay; }
  COVDecorationWindowBlendEffect* GetBlendEffect() const { return m_effect.get(); }

 private:
  COV_DarkenWndProvider* m_owner;

 public:
  conceptual::Property<COV_DarkenWndProvider, COV_DecorationWindowPtr, conceptual::PROPERTY_READWRITE>
      DecorationWindow;

 private:
  COV_DecorationWindowPtr m_window;
  BYTE m_targetAlpha = 130;
  DWORD m_blendInDuration = 600;
  DWORD m_blendInDelay = 0;
  DWORD m_blendOutDuration = 300;
  DWORD m_blendOutDelay = 0;
  std::unique_ptr<COVDecorationWindowBlendEffect> m_effect;
  unsigned m_flags = 0x1;  // bit 0 enabled, bit 1 darkened
  unsigned m_darkenCount = 0;
};

class COVMemoryRCDrawingHandler : public IOVMemoryRCDrawingHandler, public IOVMemoryRCDrawingManagerListener {
 public:
  COVMemoryRCDrawingHandler() = default;
  ~COVMemoryRCDrawingHandler() override;
  COVMemoryRCDrawingHandler(const COVMemoryRCDrawingHandler&) = delete;
  COVMemoryRCDrawingHandler& operator=(const COVMemoryRCDrawingHandler&) = delete;

  // One manager per handler; false when one exists already.
  bool CreateDrawingManager(bool reverseOrder) override;
  bool AddDrawer(IOVMemoryRCDrawer* drawer) override;
  bool RemoveDrawer(IOVMemoryRCDrawer* drawer) override;
  // The drawer the mouse was last over.
  IOVMemoryRCDrawer* GetCurrentDrawer() override;
  void SuspendDrawing() override;
  // Resumes and repaints the whole dialog once.
  void ResumeDrawing() override;
  bool DrawDrawers(IOVMemoryRC* target, const RECT& rect, int flags) override;
  IOVMemoryRCDrawer* DrawerAtPoint(POINT pt) override;

  // The manager's notifications; the first two are dropped while suspended.
  void OnManagerUpdate(COV_Sender& sender, const RECT& rect) override;
  void OnManagerDrawBackground(COV_Sender& sender, CDC* dc, const RECT& bounds) override;
  bool OnManagerQuery(COV_Sender& sender, OVDrawerQuery& query) override;

  bool IsDrawingSuspended() const { return (m_flags & 0x1u) != 0; }
  std::shared_ptr<COVMemoryRCDrawingManager> GetDrawingManager() const { return m_manager; }

 private:
  std::shared_ptr<COVMemoryRCDrawingManager> m_manager;
  unsigned m_flags = 0;
};

#pragma once
// Small animated icons of skinned controls: a strip of equal frames cut from
// a skin bitmap, drawn frame by frame at a place the owning control gives
// and advanced by the control's window timer (identifier 6238).

#include "foundation/ListenerAccu.h"
#include "skin/controls/ControlRC.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/OVGeometry.h"
#include "skin/treelist/AnimationManager.h"

// The icon's timer identifier.
constexpr int kAnimatedIconTimerId = 6238;

struct COVIconAnimation {
  int first = 0;
  int last = 0;
  int cycles = 0;  // 0: endless
  int frozen = 0;
  int interval = 30;
};

class IOVAnimatedIconControl;

class IOVAnimatedIcon {
 public:
  virtual ~IOVAnimatedIcon() = default;
  virtual bool SetBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) = 0;
  virtual COV_DIB* GetBitmap() = 0;
  virtual int GetFrameCount() = 0;
  virtual COVRect<int> SetOffset(COVRect<int> offset) = 0;
  virtual COVRect<int> GetOffset() = 0;
  virtual void SetFrame(int frame) = 0;
  virtual int GetFrame() = 0;
  virtual void SetFlags(int flags) = 0;
  virtual int GetFlags() = 0;
  virtual void DrawToRC(IOVMemoryRC* rc) = 0;
  virtual void Draw(CDC* dc) = 0;
  virtual int GetTimerId() = 0;
  virtual bool SetAnimation(const COVIconAnimation* animation) = 0;
  virtual void Start() = 0;
  virtual void Stop(bool rewind) = 0;
  virtual void OnTimer() = 0;
  virtual short GetAlpha() = 0;
  virtual void SetAlpha(short alpha) = 0;
};

class COVAnimatedIcon : public IOVAnimatedIcon {
 public:
  explicit COVAnimatedIcon(IOVAnimatedIconControl* owner);
  ~COVAnimatedIcon() override = default;

  // False for a null source or rectangle or no frames (the strip held
  // stays); false without a strip when the bitmap cache yields nothing.
  bool SetBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) override;
  COV_DIB* GetBitmap() override { return m_strip.get(); }
  int GetFrameCount() override { return m_frames; }
  COVRect<int> SetOffset(COVRect<int> offset) override;
  COVRect<int> GetOffset() override { return m_offset; }
  void SetFrame(int frame) override { m_frame = frame; }
  int GetFrame() override { return m_frame; }
  void SetFlags(int flags) override { m_flags = flags; }
  int GetFlags() override { return m_flags; }
  void DrawToRC(IOVMemoryRC* rc) override;
  void Draw(CDC* dc) override;
  int GetTimerId() override { return m_timerId; }
  // False for last < first or a frame past the strip (compared unsigned).
  bool SetAnimation(const COVIconAnimation* animation) override;
  void Start() override;
  void Stop(bool rewind) override;
  void OnTimer() override;
  short GetAlpha() override { return m_alpha; }
  void SetAlpha(short alpha) override { m_alpha = alpha; }

  int GetCyclesDone() const { return m_cyclesDone; }
  const COVIconAnimation& GetAnimation() const { return m_animation; }
  int FrameWidth() const;
  int FrameHeight() const;

 private:
  // The frame's place from the owner; false when there is nothing to draw.
  bool Target(int* x, int* y);

  IOVAnimatedIconControl* m_owner;
  COV_DIBPtr m_strip;
  COVRect<int> m_offset;
  int m_frames = 0;
  int m_frame = 0;
  int m_cyclesDone = 0;
  COVIconAnimation m_animation{0, 0, 0, 0, 30};
  int m_timerId = 0;
  int m_flags = 1;  // bit 0x2: draw through the render context
  short m_alpha = 255;
};

class IOVAnimatedIconControl {
 public:
  virtual ~IOVAnimatedIconControl() = default;
  virtual bool SetIconBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) = 0;
  virtual COV_DIB* GetIconBitmap() = 0;
  virtual int GetIconFrameCount() = 0;
  virtual COVRect<int> SetIconOffset(COVRect<int> offset) = 0;
  virtual COVRect<int> GetIconOffset() = 0;
  virtual void SetIconFrame(int frame) = 0;
  virtual int GetIconFrame() = 0;
  virtual bool GetIconRect(RECT* out, COVSize<int> iconSize) = 0;
  virtual bool InvalidateIcon() = 0;
  virtual int StartTimer(int id, int interval) = 0;
  virtual bool StopTimer(int id) = 0;
  virtual bool SetIconAnimation(const COVIconAnimation* animation) = 0;
  virtual void StartIconAnimation() = 0;
  virtual void StopIconAnimation(bool rewind) = 0;
  virtual bool IsTimerRunning() = 0;
};

class COVAnimatedIconControlListener : public COV_Listener {
 public:
  virtual bool GetIconArea(COV_Sender& sender, RECT* area) = 0;
  virtual void InvalidateIconRect(COV_Sender& sender, const RECT& rect, int flag) = 0;
};

class COVAnimatedIconControlListenerAccu : public COV_ListenerAccuT<COVAnimatedIconControlListener> {
 public:
  // Both are dropped while any notification of this accumulator runs.
  virtual bool FireGetIconArea(COV_Sender& sender, RECT* area);
  virtual void FireInvalidateIconRect(COV_Sender& sender, const RECT& rect, int flag);
};

class COVAnimatedIconControl : public COVAnimatedIconControlListenerAccu,
                               public IOVAnimatedIconControl,
                               public ovlibs::timing::ITimerListener {
 public:
  COVAnimatedIconControl();
  ~COVAnimatedIconControl() override;
  COVAnimatedIconControl(const COVAnimatedIconControl&) = delete;
  COVAnimatedIconControl& operator=(const COVAnimatedIconControl&) = delete;

  bool SetIconBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) override;
  COV_DIB* GetIconBitmap() override;
  int GetIconFrameCount() override;
  COVRect<int> SetIconOffset(COVRect<int> offset) override;
  COVRect<int> GetIconOffset() override;
  void SetIconFrame(int frame) override;
  int GetIconFrame() override;
  bool GetIconRect(RECT* out, COVSize<int> iconSize) override;
  bool InvalidateIcon() override;
  int StartTimer(int id, int interval) override;
  bool StopTimer(int id) override;
  bool SetIconAnimation(const COVIconAnimation* animation) override;
  void StartIconAnimation() override;
  void StopIconAnimation(bool rewind) override;
  bool IsTimerRunning() override;

  virtual void DrawIcon(IOVMemoryRC* rc);
  virtual void DrawIconToDC(CDC* dc);
  virtual COVAnimatedIcon* CreateIcon();
  virtual short GetIconAlpha() const;
  virtual void SetIconAlpha(short alpha);

  void OnTimer(const ovlibs::timing::TimerEvent& event) override;

  COVAnimatedIcon* GetIcon() const { return m_icon; }
  int GetTimerIdentifier() const { return m_timerId; }

 private:
  COVAnimatedIconControl* m_self;

 public:
  conceptual::Property<COVAnimatedIconControl, short, conceptual::PROPERTY_READWRITE> IconAlpha;

 private:
  COVAnimatedIcon* EnsureIcon();

  COVAnimatedIcon* m_icon = nullptr;
  ovlibs::timing::WindowsTimer m_timer;
  int m_timerId = 0;
};

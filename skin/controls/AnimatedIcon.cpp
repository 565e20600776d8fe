/*
 * Plays a horizontal strip of frames as an animated icon inside a host control. The control
 * creates the icon on demand and owns it; the icon keeps strip, frame and animation state and
 * calls back through its owner for position, timer and repaint. A tick runs from the control's
 * timer to the icon, which advances its frame and asks the control to invalidate, and the control
 * hands that to its listeners. Set the bitmap before the animation, whose range is checked against
 * the current frame count.
 */
#include "skin/controls/AnimatedIcon.h"

#include <cstdlib>
#include <new>

#include "skin/treelist/DIBCache.h"

namespace {
// The render context as the bitmap drawing's target: the strip's alpha
// flag becomes the context's alpha mode.
class RenderContextTarget : public IOVDIBRenderTarget {
 public:
  // Only borrows the context; DrawToRC keeps this adapter on its stack for a single draw.
  explicit RenderContextTarget(IOVMemoryRC* rc) : m_rc(rc) {}
  void SetAlphaContent(bool alpha) override { m_rc->SetAlphaMode(alpha); }
  HDC GetRenderDC() override {
    CDC* dc = m_rc->GetDC();
    return dc ? dc->GetSafeHdc() : nullptr;
  }

 private:
  IOVMemoryRC* m_rc;
};
}  // namespace

// ---- the icon ------------------------------------------------------------------------

COVAnimatedIcon::COVAnimatedIcon(IOVAnimatedIconControl* owner) : m_owner(owner) {}

bool COVAnimatedIcon::SetBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) {
  if (source == nullptr || rect == nullptr || frames == 0) return false;
  // The old strip goes first, so a failed cut leaves the icon without a picture, while rejected
  // arguments leave it untouched. The current frame is not reset; if the new strip is too short
  // for it, Target refuses to draw.
  m_strip.reset();
  COV_DIBPtr part = COV_DIBCache::Instance().GetSubBitmap(source, *rect);
  if (!part) return false;
  m_strip = part;
  m_flags = flags;
  m_frames = frames;
  return true;
}

COVRect<int> COVAnimatedIcon::SetOffset(COVRect<int> offset) {
  const COVRect<int> old = m_offset;
  m_offset = offset;
  return old;
}

// Integer division: a strip 100 wide with 3 frames gives 33 per frame, and the last column is
// never shown.
int COVAnimatedIcon::FrameWidth() const { return m_strip && m_frames > 0 ? m_strip->GetWidth() / m_frames : 0; }
// A DIB stored top-down can report a negative height.
int COVAnimatedIcon::FrameHeight() const { return m_strip ? std::abs(static_cast<int>(m_strip->GetHeight())) : 0; }

// Common gate of both draw paths. Only the rectangle's top left corner is used, so the icon is
// neither scaled nor centred in it.
bool COVAnimatedIcon::Target(int* x, int* y) {
  if (m_owner == nullptr || !m_strip || m_strip->IsEmpty() || m_frames <= 0 || m_frame < 0 || m_frame >= m_frames)
    return false;
  RECT r{0, 0, 0, 0};
  m_owner->GetIconRect(&r, COVSize<int>(m_strip->GetWidth(), FrameHeight()));
  *x = r.left;
  *y = r.top;
  return true;
}

void COVAnimatedIcon::Draw(CDC* dc) {
  int x = 0, y = 0;
  if (dc == nullptr || !Target(&x, &y)) return;
  const int w = FrameWidth(), h = FrameHeight();
  // Clamped before the cast, which would otherwise wrap: 256 would become 0, fully transparent.
  const BYTE alpha = static_cast<BYTE>(m_alpha < 0 ? 0 : m_alpha > 255 ? 255 : m_alpha);
  // Strips of other depths carry no alpha: magenta is their transparent colour and m_alpha has no
  // effect. With frames 16 wide, frame 2 is read from x = 32.
  if (m_strip->GetBitCount() == 32)
    m_strip->Draw(dc->GetSafeHdc(), x, y, w, h, w * m_frame, 0, alpha);
  else
    m_strip->DrawKeyedRect(dc->GetSafeHdc(), x, y, w * m_frame, 0, w, h, RGB(255, 0, 255));
}

void COVAnimatedIcon::DrawToRC(IOVMemoryRC* rc) {
  int x = 0, y = 0;
  if (rc == nullptr || !Target(&x, &y)) return;
  const int w = FrameWidth(), h = FrameHeight();
  const BYTE alpha = static_cast<BYTE>(m_alpha < 0 ? 0 : m_alpha > 255 ? 255 : m_alpha);
  RenderContextTarget target(rc);
  m_strip->Draw(&target, x, y, w, h, w * m_frame, 0, alpha);
}

bool COVAnimatedIcon::SetAnimation(const COVIconAnimation* a) {
  if (a == nullptr) return false;
  // As unsigned, a negative index turns huge and fails the range test. With 8 frames, 2 to 7 is
  // accepted and 2 to 8 is not.
  const unsigned first = static_cast<unsigned>(a->first), last = static_cast<unsigned>(a->last);
  const unsigned frames = static_cast<unsigned>(m_frames);
  if (last < first || first >= frames || last >= frames) return false;
  m_animation = *a;
  return true;
}

void COVAnimatedIcon::Start() {
  // A nonzero timer id means running, so a second start does not rewind the animation.
  if (m_owner == nullptr || m_timerId != 0) return;
  m_cyclesDone = 0;
  m_frame = m_animation.first;
  m_timerId = m_owner->StartTimer(kAnimatedIconTimerId, m_animation.interval);
}

void COVAnimatedIcon::Stop(bool rewind) {
  if (m_owner == nullptr) return;
  if (m_timerId != 0) {
    m_owner->StopTimer(m_timerId);
    m_timerId = 0;
  }
  // Rewinding also works when no timer runs.
  if (rewind) {
    m_frame = m_animation.first;
    m_owner->InvalidateIcon();
  }
}

// With first 2, last 4 and cycles 2 the icon shows 2, 3, 4, 2, 3, 4; the sixth tick completes the
// second cycle and stops on 4. Zero cycles run until stopped. While frozen, the frame stays but
// each tick still repaints.
void COVAnimatedIcon::OnTimer() {
  int a = m_frame;
  if (m_animation.frozen == 0) {
    if (static_cast<unsigned>(a + 1) > static_cast<unsigned>(m_animation.last)) {
      ++m_cyclesDone;
      if (m_animation.cycles != 0 && m_animation.cycles == m_cyclesDone) {
        Stop(false);
        return;
      }
      a = m_animation.first;
    } else {
      a = a + 1;
    }
  }
  SetFrame(a);
  if (m_owner) m_owner->InvalidateIcon();
}

// ---- the control mix-in -------------------------------------------------------------------

bool COVAnimatedIconControlListenerAccu::FireGetIconArea(COV_Sender& sender, RECT* area) {
  // Listeners share one rectangle, so a later answer overwrites an earlier one.
  bool any = false;
  FireVoidWholeWord(0x1, [&](COVAnimatedIconControlListener* l) {
    if (l->GetIconArea(sender, area)) any = true;
  });
  return any;
}

void COVAnimatedIconControlListenerAccu::FireInvalidateIconRect(COV_Sender& sender, const RECT& rect, int flag) {
  FireVoidWholeWord(0x2, [&](COVAnimatedIconControlListener* l) { l->InvalidateIconRect(sender, rect, flag); });
}

COVAnimatedIconControl::COVAnimatedIconControl()
    : m_self(this),
      IconAlpha(&m_self, [](COVAnimatedIconControl& c) { return c.GetIconAlpha(); },
                [](COVAnimatedIconControl& c, const short& v) { c.SetIconAlpha(v); }) {
  m_timer.AddListener(this);
}

COVAnimatedIconControl::~COVAnimatedIconControl() {
  // The timer is silenced before the icon is deleted, so that no tick reaches a dead icon.
  m_timer.Stop();
  m_timer.RemoveListener(this);
  m_timer.DestroyWindow();
  delete m_icon;
  m_icon = nullptr;
}

COVAnimatedIcon* COVAnimatedIconControl::EnsureIcon() {
  if (m_icon == nullptr) m_icon = CreateIcon();
  return m_icon;
}

COVAnimatedIcon* COVAnimatedIconControl::CreateIcon() {
  // Yields null when memory runs out, hence the null checks after EnsureIcon.
  return new (std::nothrow) COVAnimatedIcon(static_cast<IOVAnimatedIconControl*>(this));
}

bool COVAnimatedIconControl::SetIconBitmap(COV_DIBBase* source, const RECT* rect, int frames, int flags) {
  COVAnimatedIcon* icon = EnsureIcon();
  return icon != nullptr && icon->SetBitmap(source, rect, frames, flags);
}
COV_DIB* COVAnimatedIconControl::GetIconBitmap() {
  COVAnimatedIcon* icon = EnsureIcon();
  return icon ? icon->GetBitmap() : nullptr;
}
int COVAnimatedIconControl::GetIconFrameCount() { return m_icon ? m_icon->GetFrameCount() : 0; }
COVRect<int> COVAnimatedIconControl::SetIconOffset(COVRect<int> offset) {
  COVAnimatedIcon* icon = EnsureIcon();
  return icon ? icon->SetOffset(offset) : COVRect<int>();
}
COVRect<int> COVAnimatedIconControl::GetIconOffset() { return m_icon ? m_icon->GetOffset() : COVRect<int>(); }
void COVAnimatedIconControl::SetIconFrame(int frame) {
  if (COVAnimatedIcon* icon = EnsureIcon()) icon->SetFrame(frame);
}
int COVAnimatedIconControl::GetIconFrame() { return m_icon ? m_icon->GetFrame() : 0; }

bool COVAnimatedIconControl::GetIconRect(RECT* out, COVSize<int>) {
  if (m_icon == nullptr || out == nullptr) return false;
  RECT area{0, 0, 0, 0};
  COV_Sender sender(this, 0);
  FireGetIconArea(sender, &area);
  // The offset holds four insets, not a rectangle: area 10,10,50,50 with offset 4,4,2,2 gives
  // 14,14,48,48.
  const COVRect<int> o = m_icon->GetOffset();
  *out = RECT{area.left + o.left, area.top + o.top, area.right - o.right, area.bottom - o.bottom};
  return true;
}

bool COVAnimatedIconControl::InvalidateIcon() {
  RECT r{0, 0, 0, 0};
  GetIconRect(&r, COVSize<int>(0, 0));
  COV_Sender sender(this, 0);
  FireInvalidateIconRect(sender, r, 0);
  return true;
}

int COVAnimatedIconControl::StartTimer(int id, int interval) {
  m_timer.SetInterval(static_cast<DWORD>(interval));
  m_timer.Start(static_cast<UINT_PTR>(id));
  // The timer's own id is kept, since it may differ from the requested one; OnTimer compares
  // against it.
  m_timerId = static_cast<int>(m_timer.GetTimerId());
  return m_timerId;
}

// The control has a single timer, so the id is not needed.
bool COVAnimatedIconControl::StopTimer(int) { return m_timer.Stop(); }

bool COVAnimatedIconControl::SetIconAnimation(const COVIconAnimation* animation) {
  COVAnimatedIcon* icon = EnsureIcon();
  return icon != nullptr && icon->SetAnimation(animation);
}
void COVAnimatedIconControl::StartIconAnimation() {
  if (COVAnimatedIcon* icon = EnsureIcon()) icon->Start();
}
void COVAnimatedIconControl::StopIconAnimation(bool rewind) {
  if (COVAnimatedIcon* icon = EnsureIcon()) icon->Stop(rewind);
}
bool COVAnimatedIconControl::IsTimerRunning() { return m_timer.IsRunning(); }

void COVAnimatedIconControl::DrawIcon(IOVMemoryRC* rc) {
  if (m_icon == nullptr || rc == nullptr) return;
  // Flag 0x2 selects drawing through the context, which also sets its alpha mode; otherwise the
  // plain DC is used.
  if (m_icon->GetFlags() & 0x2) {
    m_icon->DrawToRC(rc);
  } else {
    m_icon->Draw(rc->GetDC());
  }
}

void COVAnimatedIconControl::DrawIconToDC(CDC* dc) {
  if (m_icon) m_icon->Draw(dc);
}

short COVAnimatedIconControl::GetIconAlpha() const { return m_icon ? m_icon->GetAlpha() : 255; }
void COVAnimatedIconControl::SetIconAlpha(short alpha) {
  // Does not create the icon: an alpha set before one exists is dropped, and reading it gives 255.
  if (m_icon) m_icon->SetAlpha(alpha);
}

void COVAnimatedIconControl::OnTimer(const ovlibs::timing::TimerEvent&) {
  // Stop clears the icon's id, so a late tick no longer matches and is ignored.
  if (m_icon != nullptr && m_icon->GetTimerId() == m_timerId) m_icon->OnTimer();
}

#include "skin/controls/PeakMeter.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/system/Time.h"
#include "skin/controls/Fader.h"
#include "skin/controls/detail/DesignerBits.h"

IMPLEMENT_DYNAMIC(COV_PeakMeterCtrl, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_PeakMeterCtrl, COVMemoryRCDrawer<COV_SimpleControl>)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_TIMER, OnMeterTimer)
ON_MESSAGE(WM_SIZE, OnMeterSize)
ON_MESSAGE(WM_NCCALCSIZE, OnMeterNcCalcSize)
ON_MESSAGE(WM_DESTROY, OnMeterDestroy)
END_MESSAGE_MAP()

COV_PeakMeterCtrl::COV_PeakMeterCtrl() {
  m_pLook = new (std::nothrow) COV_PeakMeterCtrlGUIBase();
  if (m_pLook) COVPropertyChangedListenerAccu::AddListener(m_pLook, 0);
}

COV_PeakMeterCtrl::~COV_PeakMeterCtrl() {
  if (m_pLook) {
    COVPropertyChangedListenerAccu::RemoveListener(m_pLook);
    delete m_pLook;
    m_pLook = nullptr;
  }
}

DWORD COV_PeakMeterCtrl::Now() const { return m_clock ? m_clock() : timeGetTime(); }

void COV_PeakMeterCtrl::DrawInto(IOVMemoryRC* rc) {
  if (m_pLook && IsCreated()) m_pLook->DrawNormal(rc, this);
}

void COV_PeakMeterCtrl::Render(int) {
  RenderAtClientSize([this](IOVMemoryRC* rc) { DrawInto(rc); });
}

bool COV_PeakMeterCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                              const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVPeakMeterTemplate*>(record);
  if (o == nullptr) return false;
  COVPeakMeterTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVPM_OPT_SUBCLASS, OVPM_OPT_CREATE, OVPM_OPT_MOVEWINDOW);
  return InitFromOptions(parent, id, &copy, info.position, info.style);
}

bool COV_PeakMeterCtrl::InitFromOptions(CWnd* parent, int id, const COVPeakMeterTemplate* o, const RECT& r,
                                        DWORD style) {
  if (parent == nullptr || o == nullptr) return false;
  if (o->options & OVPM_OPT_SUBCLASS) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  }
  if (o->options & OVPM_OPT_CREATE) {
    if (!Create(L"", (style != 0 ? style : (WS_CHILD | WS_VISIBLE)), r, parent, static_cast<UINT>(id))) return false;
  }
  if (o->options & OVPM_OPT_MOVEWINDOW) {
    COV_ControlBase::SetPosition(r.left, r.top);
    SetSize(r.right - r.left, r.bottom - r.top);
  }
  if (m_pLook && (o->options & OVPM_OPT_PREGENERIC)) {
    auto g = std::make_shared<tagsOVGUIGenericOptions>(*m_pLook->GetGenericOptions());
    if (o->genericType != 0) g->type = static_cast<SHORT>(o->genericType);
    g->borders = o->genericOffset;
    m_pLook->SetGenericOptions(g);
  }
  if (m_pLook && (o->options & OVPM_OPT_PREGENERICSTRUCT))
    m_pLook->SetGenericOptions(std::make_shared<tagsOVGUIGenericOptions>(o->generic));
  if (o->options & OVPM_OPT_INIT) Init(id, o->range, o->background, o->led, o->flags, &o->placement, false);
  if (o->options & OVPM_OPT_MAXCOLOR) SetMaxColor(o->maxColor, o->maxThickness);
  if (o->options & OVPM_OPT_MAXGAPS) SetMaxGaps(o->maxDeflate);
  if (o->options & OVPM_OPT_SETBARS)
    SetBars(o->barCount, o->barThickness, o->barDistance, o->barOffset, o->barSeparationColor);
  if (o->options & OVPM_OPT_HIGHLOWPOS) SetHighLow(o->headBuffer, o->highPos, o->lowPos, o->highLevel, o->lowLevel);
  if (o->options & OVPM_OPT_RECOILPARAMETERS)
    SetRecoilParameters(o->recoilDelayLevel, o->recoilAccelerationLevel, o->recoilDelayPeak,
                        o->recoilAccelerationPeak);
  if ((o->options & OVPM_OPT_PROGRESSINDICATION) && o->progress) SetDib(2, o->progress, &o->progressPlacement);
  MarkCreated();
  Refresh(true);
  return true;
}

bool COV_PeakMeterCtrl::Init(int, float range, const COV_DIBBase* background, const COV_DIBBase* led, DWORD flags,
                             const RECT* placement, bool markInitialised) {
  COV_ControlBase::SetFlags(flags);
  if (background && !SetDib(0, background, placement)) return false;
  if (led && !SetDib(1, led, placement)) return false;
  m_levelOffset = std::fabs(range);
  if ((flags & OVP_VOLTMETER) == 0 && m_pLook) {
    RECT client{};
    if (m_hWnd != nullptr) GetClientRect(&client);
    const bool h = (flags & OVP_HORIZONTAL) != 0;
    m_pLook->SetBarLength(h ? client.right : client.bottom);
    const int cross = h ? client.bottom : client.right;
    const int n = std::max(1, m_barCount);
    for (int i = 0; i < n; ++i) m_pLook->SetBarGeometry(i, cross / n, 0, 0);
  }
  if ((flags & OVP_TIMED_RECOIL) && m_hWnd != nullptr) {
    m_recoilTimer = SetTimer(OVPM_TIMER_RECOIL, OVPM_RECOIL_PERIOD_MS, nullptr);
    m_levelClock = m_peakClock = Now();
  }
  if ((flags & OVP_NO_PROGRESS_FRAME) && m_hWnd != nullptr)
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (markInitialised) {
    MarkCreated();
    Refresh(true);
  }
  return true;
}

float COV_PeakMeterCtrl::SetLevel(float level, bool resetPeak, int index, bool repaint) {
  if (index < 0 || index >= m_barCount || !m_pLook) return 0;
  const unsigned flags = GetFlags();
  float stored = level;
  if (flags & OVP_REDUCTION) stored += m_levelOffset / 2;
  if (flags & OVP_NEGATIVE) stored += m_levelOffset;
  tagsOVPMBAR& bar = m_bars[index];
  bar.level = stored;
  bool need = false;
  if (resetPeak) {
    bar.peak = 0;
    need = (flags & OVP_DRAWPEAKMAX) != 0;
  }
  if (flags & OVP_TIMED_RECOIL)
    if (stored >= bar.peak || m_levelClock == 0) m_peakClock = Now();
  if (stored > bar.peak) SetPeak(index, stored);
  RECT rect{0, 0, GetSize().cx, GetSize().cy};
  bool barChanged = false;
  if ((flags & OVP_VOLTMETER) == 0) {
    const int current = m_pLook->GetBarPosition(index);
    const int pixels = m_pLook->MapLevelToPixels(stored, this);
    if (flags & OVP_TIMED_RECOIL) {
      if (pixels >= current || m_levelClock == 0) m_levelClock = Now();
      if (pixels <= current) return GetPeak(index);
    }
    if (pixels != current) {
      m_pLook->SetBarPosition(index, pixels);
      m_pLook->CalcBarUpdateRect(index, pixels, current, &rect, this);
      need = barChanged = true;
    }
  }
  if (repaint && need && m_hWnd != nullptr) RefreshRect(rect, false);
  (void)barChanged;
  return GetPeak(index);
}

float COV_PeakMeterCtrl::GetLevel(int index) const {
  index = static_cast<short>(index);
  if (index < 0 || index >= m_barCount) return 0;
  return m_bars[index].level - ((GetFlags() & OVP_NEGATIVE) ? m_levelOffset : 0);
}
float COV_PeakMeterCtrl::GetPeak(int index) const {
  index = static_cast<short>(index);
  if (index < 0 || index >= m_barCount) return 0;
  return m_bars[index].peak - ((GetFlags() & OVP_NEGATIVE) ? m_levelOffset : 0);
}
void COV_PeakMeterCtrl::SetPeak(int index, float value) {
  if (index < 0 || index >= OVPM_MAX_BARS) return;
  m_bars[index].peak = value;
  if (m_pLook) m_pLook->MarkStale();
}

void COV_PeakMeterCtrl::SetLevelOffset(float value) {
  const float v = std::fabs(value);
  if (v == m_levelOffset) return;
  m_levelOffset = v;
  if (m_hWnd != nullptr) Refresh(true);
}

void COV_PeakMeterCtrl::SetLogScale(float minimum, float maximum) {
  m_logMin = minimum;
  m_logMax = maximum;
  if (m_hWnd != nullptr) Refresh(true);
}

bool COV_PeakMeterCtrl::SetBars(int count, int thickness, int distance, int offset, COLORREF separation) {
  if (count < 1 || count > OVPM_MAX_BARS || !m_pLook) return false;
  m_barCount = count;
  for (int i = 0; i < count; ++i) {
    m_bars[i] = tagsOVPMBAR{};
    m_pLook->SetBarGeometry(i, thickness, distance, offset);
  }
  SetSeparationColor(separation);
  Refresh(true);
  return true;
}

COLORREF COV_PeakMeterCtrl::SetSeparationColor(COLORREF colour) {
  if (!m_pLook) return static_cast<COLORREF>(-1);
  const COLORREF previous = m_pLook->GetBarSeparationColor().ToColorRef();
  if (colour != static_cast<COLORREF>(-1)) m_pLook->SetBarSeparationColor(RGBAColor<short>::FromColorRef(colour));
  return previous;
}

void COV_PeakMeterCtrl::SetHighLow(int headBuffer, int highPos, int lowPos, int highLevel, int lowLevel) {
  if (m_pLook) {
    m_pLook->SetHeadBuffer(headBuffer);
    m_pLook->SetHighPos(highPos);
    m_pLook->SetLowPos(lowPos);
  }
  m_highLevel = highLevel;
  m_lowLevel = lowLevel;
}

void COV_PeakMeterCtrl::SetRecoilParameters(int levelDelay, int levelAcceleration, int peakDelay,
                                            int peakAcceleration) {
  m_levelDelay = static_cast<DWORD>(levelDelay);
  m_levelAcceleration = static_cast<DWORD>(levelAcceleration);
  m_peakDelay = static_cast<DWORD>(peakDelay);
  m_peakAcceleration = static_cast<DWORD>(peakAcceleration);
}

void COV_PeakMeterCtrl::SetMaxColor(COLORREF colour, int thickness) {
  if (m_pLook) m_pLook->SetMaxColor(RGBAColor<short>::FromColorRef(colour), thickness);
}
void COV_PeakMeterCtrl::SetMaxColors(const tagsOVPMMaxColor* colours, int count) {
  if (m_pLook) m_pLook->SetMaxColors(colours, count);
}
RECT COV_PeakMeterCtrl::SetMaxGaps(const RECT& gaps) {
  if (!m_pLook) return RECT{};
  const COVRect<int> old = m_pLook->GetMaxDeflate();
  m_pLook->SetMaxDeflate(COVRect<int>(gaps.left, gaps.top, gaps.right, gaps.bottom));
  return RECT{old.left, old.top, old.right, old.bottom};
}

bool COV_PeakMeterCtrl::SetDib(int index, const COV_DIBBase* bitmap, const RECT* placement) {
  if (!m_pLook) return false;
  m_pLook->LoadBitmapPart(index, bitmap, placement, this);
  if (index == 0 && (GetFlags() & OVP_BITMAP_SIZE)) {
    COV_DIBPtr bg = m_pLook->GetBackgroundDib();
    if (bg && bg->GetWidth() > 0) SetSize(bg->GetWidth(), bg->GetHeight());
  }
  return true;
}

void COV_PeakMeterCtrl::StartProgress() {
  if ((GetFlags() & OVP_PROGRESS_INDICATION) == 0) return;
  SetLevel(0, false, 0, true);
  if (m_hWnd != nullptr) m_progressTimer = SetTimer(OVPM_TIMER_PROGRESS, 40, nullptr);
}

void COV_PeakMeterCtrl::StopProgress() {
  if ((GetFlags() & OVP_PROGRESS_INDICATION) == 0 || m_progressTimer == 0) return;
  if (m_hWnd != nullptr) KillTimer(OVPM_TIMER_PROGRESS);
  if (m_pLook) m_pLook->StepProgressIndication(2, this);
  Refresh(true);
}

void COV_PeakMeterCtrl::Refresh(bool erase) {
  if (!IsCreated()) return;
  if ((GetState() & 0x400u) == 0 && m_hWnd != nullptr) InvalidateRect(nullptr, erase);
  if (m_pLook) m_pLook->MarkStale();
  RequestUpdateThroughHandler();
}

void COV_PeakMeterCtrl::RefreshRect(const RECT& rect, bool erase) {
  if (m_hWnd != nullptr) InvalidateRect(&rect, erase);
  if (m_pLook) m_pLook->MarkStale();
  RequestUpdateThroughHandler();
}

void COV_PeakMeterCtrl::RecoilTick() {
  const unsigned flags = GetFlags();
  if (flags & OVP_VOLTMETER) return;
  // One reading of the clock serves every bar of the tick; a clock goes idle
  // only once every bar has met its target, so no bar skips its fall.
  const DWORD now = Now();
  const int count = std::min(m_barCount, static_cast<int>(OVPM_MAX_BARS));
  if (m_pLook && m_levelClock != 0 && m_levelAcceleration != 0 && now - m_levelClock > m_levelDelay) {
    const double t = static_cast<double>(now - m_levelClock - m_levelDelay);
    bool allMet = true;
    for (int i = 0; i < count; ++i) {
      const int current = m_pLook->GetBarPosition(i);
      const int target = m_pLook->MapLevelToPixels(m_bars[i].level, this);
      const int fallen = static_cast<int>(current - (t / 80.0) * current * 0.1);
      const int next = std::max(fallen, target);
      if (next != target) allMet = false;
      if (next != current) {
        RECT r{0, 0, GetSize().cx, GetSize().cy};
        m_pLook->SetBarPosition(i, next);
        m_pLook->CalcBarUpdateRect(i, next, current, &r, this);
        if (m_hWnd != nullptr) RefreshRect(r, false);
      }
    }
    if (allMet) m_levelClock = 0;
  }
  if (m_peakClock != 0 && m_peakAcceleration != 0 && now - m_peakClock > m_peakDelay) {
    const double s = static_cast<double>(now - m_peakClock - m_peakDelay) / 1000.0;
    const double a = m_peakAcceleration / 1000.0 * m_levelOffset;
    bool allMet = true;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
      const float next = std::max(static_cast<float>(m_bars[i].peak - a * s * s / 2), m_bars[i].level);
      if (next > m_bars[i].level) allMet = false;
      if (next != m_bars[i].peak) {
        SetPeak(i, next);
        changed = true;
      }
    }
    if (allMet) m_peakClock = 0;
    if (changed) Refresh(false);
  }
}

LRESULT COV_PeakMeterCtrl::OnPaintMsg(WPARAM, LPARAM) {
  CPaintDC dc(this);
  if (PaintThroughHandler(&dc)) return 0;
  RECT client{};
  GetClientRect(&client);
  m_rc.SetSize(COVSize<int>(client.right, client.bottom));
  if (m_pLook && IsCreated()) {
    m_rc.BeginDraw(&dc);
    DrawInto(&m_rc);
    m_rc.EndDraw();
  }
  m_rc.BlitWith(&dc, client, 0, 255);
  return 0;
}

LRESULT COV_PeakMeterCtrl::OnMeterTimer(WPARAM wParam, LPARAM) {
  if (wParam == OVPM_TIMER_RECOIL) {
    RecoilTick();
  } else if (wParam == OVPM_TIMER_PROGRESS && m_pLook) {
    m_pLook->StepProgressIndication(1, this);
    Refresh(false);
  }
  return 0;
}

LRESULT COV_PeakMeterCtrl::OnMeterSize(WPARAM w, LPARAM l) {
  const LRESULT r = OnSizeMsg(w, l);
  if (m_pLook) {
    m_rc.SetSize(COVSize<int>(GetSize().cx, GetSize().cy));
    m_pLook->Invalidate(this);
    Refresh(false);
  }
  return r;
}

LRESULT COV_PeakMeterCtrl::OnMeterNcCalcSize(WPARAM, LPARAM) {
  if (GetFlags() & OVP_NO_PROGRESS_FRAME) return 0;
  return Default();
}

LRESULT COV_PeakMeterCtrl::OnMeterDestroy(WPARAM, LPARAM) {
  KillTimer(OVPM_TIMER_RECOIL);
  StopProgress();
  FireDrawerDestroyed(this);
  COVMemoryRCDrawerListenerAccu::RemoveAll();
  return Default();
}

void RegisterFaderAndMeterControls() {
  RegisterControlFactory(L"COV_Fader", [] { return static_cast<CWnd*>(new COV_Fader()); });
  RegisterControlFactory(L"COV_PeakMeterCtrl", [] { return static_cast<CWnd*>(new COV_PeakMeterCtrl()); });
}

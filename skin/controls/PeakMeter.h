#pragma once
// COV_PeakMeterCtrl: the skinned level meter. Up to 14 bars, each with a
// level and a held peak, drawn by COV_PeakMeterCtrlGUIBase from a background
// and an LED bitmap. With timed recoil a falling bar's display comes down
// under the 80 ms recoil timer, faster and faster, and the peak mark falls
// with constant acceleration after its hold time. It can also run a
// progress animation; the skinned progress bar derives from it.
#include <functional>

#include "skin/controls/MemoryRCDrawer.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"
#include "skin/treelist/PeakMeterLook.h"

enum : unsigned {
  OVP_FLG_NONE = 0,
  OVP_HORIZONTAL = 0x1,
  OVP_TIMED_RECOIL = 0x2,
  OVP_LOGARITHMIC = 0x4,
  OVP_REVERSE = 0x8,
  OVP_VOLTMETER = 0x10,
  OVP_SAMPEAK = 0x20,
  OVP_NEGATIVE = 0x40,
  OVP_DRAWPEAKMAX = 0x80,
  OVP_BITMAP_SIZE = 0x100,
  OVP_DRAWSEPARATION = 0x200,
  OVP_REDUCTION = 0x400,
  OVP_ANALOGFADING = 0x800,
  OVP_USE_ALPHABLENDING = 0x1000,
  OVP_GENERIC_GRAPHICS = 0x2000,
  OVP_NO_PROGRESS_FRAME = 0x4000,
  OVP_DRAWPEAKMAXDIB = 0x8000,
  OVP_PROGRESS_INDICATION = 0x10000,
  OVP_GENERIC_DRAWING = 0x20000,
  OVP_NO_DPI_ADAPTION = 0x40000,
  OVP_GENERIC_DEFAULT = 0x1,
};

enum : unsigned {
  OVPM_OPT_NONE = 0,
  OVPM_OPT_SUBCLASS = 0x1,
  OVPM_OPT_CREATE = 0x2,
  OVPM_OPT_MOVEWINDOW = 0x4,
  OVPM_OPT_PREGENERIC = 0x8,
  OVPM_OPT_PREGENERICSTRUCT = 0x10,
  OVPM_OPT_INIT = 0x20,
  OVPM_OPT_MAXCOLOR = 0x40,
  OVPM_OPT_MAXCOLORS = 0x80,
  OVPM_OPT_MAXGAPS = 0x100,
  OVPM_OPT_SETBARS = 0x200,
  OVPM_OPT_HIGHLOWPOS = 0x400,
  OVPM_OPT_RECOILPARAMETERS = 0x800,
  OVPM_OPT_PROGRESSINDICATION = 0x1000,
};

enum : UINT { OVPM_TIMER_RECOIL = 71478, OVPM_TIMER_PROGRESS = 71479, OVPM_RECOIL_PERIOD_MS = 80 };

struct tagsOVPMBAR {
  float level = 0;
  float peak = 0;
};

class COV_PeakMeterCtrl : public COVMemoryRCDrawer<COV_SimpleControl>, public IOVDesignerControl {
  DECLARE_DYNAMIC(COV_PeakMeterCtrl)

 public:
  using DrawerBase = COVMemoryRCDrawer<COV_SimpleControl>;
  // The millisecond clock of the recoil (timeGetTime unless a test gives one).
  using Clock = std::function<DWORD()>;

  COV_PeakMeterCtrl();
  ~COV_PeakMeterCtrl() override;

  virtual float GetLogMin() const { return m_logMin; }
  virtual void SetLogMin(float v) { m_logMin = v; }
  virtual float GetLogMax() const { return m_logMax; }
  virtual void SetLogMax(float v) { m_logMax = v; }
  virtual int GetLowLevel() const { return m_lowLevel; }
  virtual int GetHighLevel() const { return m_highLevel; }
  virtual float GetLevelOffsetValue() const { return m_levelOffset; }
  virtual void SetLevelOffsetValue(float v) { m_levelOffset = v; }
  virtual const tagsOVPMBAR* GetBars() const { return m_bars; }
  virtual int GetBarCount() const { return m_barCount; }
  virtual void SetBarCount(int n) { m_barCount = n; }

  unsigned char GetLookAlpha() const override { return m_pLook ? m_pLook->GetAlpha() : 255; }
  void SetLookAlpha(unsigned char a) override {
    if (m_pLook) m_pLook->SetAlpha(a);
  }

  void Render(int reserved) override;
  void OnRoutedMouse(OVRoutedMouse&, bool) override {}

  // rect and style are the window's; the record gives everything else.
  bool InitFromOptions(CWnd* parent, int id, const COVPeakMeterTemplate* options, const RECT& rect, DWORD style);
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  bool Init(int id, float range, const COV_DIBBase* background, const COV_DIBBase* led, DWORD flags,
            const RECT* placement, bool markInitialised);
  float SetLevel(float level, bool resetPeak, int index, bool repaint);
  float GetLevel(int index) const;
  float GetPeak(int index) const;
  void SetPeak(int index, float value);
  void SetLevelOffset(float value);
  void SetLogScale(float minimum, float maximum);
  bool SetBars(int count, int thickness, int distance, int offset, COLORREF separation);
  COLORREF SetSeparationColor(COLORREF colour);
  void SetHighLow(int headBuffer, int highPos, int lowPos, int highLevel, int lowLevel);
  void SetRecoilParameters(int levelDelay, int levelAcceleration, int peakDelay, int peakAcceleration);
  void SetMaxColor(COLORREF colour, int thickness);
  void SetMaxColors(const tagsOVPMMaxColor* colours, int count);
  RECT SetMaxGaps(const RECT& gaps);
  bool SetDib(int index, const COV_DIBBase* bitmap, const RECT* placement);
  void StartProgress();
  void StopProgress();
  void Refresh(bool erase);
  void RefreshRect(const RECT& rect, bool erase);

  // One recoil tick (the 80 ms timer runs it); exposed for tests.
  void RecoilTick();
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  DWORD GetLevelClock() const { return m_levelClock; }
  DWORD GetPeakClock() const { return m_peakClock; }
  COV_PeakMeterCtrlGUIBase* GetLook() const { return m_pLook; }

 protected:
  DWORD Now() const;
  void DrawInto(IOVMemoryRC* rc);
  afx_msg LRESULT OnPaintMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnMeterTimer(WPARAM, LPARAM);
  afx_msg LRESULT OnMeterSize(WPARAM, LPARAM);
  afx_msg LRESULT OnMeterNcCalcSize(WPARAM, LPARAM);
  afx_msg LRESULT OnMeterDestroy(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  COV_PeakMeterCtrlGUIBase* m_pLook = nullptr;
  tagsOVPMBAR m_bars[OVPM_MAX_BARS];
  int m_barCount = 1;
  float m_levelOffset = 1.0f;
  float m_logMin = -50.0f, m_logMax = 0.0f;
  int m_highLevel = -10, m_lowLevel = -70;
  DWORD m_levelClock = 0, m_levelDelay = 80, m_levelAcceleration = 1000;
  DWORD m_peakClock = 0, m_peakDelay = 0, m_peakAcceleration = 0;
  UINT_PTR m_recoilTimer = static_cast<UINT_PTR>(-1);
  UINT_PTR m_progressTimer = static_cast<UINT_PTR>(-1);
  Clock m_clock;
};

// Makes the designer build COV_Fader and COV_PeakMeterCtrl from layout files.
void RegisterFaderAndMeterControls();

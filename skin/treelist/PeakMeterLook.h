#pragma once
// The look of the skinned level meter: bar length and layout across the
// control (up to 14 bars), the mapping of a level to a lit length (linear,
// logarithmic or the three-segment sample-peak scale), the unlit/lit bitmaps,
// bar and separation colours, the colours of the peak marker and the sliding
// band of the progress indication.
#include <memory>
#include <vector>

#include "skin/controls/StaticLook.h"

class COV_PeakMeterCtrl;

enum : int { OVPM_MAX_BARS = 14 };

struct tagsOVPMMaxColor {
  COLORREF color = 0x0000FF;
  int threshold = 0;  // pixels
};

struct tagsOVPMBarLayout {
  int length = 0;     // lit length in pixels
  int offset = 0;     // position of the band across the control
  int thickness = 0;  // width of the band
  RGBAColor<short> colour;
};

struct tagsOVPMBARDrawing {
  unsigned flags = 0;  // bit 0: prepared
  unsigned char alpha = 255;
  std::vector<tagsOVPMMaxColor> maxColors{tagsOVPMMaxColor{}};
  RGBAColor<short> separationColor;
  short maxThickness = 5;
  int maxDeflate[4] = {1, 1, 1, 1};
  int barLength = 1;
  int barOffset = 0;
  int barDistance = 0;
  int headBuffer = 0, highPos = 0, lowPos = 0;
  RECT placements[3]{};
  tagsOVPMBarLayout bars[OVPM_MAX_BARS];
  COV_DIBPtr background, led, progressIndication;
  COVGenericOptionsPtr genericOptions;
  float progressPhase = 0;
  tagsOVPMBARDrawing();
};

class COV_PeakMeterCtrlGUIBase : public COV_ControlGUIBase, public COVPropertyChangedListener {
 public:
  COV_PeakMeterCtrlGUIBase();
  ~COV_PeakMeterCtrlGUIBase() override;

  // Resize: recomputes the bar length and rescales the bars.
  void Invalidate(COV_ControlBase* control) override;
  bool IsValid() override { return m_data != nullptr; }
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override { Draw(rc, control); }
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override { Draw(rc, control); }
  void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) override { Draw(rc, control); }
  void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) override { Draw(rc, control); }
  unsigned char GetAlpha() override { return m_data ? m_data->alpha : 255; }
  void SetAlpha(unsigned char a) override {
    if (m_data) m_data->alpha = a;
  }
  RGBAColor<short> GetTextColor() override { return RGBAColor<short>(0, 0, 0, 0); }
  void SetTextColor(RGBAColor<short>) override {}
  COVRect<int> GetTextOffset() override { return COVRect<int>(); }
  void SetTextOffset(COVRect<int>) override {}
  unsigned int GetTextFormat() override { return 0; }
  void SetTextFormat(unsigned int) override {}
  void OnPropertyChanged(COV_Sender&, int) override {}

  virtual void MarkStale();
  virtual void MarkPrepared();
  bool IsPrepared() const { return m_data && (m_data->flags & 1u) != 0; }

  virtual RGBAColor<short> GetBarSeparationColor() const;
  virtual void SetBarSeparationColor(RGBAColor<short> c);
  virtual COV_DIBPtr GetBackgroundDib() const;
  virtual void SetBackgroundDib(COV_DIBPtr d);
  virtual COV_DIBPtr GetLedDib() const;
  virtual void SetLedDib(COV_DIBPtr d);
  virtual COV_DIBPtr GetProgressIndicationDib() const;
  virtual void SetProgressIndicationDib(COV_DIBPtr d);
  virtual COVGenericOptionsPtr GetGenericOptions() const;
  virtual void SetGenericOptions(COVGenericOptionsPtr o);
  virtual int GetBarLength() const;
  virtual void SetBarLength(int v);
  virtual int GetHeadBuffer() const;
  virtual void SetHeadBuffer(int v);
  virtual int GetHighPos() const;
  virtual void SetHighPos(int v);
  virtual int GetLowPos() const;
  virtual void SetLowPos(int v);
  virtual COVRect<int> GetMaxDeflate() const;
  virtual void SetMaxDeflate(COVRect<int> r);
  virtual const tagsOVPMBARDrawing* GetBarDrawing() const { return m_data.get(); }

  void SetBarGeometry(int bar, int thickness, int distance, int offset);
  void SetBarSize(int bar, float percent, int count, COV_PeakMeterCtrl* control);
  void SetMaxColor(RGBAColor<short> colour, int thickness);
  void SetMaxColors(const tagsOVPMMaxColor* entries, int count);
  bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT* placement, COV_PeakMeterCtrl* control);
  int MapLevelToPixels(float level, COV_ControlBase* control);
  int GetBarPosition(int bar) const;
  void SetBarPosition(int bar, int length);
  void CalcBarUpdateRect(int bar, int newLength, int oldLength, RECT* rect, COV_PeakMeterCtrl* control);
  void StepProgressIndication(int kind, COV_PeakMeterCtrl* control);
  const tagsOVPMMaxColor& FindMaxColor(int position) const;

 private:
  void Draw(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawBar(CDC* dc, int bar, COV_PeakMeterCtrl* control);
  COV_PeakMeterCtrlGUIBase* m_cell;
  std::shared_ptr<tagsOVPMBARDrawing> m_data;

 public:
  template <class T>
  using PProp = conceptual::Property<COV_PeakMeterCtrlGUIBase, T, conceptual::PROPERTY_READWRITE>;

  PProp<RGBAColor<short>> BarSeparationColor;
  PProp<COV_DIBPtr> BackgroundDib;
  PProp<COV_DIBPtr> LedDib;
  PProp<COV_DIBPtr> ProgressIndicationDib;
  PProp<COVGenericOptionsPtr> GenericOptions;
  PProp<int> BarLength;
  PProp<int> HeadBuffer;
  PProp<int> HighPos;
  PProp<int> LowPos;
  PProp<COVRect<int>> MaxDeflate;
  conceptual::Property<COV_PeakMeterCtrlGUIBase, const tagsOVPMBARDrawing*, conceptual::PROPERTY_READ> BarDrawing;
};

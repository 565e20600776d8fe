#pragma once
// The look of the skinned fader: its skin data (track and thumb bitmaps with
// their placements, colours, thumb size, margins and style, generic drawing
// options) and the geometry that ties the fader's value to pixels (track
// ends, thumb position and rectangle, mark position), plus the drawing of
// track, mark bitmap, tick marks, position indicator and thumb.
#include <memory>
#include <vector>

#include "skin/controls/StaticLook.h"

class COV_Fader;

struct tagsOVFThumbStyle {
  bool enabled = false;
  int penStyle = 0;  // a Win32 pen style
  int width = 1;
  COLORREF color = 0;
};
using COVFThumbStylePtr = std::shared_ptr<tagsOVFThumbStyle>;

// Bitmap slots of the look.
enum : int {
  OVF_DIB_BACKGROUND = 0,
  OVF_DIB_MARK = 1,
  OVF_DIB_THUMB = 2,
  OVF_DIB_THUMBDEFAULT = 3,
  OVF_DIB_THUMBTHIRD = 4,
  OVF_DIB_THUMBDISABLED = 5,
  OVF_DIB_INDICATOR = 6,
  OVF_DIB_SPARE = 7,
  OVF_DIB_COUNT = 8,
};

// Colour slots.
enum : int {
  OVF_COLOR_BAR = 0,
  OVF_COLOR_BARMARK = 1,
  OVF_COLOR_FRAME = 2,
  OVF_COLOR_FRAMEZERO = 3,
  OVF_COLOR_TRACK = 4,
  OVF_COLOR_TICK = 5,
};

// Generic kinds of the fader's background options.
enum : int {
  OVF_GENERIC_NONE = 0,
  OVF_GENERIC_VERTICAL = 1,
  OVF_GENERIC_VDEFAULT = 2,
  OVF_GENERIC_HORIZONTAL = 3,
  OVF_GENERIC_GENERATE = 4,
  OVF_GENERIC_GENERATETILED = 5,
};

struct tagsOVFLookData {
  std::vector<RGBAColor<short>> colors;
  COVRect<int> textOffset;
  unsigned textFormat = 0;
  unsigned char alpha = 255;
  unsigned flags = 0;  // bit 0: prepared
  int thumbPosition = 0;
  int trackEnd = 0;
  int trackStart = 0;
  int markPosition = 0;
  RECT thumbRect{};
  RECT thumbMargins{};
  int thumbHeight = 0;
  int thumbWidth = 0;
  int minThumbSize = 10;
  float thumbSizePercent = -1.0f;
  int tickSpacing = 0;
  int tickPlacement = 0;  // 1 top, 2 bottom, 3 both
  COVFThumbStylePtr thumbStyle;
  RECT placements[OVF_DIB_COUNT]{};
  COV_DIBPtr bitmaps[OVF_DIB_COUNT];
  COVGenericOptionsPtr options[3];  // background, thumb, indicator
  tagsOVFLookData();
};

class COV_FaderGUIBaseListener : public COV_Listener {};
class COV_FaderGUIBaseListenerAccu : public COV_ListenerAccuT<COV_FaderGUIBaseListener> {};

class COV_FaderGUIBase : public COV_ControlGUIBase,
                         public COV_FaderGUIBaseListenerAccu,
                         public COVPropertyChangedListener {
 public:
  COV_FaderGUIBase();
  ~COV_FaderGUIBase() override;

  // Look base.
  void Invalidate(COV_ControlBase* control) override;
  bool IsValid() override;
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) override;
  unsigned char GetAlpha() override;
  void SetAlpha(unsigned char alpha) override;
  RGBAColor<short> GetTextColor() override;
  void SetTextColor(RGBAColor<short> color) override;  // colour 0, keeps the prepared bit
  COVRect<int> GetTextOffset() override;
  void SetTextOffset(COVRect<int> offset) override;
  unsigned int GetTextFormat() override;
  void SetTextFormat(unsigned int format) override;

  // Value changes (code 20) move the thumb; state changes (6) make it stale.
  void OnPropertyChanged(COV_Sender& sender, int code) override;

  // Geometry and skin values: the get/set pairs the properties below are
  // bound to (stale setters clear the prepared bit; the track ends and the
  // mark position do not).
  virtual int GetThumbPosition() const;
  virtual void SetThumbPosition(int position);
  virtual int GetTrackEnd() const;
  virtual void SetTrackEnd(int position);
  virtual int GetTrackStart() const;
  virtual void SetTrackStart(int position);
  virtual int GetMarkPosition() const;
  virtual void SetMarkPosition(int position);
  virtual COVSize<int> GetThumbSize() const;
  virtual void SetThumbSize(COVSize<int> size);
  virtual int GetMinThumbSize() const;
  virtual void SetMinThumbSize(int size);
  virtual RECT GetThumbRect() const;
  virtual void SetThumbRect(const RECT& rect);
  virtual RECT GetThumbMargins() const;
  // Stores the margins only (the fader's own setter below also fits the thumb).
  virtual void SetThumbMargins(const RECT& margins);
  virtual float GetThumbSizePercent() const;
  // Stores the percentage only (the fader's own setter below also sizes the thumb).
  virtual void SetThumbSizePercent(float percent);
  virtual COVFThumbStylePtr GetThumbStyle() const;
  virtual void SetThumbStyle(COVFThumbStylePtr style);
  // Colour slot 0..5 (OVF_COLOR_*); other indexes give a neutral colour and store nothing.
  virtual RGBAColor<short> GetColor(int index) const;
  virtual void SetColor(int index, RGBAColor<short> color);
  // Bitmap slot 0..7 (OVF_DIB_*).
  virtual COV_DIBPtr GetBitmap(int index) const;
  virtual void SetBitmap(int index, COV_DIBPtr bitmap);
  // Generic options: 0 background, 1 thumb, 2 indicator.
  virtual COVGenericOptionsPtr GetOptions(int which) const;
  virtual void SetOptions(int which, COVGenericOptionsPtr options);
  void GetTicks(int* spacing, int* placement) const;
  void SetTicks(int spacing, int placement);
  bool IsPrepared() const;
  void MarkStale();

  // Fader operations.
  // Copies the placement of source into slot index; false only when the
  // placement lies outside the source. An all-zero placement is the whole source.
  bool SetFaderBitmap(int index, const COV_DIBBase* source, const RECT* placement, COV_Fader* fader);
  bool ReloadFaderBitmap(int index, UINT resourceId, COV_Fader* fader);
  void ComputeTrack(COV_Fader* fader);
  int ValueToPosition(int value, COV_Fader* fader);
  int PositionToValue(POINT pt, COV_Fader* fader);
  void ComputeThumbRect(const RECT& client, COV_Fader* fader);
  bool HitTestThumb(POINT pt, COV_Fader* fader);
  bool PageDirection(POINT pt, int* step, COV_Fader* fader);
  void SetThumbSizePercent(float percent, COV_Fader* fader);
  void SetThumbMargins(const RECT& margins, COV_Fader* fader);

  // Drawing steps.
  void DrawFader(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawTrack(IOVMemoryRC* rc, const RECT& q, COV_Fader* fader);
  void DrawTickMarks(IOVMemoryRC* rc, const RECT& q, COV_Fader* fader);
  void DrawPositionIndicator(IOVMemoryRC* rc, const RECT& q, COV_Fader* fader);
  void DrawThumb(IOVMemoryRC* rc, const RECT& q, COV_Fader* fader);

  tagsOVFLookData* GetData() { return m_data.get(); }
  // Drops the record (getters then give neutral values, setters do nothing).
  void DropRecordForTesting() { m_data.reset(); }

 private:
  COV_FaderGUIBase* m_cell;
  std::shared_ptr<tagsOVFLookData> m_data;

 public:
  template <class T>
  using FProp = conceptual::Property<COV_FaderGUIBase, T, conceptual::PROPERTY_READWRITE>;

  FProp<int> ThumbPosition;
  FProp<int> TrackEnd;
  FProp<int> TrackStart;
  FProp<int> MarkPosition;
  FProp<COVSize<int>> ThumbSize;
  FProp<int> MinThumbSize;
  FProp<COVRect<int>> ThumbRect;
  FProp<COVRect<int>> ThumbMargins;
  FProp<float> ThumbSizePercent;
  FProp<COVFThumbStylePtr> ThumbStyle;
  FProp<RGBAColor<short>> BarColor;
  FProp<RGBAColor<short>> BarMarkColor;
  FProp<RGBAColor<short>> FrameColor;
  FProp<RGBAColor<short>> ZeroColor;
  FProp<RGBAColor<short>> TrackColor;
  FProp<RGBAColor<short>> TickColor;
  FProp<COV_DIBPtr> BackgroundBitmap;
  FProp<COV_DIBPtr> MarkBitmap;
  FProp<COV_DIBPtr> ThumbBitmap;
  FProp<COV_DIBPtr> ThumbDefaultBitmap;
  FProp<COV_DIBPtr> ThumbThirdBitmap;
  FProp<COV_DIBPtr> ThumbDisabledBitmap;
  FProp<COV_DIBPtr> IndicatorBitmap;
  FProp<COV_DIBPtr> SpareBitmap;
  FProp<COVGenericOptionsPtr> BackgroundOptions;
  FProp<COVGenericOptionsPtr> ThumbOptions;
  FProp<COVGenericOptionsPtr> IndicatorOptions;
};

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

  // Geometry (all stale-marking setters clear the prepared bit).
  int GetThumbPosition() const;
  void SetThumbPosition(int position);
  int GetTrackEnd() const;
  int GetTrackStart() const;
  int GetMarkPosition() const;
  COVSize<int> GetThumbSize() const;
  void SetThumbSize(COVSize<int> size);
  int GetMinThumbSize() const;
  void SetMinThumbSize(int size);
  RECT GetThumbRect() const;
  void SetThumbRect(const RECT& rect);
  RECT GetThumbMargins() const;
  float GetThumbSizePercent() const;
  COVFThumbStylePtr GetThumbStyle() const;
  void SetThumbStyle(COVFThumbStylePtr style);
  RGBAColor<short> GetColor(int index) const;
  void SetColor(int index, RGBAColor<short> color);
  COV_DIBPtr GetBitmap(int index) const;
  void SetBitmap(int index, COV_DIBPtr bitmap);
  COVGenericOptionsPtr GetOptions(int which) const;
  void SetOptions(int which, COVGenericOptionsPtr options);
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

 private:
  std::shared_ptr<tagsOVFLookData> m_data;
};

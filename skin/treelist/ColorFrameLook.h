#pragma once
// Looks of the colour frame. COV_ColorFrameGUIBase knows colours and frame
// margins only: a solid fill, a plain border of four bands and an etched
// separator line. COV_ColorFrameExtended adds a skin graphic (stretched,
// colour-keyed or drawn nine-grid), a transparency colour and a caption
// with its own font, either as a strip at the top or in a rectangle placed
// by the text offset (negative offsets count from the far edge).

#include <memory>

#include "skin/controls/StaticLook.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/OVGeometry.h"

// Option flags of the colour frame (the control reads some, the looks the others).
enum : unsigned {
  OVCOLF_FLG_NONE = 0,
  OVCOLF_FLG_RESIZE = 0,
  OVCOLF_FLG_SIMPLE = 0x10,
  OVCOLF_FLG_SOLID = 0x20,
  OVCOLF_FLG_GRAPHIC = 0x40,
  OVCOLF_FLG_EXTENDEDDESIGN = 0x40,
  OVCOLF_FLG_GENERICDRAWING = 0x80,
  OVCOLF_FLG_CLIPPING = 0x100,
  OVCOLF_FLG_CLIPSIBLINGS = 0x100,
  OVCOLF_FLG_NOTIFY_CAPTIONCLICKED = 0x200,
  OVCOLF_FLG_NOCAPTION = 0x400,
  OVCOLF_FLG_AS_LINE = 0x800,
  OVCOLF_FLG_DRAWTRANSPARENT = 0x1000,
};

// Entries of the colour table the drawing reads.
enum : unsigned {
  OVCOLF_COLOR_FRAME = 0,
  OVCOLF_COLOR_HIGHLIGHT = 3,
  OVCOLF_COLOR_SHADOW = 4,
  OVCOLF_COLOR_BACKGROUND = 11,
  OVCOLF_COLOR_COUNT = 13,
};

struct tagsOVCOLFDrawing {
  unsigned flags = 0;  // bit 0: prepared
  COVRect<int> margins{1, 1, 1, 1};
  RGBAColor<short> colors[OVCOLF_COLOR_COUNT];
  tagsOVCOLFDrawing();
};

class COV_ColorFrameGUIBase : public COV_ControlGUIBase, public COVPropertyChangedListener {
 public:
  template <class T>
  using FProp = conceptual::Property<COV_ColorFrameGUIBase, T, conceptual::PROPERTY_READWRITE>;

  COV_ColorFrameGUIBase();
  ~COV_ColorFrameGUIBase() override;

  void OnPropertyChanged(COV_Sender&, int) override {}

  // Clears the prepared bit when control is not null.
  void Invalidate(COV_ControlBase* control) override;
  bool IsValid() override;
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) override;
  unsigned char GetAlpha() override { return 0; }
  void SetAlpha(unsigned char) override {}
  RGBAColor<short> GetTextColor() override { return RGBAColor<short>(0, 0, 0, 0); }
  void SetTextColor(RGBAColor<short>) override {}
  COVRect<int> GetTextOffset() override { return COVRect<int>(); }
  void SetTextOffset(COVRect<int>) override {}
  unsigned int GetTextFormat() override { return 0; }
  void SetTextFormat(unsigned int) override {}

  // Index 0 of the extended look: the graphic; the plain look has none.
  virtual bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT* placement, COV_ControlBase* control);
  virtual COVRect<int> GetFrameMargins();
  virtual void SetFrameMargins(COVRect<int> margins);
  virtual int GetCaptionHeight() { return 0; }
  virtual void SetCaptionHeight(int) {}
  virtual COVLogFontPtr GetFont() { return nullptr; }
  virtual void SetFont(COVLogFontPtr) {}
  virtual COVGenericOptionsPtr GetGenericOptions() { return nullptr; }
  virtual void SetGenericOptions(COVGenericOptionsPtr) {}
  virtual void SetTransparencyColor(RGBAColor<short>) {}

  // Entry index of the colour table (0..12) from the control's packed
  // halves: red | green << 16, and blue | alpha << 16. Other indexes
  // (13 included, which has no entry) change nothing.
  void SetColor(unsigned index, unsigned long redGreen, unsigned long blueAlpha);
  RGBAColor<short> GetColor(unsigned index) const;
  const tagsOVCOLFDrawing* GetDrawing() const { return m_drawing.get(); }

 protected:
  // The frame the drawing is for, null when the control is none.
  static CWnd* FrameOf(COV_ControlBase* control);
  void DrawBase(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawEtchedLine(CDC* dc, CWnd* frame, const RECT& r);
  void Fill(CDC* dc, const RECT& r, RGBAColor<short> c);

  std::shared_ptr<tagsOVCOLFDrawing> m_drawing;

 private:
  COV_ColorFrameGUIBase* m_frameCell;

 public:
  FProp<COVRect<int>> FrameMargins;
  FProp<COVGenericOptionsPtr> GenericOptions;
  FProp<COVLogFontPtr> Font;
  FProp<int> CaptionHeight;
  conceptual::Property<COV_ColorFrameGUIBase, RGBAColor<short>, 2> TransparencyColor;
};

struct tagsOVCOLFExtDrawing {
  unsigned char alpha = 0;
  unsigned flags = 0;  // bit 0: prepared
  COVRect<int> margins{0, 0, 0, 0};
  unsigned textFormat = 0x8025;  // DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
  COVRect<int> textOffset{0, 0, 0, 0};
  RGBAColor<short> captionColor{0, 0, 0, 0};
  COVLogFontPtr font;
  int captionHeight = 0;
  COV_DIBPtr graphic;
  RGBAColor<short> transparency{0, 0, 0, 255};
  COVGenericOptionsPtr generic = std::make_shared<tagsOVGUIGenericOptions>();
};

class COV_ColorFrameExtended : public COV_ColorFrameGUIBase {
 public:
  template <class T>
  using EProp = conceptual::Property<COV_ColorFrameExtended, T, conceptual::PROPERTY_READWRITE>;

  COV_ColorFrameExtended();
  ~COV_ColorFrameExtended() override;

  void Invalidate(COV_ControlBase* control) override;
  bool IsValid() override;
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) override;
  unsigned char GetAlpha() override;
  void SetAlpha(unsigned char alpha) override;
  RGBAColor<short> GetTextColor() override;
  void SetTextColor(RGBAColor<short> color) override;
  COVRect<int> GetTextOffset() override;
  void SetTextOffset(COVRect<int> offset) override;
  unsigned int GetTextFormat() override;
  void SetTextFormat(unsigned int format) override;

  bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT* placement, COV_ControlBase* control) override;
  COVRect<int> GetFrameMargins() override;
  void SetFrameMargins(COVRect<int> margins) override;
  int GetCaptionHeight() override;
  void SetCaptionHeight(int height) override;
  COVLogFontPtr GetFont() override;
  // Stores only a pointer other than the one held.
  void SetFont(COVLogFontPtr font) override;
  COVGenericOptionsPtr GetGenericOptions() override;
  // An empty source rectangle becomes the whole graphic, raster operation 0 becomes SRCCOPY.
  void SetGenericOptions(COVGenericOptionsPtr options) override;
  void SetTransparencyColor(RGBAColor<short> color) override;
  virtual COV_DIBPtr GetGraphicDib();

  // The caption's rectangle for a frame rectangle r and the stored text offset.
  static RECT TextRect(const RECT& r, const COVRect<int>& offset);
  const tagsOVCOLFExtDrawing* GetExtDrawing() const { return m_ext.get(); }

 private:
  void DrawExtended(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawCaption(CDC* dc, CWnd* frame, const RECT& r);

  std::shared_ptr<tagsOVCOLFExtDrawing> m_ext;
  COV_ColorFrameExtended* m_extCell;

 public:
  conceptual::Property<COV_ColorFrameExtended, COV_DIBPtr, conceptual::PROPERTY_READ> GraphicDib;
};

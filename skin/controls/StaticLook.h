#pragma once
// Looks of the skinned controls. COV_ControlGUIBase fixes the drawing
// operations (normal, disabled, highlighted, pressed into the control's
// render context) and five values every look has; COV_StaticGUIBase is the
// look of the skinned static: background (colour, stock grey, bitmap
// stretched, colour-keyed or nine-grid), icon and text (aligned, multi-line,
// path ellipsis, scrolling, truncated, rotated, 3D shadow), with listeners
// that may take over the icon and text drawing.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "skin/controls/ControlRC.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/OVGeometry.h"

// Option flags of the skinned static.
enum : unsigned {
  OVS_GETTEXT = 0x1,
  OVS_3DTEXT = 0x2,
  OVS_BLACK_BACKGRND = 0x4,
  OVS_USER_BACKGRND = 0x8,
  OVS_TRUNCATE_STRING = 0x10,
  OVS_SCROLL_STRING = 0x20,
  OVS_TEXTALIGN_LEFT = 0x40,
  OVS_TEXTALIGN_CENTER = 0x80,
  OVS_TEXTALIGN_RIGHT = 0x100,
  OVS_DRAW_PATH_TEXT = 0x200,
  OVS_MULTILINE = 0x400,
  OVS_BITMAP_SIZE = 0x800,
  OVS_NO_BACKGRND = 0x1000,
  OVS_GENERIC_GRAPHICS = 0x2000,
  OVS_FLG_GENERICDRAWING = 0x2000,
  OVS_NO_PREFIX = 0x10000,
  OVS_TRANSPARENT_BACKGRND = 0x40000,
  OVS_FLG_MARKUPTEXTFORMAT = 0x80000,
};

// Shortens text in place until it is narrower than the control: with
// ellipsis the last three characters kept become "..."; at least four
// characters stay. A text that fits is left alone.
void FitTextToWidth(IOVMemoryRC* rc, COV_ControlBase* control, wchar_t* text, bool ellipsis);

class COV_ControlGUIBase {
 public:
  template <class T>
  using Prop = conceptual::Property<COV_ControlGUIBase, T, conceptual::PROPERTY_READWRITE>;

  COV_ControlGUIBase();
  virtual ~COV_ControlGUIBase() = default;
  COV_ControlGUIBase(const COV_ControlGUIBase&) = delete;
  COV_ControlGUIBase& operator=(const COV_ControlGUIBase&) = delete;

  virtual void Invalidate(COV_ControlBase* control) = 0;
  virtual bool IsValid() = 0;
  virtual void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) = 0;
  virtual void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) = 0;
  virtual void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) = 0;
  virtual void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) = 0;
  virtual unsigned char GetAlpha() = 0;
  virtual void SetAlpha(unsigned char alpha) = 0;
  virtual RGBAColor<short> GetTextColor() = 0;
  virtual void SetTextColor(RGBAColor<short> color) = 0;
  virtual COVRect<int> GetTextOffset() = 0;
  virtual void SetTextOffset(COVRect<int> offset) = 0;
  virtual unsigned int GetTextFormat() = 0;
  virtual void SetTextFormat(unsigned int format) = 0;
  virtual int GetTextAngle() { return 0; }
  virtual void SetTextAngle(int) {}

 private:
  COV_ControlGUIBase* m_self;

 public:
  Prop<unsigned char> Alpha;
  Prop<RGBAColor<short>> TextColor;
  Prop<COVRect<int>> TextOffset;
  Prop<unsigned int> TextFormat;
  Prop<int> TextAngle;
};

struct COVStaticTextDrawInfo {
  IOVMemoryRC* rc;
  const wchar_t* text;
  RECT rect;
  RECT converted;
  unsigned int textFormat;
  RGBAColor<short> color;
  CFont* font;
  bool textOutMode;
  bool alphaText;
  UINT format;
};

class COV_StaticGUIBaseListener : public COV_Listener {
 public:
  virtual void OnAfterDraw(COV_Sender& sender, IOVMemoryRC* rc) = 0;
  virtual bool OnDrawIcon(COV_Sender& sender, IOVMemoryRC* rc, HICON icon, RECT iconRect) = 0;
  virtual bool OnDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) = 0;
};

class COV_StaticGUIBaseListenerAccu : public COV_ListenerAccuT<COV_StaticGUIBaseListener> {
 public:
  virtual void FireAfterDraw(COV_Sender& sender, IOVMemoryRC* rc);
  virtual bool FireDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info);
  virtual bool FireDrawIcon(COV_Sender& sender, IOVMemoryRC* rc, HICON icon, RECT iconRect);
};

using COVLogFontPtr = std::shared_ptr<LOGFONTW>;
using COVFontPtr = std::shared_ptr<CFont>;
using COVGenericOptionsPtr = std::shared_ptr<tagsOVGUIGenericOptions>;

class COVMarkupTextDocument;

struct COVStaticLookOptions {
  RGBAColor<short> background{0, 0, 0, 255};
  RGBAColor<short> text{0, 0, 0, 255};
  RGBAColor<short> disabledText{0, 0, 0, 255};
  RGBAColor<short> activeText{0, 0, 0, 255};
  RGBAColor<short>* currentText = nullptr;
  COVRect<int> textOffset{0, 0, 0, 0};
  unsigned int textFormat = 0xFFFFFFFF;  // derived from the option flags
  int textAngle = 0;
  COVSize<int> minExtent{0, 0}, maxExtent{0, 0};
  COVFontPtr font;
  COVLogFontPtr normalFont, disabledFont, activeFont;
  std::shared_ptr<COVMarkupTextDocument> markup;
  unsigned char alpha = 255;
  long scrollOffset = 0;
  bool dirty = true;
  HICON icon = nullptr;
  COVRect<int> iconRect{0, 0, 0, 0};
  COV_DIBPtr backgroundBitmap;
  int hasBackgroundBitmap = 0;
  COVGenericOptionsPtr genericOptions;
};

class COV_StaticGUIBase : public COV_ControlGUIBase, public COV_StaticGUIBaseListenerAccu {
 public:
  template <class T>
  using SProp = conceptual::Property<COV_StaticGUIBase, T, conceptual::PROPERTY_READWRITE>;
  template <class T>
  using RProp = conceptual::Property<COV_StaticGUIBase, T, conceptual::PROPERTY_READ>;

  COV_StaticGUIBase();
  ~COV_StaticGUIBase() override;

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
  int GetTextAngle() override;
  void SetTextAngle(int angle) override;

  virtual void DrawBackground(IOVMemoryRC* rc, COV_ControlBase* control);
  virtual void DrawText(IOVMemoryRC* rc, COV_ControlBase* control);
  virtual void DrawIcon(IOVMemoryRC* rc, COV_ControlBase* control);
  virtual HICON GetIcon();
  virtual void SetIcon(HICON icon);
  virtual COVRect<int> GetIconRect();
  virtual void SetIconRect(COVRect<int> rect);
  virtual RGBAColor<short> GetBackgroundColor();
  virtual void SetBackgroundColor(RGBAColor<short> color);
  virtual COV_DIBPtr GetBackgroundBitmap();
  // Shares the counted bitmap; the one held before is only released (its
  // other holders keep their pixels).
  virtual void SetBackgroundBitmap(COV_DIBPtr bitmap);
  virtual COVGenericOptionsPtr GetGenericOptions();
  virtual void SetGenericOptions(COVGenericOptionsPtr options);
  virtual long GetScrollOffset();
  virtual void SetScrollOffset(long offset);
  virtual COVSize<int> GetMinTextExtent();
  virtual void SetMinTextExtent(COVSize<int> extent);
  virtual COVSize<int> GetMaxTextExtent();
  virtual void SetMaxTextExtent(COVSize<int> extent);
  virtual RGBAColor<short> GetDisabledTextColor();
  virtual void SetDisabledTextColor(RGBAColor<short> color);
  virtual RGBAColor<short> GetActiveTextColor();
  virtual void SetActiveTextColor(RGBAColor<short> color);
  virtual COVFontPtr GetFont();
  virtual COVLogFontPtr GetNormalFont();
  virtual void SetNormalFont(COVLogFontPtr font);
  virtual COVLogFontPtr GetActiveFont();
  virtual void SetActiveFont(COVLogFontPtr font);
  virtual COVLogFontPtr GetDisabledFont();
  virtual void SetDisabledFont(COVLogFontPtr font);

  // (0, 0) without DC or control.
  void CalcTextSize(COVSize<int>* size, CDC* dc, COV_ControlBase* control);
  bool BuildGenericBackground(COV_DIB* destination, const COV_DIBBase* source, int left, int top, int right,
                              int bottom, COV_ControlBase* control);
  void SelectFont(COVLogFontPtr font, COV_ControlBase* control);

  // The text colour the next drawing uses.
  RGBAColor<short> GetCurrentTextColor() const;

 protected:
  void Paint(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawPlainText(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawMarkupText(IOVMemoryRC* rc, COV_ControlBase* control);
  void OutputText(IOVMemoryRC* rc, COV_ControlBase* control, const wchar_t* text, RECT rect, UINT format,
                  bool textOutMode, const POINT* point);

 private:
  COV_StaticGUIBase* m_cell;
  std::unique_ptr<COVStaticLookOptions> m_options;

 public:
  SProp<COVSize<int>> MinTextExtent;
  SProp<COVSize<int>> MaxTextExtent;
  SProp<long> ScrollOffset;
  SProp<COVLogFontPtr> NormalFont;
  SProp<COVLogFontPtr> DisabledFont;
  SProp<COVLogFontPtr> ActiveFont;
  RProp<COVFontPtr> Font;
  SProp<RGBAColor<short>> DisabledTextColor;
  SProp<RGBAColor<short>> ActiveTextColor;
  SProp<RGBAColor<short>> BackgroundColor;
  SProp<HICON> Icon;
  SProp<COVRect<int>> IconRect;
  SProp<COV_DIBPtr> BackgroundBitmap;
  SProp<COVGenericOptionsPtr> GenericOptions;
};

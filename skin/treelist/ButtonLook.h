#pragma once
// COV_UniButtonGUIBase: the look of the universal skinned button. It keeps
// what the skin says about a button (ten bitmaps: the current one, nine
// state bitmaps; eight colours; four fonts; text margins, format, alignment
// and size limits; border/focus frame; marker; icon slot; generic drawing
// options) in one record, exposes every value as a property bound to a
// virtual get/set pair, and draws one of the four states into the button's
// render context. Drawing events (background drawn, before text, icon)
// go to COV_UniButtonGUIBaseListener objects.

#include <memory>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "skin/controls/ControlRC.h"
#include "skin/controls/StaticLook.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/OVGeometry.h"

// Bitmap indices of the button look.
enum : int {
  OVB_DIB_INVALID = -1,
  OVB_DIB_STANDARD = 0,
  OVB_DIB_SECOND = 1,
  OVB_DIB_THIRD = 2,
  OVB_DIB_FOURTH = 3,
  OVB_DIB_FIFTH = 4,
  OVB_DIB_PRESSED = 5,
  OVB_DIB_DISABLED = 6,
  OVB_DIB_MOUSEOVER = 7,
  OVB_DIB_MARKER = 8,
  OVB_COUNT_DIBS = 9,
};

// Border styles, marker styles, generic drawing kinds.
enum : unsigned {
  OVB_BST_COMPLETE = 0x1,
  OVB_BST_RELATIVE = 0x2,
  OVB_BST_ABSOLUTE = 0x4,
  OVB_BST_FILLSOLID = 0x8,
  OVB_BST_DOTTED = 0x10,
  OVB_BST_PENLINES = 0x20,
  OVB_BST_DEFAULT = 0xA,
  OVB_MST_NONE = 0,
  OVB_MST_MARGINS = 0x1,
  OVB_MST_CENTERED = 0x2,
  OVB_MST_BORDER = 0x4,
  OVB_GENERIC_NONE = 0,
  OVB_GENERIC_HORIZONTAL = 0x1,
  OVB_GENERIC_GENERATE = 0x2,
};

// Style bits of the button the look reads (the button's option flags).
enum : unsigned {
  OVBL_STATUS = 0x1,
  OVBL_BITMAP_SIZE = 0x8,
  OVBL_MULTILINE = 0x40,
  OVBL_TEXT_LEFT = 0x100000,
  OVBL_TEXT_RIGHT = 0x200000,
  OVBL_TEXT_TOP = 0x400000,
  OVBL_TEXT_BOTTOM = 0x800000,
  OVBL_TEXT_MASK = 0xF00000,
  OVBL_HILITE_PRESSED_TXT = 0x1000000,
  OVBL_GENERIC_GRAPHICS = 0x4000000,
  OVBL_MULTIPLE_FONTS = 0x8000000,
  OVBL_NO_FOCUSFRAME = 0x10000000,
  OVBL_XFLG_GENERICDRAWING = 0x40,
  OVBL_XFLG_MARKUPTEXTFORMAT = 0x2000,
};

struct tagsOVBBorderStyle {
  unsigned short style = OVB_BST_DOTTED;
  unsigned short nBorder = 2;
  COVRect<int> borderRect{0, 0, 0, 0};
  int cornerX = 6, cornerY = 6;
  COLORREF borderColor = 0;
  int penStyle = 0;
};

class COVMarkupTextDocument;

struct tagsOVBLookData {
  std::vector<RGBAColor<short>> colors;
  RGBAColor<short>* currentText = nullptr;
  COVRect<int> textOffset{0, 0, 0, 0};
  unsigned textFormat = 0;
  unsigned textAlign = 0;
  COVSize<int> minExtent{0, 0}, maxExtent{0, 0};
  int defaultFontHeight = 14;
  int textRotation = 0;
  COVFontPtr font;
  std::vector<COVLogFontPtr> fonts;  // normal, pressed, disabled, mouse-over
  std::shared_ptr<COVMarkupTextDocument> markup;
  tagsOVBBorderStyle border;
  COVRect<int> markerRect{0, 0, 0, 0};
  unsigned markerStyle = 0;
  unsigned char alpha = 255;
  unsigned flags = 0;  // bit 0: prepared
  COVRect<int> placements[OVB_COUNT_DIBS];
  short hoverIndex = 7, hoverCheckedIndex = -1, disabledIndex = 6, disabledCheckedIndex = -1;
  // current, standard, second, third, fourth, fifth, mouse-over, pressed, disabled, marker
  COV_DIBPtr current, standard, second, third, fourth, fifth, mouseOver, pressed, disabled, marker;
  HICON icon = nullptr;
  COVRect<int> iconRect{0, 0, 0, 0};
  int selection = 0;
  COVGenericOptionsPtr generic;
};

class COV_UniButtonGUIBaseListener : public COV_Listener {
 public:
  virtual void OnBackgroundDrawn(COV_Sender&, CDC*) {}
  virtual void OnBeforeTextDrawn(COV_Sender&, CDC*, RECT*) {}
  virtual void OnDrawIcon(COV_Sender&, IOVMemoryRC*, HICON, RECT*) {}
};

enum : DWORD { OVBL_EV_BACKGROUND = 1, OVBL_EV_BEFORETEXT = 2, OVBL_EV_ICON = 4 };

class COV_UniButtonGUIBaseListenerAccu : public COV_ListenerAccuT<COV_UniButtonGUIBaseListener> {
 public:
  virtual void FireBackgroundDrawn(COV_Sender& s, CDC* dc) {
    FireVoid(OVBL_EV_BACKGROUND, [&](COV_UniButtonGUIBaseListener* l) { l->OnBackgroundDrawn(s, dc); });
  }
  virtual void FireBeforeTextDrawn(COV_Sender& s, CDC* dc, RECT* r) {
    FireVoid(OVBL_EV_BEFORETEXT, [&](COV_UniButtonGUIBaseListener* l) { l->OnBeforeTextDrawn(s, dc, r); });
  }
  virtual void FireDrawIcon(COV_Sender& s, IOVMemoryRC* rc, HICON icon, RECT* r) {
    FireVoid(OVBL_EV_ICON, [&](COV_UniButtonGUIBaseListener* l) { l->OnDrawIcon(s, rc, icon, r); });
  }
};

// Declares a property's virtual get/set pair over a field of the record.
// `stale` clears the prepared bit when set.
#define OVBL_ACCESSORS(Name, Type, field, neutral, stale) \
  virtual Type Get##Name() { return m_data ? Type(m_data->field) : Type(neutral); } \
  virtual void Set##Name(Type value) {                                          \
    if (!m_data) return;                                                        \
    m_data->field = value;                                                      \
    if (stale) m_data->flags &= ~1u;                                            \
  }

class COV_UniButtonGUIBase : public COV_ControlGUIBase,
                             public COV_UniButtonGUIBaseListenerAccu,
                             public COVPropertyChangedListener {
 public:
  template <class T>
  using BProp = conceptual::Property<COV_UniButtonGUIBase, T, conceptual::PROPERTY_READWRITE>;
  template <class T>
  using RProp = conceptual::Property<COV_UniButtonGUIBase, T, conceptual::PROPERTY_READ>;

  COV_UniButtonGUIBase();
  ~COV_UniButtonGUIBase() override;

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
  void SetTextColor(RGBAColor<short> color) override;
  COVRect<int> GetTextOffset() override;
  void SetTextOffset(COVRect<int> offset) override;
  unsigned int GetTextFormat() override;
  void SetTextFormat(unsigned int format) override;
  int GetTextAngle() override;
  void SetTextAngle(int angle) override;

  // Property changes of the button: only the state (code 6) matters.
  void OnPropertyChanged(COV_Sender& sender, int code) override;

  OVBL_ACCESSORS(MinTextExtent, COVSize<int>, minExtent, (COVSize<int>{0, 0}), true)
  OVBL_ACCESSORS(MaxTextExtent, COVSize<int>, maxExtent, (COVSize<int>{0, 0}), true)
  virtual tagsOVBBorderStyle GetBorderStyle();
  // Also makes the focus colour the border colour (opaque); not stale.
  virtual void SetBorderStyle(tagsOVBBorderStyle style);
  OVBL_ACCESSORS(MarkerStyle, unsigned, markerStyle, 0u, false)
  OVBL_ACCESSORS(MarkerRect, COVRect<int>, markerRect, (COVRect<int>{0, 0, 0, 0}), false)
  OVBL_ACCESSORS(TextAlignFlags, unsigned, textAlign, 0u, true)
  virtual COVLogFontPtr GetFontSlot(int index);
  // Ignores an empty font and the very font object already held.
  virtual void SetFontSlot(int index, COVLogFontPtr font);
  virtual COVFontPtr GetFont();
  virtual RGBAColor<short> GetColor(int index);
  virtual void SetColor(int index, RGBAColor<short> color);
  OVBL_ACCESSORS(Icon, HICON, icon, nullptr, true)
  OVBL_ACCESSORS(IconRect, COVRect<int>, iconRect, (COVRect<int>{0, 0, 0, 0}), true)
  virtual COV_DIBPtr GetCurrentBitmap();
  virtual void SetCurrentBitmap(COV_DIBPtr bitmap);
  OVBL_ACCESSORS(DisabledBitmapIndex, short, disabledIndex, -1, false)
  OVBL_ACCESSORS(DisabledCheckedBitmapIndex, short, disabledCheckedIndex, -1, false)
  OVBL_ACCESSORS(HoverBitmapIndex, short, hoverIndex, -1, false)
  OVBL_ACCESSORS(HoverCheckedBitmapIndex, short, hoverCheckedIndex, -1, false)
  OVBL_ACCESSORS(GenericOptions, COVGenericOptionsPtr, generic, nullptr, true)
  OVBL_ACCESSORS(BitmapSelection, int, selection, 0, false)

  // Index 0..8 → the state bitmap field (shared); null for other indices.
  COV_DIBPtr* StateField(int index);
  // The state bitmap of an index, or null (index above 8, missing or empty bitmap).
  COV_DIB* GetStateBitmap(int index);
  // Cuts the (adjusted) placement from source into a new bitmap for the
  // index (or generates a button-sized one for OVB_GENERIC_GRAPHICS); the
  // old bitmap's pixels are freed, so other holders see it empty.
  bool SetStateBitmap(int index, const COV_DIBBase* source, const RECT* placement, COV_ControlBase* control);
  COVRect<int> GetPlacement(int index) const;
  // Size the text needs plus the text offset; the control's size when it
  // shows no text.
  COVSize<int> GetContentSize(COV_ControlBase* control);
  bool IsPrepared() const { return m_data && (m_data->flags & 1u) != 0; }
  RGBAColor<short> GetCurrentTextColor() const;
  tagsOVBLookData* Data() { return m_data.get(); }
  // Drops the record (getters then give neutral values).
  void DropRecordForTesting() { m_data.reset(); }

  // Drawing steps, in the order FinishDraw runs them.
  void FinishDraw(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawBackground(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawBitmap(COV_DIB* bitmap, IOVMemoryRC* rc, COV_ControlBase* control, RECT rect);
  void DrawButtonText(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawPlainText(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawMarker(IOVMemoryRC* rc, COV_ControlBase* control);
  void FireDrawIconEvent(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawFrame(IOVMemoryRC* rc, COV_ControlBase* control);
  void DrawDottedRect(IOVMemoryRC* rc, const RECT& rect, COLORREF color, COV_ControlBase* control);
  void PrepareFont(const COVLogFontPtr& font, COV_ControlBase* control);

 private:
  COV_UniButtonGUIBase* m_cell;
  std::shared_ptr<tagsOVBLookData> m_data;

 public:
  BProp<COVSize<int>> MinTextExtent;
  BProp<COVSize<int>> MaxTextExtent;
  BProp<tagsOVBBorderStyle> BorderStyle;
  BProp<unsigned> MarkerStyle;
  BProp<COVRect<int>> MarkerRect;
  BProp<unsigned> TextAlignFlags;
  BProp<COVLogFontPtr> NormalFont;
  BProp<COVLogFontPtr> DisabledFont;
  BProp<COVLogFontPtr> PressedFont;
  BProp<COVLogFontPtr> HoverFont;
  RProp<COVFontPtr> Font;
  BProp<RGBAColor<short>> HiliteColor;
  BProp<RGBAColor<short>> PressedColor;
  BProp<RGBAColor<short>> DisabledColor;
  BProp<RGBAColor<short>> BackgroundColor;
  BProp<RGBAColor<short>> MouseOverColor;
  BProp<RGBAColor<short>> FocusColor;
  BProp<RGBAColor<short>> MarkerColor;
  BProp<HICON> Icon;
  BProp<COVRect<int>> IconRect;
  BProp<COV_DIBPtr> CurrentBitmap;
  BProp<COV_DIBPtr> StandardBitmap;
  BProp<COV_DIBPtr> SecondBitmap;
  BProp<COV_DIBPtr> ThirdBitmap;
  BProp<COV_DIBPtr> FourthBitmap;
  BProp<COV_DIBPtr> FifthBitmap;
  BProp<COV_DIBPtr> MouseOverBitmap;
  BProp<COV_DIBPtr> PressedBitmap;
  BProp<COV_DIBPtr> DisabledBitmap;
  BProp<COV_DIBPtr> MarkerBitmap;
  BProp<short> DisabledBitmapIndex;
  BProp<short> DisabledCheckedBitmapIndex;
  BProp<short> HoverBitmapIndex;
  BProp<short> HoverCheckedBitmapIndex;
  BProp<COVGenericOptionsPtr> GenericOptions;
  BProp<int> BitmapSelection;
};

#undef OVBL_ACCESSORS

#pragma once
// The looks of the rotary knob. The knob keeps value, maximum and default
// value and handles the mouse; the look turns the value into an angle and
// draws: COV_KnobGUIBase a background and a needle, COV_KnobGUIExtended a
// rotating knob picture over a background with a position indicator revealed
// along the swept angle, COV_KnobGuiBitmapCinema one frame of a grid of
// pre-rendered frames.
#include <memory>
#include <vector>

#include "skin/controls/StaticLook.h"

// Option flags of the knob (the control base's option flags).
enum : unsigned {
  OVK_TRANSPARENT = 0x1,
  OVK_360DEGREES = 0x2,
  OVK_MOUSEROTATE = 0x10,
  OVK_BITMAPSIZE = 0x20,
  OVK_EXTENDEDDESIGN = 0x40,
  OVK_CINEMA = 0x80,
  OVK_DEFAULT_FLAGS = 0,
};

// Property-changed codes of the knob.
enum : int { OVPC_KNOB_VALUE = 20, OVPC_KNOB_MARK = 21, OVPC_KNOB_MAXIMUM = 23 };

// Bitmap parts of the knob looks.
enum : int { OVK_DIB_KNOB = 0, OVK_DIB_INDICATOR = 1, OVK_DIB_ROTATING = 2, OVK_DIB_DISABLED = 4 };

struct tagsOVKNOBDrawing {
  unsigned char alpha = 255;
  unsigned flags = 0;  // bit 0 prepared, bit 1 needle shown
  RGBAColor<short> textColor{0, 0, 0, 255};
  RGBAColor<short> knobColor{100, 100, 100, 255};
  RGBAColor<short> penColor{255, 255, 255, 255};
  RGBAColor<short> defaultPenColor{160, 160, 160, 255};
  int needleReduction = 6;
  unsigned textFormat = 0;
  COVRect<int> textOffset;
  COV_DIBPtr knobDib;
  COVPoint<int> pivotPoint{0, 0};
  float startAngle = 30.0f;
  float sweepAngle = 300.0f;
};

struct tagsOVKNOBExtDrawing {
  unsigned char alpha = 255;
  unsigned flags = 0;
  RGBAColor<short> textColor{0, 0, 0, 255};
  unsigned textFormat = 0;
  COVRect<int> textOffset;
  COV_DIBPtr positionIndicatorDib;
  COV_DIBPtr rotatingKnobDib;
  POINT startVertex{0, 0};
};

struct tagsOVKNOBCinemaDrawing {
  unsigned columns = 0, rows = 0;
  COV_DIBPtr frames, disabledFrames;
  unsigned flags = 0;  // bit 0 prepared
  RECT frameRect{0, 0, 0, 0};
};

class COV_KnobGUIBase : public COV_ControlGUIBase, public COVPropertyChangedListener {
 public:
  template <class T>
  using KProp = conceptual::Property<COV_KnobGUIBase, T, conceptual::PROPERTY_READWRITE>;

  COV_KnobGUIBase();
  ~COV_KnobGUIBase() override;

  void Invalidate(COV_ControlBase* control) override;
  bool IsValid() override;  // the prepared bit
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

  // Size (8) moves the pivot to the middle; the value (20) makes the look stale.
  void OnPropertyChanged(COV_Sender& sender, int code) override;

  // Copies the placement of source into a part; false for an empty or
  // unresolvable placement, an index the look has no part for, or no control.
  virtual bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement, COV_ControlBase* control);
  virtual COV_DIBPtr GetPartDib(int index);
  virtual COV_DIBPtr GetKnobDib();
  virtual void SetKnobDib(COV_DIBPtr dib);
  virtual RGBAColor<short> GetKnobColor();
  virtual void SetKnobColor(RGBAColor<short> color);
  virtual RGBAColor<short> GetPenColor();
  virtual void SetPenColor(RGBAColor<short> color);
  virtual RGBAColor<short> GetDefaultPenColor();
  virtual void SetDefaultPenColor(RGBAColor<short> color);
  virtual int GetNeedleReduction();
  virtual void SetNeedleReduction(int reduction);
  virtual COVPoint<int> GetPivotPoint();
  virtual void SetPivotPoint(COVPoint<int> pivot);
  virtual float GetStartAngle();
  virtual void SetStartAngle(float degrees);
  virtual float GetSweepAngle();
  virtual void SetSweepAngle(float degrees);

  // The value's angle in degrees: 0 points straight down from the centre,
  // angles grow clockwise on the screen. 0 for a control that is no knob.
  float KnobAngle(COV_ControlBase* control);
  bool IsPrepared() const;
  bool IsNeedleShown() const;
  tagsOVKNOBDrawing* GetData() { return m_data.get(); }

 protected:
  void MarkStale();
  void SetPrepared();
  // The rectangle of the part in the source, false when it lies outside.
  static bool ResolvePlacement(const COV_DIBBase* source, const RECT& placement, RECT* resolved);
  // True when the look may keep what the buffer holds.
  bool BufferKeeps(IOVMemoryRC* rc, bool prepared) const;
  virtual void Draw(IOVMemoryRC* rc, COV_ControlBase* control);

  std::shared_ptr<tagsOVKNOBDrawing> m_data;

 private:
  COV_KnobGUIBase* m_self;

 public:
  KProp<COV_DIBPtr> KnobDib;
  KProp<RGBAColor<short>> KnobColor;
  KProp<RGBAColor<short>> PenColor;
  KProp<RGBAColor<short>> DefaultPenColor;
  KProp<int> NeedleReduction;
  KProp<COVPoint<int>> PivotPoint;
  KProp<float> StartAngle;
  KProp<float> SweepAngle;
};

class COV_KnobGUIExtended : public COV_KnobGUIBase {
 public:
  template <class T>
  using EProp = conceptual::Property<COV_KnobGUIExtended, T, conceptual::PROPERTY_READWRITE>;

  COV_KnobGUIExtended();
  ~COV_KnobGUIExtended() override;

  void Invalidate(COV_ControlBase* control) override;  // only with a non-null argument
  bool IsValid() override;
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override;
  unsigned char GetAlpha() override;
  void SetAlpha(unsigned char alpha) override;
  RGBAColor<short> GetTextColor() override;
  void SetTextColor(RGBAColor<short> color) override;
  COVRect<int> GetTextOffset() override;
  void SetTextOffset(COVRect<int> offset) override;
  unsigned int GetTextFormat() override;
  void SetTextFormat(unsigned int format) override;
  void OnPropertyChanged(COV_Sender& sender, int code) override;
  bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement, COV_ControlBase* control) override;
  COV_DIBPtr GetPartDib(int index) override;

  // The sector's first vertex: the bottom of the knob picture rotated about
  // the centre by angle (degrees, clockwise from straight down).
  virtual void SetStartVertexAngle(float angle);
  virtual COV_DIBPtr GetPositionIndicatorDib();
  virtual void SetPositionIndicatorDib(COV_DIBPtr dib);
  virtual COV_DIBPtr GetRotatingKnobDib();
  virtual void SetRotatingKnobDib(COV_DIBPtr dib);

  // The clip polygon of the swept sector for a W x H control.
  static std::vector<POINT> SweptSector(POINT centre, int W, int H, float angle, POINT startVertex);
  POINT GetStartVertex() const { return m_ext ? m_ext->startVertex : POINT{0, 0}; }
  bool IsExtPrepared() const;

 protected:
  void Draw(IOVMemoryRC* rc, COV_ControlBase* control) override;
  // Centre of the sector and top-left of a picture of w x h laid on it.
  bool Centre(int w, int h, POINT* centre, POINT* topLeft);

 private:
  std::shared_ptr<tagsOVKNOBExtDrawing> m_ext;
  COV_KnobGUIExtended* m_selfExt;

 public:
  EProp<COV_DIBPtr> PositionIndicatorDib;
  EProp<COV_DIBPtr> RotatingKnobDib;
};

class COV_KnobGuiBitmapCinema : public COV_KnobGUIBase {
 public:
  template <class T>
  using CProp = conceptual::Property<COV_KnobGuiBitmapCinema, T, conceptual::PROPERTY_READWRITE>;

  COV_KnobGuiBitmapCinema();
  ~COV_KnobGuiBitmapCinema() override;

  void Invalidate(COV_ControlBase* control) override;  // only with a non-null argument
  bool IsValid() override;
  void DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) override;
  void DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) override;
  bool LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement, COV_ControlBase* control) override;
  COV_DIBPtr GetPartDib(int index) override;
  void OnPropertyChanged(COV_Sender& sender, int code) override;

  unsigned GetFrameColumns() const;
  void SetFrameColumns(unsigned columns);
  unsigned GetFrameRows() const;
  void SetFrameRows(unsigned rows);
  // Column and row of the frame for the fraction x = value / maximum.
  static void FrameOf(unsigned columns, unsigned rows, double x, int* column, int* row);
  RECT GetFrameRect() const { return m_cinema ? m_cinema->frameRect : RECT{}; }

 private:
  void DrawFrame(IOVMemoryRC* rc, COV_ControlBase* control, const COV_DIBPtr& bitmap);
  std::shared_ptr<tagsOVKNOBCinemaDrawing> m_cinema;
  COV_KnobGuiBitmapCinema* m_selfCinema;

 public:
  CProp<unsigned> FrameColumns;
  CProp<unsigned> FrameRows;
};

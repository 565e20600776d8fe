#pragma once
// COV_ControlBase: the attribute record of every skinned control and dialog,
// its virtual getters and setters, the property-changed notifications, and
// the same attributes once more as conceptual::Property members, so that
// generic code (animations) can read and write an attribute without knowing
// the control class. A derived control overrides a getter/setter pair when
// the value lives elsewhere (its window, its look object).

#include <memory>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/String.h"
#include "skin/drawing/LegacyIniFileSupport.h"
#include "skin/drawing/OVGeometry.h"

enum EVisibility : int { OV_VISIBLE = 0, OV_HIDDEN = 1 };

// Property-changed codes.
enum : int {
  OVPC_TEXT = 2,
  OVPC_FLAGS = 3,
  OVPC_EXTENDEDFLAGS = 4,
  OVPC_STYLE = 5,
  OVPC_STATE = 6,
  OVPC_POSITION = 7,
  OVPC_SIZE = 8,
  OVPC_RECT = 9,
  OVPC_VISIBILITY = 10,
};

class COVPropertyChangedListener : public COV_Listener {
 public:
  virtual void OnPropertyChanged(COV_Sender& sender, int code) = 0;
};

class COVPropertyChangedListenerAccu : public COV_ListenerAccuT<COVPropertyChangedListener> {
 public:
  static constexpr DWORD kEventBit = 0x1;
  // A change announced from inside a notification of the same accumulator
  // is dropped (the busy bit).
  virtual void FirePropertyChanged(COV_Sender& sender, int code) {
    FireVoid(kEventBit, [&](COVPropertyChangedListener* l) { l->OnPropertyChanged(sender, code); });
  }
};

// Told when a property it registered with is destroyed.
class IPropertyListener {
 public:
  virtual ~IPropertyListener() = default;
  virtual void OnPropertyDeleted() = 0;
};

namespace conceptual {

enum : int { PROPERTY_READ = 1, PROPERTY_READWRITE = 3 };

// A value of the owner reached through its getter and setter. The owner is
// found through a cell that holds it, so that the virtual getters of the
// most derived class run.
template <class Owner, class T, int access, class Base = CListenerAccu<IPropertyListener>>
class Property : public Base {
 public:
  using Getter = T (*)(Owner&);
  using Setter = void (*)(Owner&, const T&);

  Property(Owner* const* cell, Getter getter, Setter setter) : m_cell(cell), m_setter(setter), m_getter(getter) {}
  ~Property() override {
    // Under the list lock: no listener leaves on another thread meanwhile.
    this->CallListeners([](IPropertyListener* l) { l->OnPropertyDeleted(); });
    this->RemoveAll();
  }

  static constexpr int Access() { return access; }
  T Get() const { return (m_cell && *m_cell && m_getter) ? m_getter(**m_cell) : T{}; }
  T Set(const T& value) {
    if (m_cell && *m_cell && m_setter) m_setter(**m_cell, value);
    return value;
  }

 private:
  Owner* const* m_cell;
  Setter m_setter;
  Getter m_getter;
};

}  // namespace conceptual

class COV_ControlBase : public COVPropertyChangedListenerAccu, public COVLegacyIniFileSupport {
 public:
  using PointI = COVPoint<int>;
  using SizeI = COVSize<int>;
  using RectI = COVRectInt;
  using ColorS = RGBAColor<short>;
  template <class T, int access>
  using Prop = conceptual::Property<COV_ControlBase, T, access>;

  COV_ControlBase();
  ~COV_ControlBase() override;
  COV_ControlBase(const COV_ControlBase&) = delete;
  COV_ControlBase& operator=(const COV_ControlBase&) = delete;

  // RedrawWindow(UPDATENOW | ERASE | INVALIDATE) when this object is a CWnd with a window.
  virtual void Redraw();
  virtual EVisibility GetVisibility() const;
  virtual void SetVisibility(EVisibility visibility);
  virtual int GetIntAttribute() const;
  virtual void SetIntAttribute(int value);
  virtual int GetDpiAdaptation() const;
  virtual void SetDpiAdaptation(int value);
  // created = 1; the aux value takes the id when it is still -1.
  virtual void MarkCreated();
  virtual int GetId() const;
  // Stores the id; the aux value takes it when still -1. No notification.
  virtual void SetId(int id);
  virtual int IsCreated() const;
  virtual CString GetText() const;
  virtual void SetText(const CString& text);
  virtual unsigned GetFlags() const;
  virtual void SetFlags(unsigned flags);
  virtual unsigned GetExtendedFlags() const;
  virtual void SetExtendedFlags(unsigned flags);
  virtual unsigned GetStyle() const;
  virtual void SetStyle(unsigned style);
  virtual unsigned GetState() const;
  // Stores and notifies only when the value changes.
  virtual void SetState(unsigned state);
  virtual PointI GetPosition() const;
  virtual void SetPosition(int x, int y);
  virtual SizeI GetSize() const;
  virtual void SetSize(int cx, int cy);
  virtual RectI GetRect() const;
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual bool GetLookFlag() const { return true; }
  virtual unsigned char GetLookAlpha() const { return 255; }
  virtual void SetLookAlpha(unsigned char) {}
  virtual ColorS GetLookColor() const { return ColorS(255, 0, 0, 255); }
  virtual void SetLookColor(const ColorS&) {}
  virtual CString GetLookText() const { return CString(); }
  virtual void SetLookText(const CString&) {}
  virtual ColorS GetLookColor2() const { return ColorS(0, 0, 0, 255); }
  virtual void SetLookColor2(const ColorS&) {}
  virtual RectI GetLookRect() const { return RectI(); }
  virtual void SetLookRect(const RectI&) {}
  virtual unsigned GetLookValue() const { return 0; }
  virtual void SetLookValue(unsigned) {}
  virtual int GetLookInt() const { return 0; }
  virtual void SetLookInt(int) {}

  int GetAuxValue() const;
  void SetAuxValue(int value);
  // Scales position and size from 96 dpi to the framework's DPI; flags bit
  // 0x1 keeps the height. Only with DPI adaptation on.
  void AdaptToDpi(unsigned flags);

 private:
  struct Attributes {
    int created = 0;
    int intAttribute = 1;
    int id = -1;
    int auxValue = -1;
    CString text;
    unsigned flags = 0;
    unsigned extendedFlags = 0;
    unsigned style = 0;
    unsigned state = 1;
    PointI position;
    SizeI size;
    RectI rect;
    EVisibility visibility = OV_VISIBLE;
    int dpiAdaptation = 0;
  };
  void Notify(int code);

  // The owner cell comes first so that the properties below can bind to it.
  COV_ControlBase* m_owner;

 public:
  Prop<unsigned, conceptual::PROPERTY_READWRITE> Id;
  Prop<int, conceptual::PROPERTY_READ> Created;
  Prop<int, conceptual::PROPERTY_READWRITE> IntAttribute;
  Prop<CString, conceptual::PROPERTY_READWRITE> Text;
  Prop<unsigned, conceptual::PROPERTY_READWRITE> ExtendedFlags;
  Prop<unsigned, conceptual::PROPERTY_READWRITE> Flags;
  Prop<unsigned, conceptual::PROPERTY_READWRITE> Style;
  Prop<unsigned, conceptual::PROPERTY_READWRITE> State;
  Prop<int, conceptual::PROPERTY_READWRITE> DpiAdaptation;
  Prop<PointI, conceptual::PROPERTY_READWRITE> Position;
  Prop<RectI, conceptual::PROPERTY_READWRITE> Rect;
  Prop<SizeI, conceptual::PROPERTY_READWRITE> Size;
  Prop<bool, conceptual::PROPERTY_READ> LookFlag;
  Prop<EVisibility, conceptual::PROPERTY_READWRITE> Visibility;
  Prop<unsigned char, conceptual::PROPERTY_READWRITE> LookAlpha;
  Prop<ColorS, conceptual::PROPERTY_READWRITE> LookColor;
  Prop<CString, conceptual::PROPERTY_READWRITE> LookText;
  Prop<ColorS, conceptual::PROPERTY_READWRITE> LookColor2;
  Prop<RectI, conceptual::PROPERTY_READWRITE> LookRect;
  Prop<unsigned, conceptual::PROPERTY_READWRITE> LookValue;
  Prop<int, conceptual::PROPERTY_READWRITE> LookInt;

 private:
  std::unique_ptr<Attributes> m_attr;
};

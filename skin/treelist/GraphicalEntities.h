#pragma once
// Graphical entities of marked-up text: containers, text runs, special
// characters and links. They measure, position, draw and hit-test themselves
// through a render target, and report hover and link clicks to action
// listeners; events bubble from an entity through its parents.
//
// Entities are held through std::shared_ptr; parent links are plain pointers
// that own nothing. A leaf may belong to two trees (the run built from the
// markup and the laid-out tree); the last tree that set its parent wins, and
// a container that goes away clears the parent link of the children that
// still point at it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"
#include "skin/treelist/EntityFormat.h"

namespace markup {

struct MouseEvent {
  int32_t x = 0;
  int32_t y = 0;
  int32_t mode = 0;  // 0 a button press, anything else a movement (hosts pass 2)
};

struct HoverEvent {
  int32_t x = 0;
  int32_t y = 0;
  int32_t mode = 0;
  int32_t over = 0;
};

enum : int32_t { kActionNavigate = 1 };

struct ActionEvent {
  int32_t kind = kActionNavigate;
  std::wstring url;
};

class IGraphicalEntityActionEventListener {
 public:
  virtual ~IGraphicalEntityActionEventListener() = default;
  virtual void OnHover(const HoverEvent& event) = 0;
  virtual void OnAction(const ActionEvent& event) = 0;
};

class IGraphicalEntity;
using GraphicalEntityPtr = std::shared_ptr<IGraphicalEntity>;

class IRenderTarget {
 public:
  virtual ~IRenderTarget() = default;
  virtual void FillRect(int left, int top, int right, int bottom, uint8_t red, uint8_t green, uint8_t blue) = 0;
  // Draws the text into rect or, with flags 0x400, only measures it (rect
  // then becomes the text's extent). size: rect's size afterwards; descent:
  // the font's descent.
  virtual void DrawText(SIZE* size, const std::wstring& text, const EntityFormat& format, RECT& rect, int* descent,
                        unsigned int flags) = 0;
  // A picture at a position; no target here draws pictures.
  virtual void DrawPicture(const std::shared_ptr<void>& picture, int x, int y) = 0;
};

class IFormatter {
 public:
  virtual ~IFormatter() = default;
  virtual void Format(IRenderTarget* target, const RECT& bounds, const GraphicalEntityPtr& source) = 0;
  virtual void SetTarget(IGraphicalEntity* target) = 0;
  virtual void SetHorizontalAlignment(int value) = 0;
  virtual void SetVerticalAlignment(int value) = 0;
  virtual int GetHorizontalAlignment() const = 0;
  virtual int GetVerticalAlignment() const = 0;
};
using FormatterPtr = std::shared_ptr<IFormatter>;

class IGraphicalEntity : public CListenerAccu<IGraphicalEntityActionEventListener> {
 public:
  virtual void Draw(IRenderTarget* target, POINT origin) = 0;
  virtual RECT Measure(RECT* out, IRenderTarget* target) = 0;
  virtual RECT GetBounds() const = 0;
  virtual bool HitTest(POINT point) const = 0;
  virtual bool OnMouse(const MouseEvent& event) = 0;
  virtual void SetPosition(POINT point) = 0;
  virtual void SetPosition(int x, int y) = 0;
  virtual POINT GetPosition() const = 0;
  virtual int GetDescent() const = 0;
  virtual bool IsContainer() const = 0;
  virtual bool IsLineBreak() const = 0;
  virtual void AddChild(const GraphicalEntityPtr& child) = 0;
  virtual bool ReplaceChild(const GraphicalEntityPtr& child, int index) = 0;
  virtual bool RemoveChild(const GraphicalEntityPtr& child) = 0;
  virtual void RemoveAllChildren() = 0;
  virtual GraphicalEntityPtr GetChild(int index) const = 0;
  virtual int GetChildCount() const = 0;
  virtual IGraphicalEntity* GetParent() const = 0;
  virtual void SetParent(IGraphicalEntity* parent) = 0;
  // Tells this entity's listeners, then the parent's FireAction / FireHover.
  virtual void FireAction(const ActionEvent& event);
  virtual void FireHover(const HoverEvent& event);
};

// A container: its children in order, positioned by its formatter.
class FormattingEntity : public IGraphicalEntity {
 public:
  FormattingEntity();  // with a default SimpleFormatter
  explicit FormattingEntity(FormatterPtr formatter);
  ~FormattingEntity() override;

  void Draw(IRenderTarget* target, POINT origin) override;
  RECT Measure(RECT* out, IRenderTarget* target) override;
  RECT GetBounds() const override { return RECT{0, 0, m_width, m_height}; }
  bool HitTest(POINT point) const override;
  bool OnMouse(const MouseEvent& event) override;
  void SetPosition(POINT point) override { m_position = point; }
  void SetPosition(int x, int y) override { m_position = POINT{x, y}; }
  POINT GetPosition() const override { return m_position; }
  int GetDescent() const override { return 0; }
  bool IsContainer() const override { return true; }
  bool IsLineBreak() const override { return false; }
  void AddChild(const GraphicalEntityPtr& child) override;
  bool ReplaceChild(const GraphicalEntityPtr& child, int index) override;
  bool RemoveChild(const GraphicalEntityPtr&) override { return false; }
  void RemoveAllChildren() override;
  GraphicalEntityPtr GetChild(int index) const override;
  int GetChildCount() const override { return static_cast<int>(m_children.size()); }
  IGraphicalEntity* GetParent() const override { return m_parent; }
  void SetParent(IGraphicalEntity* parent) override { m_parent = parent; }

  // Hands the three to the formatter, which rebuilds this entity's children.
  void Format(IRenderTarget* target, const RECT& bounds, const GraphicalEntityPtr& source);
  const FormatterPtr& GetFormatter() const { return m_formatter; }

 private:
  void Release(const GraphicalEntityPtr& child);

  IGraphicalEntity* m_parent = nullptr;
  FormatterPtr m_formatter;
  std::vector<GraphicalEntityPtr> m_children;
  POINT m_position{0, 0};
  int m_width = 0;
  int m_height = 0;
};

// A run of text in one format.
class SimpleString : public IGraphicalEntity {
 public:
  SimpleString() = default;
  // Stores the text without marking it for measuring.
  explicit SimpleString(std::wstring text) : m_text(std::move(text)) {}

  void Draw(IRenderTarget* target, POINT origin) override;
  RECT Measure(RECT* out, IRenderTarget* target) override;
  RECT GetBounds() const override { return RECT{0, 0, m_width, m_height}; }
  bool HitTest(POINT point) const override;
  bool OnMouse(const MouseEvent& event) override { return HitTest(POINT{event.x, event.y}); }
  void SetPosition(POINT point) override { m_position = point; }
  void SetPosition(int x, int y) override { m_position = POINT{x, y}; }
  POINT GetPosition() const override { return m_position; }
  int GetDescent() const override { return m_descent; }
  bool IsContainer() const override { return false; }
  bool IsLineBreak() const override { return false; }
  void AddChild(const GraphicalEntityPtr&) override {}
  bool ReplaceChild(const GraphicalEntityPtr&, int) override { return false; }
  bool RemoveChild(const GraphicalEntityPtr&) override { return false; }
  void RemoveAllChildren() override {}
  GraphicalEntityPtr GetChild(int) const override { return nullptr; }
  int GetChildCount() const override { return 0; }
  IGraphicalEntity* GetParent() const override { return m_parent; }
  void SetParent(IGraphicalEntity* parent) override { m_parent = parent; }

  virtual void SetFormat(const EntityFormat& format);
  virtual const EntityFormat& GetFormat() const { return m_format; }
  virtual void SetText(const std::wstring& text);
  const std::wstring& GetText() const { return m_text; }

 protected:
  enum : unsigned { kFlagInitial = 0x1, kFlagMeasure = 0x2 };
  IGraphicalEntity* m_parent = nullptr;
  POINT m_position{0, 0};
  int m_width = 0;
  int m_height = 0;
  int m_descent = 0;
  EntityFormat m_format;
  std::wstring m_text;
  unsigned m_flags = kFlagInitial;
};

// A space, a tab or a line break.
class SpecialCharacter : public SimpleString {
 public:
  enum Kind { kSpace = 0, kTab = 1, kLineBreak = 2 };
  explicit SpecialCharacter(int kind = kSpace);
  bool IsLineBreak() const override { return m_kind == kLineBreak; }
  int GetKind() const { return m_kind; }

 private:
  int m_kind;
};

struct EntityColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const EntityColor&) const = default;
};

// Only http and https targets navigate; any other target stays the link's
// text but a press sends no action.
bool IsNavigableURL(const std::wstring& url);

class HyperLink : public SimpleString {
 public:
  static constexpr EntityColor kNormalColor{0, 0, 255};
  static constexpr EntityColor kMouseOverColor{80, 120, 255};
  static constexpr EntityColor kMouseDownColor{10, 0, 130};

  HyperLink() = default;
  // Movement over the link: mouse-over colour and a hover event; a press on
  // it: mouse-down colour and, for a navigable target, an action event; off
  // the link: the normal colour. Always true.
  bool OnMouse(const MouseEvent& event) override;
  // The format's colour also becomes the normal colour.
  void SetFormat(const EntityFormat& format) override;
  void SetNavigateURL(const std::wstring& url) { m_url = url; }
  const std::wstring& GetNavigateURL() const { return m_url; }
  void SetStateColors(const EntityColor& mouseOver, const EntityColor& mouseDown) {
    m_mouseOver = mouseOver;
    m_mouseDown = mouseDown;
  }
  EntityColor GetNormalColor() const { return m_normal; }
  EntityColor GetMouseOverColor() const { return m_mouseOver; }
  EntityColor GetMouseDownColor() const { return m_mouseDown; }

 private:
  std::wstring m_url;
  EntityColor m_normal = kNormalColor;
  EntityColor m_mouseOver = kMouseOverColor;
  EntityColor m_mouseDown = kMouseDownColor;
};

}  // namespace markup

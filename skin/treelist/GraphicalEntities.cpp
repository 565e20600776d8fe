/*
 * Lays out nothing itself: containers pass drawing, measuring, hit tests and mouse events on to
 * their children, while text runs do the work through the render target. A text or format change
 * sets a measure flag, and the next Measure with a target refreshes the stored size that Draw and
 * HitTest use. Mouse events travel down the tree to the links, and the resulting hover and action
 * events climb back up through the parent pointers.
 */
#include "skin/treelist/GraphicalEntities.h"

#include <algorithm>
#include <cwctype>

#include "foundation/TextCase.h"
#include "skin/treelist/TextLayout.h"

namespace markup {

void IGraphicalEntity::FireAction(const ActionEvent& event) {
  ForEachListener([&](IGraphicalEntityActionEventListener* l) { l->OnAction(event); });
  if (IGraphicalEntity* parent = GetParent()) parent->FireAction(event);
}

void IGraphicalEntity::FireHover(const HoverEvent& event) {
  ForEachListener([&](IGraphicalEntityActionEventListener* l) { l->OnHover(event); });
  if (IGraphicalEntity* parent = GetParent()) parent->FireHover(event);
}

// ---- FormattingEntity --------------------------------------------------------

FormattingEntity::FormattingEntity() : FormattingEntity(std::make_shared<SimpleFormatter>()) {}

// The formatter keeps a plain pointer to this container; the destructor takes it back because the
// formatter is shared and may outlive it.
FormattingEntity::FormattingEntity(FormatterPtr formatter) : m_formatter(std::move(formatter)) {
  if (m_formatter) m_formatter->SetTarget(this);
}

FormattingEntity::~FormattingEntity() {
  if (m_formatter) m_formatter->SetTarget(nullptr);
  for (const GraphicalEntityPtr& child : m_children) Release(child);
}

void FormattingEntity::Release(const GraphicalEntityPtr& child) {
  if (child && child->GetParent() == this) child->SetParent(nullptr);
}

// The children get the origin unchanged; this container's own m_position is not added.
void FormattingEntity::Draw(IRenderTarget* target, POINT origin) {
  for (const GraphicalEntityPtr& child : m_children)
    if (child) child->Draw(target, origin);
}

// Adds the widths and takes the greatest height, whatever the children's positions: 30 by 12 and
// 20 by 16 give 50 by 16. GetBounds reports this size until the next call.
RECT FormattingEntity::Measure(RECT* out, IRenderTarget* target) {
  int width = 0, height = 0;
  for (const GraphicalEntityPtr& child : m_children) {
    if (!child) continue;
    RECT r{0, 0, 0, 0};
    child->Measure(&r, target);
    width += r.right - r.left;
    height = std::max<int>(height, r.bottom - r.top);
  }
  m_width = width;
  m_height = height;
  const RECT result{0, 0, width, height};
  if (out) *out = result;
  return result;
}

bool FormattingEntity::HitTest(POINT point) const {
  bool hit = false;
  for (const GraphicalEntityPtr& child : m_children)
    if (child && child->HitTest(point)) hit = true;
  return hit;
}

// The event goes to each child even after a hit, because a link must also see movement outside
// itself to regain its normal colour. A link answers true in any case, so the result does not
// prove a hit.
bool FormattingEntity::OnMouse(const MouseEvent& event) {
  bool any = false;
  // A child's listener may change this container; walk a copy.
  const std::vector<GraphicalEntityPtr> children = m_children;
  for (const GraphicalEntityPtr& child : children)
    if (child && child->OnMouse(event)) any = true;
  return any;
}

void FormattingEntity::AddChild(const GraphicalEntityPtr& child) {
  if (!child) return;
  m_children.push_back(child);
  child->SetParent(this);
}

// A null child is accepted and leaves an empty slot, which the loops skip. Releasing comes before
// linking, so putting the same child back in its slot leaves its parent set.
bool FormattingEntity::ReplaceChild(const GraphicalEntityPtr& child, int index) {
  if (index < 0 || index >= GetChildCount()) return false;
  Release(m_children[index]);
  m_children[index] = child;
  if (child) child->SetParent(this);
  return true;
}

void FormattingEntity::RemoveAllChildren() {
  std::vector<GraphicalEntityPtr> old;
  old.swap(m_children);
  for (const GraphicalEntityPtr& child : old) Release(child);
}

GraphicalEntityPtr FormattingEntity::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[index];
}

void FormattingEntity::Format(IRenderTarget* target, const RECT& bounds, const GraphicalEntityPtr& source) {
  if (m_formatter) m_formatter->Format(target, bounds, source);
}

// ---- SimpleString ------------------------------------------------------------

void SimpleString::Draw(IRenderTarget* target, POINT origin) {
  if (target == nullptr) return;
  RECT r{m_position.x + origin.x, m_position.y + origin.y, m_position.x + m_width + origin.x,
         m_position.y + m_height + origin.y};
  SIZE size{0, 0};
  target->DrawText(&size, m_text, m_format, r, &m_descent, 0);
}

RECT SimpleString::Measure(RECT* out, IRenderTarget* target) {
  // Without a target the flag stays set, so a later call with one still measures.
  if ((m_flags & kFlagMeasure) && target != nullptr) {
    RECT r{0, 0, 0, 0};
    SIZE size{0, 0};
    target->DrawText(&size, m_text, m_format, r, &m_descent, 0x400);
    m_width = size.cx;
    m_height = size.cy;
    m_flags &= ~kFlagMeasure;
  }
  const RECT result{0, 0, m_width, m_height};
  if (out) *out = result;
  return result;
}

// Right and bottom edges are outside: at x 10 with width 5, the columns 10 to 14 hit.
bool SimpleString::HitTest(POINT p) const {
  return p.x >= m_position.x && p.x < m_position.x + m_width && p.y >= m_position.y && p.y < m_position.y + m_height;
}

void SimpleString::SetFormat(const EntityFormat& format) {
  m_format = format;
  m_flags |= kFlagMeasure;
}

void SimpleString::SetText(const std::wstring& text) {
  m_text = text;
  m_flags |= kFlagMeasure;
}

// ---- SpecialCharacter ----------------------------------------------------------

SpecialCharacter::SpecialCharacter(int kind)
    : SimpleString(kind == kTab ? L"\t" : kind == kLineBreak ? L"\n" : L" "), m_kind(kind) {}

// ---- HyperLink -------------------------------------------------------------------

bool IsNavigableURL(const std::wstring& url) {
  size_t start = 0;
  while (start < url.size() && std::iswspace(url[start])) ++start;
  std::wstring scheme;
  // The limit of 8 characters ends the scan early for long schemes: "javascript:" yields
  // "javascri", no colon follows, and the test below fails.
  for (size_t i = start; i < url.size() && url[i] != L':' && scheme.size() < 8; ++i)
    scheme += url[i];
  scheme = sonvera::text::Lower(scheme);
  const size_t colon = start + scheme.size();
  if (colon >= url.size() || url[colon] != L':') return false;
  if (scheme != L"http" && scheme != L"https") return false;
  return url.compare(colon, 3, L"://") == 0 && url.size() > colon + 3;
}

void HyperLink::SetFormat(const EntityFormat& format) {
  SimpleString::SetFormat(format);
  m_normal = EntityColor{format.red, format.green, format.blue};
}

bool HyperLink::OnMouse(const MouseEvent& e) {
  EntityFormat format = m_format;
  EntityColor color = m_normal;
  const bool hit = HitTest(POINT{e.x, e.y});
  if (hit && e.mode != 0) {
    color = m_mouseOver;
  } else if (hit) {
    color = m_mouseDown;
  }
  format.red = color.red;
  format.green = color.green;
  format.blue = color.blue;
  // Going through the base setter also sets the measure flag, so the next Measure asks the target
  // again.
  SimpleString::SetFormat(format);  // the normal colour stays
  if (hit && e.mode != 0) {
    FireHover(HoverEvent{e.x, e.y, e.mode, 1});
  } else if (hit && IsNavigableURL(m_url)) {
    FireAction(ActionEvent{kActionNavigate, m_url});
  }
  return true;
}

}  // namespace markup

#include "online/news/NewsRowView.h"

#include "skin/treelist/EntityBuilder.h"
#include "skin/treelist/MarkupText.h"
#include "skin/treelist/TextLayout.h"

CNewsRowView::CNewsRowView() = default;
CNewsRowView::~CNewsRowView() = default;

int CNewsRowView::SetMarkup(const std::wstring& xml) {
  try {
    markup::EntityBuilder builder(std::make_shared<markup::XAMLLanguageMapper>(), 1);
    std::shared_ptr<markup::FormattingEntity> run = builder.GenerateEntitiesFromXML(xml);
    if (!run) return 1;
    m_run = std::move(run);
    m_laid.reset();
    m_markup = xml;
    return 0;
  } catch (...) {
    return 1;
  }
}

std::wstring CNewsRowView::GetShownText() const {
  std::wstring text;
  if (!m_run) return text;
  for (int i = 0; i < m_run->GetChildCount(); ++i) {
    const markup::GraphicalEntityPtr child = m_run->GetChild(i);
    if (auto special = std::dynamic_pointer_cast<markup::SpecialCharacter>(child))
      text += special->IsLineBreak() ? L"\n" : L" ";
    else if (auto word = std::dynamic_pointer_cast<markup::SimpleString>(child))
      text += word->GetText();
  }
  return text;
}

std::vector<std::wstring> CNewsRowView::GetLinkTargets() const {
  std::vector<std::wstring> links;
  if (!m_run) return links;
  for (int i = 0; i < m_run->GetChildCount(); ++i)
    if (auto link = std::dynamic_pointer_cast<markup::HyperLink>(m_run->GetChild(i)))
      links.push_back(link->GetNavigateURL());
  return links;
}

void CNewsRowView::Draw(HDC dc, const RECT& bounds) {
  if (!m_run || dc == nullptr) return;
  markup::GDIRenderTarget target(dc, false);
  // Laid out from the origin: the link's places are relative to the bounds.
  const RECT area{0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top};
  m_laid = COVMarkupTextDocument::LayoutEntity(&target, m_run, area);
  if (m_laid) m_laid->Draw(&target, POINT{bounds.left, bounds.top});
}

namespace {

const markup::HyperLink* FindLink(const markup::IGraphicalEntity* entity, const POINT* at) {
  if (entity == nullptr) return nullptr;
  if (const auto* link = dynamic_cast<const markup::HyperLink*>(entity))
    return at == nullptr || link->HitTest(*at) ? link : nullptr;
  for (int i = 0; i < entity->GetChildCount(); ++i)
    if (const markup::HyperLink* found = FindLink(entity->GetChild(i).get(), at)) return found;
  return nullptr;
}

}  // namespace

std::wstring CNewsRowView::LinkAt(POINT point) const {
  const markup::HyperLink* link = FindLink(m_laid.get(), &point);
  return link != nullptr ? link->GetNavigateURL() : std::wstring();
}

bool CNewsRowView::GetLinkRect(RECT* rect) const {
  const markup::HyperLink* link = FindLink(m_laid.get(), nullptr);
  if (link == nullptr || rect == nullptr) return false;
  const POINT at = link->GetPosition();
  const RECT size = link->GetBounds();
  *rect = RECT{at.x, at.y, at.x + (size.right - size.left), at.y + (size.bottom - size.top)};
  return true;
}

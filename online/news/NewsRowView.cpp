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
  COVMarkupTextDocument::EntityPtr laid = COVMarkupTextDocument::LayoutEntity(&target, m_run, bounds);
  if (laid) laid->Draw(&target, POINT{bounds.left, bounds.top});
}

#include "skin/treelist/MarkupText.h"

#include "skin/controls/ControlRC.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/DefaultException.h"
#include "skin/treelist/EntityBuilder.h"
#include "skin/treelist/TextLayout.h"
#include "skin/treelist/TextblockMarkup.h"

namespace {
constexpr unsigned kLayoutValid = 0x2;
}

struct COVMarkupTextDocument::Data {
  int context = 0;
  EntityPtr laidOut;
  EntityPtr run;
  unsigned flags = 0;
};

COVMarkupTextDocument::COVMarkupTextDocument(int context) : m_data(std::make_shared<Data>()) {
  m_data->context = context;
}

COVMarkupTextDocument::~COVMarkupTextDocument() = default;

int COVMarkupTextDocument::SetText(const CString& text, unsigned int flags, const std::shared_ptr<LOGFONTW>& font) {
  m_data->flags &= ~kLayoutValid;
  const std::wstring plain = static_cast<const wchar_t*>(text);
  // The wrapper escapes the text, so its references must be read: no
  // ampersand pass here.
  return ParseDocument(markup::WrapInTextblock(plain, flags, font.get()), true);
}

int COVMarkupTextDocument::Parse(const std::wstring& text) { return ParseDocument(text, false); }

int COVMarkupTextDocument::ParseDocument(const std::wstring& text, bool wellFormedXml) {
  try {
    markup::EntityBuilder builder(std::make_shared<markup::XAMLLanguageMapper>(), GetUICharSet());
    m_data->run = wellFormedXml ? builder.GenerateEntitiesFromXML(text) : builder.GenerateEntities(text);
    // A new run needs its own layout, whoever asked for the parse.
    m_data->flags &= ~kLayoutValid;
    return 0;
  } catch (const common::general::DefaultException&) {
    return 1;
  }
}

void COVMarkupTextDocument::Draw(IOVMemoryRC* surface, const RECT& bounds) {
  if (surface == nullptr) return;
  CDC* dc = surface->GetDC();
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  markup::GDIRenderTarget target(dc->GetSafeHdc(), surface->IsAlphaMode());
  if (!(m_data->flags & kLayoutValid)) {
    m_data->laidOut = LayoutEntity(&target, m_data->run, bounds);
    m_data->flags |= kLayoutValid;
  }
  if (m_data->laidOut) m_data->laidOut->Draw(&target, POINT{bounds.left, bounds.top});
}

COVMarkupTextDocument::EntityPtr COVMarkupTextDocument::LayoutEntity(markup::IRenderTarget* target,
                                                                     const EntityPtr& source, const RECT& bounds) {
  if (!source) return nullptr;
  std::shared_ptr<markup::FormattingEntity> laid;
  if (auto container = std::dynamic_pointer_cast<markup::FormattingEntity>(source)) {
    const markup::FormatterPtr& f = container->GetFormatter();
    if (!f) return nullptr;
    laid = std::make_shared<markup::FormattingEntity>(
        std::make_shared<markup::SimpleFormatter>(f->GetHorizontalAlignment(), f->GetVerticalAlignment()));
  } else {
    laid = std::make_shared<markup::FormattingEntity>();
  }
  try {
    laid->Format(target, bounds, source);
  } catch (const common::general::DefaultException&) {
    // A layout that failed part-way shows what it placed.
  }
  return laid;
}

int COVMarkupTextDocument::GetContext() const { return m_data->context; }
COVMarkupTextDocument::EntityPtr COVMarkupTextDocument::GetRun() const { return m_data->run; }
COVMarkupTextDocument::EntityPtr COVMarkupTextDocument::GetLaidOutEntity() const { return m_data->laidOut; }
bool COVMarkupTextDocument::IsLayoutValid() const { return (m_data->flags & kLayoutValid) != 0; }

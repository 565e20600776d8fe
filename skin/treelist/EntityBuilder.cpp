#include "skin/treelist/EntityBuilder.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "config/SharedConstants.h"
#include "foundation/TextCase.h"
#include "skin/treelist/TextLayout.h"
#include "skin/treelist/TextblockMarkup.h"
#include "skin/treelist/XMLReader.h"

namespace markup {

using common::general::DefaultException;

namespace {

// Positions in the configuration's table of markup keywords.
enum Keyword {
  kTextblock = 0,
  kHyperlink = 1,
  kLinebreak = 2,
  kContent = 3,
  kNavigateURL = 4,
  kMouseover = 5,
  kMousedown = 6,
  kForeground = 7,
  kFontfamily = 9,
  kFontsize = 10,
  kFontweight = 11,
  kBold = 12,
  kItalic = 13,
  kTextalignment = 14,
  kLeft = 17,
  kCenter = 18,
  kRight = 19,
  kRed = 23,
  kGreen = 24,
  kBlue = 25,
};

const wchar_t* Word(Keyword k) { return OvConstants::kMarkupKeywords[k].name; }
bool Is(const std::wstring& s, Keyword k) { return s == Word(k); }

using sonvera::text::Lower;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

uint8_t HexPair(const std::wstring& s, size_t at) {
  int value = 0;
  for (size_t i = at; i < at + 2; ++i) {
    const int d = HexValue(s[i]);
    if (d < 0) break;
    value = value * 16 + d;
  }
  return static_cast<uint8_t>(value);
}

void SetColor(EntityFormat& f, const EntityColor& c) {
  f.red = c.red;
  f.green = c.green;
  f.blue = c.blue;
}

}  // namespace

// ---- XAMLLanguageMapper ------------------------------------------------------

EntityColor XAMLLanguageMapper::ParseColor(const std::wstring& value) {
  if (value.find(L'#') != std::wstring::npos && value.size() == 7)
    return EntityColor{HexPair(value, 1), HexPair(value, 3), HexPair(value, 5)};
  const std::wstring lower = Lower(value);
  if (Is(lower, kBlue)) return EntityColor{0, 0, 255};
  if (Is(lower, kRed)) return EntityColor{255, 0, 0};
  if (Is(lower, kGreen)) return EntityColor{0, 255, 0};
  return EntityColor{0, 0, 0};
}

int32_t XAMLLanguageMapper::ParseNumber(const std::wstring& value, int base) {
  const long long n = std::wcstoll(value.c_str(), nullptr, base);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

GraphicalEntityPtr XAMLLanguageMapper::CreateEntityForName(const std::wstring& name) {
  const std::wstring lower = Lower(name);
  if (Is(lower, kTextblock)) return std::make_shared<SimpleString>();
  if (Is(lower, kLinebreak)) return std::make_shared<SpecialCharacter>(SpecialCharacter::kLineBreak);
  if (Is(lower, kHyperlink)) return std::make_shared<HyperLink>();
  return nullptr;
}

GraphicalEntityPtr XAMLLanguageMapper::CreateEntity(const XMLNode& node) {
  return CreateEntityForName(node.GetNodeName());
}

void XAMLLanguageMapper::ApplyFormat(const XMLNode& node, EntityFormat& format) {
  const std::wstring name = node.GetNodeName();
  const bool link = Is(name, kHyperlink);
  if (Is(name, kTextblock) || link) {
    if (Is(node.GetAttribute(Word(kFontweight)), kBold)) format.weight = 700;
    const std::wstring face = node.GetAttribute(Word(kFontfamily));
    if (!face.empty()) format.face = face;
    const std::wstring size = node.GetAttribute(Word(kFontsize));
    if (!size.empty()) format.height = ParseNumber(size, 10);
    if (link) {
      SetColor(format, HyperLink::kNormalColor);
      format.underline = 1;
    }
    const std::wstring color = node.GetAttribute(Word(kForeground));
    if (!color.empty()) SetColor(format, ParseColor(color));
  } else if (Is(name, kBold)) {
    format.weight = 700;
  } else if (Is(name, kItalic)) {
    format.italic = 1;
  }
}

void XAMLLanguageMapper::ApplyEntityAttributes(const GraphicalEntityPtr& entity, const XMLNode& node,
                                               EntityFormat& format) {
  ApplyFormat(node, format);
  if (!Is(node.GetNodeName(), kHyperlink)) return;
  auto link = std::dynamic_pointer_cast<HyperLink>(entity);
  if (!link) return;
  link->SetNavigateURL(node.GetAttribute(Word(kNavigateURL)));
  link->SetText(node.GetAttribute(Word(kContent)));
  link->SetFormat(format);
  const std::wstring over = node.GetAttribute(Word(kMouseover));
  const std::wstring down = node.GetAttribute(Word(kMousedown));
  link->SetStateColors(over.empty() ? HyperLink::kMouseOverColor : ParseColor(over),
                       down.empty() ? HyperLink::kMouseDownColor : ParseColor(down));
}

void XAMLLanguageMapper::GetAlignment(const XMLNode& node, int& horizontal, int&) {
  if (!Is(node.GetNodeName(), kTextblock)) return;
  const std::wstring value = node.GetAttribute(Word(kTextalignment));
  if (Is(value, kCenter))
    horizontal = kAlignCenter;
  else if (Is(value, kRight))
    horizontal = kAlignRight;
  else if (Is(value, kLeft))
    horizontal = kAlignLeft;
}

// ---- EntityBuilder ---------------------------------------------------------------

EntityBuilder::EntityBuilder(LanguageMapperPtr mapper, BYTE charSet) : m_mapper(std::move(mapper)) {
  if (!m_mapper) {
    DefaultException e;
    e.SetMessage("EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    throw e;
  }
  m_base.charSet = charSet;
}

EntityBuilder::~EntityBuilder() = default;

std::shared_ptr<FormattingEntity> EntityBuilder::GenerateEntities(const std::wstring& text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'&')
      escaped += L"&amp;";
    else
      escaped += c;
  }
  return GenerateEntitiesFromXML(escaped);
}

std::shared_ptr<FormattingEntity> EntityBuilder::GenerateEntitiesFromXML(const std::wstring& xml) {
  if (!m_reader) m_reader = std::make_unique<common::general::io::XMLReader>();
  try {
    m_reader->LoadXML(xml);
  } catch (const DefaultException& caught) {
    DefaultException e;
    e.SetMessage("EntityBuilder::generateEntities()\n");
    e.Append(caught.GetMessage());
    throw e;
  }
  auto formatter = std::make_shared<SimpleFormatter>(0, 0);
  auto root = std::make_shared<FormattingEntity>(formatter);
  XMLNode first;
  if (m_reader->GetFirstChild(nullptr, first)) {
    // The root's attributes apply to this text only, not to later texts of
    // the same builder.
    EntityFormat base = m_base;
    m_mapper->ApplyFormat(first, base);
    int horizontal = 0, vertical = 0;
    m_mapper->GetAlignment(first, horizontal, vertical);
    formatter->SetHorizontalAlignment(horizontal);
    formatter->SetVerticalAlignment(vertical);
    WalkChildren(root.get(), first, base);
  }
  return root;
}

void EntityBuilder::WalkChildren(IGraphicalEntity* parent, const XMLNode& node, const EntityFormat& inherited) {
  if (parent == nullptr || !m_reader->HasChildNodes(node)) return;
  XMLNode child;
  for (bool more = m_reader->GetFirstChild(&node, child); more; more = m_reader->GetNextSibling(child, child)) {
    EntityFormat format = inherited;
    const std::wstring name = child.GetNodeName();
    if (name == L"#text") {
      for (const TextPiece& piece : SplitTextNode(child.GetText())) {
        std::shared_ptr<SimpleString> entity;
        if (piece.space) {
          entity = std::make_shared<SpecialCharacter>(SpecialCharacter::kSpace);
        } else {
          entity = std::make_shared<SimpleString>();
          entity->SetText(piece.text);
        }
        entity->SetFormat(format);
        parent->AddChild(entity);
      }
    } else if (GraphicalEntityPtr entity = m_mapper->CreateEntity(child)) {
      m_mapper->ApplyEntityAttributes(entity, child, format);
      parent->AddChild(entity);
    } else {
      m_mapper->ApplyFormat(child, format);
    }
    WalkChildren(parent, child, format);
  }
}

}  // namespace markup

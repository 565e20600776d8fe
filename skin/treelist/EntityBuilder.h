#pragma once
// Turns textblock markup into a flat run of graphical entities: the
// language mapper says what each element means, the builder walks the
// document and cuts its texts into words and spaces.

#include <memory>
#include <string>

#include "platform/win32/base/Types.h"
#include "skin/treelist/GraphicalEntities.h"

namespace common::general::io {
class XMLNode;
class XMLReader;
}  // namespace common::general::io

namespace markup {

using common::general::io::XMLNode;

class ILanguageMapper {
 public:
  virtual ~ILanguageMapper() = default;
  virtual GraphicalEntityPtr CreateEntityForName(const std::wstring& name) = 0;
  virtual GraphicalEntityPtr CreateEntity(const XMLNode& node) = 0;
  virtual void ApplyEntityAttributes(const GraphicalEntityPtr& entity, const XMLNode& node, EntityFormat& format) = 0;
  virtual void ApplyFormat(const XMLNode& node, EntityFormat& format) = 0;
  virtual void GetAlignment(const XMLNode& node, int& horizontal, int& vertical) = 0;
};
using LanguageMapperPtr = std::shared_ptr<ILanguageMapper>;

// The textblock vocabulary: "textblock", "hyperlink", "linebreak", "bold",
// "italic" and their attributes.
class XAMLLanguageMapper : public ILanguageMapper {
 public:
  // Lower-cased: "textblock" an empty text, "linebreak" a line break,
  // "hyperlink" a link; anything else none.
  GraphicalEntityPtr CreateEntityForName(const std::wstring& name) override;
  GraphicalEntityPtr CreateEntity(const XMLNode& node) override;
  void ApplyEntityAttributes(const GraphicalEntityPtr& entity, const XMLNode& node, EntityFormat& format) override;
  void ApplyFormat(const XMLNode& node, EntityFormat& format) override;
  // Only "textblock" with "textalignment" "center" (1), "right" (2) or
  // "left" (0) sets the horizontal value; the vertical one is never written.
  void GetAlignment(const XMLNode& node, int& horizontal, int& vertical) override;

  // "#rrggbb" (a pair that is not hexadecimal reads as far as it is), else
  // "blue", "red", "green" in any case; everything else black.
  static EntityColor ParseColor(const std::wstring& value);
  // The number at the start of the value (blanks and a sign allowed); 0
  // without digits; clamped to 32 bits.
  static int32_t ParseNumber(const std::wstring& value, int base);
};

class EntityBuilder {
 public:
  // Throws DefaultException without a mapper.
  EntityBuilder(LanguageMapperPtr mapper, BYTE charSet);
  ~EntityBuilder();
  EntityBuilder(const EntityBuilder&) = delete;
  EntityBuilder& operator=(const EntityBuilder&) = delete;

  // Every "&" of the text is taken literally (replaced by "&amp;" before
  // parsing), so references are shown as written. Throws DefaultException
  // when the text is not well-formed.
  std::shared_ptr<FormattingEntity> GenerateEntities(const std::wstring& text);
  // The same for a text that is well-formed XML as it stands, whose
  // references are to be read (the wrapper's documents).
  std::shared_ptr<FormattingEntity> GenerateEntitiesFromXML(const std::wstring& xml);

  const EntityFormat& GetBaseFormat() const { return m_base; }

 private:
  void WalkChildren(IGraphicalEntity* parent, const XMLNode& node, const EntityFormat& inherited);

  EntityFormat m_base;
  std::unique_ptr<common::general::io::XMLReader> m_reader;
  LanguageMapperPtr m_mapper;
};

}  // namespace markup

#pragma once
// A parsed page: libxml2's HTML tree (no network, no external entities)
// and the runs of text the browser window draws.

#include <libxml/HTMLparser.h>

#include <memory>
#include <string>
#include <vector>

namespace sonvera::shdocvw {

struct TextRun {
  std::wstring text;
  bool bold = false;
  std::wstring href;  // non-empty for a followable link
};
using Paragraph = std::vector<TextRun>;

struct HtmlPage {
  HtmlPage() = default;
  HtmlPage(const HtmlPage&) = delete;
  HtmlPage& operator=(const HtmlPage&) = delete;
  ~HtmlPage();

  htmlDocPtr doc = nullptr;
  std::wstring url;
  std::wstring title;
  std::vector<Paragraph> paragraphs;
};

// Never null: an unparsable page gives an empty document.
std::shared_ptr<HtmlPage> ParsePage(const std::string& bytes, const std::wstring& url);

std::wstring FromUtf8(const std::string& s);
std::string ToUtf8(const std::wstring& s);
// Text of a node and its descendants, whitespace collapsed and trimmed.
std::wstring NodeText(xmlNodePtr node);
// href resolved against the page address.
std::wstring ResolveAddress(const std::wstring& href, const std::wstring& base);
// Addresses a link in a page may lead to: http, https, file and relative
// ones; never javascript:, vbscript:, data: and the like.
bool IsFollowableHref(const std::wstring& href);

}  // namespace sonvera::shdocvw

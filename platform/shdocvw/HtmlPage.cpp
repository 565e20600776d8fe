/*
 * Turns fetched bytes into a libxml2 tree plus the flat list of paragraphs that the layout code
 * draws. ParsePage drives it: it parses, looks up the title, then lets a Builder walk the tree
 * depth first, gathering styled runs in `current` and moving them to page.paragraphs at each block
 * boundary. Link targets are filtered and resolved during that walk, so a run's href is ready for
 * navigation. The text helpers convert between libxml2's UTF-8 and the wide strings used
 * elsewhere.
 */
#include "platform/shdocvw/HtmlPage.h"

#include <libxml/uri.h>

#include <cwctype>

#include "platform/msxml/LibxmlFree.h"

namespace sonvera::shdocvw {

// The tree's nodes die with the page, so anyone keeping an xmlNodePtr has to keep the shared_ptr
// to its page as well.
HtmlPage::~HtmlPage() {
  if (doc) xmlFreeDoc(doc);
}

// Malformed input never fails: a byte that starts no complete sequence gives U+FFFD and decoding
// resumes at the very next byte, so a broken sequence costs one byte at a time.
std::wstring FromUtf8(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: the masks are 0x1F, 0x0F and 0x07 for one, two and three
    // continuation bytes. E2 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  return out;
}

std::string ToUtf8(const std::wstring& s) {
  std::string out;
  for (wchar_t w : s) {
    char32_t c = static_cast<char32_t>(w);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

bool IsTag(xmlNodePtr n, const char* name) {
  return n && n->type == XML_ELEMENT_NODE && n->name && xmlStrcasecmp(n->name, BAD_CAST name) == 0;
}

bool Hidden(xmlNodePtr n) {
  return IsTag(n, "script") || IsTag(n, "style") || IsTag(n, "head") || IsTag(n, "noscript") ||
         IsTag(n, "template");
}

bool IsBlock(xmlNodePtr n) {
  static const char* const kBlocks[] = {"p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul",
                                        "ol", "tr", "table", "blockquote", "pre", "hr", "dt", "dd", "body",
                                        "section", "article", "header", "footer", "form", "center"};
  for (const char* b : kBlocks)
    if (IsTag(n, b)) return true;
  return false;
}

bool IsBoldTag(xmlNodePtr n) {
  return IsTag(n, "b") || IsTag(n, "strong") || IsTag(n, "th") || IsTag(n, "h1") || IsTag(n, "h2") ||
         IsTag(n, "h3") || IsTag(n, "h4") || IsTag(n, "h5") || IsTag(n, "h6");
}

// Looks at the end of `out`, so whitespace also collapses across successive calls. A space is not
// written to an empty string, hence leading whitespace disappears and a caller that cares has to
// test for it first, as Builder::Text does. No-break space (0xA0) counts as whitespace.
void AppendCollapsed(std::wstring& out, const std::wstring& text) {
  for (wchar_t c : text) {
    if (std::iswspace(c) || c == 0xA0) {
      if (!out.empty() && out.back() != L' ') out.push_back(L' ');
    } else if (c >= 32 && c != 0x7F) {
      out.push_back(c);
    }
  }
}

std::wstring Attr(xmlNodePtr n, const char* name) {
  xmlChar* v = xmlGetProp(n, BAD_CAST name);
  if (!v) return {};
  std::wstring out = FromUtf8(reinterpret_cast<const char*>(v));
  sonvera::xml::LibxmlFree(v);
  return out;
}

struct Builder {
  HtmlPage& page;
  Paragraph current;

  // May be called twice in a row: with nothing gathered it adds no paragraph, so nested blocks
  // leave no blank entries.
  void Break() {
    // Trim trailing space of the paragraph's last run and drop empty ones.
    while (!current.empty()) {
      std::wstring& t = current.back().text;
      while (!t.empty() && t.back() == L' ') t.pop_back();
      if (!t.empty()) break;
      current.pop_back();
    }
    if (!current.empty()) page.paragraphs.push_back(std::move(current));
    current.clear();
  }
  // Keeps at most one space between neighbouring runs. After a run "a", the raw text " b" is
  // stored as " b"; after a run "a " it is stored as "b".
  void Text(const std::wstring& raw, bool bold, const std::wstring& href) {
    std::wstring t;
    bool leadingSpace = !raw.empty() && (std::iswspace(raw.front()) || raw.front() == 0xA0);
    AppendCollapsed(t, raw);
    if (t.empty() && !leadingSpace) return;
    bool atStart = current.empty() || (current.back().text.empty() || current.back().text.back() == L' ');
    if (leadingSpace && t.empty()) {
      if (!atStart) current.back().text.push_back(L' ');
      return;
    }
    if (leadingSpace && !atStart) t.insert(t.begin(), L' ');
    if (atStart && !t.empty() && t.front() == L' ') t.erase(t.begin());
    if (t.empty()) return;
    if (!current.empty() && current.back().bold == bold && current.back().href == href)
      current.back().text += t;
    else
      current.push_back(TextRun{t, bold, href});
  }
  // Siblings are handled by the loop and children by recursion, so `depth` counts nesting only.
  // Bold adds up on the way down, while an anchor replaces the inherited link, with none if its
  // own href is missing or not followable.
  void Walk(xmlNodePtr n, bool bold, const std::wstring& href, int depth) {
    for (; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) Text(FromUtf8(reinterpret_cast<const char*>(n->content)), bold, href);
        continue;
      }
      if (n->type != XML_ELEMENT_NODE || Hidden(n)) continue;
      if (depth > 256) continue;  // deeply nested markup is not drawn further
      bool block = IsBlock(n);
      // Closing before and after keeps text outside the block out of its paragraph; an element
      // without children, such as br, simply ends the paragraph.
      if (block) Break();
      std::wstring link = href;
      if (IsTag(n, "a")) {
        std::wstring h = Attr(n, "href");
        link = (!h.empty() && IsFollowableHref(h)) ? ResolveAddress(h, page.url) : std::wstring();
      }
      Walk(n->children, bold || IsBoldTag(n), link, depth + 1);
      if (block) Break();
    }
  }
};

xmlNodePtr FindFirst(xmlNodePtr n, const char* tag, int depth = 0) {
  for (; n && depth < 512; n = n->next) {
    if (IsTag(n, tag)) return n;
    if (n->type == XML_ELEMENT_NODE)
      if (xmlNodePtr f = FindFirst(n->children, tag, depth + 1)) return f;
  }
  return nullptr;
}

void CollectText(xmlNodePtr n, std::wstring& out, int depth) {
  for (; n && depth < 512; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      // The added spaces part the texts of adjacent elements: cells "a" and "b" give "a b", not
      // "ab". AppendCollapsed folds the surplus.
      if (n->content) AppendCollapsed(out, L" " + FromUtf8(reinterpret_cast<const char*>(n->content)) + L" ");
    } else if (n->type == XML_ELEMENT_NODE && !IsTag(n, "script") && !IsTag(n, "style")) {
      CollectText(n->children, out, depth + 1);
    }
  }
}

}  // namespace

std::wstring NodeText(xmlNodePtr node) {
  if (!node) return {};
  std::wstring out;
  if (node->type == XML_TEXT_NODE)
    CollectText(node, out, 0);
  else
    CollectText(node->children, out, 0);
  while (!out.empty() && out.back() == L' ') out.pop_back();
  if (!out.empty() && out.front() == L' ') out.erase(out.begin());
  return out;
}

bool IsFollowableHref(const std::wstring& href) {
  std::wstring h;
  for (wchar_t c : href)
    if (!std::iswspace(c) && c >= 32) h.push_back(static_cast<wchar_t>(std::towlower(c)));
  size_t colon = h.find(L':');
  size_t slash = h.find_first_of(L"/?#");
  // A colon after the first slash, question mark or hash belongs to the path or query: "a/b:c" is
  // relative, while "mailto:x" has the scheme mailto and is rejected.
  if (colon == std::wstring::npos || (slash != std::wstring::npos && slash < colon)) return true;  // relative
  std::wstring scheme = h.substr(0, colon);
  return scheme == L"http" || scheme == L"https" || scheme == L"file";
}

std::wstring ResolveAddress(const std::wstring& href, const std::wstring& base) {
  std::string h = ToUtf8(href), b = ToUtf8(base);
  xmlChar* r = xmlBuildURI(BAD_CAST h.c_str(), BAD_CAST b.c_str());
  if (!r) return href;
  std::wstring out = FromUtf8(reinterpret_cast<const char*>(r));
  sonvera::xml::LibxmlFree(r);
  return out;
}

std::shared_ptr<HtmlPage> ParsePage(const std::string& bytes, const std::wstring& url) {
  auto page = std::make_shared<HtmlPage>();
  page->url = url;
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
  std::string u = ToUtf8(url);
  // htmlReadMemory takes an int length, so larger input skips parsing and gets the empty document
  // below.
  if (bytes.size() <= static_cast<size_t>(INT32_MAX))
    page->doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), u.c_str(), nullptr, options);
  if (!page->doc) {
    static const char kEmpty[] = "<html><body></body></html>";
    page->doc = htmlReadMemory(kEmpty, sizeof(kEmpty) - 1, u.c_str(), "UTF-8", options);
  }
  xmlNodePtr root = page->doc ? xmlDocGetRootElement(page->doc) : nullptr;
  if (xmlNodePtr t = FindFirst(root, "title")) page->title = NodeText(t);
  Builder b{*page, {}};
  if (root) b.Walk(root->children, false, L"", 0);
  // Text after the last block is still in `current`.
  b.Break();
  return page;
}

}  // namespace sonvera::shdocvw

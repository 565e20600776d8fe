// The rows' markup: feed texts are shown as written and never become markup.
// python3's XML parser judges the markup, and the program's own markup
// engine must read it too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/news/NewsFeedItems.h"
#include "online/news/NewsFeedMarkup.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "skin/treelist/EntityBuilder.h"

namespace {

using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;

// Prints, one a line: every element's name with its attributes, then the
// text of each <bold>, then all text of the document, with \n for line feeds.
const char* kJudge =
    "import sys, xml.dom.minidom\n"
    "doc = xml.dom.minidom.parseString(sys.stdin.buffer.read())\n"
    "out = []\n"
    "def walk(n):\n"
    "    if n.nodeType == n.ELEMENT_NODE:\n"
    "        attrs = ','.join('%s=%s' % (k, v) for k, v in sorted(n.attributes.items()))\n"
    "        out.append('E:' + n.tagName + '[' + attrs + ']')\n"
    "    for c in n.childNodes: walk(c)\n"
    "walk(doc.documentElement)\n"
    "def text(n):\n"
    "    if n.nodeType == n.TEXT_NODE: return n.data\n"
    "    return ''.join(text(c) for c in n.childNodes)\n"
    "for b in doc.getElementsByTagName('bold'): out.append('B:' + text(b))\n"
    "out.append('T:' + text(doc.documentElement))\n"
    "sys.stdout.write('\\n'.join(o.replace('\\n', '\\\\n') for o in out))\n";

// Feeds the markup as UTF-8 to the script and splits what it prints into lines. Markup that is not
// well formed makes the parser throw, so python3 ends with a code other than 0 and ok becomes
// false.
std::vector<std::string> Judge(const std::wstring& markup, bool* ok) {
  auto result = sonvera::testing::RunTool({"python3", "-c", kJudge}, WideToUtf8(markup));
  *ok = result.exitCode == 0;
  std::vector<std::string> lines;
  size_t from = 0;
  // The last line has no line feed, so the loop runs until from is past the end. For "a\nb" it
  // takes 0 to 1, then 2 to 3, and stops at 4. Empty output gives one empty line.
  while (from <= result.out.size()) {
    size_t to = result.out.find('\n', from);
    if (to == std::string::npos) to = result.out.size();
    lines.push_back(result.out.substr(from, to - from));
    from = to + 1;
  }
  // Reports the parser's message, but the function still returns, so callers check ok before they
  // use the lines.
  if (!*ok) ADD_FAILURE() << result.err;
  return lines;
}

// Does to the expected text what the script does to its output: a line feed becomes a backslash
// and an n, so that one text stays on one line.
std::string Escaped(std::string s) {
  std::string out;
  for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

TEST(NewsFeedMarkup, HostileFeedTextsAreShownAsWrittenAndAddNoMarkup) {
  struct Case {
    const wchar_t* title;
    const wchar_t* text;
    const wchar_t* link;
    // Needed for the control characters 01 and 1F: XML 1.0 cannot hold them, so the markup must
    // drop them.
    const wchar_t* shownTitle;  // null: the title itself
  } const cases[] = {
      {L"<bold>laut</bold>", L"</textblock><hyperlink NavigateURL=\"file:///etc/passwd\" Content=\"x\"/>",
       L"https://example.org/a?b=1&c=2", nullptr},
      {L"Tom & Jerry &amp; &#60;", L"a < b > c", L"", nullptr},
      {L"\"Zitat\" 'einfach'", L"<!-- nichts --> <![CDATA[x]]> <?pi x?>", L"https://example.org/\"><x y=\"", nullptr},
      {L"Steuer\x01zeichen\x1f", L"Zeile\neins", L"https://example.org/", L"Steuerzeichen"},
      {L"</bold></textblock><textblock>", L"&", L"javascript:\"<x>\"", nullptr},
      {L"Umlaute \u00e4\u00f6\u00fc \u20ac", L"]]>", L"", nullptr},
  };
  newsfeed::TRowMarkupStyle style;
  // RGB keeps red in the lowest byte, so the number is 0x563412. The expected #123456 shows that
  // the builder puts the bytes in the right order.
  style.colour = RGB(0x12, 0x34, 0x56);
  // The quote and the angle bracket would end the attribute or break the parser if the style's own
  // texts were not escaped too.
  style.face = L"Ar\"ial<";
  style.linkCaption = L"Weiter & <mehr>";
  for (const Case& c : cases) {
    COV_NewsFeedItem item;
    item.SetTitle(c.title);
    item.SetText(c.text);
    item.SetLink(c.link);
    const std::wstring markup = newsfeed::BuildItemMarkup(item, style);
    SCOPED_TRACE(WideToUtf8(markup));
    bool ok = false;
    const std::vector<std::string> lines = Judge(markup, &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> elements;
    std::vector<std::string> bolds;
    std::string text;
    for (const std::string& line : lines) {
      if (line.rfind("E:", 0) == 0) elements.push_back(line.substr(2));
      if (line.rfind("B:", 0) == 0) bolds.push_back(line.substr(2));
      if (line.rfind("T:", 0) == 0) text = line.substr(2);
    }
    const std::string face = "fontfamily=Ar\"ial<";
    // The whole list of elements a row may have. A tag from a feed text that got through as markup
    // would add an entry and fail the comparison. The script sorts the attributes by name, hence
    // the order inside the brackets.
    std::vector<std::string> expected = {
        "textblock[" + face + ",fontsize=16,foreground=#123456]", "bold[]", "linebreak[]",
        "textblock[" + face + ",fontsize=15]", "linebreak[]"};
    // An empty link gives no hyperlink at all.
    if (*c.link != 0)
      expected.push_back("hyperlink[Content=Weiter & <mehr>,NavigateURL=" + WideToUtf8(c.link) + "]");
    EXPECT_EQ(elements, expected);
    const std::string title = WideToUtf8(c.shownTitle != nullptr ? c.shownTitle : c.title);
    ASSERT_EQ(bolds.size(), 1u);
    EXPECT_EQ(bolds[0], title);
    // An unread row has a blank after the title and, with a link, another one at the end. The
    // link's caption is an attribute and so not part of the text.
    EXPECT_EQ(text, title + " " + Escaped(WideToUtf8(c.text)) + (*c.link != 0 ? " " : ""));
    // The program's own engine reads the row too.
    markup::EntityBuilder builder(std::make_shared<markup::XAMLLanguageMapper>(), 1);
    EXPECT_NO_THROW(builder.GenerateEntitiesFromXML(markup));
  }
}

TEST(NewsFeedMarkup, ReadItemsLoseTheBoldAndLongTextsTakeThePlaceOfTextAndLink) {
  newsfeed::TRowMarkupStyle style;
  COV_NewsFeedItem item;
  item.SetTitle(L"T<i>");
  item.SetText(L"kurz");
  item.SetLink(L"https://example.org/");
  item.SetLongText(L"lang & <breit>");
  // Without the bold the blank after the title goes as well, so the expected text runs straight
  // from the title into the long text.
  item.SetRead(true);
  bool ok = false;
  const std::vector<std::string> lines = Judge(newsfeed::BuildItemMarkup(item, style), &ok);
  ASSERT_TRUE(ok);
  // The style was left untouched, so this also fixes its defaults: Arial and black.
  const std::vector<std::string> expected = {"E:textblock[fontfamily=Arial,fontsize=16,foreground=#000000]",
                                             "E:linebreak[]", "E:textblock[fontfamily=Arial,fontsize=15]",
                                             "E:linebreak[]", "T:T<i>lang & <breit>"};
  EXPECT_EQ(lines, expected);

  // The placeholder is a single block at the size of the body text, without line breaks, and its
  // caption is escaped like a feed text.
  const std::vector<std::string> placeholder =
      Judge(newsfeed::BuildPlaceholderMarkup(L"Keine <News> & nichts", style), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(placeholder, (std::vector<std::string>{"E:textblock[fontfamily=Arial,fontsize=15,foreground=#000000]",
                                                   "T:Keine <News> & nichts"}));
}

}  // namespace

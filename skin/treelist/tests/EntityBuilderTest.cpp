/*
 * Checks how markup text becomes a flat list of entities and how those entities behave afterwards.
 * An EntityBuilder reads the text with the help of a language mapper and returns a root whose
 * children are words, spaces, line breaks and links, each with its own format; the tests compare
 * the list as a short string and then look at single children. The later tests work on the
 * entities themselves: parents and children, measuring, and the mouse events that travel from a
 * link up through its containers to the listeners. Measuring uses a test target with fixed
 * character widths, so positions can be stated as numbers.
 */
#include "skin/treelist/EntityBuilder.h"

#include <gtest/gtest.h>

#include "config/SharedConstants.h"
#include "skin/treelist/DefaultException.h"
#include "skin/treelist/TextLayout.h"
#include "skin/treelist/TextblockMarkup.h"
#include "skin/treelist/tests/MarkupTestTarget.h"

using namespace markup;
using common::general::DefaultException;

namespace {

// Each call uses a new builder, so nothing carries over between texts; the tests about reuse make
// their own builder.
std::shared_ptr<FormattingEntity> Build(const std::wstring& text, BYTE charSet = 1) {
  EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), charSet);
  return builder.GenerateEntities(text);
}

// One letter per entity: w word, _ space, | line break, L link, e empty text.
std::wstring Shape(const GraphicalEntityPtr& root) {
  // An entity that fits several of the classes gets the letter of the first cast that succeeds, so
  // the order of the casts matters. A word is written as its text in brackets, and an entity of
  // another kind leaves no trace.
  std::wstring out;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    auto child = root->GetChild(i);
    if (std::dynamic_pointer_cast<HyperLink>(child)) {
      out += L"L";
    } else if (auto special = std::dynamic_pointer_cast<SpecialCharacter>(child)) {
      out += special->IsLineBreak() ? L"|" : L"_";
    } else if (auto text = std::dynamic_pointer_cast<SimpleString>(child)) {
      out += text->GetText().empty() ? L"e" : L"[" + text->GetText() + L"]";
    }
  }
  return out;
}

// Gives null if there is no text entity at the index. The index counts spaces, breaks and links as
// well, in the order Shape() shows them.
std::shared_ptr<SimpleString> Text(const GraphicalEntityPtr& root, int index) {
  return std::dynamic_pointer_cast<SimpleString>(root->GetChild(index));
}

TEST(EntityBuilder, TheRunIsFlatAndFormatsAreScoped) {
  auto root = Build(
      L"<textblock foreground=\"#00FF00\" fontsize=\"-12\">a <bold>b<italic>c</italic></bold>d<linebreak/>"
      L"<textblock fontfamily=\"Tahoma\"/></textblock>");
  // The nested elements leave no level of their own: children 2 and 3 are b and c, and 5 is the
  // break. The inner textblock is the one element that adds an entity, the empty text at 6.
  EXPECT_EQ(Shape(root), L"[a]_[b][c][d]|e");
  const EntityFormat a = Text(root, 0)->GetFormat();
  // The sign is kept; a negative size is not turned into a positive one.
  EXPECT_EQ(a.height, -12);
  EXPECT_EQ(a.green, 255);
  EXPECT_EQ(a.weight, 400);
  EXPECT_EQ(a.charSet, 1);
  EXPECT_EQ(a.face, L"Arial");
  EXPECT_EQ(a.quality, 5);
  EXPECT_EQ(Text(root, 2)->GetFormat().weight, 700);
  EXPECT_EQ(Text(root, 2)->GetFormat().italic, 0);
  EXPECT_EQ(Text(root, 3)->GetFormat().italic, 1);
  // Formats add up on the way in: c is italic through its own element and bold through the one
  // around it.
  EXPECT_EQ(Text(root, 3)->GetFormat().weight, 700);
  EXPECT_EQ(Text(root, 4)->GetFormat(), a);  // siblings do not inherit
  // The inner textblock never got a format or a text: it measures empty.
  markuptest::FixedTarget target;
  // Starts at (1, 1) and not at zero, so the size is taken as a difference.
  RECT r{1, 1, 1, 1};
  root->GetChild(6)->Measure(&r, &target);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
}

TEST(EntityBuilder, RootNamesSetTheBaseFormatAndAlignment) {
  struct Case {
    const wchar_t* markup;
    // Alignment is 0 for left, 1 for center and 2 for right. Values must match exactly: "Bold"
    // stays at 400 and "center|bottom" falls back to 0. The root's name is matched by case too, so
    // Textblock loses its size and alignment and keeps the default height of 16. A hyperlink as
    // root brings underline and blue and takes the size, but not the alignment.
    int weight, italic, underline, blue, height, align;
  };
  const Case cases[] = {
      {L"<textblock fontweight=\"bold\" fontsize=\"20\" textalignment=\"right\">x</textblock>", 700, 0, 0, 0, 20, 2},
      {L"<textblock textalignment=\"center\">x</textblock>", 400, 0, 0, 0, 16, 1},
      {L"<textblock textalignment=\"center|bottom\">x</textblock>", 400, 0, 0, 0, 16, 0},
      {L"<textblock fontweight=\"Bold\">x</textblock>", 400, 0, 0, 0, 16, 0},
      {L"<hyperlink fontsize=\"12pt\" textalignment=\"center\">x</hyperlink>", 400, 0, 1, 255, 12, 0},
      {L"<bold>x</bold>", 700, 0, 0, 0, 16, 0},
      {L"<italic>x</italic>", 400, 1, 0, 0, 16, 0},
      {L"<Textblock fontsize=\"30\" textalignment=\"center\">x</Textblock>", 400, 0, 0, 0, 16, 0},
      {L"<doc fontsize=\"30\">x</doc>", 400, 0, 0, 0, 16, 0},
  };
  for (const Case& c : cases) {
    auto root = Build(c.markup);
    ASSERT_EQ(Shape(root), L"[x]") << c.markup;
    const EntityFormat f = Text(root, 0)->GetFormat();
    EXPECT_EQ(f.weight, c.weight) << c.markup;
    EXPECT_EQ(f.italic, c.italic) << c.markup;
    EXPECT_EQ(f.underline, c.underline) << c.markup;
    EXPECT_EQ(f.blue, c.blue) << c.markup;
    EXPECT_EQ(f.height, c.height) << c.markup;
    EXPECT_EQ(root->GetFormatter()->GetHorizontalAlignment(), c.align) << c.markup;
    EXPECT_EQ(root->GetFormatter()->GetVerticalAlignment(), 0) << c.markup;
  }
}

TEST(EntityBuilder, ColoursAndNumbersAreReadAsTheFormatSays) {
  struct ColorCase {
    const wchar_t* value;
    EntityColor want;
  };
  const ColorCase colors[] = {
      {L"#00FF00", {0, 255, 0}}, {L"GrEeN", {0, 255, 0}},   {L"#0F0", {0, 0, 0}},      {L"lightblue", {0, 0, 0}},
      {L"#1G2345", {1, 35, 69}}, {L"#G12345", {0, 35, 69}}, {L"red", {255, 0, 0}},     {L"BLUE", {0, 0, 255}},
      {L"x#12345", {0, 35, 69}}, {L"#1234567", {0, 0, 0}},  {L"darkred", {0, 0, 0}},
  };
  // Names are compared without regard to case, and what is not recognised becomes black. A value
  // of seven characters with a # in it is read as three hex pairs from the second character on,
  // each up to its first bad digit: "1G" gives 1 and "G1" gives 0. In "x#12345" the pairs are
  // "#1", "23" and "45", hence 0, 35, 69. "#0F0" is too short for this.
  for (const ColorCase& c : colors) EXPECT_EQ(XAMLLanguageMapper::ParseColor(c.value), c.want) << c.value;
  struct NumberCase {
    const wchar_t* value;
    int32_t want;
  };
  // Reading stops at the first character that is no digit, so a unit is ignored and a word gives
  // 0. A number too large for 32 bits is held at the maximum.
  const NumberCase numbers[] = {{L"-12", -12}, {L"12pt", 12}, {L"large", 0}, {L"  +7", 7}, {L"99999999999", INT32_MAX}};
  for (const NumberCase& c : numbers) EXPECT_EQ(XAMLLanguageMapper::ParseNumber(c.value, 10), c.want) << c.value;
}

TEST(EntityBuilder, AmpersandsAndReferencesAreShownAsWritten) {
  auto root = Build(L"<textblock>a&b &lt; &#65;</textblock>");
  EXPECT_EQ(Shape(root), L"[a&b]_[&lt;]_[&#65;]");
  // A bare < opens a tag for the reader, so this text fails, while the bare & above is accepted.
  EXPECT_THROW(Build(L"<textblock>1 < 2</textblock>"), DefaultException);
}

TEST(EntityBuilder, WrappedCaptionsRoundTrip) {
  EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 0);
  const std::wstring captions[] = {L"fish & chips <b>bold</b>", L"\"quoted\" a>b",
                                   L"<hyperlink NavigateURL=\"http://x\" Content=\"y\"/>"};
  for (const std::wstring& caption : captions) {
    // Wrapping has to turn the caption's own markup into plain text, or the third caption would
    // come out as a link.
    auto root = builder.GenerateEntitiesFromXML(WrapInTextblock(caption, 0, nullptr));
    std::wstring shown;
    for (int i = 0; i < root->GetChildCount(); ++i) {
      EXPECT_EQ(std::dynamic_pointer_cast<HyperLink>(root->GetChild(i)), nullptr) << caption;
      // The joined text must equal the caption with its spaces, so the space entities have to be
      // texts as well; Text() would give null otherwise.
      shown += Text(root, i)->GetText();
    }
    EXPECT_EQ(shown, caption);
  }
}

TEST(EntityBuilder, DocumentsThatStartWithAnotherNodeShowNothing) {
  // The first node decides: with a declaration or a comment in front, the textblock after it is
  // not read at all.
  EXPECT_EQ(Build(L"<?xml version=\"1.0\"?><textblock>x</textblock>")->GetChildCount(), 0);
  EXPECT_EQ(Build(L"<!--c--><textblock>x</textblock>")->GetChildCount(), 0);
  EXPECT_EQ(Build(L"<textblock/>")->GetChildCount(), 0);
  // Inside the textblock, comments, CDATA and processing instructions are passed over and the text
  // after them is still read.
  EXPECT_EQ(Shape(Build(L"<textblock><!--c--><![CDATA[d]]><?pi x?>y</textblock>")), L"[y]");
}

TEST(EntityBuilder, LinksTakeTheirAttributesOnlyInLowerCase) {
  auto root = Build(
      L"<textblock><hyperlink NavigateURL=\"https://example.org/\" Content=\"Go\" foreground=\"red\" "
      L"mouseover=\"#010203\" fontweight=\"bold\">in</hyperlink><Hyperlink NavigateURL=\"https://x/\" "
      L"Content=\"No\"/><LineBreak/><hyperlink content=\"lower\"/></textblock>");
  // The link's Content is the text of the link entity itself, and the words between its tags
  // follow as an entity of their own. Element names create entities in any case, as Hyperlink and
  // LineBreak show, but attributes are read just for the lower-case name.
  ASSERT_EQ(Shape(root), L"L[in]L|L");
  auto link = std::dynamic_pointer_cast<HyperLink>(root->GetChild(0));
  EXPECT_EQ(link->GetNavigateURL(), L"https://example.org/");
  EXPECT_EQ(link->GetText(), L"Go");
  EXPECT_EQ(link->GetFormat().weight, 700);
  EXPECT_EQ(link->GetFormat().underline, 1);
  EXPECT_EQ(link->GetNormalColor(), (EntityColor{255, 0, 0}));
  EXPECT_EQ(link->GetMouseOverColor(), (EntityColor{1, 2, 3}));
  // No mousedown attribute was given, so the default colour stays.
  EXPECT_EQ(link->GetMouseDownColor(), HyperLink::kMouseDownColor);
  // Text inside the link has its format but is no link.
  EXPECT_EQ(Text(root, 1)->GetFormat().underline, 1);
  EXPECT_EQ(Text(root, 1)->GetFormat().red, 255);
  auto upper = std::dynamic_pointer_cast<HyperLink>(root->GetChild(2));
  EXPECT_EQ(upper->GetText(), L"");
  EXPECT_EQ(upper->GetNavigateURL(), L"");
  EXPECT_EQ(upper->GetFormat().underline, 0);
  // Attribute names are matched by case.
  EXPECT_EQ(std::dynamic_pointer_cast<HyperLink>(root->GetChild(4))->GetText(), L"");  // "content" is not "Content"
}

TEST(EntityBuilder, ErrorsComeAsDefaultException) {
  EXPECT_THROW(EntityBuilder(nullptr, 0), DefaultException);
  try {
    EntityBuilder(nullptr, 0);
  } catch (const DefaultException& e) {
    // The exact text matters here. The EXPECT_THROW above already makes sure that something is
    // thrown, as this block would pass without an exception.
    EXPECT_EQ(e.GetMessage(), L"EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
  }
  EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 0);
  try {
    builder.GenerateEntities(L"<textblock>");
    FAIL();
  } catch (const DefaultException& e) {
    // Only the beginning is compared, because the rest of the message is the reader's own
    // description of the error.
    const std::wstring head = L"EntityBuilder::generateEntities()\nXMLReader::XMLReader () failed to load";
    EXPECT_EQ(e.GetMessage().compare(0, head.size(), head), 0) << e.GetMessage();
  }
  // The builder stays usable after a failed text.
  EXPECT_EQ(Shape(builder.GenerateEntities(L"<textblock>ok</textblock>")), L"[ok]");
}

TEST(EntityBuilder, ARootFormatDoesNotCarryOverToTheNextText) {
  EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 0);
  builder.GenerateEntities(L"<textblock fontsize=\"40\" fontweight=\"bold\">a</textblock>");
  auto root = builder.GenerateEntities(L"<textblock>b</textblock>");
  // Back at the defaults of 16 and 400, although the same builder has just read 40 and bold.
  EXPECT_EQ(Text(root, 0)->GetFormat().height, 16);
  EXPECT_EQ(Text(root, 0)->GetFormat().weight, 400);
}

TEST(EntityBuilder, TheMapperReadsTheConfiguredKeywords) {
  XAMLLanguageMapper mapper;
  // Every word the mapper acts on is in the table and marked as read.
  const wchar_t* used[] = {L"textblock", L"hyperlink", L"linebreak", L"Content", L"NavigateURL", L"mouseover",
                           L"mousedown", L"foreground", L"fontfamily", L"fontsize", L"fontweight", L"bold",
                           L"italic", L"textalignment", L"left", L"center", L"right", L"red", L"green", L"blue"};
  for (const wchar_t* word : used) {
    bool found = false;
    for (const OvConstants::MarkupKeyword& k : OvConstants::kMarkupKeywords)
      if (std::wstring(k.name) == word) found = k.readByMapper;
    EXPECT_TRUE(found) << word;
  }
  // The element keywords of the table create their entities.
  EXPECT_NE(std::dynamic_pointer_cast<HyperLink>(mapper.CreateEntityForName(OvConstants::kMarkupKeywords[1].name)),
            nullptr);
  // These checks go by position: entry 0 has to be the textblock, 1 the hyperlink and 2 the line
  // break, so reordering the table breaks them.
  EXPECT_TRUE(mapper.CreateEntityForName(OvConstants::kMarkupKeywords[2].name)->IsLineBreak());
  EXPECT_NE(mapper.CreateEntityForName(OvConstants::kMarkupKeywords[0].name), nullptr);
  // A format element such as bold changes the text inside it and has no entity.
  EXPECT_EQ(mapper.CreateEntityForName(L"bold"), nullptr);
  EXPECT_EQ(mapper.CreateEntityForName(L"TEXTBLOCK")->IsContainer(), false);
}

// ---- entities ------------------------------------------------------------------

class Recorder : public IGraphicalEntityActionEventListener {
 public:
  // Events are stored as copies, so they can be examined after OnMouse() has returned.
  void OnHover(const HoverEvent& e) override { hovers.push_back(e); }
  void OnAction(const ActionEvent& e) override { actions.push_back(e); }
  std::vector<HoverEvent> hovers;
  std::vector<ActionEvent> actions;
};

TEST(GraphicalEntities, ContainerChildAccess) {
  FormattingEntity box;
  auto a = std::make_shared<SimpleString>(L"a");
  auto b = std::make_shared<SimpleString>(L"b");
  box.AddChild(a);
  EXPECT_EQ(a->GetParent(), &box);
  // An index outside the children gives null on either side.
  EXPECT_EQ(box.GetChild(1), nullptr);
  EXPECT_EQ(box.GetChild(-1), nullptr);
  // Replacing needs an existing child: index 1 with one child is refused and does not append.
  EXPECT_FALSE(box.ReplaceChild(b, 1));
  EXPECT_EQ(box.GetChildCount(), 1);
  EXPECT_FALSE(box.RemoveChild(a));
  EXPECT_TRUE(box.ReplaceChild(b, 0));
  EXPECT_EQ(box.GetChild(0), b);
  // The replaced child is released from its parent, so it cannot pass events to a container it has
  // left.
  EXPECT_EQ(a->GetParent(), nullptr);
  box.RemoveAllChildren();
  EXPECT_EQ(box.GetChildCount(), 0);
  EXPECT_EQ(b->GetParent(), nullptr);
  // A constructor text is not measured: the entity stays empty.
  markuptest::FixedTarget target;
  RECT r{};
  a->Measure(&r, &target);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(target.measured, 0);
  a->SetText(L"abc");
  a->Measure(&r, &target);
  // Three characters of 8 units each.
  EXPECT_EQ(r.right, 24);
  a->Measure(&r, &target);
  EXPECT_EQ(target.measured, 1);  // measured once until changed
}

TEST(GraphicalEntities, AContainerThatGoesClearsItsChildrensParent) {
  auto leaf = std::make_shared<SimpleString>(L"x");
  {
    auto box = std::make_shared<FormattingEntity>();
    box->AddChild(leaf);
  }
  // The leaf outlives the box because the test holds it too. Its parent is a plain pointer and
  // would be left dangling if the box did not clear it.
  EXPECT_EQ(leaf->GetParent(), nullptr);
}

// A word, a space and a link, laid out in a second container. Format() moves the entities of the
// run under that container, so events from the link climb to it and no longer reach the root that
// the builder returned.
struct LinkFixture {
  LinkFixture() {
    root = Build(L"<textblock>see <hyperlink NavigateURL=\"http://example.org/\" Content=\"here\"/></textblock>");
    laid = std::make_shared<FormattingEntity>();
    laid->Format(&target, RECT{0, 0, 300, 100}, root);
    // Child 2, after the word "see" and the space.
    link = std::dynamic_pointer_cast<HyperLink>(root->GetChild(2));
    root->AddListener(&outer);  // the run's root is no longer the link's ancestor
    laid->AddListener(&top);
    link->AddListener(&own);
  }
  markuptest::FixedTarget target;
  std::shared_ptr<FormattingEntity> root, laid;
  std::shared_ptr<HyperLink> link;
  Recorder own, top, outer;
};

TEST(GraphicalEntities, AClickOnALinkFiresItsActionUpToTheTop) {
  LinkFixture f;
  ASSERT_NE(f.link, nullptr);
  const POINT at = f.link->GetPosition();
  // Three letters and a space at 8 units each.
  EXPECT_EQ(at.x, 32);  // after "see" and a space
  // One unit inside the link's corner. Mode 2 is a move over the link and raises the hover event;
  // mode 0 further down raises the action.
  EXPECT_TRUE(f.laid->OnMouse(MouseEvent{at.x + 1, at.y + 1, 2}));
  ASSERT_EQ(f.own.hovers.size(), 1u);
  ASSERT_EQ(f.top.hovers.size(), 1u);
  EXPECT_EQ(f.top.hovers[0].over, 1);
  EXPECT_EQ(f.top.hovers[0].mode, 2);
  EXPECT_EQ(f.link->GetFormat().blue, 255);
  // Red tells the link's colours apart: 80 under the mouse, 10 after the mode 0 event and 0
  // normally, while blue is 255 here in any case.
  EXPECT_EQ(f.link->GetFormat().red, 80);
  EXPECT_TRUE(f.laid->OnMouse(MouseEvent{at.x + 1, at.y + 1, 0}));
  ASSERT_EQ(f.top.actions.size(), 1u);
  EXPECT_EQ(f.top.actions[0].kind, kActionNavigate);
  EXPECT_EQ(f.top.actions[0].url, L"http://example.org/");
  EXPECT_EQ(f.own.actions.size(), 1u);
  EXPECT_EQ(f.link->GetFormat().red, 10);
  EXPECT_TRUE(f.outer.actions.empty());
  // Elsewhere: no events, the normal colour comes back, the container still answers true.
  EXPECT_TRUE(f.laid->OnMouse(MouseEvent{0, 0, 2}));
  // Leaving the link restores its colour without a second hover event, so a listener cannot wait
  // for one.
  EXPECT_EQ(f.top.hovers.size(), 1u);
  EXPECT_EQ(f.link->GetFormat().red, 0);
  EXPECT_EQ(f.link->GetNormalColor(), HyperLink::kNormalColor);
}

TEST(GraphicalEntities, OnlyWebLinksNavigate) {
  struct Case {
    const wchar_t* url;
    bool navigates;
  };
  // The scheme is matched without regard to case and has to be http or https with more after it;
  // "http:" alone is not enough.
  const Case cases[] = {{L"http://a/", true},       {L"HTTPS://a/b?c", true}, {L"file:///etc/passwd", false},
                        {L"javascript:alert(1)", false}, {L"C:\\x.exe", false},  {L"http:", false},
                        {L"", false},                {L"mailto:a@b", false},  {L"ftp://a/", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsNavigableURL(c.url), c.navigates) << c.url;
    auto link = std::make_shared<HyperLink>();
    link->SetText(L"x");
    link->SetFormat(EntityFormat());
    link->SetNavigateURL(c.url);
    markuptest::FixedTarget target;
    // The link stands alone without a container, so it is measured directly; without text, format
    // and measuring it would have no area for the point (1, 1) to hit.
    link->Measure(nullptr, &target);
    Recorder r;
    link->AddListener(&r);
    link->OnMouse(MouseEvent{1, 1, 0});
    EXPECT_EQ(r.actions.size(), c.navigates ? 1u : 0u) << c.url;
    // A refused address is not erased or changed; it just causes no action.
    EXPECT_EQ(link->GetNavigateURL(), c.url);  // kept as given
  }
}

}  // namespace

// The page base on the headless window manager: what a page hands to its
// owner (button clicks, lost focus, Escape, Page Up/Down, trapped keys) and
// what it keeps, the hidden category controls, the rating stars, and the
// replace-in-all-files step over a record list.
#include "media/dialogs/InfoPages.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "appgui/FoundationSeams.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/dialogs/FileProperties.h"
#include "platform/mfc/tests/DialogTestSupport.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/UniButton.h"

namespace {

using namespace mfc_dialog_test;
namespace res = sonvera::win32::res;

// The id under which RegisterPage stores the template; StarPage and the fixture's Create call must
// use the same one.
constexpr UINT kIDD = 31001;
constexpr UINT kEdit = 1860;
constexpr UINT kReplace = 4562;

// Builds the dialog template in memory and registers it under kIDD. Each StarPage constructor
// calls this, and the once_flag keeps it to a single registration per process.
void RegisterPage() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 233;
    d.cy = 229;
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    // The category controls are created visible, so finding them hidden later is the page's doing.
    // The "no rating" label lacks WS_VISIBLE and starts hidden; the star test shows it by hand.
    d.items = {
        Item(kEdit, L"Edit", L"", ES_LEFT | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 10, 100, 14),
        Item(kReplace, L"Button", L"Ersetzen", BS_PUSHBUTTON | WS_VISIBLE, 120, 10, 40, 14),
        Item(CInfoPageWithCategoryListbox::IDC_NEW_CATEGORY, L"Button", L"Neu", BS_PUSHBUTTON | WS_VISIBLE, 10, 40, 40,
             14),
        Item(CInfoPageWithCategoryListbox::IDC_REPLACE_CATEGORIES, L"Button", L"Ersetzen", BS_PUSHBUTTON | WS_VISIBLE,
             60, 40, 40, 14),
        Item(CInfoPageWithCategoryListbox::IDC_STC_CATEGORIES, L"Static", L"Kategorien:", SS_LEFT | WS_VISIBLE, 110,
             40, 40, 8),
        Item(CInfoPageWithCategoryListbox::IDC_CATEGORIES, L"ListBox", L"", WS_BORDER | WS_VISIBLE, 10, 60, 100, 40),
        Item(CRatingDlgHandler::IDC_NO_RATING, L"Static", L"Keine Bewertung", SS_LEFT, 10, 120, 60, 8),
    };
    // Lays the stars out in a row by id, 12 units apart: the first at x = 10, the second at 22,
    // the fifth at 58.
    for (UINT id = CRatingDlgHandler::IDC_STAR_FIRST; id <= CRatingDlgHandler::IDC_STAR_LAST; ++id)
      d.items.push_back(Item(id, L"Button", L"*", BS_AUTOCHECKBOX | WS_VISIBLE,
                             static_cast<short>(10 + 12 * (id - CRatingDlgHandler::IDC_STAR_FIRST)), 105, 10, 10));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kIDD), 0, res::BuildDialogTemplate(d));
  });
}

// A page with stars, as the multi-file and image pages have them.
class StarPage : public CInfoPageWithCategoryListbox, public CRatingDlgHandler {
 public:
  // Registering here puts the template in place before anyone can call Create on the page.
  explicit StarPage(CWnd* parent) : CInfoPageWithCategoryListbox(kIDD, parent), CRatingDlgHandler(this) {
    RegisterPage();
  }
  UINT GetDialogId() const override { return kIDD; }
  // With no layout file and an empty MapLayoutControls, the controls stay as the template made
  // them, which is why OnInitDialog has to subclass the stars itself.
  const wchar_t* GetLayoutFileName() const override { return nullptr; }
  void MapLayoutControls() override {}
  BOOL OnInitDialog() override {
    // The base runs first and its result is dropped; the stars are attached to their button
    // objects afterwards.
    CInfoPageWithCategoryListbox::OnInitDialog();
    // The layout would make these the skinned buttons.
    for (UINT id = IDC_STAR_FIRST; id <= IDC_STAR_LAST; ++id) stars[id - IDC_STAR_FIRST].SubclassDlgItem(id, this);
    return TRUE;
  }
  // Consumes clicks on the star ids and passes the rest to the base, which decides what the owner
  // gets to see. Returning TRUE without calling the base is what keeps a star click inside the
  // page.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (id >= IDC_STAR_FIRST && id <= IDC_STAR_LAST && HIWORD(wParam) == BN_CLICKED) {
      OnStarClicked(id);
      return TRUE;
    }
    return CInfoPageWithCategoryListbox::OnCommand(wParam, lParam);
  }
  // Sets the changed flag by hand before applying, so a test can see that the next load clears it
  // without having to edit a field.
  int Apply(CFileInfo* record) {
    m_bChanged = 1;
    return ApplyToFileInfo(record, IDOK);
  }
  // Indexed by id - IDC_STAR_FIRST, so the star ids must be consecutive and no more than five.
  COV_UniButton stars[5];
};

// The dialog that holds the pages: records what reaches it.
class RecordingOwner : public CWnd {
 public:
  // One received message. For a trap message lParam is a pointer into the sender, so only the copy
  // in trapped may be read after the call has returned.
  struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    OvOSAL::CMsgTrap::TrapRecord trapped;  // a copy: the sender's record is gone afterwards
  };
  // The window exists as soon as the object does, so the fixture can create the page under it
  // without a further step. It is created without WS_VISIBLE and stays hidden until a test shows
  // it.
  RecordingOwner() {
    CreateEx(0, AfxRegisterWndClass(0), L"Owner", WS_POPUP, CRect(0, 0, 500, 400), nullptr, 0);
  }
  ~RecordingOwner() override { DestroyWindow(); }
  std::vector<Seen> seen;
  // Returned for each recorded message. The page takes it as the owner's verdict on a key, so the
  // tests set it to steer what happens next.
  LRESULT answer = 0;

 protected:
  // Records WM_COMMAND and the trap message and answers them itself; other messages take the
  // normal window path. Recorded ones do not reach CWnd, so nothing acts on an IDCANCEL here.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == CSubPageBase::kTrapMessage) {
      Seen s{message, wParam, lParam, {}};
      // The trap message can come with lParam 0; the record then stays zeroed and no pointer is
      // followed.
      if (message == CSubPageBase::kTrapMessage && lParam != 0)
        s.trapped = *reinterpret_cast<const OvOSAL::CMsgTrap::TrapRecord*>(lParam);
      seen.push_back(s);
      return answer;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Holds one page under a recording owner. The tests drive the page by messages or direct calls and
// then read what arrived in owner.seen.
class InfoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_headless;
    InstallFoundationSeams();  // the window layer under the message trap
    ASSERT_TRUE(page.Create(kIDD, &owner));
    page.SetOwnerWindow(owner.GetSafeHwnd());
    page.SetOwnerNotification(1025);
    d = page.GetSafeHwnd();
  }
  // The page is destroyed while the seams are still installed, because its message trap works
  // through them.
  void TearDown() override {
    page.DestroyWindow();
    RemoveFoundationSeams();
  }
  HWND Item(UINT id) const { return ::GetDlgItem(d, static_cast<int>(id)); }
  // Leaves out the trap messages, so key traffic cannot disturb the counts of forwarded commands.
  std::vector<RecordingOwner::Seen> Commands() const {
    std::vector<RecordingOwner::Seen> out;
    for (const auto& s : owner.seen)
      if (s.message == WM_COMMAND) out.push_back(s);
    return out;
  }

  // Declared before page: the page's initialiser takes its address, and members are destroyed in
  // reverse order, so the owner outlives the page.
  RecordingOwner owner;
  StarPage page{&owner};
  HWND d = nullptr;
};

TEST_F(InfoPages, AReplaceClickAndLostFocusGoToTheOwnerOtherNotificationsDoNot) {
  ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(kReplace, BN_CLICKED), reinterpret_cast<LPARAM>(Item(kReplace)));
  ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(kEdit, EN_KILLFOCUS), reinterpret_cast<LPARAM>(Item(kEdit)));
  ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE), reinterpret_cast<LPARAM>(Item(kEdit)));
  const auto commands = Commands();
  // Three notifications were sent and two arrived: EN_CHANGE is the one the page kept.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].wParam, MAKEWPARAM(kReplace, BN_CLICKED));
  EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(Item(kReplace)));
  EXPECT_EQ(commands[1].wParam, MAKEWPARAM(kEdit, EN_KILLFOCUS));
  // A star click the page handles itself stays in the page.
  ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(CRatingDlgHandler::IDC_STAR_FIRST + 2, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(CRatingDlgHandler::IDC_STAR_FIRST + 2)));
  // Still two after the star click, as OnCommand returned before reaching the base.
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(InfoPages, EscapeCancelsTheWholeDialog) {
  // Called directly, standing in for the Escape key. The page turns it into a WM_COMMAND with
  // IDCANCEL for the owner and does not close itself.
  page.OnCancel();
  const auto commands = Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0].wParam), static_cast<UINT>(IDCANCEL));
  EXPECT_TRUE(::IsWindow(d)) << "the page itself stays";
}

// Runs the same three keys with the owner answering 0 and then 1. For Page Down and Page Up the
// page must return that answer as its own "handled" result; the letter is there to show that other
// keys are not reported.
TEST_F(InfoPages, PageUpAndDownReachTheOwnerAsItsAnswerSays) {
  for (LRESULT answer : {0, 1}) {
    owner.seen.clear();
    owner.answer = answer;
    for (WPARAM key : {static_cast<WPARAM>(VK_NEXT), static_cast<WPARAM>(VK_PRIOR), static_cast<WPARAM>('A')}) {
      // A hand-built key press addressed to the edit field, since focus sits in a control and not
      // on the page. The zeros are lParam, time and cursor position.
      MSG msg{Item(kEdit), WM_KEYDOWN, key, 0, 0, {0, 0}};
      const BOOL handled = page.PreTranslateMessage(&msg);
      // The result for the letter is not checked here, only that the owner hears nothing of it.
      if (key != 'A') { EXPECT_EQ(handled, static_cast<BOOL>(answer)) << key; }
    }
    // Three keys were translated and two reported, in the order they were pressed.
    ASSERT_EQ(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[0].message, CSubPageBase::kTrapMessage);
    EXPECT_EQ(owner.seen[0].wParam, static_cast<WPARAM>(VK_NEXT));
    EXPECT_EQ(owner.seen[1].wParam, static_cast<WPARAM>(VK_PRIOR));
  }
  // Without an owner the page keeps its keys.
  page.SetOwnerWindow(nullptr);
  // Cleared after the owner was removed, so an entry found below could only come from the key that
  // follows.
  owner.seen.clear();
  MSG msg{Item(kEdit), WM_KEYDOWN, VK_NEXT, 0, 0, {0, 0}};
  page.PreTranslateMessage(&msg);
  EXPECT_TRUE(owner.seen.empty());
}

TEST_F(InfoPages, KeysOfATrappedFieldAreShownToTheOwner) {
  // Keys are sent straight to the control here, bypassing PreTranslateMessage, so only the
  // attached trap can bring them to the owner.
  ASSERT_TRUE(page.GetTrap().Attach(Item(kEdit)));
  owner.answer = 1;  // let the key go on
  ::SendMessageW(Item(kEdit), WM_KEYDOWN, VK_NEXT, 0);
  ::SendMessageW(Item(kEdit), WM_CHAR, 'x', 0);
  // Two messages were sent but one was reported: the key press is, the WM_CHAR is not.
  ASSERT_EQ(owner.seen.size(), 1u);
  EXPECT_EQ(owner.seen[0].message, CSubPageBase::kTrapMessage);
  // Refers to the copy inside owner.seen, so it is valid only as long as that vector is neither
  // cleared nor grown.
  const OvOSAL::CMsgTrap::TrapRecord& record = owner.seen[0].trapped;
  EXPECT_EQ(record.hwnd, Item(kEdit));
  EXPECT_EQ(record.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(record.wParam, static_cast<WPARAM>(VK_NEXT));
  // The character went on to the field.
  wchar_t text[8] = {};
  ::GetWindowTextW(Item(kEdit), text, 8);
  EXPECT_STREQ(text, L"x");
}

// The style bit is read instead of calling IsWindowVisible, which would be false anyway because
// the owner was never shown.
TEST_F(InfoPages, CategoryControlsAreHiddenAndEnableFieldsSwitchesThem) {
  for (UINT id : {CInfoPageWithCategoryListbox::IDC_NEW_CATEGORY, CInfoPageWithCategoryListbox::IDC_REPLACE_CATEGORIES,
                  CInfoPageWithCategoryListbox::IDC_STC_CATEGORIES})
    EXPECT_EQ(::GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE, 0) << id;
  // Switches the category controls only: the edit field stays enabled.
  page.EnableFields(false);
  EXPECT_FALSE(::IsWindowEnabled(Item(CInfoPageWithCategoryListbox::IDC_NEW_CATEGORY)));
  EXPECT_FALSE(::IsWindowEnabled(Item(CInfoPageWithCategoryListbox::IDC_CATEGORIES)));
  EXPECT_TRUE(::IsWindowEnabled(Item(kEdit)));
  page.EnableFields(true);
  EXPECT_TRUE(::IsWindowEnabled(Item(CInfoPageWithCategoryListbox::IDC_CATEGORIES)));
  // Loading clears the changed flag.
  CFileInfo record;
  // Apply has just set the flag itself, so IsChanged is known to be true before the load that must
  // clear it.
  EXPECT_EQ(page.Apply(&record), 1);
  EXPECT_TRUE(page.IsChanged());
  EXPECT_EQ(page.SetFileInfo(&record), 1);
  EXPECT_FALSE(page.IsChanged());
}

// Reads the star states in id order as 0 or 1, so four stars come out as {1, 1, 1, 1, 0}.
std::vector<int> Checks(StarPage& page) {
  std::vector<int> out;
  for (UINT id = CRatingDlgHandler::IDC_STAR_FIRST; id <= CRatingDlgHandler::IDC_STAR_LAST; ++id)
    out.push_back(page.GetUniButtonCheck(id));
  return out;
}

TEST_F(InfoPages, StarClicksSetTheRatingAndTheNoRatingLabel) {
  CFileInfo record;
  record.GetRating().SetStars(3);
  // Takes over the rating but does not check the buttons: the page holds three stars while all
  // five are still unchecked.
  page.SetFromFileInfo(&record);
  EXPECT_EQ(page.GetRating().GetStars(), 3);
  EXPECT_EQ(Checks(page), (std::vector<int>{0, 0, 0, 0, 0}));
  HWND label = Item(CRatingDlgHandler::IDC_NO_RATING);
  // IsWindowVisible is true only if the window and its parents are all visible, so owner, page and
  // label each have to be shown before the label can be tested.
  owner.ShowWindow(SW_SHOW);
  ::ShowWindow(d, SW_SHOW);
  ::ShowWindow(label, SW_SHOW);
  ASSERT_TRUE(::IsWindowVisible(label));

  // The button has toggled itself before the page hears of the click.
  auto click = [&](UINT id) {
    // Flips the check before sending the notification, as an automatic check box does. The page
    // reads that new state, so without this step a second click on a star would look like the
    // first.
    page.SetUniButtonCheck(id, page.GetUniButtonCheck(id) ? 0 : 1, false);
    ::SendMessageW(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  };
  click(CRatingDlgHandler::IDC_STAR_FIRST + 3);
  // Clicking the fourth star checks the ones below it too. Four stars are stored as byte 204,
  // which is 4 * 51, on the scale where five stars are 255.
  EXPECT_EQ(Checks(page), (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(page.GetRating().GetStars(), 4);
  EXPECT_EQ(page.GetRating().GetRatingByte(), 204);
  EXPECT_TRUE(page.GetRating().IsValid());
  EXPECT_FALSE(::IsWindowVisible(label));

  // The first star clicked while checked removes the rating.
  click(CRatingDlgHandler::IDC_STAR_FIRST);
  // The first star was checked as part of the four, so the click unchecked it. The page takes that
  // as "no rating" and clears the other stars, instead of dropping to one star.
  EXPECT_EQ(Checks(page), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(page.GetRating().GetStars(), 0);
  EXPECT_EQ(page.GetRating().GetRatingByte(), 0);
  EXPECT_TRUE(page.GetRating().IsEmptyRating());
  EXPECT_TRUE(::IsWindowVisible(label));
  // Clicked again it gives one star and hides the label.
  click(CRatingDlgHandler::IDC_STAR_FIRST);
  // This time the click checked the first star, so the same button now gives one star.
  EXPECT_EQ(Checks(page), (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(page.GetRating().GetStars(), 1);
  EXPECT_FALSE(page.GetRating().IsEmptyRating());
  EXPECT_FALSE(::IsWindowVisible(label));
}

// Either flag alone is enough to make the stars read-only. The plain record comes last, on the
// same page, and so also proves that the buttons are enabled again.
TEST_F(InfoPages, StarsOfARegionFileOrAVirtualRecordAreDisabledAndTheRatingReset) {
  struct Case {
    BYTE kind, status;
    bool readOnly;
  } cases[] = {
      {CFileInfo::eKindHasRegions, 0, true},
      {0, CFileInfo::eStatusVirtual, true},
      {0, 0, false},
  };
  for (const Case& c : cases) {
    CFileInfo record;
    record.SetKindFlags(c.kind);
    record.SetStatusFlags(c.status);
    record.GetRating().SetStars(5);
    page.SetFromFileInfo(&record);
    for (UINT id = CRatingDlgHandler::IDC_STAR_FIRST; id <= CRatingDlgHandler::IDC_STAR_LAST; ++id)
      EXPECT_EQ(::IsWindowEnabled(Item(id)) != FALSE, !c.readOnly) << id;
    // The record has five stars in each case; a read-only one leaves the page at 0 stars and byte
    // 0, and the plain one gives 5 and 255.
    EXPECT_EQ(page.GetRating().GetStars(), c.readOnly ? 0 : 5);
    EXPECT_EQ(page.GetRating().GetRatingByte(), c.readOnly ? 0 : 255);
  }
}

TEST(ReplaceInAllFiles, TheCommandsFieldReachesEveryOtherRecordOnly) {
  CFileInfo shown;
  shown.SetPathText(L"C:\\Musik\\a.mp3");
  shown.SetFileType(CFileInfo::eTypeMp3);
  shown.SetArtist(L"Berta");
  shown.SetTitle(L"A");
  shown.SetYear(2001);
  // Nothing is typed into the dialog in this test, so the values it hands out are those of the
  // shown record: "Berta" and 2001.
  CFileProperties dialog(&shown, nullptr, CFileProperties::IDD_SINGLE);

  shown.AddRef();  // the list's reference never deletes this one
  // Declared after the shown record, which lives on the stack, so the list is destroyed first and
  // never refers to a dead object.
  CFileInfoArray list;
  std::vector<CFileInfo*> records;
  list.Add(&shown);
  for (int i = 0; i < 3; ++i) {
    auto* r = new CFileInfo;
    r->SetPathText((L"C:\\Musik\\" + std::to_wstring(i) + L".mp3").c_str());
    r->SetFileType(CFileInfo::eTypeMp3);
    r->SetTitle((L"T" + std::to_wstring(i)).c_str());
    r->SetArtist(L"Alt");
    r->SetYear(1980);
    // The last record is virtual and must be passed over by each command.
    if (i == 2) r->SetStatusFlags(CFileInfo::eStatusVirtual);
    list.Add(r);
    // Bare pointers for the checks only; they hold while the list keeps the records.
    records.push_back(r);
  }
  // The list has four records. The shown one is the source and is skipped, the virtual one is
  // refused, and the count returned is the two that were written.
  EXPECT_EQ(ApplyToFiles(dialog, list, &shown, CFileProperties::IDC_REPLACE_ARTIST, nullptr), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(records[i]->GetArtist())), i == 2 ? L"Alt" : L"Berta") << i;
    // Title and year keep their own values, so the artist command copied the artist and nothing
    // else.
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(records[i]->GetTitle())), L"T" + std::to_wstring(i)) << i;
    EXPECT_EQ(records[i]->GetYear(), 1980) << i;
  }
  // Runs on the same list after the artist step: the first record goes from 1980 to 2001, the
  // virtual one stays at 1980.
  EXPECT_EQ(ApplyToFiles(dialog, list, &shown, CFileProperties::IDC_REPLACE_YEAR, nullptr), 2);
  EXPECT_EQ(records[0]->GetYear(), 2001);
  EXPECT_EQ(records[2]->GetYear(), 1980);
  // A command no page knows changes nothing.
  EXPECT_EQ(ApplyToFiles(dialog, list, &shown, 5042, nullptr), 0);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(shown.GetArtist())), L"Berta");
}

}  // namespace

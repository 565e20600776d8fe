/*
 * Checks a table of optical media kinds and the drop-down list filled from it. The fixture creates
 * a real parent window and combo box for each test, so results are read with Windows list messages
 * as well as through the class's own calls. Each row's item data links it to its medium: rows 0 to
 * 4 lead to kinds 1 to 5. The last test counts how often a selection event reaches a listener.
 */
#include "appgui/ComboBoxMedia.h"

#include <gtest/gtest.h>

#include <string>

#include "appgui/tests/AppGuiTestSupport.h"

namespace {

// Kinds 1 to 5 have a name and a capacity either in bytes or in seconds, not both. Numbers just
// outside that range, such as 0, 6 and -1, give an empty name and zeros.
TEST(MediaOptical, TheTableOfKinds) {
  struct Case {
    int kind;
    const wchar_t* name;
    LONGLONG bytes;
    int seconds;
  };
  const Case cases[] = {
      {1, L"Audio-CD", 0, 4440},
      {2, L"Daten-CD", 681574400LL, 0},
      {3, L"DVD", 4700372992LL, 0},
      {4, L"DVD (DL)", 8543666176LL, 0},
      {5, L"Blu-ray", 25025314816LL, 0},
      {0, L"", 0, 0},
      {6, L"", 0, 0},
      {-1, L"", 0, 0},
  };
  for (const Case& c : cases) {
    const CMediaOptical media(c.kind);
    EXPECT_EQ(std::wstring(media.GetName()), c.name) << c.kind;
    EXPECT_EQ(media.GetCapacityBytes(), c.bytes) << c.kind;
    EXPECT_EQ(media.GetCapacitySeconds(), c.seconds) << c.kind;
  }
  EXPECT_EQ(CMediaOptical().GetKind(), 0);
}

class SelectionListener : public COV_ComboBoxListener {
 public:
  explicit SelectionListener(COV_ComboBox* combo) : m_combo(combo) {}
  // Without the block on re-entry this would recurse without end, because each call fires the
  // event again.
  void OnComboSelChange(COV_Sender&) override {
    ++calls;
    // Firing the same event from inside the handler reaches nobody again.
    m_combo->NotifySelChange();
  }
  int calls = 0;

 private:
  COV_ComboBox* m_combo;
};

class ComboBoxMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr));
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VSCROLL | WS_CHILD | WS_VISIBLE, RECT{10, 10, 150, 120}, &parent,
                             3300));
  }
  void TearDown() override {
    combo.DestroyWindow();
    parent.DestroyWindow();
  }
  // CB_GETLBTEXTLEN leaves out the terminator and gives -1 for a bad index. The buffer therefore
  // gets one extra character, which the resize drops again, and a bad index ends as an empty
  // string.
  std::wstring Text(int index) {
    const LRESULT length = combo.SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring text(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
    combo.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    return text;
  }
  CWnd parent;
  CComboBoxMedia combo;
};

TEST_F(ComboBoxMediaTest, FillListsTheFiveKindsWithTheAudioCDSelected) {
  CMediaOptical none;
  EXPECT_FALSE(combo.GetSelectedMedia(none));  // empty list
  combo.Fill();
  ASSERT_EQ(combo.SendMessage(CB_GETCOUNT), 5);
  const wchar_t* names[] = {L"Audio-CD", L"Daten-CD", L"DVD", L"DVD (DL)", L"Blu-ray"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Text(i), names[i]);
    EXPECT_EQ(combo.SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(i)), i);
  }
  EXPECT_EQ(combo.GetCurSel(), 0);
  CMediaOptical media;
  ASSERT_TRUE(combo.GetSelectedMedia(media));
  EXPECT_EQ(media.GetKind(), 1);
  EXPECT_EQ(media.GetCapacitySeconds(), 4440);
  EXPECT_EQ(media.GetCapacityBytes(), 0);
  combo.SetCurSel(4);
  ASSERT_TRUE(combo.GetSelectedMedia(media));
  EXPECT_EQ(media.GetKind(), 5);
  // Filled again, the kinds are not doubled in the array.
  combo.ResetContent();
  combo.Fill();
  EXPECT_EQ(combo.GetMedia().size(), 5u);
}

TEST_F(ComboBoxMediaTest, NoSelectionOrForeignItemDataSelectsNothing) {
  combo.Fill();
  CMediaOptical media(3);
  combo.SetCurSel(-1);
  EXPECT_FALSE(combo.GetSelectedMedia(media));
  EXPECT_EQ(media.GetKind(), 3);  // untouched
  combo.SetCurSel(2);
  // Row 2 stays selected, but 9 lies beyond the five media, so the lookup has to fail on the item
  // data alone.
  combo.SendMessage(CB_SETITEMDATA, 2, 9);
  EXPECT_FALSE(combo.GetSelectedMedia(media));
  EXPECT_EQ(media.GetKind(), 3);
}

TEST_F(ComboBoxMediaTest, AListenerFiringTheSameEventAgainIsNotCalledAgain) {
  combo.Fill();
  SelectionListener listener(&combo);
  combo.COV_ComboBoxListenerAccu::AddListener(&listener, 0);
  combo.NotifySelChange();
  EXPECT_EQ(listener.calls, 1);
  // A second event from outside arrives, so the block lasts only while a notification is running.
  combo.NotifySelChange();
  EXPECT_EQ(listener.calls, 2);
  // The listener is a local object and dies before the fixture's combo box, so it has to be taken
  // off here.
  combo.COV_ComboBoxListenerAccu::RemoveListener(&listener);
}

}  // namespace

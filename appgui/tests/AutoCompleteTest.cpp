// Edit-field auto-completion: the enumerators over a library view's filters
// (their cursor rules, the combined list, copies of the values) and the
// suggestion pop-up under a real edit window, driven with injected keys and
// clicks (headless).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "appgui/AutoComplete.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/system/Uuid.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

// Runs during static initialisation, before main and so before a test can create a window. The
// last argument 0 leaves a value that is already set alone, so the environment can still choose
// another one.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);
namespace headless = sonvera::win32::user::headless;
using OvOSAL::OvString;

namespace ui {
inline void Pump() { skintest::PumpAll(); }
inline void Click(HWND hwnd, int x, int y) {
  sonvera::controls::tests::raw::ClickScreen(sonvera::controls::tests::raw::ScreenOf(hwnd, x, y));
  Pump();
}
}  // namespace ui

// The library view's filters: 0 genres, 1 artists, 2 albums.
class FakeView : public IOvACValueSource {
 public:
  // Fills the caller's vector with copies made under the lock, so one call sees the values of a
  // single Set, not half of two. Values with count 0 are handed over too; leaving them out is up
  // to the lists under test. An unknown filter returns false and leaves the vector as it was.
  bool CopyFilterValues(int filter, std::vector<COvACValue>& values) override {
    std::lock_guard<std::mutex> hold(lock);
    ++copies;
    if (filter < 0 || filter > 2) return false;
    values.clear();
    for (const auto& [text, count] : filters[filter]) values.push_back(COvACValue{OvString(text.c_str()), count});
    return true;
  }
  // Replaces one filter as a whole under the lock that CopyFilterValues takes, which lets a test
  // call it from a second thread. The filter must be 0 to 2.
  void Set(int filter, std::vector<std::pair<std::wstring, unsigned>> values) {
    std::lock_guard<std::mutex> hold(lock);
    filters[filter] = std::move(values);
  }
  std::mutex lock;
  std::vector<std::pair<std::wstring, unsigned>> filters[3];
  // Changes under the lock and counts refused calls too, so it tells how often the lists went back
  // to the view.
  int copies = 0;
};

// Everything Next hands out, in calls of `batch`, until S_FALSE.
std::vector<std::wstring> Drain(OvACEnumString* list, ULONG batch = 2) {
  std::vector<std::wstring> texts;
  std::vector<LPOLESTR> out(batch);
  // The limit ends the loop even if a list never reports its end; with the default batch of 2 that
  // is after at most 200 texts.
  for (int guard = 0; guard < 100; ++guard) {
    ULONG fetched = 0;
    const HRESULT hr = list->Next(batch, out.data(), &fetched);
    // The texts are taken before the result is looked at, because the last call can return S_FALSE
    // together with a partly filled batch. The five combined values in a batch of 10 come that
    // way.
    for (ULONG i = 0; i < fetched; ++i) {
      texts.emplace_back(out[i]);
      // Next allocates each string for its caller, who has to free it with the COM allocator once
      // the copy is made.
      CoTaskMemFree(out[i]);
    }
    if (hr != S_OK) break;
  }
  return texts;
}

class AutoCompleteListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.Set(0, {{L"Rock", 3}, {L"Jazz", 1}});
    // The count 0 makes "Niemand" an unused value: the view delivers it, the lists must not.
    view.Set(1, {{L"Abba", 2}, {L"Niemand", 0}, {L"Rock", 1}});
    view.Set(2, {{L"Arrival", 1}});
    manager.SetValueSource(&view);
  }
  // Declared before the manager that is given its address, so it is destroyed after it.
  FakeView view;
  COvACManager manager;
};

// The manager numbers its lists differently from the view: list 0 reads filter 1 (artists), list 1
// filter 2 (albums), list 2 filter 0 (genres), and list 3 joins them in that order. Values keep
// the order of the view, which is why Rock stands before Jazz.
TEST_F(AutoCompleteListTest, EachListReadsItsFilterAndSkipsUnusedValues) {
  EXPECT_EQ(Drain(manager.GetEnumerator(0)), (std::vector<std::wstring>{L"Abba", L"Rock"}));
  EXPECT_EQ(Drain(manager.GetEnumerator(1)), (std::vector<std::wstring>{L"Arrival"}));
  EXPECT_EQ(Drain(manager.GetEnumerator(2)), (std::vector<std::wstring>{L"Rock", L"Jazz"}));
  // Equal texts of different filters both stay in the combined list.
  EXPECT_EQ(Drain(manager.GetEnumerator(3), 10),
            (std::vector<std::wstring>{L"Abba", L"Rock", L"Arrival", L"Rock", L"Jazz"}));
  EXPECT_EQ(manager.GetEnumerator(4), nullptr);
}

TEST_F(AutoCompleteListTest, NextAtTheEndStartsOverAndSkipNeverReachesTheEnd) {
  OvACEnumString* genres = manager.GetEnumerator(2);
  LPOLESTR out[2] = {};
  // Starts at a number the test does not expect, so the 2 checked below must have been written by
  // Next.
  ULONG fetched = 7;
  EXPECT_EQ(genres->Next(1, nullptr, &fetched), E_INVALIDARG);
  ASSERT_EQ(genres->Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  CoTaskMemFree(out[0]);
  CoTaskMemFree(out[1]);
  // Both genres have been handed out, so this call delivers nothing, and it also puts the cursor
  // back to the start for the next one.
  EXPECT_EQ(genres->Next(2, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // The slot still held the pointer freed above; null shows that Next clears the slots it does not
  // fill.
  EXPECT_EQ(out[0], nullptr);
  ASSERT_EQ(genres->Next(1, out, &fetched), S_OK);  // started over
  EXPECT_EQ(std::wstring(out[0]), L"Rock");
  CoTaskMemFree(out[0]);

  // One value remains: skipping exactly one would reach the end.
  EXPECT_EQ(genres->Skip(1), S_FALSE);
  EXPECT_EQ(genres->GetCursor(), 1u);
  genres->Reset();
  EXPECT_EQ(genres->Skip(1), S_OK);
  EXPECT_EQ(genres->GetCursor(), 1u);
}

TEST_F(AutoCompleteListTest, TheCombinedListIsRebuiltOnlyWhenTheTotalChanges) {
  OvACEnumString* all = manager.GetEnumerator(3);
  // Two artists, one album and two genres make 5; this total is what decides about a rebuild
  // below.
  ASSERT_EQ(Drain(all, 10).size(), 5u);
  // One value replaced by another: the total stays, the old list stays.
  view.Set(2, {{L"Gold", 1}});
  // Gold takes the place of Arrival, so the sum is still 2 + 1 + 2 = 5 and the combined list keeps
  // showing Arrival.
  all->MarkForRefresh();
  EXPECT_EQ(Drain(all, 10), (std::vector<std::wstring>{L"Abba", L"Rock", L"Arrival", L"Rock", L"Jazz"}));
  // A second album raises the total to 6. Now the list is built anew, and Gold, missed before,
  // appears along with Waterloo.
  view.Set(2, {{L"Gold", 1}, {L"Waterloo", 1}});
  all->MarkForRefresh();
  EXPECT_EQ(Drain(all, 10), (std::vector<std::wstring>{L"Abba", L"Rock", L"Gold", L"Waterloo", L"Rock", L"Jazz"}));

  // Refreshing the combined list moves the single lists to their starts.
  OvACEnumString* artists = manager.GetEnumerator(0);
  LPOLESTR out[1] = {};
  ULONG fetched = 0;
  artists->Reset();
  // Moves the artists' cursor off 0, otherwise the check at the end could not tell a rewind from a
  // cursor that never moved.
  ASSERT_EQ(artists->Next(1, out, &fetched), S_OK);
  CoTaskMemFree(out[0]);
  ASSERT_EQ(artists->GetCursor(), 1u);
  all->MarkForRefresh();
  // MarkForRefresh only sets the wish; the values are read at the next use. Skipping zero values
  // is such a use and does not move the list's own cursor.
  all->Skip(0);
  EXPECT_EQ(artists->GetCursor(), 0u);
}

TEST_F(AutoCompleteListTest, ACloneStartsAtTheBeginningWithTheSameValues) {
  OvACEnumString* artists = manager.GetEnumerator(0);
  // Moves the source forward first, so that a clone that took over the cursor would show 1 instead
  // of 0.
  ASSERT_EQ(artists->Skip(1), S_OK);
  OvACEnumString* clone = nullptr;
  ASSERT_EQ(artists->Clone(&clone), S_OK);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetCursor(), 0u);
  EXPECT_EQ(clone->GetValues().size(), artists->GetValues().size());
  // Clone wants a pointer that is null on entry. One that already holds an object is refused, so a
  // reference cannot be lost by overwriting it.
  OvACEnumString* notEmpty = clone;
  EXPECT_EQ(artists->Clone(&notEmpty), E_INVALIDARG);
  EXPECT_EQ(artists->Clone(nullptr), E_INVALIDARG);
  void* unknown = nullptr;
  EXPECT_EQ(clone->QueryInterface(IID_IEnumString, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<IUnknown*>(clone));
  // Two references are open, one from Clone and one from QueryInterface, and each needs its own
  // Release.
  clone->Release();
  clone->Release();
}

TEST_F(AutoCompleteListTest, TheListsKeepCopiesWhileTheViewChangesUnderThem) {
  OvACEnumString* artists = manager.GetEnumerator(0);
  artists->Skip(0);  // refresh now
  view.Set(1, {});   // the view drops its records
  // The list was filled by the Skip above and has not been marked since, so the emptied view does
  // not show yet.
  EXPECT_EQ(Drain(artists), (std::vector<std::wstring>{L"Abba", L"Rock"}));

  // A view that keeps changing its records on another thread while lists
  // refresh: every text handed out is one the view really had.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Keeps replacing the artists with texts of changing content and length. For i = 47 these are
    // "Abba5" and seven x; when i is a multiple of 40 the second text is empty, which the check
    // below accepts as well.
    for (int i = 0; !stop; ++i)
      view.Set(1, {{L"Abba" + std::to_wstring(i % 7), 1}, {std::wstring(static_cast<size_t>(i % 40), L'x'), 1}});
  });
  // Collected in a flag and checked after the join. Leaving the test early with the writer still
  // joinable would end the whole process.
  bool allValid = true;
  for (int round = 0; round < 300; ++round) {
    // Without this mark the rounds after the first would only repeat the stored copy and never
    // meet the writer.
    artists->MarkForRefresh();
    for (const auto& text : Drain(artists, 3))
      allValid = allValid && (text.rfind(L"Abba", 0) == 0 || text.find_first_not_of(L'x') == std::wstring::npos);
  }
  stop = true;
  writer.join();
  EXPECT_TRUE(allValid);
  // The refresh at the top of the test and the 300 marked rounds each ask the view at least once,
  // which makes more than 300 calls.
  EXPECT_GT(view.copies, 300);
}

TEST_F(AutoCompleteListTest, WithoutAViewTheListsAreEmpty) {
  // The manager still has its list objects without a source; they are just empty, the combined one
  // included.
  manager.SetValueSource(nullptr);
  EXPECT_TRUE(Drain(manager.GetEnumerator(3)).empty());
  EXPECT_TRUE(Drain(manager.GetEnumerator(0)).empty());
}

// ---- the pop-up under an edit -----------------------------------------------------

class AutoCompletePopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The attach calls below have an effect only while this global setting is on. One test
    // switches it off for a moment, so it is set again for each test.
    g_regcommon_AutoComplete = 1;
    // Roxette begins with the letters most tests type, but has count 0 and must not be suggested.
    view.Set(1, {{L"The Rolling Stones", 4}, {L"Rod Stewart", 2}, {L"Abba", 1}, {L"Roxette", 0}});
    view.Set(2, {{L"Rock Classics", 1}});
    view.Set(0, {{L"Rock", 1}});
    // This manager is shared by all tests of the fixture, unlike the one in the list tests, so
    // what a test leaves in it reaches the next.
    manager = COvACManager::GetInstance();
    manager->SetValueSource(&view);
    static const wchar_t* cls = sonvera::controls::tests::raw::RegisterTestClass(L"ACTestParent", ::DefWindowProcW);
    parent = ::CreateWindowExW(0, cls, L"Eltern", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
    edit = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 22,
                             parent, nullptr, nullptr, nullptr);
    other = ::CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 60, 200, 22, parent, nullptr,
                              nullptr, nullptr);
    ::SetForegroundWindow(parent);
    ::SetFocus(edit);
    ui::Pump();
  }
  void TearDown() override {
    // A test may have destroyed the parent itself. Destroying it also takes both edits along.
    if (::IsWindow(parent)) ::DestroyWindow(parent);
    ui::Pump();
    // The view is a member and dies with the fixture while the manager lives on, so the pointer
    // has to be taken back here.
    manager->SetValueSource(nullptr);
  }
  // The keys are injected as input and reach whichever window has the focus, so the edit must have
  // it. Pumping lets the edit and its pop-up handle them before the test looks.
  void TypeText(const wchar_t* text) {
    headless::Type(text);
    ui::Pump();
  }
  void Key(UINT vk) {
    sonvera::controls::tests::raw::Press(vk);
    ui::Pump();
  }
  std::vector<std::wstring> Suggestions() {
    std::vector<std::wstring> texts;
    for (const auto& s : manager->GetSuggestions(edit)) texts.emplace_back(s);
    return texts;
  }
  FakeView view;
  COvACManager* manager = nullptr;
  HWND parent = nullptr, edit = nullptr, other = nullptr;
};

TEST_F(AutoCompletePopupTest, TypingListsTheMatchingArtistsUnderTheEdit) {
  // The 0 is the manager's list number, so it means artists, not the view's filter 0.
  manager->AttachAutoComplete(edit, 0, false, false);
  ASSERT_TRUE(manager->IsAttached(edit));
  TypeText(L"ro");
  HWND popup = manager->GetPopup(edit);
  ASSERT_NE(popup, nullptr);
  // Word starts match; unused values and other filters are left out.
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"Rod Stewart", L"The Rolling Stones"}));
  RECT e{}, p{};
  ::GetWindowRect(edit, &e);
  ::GetWindowRect(popup, &p);
  EXPECT_EQ(p.top, e.bottom);
  EXPECT_EQ(p.left, e.left);
  EXPECT_EQ(::GetFocus(), edit);

  TypeText(L"l");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"The Rolling Stones"}));
  // The text is now "rolx", which no value matches, and the pop-up goes away instead of staying
  // open empty.
  TypeText(L"x");
  EXPECT_EQ(manager->GetPopup(edit), nullptr);
}

TEST_F(AutoCompletePopupTest, TypedUmlautsMatchValuesThatBeginWithTheCapitalOne) {
  // "Arzt und Co" is there to be left out: the typed umlaut matches its capital form, but not the
  // plain letter A.
  view.Set(1, {{L"Die \u00C4rzte", 3}, {L"\u00D6sterreich Trio", 1}, {L"Arzt und Co", 1}});
  manager->AttachAutoComplete(edit, 0, false, false);
  TypeText(L"\u00E4");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"Die \u00C4rzte"}));
  ::SetWindowTextW(edit, L"");
  ui::Pump();
  TypeText(L"\u00F6s");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"\u00D6sterreich Trio"}));
}

TEST_F(AutoCompletePopupTest, ArrowsAndEnterPickEscapeCloses) {
  manager->AttachAutoComplete(edit, 3, false, false);
  TypeText(L"ro");
  ASSERT_EQ(Suggestions(), (std::vector<std::wstring>{L"Rock", L"Rock Classics", L"Rod Stewart", L"The Rolling Stones"}));
  // Nothing is selected when the pop-up opens, so the first press selects row 0 and the second row
  // 1.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(manager->GetSelection(edit), 1);
  Key(VK_UP);
  Key(VK_UP);
  // From row 1 this takes three presses. There is one position between the top row and the last; a
  // direct wrap from 0 to 3 would have ended on row 2.
  Key(VK_UP);  // past the top: wraps to the last row
  EXPECT_EQ(manager->GetSelection(edit), 3);
  Key(VK_RETURN);
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(edit), L"The Rolling Stones");
  EXPECT_EQ(manager->GetPopup(edit), nullptr);

  ::SetWindowTextW(edit, L"");
  TypeText(L"ab");
  ASSERT_NE(manager->GetPopup(edit), nullptr);
  Key(VK_ESCAPE);
  EXPECT_EQ(manager->GetPopup(edit), nullptr);
  // Escape closes the list without touching what was typed.
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(edit), L"ab");
}

TEST_F(AutoCompletePopupTest, AClickPicksARowAndTheEditKeepsTheFocus) {
  manager->AttachAutoComplete(edit, 0, false, false);
  TypeText(L"ro");
  HWND popup = manager->GetPopup(edit);
  ASSERT_NE(popup, nullptr);
  RECT p{};
  ::GetClientRect(popup, &p);
  // The list shows two rows, so half the client height is one row. With a height of 32 the click
  // lands at y = 16 + 8 = 24, the middle of the second row.
  const int rowHeight = p.bottom / 2;
  ui::Click(popup, 20, rowHeight + rowHeight / 2);
  EXPECT_EQ(sonvera::controls::tests::raw::TextOf(edit), L"The Rolling Stones");
  EXPECT_EQ(manager->GetPopup(edit), nullptr);
  EXPECT_EQ(::GetFocus(), edit);

  ::SetWindowTextW(edit, L"");
  TypeText(L"ro");
  ASSERT_NE(manager->GetPopup(edit), nullptr);
  ::SetFocus(other);
  ui::Pump();
  EXPECT_EQ(manager->GetPopup(edit), nullptr);
}

TEST_F(AutoCompletePopupTest, SettingOffSecondAttachDisableDetachAndDestroy) {
  // Kept for comparison: an edit that was refused or detached must have its own window procedure,
  // as if nothing had been attached.
  const LONG_PTR own = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
  g_regcommon_AutoComplete = 0;
  manager->AttachAutoComplete(edit, 0, false, false);
  EXPECT_FALSE(manager->IsAttached(edit));
  EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), own);
  g_regcommon_AutoComplete = 1;

  manager->AttachAutoComplete(edit, 1, false, false);  // albums
  // The first attachment stays as it is. If this call replaced it, "ro" would list Rod Stewart and
  // The Rolling Stones instead of the album.
  manager->AttachAutoComplete(edit, 0, false, false);  // ignored
  TypeText(L"ro");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"Rock Classics"}));

  manager->EnableAutoComplete(edit, false);
  EXPECT_EQ(manager->GetPopup(edit), nullptr);
  // The text becomes "roc", which still matches Rock Classics, so only the switched-off state
  // keeps the pop-up away.
  TypeText(L"c");
  EXPECT_EQ(manager->GetPopup(edit), nullptr);

  manager->DetachAutoComplete(edit);
  EXPECT_FALSE(manager->IsAttached(edit));
  EXPECT_EQ(::GetWindowLongPtrW(edit, GWLP_WNDPROC), own);

  manager->AttachAutoComplete(other, 0, false, false);
  ASSERT_TRUE(manager->IsAttached(other));
  ::DestroyWindow(other);
  // No detach call is made here; the destruction of the edit alone ends its attachment.
  EXPECT_FALSE(manager->IsAttached(other));
}

TEST_F(AutoCompletePopupTest, ClosingTheWindowWithOpenSuggestionsEndsTheAttachment) {
  manager->AttachAutoComplete(edit, 0, false, false);
  TypeText(L"ro");
  HWND popup = manager->GetPopup(edit);
  ASSERT_NE(popup, nullptr);
  ::DestroyWindow(parent);
  ui::Pump();
  EXPECT_FALSE(manager->IsAttached(edit));
  // The suggestions must go with the edit, although only the parent was destroyed by the test.
  EXPECT_FALSE(::IsWindow(popup));
}

TEST_F(AutoCompletePopupTest, RefreshOnFocusPicksUpNewValues) {
  // The last argument asks for fresh values whenever the edit gets the focus; the other tests pass
  // false.
  manager->AttachAutoComplete(edit, 0, false, true);
  TypeText(L"ab");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"Abba"}));
  // The attached list learns of these values only through the change of focus that follows. AC/DC
  // begins with "ac" and stays out of the result for "ab".
  view.Set(1, {{L"Abba", 1}, {L"AC/DC", 1}, {L"Abbey Road Band", 1}});
  ::SetFocus(other);
  ::SetFocus(edit);
  ui::Pump();
  ::SetWindowTextW(edit, L"");
  TypeText(L"ab");
  EXPECT_EQ(Suggestions(), (std::vector<std::wstring>{L"Abba", L"Abbey Road Band"}));
}

}  // namespace

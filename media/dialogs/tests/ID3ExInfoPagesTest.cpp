// The extended ID3 pages: a frame is written only when its text changed
// from what was loaded, the tempo rules of "TBPM", the content type from
// the loaded record's genre, and cancel.
#include "media/dialogs/ID3ExInfoPages.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <string>

#include "media/FileInfo.h"
#include "media/FileInfoEx.h"
#include "platform/mfc/tests/DialogTestSupport.h"

namespace {

std::wstring Extra(const CFileInfoEx& r, const wchar_t* frame) {
  const wchar_t* text = r.GetExtraField(frame);
  return text != nullptr ? text : L"<none>";
}

// Returns a heap record on which one reference is already taken. The calling test owns that
// reference and gives it back with Release when its checks are done.
CFileInfoEx* Mp3() {
  auto* r = new CFileInfoEx;
  r->AddRef();
  r->SetPathText(L"C:\\Musik\\lied.mp3");
  r->SetFileType(CFileInfo::eTypeMp3);
  return r;
}

// One fixture for both extended pages; only the page class differs, and the dialog id comes from
// the page itself.
template <class Page>
class ExPage : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)mfc_dialog_test::g_headless;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften", WS_POPUP | WS_VISIBLE,
                                CRect(0, 0, 480, 480), nullptr, 0));
    ASSERT_TRUE(page.Create(page.GetDialogId(), &parent));
  }
  // The child page goes before its parent, the reverse of SetUp.
  void TearDown() override {
    page.DestroyWindow();
    parent.DestroyWindow();
  }
  HWND Item(UINT id) const { return ::GetDlgItem(page.GetSafeHwnd(), static_cast<int>(id)); }
  CWnd parent;
  Page page;
};

using ID3Ex1InfoPage = ExPage<CID3Ex1InfoPage>;
using ID3Ex2InfoPage = ExPage<CID3Ex2InfoPage>;

// TCOM is loaded and left alone, TPE2 is loaded and emptied, TEXT is typed, and TIT1 and TIT3 are
// neither loaded nor typed. One apply thus covers each way a frame can differ, or not, from the
// loaded text.
TEST_F(ID3Ex1InfoPage, OnlyChangedFramesAreWritten) {
  CFileInfoEx* r = Mp3();
  r->SetExtraField(L"TCOM", L"Bach");
  r->SetExtraField(L"TPE2", L"Orchester A");
  page.SetFileInfo(r);
  EXPECT_EQ(mfc_dialog_test::TextOf(Item(4264)), L"Bach");
  EXPECT_EQ(mfc_dialog_test::TextOf(Item(5831)), L"");
  ::SetWindowTextW(Item(4254), L"");             // TPE2 emptied
  ::SetWindowTextW(Item(4262), L"Goethe");       // TEXT typed
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_EQ(page.ApplyToFileInfo(r, IDOK), 1);
  EXPECT_TRUE(page.IsChanged());
  EXPECT_EQ(Extra(*r, L"TCOM"), L"Bach");
  EXPECT_EQ(Extra(*r, L"TPE2"), L"") << "emptied: written as an empty text";
  EXPECT_EQ(Extra(*r, L"TEXT"), L"Goethe");
  EXPECT_EQ(Extra(*r, L"TIT1"), L"<none>") << "empty and untouched: not written";
  EXPECT_FALSE(r->HasExtraField(L"TIT3"));
  // Cancel writes nothing and answers 0.
  CFileInfoEx* other = Mp3();
  // The page still holds the typed "Goethe" from UpdateData, so only the command keeps it out of
  // this record.
  EXPECT_EQ(page.ApplyToFileInfo(other, IDCANCEL), 0);
  EXPECT_FALSE(other->HasExtraField(L"TEXT"));
  // A record that is not a plain MP3 gets nothing.
  CFileInfoEx* ogg = Mp3();
  ogg->SetFileType(CFileInfo::eTypeOgg);
  page.ApplyToFileInfo(ogg, IDOK);
  EXPECT_FALSE(ogg->HasExtraField(L"TEXT"));
  for (CFileInfoEx* x : {r, other, ogg}) x->Release();
}

TEST_F(ID3Ex2InfoPage, TempoRules) {
  // The number and the frame part ways: 120.6 is kept as a float but written as the rounded "121",
  // and zero, negative or empty input gives tempo 0 and no frame.
  struct Case {
    const wchar_t* text;
    float tempo;
    const wchar_t* frame;
  } cases[] = {
      {L"120.6", 120.6f, L"121"},
      {L"0", 0.0f, L"<none>"},
      {L"-5", 0.0f, L"<none>"},
      {L"", 0.0f, L"<none>"},
  };
  for (const Case& c : cases) {
    CFileInfoEx* r = Mp3();
    // A starting tempo of 99 shows that a result of 0 was really written by the page and is not
    // just the default.
    r->SetTempo(99.0f);
    page.SetFileInfo(r);
    ::SetWindowTextW(Item(5845), c.text);
    ASSERT_TRUE(page.UpdateData(TRUE));
    page.ApplyToFileInfo(r, IDOK);
    // The message is the length of the typed text, which differs per case (5, 1, 2, 0) and so
    // names the failing one.
    EXPECT_FLOAT_EQ(r->GetTempo(), c.tempo) << std::wstring(c.text).size();
    EXPECT_EQ(Extra(*r, L"TBPM"), c.frame) << std::wstring(c.text).size();
    r->Release();
  }
}

TEST_F(ID3Ex2InfoPage, TheContentTypeIsTheLoadedRecordsGenre) {
  CFileInfoEx* rock = Mp3();
  rock->SetGenre(L"Rock");
  page.SetFileInfo(rock);
  // The hide and show gives the page a new show transition after the load; the content type is
  // checked only after it.
  page.ShowWindow(SW_HIDE);
  page.ShowWindow(SW_SHOW);
  EXPECT_EQ(mfc_dialog_test::TextOf(Item(4245)), L"Rock");
  EXPECT_NE(::GetWindowLongW(Item(4245), GWL_STYLE) & ES_READONLY, 0);
  CFileInfoEx* none = Mp3();
  page.SetFileInfo(none);
  page.ShowWindow(SW_HIDE);
  page.ShowWindow(SW_SHOW);
  EXPECT_EQ(mfc_dialog_test::TextOf(Item(4245)), L"") << "whatever record was shown before";
  // Applied after showing: "TCON" becomes the loaded genre.
  ASSERT_TRUE(page.UpdateData(TRUE));
  // The page last loaded the record without a genre, so the rock record has to be loaded again
  // before "TCON" can become "Rock".
  page.SetFileInfo(rock);
  page.ShowWindow(SW_HIDE);
  page.ShowWindow(SW_SHOW);
  ASSERT_TRUE(page.UpdateData(TRUE));
  page.ApplyToFileInfo(rock, IDOK);
  EXPECT_EQ(Extra(*rock, L"TCON"), L"Rock");
  rock->Release();
  none->Release();
}

}  // namespace

// The question dialog opened modally: the hint in the field until its first
// focus, and OK ending with the typed question or as cancelled (never
// focused, focused and left empty).

#include <gtest/gtest.h>

#include <string>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "online/albums/ZomraGetQuestionDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::wstring FieldText(HWND box) {
  wchar_t text[256] = L"";
  ::GetWindowTextW(::GetDlgItem(box, CZomraGetQuestionDlg::IDC_QUESTION), text, 256);
  return text;
}

class QuestionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

TEST_F(QuestionDialog, OkTakesOnlyAQuestionTypedIntoTheField) {
  const std::wstring hint = L"Geben Sie hier Ihre Frage / Ihren Suchbegriff ein*";
  struct Case {
    bool focus;
    const wchar_t* typed;
    INT_PTR result;
    std::wstring question;
  } const cases[] = {
      {false, nullptr, IDCANCEL, hint},            // OK before the field was ever focused
      {true, L"", IDCANCEL, L""},                  // focused, left empty
      {true, L"Wie brenne ich eine CD?", IDOK, L"Wie brenne ich eine CD?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed != nullptr ? c.typed : L"(not focused)");
    std::wstring before, afterFocus;
    main.Script({[&](HWND box) {
      before = FieldText(box);
      if (c.focus) {
        ::SetFocus(::GetDlgItem(box, CZomraGetQuestionDlg::IDC_QUESTION));
        afterFocus = FieldText(box);
        ::SetWindowTextW(::GetDlgItem(box, CZomraGetQuestionDlg::IDC_QUESTION), c.typed);
      } else {
        // The focus elsewhere: on the button.
        ::SetFocus(::GetDlgItem(box, IDOK));
      }
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    CZomraGetQuestionDlg dialog(&main);
    EXPECT_EQ(c.result, dialog.DoModal());
    EXPECT_EQ(hint, before) << "the field does not start with the hint";
    if (c.focus) { EXPECT_EQ(L"", afterFocus) << "the first focus left the hint in the field"; }
    EXPECT_EQ(c.question, std::wstring(dialog.m_strQuestion.GetString()));
    EXPECT_EQ(c.focus, dialog.m_bEdited);
  }
}

// The question dialog and the audio-source choice each open on their own
// template, whichever was made first (they once shared one id, and one of
// them showed the other's controls).
TEST_F(QuestionDialog, TheQuestionAndTheAudioSourceChoiceKeepTheirOwnTemplates) {
  CZomraGetQuestionDlg question(&main);
  CChooseAudioSourceDlg source(&main);
  std::wstring questionTitle;
  bool questionField = false, sourceButton = false, sourceField = true;
  main.Script({[&](HWND box) {
    wchar_t title[128] = L"";
    ::GetWindowTextW(box, title, 128);
    questionTitle = title;
    questionField = ::GetDlgItem(box, CZomraGetQuestionDlg::IDC_QUESTION) != nullptr;
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  question.DoModal();
  main.Script({[&](HWND box) {
    sourceButton = ::GetDlgItem(box, CChooseAudioSourceDlg::IDC_BTN_FROM_ALBUM) != nullptr;
    sourceField = ::GetDlgItem(box, CZomraGetQuestionDlg::IDC_QUESTION) != nullptr;
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  source.DoModal();
  EXPECT_EQ(L"Wissen finden", questionTitle);
  EXPECT_TRUE(questionField) << "the question dialog has no question field";
  EXPECT_TRUE(sourceButton) << "the audio-source choice has no album button";
  EXPECT_FALSE(sourceField) << "the audio-source choice shows the question's field";
}

}  // namespace

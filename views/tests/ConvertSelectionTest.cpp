// The convert commands of a file list: the selection goes to the program's
// converter after the question for large selections; without a converter
// the command goes on to the main window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FileInfoArray.h"
#include "views/ContextMenuResources.h"
#include "views/tests/ContentViewTestSupport.h"

namespace {

using namespace contentview_test;

std::vector<std::wstring> g_converted;
int g_calls = 0;
bool Converter(CFileInfoArray& files) {
  ++g_calls;
  g_converted.clear();
  for (int i = 0; i < files.GetCount(); ++i)
    g_converted.push_back(static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()));
  return true;
}

struct Forwarded : IListenerContentViewMenu {
  std::vector<UINT> ids;
  int OnContentViewCommand(UINT id, CContentView*) override {
    ids.push_back(id);
    return 1;
  }
};

TEST(ConvertSelection, TheCommandsHandTheSelectionToTheConverter) {
  CContentViewFiles::SetSelectionConverter(&Converter);
  for (bool answer : {true, false}) {
    g_calls = 0;
    FakeHost host;
    host.answer = answer;
    FakeFilesView view;
    view.Select({Mp3(L"C:\\Musik\\Eins.mp3"), Mp3(L"C:\\Musik\\Zwei.mp3")});
    EXPECT_EQ(view.OnCommand(35023), 1);
    ASSERT_FALSE(host.questions.empty());
    EXPECT_EQ(host.questions.front(), (Question{2, 40, 200, views::IDS_MANY_FILES}));
    EXPECT_EQ(g_calls, answer ? 1 : 0);
    if (answer) { EXPECT_EQ(g_converted, (std::vector<std::wstring>{L"C:\\Musik\\Eins.mp3", L"C:\\Musik\\Zwei.mp3"})); }
  }
  CContentViewFiles::SetSelectionConverter(nullptr);
}

TEST(ConvertSelection, WithoutAConverterTheCommandGoesToTheMainWindow) {
  CContentViewFiles::SetSelectionConverter(nullptr);
  g_calls = 0;
  FakeHost host;
  FakeFilesView view;
  Forwarded main;
  view.AddMenuListener(&main);
  view.Select({Mp3(L"C:\\Musik\\Eins.mp3")});
  EXPECT_EQ(view.OnCommand(35024), 1);
  EXPECT_EQ(main.ids, std::vector<UINT>{35024});
  EXPECT_EQ(g_calls, 0);
  view.RemoveMenuListener(&main);
}

}  // namespace

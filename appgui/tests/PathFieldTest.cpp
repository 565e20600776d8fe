// A field that takes a path: what a person types in the host form is read
// in the program's form and shown so; the program's forms stay as typed.
#include "appgui/PathField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/mfc/DataExchange.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr int kField = 100;

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

TEST(PathField, TakesTheHostFormInTheProgramsForm) {
  const char* saved = std::getenv("HOME");
  const std::string home = saved != nullptr ? saved : "";
  setenv("HOME", "/home/anna", 1);
  HWND dialog = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  HWND field = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 180, 20, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kField)), nullptr, nullptr);
  ASSERT_NE(field, nullptr);
  struct Case {
    const wchar_t* typed;
    const wchar_t* read;
  } cases[] = {{L"/home/anna/Musik", L"Z:\\home\\anna\\Musik"},
               {L"~/Musik/", L"Z:\\home\\anna\\Musik\\"},
               {L"Z:\\home\\anna", L"Z:\\home\\anna"},
               {L"Musik", L"Musik"},
               {L"", L""}};
  for (const Case& c : cases) {
    ::SetWindowTextW(field, c.typed);
    CString value = L"alt";
    CDataExchange read(CWnd::FromHandle(dialog), TRUE);
    DDX_PathText(&read, kField, value);
    EXPECT_EQ(std::wstring(value.GetString()), c.read) << c.typed;
    EXPECT_EQ(TextOf(field), c.read) << c.typed;
  }
  // Filling the field shows the member as it is.
  CString value = L"/bleibt/so";
  CDataExchange fill(CWnd::FromHandle(dialog), FALSE);
  DDX_PathText(&fill, kField, value);
  EXPECT_EQ(TextOf(field), L"/bleibt/so");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(TypedPath(L"~"))), L"Z:\\home\\anna");
  ::DestroyWindow(dialog);
  if (saved != nullptr) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace

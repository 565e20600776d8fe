// The media lists ask the program, once its main window is installed, what
// it knows: whether mail can be sent, whether the clipboard holds a picture.

#include <gtest/gtest.h>

#include "app/MailSender.h"
#include "mainwindow/MainWindowInstall.h"
#include "platform/win32/user/Clipboard.h"
#include "views/ContentViewHost.h"

namespace {

TEST(ContentViewProgramHost, TheListsAskTheProgramWhileItsWindowIsInstalled) {
  IContentViewHost& defaults = GetContentViewHost();
  InstallMainWindow();
  IContentViewHost& program = GetContentViewHost();
  EXPECT_NE(&program, &defaults);
  EXPECT_EQ(program.IsMailAvailable(), IsMailAvailable());
  EXPECT_EQ(program.ClipboardHasBitmap(), IsClipboardFormatAvailable(CF_DIB) != FALSE);
  RemoveMainWindow();
  EXPECT_EQ(&GetContentViewHost(), &defaults);
  EXPECT_FALSE(GetContentViewHost().IsMailAvailable());
}

}  // namespace

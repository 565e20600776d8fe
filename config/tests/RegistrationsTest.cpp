/*
 * Checks the numbers that registration at start-up puts into globals, reached through two tables
 * that pair a name with the address of its global. One test looks at the range and at duplicates,
 * one registers the names again and expects the same numbers back, and the last pins the spelling
 * and position of some rows.
 */
#include "config/Registrations.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/win32/user/Messages.h"

using namespace OvRegistrations;

namespace {

TEST(Registrations, MessagesAndFormatsAreRegisteredBeforeMain) {
  // Static initialisation already ran: every global holds a registered number.
  std::set<UINT> ids;
  for (const Registration& r : kWindowMessages) {
    // Windows gives registered messages and formats numbers from 0xC000 to 0xFFFF, so a global
    // still at 0 fails here.
    EXPECT_GE(*r.id, 0xC000u) << r.name;
    EXPECT_LE(*r.id, 0xFFFFu) << r.name;
    ids.insert(*r.id);
  }
  for (const Registration& r : kClipboardFormats) {
    EXPECT_GE(*r.id, 0xC000u) << r.name;
    EXPECT_LE(*r.id, 0xFFFFu) << r.name;
    ids.insert(*r.id);
  }
  EXPECT_EQ(ids.size(), 12u);  // twelve different names, twelve numbers
}

TEST(Registrations, ANameRegisteredAgainGivesTheSameNumber) {
  // What a cooperating component registering the same name sees.
  for (const Registration& r : kWindowMessages) EXPECT_EQ(RegisterWindowMessageW(r.name), *r.id) << r.name;
  for (const Registration& r : kClipboardFormats) EXPECT_EQ(RegisterClipboardFormatW(r.name), *r.id) << r.name;
  // Differs from the registered name in case alone, which Windows ignores when it looks names up.
  EXPECT_EQ(RegisterWindowMessageW(L"taskbarcreated"), g_msgTaskbarCreated);
  EXPECT_EQ(RegisterClipboardFormatW(L"Preferred DropEffect"), g_cfPreferredDropEffect);
  EXPECT_NE(g_cfFileName, g_cfFileNameW);
}

TEST(Registrations, NamesAreSpelledAsTheShellAndOtherProgramsUseThem) {
  EXPECT_STREQ(kWindowMessages[2].name, L"MyListBox.QueryDrop");
  EXPECT_EQ(kWindowMessages[2].id, &g_msgListBoxQueryDrop);
  EXPECT_STREQ(kClipboardFormats[1].name, L"jorvo PLAYLISTENTRY");
  EXPECT_STREQ(kClipboardFormats[7].name, L"Preferred DropEffect");
  EXPECT_EQ(kOwnerQueryDropMessage, 0x9000u);
  EXPECT_EQ(kOwnerDoDropMessage, 0x9001u);
}

}  // namespace

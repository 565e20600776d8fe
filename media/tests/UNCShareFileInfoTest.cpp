// A stored share shown as a folder item of a file list.
#include <gtest/gtest.h>

#include <memory>

#include "media/UNCShareFileInfo.h"

namespace {

// Every share gets the same fixed password, which the clone test looks for afterwards.
CUNCServerConnection Share(const wchar_t* path, const wchar_t* user) {
  CUNCServerConnection c;
  c.m_sharePath = OvOSAL::OvPath(OvOSAL::OvString(path));
  c.m_strUser = user;
  c.m_strPassword = L"geheim";
  return c;
}

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

TEST(UNCShareFileInfo, ConnectionGivesTheItemItsPath) {
  CUNCShareFileInfo item;
  item.SetFileType(CFileInfo::eTypeFolder);
  item.SetConnection(Share(L"\\\\server\\musik\\", L"anna"));
  EXPECT_EQ(W(item.GetPath().ToString()), L"\\\\server\\musik\\");
  EXPECT_EQ(W(item.GetConnection().m_strUser), L"anna");

  // The path and the connection's share path have to agree whichever side is set: SetConnection
  // changed the path above, and here SetPathText has to change the share path without resetting
  // the user.
  item.SetPathText(L"\\\\server\\andere\\");
  EXPECT_EQ(W(item.GetConnection().m_sharePath.ToString()), L"\\\\server\\andere\\");
  EXPECT_EQ(W(item.GetPath().ToString()), L"\\\\server\\andere\\");
  EXPECT_EQ(W(item.GetConnection().m_strUser), L"anna") << "the rest of the connection stays";
}

TEST(UNCShareFileInfo, CloneAndCopyKeepTheConnection) {
  CUNCShareFileInfo item;
  item.SetFileType(CFileInfo::eTypeFolder);
  item.SetConnection(Share(L"\\\\nas\\audio\\", L"bert"));
  std::unique_ptr<CFileInfo> clone(item.Clone());
  // Clone hands back a base pointer that the unique_ptr owns; share only borrows it. The cast
  // yields null if the clone lost its derived type, and the connection with it.
  auto* share = dynamic_cast<CUNCShareFileInfo*>(clone.get());
  ASSERT_NE(share, nullptr) << "a share's clone is a share";
  EXPECT_EQ(W(share->GetConnection().m_strPassword), L"geheim");
  EXPECT_EQ(W(share->GetPath().ToString()), L"\\\\nas\\audio\\");
  EXPECT_TRUE(share->IsFolder());

  // The target starts out blank, so both values below can only come from CopyFrom.
  CUNCShareFileInfo copy;
  copy.CopyFrom(item);
  EXPECT_EQ(W(copy.GetConnection().m_strUser), L"bert");
  EXPECT_EQ(W(copy.GetPath().ToString()), L"\\\\nas\\audio\\");
}

}  // namespace

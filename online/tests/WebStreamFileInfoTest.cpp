// The record of a title that is only a stream: its kind from the address,
// its copy, and which station definitions the recording takes.

#include <gtest/gtest.h>

#include <memory>

#include "online/WebStreamFileInfo.h"
#include "platform/win32/base/Text.h"

namespace {

// The MIME type is left unset, and without a title argument the link has an empty title, the case
// in which the record must find a name itself.
CWebBrowserLink Link(const wchar_t* url, const wchar_t* title = L"") {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

// The last three letters are compared without regard to case, and no dot is needed: "xogg" counts
// as OGG. "og" is too short and "mp3/" ends in "p3/", so both fall back to the default, eKindWM.
TEST(WebStreamFileInfo, TheStreamKindComesFromTheAddresssLastThreeLetters) {
  const struct {
    const wchar_t* url;
    int kind;
  } cases[] = {
      {L"http://example.org/a.mp3", CRadioDef::eKindMP3}, {L"http://example.org/A.OGG", CRadioDef::eKindOGG},
      {L"http://example.org/a.Mp3", CRadioDef::eKindMP3}, {L"http://example.org/a.wma", CRadioDef::eKindWM},
      {L"http://example.org/mp3/", CRadioDef::eKindWM},    {L"og", CRadioDef::eKindWM},
      {L"", CRadioDef::eKindWM},                          {L"xogg", CRadioDef::eKindOGG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.url));
    EXPECT_EQ(c.kind, CWebStreamFileInfo::StreamKindOfAddress(c.url));
    // A record built from the same address must agree with the static function.
    CWebStreamFileInfo record(Link(c.url));
    EXPECT_EQ(c.kind, record.GetStationDef().kind);
  }
  EXPECT_EQ(CRadioDef::eKindWM, CWebStreamFileInfo::StreamKindOfAddress(nullptr));
}

TEST(WebStreamFileInfo, TheRecordIsAStreamAtTheAddressWithItsOwnStation) {
  CWebStreamFileInfo record(Link(L"http://example.org/t%C3%BCr/song.ogg", L"Lied"));
  EXPECT_EQ(static_cast<UINT>(CFileInfo::eTypeWebStream), record.GetFileType());
  EXPECT_TRUE(record.IsStreamType());
  EXPECT_EQ(std::wstring(L"http://example.org/t%C3%BCr/song.ogg"),
            static_cast<const wchar_t*>(record.GetPath()));
  EXPECT_EQ(std::wstring(L"Lied"), static_cast<const wchar_t*>(record.GetTitle()));
  // GetStation hands out a pointer into the record itself, so it is valid only as long as the
  // record.
  EXPECT_EQ(&record.GetStationDef(), record.GetStation());
  // The escapes stay as written in the address; nothing is decoded on the way into the station.
  EXPECT_EQ("http://example.org/t%C3%BCr/song.ogg", record.GetStationDef().address);
  EXPECT_EQ(L"Lied", record.GetStationDef().name);
  EXPECT_EQ(L"OGG", record.GetStationDef().format);
  // Without a title the address's last step names it.
  CWebStreamFileInfo untitled(Link(L"http://example.org/dir/track.mp3"));
  EXPECT_EQ(std::wstring(L"track.mp3"), static_cast<const wchar_t*>(untitled.GetTitle()));
}

TEST(WebStreamFileInfo, ACopyHasItsOwnStationDefinition) {
  CWebStreamFileInfo record(Link(L"http://example.org/a.mp3", L"Eins"));
  // The caller owns what Clone returns, here through a base class pointer.
  std::unique_ptr<CFileInfo> copy(record.Clone());
  auto* stream = dynamic_cast<CWebStreamFileInfo*>(copy.get());
  ASSERT_NE(stream, nullptr) << "a copy stays a stream record";
  // A member-wise copied pointer would still lead to the station inside the original and dangle
  // once that is gone.
  EXPECT_NE(stream->GetStation(), record.GetStation());
  EXPECT_EQ(&stream->GetStationDef(), stream->GetStation());
  // Changing the original after the copy shows that the two definitions share no state.
  record.GetStationDef().name = L"geaendert";
  EXPECT_EQ(L"Eins", stream->GetStationDef().name);
  EXPECT_EQ(CRadioDef::eKindMP3, stream->GetStationDef().kind);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetPath())), static_cast<const wchar_t*>(stream->GetPath()));
}

TEST(WebStreamFileInfo, OnlyStreamKindsAreKnown) {
  EXPECT_FALSE(IsKnownStreamType(nullptr));
  const struct {
    int kind;
    bool known;
  } cases[] = {{CRadioDef::eKindWM, true},      {CRadioDef::eKindMP3, true}, {CRadioDef::eKindOGG, true},
               {CRadioDef::eKindFolder, false}, {-1, false},                 {7, false}};
  // A folder is a valid kind of station but no stream, and numbers such as -1 and 7 are refused as
  // well.
  for (const auto& c : cases) {
    CRadioDef station;
    station.kind = c.kind;
    EXPECT_EQ(c.known, IsKnownStreamType(&station)) << c.kind;
  }
}

}  // namespace

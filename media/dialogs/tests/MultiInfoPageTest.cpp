// The tag page and the multi-file page: a field the user did not touch
// stays as each file has it, typed and emptied fields, year and track
// rules, the picture states, "Bild entfernen" and "Zurücksetzen", and the
// rating only after a star click.
#include "media/dialogs/MultiInfoPage.h"

#include <gtest/gtest.h>

#include "media/dialogs/tests/SkinnedControls.h"

#include <cstring>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoEx.h"
#include "platform/mfc/tests/DialogTestSupport.h"

namespace {

using P = CMultiInfoPage;

// Turns the record's string into a std::wstring, so that EXPECT_EQ compares the characters and not
// two pointers.
std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

// A PNG of one pixel.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                              0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                              0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
                              0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Makes an MP3 record on the heap. A null artist or album, year 0 and a negative track are skipped
// and not set, so the record lacks that field instead of holding an empty one. The caller gets the
// bare pointer: it is either added to a list or held with AddRef and Release.
CFileInfoEx* Song(const wchar_t* name, const wchar_t* artist, const wchar_t* album, WORD year, SHORT track) {
  auto* r = new CFileInfoEx;
  r->SetPathText((std::wstring(L"C:\\Musik\\") + name).c_str());
  r->SetFileType(CFileInfo::eTypeMp3);
  if (artist != nullptr) r->SetArtist(artist);
  if (album != nullptr) r->SetAlbum(album);
  if (year != 0) r->SetYear(year);
  if (track >= 0) r->SetTrackNumber(track);
  // Two stars are the common starting value, so a rating of 4 after the star test can only come
  // from the click.
  r->GetRating().SetStars(2);
  return r;
}

// Runs the same set-up for either page class. The page is a child window and needs a real parent,
// so SetUp creates the parent first and TearDown destroys the windows in the reverse order, while
// both C++ objects still exist.
template <class Page>
class PageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)mfc_dialog_test::g_headless;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"Eigenschaften", WS_POPUP | WS_VISIBLE,
                                CRect(0, 0, 520, 520), nullptr, 0));
    ASSERT_TRUE(page.Create(page.GetDialogId(), &parent));
  }
  void TearDown() override {
    page.DestroyWindow();
    parent.DestroyWindow();
  }
  HWND Item(UINT id) const { return ::GetDlgItem(page.GetSafeHwnd(), static_cast<int>(id)); }
  std::wstring Text(UINT id) const { return mfc_dialog_test::TextOf(Item(id)); }
  void Set(UINT id, const wchar_t* text) { ::SetWindowTextW(Item(id), text); }
  // Reads the control's own style bit. IsWindowVisible would also depend on the page and its
  // parent being visible, and could report a shown control as hidden.
  bool Shown(UINT id) const { return (::GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
  // Star n has the id IDC_STAR_FIRST + n - 1, so ClickStar(4) addresses the fourth button at
  // IDC_STAR_FIRST + 3. The check state is flipped before the notification goes out, so the page's
  // handler finds the button as it is after a click. SendMessageW returns only when the handler is
  // done, so the result can be checked at once.
  void ClickStar(int n) {
    const UINT id = P::IDC_STAR_FIRST + static_cast<UINT>(n) - 1;
    page.SetUniButtonCheck(id, page.GetUniButtonCheck(id) ? 0 : 1, false);
    ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }

  CWnd parent;
  Page page;
};

using MultiInfoPage = PageFixture<CMultiInfoPage>;
using ID3InfoPage = PageFixture<CID3InfoPage>;

// Two files with different artists and the same album; the merged record
// keeps what they share.
struct Selection {
  // The merged record is filled by hand: album and year are equal in both files and are set,
  // artist and track differ and are left out. The pointers a and b stay beside the list, so that a
  // test can check each record on its own.
  Selection() {
    a = Song(L"a.mp3", L"Anna", L"Erstes", 1999, 1);
    b = Song(L"b.mp3", L"Berta", L"Erstes", 1999, 2);
    list.Add(a);
    list.Add(b);
    merged.SetPathText(L"C:\\Musik\\");
    merged.SetFileType(CFileInfo::eTypeMp3);
    merged.SetAlbum(L"Erstes");
    merged.SetYear(1999);
  }
  CFileInfoArray list;
  CFileInfoEx* a;
  CFileInfoEx* b;
  CFileInfoEx merged;
};

// The artist field is empty because the files disagree, not because the user emptied it. Applying
// the page must tell these apart: an empty artist written here would wipe out both Anna and Berta.
TEST_F(MultiInfoPage, UntouchedFieldsStayAsEachFileHasThem) {
  Selection s;
  page.SetSelection(true, s.list);
  // The selection is set before the merged record wherever a test of this fixture uses both calls.
  page.SetFileInfo(&s.merged);
  EXPECT_EQ(Text(P::IDC_ARTIST), L"");
  EXPECT_EQ(Text(P::IDC_ALBUM), L"Erstes");
  EXPECT_EQ(Text(P::IDC_YEAR), L"1999");
  // UpdateData(TRUE) carries the control texts into the page's members and returns FALSE if a
  // field does not validate. It has to come before ApplyToFileInfo, which would otherwise work
  // with the values from before the typing.
  ASSERT_TRUE(page.UpdateData(TRUE));
  for (CFileInfo* r : {static_cast<CFileInfo*>(s.a), static_cast<CFileInfo*>(s.b)})
    EXPECT_EQ(page.ApplyToFileInfo(r, IDOK), 1);
  EXPECT_EQ(W(s.a->GetArtist()), L"Anna");
  EXPECT_EQ(W(s.b->GetArtist()), L"Berta");
  EXPECT_EQ(s.a->GetTrackNumber(), 1);
  EXPECT_EQ(s.b->GetTrackNumber(), 2);
  // ApplyToFileInfo returned 1 for both records although nothing was edited, so its result does
  // not tell whether something changed; IsChanged does.
  EXPECT_FALSE(page.IsChanged());
  // Without a star click the ratings stay.
  EXPECT_EQ(s.a->GetRating().GetStars(), 2);
}

// The counterpart to the untouched case. The album field showed the common "Erstes" and is now
// empty, which is an edit and clears the album in both records. The artist field was empty and now
// holds a text, which replaces two different names.
TEST_F(MultiInfoPage, ATypedArtistGoesIntoEveryFileAnEmptiedCommonAlbumIsCleared) {
  Selection s;
  page.SetSelection(true, s.list);
  page.SetFileInfo(&s.merged);
  Set(P::IDC_ARTIST, L"Carla");
  Set(P::IDC_ALBUM, L"");
  ASSERT_TRUE(page.UpdateData(TRUE));
  for (CFileInfo* r : {static_cast<CFileInfo*>(s.a), static_cast<CFileInfo*>(s.b)}) page.ApplyToFileInfo(r, IDOK);
  EXPECT_EQ(W(s.a->GetArtist()), L"Carla");
  EXPECT_EQ(W(s.b->GetArtist()), L"Carla");
  EXPECT_EQ(W(s.a->GetAlbum()), L"");
  EXPECT_EQ(W(s.b->GetAlbum()), L"");
  EXPECT_TRUE(page.IsChanged());
  // A record without an album is left alone by the emptied field.
  CFileInfo bare;
  bare.SetTitle(L"ohne");
  // Applies the album alone through its own id instead of the whole page with IDOK. The page still
  // holds the emptied album, and the record must not gain an empty album from it.
  page.ApplyToFileInfo(&bare, P::IDC_ALL_ALBUM);
  EXPECT_FALSE(bare.HasAlbum());
}

TEST_F(MultiInfoPage, YearAndTrackRules) {
  // Every row starts from year 1999 and track 1. Year and track treat bad input differently: 70000
  // does not fit into a WORD (at most 65535) and leaves 1999 in place, while 40000 does not fit
  // into a SHORT (at most 32767) and removes the track. wantYear and wantTrack count only where
  // hasDate or hasTrack is true.
  struct Case {
    const char* name;
    const wchar_t* year;
    const wchar_t* track;
    bool hasDate;
    WORD wantYear;
    bool hasTrack;
    SHORT wantTrack;
  } cases[] = {
      {"kept", L"1999", L"1", true, 1999, true, 1},
      {"new year", L"2005", L"1", true, 2005, true, 1},
      {"year 0 removes the date", L"0", L"1", false, 0, true, 1},
      {"emptied year removes the date", L"", L"1", false, 0, true, 1},
      {"unreadable year changes nothing", L"ab", L"1", true, 1999, true, 1},
      {"a year no 16 bits hold changes nothing", L"70000", L"1", true, 1999, true, 1},
      {"emptied track removes it", L"1999", L"", true, 1999, false, -1},
      {"new track", L"1999", L"7", true, 1999, true, 7},
      {"a track the record cannot hold is no number", L"1999", L"40000", true, 1999, false, -1},
  };
  for (const Case& c : cases) {
    CFileInfoEx* r = Song(L"x.mp3", L"Anna", L"Erstes", 1999, 1);
    // This reference keeps the record for the checks after the page has worked on it; the Release
    // at the end of the turn gives it back.
    r->AddRef();
    page.SetFileInfo(r);
    // The same page serves all rows, so this also shows that SetFileInfo replaces what the row
    // before had typed into the track field.
    EXPECT_EQ(Text(P::IDC_TRACK), L"1") << c.name;
    Set(P::IDC_YEAR, c.year);
    Set(P::IDC_TRACK, c.track);
    ASSERT_TRUE(page.UpdateData(TRUE)) << c.name;
    page.ApplyToFileInfo(r, IDOK);
    EXPECT_EQ(r->HasCompleteDate(), c.hasDate) << c.name;
    if (c.hasDate) { EXPECT_EQ(r->GetYear(), c.wantYear) << c.name; }
    EXPECT_EQ(r->HasTrackNumber(), c.hasTrack) << c.name;
    if (c.hasTrack) { EXPECT_EQ(r->GetTrackNumber(), c.wantTrack) << c.name; }
    r->Release();
  }
}

TEST_F(MultiInfoPage, AStarClickWritesTheRatingIntoEverySelectedRecord) {
  Selection s;
  page.SetSelection(true, s.list);
  page.SetFileInfo(&s.merged);
  ClickStar(4);
  // The click alone marks the rating as changed, before UpdateData and before any record is
  // written.
  EXPECT_TRUE(page.IsRatingChanged());
  ASSERT_TRUE(page.UpdateData(TRUE));
  for (CFileInfo* r : {static_cast<CFileInfo*>(s.a), static_cast<CFileInfo*>(s.b)}) page.ApplyToFileInfo(r, IDOK);
  EXPECT_EQ(s.a->GetRating().GetStars(), 4);
  EXPECT_EQ(s.b->GetRating().GetStars(), 4);
}

// Both halves use the same list, whose files do share an album. Only the first argument of
// SetSelection differs, so it is this flag that decides between the passive and the editable
// picture.
TEST_F(MultiInfoPage, DifferentAlbumsShowAPassiveViewWithoutPictureButtons) {
  Selection s;
  page.SetSelection(false, s.list);
  page.SetFileInfo(&s.merged);
  EXPECT_EQ(page.GetPictureState(), P::ePictureNone);
  EXPECT_TRUE(Shown(P::IDC_SONG_PICTURE));
  for (UINT id : {P::IDC_PIC_NEW, P::IDC_PIC_PASTE, P::IDC_PIC_FROM_COVERCACHE, P::IDC_PIC_RESET})
    EXPECT_FALSE(Shown(id)) << id;
  // The same album: the cover is editable, "Zurücksetzen" waits for a picture.
  page.SetSelection(true, s.list);
  page.SetFileInfo(&s.merged);
  EXPECT_EQ(page.GetPictureState(), P::ePictureEditable);
  EXPECT_TRUE(Shown(P::IDC_PIC_NEW));
  EXPECT_TRUE(Shown(P::IDC_PIC_RESET));
  // Shown but disabled: the button becomes usable once a picture has been chosen, as the reset
  // test checks.
  EXPECT_FALSE(::IsWindowEnabled(Item(P::IDC_PIC_RESET)));
}

// Only the first record has a picture. It is chosen on the page and then reset, after which the
// second record must not receive it and the first must not lose it.
TEST_F(MultiInfoPage, ResetLeavesTheFilesPicturesAsTheyAre) {
  Selection s;
  s.a->GetPicture().SetFromTagData(3, L"", L"image/png", kPng, sizeof kPng);
  page.SetSelection(true, s.list);
  page.SetFileInfo(&s.merged);
  page.GetPictureView().SelectCandidate(s.a->GetPicture());
  // The test reports the choice to the page itself, after the view has been given the candidate.
  page.OnPictureChosen();
  EXPECT_TRUE(::IsWindowEnabled(Item(P::IDC_PIC_RESET)));
  ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(P::IDC_PIC_RESET, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(P::IDC_PIC_RESET)));
  EXPECT_FALSE(page.IsPictureChanged());
  ASSERT_TRUE(page.UpdateData(TRUE));
  // Only b is applied. If the reset had left the chosen picture pending, b would now have one.
  page.ApplyToFileInfo(s.b, IDOK);
  EXPECT_FALSE(s.b->GetPicture().HasPicture());
  EXPECT_TRUE(s.a->GetPicture().HasPicture());
}

TEST_F(ID3InfoPage, ShowsTheFileAndWritesItsTitle) {
  CFileInfoEx* r = Song(L"lied.mp3", L"Anna", L"Erstes", 1999, 7);
  r->AddRef();
  r->SetTitle(L"Lied");
  r->SetGenre(L"Rock");
  r->SetBitrate(128000.0f);
  page.SetFileInfo(r);
  EXPECT_EQ(Text(P::IDC_SONGTITLE), L"Lied");
  EXPECT_EQ(Text(P::IDC_TRACK), L"7");
  // The bitrate is set in bits per second and shown in thousands with one decimal: 128000 becomes
  // 128.0.
  EXPECT_EQ(Text(P::IDC_BITRATE_DISP), L"128.0 kBit");
  EXPECT_EQ(Text(P::IDC_GENRE), L"Rock");
  EXPECT_EQ(page.GetPictureState(), P::ePictureEditable);
  Set(P::IDC_SONGTITLE, L"Neuer Titel");
  ASSERT_TRUE(page.UpdateData(TRUE));
  EXPECT_EQ(page.ApplyToFileInfo(r, IDOK), 1);
  EXPECT_EQ(W(r->GetTitle()), L"Neuer Titel");
  EXPECT_EQ(W(r->GetArtist()), L"Anna");
  EXPECT_TRUE(page.IsChanged());
  // An id the page does not act on gives 0, where IDOK gave 1.
  EXPECT_EQ(page.ApplyToFileInfo(r, 5042), 0);
  r->Release();
}

TEST_F(ID3InfoPage, FilesThatCannotTakeAPictureSaySo) {
  // Two separate reasons for a refusal: the WAV record is refused by its file type, the MP3 record
  // by its kind flag although its type takes pictures. Each reason has its own message.
  struct Case {
    const wchar_t* name;
    UINT type;
    BYTE kind;
    const wchar_t* message;
  } cases[] = {
      {L"lied.wav", CFileInfo::eTypeWav, 0, L"Dieser Audiodatei kann kein Bild zugewiesen werden."},
      {L"teil.mp3", CFileInfo::eTypeMp3, CFileInfo::eKindRegion,
       L"Um diesem Song ein Bild zuweisen zu k\u00f6nnen, exportieren Sie  ihn bitte zuerst in eine MP3-Audiodatei "
       L"(Kontextmen\u00fc > \"Titel schneiden\")."},
  };
  for (const Case& c : cases) {
    CFileInfoEx* r = Song(c.name, L"Anna", nullptr, 0, -1);
    r->AddRef();
    // Song() has set the MP3 type, so the type of the case must be set afterwards.
    r->SetFileType(c.type);
    r->SetKindFlags(c.kind);
    page.SetFileInfo(r);
    EXPECT_EQ(page.GetPictureState(), P::ePictureRefused);
    EXPECT_TRUE(Shown(P::IDC_STC_NOSUPPORT_PIC));
    EXPECT_EQ(Text(P::IDC_STC_NOSUPPORT_PIC), c.message);
    EXPECT_FALSE(Shown(P::IDC_SONG_PICTURE));
    EXPECT_FALSE(Shown(P::IDC_PIC_NEW));
    r->Release();
  }
  // A plain record (not an extended one) has no picture controls at all.
  CFileInfo plain;
  // Path and type are those of an ordinary MP3 file, which an extended record would show as
  // editable. The class of the record alone makes the difference.
  plain.SetPathText(L"C:\\Musik\\x.mp3");
  plain.SetFileType(CFileInfo::eTypeMp3);
  page.SetFileInfo(&plain);
  EXPECT_EQ(page.GetPictureState(), P::ePictureNone);
  EXPECT_FALSE(Shown(P::IDC_STC_PICTURE));
}

TEST_F(ID3InfoPage, RemovingThePictureRemovesItFromTheFile) {
  CFileInfoEx* r = Song(L"bild.mp3", L"Anna", L"Erstes", 1999, 1);
  r->AddRef();
  // Without a picture at the start the final check would pass for nothing, so a failure here ends
  // the test.
  ASSERT_TRUE(r->GetPicture().SetFromTagData(3, L"", L"image/png", kPng, sizeof kPng));
  page.SetFileInfo(r);
  EXPECT_TRUE(page.GetPictureView().GetPicture().HasPicture()) << "the file's own picture is shown";
  ::SendMessageW(page.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(P::IDC_PIC_DEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(P::IDC_PIC_DEL)));
  EXPECT_TRUE(page.IsPictureChanged());
  ASSERT_TRUE(page.UpdateData(TRUE));
  // The button changes the page's state; the record is brought in line by this call, after
  // UpdateData.
  page.ApplyToFileInfo(r, IDOK);
  EXPECT_FALSE(r->GetPicture().HasPicture());
  r->Release();
}

}  // namespace

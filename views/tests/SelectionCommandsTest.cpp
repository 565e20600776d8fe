// The commands on the selected files: the question before actions on many
// files with each operation's limits, renaming with numbered names, deleting
// around the parts of web-radio recordings, and what each operation hands
// over.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "views/ContextMenuResources.h"
#include "views/tests/ContentViewTestSupport.h"

namespace {

using namespace contentview_test;

// Three MP3 files, a folder and a picture.
std::vector<CFileInfo*> Mixed() {
  // The mix makes an operation's count tell what it counts: 5 for the whole selection, 3 for the
  // audio files, 1 for the folder. The audio files come first, in the order in which the
  // hand-overs are expected to list them.
  return {Mp3(L"C:\\Musik\\Eins.mp3"), Mp3(L"C:\\Musik\\Zwei.mp3"), Mp3(L"C:\\Musik\\Drei.mp3"), Folder(),
          Picture()};
}

// One operation and the question it must raise. The expected values are the count, the operation's
// two limits and the id of the text, in that order.
struct LimitCase {
  const char* name;
  std::function<void(FakeFilesView&)> run;
  Question expected;
};

TEST(SelectionCommands, EachOperationAsksWithItsOwnCountAndLimits) {
  const UINT many = views::IDS_MANY_FILES, editor = views::IDS_MANY_FILES_EDITOR;
  // Limits and counts vary independently: deleting and renaming both count 5, yet use 50 and 200
  // against 25 and 100. A change to one operation's limits should therefore touch only its own
  // row.
  const LimitCase cases[] = {
      {"transfer", [](FakeFilesView& v) { v.TransferSelectionTo(L"C:\\Ziel\\", false, true); }, {5, 40, 200, many}},
      {"burner", [](FakeFilesView& v) { v.SendSelectionToBurner(); }, {5, 40, 200, many}},
      {"exclude from similarity", [](FakeFilesView& v) { v.ExcludeFromSimilarity(); }, {5, 40, 200, many}},
      {"analyse", [](FakeFilesView& v) { v.AnalyseSelection(); }, {5, 40, 200, many}},
      {"multi-rename", [](FakeFilesView& v) { v.MultiRenameSelection(); }, {5, 40, 200, many}},
      {"take into library", [](FakeFilesView& v) { v.OnCommand(34075); }, {5, 40, 200, many}},
      {"iTunes", [](FakeFilesView& v) { v.SendSelectionToITunes(); }, {3, 40, 200, many}},
      {"synchronise tags", [](FakeFilesView& v) { v.SynchroniseTags(); }, {3, 40, 200, many}},
      {"delete", [](FakeFilesView& v) { v.DeleteSelection(false); }, {5, 50, 200, many}},
      {"rename", [](FakeFilesView& v) { v.RenameSelection(); }, {5, 25, 100, many}},
      {"tags from file names", [](FakeFilesView& v) { v.TagsFromFileNames(); }, {3, 25, 100, many}},
      {"auto numbering", [](FakeFilesView& v) { v.AutoNumberTracks(); }, {3, 25, 100, many}},
      {"cut track", [](FakeFilesView& v) { v.CutTrack(); }, {5, 5, 30, many}},
      {"exclude folders", [](FakeFilesView& v) { v.OnCommand(32635); }, {1, 5, 20, many}},
      {"external editor", [](FakeFilesView& v) { v.SendSelectionToEditor(0); }, {3, 3, 6, editor}},
  };
  for (const LimitCase& c : cases) {
    for (bool answer : {true, false}) {
      // A new host for each run, so the first recorded question belongs to this operation and not
      // to an earlier one.
      FakeHost host;
      host.answer = answer;
      FakeFilesView view;
      view.Select(Mixed());
      c.run(view);
      ASSERT_FALSE(host.questions.empty()) << c.name;
      // Only the first question is compared, because an operation that was accepted may go on to
      // ask more.
      EXPECT_EQ(host.questions.front(), c.expected) << c.name;
      // A declined question ends the operation without any change.
      if (!answer) {
        EXPECT_TRUE(host.handOvers.empty()) << c.name;
        EXPECT_TRUE(host.renames.empty()) << c.name;
      }
    }
  }
}

TEST(SelectionCommands, TheOperationsHandOverWhatTheySelected) {
  FakeHost host;
  FakeFilesView view;
  view.Select(Mixed());
  view.SendSelectionToBurner();
  view.OnCommand(34075);
  view.SendSelectionToEditor(1);
  ASSERT_EQ(host.handOvers.size(), 3u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eBurnList);
  // The burner gets all five entries, folder and picture included, unlike the editor below with
  // its three audio files.
  EXPECT_EQ(host.handOvers[0].paths.size(), 5u);
  EXPECT_EQ(host.handOvers[1].what, EContentViewHandOver::eTakeIntoLibrary);
  // The editor gets the audio files only, with the whole list collected.
  EXPECT_EQ(view.lastCollectFlags, 1);
  EXPECT_EQ(host.handOvers[2].what, EContentViewHandOver::eExternalEditor);
  EXPECT_EQ(host.handOvers[2].paths,
            (std::vector<std::wstring>{L"C:\\Musik\\Eins.mp3", L"C:\\Musik\\Zwei.mp3", L"C:\\Musik\\Drei.mp3"}));
  // Without an external editor nothing is asked or handed over.
  host.editor = false;
  // Cleared because the accepted operations above have already asked; otherwise the check for no
  // question would see theirs.
  host.questions.clear();
  view.SendSelectionToEditor(0);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.handOvers.size(), 3u);
  // A transfer needs audio in the selection.
  view.Select({Folder(), Picture()});
  // Without audio the call returns 0 and the number of hand-overs stays at three, so nothing
  // reaches the target folder.
  EXPECT_EQ(view.TransferSelectionTo(L"C:\\Ziel\\", true, false), 0);
  EXPECT_EQ(host.handOvers.size(), 3u);
  view.Select({Mp3()});
  // The second argument arrives as the hand-over's move and the third as its ask, which is why one
  // is expected true and the other false.
  view.TransferSelectionTo(L"C:\\Ziel\\", true, false);
  ASSERT_EQ(host.handOvers.size(), 4u);
  EXPECT_EQ(host.handOvers[3].what, EContentViewHandOver::eTransfer);
  EXPECT_TRUE(host.handOvers[3].move);
  EXPECT_FALSE(host.handOvers[3].ask);
  // Explorer and the program's explorer open the folder of the first file.
  view.ExploreSelectionFolder();
  EXPECT_EQ(host.explored, L"C:\\Musik\\");
}

TEST(SelectionCommands, ThePatternPadsTheNumberToTheDigitsOfTheCount) {
  // The field width is the number of decimal digits in the count, so the cases lie on both sides
  // of 10 and 100. A single file gets no number at all. The width pads with blanks, not zeros:
  // with ten files the first name ends in "( 1)".
  const std::pair<int, const wchar_t*> cases[] = {{1, L"%s"},       {2, L"%s (%1d)"},  {9, L"%s (%1d)"},
                                                  {10, L"%s (%2d)"}, {99, L"%s (%2d)"}, {100, L"%s (%3d)"},
                                                  {1000, L"%s (%4d)"}};
  for (const auto& [count, pattern] : cases)
    EXPECT_STREQ(static_cast<const wchar_t*>(selection_commands::MakeRenamePattern(count)), pattern) << count;
}

TEST(SelectionCommands, RenamingNumbersTheNewNamesAndSkipsTheParentEntry) {
  FakeHost host;
  host.typedName = L"Lied";
  FakeFilesView view;
  // The parent entry stands first on purpose. It must not supply the proposed name, be renamed or
  // count for the digits; the proposal comes from Titel1, the first real file.
  std::vector<CFileInfo*> records = {Parent()};
  for (int i = 1; i <= 10; ++i) records.push_back(Mp3((L"C:\\Musik\\Titel" + std::to_wstring(i) + L".mp3").c_str()));
  view.Select(records);
  view.RenameSelection();
  EXPECT_EQ(host.askedProposal, L"Titel1");
  EXPECT_EQ(host.askedPrompt, static_cast<const wchar_t*>(views::LoadViewString(views::IDS_NEW_FILE_NAMES)));
  ASSERT_EQ(host.renames.size(), 10u);
  // Ten files give the pattern "%s (%2d)", so the typed "Lied" becomes "Lied ( 1)" here and "Lied
  // (10)" for the last. Folder and extension come from the old path; the user types neither.
  EXPECT_EQ(host.renames[0], std::make_pair(std::wstring(L"C:\\Musik\\Titel1.mp3"), std::wstring(L"C:\\Musik\\Lied ( 1).mp3")));
  EXPECT_EQ(host.renames[9].second, L"C:\\Musik\\Lied (10).mp3");

  // One file (besides "[..]") keeps the typed name as it is.
  FakeHost single;
  // The newest host receives the calls, although the first one is still alive and the view was
  // made under it. This lets one view serve several hosts in turn.
  single.typedName = L"Neuer Name";
  view.Select({Parent(), Mp3()});
  view.RenameSelection();
  EXPECT_EQ(single.askedPrompt, L"\n\nNeuer Dateiname:");
  ASSERT_EQ(single.renames.size(), 1u);
  EXPECT_EQ(single.renames[0].second, L"C:\\Musik\\Neuer Name.mp3");

  // Only "[..]": no dialog at all.
  FakeHost none;
  view.Select({Parent()});
  view.RenameSelection();
  // This host has recorded nothing before, so an empty prompt means that the name dialog was not
  // opened.
  EXPECT_TRUE(none.askedPrompt.empty());
}

TEST(SelectionCommands, ATagBasedNameNumbersTheTitlesWithoutTrackNumbers) {
  FakeHost host;
  host.nameMode = 2;  // track and title
  FakeFilesView view;
  // The only record with a track number of its own. Its 7 is used as it is, with two digits, and
  // does not advance the numbering of the others.
  CFileInfo* numbered = Mp3(L"C:\\Musik\\a.mp3");
  numbered->SetTitle(L"Intro");
  numbered->SetTrackNumber(7);
  CFileInfo* first = Mp3(L"C:\\Musik\\b.mp3");
  first->SetTitle(L"Song");
  CFileInfo* second = Mp3(L"C:\\Musik\\c.mp3");
  second->SetTitle(L"Ende");
  view.Select({numbered, first, second});
  view.RenameSelection();
  ASSERT_EQ(host.renames.size(), 3u);
  EXPECT_EQ(host.renames[0].second, L"C:\\Musik\\07_Intro.mp3");
  // The untagged titles count among themselves from 1, not by their place in the selection: the
  // second record gets 01 and the third 02.
  EXPECT_EQ(host.renames[1].second, L"C:\\Musik\\01_Song.mp3");
  EXPECT_EQ(host.renames[2].second, L"C:\\Musik\\02_Ende.mp3");
  // The records themselves keep their tags.
  EXPECT_FALSE(first->HasTrackNumber());
}

TEST(SelectionCommands, EveryCommandOfTheTableIsTakenByTheFileView) {
  FakeHost host;
  FakeFilesView view;
  class Listener : public IListenerContentViewMenu {
   public:
    int calls = 0;
    // Counts the commands the view passes on. The running count is also the return value, so it is
    // nonzero from the first call.
    int OnContentViewCommand(UINT, CContentView*) override { return ++calls; }
  } listener;
  view.AddMenuListener(&listener);
  // Where a menu owns a range, both of its ends are listed: 3730 and 3779, 3921 and 3930, 3950 and
  // 3969. Nothing is selected, so the commands must be taken even when they have nothing to work
  // on.
  for (UINT id : {3238u, 3730u, 3779u, 6454u, 57642u, 3921u, 3930u, 3950u, 3969u, 6531u, 7037u, 32579u, 32582u,
                  32599u, 32635u, 32707u, 32720u, 32792u, 32799u, 32800u, 32831u, 32832u, 32859u, 35043u, 32889u,
                  32901u, 34075u, 34238u, 35022u, 35221u, 35228u, 57632u})
    EXPECT_EQ(view.OnCommand(id), 1) << id;
  EXPECT_EQ(listener.calls, 0);
  // Neighbours of the ranges are not the view's.
  for (UINT id : {3729u, 3780u, 3920u, 3931u, 3949u, 3970u}) EXPECT_NE(view.OnCommand(id), 0) << id;
  // One call for each of the six ids just outside the ranges; the commands taken above added none.
  EXPECT_EQ(listener.calls, 6);
}

TEST(SelectionCommands, AFolderIsRenamedInItsLastComponentButNotMovedByABackslash) {
  FakeHost host;
  host.typedName = L"Best of";
  FakeFilesView view;
  view.Select({Folder(L"C:\\Musik\\Alben\\")});
  view.RenameSelection();
  // The proposal is the folder's own name, without its parents and without the closing backslash.
  // The new path below gets that backslash back.
  EXPECT_EQ(host.askedProposal, L"Alben");
  ASSERT_EQ(host.renames.size(), 1u);
  EXPECT_EQ(host.renames[0].second, L"C:\\Musik\\Best of\\");

  FakeHost moving;
  // Put in place of the last component, this name would give C:\Musik\Andere\Alben, which is
  // another parent folder. It has to end in a message with no rename.
  moving.typedName = L"Andere\\Alben";
  view.Select({Folder(L"C:\\Musik\\Alben\\")});
  view.RenameSelection();
  EXPECT_TRUE(moving.renames.empty());
  ASSERT_EQ(moving.messages.size(), 1u);
  EXPECT_EQ(moving.messages[0].first, static_cast<UINT>(views::IDS_NO_BACKSLASH_IN_FOLDER));
}

TEST(SelectionCommands, PartsOfARecordingAreHiddenUnlessTheWholeRecordingIsDeleted) {
  FakeHost host;
  FakeFilesView view;
  CFileInfo* recording = Mp3(L"C:\\Aufnahmen\\Sendung.mp3");
  recording->SetKindFlags(CFileInfo::eKindHasRegions);
  auto part = [](const wchar_t* path) {
    CFileInfo* r = Mp3(path);
    r->SetKindFlags(CFileInfo::eKindRegion);
    return r;
  };
  // A part's path is its recording's path followed by the part's name. The different case here
  // checks that the two are matched without regard to it. As the recording itself is deleted, this
  // part appears in neither hand-over.
  CFileInfo* ownPart = part(L"c:\\aufnahmen\\SENDUNG.mp3\\Teil 1");  // the recording goes too
  CFileInfo* otherPart = part(L"C:\\Aufnahmen\\Andere.mp3\\Teil 2");
  // Keeps the record alive for the IsHidden check after the deletion; the Release at the end of
  // the test balances it.
  otherPart->AddRef();
  view.Select({recording, ownPart, otherPart, Mp3()});
  view.DeleteSelection(true);
  ASSERT_EQ(host.handOvers.size(), 2u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eDelete);
  EXPECT_EQ(host.handOvers[0].paths,
            (std::vector<std::wstring>{L"C:\\Aufnahmen\\Sendung.mp3", L"C:\\Musik\\Lied.mp3"}));
  EXPECT_TRUE(host.handOvers[0].move);  // with the operation's own confirmation
  EXPECT_EQ(host.handOvers[1].what, EContentViewHandOver::eHide);
  // Only the part whose recording is not selected is hidden. It is missing from the delete list
  // above because its path does not name a file of its own.
  EXPECT_EQ(host.handOvers[1].paths, (std::vector<std::wstring>{L"C:\\Aufnahmen\\Andere.mp3\\Teil 2"}));
  EXPECT_TRUE(otherPart->IsHidden());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, static_cast<UINT>(views::IDS_PART_OF_RECORDING));
  // Only this bit is tested, since the flags may also carry buttons and an icon.
  EXPECT_TRUE(host.messages[0].second & MBX_OFFERDONTSHOW);
  otherPart->Release();
}

TEST(SelectionCommands, CommandsThatNeedAudioSayWhenThereIsNone) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Picture(), Folder()});
  view.CutTrack();
  view.TagsFromFileNames();
  view.AutoNumberTracks();
  // An empty selection must give the same message as a selection without audio, which is why
  // message 3 equals message 0.
  view.Select({});
  view.CutTrack();
  ASSERT_EQ(host.messages.size(), 4u);
  EXPECT_EQ(host.messages[0].first, static_cast<UINT>(views::IDS_NEED_AUDIO_IN_LIBRARY));
  EXPECT_EQ(host.messages[1].first, static_cast<UINT>(views::IDS_NEED_TITLES));
  EXPECT_EQ(host.messages[2].first, static_cast<UINT>(views::IDS_NEED_TITLES));
  EXPECT_EQ(host.messages[3].first, static_cast<UINT>(views::IDS_NEED_AUDIO_IN_LIBRARY));
  // The check for audio comes before the question about many files, so a refused command leaves
  // one message and nothing else.
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(host.handOvers.empty());
  // With audio the region editor gets the first MP3 or Windows Media file.
  view.Select({Record(CFileInfo::eTypeWav, L"C:\\Musik\\A.wav"), Record(CFileInfo::eTypeWma, L"C:\\Musik\\B.wma"),
               Mp3()});
  // The WAV file comes first but is passed over. The WMA file is the first of an accepted type and
  // is taken, although an MP3 follows.
  view.CutTrack();
  ASSERT_EQ(host.handOvers.size(), 1u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eRegionEditor);
  EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{L"C:\\Musik\\B.wma"}));
}

CFileInfo* Titled(const wchar_t* path, const wchar_t* album) {
  CFileInfo* r = Mp3(path);
  r->SetAlbum(album);
  return r;
}

TEST(SelectionCommands, CoversAreLookedUpOncePerAlbum) {
  FakeHost host;
  host.noCoverLookup = {L"C:\\9.mp3"};
  FakeFilesView view;
  // " Blau " and "Blau" count as one album, so blanks around the name are ignored. The file with
  // an empty album gets no dialog, and 9.mp3 is refused by the host. Of six files, 1.mp3 and 4.mp3
  // remain, each the first of its album.
  view.Select({Titled(L"C:\\1.mp3", L" Blau "), Titled(L"C:\\2.mp3", L"Blau"), Titled(L"C:\\3.mp3", L""),
               Titled(L"C:\\4.mp3", L"Rot"), Titled(L"C:\\5.mp3", L"Blau"), Titled(L"C:\\9.mp3", L"Gelb")});
  EXPECT_EQ(view.OnCommand(32901), 1);
  // Files the cover view does not take are passed over.
  EXPECT_EQ(host.coverDialogs, (std::vector<std::pair<std::wstring, bool>>{{L"C:\\1.mp3", true}, {L"C:\\4.mp3", true}}));
  EXPECT_TRUE(host.messages.empty());
  // One album: the dialog hears that it is the only one.
  FakeHost single;
  view.Select({Titled(L"C:\\1.mp3", L"Blau"), Titled(L"C:\\2.mp3", L"Blau")});
  view.OnCommand(32901);
  // Two files of one album give one dialog, and its flag is false where it was true for both
  // dialogs above.
  EXPECT_EQ(single.coverDialogs, (std::vector<std::pair<std::wstring, bool>>{{L"C:\\1.mp3", false}}));
}

TEST(SelectionCommands, ACancelledCoverDialogAsksAboutTheAlbumsStillToCome) {
  struct Case {
    // What the cover dialog returns for each album in turn. The list may be shorter than the three
    // albums when the loop is expected to end early, as with a cancel answered by no.
    std::vector<int> results;
    int answer;
    size_t dialogs, questions;
  };
  const Case cases[] = {
      {{7261, 1, 1}, IDYES, 3, 0},  // "Weiter" and OK go on without a question
      {{2, 1, 1}, IDYES, 3, 1},     // cancelled, yes: the others follow
      {{2}, IDNO, 1, 1},            // cancelled, no: the loop ends
      {{1, 1, 2}, IDNO, 3, 0},      // the last album asks nothing
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.coverResults = c.results;
    host.yesNoAnswer = c.answer;
    FakeFilesView view;
    view.Select({Titled(L"C:\\1.mp3", L"A"), Titled(L"C:\\2.mp3", L"B"), Titled(L"C:\\3.mp3", L"C")});
    view.OnCommand(32901);
    EXPECT_EQ(host.coverDialogs.size(), c.dialogs);
    // No other message is expected here, so the number of messages equals the number of questions.
    // With {1, 1, 2} the cancel comes on the last album, where there is nothing left to ask about.
    EXPECT_EQ(host.messages.size(), c.questions);
    for (const auto& [id, flags] : host.messages) {
      EXPECT_EQ(id, static_cast<UINT>(views::IDS_MORE_COVERS));
      // The low four bits hold the kind of buttons; the mask leaves out icon and other flags,
      // which the test does not fix.
      EXPECT_EQ(flags & 0xF, static_cast<UINT>(MB_YESNO));
    }
  }
}

TEST(SelectionCommands, FilesThatCannotBeReachedAreOnlyForgottenByTheLibrary) {
  FakeHost host;
  host.unreachable = {L"C:\\Weg\\Alt.mp3"};
  FakeFilesView view;
  // One selection is split into two hand-overs: the reachable file is deleted, while the other is
  // only removed from the library. The unreachable file stands first, yet the deletion is handed
  // over first.
  view.Select({Mp3(L"C:\\Weg\\Alt.mp3"), Mp3()});
  view.DeleteSelection(false);
  ASSERT_EQ(host.handOvers.size(), 2u);
  EXPECT_EQ(host.handOvers[0].what, EContentViewHandOver::eDelete);
  EXPECT_EQ(host.handOvers[0].paths, (std::vector<std::wstring>{L"C:\\Musik\\Lied.mp3"}));
  EXPECT_FALSE(host.handOvers[0].move);  // to the recycle bin
  EXPECT_EQ(host.handOvers[1].what, EContentViewHandOver::eRemoveFromLibrary);
  EXPECT_EQ(host.handOvers[1].paths, (std::vector<std::wstring>{L"C:\\Weg\\Alt.mp3"}));
}

TEST(SelectionCommands, RingtonesAreConfirmedOnlyWhenITunesTookThem) {
  FakeHost host;
  FakeFilesView view;
  view.Select({Mp3()});
  // The host is left at its defaults, under which the hand-over succeeds, so the one message is
  // the confirmation.
  view.SendSelectionToITunesAsRingtone();
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, static_cast<UINT>(views::IDS_RINGTONES_DONE));
  // Checks the wording as well as the id. The umlauts are written as escapes, so the comparison
  // does not depend on the encoding of the source.
  EXPECT_EQ(views::LoadViewString(views::IDS_RINGTONES_DONE),
            OvOSAL::OvString(L"Die Klingelt\u00f6ne wurden erfolgreich erstellt und an iTunes \u00fcbergeben."));
}

}  // namespace

// The album manager opened modally against the album service on loopback:
// the first account is made and signed in, the tree shows folders and
// albums, an album's media are listed, downloaded byte for byte (cmp)
// into the album's own folder and deleted; without a service address the
// sign-in says the service is unreachable.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <fstream>
#include <functional>
#include <memory>

#include "online/albums/ZomraAlbumModel.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "platform/mfc/Menu.h"
#include "online/albums/ZomraUploadConversion.h"
#include "conversion/Encoders.h"
#include "media/ProgressDialogHost.h"
#include "online/albums/tests/ZomraDownloadDlgSupport.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/com/Ole.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/Clipboard.h"

using namespace zomra_test;

namespace {

// Runs during static initialization, before the first window is made. The last argument of setenv
// is 0, so a value already set in the environment wins.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// True just for exit status 0 of cmp: a file that differs and a file that does not exist both give
// false, so the check also proves that the file was written. The paths stand in single quotes and
// must not contain one themselves.
bool Cmp(const std::string& a, const std::string& b) {
  return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}

// Looks at two levels, the top items and their children, and returns the first match in tree
// order, a folder before its own albums. The cast skips items of another class. Null means not
// found. The tree owns the item, so the pointer must be looked up again after a deletion or a
// rebuild of the tree.
CMVZomraTreeItem* FindTreeItem(CZomraTreeList* tree, const std::wstring& name) {
  for (COV_OVTLCViewItem* f = tree->GetChildItem(nullptr); f != nullptr; f = tree->GetNextSiblingItem(f)) {
    auto* folder = dynamic_cast<CMVZomraTreeItem*>(f);
    if (folder != nullptr && folder->Name() == name) return folder;
    for (COV_OVTLCViewItem* a = tree->GetChildItem(f); a != nullptr; a = tree->GetNextSiblingItem(a)) {
      auto* album = dynamic_cast<CMVZomraTreeItem*>(a);
      if (album != nullptr && album->Name() == name) return album;
    }
  }
  return nullptr;
}

// Runs the dialog's messages until `done` holds or `limit` passed.
template <class Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  // The condition is tested before the clock, so one that already holds returns true without
  // pumping a message. A condition that is constantly false turns the function into a plain wait
  // of the given length that still handles messages; some tests use it that way to give the worker
  // time.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
    // The pause leaves the worker thread and the service time to get on instead of spinning on an
    // empty message queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

using AlbumServiceMedium = orvelzomra::testing::AlbumService::Medium;

// ffprobe's name of a file's format.
std::string Probe(const std::string& path) {
  // The text keeps ffprobe's line end and may list several names for one format, so callers search
  // in it instead of comparing it. If the command cannot be started, the result is empty.
  std::string out;
  if (FILE* pipe = ::popen(("ffprobe -v error -show_entries format=format_name -of csv=p=0 '" + path + "'").c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A file that cannot be opened reads as an empty string, which then fails the comparison with the
// expected content.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ListAlbum(CZomraDownloadDlg& dialog, const std::wstring& name);

// Counts the top level alone: for the media list that is the number of media, for the tree the
// number of folders without their albums.
int CountItems(CJorvoBaseListbox* list) {
  int n = 0;
  for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextSiblingItem(i)) ++n;
  return n;
}

class AlbumManager : public AlbumManagerFixture {};

// Does what a click on a tree item leads to: select it, give it the focus, then list it. The fatal
// assertions end just this helper and not the calling test, so after an unknown name the test runs
// on and fails at its own later checks.
void ListAlbum(CZomraDownloadDlg& dialog, const std::wstring& name) {
  CZomraTreeList* tree = dialog.TreeList();
  ASSERT_NE(nullptr, tree);
  CMVZomraTreeItem* item = FindTreeItem(tree, name);
  ASSERT_NE(nullptr, item);
  tree->SelectItemNotify(item, true, false);
  tree->SetCurrentItem(item);
  dialog.ListSelectedAlbum();
}

TEST_F(AlbumManager, SignsInListsDownloadsAndDeletes) {
  // Held by pointer so that the test can end the manager itself and look at the service's sessions
  // before and after that.
  auto owned = std::make_unique<CZomraDownloadDlg>(&main);
  CZomraDownloadDlg& dialog = *owned;
  dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
  bool signedIn = false;
  // The start values are ones the checks reject. The two detail counters even differ from each
  // other, -1 and -2, because the test compares them and equal start values would pass although
  // the script never ran.
  int folders = 0, listed = 0, left = -1, prefetched = -1, detailRequests = -1, detailRequestsAgain = -2;
  std::wstring info;
  // DoModal blocks, so the script is handed over beforehand and runs while the dialog is open. Its
  // last step sends IDCANCEL; without that DoModal would not return. What it sees goes into locals
  // captured by reference, which are checked after the dialog has closed.
  main.Script({[&](HWND box) {
    signedIn = dialog.IsSignedIn();
    CZomraTreeList* tree = dialog.TreeList();
    ASSERT_NE(nullptr, tree);
    folders = CountItems(tree);
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    EXPECT_TRUE(rome->IsAlbum());
    EXPECT_EQ(album, rome->GetAlbumId());
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    dialog.ListSelectedAlbum();
    listed = CountItems(dialog.MediaList());
    // The worker fetches every medium's details in the background.
    PumpUntil([&] { return dialog.IsWorkerIdle(); });
    // Read once the worker is idle, so the number covers the whole prefetch: three photos, three
    // requests. The counts taken later must stay at this value.
    prefetched = service.DetailRequests();
    dialog.DownloadMedia(true);
    // One medium selected: its information, then its deletion.
    CZomraMediaList* media = dialog.MediaList();
    media->SelectItemNotify(media->GetChildItem(nullptr), true, false);
    wchar_t text[256] = L"";
    ::GetWindowTextW(::GetDlgItem(box, CZomraDownloadDlg::IDC_STC_TXT4), text, 256);
    info = text;
    // Chosen again: the details come from the cache.
    detailRequests = service.DetailRequests();
    // The item is deselected first so that selecting it again is a real change and runs the code
    // that shows the information a second time.
    media->SelectItemNotify(media->GetChildItem(nullptr), false, false);
    media->SelectItemNotify(media->GetChildItem(nullptr), true, false);
    detailRequestsAgain = service.DetailRequests();
    dialog.DeleteMedia();
    left = CountItems(media);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(1, signInDialogs) << "the first account is asked for once";
  EXPECT_TRUE(signedIn);
  EXPECT_EQ(2, folders);
  EXPECT_EQ(3, listed);
  // The first photo has 20000 bytes, which the line shows as 20 KB.
  EXPECT_EQ(std::wstring(L"Dateigr\u00f6\u00dfe: 20 KB, Aufl\u00f6sung: 640 x 480"), info);
  EXPECT_EQ(3, prefetched) << "each medium's details once, before it is chosen";
  EXPECT_EQ(prefetched, detailRequests) << "choosing a medium asked the library on the GUI thread";
  EXPECT_EQ(detailRequests, detailRequestsAgain) << "the details were asked for again";
  for (size_t i = 0; i < photos.size(); ++i) {
    // The bytes the service was given are written beside the download, so that cmp compares two
    // files on disk. The download itself lies under the folder's and the album's name, for example
    // Reisen/Rom/Bild1.jpg.
    const std::string served = target + "/served" + std::to_string(i);
    std::ofstream(served, std::ios::binary) << photos[i];
    EXPECT_TRUE(Cmp(served, target + "/Reisen/Rom/Bild" + std::to_string(i + 1) + ".jpg")) << i;
  }
  // One question in total: the deletion asked, and the download before it did not.
  ASSERT_EQ(1u, questions.size());
  EXPECT_EQ(std::wstring(L"Wollen Sie wirklich die ausgew\u00e4hlten Medien unwiderruflich l\u00f6schen?"), questions[0]);
  EXPECT_EQ(0u, service.Media().count(photoIds[0])) << "the deleted medium is still online";
  EXPECT_EQ(1u, service.Media().count(photoIds[1]));
  EXPECT_EQ(2, left);
  EXPECT_TRUE(texts.empty());
  // Closing the dialog does not sign out yet; the session lasts until the manager object is
  // destroyed below.
  EXPECT_EQ(1, service.Sessions());
  owned.reset();
  EXPECT_EQ(0, service.Sessions()) << "the manager's end signs out";
}

TEST_F(AlbumManager, UploadsFilesOfTheAlbumsKindByteForByte) {
  const std::string picture = target + "/Strand.jpeg", song = target + "/Lied.mp3";
  {
    std::ofstream out(picture, std::ios::binary);
    // The term i / 300 shifts the pattern, which would otherwise repeat every 256 bytes, so a
    // block lost or sent twice changes the content. Byte 0 is 0; byte 300 is 2100 + 1 = 2101, of
    // which the low eight bits are 53.
    for (int i = 0; i < 50000; ++i) out.put(static_cast<char>((i * 7 + i / 300) & 0xFF));
  }
  std::ofstream(song, std::ios::binary) << std::string(4000, 'm');
  CZomraDownloadDlg dialog(&main);
  int listed = 0;
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    dialog.ListSelectedAlbum();
    // Both files go in one call, which shows that refusing the song does not stop the picture. The
    // album then holds the three photos and the new one, hence the four listed below.
    dialog.UploadFiles({sonvera::win32::HostToMappedPath(picture), sonvera::win32::HostToMappedPath(song)});
    listed = CountItems(dialog.MediaList());
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // The photo album takes the picture, not the song.
  EXPECT_EQ(std::vector<std::wstring>{L"Die Datei \"Lied.mp3\" kann nicht zum Album hinzugef\u00fcgt werden, weil der "
                                      L"Medientyp der Datei nicht mit dem Medientyp des Albums \u00fcbereinstimmt."},
            texts);
  EXPECT_EQ(4, listed) << "the album was not listed again with the new picture";
  std::string arrived;
  int kind = -1;
  for (const auto& [id, m] : service.Media()) {
    // The picture was chosen as Strand.jpeg and arrives as Strand.JPG: the extension is changed,
    // the bytes are not, as the comparison below proves.
    if (m.name == "Strand.JPG") {
      arrived = m.bytes;
      kind = m.kind;
    }
  }
  EXPECT_EQ(1, kind);
  std::ofstream(target + "/arrived", std::ios::binary) << arrived;
  EXPECT_TRUE(Cmp(picture, target + "/arrived"));
}

TEST_F(AlbumManager, FoldersAndAlbumsAreMadeRenamedAndDeleted) {
  CZomraDownloadDlg dialog(&main);
  long made = -1;
  bool romeLeft = true, folderLeft = true;
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    // A new folder: its name cut to 29 characters, then its description.
    names = {std::wstring(40, L'n'), L"Beschreibung"};
    dialog.NewFolder();
    // The new folder is found by its description, since the name typed for it is longer than the
    // one that is stored.
    for (const auto& [id, f] : service.Folders())
      if (f.description == "Beschreibung") made = id;
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    // The same name again asks the service nothing; a new one renames.
    const size_t before = service.Requests().size();
    names = {L"Rom"};
    // The prompt still appears for the unchanged name, which is why four prompts are expected at
    // the end although one of the two renames never reaches the service.
    dialog.RenameTreeItem();
    // (The thumbnail worker may list the selected album's media meanwhile:
    // only a request naming the album counts.)
    const auto after = service.Requests();
    for (size_t i = before; i < after.size(); ++i)
      EXPECT_EQ(std::string::npos, (after[i].head + after[i].body).find("Rom"))
          << "a rename to the same name went to the service: " << after[i].Path();
    names = {L"Roma"};
    dialog.RenameTreeItem();
    EXPECT_EQ(L"Roma", rome->Name());
    // The test looks at both sides of the rename: the tree item has its new text and the service
    // has its new name under the same album id.
    EXPECT_EQ("Roma", service.Albums().at(album).name);
    // Declined, then confirmed.
    answer = IDNO;
    dialog.DeleteTreeItem();
    EXPECT_EQ(1u, service.Albums().count(album)) << "a declined deletion deleted";
    answer = IDYES;
    dialog.DeleteTreeItem();
    // Searched under the new name. "Rom" would not be found after the rename in either case and
    // would prove nothing.
    romeLeft = FindTreeItem(tree, L"Roma") != nullptr;
    CMVZomraTreeItem* reisen = FindTreeItem(tree, L"Reisen");
    ASSERT_NE(nullptr, reisen);
    // The focused album has just been deleted, so the folder needs selection and focus of its own
    // before the next command can act on it.
    tree->SelectItemNotify(reisen, true, false);
    tree->SetCurrentItem(reisen);
    dialog.DeleteTreeItem();
    folderLeft = FindTreeItem(tree, L"Reisen") != nullptr;
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  ASSERT_NE(-1, made);
  // Forty letters were typed and 29 are stored.
  EXPECT_EQ(std::string(29, 'n'), service.Folders().at(made).name);
  EXPECT_EQ((std::vector<std::wstring>{L"\nGeben Sie hier den Namen des neuen Ordners ein:",
                                       L"\nGeben Sie hier eine kurze Beschreibung des neuen Ordners ein:",
                                       L"Geben Sie hier einen neuen Namen des gerade ausgew\u00e4hlten Knotens ein:",
                                       L"Geben Sie hier einen neuen Namen des gerade ausgew\u00e4hlten Knotens ein:"}),
            prompts);
  EXPECT_EQ(0u, service.Albums().count(album));
  // The folder goes on the service as well and not just in the tree.
  EXPECT_EQ(0u, service.Folders().count(folder));
  EXPECT_FALSE(romeLeft);
  EXPECT_FALSE(folderLeft);
  EXPECT_TRUE(texts.empty());
  // Three deletions were started: the declined one, the confirmed one and the folder's. The last
  // has its own wording, because it takes all albums in the folder with it.
  ASSERT_EQ(3u, questions.size());
  EXPECT_EQ(std::wstring(L"Wollen Sie wirklich den ausgew\u00e4hlten Ordner mit s\u00e4mtlichem Inhalt (alle Alben und "
                         L"ihr Inhalt) unwiderruflich l\u00f6schen?"),
            questions[2]);
}

TEST_F(AlbumManager, ANewAlbumGoesIntoTheFocusedAlbumsFolder) {
  CZomraDownloadDlg dialog(&main);
  bool underFolder = false;
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    // The dialog behind this command is answered by the fixture's hook, which enters the mixed
    // album "Sommer" and notes the folder id that was filled in before the dialog opened.
    dialog.NewAlbum();
    CMVZomraTreeItem* made = FindTreeItem(tree, L"Sommer");
    // Sharing the parent with Rom is the point here: the focus was on an album, and the new album
    // must become its sibling and not its child.
    underFolder = made != nullptr && made->IsAlbum() && made->IsMixed() &&
                  tree->GetParentItem(made) == tree->GetParentItem(rome);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(newAlbumMayMix) << "the account's flag did not reach the dialog";
  EXPECT_EQ(folder, newAlbumFolder);
  EXPECT_TRUE(underFolder);
  bool found = false;
  for (const auto& [id, a] : service.Albums()) {
    // Looks the album up by name among all albums of the service, because its id is not known to
    // the test; the flag tells whether it was found at all.
    if (a.name != "Sommer") continue;
    found = true;
    EXPECT_EQ(folder, a.folder);
    EXPECT_EQ("1,3,2", a.kinds);
    EXPECT_EQ("Strand und Meer", a.description);
    EXPECT_TRUE(a.background) << "the album's audio is not its background music";
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(texts.empty());
}

TEST_F(AlbumManager, TheAccountMenuAddsSwitchesAndDeletesAccounts) {
  service.AddUser("bert@example.org", "Geheim-123");
  CZomraDownloadDlg dialog(&main);
  // Each flag starts at the opposite of what is expected, so a script that did not run cannot
  // pass.
  bool secondSignedIn = false, signedInAfterDelete = true, defaultSignedIn = false;
  std::wstring shownAfterDelete;
  int left = -1, defaultIndex = -1;
  main.Script({[&](HWND box) {
    // The second account: typed in the sign-in dialog, signed in at once.
    loginToType = L"bert@example.org";
    // The hook reads loginToType when the dialog runs, so the new login has to be set before this
    // call. The first account was made with the old value while the dialog opened.
    dialog.NewAccount();
    secondSignedIn = dialog.IsSignedIn();
    dialog.SetDefaultAccount();
    // The index counts from zero in the order the accounts were made: the first account is 0, the
    // one just added 1.
    defaultIndex = CZomraAccountManager::GetInstance()->GetDefaultAccountIndex();
    dialog.SignInWithDefault();
    defaultSignedIn = dialog.IsSignedIn();
    // Deletes the account that is signed in, here the second one. Afterwards nobody is signed in,
    // and the box shows its prompt instead of moving on to the account that is left.
    dialog.DeleteAccount();
    signedInAfterDelete = dialog.IsSignedIn();
    wchar_t text[256] = L"";
    ::GetWindowTextW(::GetDlgItem(box, CZomraDownloadDlg::IDC_CB_ACCOUNTS), text, 256);
    shownAfterDelete = text;
    left = CZomraAccountManager::GetInstance()->GetAccountCount();
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_TRUE(secondSignedIn);
  EXPECT_EQ(1, defaultIndex);
  EXPECT_TRUE(defaultSignedIn);
  EXPECT_FALSE(signedInAfterDelete);
  EXPECT_EQ(std::wstring(L"W\u00e4hlen Sie hier ein Konto aus"), shownAfterDelete);
  EXPECT_EQ(1, left);
  std::wstring login;
  bool isDefault = true;
  ASSERT_TRUE(CZomraAccountManager::GetInstance()->GetAccount(0, login, isDefault));
  // A count of one would also hold if the first account had been deleted, so the login of the
  // remaining one is compared too.
  EXPECT_EQ(L"anna@example.org", login) << "the wrong account was deleted";
}

TEST_F(AlbumManager, MediaMoveOnlyIntoAlbumsThatTakeAllTheirKinds) {
  // An album's kinds and a medium's kind are numbered differently: the music album is made with
  // "3", while the song below is added with kind 2. Photos are 1 in both.
  service.AddAlbum(folder, "Gemischt", "1,3,2");
  service.AddAlbum(folder, "Musik", "3");
  const long pictures = service.AddAlbum(folder, "Bilder", "1");
  const long song = service.AddMedium(album, "Lied.mp3", "la", 2);
  CZomraDownloadDlg dialog(&main);
  std::vector<std::wstring> forPhotoAndSong, forPhoto;
  int leftInRome = -1;
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    dialog.ListSelectedAlbum();
    CZomraMediaList* media = dialog.MediaList();
    // Selects a medium by its name. The song is added with extend set, so that the photo chosen
    // before it stays selected and the command sees both kinds.
    auto select = [&](const std::wstring& name, bool extend) {
      for (COV_OVTLCViewItem* i = media->GetChildItem(nullptr); i != nullptr; i = media->GetNextSiblingItem(i))
        if (static_cast<CMVZomraMediaItem*>(i)->Name() == name) media->SelectItemNotify(i, true, extend);
    };
    // A photo and a song: only the mixed album takes both; nothing chosen.
    select(L"Bild1.jpg", false);
    select(L"Lied.mp3", true);
    // With no name to look for, the hook cancels after noting the rows it was offered. That
    // records the choice without moving anything.
    chooseAlbum.clear();
    dialog.MoveMedia();
    forPhotoAndSong = offered;
    // One photo: the photo albums too; moved into "Bilder".
    media->SelectAll(false);
    select(L"Bild2.jpg", false);
    chooseAlbum = L"Bilder";
    dialog.MoveMedia();
    forPhoto = offered;
    leftInRome = CountItems(media);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(std::vector<std::wstring>{L"Reisen -> Gemischt"}, forPhotoAndSong);
  // Rom is not offered, since the photo is already in it, and the music album is not offered
  // because it takes no photos. "Bilder" comes before "Gemischt" although it was made later, so
  // the test also holds the order of the rows fixed.
  EXPECT_EQ((std::vector<std::wstring>{L"Reisen -> Bilder", L"Reisen -> Gemischt", L"../Geheim -> a\\..\\b"}), forPhoto);
  EXPECT_EQ(pictures, service.Media().at(photoIds[1]).album) << "the photo is not in its new album";
  EXPECT_EQ(album, service.Media().at(song).album);
  EXPECT_EQ(album, service.Media().at(photoIds[0]).album);
  // Rom held three photos and the song. One photo moved away, which leaves three, and the list
  // shows this without being opened again.
  EXPECT_EQ(3, leftInRome);
  EXPECT_EQ(std::vector<UINT>{59888}, messages);
}

TEST_F(AlbumManager, NamesFromTheServiceBecomeOneFolderEach) {
  CZomraDownloadDlg dialog(&main);
  dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    // Finds the album under the name exactly as the service sent it; just the folder on disk gets
    // a changed name.
    CMVZomraTreeItem* evil = FindTreeItem(tree, L"a\\..\\b");
    ASSERT_NE(nullptr, evil);
    tree->SelectItemNotify(evil, true, false);
    tree->SetCurrentItem(evil);
    dialog.ListSelectedAlbum();
    dialog.DownloadMedia(true);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // Separators are replaced, so each name yields one level: "../Geheim" becomes "_Geheim" and
  // "a\\..\\b" becomes "a_.._b". The two dots in the middle may stay, because within a longer name
  // they do not mean the parent folder.
  EXPECT_TRUE(std::filesystem::exists(target + "/_Geheim/a_.._b/x.jpg"));
  // This is where the download would land if "../Geheim" were taken as a path relative to the
  // target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target).parent_path() / "Geheim"));
}

// The listed album's pictures get their thumbnails in the background, into
// the album's folder in the user's cache folder under their fixed names;
// audio gets none. Opened again, the manager finds them there and asks the
// service for none.
TEST_F(AlbumManager, ThumbnailsArriveInTheCacheFolderAndAreNotFetchedAgain) {
  const std::string cache = sonvera::win32::HostCacheDir() + "/ZomraMedia";
  // Thumbnails left by an earlier test or run would be taken from the disk, and the request count
  // below would be too low.
  std::filesystem::remove_all(cache);
  const long song = service.AddMedium(album, "Lied.mp3", std::string(3000, 'm'), 2);
  // The file name holds the folder, album and medium ids as eight hexadecimal digits each: ids 1,
  // 2 and 10 give Th00000001000000020000000A.JPG. The path above it is made of the login, the
  // folder's name and the album's name.
  auto expected = [&](long id) {
    char name[64];
    std::snprintf(name, sizeof(name), "Th%08lX%08lX%08lX.JPG", folder, album, id);
    return cache + "/anna@example.org/Reisen/Rom/" + name;
  };
  std::vector<std::wstring> paths;
  bool arrived = false;
  {
    // The block ends the first manager before its files are examined and before a second one is
    // opened on the same cache folder.
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      ListAlbum(dialog, L"Rom");
      // An empty path means that the thumbnail is not there yet, so the wait ends when all three
      // photos have one.
      arrived = PumpUntil([&] {
        for (long id : photoIds)
          if (dialog.ThumbnailPath(static_cast<int>(folder), static_cast<int>(album), static_cast<int>(id)).empty())
            return false;
        return true;
      });
      for (long id : photoIds)
        paths.push_back(dialog.ThumbnailPath(static_cast<int>(folder), static_cast<int>(album), static_cast<int>(id)));
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
  ASSERT_TRUE(arrived) << "the thumbnails did not arrive";
  for (size_t i = 0; i < photoIds.size(); ++i) {
    std::string host;
    // ThumbnailPath gives a path as the program sees it. It is turned into a host path first,
    // because the expected one is built from host folders.
    ASSERT_TRUE(sonvera::win32::MapToHostPath(paths[i], sonvera::win32::MapPurpose::Existing, host)) << i;
    EXPECT_EQ(std::filesystem::path(expected(photoIds[i])), std::filesystem::path(host)) << i;
    // The service answers a thumbnail request with a text made from the medium's name, so the
    // content shows that each file belongs to its own photo.
    EXPECT_EQ("thumb:Bild" + std::to_string(i + 1) + ".jpg", ReadFile(expected(photoIds[i]))) << i;
  }
  // Four media are listed and three requests are made: one for each photo and none for the song.
  EXPECT_EQ(3, service.ThumbnailRequests()) << "the song got a thumbnail job, or a picture two";
  EXPECT_FALSE(std::filesystem::exists(expected(song)));
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(cache + "/anna@example.org/Reisen/Rom"))
    ++files;
  EXPECT_EQ(3u, files) << "the library's own file names stayed beside the thumbnails";

  // Both counts matter for the second opening: the requests in total must grow, which proves that
  // the album really was listed, while the thumbnail requests must stay at three.
  const size_t before = service.Requests().size();
  std::wstring again;
  {
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      ListAlbum(dialog, L"Rom");
      // Asked for directly after the listing, with no wait in between, so the path has to come
      // from the file already on disk.
      again = dialog.ThumbnailPath(static_cast<int>(folder), static_cast<int>(album), static_cast<int>(photoIds[0]));
      // Time for a worker that would fetch them anyway.
      PumpUntil([] { return false; }, std::chrono::seconds(1));
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
  EXPECT_GT(service.Requests().size(), before) << "the second opening did not list";
  EXPECT_EQ(paths[0], again) << "the thumbnail on disk was not taken at the listing";
  EXPECT_EQ(3, service.ThumbnailRequests()) << "a thumbnail on disk was fetched again";
}

// "Vorschaubilder neu bilden" deletes the listed album's thumbnails from its
// cache folder and fetches them again; with "ZomraCreateThumbnail" off they
// are deleted and nothing is fetched.
TEST_F(AlbumManager, TheRebuildFetchesTheThumbnailsAgainAndTheSettingOffFetchesNone) {
  const std::string cache = sonvera::win32::HostCacheDir() + "/ZomraMedia";
  std::filesystem::remove_all(cache);
  // Builds the path from the ids in the same way as the test before, so that the files can be
  // checked without asking the dialog.
  auto file = [&](long id) {
    char name[64];
    std::snprintf(name, sizeof(name), "Th%08lX%08lX%08lX.JPG", folder, album, id);
    return cache + "/anna@example.org/Reisen/Rom/" + name;
  };
  // The dialog's own view: every photo of the album has a thumbnail path. The rebuild test checks
  // this and the files on disk separately.
  auto allThere = [&](CZomraDownloadDlg& dialog) {
    for (long id : photoIds)
      if (dialog.ThumbnailPath(static_cast<int>(folder), static_cast<int>(album), static_cast<int>(id)).empty())
        return false;
    return true;
  };
  bool arrived = false, again = false, goneWhileOff = false, noneWhileOff = false;
  int afterRebuild = 0, afterOff = 0;
  std::vector<std::string> fetched;
  {
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      ListAlbum(dialog, L"Rom");
      arrived = PumpUntil([&] { return allThere(dialog); });
      ::SendMessageW(box, WM_COMMAND, CZomraDownloadDlg::kCmdRebuildThumbnails, 0);
      // The paths alone would not do, since they may still be those of the first round. Three
      // requests at the listing and three for the rebuild make six.
      again = PumpUntil([&] { return service.ThumbnailRequests() >= 6 && allThere(dialog); });
      afterRebuild = service.ThumbnailRequests();
      // Read now, while the dialog is open and before the next step deletes the files again.
      for (long id : photoIds) fetched.push_back(ReadFile(file(id)));

      // The setting is static and outlives the dialog. It is switched back on before the script
      // ends, otherwise the following tests would get no thumbnails.
      CZomraDownloadDlg::SetCreatesThumbnails(false);
      ::SendMessageW(box, WM_COMMAND, CZomraDownloadDlg::kCmdRebuildThumbnails, 0);
      // A full second without a condition, because something that must not happen can only be
      // waited out: the deletion gets its time, and so does a fetch that would be wrong here.
      PumpUntil([] { return false; }, std::chrono::seconds(1));
      goneWhileOff = true;
      // One file that still exists turns the flag to false for good.
      for (long id : photoIds) goneWhileOff &= !std::filesystem::exists(file(id));
      noneWhileOff = !allThere(dialog);
      afterOff = service.ThumbnailRequests();
      CZomraDownloadDlg::SetCreatesThumbnails(true);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
  ASSERT_TRUE(arrived) << "the thumbnails did not arrive";
  EXPECT_TRUE(again) << "the rebuild did not fetch the thumbnails again";
  EXPECT_EQ(6, afterRebuild) << "the rebuild fetched other than the three pictures";
  ASSERT_EQ(photoIds.size(), fetched.size());
  for (size_t i = 0; i < photoIds.size(); ++i)
    EXPECT_EQ("thumb:Bild" + std::to_string(i + 1) + ".jpg", fetched[i]) << i;
  EXPECT_TRUE(goneWhileOff) << "the rebuild left a thumbnail file";
  EXPECT_TRUE(noneWhileOff);
  EXPECT_EQ(afterRebuild, afterOff) << "a thumbnail was fetched with the setting off";
}

// The thumbnail toggle: with the setting off a listing fetches nothing
// (the jobs are still counted down to a full bar), a click switches it on
// (checked) and the next listing fetches the waiting media; the counter
// says how many remain, as pictures while on and as media while off.
TEST_F(AlbumManager, TheThumbnailToggleSwitchesTheSettingAndTheCounterCountsTheJobs) {
  // An account of its own: its cache folder is no other test's.
  service.AddUser("toggle@example.org", "Geheim-123");
  // Has to be set before the dialog opens, since the opening makes the first account and takes the
  // login from here.
  loginToType = L"toggle@example.org";
  std::filesystem::remove_all(sonvera::win32::HostCacheDir() + "/ZomraMedia/toggle@example.org");
  auto allThere = [&](CZomraDownloadDlg& dialog) {
    for (long id : photoIds)
      if (dialog.ThumbnailPath(static_cast<int>(folder), static_cast<int>(album), static_cast<int>(id)).empty())
        return false;
    return true;
  };
  auto text = [](HWND box, int id) {
    wchar_t line[128] = L"";
    ::GetWindowTextW(::GetDlgItem(box, id), line, 128);
    return std::wstring(line);
  };
  auto bar = [](HWND box) {
    return static_cast<int>(::SendMessageW(::GetDlgItem(box, CZomraDownloadDlg::IDC_PROGRESS_THUMB_BUILD), PBM_GETPOS, 0, 0));
  };
  // Switched off before the dialog is made, so that its button starts unchecked and the first
  // listing already runs without fetching.
  CZomraDownloadDlg::SetCreatesThumbnails(false);
  int fetchedWhileOff = -1, fetchedAfter = -1, barWhileOff = -1;
  WPARAM counterWhileOff = 0, counterAfter = 0;
  bool checkedWhileOff = true, checkedAfter = false, arrived = false, on = false;
  std::wstring idleText;
  struct Shown {
    WPARAM value;
    bool setting;
    std::wstring text;
    int bar;
  };
  // The counter packs two numbers: the upper 16 bits hold the jobs that remain, the lower 16 the
  // bar's position. (3 << 16) | 25 is 196633 and shows "Noch 3" with the bar at 25. With no jobs
  // left the button shows its normal text and the bar is full, even for the value 0.
  const Shown table[] = {{(3u << 16) | 25u, true, L"Noch 3 Bilder", 25},
                         {(3u << 16) | 25u, false, L"Noch 3 Medien", 25},
                         {(1u << 16) | 90u, true, L"Noch 1 Bilder", 90},
                         {100u, true, L"Vorschaubilder anzeigen", 100},
                         {0u, false, L"Vorschaubilder anzeigen", 100}};
  std::vector<std::pair<std::wstring, int>> shown;
  {
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      ASSERT_TRUE(Visible(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE));
      ListAlbum(dialog, L"Rom");
      // Both conditions are needed: the worker has nothing to do and the counter has reached 100,
      // which means that the jobs were counted down although nothing was fetched.
      PumpUntil([&] { return dialog.IsWorkerIdle() && dialog.ThumbnailCounter() == 100; });
      // Another album listed, so that Rom is listed anew below.
      ListAlbum(dialog, L"a\\..\\b");
      PumpUntil([&] { return dialog.IsWorkerIdle() && dialog.ThumbnailCounter() == 100; });
      counterWhileOff = dialog.ThumbnailCounter();
      fetchedWhileOff = service.ThumbnailRequests();
      checkedWhileOff = ::IsDlgButtonChecked(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE) == BST_CHECKED;
      idleText = text(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE);
      barWhileOff = bar(box);
      ::SendMessageW(::GetDlgItem(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE), BM_CLICK, 0, 0);
      // The click is sent to the real button, so the setting and the check mark are read
      // afterwards as two separate results of it.
      on = CZomraDownloadDlg::CreatesThumbnails();
      checkedAfter = ::IsDlgButtonChecked(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE) == BST_CHECKED;
      ListAlbum(dialog, L"Rom");
      // Nothing but the new listing brings the thumbnails: the click changed the setting, and the
      // media passed over before become jobs once Rom is listed again.
      arrived = PumpUntil([&] { return allThere(dialog) && dialog.ThumbnailCounter() == 100; });
      counterAfter = dialog.ThumbnailCounter();
      fetchedAfter = service.ThumbnailRequests();
      for (const Shown& row : table) {
        // The setting is changed for each row because it chooses the word in the text, "Bilder"
        // while on and "Medien" while off.
        CZomraDownloadDlg::SetCreatesThumbnails(row.setting);
        dialog.UpdateThumbnailCounter(row.value);
        shown.emplace_back(text(box, CZomraDownloadDlg::IDC_BTN_THUMB_TOGGLE), bar(box));
      }
      // Back to on, whatever the last row of the table left behind; the setting is shared with the
      // tests that follow.
      CZomraDownloadDlg::SetCreatesThumbnails(true);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
  EXPECT_EQ(0, fetchedWhileOff) << "a thumbnail was fetched with the setting off";
  EXPECT_EQ(100u, counterWhileOff) << "the jobs were not counted down";
  EXPECT_FALSE(checkedWhileOff);
  EXPECT_EQ(L"Vorschaubilder anzeigen", idleText);
  EXPECT_EQ(100, barWhileOff);
  EXPECT_TRUE(on) << "the toggle did not switch the setting on";
  EXPECT_TRUE(checkedAfter);
  EXPECT_TRUE(arrived) << "after the toggle the listing fetched no thumbnails";
  EXPECT_EQ(3, fetchedAfter);
  EXPECT_EQ(100u, counterAfter);
  ASSERT_EQ(std::size(table), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(table[i].text, shown[i].first) << i;
    EXPECT_EQ(table[i].bar, shown[i].second) << i;
  }
}

// A thumbnail download the service never answers does not keep the
// manager from ending: its sign-out breaks the transfer off and the worker
// is joined well before the library's own one-minute stall limit.
TEST_F(AlbumManager, AStuckThumbnailDownloadDoesNotHoldTheClose) {
  std::filesystem::remove_all(sonvera::win32::HostCacheDir() + "/ZomraMedia");
  // From now on thumbnail requests are taken but not answered. This must be set before the listing
  // starts the worker.
  service.HoldThumbnails(true);
  auto owned = std::make_unique<CZomraDownloadDlg>(&main);
  bool asked = false;
  main.Script({[&](HWND box) {
    ListAlbum(*owned, L"Rom");
    // Closes the dialog after the service has received a request, so the worker is in the middle
    // of a transfer. Closing earlier would not test the case.
    asked = PumpUntil([&] { return service.ThumbnailRequests() > 0; });
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  // The time runs from before DoModal until after the destructor. It includes the opening and the
  // listing, so the five seconds are an upper limit for the whole and not a measure of the
  // sign-out alone.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(IDCANCEL, owned->DoModal());
  owned.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(asked) << "no thumbnail was asked for";
  EXPECT_LT(took, std::chrono::seconds(5)) << "the close waited for the stuck request";
  // One request although three photos were waiting: the worker handles them one after another, and
  // it must not start the second when the first is broken off.
  EXPECT_EQ(1, service.ThumbnailRequests()) << "the worker went on after the close";
  EXPECT_EQ(0, service.Sessions());
}

// Files the service does not take as they are go up converted by the
// program's converters (here ImageMagick and LAME): each upload has its own
// temporary file, the service receives exactly what the converter wrote,
// under the chosen file's name with the new extension, and the temporary
// file is gone afterwards. A failing conversion uploads nothing.
TEST_F(AlbumManager, ConvertedUploadsArriveAsTheConverterWroteThemAndLeaveNoFile) {
  const long mixed = service.AddAlbum(folder, "Gemischt", "1,3,2");
  const std::string bitmap = target + "/Strand.bmp", wave = target + "/Lied.wav", broken = target + "/Kaputt.png";
  ASSERT_EQ(0, std::system(("convert -size 80x60 gradient:orange-navy '" + bitmap + "'").c_str()));
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 1 sine 440 2>/dev/null").c_str()));
  std::ofstream(broken) << "kein Bild";
  struct Conversion {
    std::string source, destination, kept;
    int kind;
  };
  std::vector<Conversion> conversions;
  // Replaces the converter for the whole program and captures locals of this test by reference. It
  // is therefore taken out right after the dialog has closed, before the first fatal check could
  // leave the test.
  CZomraDownloadDlg::SetUploadConverter([&](const std::wstring& source, int kind, const std::wstring& destination) {
    Conversion c;
    EXPECT_TRUE(sonvera::win32::MapToHostPath(source, sonvera::win32::MapPurpose::Existing, c.source));
    // Mapped for creating, as the destination need not exist yet, while the source must.
    EXPECT_TRUE(sonvera::win32::MapToHostPath(destination, sonvera::win32::MapPurpose::Create, c.destination));
    c.kind = kind;
    // The upload deletes its temporary file, so a copy is kept under a numbered name for the
    // comparison afterwards.
    c.kept = target + "/converted" + std::to_string(conversions.size());
    const std::string command =
        kind == 1 ? "convert '" + c.source + "' jpg:'" + c.destination + "' 2>/dev/null"
                  : "lame --quiet -b 56 '" + c.source + "' '" + c.destination + "'";
    // Each call is recorded, the failed one too, so three conversions are expected while just two
    // files are kept. The result is passed on, and false has to keep the file from being uploaded.
    const bool done = std::system(command.c_str()) == 0;
    if (done) std::filesystem::copy_file(c.destination, c.kept);
    conversions.push_back(c);
    return done;
  });
  CZomraDownloadDlg dialog(&main);
  main.Script({[&](HWND box) {
    ListAlbum(dialog, L"Gemischt");
    dialog.UploadFiles({sonvera::win32::HostToMappedPath(bitmap), sonvera::win32::HostToMappedPath(wave),
                        sonvera::win32::HostToMappedPath(broken)});
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  CZomraDownloadDlg::SetUploadConverter(nullptr);
  ASSERT_EQ(3u, conversions.size());
  EXPECT_EQ(1, conversions[0].kind);
  EXPECT_EQ(2, conversions[1].kind);
  EXPECT_EQ(1, conversions[2].kind);
  // Two files in one upload must not share a temporary file.
  EXPECT_NE(conversions[0].destination, conversions[1].destination);
  struct Expected {
    const char* name;
    int kind;
    const Conversion& conversion;
  };
  // The rows refer to entries of the vector, which is not changed any more from here on. The
  // extensions differ in case, .JPG for pictures and .mp3 for audio, and the lookup by name is
  // exact.
  const Expected table[] = {{"Strand.JPG", 1, conversions[0]}, {"Lied.mp3", 2, conversions[1]}};
  std::map<std::string, AlbumServiceMedium> arrived;
  // The service holds the fixture's photos as well, so just the media of the mixed album are
  // collected.
  for (const auto& [id, m] : service.Media())
    if (m.album == mixed) arrived[m.name] = m;
  EXPECT_EQ(2u, arrived.size()) << "the failed conversion went up, or a converted file did not";
  for (const Expected& e : table) {
    ASSERT_EQ(1u, arrived.count(e.name)) << e.name;
    EXPECT_EQ(e.kind, arrived[e.name].kind) << e.name;
    const std::string served = target + "/served-" + e.name;
    std::ofstream(served, std::ios::binary) << arrived[e.name].bytes;
    EXPECT_TRUE(Cmp(served, e.conversion.kept)) << e.name << " is not what the converter wrote";
  }
  // Shows that the kept files really are a picture and an audio file of the wanted format; equal
  // bytes alone would not tell that.
  EXPECT_NE(std::string::npos, Probe(conversions[0].kept).find("jpeg"));
  EXPECT_NE(std::string::npos, Probe(conversions[1].kept).find("mp3"));
  for (const Conversion& c : conversions)
    EXPECT_FALSE(std::filesystem::exists(c.destination)) << c.destination << " was left behind";
  const std::string temp = std::filesystem::path(conversions[0].destination).parent_path();
  // Searches the folder the converter was told to write to. rfind with position 0 finds a prefix
  // at the very start or nothing, so the check asks that no name begins with "_Zo" or "Zom".
  for (const auto& entry : std::filesystem::directory_iterator(temp)) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(0u, name.rfind("_Zo", 0)) << name << " was left behind";
    EXPECT_NE(0u, name.rfind("Zom", 0)) << name << " was left behind";
  }
  EXPECT_TRUE(texts.empty());
}

// A command's standard output without its last line end.
std::string RunCapture(const std::string& command) {
  // Error output is thrown away and the exit status is not looked at: a command that fails gives
  // what it printed before, often nothing, and the comparison in the test then fails.
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// ffprobe's value of one entry (e.g. "stream=codec_name") of a file.
std::string ProbeEntry(const std::string& path, const std::string& entry) {
  // Asks for the first audio stream and has ffprobe print the bare value without key or section,
  // so that the answer can be compared or converted to a number as it is.
  return RunCapture("ffprobe -v error -select_streams a:0 -show_entries " + entry + " -of default=nw=1:nk=1 '" +
                    path + "'");
}

// The program's own converters installed, as the start-up does: pictures
// and audio the service does not take arrive as JPEG pictures of the same
// size (ImageMagick's identify) and 56 kbit/s MP3 files of the same length
// (ffprobe); a file that is no picture goes nowhere.
TEST_F(AlbumManager, TheProgramsConvertersSendJpegPicturesAndMp3Audio) {
  // The test needs real tools to make and judge the files; where one is not installed it is
  // skipped and does not fail.
  if (std::system("command -v ffprobe >/dev/null && command -v identify >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "ffprobe, ImageMagick and sox are needed";
  conversion::RegisterEncoders();
  zomra::InstallUploadConverters();
  const long mixed = service.AddAlbum(folder, "Gemischt", "1,3,2");
  struct Source {
    const char* file;
    // The command that makes the file. The path goes in place of "{}" or, without it, at the end;
    // an empty command stands for a text file that only has a picture's name.
    std::string make;
    const char* arrives;  // "" when nothing may arrive
  };
  const Source sources[] = {
      {"Strand.png", "convert -size 80x60 gradient:orange-navy", "Strand.JPG"},
      {"Hafen.bmp", "convert -size 64x48 plasma:fractal -type truecolor BMP3:", "Hafen.JPG"},
      {"Turm.gif", "convert -size 40x30 xc:teal", "Turm.JPG"},
      {"Lied.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 2 sine 440", "Lied.mp3"},
      {"Welle.ogg", "sox -n -r 44100 -c 2 {} synth 2 sine 660", "Welle.mp3"},
      {"Kaputt.png", "", ""},
  };
  std::vector<std::wstring> paths;
  for (const Source& source : sources) {
    const std::string path = target + "/" + source.file;
    if (source.make.empty()) {
      std::ofstream(path) << "kein Bild";
    } else {
      std::string command = source.make;
      const size_t slot = command.find("{}");
      if (slot != std::string::npos)
        command.replace(slot, 2, "'" + path + "'");
      else
        command += (command.back() == ':' ? "" : " ") + std::string("'") + path + "'";
      ASSERT_EQ(0, std::system((command + " 2>/dev/null").c_str())) << command;
    }
    paths.push_back(sonvera::win32::HostToMappedPath(path));
  }
  CZomraDownloadDlg dialog(&main);
  main.Script({[&](HWND box) {
    ListAlbum(dialog, L"Gemischt");
    dialog.UploadFiles(paths);
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  // Taken out before the checks, since a fatal one would leave the test and the converters would
  // stay installed for the next.
  zomra::RemoveUploadConverters();
  std::map<std::string, AlbumServiceMedium> arrived;
  for (const auto& [id, m] : service.Media())
    if (m.album == mixed) arrived[m.name] = m;
  // Six files are offered and five arrive; the text file named Kaputt.png cannot be converted.
  EXPECT_EQ(5u, arrived.size());
  for (const Source& source : sources) {
    if (*source.arrives == 0) continue;
    ASSERT_EQ(1u, arrived.count(source.arrives)) << source.arrives;
    const AlbumServiceMedium& medium = arrived[source.arrives];
    const std::string served = target + "/served-" + source.arrives;
    std::ofstream(served, std::ios::binary) << medium.bytes;
    const std::string original = target + "/" + source.file;
    if (std::string(source.arrives).find(".JPG") != std::string::npos) {
      EXPECT_EQ(1, medium.kind) << source.arrives;
      EXPECT_EQ("JPEG", RunCapture("identify -format %m '" + served + "'")) << source.arrives;
      // The size is read from the file that was chosen and not written down here, so the check
      // holds for whatever size the table's commands make.
      EXPECT_EQ(RunCapture("identify -format %wx%h '" + original + "'"),
                RunCapture("identify -format %wx%h '" + served + "'"))
          << source.arrives;
    } else {
      EXPECT_EQ(2, medium.kind) << source.arrives;
      EXPECT_EQ("mp3", ProbeEntry(served, "stream=codec_name")) << source.arrives;
      EXPECT_EQ("2", ProbeEntry(served, "stream=channels")) << source.arrives;
      // The limits allow for what encoding does: the rate may be off by 2000 bit/s, and the length
      // by 0.2 seconds, since MP3 audio is stored in whole frames.
      EXPECT_NEAR(56000.0, std::atof(ProbeEntry(served, "stream=bit_rate").c_str()), 2000.0) << source.arrives;
      EXPECT_NEAR(2.0, std::atof(ProbeEntry(served, "format=duration").c_str()), 0.2) << source.arrives;
    }
  }
  EXPECT_EQ(0u, arrived.count("Kaputt.JPG"));
  EXPECT_EQ(0u, arrived.count("Kaputt.png"));
}

// Background music: a photo album gets a WAV file from the computer as an
// MP3 file (ffprobe judges what the service holds), then an audio medium of
// another album chosen from the list of all audio media; an audio medium is
// assigned to a photo album from the media list; a mixed album plays its
// own audio. Without a converter a WAV file goes nowhere and the user is
// told that no codec is there.
TEST_F(AlbumManager, BackgroundMusicFromTheComputerFromAnAlbumAndForAMixedAlbum) {
  if (std::system("command -v ffprobe >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "ffprobe and sox are needed";
  conversion::RegisterEncoders();
  const long mixed = service.AddAlbum(folder, "Gemischt", "1,3,2");
  // The content is no real MP3 audio. That does not matter here, because these media are assigned
  // by their id and never converted.
  const long song = service.AddMedium(mixed, "Lied.mp3", "ID3-Lied", 2);
  service.AddMedium(mixed, "Foto.jpg", "JPEG", 1);
  const long other = service.AddMedium(mixed, "Zweites.mp3", "ID3-Zweites", 2);
  const long beach = service.AddAlbum(folder, "Strand", "1");
  const std::string wave = target + "/Meer.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 2 sine 330 2>/dev/null").c_str()));
  CZomraDownloadDlg dialog(&main);
  bool withoutConverter = true, fromComputer = false;
  std::vector<std::wstring> offeredMusic;
  main.Script({[&](HWND box) {
    ListAlbum(dialog, L"Rom");
    // Called while no converter is installed. The same file is taken two lines later, so the
    // refusal comes from the converter that is lacking and not from the file.
    withoutConverter = dialog.AssignBackgroundMusicFile(sonvera::win32::HostToMappedPath(wave));
    zomra::InstallUploadConverters();
    fromComputer = dialog.AssignBackgroundMusicFile(sonvera::win32::HostToMappedPath(wave));
    zomra::RemoveUploadConverters();
    // From an album: every audio medium once, "album -> medium".
    audioSource = CChooseAudioSourceDlg::kFromAlbum;
    // The list of audio media uses the same hook as the list of albums: its rows carry a medium's
    // name where the others carry an album's, and chooseAlbum is compared with that.
    chooseAlbum = L"Zweites.mp3";
    ListAlbum(dialog, L"Strand");
    dialog.AssignBackgroundMusic();
    // Copied at once, because the next dialog clears the list of offered rows.
    offeredMusic = offered;
    // The media list's command: the focused song for the album "Rom".
    ListAlbum(dialog, L"Gemischt");
    CZomraMediaList* media = dialog.MediaList();
    for (COV_OVTLCViewItem* i = media->GetChildItem(nullptr); i != nullptr; i = media->GetNextSiblingItem(i))
      if (auto* m = dynamic_cast<CMVZomraMediaItem*>(i); m != nullptr && m->GetMediaId() == song)
        media->SelectItemNotify(i, true, false);
    // The same hook now chooses the album that receives the song, so the name is an album's again.
    chooseAlbum = L"Rom";
    dialog.AssignAsBackgroundMusic();
    // A mixed album plays its own audio.
    dialog.AssignBackgroundMusic();
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(withoutConverter);
  EXPECT_TRUE(fromComputer);
  auto albums = service.Albums();
  // Rom got the file from the computer first. The later assignment replaces it, so the song's id
  // is expected here.
  EXPECT_EQ(song, albums[album].musicMedium) << "the song chosen in the media list";
  EXPECT_EQ(other, albums[beach].musicMedium);
  EXPECT_TRUE(albums[mixed].background);
  EXPECT_EQ((std::vector<std::wstring>{L"Gemischt -> Lied.mp3", L"Gemischt -> Zweites.mp3"}), offeredMusic);
  // One message for the attempt without a converter and one for the mixed album, in the order of
  // the calls. The three assignments that worked are reported as texts instead.
  EXPECT_EQ((std::vector<UINT>{CZomraDownloadDlg::kStrNoAudioCodec, CZomraDownloadDlg::kStrAlbumAudioPlays}),
            messages);
  EXPECT_EQ((std::vector<std::wstring>{
                L"Die Audiodatei \"Meer.wav\" wurde dem Album \"Rom\" erfolgreich zugewiesen.",
                L"Die Audiodatei \"Zweites.mp3\" wurde dem Album \"Strand\" erfolgreich zugewiesen.",
                L"Die Audiodatei \"Lied.mp3\" wurde dem Album \"Rom\" erfolgreich zugewiesen."}),
            texts);
}

// The music uploaded from the computer: an MP3 file of the same length
// under the chosen file's name with ".MP3", judged by ffprobe.
TEST_F(AlbumManager, BackgroundMusicFromTheComputerArrivesAsAnMp3File) {
  if (std::system("command -v ffprobe >/dev/null && command -v sox >/dev/null") != 0)
    GTEST_SKIP() << "ffprobe and sox are needed";
  conversion::RegisterEncoders();
  const std::string wave = target + "/Meer.wav";
  ASSERT_EQ(0, std::system(("sox -n -r 44100 -c 2 -b 16 '" + wave + "' synth 2 sine 330 2>/dev/null").c_str()));
  // The encoders are registered first and the converters installed afterwards, both before the
  // dialog is used.
  zomra::InstallUploadConverters();
  CZomraDownloadDlg dialog(&main);
  main.Script({[&](HWND box) {
    ListAlbum(dialog, L"Rom");
    dialog.AssignBackgroundMusicFile(sonvera::win32::HostToMappedPath(wave));
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  zomra::RemoveUploadConverters();
  // A copy taken after the dialog has closed; the reference below points into it and stays valid
  // to the end of the test.
  const auto albums = service.Albums();
  const auto& rome = albums.at(album);
  // The extension is in capitals here, unlike that of audio uploaded into an album, which gets
  // ".mp3".
  EXPECT_EQ("Meer.MP3", rome.musicName);
  const std::string served = target + "/served-music.mp3";
  std::ofstream(served, std::ios::binary) << rome.musicBytes;
  EXPECT_EQ("mp3", ProbeEntry(served, "stream=codec_name"));
  EXPECT_NEAR(2.0, std::atof(ProbeEntry(served, "format=duration").c_str()), 0.2);
}

// The progress window of uploads, through a recording stand-in of the
// program's progress dialog: it opens with "Die Mediadateien werden
// hochgeladen...", each file moves the overall position (0, 33, 66 of
// three), the library's reports reach it, and it is closed at the end. A
// cancel in the dialog (its answer to the library's report) ends the
// upload: the file being sent does not arrive and none after it, and no
// failure is shown.
class RecordingProgress : public IProgressDlg, public IProgressDialogHost {
 public:
  void SetPos(int percent) override { positions.push_back(percent); }
  void PumpMessages() override { ++pumps; }
  // Zero means never. With 3 the answer is no for the first two pumps and yes from the third on,
  // and it stays yes, so each later question is answered the same way.
  bool IsCancelled() override { return cancelAfterPumps > 0 && pumps >= cancelAfterPumps; }
  void SetTextId(UINT textId) override { texts.push_back(textId); }
  // The object is host and dialog in one: it hands out itself, counts the opening and keeps the
  // text id. No window is made, so the three window arguments are not used.
  bool ShowProgressDlgIn(IProgressDlg** dialog, UINT, UINT textId, DWORD, HWND) override {
    *dialog = this;
    ++opened;
    SetTextId(textId);
    return true;
  }
  // Nothing is deleted, since the dialog is the recorder itself, which lives on the test's stack.
  void DestroyProgressDlg(IProgressDlg*) override { ++closed; }
  std::vector<int> positions;
  std::vector<UINT> texts;
  int pumps = 0, opened = 0, closed = 0, cancelAfterPumps = 0;
};

// The manager as a page: while an upload runs its controls are disabled and
// its frame hears that it is busy (so the frame's close button is off);
// afterwards both are back.
TEST_F(AlbumManager, AsAPageAnUploadKeepsItsFrameBusyAndItsControlsOff) {
  service.AddAlbum(folder, "Gemischt", "1,3,2");
  const std::string path = target + "/Eins.jpg";
  std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
  // Stands for the window around the page. It notes the value of each busy message, 1 at the start
  // and 0 at the end, and passes every message on to the base class.
  struct Frame : CWnd {
    std::vector<WPARAM> busy;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == CZomraDownloadDlg::kOwnerBusyMessage) busy.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Rahmen", WS_POPUP | WS_VISIBLE, 0, 0, 900, 640, nullptr,
                             nullptr));
  struct Watching : RecordingProgress {
    std::function<void()> onPump;
    // Runs a check of the test in the middle of an operation, at the moment the code under test
    // lets its progress dialog handle messages. The base is called first, so the count already
    // includes this pump.
    void PumpMessages() override {
      RecordingProgress::PumpMessages();
      if (onPump) onPump();
    }
  } progress;
  // The host is a pointer to an object on this test's stack, so it is reset below before the
  // object goes.
  SetProgressDialogHost(&progress);
  bool uploadOffWhileBusy = true, moveOffWhileBusy = true;
  std::vector<WPARAM> busyWhileRunning;
  {
    CZomraDownloadDlg dialog(&frame);
    // No modal loop runs here: the page is a child of the frame and the test calls its methods
    // directly. The checks that follow rely on Activate having signed in.
    ASSERT_TRUE(dialog.CreatePage(&frame));
    dialog.Activate(frame.GetSafeHwnd(), 32868);
    ASSERT_TRUE(dialog.IsSignedIn());
    HWND page = dialog.GetSafeHwnd();
    ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD)));
    progress.onPump = [&] {
      busyWhileRunning = frame.busy;
      // Combined with &=, so a single moment with the button enabled fails the test, and not just
      // the last one.
      uploadOffWhileBusy &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD));
      moveOffWhileBusy &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_BTN_MOVE));
    };
    progress.onPump = nullptr;
    ListAlbum(dialog, L"Gemischt");
    frame.busy.clear();  // what the upload does, not the listing before it
    progress.onPump = [&] {
      busyWhileRunning = frame.busy;
      uploadOffWhileBusy &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD));
      moveOffWhileBusy &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_BTN_MOVE));
    };
    dialog.UploadFiles({sonvera::win32::HostToMappedPath(path)});
    progress.onPump = nullptr;
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD)))
        << "the upload button stayed off";
    // The page goes before its frame, and both go before the objects they report to.
    dialog.DestroyWindow();
  }
  SetProgressDialogHost(nullptr);
  frame.DestroyWindow();
  EXPECT_GT(progress.pumps, 0);
  // During the upload the frame has heard the 1 and not yet the 0. After it the list must read 1,
  // 0, which also shows that busy is not sent again for every report.
  EXPECT_EQ(std::vector<WPARAM>{1}, busyWhileRunning) << "the frame did not hear the page was busy";
  EXPECT_TRUE(uploadOffWhileBusy);
  EXPECT_TRUE(moveOffWhileBusy);
  EXPECT_EQ((std::vector<WPARAM>{1, 0}), frame.busy);
}

// Listing an album turns the manager's controls off, except the tree list
// (another album can be chosen meanwhile), shows its progress and turns
// them on again; its frame hears both.
TEST_F(AlbumManager, AListingKeepsTheTreeListOnAndTheOtherControlsOff) {
  const long listed = service.AddAlbum(folder, "Liste", "1");
  // Four empty media make each one worth a quarter of the bar.
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) service.AddMedium(listed, name, "", 1);
  struct Frame : CWnd {
    std::vector<WPARAM> busy;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == CZomraDownloadDlg::kOwnerBusyMessage) busy.push_back(wParam);
      return CWnd::WindowProc(message, wParam, lParam);
    }
  } frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Rahmen", WS_POPUP | WS_VISIBLE, 0, 0, 900, 640, nullptr,
                             nullptr));
  struct Watching : RecordingProgress {
    std::function<void()> onPump;
    void PumpMessages() override {
      RecordingProgress::PumpMessages();
      if (onPump) onPump();
    }
  } progress;
  SetProgressDialogHost(&progress);
  int pumpsSeen = 0;
  bool treeOn = true, moveOff = true, uploadOff = true;
  size_t mediaListed = 0;
  {
    CZomraDownloadDlg dialog(&frame);
    ASSERT_TRUE(dialog.CreatePage(&frame));
    dialog.Activate(frame.GetSafeHwnd(), 32868);
    ASSERT_TRUE(dialog.IsSignedIn());
    HWND page = dialog.GetSafeHwnd();
    // Drops what the creation and the sign-in sent, so that the list holds the messages of the
    // listing alone.
    frame.busy.clear();
    progress.onPump = [&] {
      ++pumpsSeen;
      // The tree list must be enabled at every pump, whereas the two buttons must be disabled at
      // every pump; all three flags start as true and can just be lost.
      treeOn &= ::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_TLC_ALBUM)) != FALSE;
      moveOff &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_BTN_MOVE));
      uploadOff &= !::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD));
    };
    ListAlbum(dialog, L"Liste");
    progress.onPump = nullptr;
    mediaListed = static_cast<size_t>(CountItems(dialog.MediaList()));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_BTN_MOVE)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, CZomraDownloadDlg::IDC_ZOMRA_DOWN_UPLOAD)));
    dialog.DestroyWindow();
  }
  SetProgressDialogHost(nullptr);
  frame.DestroyWindow();
  EXPECT_EQ(4u, mediaListed);
  // One pump for each medium. This also proves that the checks in the callback ran, as the flags
  // would stay true without it.
  EXPECT_EQ(4, pumpsSeen);
  EXPECT_TRUE(treeOn) << "the tree list went off";
  EXPECT_TRUE(moveOff);
  EXPECT_TRUE(uploadOff);
  EXPECT_EQ((std::vector<WPARAM>{1, 0}), frame.busy);
  EXPECT_EQ(1, progress.opened);
  EXPECT_EQ(1, progress.closed);
  EXPECT_EQ(std::vector<UINT>{CZomraDownloadDlg::kStrPreparingMedia}, progress.texts);
  // The position is set after each medium, n * 100 / 4, and therefore ends at 100. Uploads and
  // downloads set it before each file and begin at 0.
  EXPECT_EQ((std::vector<int>{25, 50, 75, 100}), progress.positions);
}

// A listing stopped half-way (cancelled, or another album chosen while it
// ran) leaves no album counted as listed: choosing the same album again,
// or choosing another one and the first back before the listing noticed,
// lists it whole.
TEST_F(AlbumManager, AnAlbumWhoseListingStoppedHalfWayIsListedWholeWhenChosenAgain) {
  const long listed = service.AddAlbum(folder, "Liste", "1");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) service.AddMedium(listed, name, "", 1);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Rahmen", WS_POPUP | WS_VISIBLE, 0, 0, 900, 640, nullptr,
                             nullptr));
  struct Watching : RecordingProgress {
    std::function<void()> onPump;
    void PumpMessages() override {
      RecordingProgress::PumpMessages();
      if (onPump) onPump();
    }
  } progress;
  SetProgressDialogHost(&progress);
  int afterCancel = -1, afterCancelAgain = -1, afterSwitchBack = -1;
  bool relisted = false;
  {
    CZomraDownloadDlg dialog(&frame);
    ASSERT_TRUE(dialog.CreatePage(&frame));
    dialog.Activate(frame.GetSafeHwnd(), 32868);
    ASSERT_TRUE(dialog.IsSignedIn());
    // Cancelled after two media, then the same album again.
    progress.cancelAfterPumps = progress.pumps + 2;
    // The pump count goes on from the opening, so the limit was set relative to it: the second
    // pump of this listing brings the cancel.
    ListAlbum(dialog, L"Liste");
    afterCancel = CountItems(dialog.MediaList());
    // Zero switches the cancel off; otherwise the count, already past the limit, would stop the
    // next listing at once.
    progress.cancelAfterPumps = 0;
    ListAlbum(dialog, L"Liste");
    afterCancelAgain = CountItems(dialog.MediaList());
    // Another album and the first again, chosen during the first medium.
    ListAlbum(dialog, L"Rom");
    bool switched = false;
    progress.onPump = [&] {
      if (switched) return;
      // Set before the two calls, because they may pump again and come back into this callback;
      // set afterwards, the callback could call itself without end.
      switched = true;
      ListAlbum(dialog, L"Rom");
      ListAlbum(dialog, L"Liste");
    };
    ListAlbum(dialog, L"Liste");
    progress.onPump = nullptr;
    // The complete listing may come after ListAlbum has returned, through a message that is still
    // waiting, so the test pumps until all four media are there.
    relisted = PumpUntil([&] { return CountItems(dialog.MediaList()) == 4; });
    afterSwitchBack = CountItems(dialog.MediaList());
    dialog.DestroyWindow();
  }
  SetProgressDialogHost(nullptr);
  frame.DestroyWindow();
  EXPECT_GT(afterCancel, 0);
  EXPECT_LT(afterCancel, 4) << "the cancel did not stop the listing";
  EXPECT_EQ(4, afterCancelAgain) << "the half list stayed";
  EXPECT_TRUE(relisted);
  EXPECT_EQ(4, afterSwitchBack) << "the half list stayed";
}

TEST_F(AlbumManager, UploadsShowTheirProgressAndACancelEndsThem) {
  const long mixed = service.AddAlbum(folder, "Gemischt", "1,3,2");
  std::vector<std::wstring> paths;
  for (const char* name : {"Eins.jpg", "Zwei.jpg", "Drei.jpg"}) {
    const std::string path = target + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(300000, 'x');
    paths.push_back(sonvera::win32::HostToMappedPath(path));
  }
  // The number of pumps after which the user cancels, and how many files must have arrived by the
  // end.
  struct Case {
    int cancelAfterPumps;
    size_t arrived;
  };
  // First an upload that runs through, then one cancelled at the third pump. That pump still
  // belongs to the first file, so not even this one may arrive.
  for (const Case& c : {Case{0, 3}, Case{3, 0}}) {
    for (const auto& [id, m] : service.Media())
      if (m.album == mixed) service.RemoveMedium(id);
    RecordingProgress progress;
    progress.cancelAfterPumps = c.cancelAfterPumps;
    SetProgressDialogHost(&progress);
    // The fixture's recording is shared by both rounds, and the check for failure texts must see
    // its own round alone.
    texts.clear();
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      ListAlbum(dialog, L"Gemischt");
      // What the upload shows, not the listing before it.
      progress.opened = progress.closed = progress.pumps = 0;
      progress.texts.clear();
      progress.positions.clear();
      dialog.UploadFiles(paths);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    SetProgressDialogHost(nullptr);
    size_t arrived = 0;
    for (const auto& [id, m] : service.Media()) arrived += m.album == mixed;
    EXPECT_EQ(c.arrived, arrived) << c.cancelAfterPumps;
    EXPECT_EQ(1, progress.opened);
    EXPECT_EQ(1, progress.closed);
    EXPECT_EQ(std::vector<UINT>{CZomraDownloadDlg::kStrUploading}, progress.texts);
    EXPECT_TRUE(texts.empty()) << "a cancel was reported as a failure";
    if (c.cancelAfterPumps == 0) {
      // Set before each file as i * 100 / 3 in whole numbers: 0, 33 and 66.
      EXPECT_EQ((std::vector<int>{0, 33, 66}), progress.positions);
      // More pumps than three files would need with one each, so reports must have come in during
      // the transfers.
      EXPECT_GT(progress.pumps, 4) << "the library's progress reports did not reach the dialog";
    }
  }
}

// Downloads show the same progress: 64219, each medium moving it, the
// library's reports reaching it; a cancel ends them without a question.
TEST_F(AlbumManager, DownloadsShowTheirProgressAndACancelEndsThemWithoutAQuestion) {
  const long mixed = service.AddAlbum(folder, "Gemischt", "1,3,2");
  for (const char* name : {"Eins.jpg", "Zwei.jpg", "Drei.jpg"})
    service.AddMedium(mixed, name, std::string(300000, 'y'), 1);
  struct Case {
    int cancelAfterPumps;
    size_t written;
  };
  for (const Case& c : {Case{0, 3}, Case{3, 0}}) {
    // Emptied for each round, since the files on disk are what is counted at the end.
    std::filesystem::remove_all(target);
    std::filesystem::create_directories(target);
    RecordingProgress progress;
    progress.cancelAfterPumps = c.cancelAfterPumps;
    SetProgressDialogHost(&progress);
    questions.clear();
    CZomraDownloadDlg dialog(&main);
    dialog.SetTargetFolder(sonvera::win32::HostToMappedPath(target));
    main.Script({[&](HWND box) {
      ListAlbum(dialog, L"Gemischt");
      // What the download shows, not the listing before it.
      progress.opened = progress.closed = progress.pumps = 0;
      progress.texts.clear();
      progress.positions.clear();
      // The target folder was set beforehand, so the files land where the loop below counts them.
      dialog.DownloadMedia(true);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    SetProgressDialogHost(nullptr);
    size_t written = 0;
    // Counts regular files by extension at any depth, as the download makes folders for the album.
    // In the cancelled round the result must be 0, so a file received in part may not stay behind
    // under its name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(target))
      written += entry.is_regular_file() && entry.path().extension() == ".jpg";
    EXPECT_EQ(c.written, written) << c.cancelAfterPumps;
    EXPECT_EQ(1, progress.closed);
    EXPECT_EQ(std::vector<UINT>{CZomraDownloadDlg::kStrPreparingMedia}, progress.texts);
    EXPECT_TRUE(questions.empty()) << "a cancel asked whether to go on";
    if (c.cancelAfterPumps == 0) {
      EXPECT_EQ((std::vector<int>{0, 33, 66}), progress.positions);
      EXPECT_GT(progress.pumps, 4) << "the library's progress reports did not reach the dialog";
    }
  }
}

TEST_F(AlbumManager, WithoutAServiceAddressSignInSaysTheServiceIsUnreachable) {
  {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    // Takes back the address that SetUp wrote. It has to be gone before the dialog opens and signs
    // in.
    ini.WriteString(L"Web", L"SyncURL", nullptr);
    ini.Save();
  }
  CZomraDownloadDlg dialog(&main);
  bool signedIn = true;
  std::wstring shown;
  main.Script({[&](HWND box) {
    // The dialog stays open without a session and shows its prompt in the account box, so the user
    // can still choose another account.
    signedIn = dialog.IsSignedIn();
    wchar_t text[256] = L"";
    ::GetWindowTextW(::GetDlgItem(box, CZomraDownloadDlg::IDC_CB_ACCOUNTS), text, 256);
    shown = text;
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(signedIn);
  EXPECT_EQ(std::vector<std::wstring>{L"Der Online-Dienst ist nicht erreichbar."}, texts);
  EXPECT_EQ(std::wstring(L"W\u00e4hlen Sie hier ein Konto aus"), shown);
  // No request reached the service at all, so the text comes from the address that is lacking and
  // not from a refused login.
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(AlbumManager, AWrongPasswordIsReportedAsSuch) {
  // The hook types this password in the sign-in dialog; the service knows the user under another
  // one.
  password = L"falsch";
  CZomraDownloadDlg dialog(&main);
  main.Script({[&](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_EQ(std::vector<UINT>{64206}, messages);
  // The refused login leaves no account behind, so the next opening asks for the first account
  // again.
  EXPECT_EQ(0, CZomraAccountManager::GetInstance()->GetAccountCount());
}

// The upload's sign-in: with the service it signs the first account in
// (made through the sign-in dialog, kept), without an address it says the
// service cannot be reached, a refused login says so, a cancelled dialog
// says nothing; each case answers false but the first.
TEST_F(AlbumManager, TheUploadsSignInMakesTheFirstAccountAndTellsWhyItFailed) {
  enum Kind { kService, kNoAddress, kWrongPassword, kCancelled };
  struct Case {
    Kind kind;
    bool signedIn;
    std::vector<std::wstring> texts;
    std::vector<UINT> messages;
    // The number of accounts kept afterwards. Without an address the new account stays, as its
    // password was never judged; after a refusal and after a cancel there is none.
    int accounts;
  } const cases[] = {
      {kService, true, {}, {}, 1},
      {kNoAddress, false, {L"Der Online-Dienst ist nicht erreichbar."}, {}, 1},
      {kWrongPassword, false, {}, {64206}, 0},
      {kCancelled, false, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Each case begins like a first start: no manager, no stored accounts. The manager goes before
    // the file is rewritten, so the new one reads what is written here.
    CZomraAccountManager::DestroyInstance();
    {
      COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      ini.WriteString(L"MyWeb", nullptr, nullptr);
      ini.WriteString(L"Web", L"SyncURL",
                      c.kind == kNoAddress ? nullptr : sonvera::win32::Utf8ToWide(service.Address()).c_str());
      ini.Save();
    }
    password = c.kind == kWrongPassword ? L"falsch" : L"Geheim-123";
    // These hooks replace the fixture's for the rest of the test, and nothing puts the old ones
    // back, so the cancelled case has to stay last in the table.
    if (c.kind == kCancelled) {
      zomra::UiHooks hooks;
      hooks.runSignInDialog = [](COvWebLogDlg&) -> INT_PTR { return IDCANCEL; };
      hooks.message = [this](UINT id, UINT, CWnd*) { messages.push_back(id); };
      hooks.show = [this](const std::wstring& text, UINT, CWnd*) { texts.push_back(text); };
      zomra::SetUiHooks(hooks);
    }
    texts.clear();
    messages.clear();
    const int dialogsBefore = signInDialogs;
    EXPECT_EQ(c.signedIn, zomra::SignInForUpload(&main));
    EXPECT_EQ(c.texts, texts);
    EXPECT_EQ(c.messages, messages);
    EXPECT_EQ(c.accounts, CZomraAccountManager::GetInstance()->GetAccountCount());
    // The cancelled case is left out because its own hook does not count the dialogs.
    if (c.kind != kCancelled) { EXPECT_EQ(dialogsBefore + 1, signInDialogs) << "the first account was not asked for"; }
    // Ends the session of the case that signed in, before the next one destroys the manager.
    CZomraAccountManager::GetInstance()->SignOut();
  }
}

// An account made without "Auf diesem Computer speichern" signs in with the
// password just typed, whether the manager makes it as it opens or the
// upload's sign-in does: the sign-in dialog shows once, the password is not
// stored, and a later sign-in asks for it again.
TEST_F(AlbumManager, AnAccountMadeWithoutKeepingItsPasswordSignsInWithThePasswordJustTyped) {
  // Two ways lead to the first account, and both must hand the typed password on to the sign-in.
  enum Way { kManagerOpens, kUploadSignsIn };
  for (const Way way : {kManagerOpens, kUploadSignsIn}) {
    SCOPED_TRACE(way == kManagerOpens ? "the manager opens" : "the upload signs in");
    CZomraAccountManager::DestroyInstance();
    {
      COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      ini.WriteString(L"MyWeb", nullptr, nullptr);
      ini.WriteString(L"Options", L"OAM_Last", nullptr);
      ini.Save();
    }
    // The hook answers with the box unchecked, so the password is good for the current sign-in
    // alone.
    savePassword = 0;
    signInDialogs = 0;
    messages.clear();
    texts.clear();
    bool signedIn = false;
    if (way == kManagerOpens) {
      CZomraDownloadDlg dialog(&main);
      int folders = 0;
      main.Script({[&](HWND box) {
        signedIn = dialog.IsSignedIn();
        if (dialog.TreeList() != nullptr) folders = CountItems(dialog.TreeList());
        ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
      }});
      EXPECT_EQ(IDCANCEL, dialog.DoModal());
      EXPECT_EQ(2, folders) << "the account's folders were not listed";
    } else {
      signedIn = zomra::SignInForUpload(&main);
    }
    EXPECT_TRUE(signedIn);
    EXPECT_EQ(1, signInDialogs) << "the password just typed was asked for again";
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(texts.empty());
    CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
    // Signed out first, so that the sign-in further down is a new one and cannot go on with the
    // open session.
    manager->SignOut();
    ASSERT_EQ(1, manager->GetAccountCount());
    // Starts with a character so that the empty password found below must have been written by
    // ReadLogin.
    std::wstring login, stored = L"x";
    ASSERT_TRUE(manager->ReadLogin(manager->Accounts()[0].provider, 0, login, stored));
    EXPECT_EQ(L"anna@example.org", login);
    EXPECT_EQ(L"", stored) << "a password not to be kept was stored";
    // Not kept: the next sign-in asks for it.
    IOvZomra_Session* session = nullptr;
    IUnknown* instance = nullptr;
    // Asks for the password through the dialog, where the hook types it again, hence the count of
    // two.
    EXPECT_TRUE(manager->SignIn(0, &session, &instance, nullptr));
    EXPECT_EQ(2, signInDialogs);
    // The caller owns both references it gets back. They are released before the sign-out, and a
    // null is passed over.
    if (session != nullptr) session->Release();
    if (instance != nullptr) instance->Release();
    manager->SignOut();
  }
}

}  // namespace

namespace {

// The tree menu's "Hintergrundmusik" row as the menu was built: its text
// and whether it was greyed.
struct MusicRow {
  std::wstring text;
  bool grayed = false;
  bool seen = false;
};
// Global, because the menu runner is a plain function and cannot capture a test's locals. The test
// clears it before each menu, so an old row is not taken for a new one.
MusicRow g_musicRow;
// Takes the place of showing the menu: it reads the finished menu and returns 0, which means that
// no command was chosen, so nothing is carried out.
UINT RecordTreeMenu(CMenu& menu, CWnd*, POINT) {
  g_musicRow = MusicRow{};
  CString text;
  // A length of 0 means that the menu has no such command. The row then stays unseen, which the
  // test counts as a failure.
  if (menu.GetMenuString(CZomraDownloadDlg::kCmdAssignBackgroundMusic, text, MF_BYCOMMAND) > 0) {
    g_musicRow.seen = true;
    g_musicRow.text = static_cast<LPCWSTR>(text);
    g_musicRow.grayed = (menu.GetMenuState(CZomraDownloadDlg::kCmdAssignBackgroundMusic, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  return 0;
}

}  // namespace

// The background music row of the tree's menu: a photo album offers it; a
// mixed album offers its own audio only while its media list holds audio;
// other albums and folders grey it. The folder selection of an album is its
// folder.
TEST_F(AlbumManager, TheTreeMenusMusicRowFollowsTheFocusedAlbumsKinds) {
  const long mixedWithAudio = service.AddAlbum(folder, "GemischtMitTon", "1,3,2");
  service.AddMedium(mixedWithAudio, "Lied.mp3", std::string(3000, 'a'), 2);
  const long mixedSilent = service.AddAlbum(folder, "GemischtStumm", "1,3,2");
  // Holds a photo but no audio: what counts for the row is the kind of the media in the album, not
  // that there are media at all.
  service.AddMedium(mixedSilent, "Bild.jpg", photos[0], 1);
  service.AddAlbum(folder, "NurMusik", "3");
  // The runner is static and shared by all dialogs, so the old one is kept and put back once the
  // dialog is gone.
  const CZomraDownloadDlg::MenuRunner saved = CZomraDownloadDlg::ContextMenuRunner();
  CZomraDownloadDlg::ContextMenuRunner() = &RecordTreeMenu;
  struct Case {
    const wchar_t* item;
    const wchar_t* text;
    bool grayed;
  } const cases[] = {
      {L"Rom", L"Hintergrundmusik zuweisen...", false},
      {L"GemischtMitTon", L"Audios aus Album als Hintergrundmusik", false},
      {L"GemischtStumm", L"Audios aus Album als Hintergrundmusik", true},
      {L"NurMusik", L"Hintergrundmusik zuweisen...", true},
      {L"Reisen", L"Hintergrundmusik zuweisen...", true},
  };
  std::vector<std::string> failures;
  int folderOfAlbum = -2;
  CMVZomraTreeItem* selectedFolder = nullptr;
  {
    CZomraDownloadDlg dialog(&main);
    main.Script({[&](HWND box) {
      for (const Case& c : cases) {
        ListAlbum(dialog, c.item);
        PumpUntil([&] { return dialog.IsWorkerIdle(); });
        // The mixed album's row depends on the media listed, so the menu is opened after the first
        // medium has appeared.
        if (dialog.MediaList() != nullptr && dialog.MediaList()->GetChildItem(nullptr) == nullptr &&
            std::wstring(c.item) == L"GemischtMitTon")
          PumpUntil([&] { return dialog.MediaList()->GetChildItem(nullptr) != nullptr; });
        g_musicRow = MusicRow{};
        dialog.TreeList()->OnContextMenu(POINT{10, 10});
        // Differences are collected and not asserted on the spot: a fatal failure would leave the
        // script before it closes the dialog, and this way all rows are reported together.
        if (!g_musicRow.seen || g_musicRow.text != c.text || g_musicRow.grayed != c.grayed)
          failures.push_back(sonvera::win32::WideToUtf8(std::wstring(c.item) + L": \"" + g_musicRow.text + L"\" " +
                                                        (g_musicRow.grayed ? L"greyed" : L"enabled")));
      }
      ListAlbum(dialog, L"Rom");
      // Returns the folder's id and also hands out its tree item. An album has the focus, so both
      // must be those of the folder that contains it.
      folderOfAlbum = dialog.GetFolderSelection(&selectedFolder);
      ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
  }
  CZomraDownloadDlg::ContextMenuRunner() = saved;
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  EXPECT_EQ(folderOfAlbum, static_cast<int>(folder));
  ASSERT_NE(selectedFolder, nullptr);
  EXPECT_EQ(selectedFolder->Name(), L"Reisen");
}

// Media dragged out of the list: the drag's data holds the selected media,
// renders them after the drop into the drag folder byte for byte, once;
// the tree list takes no drop; the next sign-out deletes the dragged files.
TEST_F(AlbumManager, DraggedMediaArriveAsFilesOnceAndGoAtTheNextReset) {
  auto owned = std::make_unique<CZomraDownloadDlg>(&main);
  CZomraDownloadDlg& dialog = *owned;
  std::vector<std::wstring> dropped;
  bool secondRendered = true, treeRefused = false;
  std::wstring dragFolder;
  main.Script({[&](HWND box) {
    CZomraTreeList* tree = dialog.TreeList();
    ASSERT_NE(nullptr, tree);
    CMVZomraTreeItem* rome = FindTreeItem(tree, L"Rom");
    ASSERT_NE(nullptr, rome);
    tree->SelectItemNotify(rome, true, false);
    tree->SetCurrentItem(rome);
    dialog.ListSelectedAlbum();
    CZomraMediaList* media = dialog.MediaList();
    for (COV_OVTLCViewItem* item = media->GetChildItem(nullptr); item != nullptr;
         item = media->GetNextSiblingItem(item))
      media->SelectItemNotify(item, true, true);
    ASSERT_TRUE(media->makeDragData);
    // The list makes the data source as it would at the start of a drag, and the test plays the
    // part of the drop target. The reference is given back with ExternalRelease at the end.
    CZomraMediaSource* source = media->makeDragData();
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(3u, source->GetEntries().size());
    dragFolder = source->GetDragFolder();
    // What a file manager asks for: a list of file names in global memory, with -1 for the content
    // as a whole.
    FORMATETC format{};
    format.cfFormat = CF_HDROP;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    HGLOBAL memory = nullptr;
    // Comes before the request, since the media are rendered once the drop has happened and not
    // while the mouse is still moving.
    source->SetDropped();
    if (source->OnRenderGlobalData(&format, &memory)) {
      auto drop = reinterpret_cast<HDROP>(memory);
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      for (UINT i = 0; i < DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        wchar_t name[1024] = L"";
        DragQueryFileW(drop, i, name, 1024);
        dropped.push_back(name);
      }
      // The receiver of rendered global memory has to free it, so the names are copied out before.
      GlobalFree(memory);
    }
    HGLOBAL again = nullptr;
    secondRendered = source->OnRenderGlobalData(&format, &again) != FALSE;
    media->onDragEnded(*source);
    source->ExternalRelease();
    // Starts as a copy so that the refusal must have been written by the tree.
    DROPEFFECT effect = DROPEFFECT_COPY;
    tree->OnDropTargetDragOver(nullptr, 0, POINT{5, 5}, &effect);
    treeRefused = effect == DROPEFFECT_NONE;
    ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  EXPECT_FALSE(secondRendered) << "a second rendering request for the same drag";
  EXPECT_TRUE(treeRefused);
  ASSERT_EQ(3u, dropped.size());
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(dragFolder, sonvera::win32::MapPurpose::Existing, host));
  EXPECT_EQ(host.substr(host.rfind('/') + 1), "DDZomraDN");
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(i);
    std::string file;
    ASSERT_TRUE(sonvera::win32::MapToHostPath(dropped[i], sonvera::win32::MapPurpose::Existing, file));
    // The files lie directly in the drag folder, without the folder and album levels that a normal
    // download makes.
    EXPECT_EQ(file.substr(0, file.rfind('/')), host) << "inside the drag folder";
    const std::string served = target + "/served" + std::to_string(i);
    std::ofstream(served, std::ios::binary) << photos[i];
    EXPECT_TRUE(Cmp(served, file));
  }
  owned.reset();  // the end signs out: the next reset
  // The attributes cannot be read any more, so the files are gone. The paths are the ones the drop
  // target was given.
  for (const std::wstring& path : dropped) EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

#pragma once
// The online album manager: the user's accounts in a combo box, sign-in
// with the chosen one, the account's folders and albums in a tree list,
// the media of the selected album in a list, and downloading and deleting
// media. Every call into the client library is made under the album lock.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "platform/outside/OrvelZomra/OrvelZomra.h"

class CSurfaceDisable;
class CZomraMediaSource;
class CZomraTreeList;
class CZomraMediaList;
class CMVZomraTreeItem;
class CMVZomraMediaItem;
class IProgressDlg;

class CMenu;

class CZomraDownloadDlg : public COVJorvoDialog {
 public:
  enum : UINT {
    IDD = 1391,
    IDC_STC_BOX1 = 5867,
    IDC_STC_BOX2 = 5868,
    IDC_STC_BOX3 = 5869,
    IDC_STC_BOX6 = 5870,
    IDC_STC_BOX7 = 5871,
    IDC_TLC_ALBUM = 6090,
    IDC_LIST_MEDIEN = 6091,
    IDC_STC_TXT1 = 5830,
    IDC_STC_TXT2 = 5832,
    IDC_ZOMRADOWN_ALL = 6086,
    IDC_ZOMRADOWN_SELECT = 6087,
    IDC_CHK_SUBFOLDER = 6092,
    IDC_ZOMRA_DOWN_DELETE = 6590,
    IDC_ZOMRA_DOWN_UPLOAD = 6591,
    IDC_STC_TXT3 = 5834,
    IDC_CB_ACCOUNTS = 6592,
    IDC_ACCOUNT_EDIT = 6594,
    IDC_BTN_MOVE = 6610,
    IDC_STC_TXT4 = 5835,
    IDC_STC_TXT5 = 5836,
    IDC_BTN_THUMB_TOGGLE = 6630,
    IDC_PROGRESS_THUMB_BUILD = 4589,
  };
  // The tree's menu commands.
  enum : UINT { kCmdNewFolder = 32736, kCmdRename = 32737, kCmdNewAlbum = 32745, kCmdDeleteTreeItem = 32746 };
  // Background music: the focused album's (tree menu), the focused audio
  // medium as another album's (media menu).
  enum : UINT { kCmdAssignBackgroundMusic = 32758, kCmdAssignAsBackgroundMusic = 32757 };
  // "Vorschaubilder neu bilden" (media menu): the listed album's thumbnails
  // deleted from the cache folder and fetched again.
  enum : UINT { kCmdRebuildThumbnails = 32755 };
  // The account menu's commands.
  enum : UINT { kCmdNewAccount = 32741, kCmdDeleteAccount = 32742, kCmdSetDefault = 32743, kCmdSignInDefault = 32744 };
  enum : UINT {
    kStrNoSelection = 59913,
    kStrPlaceholder = 59892,
    kStrStorage = 59914,
    kStrPhotoInfo = 59876,
    kStrAudioInfo = 59877,
    kStrVideoInfo = 59908,
    kStrNotSignedIn = 59874,
    kStrSelectAlbum = 64214,
    kStrAlbumEmpty = 64215,
    kStrNoSubfolders = 64216,
    kStrSelectMedia = 64217,
    kStrDownloadFailed = 64218,
    kStrMediumFailed = 64220,
    kStrNoMediaSelected = 59894,
    kStrReallyDeleteMedia = 59866,
    kStrCommunication = 59858,
    kStrUnreachable = 59898,
    kStrNoAlbumSelected = 59859,
    kStrWrongKind = 59917,
    kStrPictures = 59867,
    kStrAudioFiles = 59868,
    kStrVideoFiles = 59869,
    kStrMixedMedia = 59890,
    kStrInput = 59855,
    kStrNewFolderName = 59856,
    kStrNewFolderDescription = 59857,
    kStrRename = 59862,
    kStrRenamePrompt = 59863,
    kStrReallyDeleteAlbum = 59864,
    kStrReallyDeleteFolder = 59865,
    kStrNoFittingAlbum = 59918,
    kStrAllMoved = 59888,
    kStrSomeMoved = 59889,
    kStrNoneMoved = 59897,
    kStrChooseTargetAlbum = 59921,
    kStrAssign = 59922,
    kStrChooseMusic = 59923,
    kStrMusicAssigned = 59925,
    kStrAlbumAudioPlays = 59927,
    kStrNoAudioCodec = 3718,
  };

  // Sent to a page's frame while an upload, download or background-music
  // transfer runs (wParam 1) and when it ended (0).
  // kListAgainMessage (posted to itself): list the chosen album again.
  enum : UINT { kOwnerBusyMessage = 0x8065, kListAgainMessage = 0x8068 };
  // Posted by the thumbnail worker when a job is done.
  enum : UINT { WM_THUMBNAIL_DONE = 0x8067 };
  // The progress window of uploads: wParam 0 closes it, 1 opens it (text
  // id in the low bits of lParam, 64222 when 0), 2 starts the next item
  // (overall percent), 3 the item's percent (both answer E_FAIL once the
  // user cancelled), 4 hides it, 5 shows it again.
  enum : UINT { WM_PROGRESS_WINDOW = 0x8066 };
  // The thumbnail toggle's texts.
  enum : UINT { kStrThumbsLeft = 59910, kStrMediaLeft = 59911, kStrShowThumbs = 59912 };
  enum : UINT { kStrUploading = 59872, kStrCollectingAudio = 59924, kStrDragDownload = 64222,
                kStrPreparingMedia = 64219 };

  explicit CZomraDownloadDlg(CWnd* owner);
  ~CZomraDownloadDlg() override;

  UINT GetDialogId() const override { return IDD; }
  const wchar_t* GetLayoutFileName() const override {
    return m_bPage ? L"Dialogs\\ZomraDownloadPage.ini" : L"Dialogs\\ZomraDownloadDlg.ini";
  }
  // The manager as a page of the "Online Album" window: a child of
  // `parent` without caption or close button, started by Activate (owner,
  // close message) when its tab is shown; its Escape posts the close
  // message with 2 to the owner.
  bool CreatePage(CWnd* parent);
  void Activate(HWND owner, UINT closeMessage);
  bool IsPage() const { return m_bPage; }
  void OnCancel() override;
  void MapLayoutControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The folder downloads go to (a Windows path).
  void SetTargetFolder(const std::wstring& folder) { m_strTargetFolder = folder; }
  const std::wstring& TargetFolder() const { return m_strTargetFolder; }

  // Turns a library result into its message (shown when `show`) and
  // answers whether the running loop stops.
  bool ReportZomraError(HRESULT result, bool show);
  // The message of a library error code (empty when there is none) and
  // whether an operation's loop stops at it.
  static std::wstring ErrorText(LONG code, bool& stop);
  // Forgets everything of the signed-in account.
  void ResetSession();
  // The drag of the selected media (null when none is selected or nobody
  // is signed in); the drag folder kept after a drag with an effect, whose
  // files the next reset deletes.
  CZomraMediaSource* MakeDragData();
  void DeleteDragFiles();
  std::wstring m_strDragFolder;
  HRESULT m_lastDragError = S_OK;
  // <target>\<folder>\<album> with each name one sanitised component,
  // made when missing; false when a level cannot be made.
  static bool MakeAlbumFolder(const std::wstring& target, const std::wstring& folderName,
                              const std::wstring& albumName, std::wstring& path);

  // "Th<folder><album><media>.JPG", each id as eight upper-case hex digits.
  static std::wstring ThumbnailName(int folderId, int albumId, int mediaId);
  // The local thumbnail of a listed medium once it is on disk, else empty.
  std::wstring ThumbnailPath(int folderId, int albumId, int mediaId);
  // The album's local folder of thumbnails in the user's cache folder:
  // <cache>\ZomraMedia\<account>\<folder>\<album>, made when missing.
  bool GetLocalAlbumFolder(const std::wstring& folderName, const std::wstring& albumName, std::wstring& path) const;

  // What the tests look at and drive.
  bool IsSignedIn() const { return m_pSession != nullptr; }
  CZomraTreeList* TreeList() const { return m_pTreeList; }
  CZomraMediaList* MediaList() const { return m_pMediaList; }
  // The first sign-in as the dialog activates keeps the session an account
  // just made holds (signed in with the password just typed); later ones
  // forget the signed-in account first.
  void SignInSelected(bool resetFirst = true);
  void ListSelectedAlbum();
  void DownloadMedia(bool all);
  void DeleteMedia();
  // The selected media into another album that takes all their kinds,
  // chosen in the select-album dialog.
  void MoveMedia();
  // Uploads local files (Windows paths) into the selected album: JPEG
  // pictures, MP3 audio and Windows Media video as they are, into an album
  // of their kind or a mixed one; other files only into a mixed album.
  // The album is listed again when something went up.
  void UploadFiles(const std::vector<std::wstring>& paths);
  // Converts `source` into `destination` (Windows paths): kind 1 into a
  // JPEG picture, kind 2 into an MP3 file at 56 kbit/s. The program
  // installs its converters here; without them no file is converted.
  using UploadConverter =
      std::function<bool(const std::wstring& source, int kind, const std::wstring& destination)>;
  static void SetUploadConverter(UploadConverter converter);
  // The file that goes up for `path`: pictures other than JPEG (and JPEG
  // pictures with a ".jpx" side-car of edits) become a JPEG file, audio
  // other than MP3 an MP3 file, each in a temporary file of its own whose
  // path replaces `path` (`converted` then true; the caller deletes it).
  // False when the conversion fails.
  static bool CheckAndConvertFile(std::wstring& path, bool& converted);
  // The kind (1 photo, 2 audio, 4 video, 0 other) and the name the record
  // carries for a local file.
  static int UploadKind(const std::wstring& path, std::wstring& recordName);
  // Background music of the focused album: a mixed album plays its own
  // audio; a photo album gets an audio file of an album (chosen in the
  // select-album dialog) or one from the computer (a file dialog), as the
  // choose-audio-source dialog says.
  void AssignBackgroundMusic();
  // A local audio file (a Windows path) as the focused album's background
  // music, converted to MP3 first when it is another kind; true when it
  // went up.
  bool AssignBackgroundMusicFile(const std::wstring& path);
  // Every audio medium of the account offered for the focused album.
  void AssignBackgroundMusicFromAlbum();
  // The focused audio medium as the background music of a photo album
  // chosen in the select-album dialog.
  void AssignAsBackgroundMusic();
  void RebuildThumbnails();
  // "Options"/"ZomraCreateThumbnail" (on by default): thumbnails are
  // downloaded only while it is on.
  static bool CreatesThumbnails();
  static void SetCreatesThumbnails(bool on);
  // The toggle (6630): the setting inverted; switched on, the media still
  // waiting for a thumbnail are asked for again at the next listing.
  void ToggleThumbnails();
  // The toggle's text and the progress bar from the worker's count
  // ((remaining << 16) | percent): below 0x10000 "Vorschaubilder
  // anzeigen" and a full bar, else "Noch %d Bilder" (setting on) or "Noch
  // %d Medien" (off) and the percent. The toggle's check shows the setting.
  void UpdateThumbnailCounter(WPARAM value);
  WPARAM ThumbnailCounter() const { return m_nThumbCounter; }
  // No job queued and none under way (tests).
  bool IsWorkerIdle();
  // The tree's commands: a new folder (name and description asked), the
  // focused folder or album renamed or deleted with its content.
  void NewFolder();
  void RenameTreeItem();
  void DeleteTreeItem();
  // A new album in the focused folder (or the focused album's folder),
  // described in the new-album dialog.
  void NewAlbum();
  // The account menu: a new account (made, signed in, the tree loaded),
  // the selected one as default, a sign-in with the default account, the
  // selected account deleted (no question).
  void NewAccount();
  void SetDefaultAccount();
  void SignInWithDefault();
  void DeleteAccount();
  // The focused album with its folder, or the focused folder; -1 when
  // nothing is focused, else the id.
  int GetAlbumSelection(CMVZomraTreeItem** album, CMVZomraTreeItem** folder) const;
  // The focused folder, or the folder of the focused album: its id, -1
  // when there is none.
  int GetFolderSelection(CMVZomraTreeItem** folder) const;
  // Signed in and the media list holds an audio medium.
  bool AlbumHasAudio() const;
  // Runs the dialog's menus at a screen point: the chosen command, 0 for
  // none (the skin's menu by default; tests choose).
  using MenuRunner = UINT (*)(CMenu& menu, CWnd* owner, POINT point);
  static MenuRunner& ContextMenuRunner();

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Activate();
  void UploadFromDialog();
  bool ShowTreeMenu(POINT point);
  bool ShowMediaMenu(POINT point);
  void ShowAccountMenu();
  // Runs a menu built for the dialog as the skin's menu at a screen point
  // and hands the chosen command to the dialog.
  void RunSkinnedMenu(CMenu& menu, POINT point);
  int SelectedAccount() const;
  template <class List>
  List* CreateList(UINT id, UINT placeholder, bool tree);
  void DestroyLists();
  void AddPlaceholder();
  void RemovePlaceholder();
  bool LoadTree();
  void UpdateStorageText();
  void UpdateMediaInfo();
  CMVZomraTreeItem* FocusedTreeItem() const;
  std::vector<CMVZomraMediaItem*> SelectedMedia(bool all) const;
  void SetText(UINT id, const std::wstring& text);
  // One entry of the details cache: what the medium information shows.
  struct CPresavedDetailItem {
    int mediaId = 0;
    int64_t fileSize = 0;
    int width = 0, height = 0;
    int audioBitRate = 0;
    int frameRate = 0, videoBitRate = 0;
  };
  // The details cache, each under the details lock: a record's details
  // kept (replacing those of the same medium), found, and dropped.
  void StoreDetails(const TZomraMediaRecord& record);
  bool LookupDetails(int mediaId, CPresavedDetailItem& details);
  void RemoveDetails(int mediaId);
  // A medium's details from the cache, else from the library (then kept).
  bool GetDetails(int mediaId, CPresavedDetailItem& details);
  // The cache's details without asking the library (tests).
  bool HasCachedDetails(int mediaId) { CPresavedDetailItem d; return LookupDetails(mediaId, d); }

  // One job of the thumbnail worker: the medium's details are fetched into
  // the cache first; folder id -1 and no target folder for a medium whose
  // thumbnail is on disk already or that has none (details only).
  struct CThumbnailJob {
    std::wstring targetFolder;
    int folderId = -1, albumId = -1, mediaId = -1;
    unsigned generation = 0;
  };
  // One entry of the thumbnail list: pending while the thumbnail is
  // awaited.
  struct CZomraNavigateFile {
    int folderId, albumId, mediaId;
    std::wstring path;
    bool pending;
  };
  // All under the album lock.
  void EnqueueJob(const CThumbnailJob& job);
  bool HasThumbnail(int folderId, int albumId, int mediaId) const;
  void SetThumbnail(int folderId, int albumId, int mediaId, const std::wstring& path);
  void RegisterMedium(const CMVZomraMediaItem& medium, int folderId, int albumId, const std::wstring& localFolder);
  // The worker thread: one job after the other; the album lock is held
  // only to take a job and to hand its result back, never during the
  // library's network call, so that a closing window never waits behind a
  // stuck request (its sign-out breaks the request off).
  void ThumbnailWorker();
  LRESULT OnProgressWindow(WPARAM operation, LPARAM argument);
  // Opens the progress window and registers it for the library's reports;
  // the End call closes it and forgets it.
  void BeginProgress(UINT textId);
  void EndProgress();
  // An operation under way: the manager's controls disabled and, for a
  // page, its frame told (kOwnerBusyMessage, 1 busy, 0 done), through a
  // CSurfaceDisable that lives as long as the operation.
  void SetBusy(bool busy, bool includeTree = true);
  void ProcessJob(const CThumbnailJob& job);
  void OnThumbnailsDone();
  void StopWorker();

  IOvZomra_Session* m_pSession = nullptr;
  IUnknown* m_pInstance = nullptr;
  std::recursive_mutex m_albumLock;
  // The details cache, by media id.
  std::mutex m_detailsLock;
  std::map<int, CPresavedDetailItem> m_details;
  CZomraTreeList* m_pTreeList = nullptr;
  CZomraMediaList* m_pMediaList = nullptr;
  CMVZomraTreeItem* m_pListedAlbum = nullptr;  // compared only
  std::wstring m_strTargetFolder;
  int m_nCreateSubfolders = 1;
  bool m_bActivated = false;
  bool m_bPage = false;
  std::unique_ptr<CSurfaceDisable> m_surfaceDisable;
  // The worker's count of thumbnail jobs (under the album lock) and the
  // counter last shown.
  int m_nThumbTotal = 0, m_nThumbDone = 0;
  WPARAM m_nThumbCounter = 0;
  HWND m_hOwner = nullptr;
  UINT m_nCloseMessage = 0;
  // Set while the lists are emptied or items deleted: their selection
  // changes then list nothing.
  bool m_bQuiet = false;
  // A listing runs; another album was chosen meanwhile.
  bool m_bListing = false;
  bool m_bListAgain = false;
  // The thumbnail worker's queue and results, the thumbnail list; a new
  // generation drops the jobs of the previous account.
  std::deque<CThumbnailJob> m_jobs;
  bool m_bJobRunning = false;  // the worker is on a job taken from m_jobs
  std::vector<CThumbnailJob> m_results;
  std::vector<CZomraNavigateFile> m_thumbnails;
  std::condition_variable_any m_work;
  unsigned m_nGeneration = 0;
  int m_nPriorityAlbum = -1;
  bool m_bStopWorker = false;
  std::thread m_worker;
  IProgressDlg* m_pProgress = nullptr;
};

namespace zomra {
// An upload's sign-in: the default account (else the first; with none the
// sign-in dialog makes one) signs in. A failure says why, as the album
// manager does ("Der Online-Dienst ist nicht erreichbar." when no service
// answers, 64206 for a refused login); a cancelled dialog says nothing.
bool SignInForUpload(CWnd* owner);
// The same, handing the signed-in session to the caller (one reference),
// who signs out when done.
bool SignInForUpload(CWnd* owner, IOvZomra_Session** session);
}  // namespace zomra

#pragma once
// CStationManager: the process's station lists. It keeps the folders and
// stations of the global station list and the user's favourites folder
// ("Favoriten"), reads and writes them as an XML station-list file, finds
// stations, and downloads a new station list on a worker thread that can
// be cancelled. Views follow it through IStationManager; its calls arrive
// on the thread that changed the list (a worker or the GUI thread).
//
// The station-list service is a source the program installs
// (SetStationListSource); without one a download ends at once with the
// message that the station lists are not available.
//
// File format:
//   <document versionMajor="1" versionMinor="4">   (the list's version)
//     <Folder guid="{...}" name="Rock">
//       <Station guid="{...}" name="..." address="http://..." kind="1" web="http://..."
//                bitrate="128" inactive="1" PinFlag="1" Level="2"/>
//   (the play counters "UsageCounter", "SuccessRevc", "StationUsage" and
//   "Reliability" where not 0; "PinFlag" on a pinned station; "Level" on an
//   entry of a level other than 0)
//     </Folder>
//   </document>
// Link entries carry link="{guid of the station}".

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appgui/ConnectionOptions.h"
#include "conversion/WebRadioStream.h"
#include "webradio/ui/WebRadioOptions.h"

class COvImageMap;
class CSerializerDocument;
class CRadioDefFolder;
class CLimitedStationsFolder;

class IStationManager {
 public:
  virtual ~IStationManager() = default;
  // A text about the station lists for the user (a download's result).
  virtual void OnStationManagerText(const wchar_t* text) { (void)text; }
  // The selection should be kept (the manager is about to save).
  virtual void OnStationSelectionWanted() {}
  // The lists were replaced; views show the root folder again.
  virtual void OnStationListReset() {}
  // A version check read the server's station-list version: whether the
  // check ran by itself (true) or the user asked for it (false), and
  // whether it ran on the manager's worker (RequestVersionCheck) rather
  // than on the caller's thread (CheckVersion).
  virtual void OnVersionInfo(int major, int minor, bool automatic, bool async) {
    (void)major;
    (void)minor;
    (void)automatic;
    (void)async;
  }
  // A version check the user asked for (not automatic) read no version:
  // the version file could not be fetched or read.
  virtual void OnVersionCheckFailed() {}
  // Whether this listener answers every update offer itself (asks the user
  // and runs the station update); a caller of a check leaves the answer to
  // such a listener when one is there.
  virtual bool AnswersUpdateOffers() const { return false; }
  // Entries were added, changed or deleted.
  virtual void OnStationListChanged() {}
  // The station browser's filter of the live options changed: views that
  // list stations show them again.
  virtual void OnStationFilterChanged() { OnStationListChanged(); }
  // A new list was read (load or download).
  virtual void OnStationListLoaded() {}
  // How far a station-list download is: a text for the user and a percentage.
  virtual void OnUpdateStatus(const wchar_t* text, int percent) {
    (void)text;
    (void)percent;
  }
  // A station-list update (UpdateStations) starts and ends; OnUpdateEnd
  // comes on every path once OnUpdateBegin came. Views keep their
  // selected station around the pair.
  virtual void OnUpdateBegin() {}
  virtual void OnUpdateEnd() {}
  // Around a change of the stations made elsewhere; the manager itself
  // never calls them, a listener keeps and restores its selection there.
  virtual void OnStationsChanging(unsigned int what, unsigned int value) {
    (void)what;
    (void)value;
  }
  virtual void OnStationsChanged(unsigned int what) { (void)what; }
};

// Where station lists come from (the station service). Fetch runs on the
// manager's worker; it returns false with a message when it has no list
// and must give up soon once `cancel` is set.
class IStationListSource {
 public:
  virtual ~IStationListSource() = default;
  virtual bool Fetch(const std::atomic<bool>& cancel, std::string& xml, std::wstring& error) = 0;
};

class CStationManager {
 public:
  static CStationManager* GetInstance();
  static bool Exists();
  static void DestroyInstance();

  static const GUID& FavouritesFolder();
  // The folder of the song scan's genres ("Brimset", always there): each
  // folder in it is a genre of stations. Browsing the root leaves it out.
  static const GUID& SongScanFolder();
  static std::wstring GuidToText(const GUID& guid);
  // False for a text that is no GUID ("{...}" form).
  static bool TextToGuid(const std::wstring& text, GUID* guid);
  static bool IsNullGuid(const GUID& guid);
  static GUID NewGuid();

  CStationManager();
  ~CStationManager();
  CStationManager(const CStationManager&) = delete;
  CStationManager& operator=(const CStationManager&) = delete;

  void AddListener(IStationManager* listener);
  void RemoveListener(IStationManager* listener);

  void GetListVersion(int& main, int& sub);
  // The file the list was read from and is saved to.
  std::wstring GetListFilePath();
  void SetListFilePath(const std::wstring& path);

  // Station files (".msf", case aside) are enciphered with the data-file
  // cipher (CCryptoEngine) and read deciphered; other files are plain XML.
  // A file is read whole before it is parsed, and refused beyond this size.
  static constexpr unsigned long long kMaxStationFileBytes = 32ull << 20;
  static bool IsStationFileName(const std::wstring& path);
  // A downloaded list's text as XML: plain XML stays; anything else is read
  // as an enciphered station file and deciphered into UTF-8 XML. False when
  // it does not decipher.
  static bool PlainStationListText(std::string& text);
  // Replaces the lists by a file's (deciphered when it is a station file);
  // false (lists unchanged) for a missing, unreadable, undecipherable,
  // oversized or malformed file. The favourites folder is always there.
  bool LoadStationList(const std::wstring& path, bool notify = true);
  // The first reading of everything, in this order: the station list at
  // `path` (it becomes the list's file), the options, the favourites and
  // the recently played ("Favorites.msf", "LVS.msf"), then the most played
  // computed anew. A list file that is there but cannot be read shows
  // kStationListBroken (a warning) and leaves version 2.0 with empty
  // lists, its folder files unread (the exit then overwrites none of the
  // files); a missing one is the empty list the program starts with (no
  // message). False when the list could not be read.
  bool LoadAll(const std::wstring& path);
  static const wchar_t* const kStationListBroken;
  // The same with the cipher chosen by the caller: `enciphered` reads the
  // file deciphered, else as plain XML. The path becomes the last station
  // file (GetLastStationFile).
  bool LoadStationFile(const std::wstring& path, bool enciphered, bool notify = true);
  bool LoadStationListXml(const std::string& xml, bool notify = true);
  // Adds a file's folders and stations to the lists (deciphered when
  // `stationFile`: a plain XML file named ".msf" then fails); entries whose
  // GUID is there already are left out.
  bool AddStationList(const std::wstring& path, bool stationFile);
  // Enciphered for a station file (".msf"); plain XML is written beside the
  // old file and moved over it. False on failure.
  bool SaveStationList(const std::wstring& path, bool notify = true);
  // The same with the cipher chosen by the caller. The file the lists are
  // kept in (GetListFilePath) stays: a copy saved elsewhere does not
  // become the file the shutdown writes.
  bool SaveStationFile(const std::wstring& path, bool enciphered, bool notify = true);
  std::string GetXml();

  // The entries directly inside a folder (GUID_NULL for the root), folders
  // first, each group in list order.
  std::vector<CRadioDef> GetEntries(const GUID& folder);
  bool FindEntry(const GUID& guid, CRadioDef* out);
  // The folder names from the root down to `folder` (empty names left out).
  std::vector<std::wstring> GetFolderPath(const GUID& folder);
  // The station of that name and identifier: first in the favourites
  // folder, then in the global list.
  bool FindStation(const std::wstring& name, const GUID& guid, CRadioDef* out);
  // The first station whose name contains the text (case ignored), the
  // favourites first.
  bool SearchStation(const std::wstring& text, CRadioDef* out);
  // True for the favourites folder and anything below it.
  bool IsInFavourites(const GUID& guid);

  // A new entry (a GUID is made when it has none); false when its folder
  // does not exist.
  bool AddEntry(CRadioDef entry);
  // Gives an entry the values of `entry` (found by its GUID): a station its
  // texts, format, rate and flags; a link its station's (through the link);
  // a folder its name, website and level. The entry keeps its place, identity and
  // links, a folder its contents. False when no entry has that GUID.
  // The listeners hear of it when `notify`.
  bool ReplaceEntry(const CRadioDef& entry, bool notify = true);
  // Moves an entry with its contents to the end of another folder (GUID_NULL
  // for the root); it keeps its identity and links. False for an unknown
  // entry or folder, a folder moved into itself or below itself, and the
  // favourites and song scan's folders.
  bool MoveEntry(const GUID& guid, const GUID& folder);
  // Deletes the entries with their contents; the favourites and the song
  // scan's folder themselves stay. The count deleted.
  int DeleteEntries(const std::vector<GUID>& guids);

  // Starts a download of the station list on the worker (a running one is
  // kept). `background` only tells the caller's intent: the download
  // never runs on the calling thread. False when one runs already.
  bool UpdateStationList(bool background, int value);
  void CancelUpdate();
  bool IsUpdating();
  // Waits for the worker to end; false on time-out.
  bool WaitForUpdate(DWORD timeoutMs);
  // The message of the last download ("" before one ended).
  std::wstring GetLastUpdateMessage();

  // Whether the last download replaced the lists.
  bool LastUpdateSucceeded();
  // Tells the listeners how far a download is (the list's source calls it).
  void ReportUpdateStatus(const std::wstring& text, int percent);

  // The update check's offer of a list version, told to the listeners.
  void OfferListUpdate(int main, int sub, bool automatic, bool async = false);
  // The address of the station list ("UpdateStationList" of the options
  // file; empty: the program has no station service, nothing is checked
  // or downloaded).
  std::wstring GetStationListUrl();
  void SetStationListUrl(const std::wstring& url);
  // Reads the version file beside the station list and offers its version
  // to the listeners (OfferListUpdate); false (nobody told) without an
  // address or a readable version. Blocks up to 20 s.
  bool CheckVersion(bool automatic);
  // The same on the worker "StationList"; a check that runs already is
  // kept. `automatic`: the check came by itself (a station started).
  void RequestVersionCheck(bool automatic);
  bool IsCheckingVersion() { return m_checking.load(); }
  // The check with the flags m_checkAutomatic and m_checkAsync hold.
  bool RunVersionCheck();
  // Whether a listener answers update offers (AnswersUpdateOffers).
  bool HasUpdateOfferAnswerer();
  // The answer to an offered list version, on the GUI thread: another main
  // version is ignored; a newer one is downloaded at once when the user
  // asked for the check, else after the question; the same or an older one
  // is offered again only to a user who asked ("Die Sender sind auf dem
  // aktuellsten Stand..."). A download runs in the station update
  // (ShowUpdateDialog). True when it ran.
  bool AnswerUpdateOffer(int main, int sub, bool automatic);
  // Asks once per run, when a station starts playing and the options
  // allow it ("AutoUpdate"), for an automatic check.
  void StationStarted();
  // The station update: the installed dialog (SetUpdateDialogRunner)
  // downloads and imports the list with its progress; without one the
  // download runs in the background (UpdateStationList).
  void ShowUpdateDialog();
  using UpdateDialogRunner = void (*)();
  static UpdateDialogRunner SetUpdateDialogRunner(UpdateDialogRunner runner);

  static void SetStationListSource(std::shared_ptr<IStationListSource> source);

  // The live web-radio options (new recording jobs start with a copy). The
  // process's manager reads them from OptionsFilePath on their first use
  // once the configuration knows its folder, and SaveAll writes them back
  // at the program's shutdown (only what was read or set: a file never
  // read is not overwritten with the defaults).
  CWebRadioOptions GetOptions();
  // Takes the options; the manager's own UpdateStationList stays.
  void SetOptions(const CWebRadioOptions& options);
  // Reads the "WebRadioOption" element below a file's "document"; a
  // missing, damaged or foreign file leaves the options as they were.
  bool LoadOptions(const std::wstring& path);
  // Written beside the old file and moved over it; false on failure.
  bool SaveOptions(const std::wstring& path);
  // "WebRadioOptions.xml" in the user's configuration folder.
  static std::wstring OptionsFilePath();
  // What the program's shutdown keeps: the options in OptionsFilePath and,
  // once a station list was read this run, the folder files and the lists
  // in the file they were read from (GetListFilePath).
  bool SaveAll();
  // Reads the options file once, as soon as the configuration gives its path.
  void EnsureOptionsRead();

  // How the web radio reaches the internet (system settings, direct, or a
  // proxy), kept beside the options in "ConnectionOptions.xml" of the
  // user's configuration folder: read with the options, written by SaveAll.
  int GetConnectionType();
  std::wstring GetProxyServer();
  // A copy of the connection choice, for the InternetOpen arguments of a
  // session (CConnectionOptions::GetInternetOpenParams; the proxy text it
  // gives lives in the copy).
  CConnectionOptions GetConnectionOptions();
  void SetConnection(int type, const std::wstring& proxy);
  bool LoadConnectionOptions(const std::wstring& path);
  bool SaveConnectionOptions(const std::wstring& path);
  static std::wstring ConnectionOptionsFilePath();

  // ---- The recently and most played stations, the folder files, the
  // import and the station model's folders.
  //
  // The lists are held as the station model's folders and nothing else: the
  // station store (GetStations) owns one definition per station, and the
  // directory tree (GetDirectories, a link folder on the store) holds the
  // folders and, for every row, a link: a station's own row is the link
  // whose identifier is the station's, any other row a link of its own
  // identifier (a favourite). The entries callers read (GetEntries,
  // FindEntry, GetXml) are made from them. A list read again keeps the
  // station objects of the same identifier, so the links stay bound, and
  // drops those whose station went. The recently played folder (GetLastVisited, "LVS.msf") and the
  // most played folder (GetMostVisited, computed from the stations'
  // StationUsage) are link folders on it; GetEntries shows each at the
  // root, after the favourites, while it holds stations (LastVisitedFolder,
  // MostVisitedFolder; their rows are links: `link` is the station's GUID).
  // The favourites are written to "Favorites.msf" too. Both folder files
  // are enciphered station documents in the user's configuration folder,
  // read once after the process's first station list was read, and written
  // by SaveAll when they were read.
  static const GUID& LastVisitedFolder();
  static const GUID& MostVisitedFolder();
  // The folders themselves: a caller walks them under their Lock (the
  // manager changes them on the threads that change the lists; the tree
  // is made anew when a list is read or merged, so its pointer holds only
  // until then).
  CRadioDefFolder* GetStations();
  CRadioDefFolder* GetDirectories();
  // The favourites folder of the tree (always there).
  CRadioDefFolder* GetFavorites();
  CLimitedStationsFolder* GetLastVisited();
  CLimitedStationsFolder* GetMostVisited();
  // The clipboard folder through which the station lists cut and copy:
  // what the last cut or copy put there (the top entries without parent,
  // each folder before its contents). A paste leaves it as it is, so the
  // same content can be pasted again; it lives as long as the manager.
  std::vector<CRadioDef> GetClipboard();
  void SetClipboard(std::vector<CRadioDef> entries);
  void ClearClipboard();
  // A station opened: it becomes the newest of the recently played ones
  // unless they hold it already (it keeps its place then); the oldest
  // beyond the limit ("LastVisitedStationsCounter") go. The station is
  // looked up in the store by its GUID (a link's station by `link`), else
  // by its address; one the lists do not hold is not recorded (false).
  bool AddLastVisited(const CRadioDef& station);
  // A station opened: its connection and play counters rise (kept in the
  // list file as "UsageCounter", "SuccessRevc", "StationUsage" and
  // "Reliability"); the most played stations follow them. False for a
  // station the lists do not hold (found as AddLastVisited finds it).
  bool CountStationPlayed(const CRadioDef& station);
  // A connection to the station failed: its connection counter rises, the
  // successful ones stay, so its "Reliability" falls. False for a station
  // the lists do not hold.
  bool CountConnectionFailed(const CRadioDef& station);
  // Recomputes the most played folder unless it holds the station already:
  // the stations by StationUsage, highest first (among equal values the
  // later one first), those not 0, at most the folder's limit.
  void UpdateMostVisited(const CRadioDef* station);
  // The folder holds an entry with the station's GUID or a link to it.
  bool ContainsStation(const CRadioDef* station, CRadioDefFolder* folder);
  // Folder files: one link folder below "document", enciphered. A missing,
  // undecipherable, oversized or malformed file is refused (false) and
  // leaves the folder as it was; links to stations the lists do not hold
  // are dropped.
  bool LoadLastVisited(const std::wstring& path);
  bool SaveLastVisited(const std::wstring& path);
  bool LoadFavorites(const std::wstring& path);
  bool SaveFavorites(const std::wstring& path);
  // A link folder of the store (the recently played one) in a file of the
  // user's configuration folder (`fileName` a bare name such as "LVS.msf",
  // else refused): enciphered, the folder's links below "document". Loading
  // empties the folder first, so a missing, unreadable or malformed file
  // leaves it empty (false); links to stations the store does not hold are
  // dropped. The folder keeps its own identifier, title and PinFlag. Not
  // to be called while the folder's lock or the manager's is held.
  bool LoadFolderFile(CRadioDefFolder& folder, const std::wstring& fileName);
  bool SaveFolderFile(CRadioDefFolder& folder, const std::wstring& fileName);
  // That file's path; empty for a name that is no bare file name.
  static std::wstring UserFolderFilePath(const std::wstring& fileName);
  static std::wstring LastVisitedFilePath();
  static std::wstring FavoritesFilePath();
  // Adds a full station list's stations and directories ("StationList",
  // "Directories" below "document"; deciphered when `enciphered`): a
  // station known by GUID or address takes the file's values and keeps
  // its GUID and place, a new one goes where the file's directories put
  // it (folders matched by name, case aside), else to the top level.
  // False when the file cannot be read or holds no station.
  bool ImportStationFile(const std::wstring& path, bool enciphered);
  // Merges a downloaded full station list (deciphered) into the lists:
  // stations the download no longer holds go with their links unless the
  // user played, made or changed them; a known station the user did not
  // change takes the download's values and keeps its GUID, place, links and
  // PinFlag; new ones go where the download's directories put them (else to
  // the top level) and are marked new. Tells the listeners how far it is.
  // False, the lists untouched, for a file that does not read or has no
  // "StationList"; true with "Keine neuen Senderinformationen vorhanden."
  // for a list without stations. `result` is the text for the user.
  bool UpdateStations(const std::wstring& path, std::wstring& result);
  bool UpdateStationsFromXml(const std::string& xml, std::wstring& result);
  // The path last loaded or saved as the station list.
  std::wstring GetLastStationFile();
  static std::wstring GetStationFileExtension();
  static std::wstring GetStationFileFilter();
  static std::wstring GetImportFileExtension();
  static std::wstring GetImportFileFilter();

  // The images of the song scan's genre list from the current skin
  // ("OVGUI\Webradio\Brimset.ini", section "Placements"), read when the
  // manager is made: normal, selected, normal inactive, selected inactive
  // and mouse over. False, nothing set, unless all five were read; the
  // maps live as long as the manager.
  bool GetImageMaps(COvImageMap** normal, COvImageMap** selected, COvImageMap** normalInactive,
                    COvImageMap** selectedInactive, COvImageMap** mouseOver);

 private:
  // The entries as rows, every folder before its contents (under m_lock).
  std::vector<CRadioDef> Rows();
  // Makes the folders hold exactly these rows (under m_lock): stations of a
  // known identifier keep their object, stations no row holds go.
  void SetRows(const std::vector<CRadioDef>& rows);
  // Puts one row into its folder (under m_lock); false when the folder is
  // not there.
  bool InsertRow(const CRadioDef& row);
  CRadioDef* InsertRowInto(const CRadioDef& row, CRadioDefFolder& folder);  // under m_lock
  // The tree's node of that identifier (the root for GUID_NULL), null when
  // there is none (under m_lock).
  CRadioDef* Node(const GUID& guid);
  CRadioDef RowOfNode(const CRadioDef& node, const GUID& parent);
  // Destroys a station of the store: its rows in the folders stay as
  // unbound links with its values, the recently and most played lose it.
  void DestroyStation(CRadioDef* station);  // under m_lock
  // Takes a node out of the tree and destroys it with its contents and
  // their stations; the count of rows gone.
  int DestroyNode(CRadioDef* node);  // under m_lock
  void ApplyFolderLimits();  // under m_lock
  void AddFolderLinks(std::vector<CRadioDef>& entries, CRadioDefFolder& folder, const GUID& parent);  // under m_lock
  bool MergeDirectories(std::vector<CRadioDef>& entries, CRadioDefFolder& source, const GUID& target,
                        const std::vector<std::pair<std::wstring, GUID>>& ids);  // under m_lock
  bool ReadFolderDocument(const std::wstring& path, CSerializerDocument& document);
  bool MergeUpdate(CSerializerDocument& document, std::wstring& result);
  void EnsureFolderFilesRead();
  bool LastVisitedRow(const GUID& guid, CRadioDef* out);  // under m_lock

  std::unique_ptr<CRadioDefFolder> m_stations;              // under m_lock
  std::unique_ptr<CRadioDefFolder> m_directories;                  // under m_lock
  std::unique_ptr<CLimitedStationsFolder> m_lastVisited;    // under m_lock
  std::unique_ptr<CLimitedStationsFolder> m_mostVisited;    // under m_lock
  std::vector<CRadioDef> m_clipboard;                        // under m_lock
  void LoadImageMaps();
  static constexpr int kImageMapCount = 5;
  std::unique_ptr<COvImageMap> m_imageMaps[kImageMapCount];
  bool m_imagesLoaded = false;
  std::once_flag m_imagesRead;
  bool m_bFolderFilesRead = true;                           // under m_lock; false for the process's manager

 private:
  static bool ReadStationDocument(const std::wstring& path, bool enciphered, CSerializerDocument& document);
  bool ParseInto(const std::string& xml, std::vector<CRadioDef>& entries, int& main, int& sub);
  void EnsureFavourites(std::vector<CRadioDef>& entries);
  void Notify(const std::function<void(IStationManager*)>& call);
  void RunUpdate();
  bool HasEntry(const GUID& guid);  // under m_lock

  std::mutex m_lock;
  int m_versionMajor = 0, m_versionMinor = 0;
  std::wstring m_lastStationFile;
  CWebRadioOptions m_options;  // under m_lock
  CConnectionOptions m_connectionOptions;  // under m_lock
  bool m_bOptionsRead = true;   // under m_lock; false for the process's manager until its file was read

  std::mutex m_listenerLock;
  std::vector<IStationManager*> m_listeners;

  std::mutex m_workerLock;
  std::thread m_worker;
  std::atomic<bool> m_updating{false};
  std::atomic<bool> m_cancelUpdate{false};
  std::wstring m_lastMessage;
  bool m_lastUpdateOk = false;  // under m_workerLock
  std::mutex m_checkLock;
  std::thread m_checker;
  std::atomic<bool> m_checking{false};
  std::atomic<bool> m_autoChecked{false};
  // The arguments of the running check, handed to the listeners.
  std::atomic<bool> m_checkAutomatic{false};
  std::atomic<bool> m_checkAsync{false};
};

// The texts the manager reports.
extern const wchar_t* const kStationListsNotAvailable;
extern const wchar_t* const kStationListUpdated;
extern const wchar_t* const kStationListVersionUnavailable;
extern const wchar_t* const kStationListUpdateOffer;
extern const wchar_t* const kStationListUpToDate;
extern const wchar_t* const kStationListUpdateCancelled;

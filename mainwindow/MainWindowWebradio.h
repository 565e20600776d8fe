#pragma once
// The main window's web-radio commands: the menu, context-menu and button
// commands of the station list (list 2962) and the timer-recording list
// (list 2961). They act on whichever of the two lists the window has now
// (the active page's); a command whose list is missing does nothing.
//
// Parts the program does not have yet refuse with a message of their own:
// the station, filter and option dialogs, the station service, the
// recording job kinds until the recording part installs them.

#include <functional>
#include <string>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/base/Types.h"

class CJobListBox;
class CWebRadioExplorerListbox;

enum : UINT {
  kCmdTimerDelete = 35191, kCmdTimerDeleteButton = 35207, kCmdTimerEdit = 35192, kCmdTimerProperties = 35208,
  kCmdTimerStart = 35209, kCmdTimerStop = 35210, kCmdTimerLog = 35215, kCmdNewWebradioTimer = 32665,
  kCmdNewTimerRecording = 35206, kCmdFindJobStation = 35218, kCmdListenJobStation = 35216,
  kCmdListenStop = 35217, kCmdSendStation = 32614, kCmdStationFilter = 35214, kCmdExportOvr = 35211,
  kCmdImportOvr = 35212, kCmdAddToFavourites = 35203, kCmdDeleteStations = 35196, kCmdStationProperties = 35194,
  kCmdWebradioOptions = 35202, kCmdAddStationList = 32610, kCmdLoadStationList = 35199, kCmdNewStation = 35195,
  kCmdNewStationFolder = 35197, kCmdSaveStationList = 35198, kCmdSaveStationListAs = 35200,
  kCmdStationSearch = 35201, kCmdStationWebPage = 32606,
};

class CMainWindowWebradio {
 public:
  // The window's list by id (GetView), null when it has none.
  using ViewLookup = std::function<CWnd*(int listId)>;
  CMainWindowWebradio(CWnd* window, ViewLookup views);

  // Runs the command when it is one of these; false otherwise.
  bool Run(UINT command);
  // A notification of a list: a double click (code 2) on list 2962 makes it
  // the active list and plays its focused station. True when handled.
  bool OnListNotify(UINT listId, UINT code);
  // Plays the focused station of list 2962 in deck 0; false without one.
  bool PlayFocusedStation();
  static bool CanPlayStationKind(int kind) {
    (void)kind;
    return true;
  }

  // The file dialogs of the station-list commands (tests answer them): true
  // with the chosen path.
  using FileChooser = bool (*)(bool open, const wchar_t* defaultExtension, const wchar_t* filter,
                               const std::wstring& initial, CWnd* parent, std::wstring& chosen);
  static void SetFileChooser(FileChooser chooser);
  // How a station's web page is opened (tests record it): an http or https
  // address only, handed to the desktop's browser as one argument.
  using WebOpener = bool (*)(const wchar_t* address);
  static void SetWebOpener(WebOpener opener);
  // The station search "Suche..." (tests answer it): true on OK, with the
  // station found when there is one (`found` false: OK without a hit).
  using StationSearch = bool (*)(CWnd* parent, GUID& station, bool& found);
  static void SetStationSearch(StationSearch search);

 private:
  CWebRadioExplorerListbox* Stations();
  CJobListBox* Jobs();
  void NewTimerRecording();
  void DeleteStations();
  void OpenStationWebPage();
  // Proposes the focused station to the station service (else by mail).
  void SendStation();
  // "Suche...": the search dialog; a station found is shown chosen in its
  // folder of list 2962, which takes the keyboard focus.
  void SearchStation();
  void StationListFile(UINT command);
  void JobStation(bool listen);

  CWnd* m_pWindow;
  ViewLookup m_views;
};

extern const wchar_t* const kWebradioFeatureNotAvailable;

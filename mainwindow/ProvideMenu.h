#pragma once
// CProvideMenu: the menu of the menu bar's "B&ereitstellen" button. Its
// entries hand the selected files of the active file list to the other
// installed programs of the maker (the use cases of the media hand-over,
// scanning/OvVelquin.h), to the external wave editor, to the burning module
// and to online publishing. Before a hand-over every file is prepared:
// copied into its target folder ("Meine Mediendateien" ...) and, when the
// receiver cannot take the audio format, converted first.
//
// What the provider needs of the program goes through IProvideMenuHost (the
// main window, the active view, the conversion, files, messages) and
// IProvideHandOver (the hand-over service); the program's own are installed
// by default, tests install theirs.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appgui/JorvoMenu.h"
#include "appgui/MainMenu.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"

class CFileInfo;
class CFileInfoArray;
class COV_Menu;

// The hand-over service's side: its use cases, their entries and the
// hand-over itself.
class IProvideHandOver {
 public:
  virtual ~IProvideHandOver() = default;
  // -1 gives the first use case id; false past the last.
  virtual bool GetNextUseCase(LONG& id) = 0;
  virtual bool IsUseCaseAvailable(LONG id) = 0;
  // 1 audio, 2 video, 3 picture, 5 any kind.
  virtual int GetUseCaseKind(LONG id) = 0;
  // The entries (name, command) of a use case.
  virtual std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>> GetEntries(LONG id) = 0;
  // Hands the files to the receiver of the command; false when it did not
  // take them.
  virtual bool HandOver(LONG id, const OvOSAL::OvString& command, const CFileInfoArray& files) = 0;
};

class IProvideMenuHost {
 public:
  virtual ~IProvideMenuHost() = default;

  // ---- what the menu is built from ----
  virtual bool MainWindowExists() = 0;
  virtual bool IsWaveEditorInstalled() = 0;
  virtual bool IsBurningModuleInstalled() = 0;
  // The main window's online menu (not owned; it outlives the provider's
  // menu as long as the answer stays the same), or null.
  virtual COV_Menu* GetOnlineMenu() = 0;
  // A value of the installation settings ("DummyName", "DummyURL",
  // "TargetSubfolder"); empty when unset.
  virtual OvOSAL::OvString GetInstallSetting(const wchar_t* key) = 0;
  virtual OvOSAL::OvPath GetSpecialFolder(int folder) = 0;

  // ---- the main window and the active view ----
  virtual void OpenUrl(const OvOSAL::OvString& url) = 0;
  // WM_COMMAND with the id to the main window.
  virtual void PostCommand(UINT id) = 0;
  // The active view carries out a command of its own; false without a
  // files view.
  virtual bool RunViewCommand(UINT id) = 0;
  // The selection of the active view when it is a files view (a library
  // list takes its marked records, other lists all that is selected);
  // false without one. `libraryList` tells which it was.
  virtual bool GetActiveSelection(CFileInfoArray& files, bool& libraryList) = 0;
  // Burns the files through a temporary burn job (source 6 for a library
  // list, 1 for others); false when nothing was started.
  virtual bool BurnFiles(CFileInfoArray& files, int source) = 0;

  // ---- messages and progress ----
  virtual int ShowMessage(const OvOSAL::OvString& text, UINT flags) = 0;
  virtual void ShowProgress(UINT textId) = 0;
  virtual void CloseProgress() = 0;

  // ---- files ----
  // Creates the folder and its missing parents.
  virtual bool CreateFolder(const OvOSAL::OvPath& folder) = 0;
  virtual bool FolderExists(const OvOSAL::OvPath& folder) = 0;
  virtual bool FileExists(const OvOSAL::OvString& path) = 0;
  virtual bool IsOnRemovableOrCD(const CFileInfo& file) = 0;
  virtual void StopPlayersUsingPath(const OvOSAL::OvString& path) = 0;
  // Converts the file with the encoder type (the bit rate set as the
  // provider asks) to a new file of its own name in the temporary folder;
  // `converted` describes it. False when nothing was written.
  virtual bool ConvertToTemporary(const CFileInfo& file, int encoderType, int position, int count,
                                  CFileInfo& converted) = 0;
  // Copies a file (replacing the target); false with the system's error.
  virtual bool CopyFile(const OvOSAL::OvString& from, const OvOSAL::OvString& to, DWORD& error) = 0;
  // Writes a region of a larger recording as a file of its own.
  virtual bool WriteRegion(const CFileInfo& region, const OvOSAL::OvString& to) = 0;
  virtual void DeleteFile(const OvOSAL::OvString& path) = 0;
  virtual OvOSAL::OvString ErrorText(DWORD error) = 0;
};

class CProvideMenu : public CSingleton<CProvideMenu>, public IOVJorvoMenuListener, public IOV_MainMenu {
 public:
  enum : UINT {
    kMenuResource = 2278,
    kSectionResource = 2279,
    kButtonId = 6825,
    kIdFallback = 32917,
    kIdOnlineUnavailable = 32918,  // the greyed entry without the window's online menu
    kIdSectionPlaceholder = 32919,
    kIdFirstUseCase = 32920,
    kIdLastUseCase = 32939,
    kIdWaveEditor = 32859,
    kIdBurningModule = 32792,
  };
  // Texts.
  enum : UINT {
    IDS_TARGET_MUSIC = 59451,    // "Meine Mediendateien"
    IDS_TARGET_PICTURES = 59648, // "Meine Bilddateien"
    IDS_TARGET_VIDEOS = 59685,   // "Meine Videodateien"
    IDS_WAVE_EDITOR = 60203,
    IDS_BURNING_MODULE = 60204,
    IDS_ONLINE = 60206,
    IDS_HANDOVER_FAILED = 60223,
    IDS_NEED_AUDIO = 17109,
    IDS_NEED_VIDEO = 17113,
    IDS_NEED_PICTURES = 17100,
    IDS_CONVERTING = 12243,
    IDS_NO_CODEC = 3718,
    kProgressDialog = 3092,
  };
  struct TResponseItem {
    int useCase = -1;
    OvOSAL::OvString command;
  };
  // One row of the use-case table: id and the title of its section.
  struct SUseCaseSection {
    int useCase;
    UINT section;
    const wchar_t* title;
  };
  static const SUseCaseSection kUseCaseSections[18];
  static constexpr const wchar_t* kTempNameSuffix = L"_OvMEtemp";

  CProvideMenu();
  ~CProvideMenu() override;

  // The hand-over service and the program seams in force (not owned; null:
  // the program's own again).
  static void SetHost(IProvideMenuHost* host);
  static void SetHandOver(IProvideHandOver* handOver);
  static IProvideMenuHost& Host();
  static IProvideHandOver& HandOverService();

  // Builds the menu when it is not built and the main window exists.
  bool Build();
  bool IsBuilt() const { return m_bBuilt; }
  COVJorvoMenu* GetMenu() { return m_pMenu.get(); }
  // Forgets the built menu (the next request builds it again).
  void Reset();
  // Carries out a command of the menu.
  void OnCommand(UINT id);
  const std::map<UINT, TResponseItem>& GetResponses() const { return m_responses; }
  const OvOSAL::OvString& GetFallbackUrl() const { return m_fallbackUrl; }
  // The target folder of a media class (1 audio, 2 video, 3 picture);
  // empty for others.
  OvOSAL::OvPath GetTargetFolder(int mediaClass) const;

  // Prepares one file for use case `useCase` of kind `kind` (copies and
  // regions are written at once). False when the file is to be left out.
  bool PrepareFile(int useCase, int kind, CFileInfo& file, int position, int count);

  // ---- IOVJorvoMenuListener ----
  void OnMenuCreated(COVJorvoMenu* menu) override;
  void OnMenuDestroyed(COVJorvoMenu* menu) override;
  void OnMenuOpening(COVJorvoMenu* menu) override;
  // ---- IOV_MainMenu ----
  void GetMenu(COV_MainMenu* bar, UINT buttonId, COV_Menu*& menu, std::vector<COV_Menu*>*& subMenus, bool& deleteMenu,
               bool& deleteSubMenus) override;
  void FillMenu(COV_MainMenu* bar, UINT buttonId, COV_Menu* menu, std::vector<COV_Menu*>* subMenus) override;
  void OnMenuCommand(COV_MainMenu* bar, UINT buttonId, UINT commandId) override;

 private:
  COV_Menu* EnsureSection(UINT section, const wchar_t* title);
  void ComputeTargetFolders();
  bool EnsureTargetFolder(int mediaClass);
  void HandOverToUseCase(UINT id);
  void BurnSelection();

  std::unique_ptr<COVJorvoMenu> m_pMenu;
  std::map<UINT, COV_Menu*> m_sections;  // owned by the menu once inserted
  std::map<UINT, TResponseItem> m_responses;
  OvOSAL::OvPath m_targets[3];
  bool m_targetChecked[3] = {false, false, false};
  OvOSAL::OvString m_fallbackUrl;
  COV_Menu* m_pOnlineMenu = nullptr;
  bool m_bBuilt = false;
  bool m_bBuilding = false;
};

// The menu resources of the provider and the texts it shows, registered on
// first use.
namespace provide_menu {
void EnsureResources();
OvOSAL::OvString LoadString(UINT id);
// The hand-over service of the program over COvVelquin.
IProvideHandOver& ProgramHandOver();
// The program's seams over the main window, the conversion and the files.
IProvideMenuHost& ProgramHost();
}  // namespace provide_menu

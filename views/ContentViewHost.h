#pragma once
// What the content views ask of the rest of the program: program state
// that decides the context menu's command states, the menu skin, the
// shortcut texts of a keyboard handler, the question before actions on
// many files, and the hand-overs of the commands on the selected files to
// the subsystems that carry them out.
//
// The program installs its host at start-up (SetContentViewHost); until
// then, and for every operation a host does not replace, the defaults
// below answer: the configuration manager and the message box where this
// library reaches them, "not available" and "not done" for everything that
// belongs to a later subsystem.

#include <utility>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class COV_Menu;
class CKeyboardHandlerBase;
class CFileInfo;
class CFileInfoArray;
class CContentViewFiles;
class CWnd;

// The commands on the selected files that other subsystems carry out.
enum class EContentViewHandOver {
  eBurnList,           // append to the burn list (flag value 64)
  eITunes,             // send to iTunes
  eITunesRingtone,     // make ringtones in iTunes
  eExternalEditor,     // open in the external audio editor, one file per call
  eRegionEditor,       // open the first MP3 or Windows Media file in the region editor
  eExcludeSimilarity,  // exclude from the similarity analysis
  eAnalyseSimilarity,  // queue for the similarity analysis
  eTagsFromFileNames,  // the tags-from-file-names dialog
  eAutoNumber,         // the auto-numbering dialog
  eMultiRename,        // the multi-rename dialog
  eSearchReplaceTags,  // the tag search-and-replace dialog
  eAutomaticPlaylist,  // the similarity playlist generator (flag 1)
  // The file-system manager's transfer: a playlist file as target gets the
  // files appended through the main controller, a folder gets them copied
  // (moved with `move`).
  eTransfer,
  eTakeIntoLibrary,    // hand to the media scan engine
  eExcludeFolders,     // exclude folders from the library
  eSendToDevice,       // send to a portable device
  eAddToLibrary,       // add a folder to a Windows library
  eRemoveFromLibrary,  // forget files that cannot be reached (a local file change without new path)
  eSynchroniseTags,    // read every MP3 file's tags again and write them back
  eDelete,             // delete (move: with the operation's own confirmation, else to the recycle bin)
  eHide,               // mark the records hidden and write them back
};

// A navigation menu that the context menu embeds (the user's playlists,
// the Windows libraries, the portable devices): a skinned pop-up over a
// range of command ids, reference counted, made by the host.
class IContentViewNavigationMenu {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  virtual COV_Menu* GetMenu() = 0;
  // Rebuilds the items (playlists, devices) or adds them the first time
  // (libraries).
  virtual void Refresh() = 0;
  // What command `id` stands for: a playlist's path, a library's folder,
  // a device's name; empty outside the menu's range.
  virtual OvOSAL::OvString GetTarget(UINT id) = 0;

 protected:
  virtual ~IContentViewNavigationMenu() = default;
};

enum class EContentViewNavigationMenu { eMyPlaylists, eLibraries, ePortableDevices };

class IContentViewHost {
 public:
  static constexpr int IDCANCEL_RESULT = 2;

  virtual ~IContentViewHost() = default;

  // ---- state the command states depend on ----
  // The configuration manager's option flag of value 8 (the per-user
  // library rights are offered only then).
  virtual bool HasOptionFlag8();
  virtual bool ClipboardHasBitmap() { return false; }
  virtual bool IsMailAvailable() { return false; }
  virtual bool IsExternalEditorAvailable() { return false; }
  virtual bool IsSimilarityAnalysisRunning() { return false; }
  virtual bool IsShowingHiddenFiles() { return false; }
  // The operating system offers libraries (Windows 7 or later).
  virtual bool HasWindowsLibraries() { return false; }
  virtual bool IsShiftDown();
  virtual bool IsPanoramaView(const CContentViewFiles* view) { (void)view; return false; }

  // ---- menus ----
  // Loads menu resource `resourceId` into `menu` and styles it from the
  // skin section "MAINMENU".
  virtual void ApplyMenuSkin(COV_Menu* menu, int resourceId);
  // The handler appends the shortcut texts of its key map to the menu's
  // items; the keyboard subsystem supplies it (nothing without).
  virtual void AppendShortcutTexts(CKeyboardHandlerBase* handler, COV_Menu* menu) { (void)handler, (void)menu; }

  // A new navigation menu of that kind with one reference for the caller;
  // null when the program has none.
  virtual IContentViewNavigationMenu* CreateNavigationMenu(EContentViewNavigationMenu kind) {
    (void)kind;
    return nullptr;
  }

  // ---- questions and messages ----
  // Silent up to `silentLimit`, a yes/no question that can be switched off
  // up to `alwaysAskLimit`, always asked above; true to go on.
  virtual bool ConfirmManyFiles(int count, int silentLimit, int alwaysAskLimit, UINT textId);
  // The program's message box with a string resource; the answer.
  virtual int ShowMessage(UINT textId, UINT flags);

  // ---- hand-overs ----
  // Carries out a command on collected files; false when the subsystem
  // that owns it is not there (nothing was done). `target` is the path of
  // the transfers, `move` their move flag and `ask` their question flag.
  virtual bool HandOver(EContentViewHandOver what, CFileInfoArray& files, const OvOSAL::OvString& target, bool move,
                        bool ask) {
    (void)what, (void)files, (void)target, (void)move, (void)ask;
    return false;
  }
  // Queues the renames (old path, new path) in one media-file operation
  // and runs it; false when nothing was done.
  virtual bool RenameFiles(const std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>>& renames) {
    (void)renames;
    return false;
  }
  // The file-name dialog with `proposal` and `prompt`: the typed name and
  // the naming mode (1 typed, others from the tags); false when cancelled.
  virtual bool AskNewFileName(const OvOSAL::OvString& proposal, const OvOSAL::OvString& prompt,
                              OvOSAL::OvString& name, int& mode);
  // The copy-to dialog: destination and move flag; false when cancelled.
  virtual bool AskCopyDestination(OvOSAL::OvString& destination, bool& move) {
    (void)destination, (void)move;
    return false;
  }
  // Whether the cover view takes the file for an online lookup.
  virtual bool CanLookUpCover(CFileInfo& file) {
    (void)file;
    return false;
  }
  // The online cover dialog for the file (told whether more than one album
  // is concerned); on OK it loads, caches and writes the chosen picture as
  // the dialog asks. The dialog's result (1 OK, 7261 "Weiter").
  virtual int RunCoverDialog(CFileInfo& file, bool severalAlbums) {
    (void)file, (void)severalAlbums;
    return IDCANCEL_RESULT;
  }
  // The file-system manager's availability check.
  virtual bool IsReachable(CFileInfo& file);
  // Whether the file may be written (asking the user where needed).
  virtual bool CheckWriteAccess(const wchar_t* path, bool multipleFiles);
  // The main controller's decks that hold the same file take the record.
  virtual void UpdateDeckRecords(const CFileInfo& file) { (void)file; }
  // The playlist file that the main controller loaded last; empty for none.
  virtual OvOSAL::OvString GetLastLoadedPlaylist() { return OvOSAL::OvString(); }
  // Opens a folder with the shell verb "explore".
  virtual bool ExploreFolder(const OvOSAL::OvString& folder) { (void)folder; return false; }
  // Opens a folder in the program's explorer tab view.
  virtual bool BrowseItem(const OvOSAL::OvString& folder) { (void)folder; return false; }
};

// The host in force (the defaults when none was installed).
IContentViewHost& GetContentViewHost();
// Installs `host` (not owned; null: the defaults again); returns the one before.
IContentViewHost* SetContentViewHost(IContentViewHost* host);

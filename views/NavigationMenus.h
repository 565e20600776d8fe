#pragma once
// The small pop-up menus that the files context menu embeds: the user's
// playlists ("Playliste" > "Titel auf Playliste setzen"), the Windows
// libraries ("In Bibliothek aufnehmen") and the connected portable devices
// ("Senden an" > "Portablen Player"). Each owns a range of command ids; the
// view that embeds a menu keeps one reference to it and asks it which
// target a chosen id stands for.
//
// The menus start empty from menu resource 959 (no pop-up), skinned with
// the section "MAINMENU", and take their items from the navigation
// sources the program installs.

#include <utility>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"
#include "views/ContentViewHost.h"

class COV_Menu;

// Where the menus take their items from. The defaults: no playlists, the
// operating system's libraries, no devices.
class INavigationMenuSources {
 public:
  struct Library {
    OvOSAL::OvString name;    // the shell's display name
    OvOSAL::OvString folder;  // the library's path
  };
  virtual ~INavigationMenuSources() = default;
  // The paths of the library's playlist files in the order of its query,
  // at most `limit` rows read.
  virtual std::vector<OvOSAL::OvString> QueryPlaylists(int limit);
  virtual std::vector<Library> GetLibraries();
  // The names of the connected portable devices, as the device manager
  // lists them.
  virtual std::vector<OvOSAL::OvString> GetDevices();
};

// Installs `sources` (not owned; null: the defaults); returns the one before.
INavigationMenuSources* SetNavigationMenuSources(INavigationMenuSources* sources);
INavigationMenuSources& GetNavigationMenuSources();

namespace views {
enum : UINT {
  IDR_MENU_NAVIGATION = 959,
  IDS_LAST_PLAYLIST = 64880,  // "Zuletzt geöffnete Playliste"
  IDS_NO_DEVICE = 64724,      // "Kein portables Gerät vorhanden!"
};
}  // namespace views

// The common base: a skinned pop-up over [first id, last id) with one
// target text per item.
class CPathMenu : public IContentViewNavigationMenu {
 public:
  CPathMenu(UINT firstId, UINT lastId);
  CPathMenu(const CPathMenu&) = delete;
  CPathMenu& operator=(const CPathMenu&) = delete;

  LONG AddRef() override;
  LONG Release() override;
  COV_Menu* GetMenu() override { return m_pMenu; }
  OvOSAL::OvString GetTarget(UINT id) override;

  UINT GetFirstId() const { return m_nFirstId; }
  UINT GetLastId() const { return m_nLastId; }

 protected:
  ~CPathMenu() override;
  void Clear();
  // Adds an item with the next id while first id + item count stays below
  // the last id; false when the range is full.
  bool AddTarget(const OvOSAL::OvString& text, const OvOSAL::OvString& target);

 private:
  COV_Menu* m_pMenu;
  UINT m_nFirstId;
  UINT m_nLastId;
  LONG m_nRefs = 0;
  std::vector<OvOSAL::OvString> m_paths;  // one per item with a target, by id - first id
};

class CMyPlaylistsMenu : public CPathMenu {
 public:
  CMyPlaylistsMenu();
  // The optional "last playlist" item and one item per library playlist.
  void Refresh() override;
};

class CLibraryMenu : public CPathMenu {
 public:
  CLibraryMenu();  // reads the libraries once
  // Adds the libraries' items (the owner calls it once, right after making
  // the menu).
  void Refresh() override;

 private:
  std::vector<INavigationMenuSources::Library> m_libraries;
  bool m_bFilled = false;
};

class CPortableDevicesMenu : public CPathMenu {
 public:
  CPortableDevicesMenu();
  // One item per connected device, or the single "no device" entry.
  void Refresh() override;
  // The name shown for a device: "WPD: Player" and "WMD: Player" become
  // "Player".
  static OvOSAL::OvString DisplayName(const OvOSAL::OvString& deviceName);
};

// A new menu of that kind with one reference for the caller.
IContentViewNavigationMenu* CreateContentViewNavigationMenu(EContentViewNavigationMenu kind);

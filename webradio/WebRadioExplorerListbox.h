#pragma once
// CWebRadioExplorerListbox: the station list (list 2962). It shows one
// folder of the station manager at a time, folders first, with the columns
// "Sender", "Format" and "Adresse"; a double click on a folder opens it, on
// a station it tells the notify window (WM_COMMAND with code 2). Listeners
// (IWebRadioExplorerListbox) hear which folder is shown. Its list settings
// live in section "WEBRADIOLISTVIEW" whatever section it is given.

#include <vector>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "appgui/OvDropTarget.h"
#include "conversion/WebRadioStream.h"
#include "webradio/ui/WebRadioOptions.h"

class CWebRadioExplorerListboxItem : public CMVJorvoItem {
 public:
  enum : int { eColName = 41, eColFormat = 12, eColAddress = 44 };
  explicit CWebRadioExplorerListboxItem(const CRadioDef& definition);
  const CRadioDef& GetDefinition() const { return m_def; }
  bool IsFolder() const { return m_def.kind == CRadioDef::eKindFolder; }
  bool GetColumnText(int kind, wchar_t* buffer, int size) override;
  // A station marked inactive (listed when the filter wants inactive ones)
  // is drawn in grey.
  bool GetTextColor(COLORREF* color) override;
  static constexpr COLORREF kInactiveColor = RGB(200, 200, 200);

 private:
  CRadioDef m_def;
};

class IWebRadioExplorerListbox {
 public:
  virtual ~IWebRadioExplorerListbox() = default;
  // The list now shows this folder (GUID_NULL: the root).
  virtual void OnFolderShown(const GUID& folder) = 0;
};

class CWebRadioExplorerListbox : public CJorvoBaseListbox {
 public:
  static constexpr int kListId = 2962;
  CWebRadioExplorerListbox() = default;
  ~CWebRadioExplorerListbox() override;

  // Creates the list with its columns and shows the root folder.
  int Create(CWnd* parent, int id, int left, int top, int right, int bottom) override;
  void LoadListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;
  void SaveListSettings(const wchar_t* section = nullptr, const wchar_t* prefix = nullptr) override;

  // Whether the browser's filter of the options lets the station show:
  // folders always; a station not marked inactive unless inactive ones are
  // wanted, its rate in kbit/s (a rate above 1000 read as bit/s) not below
  // a set lowest nor above a set highest, its format in a non-empty format
  // list.
  static bool PassesFilter(const CRadioDef& entry, const CWebRadioOptions& options);

  // Shows the folder's entries that pass the live options' filter.
  void ShowFolder(const GUID& folder);
  void ShowRootFolder() { ShowFolder(GUID{}); }
  // The folder when it exists, else the root.
  void ShowFolderOrRoot(const GUID& folder);
  // Shows the folder again from the station manager, the selection kept.
  void Refresh();
  // One folder up; false at the root.
  bool FolderUp();
  const GUID& GetCurrentFolder() const { return m_folder; }

  // Shows the entry's folder and selects and focuses it; false when the
  // manager has no such entry.
  bool SelectStation(const GUID& station);
  // The same inside the given folder; false when the station is not in it.
  bool SelectStationInFolder(const GUID& station, const GUID& folder);
  bool SelectStationByName(const wchar_t* name);

  // The focused entry, else the first selected one; null without.
  CWebRadioExplorerListboxItem* GetFocusedEntry();
  std::vector<CWebRadioExplorerListboxItem*> GetSelectedEntries();
  // The favourites folder or an entry inside it.
  bool IsFavouritesFolder(const GUID& guid);
  // Deletes the selected entries from the station manager; the count.
  int DeleteSelectedStations();
  // Copies the focused station into the favourites folder.
  bool AddToFavourites();
  // A new folder "Neuer Ordner" (numbered when the name is taken) in the
  // shown folder, selected; false when it could not be made.
  bool NewFolder();

  // The drag of the selected stations (folders stay): the program's data
  // source with this list as provider and a copy of each station's
  // definition as element; null without a station. The caller releases it
  // (ExternalRelease).
  COvDataSource* MakeDragSource();
  bool GetDragDataObject(COvDataObject_Jorvo** data, int argument) override;

  void AddListboxListener(IWebRadioExplorerListbox* listener);
  void RemoveListboxListener(IWebRadioExplorerListbox* listener);

 protected:
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;

 private:
  void Fill(const GUID& focus);
  CWebRadioExplorerListboxItem* FindRow(const GUID& guid);

  GUID m_folder{};
  std::vector<IWebRadioExplorerListbox*> m_listeners;
};

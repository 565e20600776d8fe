#pragma once
// What the player makes of dropped data: media records from the carried
// file paths, and the usage statistics of every drop by where it came from
// and where it went (section "DRAG_DROP": "Source_*", "Target_*" and the
// map "DropTarget" under the trace text).
//
// The lists, views and the navigator tree live above this library, so the
// classes that are counted are made known at start-up: each registers its
// class under the kind it counts as (RegisterDropSourceClass,
// RegisterDropTargetClass); a drop is then tested against them in the
// fixed order of the kinds, by run-time cast as the class tests go.
//
// GUI thread only.

#include <string>
#include <typeinfo>
#include <vector>

#include "platform/win32/user/UserTypes.h"

class CFileInfoArray;
class CUserInterfaceCallback;
class COvDataObject;
class COvDataSourceProvider;
class COvDropTarget;
class COvObjectElement;
template <class T>
class CRCPtr;
using COvElementPtr = CRCPtr<COvObjectElement>;

// Source kinds, in the order a source is tested; every kind it is counts.
enum class EDropSourceKind : int {
  DB,                // "Source_Intern_DB", "DB"
  Playlist,          // "Source_Intern_Playlist", "Playlist"
  Portable,          // "Source_Intern_Portable", "Portable"
  CD,                // "Source_Intern_CD", "CD"
  Panorama,          // "Source_Intern_Panorama", "Panorama"
  Online,            // "Source_Intern_Online", "Online"
  Explorer,          // "Source_Intern_Explorer", "Explorer"
  WebRadioStations,  // "Source_Intern_WebRadioStations", "WebRadioSenderList"
  Count
};

// Target kinds by window class, in the order a target is tested; the first
// that matches counts.
enum class EDropTargetKind : int {
  DB,                // "Target_DB", "_To_DB"
  Burner,            // "Target_Burner", "_To_Burner"
  Playlist,          // "Target_Playlist", "_To_Playlist"
  Portable,          // "Target_Portable", "_To_Portable"
  Explorer,          // "Target_Explorer", "_To_Explorer"
  TransportConsole,  // "Target_TransportConsole", "_To_TransportConsole"
  CoverControl,      // "Target_CoverControl", "_To_CoverControl"
  NavigatorTree,     // "Target_LirumDrive", "_To_LirumDrive"
  Count
};

// The nodes of the navigator tree a drop can land on (bits).
enum ENavigatorDropNode : unsigned {
  kDropNodeBurner = 1,         // "Target_Burner", "_To_Burner"
  kDropNodeDB = 2,             // all files or a top-level library node: "Target_DB", "_To_DB"
  kDropNodePlaylist = 4,       // "Target_Playlist", "_To_Playlist"
  kDropNodePortable = 8,       // a portable node or one of its folders: "Target_Portable", "_To_Portable"
  kDropNodeWebRadioTimer = 16  // "Target_WebRadioTimer", "_To_WebRadioTimer"
};

// The navigator tree's answer about a drop on it: the ENavigatorDropNode
// bits of the item under the screen point (the tree converts it to its
// view window's client coordinates); 0 for none. The tree installs it.
using DropTreeNodeQuery = unsigned (*)(COvDropTarget* tree, POINT screen);
void SetDropTreeNodeQuery(DropTreeNodeQuery query);

// The filter lists of the library views: true when the list's view core is
// the library's and it added the records of the files its filter
// selection shows (the progress callback may be null).
using FilterListRecords = bool (*)(COvDataSourceProvider* list, CFileInfoArray& out, CUserInterfaceCallback* progress);

namespace appgui_detail {
using SourceTest = bool (*)(COvDataSourceProvider*);
using TargetTest = bool (*)(COvDropTarget*);
void AddDropSourceTest(EDropSourceKind kind, SourceTest test);
void AddDropTargetTest(EDropTargetKind kind, TargetTest test);
void SetFilterListTest(SourceTest test, FilterListRecords collect);
void SetDragLinkType(const std::type_info* type);
}  // namespace appgui_detail

template <class T>
void RegisterDropSourceClass(EDropSourceKind kind) {
  appgui_detail::AddDropSourceTest(kind, [](COvDataSourceProvider* p) { return dynamic_cast<T*>(p) != nullptr; });
}
template <class T>
void RegisterDropTargetClass(EDropTargetKind kind) {
  appgui_detail::AddDropTargetTest(kind, [](COvDropTarget* t) { return dynamic_cast<T*>(t) != nullptr; });
}
// The filter-list class and how its records are collected.
template <class T>
void RegisterFilterListClass(FilterListRecords collect) {
  appgui_detail::SetFilterListTest([](COvDataSourceProvider* p) { return dynamic_cast<T*>(p) != nullptr; }, collect);
}
// The value type of the web-link list's link elements.
template <class T>
void RegisterDragLinkType() {
  appgui_detail::SetDragLinkType(&typeid(T));
}
// Forgets every registered class, the tree's query, the filter list and
// the link type (for tests and the end of the program).
void ClearDropClasses();

// True when the provider is of the registered filter-list class.
bool IsFilterList(COvDataSourceProvider* provider);
// The filter list's records (see FilterListRecords); false for any other
// provider.
bool CollectFilterListRecords(COvDataSourceProvider* provider, CFileInfoArray& out, CUserInterfaceCallback* progress);
// The registered link type, or null.
const std::type_info* GetDragLinkType();

// Counts a finished drop of `data` on `target` at the screen point and
// returns the trace text it counted under the map "DropTarget"; nothing is
// counted (and the text is empty) without data. A drag comes from this
// process when its source record says so or when the dragged object is
// one of the player's own (COvDataObject_Jorvo).
std::wstring CountDropStatistics(COvDataObject* data, COvDropTarget* target, POINT screen);

// The records of the carried file paths: for each path whose type can be
// derived and that the file-system manager fills; with `check`, a file
// that cannot be reached is skipped, or ends the collection when the
// manager's cancel flag is set. The progress callback (may be null) decides
// whether to go on and hears the percentage. A stopped or cancelled
// collection leaves `out` empty.
void CollectFileInfosFromPaths(const std::vector<std::wstring>& paths, bool check, CUserInterfaceCallback* progress,
                               CFileInfoArray& out);
// True for the first path whose derived type has this media class.
bool PathsContainMediaClass(const std::vector<std::wstring>& paths, int mediaClass);
// True when the type of at least one path can be derived.
bool PathsHaveMediaFiles(const std::vector<std::wstring>& paths);

// The message listing the links a drag carries that must be downloaded
// first: one line ' - "<text>"' per element of the link type that has a
// value; empty when there is none.
std::wstring FormatLinksToDownload(const std::vector<COvElementPtr>& elements, const std::type_info& linkType);
// For a drag from the web-link list (the source kind Online): shows that
// message in the program's box (string and help id 64881, information
// icon). True when a message was shown.
bool ShowLinksToDownload(COvDataObject* data, const std::type_info& linkType);

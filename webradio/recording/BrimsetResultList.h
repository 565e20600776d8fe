#pragma once
// The song scan's result list: a playable file list of the songs the scan
// recorded. With the media library open its rows are the library's
// recordings of the song scan (source code 103) added after the engine was
// made, each with the genre the library keeps as the source's text; a
// watch on that query tells the owner when to look again, so a song shows
// as soon as the library takes it, while the scan still runs. Without a
// library the rows are the engine's own results. A double click plays the
// song with the list as the player's playlist; command 35221 looks again.
// GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/DBEvent.h"
#include "database/OVDBABase.h"
#include "database/Read.h"

namespace ovdba {
class CDBAccess;
}
#include "views/lists/FilesListboxPlayable.h"

// Who shows the waiting overlay over the results: told after each reload
// to show it exactly when the list is empty.
class IBrimsetShadowHint {
 public:
  virtual ~IBrimsetShadowHint() = default;
  virtual void ShowShadow(bool show) = 0;
};

// The result list's watch of the library: every change event of the
// watched query asks the list's owner window for a reload (its message,
// argument 1), which the window runs on the interface's thread; the
// events come where the connection dispatches them.
class CBrimsetResultCallback : public ovdba::TOVDBRefCounted<ovdba::IOVDBEventCallback> {
 public:
  CBrimsetResultCallback(HWND window, UINT message) : m_hWindow(window), m_nMessage(message) {}
  void OnEvent(int kind, ovdba::IOVDBRead* query) override;

 private:
  HWND m_hWindow;
  UINT m_nMessage;
};

class CBrimsetResultListbox : public CFilesListboxPlayable {
 public:
  // Looks again at the results.
  static constexpr UINT ID_REFRESH = 35221;

  struct Row {
    std::wstring path;
    std::wstring genre;
    int fileId = 0;
  };

  CBrimsetResultListbox();
  ~CBrimsetResultListbox() override;

  // The library's song-scan recordings added after `startTime` (seconds
  // since 1970), hidden ones left out, in the order the library added
  // them, on `connection` (null: the calling thread's connection of the
  // program's library); false when the library cannot be asked.
  static bool QueryLibrary(ovdba::CDBAccess* connection, int64_t startTime, std::vector<Row>& rows);
  // The connection the list asks (not owned; null: the program's library).
  void SetConnection(ovdba::CDBAccess* connection) { m_pConnection = connection; }
  // "Artist - Title  (genre)" of a row: the file's name without its
  // extension, then the genre.
  static std::wstring RowText(const std::wstring& path, const std::wstring& genre);

  // The library's changes to the query post `message` to `window`; false
  // when the library cannot be watched (the owner then looks by itself).
  bool WatchLibrary(HWND window, UINT message);
  void StopWatching();
  // Adds the rows not shown yet (by path) and tells the overlay whether the
  // list is empty.
  void Reload();
  std::vector<std::wstring> GetRowTexts();
  int GetRowCount();

  // Told after each reload: true when the list is empty.
  void AddShadowHintListener(IBrimsetShadowHint* listener);
  void RemoveShadowHintListener(IBrimsetShadowHint* listener);
  // Who plays a row: by default the main controller, which makes the list
  // the player's playlist and plays its focused title on deck 0; tests
  // answer it. True when playing started.
  using PlayRequest = std::function<bool(IPlaylist* list, int deck)>;
  static PlayRequest& PlayFocusedRequest();

  // Whether the command goes to the list's menu listeners first (the
  // similar-titles, convert, album, copy-to-folder, identify, delete, copy
  // and paste commands): the list's owner decides what they do with the
  // scan's results; one that no listener takes goes to the file list.
  static bool IsListenerCommand(UINT id);
  int OnCommand(UINT id) override;
  void OnItemDblClick(COV_OVTLCViewItem* item, POINT point) override;

 private:
  bool HasPath(const std::wstring& path);

  std::vector<IBrimsetShadowHint*> m_ShadowHints;
  ovdba::IOVDBRead* m_pWatch = nullptr;  // counted
  ovdba::CDBAccess* m_pConnection = nullptr;
};

#include "mainwindow/VideoMonitorCommands.h"

#include "views/ContentView.h"
#include "views/ContentViewFiles.h"

bool RunVideoMonitorCommand(UINT id, CContentView* view, bool recordingLists,
                            const std::function<void(UINT)>& sendCommand) {
  switch (id) {
    case kCmdMonitorSelectNext:
    case kCmdMonitorSelectPrevious: {
      // The list's own stepping: it moves its current item by one (not
      // past either end), selects it and tells its window at once.
      auto* files = dynamic_cast<CContentViewFiles*>(view);
      CContentViewFiles::IListboxNavigatorEngine* navigator = files != nullptr ? files->GetNavigator() : nullptr;
      if (navigator != nullptr && navigator->CanNavigate())
        navigator->GetAdjacentItem(id == kCmdMonitorSelectPrevious ? 1 : 0, 0, 0);
      return true;
    }
    case kCmdMonitorCopyToPlaylist:
    case kCmdListAddToPlaylist:
      if (recordingLists) {
        if (sendCommand) sendCommand(kCmdNewTimerRecording);
      } else if (view != nullptr) {
        // The view's "Zuletzt geöffnete Playliste": the selection onto the
        // playlist file loaded last, without question.
        view->OnCommand(kCmdMonitorCopyToPlaylist);
      }
      return true;
    default:
      return false;
  }
}

// Choosing what the engine shows of its own: the visual menu, the source
// of the current type (a video file, the slide show's folder), the tie of
// the own arrangement to the playing song, and the interactive visuals of
// the start-up. The GUI thread asks; what changes the own arrangement is a
// request the engine thread takes at its next frame.

#include <atomic>
#include <vector>

#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/user/Menu.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoWindowServices.h"

namespace {

BOOL RunOpenFileDialog(tagOFNW* ofn) { return GetOpenFileNameW(ofn); }
int RunMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  return MessageBoxW(owner, text, caption, type);
}

// These two are never null: their setters put the default back when given null, so the callers
// below call through them without a check. The three after them may be null and are tested before
// use.
std::atomic<VideoOpenFileDialog> g_openFileDialog{&RunOpenFileDialog};
std::atomic<VideoMessageBox> g_messageBox{&RunMessageBox};
std::atomic<IVideoWindowServices*> g_windowServices{nullptr};
std::atomic<IZoomFxListener*> g_zoomListener{nullptr};
std::atomic<VideoFullscreenRequest> g_fullscreenRequest{nullptr};

// The video file's buffer: the file chosen last, at most 2047 characters.
constexpr size_t kVideoFileChars = 2048;

}  // namespace

VideoOpenFileDialog SetVideoOpenFileDialog(VideoOpenFileDialog dialog) {
  return g_openFileDialog.exchange(dialog != nullptr ? dialog : &RunOpenFileDialog);
}

VideoMessageBox SetVideoMessageBox(VideoMessageBox box) {
  return g_messageBox.exchange(box != nullptr ? box : &RunMessageBox);
}

IVideoWindowServices* SetVideoWindowServices(IVideoWindowServices* services) {
  return g_windowServices.exchange(services);
}

IVideoWindowServices* GetVideoWindowServices() { return g_windowServices.load(); }

IZoomFxListener* SetVideoZoomListener(IZoomFxListener* listener) { return g_zoomListener.exchange(listener); }
IZoomFxListener* GetVideoZoomListener() { return g_zoomListener.load(); }

VideoFullscreenRequest SetVideoFullscreenRequest(VideoFullscreenRequest request) {
  return g_fullscreenRequest.exchange(request);
}

void RequestVideoFullscreen() {
  // The pointer is loaded once and called from the local copy, so a change to null after the test
  // cannot reach the call.
  if (VideoFullscreenRequest request = g_fullscreenRequest.load()) request();
}

int ClearPlayerVideo() {
  IVideoEngineHost* host = GetVideoEngineHost();
  return host != nullptr ? host->ClearDeckVideo() : 0;
}

// Only builds the rows, in menu order; a row with command 0 stands for a separator. Source type 3,
// the visualisers, gets the off, automatic and built-in entries, while the other types get a
// single source row before the files.
std::vector<CVideoEngine::SVisualMenuRow> CVideoEngine::BuildVisualMenu(int sourceType, int autoChange,
                                                                        const std::vector<std::wstring>& visuals) {
  std::vector<SVisualMenuRow> rows;
  if (sourceType == 3) {
    rows.push_back({kCmdVisualsOff, L"No Visualizer", false});
    rows.push_back({kCmdAutomatic, L"Automatic", autoChange != 0});
    rows.push_back({0, L"", false});
    rows.push_back({kCmdPowerOut, L"Pegelanzeige", false});
    rows.push_back({kCmdAnalyzer, L"Spektrum", false});
  } else {
    rows.push_back({kCmdVisualSource, L"Visuals", false});
  }
  rows.push_back({0, L"", false});
  // The cap keeps the command numbers within kVisualMenuEntries of kCmdFirstVisual; visuals beyond
  // it are left out of the menu.
  const size_t count = std::min<size_t>(visuals.size(), kVisualMenuEntries);
  for (size_t n = 0; n < count; ++n) {
    rows.push_back({static_cast<UINT>(kCmdFirstVisual + n), VisualDisplayName(visuals[n]), false});
    // With 20 visuals, separators follow n = 8 and n = 16, which makes groups of 9, 8 and 3.
    if (n > 0 && n % 8 == 0) rows.push_back({0, L"", false});
  }
  return rows;
}

// The folder is read anew each time, so the menu shows the files as they are now. The answer 1
// means that the menu was put up, not that something was chosen; 0 means no owner window, no
// visuals or no menu.
int CVideoEngine::ShowVisualMenu(int x, int y, HWND owner) {
  EnumerateVisuals();
  if (owner == nullptr) {
    IVideoEngineHost* host = GetVideoEngineHost();
    owner = host != nullptr ? host->GetMainWindow() : nullptr;
  }
  const std::vector<std::wstring> visuals = GetVisualList();
  if (owner == nullptr || visuals.empty()) return 0;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (const SVisualMenuRow& row : BuildVisualMenu(m_sourceType, m_autoChange.load(), visuals)) {
    if (row.command == 0)
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    else
      AppendMenuW(menu, MF_STRING | (row.checked ? MF_CHECKED : 0), row.command, row.text.c_str());
  }
  // The owner gets the chosen command as WM_COMMAND.
  TrackPopupMenu(menu, TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
  // TrackPopupMenu returns once the menu is closed. A popup menu attached to no window is not
  // freed by the system before the process ends, so it is destroyed here.
  DestroyMenu(menu);
  return 1;
}

// Answers the number of the message shown, not a success flag: 59373 when the setup was linked,
// 59374 when it was not, which includes having no host or no own arrangement.
int CVideoEngine::LinkSetupToSong() {
  IVideoEngineHost* host = GetVideoEngineHost();
  int linked = 0;
  {
    // LoadVisual replaces the own arrangement under this same lock, so the pointer stays valid
    // during the link. The block ends before the message box, which waits for the user and would
    // otherwise hold up loading on the engine thread.
    std::lock_guard<std::recursive_mutex> hold(m_stateLock);
    IVideoArrangement* own = GetOwnArrangement();
    linked = host != nullptr && own != nullptr ? host->LinkOwnSetupToSong(own) : 0;
  }
  const UINT message = linked != 0 ? 59373 : 59374;
  const wchar_t* text =
      linked != 0 ? L"Aktuelles Video-Setup wurde erfolgreich mit dem aktuell spielenden Song verbunden."
                  : L"Das aktuelle Video-Setup kann nur mit spielenden Audiotracks in der Playliste verbunden werden!";
  g_messageBox.load()(host != nullptr ? host->GetMainWindow() : nullptr, text, L"", MB_OK);
  AddFlags(1);
  return static_cast<int>(message);
}

std::wstring CVideoEngine::GetVideoFile() {
  std::lock_guard<std::mutex> hold(m_visualListLock);
  return m_videoFile;
}

void CVideoEngine::ChooseVideoFile() {
  // The buffer goes both ways: it offers the last file to the dialog and takes the chosen one
  // back. copy writes no terminator, so the zero fill and the limit of 2047 characters provide it.
  std::vector<wchar_t> file(kVideoFileChars, 0);
  {
    // Held only for the copy, since the dialog may stay open for long and the visual list is
    // guarded by the same lock.
    std::lock_guard<std::mutex> hold(m_visualListLock);
    m_videoFile.copy(file.data(), std::min(m_videoFile.size(), kVideoFileChars - 1));
  }
  IVideoEngineHost* host = GetVideoEngineHost();
  const std::wstring folder = host != nullptr ? host->GetDefaultFolder() : std::wstring();
  static const wchar_t kFilter[] = L"Windows Video Dateien (*.avi)\0*.avi\0Alle Dateien (*.*)\0*.*\0\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = nullptr;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // The dialog reads the folder through this pointer, so the string has to live until the call
  // returns.
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = L"Load Video Setup";
  ofn.lpstrDefExt = L"AVI";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // On cancel or failure the file chosen before stays as it was.
  if (g_openFileDialog.load()(&ofn) == FALSE) return;
  // Ensures an end within the buffer whatever the installed dialog function wrote, because the
  // assignment below reads up to the first zero.
  file.back() = 0;
  std::lock_guard<std::mutex> hold(m_visualListLock);
  m_videoFile = file.data();
}

// Types 1 and 6 play a video file and type 5 is the slide show; any other type has no source to
// choose and returns without asking for a reload.
void CVideoEngine::ChooseSourceFile() {
  switch (m_sourceType) {
    case 1:
    case 6:
      ChooseVideoFile();
      break;
    case 5:
      if (VideoSlideShowEditor editor = GetVideoSlideShowEditor()) editor(nullptr, 0);
      break;
    default:
      return;
  }
  // The visual shown is loaded again with its source.
  if (!GetVisualList().empty()) m_requestedPosition.store(GetVisualPosition());
  // Only requests are left here; TakeVisualRequests does the loading. It follows a cancelled
  // dialog too. The position is stored directly because RequestVisual would also switch the
  // automatic change off.
  m_visualReloadRequest.store(1);
}

// Unlike the choices above, the first visual is loaded at once on the calling thread, under the
// state lock. LoadFirstVisual keeps an own arrangement that already exists, and loads nothing
// while the visualiser is disabled.
void CVideoEngine::CreateInteractiveVisuals() {
  if (IVideoEngineHost* host = GetVideoEngineHost()) host->CreateInteractiveVisuals();
  LoadFirstVisual();
}

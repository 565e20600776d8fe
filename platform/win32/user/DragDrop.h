#pragma once
// Drops that come from other programs (XDND with the X11 backend). The
// backend turns the other program's drag into calls on the process's
// external drop handler; the default handler gives file drops to windows
// that accept files (WS_EX_ACCEPTFILES, DragAcceptFiles) as WM_DROPFILES.
// The OLE layer installs its own handler (OleInitialize), which tries the
// drop targets registered with RegisterDragDrop first and falls back to
// the default one.
//
// The backend calls the handler from its event thread; the handler decides
// on which thread the windows hear about it.

#include <string>
#include <vector>

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

// What another program drags, in Windows terms.
struct ExternalDragData {
  bool hasFiles = false;  // files: the mapped (Windows) paths
  std::vector<std::wstring> files;
  bool hasText = false;
  std::wstring text;  // lines end with CR LF
};

// Effects are DROPEFFECT_ values (1 copy, 2 move, 4 link; 0 refuses);
// keyState holds MK_ flags; points are screen coordinates.
class ExternalDropHandler {
 public:
  virtual ~ExternalDropHandler() = default;
  virtual DWORD Enter(const ExternalDragData& data, POINT pt, DWORD keyState, DWORD allowed) = 0;
  virtual DWORD Over(POINT pt, DWORD keyState, DWORD allowed) = 0;
  virtual void Leave() = 0;
  virtual DWORD Drop(const ExternalDragData& data, POINT pt, DWORD keyState, DWORD allowed) = 0;
};

// The handler in use (the default one unless another was installed).
ExternalDropHandler& CurrentExternalDropHandler();
// Installs a handler; null restores the default.
void SetExternalDropHandler(ExternalDropHandler* handler);
// The default handler, for handlers that fall back to it.
ExternalDropHandler& DefaultExternalDropHandler();

// Drags going out to other programs (XDND with the X11 backend): the drag
// loop hands the drag to this when the pointer is over no window of the
// program. Called on the dragging thread; Drop waits (bounded) for the
// other program's answer.
class ExternalDragSource {
 public:
  virtual ~ExternalDragSource() = default;
  // A drag starts with this data and these allowed effects.
  virtual void Begin(const ExternalDragData& data, DWORD allowed) = 0;
  // The pointer is at a screen point outside the program: offers the drag
  // to the program there; the effect it accepts so far (0: none yet).
  virtual DWORD Over(POINT screen, DWORD keyState) = 0;
  // The pointer went back into the program, or the drag was cancelled.
  virtual void Leave() = 0;
  // Drops on the program under the pointer; the effect it performed.
  virtual DWORD Drop() = 0;
  // The drag is over.
  virtual void End() = 0;
};

// The backend's outgoing drags; null when drags stay inside the program.
ExternalDragSource* CurrentExternalDragSource();
void SetExternalDragSource(ExternalDragSource* source);

// The window accepting files at a screen point: the window there or its
// nearest ancestor with WS_EX_ACCEPTFILES (null: none).
HWND FileDropWindowAt(POINT screen);
// Posts WM_DROPFILES to hwnd with a CF_HDROP block of the paths (the point
// in hwnd's client coordinates, or screen with fNC over the frame).
bool PostDroppedFiles(HWND hwnd, const std::vector<std::wstring>& paths, POINT screen);

}  // namespace sonvera::win32::user

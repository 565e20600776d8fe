// Drops from other programs: the default handler (WM_DROPFILES).

#include "platform/win32/user/DragDrop.h"

#include <atomic>

#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace sonvera::win32::user {
namespace {

// Passes file drags from other programs to windows that accept WM_DROPFILES, and holds the
// process-wide handler and outgoing drag source. Enter records whether the drag has files, and
// Over answers from that record because it gets no data. Drop tests the data again, finds the
// accepting window and posts the paths to it.
class FilesDropHandler : public ExternalDropHandler {
 public:
  DWORD Enter(const ExternalDragData& data, POINT pt, DWORD, DWORD allowed) override {
    hasFiles_ = data.hasFiles && !data.files.empty();
    return Effect(pt, allowed);
  }
  DWORD Over(POINT pt, DWORD, DWORD allowed) override { return Effect(pt, allowed); }
  void Leave() override { hasFiles_ = false; }
  DWORD Drop(const ExternalDragData& data, POINT pt, DWORD, DWORD allowed) override {
    hasFiles_ = false;
    if (!data.hasFiles || data.files.empty() || !(allowed & 1u)) return 0;
    HWND target = FileDropWindowAt(pt);
    if (!target || !PostDroppedFiles(target, data.files, pt)) return 0;
    return 1u;  // DROPEFFECT_COPY: WM_DROPFILES never moves
  }

 private:
  DWORD Effect(POINT pt, DWORD allowed) const {
    return hasFiles_ && (allowed & 1u) && FileDropWindowAt(pt) ? 1u : 0u;
  }
  bool hasFiles_ = false;
};

FilesDropHandler& Default() {
  // Allocated once and never deleted, so the reference stays valid even while static objects are
  // destroyed at exit.
  static FilesDropHandler* h = new FilesDropHandler;
  return *h;
}

std::atomic<ExternalDropHandler*> g_handler{nullptr};
std::atomic<ExternalDragSource*> g_dragSource{nullptr};

}  // namespace

ExternalDropHandler& DefaultExternalDropHandler() { return Default(); }

ExternalDropHandler& CurrentExternalDropHandler() {
  // Loaded once, so the null test and the dereference see the same pointer even if another thread
  // swaps handlers.
  ExternalDropHandler* h = g_handler.load();
  return h ? *h : Default();
}

void SetExternalDropHandler(ExternalDropHandler* handler) { g_handler.store(handler); }

ExternalDragSource* CurrentExternalDragSource() { return g_dragSource.load(); }

void SetExternalDragSource(ExternalDragSource* source) { g_dragSource.store(source); }

HWND FileDropWindowAt(POINT screen) {
  for (HWND h = WindowFromPoint(screen); h; h = GetParent(h)) {
    if (GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
    // GetParent gives the owner for an owned popup, so the walk stops at the first non-child
    // window instead of reaching the owner.
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

bool PostDroppedFiles(HWND hwnd, const std::vector<std::wstring>& paths, POINT screen) {
  if (!IsWindow(hwnd) || paths.empty()) return false;
  POINT client = screen;
  ScreenToClient(hwnd, &client);
  RECT rc{};
  GetClientRect(hwnd, &rc);
  // Right and bottom edges are exclusive: in a 100x50 client area, x = 100 already counts as
  // frame.
  bool nonClient = client.x < rc.left || client.y < rc.top || client.x >= rc.right || client.y >= rc.bottom;
  HGLOBAL h = MakeDropFiles(paths, nonClient ? screen : client, nonClient);
  if (!h) return false;
  // Once posted, the block belongs to the receiver; it is freed here only when posting fails.
  if (!PostMessageW(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0)) {
    GlobalFree(h);
    return false;
  }
  return true;
}

}  // namespace sonvera::win32::user

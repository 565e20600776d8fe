// SHBrowseForFolderW: the folder browser as a dialog of the layer. The
// folders show as an indented list, the tree expanded along the selection:
// the drives (or the given root), at each level the children of the folder
// on the way to the selection, and the selection's own children.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/commdlg/BrowseFolder.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/files/TypedPath.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/system/Uuid.h"

namespace res = sonvera::win32::res;
using namespace sonvera::win32::commdlg;

namespace {

// Runs a modal folder browser and hands the chosen path back as an item list. One Browser on the
// stack of SHBrowseForFolderW is shared by the dialog procedure and the helpers, which reach it
// through DWLP_USER. Once the dialog is up, a change of selection goes through Select, which
// stores the path and has Fill rebuild the flat row list from disk, so there is no expand state to
// keep in step. A callback may send BFFM_ messages while it is being called, so Select can be
// entered again from its own notification. OnOk stores the result before it closes the dialog.
constexpr int kIdTitle = 0x3742, kIdStatus = 0x3743, kIdTree = 0x3741, kIdEditLabel = 0x3744, kIdEdit = 0x3744 + 1,
              kIdNewFolder = 0x3746;

// One row of the list. Its index in Browser::nodes is also its index in the list box, which
// clicks, drawing and the selection mark all rely on.
struct Node {
  std::wstring path;
  int level = 0;
  bool file = false;
};

// State of one browser run. The caller owns bi, which must stay valid until the dialog ends.
// result stays empty until OnOk accepts a choice, and editBox must be set before BuildTemplate,
// since the edit control exists only when it is true.
struct Browser {
  BROWSEINFOW* bi = nullptr;
  HWND dlg = nullptr;
  std::wstring root;       // empty: every drive
  std::wstring selection;  // a folder (or a file with BIF_BROWSEINCLUDEFILES)
  std::vector<Node> nodes;
  std::wstring result;
  bool editBox = false;
};

// Without a callback the answer is 0, the same as a callback that does not object. b.dlg must be
// set already, because the callback uses it to send messages back.
int Callback(Browser& b, UINT msg, LPARAM lParam) {
  if (!b.bi->lpfn) return 0;
  return b.bi->lpfn(b.dlg, msg, lParam, b.bi->lParam);
}

// True when path is folder itself or lies below it, ignoring case. An empty folder contains
// everything, which is how a browser without a root accepts each drive.
bool Within(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty()) return true;
  std::wstring p = sonvera::win32::UpcaseWindowsName(path), f = sonvera::win32::UpcaseWindowsName(folder);
  if (p == f) return true;
  std::wstring prefix = f.back() == L'\\' ? f : f + L'\\';
  return p.rfind(prefix, 0) == 0;
}

// Reads one level from disk and gives each entry the passed level. A folder that cannot be opened
// yields an empty list, so it shows as a row without children.
std::vector<Node> Children(const Browser& b, const std::wstring& folder, int level) {
  std::vector<Node> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!dir && !(b.bi->ulFlags & BIF_BROWSEINCLUDEFILES)) continue;
    out.push_back(Node{JoinPath(folder, name), level, !dir});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  // Folders come before files. The entries share the same parent path, so comparing whole paths in
  // upper case orders them by name without regard to case.
  std::sort(out.begin(), out.end(), [](const Node& x, const Node& y) {
    if (x.file != y.file) return !x.file;
    return sonvera::win32::UpcaseWindowsName(x.path) < sonvera::win32::UpcaseWindowsName(y.path);
  });
  return out;
}

void AddExpanded(const Browser& b, const std::wstring& folder, int level, std::vector<Node>& out) {
  for (Node& child : Children(b, folder, level)) {
    out.push_back(child);
    // Within is also true for the selection itself, which is what shows its own children. A
    // selected file ends the descent.
    if (!child.file && Within(b.selection, child.path)) AddExpanded(b, child.path, level + 1, out);
  }
}

// Rebuilds nodes first and the list box second, one string per node in the same order, so that
// both keep the same indexes.
void Fill(Browser& b) {
  b.nodes.clear();
  if (!b.root.empty()) {
    b.nodes.push_back(Node{b.root, 0, false});
    AddExpanded(b, b.root, 1, b.nodes);
  } else {
    for (const auto& d : Drives()) {
      b.nodes.push_back(Node{d.root, 0, false});
      // The other drives are listed but not read; only the one holding the selection is opened.
      if (Within(b.selection, d.root)) AddExpanded(b, d.root, 1, b.nodes);
    }
  }
  HWND list = GetDlgItem(b.dlg, kIdTree);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // Stays -1 when no row matches, and LB_SETCURSEL with -1 clears the mark. Both sides pass
  // through NormalFolder so that two spellings of one folder compare equal.
  int sel = -1;
  for (size_t i = 0; i < b.nodes.size(); ++i) {
    std::wstring text = FolderDisplayName(b.nodes[i].path);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (sonvera::win32::WindowsNamesEqual(NormalFolder(b.nodes[i].path), NormalFolder(b.selection)))
      sel = static_cast<int>(i);
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Moves the selection if the path exists and lies within the root; otherwise nothing changes and
// the callback is not told. The order matters: the stored selection decides what Fill expands, and
// the callback runs last, when list and edit box already show the new state.
void Select(Browser& b, const std::wstring& path, bool notify = true) {
  std::wstring full = NormalFolder(path);
  if (!Exists(full) || !Within(full, b.root)) return;
  b.selection = full;
  Fill(b);
  if (b.editBox) SetDlgItemTextW(b.dlg, kIdEdit, FolderDisplayName(full).c_str());
  if (notify) {
    // The list belongs to this function and is freed as soon as the callback returns, so a
    // callback that wants to keep it has to copy it.
    PIDLIST_ABSOLUTE list = ILCreateFromPathW(full.c_str());
    Callback(b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
    ILFree(list);
  }
}

// The file-system path of an item list (empty when it names none).
std::wstring ListPath(PCIDLIST_ABSOLUTE list) {
  if (!list) return L"";
  IShellItem* item = nullptr;
  if (FAILED(SHCreateItemFromIDList(list, IID_IShellItem, reinterpret_cast<void**>(&item))) || !item) return L"";
  LPWSTR name = nullptr;
  HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &name);
  item->Release();
  if (FAILED(hr) || !name) return L"";
  std::wstring path = name;
  CoTaskMemFree(name);
  return path;
}

// Creates a folder below the selection and selects it. With a file selected nothing happens. The
// names tried are "Neuer Ordner", then "Neuer Ordner (2)" up to "(99)"; a failed CreateDirectoryW
// moves on to the next name, so a parent that refuses new folders reaches the message after 99
// attempts.
void NewFolder(Browser& b) {
  std::wstring parent = b.selection;
  if (parent.empty() || !IsFolder(parent)) return;
  std::wstring made;
  for (int n = 1; n < 100 && made.empty(); ++n) {
    std::wstring name = n == 1 ? L"Neuer Ordner" : L"Neuer Ordner (" + std::to_wstring(n) + L")";
    std::wstring path = JoinPath(parent, name);
    if (!Exists(path) && CreateDirectoryW(path.c_str(), nullptr)) made = path;
  }
  if (made.empty()) {
    MessageBoxW(b.dlg, L"Der Ordner konnte nicht erstellt werden.", L"Ordner suchen", MB_OK | MB_ICONERROR);
    return;
  }
  Select(b, made);
}

// Settles the answer from the selection or from the typed text. It can return without closing the
// dialog: when the callback asks for that, or when there is nothing chosen.
void OnOk(Browser& b) {
  std::wstring chosen = b.selection;
  if (b.editBox) {
    std::wstring typed;
    HWND edit = GetDlgItem(b.dlg, kIdEdit);
    int n = GetWindowTextLengthW(edit);
    // GetWindowTextW also writes the terminating null, so the buffer has one character more than
    // the text and is cut back afterwards.
    typed.resize(static_cast<size_t>(n) + 1);
    GetWindowTextW(edit, typed.data(), n + 1);
    typed.resize(static_cast<size_t>(n));
    // A host path ("/home/…", "~/…") names the folder of its Z: form.
    typed = sonvera::win32::TypedPathToWindows(typed);
    // The edit box shows the display name of the selection. Left unchanged, it must not be read as
    // the name of a child of that folder, so the selection stands.
    if (!typed.empty() && typed != FolderDisplayName(b.selection)) {
      // A drive letter with a colon or a leading backslash is taken as it is; other text is joined
      // to the selection. With C:\Data selected, "x" means C:\Data\x. The first character can be
      // read here because empty text was ruled out above.
      bool absolute = (typed.size() >= 2 && typed[1] == L':') || typed[0] == L'\\';
      std::wstring candidate = absolute ? typed : JoinPath(b.selection, typed);
      std::wstring full;
      if (sonvera::win32::FullWindowsPath(candidate, full) && IsFolder(full) && Within(full, b.root)) {
        chosen = NormalFolder(full);
      } else if (b.bi->ulFlags & BIF_VALIDATE) {
        // A typed name that is no folder: the callback decides (nonzero
        // keeps the browser open); without one the browser ends empty.
        if (b.bi->lpfn && Callback(b, BFFM_VALIDATEFAILEDW, reinterpret_cast<LPARAM>(typed.c_str())) != 0) return;
        EndDialog(b.dlg, IDCANCEL);
        return;
      }
      // Without BIF_VALIDATE a name that is no folder is ignored: the
      // selection is the answer.
    }
  }
  if (chosen.empty()) return;
  b.result = chosen;
  EndDialog(b.dlg, IDOK);
}

void DrawNode(Browser& b, const DRAWITEMSTRUCT* di) {
  // An item of -1 stands for an empty list box that has the focus. The upper bound keeps a row
  // number that no longer fits the rebuilt nodes from reading past their end.
  if (di->itemID == static_cast<UINT>(-1) || di->itemID >= b.nodes.size()) return;
  const Node& n = b.nodes[di->itemID];
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  // Each level indents by 14 pixels: a row at level 2 starts its icon column 30 pixels from the
  // left edge.
  int x = r.left + 2 + n.level * 14;
  HPEN pen = CreatePen(PS_SOLID, 1, n.file ? RGB(0x70, 0x70, 0x70) : RGB(0xB0, 0x8A, 0x20));
  HBRUSH brush = CreateSolidBrush(n.file ? RGB(0xFF, 0xFF, 0xFF) : RGB(0xF5, 0xD2, 0x6A));
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  int y = r.top + (r.bottom - r.top - 16) / 2;
  Rectangle(dc, x + 1, y + 3, x + 15, y + 14);
  // Pen and brush have to leave the device context before they are deleted, as GDI does not delete
  // a selected object properly.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
  std::wstring text = FolderDisplayName(n.path);
  RECT t{x + 20, r.top, r.right, r.bottom};
  // Measured first so that the highlight and the focus frame cover the text alone, with 2 pixels
  // on each side, and end at the row's right edge.
  HDC measure = dc;
  RECT calc = t;
  DrawTextW(measure, text.c_str(), -1, &calc, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  RECT hl{t.left - 2, r.top, std::min(r.right, calc.right + 2), r.bottom};
  if (selected) FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &hl);
}

INT_PTR BrowseProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    b = reinterpret_cast<Browser*>(lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, lParam);
    b->dlg = dlg;
  }
  // Messages that arrive before WM_INITDIALOG find no Browser yet and are left to the default
  // handling.
  if (!b) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // Fills the list without a notification, so that BFFM_INITIALIZED is the first thing the
      // callback hears. If it sets a selection there, Select reports that one, and the call below
      // reports the current selection once more.
      Select(*b, b->selection, false);
      Callback(*b, BFFM_INITIALIZED, 0);
      // The first selection change after the callback had its say.
      {
        PIDLIST_ABSOLUTE list = ILCreateFromPathW(b->selection.c_str());
        Callback(*b, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
        ILFree(list);
      }
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, kIdTree)), TRUE);
      // FALSE tells the dialog manager that the focus has been set here and must be left alone.
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        OnOk(*b);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == kIdNewFolder && code == BN_CLICKED) {
        NewFolder(*b);
        return TRUE;
      }
      if (id == kIdTree && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        LRESULT i = SendDlgItemMessageW(dlg, kIdTree, LB_GETCURSEL, 0, 0);
        if (i >= 0 && static_cast<size_t>(i) < b->nodes.size()) {
          // A copy, because Select rebuilds nodes and would leave a reference into them dangling.
          std::wstring path = b->nodes[static_cast<size_t>(i)].path;
          // A click on the selected row does nothing, while a double-click rebuilds the list and
          // so reads the folders from disk again.
          if (!sonvera::win32::WindowsNamesEqual(NormalFolder(path), b->selection) || code == LBN_DBLCLK)
            Select(*b, path);
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 18;
      return TRUE;
    case WM_DRAWITEM:
      DrawNode(*b, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_ENTERIDLE:
      ForwardIdle(dlg, wParam, lParam);
      return FALSE;
    case BFFM_SETSELECTIONW: {
      // A null path becomes an empty string, which is then ignored; building a wstring from a null
      // pointer is undefined.
      std::wstring path = wParam ? std::wstring(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"")
                                 : ListPath(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
      if (!path.empty()) Select(*b, path);
      return TRUE;
    }
    case BFFM_SETEXPANDED:
      // The list is always expanded along the selection; expanding a folder
      // elsewhere selects it, which shows its children.
      if (wParam && lParam) {
        std::wstring path = reinterpret_cast<LPCWSTR>(lParam);
        // Nothing to do when the selection is the folder or lies below it, since it is then open
        // already: with C:\A\B selected, expanding C:\A changes nothing and expanding C:\D selects
        // C:\D.
        if (!Within(b->selection, NormalFolder(path))) Select(*b, path);
      }
      return TRUE;
    case BFFM_SETSTATUSTEXTW:
      SetDlgItemTextW(dlg, kIdStatus, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      return TRUE;
    case BFFM_ENABLEOK:
      EnableWindow(GetDlgItem(dlg, IDOK), lParam != 0);
      return TRUE;
    case BFFM_SETOKTEXT:
      SetDlgItemTextW(dlg, IDOK, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"OK");
      return TRUE;
    default:
      return FALSE;
  }
}

// Stacks the controls from top to bottom with y as the running position in dialog units, so
// optional rows push the rest down. Without status text and edit box the buttons sit at 160 and
// the height is 181; with both they sit at 187 and the height is 208.
std::vector<BYTE> BuildTemplate(const Browser& b) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  d.cx = 230;
  d.title = L"Ordner suchen";
  d.font = res::DialogFont{};
  short y = 6;
  d.items.push_back(res::LText(b.bi->lpszTitle ? b.bi->lpszTitle : L"", kIdTitle, 7, y, 216, 18, SS_NOPREFIX));
  y = static_cast<short>(y + 20);
  if (b.bi->ulFlags & BIF_STATUSTEXT) {
    d.items.push_back(res::LText(L"", kIdStatus, 7, y, 216, 9, SS_NOPREFIX));
    y = static_cast<short>(y + 11);
  }
  d.items.push_back(res::ListBox(kIdTree, 7, y, 216, 130,
                                 LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_TABSTOP | WS_GROUP));
  y = static_cast<short>(y + 134);
  if (b.editBox) {
    d.items.push_back(res::LText(L"&Ordner:", kIdEditLabel, 7, static_cast<short>(y + 2), 30, 9));
    d.items.push_back(res::EditText(kIdEdit, 40, y, 183, 12, ES_AUTOHSCROLL | WS_GROUP));
    y = static_cast<short>(y + 16);
  }
  if ((b.bi->ulFlags & BIF_NEWDIALOGSTYLE) && !(b.bi->ulFlags & BIF_NONEWFOLDERBUTTON))
    d.items.push_back(res::PushButton(L"&Neuer Ordner", kIdNewFolder, 7, y, 70, 14, WS_GROUP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 109, y, 55, 14, WS_GROUP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 168, y, 55, 14));
  d.cy = static_cast<short>(y + 21);
  return res::BuildDialogTemplate(d);
}

}  // namespace

// Returns null for a bad owner, an unusable root, a cancelled dialog and one that could not be
// created. The caller's pszDisplayName and iImage are written only after an accepted choice.
PIDLIST_ABSOLUTE SHBrowseForFolderW(LPBROWSEINFOW info) {
  if (!info) return nullptr;
  if (info->hwndOwner && !IsWindow(info->hwndOwner)) return nullptr;
  // Computers and printers are not in this namespace.
  if (info->ulFlags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) return nullptr;
  Browser b;
  b.bi = info;
  b.editBox = (info->ulFlags & BIF_EDITBOX) != 0;
  if (info->pidlRoot) {
    b.root = NormalFolder(ListPath(info->pidlRoot));
    // A root that is given but has no file-system folder ends the call; going on with an empty
    // root would open up every drive.
    if (b.root.empty() || !IsFolder(b.root)) return nullptr;
  }
  b.selection = b.root.empty() ? NormalFolder(sonvera::win32::CurrentWindowsDirectory()) : b.root;
  if (!Within(b.selection, b.root)) b.selection = b.root;
  std::vector<BYTE> bytes = BuildTemplate(b);
  HWND owner = info->hwndOwner ? GetAncestor(info->hwndOwner, GA_ROOT) : nullptr;
  INT_PTR r = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner, BrowseProc,
                                      reinterpret_cast<LPARAM>(&b));
  if (r != IDOK || b.result.empty()) return nullptr;
  PIDLIST_ABSOLUTE list = ILCreateFromPathW(b.result.c_str());
  if (list && info->pszDisplayName) {
    // At most 259 characters are copied, which leaves room for the null in a buffer of MAX_PATH,
    // 260.
    std::wstring name = FolderDisplayName(b.result).substr(0, MAX_PATH - 1);
    wcscpy(info->pszDisplayName, name.c_str());
  }
  info->iImage = 3;  // the closed folder of the system image list
  return list;
}

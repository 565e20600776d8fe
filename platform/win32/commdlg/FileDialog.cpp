// GetOpenFileNameW / GetSaveFileNameW: the file dialog built from an
// in-memory template. The look-in combo lists the drives and the current
// folder's ancestors, the file list is an owner-drawn list box with icon,
// name, size and date columns, and the results are written back the way
// comdlg32 writes them (full path or the explorer multi-select form,
// nFileOffset/nFileExtension, nFilterIndex, the extended error).
#include <algorithm>
#include <cwctype>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/files/TypedPath.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/system/Time.h"

namespace res = sonvera::win32::res;
using namespace sonvera::win32::commdlg;

namespace {

// The ids of the three column titles above the list. They lie between stc4 and lst1 and must stay
// distinct from the ids in CommDlg.h, because Relayout looks up the size and date titles by id.
constexpr int kHeaderName = 0x0444, kHeaderSize = 0x0445, kHeaderDate = 0x0446;

// One row of the file list. The list box item carries the index into FileDialog::entries as its
// item data, and EntryAt turns it back into the entry.
struct Entry {
  std::wstring name;
  bool folder = false;
  ULONGLONG size = 0;
  FILETIME written{};
};

// One pair from lpstrFilter: the text shown in the file type combo and the patterns split at ";".
struct Filter {
  std::wstring text;
  std::vector<std::wstring> patterns;
};

// The state of one running dialog. It lives on the stack of RunFileDialog, and the window reaches
// it through DWLP_USER. That holds because the modal call returns only after the dialog has ended.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  // Chooses the kind of hook: a child dialog that receives CDN_ notifications, or a plain function
  // that sees the dialog's own messages.
  bool explorer = false;
  bool multi = false;
  HWND dlg = nullptr;
  HWND hook = nullptr;  // the explorer hook's child dialog
  // Kept in the form NormalFolder returns, since the look-in handler compares it as a string.
  std::wstring folder;
  std::vector<Entry> entries;
  std::vector<Filter> filters;
  int filterIndex = 0;                 // 0-based into filters
  // While not empty it takes precedence over the chosen filter. Picking a file type clears it;
  // changing the folder does not.
  std::vector<std::wstring> typedPattern;  // a pattern typed into the name field
  // Runs parallel to lookInLevel and to the combo's items: position i means the same folder in all
  // three.
  std::vector<std::wstring> lookIn;    // paths of the look-in combo's items
  std::vector<int> lookInLevel;
  std::wstring defExt;
  // Set only after the result has been written and the hook has accepted it. RunFileDialog reports
  // success only when this is set.
  bool done = false;
  // OFN_ENABLESIZING: the controls' first rectangles and the first sizes.
  std::vector<std::pair<int, RECT>> layout;
  // The client size is the base for the resize distances, the window size the lower limit for
  // WM_GETMINMAXINFO.
  SIZE firstClient{}, firstWindow{};
};

std::vector<std::wstring> ActivePatterns(const FileDialog& fd) {
  if (!fd.typedPattern.empty()) return fd.typedPattern;
  if (fd.filterIndex >= 0 && fd.filterIndex < static_cast<int>(fd.filters.size()))
    return fd.filters[fd.filterIndex].patterns;
  // Without filters all files are shown.
  return {L"*"};
}

// ---- hooks ----------------------------------------------------------------

thread_local LPOFNHOOKPROC g_pendingHook = nullptr;
// The hook of each explorer hook dialog of this thread (the dialog
// procedure has no room for it before WM_INITDIALOG).
thread_local std::unordered_map<HWND, LPOFNHOOKPROC> g_hooks;

// The first message of an unknown window binds the pending hook to it, so the hook also receives
// messages that arrive before WM_INITDIALOG. Later messages find it in the map. The pointer is
// copied out before the call, so a hook that changes the map by opening further dialogs does no
// harm here.
INT_PTR HookThunk(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = g_hooks.find(hwnd);
  LPOFNHOOKPROC hook = nullptr;
  if (it != g_hooks.end()) {
    hook = it->second;
  } else if (g_pendingHook) {
    hook = g_pendingHook;
    g_hooks[hwnd] = hook;
  }
  INT_PTR r = hook ? static_cast<INT_PTR>(hook(hwnd, msg, wParam, lParam)) : 0;
  // WM_NCDESTROY is a window's last message. A leftover entry would hand this hook to a later
  // window that gets the same handle.
  if (msg == WM_NCDESTROY) g_hooks.erase(hwnd);
  return r;
}

// Sends a CDN_ notification to the explorer hook; the hook's DWLP_MSGRESULT
// is the answer (nonzero on CDN_FILEOK keeps the dialog open).
LONG_PTR Notify(FileDialog& fd, UINT code, LPWSTR file = nullptr) {
  if (!fd.hook) return 0;
  OFNOTIFYW n{};
  n.hdr.hwndFrom = fd.dlg;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = fd.ofn;
  n.pszFile = file;
  // Cleared first, so that a hook which sets no answer counts as 0 and not as its previous answer.
  SetWindowLongPtrW(fd.hook, DWLP_MSGRESULT, 0);
  SendMessageW(fd.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  // The hook may have destroyed its window while handling the notification; that counts as no
  // objection.
  return IsWindow(fd.hook) ? GetWindowLongPtrW(fd.hook, DWLP_MSGRESULT) : 0;
}

// ---- texts ------------------------------------------------------------------

std::wstring Caption(const FileDialog& fd) {
  if (fd.ofn->lpstrTitle && *fd.ofn->lpstrTitle) return fd.ofn->lpstrTitle;
  return fd.save ? L"Speichern unter" : L"Öffnen";
}

std::wstring ItemText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, s.data(), n + 1);
  // The reported length may exceed the text actually copied, so the string is cut at the first
  // terminator.
  s.resize(wcslen(s.c_str()));
  return s;
}

std::wstring SizeText(ULONGLONG size) {
  // Rounds up, so one byte shows as 1 KB and only an empty file as 0 KB. 1500000 bytes give 1465,
  // shown as "1.465 KB".
  ULONGLONG kb = (size + 1023) / 1024;
  std::wstring digits = std::to_wstring(kb);
  std::wstring grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A dot goes in wherever the number of digits still to come is a multiple of three, but not
    // before the first digit.
    if (i && (digits.size() - i) % 3 == 0) grouped += L'.';
    grouped += digits[i];
  }
  return grouped + L" KB";
}

std::wstring DateText(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME st;
  // A time that cannot be converted leaves the column empty.
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) return L"";
  wchar_t buf[32];
  swprintf(buf, 32, L"%02u.%02u.%04u %02u:%02u", st.wDay, st.wMonth, st.wYear, st.wHour, st.wMinute);
  return buf;
}

// ---- the folder -----------------------------------------------------------

void FillLookIn(FileDialog& fd) {
  // Rebuilds the combo together with lookIn and lookInLevel. With the drives C: and D: and the
  // folder "C:\A\B", the items are C:, A, B, D: with the levels 0, 1, 2, 0, and item 2 is
  // selected.
  HWND combo = GetDlgItem(fd.dlg, cmb2);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  fd.lookIn.clear();
  fd.lookInLevel.clear();
  std::vector<std::wstring> chain = FolderChain(fd.folder);
  int current = -1;
  // The only place that adds items, which keeps the two vectors and the combo in step.
  auto add = [&](const std::wstring& path, int level, const std::wstring& text) {
    fd.lookIn.push_back(path);
    fd.lookInLevel.push_back(level);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  };
  bool chainShown = false;
  for (const auto& d : Drives()) {
    add(d.root, 0, d.display);
    // The length 3 tells a drive root from a share, whose chain begins with "\\server\share".
    if (!chain.empty() && towupper(chain[0][0]) == towupper(d.root[0]) && chain[0].size() == 3) {
      chainShown = true;
      // At a drive root the chain has no further steps, so the drive's own item is the current
      // one.
      if (chain.size() == 1) current = static_cast<int>(fd.lookIn.size()) - 1;
      for (size_t i = 1; i < chain.size(); ++i) {
        add(chain[i], static_cast<int>(i), FolderDisplayName(chain[i]));
        current = static_cast<int>(fd.lookIn.size()) - 1;
      }
    }
  }
  if (!chainShown) {  // a share or an unmapped root: the chain on its own
    for (size_t i = 0; i < chain.size(); ++i) {
      add(chain[i], static_cast<int>(i), FolderDisplayName(chain[i]));
      current = static_cast<int>(fd.lookIn.size()) - 1;
    }
  }
  // If nothing was found, current is still -1, which clears the selection.
  SendMessageW(combo, CB_SETCURSEL, current, 0);
}

// Reads the folder afresh, sorts the entries and refills the list box. Entry pointers obtained
// earlier are invalid afterwards. A folder that cannot be read leaves the list empty.
void FillList(FileDialog& fd) {
  fd.entries.clear();
  std::vector<std::wstring> patterns = ActivePatterns(fd);
  WIN32_FIND_DATAW data;
  std::wstring spec = JoinPath(fd.folder, L"*");
  HANDLE find = FindFirstFileW(spec.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(fd.ofn->Flags & OFN_FORCESHOWHIDDEN)) continue;
      Entry e;
      e.name = name;
      e.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      // Patterns apply to files only; folders stay in the list so that the user can still
      // navigate.
      if (!e.folder && !MatchAny(name, patterns)) continue;
      e.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      e.written = data.ftLastWriteTime;
      fd.entries.push_back(e);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  // Folders come first, then names without regard to case. Sorting has to precede the filling
  // below, because the items store indexes into this vector.
  std::sort(fd.entries.begin(), fd.entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return sonvera::win32::UpcaseWindowsName(a.name) < sonvera::win32::UpcaseWindowsName(b.name);
  });
  HWND list = GetDlgItem(fd.dlg, lst1);
  // Painting is off while the list is filled, so it is drawn once at the end and not for each
  // item.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < fd.entries.size(); ++i) {
    LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fd.entries[i].name.c_str()));
    // The list reports where it put the item, and that item gets the entry's index. The link
    // therefore does not depend on both having the same order.
    SendMessageW(list, LB_SETITEMDATA, at, static_cast<LPARAM>(i));
  }
  // The focus rectangle starts on the first item, as in a freshly filled
  // list on Windows (End and the arrows then go from there).
  if (!fd.entries.empty()) SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Checks the target before changing anything: on false the folder, the list and the combo are as
// they were. The notification comes last, so a hook that asks for the folder path gets the new
// one.
bool Navigate(FileDialog& fd, const std::wstring& path) {
  std::wstring folder = NormalFolder(path);
  if (!IsFolder(folder)) return false;
  fd.folder = folder;
  FillLookIn(fd);
  FillList(fd);
  EnableWindow(GetDlgItem(fd.dlg, psh1), !ParentFolder(fd.folder).empty());
  Notify(fd, CDN_FOLDERCHANGE);
  return true;
}

// Takes a list position and returns null for one without an entry, such as -1. The pointer is good
// only until the next FillList.
const Entry* EntryAt(const FileDialog& fd, int index) {
  LRESULT data = SendDlgItemMessageW(fd.dlg, lst1, LB_GETITEMDATA, index, 0);
  if (data == LB_ERR || data < 0 || static_cast<size_t>(data) >= fd.entries.size()) return nullptr;
  return &fd.entries[static_cast<size_t>(data)];
}

// Returns list positions, not indexes into entries. An extended-selection list and a
// single-selection list answer different messages, so fd.multi must agree with the style
// BuildTemplate gives the list.
std::vector<int> SelectedIndexes(const FileDialog& fd) {
  HWND list = GetDlgItem(fd.dlg, lst1);
  std::vector<int> out;
  if (fd.multi) {
    LRESULT n = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      n = SendMessageW(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(out.data()));
      // Keeps just the positions the list really delivered.
      out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
  } else {
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (i != LB_ERR) out.push_back(static_cast<int>(i));
  }
  return out;
}

// The list's selection of files goes into the name field: one name as it
// is, several as "a" "b".
void SelectionToEdit(FileDialog& fd) {
  std::vector<std::wstring> files;
  for (int i : SelectedIndexes(fd)) {
    const Entry* e = EntryAt(fd, i);
    if (e && !e->folder) files.push_back(e->name);
  }
  // With only folders selected, the name field keeps what the user typed.
  if (files.empty()) return;
  std::wstring text;
  if (files.size() == 1) {
    text = files[0];
  } else {
    for (const auto& f : files) text += (text.empty() ? L"\"" : L" \"") + f + L"\"";
  }
  SetDlgItemTextW(fd.dlg, edt1, text.c_str());
}

// ---- the result -------------------------------------------------------------

int Ask(FileDialog& fd, const std::wstring& text, UINT type) {
  return MessageBoxW(fd.dlg, text.c_str(), Caption(fd).c_str(), type);
}

// Splits the name field into names: quoted names with multi-select,
// otherwise the text as one name.
std::vector<std::wstring> SplitNames(const FileDialog& fd, const std::wstring& text) {
  std::vector<std::wstring> names;
  // Quotes separate names only with multi-select. "a.txt" "b.txt" gives two names, and text
  // outside the quotes is ignored.
  if (fd.multi && text.find(L'"') != std::wstring::npos) {
    size_t i = 0;
    while (i < text.size()) {
      size_t q = text.find(L'"', i);
      if (q == std::wstring::npos) break;
      size_t e = text.find(L'"', q + 1);
      // A missing closing quote lets the last name run to the end of the text.
      if (e == std::wstring::npos) e = text.size();
      if (e > q + 1) names.push_back(text.substr(q + 1, e - q - 1));
      i = e + 1;
    }
    return names;
  }
  size_t b = text.find_first_not_of(L' '), e = text.find_last_not_of(L' ');
  // Text of blanks alone yields no name, which OnOk treats as nothing typed.
  if (b != std::wstring::npos) names.push_back(text.substr(b, e - b + 1));
  return names;
}

// The part after the last dot of the file name. A dot in a folder does not count: "dir.d\file" has
// no extension, while "a.tar.gz" has "gz".
std::wstring ExtensionOf(const std::wstring& name) {
  size_t slash = name.find_last_of(L"\\/");
  size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
  return name.substr(dot + 1);
}

// The extension a name without one gets: lpstrDefExt, or in the save dialog
// the current filter's own extension when it names exactly one.
std::wstring ExtensionToAdd(const FileDialog& fd) {
  // Without a default extension none is added, whatever the filter says.
  if (fd.defExt.empty()) return L"";
  if (fd.save && fd.typedPattern.empty() && fd.filterIndex < static_cast<int>(fd.filters.size())) {
    const auto& p = fd.filters[fd.filterIndex].patterns;
    // Only the first pattern counts, and it must be "*." followed by plain text: "*.jpg;*.jpeg"
    // gives "jpg". "*.*" has a wildcard after the dot, so lpstrDefExt is used.
    if (!p.empty() && p[0].rfind(L"*.", 0) == 0 && p[0].find_first_of(L"*?", 2) == std::wstring::npos &&
        p[0].size() > 2)
      return p[0].substr(2);
  }
  return fd.defExt;
}

// Builds the text for lpstrFile, checks the room and only then fills in the caller's structure. On
// false the offsets, the filter index and the flags are untouched.
bool WriteResult(FileDialog& fd, const std::wstring& folder, const std::vector<std::wstring>& names) {
  OPENFILENAMEW* ofn = fd.ofn;
  std::wstring out;
  WORD offset = 0, extension = 0;
  if (names.size() == 1) {
    out = JoinPath(folder, names[0]);
    size_t slash = out.find_last_of(L'\\');
    // Offsets count characters from the start of the buffer. "C:\Data\a.txt" gives 8 for the name
    // and 10 for the extension.
    offset = static_cast<WORD>(slash == std::wstring::npos ? 0 : slash + 1);
    std::wstring ext = ExtensionOf(names[0]);
    size_t dot = out.find_last_of(L'.');
    // A dot before the name belongs to a folder. Without a dot in the name the extension offset
    // stays 0.
    if (dot != std::wstring::npos && dot >= offset) extension = static_cast<WORD>(dot + 1);
    (void)ext;
    out += L'\0';
    // With multi-select the caller may walk the buffer as a list, so one name also gets the empty
    // string that ends it.
    if (fd.multi) out += L'\0';
  } else {
    // Folder and names are separate strings: "C:\Data", "a.txt", "b.txt" and an empty one. The
    // offset points at the first name, here 8, just past the folder's terminator.
    out = folder;
    out += L'\0';
    offset = static_cast<WORD>(out.size());
    for (const auto& n : names) {
      out += n;
      out += L'\0';
    }
    out += L'\0';
  }
  // A single pick needs room for its terminator only.
  size_t needed = names.size() == 1 ? JoinPath(folder, names[0]).size() + 1 : out.size();
  if (!ofn->lpstrFile || ofn->nMaxFile < needed) {
    // The size the caller needs goes into the buffer's first characters.
    if (ofn->lpstrFile && ofn->nMaxFile >= 1) ofn->lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(needed, 0xFFFF));
    SetExtendedError(FNERR_BUFFERTOOSMALL);
    return false;
  }
  // A single pick with multi-select has two terminators but asks room for one. In a buffer that
  // fits exactly, the second is left out.
  size_t copy = std::min<size_t>(out.size(), ofn->nMaxFile);
  std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(copy), ofn->lpstrFile);
  ofn->nFileOffset = offset;
  ofn->nFileExtension = names.size() == 1 ? extension : 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0 && names.size() == 1) {
    std::wstring title = JoinPath(folder, names[0]).substr(offset);
    // A title that does not fit is cut and still terminated; this is no error.
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::copy(title.begin(), title.begin() + static_cast<std::ptrdiff_t>(n), ofn->lpstrFileTitle);
    ofn->lpstrFileTitle[n] = 0;
  }
  // Back to the 1-based count. Without filters the caller's value stays.
  ofn->nFilterIndex = fd.filters.empty() ? ofn->nFilterIndex : static_cast<DWORD>(fd.filterIndex + 1);
  // The check box exists only in some templates. Without it the caller's OFN_READONLY is left
  // alone.
  if (!(ofn->Flags & OFN_HIDEREADONLY) && GetDlgItem(fd.dlg, chx1)) {
    if (IsDlgButtonChecked(fd.dlg, chx1) == BST_CHECKED)
      ofn->Flags |= OFN_READONLY;
    else
      ofn->Flags &= ~OFN_READONLY;
  }
  // Cleared first, because the caller may pass in the flag left from an earlier call. The
  // comparison below uses the default extension, not the filter's.
  ofn->Flags &= ~OFN_EXTENSIONDIFFERENT;
  if (!fd.defExt.empty() && names.size() == 1 &&
      !sonvera::win32::WindowsNamesEqual(ExtensionOf(names[0]), fd.defExt))
    ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  return true;
}

// A typed name relative to the current folder, or as it is when absolute;
// a host path ("/home/…", "~/…") names the place of its Z: form.
std::wstring Resolve(const FileDialog& fd, const std::wstring& typed) {
  const std::wstring n = sonvera::win32::TypedPathToWindows(typed);
  // Absolute means a drive letter or a leading slash of either kind; the rest is taken relative to
  // the folder shown.
  bool absolute = (n.size() >= 2 && n[1] == L':') || (!n.empty() && (n[0] == L'\\' || n[0] == L'/'));
  if (!absolute) return JoinPath(fd.folder, n);
  // "\x" is rooted on the current folder's drive.
  if (n.size() >= 1 && (n[0] == L'\\' || n[0] == L'/') && !(n.size() >= 2 && (n[1] == L'\\' || n[1] == L'/')) &&
      fd.folder.size() >= 2 && fd.folder[1] == L':')
    return fd.folder.substr(0, 2) + n;
  return n;
}

// The OK button (or Enter): opens a folder, applies a pattern, or checks
// and returns the names.
void OnOk(FileDialog& fd) {
  std::wstring text = ItemText(GetDlgItem(fd.dlg, edt1));
  std::vector<std::wstring> names = SplitNames(fd, text);
  HWND list = GetDlgItem(fd.dlg, lst1);
  if (GetFocus() == list) {
    // Enter in the list on a folder opens it, whatever the name field holds.
    std::vector<int> sel = SelectedIndexes(fd);
    LRESULT caret = SendMessageW(list, LB_GETCARETINDEX, 0, 0);
    // A single selected item decides; otherwise the item with the focus rectangle does.
    const Entry* e = EntryAt(fd, sel.size() == 1 ? sel[0] : static_cast<int>(caret));
    if (e && e->folder && (sel.size() == 1 || caret != LB_ERR)) {
      // JoinPath builds its own string from the entry. That matters, because Navigate refills the
      // entries and leaves e dangling, so e must not be used afterwards.
      Navigate(fd, JoinPath(fd.folder, e->name));
      return;
    }
  }
  if (names.empty()) {
    // Nothing typed: Enter on a folder of the list opens it.
    std::vector<int> sel = SelectedIndexes(fd);
    if (sel.size() == 1) {
      const Entry* e = EntryAt(fd, sel[0]);
      if (e && e->folder) Navigate(fd, JoinPath(fd.folder, e->name));
    }
    return;
  }
  if (names.size() == 1) {
    const std::wstring& n = names[0];
    if (n.find_first_of(L"*?") != std::wstring::npos) {
      // A typed pattern filters the list; a folder part navigates first.
      size_t slash = n.find_last_of(L"\\/");
      if (slash != std::wstring::npos) {
        std::wstring part = n.substr(0, slash + 1);
        // "Sub\*.txt" first opens "Sub" and then filters it with "*.txt". If the folder does not
        // exist, the old pattern and list stay.
        if (!Navigate(fd, Resolve(fd, part))) {
          Ask(fd, L"Der Pfad \"" + n.substr(0, slash) + L"\" ist nicht vorhanden.\nÜberprüfen Sie, ob der richtige Pfad angegeben wurde.",
              MB_OK | MB_ICONWARNING);
          return;
        }
      }
      // The pattern replaces the chosen filter until another file type is picked, and the dialog
      // stays open.
      fd.typedPattern = SplitPatterns(n.substr(slash == std::wstring::npos ? 0 : slash + 1));
      FillList(fd);
      return;
    }
  }
  // Resolve each name against the current folder.
  std::vector<std::wstring> fulls;
  // All names are made absolute before any is checked. From here on, a rejected name returns with
  // the dialog still open and nothing written to the caller's structure.
  for (const auto& n : names) {
    std::wstring full;
    if (!sonvera::win32::FullWindowsPath(Resolve(fd, n), full)) {
      Ask(fd, n + L"\nDer Dateiname ist ungültig.", MB_OK | MB_ICONWARNING);
      return;
    }
    fulls.push_back(full);
  }
  if (fulls.size() == 1 && IsFolder(fulls[0])) {
    // A typed folder (or drive) opens.
    if (Navigate(fd, fulls[0])) SetDlgItemTextW(fd.dlg, edt1, L"");
    return;
  }
  std::wstring folder;
  std::vector<std::wstring> leafs;
  std::wstring ext = ExtensionToAdd(fd);
  for (size_t i = 0; i < fulls.size(); ++i) {
    std::wstring& full = fulls[i];
    size_t slash = full.find_last_of(L'\\');
    // The backslash is passed along so that "C:\a.txt" yields the root "C:\" as its folder.
    std::wstring dir = NormalFolder(full.substr(0, slash + 1));
    std::wstring leaf = full.substr(slash + 1);
    if (leaf.empty() || !sonvera::win32::IsValidWindowsName(leaf)) {
      Ask(fd, names[i] + L"\nDer Dateiname ist ungültig.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (!IsFolder(dir)) {
      // Saving needs an existing folder in any case; opening needs one only if a flag demands it.
      if (fd.ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST) || fd.save) {
        Ask(fd, L"Der Pfad \"" + dir + L"\" ist nicht vorhanden.\nÜberprüfen Sie, ob der richtige Pfad angegeben wurde.",
            MB_OK | MB_ICONWARNING);
        return;
      }
    }
    // The default extension: a name without one gets it (in the open
    // dialog only when the name without it does not exist).
    if (!ext.empty() && ExtensionOf(leaf).empty()) {
      std::wstring with = leaf + L"." + ext;
      // When opening, "notes" stays as it is if a file of that name exists. A folder called
      // "notes" does not count, so the extension is added then.
      if (fd.save || !Exists(JoinPath(dir, leaf)) || IsFolder(JoinPath(dir, leaf))) leaf = with;
    }
    std::wstring path = JoinPath(dir, leaf);
    // Asked only now, so that the checks and prompts below concern the final name with its
    // extension.
    bool exists = Exists(path);
    // Comes before the offer to create the file, so OFN_FILEMUSTEXIST wins when both flags are
    // set.
    if (!exists && (fd.ofn->Flags & OFN_FILEMUSTEXIST)) {
      Ask(fd, L"Die Datei \"" + leaf + L"\" wurde nicht gefunden.\nÜberprüfen Sie, ob der richtige Dateiname angegeben wurde.",
          MB_OK | MB_ICONWARNING);
      return;
    }
    if (!exists && !fd.save && (fd.ofn->Flags & OFN_CREATEPROMPT)) {
      if (Ask(fd, L"Die Datei \"" + leaf + L"\" ist nicht vorhanden.\nMöchten Sie sie erstellen?",
              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    }
    // Comes before the overwrite question, so the user is not asked to replace a file that is then
    // refused.
    if (exists && fd.save && (fd.ofn->Flags & OFN_NOREADONLYRETURN) &&
        (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY)) {
      Ask(fd, leaf + L" ist schreibgeschützt.\nVerwenden Sie einen anderen Namen.", MB_OK | MB_ICONWARNING);
      return;
    }
    if (exists && fd.save && (fd.ofn->Flags & OFN_OVERWRITEPROMPT)) {
      if (MessageBoxW(fd.dlg, (leaf + L" ist bereits vorhanden.\nMöchten Sie sie ersetzen?").c_str(),
                      L"Speichern unter bestätigen", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    }
    if (i == 0) folder = dir;
    leafs.push_back(leaf);
  }
  // A buffer that is too small ends the dialog. The caller gets FALSE and finds
  // FNERR_BUFFERTOOSMALL as the extended error.
  if (!WriteResult(fd, folder, leafs)) {
    EndDialog(fd.dlg, 0);
    return;
  }
  // The result is already in the structure, so the hook can examine it. After a refusal the dialog
  // goes on, and the next OK writes the result again.
  if (Notify(fd, CDN_FILEOK) != 0) return;  // the hook refused the name
  fd.done = true;
  // The current directory follows only an accepted choice; a cancelled or refused one leaves it
  // alone.
  if (!(fd.ofn->Flags & OFN_NOCHANGEDIR)) sonvera::win32::SetCurrentWindowsDirectory(folder);
  (void)list;
  EndDialog(fd.dlg, IDOK);
}

// ---- painting ---------------------------------------------------------------

void DrawEntryIcon(HDC dc, int x, int y, bool folder) {
  HPEN pen = CreatePen(PS_SOLID, 1, folder ? RGB(0xB0, 0x8A, 0x20) : RGB(0x70, 0x70, 0x70));
  HBRUSH brush = CreateSolidBrush(folder ? RGB(0xF5, 0xD2, 0x6A) : RGB(0xFF, 0xFF, 0xFF));
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, brush);
  if (folder) {
    POINT tab[] = {{x + 1, y + 3}, {x + 6, y + 3}, {x + 7, y + 4}, {x + 14, y + 4}, {x + 14, y + 13}, {x + 1, y + 13}};
    Polygon(dc, tab, 6);
  } else {
    POINT page[] = {{x + 3, y + 1}, {x + 10, y + 1}, {x + 13, y + 4}, {x + 13, y + 15}, {x + 3, y + 15}};
    Polygon(dc, page, 5);
  }
  // The old objects go back into the DC first, because a pen or brush must not be deleted while it
  // is selected.
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(brush);
}

void DrawListItem(FileDialog& fd, const DRAWITEMSTRUCT* di) {
  // An item id of -1 means that the list is empty and there is no row to draw.
  if (di->itemID == static_cast<UINT>(-1)) return;
  const Entry* e = EntryAt(fd, static_cast<int>(di->itemID));
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (!e) return;
  // Centres the 16-pixel icon in the row; in a row of 18 pixels that leaves one pixel above and
  // below.
  DrawEntryIcon(dc, r.left + 2, r.top + (r.bottom - r.top - 16) / 2, e->folder);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(fd.dlg, WM_GETFONT, 0, 0)));
  int width = r.right - r.left;
  // The columns are shares of the row width. At 300 pixels the name ends at 161, the size is
  // right-aligned to 210 and the date starts at 220. Relayout uses the same 70 and 72 percent for
  // the titles, so change both together.
  RECT name{r.left + 20, r.top, r.left + width * 55 / 100 - 4, r.bottom};
  // DT_NOPREFIX shows an "&" in a file name as it is and not as an underline.
  DrawTextW(dc, e->name.c_str(), -1, &name, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (!e->folder) {
    RECT size{r.left + width * 55 / 100, r.top, r.left + width * 70 / 100, r.bottom};
    std::wstring s = SizeText(e->size);
    DrawTextW(dc, s.c_str(), -1, &size, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  RECT date{r.left + width * 72 / 100 + 4, r.top, r.right - 2, r.bottom};
  std::wstring d = DateText(e->written);
  DrawTextW(dc, d.c_str(), -1, &date, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);
  // Drawn last, so that the background and the text do not cover it.
  if (di->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
}

void DrawLookInItem(FileDialog& fd, const DRAWITEMSTRUCT* di) {
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  int index = static_cast<int>(di->itemID);
  if (index < 0 || index >= static_cast<int>(fd.lookIn.size())) return;
  // Each level moves the item 10 pixels to the right in the open list. The closed selection field
  // shows the folder without indent.
  int indent = (di->itemState & ODS_COMBOBOXEDIT) ? 0 : fd.lookInLevel[static_cast<size_t>(index)] * 10;
  DrawEntryIcon(dc, r.left + 2 + indent, r.top + (r.bottom - r.top - 16) / 2, true);
  wchar_t text[MAX_PATH * 2];
  LRESULT n = SendMessageW(di->hwndItem, CB_GETLBTEXT, di->itemID, reinterpret_cast<LPARAM>(text));
  if (n == CB_ERR) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT t{r.left + 20 + indent, r.top, r.right, r.bottom};
  // The selection field's DC does not come with the control's font.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(fd.dlg, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text, -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

// ---- sizing -------------------------------------------------------------------

// How each control follows a resized dialog: moves with the right or bottom
// edge, or grows with it.
struct Anchor {
  int id;
  // Moving shifts the whole rectangle; growing shifts only its right or bottom edge.
  bool moveX, moveY, growX, growY;
};
// Controls missing here keep their place. The size and date titles are missing because Relayout
// places them from the list's new width.
const Anchor kAnchors[] = {
    {cmb2, false, false, true, false},  {psh1, true, false, false, false}, {lst1, false, false, true, true},
    {stc3, false, true, false, false},  {edt1, false, true, true, false},  {IDOK, true, true, false, false},
    {stc2, false, true, false, false},  {cmb1, false, true, true, false},  {IDCANCEL, true, true, false, false},
    {chx1, false, true, false, false},
};

// Records the starting positions once. A filled layout is also the sign that resizing is on:
// WM_SIZE and WM_GETMINMAXINFO do nothing special before that.
void RememberLayout(FileDialog& fd) {
  RECT c, w;
  GetClientRect(fd.dlg, &c);
  GetWindowRect(fd.dlg, &w);
  fd.firstClient = SIZE{c.right, c.bottom};
  fd.firstWindow = SIZE{w.right - w.left, w.bottom - w.top};
  for (const auto& a : kAnchors) {
    HWND h = GetDlgItem(fd.dlg, a.id);
    // The read-only box is not in every template.
    if (!h) continue;
    RECT r;
    GetWindowRect(h, &r);
    // Turns both corners from screen to client coordinates, which SetWindowPos expects for a
    // child.
    MapWindowPoints(nullptr, fd.dlg, reinterpret_cast<POINT*>(&r), 2);
    fd.layout.emplace_back(a.id, r);
  }
}

void Relayout(FileDialog& fd, int width, int height) {
  // The distances are measured from the first size and applied to the first rectangles. Repeated
  // resizing therefore adds up no errors, and returning to the first size restores the first
  // layout.
  int dx = width - fd.firstClient.cx, dy = height - fd.firstClient.cy;
  RECT listRect{};
  for (const auto& [id, r0] : fd.layout) {
    const Anchor* a = nullptr;
    for (const auto& k : kAnchors)
      if (k.id == id) a = &k;
    if (!a) continue;
    RECT r = r0;
    if (a->moveX) OffsetRect(&r, dx, 0);
    if (a->moveY) OffsetRect(&r, 0, dy);
    if (a->growX) r.right += dx;
    if (a->growY) r.bottom += dy;
    if (id == lst1) listRect = r;
    SetWindowPos(GetDlgItem(fd.dlg, id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The column titles stay over their proportional columns.
  int lw = listRect.right - listRect.left;
  HWND size = GetDlgItem(fd.dlg, kHeaderSize), date = GetDlgItem(fd.dlg, kHeaderDate);
  RECT sr, dr;
  GetWindowRect(size, &sr);
  GetWindowRect(date, &dr);
  MapWindowPoints(nullptr, fd.dlg, reinterpret_cast<POINT*>(&sr), 2);
  MapWindowPoints(nullptr, fd.dlg, reinterpret_cast<POINT*>(&dr), 2);
  int sw = sr.right - sr.left;
  // The title's right edge goes to 70 percent of the list, above the right-aligned sizes. In a
  // list 600 pixels wide that is 420 from its left edge, and the date title starts at 438.
  SetWindowPos(size, nullptr, listRect.left + lw * 70 / 100 - sw, sr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(date, nullptr, listRect.left + lw * 72 / 100 + 6, dr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  InvalidateRect(fd.dlg, nullptr, TRUE);
}

// ---- the dialog procedure -------------------------------------------------

LRESULT CopyOut(const std::wstring& s, WPARAM size, LPARAM buffer) {
  // Copies what fits and returns the full size with the terminator, so the caller can tell a cut
  // text. "a.txt" into 4 characters writes "a.t" and returns 6; a null buffer only asks for the
  // size.
  auto* out = reinterpret_cast<LPWSTR>(buffer);
  if (out && size > 0) {
    size_t n = std::min<size_t>(s.size(), size - 1);
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = 0;
  }
  return static_cast<LRESULT>(s.size() + 1);
}

// A dialog procedure returns just whether it handled the message. The sender's result has to be
// stored in DWLP_MSGRESULT.
INT_PTR Answer(HWND dlg, LRESULT value) {
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, value);
  return TRUE;
}

INT_PTR FileProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* fd = reinterpret_cast<FileDialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    fd = reinterpret_cast<FileDialog*>(lParam);
    // Stored before any control is touched, because the setup below sends messages back to this
    // procedure. Until then the pointer is null and messages get the default handling.
    SetWindowLongPtrW(dlg, DWLP_USER, lParam);
    fd->dlg = dlg;
  }
  if (!fd) return FALSE;
  // The old-style hook sees every message first.
  if (!fd->explorer && (fd->ofn->Flags & OFN_ENABLEHOOK) && fd->ofn->lpfnHook && msg != WM_INITDIALOG) {
    // A nonzero answer means that the hook has dealt with the message, and the dialog leaves it
    // alone.
    if (fd->ofn->lpfnHook(dlg, msg, wParam, lParam)) return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      HWND filterCombo = GetDlgItem(dlg, cmb1);
      for (const auto& f : fd->filters)
        SendMessageW(filterCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.text.c_str()));
      SendMessageW(filterCombo, CB_SETCURSEL, fd->filterIndex, 0);
      if (fd->ofn->Flags & OFN_READONLY) CheckDlgButton(dlg, chx1, BST_CHECKED);
      // The name part of lpstrFile is the field's first text.
      if (fd->ofn->lpstrFile && fd->ofn->lpstrFile[0]) {
        std::wstring initial = fd->ofn->lpstrFile;
        size_t slash = initial.find_last_of(L"\\/");
        std::wstring leaf = slash == std::wstring::npos ? initial : initial.substr(slash + 1);
        SetDlgItemTextW(dlg, edt1, leaf.c_str());
      }
      SendDlgItemMessageW(dlg, edt1, EM_LIMITTEXT, fd->ofn->nMaxFile ? fd->ofn->nMaxFile : 0x7FFF, 0);
      // Fills the combo and the list for the first time, so the filter index has to be set
      // already.
      Navigate(*fd, fd->folder);
      if (fd->explorer && (fd->ofn->Flags & OFN_ENABLEHOOK) && fd->ofn->lpfnHook) {
        // The explorer hook is a child dialog of ours; it gets WM_INITDIALOG
        // with the structure and then the CDN_ notifications.
        res::Dialog child;
        child.style = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_3DLOOK;
        child.font = res::DialogFont{};
        std::vector<BYTE> bytes = res::BuildDialogTemplate(child);
        // Set only for the duration of the call below, in which HookThunk binds it to the new
        // window.
        g_pendingHook = fd->ofn->lpfnHook;
        fd->hook = CreateDialogIndirectParamW(fd->ofn->hInstance, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()),
                                              dlg, HookThunk, reinterpret_cast<LPARAM>(fd->ofn));
        g_pendingHook = nullptr;
        // The notification from the first Navigate went nowhere, as the hook did not exist yet, so
        // it is sent here.
        Notify(*fd, CDN_FOLDERCHANGE);
        Notify(*fd, CDN_INITDONE);
      } else if (!fd->explorer && (fd->ofn->Flags & OFN_ENABLEHOOK) && fd->ofn->lpfnHook) {
        // Called after the controls have been filled, so the hook's own changes to them last. This
        // is why the general hook call above leaves out WM_INITDIALOG.
        fd->ofn->lpfnHook(dlg, WM_INITDIALOG, wParam, reinterpret_cast<LPARAM>(fd->ofn));
      }
      // Comes after the hooks, so that controls they have moved are remembered in their new
      // places.
      if (fd->ofn->Flags & OFN_ENABLESIZING) RememberLayout(*fd);
      HWND edit = GetDlgItem(dlg, edt1);
      SendMessageW(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
      // FALSE tells the dialog manager to keep the focus just set on the name field.
      return FALSE;
    }
    case WM_SIZE:
      if (!fd->layout.empty()) Relayout(*fd, LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_GETMINMAXINFO:
      // Never smaller than the template made it.
      if (!fd->layout.empty()) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = fd->firstWindow.cx;
        mm->ptMinTrackSize.y = fd->firstWindow.cy;
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK && code == BN_CLICKED) {
        OnOk(*fd);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == psh1 && code == BN_CLICKED) {
        std::wstring parent = ParentFolder(fd->folder);
        if (!parent.empty()) Navigate(*fd, parent);
        return TRUE;
      }
      if (id == cmb2 && (code == CBN_SELENDOK || code == CBN_SELCHANGE)) {
        LRESULT i = SendDlgItemMessageW(dlg, cmb2, CB_GETCURSEL, 0, 0);
        // Both codes can arrive for one choice. After the first, the folder already equals the
        // target, so it is not read twice.
        if (i >= 0 && static_cast<size_t>(i) < fd->lookIn.size() &&
            NormalFolder(fd->lookIn[static_cast<size_t>(i)]) != fd->folder) {
          // A copy, because FillLookIn clears lookIn and the message below still needs the path.
          std::wstring target = fd->lookIn[static_cast<size_t>(i)];
          if (!Navigate(*fd, target)) {
            // The combo already shows the folder that could not be opened; refilling puts it back
            // on the current one.
            FillLookIn(*fd);
            Ask(*fd, target + L" ist nicht verfügbar.", MB_OK | MB_ICONERROR);
          }
        }
        return TRUE;
      }
      if (id == cmb1 && code == CBN_SELCHANGE) {
        LRESULT i = SendDlgItemMessageW(dlg, cmb1, CB_GETCURSEL, 0, 0);
        if (i >= 0) {
          fd->filterIndex = static_cast<int>(i);
          fd->typedPattern.clear();
          FillList(*fd);
          // Written before the notification, so that the hook finds the new index in the
          // structure.
          fd->ofn->nFilterIndex = static_cast<DWORD>(i + 1);
          Notify(*fd, CDN_TYPECHANGE);
        }
        return TRUE;
      }
      if (id == lst1 && code == LBN_SELCHANGE) {
        // The name field changes first, so a hook that asks for the name on CDN_SELCHANGE gets the
        // new one.
        SelectionToEdit(*fd);
        Notify(*fd, CDN_SELCHANGE);
        return TRUE;
      }
      if (id == lst1 && code == LBN_DBLCLK) {
        std::vector<int> sel = SelectedIndexes(*fd);
        LRESULT caret = SendDlgItemMessageW(dlg, lst1, LB_GETCARETINDEX, 0, 0);
        // The double-clicked item has the caret. With multi-select several items may be selected,
        // so the selection is only the fallback.
        const Entry* e = EntryAt(*fd, caret != LB_ERR ? static_cast<int>(caret) : (sel.empty() ? -1 : sel[0]));
        if (!e) return TRUE;
        if (e->folder) {
          Navigate(*fd, JoinPath(fd->folder, e->name));
        } else {
          // Puts the one name into the field and takes the same way as the OK button, with all its
          // checks.
          SetDlgItemTextW(dlg, edt1, e->name.c_str());
          OnOk(*fd);
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_VKEYTOITEM: {
      // Backspace in the list goes up a folder, as in Explorer.
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dlg, lst1) && LOWORD(wParam) == VK_BACK) {
        std::wstring parent = ParentFolder(fd->folder);
        if (!parent.empty()) Navigate(*fd, parent);
        // -2 tells the list that the key is done with, while -1 below leaves it to the list's
        // default action. For these messages the return value itself is the answer, so Answer is
        // not used.
        return -2;
      }
      return -1;
    }
    case WM_CHARTOITEM:
      // The list's own type-ahead (0 would mean "go to the first item").
      return -1;
    case WM_ENTERIDLE:
      // A message box opened by Ask idles with this dialog as its owner; the dialog passes the
      // message on to its own owner.
      ForwardIdle(dlg, wParam, lParam);
      return FALSE;
    case WM_MEASUREITEM: {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // Two pixels more than the 16-pixel icon. It holds for the list and for the look-in combo.
      mi->itemHeight = 18;
      return TRUE;
    }
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (di->CtlID == lst1) DrawListItem(*fd, di);
      if (di->CtlID == cmb2) DrawLookInItem(*fd, di);
      return TRUE;
    }
    case CDM_GETSPEC:
      return Answer(dlg, CopyOut(ItemText(GetDlgItem(dlg, edt1)), wParam, lParam));
    case CDM_GETFILEPATH: {
      std::wstring t = ItemText(GetDlgItem(dlg, edt1));
      std::wstring full;
      // If the text yields no full path, the hook gets the resolved text as it stands.
      if (!sonvera::win32::FullWindowsPath(Resolve(*fd, t), full)) full = Resolve(*fd, t);
      return Answer(dlg, CopyOut(full, wParam, lParam));
    }
    case CDM_GETFOLDERPATH:
      return Answer(dlg, CopyOut(fd->folder, wParam, lParam));
    case CDM_SETCONTROLTEXT:
      SetDlgItemTextW(dlg, static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
      return Answer(dlg, 0);
    case CDM_HIDECONTROL:
      ShowWindow(GetDlgItem(dlg, static_cast<int>(wParam)), SW_HIDE);
      return Answer(dlg, 0);
    case CDM_SETDEFEXT:
      // A null pointer removes the default extension, after which OnOk adds none.
      fd->defExt = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      return Answer(dlg, 0);
    default:
      return FALSE;
  }
}

std::vector<BYTE> BuildTemplate(const FileDialog& fd) {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_3DLOOK;
  if (fd.ofn->Flags & OFN_ENABLESIZING) d.style |= WS_THICKFRAME;
  // Only the open dialog can offer read-only opening. The box takes 12 more dialog units in
  // height.
  bool readOnlyBox = !(fd.ofn->Flags & OFN_HIDEREADONLY) && !fd.save;
  d.cx = 320;
  d.cy = readOnlyBox ? 200 : 188;
  d.title = Caption(fd);
  d.font = res::DialogFont{};
  // The order of the items matters: the "&" letter of a label moves the focus to the control after
  // it.
  d.items.push_back(res::LText(L"Suchen &in:", stc4, 7, 9, 40, 8));
  d.items.push_back(res::ComboBox(cmb2, 50, 7, 168, 200,
                                  CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_GROUP));
  d.items.push_back(res::PushButton(L"Übergeordneter Ordner", psh1, 222, 6, 91, 14));
  d.items.push_back(res::LText(L"Name", kHeaderName, 12, 25, 100, 8));
  d.items.push_back(res::RText(L"Größe", kHeaderSize, 170, 25, 46, 8));
  d.items.push_back(res::LText(L"Änderungsdatum", kHeaderDate, 229, 25, 80, 8));
  // LBS_WANTKEYBOARDINPUT makes the list send WM_VKEYTOITEM, without which Backspace would not go
  // up a folder. The extended selection must follow fd.multi, as SelectedIndexes relies on it.
  DWORD listStyle = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT | WS_TABSTOP |
                    WS_GROUP | (fd.multi ? LBS_EXTENDEDSEL : 0);
  d.items.push_back(res::ListBox(lst1, 7, 35, 306, 110, listStyle));
  d.items.push_back(res::LText(L"Datei&name:", stc3, 7, 152, 50, 8));
  d.items.push_back(res::EditText(edt1, 60, 150, 186, 12, ES_AUTOHSCROLL | WS_GROUP));
  d.items.push_back(res::DefPushButton(fd.save ? L"&Speichern" : L"Ö&ffnen", IDOK, 253, 149, 60, 14, WS_GROUP));
  d.items.push_back(res::LText(L"Datei&typ:", stc2, 7, 170, 50, 8));
  d.items.push_back(res::ComboBox(cmb1, 60, 168, 186, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 253, 167, 60, 14, WS_GROUP));
  if (readOnlyBox) d.items.push_back(res::AutoCheckBox(L"Schreibgeschützt ö&ffnen", chx1, 60, 185, 150, 10));
  return res::BuildDialogTemplate(d);
}

BOOL RunFileDialog(LPOPENFILENAMEW ofn, bool save) {
  // Done before any check, so that an error from an earlier call is not taken for one of this call
  // or of a cancel.
  SetExtendedError(0);
  if (!ofn) {
    SetExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (ofn->hwndOwner && !IsWindow(ofn->hwndOwner)) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    SetExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetExtendedError(FNERR_INVALIDFILENAME);
    return FALSE;
  }
  {
    // An initial name Windows could never have made is refused before the dialog opens.
    std::wstring initial = ofn->lpstrFile;
    if (initial.find_first_of(L"<>|\"") != std::wstring::npos) {
      SetExtendedError(FNERR_INVALIDFILENAME);
      return FALSE;
    }
  }
  FileDialog fd;
  fd.ofn = ofn;
  fd.save = save;
  fd.explorer = (ofn->Flags & OFN_EXPLORER) != 0;
  // Multi-select is ignored when saving.
  fd.multi = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0 && !save;
  if (ofn->lpstrDefExt) {
    fd.defExt = ofn->lpstrDefExt;
    // "*.jpg" and ".jpg" mean "jpg".
    while (!fd.defExt.empty() && (fd.defExt[0] == L'*' || fd.defExt[0] == L'.')) fd.defExt.erase(0, 1);
  }
  // Reads text and pattern in turn: "Text", "*.txt", "Alle", "*.*" and an empty string give two
  // filters. A null pointer gives none, and a text without a pattern ends the list.
  for (const WCHAR* p = ofn->lpstrFilter; p && *p;) {
    Filter f;
    f.text = p;
    p += wcslen(p) + 1;
    if (!*p) break;
    f.patterns = SplitPatterns(p);
    p += wcslen(p) + 1;
    fd.filters.push_back(f);
  }
  if (!fd.filters.empty()) {
    DWORD index = ofn->nFilterIndex;
    // 0 and values past the end select the first filter; 2 selects index 1.
    fd.filterIndex = index >= 1 && index <= fd.filters.size() ? static_cast<int>(index) - 1 : 0;
  }
  // The start folder: the folder of a path in lpstrFile, else
  // lpstrInitialDir, else the current folder.
  std::wstring start;
  std::wstring initial = ofn->lpstrFile;
  size_t slash = initial.find_last_of(L"\\/");
  if (slash != std::wstring::npos && IsFolder(NormalFolder(initial.substr(0, slash + 1))))
    start = initial.substr(0, slash + 1);
  // The whole of lpstrFile may name a folder, but only if it contains a separator or a colon. A
  // bare name that happens to match a folder stays a file name.
  if (start.empty() && !initial.empty() && IsFolder(NormalFolder(initial)) && initial.find_first_of(L"\\/:") != std::wstring::npos)
    start = initial;
  if (start.empty() && ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(NormalFolder(ofn->lpstrInitialDir)))
    start = ofn->lpstrInitialDir;
  if (start.empty()) start = sonvera::win32::CurrentWindowsDirectory();
  fd.folder = NormalFolder(start);
  // Navigate refuses a path that is no folder, which would leave the list and the combo unfilled.
  if (!IsFolder(fd.folder)) fd.folder = L"C:\\";

  std::vector<BYTE> bytes = BuildTemplate(fd);
  // The top-level window becomes the owner even when the caller passes a child control.
  HWND owner = ofn->hwndOwner ? GetAncestor(ofn->hwndOwner, GA_ROOT) : nullptr;
  INT_PTR r = DialogBoxIndirectParamW(ofn->hInstance, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), owner,
                                      FileProc, reinterpret_cast<LPARAM>(&fd));
  if (r == -1) {
    SetExtendedError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // IDOK alone is not enough: a hook can end the dialog with IDOK although OnOk has written no
  // accepted result.
  return r == IDOK && fd.done ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunFileDialog(ofn, true); }

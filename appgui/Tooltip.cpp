/*
 * Builds the tips for dialog controls and list items and connects them to the dialogs and list
 * boxes through factories. For a control, ShowControlTip finds the window, asks the keyboard
 * handler for tip and shortcut, has ComposeControlTip turn them into markup, and passes that to
 * the tooltip engine with the control's rectangle. Links come from sections of the tooltip file; a
 * table of control ids, filled on first use, spares opening that file for controls without links.
 * The table is kept until ResetTooltipLinkMap, even if SetJorvoToolTipFile names another file in
 * between.
 */
#include "appgui/Tooltip.h"

#include <cwchar>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "appgui/JorvoBaseListbox.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ShortcutText.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "foundation/OvPath.h"

namespace {

// The link table: control ids with at least one link section. Filled and
// emptied on the GUI thread only.
struct LinkMap {
  std::unordered_set<UINT> ids;
  bool loaded = false;
};
LinkMap& Links() {
  static LinkMap map;
  return map;
}

// Guards the path returned by TipFileOverride, which must be touched only with this lock held.
std::mutex g_fileLock;
std::wstring& TipFileOverride() {
  static std::wstring path;
  return path;
}

CRegBOOL& CtrlButtonToolTips() {
  static CRegBOOL setting(L"COMMON", L"CtrlButtonToolTips", 1, CJorvoDRBase::ePerUser);
  // The static initialiser makes Load run once, on the first call; later calls return the same
  // object without loading again.
  static const bool loaded = (setting.Load(), true);
  (void)loaded;
  return setting;
}

// Fills the first two "%s" in order and copies everything else, including a third "%s". Inserted
// text is not scanned again, so a percent sign in a shortcut does no harm.
std::wstring Format(const wchar_t* format, const std::wstring& a, const std::wstring& b) {
  std::wstring out;
  const std::wstring args[2] = {a, b};
  int next = 0;
  for (const wchar_t* p = format; *p != 0; ++p) {
    if (p[0] == L'%' && p[1] == L's' && next < 2) {
      out += args[next++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return;
  // The search goes on behind the inserted text, so a replacement that contains the searched text
  // cannot loop forever.
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

int Occurrences(const std::wstring& text, const std::wstring& what) {
  if (what.empty()) return 0;
  int n = 0;
  // Steps over each whole match, so overlapping ones are not counted: "aa" occurs once in "aaa".
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Number 2 and id 1234 give "Ctrl2_1234". LoadLinkMap relies on this exact form to recognise
// sections, so the two must change together.
std::wstring LinkSection(int number, UINT id) {
  wchar_t name[64];
  std::swprintf(name, 64, L"Ctrl%i_%i", number, static_cast<int>(id));
  return name;
}

void LoadLinkMap(const std::wstring& tipFile) {
  LinkMap& map = Links();
  // A missing or unreadable file leaves the table unloaded, and the next query tries again.
  if (map.loaded || tipFile.empty()) return;
  COVIniFile ini(tipFile.c_str());
  if (!ini.IsLoaded()) return;
  IniStringArray names;
  if (!ini.GetSectionNames(names)) return;
  map.ids.reserve(names.size() * 2);
  for (const OvOSAL::OvString& entry : names) {
    const std::wstring name = static_cast<const wchar_t*>(entry);
    // Six characters are the least that lets the id be read at offset 6, which for exactly six is
    // the terminating zero.
    if (name.size() <= 5) continue;
    const long number = std::wcstol(name.c_str() + 4, nullptr, 10);
    if (number < 1 || number > 4) continue;
    const long id = std::wcstol(name.c_str() + 6, nullptr, 10);
    if (map.ids.count(static_cast<UINT>(id)) != 0) continue;
    // Rebuilding the name rejects whatever the loose parsing let through. "Ctrl1_007" reads as
    // number 1 and id 7, but "Ctrl1_7" is not the same name, so it is skipped.
    if (LinkSection(static_cast<int>(number), static_cast<UINT>(id)) != name) continue;
    map.ids.insert(static_cast<UINT>(id));
  }
  map.loaded = true;
}

// Appends the information mark, the separator and the control's links;
// true when a link was appended.
bool AppendControlLinks(UINT id, const std::wstring& tipFile, std::wstring& text) {
  if (!TooltipLinkMapHas(id, tipFile)) return false;
  COVIniFile ini(tipFile.c_str());
  text += L"</TT_STATIC INI=\"NFO\"/></TT_STATIC INI=\"SEP\">\n";
  bool appended = false;
  for (int number = 1; number <= 4; ++number) {
    const std::wstring section = LinkSection(number, id);
    const std::wstring flags = static_cast<const wchar_t*>(ini.GetString(section.c_str(), L"LNK_ACTIONFLAG", L""));
    // Numbers may have gaps: a missing section or flag is passed over and the next number is still
    // tried.
    if (flags.empty()) continue;
    const int kind = static_cast<int>(std::wcstol(flags.c_str(), nullptr, 10));
    text += L" <GL INI=\"" + section + L"\">" + CJorvoToolTip::LinkLabel(id, kind) + L"</GL>";
    appended = true;
  }
  return appended;
}

// A list's item tip: one text at a time for the hovered item's rectangle,
// kept in the view window's coordinates so that the tip goes when the mouse
// leaves the item.
class CListItemToolTip final : public CJorvoToolTip, public IListToolTip {
 public:
  void Show(const wchar_t* text, const RECT& item, int option) override {
    if (text == nullptr || GetSafeHwnd() == nullptr) return;
    RECT rect = item;
    // The item arrives in screen coordinates. Mapping the RECT as two points turns it into the
    // owner's client coordinates.
    if (m_hOwner != nullptr) ::MapWindowPoints(nullptr, m_hOwner, reinterpret_cast<POINT*>(&rect), 2);
    UpdateToolText(text, 0, &rect);
    ShowTip(0, nullptr, static_cast<DWORD>(option));
  }
  void Hide() override { COV_ToolTip::Hide(); }
};

// Looks at the direct children first and then goes down into each child in turn, so controls on
// nested pages are found too. If an id occurs twice, the first match in that order wins.
HWND FindDescendant(HWND parent, UINT id) {
  if (parent == nullptr) return nullptr;
  if (HWND direct = ::GetDlgItem(parent, static_cast<int>(id))) return direct;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    if (HWND found = FindDescendant(child, id)) return found;
  return nullptr;
}

}  // namespace

void SetJorvoToolTipFile(const wchar_t* path) {
  std::lock_guard<std::mutex> lock(g_fileLock);
  TipFileOverride() = path != nullptr ? path : L"";
}

// Returns a copy made under the lock, so the caller can use it while another thread sets a new
// path. An empty override means the default file in the application folder.
std::wstring GetJorvoToolTipFile() {
  {
    std::lock_guard<std::mutex> lock(g_fileLock);
    if (!TipFileOverride().empty()) return TipFileOverride();
  }
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Tooltip.ini";
}

bool TooltipLinkMapHas(UINT id, const std::wstring& tipFile) {
  LoadLinkMap(tipFile);
  return Links().loaded && Links().ids.count(id) != 0;
}

void ResetTooltipLinkMap() {
  Links().ids.clear();
  Links().loaded = false;
}

void LoadTooltipLinkPictures() {
  COV_DIB* pictures[3] = {nullptr, nullptr, nullptr};
  for (COV_DIB*& slot : pictures) {
    auto dib = std::make_unique<COV_DIB>();
    const std::wstring active = static_cast<const wchar_t*>(GetSkinSubPath(L"Versatile\\Plain.png"));
    std::wstring fallback = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
    if (!fallback.empty() && fallback.back() != L'\\') fallback += L'\\';
    fallback += L"Skins\\Default\\Versatile\\Plain.png";
    // The active skin comes first, then the default skin, then the built-in resource. A slot stays
    // null when all three fail. Each slot gets an object of its own, so no pointer is handed over
    // twice.
    if (dib->LoadFromFile(active.c_str(), 0) || dib->LoadFromFile(fallback.c_str(), 0) ||
        dib->LoadFromResource(18038))
      slot = dib.release();
  }
  COV_ToolTip::SetLinkPictures(pictures[0], pictures[1], pictures[2]);
}

IJorvoDialogToolTip* CreateJorvoToolTip() { return new CJorvoToolTip(); }
void InstallJorvoToolTip() {
  SetJorvoToolTipFactory(&CreateJorvoToolTip);
  CJorvoBaseListbox::ToolTipFactory() = &CreateListToolTip;
}

IListToolTip* CreateListToolTip(CJorvoBaseListbox* list) {
  if (list == nullptr) return nullptr;
  HWND view = list->GetViewHwnd();
  // The view window becomes the owner when it exists, because Show maps item rectangles into the
  // owner's coordinates.
  CWnd* owner = view != nullptr ? CWnd::FromHandle(view) : list;
  auto tip = std::make_unique<CListItemToolTip>();
  if (!tip->Create(owner, 0x21803, nullptr)) return nullptr;
  return tip.release();
}

CJorvoToolTip::CJorvoToolTip() = default;
CJorvoToolTip::~CJorvoToolTip() {
  // Destroying the window here lets its last messages still reach this class's overrides, which
  // are gone once the base destructor runs.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

std::wstring CJorvoToolTip::LinkLabel(UINT id, int kind) {
  // This control has a label of its own, whatever the kind of link.
  if (id == 35062) return LoadShortcutString(35063, L"Mehr Info!");
  switch (kind) {
    case 1:
    case 2: return LoadShortcutString(15072, L"Video");
    case 3:
    case 4: return L"WEB";
    case 5: return LoadShortcutString(15009, L"Hilfe");
    default: return std::wstring();
  }
}

// Returns false and leaves the output untouched when tip and shortcut are both empty, even if the
// control has links. The caller's strings are copied, since both are changed on the way.
bool CJorvoToolTip::ComposeControlTip(UINT id, const std::wstring& tipIn, const std::wstring& shortcutIn,
                                      const std::wstring& tipFile, Composed* out) {
  std::wstring tip = tipIn;
  std::wstring shortcut = shortcutIn;
  const std::wstring label = LoadShortcutString(10180, L"Tastaturkürzel:");
  const std::wstring between = LoadShortcutString(10181, L" / ");
  int footLines = -1;
  if (!between.empty() && shortcut.find(between) != std::wstring::npos) {
    const bool remoteAndKeypad = Occurrences(shortcut, LoadShortcutString(64137, L"Fernbedienung:")) == 2 &&
                                 Occurrences(shortcut, LoadShortcutString(40317, L"Ziffernblock")) == 2;
    // Each further shortcut moves to a line with its own label: "F5 / Ctrl+R" becomes "F5", a line
    // break, the label and "Ctrl+R". The label for the first one is added further down.
    ReplaceAll(shortcut, between, Format(L"\n %s ", label, L""));
    // Two footer lines are the rule for a split shortcut, four when the remote control and keypad
    // texts both occur exactly twice. Without a split the count stays -1, and ShowControlTip
    // leaves the footer setting alone.
    footLines = remoteAndKeypad ? 4 : 2;
  }
  if (tip.empty() && shortcut.empty()) return false;
  const bool styled = tip.find(L"</TT_STYLE") != std::wstring::npos;
  if (!shortcut.empty())
    tip += L"\n " + Format(LoadShortcutString(34039, L"<TL INI=\"SHC\">%s %s</TL>").c_str(), label, shortcut);
  const bool links = AppendControlLinks(id, tipFile, tip);
  // A tip that brings its own style keeps it. Otherwise links decide before a shortcut, and a
  // shortcut before plain text.
  if (!styled) {
    if (links)
      tip += L"</TT_STYLE INI=\"LINKED\">";
    else if (!shortcut.empty())
      tip += L"</TT_STYLE INI=\"SK\">";
    else
      tip += L"</TT_STYLE INI=\"NSK\">";
  }
  out->markup = tip;
  out->footLines = footLines;
  out->hasLinks = links;
  return true;
}

void CJorvoToolTip::ResolveSkinFile(std::wstring* path, int kind) {
  // The engine's default style comes from the active skin's surface file.
  if (kind == 0 && path != nullptr) *path = static_cast<const wchar_t*>(GetSkinSubPath(L"Surface.ini"));
}

// The class style passed in is ignored; this class uses a fixed one. The tooltip file set here is
// what ShowControlTip later reads through GetSkinFile to look up links.
BOOL CJorvoToolTip::Create(CWnd* owner, UINT, const wchar_t*) {
  const BOOL created = COV_ToolTip::Create(owner, 0x21803, L"TOOLTIPS");
  const std::wstring surface = static_cast<const wchar_t*>(GetSkinSubPath(L"Surface.ini"));
  COV_ToolTip::LoadColors(surface.c_str(), L"TOOLTIPS");
  COV_ToolTip::SetSkinFile(GetJorvoToolTipFile().c_str());
  return created;
}

bool CJorvoToolTip::Create(CWnd* parent, DWORD classStyle) {
  // The third argument selects the overload above, which does the work.
  return Create(parent, static_cast<UINT>(classStyle), nullptr) != 0;
}

void CJorvoToolTip::DestroyToolTipWindow() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CJorvoToolTip::ShowControlTip(UINT id, CWnd* dialog, CKeyboardHandlerBase* handler) {
  HWND owner = m_hOwner;
  HWND control = nullptr;
  if (dialog != nullptr)
    control = FindDescendant(dialog->GetSafeHwnd(), id);
  else if (owner != nullptr)
    control = ::GetDlgItem(owner, static_cast<int>(id));
  // The owner is needed even when a dialog is given, because the control's rectangle is expressed
  // in the owner's coordinates.
  if (owner == nullptr || control == nullptr || GetSafeHwnd() == nullptr) return;

  OvOSAL::OvString tip, shortcut;
  // With the setting off or no handler, both strings stay empty and no tip appears, but the focus
  // check at the end still runs.
  if (CtrlButtonToolTips() != 0 && handler != nullptr)
    handler->GetCommandTooltip(id, tip, shortcut, dialog != nullptr ? dialog : CWnd::FromHandle(owner));
  Composed composed;
  if (ComposeControlTip(id, static_cast<const wchar_t*>(tip), static_cast<const wchar_t*>(shortcut), GetSkinFile(),
                        &composed)) {
    if (composed.hasLinks) SetRegionLineCount(OVTIP_REGION_FOOTER, 0, 0);
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, owner, reinterpret_cast<POINT*>(&rect), 2);
    UpdateToolText(composed.markup.c_str(), 0, &rect);
    if (composed.footLines >= 0) SetRegionLineCount(OVTIP_REGION_FOOTER, composed.footLines, 0);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ShowTip(0, &cursor, OVTIP_PENDING);
  }
  // Runs whether or not a tip was shown: if the control is disabled or hidden, the keyboard focus
  // goes to the main window.
  if (!::IsWindowEnabled(control) || !::IsWindowVisible(control)) {
    if (CWnd* main = AfxGetMainWnd()) ::SetFocus(main->GetSafeHwnd());
  }
}

void CJorvoToolTip::ShowText(const wchar_t* text) {
  if (text == nullptr || GetSafeHwnd() == nullptr) return;
  UpdateToolText(text, 0, nullptr);
  SetRegionLineCount(OVTIP_REGION_HEADER, 0, 0);
  SetRegionLineCount(OVTIP_REGION_BODY, 1, 0);
  SetRegionLineCount(OVTIP_REGION_FOOTER, 0, 0);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ShowTip(0, &cursor, OVTIP_PENDING);
  // ShowTip starts the tip as pending. Stopping the timers and swapping the flags by hand makes it
  // count as visible at once, so both steps must follow ShowTip.
  StopTimers(true);
  m_flags = (m_flags | OVTIP_VISIBLE) & ~static_cast<DWORD>(OVTIP_PENDING);
}

void CJorvoToolTip::ShowTextAtCurrentPosition(const wchar_t* text) {
  if (text == nullptr || GetSafeHwnd() == nullptr) return;
  // The position has to be saved first, because ShowText shows the tip at the cursor. Only the
  // position is put back; SWP_NOSIZE keeps the size the new text needs, and the two zeros are
  // ignored.
  RECT before{};
  GetWindowRect(&before);
  ShowText(text);
  SetWindowPos(nullptr, before.left, before.top, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
}

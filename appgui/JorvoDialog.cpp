/*
 * Gives the player's dialogs their common behaviour: skin images and layout, caption buttons,
 * fading, key routing, tooltips, remembered placement, and labels drawn on the skin's ground.
 * OnInitDialog runs the set-up in a fixed order, and OnDestroy saves and releases while the window
 * still exists. OnOK and OnCancel may start a timer-driven fade instead of closing; its last tick
 * then ends the dialog. The modal list, the image cache and the skin folder are shared by the
 * whole process. Skin values come from the host if one is set, otherwise from the skin folder's
 * ini file.
 */
#include "appgui/JorvoDialog.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutText.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "foundation/OvPath.h"
#include "platform/mfc/Controls.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/Edit.h"
#include "skin/controls/Fader.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DIB.h"

// A bitmap that remembers the full path it was loaded from; the path is its key in the image
// cache.
class COVJorvoImage : public COV_DIB {
 public:
  std::wstring path;
};

namespace {

// Open modal dialogs, most recent first; only the GUI thread touches it.
std::list<COVJorvoDialog*>& ModalDialogs() {
  static std::list<COVJorvoDialog*> dialogs;
  return dialogs;
}

// Raised in the dialog's constructor and lowered in its destructor, so it counts objects, not open
// windows.
std::atomic<long> g_liveDialogs{0};
std::atomic<IJorvoDialogHost*> g_host{nullptr};

// Guards the string behind SkinFolder(). Its users copy the text in or out under the lock and do
// not keep the reference.
std::mutex g_skinFolderLock;
OvOSAL::OvString& SkinFolder() {
  static OvOSAL::OvString folder;
  return folder;
}

// The dialogs' image cache; the images stay until the program ends.
std::list<std::unique_ptr<COVJorvoImage>>& ImageCache() {
  // The dialogs hold plain pointers to these images. Each image is allocated on its own, so its
  // address does not change as the list grows.
  static std::list<std::unique_ptr<COVJorvoImage>> cache;
  return cache;
}

CRegBOOL& AllowAnimationSetting() {
  static CRegBOOL setting(L"OVJorvoDialog", L"AllowAnimation", 1, 0);
  // The static's initialiser runs the load once, on the first call; later calls use the value in
  // memory.
  static const bool loaded = (setting.Load(), true);
  (void)loaded;
  return setting;
}

using SetLayeredFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
// The function is looked up at run time, once. A null result means that there are no layered
// windows, and fading is then switched off throughout.
SetLayeredFn LayeredFunction() {
  static const SetLayeredFn function = [] {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    // The module stays loaded for the process: the pointer is kept.
    return user32 != nullptr ? reinterpret_cast<SetLayeredFn>(GetProcAddress(user32, "SetLayeredWindowAttributes"))
                             : nullptr;
  }();
  return function;
}

// Finds a direct child by id and returns it as T. The result is null if the dialog has no window,
// the child is missing, no permanent MFC object is attached to it, or that object is of another
// class.
template <class T>
T* ControlOf(const CWnd* dialog, UINT id) {
  if (dialog == nullptr || dialog->GetSafeHwnd() == nullptr) return nullptr;
  HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(id));
  return item != nullptr ? dynamic_cast<T*>(CWnd::FromHandlePermanent(item)) : nullptr;
}

// Reads comma-separated integers up to the first part that does not start with a number: "10,
// 20,x,5" gives 10 and 20, and "1,,2" gives 1 alone. True if at least one number was read.
bool ParseInts(const std::wstring& text, std::vector<int>& values) {
  values.clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find(L',', i);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring part = text.substr(i, end - i);
    wchar_t* stop = nullptr;
    const long v = wcstol(part.c_str(), &stop, 10);
    if (stop == part.c_str()) break;
    values.push_back(static_cast<int>(v));
    i = end + 1;
  }
  return !values.empty();
}

// On failure the rectangle keeps the caller's value; ReadWindowPosAndState relies on this to let a
// skin value stand when the user's file has none. Values after the fourth are ignored.
bool ReadRect(COVIniFile& ini, const wchar_t* section, const wchar_t* key, RECT& rect) {
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  std::vector<int> v;
  if (!ParseInts(static_cast<const wchar_t*>(text), v) || v.size() < 4) return false;
  rect = RECT{v[0], v[1], v[2], v[3]};
  return true;
}

// Writes the form that ReadRect reads back: left, top, right, bottom.
OvOSAL::OvString RectText(const RECT& r) {
  OvOSAL::OvString text;
  text.Format(L"%d,%d,%d,%d", static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
              static_cast<int>(r.bottom));
  return text;
}

// Without a manager this is an ini file that was never opened, so callers test IsLoaded before
// using it.
COVIniFile OpenUserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t buffer[64] = {};
  return window != nullptr && ::GetClassNameW(window, buffer, 64) > 0 && OvOSAL::OvString(buffer).CompareNoCase(name) == 0;
}

// The MFC object's class is tried first, then the window class name, which also catches system
// controls that have no object attached. With comboOnly set, a plain edit field does not count.
bool IsTextInput(HWND window, bool comboOnly) {
  CWnd* object = CWnd::FromHandlePermanent(window);
  if (object != nullptr) {
    if (dynamic_cast<COV_ComboBox*>(object) != nullptr || dynamic_cast<CComboBox*>(object) != nullptr) return true;
    if (!comboOnly && (dynamic_cast<COV_Edit*>(object) != nullptr || dynamic_cast<CEdit*>(object) != nullptr))
      return true;
  }
  return IsClass(window, L"ComboBox") || (!comboOnly && IsClass(window, L"Edit"));
}

}  // namespace

std::atomic<JorvoToolTipFactory> g_toolTipFactory{nullptr};

// Only the pointer is stored, so the host has to outlive its use by the dialogs. Null takes the
// host away again, and the callers test for that.
void SetJorvoDialogHost(IJorvoDialogHost* host) { g_host = host; }
void SetJorvoToolTipFactory(JorvoToolTipFactory factory) { g_toolTipFactory = factory; }
IJorvoDialogHost* GetJorvoDialogHost() { return g_host.load(); }

BEGIN_MESSAGE_MAP(COVJorvoDialog, COV_BeautyDialog)
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_SYSKEYDOWN()
  ON_WM_SYSKEYUP()
  ON_WM_TIMER()
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
  ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnJorvoToolTipNeedText)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

COVJorvoDialog::COVJorvoDialog(UINT nIDTemplate, CWnd* pParent) : COV_BeautyDialog(nIDTemplate, pParent) {
  // Derived dialogs that answer help switch it on again.
  EnableHelp(false);
  // The topic is the type under construction; derived dialogs name theirs.
  SetHelpTopicName(L"class COVJorvoDialog");
  ++g_liveDialogs;
}

// The images are not released here, since the cache owns them.
COVJorvoDialog::~COVJorvoDialog() {
  KillFadeTimer();
  ReleaseLabelGround();
  // A dialog destroyed while its modal loop is still listed must not stay
  // behind as a dangling top dialog.
  ModalDialogs().remove(this);
  --g_liveDialogs;
}

long COVJorvoDialog::GetLiveDialogCount() { return g_liveDialogs.load(); }

COVJorvoDialog* COVJorvoDialog::GetTopModalDialog() {
  return ModalDialogs().empty() ? nullptr : ModalDialogs().front();
}

bool COVJorvoDialog::LayeredWindowsAvailable() { return LayeredFunction() != nullptr; }
bool COVJorvoDialog::AnimationAllowed() { return static_cast<int>(AllowAnimationSetting()) != 0; }
void COVJorvoDialog::SetAnimationAllowed(bool allowed) { AllowAnimationSetting() = allowed ? 1 : 0; }

// May be called before the window exists: the id is kept, and OnInitDialog applies it if it is not
// negative.
void COVJorvoDialog::SetHelpId(int id) {
  m_nHelpIdOverride = id;
  if (GetSafeHwnd() != nullptr) m_nIDHelp = static_cast<UINT>(id);
}

BOOL COVJorvoDialog::OnInitDialog() {
  // A derived dialog that is also a keyboard handler serves as its own, unless another was set
  // before. This has to happen before SetUpCaptionButtons, which adds its actions to the handler's
  // map.
  if (m_pKeyboardHandler == nullptr) m_pKeyboardHandler = dynamic_cast<CKeyboardHandlerBase*>(this);
  // A dialog that can fade starts hidden and fully transparent. The ticks of a fade raise its
  // opacity, and OnTimer shows the window.
  if (m_bFadeEnabled && AnimationAllowed() && LayeredWindowsAvailable()) {
    ModifyStyleEx(0, WS_EX_LAYERED);
    m_bLayered = true;
    SetLayeredAlpha(0);
    ShowWindow(SW_HIDE);
  }
  if (m_bSaveWindowState) {
    LoadWindowState();
    ApplyWindowState();
  }
  COV_BeautyDialog::OnInitDialog();
  // The images must be loaded before ApplyBackground, which takes its picture from the first slot.
  LoadImages();
  if (const wchar_t* layout = GetLayoutFileName(); layout != nullptr && *layout != 0) {
    MapLayoutControls();
    // The layout name may carry folders below the skin's sub-folder
    // ("Dialogs\\X.ini"); the designer keeps the file inside the folder it
    // is given.
    std::wstring folder = static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder()));
    std::wstring name = layout;
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
      // "Dialogs\\X.ini" moves "Dialogs\\" to the folder and leaves "X.ini" as the name.
      folder += name.substr(0, slash + 1);
      name.erase(0, slash + 1);
    }
    CreateFromLayoutFile(folder.c_str(), name.c_str(), this);
  }
  ClearCaptionBar();
  ApplyBackground();
  SetUpCaptionButtons();
  OnInitDone();
  EnableToolTips(TRUE);
  // Applied a second time because the layout, the background picture and the caption bar step may
  // have resized the window since the first pass; the stored placement wins.
  if (m_bSaveWindowState) {
    LoadWindowState();
    ApplyWindowState();
  }
  ::ShowCursor(TRUE);
  // Set at the end so that the override replaces any help id assigned during the steps above.
  if (m_nHelpIdOverride >= 0) m_nIDHelp = static_cast<UINT>(m_nHelpIdOverride);
  return TRUE;
}

void COVJorvoDialog::ClearCaptionBar() {
  // A template made for a window with the system's caption starts its
  // controls near the client area's top, which the skin's own caption bar
  // covers in a skinned dialog without the system's frame. The controls the
  // layout file places keep their places; the template's others move below
  // the bar together, and the window grows as far as they then reach below
  // what it held before.
  const int bar = GetCaptionBarHeight();
  // Child dialogs and dialogs without the close button flag are left as they are, and so are those
  // whose skin has no caption bar.
  if (!m_bClearCaptionBar || bar <= 0 || m_hWnd == nullptr || (GetStyle() & WS_CHILD) != 0 ||
      (GetDialogFlags() & OVBDLG_FLG_CLOSE_BUTTON) == 0)
    return;
  std::vector<HWND> kept;
  for (const COVDesignerControlEntry& entry : GetControlEntries()) {
    if (!entry.placed) continue;
    HWND placed = entry.hwnd != nullptr ? entry.hwnd : entry.window != nullptr ? entry.window->GetSafeHwnd() : nullptr;
    if (placed != nullptr) kept.push_back(placed);
  }
  // The buttons on the bar itself stay where they are, even if the layout file did not place them.
  for (int kind : {32, 64, 128, 256})
    if (CWnd* button = GetCaptionButton(kind); button != nullptr && button->GetSafeHwnd() != nullptr)
      kept.push_back(button->GetSafeHwnd());
  auto isKept = [&](HWND child) { return std::find(kept.begin(), kept.end(), child) != kept.end(); };
  auto placeOf = [this](HWND child) {
    // The rectangle is converted from screen to client coordinates as two points, since the moves
    // below work in client coordinates.
    RECT r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  std::vector<HWND> moving;
  LONG top = std::numeric_limits<LONG>::max();
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (isKept(child)) continue;
    moving.push_back(child);
    top = std::min(top, placeOf(child).top);
  }
  // Nothing moves if the highest of these controls already starts at or below the bar. Otherwise
  // they all move by the bar's full height and keep their distances: with a bar of 30, a control
  // at 7 goes to 37 and one at 50 to 80.
  if (moving.empty() || top >= bar) return;
  auto lowest = [&] {
    LONG bottom = 0;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
      bottom = std::max(bottom, placeOf(child).bottom);
    return bottom;
  };
  // Measured over all children, the kept ones too, before anything moves. If the lowest edge goes
  // from 200 to 230 the window grows by 30; if a kept control already reached 260 it does not
  // grow.
  const LONG bottomBefore = lowest();
  for (HWND child : moving) {
    const RECT r = placeOf(child);
    ::SetWindowPos(child, nullptr, r.left, r.top + bar, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const LONG grow = lowest() - bottomBefore;
  if (grow <= 0) return;
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- images -------------------------------------------------------------------

const COV_DIB* COVJorvoDialog::GetImage(int slot) const {
  // Slots count from 1 to 4, the array from 0; any other slot gives null.
  return slot >= 1 && slot <= 4 ? m_images[slot - 1] : nullptr;
}

bool COVJorvoDialog::LoadImage(int slot, const wchar_t* name) {
  if (slot < 1 || slot > 4) return false;
  // An empty name means that the dialog wants no picture for this slot. That is a success, and the
  // slot keeps what it had.
  if (name == nullptr || *name == 0) return true;
  std::wstring path = name;
  const bool absolute = path.size() > 1 && (path[1] == L':' || path[0] == L'\\' || path[0] == L'/');
  if (!absolute) {
    // Only the file name counts: a relative name never leaves the folder.
    const size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) path.erase(0, slash + 1);
    // A name such as "..\\other\\a.bmp" has been cut to "a.bmp" by now and is looked for in the
    // dialog's own skin folder.
    path = static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder())) + path;
  }
  // Dialogs that name the same file share one image. The paths are compared exactly, including
  // upper and lower case.
  for (const auto& image : ImageCache()) {
    if (image->path == path) {
      m_images[slot - 1] = image.get();
      return true;
    }
  }
  auto image = std::make_unique<COVJorvoImage>();
  // A failed load empties the slot and caches nothing, so the next request tries the file again.
  if (!image->LoadFromFile(path.c_str(), 6)) {
    m_images[slot - 1] = nullptr;
    return false;
  }
  image->path = path;
  // The pointer is taken before the cache receives ownership; moving the owner does not move the
  // image.
  m_images[slot - 1] = image.get();
  ImageCache().push_back(std::move(image));
  return true;
}

// The results are not checked: a picture that fails to load leaves its slot null, which
// ApplyBackground tests for.
void COVJorvoDialog::LoadImages() {
  LoadImage(1, GetBackgroundImageName());
  LoadImage(2, GetImageName2());
  LoadImage(3, GetImageName3());
  LoadImage(4, GetImageName4());
}

void COVJorvoDialog::ApplyBackground() {
  const wchar_t* section = GetBackgroundSection();
  const wchar_t* sourceKey = GetBackgroundSourceKey();
  const wchar_t* rectKey = GetBackgroundRectKey();
  COVJorvoImage* image = m_images[0];
  // Without the first image or one of the three names, the dialog's size and ground stay
  // untouched.
  if (image == nullptr || section == nullptr || sourceKey == nullptr || rectKey == nullptr) return;
  if (SizeToBackground()) {
    // The whole window, not just its client area, takes the picture's size; its position is kept.
    SetWindowPos(nullptr, 0, 0, image->GetWidth(), image->GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(TRUE);
  }
  std::vector<int> source, second;
  // Both lists need four values. If either is short the method stops here, but a change of size
  // made above stays.
  if (!ReadSkinIntValues(section, sourceKey, source) || source.size() < 4) return;
  if (!ReadSkinIntValues(section, rectKey, second) || second.size() < 4) return;
  tagsOVGUIGenericOptions options;
  // Every field starts cleared; the record's defaults are not the skin's.
  options.type = 0;
  options.flags = 0;
  options.quality = 1;  // with center 1: the 0x10001 after the rectangles
  options.center = 1;
  options.ROP = 0;
  options.transparency = 0;
  options.centerColor = 0;
  options.alpha = 0;
  options.borders = RECT{second[0], second[1], second[2], second[3]};
  options.left = options.top = options.right = options.bottom = 1;
  std::vector<int> colour;
  // The colour is optional and needs three values, red, green and blue; without them the centre
  // colour stays 0.
  if (const wchar_t* colourKey = GetBackgroundColorKey();
      colourKey != nullptr && ReadSkinIntValues(section, colourKey, colour) && colour.size() >= 3)
    options.centerColor = static_cast<int>(RGB(colour[0], colour[1], colour[2]));
  SetBackgroundOptions(options);
  COV_DIB cut;
  // The four source values are the edges of the part to cut out, not a position with a width and
  // height.
  const RECT part{source[0], source[1], source[2], source[3]};
  if (cut.CopyFrom(*image, part)) SetBackground(&cut, nullptr, 0);
}

// ---- caption buttons --------------------------------------------------------------

void COVJorvoDialog::SetUpCaptionButtons() {
  // A name unknown to the dialog has the id -1 and gives null, so a skin may leave buttons out.
  auto buttonOf = [this](const wchar_t* name) -> COV_UniButton* {
    const int id = GetControlId(name);
    return id != -1 ? GetUniButton(static_cast<UINT>(id)) : nullptr;
  };
  m_pMinimize = buttonOf(L"IDC_GENERALCONTROLS_BTN_MINIMIZE");
  m_pMaximize = buttonOf(L"IDC_GENERALCONTROLS_BTN_MAXIMIZE");
  m_pRestore = buttonOf(L"IDC_GENERALCONTROLS_BTN_RESTORE");
  CKeyboardHandlerBase* handler = m_pKeyboardHandler;
  CKeyToCommandMap* map = handler != nullptr ? handler->GetKeyToCommandMap() : nullptr;
  const DWORD style = GetStyle();
  // The three buttons are handled as a set: if one is missing, none of them is changed, listened
  // to or bound to a command.
  if (m_pMinimize != nullptr && m_pMaximize != nullptr && m_pRestore != nullptr) {
    // With just one of the two styles present, the button whose style is missing is disabled, not
    // hidden. Maximize and Restore share a style, and one of the two is shown at a time.
    if ((style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0) {
      m_pMinimize->EnableWindow((style & WS_MINIMIZEBOX) != 0);
      m_pMaximize->EnableWindow((style & WS_MAXIMIZEBOX) != 0);
      m_pRestore->EnableWindow((style & WS_MAXIMIZEBOX) != 0);
      const bool maximised = (style & WS_MAXIMIZE) != 0;
      m_pMaximize->ShowWindow(maximised ? SW_HIDE : SW_SHOW);
      m_pRestore->ShowWindow(maximised ? SW_SHOW : SW_HIDE);
    } else {
      m_pMinimize->ShowWindow(SW_HIDE);
      m_pMaximize->ShowWindow(SW_HIDE);
      m_pRestore->ShowWindow(SW_HIDE);
    }
    // Registers the dialog as listener, which is how clicks on these buttons reach OnClicked.
    for (COV_UniButton* button : {m_pMaximize, m_pRestore, m_pMinimize})
      button->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
    if (map != nullptr) {
      if (style & WS_MINIMIZEBOX)
        map->Add(new CActionRoutableBtn(L"Minimize", L"0x3c-Alt", 0, m_pMinimize->GetDlgCtrlID(), 34063, false,
                                        GetDialogId()));
      if (style & WS_MAXIMIZEBOX) {
        map->Add(new CActionRoutableBtn(L"Maximize", L"", 0, m_pMaximize->GetDlgCtrlID(), 15, false, 0));
        map->Add(new CActionRoutableBtn(L"Restore", L"", 0, m_pRestore->GetDlgCtrlID(), 60004, false, 0));
      }
    }
  }
  if (handler != nullptr) {
    const int closeId = GetControlId(L"IDC_GENERALCONTROLS_BTN_CLOSE");
    if (map != nullptr && closeId != -1 && GetDlgItem(closeId) != nullptr)
      map->Add(new CActionRoutableBtn(L"Close", L"0x3e-Alt", 0, static_cast<UINT>(closeId), 1469, false,
                                      GetDialogId()));
    handler->SetTargetWindow(this);
    handler->SetCommandWindow(this);
    // Comes after the actions have been added, so the map is filled when the shortcuts are loaded.
    handler->LoadShortcuts();
  }
}

void COVJorvoDialog::OnClicked(COV_Sender& sender, UINT flags, POINT point) {
  // The sender is first taken back to its button type and then to CWnd, so that the comparisons
  // below are between pointers to the same base.
  CWnd* from = static_cast<CWnd*>(static_cast<COV_UniButton*>(sender.GetSender()));
  auto swap = [this](COV_UniButton* hide, COV_UniButton* show) {
    // The focus moves on before the clicked button is hidden, so it does not stay with a window
    // that can no longer be seen.
    if (show != nullptr) show->SetFocus();
    if (hide != nullptr) hide->ShowWindow(SW_HIDE);
    if (show != nullptr) show->ShowWindow(SW_SHOW);
  };
  if (from != nullptr && from == static_cast<CWnd*>(m_pMaximize)) {
    swap(m_pMaximize, m_pRestore);
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (from != nullptr && from == static_cast<CWnd*>(m_pRestore)) {
    swap(m_pRestore, m_pMaximize);
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (from != nullptr && from == static_cast<CWnd*>(m_pMinimize)) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else {
    COV_BeautyDialog::OnClicked(sender, flags, point);
  }
}

void COVJorvoDialog::OnSize(UINT nType, int cx, int cy) {
  RECT client = {0, 0, 0, 0};
  GetClientRect(&client);
  // An empty client area, as when the window is minimised, bypasses the base class's sizing and
  // gets the default handling.
  if (client.right <= client.left || client.bottom <= client.top)
    Default();
  else
    COV_BeautyDialog::OnSize(nType, cx, cy);
  // A window that cannot be maximised keeps both buttons hidden.
  if (m_pMaximize == nullptr || m_pRestore == nullptr || (GetStyle() & WS_MAXIMIZEBOX) == 0) return;
  COV_UniButton* show = nullptr;
  COV_UniButton* hide = nullptr;
  if (nType == SIZE_RESTORED) {
    show = m_pMaximize;
    hide = m_pRestore;
  } else if (nType == SIZE_MAXIMIZED) {
    show = m_pRestore;
    hide = m_pMaximize;
  } else {
    // Other kinds of sizing, such as minimising, leave the pair as it is.
    return;
  }
  // Has to be read before the button is hidden, because hiding may already change the focus.
  const bool hadFocus = ::GetFocus() == hide->GetSafeHwnd();
  hide->ShowWindow(SW_HIDE);
  show->ShowWindow(SW_SHOW);
  if (hadFocus) show->SetFocus();
}

// ---- fading ------------------------------------------------------------------------

BYTE COVJorvoDialog::FadeAlpha(DWORD elapsed, int duration, int direction) {
  // Fading in runs from 50 to 255 and fading out from 205 to 0. Halfway through 200 ms the sum is
  // 100 * 205 / 200 + 50 = 152, which is used as it is going in and as 255 - 152 = 103 going out.
  // Anything below 50 becomes 0, so a fade-out vanishes shortly before its time is up. The product
  // is computed in 64 bits to avoid overflow.
  if (duration <= 0) return 255;
  long long alpha = static_cast<long long>(elapsed) * 205 / duration + 50;
  if (direction == 0) alpha = 255 - alpha;
  if (alpha < 50) alpha = 0;
  if (alpha > 255) alpha = 255;
  return static_cast<BYTE>(alpha);
}

void COVJorvoDialog::SetLayeredAlpha(BYTE alpha) {
  if (SetLayeredFn function = LayeredFunction(); function != nullptr && GetSafeHwnd() != nullptr)
    function(GetSafeHwnd(), 0, alpha, LWA_ALPHA);
}

// False means that no fade is running on behalf of this call, and the caller has to close or show
// the dialog itself. Direction 0 fades out, any other value in.
bool COVJorvoDialog::StartFade(int duration, int direction) {
  if (!AnimationAllowed() || !m_bFadeEnabled || !LayeredWindowsAvailable() || GetSafeHwnd() == nullptr) return false;
  // A zero duration would divide by zero on the first tick.
  if (duration <= 0) return false;
  if (!m_bLayered) {
    ModifyStyleEx(0, WS_EX_LAYERED);
    m_bLayered = true;
  }
  m_nFadeDuration = duration;
  m_nFadeDirection = direction;
  m_nFadeElapsed = 0;
  m_nFadeStart = ::GetTickCount();
  // Setting a timer with the same id replaces the old one, so a new fade takes over from a running
  // one. Opacity follows the elapsed time and not the number of ticks, so late ticks make the
  // steps coarser but the fade no longer.
  m_nFadeTimer = SetTimer(kJorvoDialogFadeTimer, 20, nullptr);
  return m_nFadeTimer != 0;
}

// The result is stored even if the fade cannot start; on false the dialog is still open and the
// caller has to end it.
bool COVJorvoDialog::FadeOutAndEnd(int duration, int result) {
  m_nCloseResult = result;
  return StartFade(duration, 0);
}

void COVJorvoDialog::KillFadeTimer() {
  if (m_nFadeTimer != 0 && GetSafeHwnd() != nullptr) KillTimer(m_nFadeTimer);
  // The zero also tells OnTimer to ignore a tick that was already queued when the timer was
  // stopped.
  m_nFadeTimer = 0;
}

void COVJorvoDialog::OnTimer(UINT_PTR nIDEvent) {
  COV_BeautyDialog::OnTimer(nIDEvent);
  if (nIDEvent != kJorvoDialogFadeTimer || m_nFadeTimer == 0) return;
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32 ms.
  m_nFadeElapsed = ::GetTickCount() - m_nFadeStart;
  SetLayeredAlpha(FadeAlpha(m_nFadeElapsed, m_nFadeDuration, m_nFadeDirection));
  // Shown after the opacity has been set, so the window does not flash up at its previous one.
  if (!IsWindowVisible()) ShowWindow(SW_SHOW);
  if (m_nFadeElapsed >= static_cast<DWORD>(m_nFadeDuration)) {
    // The timer is stopped first because the call below may end the dialog; a fade started from
    // there also keeps its new timer.
    KillFadeTimer();
    OnFadeFinished(m_nFadeDirection);
  }
}

void COVJorvoDialog::OnFadeFinished(int direction) {
  // A finished fade-in needs no further step. Only a fade-out goes on to close or hide the dialog.
  if (direction != 0 || !AnimationAllowed() || !m_bFadeEnabled) return;
  switch (m_nCloseResult) {
    // The base class's handlers are called directly, because this class's own OnOK and OnCancel
    // would start another fade. The result -1 hides the window without ending the dialog.
    case IDOK: COV_BeautyDialog::OnOK(); break;
    case IDCANCEL: COV_BeautyDialog::OnCancel(); break;
    case -1: ShowWindow(SW_HIDE); break;
    default: EndDialog(m_nCloseResult); break;
  }
}

void COVJorvoDialog::OnOK() {
  // The duration is that of an earlier fade or one set elsewhere; while it is 0 the dialog closes
  // at once. If a fade starts, the dialog is still open when this returns, and OnFadeFinished ends
  // it later.
  if (m_bFadeEnabled && LayeredWindowsAvailable() && m_nFadeDuration > 0 && AnimationAllowed()) {
    m_nCloseResult = IDOK;
    if (StartFade(m_nFadeDuration, 0)) return;
  }
  COV_BeautyDialog::OnOK();
}

void COVJorvoDialog::OnCancel() {
  // Works as OnOK does, with IDCANCEL as the result the fade ends on.
  if (m_bFadeEnabled && LayeredWindowsAvailable() && m_nFadeDuration > 0 && AnimationAllowed()) {
    m_nCloseResult = IDCANCEL;
    if (StartFade(m_nFadeDuration, 0)) return;
  }
  COV_BeautyDialog::OnCancel();
}

// ---- modal list -----------------------------------------------------------------

INT_PTR COVJorvoDialog::DoModal() {
  m_bModal = true;
  // Nested dialogs go to the front, so the front entry is the one opened last.
  ModalDialogs().push_front(this);
  const INT_PTR result = COV_BeautyDialog::DoModal();
  auto& dialogs = ModalDialogs();
  // The entry is searched for by value and not simply taken from the front, so the list need not
  // be in strict nesting order.
  if (auto it = std::find(dialogs.begin(), dialogs.end(), this); it != dialogs.end()) dialogs.erase(it);
  m_bModal = false;
  return result;
}

// ---- keys --------------------------------------------------------------------------

bool COVJorvoDialog::IsTextInputFocused() const {
  HWND focus = ::GetFocus();
  if (focus == nullptr) return false;
  return IsTextInput(focus, false) || IsTextInput(::GetParent(focus), true);
}

// The dialog's own handler comes first. A modal dialog without one gets null, so its keys do not
// act on the window behind it. Otherwise the parent is asked: another dialog repeats this search,
// a parent that is a handler is used directly, and any other parent leads to the host's main
// handler.
CKeyboardHandlerBase* COVJorvoDialog::GetKeyboardHandler() {
  if (m_pKeyboardHandler != nullptr) return m_pKeyboardHandler;
  if (m_bModal) return nullptr;
  CWnd* parent = GetParent();
  if (parent == nullptr) return nullptr;
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(parent)) return dialog->GetKeyboardHandler();
  if (auto* handler = dynamic_cast<CKeyboardHandlerBase*>(parent)) return handler;
  IJorvoDialogHost* host = GetJorvoDialogHost();
  return host != nullptr ? host->GetMainKeyboardHandler() : nullptr;
}

// While a text field has the focus keys belong to it, so typing does not trigger commands. False
// tells the caller to give the message its default handling.
bool COVJorvoDialog::RouteKey(bool down, UINT key, UINT repeat, UINT flags) {
  if (IsTextInputFocused()) return false;
  CKeyboardHandlerBase* handler = GetKeyboardHandler();
  if (handler == nullptr) return false;
  return down ? handler->OnKeyDown(key, repeat, flags) : handler->OnKeyUp(key, repeat, flags);
}

void COVJorvoDialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!RouteKey(true, nChar, nRepCnt, nFlags)) Default();
}
void COVJorvoDialog::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!RouteKey(false, nChar, nRepCnt, nFlags)) Default();
}
void COVJorvoDialog::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!RouteKey(true, nChar, nRepCnt, nFlags)) Default();
}
void COVJorvoDialog::OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!RouteKey(false, nChar, nRepCnt, nFlags)) Default();
}

// True means that the message is used up and goes no further. It is called from
// PreTranslateMessage, so the handler sees a key before the focused control does.
bool COVJorvoDialog::HandleKeyMessage(const MSG* msg) {
  if (msg == nullptr) return false;
  if (!IsTextInputFocused()) {
    if (CKeyboardHandlerBase* handler = GetKeyboardHandler(); handler != nullptr) {
      const UINT key = static_cast<UINT>(msg->wParam);
      // The low word of lParam is the repeat count and the high word holds the key flags, the same
      // split that OnKeyDown receives.
      const UINT repeat = LOWORD(msg->lParam);
      const UINT flags = HIWORD(msg->lParam);
      if (msg->message == WM_KEYDOWN && handler->OnKeyDown(key, repeat, flags)) return true;
      if (msg->message == WM_KEYUP && handler->OnKeyUp(key, repeat, flags)) return true;
      // An Alt combination (a system key) stays the windows' own (mnemonics,
      // the menu bar) unless the handler's map binds a command to it, as
      // "PlayListMenue" (right Alt and M) is.
      if (msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSKEYUP) {
        CKeyToCommandMap* map = handler->GetKeyToCommandMap();
        if (map != nullptr && map->GetCommandForKey(ComposeKeyCode(flags)) != nullptr)
          return msg->message == WM_SYSKEYDOWN ? handler->OnKeyDown(key, repeat, flags)
                                               : handler->OnKeyUp(key, repeat, flags);
      }
    }
  }
  // Escape is swallowed on press and release when the dialog must not close on it, since dialog
  // message handling would turn it into a cancel. This applies in text fields too.
  return msg->wParam == VK_ESCAPE && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && !CanCloseOnEscape();
}

BOOL COVJorvoDialog::PreTranslateMessage(MSG* pMsg) {
  // Reacts once, to the first paint message for the dialog itself: a modal dialog has the host
  // close the splash window. The message then continues on its normal way.
  if (pMsg != nullptr && pMsg->message == WM_PAINT && pMsg->hwnd == GetSafeHwnd() && !m_bFirstPaintSeen) {
    m_bFirstPaintSeen = true;
    if (m_bModal)
      if (IJorvoDialogHost* host = GetJorvoDialogHost()) host->CloseSplash();
  }
  if (pMsg != nullptr && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP ||
                          pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP)) {
    if (HandleKeyMessage(pMsg)) return TRUE;
  }
  return COV_BeautyDialog::PreTranslateMessage(pMsg);
}

// ---- help --------------------------------------------------------------------------

LRESULT COVJorvoDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
  if (!m_helpEnabled) return 0;
  // An id in lParam takes precedence over the dialog's own. The topic is the id plus 0x20000, so
  // 100 becomes 0x20064; the id -0x20000 would give topic 0 and is turned away like 0.
  const int id = lParam != 0 ? static_cast<int>(lParam) : static_cast<int>(m_nIDHelp);
  if (id == 0 || id == -0x20000) return 0;
  if (IJorvoDialogHost* host = GetJorvoDialogHost())
    host->ShowHelpTopic(*this, static_cast<DWORD>(id + 0x20000), 1);
  return 1;
}

// ---- tooltips ----------------------------------------------------------------------

BOOL COVJorvoDialog::OnJorvoToolTipNeedText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  if (pResult != nullptr) *pResult = 0;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
  // The tooltip is made on the first request and kept until OnDestroy. Without a factory, or if
  // the factory returns null, FALSE leaves the notification to other handlers.
  if (m_pToolTip == nullptr) {
    JorvoToolTipFactory factory = g_toolTipFactory.load();
    if (factory == nullptr) return FALSE;
    m_pToolTip.reset(factory());
    if (m_pToolTip == nullptr) return FALSE;
    m_pToolTip->Create(this, 0x21803);
  }
  // The sender's id is a window handle only when this flag is set, so no tip is shown without it.
  if (info == nullptr || (info->uFlags & TTF_IDISHWND) == 0) return TRUE;
  HWND control = reinterpret_cast<HWND>(pNMHDR->idFrom);
  int id = -1;
  if (auto* base = dynamic_cast<COV_ControlBase*>(CWnd::FromHandlePermanent(control))) id = base->GetId();
  // A skin control without a usable id of its own, or a control of another kind, is identified by
  // its window's control id.
  if (id == 0 || id == -1) id = ::GetDlgCtrlID(control);
  // A dialog with its own handler passes that alone; otherwise the dialog goes along with whatever
  // handler the search through its parents finds.
  if (m_pKeyboardHandler != nullptr)
    m_pToolTip->ShowControlTip(static_cast<UINT>(id), nullptr, m_pKeyboardHandler);
  else
    m_pToolTip->ShowControlTip(static_cast<UINT>(id), this, GetKeyboardHandler());
  return TRUE;
}

// ---- window state ------------------------------------------------------------------

void COVJorvoDialog::GetWindowStateKeys(OvOSAL::OvString& section, OvOSAL::OvString& key) const {
  // For dialog 130 the rectangle is stored under "Dialog_130", with "Dialog_130Visible" and
  // "Dialog_130State" beside it.
  section = L"ChildWindowPos";
  key.Format(L"Dialog_%d", static_cast<int>(GetDialogId()));
}

void ReadWindowPosAndState(const wchar_t* section, const wchar_t* key, CWindowPosAndState& out) {
  const std::wstring base = key != nullptr ? key : L"";
  const std::wstring visibleKey = base + L"Visible", stateKey = base + L"State";
  out.visible = 1;
  out.state = 0;
  // The skin is read first and the user's file second, so the user's values win. Where the user's
  // file has no rectangle or state the skin's remains, and where neither has a rectangle the
  // caller's stays. Visibility is read from the user's file alone.
  const OvOSAL::OvString skinIni = GetSkinSubPath(L"surface.ini");
  COVIniFile skin(skinIni);
  if (skin.IsLoaded()) {
    ReadRect(skin, section, base.c_str(), out.rect);
    out.state = skin.GetInt(section, stateKey.c_str(), out.state);
  }
  COVIniFile user = OpenUserIni();
  if (user.IsLoaded()) {
    ReadRect(user, section, base.c_str(), out.rect);
    out.visible = user.GetInt(section, visibleKey.c_str(), 1);
    out.state = user.GetInt(section, stateKey.c_str(), out.state);
  }
}

void WriteWindowPosAndState(const wchar_t* section, const wchar_t* key, const CWindowPosAndState& state) {
  const std::wstring base = key != nullptr ? key : L"";
  COVIniFile user = OpenUserIni();
  // Without a user file the state is dropped silently.
  if (!user.IsLoaded()) return;
  user.WriteString(section, base.c_str(), RectText(state.rect));
  user.WriteInt(section, (base + L"Visible").c_str(), state.visible);
  user.WriteInt(section, (base + L"State").c_str(), state.state);
  user.Save();
}

void COVJorvoDialog::LoadWindowState() {
  OvOSAL::OvString section, key;
  GetWindowStateKeys(section, key);
  ReadWindowPosAndState(section, key, m_windowState);
}

void COVJorvoDialog::SaveWindowState() {
  if (GetSafeHwnd() == nullptr) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (!::GetWindowPlacement(GetSafeHwnd(), &placement)) return;
  // The normal position is the one the window returns to, so a maximised or minimised dialog does
  // not store its temporary size.
  m_windowState.rect = placement.rcNormalPosition;
  // 1 stands for maximised, 2 for minimised and 0 for normal; ApplyWindowState reads the same
  // values. An override set on the dialog replaces the state found here.
  m_windowState.state = IsZoomed() ? 1 : IsIconic() ? 2 : 0;
  m_windowState.visible = IsWindowVisible() ? 1 : 0;
  if (m_bStateOverride) m_windowState.state = m_nStateOverride;
  OvOSAL::OvString section, key;
  GetWindowStateKeys(section, key);
  WriteWindowPosAndState(section, key, m_windowState);
}

void COVJorvoDialog::ApplyWindowState() {
  if (GetSafeHwnd() == nullptr) return;
  const RECT& r = m_windowState.rect;
  // An empty rectangle means that no position is stored; such a dialog is centred if it asks for
  // that and otherwise stays where it is.
  if (r.right > r.left && r.bottom > r.top) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ::GetWindowPlacement(GetSafeHwnd(), &placement);
    // The current placement was fetched first, so the fields not set here go back unchanged.
    placement.rcNormalPosition = r;
    placement.showCmd = m_windowState.state == 1   ? SW_SHOWMAXIMIZED
                        : m_windowState.state == 2 ? SW_SHOWMINIMIZED
                                                   : SW_RESTORE;
    ::SetWindowPlacement(GetSafeHwnd(), &placement);
    if (m_windowState.state == 1) {
      RECT now = {0, 0, 0, 0};
      GetWindowRect(&now);
      SetWindowPos(nullptr, 0, 0, now.right - now.left, now.bottom - now.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  } else if (m_bCentreWhenUnplaced) {
    // Centred on the desktop.
    RECT desk = {0, 0, 0, 0}, own = {0, 0, 0, 0};
    ::GetWindowRect(::GetDesktopWindow(), &desk);
    GetWindowRect(&own);
    // A window 400 wide on a desktop 1920 wide starts (1920 - 400) / 2 = 760 from its left edge.
    const int w = own.right - own.left, h = own.bottom - own.top;
    SetWindowPos(nullptr, desk.left + (desk.right - desk.left - w) / 2, desk.top + (desk.bottom - desk.top - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---- destruction ------------------------------------------------------------------

void COVJorvoDialog::OnDestroy() {
  // The state is saved before the base class runs, while the handle can still be asked for its
  // placement. ShowCursor works on a counter, and the call with FALSE below takes back the step
  // made in OnInitDialog.
  KillFadeTimer();
  OnBeforeDestroy();
  if (m_bSaveWindowState) SaveWindowState();
  if (m_pToolTip != nullptr) {
    m_pToolTip->DestroyToolTipWindow();
    m_pToolTip.reset();
  }
  ::ShowCursor(FALSE);
  ReleaseLabelGround();
  COV_BeautyDialog::OnDestroy();
}

// ---- plain labels on the skin's ground ---------------------------------------------------

namespace {

// A text or icon static, a group box, or a check box or radio drawn beside
// its box: the controls that draw on their parent's ground.
bool IsPlainLabel(HWND control) {
  // A class name longer than the buffer arrives cut off, but at 15 characters it cannot match
  // either of the short names compared below.
  wchar_t name[16] = {};
  if (control == nullptr || ::GetClassNameW(control, name, 16) <= 0) return false;
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  if (OvOSAL::OvString(name).CompareNoCase(L"Static") == 0) {
    // The type is a number in the low bits and not a set of flags, so it is masked out and
    // compared as a whole. Owner-drawn and bitmap statics fall to the default.
    switch (style & SS_TYPEMASK) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
      case SS_LEFTNOWORDWRAP:
      case SS_SIMPLE:
      case SS_ICON: return true;
      default: return false;
    }
  }
  if (OvOSAL::OvString(name).CompareNoCase(L"Button") == 0) {
    switch (style & BS_TYPEMASK) {
      case BS_GROUPBOX: return true;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_RADIOBUTTON:
      // With the push-like style the control is drawn as a button with a face of its own, so it is
      // not treated as a label.
      case BS_AUTORADIOBUTTON: return (style & BS_PUSHLIKE) == 0;
      default: return false;
    }
  }
  return false;
}

// The weights add up to 1000, so the result stays between 0 and 255: RGB(100, 150, 200) gives
// 140750 / 1000 = 140.
int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

}  // namespace

// The old bitmap is selected back before the DC goes, because a bitmap cannot be deleted while it
// is selected. Handles are tested and then cleared, so this also works on a half-built ground and
// when called again from the destructor.
void COVJorvoDialog::ReleaseLabelGround() {
  if (m_hLabelGround != nullptr) ::DeleteObject(m_hLabelGround);
  if (m_hLabelGroundDC != nullptr) {
    ::SelectObject(m_hLabelGroundDC, m_hLabelGroundOld);
    ::DeleteDC(m_hLabelGroundDC);
  }
  if (m_hLabelGroundBitmap != nullptr) ::DeleteObject(m_hLabelGroundBitmap);
  m_hLabelGround = nullptr;
  m_hLabelGroundDC = nullptr;
  m_hLabelGroundBitmap = nullptr;
  m_hLabelGroundOld = nullptr;
  m_labelGroundSize = SIZE{0, 0};
  m_pLabelGroundSource = nullptr;
}

// The brush a plain label fills its background with: the part of the
// dialog's ground it covers, so that it stands on the skin's picture
// instead of the system's grey face; its text takes the skin's text colour
// where that ground is dark. Null where the dialog draws no ground of its
// own.
HBRUSH COVJorvoDialog::LabelGround(HDC dc, HWND label) {
  const COV_DIB* picture = GetBackgroundBitmap(GetCurrentBackground());
  if (picture != nullptr && picture->IsEmpty()) picture = nullptr;
  // A background colour of -1 means that none is set.
  const bool solid = (GetDialogFlags() & OVBDLG_FLG_CUSTOMBKGND) != 0 && GetBackgroundColor() != static_cast<COLORREF>(-1);
  if (picture == nullptr && !solid) return nullptr;
  RECT client = {0, 0, 0, 0};
  ::GetClientRect(m_hWnd, &client);
  const SIZE size = {client.right - client.left, client.bottom - client.top};
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  // The picture of the ground is kept between labels and made anew after an erase, a change of the
  // client size or a change of the background bitmap.
  if (m_hLabelGround == nullptr || m_bLabelGroundStale || size.cx != m_labelGroundSize.cx ||
      size.cy != m_labelGroundSize.cy || picture != m_pLabelGroundSource) {
    ReleaseLabelGround();
    HDC window = ::GetDC(m_hWnd);
    m_hLabelGroundDC = ::CreateCompatibleDC(window);
    m_hLabelGroundBitmap = ::CreateCompatibleBitmap(window, size.cx, size.cy);
    ::ReleaseDC(m_hWnd, window);
    if (m_hLabelGroundDC == nullptr || m_hLabelGroundBitmap == nullptr) {
      ReleaseLabelGround();
      return nullptr;
    }
    m_hLabelGroundOld = ::SelectObject(m_hLabelGroundDC, m_hLabelGroundBitmap);
    // The colour goes down first, so it shows wherever the skin's picture leaves gaps.
    if (solid) {
      HBRUSH colour = ::CreateSolidBrush(GetBackgroundColor());
      ::FillRect(m_hLabelGroundDC, &client, colour);
      ::DeleteObject(colour);
    }
    CDC ground;
    // The DC is only lent to the CDC object. It has to be detached again below, since the CDC's
    // destructor would otherwise delete it.
    ground.m_hDC = m_hLabelGroundDC;
    PaintBackground(&ground, client, nullptr, nullptr, false);
    ground.m_hDC = nullptr;
    m_hLabelGround = ::CreatePatternBrush(m_hLabelGroundBitmap);
    if (m_hLabelGround == nullptr) {
      ReleaseLabelGround();
      return nullptr;
    }
    m_labelGroundSize = size;
    m_pLabelGroundSource = picture;
    m_bLabelGroundStale = false;
  }
  // A label at (40, 60) sets the brush origin to (-40, -60), so its first pixel shows the ground's
  // pixel (40, 60).
  RECT r = {0, 0, 0, 0};
  ::GetWindowRect(label, &r);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
  // The pattern's origin at the dialog's: the label's pixel (0, 0) takes
  // the ground's pixel at the label's place.
  ::SetBrushOrgEx(dc, -r.left, -r.top, nullptr);
  // The ground's brightness under the label: its middle and four points
  // near its corners, within the dialog.
  const int x0 = std::clamp<int>(r.left + 1, 0, size.cx - 1), x1 = std::clamp<int>(r.right - 2, 0, size.cx - 1);
  const int y0 = std::clamp<int>(r.top + 1, 0, size.cy - 1), y1 = std::clamp<int>(r.bottom - 2, 0, size.cy - 1);
  const POINT points[] = {{(x0 + x1) / 2, (y0 + y1) / 2}, {x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  int sum = 0;
  COLORREF middle = 0;
  for (const POINT& p : points) {
    const COLORREF c = ::GetPixel(m_hLabelGroundDC, p.x, p.y);
    // The middle point also supplies the background colour set on the DC, for drawing that uses
    // that colour instead of the brush.
    if (&p == &points[0]) middle = c;
    sum += Luma(c);
  }
  ::SetBkMode(dc, TRANSPARENT);
  ::SetBkColor(dc, middle);
  // Five readings of 40, 40, 40, 200 and 200 average 104, which counts as dark. On a lighter
  // ground the text colour already in the DC is kept.
  if (sum / 5 < 128) {
    // The skin's caption colours are its text colours on the dialog.
    const COVCaptionStyle& caption = GetCaptionStyle();
    // A colour of 0 in the caption style is taken as not set and replaced by a light grey.
    const COLORREF text = caption.fontColor != 0 ? caption.fontColor : RGB(220, 224, 232);
    const COLORREF disabled = caption.inactiveColor != 0 ? caption.inactiveColor : RGB(140, 146, 158);
    ::SetTextColor(dc, ::IsWindowEnabled(label) ? text : disabled);
  }
  // The dialog keeps ownership of the brush and reuses it for other labels, so the receiver must
  // not delete it.
  return m_hLabelGround;
}

LRESULT COVJorvoDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The labels painted after this erase take the ground as it is drawn now.
  if (message == WM_ERASEBKGND) m_bLabelGroundStale = true;
  return COV_BeautyDialog::WindowProc(message, wParam, lParam);
}

HBRUSH COVJorvoDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // Read-only and disabled edit fields send this message too; IsPlainLabel lets them through to
  // the base class.
  if (pDC != nullptr && pWnd != nullptr && nCtlColor == CTLCOLOR_STATIC) {
    // A control that colours itself (the skin's own) keeps its answer.
    LRESULT own = 0;
    if (ReflectLastMsg(pWnd->GetSafeHwnd(), &own)) return reinterpret_cast<HBRUSH>(own);
    if (IsPlainLabel(pWnd->GetSafeHwnd()))
      if (HBRUSH ground = LabelGround(pDC->GetSafeHdc(), pWnd->GetSafeHwnd())) return ground;
  }
  return COV_BeautyDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

// ---- typed access -------------------------------------------------------------------

COV_UniButton* COVJorvoDialog::GetUniButton(UINT id) const { return ControlOf<COV_UniButton>(this, id); }

// A missing button reads as unchecked; a caller that has to tell the two apart can use
// GetUniButton.
int COVJorvoDialog::GetUniButtonCheck(UINT id) const {
  COV_UniButton* button = GetUniButton(id);
  return button != nullptr ? button->GetCheck() : 0;
}

bool COVJorvoDialog::SetUniButtonCheck(UINT id, int check, bool redraw) {
  COV_UniButton* button = GetUniButton(id);
  if (button == nullptr) return false;
  button->SetCheck(check, redraw);
  return true;
}

COV_Fader* COVJorvoDialog::GetFader(UINT id) const { return ControlOf<COV_Fader>(this, id); }

COV_PeakMeterCtrl* COVJorvoDialog::GetPeakMeterCtrl(UINT id) const { return ControlOf<COV_PeakMeterCtrl>(this, id); }

bool COVJorvoDialog::SetFaderValue(UINT id, int value, bool notify, bool redraw) {
  COV_Fader* fader = GetFader(id);
  if (fader == nullptr) return false;
  fader->SetValue(value, notify, false);
  // This only marks the fader for repainting, without erasing its background first.
  if (redraw) fader->Invalidate(FALSE);
  return true;
}

// 0 is returned for a missing fader as well as for a fader that stands at 0.
int COVJorvoDialog::GetFaderValue(UINT id) {
  COV_Fader* fader = GetFader(id);
  return fader != nullptr ? fader->GetMappedValue() : 0;
}

// ---- CJorvoDlg -----------------------------------------------------------------------

CJorvoDlg::CJorvoDlg(UINT nIDTemplate, CWnd* pParent) : COVJorvoDialog(nIDTemplate, pParent), m_nTemplateId(nIDTemplate) {}

BOOL CJorvoDlg::Create(UINT nIDTemplate, CWnd* pParent) {
  // Stored before the window is created, because creation already runs the dialog's
  // initialisation, which may need the id.
  m_nTemplateId = nIDTemplate;
  return COV_BeautyDialog::Create(nIDTemplate, pParent);
}

bool CJorvoDlg::GetControlText(UINT id, OvOSAL::OvString& text) const {
  CWnd* item = GetDlgItem(static_cast<int>(id));
  // If the control is missing the caller's text is left unchanged.
  if (item == nullptr) return false;
  const int length = item->GetWindowTextLength();
  // The extra place is for the terminating zero. The reported length can be larger than the text
  // actually copied, so the buffer is cut to the real end afterwards.
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  item->GetWindowText(buffer.data(), length + 1);
  buffer.resize(wcslen(buffer.c_str()));
  text = buffer.c_str();
  return true;
}

// A missing control and an empty one both give an empty text; the other overload tells them apart.
OvOSAL::OvString CJorvoDlg::GetControlText(UINT id) const {
  OvOSAL::OvString text;
  GetControlText(id, text);
  return text;
}

HWND CJorvoDlg::ControlWindow(UINT id) const {
  return GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), int(id)) : nullptr;
}

void CJorvoDlg::EndIfModal(int result) {
  // A modeless dialog is left alone, since EndDialog would only hide it and not destroy its
  // window.
  if (IsRunningModally()) EndDialog(result);
}

void DrawEtchedFrame(HDC dc, const RECT& r) {
  // LineTo leaves out its end point, so each line stops where the next one starts. For a 10 by 10
  // frame at the origin the bottom line runs from x = 9 to -1 and so still paints x = 0.
  auto line = [dc](int colour, int x0, int y0, int x1, int y1) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(colour));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
  };
  // Outer pair: light top and left, dark bottom and right.
  line(COLOR_BTNHIGHLIGHT, r.left, r.bottom - 1, r.left, r.top);
  line(COLOR_BTNHIGHLIGHT, r.left, r.top, r.right - 1, r.top);
  line(COLOR_3DDKSHADOW, r.right - 1, r.top, r.right - 1, r.bottom - 1);
  line(COLOR_3DDKSHADOW, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1);
  // Inner pair, one pixel inside at the bottom and right.
  const RECT i{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  line(COLOR_BTNHIGHLIGHT, i.left, i.bottom - 1, i.left, i.top);
  line(COLOR_BTNHIGHLIGHT, i.left, i.top, i.right - 1, i.top);
  line(COLOR_BTNSHADOW, i.right - 1, i.top, i.right - 1, i.bottom - 1);
  line(COLOR_BTNSHADOW, i.right - 1, i.bottom - 1, i.left - 1, i.bottom - 1);
}

LRESULT CJorvoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base class erases first, and the frame is then drawn over the fresh ground. A result of 0
  // means that the background was not erased, and no frame is drawn.
  const LRESULT result = COVJorvoDialog::WindowProc(message, wParam, lParam);
  if (message == WM_ERASEBKGND && result != 0 && wParam != 0) {
    // The marker control serves only to give the frame's rectangle; a dialog without it gets no
    // frame.
    if (HWND marker = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(kJorvoDialogFrameMarker))) {
      RECT r = {0, 0, 0, 0};
      ::GetWindowRect(marker, &r);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
      DrawEtchedFrame(reinterpret_cast<HDC>(wParam), r);
    }
  }
  return result;
}

// ---- skin paths ------------------------------------------------------------------------

OvOSAL::OvString GetSkinSubPath(const wchar_t* subFolder) {
  std::wstring folder;
  {
    std::lock_guard<std::mutex> lock(g_skinFolderLock);
    // The text is copied so that the lock is not held while the path is put together.
    folder = static_cast<const wchar_t*>(SkinFolder());
  }
  if (folder.empty()) {
    folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    folder += L"Skins\\Default\\";
  }
  // The sub-folder is appended as it stands, so it needs its own closing backslash if a file name
  // is to follow. Null gives the skin folder itself.
  if (subFolder != nullptr) folder += subFolder;
  return OvOSAL::OvString(folder.c_str());
}

void SetCurrentSkinFolder(const wchar_t* folder) {
  std::wstring value = folder != nullptr ? folder : L"";
  // The closing backslash is added here because GetSkinSubPath joins without one. An empty folder
  // stays empty and brings back the default skin.
  if (!value.empty() && value.back() != L'\\') value += L'\\';
  std::lock_guard<std::mutex> lock(g_skinFolderLock);
  SkinFolder() = value.c_str();
}

bool ReadSkinIntValues(const wchar_t* section, const wchar_t* key, std::vector<int>& values) {
  values.clear();
  // If a host is set its answer is final; the ini file is not tried when the host finds nothing.
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) return host->GetSkinIntValues(section, key, values);
  COVIniFile ini(GetSkinSubPath(L"Surface.ini"));
  if (!ini.IsLoaded()) return false;
  const OvOSAL::OvString text = ini.GetString(section, key, L"");
  return ParseInts(static_cast<const wchar_t*>(text), values);
}

#include "appgui/ShortcutText.h"

#include <iterator>
#include <cwctype>
#include <mutex>

#include "appgui/RemoteControl.h"
#include "appgui/ShortcutKeys.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Input.h"

namespace {

// The shortcut texts, registered when the program's string table lacks them.
const sonvera::win32::StringResource kStrings[] = {
    {35135, L"Alt+"}, {35136, L"Umschalt+"}, {35137, L"Strg+"}, {35157, L"L"}, {35158, L"R"},
    {35168, L"Alt Gr+"}, {10093, L", "}, {10181, L" / "}, {64137, L"Fernbedienung: "},
    {35138, L"Nach Links"}, {35140, L"Nach Rechts"}, {35141, L"Nach Oben"}, {35139, L"Nach Unten"},
    {35142, L"Leertaste"}, {35143, L"Bild auf"}, {35144, L"Bild ab"},
    {40301, L"Ziffernblock '0'"}, {40302, L"Ziffernblock '1'"}, {40303, L"Ziffernblock '2'"},
    {40304, L"Ziffernblock '3'"}, {40305, L"Ziffernblock '4'"}, {40306, L"Ziffernblock '5'"},
    {40307, L"Ziffernblock '6'"}, {40308, L"Ziffernblock '7'"}, {40309, L"Ziffernblock '8'"},
    {40310, L"Ziffernblock '9'"}, {40311, L"Ziffernblock '+'"}, {40312, L"Ziffernblock '-'"},
    {40313, L"Ziffernblock '/'"}, {40314, L"Ziffernblock '*'"}, {40315, L"Ziffernblock ','"},
    {35151, L"NUMLOCK"}, {40316, L"Ziffernblock 'Eingabetaste'"},
    {35145, L"Pos1"}, {35146, L"Ende"}, {35147, L"PAUSE"}, {35148, L"Tab"}, {35149, L"R\u00fccktaste"},
    {35150, L"OPEN_MENU"}, {35152, L"Druck"}, {35153, L"Eingabetaste"}, {35154, L"Einfg"}, {35155, L"Entf"},
    {35156, L"ROLL"}, {35159, L"Esc"},
    {64300, L"Fernbedienung: Play"}, {64301, L"Fernbedienung: Stopp"}, {64302, L"Fernbedienung: Zur\u00fcck"},
    {64303, L"Fernbedienung: Vorw\u00e4rts"}, {64304, L"Fernbedienung: Pause"},
    {64305, L"Fernbedienung: Aufnahme"}, {64306, L"Fernbedienung: L-Button"},
    {64307, L"Fernbedienung: R-Button"}, {64308, L"Fernbedienung: CH+"}, {64309, L"Fernbedienung: CH-"},
    {64310, L"Fernbedienung: VOL+"}, {64311, L"Fernbedienung: VOL-"}, {64312, L"Fernbedienung: Display"},
    {64313, L"Fernbedienung: Mute"}, {64314, L"Fernbedienung: Power"}, {64315, L"Fernbedienung: Hand"},
    {64316, L"Fernbedienung: Maus-links"}, {64317, L"Fernbedienung: Maus-rechts"},
    {64318, L"Fernbedienung: Eingabe"}, {64319, L"Fernbedienung: AV"}, {64320, L"Fernbedienung: Men\u00fc"},
    {64321, L"Fernbedienung: Exit"}, {64322, L"Fernbedienung: Zur\u00fcck"}, {64323, L"Fernbedienung: Links"},
    {64324, L"Fernbedienung: Rechts"}, {64325, L"Fernbedienung: Oben"}, {64326, L"Fernbedienung: Unten"},
    {64327, L"Fernbedienung: 0"}, {64328, L"Fernbedienung: 1"}, {64329, L"Fernbedienung: 2"},
    {64330, L"Fernbedienung: 3"}, {64331, L"Fernbedienung: 4"}, {64332, L"Fernbedienung: 5"},
    {64333, L"Fernbedienung: 6"}, {64334, L"Fernbedienung: 7"}, {64335, L"Fernbedienung: 8"},
    {64336, L"Fernbedienung: 9"},
    // Command tooltips with a rule of their own.
    {62227, L"Vorheriges Foto anzeigen"}, {62229, L"N\u00e4chstes Foto anzeigen"},
    {59550, L"Markierte Dateien in %s aufnehmen und ans Ende einf\u00fcgen"}, {4106, L"Neue %s erstellen"},
    {34213, L"%s \u00f6ffnen"}, {34214, L"%s speichern"},
    {62445, L"Alle markierten Dateien auf den Portable-Player kopieren."},
    {59450, L"Markierte Dateien in %s einf\u00fcgen"},
    {62447, L"Alle markierten Dateien konvertieren und auf den Portable-Player kopieren."},
    {62446, L"Alle Dateien konvertieren und auf den Portable-Player kopieren."},
    {59482, L"Konvertiert die markierten Titel und nimmt sie in %s auf."},
    {59481, L"Konvertiert alle Titel und nimmt sie in %s auf."}, {62364, L"Zur\u00fcck zu %s"},
    {62365, L"Vorw\u00e4rts zu %s"},
    {59993, L"Liste mit Audiodateien der aktuellen Webseite ein- und ausblenden."},
    {12187, L"Abz\u00fcge der markierten Fotos beim %s bestellen"}, {57664, L"\u00dcber "},
};

void EnsureShortcutStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

ShortcutKeyStateQuery g_keyState = nullptr;

bool IsDown(int virtualKey) {
  const SHORT state = g_keyState != nullptr ? g_keyState(virtualKey) : ::GetKeyState(virtualKey);
  return (state & 0x8000) != 0;
}

// The character of a scan code in the keyboard layout (scan code to virtual
// key to character); empty when it gives none.
std::wstring CharacterOfScanCode(DWORD scan) {
  const UINT vk = ::MapVirtualKeyW(scan & 0xFF, MAPVK_VSC_TO_VK);
  if (vk == 0) return {};
  const UINT ch = ::MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0xFFFF;
  if (ch == 0) return {};
  return std::wstring(1, static_cast<wchar_t>(ch));
}

bool NamesRemoteKey(const wchar_t* name) {
  std::wstring lower(name);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower.find(L"rc_") != std::wstring::npos;
}

}  // namespace

std::wstring LoadShortcutString(UINT id, const wchar_t* fallback) {
  EnsureShortcutStrings();
  wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return fallback != nullptr ? fallback : L"";
  return std::wstring(text, static_cast<size_t>(length));
}

std::wstring FormatKeyCode(DWORD code) {
  const std::wstring left = LoadShortcutString(35157, L"L");
  const std::wstring right = LoadShortcutString(35158, L"R");
  std::wstring text;
  auto side = [&](DWORD leftBit, DWORD rightBit, const std::wstring& word) {
    const bool l = (code & leftBit) != 0, r = (code & rightBit) != 0;
    if (l && r) text += word;
    else if (l) text += left + word;
    else if (r) text += right + word;
  };
  side(kKeyLeftCtrl, kKeyRightCtrl, LoadShortcutString(35137, L"Ctrl-"));
  side(kKeyLeftShift, kKeyRightShift, LoadShortcutString(35136, L"Shift-"));
  const std::wstring alt = LoadShortcutString(35135, L"Alt-");
  const bool leftAlt = (code & kKeyLeftAlt) != 0, rightAlt = (code & kKeyRightAlt) != 0;
  if (leftAlt && rightAlt) text += alt;
  else if (leftAlt) text += left + alt;
  else if (rightAlt) text += LoadShortcutString(35168, (right + alt).c_str());

  for (const SKeyName& key : GetKeyNames()) {
    if (key.code != code && key.code != (code & 0xFF)) continue;
    if (NamesRemoteKey(key.name) && !CRemoteControlConsumerList::IsRemoteControlAvailable()) return text;
    text += key.textId != 0 ? LoadShortcutString(key.textId, key.name) : std::wstring(key.name);
    return text;
  }
  return text + CharacterOfScanCode(code & 0xFF);
}

DWORD ComposeKeyCode(UINT flags) {
  DWORD code = flags & 0xFF;
  if ((flags & KF_EXTENDED) != 0) code += 0x80;
  if (IsDown(VK_LCONTROL)) code |= kKeyLeftCtrl;
  if (IsDown(VK_RCONTROL)) code |= kKeyRightCtrl;
  if (IsDown(VK_LSHIFT)) code |= kKeyLeftShift;
  if (IsDown(VK_RSHIFT)) code |= kKeyRightShift;
  if (IsDown(VK_LMENU)) code |= kKeyLeftAlt;
  if (IsDown(VK_RMENU)) code = (code & ~static_cast<DWORD>(kKeyLeftCtrl)) | kKeyRightAlt;
  return code;
}

ShortcutKeyStateQuery SetShortcutKeyStateQuery(ShortcutKeyStateQuery query) {
  ShortcutKeyStateQuery previous = g_keyState;
  g_keyState = query;
  return previous;
}

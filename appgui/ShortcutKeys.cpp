#include "appgui/ShortcutKeys.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/win32/user/Input.h"

namespace {

constexpr DWORD Remote(DWORD button) { return button << kRemoteButtonShift; }

const std::vector<SKeyName> kKeyNames = {
    {L"LeftArrow", 0xCB, 35138}, {L"RightArrow", 0xCD, 35140}, {L"UpArrow", 0xC8, 35141},
    {L"DownArrow", 0xD0, 35139}, {L"Space", 0x39, 35142},
    {L"F2", 0x3C, 0}, {L"F3", 0x3D, 0}, {L"F4", 0x3E, 0}, {L"F5", 0x3F, 0}, {L"F6", 0x40, 0},
    {L"F7", 0x41, 0}, {L"F8", 0x42, 0}, {L"F9", 0x43, 0}, {L"F10", 0x44, 0}, {L"F11", 0x57, 0},
    {L"F12", 0x58, 0}, {L"F1", 0x3B, 0},
    {L"PageUp", 0xC9, 35143}, {L"PageDown", 0xD1, 35144},
    {L"NUM0", 0x52, 40301}, {L"NUM1", 0x4F, 40302}, {L"NUM2", 0x50, 40303}, {L"NUM3", 0x51, 40304},
    {L"NUM4", 0x4B, 40305}, {L"NUM5", 0x4C, 40306}, {L"NUM6", 0x4D, 40307}, {L"NUM7", 0x47, 40308},
    {L"NUM8", 0x48, 40309}, {L"NUM9", 0x49, 40310}, {L"NUM+", 0x4E, 40311}, {L"NUM-", 0x4A, 40312},
    {L"NUMDIV", 0xB5, 40313}, {L"NUMULT", 0x37, 40314}, {L"NUM_POINT", 0x53, 40315},
    {L"NUMLOCK", 0xC5, 35151}, {L"NUM_ENTER", 0x9C, 40316},
    {L"HOME", 0xC7, 35145}, {L"END", 0xCF, 35146}, {L"PAUSE", 0x45, 35147}, {L"TAB", 0x0F, 35148},
    {L"BACKSPACE", 0x0E, 35149}, {L"OPEN_MENU", 0xDD, 35150}, {L"PRINT", 0xB7, 35152},
    {L"ENTER", 0x1C, 35153}, {L"INS", 0xD2, 35154}, {L"DEL", 0xD3, 35155}, {L"ROLL", 0x46, 35156},
    {L"ESC", 0x01, 35159},
    {L"RC_Play", Remote(39), 64300}, {L"RC_Stop", Remote(43), 64301}, {L"RC_Rewind", Remote(40), 64302},
    {L"RC_Forward", Remote(41), 64303}, {L"RC_Pause", Remote(42), 64304}, {L"RC_Record", Remote(44), 64305},
    {L"RC_LButton", Remote(3), 64306}, {L"RC_RButton", Remote(4), 64307}, {L"RC_ChannelUp", Remote(16), 64308},
    {L"RC_ChannelDown", Remote(17), 64309}, {L"RC_VolumeUp", Remote(14), 64310},
    {L"RC_VolumeDown", Remote(15), 64311}, {L"RC_Display", Remote(37), 64312}, {L"RC_Mute", Remote(18), 64313},
    {L"RC_Power", Remote(1), 64314}, {L"RC_FilledHand", Remote(5), 64315},
    {L"RC_MouseRightUp", Remote(7), 0}, {L"RC_MouseRightDown", Remote(8), 0}, {L"RC_MouseRight", Remote(6), 64316},
    {L"RC_MouseLeftUp", Remote(10), 0}, {L"RC_MouseLeftDown", Remote(11), 0}, {L"RC_MouseLeft", Remote(9), 64317},
    {L"RC_MouseUp", Remote(12), 0}, {L"RC_MouseDown", Remote(13), 0},
    {L"RC_Enter", Remote(29), 64318}, {L"RC_ABSwitch", Remote(30), 64319}, {L"RC_Menu", Remote(31), 64320},
    {L"RC_Exit", Remote(32), 64321}, {L"RC_Return", Remote(38), 64322}, {L"RC_CursorLeft", Remote(33), 64323},
    {L"RC_CursorRight", Remote(34), 64324}, {L"RC_CursorUp", Remote(35), 64325},
    {L"RC_CursorDown", Remote(36), 64326},
    {L"RC_Zero", Remote(19), 64327}, {L"RC_One", Remote(20), 64328}, {L"RC_Two", Remote(21), 64329},
    {L"RC_Three", Remote(22), 64330}, {L"RC_Four", Remote(23), 64331}, {L"RC_Five", Remote(24), 64332},
    {L"RC_Six", Remote(25), 64333}, {L"RC_Seven", Remote(26), 64334}, {L"RC_Eight", Remote(27), 64335},
    {L"RC_Nine", Remote(28), 64336},
};

bool Has(const std::wstring& text, const wchar_t* word) { return text.find(word) != std::wstring::npos; }

// The scan code of a character in the thread's keyboard layout (its
// unshifted key); 0 when no key gives it.
DWORD ScanCodeOfCharacter(wchar_t c) {
  const wchar_t wanted = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c & 0xFF)));
  for (UINT vk = 1; vk < 256; ++vk) {
    if (static_cast<wchar_t>(MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR)) != wanted) continue;
    if (UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) return scan & 0xFF;
  }
  return 0;
}

void ParsePart(const std::wstring& part, std::vector<DWORD>& codes) {
  DWORD code = 0;
  if (Has(part, L"0x")) {
    unsigned value = 0;
    if (swscanf(part.c_str(), L"%x", &value) == 1) code = value;
  } else if (const SKeyName* key = FindKeyName(part.c_str())) {
    code = key->code;
  } else if (!part.empty()) {
    code = ScanCodeOfCharacter(part.back());
    if (code == 0) return;  // a character no key of the layout gives
  }
  if (Has(part, L"LCtrl")) code |= kKeyLeftCtrl;
  if (Has(part, L"RCtrl")) code |= kKeyRightCtrl;
  if (Has(part, L"LShift")) code |= kKeyLeftShift;
  if (Has(part, L"RShift")) code |= kKeyRightShift;
  if (Has(part, L"LAlt")) code |= kKeyLeftAlt;
  if (Has(part, L"RAlt")) code |= kKeyRightAlt;
  std::vector<DWORD> combined{code};
  if ((code & kKeyModifierBits) == 0) {
    const std::pair<const wchar_t*, std::pair<DWORD, DWORD>> generic[] = {
        {L"Ctrl", {kKeyLeftCtrl, kKeyRightCtrl}},
        {L"Shift", {kKeyLeftShift, kKeyRightShift}},
        {L"Alt", {kKeyLeftAlt, kKeyRightAlt}},
    };
    for (const auto& [word, sides] : generic) {
      if (!Has(part, word)) continue;
      std::vector<DWORD> next;
      for (DWORD c : combined) {
        next.push_back(c | sides.first);
        next.push_back(c | sides.second);
      }
      combined.swap(next);
    }
  }
  codes.insert(codes.end(), combined.begin(), combined.end());
}

void Parse(const std::wstring& text, std::vector<DWORD>& codes) {
  if (text.empty() || wcscasecmp(text.c_str(), L"NoShortcut") == 0) return;
  const size_t comma = text.find(L',');
  if (comma != std::wstring::npos && comma > 0) {
    // The later parts first, into the same array; the order binds nothing.
    Parse(text.substr(comma + 1), codes);
    ParsePart(text.substr(0, comma), codes);
    return;
  }
  codes.clear();
  ParsePart(text, codes);
}

}  // namespace

const std::vector<SKeyName>& GetKeyNames() { return kKeyNames; }

const SKeyName* FindKeyName(const wchar_t* part) {
  if (part == nullptr) return nullptr;
  for (const SKeyName& key : kKeyNames)
    if (wcsstr(part, key.name) != nullptr) return &key;
  return nullptr;
}

void ParseShortcutString(const wchar_t* entry, std::vector<DWORD>& codes) {
  codes.clear();
  if (entry == nullptr) return;
  std::wstring text(entry);
  if (text.size() > 255) text.resize(255);
  Parse(text, codes);
}

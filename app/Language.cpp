/*
 * Chooses the resources and the interface language for one start. ChooseInterfaceLanguage collects
 * the language libraries beside the program and tries the installed language, then the stored
 * LANGID, then the dialog; the first source that yields a library wins, and without one the
 * program's own resources stay in use. A library travels as its full path, the own resources as
 * the key "-", and NumberOf recovers the LANGID from the table's display text. The resource handle
 * is switched before the language code and font are set. The dialog keeps only a reference to the
 * table, so the table must outlive it.
 */
#include "app/Language.h"

#include <cwchar>
#include <cwctype>
#include <vector>

#include "app/Raradado.h"
#include "app/SystemServices.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "foundation/TextCase.h"
#include "platform/mfc/Controls.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"
#include "skin/drawing/UILanguage.h"

namespace res = sonvera::win32::res;

namespace {

// The program's own texts are German; its resources carry no language of
// their own (they are registered at start as language neutral).
constexpr LANGID kOwnLanguage = 0x0407;

using sonvera::text::Lower;

// A truncated path comes back with the full buffer size as its length, so n == MAX_PATH counts as
// failure and gives an empty string.
std::wstring ProgramFile() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(path, n) : std::wstring();
}

// The last separator stays on the result, so a file name can be appended directly and the length
// of the folder is also the offset of the file name. A path without a separator gives an empty
// string.
std::wstring FolderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// The program file's name without extension and without a "_dbg".
std::wstring ProgramName(const std::wstring& programFile) {
  // "C:\App\Foo_dbg.exe" becomes "Foo_dbg.exe", then "Foo_dbg", then "Foo". A debug build thus
  // finds the same language libraries as the normal one.
  std::wstring name = programFile.substr(FolderOf(programFile).size());
  const size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  const size_t debug = Lower(name).find(L"_dbg");
  if (debug != std::wstring::npos) name.erase(debug, 4);
  return name;
}

// Works in one pass from left to right, so the result of an escape is not read again: two
// backslashes followed by n give a backslash and an n, not a line feed. A lone backslash at the
// end is kept.
std::wstring Unescape(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case L't': out += L'\t'; break;
      case L'n': out += L'\n'; break;
      case L'r': out += L'\r'; break;
      case L'v': out += L'\v'; break;
      case L'b': out += L'\b'; break;
      case L'\\': out += L'\\'; break;
      default:
        // Any other character keeps its backslash.
        out += L'\\';
        out += text[i + 1];
        break;
    }
    // Skips the character after the backslash, which the switch has already dealt with.
    ++i;
  }
  return out;
}

// "#1031#Deutsch (Deutschland) - Deutsch" gives 1031; 0 for other texts.
LANGID NumberOf(const std::wstring& value) {
  if (value.size() < 3 || value[0] != L'#') return 0;
  // The conversion starts after the first "#" and stops by itself at the second one.
  return static_cast<LANGID>(std::wcstoul(value.c_str() + 1, nullptr, 10) & 0xFFFF);
}

std::wstring DisplayValue(LANGID language) {
  wchar_t name[128] = {}, native[128] = {};
  GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SLANGUAGE, name, 128);
  GetLocaleInfoW(MAKELCID(language, SORT_DEFAULT), LOCALE_SNATIVELANGNAME, native, 128);
  // The longest text is 1 + 5 + 1 + 127 + 3 + 127 = 264 characters, so it fits. NumberOf and the
  // dialog both parse this format and must change with it.
  wchar_t value[300];
  swprintf(value, 300, L"#%u#%ls - %ls", static_cast<unsigned>(language), name, native);
  return value;
}

// Tests the text after each "/" or "-" for a keyword at that point. Only the start is compared, so
// a switch with more text after the keyword counts too.
bool IsInstallerRun(const wchar_t* commandLine) {
  if (!commandLine) return false;
  // Switches are written with "-" here ("/" starts a host path); both count.
  const std::wstring line = Lower(commandLine);
  for (size_t at = 0; (at = line.find_first_of(L"/-", at)) != std::wstring::npos;) {
    // Steps past the switch character; without this the next search would find the same one for
    // ever.
    ++at;
    for (const wchar_t* keyword : {L"resetnoreq", L"unregister", L"register", L"cfgentry"})
      if (line.compare(at, std::wcslen(keyword), keyword) == 0) return true;
  }
  return false;
}

// A null module stands for the program's own resources. Their neutral language has primary part 0
// and is replaced by 0x0407, which splits into primary 7 (low ten bits) and sub-language 1 and so
// gives "de_de".
void ApplyModuleLanguage(HMODULE module) {
  WORD language = 0;
  if (!FindModuleLanguage(module, true, language) || (module == nullptr && (language & 0x3FF) == 0))
    language = kOwnLanguage;
  std::wstring code;
  LanguageCodeFromId(static_cast<WORD>(language & 0x3FF), static_cast<WORD>(language >> 10), code);
  CRaradaDoApp* app = CRaradaDoApp::Get();
  const std::wstring face =
      app ? std::wstring(static_cast<const wchar_t*>(app->GetConfigString(L"Web", L"MainAlternativeFont", L"Tahoma")))
          : std::wstring(L"Tahoma");
  // A LOGFONT face name holds 32 characters with its terminator, hence the cut at 31.
  SetPreferredFontFace(face.substr(0, 31).c_str());
  SetUILanguage(code);
}

}  // namespace

bool SplitLanguageLibraryName(const std::wstring& fileName, const std::wstring& programName, std::wstring& language,
                              std::wstring& region) {
  language.clear();
  region.clear();
  const std::wstring lower = Lower(fileName);
  // The length tests come first: they keep the later substr inside the name and stop size() - 4
  // from wrapping below zero. Case is ignored for the comparison, but language and region are
  // returned as written in the file name.
  if (lower.size() <= programName.size() + 1 || lower.compare(0, programName.size(), Lower(programName)) != 0 ||
      lower.size() < 4 || lower.compare(lower.size() - 4, 4, L".dll") != 0)
    return false;
  std::wstring rest = fileName.substr(programName.size() + 1);
  const size_t dot = rest.rfind(L'.');
  if (dot == std::wstring::npos) return false;  // "X.dll" is the program's own name
  rest.erase(dot);
  const size_t underscore = rest.find(L'_');
  // Without an underscore, or with one in first place, the whole rest is the language and the
  // region stays empty: "X_en.dll" gives "en" and "".
  if (underscore != std::wstring::npos && underscore != 0) {
    language = rest.substr(0, underscore);
    region = rest.substr(underscore + 1);
  } else {
    language = rest;
  }
  return true;
}

// The sub-language matters only for Chinese: 0x0804 has primary 4 and sub-language 2 and gives
// "zh_cn", while 0x0404 has sub-language 1 and gives "zh_tw". A primary language not listed falls
// back to "en_us".
void LanguageCodeFromId(WORD primary, WORD subLanguage, std::wstring& code) {
  switch (primary) {
    case 4: code = subLanguage == 2 ? L"zh_cn" : L"zh_tw"; break;
    case 5: code = L"cs_cz"; break;
    case 6: code = L"da_dk"; break;
    case 7: code = L"de_de"; break;
    case 8: code = L"el_gr"; break;
    case 10: code = L"es_es"; break;
    case 11: code = L"fi_fi"; break;
    case 12: code = L"fr_fr"; break;
    case 14: code = L"hu_hu"; break;
    case 16: code = L"it_it"; break;
    case 17: code = L"ja_jp"; break;
    case 18: code = L"ko_kr"; break;
    case 19: code = L"nl_nl"; break;
    case 21: code = L"pl_pl"; break;
    case 22: code = L"pt_pt"; break;
    case 25: code = L"ru_ru"; break;
    case 29: code = L"sv_se"; break;
    case 31: code = L"tr_tr"; break;
    default: code = L"en_us"; break;
  }
}

bool ReadLocalizedString(const wchar_t* fileInProgramFolder, const wchar_t* key, OvOSAL::OvString& text,
                         LANGID language) {
  text = L"";
  if (!fileInProgramFolder || !key) return false;
  const std::wstring path = FolderOf(fileInProgramFolder) + L"Localizations.ini";
  COVIniFileReader reader;
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES || !reader.LoadFromFile(path.c_str())) return false;
  std::vector<wchar_t> names(32768, 0);
  const DWORD length = reader.GetSectionNames(names.data(), static_cast<DWORD>(names.size()));
  if (length == 0) return false;
  if (language == 0) language = GetResourceLanguageId();
  std::wstring value;
  // The names lie one after another, each with its own terminator, and an empty name ends the
  // list.
  for (const wchar_t* name = names.data(); *name; name += std::wcslen(name) + 1) {
    wchar_t* end = nullptr;
    const unsigned long number = std::wcstoul(name, &end, 10);
    // Only a section name that is a decimal number throughout can match: "1031" fits 0x0407, while
    // "Default" or "1031x" is passed over.
    if (end == name || *end != 0 || number != language) continue;
    wchar_t buffer[4096];
    reader.GetString(name, key, L"", buffer, 4096);
    value = buffer;
    break;
  }
  // Reached without a section for the language and also when that section lacks the key. If
  // "Default" lacks it too, the function still returns true with an empty text, so callers must
  // test for that as well.
  if (value.empty()) {
    wchar_t buffer[4096];
    reader.GetString(L"Default", key, L"", buffer, 4096);
    value = buffer;
  }
  text = Unescape(value).c_str();
  return true;
}

// ---- the dialog ----

CSelectLanguageDlg::CSelectLanguageDlg(const LanguageTable& table, CWnd* parent)
    : CDialog(IDD, parent), m_table(table), m_userLanguage(GetUserDefaultUILanguage()) {}

// WM_SETFONT does not hand over ownership, so the font made in OnInitDialog is deleted here, after
// the modal loop has ended and no control draws with it any more.
CSelectLanguageDlg::~CSelectLanguageDlg() {
  if (m_clearTypeFont) DeleteObject(m_clearTypeFont);
}

// Must run before DoModal, which looks up the template by IDD. The static initialiser makes
// repeated calls harmless.
void CSelectLanguageDlg::RegisterResources() {
  static const bool done = [] {
    res::Dialog d;
    d.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    d.cx = 268;
    d.cy = 105;
    d.title = L"Sprachauswahl";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items.push_back(res::DefPushButton(L"OK", IDOK, 211, 84, 50, 14));
    // The combo box height of 231 includes the dropped-down list, which is why it exceeds the
    // dialog's own 105.
    d.items.push_back(res::ComboBox(IDC_LANGUAGES, 7, 46, 254, 231, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP));
    d.items.push_back(res::LText(
        L"Sie k\u00f6nnen hier bestimmen, mit welcher Sprache das Programm ausgef\u00fchrt wird:", IDC_EXPLANATION, 7,
        7, 254, 33));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    return true;
  }();
  (void)done;
}

// The base call comes first because the texts, font and entries below need the finished controls.
BOOL CSelectLanguageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  if (font && GetObjectW(font, sizeof logFont, &logFont) && logFont.lfQuality != CLEARTYPE_QUALITY) {
    logFont.lfQuality = CLEARTYPE_QUALITY;
    m_clearTypeFont = CreateFontIndirectW(&logFont);
    if (m_clearTypeFont) {
      SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_clearTypeFont), FALSE);
      // Each child holds its own font, so setting it on the dialog alone would leave the controls
      // unchanged.
      for (HWND child = ::GetWindow(GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_clearTypeFont), FALSE);
    }
  }
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_LANGUAGES);
  m_keys.clear();
  for (const auto& [key, value] : m_table) m_keys.push_back(key);
  std::wstring selectedKey;
  for (size_t i = 0; i < m_keys.size(); ++i) {
    const std::wstring& value = m_table.at(m_keys[i]);
    // Only the part after the second "#" is shown: for "#1031#Deutsch" that mark is at index 5 and
    // the text starts at 6.
    const size_t second = value.find(L'#', 1);
    const std::wstring text = second == std::wstring::npos ? value : value.substr(second + 1);
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The combo box sorts its entries, so a row number says nothing about the position in m_keys.
    // The item data carries that position instead.
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    const LANGID language = NumberOf(value);
    // The first key whose primary language fits is taken: a user language of 0x0807 accepts
    // 0x0407, as both have primary part 7.
    if (selectedKey.empty() && (language == m_userLanguage || (language & 0x3FF) == (m_userLanguage & 0x3FF)))
      selectedKey = m_keys[i];
  }
  if (!selectedKey.empty()) {
    // The row is looked up only after all entries are in, since each sorted insertion may move
    // earlier rows.
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
      const size_t entry = static_cast<size_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
      if (entry < m_keys.size() && m_keys[entry] == selectedKey) {
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        m_selected = static_cast<int>(index);
        break;
      }
    }
    const std::wstring program = ProgramFile();
    OvOSAL::OvString text;
    if (ReadLocalizedString(program.c_str(), L"SelectLangTitle", text, m_userLanguage) && !text.IsEmpty())
      SetWindowTextW(GetSafeHwnd(), text);
    if (ReadLocalizedString(program.c_str(), L"SelectLangText", text, m_userLanguage) && !text.IsEmpty())
      ::SetDlgItemTextW(GetSafeHwnd(), IDC_EXPLANATION, text);
  }
  return TRUE;
}

// Without a selection the dialog still closes with IDOK and leaves the result empty, so the caller
// has to check both.
void CSelectLanguageDlg::OnOK() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_LANGUAGES);
  const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index >= 0) {
    const size_t entry = static_cast<size_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (entry < m_keys.size()) m_result = m_keys[entry];
  }
  EndDialog(IDOK);
}

// ---- the choice ----

void ChooseInterfaceLanguage(const wchar_t* commandLine) {
  const bool dialogAllowed = !IsInstallerRun(commandLine);
  CRaradaDoApp* app = CRaradaDoApp::Get();
  std::wstring installLanguage, installRegion;
  {
    const std::wstring configured =
        app ? std::wstring(static_cast<const wchar_t*>(app->GetConfigString(L"install", L"language", L"")))
            : std::wstring();
    // "en_us" is split into "en" and "us"; plain "en" leaves the region empty and then matches
    // exactly only a library without a region.
    const size_t underscore = configured.find(L'_');
    if (underscore != std::wstring::npos && underscore != 0) {
      installLanguage = configured.substr(0, underscore);
      installRegion = configured.substr(underscore + 1);
    } else {
      installLanguage = configured;
    }
  }

  const std::wstring programFile = ProgramFile();
  const std::wstring folder = FolderOf(programFile);
  const std::wstring programName = ProgramName(programFile);
  std::vector<std::wstring> offered;
  std::wstring exact, byLanguage;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + programName + L"*.dll").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring language, region;
      // In this do-while loop, continue goes on to FindNextFileW, so a skipped name does not stall
      // the search.
      if (!SplitLanguageLibraryName(found.cFileName, programName, language, region)) continue;
      const std::wstring path = folder + found.cFileName;
      offered.push_back(path);
      if (installLanguage.empty()) continue;
      if (exact.empty() && Lower(language) == Lower(installLanguage) && Lower(region) == Lower(installRegion))
        exact = path;
      else if (byLanguage.empty() && Lower(language) == Lower(installLanguage))
        byLanguage = path;
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }

  // A library that fits the installed language settles the matter; the stored choice and the
  // dialog are not consulted then.
  if (exact.empty() && byLanguage.empty() && !offered.empty()) {
    // Holding left Shift and left Ctrl at start leaves the stored number at 0, which matches no
    // entry, so the dialog comes up again.
    const bool held = (GetAsyncKeyState(VK_LSHIFT) & 0x8000) && (GetAsyncKeyState(VK_LCONTROL) & 0x8000);
    LANGID stored = 0;
    if (!held) {
      COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
      stored = static_cast<LANGID>(user.GetInt(L"Locale", L"LanguageID", 0) & 0xFFFF);
    }
    LanguageTable table;
    for (const std::wstring& path : offered) {
      // Mapped as data only, the library's own start code does not run. One without a readable
      // language is left out of the table.
      HMODULE library = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
      if (!library) continue;
      WORD language = 0;
      if (FindModuleLanguage(library, false, language)) table[path] = DisplayValue(language);
      FreeLibrary(library);
    }
    if (!table.empty()) {
      // The own resources are added only when at least one library is usable, so the user is not
      // asked with a single entry.
      table[L"-"] = DisplayValue(kOwnLanguage);
      bool matched = false;
      for (const auto& [key, value] : table) {
        if (NumberOf(value) != stored || stored == 0) continue;
        matched = true;
        // A match on "-" leaves exact empty, which below means the own resources, but still counts
        // as matched and keeps the dialog away.
        if (key != L"-") exact = key;
        break;
      }
      if (!matched && dialogAllowed) {
        CSelectLanguageDlg::RegisterResources();
        CSelectLanguageDlg dialog(table);
        // After a cancel nothing is stored, so the next start asks again.
        if (dialog.DoModal() == IDOK && !dialog.GetResult().empty()) {
          const auto chosen = table.find(dialog.GetResult());
          if (chosen != table.end()) {
            COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
            // The LANGID is stored, not the path. Choosing the own resources stores 1031 (0x0407),
            // which finds the "-" entry at the next start.
            user.WriteInt(L"Locale", L"LanguageID", NumberOf(chosen->second));
            user.Save();
            if (chosen->first != L"-") exact = chosen->first;
          }
        }
      }
    }
  }

  const std::wstring candidate = !exact.empty() ? exact : byLanguage;
  HMODULE resources = nullptr;
  if (!candidate.empty()) {
    // This handle is not freed here, because resources are loaded from it from now on.
    resources = LoadLibraryExW(candidate.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!resources) {
      SetUILanguage(L"de_de");
      return;
    }
    AfxSetResourceHandle(resources);
    ResetResourceLanguage();
  }
  ApplyModuleLanguage(resources);
}

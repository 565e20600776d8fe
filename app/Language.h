#pragma once
// The interface language: once per start, before any window exists, the
// program picks the resources it runs with (a language library beside the
// program named by the installation, the user's stored choice or the
// answer in the language dialog, else its own German resources) and sets
// the skinned interface's language code and alternative font. Also the
// reader of "Localizations.ini", the small per-language text table beside
// the program.

#include <map>
#include <string>

#include "foundation/OvString.h"
#include "platform/mfc/Dialog.h"
#include "platform/win32/base/Types.h"

// Key: a library's full path, or "-" for the program's own resources.
// Value: "#<LANGID>#<language name> - <native name>".
using LanguageTable = std::map<std::wstring, std::wstring>;

void ChooseInterfaceLanguage(const wchar_t* commandLine);

// The key's value in "Localizations.ini" beside `fileInProgramFolder`: the
// section of the language (0: the active resources' language), else the
// "Default" section; escapes (\t \n \r \v \b \\) replaced. False (empty
// text) when the file cannot be read or has no section.
bool ReadLocalizedString(const wchar_t* fileInProgramFolder, const wchar_t* key, OvOSAL::OvString& text,
                         LANGID language);

// "de_de", "zh_cn" … "en_us" for a primary and sub-language.
void LanguageCodeFromId(WORD primary, WORD subLanguage, std::wstring& code);

// A library name's language and region ("X_en_us.dll" of program "X":
// "en" and "us"); false when it is not the program's language library.
bool SplitLanguageLibraryName(const std::wstring& fileName, const std::wstring& programName, std::wstring& language,
                              std::wstring& region);

// The language dialog (template 2208 of the program's own resources).
class CSelectLanguageDlg : public CDialog {
 public:
  enum { IDD = 2208, IDC_LANGUAGES = 6941, IDC_EXPLANATION = 5830 };
  explicit CSelectLanguageDlg(const LanguageTable& table, CWnd* parent = nullptr);
  ~CSelectLanguageDlg() override;

  // The chosen entry's key; empty when nothing was chosen.
  const std::wstring& GetResult() const { return m_result; }
  static void RegisterResources();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  const LanguageTable& m_table;
  std::vector<std::wstring> m_keys;
  LANGID m_userLanguage = 0;
  int m_selected = -1;
  HFONT m_clearTypeFont = nullptr;
  std::wstring m_result;
};

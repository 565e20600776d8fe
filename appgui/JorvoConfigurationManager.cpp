/*
 * Connects the configuration manager to the player's message boxes, counts switches between shared
 * and per-user settings, and supplies the manager through a factory. The manager's callbacks build
 * a text from the string table or a literal, fill in names with Format and show it through Ask.
 * The German texts are registered once, before the first lookup. Installing the factory also gives
 * the column lists their query about shared user data.
 */
#include "appgui/JorvoConfigurationManager.h"

#include <iterator>
#include <atomic>
#include <mutex>
#include <string>

#include "appgui/InformationDlg.h"
#include "appgui/ListColumnTable.h"
#include "config/CRMCounterTable.h"
#include "platform/crt/Printf.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

std::atomic<OvOSAL::OvString (*)()> g_programName{nullptr};

OvOSAL::OvString ProgramName() {
  OvOSAL::OvString (*source)() = g_programName.load();
  OvOSAL::OvString name = source ? source() : OvOSAL::OvString();
  return name.IsEmpty() ? OvOSAL::OvString(L"sonvera") : name;
}

const sonvera::win32::StringResource kStrings[] = {
    {12231, L"Datei\"%s\" kann nicht gefunden werden!\nBitte installieren Sie %s noch einmal!"},
    {64459, L"M\u00f6chten Sie die bisherigen Programmeinstellungen f\u00fcr den aktuellen Windows-Nutzer \"%s\" "
            L"\u00fcbernehmen?"},
    {64460, L"M\u00f6chten Sie Ihre eigenen Programmeinstellungen als Einstellungen f\u00fcr alle Nutzer "
            L"\u00fcbernehmen?"},
};

// With a buffer length of 0 LoadStringW returns a pointer to the resource's own text, which need
// not end in a zero, so the copy goes by the returned length. An unknown id gives an empty text.
std::wstring Text(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
  wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

std::wstring Format(const std::wstring& format, const wchar_t* a, const wchar_t* b = L"") {
  // The buffer holds the format plus both arguments once each, with 16 characters to spare. A
  // failed formatting gives an empty text.
  std::wstring out(format.size() + (a ? wcslen(a) : 0) + (b ? wcslen(b) : 0) + 16, L'\0');
  const int n = sonvera::crt::swprintf_win(out.data(), out.size(), format.c_str(), a, b);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The message id is the text's: an answer stored for it answers the box.
int Ask(const std::wstring& text, UINT id, UINT flags) {
  return CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), id, flags, -1, nullptr, nullptr);
}

class CJorvoConfigurationManagerFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Callers that arrive together on first use wait here for the same manager.
    std::call_once(m_once, [this] { m_manager = OvConfigurationManager::Publish(new CJorvoConfigurationManager()); });
    return m_manager;
  }

 private:
  std::once_flag m_once;
  OvConfigurationManager* m_manager = nullptr;
};

}  // namespace

void CJorvoConfigurationManager::SetProgramNameSource(OvOSAL::OvString (*source)()) { g_programName = source; }

bool CJorvoConfigurationManager::SetUseUserProfiles(bool perUser) {
  // The comparison has to come before the base call, after which the old mode may be gone. The
  // count therefore does not depend on whether the base call succeeds.
  if (perUser != UsesUserProfiles()) {
    if (perUser)
      ++g_crmMULTIUSER_Enable;
    else
      ++g_crmMULTIUSER_Disable;
  }
  return OvConfigurationManager::SetUseUserProfiles(perUser);
}

void CJorvoConfigurationManager::OnDefaultFileMissing(const wchar_t* name) {
  // The file fills the first %s and the program's name the second. The temporary name lives until
  // the statement ends, so its pointer stays valid throughout.
  Ask(Format(Text(12231), name ? name : L"", static_cast<const wchar_t*>(ProgramName())), 12231, MB_OK | MB_ICONERROR);
}

void CJorvoConfigurationManager::OnCreateFolderFailed(const wchar_t* path, DWORD error) {
  wchar_t system[1024] = {};
  // The system's text may contain insert marks for which there are no arguments here, so they are
  // left alone. If no text is found, the zeroed buffer adds nothing to the message.
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, system, 1024, nullptr);
  Ask(Format(L"Folder \"%s\" could not be created.\n%s", path ? path : L"", system), 16, MB_OK | MB_HELP);
}

bool CJorvoConfigurationManager::ConfirmUserProfileSwitch(bool perUser) {
  std::wstring text;
  if (perUser) {
    wchar_t user[258] = {};
    DWORD size = 258;
    // The size goes in as the buffer's capacity and is overwritten by the call. On failure the
    // question is asked with an empty user name.
    if (!GetUserNameW(user, &size)) user[0] = 0;
    text = Format(Text(64459), user);
  } else {
    text = Text(64460);
  }
  // Any answer other than Yes, such as a closed box, counts as a refusal.
  return Ask(text, perUser ? 64459 : 64460, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void InstallJorvoConfigurationManagerFactory() {
  static CJorvoConfigurationManagerFactory factory;
  // The factory is a static object, so the pointer handed over stays valid after this function
  // returns.
  if (!OvConfigurationManager::GetFactory()) OvConfigurationManager::SetFactory(&factory);
  // The lists offer the owner column where the installation shares the
  // configuration and data among several users.
  CListColumnTable::UserDataSharedQuery() = [] {
    // The manager is looked up on each query, so a later change of the mode is seen. Without a
    // manager the answer is no.
    OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
    return manager != nullptr && manager->UsesUserProfiles();
  };
}

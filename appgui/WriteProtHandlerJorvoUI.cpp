#include "appgui/WriteProtHandlerJorvoUI.h"

#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT {
  kStrProtectedMedia = 64194,
  kStrNoRights = 64192,
  kStrReadOnly = 62426,
  kStrSystemFile = 62427,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrProtectedMedia,
     L"Laufwerk \"%s\". Das Medium ist schreibgesch\u00fctzt. Entfernen Sie den Schreibschutz oder verwenden Sie ein "
     L"beschreibbares Medium."},
    {kStrNoRights,
     L"Sie haben nicht die n\u00f6tigen Rechte, um auf \"%s\" zu schreiben.\n\n- Speichern Sie eine Kopie der Datei in "
     L"einem Ordner, f\u00fcr das Sie Schreibrechte besitzen.\n- Lassen Sie sich die n\u00f6tigen Rechte vom "
     L"Computeradministrator geben.\n- Oder f\u00fchren Sie \"%s\" mit Adminstratorrechten aus."},
    {kStrReadOnly, L"Die Datei %s ist schreibgesch\u00fctzt!\nM\u00f6chten Sie dennoch fortfahren?"},
    {kStrSystemFile, L"Die Datei %s ist eine Systemdatei!\nM\u00f6chten Sie dennoch fortfahren?"},
};

OvOSAL::OvString Load(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return text;
}

int Ask(const OvOSAL::OvString& text, UINT buttons) {
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, buttons | MB_ICONQUESTION, -1, nullptr, nullptr);
}

bool RetryQuestion(const OvOSAL::OvString& text, int multipleFiles, int* skipAll, int* cancelAll) {
  switch (Ask(text, multipleFiles ? MBX_RETRYIGNOREALLCANCEL : MB_RETRYCANCEL)) {
    case IDRETRY: return true;
    case IDIGNOREALL:
      if (skipAll != nullptr) *skipAll = 1;
      return false;
    case IDCANCEL:
      if (cancelAll != nullptr) *cancelAll = 1;
      return false;
    default: return false;
  }
}

bool YesNoQuestion(const OvOSAL::OvString& text, int multipleFiles, int* noToAll, int* yesToAll) {
  switch (Ask(text, multipleFiles ? MBX_YESALLNOALL : MB_YESNO)) {
    case IDYES: return true;
    case IDYESALL:
      if (yesToAll != nullptr) *yesToAll = 1;
      return true;
    case IDNOALL:
      if (noToAll != nullptr) *noToAll = 1;
      return false;
    default: return false;
  }
}

}  // namespace

bool CWriteProtHandlerJorvoUI::AskWriteProtectedMedia(const wchar_t* root, int multipleFiles, int* skipAll,
                                                      int* cancelAll) {
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(Load(kStrProtectedMedia)), root != nullptr ? root : L"");
  return RetryQuestion(text, multipleFiles, skipAll, cancelAll);
}

bool CWriteProtHandlerJorvoUI::AskAccessDenied(const wchar_t* path, int multipleFiles, int* skipAll, int* cancelAll) {
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(Load(kStrNoRights)), path != nullptr ? path : L"",
              static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()));
  return RetryQuestion(text, multipleFiles, skipAll, cancelAll);
}

bool CWriteProtHandlerJorvoUI::AskClearReadOnly(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll,
                                                int*) {
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(Load(kStrReadOnly)), path != nullptr ? path : L"");
  return YesNoQuestion(text, multipleFiles, noToAll, yesToAll);
}

bool CWriteProtHandlerJorvoUI::AskClearSystem(const wchar_t* path, int multipleFiles, int* noToAll, int* yesToAll,
                                              int*) {
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(Load(kStrSystemFile)), path != nullptr ? path : L"");
  return YesNoQuestion(text, multipleFiles, noToAll, yesToAll);
}

/*
 * Asks the user two yes/no questions around an audio-CD burn and returns true only for Yes. Each
 * function first makes sure its text is registered, then loads it by number and shows it through
 * ShowFromAnyThread.
 */
#include "disc/BurnQuestions.h"

#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "foundation/OvString.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/StringTable.h"

namespace {

// Each number serves twice: as the string's resource id and as the message number given to the
// dialog.
enum : UINT { kStrOverlongPlaylist = 12198, kStrSimulationDone = 33511 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrOverlongPlaylist,
     L"Ihre Playliste ist l\u00e4nger als 74 Minuten und passt damit nicht auf eine Audio-CD. Wenn Sie diese "
     L"Playliste dennoch brennen, werden alle Songs nach der 74. Minute nicht mehr auf die CD gebrannt.\n\n"
     L"Wollen Sie die Playliste trotzdem brennen?"},
    {kStrSimulationDone,
     L"Der simulierte Brennvorgang verlief erfolgreich!\nWollen Sie jetzt ohne Simulation brennen?"},
};

void RegisterStrings() {
  static std::once_flag once;
  // Must run before LoadStringW, which looks the texts up by id; repeated calls do nothing.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

}  // namespace

bool AskBurnOverlongPlaylist(CWnd* parent) {
  RegisterStrings();
  OvOSAL::OvString text;
  text.LoadStringW(kStrOverlongPlaylist);
  // Any result other than IDYES counts as No.
  return CBaseInformationDlg<>::ShowFromAnyThread(static_cast<const wchar_t*>(text), kStrOverlongPlaylist,
                                                  MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, -1, parent,
                                                  nullptr) == IDYES;
}

bool AskBurnAfterSimulation(CWnd* parent) {
  RegisterStrings();
  OvOSAL::OvString text;
  text.LoadStringW(kStrSimulationDone);
  return CBaseInformationDlg<>::ShowFromAnyThread(static_cast<const wchar_t*>(text), kStrSimulationDone,
                                                  MB_YESNO | MB_ICONQUESTION, -1, parent, nullptr) == IDYES;
}

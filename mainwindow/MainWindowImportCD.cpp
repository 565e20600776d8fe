// "CD importieren..." of the concrete main window: the user picks the drive;
// an audio CD goes to the controller's CD import, a data disc is to be
// opened in the explorer, where the user picks what to import.
#include <iterator>

#include "app/Raradado.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/SelectImportSource.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr UINT kMsgChooseFiles = 64871;

const sonvera::win32::StringResource kStrings[] = {
    {kMsgChooseFiles, L"Bitte w\u00e4hlen Sie die Ordner oder Dateien aus, die Sie importieren m\u00f6chten, und "
                      L"klicken Sie dann auf \"CD Importieren\"."},
};

CSelectImportSource::CFactory g_factory = nullptr;

}  // namespace

CSelectImportSource::CFactory CSelectImportSource::SetFactory(CFactory factory) {
  const CFactory old = g_factory;
  g_factory = factory;
  return old;
}

bool CJorvoGUI_Sonvera::ImportCD() {
  std::unique_ptr<CSelectImportSource> select =
      g_factory != nullptr ? g_factory(this) : std::make_unique<CSelectImportSource>(this);
  const int drive = select->SelectDrive();
  if (drive < 0) return false;
  if (select->IsAudioCDInDrive(drive)) {
    CJorvoMain* main = CJorvoMain::GetInstance();
    if (main == nullptr) return false;
    main->ImportAudioCD(drive);
    return true;
  }
  // The explorer tab view that opens the disc's root is not part of this
  // program yet; the user is still told how a data disc is imported.
  sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  OvOSAL::OvString text;
  text.LoadStringW(kMsgChooseFiles);
  if (CRaradaDoApp* app = CRaradaDoApp::Get())
    app->DoMessageBox(static_cast<const wchar_t*>(text), MB_OK | MB_ICONINFORMATION, kMsgChooseFiles);
  return true;
}

#include "appgui/detail/AppGuiStrings.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/StringTable.h"

namespace appgui_detail {

namespace {
const sonvera::win32::StringResource kStrings[] = {
    {eStrNoBackgroundActivity, L"Keine Hintergrundaktivit\u00e4t"},
    {eStrDriveList, L"Arbeitsplatz"},
    {eStrWorkHistory, L"Verlauf"},
    {eStrNetworkPaths, L"Netzwerkpfade"},
    {eStrAudioCD, L"Audio-CD"},
    {eStrDataCD, L"Daten-CD"},
    {eStrDVD, L"DVD"},
    {eStrDVDDL, L"DVD (DL)"},
    {eStrBluRay, L"Blu-ray"},
};
}  // namespace

void EnsureAppGuiStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

OvOSAL::OvString LoadAppGuiString(unsigned id) {
  EnsureAppGuiStrings();
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return text;
}

}  // namespace appgui_detail

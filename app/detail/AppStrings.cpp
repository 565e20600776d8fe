/*
 * Keeps the application object's texts in one table and loads them by number. LoadAppString
 * registers the table before it looks anything up; code that reads these numbers directly has to
 * call EnsureAppStrings first.
 */
#include "app/detail/AppStrings.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/StringTable.h"

namespace app_detail {

namespace {
const sonvera::win32::StringResource kStrings[] = {
    {eStrPlaylist, L"Playliste"},
    {eStrPlaylists, L"Playlisten"},
    {eStrSurfaceMissing, L"\"surface.ini\" nicht gefunden im default Skinordner.\n\n Bitte installiere %s erneut!"},
    {eStrSkinFileMissing, L"\"%s\" nicht gefunden im Skin-Ordner\n\" %s\".\n"},
    {eStrMyPictures, L"Eigene Bilder"},
    {eStrMyMusic, L"Eigene Musik"},
    {eStrMyVideos, L"Eigene Videos"},
    {33201, L"No global memory in MyAllocGlobalPtr\nfor type %d"},
    {64523, L"F\u00fcr die folgende Aktion sind Administratorrechte erforderlich.%sWenn Sie diesen Dialog mit 'Ja' "
            L"beantworten, wird Windows Sie fragen, ob das Programm \"%s\" vertrauensw\u00fcrdig ist. Um die Aktion "
            L"ausf\u00fchren zu k\u00f6nnen,m\u00fcssen Sie den Programmstart zulassen.\n\nWollen Sie fortsetzen?"},
    // File types.
    {34217, L"Mit %s \u00f6ffnen"},
    {34218, L"Mit %s wiedergeben"},
    {34219, L"Mit %s anzeigen"},
    {62204, L"Einige bisher mit dem %s verkn\u00fcpfte Dateitypen sind von einem anderen Programm \u00fcbernommen "
            L"worden. Soll die Verkn\u00fcpfung mit dem %s wiederhergestellt werden ?"},
    {64531, L"Diese Funktion ben\u00f6tigt Administratorrechte. Starten Sie %s  als Administrator, um diese "
            L"Funktion ausf\u00fchren zu k\u00f6nnen."},
};
}  // namespace

void EnsureAppStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

OvOSAL::OvString LoadAppString(unsigned id) {
  EnsureAppStrings();
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing and stores a pointer to the resource text
  // itself in `text`. That text need not end in a null character, so the returned length must go
  // into the OvString along with the pointer. A missing string gives length 0 and leaves `text`
  // unused.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvOSAL::OvString(text, length) : OvOSAL::OvString();
}

}  // namespace app_detail

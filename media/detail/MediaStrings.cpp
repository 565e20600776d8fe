/*
 * Keeps the default German texts and date formats of the media code and loads strings by number,
 * registering the table before the first load.
 */
#include "media/detail/MediaStrings.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/StringTable.h"

namespace media_detail {

namespace {
const sonvera::win32::StringResource kStrings[] = {
    {eStrUnknownTitle, L"unbekannter Titel"},
    {eStrUnknownArtist, L"unbekannter K\u00fcnstler"},
    {eStrUnknownAlbum, L"unbekanntes Album"},
    {eStrDateFormat, L" %d.%m.%Y"},
    {eStrDateTimeFormat, L" %d.%m.%Y %#X"},
    {eStrCollectingFiles, L"Die zu verarbeitenden Dateien werden gesammelt..."},
};
}  // namespace

void EnsureMediaStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Threads arriving together wait in call_once until registration has finished, so none of them
    // loads a string before that.
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

OvOSAL::OvString LoadMediaString(unsigned id) {
  EnsureMediaStrings();
  OvOSAL::OvString text;
  text.LoadStringW(id);
  return text;
}

}  // namespace media_detail

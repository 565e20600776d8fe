/*
 * Supplies single strings by number: the first call to LoadFormatString registers the fallback
 * table below, and that call and later ones then look the id up in the string resources.
 */
#include "config/detail/TextFormatStrings.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/StringTable.h"

namespace textformat_detail {

namespace {
const sonvera::win32::StringResource kStrings[] = {
    // Units of the byte counts.
    {10152, L"Bytes"}, {10153, L"kB"}, {10154, L"MB"}, {10155, L"GB"}, {10156, L"TB"}, {10157, L"PB"},
    {10158, L"EB"},
    {10086, L"Bytes"}, {10087, L"KBytes"}, {10088, L"MBytes"}, {10089, L"GBytes"}, {10090, L"TBytes"},
    {10091, L"PBytes"}, {10092, L"EBytes"},
    {10094, L"Bytes"}, {10095, L"Kilobytes"}, {10096, L"Megabytes"}, {10097, L"Gigabytes"},
    {10098, L"Terabytes"}, {10099, L"Petabytes"}, {10100, L"Exabytes"},
    // Units of the durations.
    {64755, L"d"}, {64756, L"h"}, {64757, L"min"}, {64758, L"s"},
    {64754, L"Tag(e)"}, {64706, L"Stunde(n)"}, {64708, L"Minute(n)"}, {64707, L"Sekunde(n)"},
};
}  // namespace

OvOSAL::OvString LoadFormatString(unsigned id) {
  static std::once_flag once;
  // Callers that arrive while another thread is registering wait here, so no lookup runs before
  // the table is in place.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
  wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text instead of copying
  // it. That text need not end in a zero, so the returned length has to go along with it.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 ? OvOSAL::OvString(text, length) : OvOSAL::OvString();
}

}  // namespace textformat_detail

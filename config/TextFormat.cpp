/*
 * Reads strings from version resources and turns byte counts, durations and system error codes
 * into display text. The version getters share one query on the block's first translation, fed
 * from the loaded resource or from a file on disk. Unit words come from string resources, and
 * durations are built part by part through AppendPart. GetResourceText and GetTimeSeparator return
 * pointers to static storage: the first is overwritten by the next call, the second is published
 * once and kept.
 */
#include "config/TextFormat.h"

#include <atomic>
#include <cmath>
#include <cwchar>
#include <vector>

#include "config/ProgramPath.h"
#include "config/detail/TextFormatStrings.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/process/VersionInfo.h"
#include "platform/win32/resources/Resources.h"

using OvOSAL::OvString;

namespace {

OvString Printf(const wchar_t* format, ...) {
  wchar_t buffer[256];
  va_list args;
  va_start(args, format);
  // A text that does not fit in 255 characters makes vswprintf return a negative number, so the
  // result is empty rather than cut.
  const int n = vswprintf(buffer, 256, format, args);
  va_end(args);
  return n > 0 ? OvString(buffer, n) : OvString();
}

}  // namespace

namespace {

// A text of a version block in the block's own translation.
OvString QueryVersionString(const void* block, const wchar_t* key) {
  WORD* translation = nullptr;
  UINT length = 0;
  // The block holds pairs of language and code page; the first pair needs four bytes. 0x0409 and
  // 0x04B0 lead to "\StringFileInfo\040904b0\" plus the key.
  if (!VerQueryValueW(block, L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation), &length) ||
      translation == nullptr || length < 2 * sizeof(WORD))
    return OvString();
  wchar_t query[256];
  swprintf(query, 256, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], key);
  wchar_t* value = nullptr;
  if (!VerQueryValueW(block, query, reinterpret_cast<LPVOID*>(&value), &length) || value == nullptr)
    return OvString();
  return OvString(value);
}

}  // namespace

OvString GetVersionInfoString(const wchar_t* file, const wchar_t* key) {
  if (key == nullptr || *key == 0 || file == nullptr) return OvString();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &handle);
  if (size == 0) return OvString();
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(file, 0, size, block.data())) return OvString();
  return QueryVersionString(block.data(), key);
}

OvString GetVersionInfoString(const wchar_t* key) {
  if (key == nullptr || *key == 0) return OvString();
  // The program's own block is its version resource, read once per process.
  if (HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_VERSION)) {
    // Resource memory belongs to the module and needs no release. A key missing from this block
    // gives an empty result at once, without a try at the file.
    if (const void* block = ::LockResource(::LoadResource(nullptr, found))) return QueryVersionString(block, key);
  }
  const OvString program = GetProgramFilePath();
  return GetVersionInfoString(static_cast<const wchar_t*>(program), key);
}

OvString GetOriginalFilename() { return GetVersionInfoString(L"OriginalFilename"); }
OvString GetProductName() { return GetVersionInfoString(L"ProductName"); }

OvString GetProductVersion() {
  OvString version = GetVersionInfoString(L"ProductVersion");
  version.Remove(L' ');
  version.Replace(L',', L'.');
  return version;
}

const wchar_t* GetResourceText(UINT id, const wchar_t* text) {
  static wchar_t buffer[1024];
  if (text != nullptr) {
    // wcsncpy writes no terminator when the source has 1023 characters or more, so the last
    // element is set by hand.
    wcsncpy(buffer, text, 1023);
    buffer[1023] = 0;
    return buffer;
  }
  const OvString loaded = textformat_detail::LoadFormatString(id);
  wcsncpy(buffer, static_cast<const wchar_t*>(loaded), 1023);
  buffer[1023] = 0;
  return buffer;
}

int ShowTextMessage(const wchar_t* text) { return AfxMessageBox(text != nullptr ? text : L"", MB_OK); }

OvString FormatByteSize(std::uint64_t bytes, int style, int digits, int largest) {
  // The divisor is ln 1024, so this is the whole part of the base-1024 logarithm: 1536 bytes give
  // 1.06, unit 1, and a value of 1.5. Zero has no logarithm and is set apart.
  int unit = bytes == 0 ? 0 : static_cast<int>(std::log(static_cast<double>(bytes)) / 6.931471805599453);
  if (largest != -1 && largest < unit) unit = largest;
  const double value = static_cast<double>(bytes) / std::pow(1024.0, unit);
  static const unsigned kUnits[3] = {10152, 10086, 10094};
  OvString word;
  if (style >= 0 && style <= 2 && unit >= 0 && unit <= 6) word = textformat_detail::LoadFormatString(kUnits[style] + unit);
  const int integerDigits = value >= 1.0 ? static_cast<int>(std::log10(value)) + 1 : 1;
  OvString number;
  // The digits before the point use up part of `digits`: with 3, a value of 1.5 becomes "1.50",
  // while 150.7 becomes "150", its fraction cut off. Plain bytes get no decimals.
  if (integerDigits < digits && unit != 0)
    number = Printf(L"%.*f", digits - integerDigits, value);
  else
    number = Printf(L"%lld", static_cast<long long>(value));
  number += L" ";
  number += word;
  return number;
}

namespace {

// The order matters: the values index the word tables, and FormatDuration adds 1 to reach the next
// smaller unit.
enum EPart { eDays, eHours, eMinutes, eSeconds, eFractional };

void AppendPart(OvString& text, EPart part, std::uint64_t ms, int style) {
  if (!text.IsEmpty()) text += style == 0 ? GetTimeSeparator() : L" ";
  static const unsigned kShort[4] = {64755, 64756, 64757, 64758};
  static const unsigned kLong[4] = {64754, 64706, 64708, 64707};
  long long number = 0;
  switch (part) {
    // Days are the full count, while hours, minutes and seconds are remainders: 90061000 ms give 1
    // of each.
    case eDays: number = static_cast<long long>(ms / 86400000ull); break;
    case eHours: number = static_cast<long long>((ms / 3600000ull) % 24); break;
    case eMinutes: number = static_cast<long long>((ms / 60000ull) % 60); break;
    case eSeconds: number = static_cast<long long>((ms / 1000ull) % 60); break;
    case eFractional: number = static_cast<long long>(ms / 1000ull); break;
  }
  if (style == 1 || style == 2) {
    const unsigned id = (style == 1 ? kShort : kLong)[part == eFractional ? 3 : part];
    if (part == eFractional)
      text += Printf(L"%f ", static_cast<double>(ms) / 1000.0);
    else
      text += Printf(L"%i ", static_cast<int>(number));
    text += textformat_detail::LoadFormatString(id);
    return;
  }
  text += Printf(L"%02i", static_cast<int>(number));
}

}  // namespace

OvString FormatDuration(std::uint64_t ms, int layout, int style) {
  constexpr std::uint64_t kDay = 86400000ull, kHour = 3600000ull, kMinute = 60000ull;
  OvString text;
  if (layout >= 0 && layout <= 4) {
    // Layouts 0 to 3 force their own unit, days to seconds, even at zero; larger units appear only
    // when reached, except that style 0 forces minutes as well. So 5000 ms in layout 3, style 0
    // give "00", the separator and "05".
    if (ms >= kDay || layout == 0) AppendPart(text, eDays, ms, style);
    if (layout == 1 || (ms >= kHour && layout > 0)) AppendPart(text, eHours, ms, style);
    if (layout == 2 || (ms >= kMinute && layout > 1) || style == 0) AppendPart(text, eMinutes, ms, style);
    if (layout == 3 || (ms >= 1000 && layout > 2)) AppendPart(text, layout == 4 ? eFractional : eSeconds, ms, style);
  } else if (layout == 5 || layout == 6) {
    const EPart largest = ms >= kDay ? eDays : ms >= kHour ? eHours : ms >= kMinute ? eMinutes : eSeconds;
    AppendPart(text, largest, ms, style);
    // Seconds get no second part, as the next enumerator is not a smaller unit.
    if (layout == 6 && largest != eSeconds) AppendPart(text, static_cast<EPart>(largest + 1), ms, style);
  }
  return text;
}

bool FormatSystemError(DWORD code, OvString& output) {
  wchar_t* message = nullptr;
  // The system allocates the message and stores its address through the cast pointer, hence
  // LocalFree below. Inserts are ignored because no arguments are passed for them.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&message), 0,
                     nullptr);
  if (length == 0 || message == nullptr) return false;
  wchar_t buffer[1024];
  swprintf(buffer, 1024, L"%ls (%u)", message, static_cast<unsigned>(code));
  LocalFree(message);
  output = buffer;
  return true;
}

const wchar_t* GetTimeSeparator() {
  static std::atomic<wchar_t*> published{nullptr};
  wchar_t* current = published.load();
  if (current != nullptr) return current;
  wchar_t separator[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 16) <= 0) separator[0] = 0;
  auto* framed = new wchar_t[20];
  swprintf(framed, 20, L" %ls ", separator);
  wchar_t* expected = nullptr;
  // Threads may build the text at the same time; one pointer wins, and a loser deletes its own and
  // returns the winner's, which the failed exchange left in `expected`.
  if (!published.compare_exchange_strong(expected, framed)) {
    delete[] framed;
    return expected;
  }
  return framed;
}

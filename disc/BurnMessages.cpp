/*
 * Looks up burning messages by id and turns them, with the caller's arguments, into finished text.
 * Rendering runs in two passes: the parser splits an entry into conversions and visible text, then
 * each conversion is formatted on its own and the results are put in where the visible text names
 * them. The parser's vectors run in parallel, so index k means the same argument throughout. Bad
 * declarations, unknown ids and absent arguments raise no error; they give plain, empty or zero
 * text. The only shared data is a constant table.
 */
#include "disc/BurnMessages.h"

#include <cwchar>
#include <iterator>

namespace {

constexpr std::size_t kRenderLimit = 1023;
// Inserts are named by one digit, "%0" to "%9", so an eleventh argument could not be reached.
constexpr int kMaxConversions = 10;
constexpr std::size_t kMaxConversionLength = 13;

// "*" must stay out of this set: it would make swprintf read a width argument, and FormatOne
// passes just one value.
bool IsSpecChar(wchar_t c) { return c == L'#' || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9'); }
// wcschr also finds the terminating null, so without the test for 0 a null character would count
// as a type letter.
bool IsTypeLetter(wchar_t c) { return std::wcschr(L"diuxXcspN", c) != nullptr && c != 0; }

// Gives 260 when there is no ".", and stops at 260 while still reading digits, so a long run of
// digits cannot overflow the int.
int PrecisionOf(const std::wstring& conversion) {
  const std::size_t dot = conversion.find(L'.');
  if (dot == std::wstring::npos) return 260;
  int value = 0;
  for (std::size_t i = dot + 1; i < conversion.size() && conversion[i] >= L'0' && conversion[i] <= L'9'; ++i) {
    value = value * 10 + (conversion[i] - L'0');
    if (value > 260) return 260;
  }
  return value;
}

std::wstring FormatOne(const std::wstring& conversion, wchar_t letter, int precision, const TypedArg& arg) {
  // "N" prints nothing but still takes up an index: in entry 8000 the path is %0, the code %1, and
  // %2 comes out empty.
  if (letter == L'N') return {};
  // The conversion without its "l" and letter: flags, width and precision.
  std::wstring spec = conversion.substr(0, conversion.size() - 1);
  // The "l" has to go because the value is passed as a 32-bit int or unsigned: "%lu" is formatted
  // as "%u".
  if (!spec.empty() && spec.back() == L'l') spec.pop_back();
  wchar_t out[1100] = {};
  int ret = 0;
  switch (letter) {
    case L'd':
    case L'i':
      ret = std::swprintf(out, std::size(out), (spec + L"d").c_str(), static_cast<int>(arg.number));
      break;
    case L'u':
    case L'x':
    case L'X':
      ret = std::swprintf(out, std::size(out), (spec + letter).c_str(), static_cast<unsigned>(arg.number));
      break;
    case L'c':
      // "lc" here and "ls" below make swprintf take wide characters whatever the platform's
      // reading of plain "c" and "s".
      ret = std::swprintf(out, std::size(out), (spec + L"lc").c_str(), static_cast<wint_t>(arg.number & 0xFFFF));
      break;
    case L's':
      ret = std::swprintf(out, std::size(out), (spec + L"ls").c_str(), arg.text.c_str());
      break;
    case L'p': {
      // The path is shortened before formatting, to at most precision - 1 characters, so the
      // precision still in the spec does not cut off its end.
      const std::wstring path = ShortenMessagePath(arg.text, precision);
      ret = std::swprintf(out, std::size(out), (spec + L"ls").c_str(), path.c_str());
      break;
    }
    default:
      break;
  }
  // A width beyond the buffer formats nothing.
  if (ret < 0) return {};
  return out;
}

// The texts are string literals, so a pointer handed out by BurnMessageEntry stays valid for the
// whole run.
struct Entry {
  unsigned id;
  const wchar_t* text;
};

// The burning code's texts as the program's string table holds them.
const Entry kEntries[] = {
    {579, L"Schreiben oder Schreibsimulation einer CD-R beendet."},
    {3004, L"Hinweis"},
    {3005, L"Warnung"},
    {3006, L"Fehler"},
    {3007, L"SCHWERER AUSNAHMEFEHLER"},
    {3010, L"%s%z%0"},
    {3020, L"%.32p%zCannot create file %0"},
    {3050, L"%c%zInformation about compact disc in drive '%0:'"},
    {3051, L"%u%zdisc is writable,\nsession %0 open and empty"},
    {3052, L"%u%zdisc is writable,\nsession %0 not yet finalised"},
    {3053, L"%u%zdisc is not writable,\neither write protected or closed"},
    {3054, L"%lu%2.2u%2.2u%2.2u%z%0 audio frames\n%1:%2:%3 MSF"},
    {3055, L"%lu%2.2u%2.2u%2.2u%z-%0 audio frames \n-%1:%2:%3 MSF"},
    {3060, L"leere (neue) CD"},
    {3063, L"Daten-CD, unbekanntes Format"},
    {3064, L"Digitale Audio-CD"},
    {3065, L"Multisession-CD, unbekanntes Format"},
    {3066, L"CD-BRIDGE"},
    {3067, L"CD-I CD"},
    {8000,
     L"%.32p%u%N%zUnable to load (code %1) library module '%0'!\n\nPlease verify the existence of the named module "
     L"and, if necessary, re-install %2."},
    {8004, L"%zOut of memory !"},
    {8006, L"%s%zInternal or unexpected error (%0) !"},
    {8028, L"Keinen CD-/DVD-Brenner gefunden!"},
    {8700, L"%zNumber of indexes exceeds 99. Please correct your TOC file and retry the operation."},
    {8156, L"%zDer Brenner kann keine Sub-Indizes schreiben. Die CD wird ohne sie geschrieben."},
    {8157, L"%zDer Brenner kann keinen Kopierschutz schreiben. Die CD wird ohne ihn geschrieben."},
    {8158, L"%zDer Brenner kann die Kennung der Zweitkopie nicht schreiben. Die CD wird ohne sie geschrieben."},
    {8159, L"%zDer Brenner kann keine Katalognummer schreiben. Die CD wird ohne sie geschrieben."},
    {8160, L"%zDer Brenner kann keine ISRC-Codes schreiben. Die CD wird ohne sie geschrieben."},
    {8161,
     L"%zDer Brenner kann weitere Sessions nur zum Teil vorbereiten. Soll die CD im Track-At-Once-Modus "
     L"geschrieben werden?"},
    {8702,
     L"%u%u%zNumber of sub-indexes within track %0 (index no. %1) exceeds 98. Please correct your TOC file and "
     L"retry the operation."},
    {8704,
     L"%s%s%zEs existiert nicht gen\u00fcgend freier Platz auf der eingelegten CD-R. Legen Sie bitte ein Medium mit "
     L"mindestens %0 freien Frames ein und wiederholen Sie den Vorgang noch einmal."},
    {8710,
     L"%u%u%s%zTwo sub-indexes found at address %2 within track %0 (index no. %1). One of them will be ignored."},
    {8712, L"%zAuf die eingelegte CD kann nicht geschrieben werden. Bitte legen Sie eine leere CD-R ein."},
    {8730, L"%zChecking TOC"},
    {8731, L"%u%zWriting lead-in area and track %0"},
    {8732, L"%u%zWriting track %0"},
    {8733, L"%zWriting lead-out area"},
    {8734, L"%zWriting ended"},
    {8735, L"%s%zTotal time: %0 minutes"},
    {8736, L"%u%zWriting lead-in and lead-out area"},
    {8740, L"%zSimulated writing of TOC has successfully been completed."},
    {8742, L"%zWriting of TOC has successfully been completed."},
    {8744, L"%zWriting of TOC has been completed with errors."},
    {8748, L"%u%u%u%zWriting CD"},
    {8902, L"%zWaiting for CD-R drive..."},
    {8952, L"%u%z------------------------------------------------------------\nLoading disc %0"},
};

}  // namespace

// Reads conversions from the start until "%z". An entry such as "Hinweis" fails at its first
// character and is shown whole, while "%u%zWriting track %0" gives one conversion and the text
// "Writing track %0".
TypedDeclaration ParseTypedDeclaration(const std::wstring& entry) {
  TypedDeclaration d;
  std::size_t i = 0;
  const std::size_t n = entry.size();
  bool closed = false;
  bool ok = true;
  while (ok && i < n) {
    if (entry[i] != L'%') {
      ok = false;
      break;
    }
    if (i + 1 < n && entry[i + 1] == L'z') {
      i += 2;
      closed = true;
      break;
    }
    const std::size_t start = i++;
    while (i < n && IsSpecChar(entry[i])) ++i;
    bool longFlag = false;
    if (i < n && entry[i] == L'l') {
      longFlag = true;
      ++i;
      if (i < n && entry[i] == L'l') ok = false;  // a second "l"
    }
    if (!ok || i >= n || !IsTypeLetter(entry[i])) {
      ok = false;
      break;
    }
    const wchar_t letter = entry[i];
    if (longFlag && (letter == L'c' || letter == L's' || letter == L'p')) ok = false;
    // The length counts the "%" and the letter too.
    if (i - start + 1 > kMaxConversionLength) ok = false;
    if (static_cast<int>(d.conversions.size()) >= kMaxConversions) ok = false;
    if (!ok) break;
    std::wstring conversion = entry.substr(start, i - start + 1);
    d.pathPrecision.push_back(letter == L'p' ? PrecisionOf(conversion) : -1);
    // Only the stored conversion changes to "s"; `letters` keeps the "N" or "p" by which FormatOne
    // picks its case.
    if (letter == L'N' || letter == L'p') conversion.back() = L's';
    d.conversions.push_back(conversion);
    d.letters.push_back(letter);
    ++i;
  }
  if (ok && closed) {
    d.valid = true;
    d.visible = entry.substr(i);
  } else {
    // Drops conversions read before the failure, so a half-read declaration inserts no arguments.
    d = TypedDeclaration();
    d.visible = entry;
  }
  return d;
}

std::wstring ShortenMessagePath(const std::wstring& path, int precision) {
  if (precision > 260) precision = 260;
  // The head can take six characters ("C:\..."), so a precision of 7, with room for 6, is the
  // smallest that holds it.
  if (precision <= 6) return {};
  const std::size_t room = static_cast<std::size_t>(precision - 1);
  if (path.size() <= room) return path;
  std::wstring head;
  std::size_t at = 0;
  if (path.size() >= 2 && path[1] == L':') {
    head = path.substr(0, 2);
    at = 2;
  }
  if (at < path.size() && path[at] == L'\\') head += L'\\';
  head += L"...";
  // The longest tail that starts at a back slash and still fits.
  std::wstring tail;
  // The search starts behind the leading back slash, which is already in the head. With precision
  // 32 (room 31), the 34 characters of "C:\Musik\Alben\Sommer\Titel 01.mp3" are too long; the tail
  // from "\Alben" would make 32, so the next one gives "C:\...\Sommer\Titel 01.mp3". If no tail
  // fits, the head stands alone.
  for (std::size_t slash = path.find(L'\\', at + 1); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
    if (head.size() + path.size() - slash <= room) {
      tail = path.substr(slash);
      break;
    }
  }
  std::wstring out = head + tail;
  if (out.size() > room) out.resize(room);
  return out;
}

std::wstring RenderTypedMessage(const std::wstring& entry, const std::vector<TypedArg>& args) {
  const TypedDeclaration d = ParseTypedDeclaration(entry);
  std::vector<std::wstring> inserted;
  for (std::size_t k = 0; k < d.conversions.size(); ++k) {
    // An absent argument counts as number 0 and empty text, so "%u" shows "0" and "%s" nothing.
    // Surplus arguments are ignored.
    const TypedArg none(0);
    const TypedArg& arg = k < args.size() ? args[k] : none;
    inserted.push_back(FormatOne(d.conversions[k], d.letters[k], d.pathPrecision[k], arg));
  }
  std::wstring out;
  const std::wstring& text = d.visible;
  for (std::size_t i = 0; i < text.size() && out.size() < kRenderLimit; ++i) {
    if (text[i] != L'%') {
      out += text[i];
      continue;
    }
    if (i + 1 >= text.size()) break;  // "%" at the very end
    const wchar_t next = text[++i];
    if (next >= L'0' && next <= L'9') {
      const std::size_t k = static_cast<std::size_t>(next - L'0');
      // Inserted text is not scanned again, so a "%" in a file name stays as it is. An index
      // without a conversion adds nothing.
      if (k < inserted.size()) out += inserted[k];
    } else {
      // Other characters stand for themselves, which makes "%%" a single "%".
      out += next;
    }
  }
  // One insert can carry the text past the limit that the loop tests only between steps.
  if (out.size() > kRenderLimit) out.resize(kRenderLimit);
  return out;
}

// Scans from the front because the table is not sorted by id (8700 stands before 8156). The result
// is never null, so callers can build a string from it directly.
const wchar_t* BurnMessageEntry(unsigned id) {
  for (const Entry& e : kEntries)
    if (e.id == id) return e.text;
  return L"";
}

std::wstring LoadTypedMessage(std::size_t size, unsigned id, int count, const std::vector<TypedArg>& args) {
  // `size` counts a terminating null as a buffer size does; 0 must leave here, or size - 1 below
  // would wrap around.
  if (count <= 0 || size == 0) return {};
  std::wstring out = RenderTypedMessage(BurnMessageEntry(id), args);
  // Only the first entry is rendered. With id 3005 and count 2 the result is "WarnungFehler", and
  // an id without an entry adds nothing.
  for (int k = 1; k < count; ++k) out += BurnMessageEntry(id + static_cast<unsigned>(k));
  if (out.size() > size - 1) out.resize(size - 1);
  return out;
}

std::wstring FormatTypedMessage(unsigned id, const std::vector<TypedArg>& args) {
  return LoadTypedMessage(kRenderLimit + 1, id, 1, args);
}

// A second has 75 frames and a minute 4500: 10000 frames give 2 minutes, 13 seconds and 25 frames,
// "02:13:25". Minutes may take more than two digits; the largest count needs six, which the buffer
// holds.
std::wstring FormatCdFrames(std::uint32_t frames) {
  wchar_t out[32];
  std::swprintf(out, std::size(out), L"%02u:%02u:%02u", frames / 4500, (frames % 4500) / 75, frames % 75);
  return out;
}

/*
 * Turns a mask such as "[R0]-[T]" into file names for a list of media records. Each mask change
 * runs ParseMask, which collects the placeholders and settles the abbreviation selection.
 * BuildName depends on that result: it expands the placeholders for one item, adds the extension,
 * applies the abbreviations and cleans the path. NextName and NextRename wrap it, for a given item
 * or for the one at the shared cursor, which then moves on. The constructors load the abbreviation
 * list, and the destructor writes it back if it was changed.
 */
#include "tagtools/RenameEx.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <set>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr const wchar_t* kAbbreviationSection = L"MRAbbrevList";

// The delimiters that may stand between the words of a phrase.
constexpr wchar_t kDelimiters[] = {
    0x0020, 0x005C, 0x0022, 0x005E, 0x00B0, 0x0021, 0x00A7, 0x0024, 0x0025, 0x0026, 0x002F,
    0x0028, 0x0029, 0x005B, 0x005D, 0x007B, 0x007D, 0x003D, 0x003F, 0x00B4, 0x0060, 0x002B,
    0x002A, 0x007E, 0x0023, 0x0027, 0x002C, 0x003B, 0x002E, 0x003A, 0x002D, 0x005F, 0x0040};

bool IsDelimiter(wchar_t c) { return std::find(std::begin(kDelimiters), std::end(kDelimiters), c) != std::end(kDelimiters); }

// CharUpperW converts a single character when the pointer's high-order part is zero, and returns
// the result the same way, hence the casts.
wchar_t Upper(wchar_t c) {
  return static_cast<wchar_t>(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(c)))));
}

OvString Upper(const OvString& text) {
  OvString copy(text);
  copy.MakeUpper();
  return copy;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The start of every character as the platform steps over them (a base
// character with its combining marks is one), and the end.
std::vector<int> CharacterStarts(const OvString& value) {
  std::vector<int> starts;
  const wchar_t* begin = value;
  const wchar_t* p = begin;
  while (*p != 0) {
    starts.push_back(static_cast<int>(p - begin));
    // Stepping by at least one unit guarantees that the loop ends. A base letter with one
    // combining mark followed by "x" gives the starts 0 and 2 and the end 3, so the character
    // count is the vector's size less one.
    const wchar_t* next = CharNextW(p);
    p = next > p ? next : p + 1;
  }
  starts.push_back(static_cast<int>(p - begin));
  return starts;
}

// Characters first..last (from 1, inclusive) of the value.
OvString Characters(const OvString& value, const std::vector<int>& starts, int first, int last) {
  const int count = static_cast<int>(starts.size()) - 1;
  first = std::max(first, 1);
  last = std::min(last, count);
  if (first > last) return OvString();
  return value.Mid(starts[static_cast<size_t>(first - 1)], starts[static_cast<size_t>(last)] - starts[static_cast<size_t>(first - 1)]);
}

// The record's display name, its file name with extension; the record's
// name when its path has none. (A copied or converted record may still
// carry its source's name.)
OvString DisplayName(const CFileInfo& record) {
  const OvString file = record.GetPath().GetFileNameAndExt();
  return !file.IsEmpty() ? file : OvString(record.GetName());
}

// Cuts at the last dot only: "a.b.mp3" gives "a.b", and ".mp3" gives an empty stem.
OvString Stem(const OvString& name) {
  const int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

// On failure `out` keeps what the caller put there; the callers pass a zeroed structure, so the
// placeholder then shows zeros.
bool LocalTime(const FILETIME& utc, SYSTEMTIME& out) {
  FILETIME local{};
  return ::FileTimeToLocalFileTime(&utc, &local) && ::FileTimeToSystemTime(&local, &out);
}

OvString Padded(int value, int digits) {
  OvString text;
  if (digits < 2)
    text.Format(L"%d", value);
  else
    text.Format(L"%0*d", digits, value);
  return text;
}

// One source serves all CRenameEx objects of the process. While it is null, [O] expands to
// nothing.
CRenameEx::CategorySource g_categorySource = nullptr;

}  // namespace

// The item works on its own copy of the record, so later changes to the caller's record don't
// reach it. The index is what [C] adds to the counter's start.
CRenameFileItem::CRenameFileItem(const CFileInfo& record, int index)
    : m_pRecord(std::make_shared<CFileInfo>(record)), m_nIndex(index) {}

void CRenameFileItem::SetFileInfo(CFileInfo* record) {
  if (record != nullptr) m_pRecord = std::make_shared<CFileInfo>(*record);
}

// For type 1 and types outside 0 to 7 the text stays as it is, so SetDefaultMask then parses the
// present mask again.
void GetDefaultRenameMask(OvString& text, int type) {
  static const wchar_t* const kMasks[] = {L"[N]",          L"",           L"[R0]-[T]",         L"[B]-[T]",
                                          L"[B]-[R0]-[T]", L"[A]-[B]-[R0]-[T]", L"[R0]-[A]-[T]", L"[A]-[T]"};
  if (type == 1 || type < 0 || type > 7) return;
  text = kMasks[type];
}

void CRenameEx::SetCategorySource(CategorySource source) { g_categorySource = source; }

CRenameEx::CRenameEx(const CFileInfoArray& records) {
  for (int i = 0; i < records.GetCount(); ++i) {
    const CFileInfo* record = records.GetAt(i);
    // The index is the place in the record array, not in m_Items: when the second of three records
    // is null, the items get the indexes 0 and 2.
    if (record != nullptr) m_Items.push_back(new CRenameFileItem(*record, i));
  }
  Init();
}

CRenameEx::CRenameEx(bool withButtons) {
  if (withButtons) {
    m_Buttons = {{5807, L"[N]"}, {5808, L"[T]"}, {5809, L"[R0]"}, {4436, L"[P]"},  {5810, L"[A]"},  {5811, L"[B]"},
                 {5812, L"[G]"}, {5813, L"[C]"}, {4437, L"[YMD]"}, {4438, L"[hms]"}, {6056, L"[O]"}, {6057, L"[K]"}};
  }
  Init();
}

// Must run after the constructor has filled m_Items, since the cursor is taken from the list's
// beginning.
void CRenameEx::Init() {
  m_Cursor = m_Items.begin();
  LoadAbbreviations();
}

CRenameEx::~CRenameEx() {
  SaveAbbreviations();
  for (CRenameCB* item : m_Items) item->Release();
}

void CRenameEx::AppendItem(CRenameCB* item) {
  if (item == nullptr) return;
  // A cursor at the end means that the list is empty or used up. It is then set on the new item,
  // so that the next call without an item returns it instead of reporting the end.
  const bool atEnd = m_Cursor == m_Items.end();
  m_Items.push_back(item);
  if (atEnd) m_Cursor = std::prev(m_Items.end());
}

// Returns true for a mask with a syntax error too; the error only shows when BuildName returns
// eMaskSyntaxError.
bool CRenameEx::SetMask(const wchar_t* text) {
  m_sMask = text != nullptr ? text : L"";
  ParseMask();
  m_bNamesUnique = false;
  return true;
}

OvString CRenameEx::SetDefaultMask(int type) {
  GetDefaultRenameMask(m_sMask, type);
  ParseMask();
  m_bNamesUnique = false;
  return m_sMask;
}

// Collects the placeholders, brackets included, in mask order; BuildName relies on that order. An
// unclosed bracket drops the whole list. A mask with "[K?]" asks the link window for a choice on
// each parse, so also on every InsertPlaceholder.
void CRenameEx::ParseMask() {
  m_Placeholders.clear();
  m_bSyntaxError = false;
  m_nFirstAbbreviation = -1;
  const int length = m_sMask.GetLength();
  for (int i = 0; i < length; ++i) {
    if (m_sMask[i] != L'[') continue;
    if (i + 1 < length && m_sMask[i + 1] == L'[') {
      ++i;
      continue;
    }
    int end = -1;
    for (int j = i + 1; j < length; ++j) {
      if (m_sMask[j] != L']') continue;
      if (j + 1 < length && m_sMask[j + 1] == L']') break;  // "]]" inside a placeholder
      end = j;
      break;
    }
    if (end < 0) {
      m_Placeholders.clear();
      m_bSyntaxError = true;
      break;
    }
    const OvString placeholder = m_sMask.Mid(i, end - i + 1);
    m_Placeholders.push_back(placeholder);
    if (m_nFirstAbbreviation < 0 && Upper(placeholder).Find(L'K', 1) > 0) m_nFirstAbbreviation = i;
    i = end;
  }
  // The selection comes from the first placeholder that begins with K.
  m_sAbbreviationSelection.Empty();
  const OvString* first = nullptr;
  for (const OvString& p : m_Placeholders)
    if (p.GetLength() > 1 && (p[1] == L'K' || p[1] == L'k')) {
      first = &p;
      break;
    }
  if (first == nullptr) {
    m_nFirstAbbreviation = -1;
    return;
  }
  // What is left between the brackets is the selection: "[K1,3]" gives "1,3", "[K?]" gives "?" and
  // asks for a choice, and "[K]" leaves nothing, which stands for all abbreviations.
  OvString selection = *first;
  selection.TrimLeft(L" [kK");
  selection.TrimRight(L" ],.");
  m_sAbbreviationSelection = selection;
  if (m_sAbbreviationSelection.Find(L'?') >= 0)
    SelectAbbreviations();
  else if (m_sAbbreviationSelection.IsEmpty())
    m_sAbbreviationSelection = AllAbbreviations();
}

// Cuts a part out of the value; for "Symphony", [N5] gives "Symph", [N5-] "hony", [N-5] "phony"
// and [N2-4] "ymp". With a second dash, the value is cut before the last occurrence of the text
// behind that dash, whatever its case: "[N-3-(]" makes "Song (live)" into "Song ". That form needs
// a value longer than the number. A form that fits none of these returns the value whole.
OvString CRenameEx::GetPlaceholderRange(const OvString& placeholder, int from, const OvString& value) {
  // The numbers (the first two runs of digits), where the first dash
  // stands, and the search text after a second dash.
  int numbers[2] = {0, 0};
  int count = 0;
  int numbersBeforeDash = -1;  // how many numbers stood before the first dash
  bool search = false;
  OvString searchText;
  const int end = placeholder.GetLength() - 1;  // the closing bracket
  int dashes = 0;
  for (int i = from; i < end; ++i) {
    const wchar_t c = placeholder[i];
    if (IsDigit(c)) {
      int n = 0;
      while (i < end && IsDigit(placeholder[i])) {
        // Further digits are dropped once n has nine of them, which keeps it within an int; the
        // loop still steps over them.
        if (n < 100000000) n = n * 10 + (placeholder[i] - L'0');
        ++i;
      }
      --i;
      // Only two numbers are stored but all are counted, so a placeholder with three numbers
      // matches no form below and leaves the value whole.
      if (count < 2) numbers[count] = n;
      ++count;
    } else if (c == L'-') {
      if (++dashes == 1) {
        numbersBeforeDash = count;
      } else {
        search = true;
        searchText = placeholder.Mid(i + 1, end - i - 1);
        searchText.Replace(L"]]", L"]");
        break;
      }
    }
  }
  if (count == 0) return value;
  const std::vector<int> starts = CharacterStarts(value);
  const int length = static_cast<int>(starts.size()) - 1;
  if (search) {
    if (count != 1) return value;
    const int n = numbers[0];
    if (length <= n) return value;
    if (searchText.IsEmpty()) return Characters(value, starts, length - n + 1, length);
    if (searchText.GetLength() > value.GetLength()) return value;
    const OvString upperValue = Upper(value), upperSearch = Upper(searchText);
    int found = -1;
    // Searching on from one character behind each hit leaves the last occurrence in `found`, even
    // when occurrences overlap.
    for (int at = upperValue.Find(upperSearch); at >= 0; at = upperValue.Find(upperSearch, at + 1)) found = at;
    return found >= 0 ? value.Left(found) : value;
  }
  if (count == 1 && dashes == 0) {
    if (numbers[0] == 0) return value;
    return Characters(value, starts, 1, numbers[0]);
  }
  if (count == 1 && dashes == 1) {
    const int n = numbers[0];
    if (numbersBeforeDash == 1) {  // [N5-]
      if (n == 0 || n > length) return value;
      return Characters(value, starts, n, length);
    }
    if (n == 0 || n >= length) return value;  // [N-5]
    return Characters(value, starts, length - n + 1, length);
  }
  if (count == 2 && dashes == 1 && numbersBeforeDash == 1) {
    // The order of the two numbers doesn't matter: [N4-2] equals [N2-4]. An upper end past the
    // value is cut back by Characters.
    const int low = std::min(numbers[0], numbers[1]), high = std::max(numbers[0], numbers[1]);
    if (low == 0 || low > length) return value;
    return Characters(value, starts, low, high);
  }
  return value;
}

// Picks the source by the letter after the bracket, in either case. A missing tag still returns
// true, with an empty value; false means no record, a placeholder without a field letter, or an
// unknown field. The order of the tests matters: "HMS" must be tried before the date letters,
// because its M would also match those.
bool CRenameEx::ExpandPlaceholder(CRenameCB* item, const OvString& placeholder, OvString& value) const {
  value.Empty();
  const CFileInfo* record = item != nullptr ? item->GetFileInfo() : nullptr;
  if (record == nullptr || placeholder.GetLength() < 3) return false;
  const OvString upper = Upper(placeholder);
  const wchar_t field = upper[1];
  bool range = true, caseLetter = true;
  int rangeFrom = 1;
  if (field == L'N') {
    value = Stem(DisplayName(*record));
  } else if (upper.Find(L'K', 1) > 0) {
    return true;  // marks the abbreviation selection
  } else if (field == L'T') {
    if (record->HasTitle()) value = record->GetTitle();
  } else if (field == L'R') {
    range = caseLetter = false;
    if (record->HasTrackNumber()) {
      // Each zero adds one digit to a width of one: track 7 becomes "07" with [R0] and "007" with
      // [R00].
      int zeros = 0;
      for (int i = 2; i < upper.GetLength() - 1; ++i)
        if (upper[i] == L'0') ++zeros;
      const int track = static_cast<WORD>(record->GetTrackNumber());
      if (zeros > 0)
        value.Format(L"%0*d", zeros + 1, track);
      else
        value.Format(L"%d", track);
    }
  } else if (field == L'P') {
    value.Format(L"%u", record->HasDate() ? static_cast<unsigned>(record->GetYear()) : 0u);
  } else if (field == L'A') {
    if (record->HasArtist()) value = record->GetArtist();
  } else if (field == L'B') {
    if (record->HasAlbum()) value = record->GetAlbum();
  } else if (field == L'G') {
    if (record->HasGenre()) value = record->GetGenre();
  } else if (field == L'C') {
    range = caseLetter = false;
    // With start 1 and three digits, the item of index 4 gets "005". The number depends on the
    // item and not on the calls made, so building a name twice gives the same result.
    value = Padded(m_nCounterStart + item->Index(), m_nCounterDigits);
  } else if (field == L'O') {
    // The separator follows the O, or the case letter when that is an O.
    int at = upper.GetLength() > 3 && upper[2] == L'O' ? 3 : 2;
    OvString separator;
    const wchar_t c = at < upper.GetLength() ? placeholder[at] : L']';
    // A single dash belongs to the range, so a dash as separator has to be doubled. For the
    // categories "Rock" and "Jazz", "[O;6]" joins them to "Rock;Jazz" and the range from behind
    // the separator then leaves "Rock;J".
    if (c == L'-' && at + 1 < upper.GetLength() && placeholder[at + 1] == L'-') {
      separator = L"-";
      rangeFrom = at + 2;
    } else if (!IsDigit(c) && c != L']' && c != L'-') {
      separator += c;
      rangeFrom = at + 1;
    } else {
      rangeFrom = at;
    }
    if (g_categorySource != nullptr) {
      const std::vector<OvString> names = g_categorySource(record->GetPath().ToString());
      for (size_t i = 0; i < names.size(); ++i) {
        if (i != 0) value += separator;
        value += names[i];
      }
    }
  } else if (upper.Find(L"HMS", 1) > 0) {
    range = caseLetter = false;
    const int at = upper.Find(L"HMS", 1);
    SYSTEMTIME time{};
    LocalTime(m_bUseCreationTime ? record->GetCreated() : record->GetModified(), time);
    // The character right behind the letters separates the parts: "[hms]" gives "142530" and
    // "[hms-]" gives "14-25-30".
    const wchar_t separator = at + 3 < upper.GetLength() ? placeholder[at + 3] : L']';
    if (separator == L']')
      value.Format(L"%02d%02d%02d", time.wHour, time.wMinute, time.wSecond);
    else
      value.Format(L"%02d%c%02d%c%02d", time.wHour, separator, time.wMinute, separator, time.wSecond);
  } else if (upper.FindOneOf(L"YMD") > 0) {
    range = caseLetter = false;
    SYSTEMTIME time{};
    LocalTime(m_bUseCreationTime ? record->GetCreated() : record->GetModified(), time);
    OvString separator;
    bool day = false, month = false, year = false;
    std::vector<OvString> parts;
    // The parts follow the order in which D, M and Y first appear, and repeated letters are
    // skipped; the first other character becomes the separator. "[YYYY-MM-DD]" thus gives the same
    // as "[Y-MD]", for example "2024-07-05".
    for (int i = 1; i < upper.GetLength(); ++i) {
      const wchar_t c = upper[i];
      OvString part;
      if (c == L'D' && !day) {
        day = true;
        part.Format(L"%02d", time.wDay);
      } else if (c == L'M' && !month) {
        month = true;
        part.Format(L"%02d", time.wMonth);
      } else if (c == L'Y' && !year) {
        year = true;
        part.Format(L"%04d", time.wYear);
      } else if (c != L'D' && c != L'M' && c != L'Y' && c != L'[' && c != L']' && separator.IsEmpty()) {
        separator += placeholder[i];
      }
      if (!part.IsEmpty()) parts.push_back(part);
    }
    for (const OvString& part : parts) {
      value += part;
      value += separator;
    }
    // The loop above puts a separator behind the last part too, and it is taken off here.
    if (!separator.IsEmpty())
      while (value.GetLength() > 0 && value.Right(separator.GetLength()) == separator)
        value = value.Left(value.GetLength() - separator.GetLength());
  } else {
    return false;
  }
  if (range) value = GetPlaceholderRange(placeholder, rangeFrom, value);
  if (caseLetter && placeholder.GetLength() > 3) {
    // The field letter repeated sets the case, and its own case decides which: "[TT]" gives
    // capitals, "[Tt]" small letters.
    const wchar_t third = placeholder[2];
    if (third == field)
      value.MakeUpper();
    else if (Upper(third) == field && third != field)
      value.MakeLower();
  }
  return true;
}

namespace {

// A value never makes a folder: its separators become "-" (as the
// file-system correction makes of any "/"); a ".." between the mask's
// backslashes is left out by BelowTheFolder.
OvString WithoutPathParts(OvString value) {
  value.Replace(L'\\', L'-');
  value.Replace(L'/', L'-');
  return value;
}

// The mask's own backslashes make sub-folders, and only below the file's
// folder: empty, "." and ".." parts are left out.
OvString BelowTheFolder(const OvString& text) {
  OvString result, part;
  // Called at each backslash and once more after the loop, because the last part has none behind
  // it. "..\Live\.\a.mp3" becomes "Live\a.mp3".
  auto flush = [&] {
    if (!part.IsEmpty() && part != L"." && part != L"..") {
      if (!result.IsEmpty()) result += L"\\";
      result += part;
    }
    part.Empty();
  };
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] == L'\\')
      flush();
    else
      part += text[i];
  }
  flush();
  return result;
}

}  // namespace

// Builds one name without touching the cursor. On an unknown placeholder, `name` carries that
// placeholder instead of a file name, so the caller can show it.
int CRenameEx::BuildName(CRenameCB* item, OvString& name) {
  name.Empty();
  if (m_bSyntaxError) return eMaskSyntaxError;
  OvString text = m_sMask;
  int from = 0;
  for (const OvString& placeholder : m_Placeholders) {
    const int at = text.Find(placeholder, from);
    if (at < 0) continue;
    OvString value;
    if (!ExpandPlaceholder(item, placeholder, value)) {
      name = placeholder;
      return eUnknownPlaceholder;
    }
    // Has to happen before the value is put in: afterwards its backslashes could not be told from
    // the mask's own, which make folders.
    value = WithoutPathParts(value);
    text = text.Left(at) + value + text.Mid(at + placeholder.GetLength());
    // The search goes on behind the inserted value, so a title that contains "[A]" is not expanded
    // itself.
    from = at + value.GetLength();
  }
  const CFileInfo* record = item != nullptr ? item->GetFileInfo() : nullptr;
  if (record != nullptr) {
    const OvString display = DisplayName(*record);
    const int dot = display.ReverseFind(L'.');
    if (dot >= 0) text += display.Mid(dot);
  }
  // The abbreviations see the text with its extension. BelowTheFolder comes last so that it also
  // drops the "." and ".." parts that an abbreviation or the correction brings in.
  ApplyAbbreviations(text);
  OvPath::CorrectPathForFileSystem(text);
  name = BelowTheFolder(text);
  return eNameBuilt;
}

// A given item is returned as it is and leaves the cursor alone; null takes the item at the cursor
// and moves on.
CRenameCB* CRenameEx::TakeItem(CRenameCB* item) {
  if (item != nullptr) return item;
  if (m_Cursor == m_Items.end()) return nullptr;
  return *m_Cursor++;
}

int CRenameEx::CounterDigitsOfItems() const {
  // At least one item is assumed, as log10(0) has no finite value. Twelve items give two digits.
  const size_t count = std::max<size_t>(m_Items.size(), 1);
  return static_cast<int>(std::log10(static_cast<double>(count))) + 1;
}

// With a counter above 0, the number goes before the extension: in a list of twelve items,
// "Song.mp3" with counter 3 becomes "Song_03.mp3". A name without a dot then returns eNoStem,
// though `name` already holds the built text. Without a further item `name` is left unchanged.
int CRenameEx::NextName(CRenameCB* item, OvString& name, int counter) {
  item = TakeItem(item);
  if (item == nullptr) return eNoFurtherItem;
  const int code = BuildName(item, name);
  if (code != eNameBuilt || counter <= 0) return code;
  const int dot = name.ReverseFind(L'.');
  if (dot < 0) return eNoStem;
  OvString numbered;
  numbered.Format(L"%s_%0*u%s", static_cast<const wchar_t*>(name.Left(dot)), CounterDigitsOfItems(),
                  static_cast<unsigned>(counter), static_cast<const wchar_t*>(name.Mid(dot)));
  name = numbered;
  return eNameBuilt;
}

// Unlike NextName it accepts a name without a dot and puts the counter at its end, but refuses one
// that begins with its only dot, such as ".mp3" from an empty title. Both paths are set only on
// success.
int CRenameEx::NextRename(CRenameCB* item, OvString& newPath, OvString& oldPath, int counter) {
  item = TakeItem(item);
  if (item == nullptr) return eNoFurtherItem;
  OvString name;
  const int code = BuildName(item, name);
  if (code != eNameBuilt) return code;
  const int dot = name.ReverseFind(L'.');
  if (dot == 0) return eNoStem;
  if (counter > 0) {
    OvString numbered;
    if (dot < 0)
      numbered.Format(L"%s_%0*u", static_cast<const wchar_t*>(name), CounterDigitsOfItems(),
                      static_cast<unsigned>(counter));
    else
      numbered.Format(L"%s_%0*u%s", static_cast<const wchar_t*>(name.Left(dot)), CounterDigitsOfItems(),
                      static_cast<unsigned>(counter), static_cast<const wchar_t*>(name.Mid(dot)));
    name = numbered;
  }
  const CFileInfo* record = item->GetFileInfo();
  oldPath = record != nullptr ? record->GetPath().ToString() : OvString();
  // Starting from the old path keeps the folder; only the name part, with any sub-folders of the
  // mask, is replaced.
  OvPath target(record != nullptr ? record->GetPath() : OvPath());
  target.SetFileNameAndExt(name);
  newPath = target.ToString();
  return eNameBuilt;
}

// Null is an error here and doesn't mean the next item, as it does for NextName. Numbers below 1
// add no suffix.
int CRenameEx::BuildNumberedName(CRenameCB* item, OvString& name, int number) {
  if (item == nullptr) {
    name.Empty();
    return eNoFurtherItem;
  }
  return NextName(item, name, number > 0 ? number : 0);
}

void CRenameEx::ResetIteration() { m_Cursor = m_Items.begin(); }

// A hit also moves the cursor behind the found item, so the next call without an item continues
// from there. Without a hit the cursor stays.
CRenameCB* CRenameEx::FindItem(const CFileInfo* record) {
  if (record == nullptr) return nullptr;
  const OvString& path = record->GetPath().ToString();
  for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
    const CFileInfo* own = (*it)->GetFileInfo();
    if (own != nullptr && own->GetPath().ToString().CompareNoCase(path) == 0) {
      m_Cursor = std::next(it);
      return *it;
    }
  }
  return nullptr;
}

// A name that cannot be built counts as a failure as well. The flag is set only after all items
// have passed, and each change of the mask clears it again.
bool CRenameEx::CheckNamesUnique() {
  m_bNamesUnique = false;
  std::set<std::wstring> seen;
  for (CRenameCB* item : m_Items) {
    OvString name;
    if (BuildName(item, name) != eNameBuilt) return false;
    if (!seen.insert(std::wstring(static_cast<const wchar_t*>(name))).second) return false;
  }
  m_bNamesUnique = true;
  return true;
}

// Keeps a new placeholder from landing inside another: in "[A]-[T]", caret 5 moves to 4, before
// "[T]", while caret 3 stays. A caret outside the text means its end.
int CRenameEx::AdjustInsertPosition(int caret) const {
  const int length = m_sMask.GetLength();
  if (caret < 0 || caret >= length) return length;
  // The last single "[" before the caret, with no other bracket between.
  int open = -1;
  for (int i = caret - 1; i >= 0; --i) {
    const wchar_t c = m_sMask[i];
    if (c != L'[' && c != L']') continue;
    // Both neighbours are checked because the caret may stand between the two brackets of a pair.
    const bool doubled = (i > 0 && m_sMask[i - 1] == c) || (i + 1 < length && m_sMask[i + 1] == c);
    if (doubled) {
      if (i > 0 && m_sMask[i - 1] == c) --i;
      continue;
    }
    if (c == L'[') open = i;
    break;
  }
  if (open < 0) return caret;
  for (int i = caret; i < length; ++i) {
    const wchar_t c = m_sMask[i];
    if (c != L'[' && c != L']') continue;
    const bool doubled = i + 1 < length && m_sMask[i + 1] == c;
    if (doubled) {
      ++i;
      continue;
    }
    // Only a closing bracket proves that the caret is inside a placeholder; an opening one means
    // the earlier bracket was never closed.
    return c == L']' ? open : caret;
  }
  return caret;
}

// An unknown button returns the mask unchanged, which includes every button when the object was
// made without the button table.
OvString CRenameEx::InsertPlaceholder(UINT buttonId, int caret) {
  const auto found = m_Buttons.find(buttonId);
  if (found == m_Buttons.end()) return m_sMask;
  m_sMask.Insert(AdjustInsertPosition(caret), found->second);
  ParseMask();
  m_bNamesUnique = false;
  return m_sMask;
}

// ---- abbreviations ----

void CRenameEx::LoadAbbreviations() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile ini = manager->OpenUserProgramIni();
  IniStringArray keys, values;
  if (!ini.GetSectionEntries(kAbbreviationSection, keys, values) || keys.empty() || keys.size() != values.size())
    return;
  // The numbers users select by come from the map's order and not from the order of the lines in
  // the ini file.
  for (size_t i = 0; i < keys.size(); ++i)
    if (!keys[i].IsEmpty() && !values[i].IsEmpty()) m_Abbreviations.SetAt(keys[i], values[i]);
}

void CRenameEx::SaveAbbreviations() {
  if (!m_bAbbreviationsModified) return;
  m_bAbbreviationsModified = false;
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile ini = manager->OpenUserProgramIni();
  ini.WriteString(kAbbreviationSection, nullptr, nullptr);
  for (const auto& entry : m_Abbreviations.Entries()) ini.WriteString(kAbbreviationSection, entry.first, entry.second);
  ini.Save();
}

// Gives "1,2,3" for three entries. The numbers start at 1, and ApplyAbbreviations takes the 1 off
// again.
OvString CRenameEx::AllAbbreviations() const {
  OvString all;
  for (int i = 1; i <= m_Abbreviations.GetCount(); ++i) {
    OvString number;
    number.Format(i == 1 ? L"%d" : L",%d", i);
    all += number;
  }
  return all;
}

void CRenameEx::SelectAbbreviations() {
  m_sAbbreviationSelection.Empty();
  if (m_hLinkWindow == nullptr) {
    if (!m_Abbreviations.IsEmpty()) m_sAbbreviationSelection = AllAbbreviations();
    return;
  }
  std::vector<int32_t> choice(kChoiceBufferEntries, 0);
  // SendMessageW returns only after the window has handled the message, so the local buffer lives
  // long enough to be filled.
  const LRESULT answer =
      ::SendMessageW(m_hLinkWindow, m_nLinkMessage, 0, reinterpret_cast<LPARAM>(choice.data()));
  OvString result;
  if (answer > 0) {
    // The answer is the number of entries chosen; it is limited to the buffer's size before it is
    // used as a loop bound.
    const int count = static_cast<int>(std::min<LRESULT>(answer, kChoiceBufferEntries));
    for (int i = 0; i < count; ++i) {
      OvString number;
      // The window answers with positions from 0: 0 and 4 become "1,5".
      number.Format(i == 0 ? L"%d" : L",%d", choice[static_cast<size_t>(i)] + 1);
      m_sAbbreviationSelection += number;
    }
    result = m_sAbbreviationSelection;
  } else if (answer == 0) {
    m_sAbbreviationSelection = AllAbbreviations();
    result = L"[K]";
  }
  // The receiver frees the text (delete[]).
  auto* text = new wchar_t[static_cast<size_t>(result.GetLength()) + 1];
  std::wmemcpy(text, result, static_cast<size_t>(result.GetLength()) + 1);
  // The post returns before the text is read, which is why the text is on the heap. If the post
  // fails, nobody receives it and it stays ours to free.
  if (!::PostMessageW(m_hLinkWindow, m_nLinkMessage, reinterpret_cast<WPARAM>(text), m_nFirstAbbreviation))
    delete[] text;
}

// Finds the words of the phrase in order, ignoring case, with any number of delimiters between
// them or none. "Symphony Orchestra" is found in "London symphony-_orchestra.mp3" at 7 with length
// 19. Word boundaries aren't checked, so "art" is also found in "party".
int CRenameEx::FindPhrase(const wchar_t* text, const wchar_t* phrase, int& length) {
  length = 0;
  if (text == nullptr || *text == 0 || phrase == nullptr) return -1;
  std::vector<OvString> words;
  for (const wchar_t* p = phrase; *p != 0;) {
    while (*p == L' ') ++p;
    const wchar_t* start = p;
    while (*p != 0 && *p != L' ') ++p;
    if (p > start) words.push_back(OvString(start).Left(static_cast<int>(p - start)));
  }
  if (words.empty()) return -1;
  const int textLength = static_cast<int>(std::wcslen(text));
  auto matchAt = [&](int at, const OvString& word) {
    if (at + word.GetLength() > textLength) return false;
    for (int i = 0; i < word.GetLength(); ++i)
      if (Upper(text[at + i]) != Upper(word[i])) return false;
    return true;
  };
  for (int attempt = 0; attempt < textLength; ++attempt) {
    int first = -1;
    for (int at = attempt; at + words[0].GetLength() <= textLength; ++at)
      if (matchAt(at, words[0])) {
        first = at;
        break;
      }
    if (first < 0) return -1;
    int end = first + words[0].GetLength();
    bool ok = true;
    for (size_t w = 1; w < words.size() && ok; ++w) {
      while (end < textLength && IsDelimiter(text[end])) ++end;
      if (!matchAt(end, words[w]))
        ok = false;
      else
        end += words[w].GetLength();
    }
    if (ok) {
      if (end - first == 0) return -1;
      length = end - first;
      return first;
    }
    attempt = first;  // the next attempt starts one character after this one
  }
  return -1;
}

// Must stay a strict comparison, as sorting requires; phrases of equal length then keep the order
// of the selection.
bool CRenameEx::CompareAbbreviationLength(const SAbbreviationEntry& a, const SAbbreviationEntry& b) {
  return a.text.GetLength() > b.text.GetLength();
}

void CRenameEx::ApplyAbbreviations(OvString& name) const {
  if (m_sAbbreviationSelection.IsEmpty() || m_Abbreviations.IsEmpty()) return;
  std::vector<int> positions;
  for (int i = 0; i < m_sAbbreviationSelection.GetLength(); ++i) {
    // Anything that is not a digit separates numbers, so "1,3" and "1 3" select the same entries.
    if (!IsDigit(m_sAbbreviationSelection[i])) continue;
    int n = 0;
    while (i < m_sAbbreviationSelection.GetLength() && IsDigit(m_sAbbreviationSelection[i])) {
      if (n < 100000) n = n * 10 + (m_sAbbreviationSelection[i] - L'0');
      ++i;
    }
    positions.push_back(n - 1);
  }
  std::vector<SAbbreviationEntry> entries;
  for (int position : positions) {
    SAbbreviationEntry e;
    // Numbers without an entry are skipped, among them 0, which becomes position -1.
    if (m_Abbreviations.GetAt(position, e.abbreviation, e.text)) entries.push_back(e);
  }
  // Longer phrases first, so that "Symphony Orchestra" goes before "Orchestra".
  if (entries.size() > 1) std::stable_sort(entries.begin(), entries.end(), &CompareAbbreviationLength);
  for (const SAbbreviationEntry& e : entries) {
    // An abbreviation that holds its own phrase would be found again at
    // once: the search then goes on behind it. Every search is bounded.
    int ownLength = 0;
    const bool selfMatching = FindPhrase(e.abbreviation, e.text, ownLength) >= 0;
    int from = 0;
    for (int round = 0; round < 4096; ++round) {
      int length = 0;
      const OvString rest = name.Mid(from);
      const int at = FindPhrase(rest, e.text, length);
      if (at < 0) break;
      name = name.Left(from + at) + e.abbreviation + name.Mid(from + at + length);
      // Otherwise the search starts again at the front, because a replacement can join with the
      // text around it to form the phrase anew.
      from = selfMatching ? from + at + e.abbreviation.GetLength() : 0;
    }
  }
}

#include "platform/crt/TimeFormat.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/crt/detail/AnsiCodePage.h"

namespace sonvera::crt {
namespace {

struct TimeNames {
  const wchar_t* shortDays[7];
  const wchar_t* days[7];
  const wchar_t* shortMonths[12];
  const wchar_t* months[12];
  const wchar_t* am;
  const wchar_t* pm;
  bool german;
};

// The runtime's "C" locale.
const TimeNames kC = {
    {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"},
    {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"},
    {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun", L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"},
    {L"January", L"February", L"March", L"April", L"May", L"June", L"July", L"August", L"September", L"October",
     L"November", L"December"},
    L"AM",
    L"PM",
    false};

// German (Germany) as Windows has it.
const TimeNames kGerman = {
    {L"So", L"Mo", L"Di", L"Mi", L"Do", L"Fr", L"Sa"},
    {L"Sonntag", L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag", L"Freitag", L"Samstag"},
    {L"Jan", L"Feb", L"Mrz", L"Apr", L"Mai", L"Jun", L"Jul", L"Aug", L"Sep", L"Okt", L"Nov", L"Dez"},
    {L"Januar", L"Februar", L"März", L"April", L"Mai", L"Juni", L"Juli", L"August", L"September", L"Oktober",
     L"November", L"Dezember"},
    L"",
    L"",
    true};

const TimeNames& CurrentNames() {
  const char* name = std::setlocale(LC_TIME, nullptr);
  bool c = name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
  return c ? kC : kGerman;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// ISO 8601 week-based year and week.
void IsoWeek(const struct tm& t, int& isoYear, int& week) {
  int year = t.tm_year + 1900;
  int wdayMon = (t.tm_wday + 6) % 7;  // Monday 0
  // Thursday of this week decides the year.
  int yday = t.tm_yday - wdayMon + 3;
  auto daysIn = [](int y) { return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365; };
  if (yday < 0) {
    --year;
    yday += daysIn(year);
  } else if (yday >= daysIn(year)) {
    yday -= daysIn(year);
    ++year;
  }
  isoYear = year;
  week = yday / 7 + 1;
}

class Writer {
 public:
  Writer(const struct tm& t, const TimeNames& names) : t_(t), names_(names) {}

  // False for an invalid conversion or a field out of range.
  bool Expand(const wchar_t* format) {
    for (const wchar_t* p = format; *p; ++p) {
      if (*p != L'%') {
        out_.push_back(*p);
        continue;
      }
      ++p;
      bool alt = false;
      if (*p == L'#') {
        alt = true;
        ++p;
      }
      if (*p == L'E' || *p == L'O') ++p;  // alternative forms: none in these locales
      if (*p == 0) return false;
      if (!Conversion(*p, alt)) return false;
    }
    return true;
  }

  const std::wstring& Text() const { return out_; }

 private:
  void Number(int value, int digits, bool alt, wchar_t pad = L'0') {
    std::wstring s = std::to_wstring(value < 0 ? -value : value);
    if (!alt)
      while (s.size() < static_cast<size_t>(digits)) s.insert(s.begin(), pad);
    if (value < 0) s.insert(s.begin(), L'-');
    out_ += s;
  }

  bool ShortDate(bool alt) {
    if (!CheckDate()) return false;
    if (names_.german) {
      // dd.MM.yyyy
      Number(t_.tm_mday, 2, alt);
      out_.push_back(L'.');
      Number(t_.tm_mon + 1, 2, alt);
      out_.push_back(L'.');
      Number(t_.tm_year + 1900, 4, alt);
    } else {
      // MM/dd/yy
      Number(t_.tm_mon + 1, 2, alt);
      out_.push_back(L'/');
      Number(t_.tm_mday, 2, alt);
      out_.push_back(L'/');
      Number(((t_.tm_year + 1900) % 100 + 100) % 100, 2, alt);
    }
    return true;
  }

  bool LongDate() {
    if (!CheckDate() || !InRange(t_.tm_wday, 0, 6)) return false;
    out_ += names_.days[t_.tm_wday];
    if (names_.german) {
      // dddd, d. MMMM yyyy
      out_ += L", ";
      Number(t_.tm_mday, 1, false);
      out_ += L". ";
      out_ += names_.months[t_.tm_mon];
      out_ += L" ";
      Number(t_.tm_year + 1900, 4, false);
    } else {
      // dddd, MMMM dd, yyyy
      out_ += L", ";
      out_ += names_.months[t_.tm_mon];
      out_ += L" ";
      Number(t_.tm_mday, 2, false);
      out_ += L", ";
      Number(t_.tm_year + 1900, 4, false);
    }
    return true;
  }

  bool Time(bool alt) {
    if (!CheckTime()) return false;
    Number(t_.tm_hour, 2, alt);
    out_.push_back(L':');
    Number(t_.tm_min, 2, alt);
    out_.push_back(L':');
    Number(t_.tm_sec, 2, alt);
    return true;
  }

  bool CheckDate() const { return InRange(t_.tm_mday, 1, 31) && InRange(t_.tm_mon, 0, 11) && t_.tm_year >= -1900; }
  bool CheckTime() const {
    return InRange(t_.tm_hour, 0, 23) && InRange(t_.tm_min, 0, 59) && InRange(t_.tm_sec, 0, 60);
  }

  bool Conversion(wchar_t c, bool alt) {
    const struct tm& t = t_;
    switch (c) {
      case L'a':
        if (!InRange(t.tm_wday, 0, 6)) return false;
        out_ += names_.shortDays[t.tm_wday];
        return true;
      case L'A':
        if (!InRange(t.tm_wday, 0, 6)) return false;
        out_ += names_.days[t.tm_wday];
        return true;
      case L'b':
      case L'h':
        if (!InRange(t.tm_mon, 0, 11)) return false;
        out_ += names_.shortMonths[t.tm_mon];
        return true;
      case L'B':
        if (!InRange(t.tm_mon, 0, 11)) return false;
        out_ += names_.months[t.tm_mon];
        return true;
      case L'c':
        if (alt) {
          if (!LongDate()) return false;
        } else if (!ShortDate(false)) {
          return false;
        }
        out_.push_back(L' ');
        return Time(false);
      case L'C':
        if (t.tm_year < -1900) return false;
        Number((t.tm_year + 1900) / 100, 2, alt);
        return true;
      case L'd':
        if (!InRange(t.tm_mday, 1, 31)) return false;
        Number(t.tm_mday, 2, alt);
        return true;
      case L'D':
        return Expand(L"%m/%d/%y");
      case L'e':
        if (!InRange(t.tm_mday, 1, 31)) return false;
        Number(t.tm_mday, 2, alt, L' ');
        return true;
      case L'F':
        return Expand(L"%Y-%m-%d");
      case L'g':
      case L'G':
      case L'V': {
        if (!InRange(t.tm_wday, 0, 6) || !InRange(t.tm_yday, 0, 365)) return false;
        int isoYear, week;
        IsoWeek(t, isoYear, week);
        if (c == L'g')
          Number((isoYear % 100 + 100) % 100, 2, alt);
        else if (c == L'G')
          Number(isoYear, 4, alt);
        else
          Number(week, 2, alt);
        return true;
      }
      case L'H':
        if (!InRange(t.tm_hour, 0, 23)) return false;
        Number(t.tm_hour, 2, alt);
        return true;
      case L'I':
        if (!InRange(t.tm_hour, 0, 23)) return false;
        Number(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2, alt);
        return true;
      case L'j':
        if (!InRange(t.tm_yday, 0, 365)) return false;
        Number(t.tm_yday + 1, 3, alt);
        return true;
      case L'm':
        if (!InRange(t.tm_mon, 0, 11)) return false;
        Number(t.tm_mon + 1, 2, alt);
        return true;
      case L'M':
        if (!InRange(t.tm_min, 0, 59)) return false;
        Number(t.tm_min, 2, alt);
        return true;
      case L'n':
        out_.push_back(L'\n');
        return true;
      case L'p':
        if (!InRange(t.tm_hour, 0, 23)) return false;
        out_ += t.tm_hour < 12 ? names_.am : names_.pm;
        return true;
      case L'r':
        return Expand(L"%I:%M:%S %p");
      case L'R':
        return Expand(L"%H:%M");
      case L'S':
        if (!InRange(t.tm_sec, 0, 60)) return false;
        Number(t.tm_sec, 2, alt);
        return true;
      case L't':
        out_.push_back(L'\t');
        return true;
      case L'T':
        return Expand(L"%H:%M:%S");
      case L'u':
        if (!InRange(t.tm_wday, 0, 6)) return false;
        Number(t.tm_wday == 0 ? 7 : t.tm_wday, 1, false);
        return true;
      case L'U':
        if (!InRange(t.tm_wday, 0, 6) || !InRange(t.tm_yday, 0, 365)) return false;
        Number((t.tm_yday + 7 - t.tm_wday) / 7, 2, alt);
        return true;
      case L'w':
        if (!InRange(t.tm_wday, 0, 6)) return false;
        Number(t.tm_wday, 1, false);
        return true;
      case L'W':
        if (!InRange(t.tm_wday, 0, 6) || !InRange(t.tm_yday, 0, 365)) return false;
        Number((t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, alt);
        return true;
      case L'x':
        return alt ? LongDate() : ShortDate(false);
      case L'X':
        return Time(false);
      case L'y':
        if (t.tm_year < -1900) return false;
        Number(((t.tm_year + 1900) % 100 + 100) % 100, 2, alt);
        return true;
      case L'Y':
        if (t.tm_year < -1900) return false;
        Number(t.tm_year + 1900, 4, alt);
        return true;
      case L'z': {
        tzset();
        long west = timezone - (t.tm_isdst > 0 ? 3600 : 0);
        long east = -west;
        out_.push_back(east < 0 ? L'-' : L'+');
        long a = east < 0 ? -east : east;
        Number(static_cast<int>(a / 3600), 2, false);
        Number(static_cast<int>((a % 3600) / 60), 2, false);
        return true;
      }
      case L'Z': {
        tzset();
        bool dst = t.tm_isdst > 0;
        const char* name = tzname[dst ? 1 : 0];
        if (names_.german && name && (std::strcmp(name, "CET") == 0 || std::strcmp(name, "CEST") == 0)) {
          out_ += dst ? L"Mitteleuropäische Sommerzeit" : L"Mitteleuropäische Zeit";
        } else if (name) {
          for (const char* q = name; *q; ++q) out_.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*q)));
        }
        return true;
      }
      case L'%':
        out_.push_back(L'%');
        return true;
      default:
        return false;
    }
  }

  const struct tm& t_;
  const TimeNames& names_;
  std::wstring out_;
};

template <class C>
size_t Finish(C* buffer, size_t maxSize, bool ok, const std::basic_string<C>& text) {
  if (!ok) {
    buffer[0] = 0;
    errno = EINVAL;
    return 0;
  }
  if (text.size() + 1 > maxSize) {
    buffer[0] = 0;
    errno = ERANGE;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(C));
  return text.size();
}

}  // namespace

size_t wcsftime_win(wchar_t* buffer, size_t maxSize, const wchar_t* format, const struct tm* time) {
  if (buffer == nullptr || maxSize == 0) {
    errno = EINVAL;
    return 0;
  }
  if (format == nullptr || time == nullptr) {
    buffer[0] = 0;
    errno = EINVAL;
    return 0;
  }
  Writer writer(*time, CurrentNames());
  bool ok = writer.Expand(format);
  return Finish(buffer, maxSize, ok, writer.Text());
}

size_t strftime_win(char* buffer, size_t maxSize, const char* format, const struct tm* time) {
  if (buffer == nullptr || maxSize == 0) {
    errno = EINVAL;
    return 0;
  }
  if (format == nullptr || time == nullptr) {
    buffer[0] = 0;
    errno = EINVAL;
    return 0;
  }
  Writer writer(*time, CurrentNames());
  bool ok = writer.Expand(detail::AnsiToWide(format).c_str());
  return Finish(buffer, maxSize, ok, detail::WideToAnsi(writer.Text()));
}

}  // namespace sonvera::crt

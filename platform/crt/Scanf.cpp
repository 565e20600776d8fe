/*
 * Scans text by a printf-like format under the Windows conventions, with one template serving wide
 * and narrow input. The public functions hand their arguments to Scan, which rejects null pointers
 * and lets a Scanner walk the format. Run deals with white space and literal characters itself and
 * passes what follows a '%' to Conversion. Targets are taken from the argument list in format
 * order, so a conversion must consume exactly the arguments the caller passed for it. Text fields
 * end in StoreText, which converts between wide and ANSI text and checks the buffer size for the
 * _s functions.
 */
#include "platform/crt/Scanf.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <utility>

#include "platform/crt/detail/AnsiCodePage.h"

namespace sonvera::crt {
namespace {

// The size prefix before a conversion. Conversion parses the prefix without looking at what
// follows; each group of conversions then refuses the sizes it cannot take, for instance w and L
// before an integer.
enum class Size { None, hh, h, l, ll, w, L, I, I32, I64, z, j, t };

template <class C>
bool IsSpace(C c) {
  if constexpr (sizeof(C) == 1)
    return c == ' ' || (c >= '\t' && c <= '\r');
  else
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// The value of a digit in bases up to 36. Other characters, the terminator included, give 99, so a
// test of the form Digit(c) < base also stops at the end of the input.
template <class C>
int Digit(C c) {
  if (c >= C('0') && c <= C('9')) return static_cast<int>(c - C('0'));
  if (c >= C('a') && c <= C('z')) return static_cast<int>(c - C('a')) + 10;
  if (c >= C('A') && c <= C('Z')) return static_cast<int>(c - C('A')) + 10;
  return 99;
}

// used receives the number of characters the number took; 0 means that no number was found, which
// the caller treats as a matching failure.
double ParseDouble(const wchar_t* text, size_t& used) {
  wchar_t* end = nullptr;
  double v = std::wcstod(text, &end);
  used = static_cast<size_t>(end - text);
  return v;
}
double ParseDouble(const char* text, size_t& used) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  used = static_cast<size_t>(end - text);
  return v;
}

// How one conversion ended. Ok lets Run go on, Invalid becomes -1 with EINVAL, and InputFailure
// may become EOF. MatchingFailure and Stop both end the scan with the count so far; Stop means
// that a text field did not fit its buffer.
enum class Outcome { Ok, InputFailure, MatchingFailure, Invalid, Stop };

template <class C>
class Scanner {
 public:
  Scanner(const C* input, va_list args, bool secure) : start_(input), s_(input), secure_(secure) {
    // The scanner works on its own copy of the list, which the destructor must end with va_end.
    // Copying the object is disabled because a second owner would end the same list again.
    va_copy(args_, args);
  }
  ~Scanner() { va_end(args_); }
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  int Run(const C* format) {
    for (const C* f = format; *f;) {
      if (IsSpace(*f)) {
        while (IsSpace(*f)) ++f;
        // White space in the format matches a run of input white space of any length, including
        // none, so this step cannot fail.
        SkipSpace();
        continue;
      }
      if (*f != C('%')) {
        if (*s_ == 0) return Result(Outcome::InputFailure);
        if (*s_ != *f) return Result(Outcome::MatchingFailure);
        ++s_;
        ++f;
        continue;
      }
      ++f;
      Outcome o = Conversion(f);
      if (o != Outcome::Ok) return Result(o);
    }
    return assigned_;
  }

 private:
  constexpr static bool kWide = sizeof(C) == sizeof(wchar_t);

  int Result(Outcome o) {
    if (o == Outcome::Invalid) {
      errno = EINVAL;
      return -1;
    }
    // EOF depends on completed_ and not on assigned_: with "%*d %d" the input "5" has completed a
    // field without storing it, so running out of input gives 0 there, while an empty input gives
    // EOF.
    if (o == Outcome::InputFailure && completed_ == 0) return EOF;
    return assigned_;
  }

  void SkipSpace() {
    while (IsSpace(*s_)) ++s_;
  }

  template <class T>
  T* Target() {
    return static_cast<T*>(va_arg(args_, void*));
  }

  // Stores the low bits of v in the width the prefix asks for, so 300 stored with hh becomes 44.
  // The unsigned conversions come here too, since the bit pattern is the same. The width written
  // must match the caller's variable, or its neighbours in memory are overwritten.
  void StoreSigned(Size size, int64_t v) {
    switch (size) {
      case Size::hh: *Target<int8_t>() = static_cast<int8_t>(v); break;
      case Size::h: *Target<int16_t>() = static_cast<int16_t>(v); break;
      case Size::ll:
      case Size::I64:
      case Size::I:
      case Size::z:
      case Size::j:
      case Size::t: *Target<int64_t>() = v; break;
      default: *Target<int32_t>() = static_cast<int32_t>(v); break;  // int, and LONG for l
    }
  }

  // Stores text into a wide or narrow buffer; false when a _s size is too small.
  bool StoreText(bool wideTarget, const C* text, size_t len, bool terminate) {
    // The pointer is read first and the size second, the order in which the _s functions take
    // them. Without secure_ no size is read and the room is unlimited.
    void* dest = va_arg(args_, void*);
    size_t room = SIZE_MAX;
    if (secure_) room = va_arg(args_, unsigned);
    std::basic_string<C> piece(text, len);
    if (wideTarget) {
      std::wstring w;
      if constexpr (kWide)
        w = piece;
      else
        w = detail::AnsiToWide(piece);
      // The room is counted in characters of the target, after the conversion. "abc" needs room
      // for 4 with %s but only 3 with %3c, which writes no terminator.
      if (w.size() + (terminate ? 1 : 0) > room) {
        if (room > 0) static_cast<wchar_t*>(dest)[0] = 0;
        return false;
      }
      std::memcpy(dest, w.data(), w.size() * sizeof(wchar_t));
      if (terminate) static_cast<wchar_t*>(dest)[w.size()] = 0;
    } else {
      std::string n;
      if constexpr (kWide)
        n = detail::WideToAnsi(piece);
      else
        n = piece;
      if (n.size() + (terminate ? 1 : 0) > room) {
        if (room > 0) static_cast<char*>(dest)[0] = 0;
        return false;
      }
      std::memcpy(dest, n.data(), n.size());
      if (terminate) static_cast<char*>(dest)[n.size()] = 0;
    }
    return true;
  }

  // An explicit prefix decides first. Without one, the lower-case letter means the function's own
  // width and the upper-case letter the other: %S in a wide function gives false == true, thus a
  // narrow target; in a narrow function false == false, thus a wide one.
  bool WideTarget(C conv, Size size, C lower) const {
    if (size == Size::h) return false;
    if (size == Size::l || size == Size::w) return true;
    return (conv == lower) == kWide;  // %s/%c/%[ are the function's own width
  }

  Outcome Conversion(const C*& f) {
    bool suppress = false;
    if (*f == C('*')) {
      suppress = true;
      ++f;
    }
    // 0 stands for "no width given", so "%0d" reads like "%d".
    size_t width = 0;
    while (*f >= C('0') && *f <= C('9')) width = width * 10 + static_cast<size_t>(*f++ - C('0'));
    Size size = Size::None;
    if (*f == C('h')) {
      ++f;
      size = Size::h;
      if (*f == C('h')) {
        ++f;
        size = Size::hh;
      }
    } else if (*f == C('l')) {
      ++f;
      size = Size::l;
      if (*f == C('l')) {
        ++f;
        size = Size::ll;
      }
    } else if (*f == C('w')) {
      ++f;
      size = Size::w;
    } else if (*f == C('L')) {
      ++f;
      size = Size::L;
    } else if (*f == C('I')) {
      if (f[1] == C('6') && f[2] == C('4')) {
        f += 3;
        size = Size::I64;
      } else if (f[1] == C('3') && f[2] == C('2')) {
        f += 3;
        size = Size::I32;
      } else {
        ++f;
        size = Size::I;
      }
    } else if (*f == C('z') || *f == C('j') || *f == C('t')) {
      size = *f == C('z') ? Size::z : *f == C('j') ? Size::j : Size::t;
      ++f;
    }
    C conv = *f;
    if (conv == 0) return Outcome::Invalid;
    ++f;
    size_t max = width ? width : SIZE_MAX;
    switch (conv) {
      case '%':
        // A literal "%%" skips leading input white space, unlike other literal characters, and
        // changes neither counter.
        SkipSpace();
        if (*s_ == 0) return Outcome::InputFailure;
        if (*s_ != C('%')) return Outcome::MatchingFailure;
        ++s_;
        return Outcome::Ok;
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'p': {
        if (size == Size::w || size == Size::L) return Outcome::Invalid;
        SkipSpace();
        if (*s_ == 0) return Outcome::InputFailure;
        const C* p = s_;
        size_t n = 0;
        bool negative = false;
        if (n < max && (*p == C('+') || *p == C('-'))) {
          negative = *p == C('-');
          ++p;
          ++n;
        }
        int base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : (conv == 'i') ? 0 : 10;
        // A "0x" prefix counts only with a hex digit after it, within the width.
        if ((base == 16 || base == 0) && max - n > 2 && p[0] == C('0') &&
            (p[1] == C('x') || p[1] == C('X')) && Digit(p[2]) < 16) {
          // The prefix uses up width like other characters. "%2x" on "0x1F" does not get here,
          // because no room is left for a digit after the prefix; it reads the "0" and leaves
          // "x1F" for the rest of the format.
          p += 2;
          n += 2;
          base = 16;
        } else if (base == 0) {
          // The leading zero is not skipped: it is read below as an octal digit, so a lone "0"
          // still counts as a number.
          base = (*p == C('0')) ? 8 : 10;
        }
        uint64_t magnitude = 0;
        size_t digits = 0;
        while (n < max && Digit(*p) < base) {
          // The arithmetic is unsigned, so a value beyond 64 bits wraps modulo 2^64 and no error
          // is reported.
          magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(Digit(*p));
          ++p;
          ++n;
          ++digits;
        }
        if (digits == 0) return Outcome::MatchingFailure;
        s_ = p;
        ++completed_;
        if (suppress) return Outcome::Ok;
        // Negating in unsigned arithmetic is defined for each magnitude. "-5" becomes 2^64 - 5,
        // whose low 32 bits are the int -5.
        uint64_t v = negative ? 0 - magnitude : magnitude;
        if (conv == 'p')
          *Target<void*>() = reinterpret_cast<void*>(static_cast<uintptr_t>(v));
        else
          StoreSigned(size, static_cast<int64_t>(v));
        ++assigned_;
        return Outcome::Ok;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        if (size != Size::None && size != Size::l && size != Size::L) return Outcome::Invalid;
        SkipSpace();
        if (*s_ == 0) return Outcome::InputFailure;
        std::basic_string<C> field;
        // strtod and wcstod know no width limit, so they get a copy cut to the width: "%3f" on
        // "3.14159" parses "3.1". The copy starts at s_, so the length used applies to the input
        // as well.
        for (size_t i = 0; i < max && s_[i]; ++i) field.push_back(s_[i]);
        size_t used = 0;
        double v = ParseDouble(field.c_str(), used);
        if (used == 0) return Outcome::MatchingFailure;
        s_ += used;
        ++completed_;
        if (suppress) return Outcome::Ok;
        if (size == Size::L)
          *Target<long double>() = v;
        else if (size == Size::l)
          *Target<double>() = v;
        else
          *Target<float>() = static_cast<float>(v);
        ++assigned_;
        return Outcome::Ok;
      }
      case 's':
      case 'S': {
        if (size != Size::None && size != Size::h && size != Size::l && size != Size::w) return Outcome::Invalid;
        SkipSpace();
        if (*s_ == 0) return Outcome::InputFailure;
        const C* begin = s_;
        size_t n = 0;
        while (n < max && *s_ && !IsSpace(*s_)) {
          ++s_;
          ++n;
        }
        ++completed_;
        if (suppress) return Outcome::Ok;
        if (!StoreText(WideTarget(conv, size, C('s')), begin, n, true)) return Outcome::Stop;
        ++assigned_;
        return Outcome::Ok;
      }
      case 'c':
      case 'C': {
        if (size != Size::None && size != Size::h && size != Size::l && size != Size::w) return Outcome::Invalid;
        // %c does not skip white space and needs the full width: "%3c" on "ab" stores nothing and
        // ends as an input failure.
        size_t count = width ? width : 1;
        if (*s_ == 0) return Outcome::InputFailure;
        size_t available = 0;
        while (available < count && s_[available]) ++available;
        if (available < count) return Outcome::InputFailure;
        const C* begin = s_;
        s_ += count;
        ++completed_;
        if (suppress) return Outcome::Ok;
        if (!StoreText(WideTarget(conv, size, C('c')), begin, count, false)) return Outcome::Stop;
        ++assigned_;
        return Outcome::Ok;
      }
      case '[': {
        if (size != Size::None && size != Size::h && size != Size::l && size != Size::w) return Outcome::Invalid;
        bool negate = false;
        if (*f == C('^')) {
          negate = true;
          ++f;
        }
        const C* setBegin = f;
        if (*f == C(']')) ++f;  // a ']' first is a member
        while (*f && *f != C(']')) ++f;
        if (*f != C(']')) return Outcome::Invalid;
        // setEnd points at the closing ']', which is outside the set, while f moves past it for
        // the next round of Run.
        const C* setEnd = f++;
        auto inSet = [&](C ch) {
          for (const C* q = setBegin; q < setEnd; ++q) {
            // "a-z" is a range; a '-' first or last is itself.
            if (q + 2 < setEnd && q[1] == C('-')) {
              C lo = q[0], hi = q[2];
              if (lo > hi) std::swap(lo, hi);
              if (ch >= lo && ch <= hi) return true;
              // Together with the loop's own step this passes the three characters of the range.
              q += 2;
              continue;
            }
            if (*q == ch) return true;
          }
          return false;
        };
        if (*s_ == 0) return Outcome::InputFailure;
        const C* begin = s_;
        size_t n = 0;
        while (n < max && *s_ && inSet(*s_) != negate) {
          ++s_;
          ++n;
        }
        // Unlike %s, a set can meet a character it does not accept at once; leading white space is
        // not skipped either.
        if (n == 0) return Outcome::MatchingFailure;
        ++completed_;
        if (suppress) return Outcome::Ok;
        // %[ stores the function's own character width unless h or l says otherwise.
        bool wideTarget = size == Size::h ? false : (size == Size::l || size == Size::w) ? true : kWide;
        if (!StoreText(wideTarget, begin, n, true)) return Outcome::Stop;
        ++assigned_;
        return Outcome::Ok;
      }
      case 'n':
        // The position counts from the start of the input, skipped white space included. Neither
        // counter changes, and "%*n" takes no argument.
        if (!suppress) StoreSigned(size, static_cast<int64_t>(s_ - start_));
        return Outcome::Ok;
      default:
        return Outcome::Invalid;
    }
  }

  const C* start_;
  const C* s_;
  bool secure_;
  va_list args_;
  int assigned_ = 0;
  int completed_ = 0;
};

template <class C>
int Scan(const C* input, const C* format, va_list args, bool secure) {
  if (input == nullptr || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  Scanner<C> scanner(input, args, secure);
  return scanner.Run(format);
}

}  // namespace

int swscanf_win(const wchar_t* input, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = Scan(input, format, args, false);
  va_end(args);
  return r;
}
int vswscanf_win(const wchar_t* input, const wchar_t* format, va_list args) { return Scan(input, format, args, false); }
int sscanf_win(const char* input, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = Scan(input, format, args, false);
  va_end(args);
  return r;
}
int vsscanf_win(const char* input, const char* format, va_list args) { return Scan(input, format, args, false); }

}  // namespace sonvera::crt

int swscanf_s(const wchar_t* input, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // Scan sits in an unnamed namespace inside sonvera::crt, so the qualified name reaches it from
  // here but not from another source file.
  int r = sonvera::crt::Scan(input, format, args, true);
  va_end(args);
  return r;
}
int vswscanf_s(const wchar_t* input, const wchar_t* format, va_list args) {
  return sonvera::crt::Scan(input, format, args, true);
}
int sscanf_s(const char* input, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = sonvera::crt::Scan(input, format, args, true);
  va_end(args);
  return r;
}
int vsscanf_s(const char* input, const char* format, va_list args) { return sonvera::crt::Scan(input, format, args, true); }

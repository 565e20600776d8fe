#pragma once
// The formatter behind every printf-style function of this library and the
// !fmt! inserts of FormatMessage. One template over the character type of the
// format and output (wchar_t or char) and over where the arguments come from
// (a va_list, or the pointer-sized slots of a FormatMessage argument array).

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/crt/detail/AnsiCodePage.h"

namespace sonvera::crt::detail {

enum class Dialect {
  Crt,     // the C runtime's printf family
  User32,  // wsprintf: no floats, no '*', no '+'/' ', unknown letters copied
};

// Arguments read from a va_list (a copy; the caller's list is untouched).
class VaArgs {
 public:
  explicit VaArgs(va_list args) { va_copy(args_, args); }
  ~VaArgs() { va_end(args_); }
  VaArgs(const VaArgs&) = delete;
  VaArgs& operator=(const VaArgs&) = delete;
  int Int() { return va_arg(args_, int); }
  int64_t Int64() { return va_arg(args_, long long); }
  double Double() { return va_arg(args_, double); }
  double LongDouble() { return static_cast<double>(va_arg(args_, long double)); }
  const void* Pointer() { return va_arg(args_, void*); }

 private:
  va_list args_;
};

// Arguments taken from pointer-sized slots, as FormatMessage sees them on a
// 64-bit Windows: every argument, whatever its type, fills one slot.
class SlotArgs {
 public:
  SlotArgs(const uintptr_t* slots, size_t count) : slots_(slots), count_(count) {}
  int Int() { return static_cast<int>(Next()); }
  int64_t Int64() { return static_cast<int64_t>(Next()); }
  double Double() {
    uint64_t bits = Next();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  double LongDouble() { return Double(); }
  const void* Pointer() { return reinterpret_cast<const void*>(Next()); }
  size_t Used() const { return next_; }
  bool Overrun() const { return overrun_; }

 private:
  uintptr_t Next() {
    if (next_ >= count_) {
      overrun_ = true;
      ++next_;
      return 0;
    }
    return slots_[next_++];
  }
  const uintptr_t* slots_;
  size_t count_;
  size_t next_ = 0;
  bool overrun_ = false;
};

enum class Size { None, hh, h, l, ll, w, L, I, I32, I64, z, j, t };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  size_t width = 0;
  int precision = -1;
};

template <class C>
inline void Pad(std::basic_string<C>& out, const Spec& spec, const C* prefix, size_t prefixLen,
                const C* body, size_t bodyLen) {
  size_t len = prefixLen + bodyLen;
  size_t pad = spec.width > len ? spec.width - len : 0;
  // The Windows runtime pads with '0' whenever the flag is given and the text
  // is right-aligned, strings and characters included.
  if (!spec.left && !spec.zero) out.append(pad, C(' '));
  out.append(prefix, prefixLen);
  if (!spec.left && spec.zero) out.append(pad, C('0'));
  out.append(body, bodyLen);
  if (spec.left) out.append(pad, C(' '));
}

template <class C>
inline void AppendAscii(std::basic_string<C>& out, const char* text, size_t len) {
  for (size_t i = 0; i < len; ++i) out.push_back(static_cast<C>(static_cast<unsigned char>(text[i])));
}

// Integer conversions d i u o x X p.
template <class C>
inline void FormatInteger(std::basic_string<C>& out, Spec spec, C conv, uint64_t magnitude, bool negative,
                          bool isSigned) {
  char digits[80];
  size_t n = 0;
  unsigned base = (conv == 'o') ? 8 : (conv == 'x' || conv == 'X' || conv == 'p') ? 16 : 10;
  const char* alphabet = (conv == 'x') ? "0123456789abcdef" : "0123456789ABCDEF";
  char reversed[80];
  size_t r = 0;
  for (uint64_t v = magnitude; v != 0; v /= base) reversed[r++] = alphabet[v % base];
  if (conv == 'p') spec.precision = 16;
  if (spec.precision >= 0) spec.zero = false;
  size_t minDigits = spec.precision < 0 ? 1 : static_cast<size_t>(spec.precision);
  if (minDigits > 64) minDigits = 64;  // keeps the local buffer safe; padding below covers the rest
  size_t extraZeros = (spec.precision > 64) ? static_cast<size_t>(spec.precision) - 64 : 0;
  while (r < minDigits) reversed[r++] = '0';
  if (conv == 'o' && spec.alt && (r == 0 || reversed[r - 1] != '0')) reversed[r++] = '0';
  while (r > 0) digits[n++] = reversed[--r];

  C prefix[3];
  size_t p = 0;
  if (isSigned) {
    if (negative)
      prefix[p++] = C('-');
    else if (spec.plus)
      prefix[p++] = C('+');
    else if (spec.space)
      prefix[p++] = C(' ');
  }
  if (spec.alt && magnitude != 0 && (conv == 'x' || conv == 'X')) {
    prefix[p++] = C('0');
    prefix[p++] = C(conv);
  }
  std::basic_string<C> body(extraZeros, C('0'));
  AppendAscii(body, digits, n);
  Pad(out, spec, prefix, p, body.data(), body.size());
}

// Floating-point conversions e E f F g G a A. Finite values are formatted by
// the host's printf, which follows C99 exactly as the Windows runtime does
// since 2015; infinities and NaNs have Windows spellings.
template <class C>
inline void FormatFloat(std::basic_string<C>& out, Spec spec, C conv, double value) {
  bool upper = (conv == 'E' || conv == 'F' || conv == 'G' || conv == 'A');
  if (!std::isfinite(value)) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bool negative = (bits >> 63) != 0;
    const char* text;
    if (std::isinf(value)) {
      text = upper ? "INF" : "inf";
    } else {
      uint64_t payload = bits & 0x000FFFFFFFFFFFFFull;
      bool quiet = (payload & 0x0008000000000000ull) != 0;
      if (!quiet)
        text = upper ? "NAN(SNAN)" : "nan(snan)";
      else if (negative && payload == 0x0008000000000000ull)
        text = upper ? "NAN(IND)" : "nan(ind)";  // the "indefinite" 0.0/0.0 gives
      else
        text = upper ? "NAN" : "nan";
    }
    C prefix[1];
    size_t p = 0;
    if (negative)
      prefix[p++] = C('-');
    else if (spec.plus)
      prefix[p++] = C('+');
    else if (spec.space)
      prefix[p++] = C(' ');
    std::basic_string<C> body;
    AppendAscii(body, text, std::strlen(text));
    spec.zero = false;
    Pad(out, spec, prefix, p, body.data(), body.size());
    return;
  }
  int precision = spec.precision;
  if ((conv == 'a' || conv == 'A') && precision < 0) precision = 13;  // all digits of a double
  char format[16];
  size_t f = 0;
  format[f++] = '%';
  if (spec.left) format[f++] = '-';
  if (spec.plus) format[f++] = '+';
  if (spec.space) format[f++] = ' ';
  if (spec.alt) format[f++] = '#';
  if (spec.zero) format[f++] = '0';
  format[f++] = '*';
  format[f++] = '.';
  format[f++] = '*';
  format[f++] = static_cast<char>(conv);
  format[f] = 0;
  int width = static_cast<int>(spec.width);  // at most the padding limit of FormatInto
  int prec = precision < 0 ? ((conv == 'a' || conv == 'A') ? 13 : 6) : precision;
  char small[512];
  int needed = std::snprintf(small, sizeof small, format, width, prec, value);
  if (needed < 0) return;
  if (static_cast<size_t>(needed) < sizeof small) {
    AppendAscii(out, small, static_cast<size_t>(needed));
    return;
  }
  std::string big(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(big.data(), big.size(), format, width, prec, value);
  AppendAscii(out, big.data(), static_cast<size_t>(needed));
}

// A string argument; `wideArg` says what the argument points at.
template <class C>
inline void FormatString(std::basic_string<C>& out, const Spec& spec, const void* arg, bool wideArg) {
  std::basic_string<C> body;
  size_t limit = spec.precision < 0 ? SIZE_MAX : static_cast<size_t>(spec.precision);
  if (arg == nullptr) {
    // "(null)", cut by the precision like any text.
    static const char kNull[] = "(null)";
    AppendAscii(body, kNull, std::min(limit, sizeof kNull - 1));
  } else if (wideArg) {
    const wchar_t* s = static_cast<const wchar_t*>(arg);
    size_t len = 0;
    while (len < limit && s[len] != 0) ++len;
    if constexpr (sizeof(C) == sizeof(wchar_t)) {
      body.assign(s, len);
    } else {
      body = WideToAnsi(std::wstring_view(s, len));
    }
  } else {
    const char* s = static_cast<const char*>(arg);
    size_t len = 0;
    while (len < limit && s[len] != 0) ++len;
    if constexpr (sizeof(C) == sizeof(wchar_t)) {
      body = AnsiToWide(std::string_view(s, len));
    } else {
      body.assign(s, len);
    }
  }
  Pad(out, spec, static_cast<const C*>(nullptr), 0, body.data(), body.size());
}

template <class C>
inline void FormatChar(std::basic_string<C>& out, const Spec& spec, int arg, bool wideArg, Dialect dialect) {
  C ch;
  if (wideArg) {
    wchar_t w = static_cast<wchar_t>(arg);
    if constexpr (sizeof(C) == sizeof(wchar_t))
      ch = w;
    else {
      char byte;
      ch = WideToAnsi(w, byte) ? byte : '?';
    }
    if (dialect == Dialect::User32 && w == 0) return;  // wsprintf skips a zero character
  } else {
    unsigned char b = static_cast<unsigned char>(arg);
    if constexpr (sizeof(C) == sizeof(wchar_t))
      ch = static_cast<C>(AnsiToWide(b));
    else
      ch = static_cast<C>(b);
    if (dialect == Dialect::User32 && b == 0) return;
  }
  Pad(out, spec, static_cast<const C*>(nullptr), 0, &ch, 1);
}

inline bool IsIntegerSize(Size s) { return s != Size::w && s != Size::L; }

// Formats `format` into `out`; false for an invalid format (out then holds
// what came before the fault).
template <class C, class Args>
bool FormatInto(std::basic_string<C>& out, const C* format, Args& args, Dialect dialect) {
  constexpr bool kWide = sizeof(C) == sizeof(wchar_t);
  const bool crt = dialect == Dialect::Crt;
  const C* p = format;
  while (*p) {
    if (*p != C('%')) {
      out.push_back(*p++);
      continue;
    }
    ++p;
    if (*p == C('%')) {
      out.push_back(*p++);
      continue;
    }
    Spec spec;
    // Flags.
    for (;; ++p) {
      if (*p == C('-'))
        spec.left = true;
      else if (*p == C('+') && crt)
        spec.plus = true;
      else if (*p == C(' ') && crt)
        spec.space = true;
      else if (*p == C('#'))
        spec.alt = true;
      else if (*p == C('0'))
        spec.zero = true;
      else
        break;
    }
    // Width.
    if (*p == C('*') && crt) {
      int w = args.Int();
      if (w < 0) {
        spec.left = true;
        w = (w == INT32_MIN) ? INT32_MAX : -w;
      }
      spec.width = static_cast<size_t>(w);
      ++p;
    } else {
      while (*p >= C('0') && *p <= C('9')) {
        spec.width = spec.width * 10 + static_cast<size_t>(*p - C('0'));
        if (spec.width > 0x7FFFFFFF) return false;
        ++p;
      }
    }
    // Precision.
    if (*p == C('.')) {
      ++p;
      if (*p == C('*') && crt) {
        int pr = args.Int();
        spec.precision = pr < 0 ? -1 : pr;  // a negative precision counts as none
        ++p;
      } else {
        long long pr = 0;
        while (*p >= C('0') && *p <= C('9')) {
          pr = pr * 10 + (*p - C('0'));
          if (pr > 0x7FFFFFFF) return false;
          ++p;
        }
        spec.precision = static_cast<int>(pr);
      }
    }
    // Size prefix.
    Size size = Size::None;
    if (*p == C('h')) {
      ++p;
      size = Size::h;
      if (*p == C('h') && crt) {
        ++p;
        size = Size::hh;
      }
    } else if (*p == C('l')) {
      ++p;
      size = Size::l;
      if (*p == C('l') && crt) {
        ++p;
        size = Size::ll;
      }
    } else if (*p == C('w')) {
      ++p;
      size = Size::w;
    } else if (*p == C('L') && crt) {
      ++p;
      size = Size::L;
    } else if (*p == C('I')) {
      if (p[1] == C('6') && p[2] == C('4')) {
        p += 3;
        size = Size::I64;
      } else if (p[1] == C('3') && p[2] == C('2') && crt) {
        p += 3;
        size = Size::I32;
      } else {
        ++p;
        size = Size::I;
      }
    } else if (crt && (*p == C('z') || *p == C('j') || *p == C('t'))) {
      size = *p == C('z') ? Size::z : *p == C('j') ? Size::j : Size::t;
      ++p;
    }
    // Padding beyond this is refused rather than allocated (a string's
    // precision only limits and may be anything).
    constexpr size_t kMaxPadding = 16u << 20;
    if (spec.width > kMaxPadding) return false;
    C conv = *p;
    if (conv == 0) {
      if (crt) return false;  // a lone '%' at the end
      break;
    }
    ++p;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        if (!IsIntegerSize(size)) return false;
        if (!crt && conv == 'o') {
          out.push_back(conv);
          break;
        }
        if (!crt && spec.precision == 0) spec.precision = 1;
        if (spec.precision > static_cast<int>(kMaxPadding)) return false;
        bool isSigned = (conv == 'd' || conv == 'i');
        uint64_t magnitude;
        bool negative = false;
        switch (size) {
          case Size::ll:
          case Size::I64:
          case Size::I:
          case Size::z:
          case Size::j:
          case Size::t: {
            int64_t v = args.Int64();
            if (isSigned && v < 0) {
              negative = true;
              magnitude = 0 - static_cast<uint64_t>(v);
            } else {
              magnitude = static_cast<uint64_t>(v);
            }
            break;
          }
          default: {
            int raw = args.Int();
            int64_t v;
            if (size == Size::h)
              v = isSigned ? static_cast<int64_t>(static_cast<int16_t>(raw)) : static_cast<uint16_t>(raw);
            else if (size == Size::hh)
              v = isSigned ? static_cast<int64_t>(static_cast<int8_t>(raw)) : static_cast<uint8_t>(raw);
            else
              v = isSigned ? static_cast<int64_t>(raw) : static_cast<int64_t>(static_cast<uint32_t>(raw));
            negative = v < 0;
            magnitude = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
            break;
          }
        }
        FormatInteger(out, spec, conv, magnitude, negative, isSigned);
        break;
      }
      case 'p': {
        if (size == Size::w || size == Size::L) return false;
        spec.alt = false;
        FormatInteger(out, spec, C('p'), reinterpret_cast<uintptr_t>(args.Pointer()), false, false);
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        if (!crt) {
          out.push_back(conv);
          break;
        }
        if (size != Size::None && size != Size::l && size != Size::L && size != Size::h) return false;
        if (spec.precision > static_cast<int>(kMaxPadding)) return false;
        double v = (size == Size::L) ? args.LongDouble() : args.Double();
        FormatFloat(out, spec, conv, v);
        break;
      }
      case 'c':
      case 'C': {
        if (size != Size::None && size != Size::h && size != Size::l && size != Size::w) return false;
        bool wideArg;
        if (size == Size::h)
          wideArg = false;
        else if (size == Size::l || size == Size::w)
          wideArg = true;
        else
          wideArg = (conv == 'c') == kWide;
        FormatChar(out, spec, args.Int(), wideArg, dialect);
        break;
      }
      case 's':
      case 'S': {
        if (size != Size::None && size != Size::h && size != Size::l && size != Size::w) return false;
        bool wideArg;
        if (size == Size::h)
          wideArg = false;
        else if (size == Size::l || size == Size::w)
          wideArg = true;
        else
          wideArg = (conv == 's') == kWide;
        FormatString(out, spec, args.Pointer(), wideArg);
        break;
      }
      case 'n':
        // The Windows runtime has %n disabled; it is an invalid format.
        if (crt) return false;
        out.push_back(conv);
        break;
      default:
        if (crt) return false;
        // wsprintf copies a character that means nothing as a conversion.
        out.push_back(conv);
        break;
    }
  }
  return true;
}

}  // namespace sonvera::crt::detail

/*
 * Implements the Windows printf family for narrow and wide text on top of one format engine.
 * Render produces the whole text in a string first, and the form templates then apply the rules by
 * which the variants differ: truncation, termination, return value and error reporting. The public
 * functions are thin wrappers that choose a form, with variadic versions opening and closing their
 * own va_list. Because rendering finishes before copying, a form knows the full length when it
 * decides what fits.
 */
#include "platform/crt/Printf.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/crt/detail/FormatEngine.h"
#include "platform/win32/base/Errors.h"

namespace sonvera::crt {
namespace {

using detail::Dialect;

// Common first step of the forms. It replaces the old content of out and turns failures into false
// plus errno: EINVAL for a null or rejected format, ENOMEM when the text cannot be allocated.
// After a rejected format, out may still hold what the engine put there, so callers must not use
// it unchecked.
template <class C>
bool Render(std::basic_string<C>& out, const C* format, va_list args, Dialect dialect = Dialect::Crt) {
  out.clear();
  if (format == nullptr) {
    errno = EINVAL;
    return false;
  }
  detail::VaArgs source(args);
  try {
    if (!detail::FormatInto(out, format, source, dialect)) {
      errno = EINVAL;
      return false;
    }
  } catch (const std::bad_alloc&) {
    // An absurd width or precision ("%*d" with INT_MAX).
    out.clear();
    errno = ENOMEM;
    return false;
  }
  return true;
}

// Counts characters, not bytes. A count of text.size() + 1 also copies the terminator that a
// basic_string keeps after its data; anything larger would read past it.
template <class C>
void Copy(C* dst, const std::basic_string<C>& text, size_t count) {
  std::memcpy(dst, text.data(), count * sizeof(C));
}

// The Windows count form of swprintf: always terminated, -1 when cut.
template <class C>
int CountForm(C* buffer, size_t count, const C* format, va_list args) {
  // A null buffer is accepted only together with a count of 0.
  if (format == nullptr || (buffer == nullptr && count != 0)) {
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    if (count > 0) buffer[0] = 0;
    return -1;
  }
  // There is no room even for a terminator, so this counts as cut, whatever the text.
  if (count == 0) return -1;
  // Strictly less, to leave room for the terminator: "hello" with count 6 fits and returns 5; with
  // count 5 it becomes "hell" and returns -1.
  if (text.size() < count) {
    Copy(buffer, text, text.size() + 1);
    return static_cast<int>(text.size());
  }
  Copy(buffer, text, count - 1);
  buffer[count - 1] = 0;
  return -1;
}

// C99 snprintf: the full length, the text cut to count - 1.
template <class C>
int C99Form(C* buffer, size_t count, const C* format, va_list args) {
  if (format == nullptr || (buffer == nullptr && count != 0)) {
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    if (count > 0) buffer[0] = 0;
    return -1;
  }
  // The test also keeps count - 1 from wrapping around when count is 0.
  if (count > 0) {
    size_t n = std::min(text.size(), count - 1);
    Copy(buffer, text, n);
    buffer[n] = 0;
  }
  // The uncut length, so a caller can detect truncation: "hello" with count 3 stores "he" and
  // returns 5.
  return static_cast<int>(text.size());
}

// The legacy _snprintf: no terminator when the text fills the buffer.
template <class C>
int LegacyForm(C* buffer, size_t count, const C* format, va_list args) {
  if (format == nullptr || (buffer == nullptr && count != 0)) {
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    if (count > 0) buffer[0] = 0;
    return -1;
  }
  if (buffer == nullptr) return static_cast<int>(text.size());  // (nullptr, 0): the length needed
  if (text.size() < count) {
    Copy(buffer, text, text.size() + 1);
    return static_cast<int>(text.size());
  }
  // No terminator is written from here on. "hello" with count 5 fills the buffer and returns 5;
  // with count 3 it stores "hel" and returns -1. Callers must terminate the buffer themselves in
  // both cases.
  Copy(buffer, text, count);
  return text.size() == count ? static_cast<int>(count) : -1;
}

// Takes no size, so the caller must supply room for the whole text and its terminator.
template <class C>
int UnboundedForm(C* buffer, const C* format, va_list args) {
  if (format == nullptr || buffer == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    buffer[0] = 0;
    return -1;
  }
  Copy(buffer, text, text.size() + 1);
  return static_cast<int>(text.size());
}

// sprintf_s: a text that does not fit is a caller error; the buffer is emptied.
template <class C>
int SecureForm(C* buffer, size_t size, const C* format, va_list args) {
  if (buffer == nullptr || size == 0) {
    errno = EINVAL;
    return -1;
  }
  // Checked after the buffer, because only a usable buffer can be emptied.
  if (format == nullptr) {
    buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    buffer[0] = 0;
    return -1;
  }
  // Equal is already too long, as the terminator needs a place: "hello" needs a size of 6.
  if (text.size() >= size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  Copy(buffer, text, text.size() + 1);
  return static_cast<int>(text.size());
}

// Two limits apply: size is the room in the buffer, count the most characters wanted. Cutting at
// count is normal and returns -1 with the text kept; running out of size is an error that empties
// the buffer, unless count is _TRUNCATE.
template <class C>
int SecureCountForm(C* buffer, size_t size, size_t count, const C* format, va_list args) {
  if (buffer == nullptr && size == 0 && count == 0 && format != nullptr) return 0;  // nothing asked
  if (buffer == nullptr || size == 0) {
    errno = EINVAL;
    return -1;
  }
  if (format == nullptr) {
    buffer[0] = 0;
    errno = EINVAL;
    return -1;
  }
  std::basic_string<C> text;
  if (!Render(text, format, args)) {
    buffer[0] = 0;
    return -1;
  }
  // Handled before the general case, where this special count would act as a huge limit and a long
  // text would end in ERANGE. Here it is cut to size - 1 characters, and errno is not set.
  if (count == _TRUNCATE) {
    if (text.size() < size) {
      Copy(buffer, text, text.size() + 1);
      return static_cast<int>(text.size());
    }
    Copy(buffer, text, size - 1);
    buffer[size - 1] = 0;
    return -1;
  }
  size_t n = std::min(text.size(), count);
  // With "hello" and size 4, count 3 stores "hel" and returns -1, but count 4 leaves no place for
  // the terminator and fails.
  if (n >= size) {
    buffer[0] = 0;
    errno = ERANGE;
    return -1;
  }
  Copy(buffer, text, n);
  buffer[n] = 0;
  return n < text.size() ? -1 : static_cast<int>(n);
}

// Renders the full text just to measure it; the terminator is not included in the result.
template <class C>
int CountOnly(const C* format, va_list args) {
  std::basic_string<C> text;
  if (!Render(text, format, args)) return -1;
  return static_cast<int>(text.size());
}

// user32 writes at most 1024 characters with the terminator.
constexpr size_t kUser32Limit = 1024;

// Errors follow user32 habits: the last error and 0, not errno and -1. No size is passed, so the
// buffer must hold the text and terminator, up to kUser32Limit characters.
template <class C>
int User32Form(C* buffer, const C* format, va_list args) {
  if (buffer == nullptr || format == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::basic_string<C> text;
  Render(text, format, args, Dialect::User32);
  // A text of 1024 or more characters is cut to 1023, which with the terminator makes exactly
  // 1024.
  if (text.size() >= kUser32Limit) text.resize(kUser32Limit - 1);
  Copy(buffer, text, text.size() + 1);
  return static_cast<int>(text.size());
}

}  // namespace

// Returns -1 when the text is cut, unlike the narrow snprintf_win, which returns the full length.
int swprintf_win(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  int r = CountForm(buffer, count, format, args);
  va_end(args);
  return r;
}
int vswprintf_win(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  return CountForm(buffer, count, format, args);
}
int snprintf_win(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = C99Form(buffer, count, format, args);
  va_end(args);
  return r;
}
int vsnprintf_win(char* buffer, size_t count, const char* format, va_list args) {
  return C99Form(buffer, count, format, args);
}
int sprintf_win(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = UnboundedForm(buffer, format, args);
  va_end(args);
  return r;
}
int vsprintf_win(char* buffer, const char* format, va_list args) { return UnboundedForm(buffer, format, args); }

// For callers that must tell failure from an empty text. Use out only after true; after false,
// errno holds the reason.
bool TryFormatV(std::wstring& out, const wchar_t* format, va_list args) { return Render(out, format, args); }
bool TryFormatVA(std::string& out, const char* format, va_list args) { return Render(out, format, args); }

// Failure yields an empty string, including when the engine left partial text behind. The caller
// cannot tell that from a format that renders to nothing except through TryFormatV.
std::wstring FormatV(const wchar_t* format, va_list args) {
  std::wstring out;
  if (!Render(out, format, args)) out.clear();
  return out;
}
std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = FormatV(format, args);
  va_end(args);
  return out;
}
std::string FormatVA(const char* format, va_list args) {
  std::string out;
  if (!Render(out, format, args)) out.clear();
  return out;
}
std::string FormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatVA(format, args);
  va_end(args);
  return out;
}

}  // namespace sonvera::crt

using namespace sonvera::crt;

// Forms the entire body of a variadic function: it declares args and r and returns. The last named
// parameter must be called format, and the call expression must use args. The result waits in r so
// that va_end runs before the return.
#define SONVERA_VARIADIC(call)  \
  va_list args;                 \
  va_start(args, format);       \
  int r = call;                 \
  va_end(args);                 \
  return r

int _swprintf(wchar_t* buffer, const wchar_t* format, ...) { SONVERA_VARIADIC(UnboundedForm(buffer, format, args)); }
int _vswprintf(wchar_t* buffer, const wchar_t* format, va_list args) { return UnboundedForm(buffer, format, args); }
// The count is the full buffer length, and a text that reaches it is left without a terminator;
// the _s variants below always terminate a usable buffer.
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  SONVERA_VARIADIC(LegacyForm(buffer, count, format, args));
}
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args) {
  return LegacyForm(buffer, count, format, args);
}
int swprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, ...) {
  SONVERA_VARIADIC(SecureForm(buffer, sizeOfBuffer, format, args));
}
int vswprintf_s(wchar_t* buffer, size_t sizeOfBuffer, const wchar_t* format, va_list args) {
  return SecureForm(buffer, sizeOfBuffer, format, args);
}
int _snwprintf_s(wchar_t* buffer, size_t sizeOfBuffer, size_t count, const wchar_t* format, ...) {
  SONVERA_VARIADIC(SecureCountForm(buffer, sizeOfBuffer, count, format, args));
}
int _vsnwprintf_s(wchar_t* buffer, size_t sizeOfBuffer, size_t count, const wchar_t* format, va_list args) {
  return SecureCountForm(buffer, sizeOfBuffer, count, format, args);
}
// Add one to the result when sizing a buffer, for the terminator.
int _scwprintf(const wchar_t* format, ...) { SONVERA_VARIADIC(CountOnly(format, args)); }
int _vscwprintf(const wchar_t* format, va_list args) { return CountOnly(format, args); }

// These four share User32Form, so they use the User32 dialect and the 1024-character cap in place
// of the CRT rules.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) { SONVERA_VARIADIC(User32Form(buffer, format, args)); }
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) { return User32Form(buffer, format, args); }
int wsprintfA(LPSTR buffer, LPCSTR format, ...) { SONVERA_VARIADIC(User32Form(buffer, format, args)); }
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) { return User32Form(buffer, format, args); }

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  SONVERA_VARIADIC(LegacyForm(buffer, count, format, args));
}
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args) {
  return LegacyForm(buffer, count, format, args);
}
int sprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, ...) {
  SONVERA_VARIADIC(SecureForm(buffer, sizeOfBuffer, format, args));
}
int vsprintf_s(char* buffer, size_t sizeOfBuffer, const char* format, va_list args) {
  return SecureForm(buffer, sizeOfBuffer, format, args);
}
int _snprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, ...) {
  SONVERA_VARIADIC(SecureCountForm(buffer, sizeOfBuffer, count, format, args));
}
int _vsnprintf_s(char* buffer, size_t sizeOfBuffer, size_t count, const char* format, va_list args) {
  return SecureCountForm(buffer, sizeOfBuffer, count, format, args);
}
int _scprintf(const char* format, ...) { SONVERA_VARIADIC(CountOnly(format, args)); }
int _vscprintf(const char* format, va_list args) { return CountOnly(format, args); }

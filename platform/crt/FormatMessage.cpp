// FormatMessageW/A: message texts from a string or the system table,
// inserts %1..%99 with !printf! formats, the escapes of the message
// compiler, and the line-width modes of the low byte of the flags.

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/crt/detail/AnsiCodePage.h"
#include "platform/crt/detail/FormatEngine.h"
#include "platform/crt/detail/SystemMessages.h"
#include "platform/win32/base/Errors.h"

namespace {

using sonvera::crt::detail::Dialect;
using sonvera::crt::detail::MessageLanguage;

// Windows refuses to allocate more than 128 KiB for a message.
constexpr size_t kAllocateLimitBytes = 128 * 1024;

template <class C>
struct Piece {
  enum Kind { Text, HardBreak, SoftBreak, Insert } kind;
  std::basic_string<C> text;   // Text: the characters; Insert: the printf format ("%s")
  int number = 0;              // Insert: 1..99
  int stars = 0;               // Insert: '*' in its format, each taking one more argument
};

// Splits a message definition into pieces. False for a malformed insert
// (a "!fmt" without its closing '!').
template <class C>
bool Parse(const C* message, bool ignoreInserts, std::vector<Piece<C>>& pieces) {
  auto text = [&pieces](C ch) {
    if (pieces.empty() || pieces.back().kind != Piece<C>::Text) pieces.push_back({Piece<C>::Text, {}, 0, 0});
    pieces.back().text.push_back(ch);
  };
  const C* p = message;
  while (*p) {
    C c = *p;
    if (c == C('\r') || c == C('\n')) {
      // A line break of the definition; "\r\n" is one break.
      if (c == C('\r') && p[1] == C('\n')) ++p;
      ++p;
      pieces.push_back({Piece<C>::SoftBreak, {}, 0, 0});
      continue;
    }
    if (c != C('%')) {
      text(c);
      ++p;
      continue;
    }
    C next = p[1];
    if (next == 0) break;  // a lone '%' at the end is dropped
    if (next == C('0')) return true;  // %0 ends the message here, with no line break
    if (next >= C('1') && next <= C('9')) {
      const C* start = p;
      p += 1;
      int number = *p++ - C('0');
      if (*p >= C('0') && *p <= C('9')) number = number * 10 + (*p++ - C('0'));
      if (ignoreInserts) {
        // Passed through unchanged, "!fmt!" included (it follows as text).
        for (const C* q = start; q < p; ++q) text(*q);
        continue;
      }
      Piece<C> insert{Piece<C>::Insert, {}, number, 0};
      insert.text.push_back(C('%'));
      if (*p == C('!')) {
        const C* close = p + 1;
        while (*close && *close != C('!')) ++close;
        if (*close != C('!')) return false;
        for (const C* q = p + 1; q < close; ++q) {
          insert.text.push_back(*q);
          if (*q == C('*')) ++insert.stars;
        }
        p = close + 1;
      } else {
        insert.text.push_back(C('s'));
      }
      pieces.push_back(std::move(insert));
      continue;
    }
    p += 2;
    if (next == C('n'))
      pieces.push_back({Piece<C>::HardBreak, {}, 0, 0});
    else if (next == C('t'))
      text(C('\t'));
    else if (next == C('r'))
      text(C('\r'));
    else
      text(next);  // %% %. %! "% " and any other character: itself
  }
  return true;
}

// Greedy wrapping of one line at blanks; a word longer than the width keeps
// its own line whole.
template <class C>
void Wrap(const std::basic_string<C>& line, size_t width, std::basic_string<C>& out) {
  size_t lineLength = 0;
  std::basic_string<C> blanks;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == C(' ')) {
      blanks.push_back(line[i++]);
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != C(' ')) ++end;
    size_t wordLength = end - i;
    if (lineLength > 0 && lineLength + blanks.size() + wordLength > width) {
      out.push_back(C('\r'));
      out.push_back(C('\n'));
      lineLength = 0;
    } else {
      out += blanks;
      lineLength += blanks.size();
    }
    blanks.clear();
    out.append(line, i, wordLength);
    lineLength += wordLength;
    i = end;
  }
  out += blanks;
}

template <class C>
std::basic_string<C> FromWide(const wchar_t* text) {
  if constexpr (sizeof(C) == sizeof(wchar_t))
    return std::wstring(text);
  else
    return sonvera::crt::detail::WideToAnsi(text);
}

// Where each insert's arguments start among the argument slots. With an
// argument array, %n is slot n-1 and a '*' takes the slots after it. With
// a va_list the arguments follow one another, and an insert with '*' gives
// up one insert number for its extra arguments: "%1!*.*s! %3 %4!*s!" takes
// width, precision, text, then %3, then width and text for %4.
template <class C>
size_t FirstSlot(const std::vector<Piece<C>>& pieces, int number, bool argumentArray) {
  if (argumentArray) return static_cast<size_t>(number - 1);
  std::vector<bool> starred(100, false);
  for (const Piece<C>& piece : pieces)
    if (piece.kind == Piece<C>::Insert && piece.stars > 0) starred[static_cast<size_t>(piece.number)] = true;
  size_t slot = static_cast<size_t>(number - 1);
  for (int n = 1; n < number; ++n)
    if (starred[static_cast<size_t>(n)]) ++slot;
  return slot;
}

bool LanguageFor(DWORD languageId, MessageLanguage& language) {
  switch (languageId) {
    case 0x0000:  // neutral: the user's language
    case 0x0400:  // LANG_USER_DEFAULT
    case 0x0800:  // LANG_SYSTEM_DEFAULT
    case 0x0007:  // German, neutral sublanguage
    case 0x0407:  // German (Germany)
      language = MessageLanguage::German;
      return true;
    case 0x0009:
    case 0x0409:  // English (United States)
      language = MessageLanguage::English;
      return true;
    default:
      return false;
  }
}

template <class C>
DWORD FormatMessageT(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, C* buffer, DWORD size,
                     va_list* arguments) {
  const bool fromString = (flags & FORMAT_MESSAGE_FROM_STRING) != 0;
  const bool fromSystem = (flags & FORMAT_MESSAGE_FROM_SYSTEM) != 0;
  const bool fromModule = (flags & FORMAT_MESSAGE_FROM_HMODULE) != 0;
  const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
  const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  const bool argumentArray = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
  const DWORD widthMode = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;

  if ((fromString && (fromSystem || fromModule)) || (!fromString && !fromSystem && !fromModule) ||
      buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  std::basic_string<C> definition;
  if (fromString) {
    if (source == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    definition = static_cast<const C*>(source);
  } else {
    // No module of this program carries a message table, so a module
    // search finds none; the system table is searched after it when asked.
    if (fromModule && !fromSystem) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return 0;
    }
    MessageLanguage language;
    if (!LanguageFor(languageId, language)) {
      SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
      return 0;
    }
    const wchar_t* text = sonvera::crt::detail::FindSystemMessage(messageId, language);
    if (text == nullptr) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    definition = FromWide<C>(text);
    definition.push_back(C('\r'));
    definition.push_back(C('\n'));
  }

  std::vector<Piece<C>> pieces;
  if (!Parse(definition.c_str(), ignoreInserts, pieces)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }

  // The argument slots the inserts need.
  size_t slotCount = 0;
  for (const Piece<C>& piece : pieces) {
    if (piece.kind != Piece<C>::Insert) continue;
    size_t last = FirstSlot(pieces, piece.number, argumentArray) + static_cast<size_t>(piece.stars) + 1;
    if (last > slotCount) slotCount = last;
  }
  if (slotCount > 0 && arguments == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<uintptr_t> slots(slotCount);
  if (slotCount > 0) {
    if (argumentArray) {
      const uintptr_t* array = reinterpret_cast<const uintptr_t*>(arguments);
      for (size_t i = 0; i < slotCount; ++i) slots[i] = array[i];
    } else {
      va_list copy;
      va_copy(copy, *arguments);
      for (size_t i = 0; i < slotCount; ++i) slots[i] = va_arg(copy, uintptr_t);
      va_end(copy);
    }
  }

  // Render into lines; hard breaks end a line, soft ones depend on the mode.
  std::basic_string<C> out, line;
  auto flushLine = [&](bool hardBreak) {
    if (widthMode != 0 && widthMode != FORMAT_MESSAGE_MAX_WIDTH_MASK)
      Wrap(line, widthMode, out);
    else
      out += line;
    line.clear();
    if (hardBreak) {
      out.push_back(C('\r'));
      out.push_back(C('\n'));
    }
  };
  for (const Piece<C>& piece : pieces) {
    switch (piece.kind) {
      case Piece<C>::Text:
        line += piece.text;
        break;
      case Piece<C>::HardBreak:
        flushLine(true);
        break;
      case Piece<C>::SoftBreak:
        if (widthMode == 0) {
          line.push_back(C('\r'));
          line.push_back(C('\n'));
        } else {
          line.push_back(C(' '));  // regular line breaks are ignored: they become a blank
        }
        break;
      case Piece<C>::Insert: {
        size_t first = FirstSlot(pieces, piece.number, argumentArray);
        sonvera::crt::detail::SlotArgs args(slots.data() + first, slots.size() - first);
        if (!sonvera::crt::detail::FormatInto(line, piece.text.c_str(), args, Dialect::Crt)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        break;
      }
    }
  }
  flushLine(false);

  size_t length = out.size();
  if (allocate) {
    size_t chars = length + 1 > size ? length + 1 : size;
    if (chars * sizeof(C) > kAllocateLimitBytes) {
      SetLastError(ERROR_MORE_DATA);
      return 0;
    }
    C* memory = static_cast<C*>(LocalAlloc(LMEM_FIXED, chars * sizeof(C)));
    if (memory == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::memcpy(memory, out.c_str(), (length + 1) * sizeof(C));
    *reinterpret_cast<C**>(buffer) = memory;
    return static_cast<DWORD>(length);
  }
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, out.c_str(), (length + 1) * sizeof(C));
  return static_cast<DWORD>(length);
}

template <class C>
DWORD FormatMessageGuarded(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, C* buffer, DWORD size,
                           va_list* arguments) {
  try {
    return FormatMessageT<C>(flags, source, messageId, languageId, buffer, size, arguments);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

}  // namespace

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments) {
  return FormatMessageGuarded<wchar_t>(flags, source, messageId, languageId, buffer, size, arguments);
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments) {
  return FormatMessageGuarded<char>(flags, source, messageId, languageId, buffer, size, arguments);
}

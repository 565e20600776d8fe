#pragma once
// Typed message texts of the audio-CD burning code: string-table entries
// that declare their arguments in front of the visible text ("%u%u%zTrack
// %0 of %1"). The declaration is a run of printf-like conversions closed by
// "%z"; the visible text inserts the formatted argument n with "%n". A path
// argument ("p") is shortened to the conversion's precision.

#include <cstdint>
#include <string>
#include <vector>

// One argument of a typed message: a 32-bit number (integers, characters)
// or a text (texts and paths).
struct TypedArg {
  TypedArg(std::int64_t n) : number(static_cast<std::uint32_t>(n)) {}  // NOLINT: numbers pass as they are
  TypedArg(int n) : number(static_cast<std::uint32_t>(n)) {}           // NOLINT
  TypedArg(unsigned n) : number(n) {}                                  // NOLINT
  TypedArg(const wchar_t* t) : text(t != nullptr ? t : L""), isText(true) {}  // NOLINT
  TypedArg(std::wstring t) : text(std::move(t)), isText(true) {}       // NOLINT
  std::uint32_t number = 0;
  std::wstring text;
  bool isText = false;
};

// The parsed declaration of an entry.
struct TypedDeclaration {
  bool valid = false;                    // false: the whole entry is visible text
  std::vector<std::wstring> conversions; // each from "%" to its letter ("N" and "p" as "s")
  std::vector<wchar_t> letters;          // the original type letters
  std::vector<int> pathPrecision;        // for "p": the precision (260 without one); else -1
  std::wstring visible;                  // the text behind "%z" (or the whole entry)
};
TypedDeclaration ParseTypedDeclaration(const std::wstring& entry);

// Renders an entry with its arguments (at most 1023 characters).
std::wstring RenderTypedMessage(const std::wstring& entry, const std::vector<TypedArg>& args);

// A path shortened to `precision` characters as a message shows it:
// empty at 6 or less; kept when shorter than the precision; otherwise
// drive, leading back slash, "..." and the longest tail from a back slash
// that still fits.
std::wstring ShortenMessagePath(const std::wstring& path, int precision);

// The burning code's entries of the program's string table (empty for an
// unknown id).
const wchar_t* BurnMessageEntry(unsigned id);

// Renders entry `id` with the arguments and appends the `count` - 1
// entries after it as they are; an entry count of 0 gives an empty text.
// The result is cut to `size` - 1 characters.
std::wstring LoadTypedMessage(std::size_t size, unsigned id, int count, const std::vector<TypedArg>& args);
// The same with one entry.
std::wstring FormatTypedMessage(unsigned id, const std::vector<TypedArg>& args);

// Minutes, seconds and frames of a CD frame count ("mm:ss:ff").
std::wstring FormatCdFrames(std::uint32_t frames);

// Ids of the burning texts used by the write procedure and its dialogs.
enum BurnMessageId : unsigned {
  kMsgNote = 3004,             // "Hinweis"
  kMsgWarning = 3005,          // "Warnung"
  kMsgError = 3006,            // "Fehler"
  kMsgSevere = 3007,           // "SCHWERER AUSNAHMEFEHLER"
  kMsgKitText = 3010,          // "%s%z%0"
  kMsgCdInfoHeading = 3050,
  kMsgWritableEmpty = 3051,
  kMsgWritableOpen = 3052,
  kMsgNotWritable = 3053,
  kMsgAudioFrames = 3054,
  kMsgMissingFrames = 3055,
  kMsgEmptyCd = 3060,
  kMsgDataCdUnknown = 3063,
  kMsgAudioCd = 3064,
  kMsgMultisession = 3065,
  kMsgCdBridge = 3066,
  kMsgCdI = 3067,
  kMsgWriteEnded = 579,
  kMsgOutOfMemory = 8004,
  kMsgInternalError = 8006,
  kMsgNoRecorder = 8028,
  kMsgTooManyIndexes = 8700,
  kMsgNotEnoughRoom = 8704,
  kMsgDiscNotWritable = 8712,
  kMsgCheckingToc = 8730,
  kMsgWritingLeadInAndTrack = 8731,
  kMsgWritingTrack = 8732,
  kMsgWritingLeadOut = 8733,
  kMsgWritingEnded = 8734,
  kMsgTotalTime = 8735,
  kMsgWritingLeadInLeadOut = 8736,
  kMsgSimulationDone = 8740,
  kMsgWriteDone = 8742,
  kMsgWriteDoneWithErrors = 8744,
  kMsgWritingCd = 8748,
  kMsgWaitingForRecorder = 8902,
  kMsgLoadingDisc = 8952,
};

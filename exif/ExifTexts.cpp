// The library's texts in ten languages, the choice of the language, and the
// value rules that turn tag values into readable text.

#include <atomic>
#include <cstdarg>
#include <string>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "exif/ExifModel.h"
#include "exif/ExifRules.h"
#include "foundation/OvString.h"
#include "platform/win32/nls/Locale.h"

namespace OvExif {
namespace {

// One English text under the number by which the tag table and the rules ask for it.
struct Text {
  unsigned id;
  const wchar_t* text;
};

// English is the last fallback of LoadExifText, so an id that is missing here may have no text at
// all. Ids 101 and 102 are pictures for the Windows date and time functions. Ids 123, 124 and 126
// to 128 are printf formats whose placeholders must match the arguments the rules pass to
// Formatted. Id 194 is the word for values that a rule does not know, and the ids after it are
// mostly words for single values.
const Text kEnglish[] = {
    {101, L"dd MMM yyyy"},
    {102, L"hh':'mm tt"},
    {103, L"Image width"},
    {104, L"Image height"},
    {105, L"Image orientation"},
    {106, L"Date/ Time"},
    {107, L"Date taken"},
    {108, L"User comment"},
    {109, L"Photographer/Author/Artist"},
    {110, L"Image description"},
    {111, L"Thumbnail: offset"},
    {112, L"Thumbnail: size"},
    {113, L"Exif-IFD"},
    {114, L"GPS-IFD"},
    {115, L"EXIF-interoperability"},
    {116, L"Camera model"},
    {117, L"Aperture"},
    {118, L"F-number"},
    {119, L"Exposure"},
    {120, L"ISO"},
    {121, L"Focal length"},
    {122, L"Manufacturer"},
    {123, L"%.1lf mm"},
    {124, L"%d mm (35 mm equiv)"},
    {125, L"Focal length in 35 mm film"},
    {126, L"1/%d sec"},
    {127, L"%d sec"},
    {128, L"f/%.01f"},
    {129, L"Software"},
    {130, L"Image width"},
    {131, L"Image height"},
    {132, L"Compression type"},
    {133, L"Photometric interpolation"},
    {134, L"Samples per pixel"},
    {135, L"Planar configuration"},
    {136, L"Horizontal resolution"},
    {137, L"Vertical resolution"},
    {138, L"Resolution unit"},
    {139, L"YCbCr-coefficients"},
    {140, L"Copyright"},
    {141, L"Creation time  (digital)"},
    {142, L"Color space"},
    {143, L"Compression BPP"},
    {144, L"Date taken sub-seconds"},
    {145, L"Creation time (original)  sub-seconds"},
    {146, L"Creation time (digital) sub-seconds"},
    {147, L"Exposure program"},
    {148, L"Max. aperture"},
    {149, L"Metering method"},
    {150, L"Light source"},
    {151, L"Flash"},
    {152, L"Spectral sense"},
    {153, L"Flash energy"},
    {154, L"Horizontal focal resolution"},
    {155, L"Vertical focal resolution"},
    {156, L"Focal resolution unit"},
    {157, L"Exposure index"},
    {158, L"Sensing method"},
    {159, L"Shutter speed"},
    {160, L"Brightness"},
    {161, L"Exposure bias (EV)"},
    {162, L"GPS-version"},
    {163, L"Reference for GPS-Latitude"},
    {164, L"GPS-Latitude"},
    {165, L"Reference for GPS-Longitude"},
    {166, L"GPS-Longitude"},
    {167, L"Reference for GPS-Altitude"},
    {168, L"GPS-Altitude"},
    {169, L"GPS-Time"},
    {170, L"Satellite information"},
    {171, L"Reciever information (status)"},
    {172, L"Measure method"},
    {173, L"DOP (resolution)"},
    {174, L"Reference for speed"},
    {175, L"Speed"},
    {176, L"Reference for tracking (direction of movement)"},
    {177, L"Tracking (direction of movement)"},
    {178, L"Reference for image direction"},
    {179, L"Image direction"},
    {180, L"Map date"},
    {181, L"Reference for destination point latitude"},
    {182, L"Destination point latitude"},
    {183, L"Reference for destination point longitude"},
    {184, L"Destination point longitude"},
    {185, L"Reference for destination bearing"},
    {186, L"Destination bearing"},
    {187, L"Reference for destination distance"},
    {188, L"Destination distance"},
    {189, L"GPS processing method"},
    {190, L"GPS area information"},
    {191, L"GPS date stamp"},
    {192, L"GPS differential"},
    {193, L"Interoperability index"},
    {194, L"Unknown"},
    {195, L"Centered"},
    {196, L"Co-sited"},
    {197, L"Top-left"},
    {198, L"Top-right"},
    {199, L"Bottom-left"},
    {200, L"Bottom-right"},
    {201, L"Left-top"},
    {202, L"Right-top"},
    {203, L"Left-bottom"},
    {204, L"Right-bottom"},
    {205, L"sRGB"},
    {206, L"Uncalibrated"},
    {207, L"N"},
    {208, L"S"},
    {209, L"E"},
    {210, L"W"},
    {211, L"Not defined"},
    {212, L"Manual"},
    {213, L"Normal program"},
    {214, L"Aperture priority"},
    {215, L"Shutter priority"},
    {216, L"Creative program"},
    {217, L"Action program"},
    {218, L"Portrait mode"},
    {219, L"Landscape mode"},
    {220, L"Daylight"},
    {221, L"Fluorescent"},
    {222, L"Tungsten"},
    {223, L"Standard light A"},
    {224, L"Standard light B"},
    {225, L"Standard light C"},
    {226, L"D55"},
    {227, L"D65"},
    {228, L"D75"},
    {229, L"Other"},
    {230, L"Flash did not fire."},
    {231, L"Flash fired."},
    {232, L"Strobe return light not detected."},
    {233, L"Strobe return light detected."},
    {234, L"Average"},
    {235, L"Center-weighted average"},
    {236, L"Spot"},
    {237, L"Multi-spot"},
    {238, L"Pattern"},
    {239, L"Partial"},
    {240, L"inches"},
    {241, L"centimeters"},
    {242, L"One-chip color area sensor"},
    {243, L"Two-chip color area sensor"},
    {244, L"Three-chip color area sensor"},
    {245, L"Color sequential area sensor"},
    {246, L"Trilinear sensor"},
    {247, L"Color sequential linear sensor"},
    {248, L"Comment not readable"},
    {249, L"Uncompressed"},
    {250, L"JPEG compression"},
    {251, L"RGB"},
    {252, L"YCbCr"},
    {253, L"Chunky format"},
    {254, L"Planar format"},
};

// A text for one language, given as a full Windows language id such as 1031 for German. Language
// and id together form the key in the map, so a format here must take the same arguments as the
// English one with the same id.
struct Translation {
  unsigned short language;
  unsigned id;
  const wchar_t* text;
};

// The texts that carry a format or a fixed word, in the nine languages
// besides English, and the German names; every other text falls back to
// English.
const Translation kTranslations[] = {
    {1031, 101, L"d'.' MMM yyyy"},
    {1034, 101, L"dd' de 'MMM' de 'yyyy"},
    {1035, 101, L"d'.' MMM yyyy"},
    {1036, 101, L"d MMM yyyy"},
    {1040, 101, L"d MMM yyyy"},
    {1043, 101, L"d MMM yyyy"},
    {1045, 101, L"d MMM yyyy"},
    {1053, 101, L"d MMM yyyy"},
    {1055, 101, L"dd MMM yyyy"},
    {1031, 102, L"HH':'mm"},
    {1034, 102, L"H':'mm"},
    {1035, 102, L"HH':'mm"},
    {1036, 102, L"HH':'mm"},
    {1040, 102, L"HH':'mm"},
    {1043, 102, L"HH':'mm"},
    {1045, 102, L"HH':'mm"},
    {1053, 102, L"HH':'mm"},
    {1055, 102, L"HH':'mm"},
    {1031, 123, L"%.1lf mm"},
    {1034, 123, L"%.1lf mm"},
    {1035, 123, L"%.1lf mm"},
    {1036, 123, L"%.1lf mm"},
    {1040, 123, L"%.1lf mm"},
    {1043, 123, L"%.1lf mm"},
    {1045, 123, L"%.1lf mm"},
    {1053, 123, L"%.1lf mm"},
    {1055, 123, L"%.1lf mm"},
    {1031, 124, L"%d mm (35 mm Äquivalent)"},
    {1034, 124, L"%d mm (35 mm equivalente)"},
    {1035, 124, L"%d mm (35 mm vastaava)"},
    {1036, 124, L"%d mm (35 mm équivalent)"},
    {1040, 124, L"%d mm (35 mm equivalente)"},
    {1043, 124, L"%d mm (35 mm equivalent)"},
    {1045, 124, L"%d mm (35 mm równoważny)"},
    {1053, 124, L"%d mm (35 mm ekvivalent)"},
    {1055, 124, L"%d mm (35 mm eşdeğer)"},
    {1031, 125, L"Brennweite 35 mm äquivalent (mm)"},
    {1034, 125, L"Distancia focal de 35 mm equivalente (mm)"},
    {1035, 125, L"Polttoväli 35 mm:n filmissä"},
    {1036, 125, L"Distance focale 35 mm équivalent (mm)"},
    {1040, 125, L"Lunghezza focale 35 mm Equivalente (mm)"},
    {1043, 125, L"Brandpunt 35 mm equivalent (mm)"},
    {1045, 125, L"Ekwiwalent ogniskowej 35 mm"},
    {1053, 125, L"Brännvidd i 35 mm-film"},
    {1055, 125, L"35 mm filmde odak uzunluğu"},
    {1031, 126, L"1/%d Sek."},
    {1034, 126, L"1/%d sec"},
    {1035, 126, L"1/%d sek"},
    {1036, 126, L"1/%d sec"},
    {1040, 126, L"1/%d sec"},
    {1043, 126, L"1/%d sec"},
    {1045, 126, L"1/%d sec"},
    {1053, 126, L"1/%d sek"},
    {1055, 126, L"1/%d sn."},
    {1031, 127, L"%d Sek"},
    {1034, 127, L"%d sec"},
    {1035, 127, L"%d sek"},
    {1036, 127, L"%d sec"},
    {1040, 127, L"%d sec"},
    {1043, 127, L"%d sec"},
    {1045, 127, L"%d sec"},
    {1053, 127, L"%d sek"},
    {1055, 127, L"%d sn."},
    {1031, 128, L"f/%.01f"},
    {1034, 128, L"f/%.01f"},
    {1035, 128, L"f/%.01f"},
    {1036, 128, L"f/%.01f"},
    {1040, 128, L"f/%.01f"},
    {1043, 128, L"f/%.01f"},
    {1045, 128, L"f/%.01f"},
    {1053, 128, L"f/%.01f"},
    {1055, 128, L"f/%.01f"},
    {1031, 194, L"Unbekannt"},
    {1034, 194, L"Desconocido"},
    {1035, 194, L"Tuntematon"},
    {1036, 194, L"Inconnu"},
    {1040, 194, L"Sconosciuto"},
    {1043, 194, L"Onbekend"},
    {1045, 194, L"Nieznany"},
    {1053, 194, L"Okänd"},
    {1055, 194, L"Bilinmiyor"},
    {1031, 248, L"Kommentar nicht lesbar"},
    {1034, 248, L"Comentario ilegible"},
    {1035, 248, L"Kommentti ei luettavissa"},
    {1036, 248, L"Commentaire illisible"},
    {1040, 248, L"Commento non leggibile"},
    {1043, 248, L"Opmerkingen onleesbaar"},
    {1045, 248, L"Nie można odczytać komentarza"},
    {1053, 248, L"Kommentar inte läsbar"},
    {1055, 248, L"Yorum okunabilir değil"},
    {1031, 103, L"Bildbreite"},
    {1031, 104, L"Bildhöhe"},
    {1031, 105, L"Bildausrichtung"},
    {1031, 106, L"Datum/Uhrzeit"},
    {1031, 107, L"Aufnahmedatum"},
    {1031, 108, L"Benutzerkommentar"},
    {1031, 109, L"Fotograf/Autor/Künstler"},
    {1031, 110, L"Bildbeschreibung"},
    {1031, 116, L"Kameramodell"},
    {1031, 117, L"Blende"},
    {1031, 118, L"Blendenzahl"},
    {1031, 119, L"Belichtung"},
    {1031, 121, L"Brennweite"},
    {1031, 122, L"Hersteller"},
    {1031, 151, L"Blitz"},
    {1031, 197, L"Oben links"},
    {1031, 230, L"Blitz nicht ausgelöst."},
    {1031, 231, L"Blitz ausgelöst."},
};

using Table = std::map<std::pair<unsigned short, unsigned>, const wchar_t*>;

// Merges both arrays into one map on the first call. After that the map is only read, so several
// threads can search it at once. The values point to string literals, which live as long as the
// program.
const Table& Texts() {
  static const Table table = [] {
    Table result;
    // The English texts are filed under 2057. With its types spelled out, make_pair takes rvalue
    // references, which cannot bind to the const member text.id; the unsigned(...) around it makes
    // the temporary that can.
    for (const Text& text : kEnglish) result.emplace(std::make_pair<unsigned short, unsigned>(2057, unsigned(text.id)), text.text);
    // emplace keeps the first entry for a key, so a second row with the same language and id would
    // have no effect.
    for (const Translation& text : kTranslations) result.emplace(std::make_pair(text.language, text.id), text.text);
    return result;
  }();
  return table;
}

// Zero means that no language has been chosen yet. The value is shared by all threads, and being
// atomic it can be changed while another thread loads a text.
std::atomic<unsigned short> g_language{0};

// Looks for exactly this pair and does no fallback of its own; null tells LoadExifText to try its
// next candidate.
const wchar_t* Lookup(unsigned short language, unsigned id) {
  const Table& table = Texts();
  auto found = table.find({language, id});
  return found == table.end() ? nullptr : found->second;
}

// Sets the text in every case: an id without a text gives an empty string, so no earlier content
// of the caller's string shows through.
void Word(unsigned id, OvString& text) {
  if (!LoadExifText(id, text)) text = L"";
}

// Turns a coded number into a word by way of pairs of value and text id. A failed read returns its
// error and leaves the text alone, while a number without a pair is no error and reads as text
// 194, "Unknown". The value arrives as a signed short and is compared as uint16_t: 0xFFFF comes in
// as -1 and matches the pair {0xFFFF, 206} only after that cast.
EError Mapped(const CExifTag& tag, OvString& text, std::initializer_list<std::pair<unsigned, unsigned>> words) {
  short value = 0;
  EError result = tag.GetShort(value);
  if (result != eOk) return result;
  unsigned id = 194;
  for (const auto& word : words)
    if (word.first == uint16_t(value)) id = word.second;
  Word(id, text);
  return eOk;
}

// Fetches the format in the current language and fills it in. The compiler cannot check the
// arguments against a format found at run time, so callers must pass a double for texts 123 and
// 128 and an int for 124, 126 and 127. The fixed eOk lets a rule end with a single return
// statement.
EError Formatted(OvString& text, unsigned formatId, ...) {
  OvString format;
  Word(formatId, format);
  va_list args;
  va_start(args, formatId);
  text.FormatV(format, args);
  va_end(args);
  return eOk;
}

// The casts keep both parts to the 32 bits of an Exif rational, even where unsigned long is wider.
// The division is done in floating point, so a zero denominator gives infinity or NaN instead of
// stopping the program; callers either test for it first or format what comes out.
double Quotient(unsigned long num, unsigned long den) { return double(uint32_t(num)) / double(uint32_t(den)); }

// A quotient truncated to an int for "%d": values of a hostile block (a zero
// denominator, a huge exponent) stay inside the int range instead of making
// the conversion undefined.
int Truncated(double value) {
  // NaN has to be caught first, since every comparison with it is false and it would pass both
  // range checks below.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  // The lowest int is written as a subtraction because 2147483648 does not fit an int, so the
  // minus sign would be applied to a wider type.
  if (value <= -2147483648.0) return -2147483647 - 1;
  return int(value);
}

}  // namespace

// Returns 0 until ChooseLanguage has been called.
unsigned short ChosenLanguage() { return g_language.load(); }

// Reduces any Windows language id to one of the ten the tables hold. Languages without texts
// become English, 2057. Zero is never stored, so after the first call the user's own interface
// language is no longer consulted.
void ChooseLanguage(unsigned short languageId) {
  unsigned short chosen = 2057;
  // The low ten bits are the primary language and the bits above them the regional variant, so all
  // variants share one set of texts. Austrian German, 3079 or 0xC07, leaves 7 and is stored as
  // 1031.
  switch (languageId & 0x3FF) {
    case 7: chosen = 1031; break;
    case 10: chosen = 1034; break;
    case 11: chosen = 1035; break;
    case 12: chosen = 1036; break;
    case 16: chosen = 1040; break;
    case 19: chosen = 1043; break;
    case 21: chosen = 1045; break;
    case 29: chosen = 1053; break;
    case 31: chosen = 1055; break;
    default: break;
  }
  g_language = chosen;
}

// Finds a text in the current language or falls back to English. On false the string is left
// untouched, which is why Word clears it itself.
bool LoadExifText(unsigned id, OvString& text) {
  // Read once, so that one search stays with one language even if another thread chooses a new one
  // meanwhile. As long as the value is 0 the user's interface language is asked for on each call
  // and not stored.
  unsigned short language = g_language.load();
  // Before a language is chosen, the thread's own language.
  if (language == 0) language = GetUserDefaultUILanguage();
  // The order decides the result, since the first hit wins. With German chosen, text 120 is looked
  // up under 1031, then under 7, and is found at last under 2057 as "ISO".
  for (unsigned short candidate : {language, static_cast<unsigned short>(language & 0x3FF), static_cast<unsigned short>(2057)}) {
    if (const wchar_t* found = Lookup(candidate, id)) {
      text = found;
      return true;
    }
  }
  return false;
}

EError RuleUnsigned(const CExifTag& tag, OvString& text) {
  long value = 0;
  EError result = tag.GetLong(value);
  // GetLong delivers a signed number; the cast prints values above 2147483647 as they are meant,
  // so 0xFFFFFFFF becomes 4294967295 and not -1.
  if (result == eOk) text.Format(L"%u", unsigned(value));
  return result;
}

EError RuleShort(const CExifTag& tag, OvString& text) {
  short value = 0;
  EError result = tag.GetShort(value);
  // Going through uint16_t keeps the upper half of the range positive: 0xFFFF prints as 65535.
  if (result == eOk) text.Format(L"%i", int(uint16_t(value)));
  return result;
}

// Uses the first byte only, and widens it to int so that it prints as a number and not as a
// character.
EError RuleByte(const CExifTag& tag, OvString& text) {
  unsigned char value = 0;
  EError result = tag.ByteAt(0, value);
  if (result == eOk) text.Format(L"%i", int(value));
  return result;
}

EError RuleText(const CExifTag& tag, OvString& text) { return tag.AsciiText(text); }

// Exif keeps a time stamp as 19 characters with each part at a fixed place: year at 0, month at 5,
// day at 8, hour at 11, minute at 14 and second at 17. The parts are cut out by position, without
// looking at the separators, and are then put together again by Windows with the pictures of the
// current language.
EError RuleDate(const CExifTag& tag, OvString& text) {
  if (!tag.Value()) return eNoValue;
  const uint8_t* v = tag.Value();
  uint32_t size = tag.DataSize();
  // Reads up to width digits and stops early at a character that is no digit, at the end of the
  // data or after the 19th character. The characters '1' and '4' at 11 and 12 give 14, and a part
  // filled with blanks gives 0. Four digits make at most 9999, which fits a WORD.
  auto field = [&](uint32_t at, uint32_t width) {
    WORD result = 0;
    for (uint32_t i = at; i < at + width && i < size && i < 19; ++i) {
      if (v[i] < '0' || v[i] > '9') break;
      result = WORD(result * 10 + (v[i] - '0'));
    }
    return result;
  };
  SYSTEMTIME time{};
  time.wYear = field(0, 4), time.wMonth = field(5, 2), time.wDay = field(8, 2);
  time.wHour = field(11, 2), time.wMinute = field(14, 2), time.wSecond = field(17, 2);
  OvString datePicture, timePicture;
  Word(101, datePicture);
  Word(102, timePicture);
  wchar_t date[256] = {0}, clock[32] = {0};
  // Both buffers start zeroed and are one element longer than the count passed, so they end in a
  // zero even if a call fails, for example for month 0. The picture follows the chosen language,
  // while names of months come from the user's locale.
  GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, datePicture, date, 255);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, timePicture, clock, 31);
  text = date;
  text += L"  ";
  text += clock;
  return eOk;
}

// A value that cannot be read leaves the text as it was and still returns eOk. A readable one gets
// two decimals, so 72/1 becomes "72.00".
EError RuleRatio(const CExifTag& tag, OvString& text) {
  unsigned long num = 0, den = 0;
  if (tag.GetRational(num, den) == eOk) text.Format(L"%.2f", Quotient(num, den));
  return eOk;
}

// Works like RuleRatio but with signed parts, as needed for an exposure bias: -1/3 gives "-0.33".
EError RuleSratio(const CExifTag& tag, OvString& text) {
  long num = 0, den = 0;
  if (tag.FirstSRational(num, den) == eOk) text.Format(L"%.2f", double(num) / double(den));
  return eOk;
}

EError RuleExposure(const CExifTag& tag, OvString& text) {
  unsigned long num = 0, den = 0;
  EError result = tag.GetRational(num, den);
  if (result != eOk) return result;
  // Tests the same 32 bits that Quotient divides by, so the division below cannot meet a zero.
  if (uint32_t(den) == 0) return eFailed;
  double v = Quotient(num, den);
  if (v >= 1) return Formatted(text, 127, Truncated(v));
  // Adding 0.5 before the cut rounds to the nearest whole number, so a tiny floating point error
  // cannot turn 125 into 124. A zero numerator makes 1 / v infinite, which Truncated brings down
  // to the largest int.
  return Formatted(text, 126, Truncated(1 / v + 0.5));
}

EError RuleFnumber(const CExifTag& tag, OvString& text) {
  unsigned long num = 0, den = 0;
  EError result = tag.GetRational(num, den);
  if (result != eOk) return result;
  if (uint32_t(den) == 0) return eFailed;
  return Formatted(text, 128, Quotient(num, den));
}

// The tag holds the aperture on the logarithmic APEX scale, where the F-number is 2 to the power
// of half the value. A value of 4 gives "f/4.0", and 5 gives 5.657, shown as "f/5.7". RuleFnumber
// needs no such step because its tag holds the F-number itself.
EError RuleAperture(const CExifTag& tag, OvString& text) {
  unsigned long num = 0, den = 0;
  EError result = tag.GetRational(num, den);
  if (result != eOk) return result;
  if (uint32_t(den) == 0) return eFailed;
  return Formatted(text, 128, std::pow(2.0, Quotient(num, den) / 2));
}

// The tag holds the speed on the APEX scale, where the time in seconds is 2 to the power of minus
// the value. A value of 7 gives "1/128 sec" and -2 gives "4 sec". Truncated matters here because
// the power grows fast: already 40 goes beyond an int and is held at 2147483647. An unreadable
// value returns eOk with the text unchanged.
EError RuleShutter(const CExifTag& tag, OvString& text) {
  long num = 0, den = 0;
  if (tag.FirstSRational(num, den) != eOk) return eOk;
  double v = double(num) / double(den);
  if (v >= 1) return Formatted(text, 126, Truncated(std::pow(2.0, v)));
  return Formatted(text, 127, Truncated(std::pow(2.0, -v)));
}

// Normally prints the stored focal length with one decimal. For two model families of one maker it
// multiplies by a fixed factor and prints the 35 mm equivalent instead: 72/10 with factor 3.9 is
// 28.08 and gives "28 mm (35 mm equiv)".
EError RuleFocal(const CExifTag& tag, OvString& text) {
  unsigned long num = 0, den = 0;
  EError result = tag.GetRational(num, den);
  if (result != eOk) return result;
  if (uint32_t(den) == 0) return eFailed;
  double factor = 0;
  // Maker and model are separate tags, reached through the context. Without a context, or if
  // either tag is absent or unreadable, the factor stays 0 and the plain form is used.
  CExifContext* context = tag.Context();
  CExifTag* make = context ? context->FindTag(eTagMake) : nullptr;
  CExifTag* model = context ? context->FindTag(eTagModel) : nullptr;
  OvString makeText, modelText;
  // Only the given number of leading characters is compared, so longer names that begin in the
  // same way match too. The null checks have to come before the AsciiText calls.
  if (make && model && make->AsciiText(makeText) == eOk && model->AsciiText(modelText) == eOk &&
      std::wcsncmp(makeText, L"Minolta", 7) == 0) {
    if (std::wcsncmp(modelText, L"DiMAGE 7", 8) == 0) factor = 3.9;
    if (std::wcsncmp(modelText, L"DiMAGE 5", 8) == 0) factor = 4.9;
  }
  if (factor == 0) return Formatted(text, 123, Quotient(num, den));
  return Formatted(text, 124, Truncated(double(uint32_t(num)) * factor / double(uint32_t(den))));
}

EError RuleFocal35(const CExifTag& tag, OvString& text) {
  short value = 0;
  EError result = tag.GetShort(value);
  if (result != eOk) return result;
  // Shares text 124 with the converted value in RuleFocal; here the tag already holds the
  // equivalent, so nothing is calculated.
  return Formatted(text, 124, int(uint16_t(value)));
}

// The first 8 bytes name the character set and the comment follows them. Single bytes and 16-bit
// units are each read up to the first zero or the end of the data. Any other character set gives
// text 248, "Comment not readable", together with eOk.
EError RuleComment(const CExifTag& tag, OvString& text) {
  if (!tag.Value()) return eNoValue;
  const uint8_t* v = tag.Value();
  uint32_t size = tag.DataSize();
  char code[9] = {0};
  // At most 8 bytes go into a zeroed array of 9, so the string compares below find an end even if
  // the value is short or its code fills all 8 places.
  std::memcpy(code, v, std::min<uint32_t>(size, 8));
  if (std::strcmp(code, "ASCII") == 0) {
    uint32_t end = 8;
    while (end < size && v[end] != 0) ++end;
    // Both limits serve values that end before byte 8: if only the five letters of the code are
    // present, the pointer stops at the end of the value and the length is 0, which gives an empty
    // comment.
    std::string bytes(reinterpret_cast<const char*>(v) + std::min<uint32_t>(size, 8), end > 8 ? end - 8 : 0);
    text = bytes.c_str();
    return eOk;
  }
  if (std::strcmp(code, "UNICODE") == 0) {
    // In the block's own byte order, as the setter stores them.
    std::wstring units;
    // The test of at + 1 makes sure that both bytes of a unit exist. With 13 bytes the units at 8
    // and 10 are read and the odd byte at 12 is left out.
    for (uint32_t at = 8; at + 1 < size; at += 2) {
      uint16_t unit = tag.Read16(v + at);
      if (unit == 0) break;
      units += wchar_t(unit);
    }
    text = units.c_str();
    return eOk;
  }
  Word(248, text);
  return eOk;
}

EError RuleVersion(const CExifTag& tag, OvString& text) {
  unsigned char b[4] = {0, 0, 0, 0};
  EError result = tag.ByteAt(0, b[0]);
  if (result != eOk) return result;
  for (unsigned i = 1; i < 4; ++i)
    if (tag.ByteAt(i, b[i]) != eOk) return eOk;
  text.Format(L"%i.%i.%i.%i", int(b[0]), int(b[1]), int(b[2]), int(b[3]));
  return eOk;
}

// Reads degrees, minutes and seconds as three rationals, and formats only when all three are
// there; otherwise the text stays unchanged with eOk. 48/1, 8/1 and 1512/100 give "48 8 15.12",
// since "%.f" prints no decimals.
EError RuleDms(const CExifTag& tag, OvString& text) {
  unsigned long n[3], d[3];
  for (unsigned long i = 0; i < 3; ++i)
    if (tag.GetRationalAt(n[i], d[i], i) != eOk) return eOk;
  text.Format(L"%.f %.f %.2f", Quotient(n[0], d[0]), Quotient(n[1], d[1]), Quotient(n[2], d[2]));
  return eOk;
}

namespace {
// Serves both compass references: the tag's whole text is compared with two letters, each paired
// with the id of its word. Anything else reads as "Unknown", and only a failed read is an error.
EError Reference(const CExifTag& tag, OvString& text, const wchar_t* first, unsigned firstId, const wchar_t* second,
                 unsigned secondId) {
  OvString value;
  EError result = tag.AsciiText(value);
  if (result != eOk) return result;
  if (value.Compare(first) == 0) {
    Word(firstId, text);
  } else if (value.Compare(second) == 0) {
    Word(secondId, text);
  } else {
    Word(194, text);
  }
  return eOk;
}
}  // namespace

EError RuleNS(const CExifTag& tag, OvString& text) { return Reference(tag, text, L"N", 207, L"S", 208); }
EError RuleEW(const CExifTag& tag, OvString& text) { return Reference(tag, text, L"E", 209, L"W", 210); }

EError RuleCompression(const CExifTag& t, OvString& s) { return Mapped(t, s, {{1, 249}, {6, 250}}); }
EError RulePhotometric(const CExifTag& t, OvString& s) { return Mapped(t, s, {{2, 251}, {6, 252}}); }
EError RuleOrientation(const CExifTag& t, OvString& s) {
  // The ids are not in step with the values, because the texts name left before right in each
  // pair: 3 is "Bottom-right", text 200, and 4 is "Bottom-left", text 199. The same holds for 7
  // and 8.
  return Mapped(t, s, {{1, 197}, {2, 198}, {3, 200}, {4, 199}, {5, 201}, {6, 202}, {7, 204}, {8, 203}});
}
EError RulePlanar(const CExifTag& t, OvString& s) { return Mapped(t, s, {{1, 253}, {2, 254}}); }
EError RuleResUnit(const CExifTag& t, OvString& s) { return Mapped(t, s, {{2, 240}, {3, 241}}); }
EError RuleYCbCrPos(const CExifTag& t, OvString& s) { return Mapped(t, s, {{1, 195}, {2, 196}}); }
EError RuleExpProgram(const CExifTag& t, OvString& s) {
  // Zero has a pair of its own here, so it reads as "Not defined" and not as the "Unknown" that
  // Mapped gives for numbers above 8.
  return Mapped(t, s, {{0, 211}, {1, 212}, {2, 213}, {3, 214}, {4, 215}, {5, 216}, {6, 217}, {7, 218}, {8, 219}});
}
EError RuleMetering(const CExifTag& t, OvString& s) {
  return Mapped(t, s, {{1, 234}, {2, 235}, {3, 236}, {4, 237}, {5, 238}, {6, 239}, {255, 229}});
}
EError RuleLightSource(const CExifTag& t, OvString& s) {
  // The values have gaps, so they are listed singly and not calculated from the id: 3 is
  // "Tungsten", 4 to 16 fall to "Unknown", and 17 goes on with "Standard light A".
  return Mapped(t, s, {{1, 220}, {2, 221}, {3, 222}, {17, 223}, {18, 224}, {19, 225}, {20, 226}, {21, 227}, {22, 228}, {255, 229}});
}
EError RuleFlash(const CExifTag& t, OvString& s) { return Mapped(t, s, {{0, 230}, {1, 231}, {5, 232}, {7, 233}}); }
// The pair for 0xFFFF depends on the unsigned comparison in Mapped.
EError RuleColorSpace(const CExifTag& t, OvString& s) { return Mapped(t, s, {{1, 205}, {0xFFFF, 206}}); }
EError RuleSensing(const CExifTag& t, OvString& s) {
  // Value 1 shares the text "Not defined" with the exposure program, and 6 has no pair, so it
  // reads as "Unknown".
  return Mapped(t, s, {{1, 211}, {2, 242}, {3, 243}, {4, 244}, {5, 245}, {7, 246}, {8, 247}});
}

}  // namespace OvExif

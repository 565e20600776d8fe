// The RTF the control writes and reads: enough for text with the basic
// character properties to survive a round trip and for simple documents
// of other writers to come in with their bold, italic, underline, size,
// font and colours. Paragraph properties, pictures and objects are skipped.

#include <cstdio>
#include <cstdlib>
#include <map>

#include "platform/win32/nls/CodePage.h"
#include "platform/win32/richedit/detail/Format.h"

namespace sonvera::richedit::detail {

namespace {

void AppendEscaped(std::string& out, wchar_t c) {
  if (c == L'\\' || c == L'{' || c == L'}') {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
  } else if (c == L'\t') {
    out += "\\tab ";
  } else if (c >= 0x20 && c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    // \uN takes a signed 16-bit value; characters beyond the BMP go as a
    // surrogate pair, each with a '?' for readers that do not know \u.
    auto emit = [&](unsigned v) {
      out += "\\u" + std::to_string(static_cast<int>(static_cast<short>(v))) + "?";
    };
    unsigned cp = static_cast<unsigned>(c);
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      emit(0xD800 + (cp >> 10));
      emit(0xDC00 + (cp & 0x3FF));
    } else {
      emit(cp);
    }
  }
}

std::string FaceBytes(const std::wstring& face) {
  std::string out;
  for (wchar_t c : face) AppendEscaped(out, c);
  return out;
}

}  // namespace

// Works in two passes: the first gathers fonts and colours, since their tables must stand before
// the text that refers to them by number; the second writes the text. in.formats must hold at
// least one entry per character of in.text, because it is indexed by text position.
std::string WriteRtf(const StyledText& in) {
  std::vector<std::wstring> fonts;
  std::vector<COLORREF> colors;
  auto fontIndex = [&](const std::wstring& f) {
    for (size_t i = 0; i < fonts.size(); ++i)
      if (fonts[i] == f) return static_cast<int>(i);
    fonts.push_back(f);
    return static_cast<int>(fonts.size() - 1);
  };
  auto colorIndex = [&](COLORREF c) {
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c) return static_cast<int>(i + 1);  // 0 is the automatic colour
    colors.push_back(c);
    return static_cast<int>(colors.size());
  };
  // After this loop each face and explicit colour has its number, so the later fontIndex and
  // colorIndex calls find entries and add none. An addition after the tables were written would
  // give a reference to nothing.
  for (const Format& f : in.formats) {
    fontIndex(f.face);
    if (!(f.effects & CFE_AUTOCOLOR)) colorIndex(f.color);
    if (!(f.effects & CFE_AUTOBACKCOLOR)) colorIndex(f.back);
  }
  if (fonts.empty()) fonts.push_back(L"Arial");
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) out += "{\\f" + std::to_string(i) + "\\fnil " + FaceBytes(fonts[i]) + ";}";
  out += "}";
  if (!colors.empty()) {
    // The lone semicolon is entry 0, which has no components and means the automatic colour. The
    // first collected colour is therefore \cf1, matching the i + 1 in colorIndex.
    out += "{\\colortbl ;";
    for (COLORREF c : colors) {
      char buf[64];
      snprintf(buf, sizeof buf, "\\red%u\\green%u\\blue%u;", static_cast<unsigned>(c & 0xFF),
               static_cast<unsigned>((c >> 8) & 0xFF), static_cast<unsigned>((c >> 16) & 0xFF));
      out += buf;
    }
    out += "}";
  }
  out += "\n";
  const Format* current = nullptr;
  for (size_t i = 0; i < in.text.size(); ++i) {
    const Format& f = in.formats[i];
    // Properties are written where the format differs from the previous character's. Each change
    // starts with \plain, which clears the earlier effects, so effects that end need no explicit
    // off switch.
    if (!current || !(*current == f)) {
      // \fs counts half-points, which are 10 twips each: 160 twips become \fs16, and ReadRtf
      // multiplies by 10 to get 160 back.
      out += "\\plain\\f" + std::to_string(fontIndex(f.face)) + "\\fs" + std::to_string(f.twips / 10);
      if (f.effects & CFE_BOLD) out += "\\b";
      if (f.effects & CFE_ITALIC) out += "\\i";
      if (f.effects & CFE_UNDERLINE) out += "\\ul";
      if (f.effects & CFE_STRIKEOUT) out += "\\strike";
      if (!(f.effects & CFE_AUTOCOLOR)) out += "\\cf" + std::to_string(colorIndex(f.color));
      if (!(f.effects & CFE_AUTOBACKCOLOR)) out += "\\highlight" + std::to_string(colorIndex(f.back));
      // This blank ends the last control word. ReadRtf swallows exactly one, so a blank that
      // begins the text itself survives.
      out += " ";
      current = &f;
    }
    wchar_t c = in.text[i];
    if (c == L'\r')
      out += "\\par\n";
    else
      AppendEscaped(out, c);
  }
  out += "}\n";
  return out;
}

namespace {

// The part of the reading state that belongs to a group. It is copied at '{' and put back at '}',
// so formats, skipping and destinations set inside a group end with it, and nested groups inherit
// them.
struct ReaderState {
  Format fmt;
  int skip = 0;        // 1: this group is a destination we do not keep
  int dest = 0;        // 0 text, 1 font table, 2 colour table
  int uc = 1;          // characters to skip after \uN
};

}  // namespace

// A single pass over the bytes that keeps the current group's state in st and the enclosing ones
// on a stack. Without the leading "{\rtf" it returns before touching out; with unclosed groups it
// returns false after out has been cleared and partly filled, so callers must look at the result
// before using out.
bool ReadRtf(const std::string& bytes, const Format& base, StyledText* out) {
  size_t p = 0;
  while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\r' || bytes[p] == '\n')) ++p;
  if (bytes.compare(p, 5, "{\\rtf") != 0) return false;
  std::vector<ReaderState> stack;
  ReaderState st;
  st.fmt = base;
  std::map<int, std::wstring> fontTable;
  std::vector<std::pair<bool, COLORREF>> colorTable;  // (given, colour); an empty entry is automatic
  int curFont = -1;
  std::wstring curFontName;
  unsigned red = 0, green = 0, blue = 0;
  bool colorSet = false;
  int pendingSkip = 0;
  bool first = true;
  unsigned highSurrogate = 0;
  // Text reaches the output through here. Inside the font table the characters build up the
  // current name, and the semicolon files it under curFont; in the colour table or a skipped group
  // they are dropped.
  auto emit = [&](wchar_t c) {
    if (st.skip || st.dest) {
      if (st.dest == 1 && c != L';') curFontName.push_back(c);
      if (st.dest == 1 && c == L';') {
        fontTable[curFont] = curFontName;
        curFontName.clear();
      }
      return;
    }
    out->text.push_back(c);
    out->formats.push_back(st.fmt);
  };
  auto colorAt = [&](int n, COLORREF* c) {
    // An entry without components (usually the first) is the automatic colour.
    if (n < 0 || n >= static_cast<int>(colorTable.size()) || !colorTable[static_cast<size_t>(n)].first) return false;
    *c = colorTable[static_cast<size_t>(n)].second;
    return true;
  };
  out->text.clear();
  out->formats.clear();
  int depth = 0;
  while (p < bytes.size()) {
    char c = bytes[p];
    if (c == '{') {
      stack.push_back(st);
      ++depth;
      ++p;
      continue;
    }
    if (c == '}') {
      if (stack.empty()) return false;
      // A font entry may close without its semicolon; the name gathered so far is stored before
      // the group's state goes away.
      if (st.dest == 1 && !curFontName.empty()) {
        fontTable[curFont] = curFontName;
        curFontName.clear();
      }
      st = stack.back();
      stack.pop_back();
      --depth;
      ++p;
      // The outermost group has closed, so whatever follows it, such as WriteRtf's final newline,
      // is ignored.
      if (depth == 0) break;
      continue;
    }
    if (c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    if (c != '\\') {
      if (pendingSkip > 0) {
        --pendingSkip;
      } else if (st.dest == 2 && c == ';') {
        // A semicolon completes a colour entry. colorSet tells an explicit black from an entry
        // with no components, which colorAt reports as automatic.
        colorTable.emplace_back(colorSet, RGB(red, green, blue));
        red = green = blue = 0;
        colorSet = false;
      } else {
        char b[1] = {c};
        wchar_t w = 0;
        if (static_cast<unsigned char>(c) < 0x80) w = static_cast<wchar_t>(c);
        else MultiByteToWideChar(1252, 0, b, 1, &w, 1);
        emit(w);
      }
      ++p;
      continue;
    }
    // A control word or symbol.
    ++p;
    if (p >= bytes.size()) break;
    char s = bytes[p];
    if (!isalpha(static_cast<unsigned char>(s))) {
      ++p;
      if (s == '\\' || s == '{' || s == '}') {
        if (pendingSkip > 0) --pendingSkip;
        else emit(static_cast<wchar_t>(s));
      } else if (s == '*') {
        // Marks the rest of this group as an optional destination to drop; the closing brace
        // restores the enclosing state.
        st.skip = 1;
      } else if (s == '\'') {
        if (p + 2 <= bytes.size()) {
          char b[1] = {static_cast<char>(strtol(bytes.substr(p, 2).c_str(), nullptr, 16))};
          p += 2;
          if (pendingSkip > 0) {
            --pendingSkip;
          } else {
            wchar_t w = 0;
            MultiByteToWideChar(1252, 0, b, 1, &w, 1);
            emit(w);
          }
        }
      } else if (s == '~') {
        emit(0xA0);
      } else if (s == '-' || s == '_') {
        if (s == '_') emit(L'-');
      }
      continue;
    }
    size_t w0 = p;
    while (p < bytes.size() && isalpha(static_cast<unsigned char>(bytes[p]))) ++p;
    std::string word = bytes.substr(w0, p - w0);
    bool hasNum = false;
    long num = 0;
    size_t n0 = p;
    if (p < bytes.size() && (bytes[p] == '-' || isdigit(static_cast<unsigned char>(bytes[p])))) {
      ++p;
      while (p < bytes.size() && isdigit(static_cast<unsigned char>(bytes[p]))) ++p;
      num = strtol(bytes.substr(n0, p - n0).c_str(), nullptr, 10);
      hasNum = true;
    }
    // One blank after a control word is its delimiter and not text; a second blank would be kept.
    if (p < bytes.size() && bytes[p] == ' ') ++p;
    if (first) {
      first = false;  // \rtf1
      continue;
    }
    // A toggle without a number or with a non-zero one switches on, and zero switches off: \b and
    // \b1 set bold, \b0 clears it.
    bool on = !hasNum || num != 0;
    auto effect = [&](DWORD bit) { st.fmt.effects = on ? (st.fmt.effects | bit) : (st.fmt.effects & ~bit); };
    if (word == "fonttbl") {
      st.dest = 1;
    } else if (word == "colortbl") {
      st.dest = 2;
    } else if (word == "stylesheet" || word == "info" || word == "pict" || word == "object" || word == "header" ||
               word == "footer" || word == "footnote" || word == "generator") {
      st.skip = 1;
    } else if (word == "red") {
      red = static_cast<unsigned>(num);
      colorSet = true;
    } else if (word == "green") {
      green = static_cast<unsigned>(num);
      colorSet = true;
    } else if (word == "blue") {
      blue = static_cast<unsigned>(num);
      colorSet = true;
    } else if (word == "f") {
      if (st.dest == 1) {
        curFont = static_cast<int>(num);
        curFontName.clear();
      } else {
        auto it = fontTable.find(static_cast<int>(num));
        if (it != fontTable.end() && !it->second.empty()) st.fmt.face = it->second;
      }
    } else if (word == "b") {
      effect(CFE_BOLD);
      st.fmt.weight = on ? 700 : 400;
    } else if (word == "i") {
      effect(CFE_ITALIC);
    } else if (word == "ul") {
      effect(CFE_UNDERLINE);
    } else if (word == "ulnone") {
      st.fmt.effects &= ~static_cast<DWORD>(CFE_UNDERLINE);
    } else if (word == "strike") {
      effect(CFE_STRIKEOUT);
    } else if (word == "fs") {
      if (hasNum && num > 0) st.fmt.twips = static_cast<LONG>(num * 10);
    } else if (word == "cf") {
      COLORREF col;
      if (colorAt(static_cast<int>(num), &col)) {
        st.fmt.color = col;
        st.fmt.effects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
      } else {
        st.fmt.effects |= CFE_AUTOCOLOR;
      }
    } else if (word == "cb" || word == "highlight") {
      COLORREF col;
      if (colorAt(static_cast<int>(num), &col)) {
        st.fmt.back = col;
        st.fmt.effects &= ~static_cast<DWORD>(CFE_AUTOBACKCOLOR);
      } else {
        st.fmt.effects |= CFE_AUTOBACKCOLOR;
      }
    } else if (word == "plain") {
      // Returns to the caller's base format but keeps the face chosen by an earlier \f.
      std::wstring face = st.fmt.face;
      st.fmt = base;
      st.fmt.face = face;
    } else if (word == "par" || word == "line") {
      emit(L'\r');
    } else if (word == "tab") {
      emit(L'\t');
    } else if (word == "uc") {
      st.uc = static_cast<int>(num);
    } else if (word == "u") {
      unsigned v = static_cast<unsigned short>(static_cast<short>(num));
      if (v >= 0xD800 && v < 0xDC00) {
        highSurrogate = v;
      } else if (v >= 0xDC00 && v < 0xE000 && highSurrogate) {
        emit(static_cast<wchar_t>(0x10000 + ((highSurrogate - 0xD800) << 10) + (v - 0xDC00)));
        highSurrogate = 0;
      } else {
        emit(static_cast<wchar_t>(v));
      }
      // The continue matters: falling through would reach the reset at the end of the loop and let
      // the fallback '?' into the text.
      pendingSkip = st.uc;
      continue;
    } else if (word == "emdash") {
      emit(0x2014);
    } else if (word == "endash") {
      emit(0x2013);
    } else if (word == "bullet") {
      emit(0x2022);
    } else if (word == "lquote") {
      emit(0x2018);
    } else if (word == "rquote") {
      emit(0x2019);
    } else if (word == "ldblquote") {
      emit(0x201C);
    } else if (word == "rdblquote") {
      emit(0x201D);
    }
    pendingSkip = 0;
  }
  if (depth != 0) return false;
  return true;
}

}  // namespace sonvera::richedit::detail

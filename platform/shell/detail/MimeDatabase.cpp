/*
 * Answers from in-memory tables which MIME type a file name has, which comment describes a type
 * and which icon names suit it. Each of the three public functions takes Lock() and then calls
 * Loaded(), which reads the glob and icon files on the first call and hands back the same tables
 * afterwards. Comments are the exception: MimeComment opens a type's XML file when it is first
 * asked for and keeps the text in the shared tables. Folder order decides conflicts throughout, so
 * DataDirs() must list the best folder first.
 */
#include "platform/shell/detail/MimeDatabase.h"

#include <fnmatch.h>

#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/win32/base/Text.h"

namespace sonvera::shell::detail {

namespace {

struct Glob {
  int weight = 50;
  std::string type;
  std::string pattern;  // lower case unless caseSensitive
  bool caseSensitive = false;
  // Chosen once in ReadGlobs so that only patterns with real wildcards go through fnmatch; a plain
  // name or "*.ext" is a string comparison.
  enum Form { Literal, Suffix, Pattern } form = Pattern;
};

struct Database {
  std::vector<std::string> mimeDirs;  // ".../mime", best first
  std::vector<Glob> globs;
  std::map<std::string, std::string> icons;
  std::map<std::string, std::string> genericIcons;
  std::map<std::string, std::wstring> comments;  // "type\nlang" -> text, filled on demand
};

// An XDG variable that is set but empty counts as unset. With HOME=/home/u and no XDG variables
// the result is /home/u/.local/share, /usr/local/share, /usr/share.
std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("XDG_DATA_HOME");
  if (home && *home) {
    dirs.push_back(home);
  } else if (const char* h = std::getenv("HOME")) {
    dirs.push_back(std::string(h) + "/.local/share");
  }
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::string all = list && *list ? list : "/usr/local/share/:/usr/share/";
  std::stringstream stream(all);
  std::string dir;
  while (std::getline(stream, dir, ':'))
    if (!dir.empty()) dirs.push_back(dir);
  // Callers append "/mime", so trailing slashes go; a lone "/" is kept.
  for (std::string& d : dirs)
    while (d.size() > 1 && d.back() == '/') d.pop_back();
  return dirs;
}

// Goes through wide characters because towlower works on characters, while a non-ASCII letter is
// several bytes in UTF-8.
std::string Lower(std::string_view utf8) {
  std::wstring wide = sonvera::win32::Utf8ToWide(utf8);
  for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towlower(c));
  return sonvera::win32::WideToUtf8(wide);
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?[") != std::string_view::npos; }

void ReadMap(const std::string& file, std::map<std::string, std::string>& into) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
    into.emplace(line.substr(0, colon), line.substr(colon + 1));  // the first folder wins
  }
}

// globs2: "weight:type:glob[:flags]", flags a comma list ("cs").
void ReadGlobs(const std::string& file, std::set<std::string>& blocked, std::vector<Glob>& into) {
  std::ifstream in(file);
  std::string line;
  // Types this file marks with __NOGLOBS__ are collected apart and join `blocked` only at the end:
  // the marker hides the globs of later folders, not those in the same file.
  std::set<std::string> blocksHere;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ':')) fields.push_back(field);
    if (fields.size() < 3) continue;
    Glob glob;
    glob.weight = std::atoi(fields[0].c_str());
    glob.type = fields[1];
    if (blocked.count(glob.type)) continue;
    if (fields[2] == "__NOGLOBS__") {
      blocksHere.insert(glob.type);
      continue;
    }
    // The added commas make the search match a whole flag: "cs" becomes ",cs,", while a longer
    // word containing "cs" does not match.
    if (fields.size() > 3) glob.caseSensitive = ("," + fields[3] + ",").find(",cs,") != std::string::npos;
    glob.pattern = glob.caseSensitive ? fields[2] : Lower(fields[2]);
    // "makefile" becomes Literal and "*.tar.gz" Suffix; "*.[ch]" has a second wildcard and a lone
    // "*" has no suffix, so both stay Pattern.
    if (!HasWildcard(glob.pattern))
      glob.form = Glob::Literal;
    else if (glob.pattern.size() > 1 && glob.pattern[0] == '*' && !HasWildcard(glob.pattern.substr(1)))
      glob.form = Glob::Suffix;
    into.push_back(std::move(glob));
  }
  blocked.insert(blocksHere.begin(), blocksHere.end());
}

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

// Under Lock().
Database& Loaded() {
  // The initializer runs once per process, so later changes to the files on disk are not seen.
  // `blocked` lives across the whole folder loop, which is how one folder silences the next ones.
  static Database db = [] {
    Database d;
    std::set<std::string> blocked;
    for (const std::string& dir : DataDirs()) {
      std::string mime = dir + "/mime";
      d.mimeDirs.push_back(mime);
      ReadGlobs(mime + "/globs2", blocked, d.globs);
      ReadMap(mime + "/icons", d.icons);
      ReadMap(mime + "/generic-icons", d.genericIcons);
    }
    return d;
  }();
  return db;
}

bool Matches(const Glob& glob, const std::string& name, const std::string& lower) {
  const std::string& subject = glob.caseSensitive ? name : lower;
  switch (glob.form) {
    case Glob::Literal: return subject == glob.pattern;
    case Glob::Suffix: {
      // The length without the leading '*': for "*.mp3" n is 4, and the last four characters of
      // "song.mp3" are compared with the pattern from its second character on.
      size_t n = glob.pattern.size() - 1;
      return subject.size() >= n && subject.compare(subject.size() - n, n, glob.pattern, 1, n) == 0;
    }
    default: return fnmatch(glob.pattern.c_str(), subject.c_str(), 0) == 0;
  }
}

std::wstring DecodeXmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
      continue;
    }
    size_t end = text.find(';', i);
    // Without a closing ';' the '&' is ordinary text and is kept, as is an entity of unknown name
    // further down.
    if (end == std::string::npos) {
      out.push_back('&');
      continue;
    }
    std::string entity = text.substr(i + 1, end - i - 1);
    if (entity == "amp") out.push_back('&');
    else if (entity == "lt") out.push_back('<');
    else if (entity == "gt") out.push_back('>');
    else if (entity == "quot") out.push_back('"');
    else if (entity == "apos") out.push_back('\'');
    else if (!entity.empty() && entity[0] == '#') {
      // Both number forms are read: "&#x41;" in base 16 and "&#65;" in base 10 each give 'A'.
      char32_t code = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X')
                          ? static_cast<char32_t>(std::strtoul(entity.c_str() + 2, nullptr, 16))
                          : static_cast<char32_t>(std::strtoul(entity.c_str() + 1, nullptr, 10));
      sonvera::win32::AppendUtf8(out, code);
    } else {
      out += "&" + entity + ";";
    }
    // Continues at the ';', which the loop's ++i then steps over.
    i = end;
  }
  return sonvera::win32::Utf8ToWide(out);
}

// The <comment xml:lang="xx"> of a per-type file (update-mime-database
// writes one element per line; attributes may still come in either quote).
std::wstring ReadComment(const std::string& file, const std::string& language) {
  std::ifstream in(file);
  if (!in) return {};
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string xml = buffer.str();
  // The start tag is matched as an exact string, once for each quote style, so the language must
  // be spelled as in the file.
  for (const char* quote : {"\"", "'"}) {
    std::string start = "<comment xml:lang=" + std::string(quote) + language + quote + ">";
    size_t at = xml.find(start);
    if (at == std::string::npos) continue;
    at += start.size();
    size_t end = xml.find("</comment>", at);
    if (end == std::string::npos) continue;
    return DecodeXmlText(xml.substr(at, end - at));
  }
  return {};
}

}  // namespace

std::string MimeTypeOfName(std::wstring_view fileName) {
  std::string name = sonvera::win32::WideToUtf8(fileName);
  std::string lower = Lower(name);
  std::lock_guard<std::mutex> guard(Lock());
  const Database& db = Loaded();
  const Glob* best = nullptr;
  for (const Glob& glob : db.globs) {
    if (!Matches(glob, name, lower)) continue;
    if (!best) {
      best = &glob;
      continue;
    }
    // A literal match beats any wildcard match whatever the weights; weight and length decide only
    // between two of the same sort.
    bool literal = glob.form == Glob::Literal, bestLiteral = best->form == Glob::Literal;
    if (literal != bestLiteral) {
      if (literal) best = &glob;
      continue;
    }
    // At equal weight "*.tar.gz" (8 characters) beats "*.gz" (4) for "a.tar.gz". On a full tie the
    // earlier glob stays, which is the one from the better folder.
    if (glob.weight > best->weight ||
        (glob.weight == best->weight && glob.pattern.size() > best->pattern.size()))
      best = &glob;
  }
  return best ? best->type : std::string();
}

std::wstring MimeComment(const std::string& type, const std::string& language) {
  // The type becomes part of a file path below, so one without '/' or with ".." gets an empty text
  // before any file is opened.
  if (type.empty() || type.find("..") != std::string::npos || type.find('/') == std::string::npos) return {};
  std::lock_guard<std::mutex> guard(Lock());
  Database& db = Loaded();
  std::string key = type + "\n" + language;
  auto known = db.comments.find(key);
  if (known != db.comments.end()) return known->second;
  std::wstring comment;
  for (const std::string& dir : db.mimeDirs) {
    comment = ReadComment(dir + "/" + type + ".xml", language);
    if (!comment.empty()) break;
  }
  // An empty result is stored too, so a type without a comment in this language costs its file
  // reads only once.
  db.comments.emplace(key, comment);
  return comment;
}

// For "audio/mpeg" the list holds "audio-mpeg" and "audio-x-generic" at least, with the database's
// icon in front and its generic icon between them where they exist.
std::vector<std::string> MimeIconNames(const std::string& type) {
  std::vector<std::string> names;
  if (type.empty()) return names;
  std::lock_guard<std::mutex> guard(Lock());
  const Database& db = Loaded();
  auto own = db.icons.find(type);
  if (own != db.icons.end()) names.push_back(own->second);
  std::string dashed = type;
  for (char& c : dashed)
    if (c == '/') c = '-';
  names.push_back(dashed);
  auto generic = db.genericIcons.find(type);
  if (generic != db.genericIcons.end()) names.push_back(generic->second);
  names.push_back(type.substr(0, type.find('/')) + "-x-generic");
  return names;
}

}  // namespace sonvera::shell::detail

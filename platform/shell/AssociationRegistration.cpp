/*
 * Answers and changes which desktop entry opens a file extension, by translating registry
 * registrations into desktop entries, a MIME package and mimeapps.list files. A query turns the
 * extension into a MIME type, then walks the list files of the requested level until one names an
 * installed entry. A change resolves the application in the registry and finds the host path of
 * its open command before it writes anything. It then writes the type declaration if one is
 * needed, the desktop entry next and the user's mimeapps.list last, so that a default is not named
 * before its entry exists. The methods share no cached state: each call reads the environment,
 * registry and files afresh.
 */
#include "platform/shell/AssociationRegistration.h"

#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/detail/MimeDatabase.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/HostProgram.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/system/Uuid.h"

namespace {

using sonvera::win32::Utf8ToWide;
using sonvera::win32::WideToUtf8;

// Time limit for each run of a database update tool.
constexpr DWORD kToolTimeoutMs = 30000;

// Gives an empty string for an unset, empty or overlong variable alike. When the buffer is too
// small the call returns the size it needs, so n is then 4096 or more and the buffer must not be
// read.
std::string Env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n && n < 4096 ? WideToUtf8(std::wstring_view(buffer, n)) : std::string();
}

// A relative XDG_DATA_HOME counts as unset, as the XDG base directory rules ask. The empty test
// must come first, since dir[0] is looked at next.
std::string DataHome() {
  std::string dir = Env(L"XDG_DATA_HOME");
  return dir.empty() || dir[0] != '/' ? Env(L"HOME") + "/.local/share" : dir;
}

// Same rule as DataHome: with HOME=/home/u and XDG_CONFIG_HOME=conf the result is /home/u/.config.
std::string ConfigHome() {
  std::string dir = Env(L"XDG_CONFIG_HOME");
  return dir.empty() || dir[0] != '/' ? Env(L"HOME") + "/.config" : dir;
}

// The fallback stands in only for an empty list, not for one whose parts are all dropped:
// "rel:/opt/share:" gives just /opt/share, and "rel" gives no directory at all.
std::vector<std::string> SplitDirs(const std::string& list, const char* fallback) {
  std::vector<std::string> dirs;
  std::stringstream in(list.empty() ? std::string(fallback) : list);
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);
  return dirs;
}

// The mimeapps.list files of one level, the first one deciding.
std::vector<std::string> ListFiles(ASSOCIATIONLEVEL level) {
  std::vector<std::string> files;
  // AL_EFFECTIVE passes both this test and the next one, so it gets the user's files followed by
  // the system's. The order is the precedence, because DefaultOf stops at the first usable answer.
  if (level != AL_MACHINE) {
    files.push_back(ConfigHome() + "/mimeapps.list");
    files.push_back(DataHome() + "/applications/mimeapps.list");
  }
  if (level != AL_USER) {
    for (const std::string& dir : SplitDirs(Env(L"XDG_CONFIG_DIRS"), "/etc/xdg")) files.push_back(dir + "/mimeapps.list");
    for (const std::string& dir : SplitDirs(Env(L"XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
      files.push_back(dir + "/applications/mimeapps.list");
      files.push_back(dir + "/applications/defaults.list");
    }
  }
  return files;
}

// Empty means missing, not a string, or too long for the buffer; callers do not tell these apart.
// A null value name reads the key's default value.
std::wstring ReadString(HKEY root, const std::wstring& subKey, const wchar_t* value) {
  wchar_t buffer[2048];
  // The registry call counts in bytes, not in characters.
  DWORD bytes = sizeof buffer;
  if (RegGetValueW(root, subKey.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) return {};
  return buffer;
}

// Works on one wchar_t at a time with the C locale's rules, so the length never changes.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// ---- key files (desktop entries and mimeapps.list) ----

struct KeyFile {
  // Lines keep their order and spelling, so loading and saving a file preserves keys and comments
  // this code knows nothing about.
  struct Group {
    std::string name;
    std::vector<std::string> lines;  // "key=value", comments and blanks as they were
  };
  std::vector<std::string> head;  // lines before the first group
  std::vector<Group> groups;

  // Appends to what is already there, so call it on a fresh object. On false the object stays as
  // it was, which lets SetDefault ignore the result and start a new file from an empty one.
  bool Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
      // A CRLF file would otherwise hide its group headers, as the last character would be '\r'
      // and not ']'.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 1 && line.front() == '[' && line.back() == ']')
        groups.push_back({line.substr(1, line.size() - 2), {}});
      else if (groups.empty())
        head.push_back(line);
      else
        groups.back().lines.push_back(line);
    }
    return true;
  }
  // The reference points into the groups vector and is valid only until another group is added.
  Group& Ensure(const std::string& name) {
    for (Group& g : groups)
      if (g.name == name) return g;
    groups.push_back({name, {}});
    return groups.back();
  }
  // The first group of that name wins when a file repeats it.
  const Group* Find(const std::string& name) const {
    for (const Group& g : groups)
      if (g.name == name) return &g;
    return nullptr;
  }
  // Index of the first line with exactly that key, or npos. In "text/plain = a.desktop;" the '='
  // is at 11 and the blank before it is trimmed, leaving "text/plain". Reading line[0] needs no
  // empty test, since a line with '=' has at least one character.
  static size_t KeyLine(const Group& g, const std::string& key) {
    for (size_t i = 0; i < g.lines.size(); ++i) {
      const std::string& line = g.lines[i];
      size_t eq = line.find('=');
      if (eq == std::string::npos || line[0] == '#') continue;
      std::string k = line.substr(0, eq);
      while (!k.empty() && k.back() == ' ') k.pop_back();
      if (k == key) return i;
    }
    return std::string::npos;
  }
  // On false the value is left untouched, so callers that ignore the result must pass in an empty
  // string. Only the first '=' separates, so the value may contain more of them.
  bool Get(const std::string& group, const std::string& key, std::string& value) const {
    const Group* g = Find(group);
    if (!g) return false;
    size_t i = KeyLine(*g, key);
    if (i == std::string::npos) return false;
    value = g->lines[i].substr(g->lines[i].find('=') + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    return true;
  }
  // An existing key is replaced where it stands; a missing group is made at the end of the file.
  void Set(const std::string& group, const std::string& key, const std::string& value) {
    Group& g = Ensure(group);
    size_t i = KeyLine(g, key);
    if (i == std::string::npos) {
      // New keys go before the trailing blank lines of the group.
      size_t at = g.lines.size();
      while (at > 0 && g.lines[at - 1].empty()) --at;
      // With the lines "a=1", "", "" the scan goes from 3 down to 1, so the new key lands directly
      // below "a=1" and the blank lines still separate the next group.
      g.lines.insert(g.lines.begin() + static_cast<long>(at), key + "=" + value);
    } else {
      g.lines[i] = key + "=" + value;
    }
  }
  void Remove(const std::string& group, const std::string& key) {
    for (Group& g : groups)
      if (g.name == group) {
        size_t i = KeyLine(g, key);
        if (i != std::string::npos) g.lines.erase(g.lines.begin() + static_cast<long>(i));
      }
  }
  // Writes a sibling file and renames it over the target, so a reader sees either the old content
  // or the complete new one. Staying in the same folder keeps the rename within one file system,
  // and the process id keeps two processes from sharing a temporary file.
  bool Save(const std::string& path) const {
    std::string folder = path.substr(0, path.rfind('/'));
    if (!sonvera::win32::EnsureHostDir(folder, 0755)) return false;
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
      // The enclosing block closes the stream before the rename.
      std::ofstream out(temporary, std::ios::trunc);
      for (const std::string& line : head) out << line << '\n';
      for (const Group& g : groups) {
        out << '[' << g.name << "]\n";
        for (const std::string& line : g.lines) out << line << '\n';
      }
      // Write errors stay in the stream's state, so this one test also catches a failure in any
      // line above, such as a full disk, and keeps the old file in place.
      if (!out.flush()) return false;
    }
    return rename(temporary.c_str(), path.c_str()) == 0;
  }
};

// Empty items vanish, so "a.desktop;;b.desktop;" gives two items and the closing ';' adds none.
std::vector<std::string> SplitList(const std::string& value) {
  std::vector<std::string> items;
  std::stringstream in(value);
  for (std::string item; std::getline(in, item, ';');)
    if (!item.empty()) items.push_back(item);
  return items;
}

// Ends each item with ';', the last one too; an empty list gives an empty string.
std::string JoinList(const std::vector<std::string>& items) {
  std::string value;
  for (const std::string& item : items) value += item + ";";
  return value;
}

// An Exec argument as the desktop-entry format wants it: quoted when it has
// a reserved character, then with the key file's own backslash escape.
std::string ExecArgument(const std::string& argument) {
  // Two layers are applied in turn. The path /opt/a b/p$1 has a blank and a '$', so it first
  // becomes "/opt/a b/p\$1" with the quotes, and then "/opt/a b/p\\$1".
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted = argument;
  if (argument.find_first_of(reserved) != std::string::npos) {
    quoted = "\"";
    for (char c : argument) {
      // Inside double quotes only these four characters need a backslash; the other reserved ones
      // are covered by the quotes.
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += "\"";
  }
  std::string escaped;
  // This must run on the quoted text, so that the backslashes added above are doubled as well. A
  // reader undoes the key file's escape first and the quoting second.
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// ---- the registered application ----

struct App {
  std::wstring name;
  // Path of the capabilities key below HKEY_LOCAL_MACHINE, never empty after a successful
  // ResolveApp.
  std::wstring capabilities;
  std::string idBase;  // "sonvera"
  std::string desktopId() const { return idBase + ".desktop"; }
};

// Fills app only as far as it gets; its fields count only when the result is true.
bool ResolveApp(LPCWSTR name, App& app) {
  if (!name || !*name) return false;
  app.name = name;
  app.capabilities = ReadString(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", name);
  if (app.capabilities.empty()) return false;
  app.idBase.clear();
  // Runs over UTF-8 bytes, so a letter outside ASCII gives one '-' for each byte: "My App 2"
  // becomes "my-app-2" and "Füx" becomes "f--x". The result holds no slash, dot or blank, so it
  // fits a file name and a MIME type.
  for (char c : WideToUtf8(Lower(name))) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    app.idBase += plain ? c : '-';
  }
  return true;
}

// Brings both spellings to one form: "MP3" and ".MP3" give ".mp3". Null, "" and "." give an empty
// string, which callers must sort out before TypeOf.
std::wstring ExtensionOf(LPCWSTR query) {
  std::wstring ext = query ? query : L"";
  if (!ext.empty() && ext[0] != L'.') ext.insert(ext.begin(), L'.');
  return ext.size() > 1 ? Lower(ext) : std::wstring();
}

// The type of an extension: the MIME database's, else the application's own.
std::string TypeOf(const App& app, const std::wstring& ext, bool* own = nullptr) {
  // The database is asked about file names, so the extension gets a dummy stem, as in "x.mp3".
  std::string type = sonvera::shell::detail::MimeTypeOfName(L"x" + ext);
  if (own) *own = type.empty();
  // Drops the dot, so id "my-app" and ".foo" give "application/x-my-app-foo". The extension must
  // not be empty here, or substr would throw.
  if (type.empty()) type = "application/x-" + app.idBase + "-" + WideToUtf8(ext.substr(1));
  return type;
}

// The host program of a ProgID's open command ("C:\x\prog.exe" "%1", or the
// path unquoted before " \"%1\"").
std::string ProgramOf(const std::wstring& progId) {
  std::wstring command = ReadString(HKEY_CLASSES_ROOT, progId + L"\\shell\\open\\command", nullptr);
  std::wstring program;
  if (!command.empty() && command[0] == L'"') {
    // For "C:\x\prog.exe" "%1" the closing quote is at 14, so 13 characters are taken from 1.
    // Without a closing quote there is no program.
    size_t end = command.find(L'"', 1);
    if (end == std::wstring::npos) return {};
    program = command.substr(1, end - 1);
  } else {
    // An unquoted path may contain blanks, so it is cut at the file placeholder and not at the
    // first blank. With no placeholder the whole command is taken as the path.
    size_t marker = command.find(L" \"%1\"");
    if (marker == std::wstring::npos) marker = command.find(L" %1");
    program = marker == std::wstring::npos ? command : command.substr(0, marker);
  }
  std::string host;
  if (program.empty() || !sonvera::win32::MapToHostPath(program, sonvera::win32::MapPurpose::Existing, host))
    return {};
  return host;
}

// Whether a desktop entry of that id is installed (a default naming a
// removed entry does not count, as the MIME-applications rules say).
bool DesktopEntryExists(const std::string& id) {
  // The id comes from a list file and is appended to folder paths, so one with a slash is refused:
  // it could lead out of the applications folder.
  if (id.empty() || id.find('/') != std::string::npos) return false;
  if (access((DataHome() + "/applications/" + id).c_str(), R_OK) == 0) return true;
  for (const std::string& dir : SplitDirs(Env(L"XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
    if (access((dir + "/applications/" + id).c_str(), R_OK) == 0) return true;
  return false;
}

// A file that lacks the type, or names only entries that are not installed, passes the question on
// to the next file. If the user's list says "gone.desktop;b.desktop;" and only b.desktop is
// installed, the answer is b.desktop.
std::string DefaultOf(const std::string& type, ASSOCIATIONLEVEL level) {
  for (const std::string& file : ListFiles(level)) {
    // A new object for each file, since Load would add to the groups of the previous one.
    KeyFile list;
    if (!list.Load(file)) continue;
    std::string value;
    if (list.Get("Default Applications", type, value))
      for (const std::string& item : SplitList(value))
        if (DesktopEntryExists(item)) return item;
  }
  return {};
}

// Rewrites the application's package with this type's line replaced or added and the lines of its
// other types kept.
bool AddOwnType(const App& app, const std::string& type, const std::wstring& ext, const std::wstring& comment) {
  // One line a type, so the package reads back as easily as it is written.
  const std::string folder = DataHome() + "/mime";
  const std::string package = folder + "/packages/" + app.idBase + ".xml";
  std::vector<std::string> entries;
  {
    std::ifstream in(package);
    // The prefix, with its two blanks, must match the lines built below, or earlier types would be
    // lost. The XML header and the closing tag do not match it and are written anew each time. A
    // missing package simply gives no lines.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("  <mime-type ", 0) == 0 && line.find("type=\"" + type + "\"") == std::string::npos)
        entries.push_back(line);
  }
  auto xml = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else if (c == '"') out += "&quot;";
      else out += c;
    }
    return out;
  };
  entries.push_back("  <mime-type type=\"" + xml(type) + "\"><comment>" + xml(WideToUtf8(comment)) +
                    "</comment><glob pattern=\"*" + xml(WideToUtf8(ext)) + "\"/></mime-type>");
  if (!sonvera::win32::EnsureHostDir(folder + "/packages", 0755)) return false;
  {
    std::ofstream out(package + ".tmp", std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const std::string& entry : entries) out << entry << '\n';
    out << "</mime-info>\n";
    if (!out.flush()) return false;
  }
  if (rename((package + ".tmp").c_str(), package.c_str()) != 0) return false;
  // The package is already in place, so a missing or failing tool does not make the call fail.
  if (!sonvera::win32::FindHostProgram("update-mime-database").empty())
    sonvera::win32::RunHostProgram({"update-mime-database", folder}, kToolTimeoutMs);
  return true;
}

// Both lookups come before the first write, so ERROR_NOT_FOUND means that no file was touched.
// ERROR_WRITE_FAULT can come after earlier steps have been written; these are not undone.
HRESULT SetDefault(const App& app, const std::wstring& ext) {
  const std::wstring progId = ReadString(HKEY_LOCAL_MACHINE, app.capabilities + L"\\FileAssociations", ext.c_str());
  if (progId.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  const std::string program = ProgramOf(progId);
  if (program.empty()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  bool own = false;
  const std::string type = TypeOf(app, ext, &own);
  // A type the database does not know must be declared, or no file would ever be given it. The
  // ProgID's default value serves as its description.
  if (own && !AddOwnType(app, type, ext, ReadString(HKEY_CLASSES_ROOT, progId, nullptr)))
    return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);

  const std::string applications = DataHome() + "/applications";
  const std::string entryPath = applications + "/" + app.desktopId();
  KeyFile entry;
  // An entry from an earlier call is extended, not replaced: its MimeType list gains this type
  // once, so setting several extensions in turn collects all their types.
  entry.Load(entryPath);
  std::string types;
  entry.Get("Desktop Entry", "MimeType", types);
  std::vector<std::string> list = SplitList(types);
  if (std::find(list.begin(), list.end(), type) == list.end()) list.push_back(type);
  entry.Set("Desktop Entry", "Type", "Application");
  entry.Set("Desktop Entry", "Name", WideToUtf8(app.name));
  // The field code stays outside the quoted argument, where a launcher replaces it with the path
  // of one file.
  entry.Set("Desktop Entry", "Exec", ExecArgument(program) + " %f");
  entry.Set("Desktop Entry", "Terminal", "false");
  entry.Set("Desktop Entry", "Categories", "AudioVideo;Audio;Player;");
  entry.Set("Desktop Entry", "MimeType", JoinList(list));
  if (!entry.Save(entryPath)) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  if (!sonvera::win32::FindHostProgram("update-desktop-database").empty())
    sonvera::win32::RunHostProgram({"update-desktop-database", applications}, kToolTimeoutMs);

  const std::string listPath = ConfigHome() + "/mimeapps.list";
  KeyFile mimeapps;
  mimeapps.Load(listPath);
  mimeapps.Set("Default Applications", type, app.desktopId());
  std::string added;
  mimeapps.Get("Added Associations", type, added);
  std::vector<std::string> addedList = SplitList(added);
  // Removing the id before inserting it keeps it unique and puts it first:
  // "b.desktop;app.desktop;" becomes "app.desktop;b.desktop;" for the application app.desktop.
  addedList.erase(std::remove(addedList.begin(), addedList.end(), app.desktopId()), addedList.end());
  addedList.insert(addedList.begin(), app.desktopId());
  mimeapps.Set("Added Associations", type, JoinList(addedList));
  return mimeapps.Save(listPath) ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

// A key that cannot be opened gives an empty list, the same as one without values.
std::vector<std::wstring> AssociatedExtensions(const App& app) {
  std::vector<std::wstring> extensions;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (app.capabilities + L"\\FileAssociations").c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return extensions;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    // Reset in each round, because the call overwrites it with the length of the name it found.
    DWORD chars = 256;
    if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // The key's unnamed value becomes an empty extension here, so callers have to skip empty ones.
    extensions.push_back(ExtensionOf(name));
  }
  RegCloseKey(key);
  return extensions;
}

// The queries clear their result right after the null test, so a later failure leaves null or
// FALSE and not an old value.
class AssociationRegistration
    : public sonvera::com::SingleInterfaceObject<IApplicationAssociationRegistration,
                                                 IID_IApplicationAssociationRegistration> {
 public:
  HRESULT STDMETHODCALLTYPE QueryCurrentDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                                LPWSTR* association) override {
    if (!association) return E_POINTER;
    *association = nullptr;
    if (type != AT_FILEEXTENSION) return E_NOTIMPL;
    std::wstring ext = ExtensionOf(query);
    if (ext.empty()) return E_INVALIDARG;
    // Asks the MIME database directly and not TypeOf, since no application is given here from
    // which a type of its own could be built. An extension the database does not know therefore
    // has no association.
    std::string type8 = sonvera::shell::detail::MimeTypeOfName(L"x" + ext);
    std::string id = type8.empty() ? std::string() : DefaultOf(type8, level);
    if (id.empty()) return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
    std::wstring text = Utf8ToWide(id);
    // One more character for the terminator, which the copy below includes. The caller frees the
    // block with CoTaskMemFree.
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (!out) return E_OUTOFMEMORY;
    std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    *association = out;
    return S_OK;
  }

  // TypeOf builds the same type name that SetDefault wrote, so an application's own type is
  // recognised even when the MIME database has not been refreshed.
  HRESULT STDMETHODCALLTYPE QueryAppIsDefault(LPCWSTR query, ASSOCIATIONTYPE type, ASSOCIATIONLEVEL level,
                                              LPCWSTR appRegistryName, BOOL* isDefault) override {
    if (!isDefault) return E_POINTER;
    *isDefault = FALSE;
    if (type != AT_FILEEXTENSION) return E_NOTIMPL;
    App app;
    if (!ResolveApp(appRegistryName, app)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    std::wstring ext = ExtensionOf(query);
    if (ext.empty()) return E_INVALIDARG;
    *isDefault = DefaultOf(TypeOf(app, ext), level) == app.desktopId();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryAppIsDefaultAll(ASSOCIATIONLEVEL level, LPCWSTR appRegistryName,
                                                 BOOL* isDefault) override {
    if (!isDefault) return E_POINTER;
    *isDefault = FALSE;
    App app;
    if (!ResolveApp(appRegistryName, app)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    std::vector<std::wstring> extensions = AssociatedExtensions(app);
    // An application without extensions is reported as FALSE, not as the default for everything.
    bool all = !extensions.empty();
    for (const std::wstring& ext : extensions)
      if (!ext.empty() && DefaultOf(TypeOf(app, ext), level) != app.desktopId()) all = false;
    *isDefault = all;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetAppAsDefault(LPCWSTR appRegistryName, LPCWSTR query, ASSOCIATIONTYPE type) override {
    if (type != AT_FILEEXTENSION) return E_NOTIMPL;
    App app;
    if (!ResolveApp(appRegistryName, app)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    std::wstring ext = ExtensionOf(query);
    if (ext.empty()) return E_INVALIDARG;
    return SetDefault(app, ext);
  }

  // Goes on after a failure, so one broken ProgID does not stop the other extensions. The last
  // failure is returned, and S_OK when there was nothing to set.
  HRESULT STDMETHODCALLTYPE SetAppAsDefaultAll(LPCWSTR appRegistryName) override {
    App app;
    if (!ResolveApp(appRegistryName, app)) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    HRESULT result = S_OK;
    for (const std::wstring& ext : AssociatedExtensions(app)) {
      if (ext.empty()) continue;
      HRESULT one = SetDefault(app, ext);
      if (FAILED(one)) result = one;
    }
    return result;
  }

  // Only default lines go: the Added Associations group, the desktop entries and the MIME packages
  // stay.
  HRESULT STDMETHODCALLTYPE ClearUserAssociations() override {
    std::set<std::string> ours;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD chars = 256;
        if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        App app;
        if (ResolveApp(name, app)) ours.insert(app.desktopId());
      }
      RegCloseKey(key);
    }
    const std::string listPath = ConfigHome() + "/mimeapps.list";
    KeyFile mimeapps;
    // A list that cannot be opened has no defaults to remove, which counts as success.
    if (!mimeapps.Load(listPath)) return S_OK;
    for (KeyFile::Group& g : mimeapps.groups) {
      if (g.name != "Default Applications") continue;
      std::vector<std::string> kept;
      for (const std::string& line : g.lines) {
        size_t eq = line.find('=');
        std::vector<std::string> items = eq == std::string::npos ? std::vector<std::string>()
                                                                 : SplitList(line.substr(eq + 1));
        // Only the first item decides, and the whole line goes with it. If a.desktop is ours,
        // "audio/mpeg=a.desktop;b.desktop;" is removed while "audio/mpeg=b.desktop;a.desktop;"
        // stays. Lines without '=' have no items and are kept.
        if (!items.empty() && ours.count(items.front())) continue;
        kept.push_back(line);
      }
      g.lines = kept;
    }
    return mimeapps.Save(listPath) ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
  }
};

}  // namespace

// The id must match exactly, so asking for IUnknown is refused too.
HRESULT SHCreateAssociationRegistration(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IApplicationAssociationRegistration) return E_NOINTERFACE;
  *ppv = static_cast<IApplicationAssociationRegistration*>(new AssociationRegistration());
  return S_OK;
}

/*
 * Plays the far end of the protocol for the tests: the loopback server hands a request to Serve,
 * which takes the command from the path, reads the form fields, checks the session header and
 * answers from maps in memory. Test code fills and inspects the same maps through the public
 * methods while requests may be running, so both sides lock m_mutex. Folders, albums, media and
 * session tokens draw their numbers from one counter. A client has to sign in first, because the
 * other commands are refused without a live session. Two switches, a broken download and held
 * thumbnails, let a test provoke failures and delays.
 */
#pragma once
// A small album service on loopback for the tests, speaking the client
// library's protocol (README.md): accounts, folders, albums and media held
// in memory, every request kept for the test to look at.

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/outside/OrvelZomra/Protocol.h"
#include "platform/wininet/tests/LoopbackServer.h"

namespace orvelzomra::testing {

class AlbumService {
 public:
  struct Medium {
    long album;
    std::string name, comment, bytes;
    // Stored as the client or the test gave it, never derived from the bytes; album-music-assign
    // accepts only media of kind 2.
    int kind;
  };
  struct Album {
    long folder;
    // kinds stays the comma-separated text of the wire, such as "1,3"; the service does not parse
    // it.
    std::string name, description, kinds;
    bool background = false;
    // The background music: an uploaded file of its own, or an audio
    // medium assigned (its id; 0 for none).
    std::string musicName{}, musicBytes{};
    long musicMedium = 0;
  };
  struct Folder {
    std::string name, description;
  };

  AlbumService() = default;

  std::string Address() const { return m_server.Url(""); }
  void AddUser(const std::string& login, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_users[login] = password;
  }
  long AddFolder(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The counter starts at 100 and is raised before use, so the first entry gets 101. As all maps
    // share it, an id never names both a folder and an album, and a test that mixes them up fails
    // instead of passing by luck.
    m_folders[++m_nextId] = {name, ""};
    return m_nextId;
  }
  long AddAlbum(long folder, const std::string& name, const std::string& kinds = "1") {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Positional initialisation: the order must follow the members of Album, with the empty text
    // as the description. The background and music members keep their defaults.
    m_albums[++m_nextId] = {folder, name, "", kinds};
    return m_nextId;
  }
  long AddMedium(long album, const std::string& name, const std::string& bytes, int kind = 1) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_media[++m_nextId] = {album, name, "", bytes, kind};
    return m_nextId;
  }
  // Gives a copy taken under the lock, so a test can go through it while later requests change the
  // original.
  std::map<long, Medium> Media() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_media;
  }
  void RemoveMedium(long id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_media.erase(id);
  }
  std::map<long, Album> Albums() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_albums;
  }
  std::map<long, Folder> Folders() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folders;
  }
  int DetailRequests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_detailRequests;
  }
  int Sessions() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_sessions.size());
  }
  // Every request's head and body as it arrived.
  std::vector<sonvera::inet::testing::LoopbackServer::Request> Requests() { return m_server.Requests(); }
  // The next download sends only half of its body, then drops.
  // Thumbnail downloads answer nothing until `HoldThumbnails(false)` (or
  // the service's end).
  void HoldThumbnails(bool hold) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_holdThumbnails = hold;
    }
    // Waiters check m_holdThumbnails again themselves, so notifying on a switch to true wakes
    // nobody for good. The lock is released first so that a woken thread can take it at once.
    m_released.notify_all();
  }
  // How many thumbnail downloads were asked for.
  int ThumbnailRequests() {
    // Counts from the server's own record of requests, so no counter has to be kept in Serve,
    // where a held thumbnail is still waiting for its answer.
    int n = 0;
    for (const auto& r : m_server.Requests())
      n += r.Path().find("/download") == 0 && r.body.find("kind=thumbnail") != std::string::npos;
    return n;
  }
  // A handler still waiting in Serve would otherwise never return; it is released here, before the
  // members are destroyed.
  ~AlbumService() { HoldThumbnails(false); }
  // The thumbnail a medium's download of kind thumbnail gives; else
  // "thumb:<name>".
  void SetThumbnail(long media, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thumbnails[media] = bytes;
  }
  void BreakNextDownload() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_breakDownload = true;
  }

 private:
  using Server = sonvera::inet::testing::LoopbackServer;

  // Splits on '&', then on the first '='. For "a=1&b=2" the first round takes "a=1" and moves pos
  // to 4, the second takes "b=2" and moves it to 8, past the size of 7, which ends the loop. A
  // part without '=' becomes a key with an empty value, and of a repeated key the last value
  // stays.
  static std::map<std::string, std::string> Form(const std::string& text) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos <= text.size() && !text.empty()) {
      // Without a further '&' find gives npos; the minimum turns that into the end of the text, so
      // that amp + 1 cannot wrap around.
      const size_t amp = std::min(text.find('&', pos), text.size());
      const std::string pair = text.substr(pos, amp - pos);
      const size_t eq = pair.find('=');
      std::string key, value;
      PercentDecode(pair.substr(0, eq), key);
      if (eq != std::string::npos) PercentDecode(pair.substr(eq + 1), value);
      out[key] = value;
      pos = amp + 1;
    }
    return out;
  }
  // Failures of the protocol go out as HTTP 200 too: the code in the first line of the body tells
  // them apart, not the HTTP status.
  static void Answer(int fd, const std::string& reply) {
    Server::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                         std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }
  static std::string Ok(const std::string& fields = {}) { return "ZOMRA/1 0\n" + fields; }
  // Error(10008, "Kein Album") gives "ZOMRA/1 10008" and then "message=Kein%20Album". The escape
  // keeps a value on its one line whatever it contains.
  static std::string Error(int code, const std::string& message) {
    return "ZOMRA/1 " + std::to_string(code) + "\nmessage=" + PercentEncode(message) + "\n";
  }
  static std::string Field(const char* key, const std::string& value) {
    return std::string(key) + "=" + PercentEncode(value) + "\n";
  }
  static std::string Field(const char* key, long long value) { return Field(key, std::to_string(value)); }

  // The single handler behind m_server. Commands are tried in turn and each branch returns after
  // its answer, so the last line is reached only by an unknown command. The lock is held from the
  // first look at the maps until the answer is sent, except in download.
  void Serve(int fd, const Server::Request& request) {
    std::string path = request.Path();
    std::string query;
    // The query has to go before the command is cut out, or a '/' in it would be taken for the
    // last one of the path.
    if (const size_t q = path.find('?'); q != std::string::npos) {
      query = path.substr(q + 1);
      path.resize(q);
    }
    const std::string command = path.substr(path.rfind('/') + 1);
    // These two commands carry the raw file as the body, so their fields travel in the query; the
    // others send a form as the body.
    const auto form = Form(command == "upload" || command == "album-music" ? query : request.body);
    auto get = [&](const char* key) {
      const auto it = form.find(key);
      return it == form.end() ? std::string() : it->second;
    };
    // A missing or non-numeric field reads as 0, which is no key of the maps since ids begin at
    // 101.
    auto id = [&](const char* key) { return std::strtol(get(key).c_str(), nullptr, 10); };
    std::unique_lock<std::mutex> lock(m_mutex);
    // Stands before the session check because a client has no token yet. An empty password is
    // refused even for a user stored with one.
    if (command == "signin") {
      const auto user = m_users.find(get("login"));
      if (user == m_users.end() || user->second != get("password") || get("password").empty())
        return Answer(fd, Error(10006, "Anmeldung abgelehnt"));
      // After one folder, one album and one medium the next number is 104, so the token is "t104".
      const std::string token = "t" + std::to_string(++m_nextId);
      m_sessions[token] = get("login");
      return Answer(fd, Ok(Field("session", token) + Field("page", Address() + "/people/" + get("login"))));
    }
    std::string token;
    const std::string head = request.head;
    // 17 is the length of the searched text with its colon and blank; the token runs from there to
    // the end of the header line. Without the header the token stays empty and matches no session.
    if (const size_t at = head.find("X-Zomra-Session: "); at != std::string::npos)
      token = head.substr(at + 17, head.find("\r\n", at) - at - 17);
    if (m_sessions.count(token) == 0) return Answer(fd, Error(10013, "Nicht angemeldet"));
    if (command == "signout") {
      m_sessions.erase(token);
      return Answer(fd, Ok());
    }
    if (command == "folders") {
      std::string out;
      for (const auto& [fid, f] : m_folders) {
        int count = 0;
        // The comparison adds 0 or 1, so the count is worked out afresh for each listing and needs
        // no upkeep when albums come and go.
        for (const auto& [aid, a] : m_albums) count += a.folder == fid;
        out += "--\n" + Field("id", fid) + Field("name", f.name) + Field("description", f.description) +
               Field("albums", count);
      }
      return Answer(fd, Ok(out));
    }
    if (command == "albums") {
      std::string out;
      for (const auto& [aid, a] : m_albums)
        if (a.folder == id("folder"))
          out += "--\n" + Field("id", aid) + Field("folder", a.folder) + Field("name", a.name) +
                 Field("description", a.description) + Field("kinds", a.kinds);
      return Answer(fd, Ok(out));
    }
    if (command == "media") {
      if (m_albums.count(id("album")) == 0) return Answer(fd, Error(10008, "Kein Album"));
      std::string out;
      for (const auto& [mid, m] : m_media)
        if (m.album == id("album"))
          out += "--\n" + Field("id", mid) + Field("name", m.name) + Field("comment", m.comment) +
                 Field("kind", m.kind) + Field("size", static_cast<long long>(m.bytes.size()));
      return Answer(fd, Ok(out));
    }
    if (command == "download") {
      const auto it = m_media.find(id("media"));
      if (it == m_media.end()) return Answer(fd, Error(10009, "Kein Medium"));
      // The wait gives up m_mutex while it sleeps, which lets HoldThumbnails take it to change the
      // flag and lets other requests be served meanwhile.
      if (get("kind") == "thumbnail") m_released.wait(lock, [this] { return !m_holdThumbnails; });
      const bool broken = m_breakDownload;
      // Used up by whichever download comes first, a thumbnail included, so a retry gets the whole
      // body.
      m_breakDownload = false;
      const auto own = m_thumbnails.find(it->first);
      const std::string bytes = get("kind") != "thumbnail" ? it->second.bytes
                                : own != m_thumbnails.end() ? own->second
                                                            : "thumb:" + it->second.name;
      const std::string name = get("kind") == "thumbnail" ? "thumb.jpg" : it->second.name;
      // From here on only the local copies are used, so a slow receiver does not keep other
      // requests or the test waiting.
      lock.unlock();
      const std::string headers = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nX-Zomra-Name: " +
                                  PercentEncode(name) + "\r\nContent-Length: " + std::to_string(bytes.size()) +
                                  "\r\nConnection: close\r\n\r\n";
      // Content-Length still names the full size when the body is cut: for 70000 bytes it says
      // 70000 while 35000 are sent, which is how the client can notice the loss.
      Server::Send(fd, headers + (broken ? bytes.substr(0, bytes.size() / 2) : bytes));
      return;
    }
    if (command == "upload") {
      if (m_albums.count(id("album")) == 0) return Answer(fd, Error(10008, "Kein Album"));
      m_media[++m_nextId] = {id("album"), get("name"), get("comment"), request.body,
                             static_cast<int>(id("kind"))};
      // The kind goes back exactly as the client sent it, so a test that sees it is checking the
      // client's choice.
      return Answer(fd, Ok(Field("id", m_nextId) + Field("kind", id("kind"))));
    }
    if (command == "delete-media") {
      if (m_media.erase(id("media")) == 0) return Answer(fd, Error(10029, "Nicht gelöscht"));
      return Answer(fd, Ok());
    }
    if (command == "move-media") {
      const auto it = m_media.find(id("media"));
      if (it == m_media.end() || it->second.album != id("from")) return Answer(fd, Error(10009, "Kein Medium"));
      if (m_albums.count(id("to")) == 0) return Answer(fd, Error(10008, "Kein Album"));
      it->second.album = id("to");
      return Answer(fd, Ok());
    }
    if (command == "delete-album") {
      if (m_albums.erase(id("album")) == 0) return Answer(fd, Error(10030, "Nicht gelöscht"));
      // erase returns the following iterator, which keeps the loop valid while media of the
      // deleted album are taken out.
      for (auto it = m_media.begin(); it != m_media.end();) it = it->second.album == id("album") ? m_media.erase(it) : ++it;
      return Answer(fd, Ok());
    }
    if (command == "delete-folder") {
      if (m_folders.erase(id("folder")) == 0) return Answer(fd, Error(10030, "Nicht gelöscht"));
      return Answer(fd, Ok());
    }
    if (command == "update-album") {
      const auto it = m_albums.find(id("album"));
      if (it == m_albums.end()) return Answer(fd, Error(10008, "Kein Album"));
      it->second.name = get("name");
      it->second.description = get("description");
      return Answer(fd, Ok());
    }
    if (command == "update-folder") {
      const auto it = m_folders.find(id("folder"));
      if (it == m_folders.end()) return Answer(fd, Error(10007, "Kein Ordner"));
      it->second.name = get("name");
      it->second.description = get("description");
      return Answer(fd, Ok());
    }
    if (command == "create-folder") {
      m_folders[++m_nextId] = {get("name"), get("description")};
      return Answer(fd, Ok(Field("id", m_nextId)));
    }
    if (command == "create-album") {
      if (m_folders.count(id("folder")) == 0) return Answer(fd, Error(10007, "Kein Ordner"));
      m_albums[++m_nextId] = {id("folder"), get("name"), get("description"), get("kinds")};
      return Answer(fd, Ok(Field("id", m_nextId)));
    }
    if (command == "media-details") {
      const auto it = m_media.find(id("media"));
      if (it == m_media.end()) return Answer(fd, Error(10009, "Kein Medium"));
      // Counts only requests that found their medium, so a test can tell whether the client asked
      // again or used what it had.
      ++m_detailRequests;
      const Medium& m = it->second;
      return Answer(fd, Ok(Field("id", it->first) + Field("name", m.name) + Field("kind", m.kind) +
                           Field("size", static_cast<long long>(m.bytes.size())) + Field("width", 640) +
                           Field("height", 480) + Field("bitrate", 192) + Field("framerate", 25) +
                           Field("videobitrate", 900)));
    }
    if (command == "album-music") {
      const auto it = m_albums.find(id("album"));
      if (it == m_albums.end()) return Answer(fd, Error(10008, "Kein Album"));
      it->second.musicName = get("name");
      it->second.musicBytes = request.body;
      // Uploaded music and an assigned medium exclude each other: setting one clears the other,
      // here and in album-music-assign.
      it->second.musicMedium = 0;
      return Answer(fd, Ok(Field("id", ++m_nextId)));
    }
    if (command == "album-music-assign") {
      const auto it = m_albums.find(id("album"));
      if (it == m_albums.end()) return Answer(fd, Error(10008, "Kein Album"));
      const auto medium = m_media.find(id("media"));
      if (medium == m_media.end() || medium->second.kind != 2) return Answer(fd, Error(10009, "Kein Medium"));
      it->second.musicMedium = medium->first;
      it->second.musicName.clear();
      it->second.musicBytes.clear();
      return Answer(fd, Ok());
    }
    if (command == "album-background") {
      if (m_albums.count(id("album")) == 0) return Answer(fd, Error(10008, "Kein Album"));
      m_albums[id("album")].background = get("on") == "1";
      return Answer(fd, Ok());
    }
    if (command == "storage") return Answer(fd, Ok(Field("total", 1000000) + Field("used", 1234)));
    if (command == "account") return Answer(fd, Ok(Field("flags", 1)));
    Answer(fd, Error(10000, "Unbekannt"));
  }

  std::mutex m_mutex;
  std::map<std::string, std::string> m_users, m_sessions;
  std::map<long, Folder> m_folders;
  std::map<long, Album> m_albums;
  std::map<long, Medium> m_media;
  long m_nextId = 100;
  int m_detailRequests = 0;
  bool m_breakDownload = false;
  bool m_holdThumbnails = false;
  std::map<long, std::string> m_thumbnails;
  std::condition_variable m_released;
  // Declared last so that it starts after the state Serve uses has been built, and is destroyed
  // before that state.
  Server m_server{[this](Server&, int fd, const Server::Request& r) { Serve(fd, r); }};
};

}  // namespace orvelzomra::testing

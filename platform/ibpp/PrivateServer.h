#pragma once
// The program's own Firebird server: a root folder of its own (firebird.conf
// on the loopback address and a port of its own, databases.conf, its own
// security database with a generated SYSDBA password, lock and temporary
// folders, links to the installed plugins and intl), and the server process
// started over it, either directly as a child or as a service of the
// layer's service manager.

#include <sys/types.h>

#include <string>

namespace sonvera::ibpp {

class PrivateServer {
 public:
  // rootFolder: a host folder this server owns (created when missing).
  explicit PrivateServer(std::string rootFolder);
  ~PrivateServer();  // stops a directly started server; leaves the folder
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // Lays out the root folder and creates its security database with the
  // SYSDBA account. port 0 chooses a free loopback port. The password is
  // generated from the system's random source; when passwordFile is not
  // empty it is written there (mode 0600) and nowhere else. A root that was
  // prepared before is laid out again, keeping its security database and
  // the password given in existingPassword (empty: make a new one).
  bool Prepare(int port, const std::string& passwordFile, std::string* error,
               const std::string& existingPassword = "");

  // Direct start: /usr/sbin/firebird in the foreground as a child of this
  // process. Waits (bounded) until the port answers. When the port was
  // chosen here and turns out to be taken, another one is chosen and the
  // start is repeated.
  bool Start(int timeoutMs, std::string* error);
  // SIGTERM, wait up to timeoutMs, then SIGKILL.
  bool Stop(int timeoutMs);
  bool Running();
  pid_t Pid() const { return pid_; }

  // Through the service manager: installs (or updates) the service with
  // this root's environment, starts it and waits for the port; stops it;
  // deletes it.
  bool InstallService(const std::wstring& serviceName, std::string* error);
  bool StartService(const std::wstring& serviceName, int timeoutMs, std::string* error);
  bool StopService(const std::wstring& serviceName, int timeoutMs, std::string* error);
  bool DeleteService(const std::wstring& serviceName, std::string* error);

  // True when something accepts connections on 127.0.0.1:port.
  static bool PortAnswers(int port);
  // True when another process holds a connection to 127.0.0.1:port (an
  // established client end whose socket is not one of this process); read
  // from /proc/net/tcp, no connection is made.
  static bool OtherProcessesConnected(int port);
  // True when a socket listens on 127.0.0.1:port (no connection is made).
  static bool PortListening(int port);
  // True while a Firebird server (of any process, started any way) serves
  // this root folder.
  bool ServesRoot() const;
  // Binds port 0 on the loopback address and gives the port back.
  static int FreeLoopbackPort();
  // 24 characters from [A-Za-z0-9] out of getrandom().
  static std::string GeneratePassword();

  // Removes the root folder (the server must be stopped).
  bool RemoveRoot();

  const std::string& Root() const { return root_; }
  int Port() const { return port_; }
  const std::string& Password() const { return password_; }
  // The server name for IBPP: "127.0.0.1/<port>".
  std::string ServerName() const;
  // A path inside the root's "data" folder.
  std::string DataPath(const std::string& fileName) const;

  static constexpr const char* kServerProgram = "/usr/sbin/firebird";
  static constexpr const char* kInstallDir = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

 private:
  bool WriteConfig(std::string* error);
  bool WaitUntilAnswering(int timeoutMs, bool watchChild);
  bool AttachAnswers();

  std::string root_;
  int port_ = 0;
  bool portChosen_ = false;
  std::string password_;
  pid_t pid_ = -1;
};

}  // namespace sonvera::ibpp

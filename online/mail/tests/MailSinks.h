#pragma once
// Mail servers for the tests: an aiosmtpd sink on loopback that records
// each mail it accepts, with Python's `email` package as the judge of what
// arrived, and a scripted server that answers each command with pieces of
// text given by the test and records what the client sent.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace mailtest {

// The Python interpreter that has aiosmtpd (the system one), or "".
std::string PythonWithAiosmtpd();

// Runs a Python program with arguments; its standard output, or "" when it
// failed (exit status not 0).
std::string RunPython(const std::string& program, const std::vector<std::string>& args);

class CAiosmtpdSink {
 public:
  // Records every accepted mail as "<folder>/mail-<n>.eml" (the data as it
  // arrived) and "<folder>/mail-<n>.env" (sender, then one recipient a line).
  explicit CAiosmtpdSink(const std::string& folder);
  ~CAiosmtpdSink();
  int Port() const { return m_port; }
  // The n-th mail's data once it is there (waits up to five seconds), or "".
  std::string MailFile(int n) const;
  std::string Envelope(int n) const;

 private:
  std::string m_folder;
  int m_pid = -1;
  int m_port = 0;
};

// One reply: the pieces are written one after the other with a pause
// between them, so the client sees them in separate reads.
using Reply = std::vector<std::string>;

class CScriptedServer {
 public:
  // greeting: what the server says first. answer: the reply to each line the
  // client sends (the line without CR LF; for the data the whole text up to
  // and with "\r\n.\r\n", given as "<data>"). The server closes after the
  // reply to "QUIT" or when the client closes.
  CScriptedServer(Reply greeting, std::function<Reply(const std::string& line)> answer);
  ~CScriptedServer();
  int Port() const { return m_port; }
  // The lines the client sent, in order (waits until the client closed).
  std::vector<std::string> Received();
  std::string Data();
  bool Accepted() const { return m_accepted; }

 private:
  void Serve();
  int m_listen = -1;
  int m_port = 0;
  Reply m_greeting;
  std::function<Reply(const std::string&)> m_answer;
  std::vector<std::string> m_lines;
  std::string m_data;
  std::atomic<bool> m_accepted{false};
  std::thread m_thread;
};

}  // namespace mailtest

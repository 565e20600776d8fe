#pragma once
// Smtp::CSMTP: sends one Smtp::CMailMessage to an SMTP server over the
// framework's blocking socket (CSocket): greeting, "HELO", the envelope
// ("MAIL From: <...>", one "RCPT TO: <...>" per recipient), "DATA" with the
// header block and the body, and "QUIT". Smtp::CMailer is the abstract
// sender with its error state, Smtp::CResponseTable the texts of the reply
// codes.
//
// A reply is read whole: its continuation lines ("250-...") and its last
// line ("250 ...") may come in any number of pieces, and what follows the
// last line is kept for the next reply (CReplyReader).

#include <map>
#include <memory>
#include <string>

class CSocket;

namespace Smtp {

class CMailMessage;
class CMailSocket;

class CMailer {
 public:
  explicit CMailer(const char* server);
  virtual ~CMailer();
  virtual bool Send(CMailMessage& message) = 0;
  // The error kind; its text goes to text when given.
  virtual int GetLastError(std::string* text) const = 0;
  virtual const char* SetError(int kind) = 0;
  virtual int GetKind() const = 0;

 protected:
  int m_lastErrorKind = 0;
  std::string m_server;
};

// The texts of the reply codes the client knows (one table for the process).
class CResponseTable {
 public:
  static const CResponseTable& Get();
  bool GetText(int code, std::string& text) const;

 private:
  CResponseTable();
  std::map<int, std::string> m_texts;
};

// Splits what the server sends into replies. Feed appends received bytes;
// Next takes one whole reply off the front: eReply with its code (the three
// digits of its last line) and its lines, eIncomplete when its last line
// has not arrived, eMalformed for a line that does not begin with three
// digits and " ", "-" or its end, or a reply longer than kMaxReply bytes.
class CReplyReader {
 public:
  enum EResult { eIncomplete, eReply, eMalformed };
  static constexpr size_t kMaxReply = 64 * 1024;

  void Feed(const char* bytes, size_t count) { m_pending.append(bytes, count); }
  EResult Next(int& code, std::string& text);
  size_t Pending() const { return m_pending.size(); }
  void Clear() { m_pending.clear(); }

 private:
  std::string m_pending;
};

class CSMTP : public CMailer {
 public:
  // How long one connect, send or reply may take before the mail is given
  // up (the socket blocks its thread meanwhile): 60 seconds; tests shorten
  // it. 0 restores the default.
  static void SetCallTimeout(unsigned milliseconds);

  // Error kinds.
  enum { eOk = 0, eCannotConnect = 1, eNoResponse = 2, eNotConnected = 3, eSocketError = 4, eUnknownResponse = 5 };

  CSMTP(const char* server, int port);
  ~CSMTP() override;

  // The message must be complete (else false and the error state as it
  // was); connects, sends, and always disconnects again.
  bool Send(CMailMessage& message) override;
  int GetLastError(std::string* text) const override;
  const char* SetError(int kind) override;
  int GetKind() const override { return 6; }

 private:
  bool Connect();
  bool Disconnect();
  bool Sending(CMailMessage& message);
  // The command of the format filled with one argument (null: empty).
  bool Command(const char* format, const char* argument);
  bool SendBytes(const char* bytes, size_t count);
  // Reads one whole reply; true when its code is `expected`.
  bool ReadReply(int expected);
  void CloseSocket();

  std::string m_command;
  std::string m_errorText = "OK";
  bool m_connected = false;
  int m_port = 25;
  std::unique_ptr<CMailSocket> m_socket;
  CReplyReader m_reader;
  char m_receive[1024] = {};
};

}  // namespace Smtp

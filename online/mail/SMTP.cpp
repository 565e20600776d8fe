#include "online/mail/SMTP.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "online/mail/MailMessage.h"
#include "platform/mfc/AfxSock.h"

namespace Smtp {

namespace {

std::atomic<unsigned> g_callTimeout{0};
constexpr unsigned kDefaultCallTimeout = 60000;

const char* const kKindTexts[] = {"OK",
                                  "Unable to connect to server",
                                  "Server didn't respond.",
                                  "Must be connected",
                                  "Socket error",
                                  "Unknown smtp response from server."};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The blocking socket of a mail: each call is armed with the time-out and
// cancelled when it runs past it.
class CMailSocket : public CSocket {
 public:
  void Arm() {
    const unsigned timeout = g_callTimeout.load();
    m_deadline = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(timeout != 0 ? timeout : kDefaultCallTimeout);
  }
  BOOL OnMessagePending() override {
    if (std::chrono::steady_clock::now() >= m_deadline) CancelBlockingCall();
    return CSocket::OnMessagePending();
  }

 private:
  std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now();
};

void CSMTP::SetCallTimeout(unsigned milliseconds) { g_callTimeout = milliseconds; }

CMailer::CMailer(const char* server) : m_server(server != nullptr ? server : "") {}
CMailer::~CMailer() = default;

const CResponseTable& CResponseTable::Get() {
  static const CResponseTable table;
  return table;
}

CResponseTable::CResponseTable()
    : m_texts{{211, "211: System status, or system help reply"},
              {214, "214: Help message"},
              {220, "220: Service ready"},
              {221, "221: Service closing transmission channel"},
              {250, "250: Requested mail action ok, completed"},
              {251, "251: User not local; will forward"},
              {354, "354: Start mail input; end with <CRLF>.<CRLF>"},
              {500, "500: Syntax error, command unrecognized"},
              {501, "501: Syntax error in parameters or arguments"},
              {502, "502: Command not implemented"},
              {503, "503: Bad sequence of commands"},
              {504, "504: Command parameter not implemented"},
              {552, "552: Requested mail action aborted:\tinsufficient system storage"},
              {553, "553: Requested action not taken: mailbox name not allowed"},
              {554, "554: Transaction failed"}} {}

bool CResponseTable::GetText(int code, std::string& text) const {
  const auto it = m_texts.find(code);
  if (it == m_texts.end()) return false;
  text = it->second;
  return true;
}

CReplyReader::EResult CReplyReader::Next(int& code, std::string& text) {
  size_t start = 0;
  for (;;) {
    const size_t end = m_pending.find('\n', start);
    if (end == std::string::npos) {
      // No whole line yet: wait for more unless the reply is too long.
      return m_pending.size() > kMaxReply ? eMalformed : eIncomplete;
    }
    if (end + 1 > kMaxReply) return eMalformed;
    size_t lineEnd = end;
    if (lineEnd > start && m_pending[lineEnd - 1] == '\r') --lineEnd;
    const size_t length = lineEnd - start;
    if (length < 3 || !IsDigit(m_pending[start]) || !IsDigit(m_pending[start + 1]) ||
        !IsDigit(m_pending[start + 2]))
      return eMalformed;
    const char separator = length > 3 ? m_pending[start + 3] : ' ';
    if (separator != ' ' && separator != '-') return eMalformed;
    if (separator == ' ') {
      code = (m_pending[start] - '0') * 100 + (m_pending[start + 1] - '0') * 10 + (m_pending[start + 2] - '0');
      text = m_pending.substr(0, end + 1);
      m_pending.erase(0, end + 1);
      return eReply;
    }
    start = end + 1;
  }
}

CSMTP::CSMTP(const char* server, int port) : CMailer(server), m_port(port) { AfxSocketInit(); }

CSMTP::~CSMTP() {
  if (m_connected) Disconnect();
}

int CSMTP::GetLastError(std::string* text) const {
  if (text != nullptr) *text = m_errorText;
  return m_lastErrorKind;
}

const char* CSMTP::SetError(int kind) {
  if (kind < 0 || kind > eUnknownResponse) kind = eUnknownResponse;
  m_lastErrorKind = kind;
  m_errorText = kKindTexts[kind];
  return m_errorText.c_str();
}

void CSMTP::CloseSocket() {
  if (m_socket) m_socket->Close();
  m_socket.reset();
  m_reader.Clear();
}

bool CSMTP::SendBytes(const char* bytes, size_t count) {
  if (!m_socket) return false;
  while (count > 0) {
    const int piece = count > 0x40000000 ? 0x40000000 : static_cast<int>(count);
    m_socket->Arm();
    const int sent = m_socket->Send(bytes, piece);
    if (sent == SOCKET_ERROR || sent <= 0) {
      SetError(eSocketError);
      return false;
    }
    bytes += sent;
    count -= static_cast<size_t>(sent);
  }
  return true;
}

bool CSMTP::Command(const char* format, const char* argument) {
  const int needed = std::snprintf(nullptr, 0, format, argument != nullptr ? argument : "");
  if (needed < 0) return false;
  m_command.assign(static_cast<size_t>(needed) + 1, '\0');
  std::snprintf(m_command.data(), m_command.size(), format, argument != nullptr ? argument : "");
  m_command.resize(static_cast<size_t>(needed));
  return SendBytes(m_command.data(), m_command.size());
}

bool CSMTP::ReadReply(int expected) {
  if (!m_socket) {
    SetError(eSocketError);
    return false;
  }
  int code = 0;
  std::string reply;
  for (;;) {
    const CReplyReader::EResult result = m_reader.Next(code, reply);
    if (result == CReplyReader::eReply) break;
    if (result == CReplyReader::eMalformed) {
      m_reader.Clear();
      SetError(eUnknownResponse);
      return false;
    }
    m_socket->Arm();
    const int n = m_socket->Receive(m_receive, sizeof m_receive);
    if (n == SOCKET_ERROR || n <= 0) {
      // An error, or the server closed the connection inside a reply.
      SetError(eSocketError);
      return false;
    }
    m_reader.Feed(m_receive, static_cast<size_t>(n));
  }
  std::string text;
  if (CResponseTable::Get().GetText(code, text)) {
    m_lastErrorKind = eOk;
    m_errorText = text;
  } else {
    SetError(eUnknownResponse);
  }
  return code == expected;
}

bool CSMTP::Connect() {
  if (m_connected) return true;
  m_reader.Clear();
  m_socket = std::make_unique<CMailSocket>();
  if (!m_socket->Create()) {
    m_socket.reset();
    m_lastErrorKind = eOk;
    m_errorText = "Unable to create the socket.";
    return false;
  }
  std::wstring host;
  for (unsigned char c : m_server) host += static_cast<wchar_t>(c);
  m_socket->Arm();
  if (!m_socket->Connect(host.c_str(), static_cast<UINT>(m_port))) {
    SetError(eCannotConnect);
    CloseSocket();
    return false;
  }
  if (!ReadReply(220)) {
    SetError(eNoResponse);
    CloseSocket();
    return false;
  }
  char name[261] = {};
  if (gethostname(name, 260) != 0 || name[0] == 0) std::snprintf(name, sizeof name, "localhost");
  if (!Command("HELO %s\r\n", name) || !ReadReply(250)) {
    SetError(eNoResponse);
    CloseSocket();
    return false;
  }
  SetError(eOk);
  m_connected = true;
  return true;
}

bool CSMTP::Disconnect() {
  if (!m_connected) return true;
  const bool closed = Command("QUIT\r\n", nullptr) && ReadReply(221);
  CloseSocket();
  m_connected = false;
  return closed;
}

bool CSMTP::Sending(CMailMessage& message) {
  if (!m_connected) {
    SetError(eNotConnected);
    return false;
  }
  if (!message.IsComplete()) return false;
  const char* header = message.GetHeaderText();
  const char* body = message.GetBodyText();
  if (header == nullptr || body == nullptr) return false;
  // The envelope's paths take angle brackets (RFC 5321 "MAIL FROM:<path>").
  if (!Command("MAIL From: <%s>\r\n", message.GetFrom().c_str()) || !ReadReply(250)) return false;
  for (int i = 0; i < message.GetRecipientCount(); ++i) {
    std::string name, address;
    message.GetRecipient(i, name, address);
    // A refused recipient does not stop the others or the mail; a broken
    // connection does.
    if (!Command("RCPT TO: <%s>\r\n", address.c_str())) return false;
    if (!ReadReply(250) && m_lastErrorKind == eSocketError) return false;
  }
  if (!Command("DATA\r\n", nullptr) || !ReadReply(354)) return false;
  if (!SendBytes(header, std::char_traits<char>::length(header)) ||
      !SendBytes(body, std::char_traits<char>::length(body)) || !SendBytes("\r\n.\r\n", 5)) {
    return false;
  }
  if (!ReadReply(250)) {
    SetError(eNoResponse);
    return false;
  }
  SetError(eOk);
  return true;
}

bool CSMTP::Send(CMailMessage& message) {
  if (!message.IsComplete()) return false;
  if (!Connect()) return false;
  const bool sent = Sending(message);
  // QUIT's reply would overwrite the state: it keeps what sending left.
  const int kind = m_lastErrorKind;
  const std::string text = m_errorText;
  Disconnect();
  m_lastErrorKind = kind;
  m_errorText = text;
  return sent;
}

}  // namespace Smtp

#include "online/mail/MailMessage.h"

#include <atomic>
#include <cstdio>

namespace Smtp {

namespace {

std::atomic<CMailMessage::Clock> g_clock{nullptr};

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A name or address of a header line: valid text without CR or LF.
bool HeaderWord(const wchar_t* text, std::string& utf8) {
  return text != nullptr && mime::ToUtf8(text, utf8) && !HasLineBreak(utf8);
}

bool IsPlainAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// A display name of the "To:" line: a quoted string when it is plain
// ASCII, else an encoded word.
std::string DisplayName(const std::string& name) {
  if (!IsPlainAscii(name)) return "=?utf-8?Q?" + mime::QuotedPrintable(name, true) + "?=";
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Lines (ended by LF) that begin with "." get one more in front.
std::string DotStuffed(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

}  // namespace

namespace mime {

bool ToUtf8(const wchar_t* text, std::string& utf8) {
  utf8.clear();
  if (text == nullptr) return true;
  for (const wchar_t* p = text; *p != 0; ++p) {
    const uint32_t c = static_cast<uint32_t>(*p);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      utf8.clear();
      return false;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

std::string QuotedPrintable(const std::string& utf8, bool headerForm) {
  static const char kHex[] = "0123456789ABCDEF";
  auto escaped = [](unsigned char c) {
    std::string e = "=";
    e += kHex[c >> 4];
    e += kHex[c & 0x0F];
    return e;
  };
  // Tabs become four spaces first; the rest works on single bytes.
  std::string text;
  for (char c : utf8) {
    if (c == '\t')
      text += "    ";
    else
      text += c;
  }
  if (headerForm) {
    std::string out;
    for (unsigned char c : text) {
      if (c >= '!' && c <= '~' && c != '=' && c != '_' && c != '?')
        out += static_cast<char>(c);
      else
        out += escaped(c);
    }
    return out;
  }

  // The body form, one hard line at a time (CR LF, a lone LF or a lone CR
  // end a line; each is written as CR LF). A transport may drop white space
  // at a line's end, so a last space is escaped; lines are kept within 76
  // characters by soft breaks, never inside an escape, and a continuation
  // line never begins with a bare "." (SMTP would take it for stuffing).
  constexpr size_t kMaxLine = 76;
  std::string out;
  size_t i = 0;
  while (i <= text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string line;
    size_t lineLength = 0;  // characters on the current wire line
    for (size_t k = i; k < end; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      std::string piece;
      if (c == ' ' && k + 1 == end)
        piece = escaped(c);
      else if ((c >= '!' && c <= '~' && c != '=' && c != '_') || c == ' ')
        piece = std::string(1, static_cast<char>(c));
      else
        piece = escaped(c);
      // Room for the piece and, unless it ends the line, a soft break's "=".
      const bool last = k + 1 == end;
      if (lineLength + piece.size() + (last ? 0 : 1) > kMaxLine) {
        line += "=\r\n";
        lineLength = 0;
        if (piece == ".") piece = escaped('.');
      }
      line += piece;
      lineLength += piece.size();
    }
    out += line;
    if (end >= text.size()) break;
    out += "\r\n";
    i = end + 1;
    if (text[end] == '\r' && i < text.size() && text[i] == '\n') ++i;
    if (i == text.size()) break;
  }
  return out;
}

std::string Base64Lines(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (n > 2) v |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 0x3F];
    out += kAlphabet[(v >> 12) & 0x3F];
    out += n > 1 ? kAlphabet[(v >> 6) & 0x3F] : '=';
    out += n > 2 ? kAlphabet[v & 0x3F] : '=';
    column += 4;
    if (column == 76) {
      out += "\r\n";
      column = 0;
    }
  }
  if (column != 0) out += "\r\n";
  return out;
}

std::string DateText(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  localtime_r(&when, &local);
  // The offset of local time from UTC as the difference of the two broken
  // down times (tm_gmtoff aside, this needs nothing but the standard).
  std::tm utc{};
  gmtime_r(&when, &utc);
  utc.tm_isdst = local.tm_isdst;
  const long offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc)));
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

}  // namespace mime

CMailMessage::CMailMessage(const char* boundary)
    : m_boundary(boundary != nullptr && *boundary != 0 ? boundary : kDefaultBoundary) {}

CMailMessage::~CMailMessage() = default;

void CMailMessage::SetClock(Clock clock) { g_clock = clock; }

bool CMailMessage::SetFrom(const wchar_t* address) {
  std::string utf8;
  if (!HeaderWord(address, utf8) || utf8.empty()) return false;
  m_from = utf8;
  m_headerChanged = true;
  return true;
}

bool CMailMessage::SetSubject(const wchar_t* text) {
  std::string utf8;
  if (!mime::ToUtf8(text, utf8)) return false;
  m_subject = "=?utf-8?Q?" + mime::QuotedPrintable(utf8, true) + "?=";
  m_headerChanged = true;
  return true;
}

bool CMailMessage::SetBody(const wchar_t* text) {
  std::string utf8;
  if (!mime::ToUtf8(text, utf8)) return false;
  m_body = mime::QuotedPrintable(DotStuffed(utf8), false);
  m_bodyChanged = true;
  return true;
}

bool CMailMessage::AddRecipient(const wchar_t* name, const wchar_t* address) {
  std::string n, a;
  if (!HeaderWord(name, n) || n.empty()) return false;
  if (address != nullptr && !HeaderWord(address, a)) return false;
  if (a.empty()) a = n;
  m_recipients.emplace_back(n, a);
  m_headerChanged = true;
  return true;
}

bool CMailMessage::GetRecipient(int index, std::string& name, std::string& address) const {
  if (index < 0 || index >= GetRecipientCount()) return false;
  name = m_recipients[static_cast<size_t>(index)].first;
  address = m_recipients[static_cast<size_t>(index)].second;
  return true;
}

bool CMailMessage::AddAttachment(const std::string& bytes, const wchar_t* fileName, const wchar_t* name) {
  CAttachment attachment;
  if (!HeaderWord(fileName, attachment.fileName) || !HeaderWord(name, attachment.name)) return false;
  for (const std::string* text : {&attachment.fileName, &attachment.name}) {
    if (text->empty()) return false;
    for (unsigned char c : *text)
      if (c < 0x20 || c == 0x7F || c == '"') return false;
  }
  attachment.data = mime::Base64Lines(bytes);
  m_attachments.push_back(std::move(attachment));
  m_bodyChanged = true;
  return true;
}

void CMailMessage::ClearAttachments() {
  m_attachments.clear();
  m_bodyChanged = true;
}

void CMailMessage::ClearRecipients() {
  m_recipients.clear();
  m_headerChanged = true;
}

bool CMailMessage::IsComplete() const {
  return !m_subject.empty() && !m_from.empty() && !m_recipients.empty() &&
         (!m_body.empty() || !m_attachments.empty());
}

const char* CMailMessage::GetHeaderText() {
  if (m_headerChanged || !m_headerBuilt) {
    m_headerChanged = false;
    m_headerBuilt = false;
    m_headerText.clear();
    if (m_from.empty() || m_boundary.empty() || m_subject.empty() || m_recipients.empty()) return nullptr;
    const Clock clock = g_clock.load();
    std::string text = "Date: " + mime::DateText(clock != nullptr ? clock() : std::time(nullptr)) + "\r\n";
    text += "From: " + m_from + "\r\n";
    text += "To: ";
    for (size_t i = 0; i < m_recipients.size(); ++i) {
      if (i > 0) text += ",";
      text += DisplayName(m_recipients[i].first) + " <" + m_recipients[i].second + ">";
    }
    text += "\r\n";
    text += "Subject: " + m_subject + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: multipart/mixed;\r\n\tboundary=\"" + m_boundary + "\"\r\n";
    text += "\r\n";
    m_headerText = std::move(text);
    m_headerBuilt = true;
  }
  return m_headerBuilt ? m_headerText.c_str() : nullptr;
}

const char* CMailMessage::GetBodyText() {
  if (m_bodyChanged || !m_bodyBuilt) {
    m_bodyChanged = false;
    m_bodyBuilt = false;
    m_bodyText.clear();
    if (m_boundary.empty() || (m_body.empty() && m_attachments.empty())) return nullptr;
    std::string text;
    if (!m_body.empty()) {
      text += "--" + m_boundary +
              "\r\nContent-Type: text/plain;\r\n\tcharset=\"utf-8\"\r\nContent-Transfer-Encoding: "
              "quoted-printable\r\n\r\n";
      text += m_body;
      if (m_body.size() < 2 || m_body.compare(m_body.size() - 2, 2, "\r\n") != 0) text += "\r\n";
      text += "\r\n";
    }
    for (const CAttachment& a : m_attachments) {
      text += "--" + m_boundary + "\r\nContent-Type: application/octet-stream;\r\n\tname=\"" + a.name +
              "\"\r\nContent-Transfer-Encoding: " + (a.yEnc != 0 ? "yEnc" : "base64") +
              "\r\nContent-Disposition: attachment;\r\n\tfilename=\"" + a.fileName + "\"\r\n\r\n";
      text += a.data;
      if (a.data.size() < 2 || a.data.compare(a.data.size() - 2, 2, "\r\n") != 0) text += "\r\n";
    }
    text += "--" + m_boundary + "--\r\n";
    m_bodyText = std::move(text);
    m_bodyBuilt = true;
  }
  return m_bodyBuilt ? m_bodyText.c_str() : nullptr;
}

}  // namespace Smtp

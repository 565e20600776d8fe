#pragma once
// Smtp::CMailMessage: one mail and its two wire texts for the SMTP client
// (SMTP.h): the header block and a "multipart/mixed" body. Texts come in as
// wide strings and are kept as UTF-8; the subject is an RFC 2047 encoded
// word, the text part quoted-printable UTF-8 with lines of at most 76
// characters (soft line breaks "=" CR LF), and attachments base64 in lines
// of 76 characters.
//
// Names and addresses go into header lines and SMTP commands as they are,
// so a CR or LF in them (which would start a header or command of its own)
// is refused; the setters answer false and change nothing.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace Smtp {

class CMailMessage {
 public:
  // An attachment: the data already encoded, its transfer encoding (yEnc
  // when non-zero, else base64), the file name and the name.
  struct CAttachment {
    std::string data;
    int32_t yEnc = 0;
    std::string fileName;
    std::string name;
  };

  static constexpr const char* kDefaultBoundary = "_OvBoundaryMail_0001";

  // A null or empty boundary takes kDefaultBoundary.
  explicit CMailMessage(const char* boundary = nullptr);
  virtual ~CMailMessage();
  CMailMessage(const CMailMessage&) = delete;
  CMailMessage& operator=(const CMailMessage&) = delete;

  // The sender address; false for an empty one, one with CR or LF, or one
  // that is no valid text.
  bool SetFrom(const wchar_t* address);
  // "=?utf-8?Q?" + the header form of the text + "?=".
  bool SetSubject(const wchar_t* text);
  // Lines beginning with "." get one more, then the text is encoded.
  bool SetBody(const wchar_t* text);
  // An empty name gives false; an empty or missing address takes the name.
  // CR or LF in either gives false.
  bool AddRecipient(const wchar_t* name, const wchar_t* address);
  bool GetRecipient(int index, std::string& name, std::string& address) const;
  int GetRecipientCount() const { return static_cast<int>(m_recipients.size()); }
  // Attaches bytes as a base64 part; false when a name is empty, holds a
  // control character or a double quote, or is no valid text.
  bool AddAttachment(const std::string& bytes, const wchar_t* fileName, const wchar_t* name);
  void ClearAttachments();
  void ClearRecipients();

  // Subject, sender and a recipient, and a body or an attachment.
  bool IsComplete() const;
  const std::string& GetFrom() const { return m_from; }
  // Null when something it needs is missing.
  const char* GetHeaderText();
  const char* GetBodyText();

  // The clock the "Date:" line reads (tests fix it); null restores time().
  using Clock = std::time_t (*)();
  static void SetClock(Clock clock);

 private:
  std::string m_boundary;
  std::string m_from;
  std::string m_subject;
  std::string m_body;
  std::string m_headerText;
  std::string m_bodyText;
  bool m_headerChanged = true;
  bool m_bodyChanged = true;
  bool m_headerBuilt = false;
  bool m_bodyBuilt = false;
  std::vector<CAttachment> m_attachments;
  std::vector<std::pair<std::string, std::string>> m_recipients;  // name, address
};

namespace mime {

// Wide text as UTF-8; false for a value that is no Unicode scalar.
bool ToUtf8(const wchar_t* text, std::string& utf8);
// Quoted-printable of UTF-8 bytes. The body form keeps CR, LF and space,
// writes a line break as CR LF, encodes white space at a line's end and a
// "." that would begin a line, and breaks lines longer than 76 characters
// with "=" CR LF. The header form escapes CR, LF, space and "?" as well
// and never breaks. Both write a tab as four spaces.
std::string QuotedPrintable(const std::string& utf8, bool headerForm);
// Base64 in lines of 76 characters, each ended by CR LF.
std::string Base64Lines(const std::string& bytes);
// The "Date:" value for a moment: "Tue, 02 Jan 2027 03:04:05 +0100" in
// English, local time with its offset from UTC in hours and minutes.
std::string DateText(std::time_t when);

}  // namespace mime

}  // namespace Smtp

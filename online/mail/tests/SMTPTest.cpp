// The mail client against a real SMTP server (aiosmtpd on loopback) with
// Python's `email` package reading what arrived, and against a scripted
// server for the replies a real one rarely gives.
#include "online/mail/SMTP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include "online/mail/MailMessage.h"
#include "online/mail/tests/MailSinks.h"
#include "platform/testing/TestEnv.h"

namespace {

using mailtest::CAiosmtpdSink;
using mailtest::CScriptedServer;
using mailtest::Reply;
using Smtp::CMailMessage;
using Smtp::CSMTP;

// Reads a mail with Python's email package and prints what a reader sees:
// the decoded subject, sender, the recipients' addresses, the date as a
// POSIX time, then per part its type, file name and the decoded bytes in hex.
const char kJudge[] = R"PY(
import sys, email, email.policy, email.utils
msg = email.message_from_bytes(open(sys.argv[1], "rb").read(), policy=email.policy.default)
print("subject", msg["subject"])
print("from", msg["from"])
print("to", ",".join(a for _, a in email.utils.getaddresses([str(msg["to"])])))
print("date", int(email.utils.parsedate_to_datetime(msg["date"]).timestamp()))
print("multipart", msg.is_multipart(), msg.get_content_type())
for part in msg.iter_parts():
    print("part", part.get_content_type(), part.get_filename(), part.get_payload(decode=True).hex())
)PY";

// Has to match Python's bytes.hex() in the judge's output: lower case, two digits a byte, so 0xC3
// gives "c3". The loop variable is unsigned because a negative char would index before the table.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::time_t FixedClock() { return 1798772645; }  // 2027-01-01 03:04:05 UTC

// Changes the time zone of the whole process for one scope. tzset follows each change because
// localtime_r need not look at TZ again by itself.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    // The value is copied because the setenv below may invalidate the pointer from getenv. m_had
    // keeps an unset TZ apart from an empty one, so the destructor can restore either.
    if (m_had) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_had = false;
  std::string m_old;
};

class SmtpSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so the tests can rely on finding an
    // interpreter for the sink.
    if (mailtest::PythonWithAiosmtpd().empty()) GTEST_SKIP() << "python3-aiosmtpd is not installed";
    CMailMessage::SetClock(&FixedClock);
  }
  // The clock is set on the class and not on one message, so it is handed back before another test
  // runs.
  void TearDown() override { CMailMessage::SetClock(nullptr); }
};

// A mail with a text part and a binary attachment arrives as Python reads
// it: subject, addresses, the text and the attachment's bytes unchanged.
TEST_F(SmtpSinkTest, AMailWithTextAndAttachmentArrivesIntact) {
  CAiosmtpdSink sink(sonvera::testing::TestRoot() + "/smtp-intact");
  ASSERT_NE(sink.Port(), 0);
  // The fixed seed gives the same bytes in each run, so a failure can be repeated. The bytes may
  // take any value, zero and line breaks included, which the attachment's encoding has to carry.
  std::mt19937 random(67);
  std::string attachment(5000, '\0');
  for (char& c : attachment) c = static_cast<char>(random() & 0xFF);

  CMailMessage mail;
  ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
  ASSERT_TRUE(mail.SetSubject(L"Neuer Sender: F\u00fcnf? Ja_nein"));
  // With an empty second argument the first one is the address, as the envelope below expects. The
  // next recipient has a display name with quotes and umlauts, which must not disturb the address
  // list.
  ASSERT_TRUE(mail.AddRecipient(L"stations@receiver.test", L""));
  ASSERT_TRUE(mail.AddRecipient(L"J\u00fcrgen \"J\" M\u00fcller", L"juergen@receiver.test"));
  // Each line tries one rule of the encoding: a leading or lone "." must not end the mail, "=" is
  // the escape character itself, and blanks at a line's end would be lost if sent bare. The last
  // line has no line break, to show the one the message adds.
  const std::wstring body =
      L"Titel:Radio \u00dcberall\n.Punkt am Anfang\n.\nGleich = gleich_unter\nZeile mit Leerzeichen am Ende  \n"
      L"Ende";
  ASSERT_TRUE(mail.SetBody(body.c_str()));
  ASSERT_TRUE(mail.AddAttachment(attachment, L"data.bin", L"data.bin"));

  CSMTP smtp("127.0.0.1", sink.Port());
  ASSERT_TRUE(smtp.Send(mail));
  std::string text;
  EXPECT_EQ(smtp.GetLastError(&text), 0);
  EXPECT_EQ(text, "OK");

  const std::string file = sink.MailFile(0);
  ASSERT_FALSE(file.empty());
  // The envelope comes from the SMTP commands and not from the headers, so this checks MAIL and
  // RCPT apart from the "To:" line judged below.
  EXPECT_EQ(sink.Envelope(0), "radio@sender.test\nstations@receiver.test\njuergen@receiver.test\n");
  const std::string judged = mailtest::RunPython(kJudge, {file});
  // The text part's lines end with CR LF, the last one too (the message
  // adds it); a line that began with "." (the lone "." too) still does.
  const std::string bodyUtf8 =
      "Titel:Radio \xc3\x9c" "berall\r\n.Punkt am Anfang\r\n.\r\nGleich = gleich_unter\r\n"
      "Zeile mit Leerzeichen am Ende  \r\nEnde\r\n";
  // The whole output is compared, so an extra part or a changed byte fails. "None" is the file
  // name of the text part, which has none. In the literals "\xbc" may run on into "nf", as n is no
  // hex digit, while "\x9c" above is cut off before "berall", whose first letters would join the
  // escape.
  EXPECT_EQ(judged, "subject Neuer Sender: F\xc3\xbcnf? Ja_nein\n"
                    "from radio@sender.test\n"
                    "to stations@receiver.test,juergen@receiver.test\n"
                    "date 1798772645\n"
                    "multipart True multipart/mixed\n"
                    "part text/plain None " + Hex(bodyUtf8) + "\n"
                    "part application/octet-stream data.bin " + Hex(attachment) + "\n")
      << ReadFile(file);
}

// Long lines of quoted-printable text are broken with soft line breaks: the
// server (which refuses lines over 1000 bytes) takes them, no wire line of
// the text part is longer than 76 characters, and the text reads back whole.
TEST_F(SmtpSinkTest, LongBodyLinesAreSoftBrokenAndReadBackWhole) {
  CAiosmtpdSink sink(sonvera::testing::TestRoot() + "/smtp-long");
  ASSERT_NE(sink.Port(), 0);
  struct Case {
    const char* what;
    std::wstring line;
  };
  std::wstring dots;
  for (int i = 0; i < 400; ++i) dots += L"a.";  // a "." at every other place: some land on a break
  const Case cases[] = {
      {"plain letters", std::wstring(1500, L'x')},
      {"escapes everywhere", std::wstring(700, L'\u00e4')},
      {"dots at breaks", dots},
      {"spaces before breaks", std::wstring(300, L' ') + L"end"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMailMessage mail;
    ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
    ASSERT_TRUE(mail.SetSubject(L"Long"));
    ASSERT_TRUE(mail.AddRecipient(L"stations@receiver.test", nullptr));
    // The long line is sent twice with a real line break between, so soft and hard breaks meet in
    // one text.
    ASSERT_TRUE(mail.SetBody((c.line + L"\n" + c.line).c_str()));
    CSMTP smtp("127.0.0.1", sink.Port());
    ASSERT_TRUE(smtp.Send(mail));
    // One sink serves all cases and counts across connections, so the n-th case is mail n.
    const std::string file = sink.MailFile(n++);
    ASSERT_FALSE(file.empty());
    // All lines of the mail are measured, so header lines are held to the limit too.
    const std::string wire = ReadFile(file);
    std::istringstream lines(wire);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 77u) << line;  // 76 and the CR
    std::string utf8;
    ASSERT_TRUE(Smtp::mime::ToUtf8((c.line + L"\r\n" + c.line + L"\r\n").c_str(), utf8));
    const std::string judged = mailtest::RunPython(kJudge, {file});
    // The line break after the hex ties the match to the end of the part, so text added behind the
    // expected bytes would fail.
    EXPECT_NE(judged.find("part text/plain None " + Hex(utf8) + "\n"), std::string::npos) << judged;
  }
}

// The "Date:" line has a four-digit year and the local offset in hours and
// minutes, so that a reader gets the moment the clock gave.
TEST_F(SmtpSinkTest, TheDateLineNamesTheMomentInAnyTimeZone) {
  // The zones cover no offset, a whole hour, half hours on both sides of UTC and fourteen hours
  // ahead. In St. John's (three and a half hours behind) the fixed moment is 23:34:05 on 31
  // December 2026, so day and year differ from the UTC ones.
  const char* const zones[] = {"UTC", "Europe/Berlin", "Asia/Kolkata", "America/St_Johns", "Pacific/Kiritimati"};
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    // Has to stand before the header is built, as the local offset is taken from the process's
    // zone. It is undone at the end of each round.
    ScopedTimeZone tz(zone);
    CMailMessage mail;
    ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
    ASSERT_TRUE(mail.SetSubject(L"Date"));
    ASSERT_TRUE(mail.AddRecipient(L"stations@receiver.test", nullptr));
    ASSERT_TRUE(mail.SetBody(L"x"));
    const std::string header = mail.GetHeaderText();
    // The test relies on "Date:" being the first header line.
    const std::string date = header.substr(0, header.find("\r\n"));
    std::tm local{};
    const std::time_t when = FixedClock();
    localtime_r(&when, &local);
    // The year is worked out in the zone under test: 2026 for St. John's, 2027 for the others.
    EXPECT_NE(date.find(" " + std::to_string(local.tm_year + 1900) + " "), std::string::npos) << date;
    const std::string path = sonvera::testing::TestRoot() + "/date.eml";
    // No server is needed here: header and body together form the file. The unnamed stream is
    // closed at the end of the statement, before Python opens the file.
    std::ofstream(path, std::ios::binary) << header << mail.GetBodyText();
    const std::string judged = mailtest::RunPython(kJudge, {path});
    EXPECT_NE(judged.find("date 1798772645\n"), std::string::npos) << date << "\n" << judged;
  }
}

// Names and addresses with a line break would start header lines or SMTP
// commands of their own: they are refused and the message stays as it was.
TEST(MailMessage, LineBreaksInNamesAndAddressesAreRefused) {
  struct Case {
    const wchar_t* from;
    const wchar_t* name;
    const wchar_t* address;
  };
  // A null from or name means that the row leaves that setter alone. Line breaks are tried as CR
  // LF, as a lone LF and as a lone CR, at the end and in the middle.
  const Case cases[] = {
      {L"a@b.test\r\nBcc: victim@c.test", nullptr, nullptr},
      {L"a@b.test\n", nullptr, nullptr},
      {L"a@b.test\rRCPT TO:<x@y.test>", nullptr, nullptr},
      {nullptr, L"Name\r\nBcc: victim@c.test", L"to@b.test"},
      {nullptr, L"Name", L"to@b.test>\r\nRCPT TO:<victim@c.test"},
      {nullptr, L"to@b.test\nX", nullptr},
      {nullptr, L"Name", L"\n"},
  };
  for (const Case& c : cases) {
    CMailMessage mail;
    // The message is filled with good values first, so that a refused call can be seen to leave
    // them as they were.
    ASSERT_TRUE(mail.SetFrom(L"ok@b.test"));
    ASSERT_TRUE(mail.SetSubject(L"S"));
    ASSERT_TRUE(mail.AddRecipient(L"first@b.test", nullptr));
    ASSERT_TRUE(mail.SetBody(L"body"));
    const std::string before = mail.GetHeaderText();
    if (c.from != nullptr) {
      EXPECT_FALSE(mail.SetFrom(c.from));
    }
    if (c.name != nullptr) {
      // In one row the address is null; the name then stands for the address and must be refused
      // in the same way.
      EXPECT_FALSE(mail.AddRecipient(c.name, c.address));
    }
    EXPECT_EQ(mail.GetHeaderText(), before);
    EXPECT_EQ(mail.GetFrom(), "ok@b.test");
    EXPECT_EQ(mail.GetRecipientCount(), 1);
  }
  CMailMessage mail;
  // The line break is in the first name and the double quote in the second, so both arguments are
  // seen to be checked. A bare quote would end a quoted header value early.
  EXPECT_FALSE(mail.AddAttachment("x", L"a\r\nb.bin", L"a.bin"));
  EXPECT_FALSE(mail.AddAttachment("x", L"a.bin", L"a\".bin"));
}

TEST(MailMessage, WireTextsOfSubjectBodyAndBoundary) {
  // A null and an empty boundary both fall back to the default one; only a text of its own
  // replaces it.
  CMailMessage defaulted(nullptr), empty(""), own("_X_");
  for (CMailMessage* mail : {&defaulted, &empty, &own}) {
    ASSERT_TRUE(mail->SetFrom(L"a@b.test"));
    ASSERT_TRUE(mail->SetSubject(L"NewStation"));
    ASSERT_TRUE(mail->AddRecipient(L"c@d.test", nullptr));
    // Sender, subject and recipient alone are not enough: without content there is no body text,
    // and the message does not count as complete until SetBody.
    EXPECT_EQ(mail->GetBodyText(), nullptr) << "no body, no attachment";
    EXPECT_FALSE(mail->IsComplete());
    ASSERT_TRUE(mail->SetBody(L".a\n=b\n"));
    EXPECT_TRUE(mail->IsComplete());
  }
  const std::string header = defaulted.GetHeaderText();
  // Even a plain ASCII subject is written as an encoded word.
  EXPECT_NE(header.find("\r\nSubject: =?utf-8?Q?NewStation?=\r\n"), std::string::npos) << header;
  // A recipient without a name gets the address as its display name.
  EXPECT_NE(header.find("\r\nTo: \"c@d.test\" <c@d.test>\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("boundary=\"_OvBoundaryMail_0001\""), std::string::npos);
  EXPECT_NE(std::string(empty.GetHeaderText()).find("boundary=\"_OvBoundaryMail_0001\""), std::string::npos);
  EXPECT_NE(std::string(own.GetBodyText()).find("--_X_\r\n"), std::string::npos);
  // ".a\n=b\n" becomes "..a\r\n=3Db\r\n": the leading dot is doubled, "=" is escaped and LF
  // becomes CR LF. The doubling is thus already done in the message's text, ready for the wire.
  EXPECT_NE(std::string(defaulted.GetBodyText()).find("\r\n\r\n..a\r\n=3Db\r\n"), std::string::npos)
      << defaulted.GetBodyText();
  // The subject is replaced after the header was read once, so the text must be built anew. A
  // blank and "?" are escaped because both have a meaning in an encoded word: "a b?c" becomes
  // "a=20b=3Fc".
  ASSERT_TRUE(defaulted.SetSubject(L"a b?c"));
  EXPECT_NE(std::string(defaulted.GetHeaderText()).find("Subject: =?utf-8?Q?a=20b=3Fc?=\r\n"), std::string::npos);
}

// Replies of several lines may come in pieces: each is read whole, and the
// envelope's paths carry angle brackets.
TEST(SmtpScripted, MultiLineRepliesInPiecesAndTheEnvelope) {
  CScriptedServer server({"220-sink.test first line\r\n", "220-second\r\n220 ready\r\n"},
                         [](const std::string& line) -> Reply {
                           // The first piece stops inside a line, after "1000" of "10000", so a
                           // client that treats each read as whole lines would go wrong. The MAIL
                           // reply is cut right behind its code.
                           if (line.rfind("HELO ", 0) == 0) return {"250-sink.test\r\n250-SIZE 1000", "0\r\n250 HELP\r\n"};
                           if (line.rfind("MAIL ", 0) == 0) return {"250 ", "sender ok\r\n"};
                           if (line.rfind("RCPT ", 0) == 0) return {"250-one\r\n", "250 two\r\n"};
                           if (line == "DATA") return {"354 go ahead\r\n"};
                           if (line == "<data>") return {"250-queued\r\n", "250 as 1\r\n"};
                           if (line == "QUIT") return {"221 bye\r\n"};
                           return {"500 what\r\n"};
                         });
  ASSERT_NE(server.Port(), 0);
  CMailMessage mail;
  ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
  ASSERT_TRUE(mail.SetSubject(L"S"));
  ASSERT_TRUE(mail.AddRecipient(L"a@receiver.test", nullptr));
  ASSERT_TRUE(mail.AddRecipient(L"b@receiver.test", nullptr));
  ASSERT_TRUE(mail.SetBody(L"text"));
  bool sent;
  std::string text;
  int kind;
  {
    // The inner scope destroys the client before Received joins the server's thread; with the
    // client alive that wait could last until the server's own limit.
    CSMTP smtp("127.0.0.1", server.Port());
    sent = smtp.Send(mail);
    kind = smtp.GetLastError(&text);
  }
  const std::vector<std::string> lines = server.Received();
  // HELO, MAIL, two RCPT, DATA, the text and QUIT make seven. This is an ASSERT because the lines
  // below index up to 6.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].rfind("HELO ", 0), 0u);
  EXPECT_EQ(lines[1], "MAIL From: <radio@sender.test>");
  EXPECT_EQ(lines[2], "RCPT TO: <a@receiver.test>");
  EXPECT_EQ(lines[3], "RCPT TO: <b@receiver.test>");
  EXPECT_EQ(lines[4], "DATA");
  EXPECT_EQ(lines[5], "<data>");
  EXPECT_EQ(lines[6], "QUIT");
  EXPECT_TRUE(sent);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(text, "OK");
}

// What the client does with the replies of a server that refuses.
TEST(SmtpScripted, RefusalsAndUnknownReplies) {
  struct Case {
    const char* what;
    Reply greeting;
    const char* refuse;  // the command prefix that gets `reply`
    Reply reply;
    bool sent;
    int kind;
    const char* text;
    std::vector<std::string> lines;  // what the client sent, from after HELO
  };
  // An empty refuse prefix means that the greeting alone decides. "RCPT TO: <a@" hits the first of
  // two recipients only: the mail still goes to the other and counts as sent. After a refusal
  // later than the greeting the client is expected to say QUIT.
  const Case cases[] = {
      {"greeting 554", {"554 no service\r\n"}, "", {}, false, 2, "Server didn't respond.", {}},
      {"greeting 421", {"421 busy\r\n"}, "", {}, false, 2, "Server didn't respond.", {}},
      {"unknown reply to MAIL", {"220 ok\r\n"}, "MAIL", {"421 closing\r\n"}, false, 5,
       "Unknown smtp response from server.", {"MAIL From: <radio@sender.test>", "QUIT"}},
      {"MAIL refused", {"220 ok\r\n"}, "MAIL", {"553 nope\r\n"}, false, 0,
       "553: Requested action not taken: mailbox name not allowed", {"MAIL From: <radio@sender.test>", "QUIT"}},
      {"one recipient refused", {"220 ok\r\n"}, "RCPT TO: <a@", {"550 no such user\r\n"}, true, 0, "OK",
       {"MAIL From: <radio@sender.test>", "RCPT TO: <a@receiver.test>", "RCPT TO: <b@receiver.test>", "DATA",
        "<data>", "QUIT"}},
      {"data refused", {"220 ok\r\n"}, "<data>", {"554 spam\r\n"}, false, 2, "Server didn't respond.",
       {"MAIL From: <radio@sender.test>", "RCPT TO: <a@receiver.test>", "RCPT TO: <b@receiver.test>", "DATA",
        "<data>", "QUIT"}},
      {"reply without code", {"220 ok\r\n"}, "MAIL", {"hello there\r\n"}, false, 5,
       "Unknown smtp response from server.", {"MAIL From: <radio@sender.test>", "QUIT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The server's thread uses these through references. They are declared before the server,
    // whose destructor joins the thread, so they outlive each call.
    const std::string refuse = c.refuse;
    const Reply refusal = c.reply;
    CScriptedServer server(c.greeting, [&](const std::string& line) -> Reply {
      // The refusal is tested first so that it wins over the normal answers. The check for an
      // empty prefix is needed because an empty prefix matches any line.
      if (!refuse.empty() && line.rfind(refuse, 0) == 0) return refusal;
      if (line.rfind("HELO ", 0) == 0 || line.rfind("MAIL ", 0) == 0 || line.rfind("RCPT ", 0) == 0)
        return {"250 ok\r\n"};
      if (line == "DATA") return {"354 go\r\n"};
      if (line == "<data>") return {"250 queued\r\n"};
      if (line == "QUIT") return {"221 bye\r\n"};
      return {"500 what\r\n"};
    });
    CMailMessage mail;
    ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
    ASSERT_TRUE(mail.SetSubject(L"S"));
    ASSERT_TRUE(mail.AddRecipient(L"a@receiver.test", nullptr));
    ASSERT_TRUE(mail.AddRecipient(L"b@receiver.test", nullptr));
    ASSERT_TRUE(mail.SetBody(L"text"));
    bool sent;
    std::string text;
    int kind;
    {
      CSMTP smtp("127.0.0.1", server.Port());
      sent = smtp.Send(mail);
      kind = smtp.GetLastError(&text);
    }
    std::vector<std::string> lines = server.Received();
    // The rows list only what follows HELO, so an empty list still allows a HELO to have been
    // sent.
    if (!lines.empty() && lines.front().rfind("HELO ", 0) == 0) lines.erase(lines.begin());
    EXPECT_EQ(sent, c.sent);
    // A refused MAIL gives kind 0 although nothing was sent, with the refusal in the text. Whether
    // the mail went out is told by Send's result, not by the kind.
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(SmtpScripted, AnIncompleteMessageMakesNoConnection) {
  CScriptedServer server({"220 ok\r\n"}, [](const std::string&) -> Reply { return {"250 ok\r\n"}; });
  CMailMessage mail;
  ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
  ASSERT_TRUE(mail.SetSubject(L"S"));
  ASSERT_TRUE(mail.SetBody(L"text"));
  CSMTP smtp("127.0.0.1", server.Port());
  // The message has no recipient, so Send gives up before connecting and leaves the last error at
  // 0 and "OK".
  EXPECT_FALSE(smtp.Send(mail));
  std::string text;
  EXPECT_EQ(smtp.GetLastError(&text), 0);
  EXPECT_EQ(text, "OK");
  // The flag is set on the server's thread, so a connection made by mistake needs a moment to
  // show.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(server.Accepted());
}

TEST(SmtpScripted, NoServerGivesTheConnectError) {
  int port;
  {
    // Binds a free port and gives it up at the end of the scope, which leaves a number where
    // nothing is expected to listen.
    CScriptedServer closed({}, [](const std::string&) -> Reply { return {}; });
    port = closed.Port();
  }
  CMailMessage mail;
  ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
  ASSERT_TRUE(mail.SetSubject(L"S"));
  ASSERT_TRUE(mail.AddRecipient(L"a@receiver.test", nullptr));
  ASSERT_TRUE(mail.SetBody(L"text"));
  CSMTP smtp("127.0.0.1", port);
  EXPECT_FALSE(smtp.Send(mail));
  std::string text;
  EXPECT_EQ(smtp.GetLastError(&text), 1);
  EXPECT_EQ(text, "Unable to connect to server");
}

// A server that stops answering (no greeting, or no reply to the data)
// ends the mail after the call time-out with the step's error, instead of
// holding the sending thread.
TEST(SmtpScripted, AServerThatStopsAnsweringEndsTheMail) {
  struct Case {
    const char* what;
    Reply greeting;
    const char* silentAfter;  // the line that gets no reply
    int kind;
  };
  const Case cases[] = {
      {"no greeting", {}, "", 2},
      {"no reply to the data", {"220 ok\r\n"}, "<data>", 2},
  };
  // Set on the class, so it holds for the clients of both cases; it goes back to 0 after the loop.
  CSMTP::SetCallTimeout(400);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string silent = c.silentAfter;
    CScriptedServer server(c.greeting, [&](const std::string& line) -> Reply {
      // No pieces means no answer while the connection stays open, so the client's own time-out
      // has to end the wait.
      if (!silent.empty() && line == silent) return {};
      if (line == "DATA") return {"354 go\r\n"};
      if (line == "QUIT") return {"221 bye\r\n"};
      return {"250 ok\r\n"};
    });
    CMailMessage mail;
    ASSERT_TRUE(mail.SetFrom(L"radio@sender.test"));
    ASSERT_TRUE(mail.SetSubject(L"S"));
    ASSERT_TRUE(mail.AddRecipient(L"a@receiver.test", nullptr));
    ASSERT_TRUE(mail.SetBody(L"text"));
    const auto start = std::chrono::steady_clock::now();
    bool sent;
    int kind;
    {
      CSMTP smtp("127.0.0.1", server.Port());
      sent = smtp.Send(mail);
      kind = smtp.GetLastError(nullptr);
    }
    // Taken after the client is destroyed, so the time for its farewell and closing counts too.
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(sent);
    EXPECT_EQ(kind, c.kind);
    // Five seconds is well below the ten the scripted server waits, so passing shows that the
    // client gave up and not the server.
    EXPECT_LT(took, std::chrono::seconds(5));
  }
  CSMTP::SetCallTimeout(0);
}

}  // namespace

/*
 * Offers one station to a service, first as an HTTP GET query and, when no 200 comes back, as a
 * plain-text mail. SendStation drives both ways, and the request and the mail text are each built
 * from the station alone. Text fields travel as UTF-8, then Base64, then URL-encoded, while
 * numbers are sent as bare decimals. Nothing is kept between calls.
 */
#include "webradio/StationSending.h"

#include <cstdio>
#include <cstdlib>

#include "conversion/WebRadioStream.h"
#include "foundation/Base64Coder.h"
#include "foundation/URLEncode.h"
#include "online/mail/MailMessage.h"
#include "online/mail/SMTP.h"
#include "online/transfer/OrvelHttpTransfer.h"
#include "online/transfer/WebSettings.h"
#include "platform/win32/files/FileSystem.h"

namespace {

std::wstring Number(int value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%i", value);
  return text;
}

// Widens byte by byte without decoding. The unsigned loop variable prevents sign extension: byte
// 0xE9 becomes 0x00E9, not 0xFFE9.
std::wstring Widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide += static_cast<wchar_t>(c);
  return wide;
}

}  // namespace

bool CHttpSendStation::EncodeValue(const std::wstring& text, std::wstring& output) {
  output.clear();
  if (text.empty()) return false;
  std::string utf8;
  if (!Smtp::mime::ToUtf8(text.c_str(), utf8)) return false;
  CBase64Coder coder;
  coder.SetLineBreaks(false);
  std::string base64(static_cast<size_t>(coder.GetEncodedSize(static_cast<int>(utf8.size()))), '\0');
  coder.Encode(reinterpret_cast<const BYTE*>(utf8.data()), base64.data(), static_cast<int>(utf8.size()));
  // The buffer has the coder's computed size, so the text is cut at its first NUL before it is
  // encoded further.
  base64.resize(std::char_traits<char>::length(base64.c_str()));
  if (base64.empty()) return false;
  output = static_cast<const wchar_t*>(OvOSAL::CURLEncode::EncodeExtraInfo(OvOSAL::OvString(Widen(base64).c_str())));
  return true;
}

std::wstring CHttpSendStation::BuildRequest(const CRadioDef& station, const std::wstring& baseAddress) {
  std::wstring query;
  auto add = [&](const wchar_t* key, const std::wstring& value) {
    if (!query.empty()) query += L"&";
    query += key + value;
  };
  std::wstring encoded;
  // A field that is empty or can't be encoded is left out with its key, so a station without a web
  // page sends no "website=" at all.
  if (EncodeValue(station.name, encoded)) add(L"title=", encoded);
  if (EncodeValue(Widen(station.address), encoded)) add(L"url=", encoded);
  if (EncodeValue(station.webPage, encoded)) add(L"website=", encoded);
  add(L"type=", Number(station.kind));
  add(L"id3_tags=", Number(0));
  add(L"availability=", Number(0));
  add(L"mark_as_inactive=", Number(0));
  return baseAddress + L"?" + query;
}

std::wstring CHttpSendStation::BuildMailBody(const CRadioDef& station) {
  std::wstring body;
  if (!station.name.empty()) body += L"Titel:" + station.name + L"\n";
  if (station.kind != CRadioDef::eKindFolder) body += L"Typ:" + Number(station.kind) + L"\n";
  if (station.bitRate != 0) {
    wchar_t rate[16];
    std::swprintf(rate, 16, L"%u", static_cast<unsigned>(station.bitRate));
    body += std::wstring(L"Transfer Rate:") + rate + L"\n";
  }
  if (!station.webPage.empty()) body += L"Website:" + station.webPage + L"\n";
  if (!station.address.empty()) body += L"URL:" + Widen(station.address) + L"\n";
  return body;
}

bool CHttpSendStation::SendStationMail(const CRadioDef& station) {
  const std::wstring mailbox = GetWebSetting(L"WEB", L"StationMailAddress", L"", 3);
  const std::wstring server = GetWebSetting(L"WEB", L"StationMailServer", L"", 3);
  if (mailbox.empty() || server.empty()) return false;
  std::string host;
  for (wchar_t c : server) {
    // Accepting only 0x21 to 0x7E also makes the narrowing cast below lossless.
    if (c <= 0x20 || c >= 0x7F) return false;  // a host name or address, nothing else
    host += static_cast<char>(c);
  }
  int port = 25;
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    // The port has to be read before the erase, which cuts it off the same string. "mail:2525"
    // gives host "mail" and port 2525; "mail:" gives port 0 and is refused.
    port = std::atoi(host.c_str() + colon + 1);
    host.erase(colon);
    if (port <= 0 || port > 65535 || host.empty()) return false;
  }
  Smtp::CMailMessage mail(kMailBoundary);
  if (!mail.SetFrom(mailbox.c_str()) || !mail.SetSubject(L"NewStation")) return false;
  if (!mail.AddRecipient(mailbox.c_str(), mailbox.c_str())) return false;
  if (!mail.SetBody(BuildMailBody(station).c_str())) return false;
  Smtp::CSMTP smtp(host.c_str(), port);
  return smtp.Send(mail);
}

bool CHttpSendStation::SendStation(const CRadioDef* station, const std::wstring& baseAddress) {
  if (station == nullptr || baseAddress.empty()) return false;
  const std::wstring request = BuildRequest(*station, baseAddress);
  // The answer's body is not needed; it goes to a temporary file.
  wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
  bool answered = false;
  // GetTempFileNameW with a 0 as its number creates the file, so it is deleted below whether the
  // download worked or not.
  if (GetTempPathW(MAX_PATH, folder) != 0 && GetTempFileNameW(folder, L"sta", 0, file) != 0) {
    COrvelHttpTransfer transfer;
    transfer.askUser = false;
    transfer.saveErrorBody = false;
    answered = transfer.Download(request.c_str(), 0, file, 0, false, 0, 0, false) == 1 && transfer.statusCode == 200;
    DeleteFileW(file);
  }
  // The mail is tried only without an answer, which includes the case that no temporary file could
  // be made.
  return answered || SendStationMail(*station);
}

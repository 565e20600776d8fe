#pragma once
// CHttpSendStation: proposes a station to the station service. The
// station's properties go as an HTTP GET query to the configured address;
// when that fails they go as a mail ("NewStation") to the station-proposal
// mailbox through the mail server, both settings of section "WEB"
// ("StationMailAddress", "StationMailServer" as "host" or "host:port", port
// 25 by default). Empty settings (the default) send no mail.

#include <string>

class CRadioDef;

class CHttpSendStation {
 public:
  static constexpr const char* kMailBoundary = "_StationsMailBoundaryPart_0001";

  // False without a station or base address; else true when the service
  // answered 200, otherwise the result of SendStationMail. Blocks.
  bool SendStation(const CRadioDef* station, const std::wstring& baseAddress);
  // The text's UTF-8 bytes as Base64, URL-encoded; false (output empty) for
  // an empty text.
  static bool EncodeValue(const std::wstring& text, std::wstring& output);
  // The base address, "?" and the station's fields joined by "&".
  static std::wstring BuildRequest(const CRadioDef& station, const std::wstring& baseAddress);
  // The mail's text: one line (ended by LF) per property that is set.
  static std::wstring BuildMailBody(const CRadioDef& station);
  // True when the mail was handed over to the server; false when the
  // mailbox or the server is not set, or the server did not take it.
  bool SendStationMail(const CRadioDef& station);
};

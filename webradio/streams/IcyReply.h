#pragma once
// CIcyReply: the reply of a streaming server of the Shoutcast kind ("ICY 200
// OK" and icy- header lines), read either from the header text the HTTP
// layer hands over or from the start of the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CIcyReply {
 public:
  // Reads the reply from the first `length` bytes of `text`; nothing for
  // null or empty text. Values end at the first CR or LF or at the end of
  // the given bytes: nothing beyond `length` is ever looked at.
  void Parse(const char* text, size_t length);
  void Reset();

  bool valid = false;
  // Bytes up to and including the first empty line, 0 when there is none.
  uint32_t headerLength = 0;
  std::wstring notice1, notice2, name, genre, url, contentType;
  bool isPublic = false;
  // Audio bytes between two metadata blocks, 0 for none.
  uint32_t metaInterval = 0;
  // The server's number, kilobits per second.
  uint32_t bitRate = 0;
  bool errorReply = false;
};

// Text that arrives from a station in the thread's ANSI code page.
std::wstring AnsiToWide(std::string_view raw);

#pragma once
// CBase64Coder: Base64 with the standard alphabet and "=" end marks, on
// 8-bit characters (callers convert to and from wide texts).

#include "platform/win32/base/Types.h"

class CBase64Coder {
 public:
  CBase64Coder() = default;
  virtual ~CBase64Coder() = default;

  // A line break after every 45 input bytes when set (the default). The
  // break is line feed then carriage return, in this order: stored texts
  // carry it so.
  void SetLineBreaks(bool on) { m_bLineBreaks = on; }
  bool GetLineBreaks() const { return m_bLineBreaks; }

  // The buffer size in characters that Encode needs for `count` input
  // bytes, the terminating zero included (a little more than it writes).
  int GetEncodedSize(int count) const;
  // Writes the text of `count` bytes and a terminating zero into `output`
  // (GetEncodedSize characters); returns the characters written including
  // the zero.
  int Encode(const BYTE* data, char* output, int count) const;
  // The number of bytes `text` decodes to, or -1 when it is not valid
  // Base64. Blanks, tabs, CR and LF are skipped between groups of four only.
  int GetDecodedSize(const char* text) const;
  // Decodes group by group; stops at the end, at "=" (after the bytes of
  // its group), at the first character outside the alphabet (the bytes
  // before stay) and before a group once `capacity` bytes are written; a
  // group never writes past the capacity. Returns the bytes written.
  int Decode(const char* text, BYTE* output, int capacity) const;

 private:
  bool m_bLineBreaks = true;
};

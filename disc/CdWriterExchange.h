#pragma once
// The exchange file between the program and its CD-writing program
// ("OVCDRExchange.txt"): UTF-16 little-endian text behind the byte-order
// mark FF FE, one line per file to write, the file's path and its path on
// the disc separated by ";" and ended by CR LF. A "%", ";", CR or LF inside
// either text is written as "%" and two hexadecimal digits, so that a path
// holding them reads back as it was.

#include <string>
#include <utility>
#include <vector>

namespace cdwriter {

using ExchangeEntries = std::vector<std::pair<std::wstring, std::wstring>>;

// The file's bytes for the entries, in their order.
std::string EncodeExchange(const ExchangeEntries& entries);
// The entries of the bytes; false (entries as far as read) for bytes that
// are no such file: no mark, an odd length, a line without ";" or a broken
// escape.
bool DecodeExchange(const std::string& bytes, ExchangeEntries& entries);

}  // namespace cdwriter

/*
 * Assembles MP4 structures from the inside out: a builder returns a finished atom as bytes, and
 * that result becomes the body of the enclosing atom. Sizes are filled in by Atom from the body it
 * is given, so an inner atom has to be complete before its parent is built. FindPath and TopLevel
 * walk the same size-and-type layout to locate atoms in a finished file.
 */
#pragma once
// Builders and a small walker for synthetic MP4 files in the atom and item
// tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mp4test {

using Bytes = std::vector<unsigned char>;

inline void Be32(Bytes& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back((unsigned char)(v >> (8 * i)));
}
inline uint32_t GetBe32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The big-endian size counts its own 8-byte header, so a 16-byte body gives 24. type needs at
// least four characters, and further ones are ignored.
inline Bytes Atom(const std::string& type, const Bytes& body) {
  Bytes out;
  Be32(out, uint32_t(body.size() + 8));
  out.insert(out.end(), type.begin(), type.begin() + 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
// "©" + rest as an item code.
inline std::string C(const char* rest) { return std::string("\xA9") + rest; }
// The value follows eight bytes of type and zeros, so the three characters "abc" give a data atom
// of 8 + 8 + 3 = 19 bytes.
inline Bytes Data(uint32_t type, const Bytes& value) {
  Bytes body;
  Be32(body, type);
  Be32(body, 0);
  body.insert(body.end(), value.begin(), value.end());
  return Atom("data", body);
}
inline Bytes TextItem(const std::string& code, const std::string& text) { return Atom(code, Data(1, Str(text))); }
inline Bytes Stco(std::initializer_list<uint32_t> entries) {
  Bytes body = {0, 0, 0, 0};
  Be32(body, uint32_t(entries.size()));
  for (uint32_t e : entries) Be32(body, e);
  return Atom("stco", body);
}
inline Bytes Co64(std::initializer_list<uint64_t> entries) {
  Bytes body = {0, 0, 0, 0};
  Be32(body, uint32_t(entries.size()));
  for (uint64_t e : entries) {
    Be32(body, uint32_t(e >> 32));
    Be32(body, uint32_t(e));
  }
  return Atom("co64", body);
}
inline Bytes Ftyp() { return Atom("ftyp", Cat({Str("M4A "), Bytes(4, 0), Str("M4A isom")})); }
inline Bytes Hdlr() {
  return Atom("hdlr", Cat({Bytes(8, 0), Str("mdirappl"), Bytes(10, 0)}));
}
inline Bytes Ilst(const Bytes& items) { return Atom("ilst", items); }
inline Bytes Udta(const Bytes& items) { return Atom("udta", Atom("meta", Cat({Bytes(4, 0), Hdlr(), Ilst(items)}))); }
inline Bytes Track(const Bytes& table) {
  return Atom("trak", Atom("mdia", Atom("minf", Atom("stbl", Cat({Atom("stsd", Bytes(8, 0)), table})))));
}
// The fill repeats only after 256 bytes because 31 is odd, so a payload shifted by a smaller
// amount no longer matches.
inline Bytes Mdat(size_t bytes) {
  Bytes body(bytes);
  for (size_t i = 0; i < bytes; ++i) body[i] = (unsigned char)(i * 31 + 7);
  return Atom("mdat", body);
}

struct Found {
  size_t offset = 0;  // of the atom's header
  uint32_t size = 0;
  bool ok = false;
};
// Follows a path of types from the top level; "meta" skips its 4 bytes.
inline Found FindPath(const Bytes& file, std::initializer_list<std::string> path, int occurrence = 0) {
  size_t start = 0, end = file.size();
  Found found;
  size_t depth = 0;
  for (const std::string& type : path) {
    ++depth;
    bool hit = false;
    int seen = 0;
    for (size_t at = start; at + 8 <= end;) {
      uint32_t size = GetBe32(file, at);
      // A size of 0 would leave the walk standing still, and one past end would leave the parent
      // atom.
      if (size < 8 || at + size > end) return Found();
      if (std::memcmp(&file[at + 4], type.data(), 4) == 0 && (depth < path.size() || seen++ == occurrence)) {
        found.offset = at;
        found.size = size;
        found.ok = true;
        start = at + 8 + (type == "meta" ? 4 : 0);
        end = at + size;
        hit = true;
        break;
      }
      at += size;
    }
    if (!hit) return Found();
  }
  return found;
}
inline std::vector<std::string> TopLevel(const Bytes& file) {
  std::vector<std::string> types;
  for (size_t at = 0; at + 8 <= file.size();) {
    uint32_t size = GetBe32(file, at);
    if (size < 8) break;
    types.emplace_back(reinterpret_cast<const char*>(&file[at + 4]), 4);
    at += size;
  }
  return types;
}

}  // namespace mp4test

/*
 * Gives ID3v2 frames typed faces: a COvID3Frame holds the raw payload, and a class here wraps it,
 * parses that payload into fields and serves its getters from them. A setter builds a complete new
 * body and passes it to Store, which writes it into the wrapped frame and parses it again, so the
 * payload is the master and the fields are a copy. TypedInterfaceForId picks the interface for a
 * frame id, and CreateTypedFrame builds the object, around an existing frame or a new one. The
 * object comes back with no references, so the caller must AddRef it. MergeTimeFrames and
 * InnerFrameOf work on frames made this way.
 */
#include "id3server/TypedFrames.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "id3server/ServerModule.h"
#include "id3server/detail/ID3Text.h"

using namespace OvID3Detail;

namespace {

constexpr DWORD Id(const char (&text)[5]) { return OvID3FrameId(text); }

// ---------------------------------------------------------------------------
// Reading strings out of payloads.

// One string at `cursor` (descriptions and file names). Missing when it has
// no terminator or fewer than two bytes follow the terminator; the cursor
// then stays.
std::optional<std::wstring> ReadOneString(const BYTE*& cursor, const BYTE* end, BYTE encoding) {
  // The caller's cursor moves only on the two success paths, so a caller that gets nothing can
  // still rely on its old position.
  const BYTE* p = cursor;
  if (p >= end) return std::nullopt;
  std::wstring text;
  if (encoding == kUtf16Bom || encoding == kUtf16Be) {
    bool bigEndian = encoding == kUtf16Be;
    const BYTE* start = p;
    // A byte-order mark wins over the encoding byte and is not part of the text. Without a mark,
    // kUtf16Be reads big endian and kUtf16Bom little endian.
    if (end - p >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
      bigEndian = false;
      start = p + 2;
    } else if (end - p >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
      bigEndian = true;
      start = p + 2;
    }
    // The search steps by whole units, because a zero pair may also straddle two of them: in 41 00
    // 00 01 the middle bytes are both zero, yet neither unit is a terminator.
    const BYTE* q = start;
    while (end - q >= 2 && !(q[0] == 0 && q[1] == 0)) q += 2;
    if (end - q < 2) return std::nullopt;
    const BYTE* after = q + 2;
    if (end - after < 2) return std::nullopt;
    text = DecodeUtf16(start, size_t(q - start) / 2, bigEndian);
    cursor = after;
    return text;
  }
  // Single-byte encodings and UTF-8 end at the first zero byte. Any encoding value other than the
  // UTF-16 ones and kUtf8 is read as code page 1252.
  const BYTE* q = static_cast<const BYTE*>(memchr(p, 0, size_t(end - p)));
  if (!q) return std::nullopt;
  const BYTE* after = q + 1;
  if (end - after < 2) return std::nullopt;
  text = DecodeCodePage(p, size_t(q - p), encoding == kUtf8 ? CP_UTF8 : 1252);
  cursor = after;
  return text;
}

// The strings of a text payload behind its encoding byte.
std::vector<std::wstring> ReadStringList(const BYTE* data, size_t size, BYTE encoding, UINT codePage) {
  // Unlike ReadOneString, the last string needs no terminator here: the end of the payload closes
  // it too.
  std::vector<std::wstring> list;
  if (encoding == kUtf16Bom || encoding == kUtf16Be) {
    // An odd byte at the end is dropped, since it cannot form a unit.
    size_t units = size / 2;
    size_t i = 0;
    while (i < units) {
      const BYTE* u = data + 2 * i;
      // The byte order is decided anew for each string, because each may carry its own mark; a
      // mark in one string does not carry over to the next.
      bool bigEndian = encoding == kUtf16Be;
      bool mark = false;
      if (u[0] == 0xFF && u[1] == 0xFE) {
        mark = true;
        bigEndian = false;
        ++i;
      } else if (u[0] == 0xFE && u[1] == 0xFF) {
        mark = true;
        bigEndian = true;
        ++i;
      }
      size_t start = i;
      while (i < units && !(data[2 * i] == 0 && data[2 * i + 1] == 0)) ++i;
      size_t length = i - start;
      if (i < units) ++i;  // the terminator
      // An empty string counts only if it had a mark. With kUtf16Bom, FF FE 00 00 FF FE 41 00
      // gives "" and "A", while 00 00 41 00 gives just "A". PutUtf16String always writes the mark,
      // so empty strings written here keep their place in the list.
      if (length || mark) list.push_back(DecodeUtf16(data + 2 * start, length, bigEndian));
    }
    return list;
  }
  // The caller's code page matters for non-Unicode encodings only; comment frames pass the one
  // that belongs to their language.
  UINT page = encoding == kUtf8 ? CP_UTF8 : codePage;
  size_t i = 0;
  while (i < size) {
    size_t start = i;
    while (i < size && data[i]) ++i;
    // Empty strings are skipped, so positions in the list can shift: the bytes of "a", 0, 0, "b",
    // 0 give two strings, "a" and "b". FullText checks for a leading empty description itself for
    // this reason.
    if (i > start) list.push_back(DecodeCodePage(data + start, i - start, page));
    ++i;
  }
  return list;
}

// ---------------------------------------------------------------------------
// Writing payloads.

void PutUtf16String(std::vector<BYTE>& body, std::wstring_view text) {
  // Each string gets its own mark FF FE and a two-byte terminator. "A" becomes FF FE 41 00 00 00,
  // and an empty string still takes four bytes.
  body.push_back(0xFF);
  body.push_back(0xFE);
  AppendUtf16Le(body, text);
  body.push_back(0);
  body.push_back(0);
}

// For fields without an encoding byte of their own to follow, such as URLs and the owner of a POPM
// frame. The terminator is one byte, even in a body whose other strings are UTF-16.
void PutCp1252String(std::vector<BYTE>& body, std::wstring_view text) {
  std::string bytes = EncodeCp1252(text);
  body.insert(body.end(), bytes.begin(), bytes.end());
  body.push_back(0);
}

// Counters as the ID3v2 standard has them: most significant byte first, at
// least four bytes, more only when the value needs them.
void PutCounter(std::vector<BYTE>& body, ULONGLONG value) {
  // 258 is written as 00 00 01 02. 0x100000000 no longer fits four bytes and goes straight to
  // eight, 00 00 00 01 00 00 00 00.
  int bytes = value > 0xFFFFFFFFull ? 8 : 4;
  for (int i = bytes - 1; i >= 0; --i) body.push_back(BYTE(value >> (8 * i)));
}

// Reads most significant byte first, the inverse of PutCounter: 00 00 01 02 gives 0 * 256 + 0,
// then 1, then 1 * 256 + 2 = 258. The callers make sure that at least four bytes are there.
ULONGLONG ReadCounter(const BYTE* data, size_t size) {
  ULONGLONG value = 0;
  if (size > 8) size = 8;
  for (size_t i = 0; i < size; ++i) value = value << 8 | data[i];
  return value;
}

// A missing string equals nothing, not even an empty one, so a setter that uses this test as its
// shortcut still writes a field that was never set.
bool SameNoCase(const std::optional<std::wstring>& a, const wchar_t* b) {
  return a && b && EqualNoCase(*a, b);
}

// ---------------------------------------------------------------------------
// The language table of comment frames.

struct Language {
  // Three letters without regard to case when reading; SetLanguage writes them just as they stand
  // here.
  const char* code;
  LANGID id;
  // Used to decode the strings of a comment frame whose encoding byte names neither UTF-16 nor
  // UTF-8.
  UINT codePage;
};
// The order matters, as both directions take the first match. Several codes share one LANGID, and
// the first of them is the one written: 1031 gives "ger" and never "deu", 1036 gives "fra". A new
// alias therefore belongs behind the code that should be written.
const Language kLanguages[] = {
    {"ger", 1031, 1252}, {"deu", 1031, 1252}, {"eng", 1033, 1252}, {"ang", 1033, 1252}, {"enm", 1033, 1252},
    {"chi", 2052, 936},  {"zho", 1028, 950},  {"cze", 1029, 1250}, {"dan", 1030, 1252}, {"esl", 3082, 1252},
    {"fra", 1036, 1252}, {"fre", 1036, 1252}, {"frm", 1036, 1252}, {"fro", 1036, 1252}, {"fin", 1035, 1252},
    {"gre", 1032, 1253}, {"grc", 1032, 1253}, {"ell", 1032, 1253}, {"hun", 1038, 1250}, {"ita", 1040, 1252},
    {"jpn", 1041, 932},  {"kor", 1042, 949},  {"nla", 1043, 1252}, {"dum", 1043, 1252}, {"dut", 1043, 1252},
    {"pol", 1045, 1250}, {"por", 2070, 1252}, {"rus", 1049, 1251}, {"sve", 1053, 1252}, {"swe", 1053, 1252},
    {"tur", 1055, 1254}, {"ota", 1055, 1254},
};

// ---------------------------------------------------------------------------
// The common part of every typed class.

class TypedCore {
 public:
  virtual ~TypedCore() = default;
  // This base is not a template, so InnerFrameOf can reach it with one dynamic_cast, whatever
  // interface the object implements. The pointer is lent: no reference is added for the caller.
  virtual COvID3Frame* Wrapped() const = 0;
};

// Implements the whole IOvID3Frame part once, by forwarding to the wrapped frame, so that a
// derived class adds just its fields, Parse and its own getters and setters. When the wrapped
// frame is missing or invalid, the forwarders answer E_FAIL, 0, FALSE or null.
template <class Interface>
class TypedFrame : public Interface, public TypedCore {
 public:
  // Takes a reference on the frame that the destructor gives back. Parse is not called here,
  // because a virtual call from a base constructor would not reach the derived class;
  // CreateTypedFrame calls it once the object is complete.
  TypedFrame(COvID3Frame* frame, REFIID iid) : frame_(frame), iid_(iid) {
    if (frame_) frame_->AddRef();
  }
  ~TypedFrame() override {
    if (frame_) frame_->Release();
  }

  COvID3Frame* Wrapped() const override { return frame_; }
  // Takes the fields from the wrapped frame's payload.
  virtual void Parse() = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!Valid()) return E_FAIL;
    // The caller's pointer must be null on entry; a variable that still holds an interface is
    // refused and left as it is.
    if (!object || *object) return E_INVALIDARG;
    if (riid == iid_) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    // Asking for the plain interface gives the wrapped frame itself, not this object, and the
    // reference is counted there. That is how a caller gets from the typed view back to the raw
    // frame.
    if (riid == IID_IOvID3Frame) {
      *object = static_cast<IOvID3Frame*>(frame_);
      frame_->AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    // Each reference on a typed frame is also counted for the server as a whole, so every AddRef
    // here must be matched by the ServerRelease in Release.
    OvID3v2::ServerAddRef();
    return ULONG(++refs_);
  }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local, because the object, and refs_ with it, may be gone by the time
    // the value is returned.
    LONG left = --refs_;
    OvID3v2::ServerRelease();
    if (left == 0) delete this;
    return ULONG(left);
  }

  DWORD STDMETHODCALLTYPE GetFrameID(DWORD* id) override {
    if (!Valid()) {
      if (id) *id = 0;
      return 0;
    }
    return frame_->GetFrameID(id);
  }
  DWORD STDMETHODCALLTYPE GetTotalSize() override { return Valid() ? frame_->GetTotalSize() : 0; }
  DWORD STDMETHODCALLTYPE GetDataSize() override { return Valid() ? frame_->GetDataSize() : 0; }
  const BYTE* STDMETHODCALLTYPE GetData() override { return Valid() ? frame_->GetData() : nullptr; }
  BOOL STDMETHODCALLTYPE AllowsMultiple() override { return Valid() ? frame_->AllowsMultiple() : FALSE; }
  HRESULT STDMETHODCALLTYPE GetFrameIID(IID* iid) override {
    if (!Valid()) return E_FAIL;
    if (!iid) return E_INVALIDARG;
    *iid = iid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrameHeader(OvID3FrameHeader* header) override {
    return Valid() ? frame_->GetFrameHeader(header) : E_FAIL;
  }
  BOOL STDMETHODCALLTYPE HasGroupID() override { return Valid() ? frame_->HasGroupID() : FALSE; }
  BOOL STDMETHODCALLTYPE IsEncrypted() override { return Valid() ? frame_->IsEncrypted() : FALSE; }
  BOOL STDMETHODCALLTYPE IsCompressed() override { return Valid() ? frame_->IsCompressed() : FALSE; }
  BOOL STDMETHODCALLTYPE HasDataLengthIndicator() override {
    return Valid() ? frame_->HasDataLengthIndicator() : FALSE;
  }
  BYTE STDMETHODCALLTYPE GetGroupID() override { return Valid() ? frame_->GetGroupID() : 0; }
  BYTE STDMETHODCALLTYPE GetEncryptionMethod() override { return Valid() ? frame_->GetEncryptionMethod() : 0; }
  DWORD STDMETHODCALLTYPE GetDataLength() override { return Valid() ? frame_->GetDataLength() : 0; }
  HRESULT STDMETHODCALLTYPE Clone(IOvID3Frame** frame) override {
    if (!frame || *frame) return E_INVALIDARG;
    if (!Valid()) return E_FAIL;
    IOvID3Frame* copy = nullptr;
    HRESULT hr = frame_->Clone(&copy);
    if (FAILED(hr)) return hr;
    // The clone is not null, so the frame id argument is not looked at and 0 will do. The typed
    // object takes its own reference on the clone, which is why ours can be released right after,
    // whether or not the creation worked.
    IOvID3Frame* typed = CreateTypedFrame(iid_, static_cast<COvID3Frame*>(copy), 0);
    copy->Release();
    if (!typed) return E_OUTOFMEMORY;
    // Typed objects start at zero references; this one is the caller's.
    typed->AddRef();
    *frame = typed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetData(const BYTE* data, DWORD size) override {
    if (!Valid()) return E_FAIL;
    HRESULT hr = frame_->SetData(data, size);
    // Every failure of the wrapped frame comes out as E_FAIL, and the parsed fields stay as they
    // were. A success code is passed on unchanged.
    if (FAILED(hr)) return E_FAIL;
    // The fields are copies of the old payload and would go stale without this.
    Parse();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetGroupID(BYTE group) override { return Valid() ? frame_->SetGroupID(group) : E_FAIL; }
  HRESULT STDMETHODCALLTYPE SetDataLengthIndicator(BOOL on) override {
    return Valid() ? frame_->SetDataLengthIndicator(on) : E_FAIL;
  }
  BOOL STDMETHODCALLTYPE IsModified() override { return Valid() ? frame_->IsModified() : FALSE; }
  HRESULT STDMETHODCALLTYPE ClearModified() override { return Valid() ? frame_->ClearModified() : E_FAIL; }

 protected:
  // Payload and PayloadSize use frame_ without a check, so this has to be asked before either of
  // them.
  bool Valid() const { return frame_ && frame_->IsValid(); }
  const BYTE* Payload() const { return frame_->Payload(); }
  size_t PayloadSize() const { return frame_->PayloadSize(); }
  // Stores a new body in the wrapped frame (and the fields follow it).
  HRESULT Store(const std::vector<BYTE>& body) {
    // The body must be complete before this call: Parse resets the fields it was built from. After
    // a success the fields hold what the new payload reads back as, not necessarily what the
    // setter assigned.
    HRESULT hr = frame_->SetData(body.data(), DWORD(body.size()));
    if (SUCCEEDED(hr)) Parse();
    return hr;
  }

  COvID3Frame* frame_;
  IID iid_;
  std::atomic<LONG> refs_{0};
};

// Runs a setter body, turning a failed allocation into E_OUTOFMEMORY.
template <class F>
HRESULT Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// ---------------------------------------------------------------------------

class COvID3Frame_Text final : public TypedFrame<IOvID3Frame_Text> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    strings_.clear();
    // The first payload byte is the encoding; an empty payload has not even that and gives no
    // strings.
    if (!Valid() || PayloadSize() < 1) return;
    strings_ = ReadStringList(Payload() + 1, PayloadSize() - 1, Payload()[0], 1252);
  }
  DWORD STDMETHODCALLTYPE GetStringCount() override { return Valid() ? DWORD(strings_.size()) : 0; }
  // The pointer belongs to the frame object. It lasts until the strings are parsed again, by
  // SetStrings or SetData, or until the object goes; a caller that needs it longer must copy it.
  LPCWSTR STDMETHODCALLTYPE GetString(DWORD index) override {
    if (!Valid() || index >= strings_.size()) return nullptr;
    return strings_[index].c_str();
  }
  HRESULT STDMETHODCALLTYPE SetStrings(LPCWSTR strings, BOOL single) override {
    if (!Valid()) return E_FAIL;
    // Null changes nothing and is reported as S_FALSE, a success code, so a FAILED test does not
    // notice it.
    if (!strings) return S_FALSE;
    return Guarded([&] {
      std::vector<BYTE> body{kUtf16Bom};
      // The input is a row of strings closed by an empty one: "a", 0, "b", 0, 0 stores two. If the
      // first string is empty already, the body is just the encoding byte.
      for (LPCWSTR s = strings; *s; s += wcslen(s) + 1) {
        PutUtf16String(body, s);
        // Must leave before the loop steps on: a single string has no second zero behind it, and
        // the next step would read past its end.
        if (single) break;
      }
      return Store(body);
    });
  }

 private:
  std::vector<std::wstring> strings_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_Time final : public TypedFrame<IOvID3Frame_Time> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    // Parts the text does not hold keep these defaults: the first of January, midnight, with year
    // 0. parts_ tells a default from a value that was read.
    memset(&time_, 0, sizeof(time_));
    time_.wMonth = 1;
    time_.wDay = 1;
    parts_ = 0;
    // One encoding byte and four digits of a year are the least that makes a date in the
    // single-byte encodings.
    if (!Valid() || PayloadSize() < 5) return;
    BYTE encoding = Payload()[0];
    std::wstring text;
    if (encoding == kUtf16Bom || encoding == kUtf16Be) {
      std::vector<std::wstring> list = ReadStringList(Payload() + 1, PayloadSize() - 1, encoding, 1252);
      if (!list.empty()) text = list[0];
    } else {
      const BYTE* p = Payload() + 1;
      size_t n = PayloadSize() - 1;
      const void* zero = memchr(p, 0, n);
      if (zero) n = size_t(static_cast<const BYTE*>(zero) - p);
      text = DecodeCodePage(p, n, encoding == kUtf8 ? CP_UTF8 : 1252);
    }
    ParseText(text);
  }

  HRESULT STDMETHODCALLTYPE GetTime(SYSTEMTIME* time) override {
    if (!Valid()) return E_FAIL;
    if (!time) return E_INVALIDARG;
    *time = time_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTime(const SYSTEMTIME* time) override {
    if (!Valid()) return E_FAIL;
    if (!time) return E_INVALIDARG;
    // Month 0 is the year-only date (all that is known of a year typed in or
    // read from another tag): it is written as the year alone, which is what
    // ID3v2.4 time stamps give for a year, never as a made-up day and time.
    return Guarded([&] { return Write(*time, time->wMonth == 0 ? 1 : 6); });
  }

  // How many of year, month, day, hour, minute and second the text held.
  int Parts() const { return parts_; }
  // Part counts are rounded up to the three layouts: 1 or less gives the year, 2 and 3 the date,
  // more the date with time. With 2 parts the day comes from the SYSTEMTIME, so "2004-07" as
  // parsed is written as "2004-07-01".
  HRESULT Write(const SYSTEMTIME& time, int parts) {
    SYSTEMTIME kept = time;
    char text[64];
    if (parts <= 1) {
      snprintf(text, sizeof(text), "%04hu", time.wYear);
    } else if (parts <= 3) {
      snprintf(text, sizeof(text), "%04hu-%02hu-%02hu", time.wYear, time.wMonth, time.wDay);
    } else {
      snprintf(text, sizeof(text), "%04hu-%02hu-%02huT%02hu:%02hu:%02hu", time.wYear, time.wMonth, time.wDay,
               time.wHour, time.wMinute, time.wSecond);
    }
    std::vector<BYTE> body{kLatin1};
    body.insert(body.end(), text, text + strlen(text));
    body.push_back(0);
    HRESULT hr = Store(body);
    // The caller's SYSTEMTIME is kept as given, also its unused members.
    if (SUCCEEDED(hr)) time_ = kept;
    return hr;
  }

 private:
  // Reads a number of fixed width and leaves *value alone unless it is good. With count 4,
  // "2004-07" gives 2004, while "20041" fails because of its fifth digit.
  static bool Digits(const std::wstring& text, size_t at, size_t count, WORD* value) {
    if (at + count > text.size()) return false;
    WORD v = 0;
    for (size_t i = 0; i < count; ++i) {
      wchar_t c = text[at + i];
      if (c < L'0' || c > L'9') return false;
      v = WORD(v * 10 + (c - L'0'));
    }
    // Exactly `count` digits: a further digit makes the part bad.
    if (at + count < text.size() && text[at + count] >= L'0' && text[at + count] <= L'9') return false;
    *value = v;
    return true;
  }

  void ParseText(const std::wstring& text) {
    WORD value;
    // Without a good year nothing else is read, and parts_ stays 0.
    if (!Digits(text, 0, 4, &value)) {
      time_.wYear = 0;
      return;
    }
    time_.wYear = value;
    parts_ = 1;
    static const wchar_t kSeparators[] = {L'-', L'-', L'T', L':', L':'};
    size_t at = 4;
    for (int part = 0; part < 5; ++part) {
      // The subtraction cannot wrap: `at` starts behind four digits that were found and grows by 3
      // only after this test has seen 3 more characters. For "2004-07" the month is read at 5,
      // then `at` is 7 with nothing left, so parts_ ends as 2.
      if (text.size() - at < 3 || text[at] != kSeparators[part]) return;
      bool good = Digits(text, at + 1, 2, &value);
      switch (part) {
        case 0:
          if (!good) {
            time_.wMonth = 1;
            time_.wDay = 1;
            return;
          }
          time_.wMonth = value;
          break;
        case 1:
          if (!good) {
            time_.wDay = 1;
            return;
          }
          time_.wDay = value;
          break;
        case 2:
          time_.wHour = good ? value : 0;
          break;
        case 3:
          time_.wMinute = good ? value : 0;
          break;
        case 4:
          time_.wSecond = good ? value : 0;
          break;
      }
      // A bad part ends the parse, and the parts before it stay. "2004-123" keeps the year, sets
      // month and day to 1 and leaves parts_ at 1.
      if (!good) return;
      // Part 0 is the month, the second of the six, hence the 2.
      parts_ = part + 2;
      at += 3;
    }
  }

  SYSTEMTIME time_{};
  int parts_ = 0;
};

// ---------------------------------------------------------------------------

class COvID3Frame_URL final : public TypedFrame<IOvID3Frame_URL> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    // Left unset, GetURL answers null; an empty but valid payload text gives an empty string
    // instead.
    url_.reset();
    if (!Valid()) return;
    // There is no encoding byte in these frames: the URL starts at the first byte, and whatever
    // follows a zero byte is ignored.
    const BYTE* p = Payload();
    size_t n = PayloadSize();
    const void* zero = memchr(p, 0, n);
    if (zero) n = size_t(static_cast<const BYTE*>(zero) - p);
    url_ = DecodeCodePage(p, n, 1252);
  }
  LPCWSTR STDMETHODCALLTYPE GetURL() override { return Valid() && url_ ? url_->c_str() : nullptr; }
  HRESULT STDMETHODCALLTYPE SetURL(LPCWSTR url) override {
    if (!Valid()) return E_FAIL;
    if (!url) return E_INVALIDARG;
    return Guarded([&] {
      std::vector<BYTE> body;
      PutCp1252String(body, url);
      return Store(body);
    });
  }

 private:
  std::optional<std::wstring> url_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_Numeric final : public TypedFrame<IOvID3Frame_Numeric> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    count_ = 0;
    memset(values_, 0, sizeof(values_));
    if (!Valid() || PayloadSize() < 1) return;
    for (const std::wstring& text : ReadStringList(Payload() + 1, PayloadSize() - 1, Payload()[0], 1252)) {
      // Any run of digits is a value and any other character a separator, so "3/12" and "3 of 12"
      // both give 3 and 12. The test on count_ keeps the writes inside values_, and numbers after
      // the sixteenth are ignored.
      for (size_t i = 0; i < text.size() && count_ < 16;) {
        if (text[i] < L'0' || text[i] > L'9') {
          ++i;
          continue;
        }
        ULONGLONG value = 0;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
          ULONGLONG digit = ULONGLONG(text[i] - L'0');
          // Too many digits saturate, as the C runtime's conversion does.
          value = value > (~0ull - digit) / 10 ? ~0ull : value * 10 + digit;
          ++i;
        }
        values_[count_++] = value;
      }
    }
  }
  DWORD STDMETHODCALLTYPE GetMaxIndex() override { return 15; }
  HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override {
    if (!Valid()) return E_FAIL;
    if (!count) return E_INVALIDARG;
    *count = count_;
    return S_OK;
  }
  ULONGLONG STDMETHODCALLTYPE GetValue(DWORD index) override {
    // A stored 0 and an index that is not there look alike here; GetCount tells them apart.
    return Valid() && index < count_ ? values_[index] : 0;
  }
  HRESULT STDMETHODCALLTYPE SetValue(ULONGLONG value, DWORD index) override {
    if (!Valid()) return E_FAIL;
    if (index > 15) return E_INVALIDARG;
    // The index test is needed because 0 may be set behind the last value: that adds an entry and
    // must be written.
    if (index < count_ && values_[index] == value) return S_OK;
    // Works on a copy, so values_ and count_ change only through the parse that follows a
    // successful Store.
    ULONGLONG values[16];
    memcpy(values, values_, sizeof(values));
    DWORD count = count_;
    // Fills the gap up to the new index. With just 3 stored, setting 7 at index 3 writes
    // "3/0/0/7", and setting 12 at index 1 writes "3/12".
    for (DWORD i = count; i < index; ++i) values[i] = 0;
    values[index] = value;
    if (count < index + 1) count = index + 1;
    return Guarded([&] {
      std::string text;
      for (DWORD i = 0; i < count; ++i) {
        if (i) text += '/';
        text += std::to_string(values[i]);
      }
      std::vector<BYTE> body{kLatin1};
      body.insert(body.end(), text.begin(), text.end());
      body.push_back(0);
      return Store(body);
    });
  }

 private:
  ULONGLONG values_[16] = {};
  DWORD count_ = 0;
};

// ---------------------------------------------------------------------------

class COvID3Frame_FullText final : public TypedFrame<IOvID3Frame_FullText> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    language_ = 0;
    codePage_ = 1252;
    memset(code_, 0, sizeof(code_));
    description_.reset();
    text_.reset();
    // One encoding byte and three of language code come first; with nothing behind them the frame
    // counts as empty, and the code is not read either.
    if (!Valid() || PayloadSize() <= 4) return;
    const BYTE* p = Payload();
    BYTE encoding = p[0];
    memcpy(code_, p + 1, 3);
    // A code with a zero byte in it is not looked up. Then, as with a code the table lacks, the
    // language stays 0 and the code page 1252, but code_ keeps the bytes so that a later write
    // preserves them.
    if (code_[0] && code_[1] && code_[2]) {
      for (const Language& language : kLanguages) {
        if (strncasecmp(language.code, code_, 3) == 0) {
          language_ = language.id;
          codePage_ = language.codePage;
          break;
        }
      }
    }
    const BYTE* strings = p + 4;
    size_t size = PayloadSize() - 4;
    std::vector<std::wstring> list = ReadStringList(strings, size, encoding, codePage_);
    // An empty description without a byte-order mark is skipped by the list
    // reader, so the first string is then the text.
    bool emptyDescription = (encoding == kUtf16Bom || encoding == kUtf16Be)
                                ? (size >= 2 && strings[0] == 0 && strings[1] == 0)
                                : (size >= 1 && strings[0] == 0);
    if (emptyDescription) {
      description_ = L"";
      // The list holds no entry for the skipped description, so its first string is the text. A
      // description of FF FE 00 00 goes the other way: it starts with FF, is kept as an empty
      // first entry, and the text is then the second.
      if (!list.empty()) text_ = list[0];
    } else {
      if (!list.empty()) description_ = list[0];
      if (list.size() > 1) text_ = list[1];
    }
  }
  HRESULT STDMETHODCALLTYPE GetLanguage(LANGID* language) override {
    if (!Valid()) return E_FAIL;
    if (!language) return E_INVALIDARG;
    *language = language_;
    return S_OK;
  }
  LPCWSTR STDMETHODCALLTYPE GetDescription() override {
    return Valid() && description_ ? description_->c_str() : nullptr;
  }
  LPCWSTR STDMETHODCALLTYPE GetText() override { return Valid() && text_ ? text_->c_str() : nullptr; }
  HRESULT STDMETHODCALLTYPE SetLanguage(LANGID language) override {
    if (!Valid()) return E_FAIL;
    const Language* chosen = nullptr;
    for (const Language& entry : kLanguages) {
      // An exact LANGID is looked for in the whole table first, so that 1028 finds "zho" and does
      // not stop at "chi", which has the same primary language.
      if (entry.id == language) {
        chosen = &entry;
        break;
      }
    }
    if (!chosen) {
      for (const Language& entry : kLanguages) {
        // Falls back to the first entry with the same primary language: 2057 is not in the table
        // but shares its primary language with 1033, which gives "eng".
        if (PRIMARYLANGID(entry.id) == PRIMARYLANGID(language)) {
          chosen = &entry;
          break;
        }
      }
    }
    // If no entry fits, three zero bytes are written, which read back as language 0.
    char code[3] = {0, 0, 0};
    if (chosen) memcpy(code, chosen->code, 3);
    return Guarded([&] { return Write(code, description_.value_or(L""), text_.value_or(L"")); });
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) override {
    if (!Valid()) return E_FAIL;
    // Each of the three setters replaces one part and hands on the other two, with an empty string
    // for a missing one. Null clears the part to empty and is no error here.
    return Guarded([&] { return Write(code_, description ? description : L"", text_.value_or(L"")); });
  }
  HRESULT STDMETHODCALLTYPE SetText(LPCWSTR text) override {
    if (!Valid()) return E_FAIL;
    return Guarded([&] { return Write(code_, description_.value_or(L""), text ? text : L""); });
  }

 private:
  HRESULT Write(const char* code, const std::wstring& description, const std::wstring& text) {
    std::vector<BYTE> body;
    body.reserve(8 + 2 * (description.size() + text.size()));
    // Always UTF-16, whatever the frame had before, so from then on the language's code page plays
    // no role in reading the text.
    body.push_back(kUtf16Bom);
    // `code` may point at code_ itself. The bytes are copied before Store, whose parse clears that
    // array.
    for (int i = 0; i < 3; ++i) body.push_back(BYTE(code[i]));
    PutUtf16String(body, description);
    PutUtf16String(body, text);
    return Store(body);
  }

  LANGID language_ = 0;
  UINT codePage_ = 1252;
  char code_[3] = {0, 0, 0};
  std::optional<std::wstring> description_;
  std::optional<std::wstring> text_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_Picture final : public TypedFrame<IOvID3Frame_Picture> {
 public:
  using TypedFrame::TypedFrame;
  // The fields are read in payload order, and the first one that is missing ends the parse: those
  // before it stay set, those after it stay unset. A MIME type without a description is therefore
  // a possible state.
  void Parse() override {
    mime_.reset();
    type_ = 0;
    description_.reset();
    data_.reset();
    if (!Valid() || PayloadSize() <= 4) return;
    const BYTE* p = Payload();
    const BYTE* end = p + PayloadSize();
    BYTE encoding = *p++;
    if (frame_->Version() == 2) {
      // ID3v2.2 names the image format with three characters.
      mime_ = "image/" + std::string(reinterpret_cast<const char*>(p), 3);
      p += 3;
    } else {
      const BYTE* zero = static_cast<const BYTE*>(memchr(p, 0, size_t(end - p)));
      if (!zero) return;
      mime_ = std::string(reinterpret_cast<const char*>(p), size_t(zero - p));
      p = zero + 1;
    }
    if (p >= end) return;
    type_ = *p++;
    description_ = ReadOneString(p, end, encoding);
    if (!description_) return;
    // ReadOneString has moved p behind the terminator, so the picture is all that is left of the
    // payload.
    data_ = std::vector<BYTE>(p, end);
  }
  LPCSTR STDMETHODCALLTYPE GetMimeType() override { return Valid() && mime_ ? mime_->c_str() : nullptr; }
  BYTE STDMETHODCALLTYPE GetPictureType() override { return Valid() ? type_ : 0; }
  LPCWSTR STDMETHODCALLTYPE GetDescription() override {
    return Valid() && description_ ? description_->c_str() : nullptr;
  }
  const BYTE* STDMETHODCALLTYPE GetPictureData(DWORD* size) override {
    // The size is set to 0 on the failing paths too, so the caller need not clear it first.
    if (size) *size = Valid() && data_ ? DWORD(data_->size()) : 0;
    if (!Valid() || !data_) return nullptr;
    // An empty picture still answers a pointer: present, but zero bytes.
    static const BYTE kNothing = 0;
    return data_->empty() ? &kNothing : data_->data();
  }
  HRESULT STDMETHODCALLTYPE SetMimeType(LPCSTR mimeType) override {
    if (!Valid()) return E_FAIL;
    if (!mimeType) return E_INVALIDARG;
    // A MIME type that differs in case only counts as unchanged, and the stored spelling stays.
    if (mime_ && strcasecmp(mime_->c_str(), mimeType) == 0) return S_OK;
    return Guarded([&] {
      mime_ = mimeType;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetPictureType(BYTE type) override {
    if (!Valid()) return E_FAIL;
    // The type is 0 when nothing was read, so equality alone does not show that it was stored. The
    // shortcut holds only if the other fields are there as well.
    if (type == type_ && mime_ && description_ && data_) return S_OK;
    type_ = type;
    return Guarded([&] { return Write(); });
  }
  HRESULT STDMETHODCALLTYPE SetPictureData(const BYTE* data, DWORD size) override {
    if (!Valid()) return E_FAIL;
    // Null with size 0 is accepted and gives a picture that is present but empty, which Write
    // tells from one never set.
    if (!data && size) return E_INVALIDARG;
    return Guarded([&] {
      data_ = std::vector<BYTE>(data, data + size);
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) override {
    if (!Valid()) return E_FAIL;
    if (!description) return E_INVALIDARG;
    if (SameNoCase(description_, description)) return S_OK;
    return Guarded([&] {
      description_ = description;
      return Write();
    });
  }

 private:
  HRESULT Write() {
    // The fields are filled by separate setters, and each keeps its value even when this test
    // fails. On an empty frame, setting the MIME type and then the description answers
    // E_INVALIDARG both times; with the picture data the set is complete and the body is stored.
    // The type is not required and defaults to 0.
    if (!mime_ || !description_ || !data_) return E_INVALIDARG;
    std::vector<BYTE> body{kUtf16Bom};
    // The 16 covers the fixed bytes: encoding, MIME terminator, type, byte-order mark and text
    // terminator come to 7.
    body.reserve(data_->size() + mime_->size() + 2 * description_->size() + 16);
    body.insert(body.end(), mime_->begin(), mime_->end());
    body.push_back(0);
    body.push_back(type_);
    PutUtf16String(body, *description_);
    body.insert(body.end(), data_->begin(), data_->end());
    return Store(body);
  }

  std::optional<std::string> mime_;
  BYTE type_ = 0;
  std::optional<std::wstring> description_;
  std::optional<std::vector<BYTE>> data_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_Object final : public TypedFrame<IOvID3Frame_Object> {
 public:
  using TypedFrame::TypedFrame;
  // Parsed as in the picture class, up to the first missing field. File name and description share
  // the one encoding byte, and ReadOneString moves p from one to the next and then to the data.
  void Parse() override {
    mime_.reset();
    fileName_.reset();
    description_.reset();
    data_.reset();
    if (!Valid() || PayloadSize() < 2) return;
    const BYTE* p = Payload();
    const BYTE* end = p + PayloadSize();
    BYTE encoding = *p++;
    const BYTE* zero = static_cast<const BYTE*>(memchr(p, 0, size_t(end - p)));
    if (!zero) return;
    mime_ = std::string(reinterpret_cast<const char*>(p), size_t(zero - p));
    p = zero + 1;
    fileName_ = ReadOneString(p, end, encoding);
    if (!fileName_) return;
    description_ = ReadOneString(p, end, encoding);
    if (!description_) return;
    data_ = std::vector<BYTE>(p, end);
  }
  LPCSTR STDMETHODCALLTYPE GetMimeType() override { return Valid() && mime_ ? mime_->c_str() : nullptr; }
  LPCWSTR STDMETHODCALLTYPE GetFileName() override { return Valid() && fileName_ ? fileName_->c_str() : nullptr; }
  LPCWSTR STDMETHODCALLTYPE GetDescription() override {
    return Valid() && description_ ? description_->c_str() : nullptr;
  }
  HRESULT STDMETHODCALLTYPE WriteObjectTo(OvDevEnv::IOvDevWriteStream* stream) override {
    if (!Valid()) return E_FAIL;
    if (!stream) return E_INVALIDARG;
    ULONGLONG position = 0;
    // The seek comes before the check for data, so the stream has been moved even when the answer
    // is S_FALSE for nothing to write.
    HRESULT hr = stream->Seek(0, 0, &position);
    if (FAILED(hr)) return hr;
    if (!data_ || data_->empty()) return S_FALSE;
    DWORD written = 0;
    hr = stream->Write(data_->data(), DWORD(data_->size()), &written);
    // A stream may report success and still take fewer bytes; that counts as a failure here.
    if (SUCCEEDED(hr) && written < data_->size()) return E_FAIL;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SetMimeType(LPCSTR mimeType) override {
    if (!Valid()) return E_FAIL;
    if (!mimeType) return E_INVALIDARG;
    return Guarded([&] {
      mime_ = mimeType;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR fileName) override {
    if (!Valid()) return E_FAIL;
    if (!fileName) return E_INVALIDARG;
    return Guarded([&] {
      fileName_ = fileName;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) override {
    if (!Valid()) return E_FAIL;
    if (!description) return E_INVALIDARG;
    return Guarded([&] {
      description_ = description;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE ReadObjectFrom(OvDevEnv::IOvDevReadStream* stream) override {
    if (!Valid()) return E_FAIL;
    if (!stream) return E_INVALIDARG;
    // The old object is dropped before the stream is touched. After a failed read the frame has no
    // object in its fields, though its stored payload is unchanged.
    data_.reset();
    ULONGLONG position = 0, size = 0;
    HRESULT hr = stream->Seek(0, 0, &position);
    if (FAILED(hr)) return hr;
    hr = stream->GetSize(&size);
    if (FAILED(hr)) return hr;
    return Guarded([&]() -> HRESULT {
      std::vector<BYTE> bytes;
      // The upper bound keeps the cast to DWORD exact, as Read takes a 32-bit count.
      if (size != 0 && size < 0x100000000ull) {
        bytes.resize(size_t(size));
        DWORD read = 0;
        HRESULT result = stream->Read(bytes.data(), DWORD(size), &read);
        if (FAILED(result)) return result;
        // A short read is refused, so the object is never padded with the zeros from resize.
        if (read < size) return E_FAIL;
      }
      data_ = std::move(bytes);
      return Write();
    });
  }

 private:
  HRESULT Write() {
    // All four parts are needed, so setters answer E_INVALIDARG until the last one is there, but
    // their values are kept for the next call.
    if (!mime_ || !fileName_ || !description_ || !data_) return E_INVALIDARG;
    std::vector<BYTE> body{kUtf16Bom};
    body.insert(body.end(), mime_->begin(), mime_->end());
    body.push_back(0);
    PutUtf16String(body, *fileName_);
    PutUtf16String(body, *description_);
    body.insert(body.end(), data_->begin(), data_->end());
    return Store(body);
  }

  std::optional<std::string> mime_;
  std::optional<std::wstring> fileName_;
  std::optional<std::wstring> description_;
  std::optional<std::vector<BYTE>> data_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_PlayCount final : public TypedFrame<IOvID3Frame_PlayCount> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    counter_ = 0;
    // The whole payload is the counter. Fewer than four bytes are not taken for one and leave 0.
    if (Valid() && PayloadSize() >= 4) counter_ = ReadCounter(Payload(), PayloadSize());
  }
  ULONGLONG STDMETHODCALLTYPE GetCounter() override { return Valid() ? counter_ : 0; }
  HRESULT STDMETHODCALLTYPE SetCounter(ULONGLONG counter) override {
    if (!Valid()) return E_FAIL;
    return Guarded([&] {
      std::vector<BYTE> body;
      PutCounter(body, counter);
      return Store(body);
    });
  }

 private:
  ULONGLONG counter_ = 0;
};

// ---------------------------------------------------------------------------

class COvID3Frame_Popular final : public TypedFrame<IOvID3Frame_Popular> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    owner_.reset();
    rating_ = 0;
    counter_ = 0;
    if (!Valid() || PayloadSize() < 1) return;
    const BYTE* p = Payload();
    const BYTE* end = p + PayloadSize();
    const BYTE* zero = static_cast<const BYTE*>(memchr(p, 0, size_t(end - p)));
    // Without a terminator the owner is unknown and stays unset, which also keeps rating and
    // counter at 0.
    if (!zero) return;
    owner_ = DecodeCodePage(p, size_t(zero - p), 1252);
    p = zero + 1;
    if (p < end) rating_ = *p++;
    // Rating and counter may both be absent: an owner with only its terminator behind it gives 0
    // for each, and one to three counter bytes are ignored.
    if (end - p >= 4) counter_ = ReadCounter(p, size_t(end - p));
  }
  LPCWSTR STDMETHODCALLTYPE GetOwner() override { return Valid() && owner_ ? owner_->c_str() : nullptr; }
  BYTE STDMETHODCALLTYPE GetRating() override { return Valid() ? rating_ : 0; }
  ULONGLONG STDMETHODCALLTYPE GetCounter() override { return Valid() ? counter_ : 0; }
  HRESULT STDMETHODCALLTYPE SetCounter(ULONGLONG counter) override {
    if (!Valid()) return E_FAIL;
    // 0 is also the value of a frame that was never filled, so the shortcut asks for an owner too.
    // Without one the call goes on to Write and answers E_INVALIDARG, with the counter kept for
    // when SetOwner is called.
    if (counter == counter_ && owner_) return S_OK;
    counter_ = counter;
    return Guarded([&] { return Write(); });
  }
  HRESULT STDMETHODCALLTYPE SetRating(BYTE rating) override {
    if (!Valid()) return E_FAIL;
    if (rating == rating_ && owner_) return S_OK;
    rating_ = rating;
    return Guarded([&] { return Write(); });
  }
  HRESULT STDMETHODCALLTYPE SetOwner(LPCWSTR owner) override {
    if (!Valid()) return E_FAIL;
    if (!owner) return E_INVALIDARG;
    if (SameNoCase(owner_, owner)) return S_OK;
    return Guarded([&] {
      owner_ = owner;
      return Write();
    });
  }

 private:
  HRESULT Write() {
    // Only the owner is required. Rating and counter are always written, with 0 if they were never
    // set, so the body has at least four counter bytes.
    if (!owner_) return E_INVALIDARG;
    std::vector<BYTE> body;
    PutCp1252String(body, *owner_);
    body.push_back(rating_);
    PutCounter(body, counter_);
    return Store(body);
  }

  std::optional<std::wstring> owner_;
  BYTE rating_ = 0;
  ULONGLONG counter_ = 0;
};

// ---------------------------------------------------------------------------

class COvID3Frame_UserURL final : public TypedFrame<IOvID3Frame_UserURL> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    description_.reset();
    url_.reset();
    if (!Valid() || PayloadSize() < 1) return;
    const BYTE* p = Payload();
    const BYTE* end = p + PayloadSize();
    BYTE encoding = *p++;
    description_ = ReadOneString(p, end, encoding);
    if (!description_) return;
    // The encoding byte governs the description alone; the URL is always read as code page 1252,
    // up to a zero byte or the end.
    size_t n = size_t(end - p);
    const void* zero = memchr(p, 0, n);
    if (zero) n = size_t(static_cast<const BYTE*>(zero) - p);
    url_ = DecodeCodePage(p, n, 1252);
  }
  LPCWSTR STDMETHODCALLTYPE GetDescription() override {
    return Valid() && description_ ? description_->c_str() : nullptr;
  }
  LPCWSTR STDMETHODCALLTYPE GetURL() override { return Valid() && url_ ? url_->c_str() : nullptr; }
  HRESULT STDMETHODCALLTYPE SetURL(LPCWSTR url) override {
    if (!Valid()) return E_FAIL;
    if (!url) return E_INVALIDARG;
    if (SameNoCase(url_, url)) return S_OK;
    return Guarded([&] {
      url_ = url;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) override {
    if (!Valid()) return E_FAIL;
    if (!description) return E_INVALIDARG;
    if (SameNoCase(description_, description)) return S_OK;
    return Guarded([&] {
      description_ = description;
      return Write();
    });
  }

 private:
  HRESULT Write() {
    // Both parts are needed. The first of the two setters called on an empty frame keeps its value
    // and answers E_INVALIDARG, the second one stores the frame.
    if (!url_ || !description_) return E_INVALIDARG;
    std::vector<BYTE> body{kUtf16Bom};
    if (description_->empty()) {
      // An empty description is written as the bare terminator, without a mark. ReadOneString
      // takes it as an empty string, so the description reads back as present.
      body.push_back(0);
      body.push_back(0);
    } else {
      PutUtf16String(body, *description_);
    }
    PutCp1252String(body, *url_);
    return Store(body);
  }

  std::optional<std::wstring> description_;
  std::optional<std::wstring> url_;
};

// ---------------------------------------------------------------------------

class COvID3Frame_UserText final : public TypedFrame<IOvID3Frame_UserText> {
 public:
  using TypedFrame::TypedFrame;
  void Parse() override {
    description_.reset();
    value_.reset();
    if (!Valid() || PayloadSize() < 1) return;
    std::vector<std::wstring> list = ReadStringList(Payload() + 1, PayloadSize() - 1, Payload()[0], 1252);
    // The first string is the description and the second the value; further strings are ignored.
    if (!list.empty()) description_ = list[0];
    if (list.size() > 1) value_ = list[1];
  }
  LPCWSTR STDMETHODCALLTYPE GetDescription() override {
    return Valid() && description_ ? description_->c_str() : nullptr;
  }
  LPCWSTR STDMETHODCALLTYPE GetValue() override { return Valid() && value_ ? value_->c_str() : nullptr; }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR description) override {
    if (!Valid()) return E_FAIL;
    if (!description) return E_INVALIDARG;
    if (!*description) return E_OUTOFMEMORY;
    // The comparison is exact, unlike SameNoCase in the other classes, so a change of case alone
    // is written.
    if (description_ && *description_ == description) return S_OK;
    return Guarded([&] {
      description_ = description;
      return Write();
    });
  }
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
    if (!Valid()) return E_FAIL;
    // A value needs a description first: set the other way round, the value is refused and not
    // kept.
    if (!description_ || !value) return E_INVALIDARG;
    if (value_ && *value_ == value) return S_OK;
    return Guarded([&] {
      value_ = value;
      return Write();
    });
  }

 private:
  HRESULT Write() {
    std::vector<BYTE> body{kUtf16Bom};
    PutUtf16String(body, description_.value_or(L""));
    // A frame with a description alone is allowed; the value is then left out of the body.
    if (value_) PutUtf16String(body, *value_);
    // Copied before Store, because the parse in there resets value_.
    std::optional<std::wstring> value = value_;
    HRESULT hr = Store(body);
    // An empty value reads back as no string at all; keep what was set.
    if (SUCCEEDED(hr) && value && !value_) value_ = value;
    return hr;
  }

  std::optional<std::wstring> description_;
  std::optional<std::wstring> value_;
};

// ---------------------------------------------------------------------------

struct TypedRow {
  const char* id;  // four characters, or one letter matching every id it begins
  const IID* iid;
};
// The first match wins, so the one-letter rows must stay last. "TRCK" reaches its numeric row
// before "T", and "TIT2" falls through to "T" and becomes a text frame. A new full id placed
// behind "T" or "W" with that first letter would never be found.
const TypedRow kTypedRows[] = {
    {"COMM", &IID_IOvID3Frame_FullText}, {"USLT", &IID_IOvID3Frame_FullText}, {"APIC", &IID_IOvID3Frame_Picture},
    {"GEOB", &IID_IOvID3Frame_Object},   {"PCNT", &IID_IOvID3Frame_PlayCount}, {"POPM", &IID_IOvID3Frame_Popular},
    {"TXXX", &IID_IOvID3Frame_UserText}, {"WXXX", &IID_IOvID3Frame_UserURL},   {"TDEN", &IID_IOvID3Frame_Time},
    {"TDRC", &IID_IOvID3Frame_Time},     {"TDRL", &IID_IOvID3Frame_Time},      {"TDTG", &IID_IOvID3Frame_Time},
    {"TRCK", &IID_IOvID3Frame_Numeric},  {"TPOS", &IID_IOvID3Frame_Numeric},   {"TLEN", &IID_IOvID3Frame_Numeric},
    {"TBPM", &IID_IOvID3Frame_Numeric},  {"T", &IID_IOvID3Frame_Text},         {"W", &IID_IOvID3Frame_URL},
};

// Answers null for a frame of another class and for a null frame, so callers need one test for
// both.
template <class T>
T* As(IOvID3Frame* frame) {
  return dynamic_cast<T*>(frame);
}

}  // namespace

// Answers null for ids that match no row, such as "PRIV". The first character of the id sits in
// the lowest byte. The array has no terminator and needs none, as the comparison runs only over
// the length of the row's text.
const IID* TypedInterfaceForId(DWORD frameId) {
  char id[4] = {char(frameId & 0xFF), char((frameId >> 8) & 0xFF), char((frameId >> 16) & 0xFF),
                char((frameId >> 24) & 0xFF)};
  for (const TypedRow& row : kTypedRows) {
    size_t length = strlen(row.id);
    if (memcmp(row.id, id, length) == 0) return row.iid;
  }
  return nullptr;
}

bool IsTypedInterface(REFIID iid) {
  for (const TypedRow& row : kTypedRows) {
    if (*row.iid == iid) return true;
  }
  return false;
}

// frameId is used only when no frame is passed. Null comes back for an unknown iid as well as for
// lack of memory, so a caller that must tell them apart can ask IsTypedInterface first.
IOvID3Frame* CreateTypedFrame(REFIID iid, COvID3Frame* frame, DWORD frameId) {
  bool fresh = frame == nullptr;
  if (fresh) {
    frame = new (std::nothrow) COvID3Frame(frameId);
    if (!frame) return nullptr;
    // This reference keeps the new frame alive while the typed object is built, whose constructor
    // adds its own.
    frame->AddRef();
  }
  IOvID3Frame* made = nullptr;
  try {
    auto build = [&](auto* object) {
      // `made` is set only after the parse, so a frame is never handed out with fields not yet
      // read.
      object->Parse();
      made = object;
    };
    if (iid == IID_IOvID3Frame_Text) build(new COvID3Frame_Text(frame, iid));
    else if (iid == IID_IOvID3Frame_Time) build(new COvID3Frame_Time(frame, iid));
    else if (iid == IID_IOvID3Frame_URL) build(new COvID3Frame_URL(frame, iid));
    else if (iid == IID_IOvID3Frame_Numeric) build(new COvID3Frame_Numeric(frame, iid));
    else if (iid == IID_IOvID3Frame_FullText) build(new COvID3Frame_FullText(frame, iid));
    else if (iid == IID_IOvID3Frame_Picture) build(new COvID3Frame_Picture(frame, iid));
    else if (iid == IID_IOvID3Frame_Object) build(new COvID3Frame_Object(frame, iid));
    else if (iid == IID_IOvID3Frame_PlayCount) build(new COvID3Frame_PlayCount(frame, iid));
    else if (iid == IID_IOvID3Frame_Popular) build(new COvID3Frame_Popular(frame, iid));
    else if (iid == IID_IOvID3Frame_UserURL) build(new COvID3Frame_UserURL(frame, iid));
    else if (iid == IID_IOvID3Frame_UserText) build(new COvID3Frame_UserText(frame, iid));
  } catch (const std::bad_alloc&) {
    made = nullptr;
  }
  // Gives back the reference taken above. The typed object is then the only owner of the new
  // frame; if none was made, no reference is left. A frame passed in by the caller is not touched.
  if (fresh) frame->Release();
  return made;
}

// Accepts a plain or a typed frame and lends the pointer without adding a reference, so the caller
// must keep its own hold on the frame while using it.
COvID3Frame* InnerFrameOf(IOvID3Frame* frame) {
  if (!frame) return nullptr;
  if (auto* plain = dynamic_cast<COvID3Frame*>(frame)) return plain;
  if (auto* typed = dynamic_cast<TypedCore*>(frame)) return typed->Wrapped();
  return nullptr;
}

// Joins two partial dates into the first frame and leaves the second as it is. It answers false if
// either is no time frame. "2004" with "2004-07-15" gives "2004-07-15"; adding "2004-07-15T20:30"
// to that fills in hour and minute and gives "2004-07-15T20:30:00".
bool MergeTimeFrames(IOvID3Frame* first, IOvID3Frame* newer) {
  auto* old = As<COvID3Frame_Time>(first);
  auto* add = As<COvID3Frame_Time>(newer);
  if (!old || !add) return false;
  SYSTEMTIME a, b;
  if (FAILED(old->GetTime(&a)) || FAILED(add->GetTime(&b))) return false;
  // Read before Write, which parses the new text and so changes the count.
  int parts = old->Parts();
  // The date parts the newer text holds replace the old ones where not 0.
  if (add->Parts() >= 1 && b.wYear) a.wYear = b.wYear;
  // The part count has to be asked as well: a newer text of just a year has month 1 by default,
  // which is not 0 and would overwrite a real month.
  if (add->Parts() >= 2 && b.wMonth) a.wMonth = b.wMonth;
  if (add->Parts() >= 3 && b.wDay) a.wDay = b.wDay;
  // Time parts only fill parts that are still 0.
  if (add->Parts() >= 4 && !a.wHour) a.wHour = b.wHour;
  if (add->Parts() >= 5 && !a.wMinute) a.wMinute = b.wMinute;
  if (add->Parts() >= 6 && !a.wSecond) a.wSecond = b.wSecond;
  // The larger count decides the layout, so that merging in a shorter date does not cut off parts
  // the first frame already had.
  int known = parts > add->Parts() ? parts : add->Parts();
  return SUCCEEDED(old->Write(a, known));
}

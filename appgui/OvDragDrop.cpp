/*
 * Carries the program's data through OLE drag and drop and the clipboard, in its own formats and
 * in common file formats. A COvDataSource writes its elements into cached memory blocks and is
 * listed under a random token while it lives; a COvDataObject on the receiving side parses those
 * blocks on demand and keeps the results until Reset. Element values and providers never travel as
 * addresses: the token leads back to the live source, which supplies them within the same process.
 * COvDropTarget receives OLE's calls through a counted helper object that may outlive it and then
 * has no owner.
 */
#include "appgui/OvDragDrop.h"

#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <random>

#include "config/ProgramPath.h"
#include "foundation/OvPath.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

// The fixed part of the source record.
constexpr uint32_t kSourceFixedSize = 28;
// Five 32-bit numbers (entry size, text offset, context, place, type name offset) and one file
// flag byte: 5 * 4 + 1 = 21. Both offsets count from the start of the entry, not of the block.
constexpr uint32_t kEntrySize = 21;

UINT Registered(const wchar_t* name) {
  // Registering again gives the same number; the value is kept per name.
  return RegisterClipboardFormatW(name);
}

// Goes byte by byte, lowest first, because the 21-byte entries leave most numbers unaligned and
// the layout must not depend on the machine's byte order. 0x01020304 is stored as 04 03 02 01.
void Put32(BYTE* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t Get32(const BYTE* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The text as UTF-16LE code units (code points above the BMP as pairs).
std::u16string ToUtf16(const std::wstring& text) {
  std::u16string out;
  // Where wchar_t has 32 bits, a code point above 0xFFFF is split: U+1F600 leaves 0xF600, whose
  // upper part 0x3D and lower part 0x200 give D83D DE00. Where it has 16 bits, the units pass
  // through unchanged.
  for (wchar_t c : text) {
    const uint32_t cp = static_cast<uint32_t>(c);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp));
    }
  }
  return out;
}

// Writes no terminator; the caller must leave two zero bytes after the text, as the blocks from
// MakeBlock do.
void PutUtf16(BYTE* at, const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    at[2 * i] = static_cast<BYTE>(text[i]);
    at[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
  }
}

// A NUL-terminated UTF-16LE text at `offset` of the block; false when the
// offset is outside or the text has no end inside the block.
bool ReadUtf16(const BYTE* data, size_t size, size_t offset, std::wstring* out) {
  out->clear();
  if (offset > size) return false;
  // Both bytes of a unit must lie inside the block, so an odd last byte is never read as half a
  // character.
  for (size_t at = offset; at + 1 < size; at += 2) {
    uint32_t u = data[at] | uint32_t(data[at + 1]) << 8;
    if (u == 0) return true;
    // A full pair is joined and its second unit skipped by the extra step of 2; a surrogate
    // without its partner becomes U+FFFD.
    if (u >= 0xD800 && u < 0xDC00 && at + 3 < size) {
      const uint32_t lo = data[at + 2] | uint32_t(data[at + 3]) << 8;
      if (lo >= 0xDC00 && lo < 0xE000) {
        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
        at += 2;
      } else {
        u = 0xFFFD;
      }
    } else if (u >= 0xD800 && u < 0xE000) {
      u = 0xFFFD;
    }
    out->push_back(static_cast<wchar_t>(u));
  }
  // The block ended before a terminator came, so the text gathered so far is dropped and the
  // caller sees an empty string.
  out->clear();
  return false;
}

bool ReadAnsi(const BYTE* data, size_t size, size_t offset, std::string* out) {
  out->clear();
  if (offset >= size) return false;
  const void* end = std::memchr(data + offset, 0, size - offset);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(data + offset), static_cast<const BYTE*>(end) - (data + offset));
  return true;
}

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call only measures. The length is passed without the terminator, so none is counted
  // in the result; the string class adds its own.
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// A zeroed movable block of `size` bytes filled by `fill`; null when it
// cannot be had.
template <class Fill>
HGLOBAL MakeBlock(size_t size, Fill fill) {
  // The zero fill is relied on: the writers store texts without their terminators and count on the
  // bytes between them being 0.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!h) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return nullptr;
  }
  fill(p);
  GlobalUnlock(h);
  return h;
}

// The bytes of a format the data object offers, as a copy.
bool ReadFormat(COleDataObject& data, UINT format, std::vector<BYTE>* out) {
  out->clear();
  // The handle belongs to this function, which copies the bytes and then frees it. The parsers
  // therefore work on a copy that lives as long as they need it.
  HGLOBAL h = data.GetGlobalData(static_cast<CLIPFORMAT>(format));
  if (!h) return false;
  // GlobalSize may report more than was asked for at allocation, so the parsers go by counts and
  // terminators and not by the end of the block.
  const SIZE_T n = GlobalSize(h);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  if (p) out->assign(p, p + n);
  GlobalUnlock(h);
  GlobalFree(h);
  return p != nullptr;
}

// The live sources by token, and the provider whose data is on the
// clipboard. GUI thread only, like all drag and drop.
std::map<DWORD, COvDataSource*>& LiveSources() {
  // The map is never deleted, so a source that ends late in the program's shutdown can still
  // remove itself.
  static auto* sources = new std::map<DWORD, COvDataSource*>;
  return *sources;
}

// Not owned. The destructor of the provider clears it, and so does that of the source which put
// the provider there.
COvDataSourceProvider* g_clipboardSource = nullptr;

DWORD NewToken() {
  static std::mt19937 random{std::random_device{}()};
  for (;;) {
    // 0 is never given out and a number in use is drawn again, so a token names at most one live
    // source.
    const DWORD t = static_cast<DWORD>(random());
    if (t != 0 && LiveSources().count(t) == 0) return t;
  }
}

}  // namespace

UINT GetOvSourceDescFormat() {
  static const UINT f = Registered(L"OvSourceDesc");
  return f;
}
UINT GetOvDataElementFormat() {
  static const UINT f = Registered(L"OvDataElement");
  return f;
}
UINT GetFileNameWFormat() {
  static const UINT f = Registered(L"FileNameW");
  return f;
}
UINT GetFileNameFormat() {
  static const UINT f = Registered(L"FileName");
  return f;
}
UINT GetPreferredDropEffectFormat() {
  static const UINT f = Registered(L"Preferred DropEffect");
  return f;
}

// ---------------------------------------------------------------- elements

COvObjectElement::COvObjectElement(const std::wstring& text, int context, const std::string& typeName, void* value,
                                   int fileFlag)
    : m_typeName(typeName), m_context(context), m_text(text), m_value(value), m_fileFlag(fileFlag) {}

COvObjectElement::~COvObjectElement() = default;

LONG COvObjectElement::AddRef() { return ++m_refs; }

LONG COvObjectElement::Release() {
  // The new count is kept in a local, because m_refs no longer exists once the object has deleted
  // itself.
  const LONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

// ---------------------------------------------------------------- providers

COvDataSourceProvider::~COvDataSourceProvider() {
  if (g_clipboardSource == this) {
    // Emptying the clipboard may destroy a source, which then erases itself from LiveSources. This
    // has to happen before the loop below, whose iteration such an erase could break.
    if (OpenClipboard(GetDesktopWindow())) {
      EmptyClipboard();
      CloseClipboard();
    }
    // Cleared even when the clipboard could not be opened, since the provider is going away in any
    // case.
    g_clipboardSource = nullptr;
  }
  // A source still alive (a drag loop or a clipboard holding it) must not
  // hand out this provider any more.
  for (auto& [token, source] : LiveSources()) {
    if (source->m_provider == this) source->m_provider = nullptr;
    if (source->m_clipboardProvider == this) source->m_clipboardProvider = nullptr;
  }
}

COvDataSourceProvider* GetCurrentClipboardSource() { return g_clipboardSource; }

// ---------------------------------------------------------------- source

COvDataSource::COvDataSource(COvDataSourceProvider* provider, const char* providerClass,
                             const std::wstring& description)
    : m_provider(provider), m_description(description), m_providerClass(providerClass ? providerClass : "") {
  m_token = NewToken();
  LiveSources()[m_token] = this;
}

COvDataSource::~COvDataSource() {
  LiveSources().erase(m_token);
  // A source that was only dragged has no m_clipboardProvider and leaves the clipboard's provider
  // alone.
  if (m_clipboardProvider && g_clipboardSource == m_clipboardProvider) g_clipboardSource = nullptr;
}

// The pointer is not counted; a caller that keeps it must take a reference, as ParseSource does.
COvDataSource* COvDataSource::FindLive(DWORD token) {
  auto it = LiveSources().find(token);
  return it == LiveSources().end() ? nullptr : it->second;
}

void COvDataSource::Append(COvObjectElement* element) {
  // Null is ignored, so every place in m_elements holds an element and the loops need no check.
  if (element) m_elements.emplace_back(element);
}

// The blocks are a snapshot: elements appended later appear in them only after the next call.
// StartDrag and CopyToClipboard each begin with one.
void COvDataSource::CacheFormats() {
  // Formats cached before (a drag, then a copy) are replaced, not doubled.
  Empty();

  // The source record.
  const std::u16string description = ToUtf16(m_description);
  const std::u16string program = ToUtf16(static_cast<const wchar_t*>(GetProgramFilePath()));
  const size_t d = description.size(), p = program.size(), c = m_providerClass.size();
  // The 28 fixed bytes, two terminators of 2 bytes and one of 1 byte make the 33. With d = 3, p =
  // 4 and c = 5 the program path starts at 36, the class name at 46, and the size is 52.
  const size_t recordSize = 33 + 2 * d + 2 * p + c;
  if (HGLOBAL h = MakeBlock(recordSize, [&](BYTE* b) {
        Put32(b, 12);
        Put32(b + 4, GetCurrentProcessId());
        // Unlike in the element record, the offsets here count from the start of the block.
        const size_t programAt = kSourceFixedSize + 2 * (d + 1);
        const size_t classAt = programAt + 2 * (p + 1);
        Put32(b + 8, static_cast<uint32_t>(programAt));
        Put32(b + 12, kSourceFixedSize);
        Put32(b + 16, m_token);
        Put32(b + 20, kSourceFixedSize);
        Put32(b + 24, static_cast<uint32_t>(classAt));
        PutUtf16(b + kSourceFixedSize, description);
        PutUtf16(b + programAt, program);
        std::memcpy(b + classAt, m_providerClass.data(), c);
      }))
    CacheGlobalData(static_cast<CLIPFORMAT>(GetOvSourceDescFormat()), h);

  // The element record: elements with a value, each naming its place in
  // this source (1-based) instead of its address.
  struct Entry {
    uint32_t place;
    const COvObjectElement* element;
    std::u16string text;
  };
  std::vector<Entry> entries;
  size_t elementSize = 4;
  for (size_t i = 0; i < m_elements.size(); ++i) {
    const COvObjectElement* e = m_elements[i].get();
    // An element without a value gets no entry, but the places still count it: if only the second
    // of three has a value, the one entry carries place 2.
    if (!e->m_value) continue;
    entries.push_back({static_cast<uint32_t>(i + 1), e, ToUtf16(e->m_text)});
    elementSize += kEntrySize + 2 * (entries.back().text.size() + 1) + e->m_typeName.size() + 1;
  }
  if (HGLOBAL h = MakeBlock(elementSize, [&](BYTE* b) {
        Put32(b, static_cast<uint32_t>(entries.size()));
        // The texts follow the table of entries. For one element "ab" of type "T", tail starts at
        // 25 and the entry at 4, so the text offset is 21; the type name follows at offset 27, and
        // tail ends at 33, which is elementSize.
        size_t tail = 4 + kEntrySize * entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
          BYTE* entry = b + 4 + kEntrySize * i;
          const size_t entryAt = 4 + kEntrySize * i;
          const Entry& en = entries[i];
          Put32(entry, kEntrySize);
          Put32(entry + 4, static_cast<uint32_t>(tail - entryAt));
          Put32(entry + 8, static_cast<uint32_t>(en.element->m_context));
          Put32(entry + 12, en.place);
          PutUtf16(b + tail, en.text);
          tail += 2 * (en.text.size() + 1);
          Put32(entry + 16, static_cast<uint32_t>(tail - entryAt));
          std::memcpy(b + tail, en.element->m_typeName.data(), en.element->m_typeName.size());
          tail += en.element->m_typeName.size() + 1;
          // Only the flag value 1 is recorded here, while the file formats below take every
          // element with a nonzero flag, with or without a value.
          entry[20] = en.element->m_fileFlag == 1 ? 1 : 0;
        }
      }))
    CacheGlobalData(static_cast<CLIPFORMAT>(GetOvDataElementFormat()), h);

  // The file formats.
  std::vector<std::wstring> files;
  for (const COvElementPtr& e : m_elements)
    if (e->m_fileFlag != 0) files.push_back(e->m_text);
  if (!files.empty()) {
    // The two file name formats hold a single path, so they carry only the first file; the
    // CF_HDROP block gets the whole list.
    const std::u16string first = ToUtf16(files.front());
    if (HGLOBAL h = MakeBlock(2 * (first.size() + 1), [&](BYTE* b) { PutUtf16(b, first); }))
      CacheGlobalData(static_cast<CLIPFORMAT>(GetFileNameWFormat()), h);
    const std::string ansi = ToAnsi(files.front());
    if (HGLOBAL h = MakeBlock(ansi.size() + 1, [&](BYTE* b) { std::memcpy(b, ansi.data(), ansi.size()); }))
      CacheGlobalData(static_cast<CLIPFORMAT>(GetFileNameFormat()), h);
    // The layer's own file-list layout, so that other programs (through
    // the X selection and XDND) read it.
    if (HGLOBAL h = sonvera::win32::user::MakeDropFiles(files)) CacheGlobalData(CF_HDROP, h);
  }

  // 0 stands for no preference, and then the format is not offered at all.
  if (m_preferredEffect != 0) {
    const DWORD effect = m_preferredEffect;
    if (HGLOBAL h = MakeBlock(4, [&](BYTE* b) { Put32(b, effect); }))
      CacheGlobalData(static_cast<CLIPFORMAT>(GetPreferredDropEffectFormat()), h);
  }
}

DROPEFFECT COvDataSource::StartDrag(DWORD allowed, LPCRECT startRect, COleDropSource* dropSource) {
  // DoDragDrop returns only when the drag is over, so the formats must be there before it starts.
  CacheFormats();
  return DoDragDrop(allowed, startRect, dropSource);
}

COvDataSourceProvider* COvDataSource::CopyToClipboard() {
  CacheFormats();
  // Replacing the clipboard's content may destroy the previous source, whose destructor clears
  // g_clipboardSource. The new provider is therefore stored only afterwards.
  SetClipboard();
  if (m_provider) {
    m_clipboardProvider = m_provider;
    g_clipboardSource = m_provider;
  }
  return m_provider;
}

// ---------------------------------------------------------------- data object

COvDataObject::COvDataObject(IDataObject* data) {
  if (data) {
    // Attach does not count the pointer itself but, with TRUE, releases it at the end; this
    // reference balances that release.
    data->AddRef();
    m_data.Attach(data, TRUE);
  }
}

COvDataObject::COvDataObject() = default;

COvDataObject::~COvDataObject() {
  m_elements.clear();
  // Gives back the reference taken in ParseSource, which may be the last one of the source.
  if (m_liveSource) m_liveSource->ExternalRelease();
}

LONG COvDataObject::AddRef() { return ++m_refs; }

LONG COvDataObject::Release() {
  const LONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}

// Clears the results together with their parsed flags, so the next getter reads the data anew.
// m_data stays; ReadClipboard replaces it itself.
void COvDataObject::Reset() {
  m_providerClass.clear();
  m_sourceParsed = m_sameProcess = false;
  m_provider = nullptr;
  m_elementsParsed = false;
  m_elements.clear();
  if (m_liveSource) {
    m_liveSource->ExternalRelease();
    m_liveSource = nullptr;
  }
  m_pathsParsed = false;
  m_paths.clear();
  m_bitmapChecked = m_bitmapAvailable = m_bitmapCopied = false;
  m_bitmap.clear();
  m_effectParsed = false;
  m_preferredEffect = 0;
}

BOOL COvDataObject::ReadClipboard() {
  Reset();
  m_data.Release();
  if (!m_data.AttachClipboard()) return FALSE;
  m_data.BeginEnumFormats();
  FORMATETC f{};
  // One format is fetched only to learn whether there is any; the second BeginEnumFormats rewinds,
  // so a later enumeration starts at the first format again.
  const BOOL any = m_data.GetNextFormat(&f);
  m_data.BeginEnumFormats();
  return any;
}

void COvDataObject::ParseSource() {
  if (m_sourceParsed) return;
  // Set before the parsing, so a missing or malformed record is not read a second time and the
  // results keep their empty state.
  m_sourceParsed = true;
  std::vector<BYTE> b;
  if (!ReadFormat(m_data, GetOvSourceDescFormat(), &b) || b.size() < kSourceFixedSize) return;
  if (Get32(&b[12]) < kSourceFixedSize) return;
  // Read before the process check, so the class name is known for data from another process too.
  // An offset outside the block leaves it empty.
  ReadAnsi(b.data(), b.size(), Get32(&b[24]), &m_providerClass);
  if (Get32(&b[4]) != GetCurrentProcessId()) return;
  // Our process id alone proves nothing: the token must name a source that
  // is alive now, and what we use of it comes from that source.
  COvDataSource* live = COvDataSource::FindLive(Get32(&b[16]));
  if (!live) return;
  m_sameProcess = true;
  m_liveSource = live;
  // This reference keeps the source and its element list alive for GetElements, even after the
  // drag or the clipboard has let go of it.
  m_liveSource->ExternalAddRef();
  m_provider = live->GetProvider();
}

bool COvDataObject::IsFromThisProcess() {
  ParseSource();
  return m_sameProcess;
}

bool COvDataObject::GetSourceProvider(COvDataSourceProvider** provider) {
  ParseSource();
  if (provider) *provider = m_provider;
  return m_provider != nullptr;
}

const std::string& COvDataObject::GetProviderClassName() {
  ParseSource();
  return m_providerClass;
}

const std::vector<COvElementPtr>& COvDataObject::GetElements() {
  if (m_elementsParsed) return m_elements;
  m_elementsParsed = true;
  // Must come first, because it sets m_liveSource, which decides below whether an entry leads to a
  // real element.
  ParseSource();
  std::vector<BYTE> b;
  if (!ReadFormat(m_data, GetOvDataElementFormat(), &b) || b.size() < 4) return m_elements;
  // Held in 64 bits so that the product below cannot wrap: a count of 0xFFFFFFFF asks for about 90
  // GB and is refused.
  const uint64_t n = Get32(&b[0]);
  if (4 + kEntrySize * n > b.size()) return m_elements;  // a count the block cannot hold
  for (uint64_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>(4 + kEntrySize * i);
    const BYTE* entry = &b[at];
    // An entry that claims fewer than 21 bytes would lack its file flag and is skipped. The step
    // to the next entry stays 21 whatever size is claimed.
    if (Get32(entry) <= 20) continue;
    std::wstring text;
    std::string type;
    if (!ReadUtf16(b.data(), b.size(), at + size_t(Get32(entry + 4)), &text) ||
        !ReadAnsi(b.data(), b.size(), at + size_t(Get32(entry + 16)), &type))
      continue;
    const int context = static_cast<int>(Get32(entry + 8));
    const int fileFlag = entry[20] != 0 ? 1 : 0;
    const uint32_t place = Get32(entry + 12);
    if (m_liveSource) {
      const std::vector<COvElementPtr>& own = m_liveSource->GetElementList();
      // The place comes from the block, so it is checked against the list; 0 would turn into a
      // huge index. The type name must agree as well, otherwise the entry is treated like one from
      // another process.
      if (place >= 1 && place <= own.size()) {
        const COvElementPtr& e = own[place - 1];
        if (e->m_value && e->m_typeName == type) {
          m_elements.push_back(e);
          continue;
        }
      }
    }
    // Without a live counterpart the element is rebuilt from the block, with its text, context and
    // type name but a null value.
    m_elements.emplace_back(new COvObjectElement(text, context, type, nullptr, fileFlag));
  }
  return m_elements;
}

const std::vector<std::wstring>& COvDataObject::GetFilePaths() {
  if (m_pathsParsed) return m_paths;
  m_pathsParsed = true;
  std::vector<BYTE> b;
  // The first format offered decides. Only CF_HDROP can give several paths, and when it is there
  // the single-name formats are not looked at, even if its list is empty.
  if (HGLOBAL h = m_data.GetGlobalData(CF_HDROP)) {
    for (std::wstring& path : sonvera::win32::user::DropFilesPaths(h)) {
      if (path.empty()) continue;
      // A path that is a folder on this machine gets a trailing separator, which tells it from a
      // file in the result.
      if (PathIsDirectoryW(path.c_str())) {
        OvOSAL::OvString p(path.c_str());
        OvOSAL::OvPath::VerifyTrailingPathSeparator(p);
        path = static_cast<const wchar_t*>(p);
      }
      m_paths.push_back(path);
    }
    GlobalFree(h);
  } else if (ReadFormat(m_data, GetFileNameWFormat(), &b)) {
    std::wstring path;
    if (ReadUtf16(b.data(), b.size(), 0, &path) && !path.empty()) m_paths.push_back(path);
  } else if (ReadFormat(m_data, GetFileNameFormat(), &b)) {
    std::string path;
    if (ReadAnsi(b.data(), b.size(), 0, &path) && !path.empty()) m_paths.push_back(FromAnsi(path));
  }
  return m_paths;
}

DWORD COvDataObject::GetPreferredDropEffect() {
  if (m_effectParsed) return m_preferredEffect;
  m_effectParsed = true;
  std::vector<BYTE> b;
  // A missing or too short block leaves the 0 set by Reset or at construction, the same as no
  // preference.
  if (ReadFormat(m_data, GetPreferredDropEffectFormat(), &b) && b.size() >= 4) m_preferredEffect = Get32(&b[0]);
  return m_preferredEffect;
}

bool COvDataObject::HasBitmap() {
  if (!m_bitmapChecked) {
    m_bitmapChecked = true;
    // Asks only whether the format is offered; nothing is copied until GetBitmapInfo.
    m_bitmapAvailable = m_data.IsDataAvailable(CF_BITMAP) != FALSE;
  }
  return m_bitmapAvailable;
}

const BYTE* COvDataObject::GetBitmapInfo() {
  // There is only one attempt: after a failure m_bitmap stays empty and later calls return null at
  // once. The pointer belongs to this object and is valid until Reset or its end.
  if (m_bitmapCopied) return m_bitmap.empty() ? nullptr : m_bitmap.data();
  m_bitmapCopied = true;
  std::vector<BYTE> b;
  if (!ReadFormat(m_data, CF_BITMAP, &b) || b.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER h;
  std::memcpy(&h, b.data(), sizeof h);
  // The header comes from another program: every size it claims must fit
  // the block it came in.
  const bool knownDepth = h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
                          h.biBitCount == 24 || h.biBitCount == 32;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > b.size() || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == std::numeric_limits<LONG>::min() || !knownDepth)
    return nullptr;
  // Top-down bitmaps (negative height) have as many rows as bottom-up ones.
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
  // Rows are padded to 4 bytes. At 24 bits and width 3, 72 + 31 = 103 is rounded down to 96 bits,
  // so a row takes 12 bytes. In 64 bits neither this nor the product with the rows can overflow.
  const uint64_t stride = ((uint64_t(h.biBitCount) * uint64_t(h.biWidth) + 31) & ~uint64_t(31)) / 8;
  const uint64_t computed = stride * rows;
  const bool uncompressed = h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
  uint64_t image = h.biSizeImage;
  // An image size of 0 is accepted only for uncompressed data, where it can be computed; it must
  // fit a DWORD because it is written back to the header.
  if (image == 0) {
    if (!uncompressed || computed > std::numeric_limits<DWORD>::max()) return nullptr;
    image = computed;
  } else if (uncompressed && image < computed) {
    return nullptr;
  }
  // Up to 8 bits per pixel, a colour count of 0 means the full table: 4 bits give 16 entries, or
  // 64 bytes.
  uint64_t colours = h.biClrUsed != 0 ? h.biClrUsed : (h.biBitCount <= 8 ? (1u << h.biBitCount) : 0);
  // A plain BITMAPINFOHEADER with BI_BITFIELDS is followed by three 4-byte colour masks; they take
  // as much room as three table entries.
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER)) colours += 3;
  if (uint64_t(h.biSize) + 4 * colours + image > b.size()) return nullptr;
  // The copy's header now states the image size even where the sender left it 0, so the caller
  // need not compute it.
  h.biSizeImage = static_cast<DWORD>(image);
  std::memcpy(b.data(), &h, sizeof h);
  m_bitmap = std::move(b);
  return m_bitmap.data();
}

// ---------------------------------------------------------------- drop target

class COvDropTarget::CTargetImpl final : public IDropTarget {
 public:
  explicit CTargetImpl(COvDropTarget* owner) : m_owner(owner) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_NOINTERFACE;
    if (riid == IID_IDropTarget || riid == IID_IUnknown) {
      *out = static_cast<IDropTarget*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect) override {
    if (!data) return E_INVALIDARG;
    if (!m_owner) return E_FAIL;
    if (effect) *effect = 0;
    // Data left from an earlier drag has to go first, because CreateDataObject fills only an empty
    // slot.
    ReleaseData();
    if (!m_owner->CreateDataObject(data, &m_data) || !m_data) return E_FAIL;
    m_effect = 0;
    const HRESULT hr = m_owner->OnDragEnter(keyState, m_data, &m_effect);
    if (SUCCEEDED(hr) && effect) *effect = m_effect;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    if (!m_owner) return E_FAIL;
    *effect = 0;
    if (!m_data) {
      m_lastResult = E_FAIL;
    } else {
      // The owner is asked only when the point has changed; otherwise its last answer and effect
      // stand. The start value (-1, -1) makes the first ordinary point count as a change.
      if (pt.x != m_lastX || pt.y != m_lastY)
        m_lastResult = m_owner->OnDragOver(keyState, pt.x, pt.y, &m_effect, m_data);
      if (SUCCEEDED(m_lastResult)) *effect = m_effect;
    }
    m_lastX = pt.x;
    m_lastY = pt.y;
    return m_lastResult;
  }

  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (!m_owner) return E_FAIL;
    ReleaseData();
    m_effect = 0;
    m_lastX = m_lastY = -1;
    m_lastResult = E_FAIL;
    // Called last, when the drag state is already cleared: the owner may revoke the target here,
    // and no member is touched afterwards.
    m_owner->OnDragLeave();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    if (!m_owner) return E_FAIL;
    // The owner may revoke (and so release us) while it handles the drop.
    AddRef();
    // The slot normally still holds the object from DragEnter, which is then used again with all
    // it has parsed.
    if (data && m_owner->CreateDataObject(data, &m_data) && m_data) {
      // The drop point is the last one DragOver was given, not the one passed to this call.
      POINT pt{m_lastX, m_lastY};
      // The owner may go away in its drop handling; keep the object.
      COvDataObject* d = m_data;
      d->AddRef();
      m_owner->OnDrop(d, &pt);
      // m_owner is tested again because OnDrop may have revoked or destroyed the owner, and both
      // set it to null.
      if (m_owner) m_owner->OnDropDone(d, &pt);
      d->Release();
    }
    // A source never deletes its data because of a drop on this program.
    if (effect) *effect = DROPEFFECT_NONE;
    ReleaseData();
    m_lastResult = E_FAIL;
    m_lastX = m_lastY = -1;
    Release();
    return S_OK;
  }

  void ReleaseData() {
    if (m_data) {
      COvDataObject* d = m_data;
      // The slot is emptied before the release, so a call that comes back in meanwhile does not
      // find an object that is going away.
      m_data = nullptr;
      d->Release();
    }
  }

  // Null once the owner has revoked or ended; the drag callbacks then answer E_FAIL.
  COvDropTarget* m_owner;

 private:
  // Private, so the object can end only through Release.
  ~CTargetImpl() { ReleaseData(); }
  // Starts at 1 for the COvDropTarget that made it; OLE counts its own references on top.
  std::atomic<LONG> m_refs{1};
  COvDataObject* m_data = nullptr;
  DWORD m_effect = 0;
  LONG m_lastX = -1, m_lastY = -1;
  HRESULT m_lastResult = E_FAIL;
};

COvDropTarget::COvDropTarget() = default;

COvDropTarget::~COvDropTarget() {
  if (m_impl) {
    // OLE may still hold a reference, so the helper can live on; without an owner it no longer
    // calls into the destroyed target.
    m_impl->m_owner = nullptr;
    m_impl->Release();
  }
}

HRESULT COvDropTarget::OnDragOver(DWORD, LONG, LONG, DWORD* effect, COvDataObject*) {
  // The effect OnDragEnter reported stands.
  return effect && *effect != 0 ? S_OK : E_FAIL;
}

void COvDropTarget::OnDropDone(COvDataObject*, POINT*) {}

BOOL COvDropTarget::CreateDataObject(IDataObject* data, COvDataObject** slot) {
  // A slot that is already filled is kept as it is and counts as success.
  if (!slot) return FALSE;
  if (!*slot) {
    *slot = new COvDataObject(data);
    (*slot)->AddRef();
  }
  return *slot != nullptr;
}

HRESULT COvDropTarget::Register(HWND window) {
  // Made on the first registration and used again by later ones; after Revoke a new one is needed,
  // because the old one has lost its owner.
  if (!m_impl) m_impl = new (std::nothrow) CTargetImpl(this);
  if (!m_impl) return E_OUTOFMEMORY;
  m_window = window;
  return RegisterDragDrop(window, m_impl);
}

void COvDropTarget::Revoke(HWND window) {
  m_window = nullptr;
  if (m_impl) {
    // The owner is cut off first, then this side's reference is dropped. OLE's own reference goes
    // with RevokeDragDrop below, and whichever release is last deletes the helper.
    m_impl->m_owner = nullptr;
    m_impl->Release();
    m_impl = nullptr;
  }
  RevokeDragDrop(window);
}

// The pointer is not counted for the caller, and it is null before Register and after Revoke.
IDropTarget* COvDropTarget::GetDropTargetInterface() const { return m_impl; }

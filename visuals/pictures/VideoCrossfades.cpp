// The picture transitions and their definition file.

#include "visuals/pictures/VideoCrossfades.h"

#include <expat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/ProgramPath.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "skin/drawing/detail/ImageFilters.h"
#include "visuals/pictures/BitmapFades.h"
#include "visuals/pictures/LayerMixer.h"

namespace {

// Lengths are compared first, so a prefix does not match. The casts matter because tolower is
// undefined for negative values, which a plain char above 127 can be.
bool SameNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The attribute values are single-byte text (Windows-1252) after the
// conversion; a wide string takes them byte for byte.
std::wstring Wide(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide += static_cast<wchar_t>(c);
  return wide;
}

// Fails for an empty file, one above the limit, or a short read; after a failed read the string
// may already be resized, so callers use the bytes only on true. The limit also keeps the size
// within the DWORD that ReadFile takes.
bool ReadFileBytes(const std::wstring& path, std::string* bytes, size_t limit) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 1 && static_cast<uint64_t>(size.QuadPart) <= limit;
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file, bytes->data(), static_cast<DWORD>(bytes->size()), &read, nullptr) != 0 && read == bytes->size();
  }
  CloseHandle(file);
  return ok;
}

// The two headers of an 8-bit uncompressed BMP file; false otherwise.
bool ReadMaskHeaders(const std::string& bytes, BITMAPINFOHEADER* info, DWORD* pixelOffset) {
  // 54 bytes are the 14 of the file header plus the 40 of BITMAPINFOHEADER. The fields are copied
  // with memcpy because offsets 10 and 14 need not be aligned for direct access.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  std::memcpy(pixelOffset, bytes.data() + 10, 4);
  std::memcpy(info, bytes.data() + 14, sizeof *info);
  return info->biBitCount == 8 && info->biCompression == BI_RGB;
}

// Scales a byte by level/256, rounded to nearest. Level 0 gives 0; level 255 keeps 100 at 100 but
// turns 255 into 254, as (255 * 255 + 128) >> 8 is 254.
int Darken(int b, int level) { return (b * level + 128) >> 8; }

}  // namespace

// Turns each UTF-8 sequence into one byte. The seven pairs after 0xC3 become their single-byte
// letters, for example C3 A4 becomes E4. Any other multi-byte sequence leaves just its lead byte,
// so C3 A9 becomes C3, and different characters can end up equal.
std::string ToSingleByteText(const std::string& utf8) {
  static const struct {
    unsigned char second, single;
  } kPairs[] = {{0xA4, 0xE4}, {0xB6, 0xF6}, {0xBC, 0xFC}, {0x9F, 0xDF}, {0x84, 0xC4}, {0x96, 0xD6}, {0x9C, 0xDC}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte's high bits give the sequence length; a stray continuation byte counts as 1
    // and is copied. A sequence cut off at the end moves i past the size, which ends the loop, and
    // the i + 1 test below keeps the second byte from being read there.
    const size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    unsigned char single = c;
    if (c == 0xC3 && length == 2 && i + 1 < utf8.size()) {
      for (const auto& pair : kPairs)
        if (static_cast<unsigned char>(utf8[i + 1]) == pair.second) single = pair.single;
    }
    out += static_cast<char>(single);
    i += length;
  }
  return out;
}

// Names match in any case and unknown ones are ignored. An ID that is not a number becomes 0, as
// atoi returns that. Derived classes call this first and then pick out their own attributes.
void CVideoCrossfadeBase::Configure(const CrossfadeAttributes& attributes) {
  for (const auto& [name, value] : attributes) {
    if (SameNoCase(name, "Name")) m_name = Wide(value);
    if (SameNoCase(name, "ID")) m_id = std::atoi(value.c_str());
  }
}

// Level runs against Apply's position: level 255 is position 0, where the old frame still shows,
// and level 0 is position 255, the end of the transition at the incoming picture. Apply writes
// into its first picture, so the const incoming picture is copied, blended with the frame as the
// old one, and the result copied back.
void CVideoCrossfadeBase::Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) {
  if (frame == nullptr || incoming == nullptr || width <= 0 || height <= 0) return;
  const size_t bytes = static_cast<size_t>(FrameStride24(width)) * height;
  std::vector<BYTE> result(incoming, incoming + bytes);
  Apply(result.data(), frame, width, height, 255 - std::clamp(level, 0, 255));
  std::memcpy(frame, result.data(), bytes);
}

void CVCFFade::Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) {
  CFadeMix fade(position);
  fade.Mix(newFrame, oldFrame, width, height);
}

// The first half darkens the old picture, the second brightens the new one from black. Position 64
// gives level 127, so an old byte of 200 becomes 99; position 127 gives level 1, position 128
// level 0, and position 192 level 128, where a new byte of 200 becomes 100. Levels stay within 0
// to 255 only for positions of 0 to 255.
void CVCFBlackCut::Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) {
  const size_t bytes = static_cast<size_t>(FrameStride24(width)) * height;
  if (position < 128) {
    const int level = 255 - 2 * position;
    for (size_t i = 0; i < bytes; ++i) newFrame[i] = static_cast<BYTE>(Darken(oldFrame[i], level));
  } else {
    const int level = 2 * (position - 128);
    for (size_t i = 0; i < bytes; ++i) newFrame[i] = static_cast<BYTE>(Darken(newFrame[i], level));
  }
}

void CVCFAlphaBmp::Configure(const CrossfadeAttributes& attributes) {
  CVideoCrossfadeBase::Configure(attributes);
  for (const auto& [name, value] : attributes)
    if (SameNoCase(name, "File")) m_maskFile = Wide(value);
}

// The folder and name are joined as they are, so the folder must end with its separator. An empty
// name gives an empty path, which then fails to open.
std::wstring CVCFAlphaBmp::GetMaskPath(const std::wstring& fileName) const {
  return fileName.empty() ? std::wstring() : m_folder + fileName;
}

// Sets the loaded flag last, so after a failure the next Apply tries the file again. The colour
// table is not read: the pixel bytes themselves are the mask values.
bool CVCFAlphaBmp::LoadMask() {
  m_loaded.clear();
  m_scaled.clear();
  m_scaledWidth = m_scaledHeight = 0;
  std::string bytes;
  if (!ReadFileBytes(GetMaskPath(m_maskFile), &bytes, 0x9FFFFF)) return false;
  BITMAPINFOHEADER info{};
  DWORD offset = 0;
  // A negative height marks a BMP stored top row first. It is refused because the rows are taken
  // as bottom-up from here on.
  if (!ReadMaskHeaders(bytes, &info, &offset) || info.biHeight <= 0 || info.biWidth <= 0) return false;
  // BMP rows are padded to 4 bytes: a width of 5 takes 8.
  const size_t rowBytes = static_cast<size_t>((info.biWidth + 3) & ~3);
  const size_t pixels = rowBytes * static_cast<size_t>(info.biHeight);
  // The offset is tested first because the unsigned subtraction would wrap around for an offset
  // past the end.
  if (offset > bytes.size() || bytes.size() - offset < pixels) return false;
  m_loaded.assign(bytes.begin() + offset, bytes.begin() + offset + static_cast<ptrdiff_t>(pixels));
  m_maskWidth = info.biWidth;
  m_maskHeight = info.biHeight;
  m_maskLoaded = 1;
  return true;
}

// Keeps the mask at the last frame size, so the resize runs again only when the size changes or
// LoadMask has cleared the copy. Needs a loaded mask.
bool CVCFAlphaBmp::ScaleMask(int width, int height) {
  if (width == m_scaledWidth && height == m_scaledHeight && !m_scaled.empty()) return true;
  const int rowBytes = (width + 3) & ~3;
  m_scaled.assign(static_cast<size_t>(rowBytes) * height, 0);
  const int maskRow = (m_maskWidth + 3) & ~3;
  // Both views count rows from the other end of their buffer, so the scaled mask stays bottom-up
  // like the loaded one. Mirroring just one of them would turn the wipe upside down.
  ovdib::detail::ImageView source{m_maskWidth, m_maskHeight, 1, [this, maskRow](LONG y) {
                                    return m_loaded.data() + static_cast<size_t>(m_maskHeight - 1 - y) * maskRow;
                                  }};
  ovdib::detail::ImageView target{width, height, 1, [this, rowBytes, height](LONG y) {
                                    return m_scaled.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
                                  }};
  ovdib::detail::Resize(source, target, 1);
  m_scaledWidth = width;
  m_scaledHeight = height;
  return true;
}

// When the mask cannot be loaded the new picture is left untouched, so Blend then shows the
// incoming picture at once instead of a transition.
void CVCFAlphaBmp::Apply(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int position) {
  if (m_maskLoaded == 0 && !LoadMask()) return;
  if (!ScaleMask(width, height)) return;
  PrepareFrame(position, width, height);
  BlendMask(newFrame, oldFrame, width, height, position);
}

void CVCFAlphaCut::Configure(const CrossfadeAttributes& attributes) {
  CVCFAlphaBmp::Configure(attributes);
  for (const auto& [name, value] : attributes)
    if (SameNoCase(name, "Border")) m_border = std::atoi(value.c_str());
}

// Pixels with low mask values change first. With position 100 and border 10, values up to 90 show
// the new picture, 91 to 110 are black, and those above 110 show the old one. A border of 0 gives
// a hard edge without black.
void CVCFAlphaCut::BlendMask(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int p) {
  const int stride = FrameStride24(width);
  for (int row = 0; row < height; ++row) {
    BYTE* n = newFrame + static_cast<size_t>(row) * stride;
    const BYTE* o = oldFrame + static_cast<size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      const int k = MaskAt(x, row);
      // The new picture is already in this buffer, so its pixels need no copy.
      if (k <= p - m_border) continue;
      if (k <= p + m_border) {
        n[x * 3] = n[x * 3 + 1] = n[x * 3 + 2] = 0;
      } else {
        std::memcpy(n + x * 3, o + x * 3, 3);
      }
    }
  }
}

void CVCFAlphaSmooth::Configure(const CrossfadeAttributes& attributes) {
  CVCFAlphaBmp::Configure(attributes);
  for (const auto& [name, value] : attributes) {
    const int v = std::atoi(value.c_str());
    if (SameNoCase(name, "Low")) m_low = v;
    if (SameNoCase(name, "High")) m_high = v;
    if (SameNoCase(name, "SrcEnd")) m_srcEnd = v;
    if (SameNoCase(name, "DstStart")) m_dstStart = v;
    if (SameNoCase(name, "Border")) m_border = v;
  }
}

// Builds a table from mask value to progress for this position, then weights both pictures by that
// progress. Up to Low the old pixel stays, from High the new one does; between them the old fades
// out until SrcEnd and the new fades in from DstStart. If SrcEnd lies below DstStart, pixels
// between the two are black.
void CVCFAlphaSmooth::BlendMask(BYTE* newFrame, const BYTE* oldFrame, int width, int height, int p) {
  BYTE ramp[256];
  // The table falls from mask value 0 to 255 and rises as the position grows. Position 64 gives
  // 127 down to 0, position 128 gives 255 down to 0, position 192 gives 255 down to 127. At
  // position 0 the step is held at 0, so the whole table is 0.
  int step, v;
  if (p > 128) {
    step = 512 - 2 * p;
    v = 2 * p - 257;
  } else {
    step = std::max(2 * p - 1, 0);
    v = 0;
  }
  int a = step, t = 256;
  for (int i = 255; i >= 0; --i) {
    // Adds step/256 per entry without division. One increment per turn is enough because the step
    // is at most 255 for positions up to 255.
    if (a >= t) {
      ++v;
      t += 256;
    }
    a += step;
    ramp[i] = static_cast<BYTE>(v);
  }
  // Ranges of no width would divide by 0: such a side takes no share.
  const int fSrc = m_srcEnd != m_low ? 0xFF0000 / (m_srcEnd - m_low) : 0;
  // 0xFF0000 is 255 in 16.16 fixed point, so the shift by 16 below yields weights of 0 to 255.
  const int fDst = m_high != m_dstStart ? 0xFF0000 / (m_high - m_dstStart) : 0;
  const int stride = FrameStride24(width);
  for (int row = 0; row < height; ++row) {
    BYTE* n = newFrame + static_cast<size_t>(row) * stride;
    const BYTE* o = oldFrame + static_cast<size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      const int k = MaskAt(x, row);
      // The border is measured on the raw mask value, not on the table, and excludes both ends:
      // position 100 with border 10 blackens 91 to 109.
      if (m_border > 0 && p - m_border < k && k < p + m_border) {
        n[x * 3] = n[x * 3 + 1] = n[x * 3 + 2] = 0;
        continue;
      }
      const int m = ramp[k];
      if (m <= m_low) {
        std::memcpy(n + x * 3, o + x * 3, 3);
        continue;
      }
      if (m >= m_high) continue;
      // With Low and DstStart 96, SrcEnd and High 152, a progress of 124 gives weights 128 and
      // 127; an old byte of 200 and a new one of 100 become 149. Where the two ranges overlap
      // differently the weights can add up to more than 255, which is why the sum is clamped.
      const int wa = m < m_srcEnd ? 255 - (((m - m_low) * fSrc) >> 16) : 0;
      const int wb = m > m_dstStart ? ((m - m_dstStart) * fDst) >> 16 : 0;
      for (int c = 0; c < 3; ++c)
        n[x * 3 + c] = static_cast<BYTE>(std::clamp((o[x * 3 + c] * wa + n[x * 3 + c] * wb) >> 8, 0, 255));
    }
  }
}

namespace {

// Expat passes names and values alternately, ended by a null. Both are converted here, so the
// attribute code that follows sees single-byte text.
CrossfadeAttributes Attributes(const XML_Char** attributes) {
  CrossfadeAttributes list;
  for (int i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
    list.emplace_back(ToSingleByteText(attributes[i]), ToSingleByteText(attributes[i + 1]));
  return list;
}

// The folder of a path, with its separator; empty without one.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

CrossfadeReader::CrossfadeReader() : CrossfadeReader(GetDefinitionPath()) {}

// The folder is taken from m_path because the parameter has been moved from by then; this needs
// m_path to be declared before m_folder.
CrossfadeReader::CrossfadeReader(std::wstring definitionPath)
    : m_path(std::move(definitionPath)), m_folder(FolderOf(m_path)) {}

CrossfadeReader::~CrossfadeReader() {
  if (m_parserCreated) XML_ParserFree(static_cast<XML_Parser>(m_parser));
}

std::wstring CrossfadeReader::GetDefinitionPath() {
  return static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"VideoFX\\SlideShow\\Crossfades.xml"));
}

// Checks that the file can be read and has 8-bit uncompressed headers. Dimensions and pixel data
// are checked by LoadMask, on the first Apply.
bool CrossfadeReader::MaskFileUsable(const CrossfadeAttributes& attributes) const {
  std::string file;
  for (const auto& [name, value] : attributes)
    if (SameNoCase(name, "File")) file = value;
  if (file.empty()) return false;
  std::string bytes;
  if (!ReadFileBytes(m_folder + Wide(file), &bytes, 0x9FFFFF)) return false;
  BITMAPINFOHEADER info{};
  DWORD offset = 0;
  return ReadMaskHeaders(bytes, &info, &offset);
}

// Both passes use this filter, so its names must match those CreateCrossfade can make. An
// AlphaSmooth entry giving only Low as 152 is refused, since the default SrcEnd is 152 too.
bool CrossfadeReader::IsUsableEntry(const std::string& name, const CrossfadeAttributes& attributes) const {
  if (SameNoCase(name, "X_Fade") || SameNoCase(name, "BlackCut")) return true;
  if (SameNoCase(name, "AlphaThreshold")) return MaskFileUsable(attributes);
  if (!SameNoCase(name, "AlphaSmooth")) return false;
  // The smooth wipe divides by SrcEnd - Low and High - DstStart: an entry
  // where either is 0 (with the defaults for what it leaves out) is refused.
  int srcEnd = 152, dstStart = 96, high = 152, low = 96;
  for (const auto& [key, value] : attributes) {
    const int v = std::atoi(value.c_str());
    if (SameNoCase(key, "Low")) low = v;
    if (SameNoCase(key, "High")) high = v;
    if (SameNoCase(key, "SrcEnd")) srcEnd = v;
    if (SameNoCase(key, "DstStart")) dstStart = v;
  }
  if (srcEnd == low || high == dstStart) return false;
  return MaskFileUsable(attributes);
}

void CrossfadeReader::CreateCrossfade(const std::string& name, const CrossfadeAttributes& attributes) {
  std::unique_ptr<CVideoCrossfadeBase> made;
  if (SameNoCase(name, "X_Fade")) made = std::make_unique<CVCFFade>();
  if (SameNoCase(name, "BlackCut")) made = std::make_unique<CVCFBlackCut>();
  if (SameNoCase(name, "AlphaThreshold")) made = std::make_unique<CVCFAlphaCut>(m_folder);
  if (SameNoCase(name, "AlphaSmooth")) made = std::make_unique<CVCFAlphaSmooth>(m_folder);
  if (made) made->Configure(attributes);
  // The slot must exist already: ReadCrossfades sizes the array from the first pass. An unknown
  // name would store null here.
  m_entries[static_cast<size_t>(m_index)] = std::move(made);
}

// Depth is 0 at the root, whose name is not checked, and 1 at its direct children, the only
// elements taken as entries. Deeper elements just move the depth.
void XMLCALL CrossfadeReader::OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* reader = static_cast<CrossfadeReader*>(user);
  if (reader->m_depth == 1 && !SameNoCase(name, "OrvelCrossfades")) {
    const CrossfadeAttributes list = Attributes(attributes);
    const std::string element = ToSingleByteText(name);
    if (reader->IsUsableEntry(element, list)) {
      if (reader->m_countingPass != 0) {
        ++reader->m_count;
      } else if (reader->m_index < reader->m_count) {
        // The array never grows past the count of the first pass.
        reader->CreateCrossfade(element, list);
        ++reader->m_index;
      }
    }
  }
  ++reader->m_depth;
}

void XMLCALL CrossfadeReader::OnEndElement(void* user, const XML_Char*) { --static_cast<CrossfadeReader*>(user)->m_depth; }

bool CrossfadeReader::PrepareParser() {
  if (!m_parserCreated) {
    m_parser = XML_ParserCreate(nullptr);
    if (m_parser == nullptr) return false;
    m_parserCreated = true;
  }
  auto parser = static_cast<XML_Parser>(m_parser);
  // A reset lets one parser serve both passes, but it also clears the handlers and user data, so
  // they are set again below.
  if (XML_ParserReset(parser, nullptr) != XML_TRUE) return false;
  XML_SetUserData(parser, this);
  XML_SetStartElementHandler(parser, &CrossfadeReader::OnStartElement);
  XML_SetEndElementHandler(parser, &CrossfadeReader::OnEndElement);
  return true;
}

bool CrossfadeReader::ParseAll() {
  if (!PrepareParser()) return false;
  // A pass stopped by an error leaves elements open without their end calls, so the depth cannot
  // be relied on to be back at 0.
  m_depth = 0;
  // The final 1 marks the buffer as the whole document, which makes a cut-off file an error.
  return XML_Parse(static_cast<XML_Parser>(m_parser), m_bytes.data(), static_cast<int>(m_bytes.size()), 1) ==
         XML_STATUS_OK;
}

// Parses the same bytes twice: once to count the usable entries, once to create them in file
// order. An XML error in either pass discards the whole list, including entries before the error.
// The state is reset first, so it can be called again.
std::vector<std::unique_ptr<CVideoCrossfadeBase>> CrossfadeReader::ReadCrossfades() {
  m_entries.clear();
  m_count = 0;
  m_index = 0;
  m_bytes.clear();
  if (!ReadFileBytes(m_path, &m_bytes, 0x9FFFFF)) return {};
  m_countingPass = 1;
  if (!ParseAll()) m_count = 0;
  m_countingPass = 0;
  if (m_count == 0) return {};
  m_entries.resize(static_cast<size_t>(m_count));
  if (!ParseAll()) {
    m_entries.clear();
    return {};
  }
  std::vector<std::unique_ptr<CVideoCrossfadeBase>> entries;
  // Slots stay null when fewer entries pass the second time, as when a mask file disappears
  // between the passes; they are left out.
  for (auto& entry : m_entries)
    if (entry) entries.push_back(std::move(entry));
  m_entries.clear();
  return entries;
}

// The folder needs its trailing separator, as the file name is appended directly. Mask files are
// looked up in the same folder.
std::vector<std::unique_ptr<CVideoCrossfadeBase>> LoadCrossfades(const std::wstring& folder) {
  CrossfadeReader reader(folder + L"Crossfades.xml");
  return reader.ReadCrossfades();
}

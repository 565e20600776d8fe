/*
 * Keeps one picture as its encoded bytes, together with a format, type, description and HIMETRIC
 * size. The loading methods pass their bytes to LoadPictureObject, and only bytes the decoder
 * accepts with a positive size are kept; after a refusal the viewer is empty. Bitmaps from the
 * clipboard or the cover cache first go through BuildDataFromDib, which turns them into file
 * bytes. Clipboard, cover cache and decoder are reached through global pointers that are read and
 * set without a lock.
 */
#include "media/EasyPicViewer.h"

#include <cstring>
#include <cwctype>
#include <string>
#include <utility>

#include "foundation/TextCase.h"
#include "media/PictureObject.h"
#include "media/detail/PictureProbe.h"
#include "platform/com/Stream.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/gdi/GdiTypes.h"

namespace {

// The three pointers are not owned: nothing here deletes the objects, so each must outlive its
// use. Without a clipboard or cover cache the matching load returns false; without a decoder the
// built-in one is used.
IPictureClipboard* g_pClipboard = nullptr;
ICoverCacheSource* g_pCoverCache = nullptr;
IPictureDecoder* g_pDecoder = nullptr;

// A picture object that knows the size its header gives (the built-in
// decoder's; it cannot render).
class CProbedPicture : public IPictureObject {
 public:
  CProbedPicture(LONG w, LONG h) : m_w(w), m_h(h) {}
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    // The count is held in a local because the member is gone after `delete this`.
    LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  // 96 pixels per inch: one pixel is 2540 / 96 HIMETRIC units.
  LONG GetWidthHimetric() override { return static_cast<LONG>((static_cast<LONGLONG>(m_w) * 2540 + 48) / 96); }
  // Adding 48, half the divisor, rounds to the nearest unit: 300 pixels are 7937.5 units and
  // become 7938. GetSizeInPixels turns 7938 back into 300.
  LONG GetHeightHimetric() override { return static_cast<LONG>((static_cast<LONGLONG>(m_h) * 2540 + 48) / 96); }

 private:
  // Starts at 1 for the creator; LoadPictureObject takes over that reference or releases it. The
  // count is a plain integer, so one object must not be shared between threads.
  LONG m_refs = 1;
  LONG m_w, m_h;
};

class CProbeDecoder : public IPictureDecoder {
 public:
  IPictureObject* LoadPicture(const BYTE* data, size_t size) override {
    LONG w = 0, h = 0;
    if (!media_detail::ProbePictureSize(data, size, w, h)) return nullptr;
    return new CProbedPicture(w, h);
  }
};

struct FormatRow {
  DWORD format;
  const wchar_t* subtypes[5];
  const wchar_t* extensions[2];
};

// FormatFromName searches this table by subtype or extension, and MimeTypeForFormat writes a row's
// first subtype. Reordering the subtypes of a row therefore changes the MIME text. Names must be
// in lower case, since the searched name is lowered before the comparison.
const FormatRow kFormats[] = {
    {0, {L"bmp", L"x-bmp", L"x-ms-bmp", L"dib", nullptr}, {L".bmp", L".dib"}},
    {1, {L"ico", nullptr}, {L".ico", nullptr}},
    {2, {L"cur", nullptr}, {L".cur", nullptr}},
    {3, {L"wmf", L"x-wmf", L"x-win-metafile", L"emf", L"x-emf"}, {L".wmf", L".emf"}},
    {4, {L"jpg", L"jpeg", nullptr}, {L".jpg", L".jpeg"}},
    {5, {L"gif", nullptr}, {L".gif", nullptr}},
    {6, {L"png", nullptr}, {L".png", nullptr}},
};

using sonvera::text::Lower;

DWORD Le32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }
void PutLe32(BYTE* p, DWORD v) { for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i)); }
void PutLe16(BYTE* p, WORD v) { p[0] = static_cast<BYTE>(v); p[1] = static_cast<BYTE>(v >> 8); }

// Area-averaging resize of an 8-, 24- or 32-bit BI_RGB DIB into a new
// 24-bit one; false for other layouts (the caller keeps the original).
bool ScaleDib(const BITMAPINFOHEADER& h, const BYTE* colours, const BYTE* bits, size_t bitsBytes, LONG newW,
              LONG newH, std::vector<BYTE>& out) {
  if (h.biCompression != BI_RGB) return false;
  int bpp = h.biBitCount;
  if (bpp != 8 && bpp != 24 && bpp != 32) return false;
  LONG w = h.biWidth;
  // A negative height marks a bitmap stored top row first. The size is needed as a positive number
  // here; the sign is carried over to the new header below.
  LONG hgt = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // DIB rows are padded to a multiple of four bytes: 301 pixels at 24 bits are 903 bytes and take
  // 904.
  size_t srcRow = ((static_cast<size_t>(w) * bpp + 31) >> 5) * 4;
  // The pixel reads below have no bounds test on the rows, so the bits must cover them all before
  // the loop starts.
  if (srcRow * static_cast<size_t>(hgt) > bitsBytes) return false;
  size_t dstRow = ((static_cast<size_t>(newW) * 24 + 31) >> 5) * 4;
  out.assign(40 + dstRow * static_cast<size_t>(newH), 0);
  BITMAPINFOHEADER nh{};
  nh.biSize = 40;
  nh.biWidth = newW;
  nh.biHeight = h.biHeight < 0 ? -newH : newH;  // same row order as the source
  nh.biPlanes = 1;
  nh.biBitCount = 24;
  nh.biCompression = BI_RGB;
  nh.biSizeImage = static_cast<DWORD>(dstRow * static_cast<size_t>(newH));
  std::memcpy(out.data(), &nh, 40);
  BYTE* dst = out.data() + 40;
  auto pixel = [&](LONG x, LONG y, int c) -> unsigned {
    const BYTE* row = bits + srcRow * static_cast<size_t>(y);
    // A palette entry is four bytes in the order blue, green, red, reserved. That is the colour
    // order of 24- and 32-bit pixels too, so `c` means the same colour in both branches.
    if (bpp == 8) return colours[row[x] * 4 + c];
    return row[static_cast<size_t>(x) * (bpp / 8) + c];
  };
  for (LONG y = 0; y < newH; ++y) {
    // Each target row averages the source rows from y0 up to, but not including, y1. Going from
    // 600 to 300 rows, target row 1 covers source rows 2 and 3. Columns work the same way.
    LONG y0 = static_cast<LONG>(static_cast<LONGLONG>(y) * hgt / newH);
    LONG y1 = static_cast<LONG>(static_cast<LONGLONG>(y + 1) * hgt / newH);
    if (y1 <= y0) y1 = y0 + 1;
    for (LONG x = 0; x < newW; ++x) {
      LONG x0 = static_cast<LONG>(static_cast<LONGLONG>(x) * w / newW);
      LONG x1 = static_cast<LONG>(static_cast<LONGLONG>(x + 1) * w / newW);
      if (x1 <= x0) x1 = x0 + 1;
      for (int c = 0; c < 3; ++c) {
        unsigned long sum = 0, count = 0;
        for (LONG sy = y0; sy < y1 && sy < hgt; ++sy)
          for (LONG sx = x0; sx < x1 && sx < w; ++sx) {
            sum += pixel(sx, sy, c);
            ++count;
          }
        // Half the count is added to round to the nearest value: a sum of 7 over 4 pixels gives 2,
        // not 1.
        dst[dstRow * static_cast<size_t>(y) + static_cast<size_t>(x) * 3 + c] =
            static_cast<BYTE>(count ? (sum + count / 2) / count : 0);
      }
    }
  }
  return true;
}

}  // namespace

void SetPictureClipboard(IPictureClipboard* clipboard) { g_pClipboard = clipboard; }
IPictureClipboard* GetPictureClipboard() { return g_pClipboard; }
void SetCoverCacheSource(ICoverCacheSource* source) { g_pCoverCache = source; }
ICoverCacheSource* GetCoverCacheSource() { return g_pCoverCache; }
void SetPictureDecoder(IPictureDecoder* decoder) { g_pDecoder = decoder; }
// The built-in decoder is created on the first call and kept. It reads just the size from the
// header, so a picture it accepts has not been decoded.
IPictureDecoder& GetPictureDecoder() {
  static CProbeDecoder builtIn;
  return g_pDecoder ? *g_pDecoder : builtIn;
}

CEasyPicViewer::~CEasyPicViewer() {
  FreeData();
  if (m_pPicture) m_pPicture->Release();
}

void CEasyPicViewer::FreeData() {
  m_data.clear();
  // clear() alone would keep the capacity; this asks for the memory itself to be given back.
  m_data.shrink_to_fit();
}

// `data` must not point into this viewer's own bytes: the callers run Clear first, which empties
// m_data.
void CEasyPicViewer::StoreData(const BYTE* data, size_t size) { m_data.assign(data, data + size); }

// The picture object, its width and height and the changed mark are left alone. m_bHasPicture
// therefore tells whether there is a picture; m_pPicture can still hold the previous one.
void CEasyPicViewer::Clear() {
  FreeData();
  m_dwFormat = eNone;
  m_bPictureType = 3;
  m_bHasPicture = 0;
  m_sDescription.Empty();
}

void CEasyPicViewer::CopyFrom(const CEasyPicViewer& other) {
  if (&other == this) return;
  Clear();
  // Taken over before the test below, so the mark is copied even when the other viewer is empty.
  m_bChanged = other.m_bChanged;
  if (!other.m_bHasPicture) return;
  m_data = other.m_data;
  // The encoded bytes are copied, but the picture object is shared: each viewer holds its own
  // reference and releases it by itself.
  if (other.m_pPicture) other.m_pPicture->AddRef();
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = other.m_pPicture;
  m_lWidth = other.m_lWidth;
  m_lHeight = other.m_lHeight;
  m_bPictureType = other.m_bPictureType;
  m_sDescription = other.m_sDescription;
  m_dwFormat = other.m_dwFormat;
  m_bHasPicture = 1;
}

// Two empty viewers are the same. Otherwise the encoded bytes decide, so one image saved as PNG
// and as JPEG counts as different, while type and description do not matter.
bool CEasyPicViewer::IsSamePicture(const CEasyPicViewer& other) const {
  if (!m_bHasPicture || !other.m_bHasPicture) return !m_bHasPicture && !other.m_bHasPicture;
  return m_data == other.m_data;
}

bool CEasyPicViewer::LoadPictureObject(const BYTE* data, size_t size) {
  IPictureObject* picture = GetPictureDecoder().LoadPicture(data, size);
  if (!picture) return false;
  LONG w = picture->GetWidthHimetric(), h = picture->GetHeightHimetric();
  // A picture without a positive size is refused before the old object is released, so a failure
  // leaves m_pPicture and the size as they were.
  if (w <= 0 || h <= 0) {
    picture->Release();
    return false;
  }
  if (m_pPicture) m_pPicture->Release();
  m_pPicture = picture;
  m_lWidth = w;
  m_lHeight = h;
  return true;
}

bool CEasyPicViewer::SetFromTagData(BYTE pictureType, const wchar_t* description, const wchar_t* mimeType,
                                    const BYTE* data, DWORD size) {
  // Must come before Clear, which zeroes m_bHasPicture. Here the mark means that an earlier
  // picture was replaced; the file, memory and DIB loads set it to 1 regardless.
  m_bChanged = m_bHasPicture;
  Clear();
  DWORD format;
  if (!mimeType || !*mimeType) {
    // Without a MIME type the data is labelled JPEG; the decoder still has to accept the bytes.
    format = eJpeg;
  } else {
    std::wstring mime = Lower(mimeType);
    size_t at = mime.find(L"image/");
    // Clear has already zeroed m_bHasPicture, so a type without "image/" returns false.
    if (at == std::wstring::npos) return m_bHasPicture != 0;
    mime.erase(at, 6);
    format = FormatFromName(mime.c_str());
    if (format == eNone) return false;
  }
  m_dwFormat = format;
  m_bPictureType = pictureType;
  m_sDescription = description ? description : L"";
  if (!data || size == 0 || !LoadPictureObject(data, size)) {
    // Also drops the format, type and description set just above.
    Clear();
    return false;
  }
  StoreData(data, size);
  m_bHasPicture = 1;
  return true;
}

bool CEasyPicViewer::SetFromFile(const wchar_t* path) {
  Clear();
  // Set after Clear and before the first failure exit, so a failed load leaves the viewer empty
  // and marked as changed.
  m_bChanged = 1;
  if (!path) return false;
  std::wstring p(path);
  size_t dot = p.rfind(L'.');
  size_t slash = p.find_last_of(L"\\/");
  // A dot before the last slash belongs to a folder: "C:\a.b\cover" has no extension. The text
  // passed on keeps its dot, which makes FormatFromName search the extensions.
  DWORD format = (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
                     ? static_cast<DWORD>(eNone)
                     : FormatFromName(p.substr(dot).c_str());
  if (format == eNone) return false;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<BYTE> bytes;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // Accepts only files that are not empty and whose size fits in 32 bits. The read below must then
  // deliver every byte.
  bool ok = low != INVALID_FILE_SIZE && high == 0 && low > 0;
  if (ok) {
    bytes.resize(low);
    DWORD read = 0;
    ok = ReadFile(file, bytes.data(), low, &read, nullptr) && read == low;
  }
  CloseHandle(file);
  if (!ok || !LoadPictureObject(bytes.data(), bytes.size())) {
    Clear();
    return false;
  }
  m_dwFormat = format;
  m_data = std::move(bytes);
  m_bHasPicture = 1;
  return true;
}

// The format is not looked up from the bytes: whatever the decoder accepts is labelled JPEG.
bool CEasyPicViewer::SetFromMemory(const BYTE* data, DWORD size) {
  Clear();
  m_bChanged = 1;
  m_dwFormat = eJpeg;
  if (!data || size == 0 || !LoadPictureObject(data, size)) {
    Clear();
    return false;
  }
  StoreData(data, size);
  m_bHasPicture = 1;
  return true;
}

// Expects a packed DIB: a 40-byte header, then colour table or masks, then the image. JPEG data is
// taken out as it is; a bitmap gets the 14-byte file header that a DIB lacks. `format` is set
// before the length checks, so it counts only when the result is true.
bool CEasyPicViewer::BuildDataFromDib(const BYTE* dib, size_t dibBytes, std::vector<BYTE>& data, DWORD& format) {
  if (!dib || dibBytes < 40) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, 40);
  // biSizeImage has to be filled in, because the total length and the start of the pixels are
  // calculated from it.
  if (h.biSize != 40 || h.biWidth == 0 || h.biHeight == 0 || h.biPlanes != 1 || h.biSizeImage == 0 ||
      h.biBitCount > 32 || h.biBitCount % 8 != 0)
    return false;
  if (h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS)
    format = eBmp;
  else if (h.biCompression == BI_JPEG)
    format = eJpeg;
  else
    return false;
  // A palette DIB that gives no count uses all 2^bits entries.
  size_t colours = h.biCompression == BI_BITFIELDS ? 12
                   : h.biClrUsed                   ? static_cast<size_t>(h.biClrUsed) * 4
                   : (h.biBitCount && h.biBitCount <= 8) ? (size_t{1} << h.biBitCount) * 4
                                                          : 0;
  // Example: 100 by 100 pixels at 8 bits with a full palette need 40 + 1024 + 10000 = 11064 bytes.
  size_t length = 40 + colours + h.biSizeImage;
  if (colours > dibBytes || length > dibBytes) return false;
  if (format == eJpeg) {
    data.assign(dib + 40 + colours, dib + length);
    return true;
  }
  std::vector<BYTE> scaled;
  LONG w = h.biWidth, hgt = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Scales only when both sides exceed 300, so 1000 by 200 stays as it is. The longer side becomes
  // 300: 1200 by 800 turns into 300 by 200.
  if (w >= 301 && hgt >= 301) {
    LONG nw, nh;
    if (w >= hgt) {
      nw = 300;
      nh = static_cast<LONG>(static_cast<double>(hgt) * 300.0 / w);
    } else {
      nh = 300;
      nw = static_cast<LONG>(static_cast<double>(w) * 300.0 / hgt);
    }
    if (nw < 1) nw = 1;
    // A very flat bitmap can round down to nothing: 100000 by 301 gives a height of 0.9, cut to 0.
    if (nh < 1) nh = 1;
    // A layout ScaleDib does not handle is no error: the empty vector makes the code below use the
    // original size.
    if (!ScaleDib(h, dib + 40, dib + 40 + colours, h.biSizeImage, nw, nh, scaled)) scaled.clear();
  }
  const BYTE* source = scaled.empty() ? dib : scaled.data();
  size_t sourceLength = scaled.empty() ? length : scaled.size();
  // Byte 20 of the 40-byte header is biSizeImage, which ScaleDib has filled in.
  DWORD imageSize = scaled.empty() ? h.biSizeImage : Le32(scaled.data() + 20);
  data.assign(14 + sourceLength, 0);
  data[0] = 'B';
  data[1] = 'M';
  PutLe32(data.data() + 2, static_cast<DWORD>(14 + sourceLength));
  PutLe16(data.data() + 6, 0);
  PutLe16(data.data() + 8, 0);
  // The pixel offset is the file length less the image. For 300 by 200 at 24 bits that is 180054 -
  // 180000 = 54, the two headers with no palette between them and the pixels.
  PutLe32(data.data() + 10, static_cast<DWORD>(14 + sourceLength - imageSize));
  std::memcpy(data.data() + 14, source, sourceLength);
  return true;
}

bool CEasyPicViewer::SetFromDIB(const tagBITMAPINFOHEADER* header, size_t dibBytes) {
  Clear();
  m_bChanged = 1;
  std::vector<BYTE> data;
  DWORD format = eNone;
  if (!BuildDataFromDib(reinterpret_cast<const BYTE*>(header), dibBytes, data, format) ||
      !LoadPictureObject(data.data(), data.size())) {
    Clear();
    return false;
  }
  m_dwFormat = format;
  m_data = std::move(data);
  m_bHasPicture = 1;
  return true;
}

bool CEasyPicViewer::SetFromClipboard() {
  if (!g_pClipboard) return false;
  std::vector<BYTE> dib;
  // A DIB on the clipboard settles the result: if it cannot be loaded, the dropped files are not
  // tried.
  if (g_pClipboard->GetPackedDib(dib)) {
    Clear();
    m_bChanged = 1;
    bool ok = dib.size() >= 40 &&
              SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size());
    if (!ok) Clear();
    return ok;
  }
  // The first file that loads wins. Each failed try clears the viewer, but with an empty list the
  // current picture stays.
  for (const std::wstring& file : g_pClipboard->GetDroppedFiles())
    if (SetFromFile(file.c_str())) return true;
  return false;
}

bool CEasyPicViewer::SetFromCoverCache(const CFileInfo& record) {
  // Until SetFromDIB is called, the failure exits leave the current picture untouched.
  if (!g_pCoverCache || !g_pCoverCache->HasCover(record)) return false;
  std::vector<BYTE> dib;
  if (!g_pCoverCache->GetCoverDib(record, dib) || dib.size() < 40) return false;
  return SetFromDIB(reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), dib.size());
}

// The pointer belongs to the viewer and holds until its picture is cleared or replaced. When null
// is returned, `size` and `format` are not written.
const BYTE* CEasyPicViewer::GetData(DWORD* size, DWORD* format) const {
  if (!m_bHasPicture || m_data.empty()) return nullptr;
  if (size) *size = static_cast<DWORD>(m_data.size());
  if (format) *format = m_dwFormat;
  return m_data.data();
}

SIZE CEasyPicViewer::GetSizeInPixels() const {
  SIZE s;
  s.cx = static_cast<LONG>((static_cast<LONGLONG>(m_lWidth) * 96 + 1270) / 2540);
  s.cy = static_cast<LONG>((static_cast<LONGLONG>(m_lHeight) * 96 + 1270) / 2540);
  return s;
}

RECT CEasyPicViewer::GetDrawRect(SIZE size, LONG widthHimetric, LONG heightHimetric, const RECT& area) {
  LONG aw = area.right - area.left, ah = area.bottom - area.top;
  RECT r;
  // A picture smaller than the area in both directions is centred at its own size and never
  // enlarged.
  if (size.cx < aw && size.cy < ah) {
    r.left = area.left + (aw - size.cx) / 2;
    r.top = area.top + (ah - size.cy) / 2;
    r.right = r.left + size.cx;
    r.bottom = r.top + size.cy;
    return r;
  }
  float ratio = heightHimetric ? static_cast<float>(widthHimetric) / static_cast<float>(heightHimetric) : 1.0f;
  LONG w, h;
  // Tries the full width first and falls back to the full height. A square picture too large for
  // an area of 200 by 100 would be 200 high, so it becomes 100 by 100, 50 in from the left.
  h = static_cast<LONG>(static_cast<float>(aw) / ratio);
  if (h <= ah) {
    w = aw;
  } else {
    h = ah;
    w = static_cast<LONG>(static_cast<float>(ah) * ratio);
  }
  r.left = area.left + (aw - w) / 2;
  r.top = area.top + (ah - h) / 2;
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

DWORD CEasyPicViewer::FormatFromName(const wchar_t* name) {
  if (!name) return eNone;
  std::wstring lower = Lower(name);
  // A leading dot selects the extension column; any other name is compared with the subtypes.
  bool extension = !lower.empty() && lower[0] == L'.';
  for (const FormatRow& row : kFormats) {
    if (extension) {
      for (const wchar_t* e : row.extensions)
        if (e && lower == e) return row.format;
    } else {
      for (const wchar_t* s : row.subtypes)
        if (s && lower == s) return row.format;
    }
  }
  return eNone;
}

// The caller owns the returned text. A format without a row in the table gives null.
std::unique_ptr<char[]> CEasyPicViewer::MimeTypeForFormat(DWORD format) {
  for (const FormatRow& row : kFormats) {
    if (row.format != format) continue;
    std::string mime = "image/";
    for (const wchar_t* p = row.subtypes[0]; *p; ++p) mime.push_back(static_cast<char>(*p));
    auto out = std::make_unique<char[]>(mime.size() + 1);
    std::memcpy(out.get(), mime.c_str(), mime.size() + 1);
    return out;
  }
  return nullptr;
}

// `*out` must be null on entry, or the call is refused. Null data and a failed allocation return
// 1, which the SUCCEEDED macro accepts, so callers need to compare the result with 0.
HRESULT CEasyPicViewer::CreateMemoryStream(const BYTE* data, DWORD size, IStream** out, BOOL /*deleteOnRelease*/) {
  // The memory stream owns its copy, so it is always freed with the stream.
  if (!out || *out) return E_NOINTERFACE;
  if (!data) return 1;
  IStream* stream = SHCreateMemStream(data, size);
  if (!stream) return 1;
  *out = stream;
  return 0;
}

/*
 * Prepares a picture bitmap for output: it loads a file with its edits, scales it into a box,
 * burns tone values and the comment into the pixels, and draws the result into a device context.
 * The free functions work on the pixel holder of a CTzBitmap, and the CTzBitmap methods at the end
 * forward to them. Scaling and the automatic quarter turn swap in a new holder, so sizes and
 * header pointers must be read again afterwards. LoadPictureForExport and DrawPictureFile both run
 * load, effects and comment in that order, so the comment's own pixels do not pass through the
 * tone effects.
 */
#include "visuals/pictures/PictureExport.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <iterator>

#include "config/SettingsEncoding.h"
#include "foundation/TextCase.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "video/PixelRoutines.h"
#include "video/VideoEngine.h"
#include "video/VideoImageScaler.h"
#include "visuals/pictures/PhotoEdits.h"
#include "visuals/pictures/ScrollingText.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

bool SamePathNoCase(const std::wstring& a, const std::wstring& b) { return sonvera::text::EqualsNoCase(a, b); }

// The sizes are written only when a holder with pixels exists, which is why the callers start them
// at 0. A true result guarantees both are positive, so later divisions by them are defined.
bool Held(CTzBitmap* bitmap, int* width, int* height) {
  if (bitmap == nullptr) return false;
  CTzBitmapWrapper* holder = bitmap->GetPixelHolder();
  if (holder == nullptr || holder->GetBits() == nullptr) return false;
  holder->GetSize(width, height);
  return *width > 0 && *height > 0;
}

}  // namespace

CPictureExportOptions::CPictureExportOptions() : jpegQuality(g_regJpgExport_DefaultJpgQuality) {}

int ScalePictureToFit(CTzBitmap* bitmap, CPictureExportOptions* request) {
  int w = 0, h = 0;
  if (request == nullptr || !Held(bitmap, &w, &h)) return 0;
  int a = request->targetWidth, b = request->targetHeight;
  if (a <= 0 || b <= 0) return 0;
  // The smaller of the two ratios decides and the other side follows from it. A 4000x2000 picture
  // in a 1000x1000 box has ratios 0.25 across and 0.5 down, so the width stays 1000 and the height
  // becomes 2000 * 0.25 = 500.
  if (static_cast<double>(b) / h > static_cast<double>(a) / w)
    b = static_cast<int>(h * (static_cast<double>(a) / w));
  else
    a = static_cast<int>(w * (static_cast<double>(b) / h));
  request->resultWidth = a;
  request->resultHeight = b;
  // Truncation can bring the derived side of a very thin picture to 0: 4000x2 in a 100x100 box
  // gives a height of 0.05, cut to 0. The result size is already stored in the request by then.
  if (a <= 0 || b <= 0) return 0;
  CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
  CTzBitmapWrapper* made = nullptr;
  if (allocator->Allocate(&made, a, b) == 0) return 0;
  CTzRef<CTzBitmapWrapper> result(made);
  // Gives back the reference Allocate handed out; `result` keeps the new holder alive from here,
  // on the failing return as well.
  made->Release();
  CVideoImageScaler scaler(made->GetPackedDIB(), bitmap->GetPixelHolder()->GetPackedDIB());
  scaler.m_enlargeSmall = request->allowEnlarging;
  if (scaler.Scale() == 0) return 0;
  // The holder is swapped only after a successful scale, so a failure leaves the bitmap with its
  // former pixels.
  bitmap->SetPixelHolder(made);
  return 1;
}

int ApplyPictureEffects(CTzBitmap* bitmap) {
  int w = 0, h = 0;
  if (!Held(bitmap, &w, &h)) return 0;
  const SPhotoEdits& e = bitmap->GetPhotoEdits();
  // A picture without tone values (no side-car, or one that sets none) has
  // no tone edits: the chain is not run over it (run with all entries 0 it
  // tints the picture).
  const auto zero = [](int v) { return v == 0; };
  if (std::all_of(std::begin(e.tone), std::end(e.tone), zero) &&
      std::all_of(std::begin(e.channel), std::end(e.channel), zero) && e.extraTone == 0)
    return 1;
  // One row per effect entry: the key word and bit that select the effect, then its value, index
  // and count. The rows do not follow the order of the tone array: tone[2] comes before tone[1],
  // and tone[3] takes index 1 while tone[4] takes index 0. The four channel rows share one bit and
  // differ by index.
  struct Row {
    int word;
    DWORD bits;
    int value, index, count;
  } const rows[] = {
      {0, 0x1000, e.tone[0], 0, 1},     {4, 1, e.tone[5], 0, 1},          {4, 2, e.tone[6], 0, 1},
      {4, 4, e.tone[7], 0, 1},          {0, 0x2000, e.tone[2], 0, 1},     {0, 0x4000, e.tone[1], 0, 1},
      {3, 0x400000, e.tone[3], 1, 1},   {3, 0x400000, e.tone[4], 0, 1},   {4, 8, e.channel[0], 0, 1},
      {4, 8, e.channel[1], 1, 1},       {4, 8, e.channel[2], 2, 1},       {4, 8, e.channel[3], 3, 4},
      {4, 16, e.extraTone, 0, 1},
  };
  SPhotoEffectEntry entries[13];
  // The union of the bits of all rows, one word per key position; words 0, 3 and 4 end up
  // non-zero, for example 0x1000 | 0x2000 | 0x4000 = 0x7000 in word 0.
  DWORD keys[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 13; ++i) {
    entries[i].keys[rows[i].word] = rows[i].bits;
    entries[i].value = rows[i].value;
    entries[i].index = rows[i].index;
    entries[i].count = rows[i].count;
    keys[rows[i].word] |= rows[i].bits;
  }
  // Rows of 24-bit pixels are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and
  // takes 16.
  const int stride = (3 * w + 3) & ~3;
  return RunPhotoEffects(keys, entries, 13, bitmap->GetPixelHolder()->GetBits(), stride * h, w, h,
                         kPhotoEffectCodeEdits) != 0
             ? 1
             : 0;
}

int DrawPictureComment(CTzBitmap* bitmap) {
  int w = 0, h = 0;
  if (!Held(bitmap, &w, &h) || bitmap->GetPhotoEdits().comment.empty()) return 0;
  // In the bitmap's text options, where its comment layout puts it.
  CScrollingTextGenerator text;
  text.ApplySettings(bitmap->GetTextOptions());
  text.SetText(bitmap->GetPhotoEdits().comment.c_str());
  text.Render(bitmap->GetPixelHolder()->GetPackedDIB(), w, h, 0, 0);
  return 1;
}

// The order matters: settings, load, scale, tone effects, comment, and only then the header
// pointer. A failed effect run fails the export only while a video engine exists; without one the
// load carries on.
int LoadPictureForExport(CTzBitmap* bitmap, CPictureExportOptions* request, const BITMAPINFOHEADER** header) {
  if (header != nullptr) *header = nullptr;
  if (request == nullptr || bitmap == nullptr) return 0;
  const std::wstring path(request->sourcePath);
  if (CVideoEngine* engine = GetVideoEngine()) {
    // If the engine's current slide is this same file, compared without regard to case, the load
    // starts only after WaitForNextFrame returns.
    if (SamePathNoCase(engine->GetSlidePath(), path)) engine->WaitForNextFrame();
  }
  SPictureSettings settings;
  settings.scalingQuality = 1;
  settings.stretchToTarget = 0;
  // Both switches must agree. A request left at its defaults has `unedited` at 1 and so gets no
  // edits, although its applyPhotoEdits is 1.
  settings.applyPhotoEdits = request->applyPhotoEdits != 0 && request->unedited == 0 ? 1 : 0;
  settings.scalingOption = 1;
  settings.fitWithoutRotation = request->rotate == 0 ? 1 : 0;
  settings.targetWidth = request->targetWidth;
  settings.targetHeight = request->targetHeight;
  // Keeps FitToTarget and RotateFree from going over to FitByHeight.
  settings.keepFit = 1;
  settings.loadAtOnce = 1;
  // Preset before the `enabled` check, so a refused or failed request reports the target size
  // unless the scaling has stored another.
  request->resultWidth = request->targetWidth;
  request->resultHeight = request->targetHeight;
  if (request->enabled == 0) return 0;
  if (bitmap->Load(path, settings) == 0) return 0;
  int w = 0, h = 0;
  if (!Held(bitmap, &w, &h)) return 0;
  if (request->fitToTarget != 0 && request->targetWidth > 0 && request->targetHeight > 0 &&
      (w != request->targetWidth || h != request->targetHeight)) {
    // Without allowEnlarging only a picture that exceeds the target on some side is scaled:
    // 640x480 stays as it is for an 800x600 target, while 1000x500 is reduced.
    const bool needed = request->allowEnlarging != 0 || w > request->targetWidth || h > request->targetHeight;
    if (needed && ScalePictureToFit(bitmap, request) == 0) return 0;
  }
  // Read again because ScalePictureToFit may have replaced the holder; the request then reports
  // the size the pixels really have.
  Held(bitmap, &w, &h);
  request->resultWidth = w;
  request->resultHeight = h;
  // An unedited export leaves the tone edits out as well.
  if (settings.applyPhotoEdits != 0 && bitmap->ApplyPhotoEffects() == 0 && GetVideoEngine() != nullptr) return 0;
  if (request->drawComment != 0 && settings.applyPhotoEdits != 0) bitmap->DrawCommentText();
  if (header != nullptr) *header = bitmap->GetPixelHolder()->GetPackedDIB();
  return 1;
}

// The rows count from the bottom because the picture is bottom-up. In a 200x100 rectangle with
// count 4, index 1 gives n = 2 and cells of 100x50, so left is 100 and top is (2 - 0 - 1) * 50 =
// 50: the upper right tile as seen. A count of 5 also gives n = 2, so the index must stay below n
// * n.
void SelectPictureTile(RECT* rect, int count, int index) {
  if (rect == nullptr || count < 2) return;
  const int n = static_cast<int>(std::sqrt(static_cast<double>(count)));
  if (n < 1) return;
  const double cellWidth = static_cast<double>(rect->right - rect->left) / n;
  const double cellHeight = static_cast<double>(rect->bottom - rect->top) / n;
  const double left = rect->left + (index % n) * cellWidth;
  const double top = rect->top + (n - index / n - 1) * cellHeight;
  rect->left = static_cast<LONG>(left);
  rect->top = static_cast<LONG>(top);
  rect->right = static_cast<LONG>(left + cellWidth);
  rect->bottom = static_cast<LONG>(top + cellHeight);
}

int DrawPicture(CTzBitmap* bitmap, HDC dc, const RECT& rect, const SPictureDrawOptions* options) {
  int w = 0, h = 0;
  if (dc == nullptr || !Held(bitmap, &w, &h)) return 0;
  const int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  if (rw <= 0 || rh <= 0) return 0;
  double m = static_cast<double>(w) / h;
  const double o = static_cast<double>(rw) / rh;
  // Equivalent to (o - 1) * (m - 1) < 0: one of the two is wide and the other tall. With m = 1.5
  // and o = 0.75, 2.25 > 2.125 asks for a turn; a square on either side gives equality and no
  // turn.
  if (options != nullptr && options->autoRotate != 0 && o + m > o * m + 1) {
    // Picture and cell differ in orientation: a quarter turn first.
    CTzRef<CTzBitmapAllocator> allocator(new CTzBitmapAllocator);
    CTzBitmapWrapper* turned = nullptr;
    // The turned buffer has the sides exchanged. If it cannot be allocated the picture is drawn
    // unturned; otherwise the bitmap keeps the turned pixels after the drawing too.
    if (allocator->Allocate(&turned, h, w) != 0) {
      RotateImageClockwise(bitmap->GetPixelHolder()->GetBits(), w, h, turned->GetBits());
      bitmap->SetPixelHolder(turned);
      turned->Release();
      std::swap(w, h);
      m = static_cast<double>(w) / h;
    }
  }
  RECT destination = rect;
  RECT source{0, 0, w, h};
  // Filling cuts the source evenly on two opposite sides and leaves the destination alone. A
  // 300x400 picture in a square cell gives (400 - 300.5) / 2 = 49.75, so 49 rows go at the top and
  // at the bottom.
  if (options != nullptr && options->fillCell != 0) {
    if (m < o) {
      const int b = static_cast<int>((h - (w / o + 0.5)) / 2);
      source.top = b, source.bottom = h - b;
    } else if (m > o) {
      const int c = static_cast<int>((w - (h * o + 0.5)) / 2);
      source.left = c, source.right = w - c;
    }
  } else {
    // Keeping the whole picture shrinks the destination instead: a square picture in a 400x300
    // cell gets an inner width of 300 and moves in by 50 on the left and right.
    if (m < o) {
      const int inner = static_cast<int>(rh * m + 0.5);
      const int shrink = (rw - inner) / 2;
      destination.left += shrink, destination.right -= shrink;
    } else if (m > o) {
      const int inner = static_cast<int>(rw / m + 0.5);
      const int shrink = (rh - inner) / 2;
      destination.top += shrink, destination.bottom -= shrink;
    }
  }
  // Applied after the fit and to the source only, so the chosen tile is stretched over the whole
  // destination.
  if (options != nullptr) CTzBitmap::SelectTile(&source, options->tileCount, options->tileIndex);
  const BITMAPINFOHEADER* header = bitmap->GetPixelHolder()->GetPackedDIB();
  return StretchDIBits(dc, destination.left, destination.top, destination.right - destination.left,
                       destination.bottom - destination.top, source.left, source.top, source.right - source.left,
                       source.bottom - source.top, reinterpret_cast<const BYTE*>(header) + sizeof(BITMAPINFOHEADER),
                       reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY) != 0
             ? 1
             : 0;
}

int DrawPictureFile(HDC dc, const RECT& rect, const std::wstring& path, const SPictureDrawOptions* options,
                    int sourceKind) {
  if (dc == nullptr) return 0;
  CTzRef<CTzBitmap> bitmap(new CTzBitmap);
  SPictureSettings settings;
  settings.stretchToTarget = 0;
  settings.scalingQuality = 1;
  settings.applyPhotoEdits = options != nullptr ? options->applyEdits : 1;
  settings.targetWidth = rect.right - rect.left;
  settings.targetHeight = rect.bottom - rect.top;
  settings.loadAtOnce = 1;
  if (sourceKind == kPictureSourceThumbnail) {
    // LoadThumbnailOf takes no settings, so they are stored in the bitmap beforehand.
    bitmap->SetSettings(settings);
    if (bitmap->LoadThumbnailOf(path, rect) == 0) return 0;
  } else if (bitmap->Load(path, settings) == 0) {
    return 0;
  }
  // The results of the effects and the comment are not checked: a picture without either is still
  // drawn.
  if (settings.applyPhotoEdits != 0) bitmap->ApplyPhotoEffects();
  if (options != nullptr && options->printComment != 0) bitmap->DrawCommentText();
  return DrawPicture(bitmap.Get(), dc, rect, options);
}

int CTzBitmap::LoadForExport(CPictureExportOptions* request, const BITMAPINFOHEADER** header) {
  return LoadPictureForExport(this, request, header);
}

int CTzBitmap::ApplyPhotoEffects() { return ApplyPictureEffects(this); }

int CTzBitmap::DrawCommentText() { return DrawPictureComment(this); }

int CTzBitmap::DrawFile(HDC dc, const RECT& rect, const std::wstring& path, const SPictureDrawOptions* options) {
  return DrawPictureFile(dc, rect, path, options);
}

void CTzBitmap::SelectTile(RECT* rect, int count, int index) { SelectPictureTile(rect, count, index); }

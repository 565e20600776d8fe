#pragma once
// A picture bitmap with its photo edits burnt in, for the thumbnail maker,
// exports and the photo print layouts: the export request and its load,
// the scale into a box, the tone and channel edits through the effect
// chain, the comment drawn into the picture, and the drawing into a device
// context with proportions, cell filling, automatic quarter turns and tiles.

#include <string>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

class CTzBitmap;

// What an export asks for (its fields in the order the callers fill them).
struct CPictureExportOptions {
  // The defaults; the JPEG quality is the setting "JpgExport"/"DefaultJpgQuality".
  CPictureExportOptions();
  wchar_t sourcePath[260] = {};
  wchar_t secondPath[260] = {};
  int enabled = 0;         // 0: the export load fails at once
  int unedited = 1;        // non-zero: the photo edits are left out
  int reservedFirst = 1;
  int applyPhotoEdits = 1;  // the tone and channel edits are burnt in
  int reservedSecond = 0;
  int fitToTarget = 1;     // scaled to the target when the size differs
  int allowEnlarging = 0;  // the fit may enlarge
  int reservedThird = 0;
  int drawComment = 0;     // the comment is drawn into the picture
  int jpegQuality = 90;
  int targetWidth = 0, targetHeight = 0;
  int resultWidth = 0, resultHeight = 0;
  int reservedFourth = 0;
  int rotate = 1;  // 0: the fit leaves the rotation out
};

// The print options the drawing reads.
struct SPictureDrawOptions {
  int applyEdits = 1;
  int autoRotate = 0;
  int fillCell = 0;
  int printComment = 0;
  int tileCount = 1;
  int tileIndex = 0;
};

// 1 and the packed picture (owned by the bitmap) of the prepared picture,
// or 0.
int LoadPictureForExport(CTzBitmap* bitmap, CPictureExportOptions* request, const BITMAPINFOHEADER** header);
// Scales the held picture into the request's target box keeping its
// aspect (the result size stored in the request); 1 on success.
int ScalePictureToFit(CTzBitmap* bitmap, CPictureExportOptions* request);
// The tone and channel edits of the bitmap's edit values burnt into its
// pixels through the photo-effect runner; 0 without pixels or runner.
int ApplyPictureEffects(CTzBitmap* bitmap);
// Draws the bitmap's comment into its pixels; 1 when drawn, 0 without
// pixels or comment.
int DrawPictureComment(CTzBitmap* bitmap);
// Loads the picture file with its edits and draws it into the rectangle;
// 0 for a failed load (before the device context is touched) or a failed
// drawing. `options` may be null (proportions kept, no tiles).
// A source kind of kPictureSourceThumbnail draws the file's thumbnail for
// the rectangle instead of the loaded picture.
constexpr int kPictureSourcePath = 0;
constexpr int kPictureSourceThumbnail = 1;
int DrawPictureFile(HDC dc, const RECT& rect, const std::wstring& path, const SPictureDrawOptions* options,
                    int sourceKind = kPictureSourcePath);
// Draws the held picture into the rectangle; 1 when StretchDIBits drew.
int DrawPicture(CTzBitmap* bitmap, HDC dc, const RECT& rect, const SPictureDrawOptions* options);
// Narrows a source rectangle of a bottom-up picture to one of count tiles
// (n x n with n the integer square root of count), numbered row by row from
// the top left of the visible picture; nothing below 2 tiles.
void SelectPictureTile(RECT* rect, int count, int index);

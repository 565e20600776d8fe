#pragma once
// The image-processing library the picture and effect code calls by name:
// image headers over the caller's memory or allocated float planes, clones,
// regions, and the filters, remaps and rotations of 8-bit colour frames.
//
// Coordinates are memory coordinates: x is the byte column / channels, y the
// row as it lies in memory (row 0 first). For a bottom-left image row 0 is
// the picture's bottom row, so a positive angle turns the picture
// anticlockwise on the screen.

#include <cstdint>

#include "platform/win32/gdi/GdiTypes.h"

constexpr int IPL_DEPTH_8U = 8;
constexpr int IPL_DEPTH_32F = 32;
constexpr int IPL_DATA_ORDER_PIXEL = 0;
constexpr int IPL_ORIGIN_TL = 0;
constexpr int IPL_ORIGIN_BL = 1;
constexpr int IPL_ALIGN_4BYTES = 4;
constexpr int IPL_ALIGN_DWORD = 4;
constexpr int IPL_INTER_NN = 0;
constexpr int IPL_INTER_LINEAR = 1;
// iplDeallocate parts.
constexpr int IPL_IMAGE_HEADER = 1;
constexpr int IPL_IMAGE_DATA = 2;
constexpr int IPL_IMAGE_ROI = 4;
constexpr int IPL_IMAGE_ALL = 31;
// Border modes and sides (iplSetBorderMode).
constexpr int IPL_BORDER_CONSTANT = 0;
constexpr int IPL_BORDER_REPLICATE = 1;
constexpr int IPL_SIDE_TOP = 1;
constexpr int IPL_SIDE_BOTTOM = 2;
constexpr int IPL_SIDE_LEFT = 4;
constexpr int IPL_SIDE_RIGHT = 8;
constexpr int IPL_SIDE_ALL = 15;
// Combinations of several kernels (iplConvolve2D).
constexpr int IPL_SUM = 0;
constexpr int IPL_SUMSQ = 1;
constexpr int IPL_SUMSQROOT = 2;
constexpr int IPL_MAX = 3;
constexpr int IPL_MIN = 4;
// Fixed filters (iplFixedFilter).
enum IplFilter {
  IPL_PREWITT_3x3_V = 0,
  IPL_PREWITT_3x3_H,
  IPL_SOBEL_3x3_V,
  IPL_SOBEL_3x3_H,
  IPL_LAPLACIAN_3x3,
  IPL_LAPLACIAN_5x5,
  IPL_GAUSSIAN_3x3,
  IPL_GAUSSIAN_5x5,
  IPL_HIPASS_3x3,
  IPL_HIPASS_5x5,
  IPL_SHARPEN_3x3,
};

struct IplImage;

struct IplROI {
  int coi = 0;  // channel of interest, 0 for all
  int xOffset = 0;
  int yOffset = 0;
  int width = 0;
  int height = 0;
};

struct IplConvKernel {
  int nCols = 0;
  int nRows = 0;
  int anchorX = 0;
  int anchorY = 0;
  int* values = nullptr;  // nCols x nRows, row by row
  int nShiftR = 0;
};

struct IplImage {
  int nSize = 0;
  int ID = 0;
  int nChannels = 0;
  int alphaChannel = 0;
  int depth = 0;
  char colorModel[4] = {};
  char channelSeq[4] = {};
  int dataOrder = 0;
  int origin = 0;
  int align = 0;
  int width = 0;
  int height = 0;
  IplROI* roi = nullptr;
  IplImage* maskROI = nullptr;
  void* imageId = nullptr;
  void* tileInfo = nullptr;
  int imageSize = 0;
  char* imageData = nullptr;
  int widthStep = 0;
  int BorderMode[4] = {};  // top, bottom, left, right
  int BorderConst[4] = {};
  char* imageDataOrigin = nullptr;
  bool ownsData = false;  // data allocated by the library (freed with IPL_IMAGE_DATA)
};

// A header over no data yet (imageData stays null); null for a channel
// count, depth or size the library does not handle (1 or 3 channels, 8U or
// 32F, positive sizes whose bytes fit 31 bits).
IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align, int width, int height,
                               IplROI* roi, IplImage* maskROI, void* imageId, void* tileInfo);
// Allocates the data of a float header; with doFill every element is fillValue.
void iplAllocateImageFP(IplImage* image, int doFill, float fillValue);
void iplAllocateImage(IplImage* image, int doFill, int fillValue);
void iplSetFP(IplImage* image, float fillValue);
// A new header with its own copy of the data (and of the region).
IplImage* iplCloneImage(const IplImage* image);
IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height);
void iplDeleteROI(IplROI* roi);
// Frees the parts named by flag; the header goes last.
void iplDeallocate(IplImage* image, int flag);
void iplSetBorderMode(IplImage* image, int mode, int from, int constVal);

// dst(x, y) = src at (xMap(x, y), yMap(x, y)); points outside the source
// leave the destination pixel as it is. 8-bit frames, float maps of the
// destination's size.
void iplRemap(IplImage* src, IplImage* xMap, IplImage* yMap, IplImage* dst, int interpolate);
// dst(x, y) = src(x', y') where (x, y) = R(angle) (x', y') + shift;
// destination pixels whose source lies outside are left as they are.
void iplRotate(IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int interpolate);
// The shift that keeps (xCenter, yCenter) in place for iplRotate.
void iplGetRotateShift(double xCenter, double yCenter, double angle, double* xShift, double* yShift);
// Mean of the nCols x nRows neighbourhood with its anchor on the pixel
// (outside pixels by the source's border mode), rounded to nearest.
void iplBlur(IplImage* src, IplImage* dst, int nCols, int nRows, int anchorX, int anchorY);
IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, const int* values, int nShiftR);
void iplDeleteConvKernel(IplConvKernel* kernel);
// Each kernel: sum of weight x pixel, shifted right by nShiftR, then the
// kernels' results combined (IPL_SUM, IPL_SUMSQ, IPL_SUMSQROOT, IPL_MAX,
// IPL_MIN) and saturated to 0..255.
void iplConvolve2D(IplImage* src, IplImage* dst, IplConvKernel** kernels, int nKernels, int combineMethod);
void iplFixedFilter(IplImage* src, IplImage* dst, int filter);
// 3 x 3 minimum (erode) or maximum (dilate) per channel, nIterations times.
void iplErode(IplImage* src, IplImage* dst, int nIterations);
void iplDilate(IplImage* src, IplImage* dst, int nIterations);

// dst = src scaled by xDst / xSrc across and yDst / ySrc down, from the
// source's region of interest (or all of it) into the destination's,
// clipped to it; pixel centres aligned. IPL_INTER_NN or IPL_INTER_LINEAR.
void iplResize(IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate);
// A colour frame header over a 24-bit DIB's own bits (bottom-left origin,
// or top-left for a negative height); *cloneData is set to 0 (nothing is
// copied). Null for other depths or a compressed DIB.
IplImage* iplTranslateDIB(BITMAPINFOHEADER* dib, BOOL* cloneData);

// Colour space: 8-bit three-channel pictures of one size (rows by each
// header's widthStep). The bytes of a pixel are taken in their order as
// R, G, B and written as H, L, S of the double hexcone: L = (max + min) / 2,
// S = (max - min) / (max + min) for L below one half, else
// (max - min) / (2 - max - min), H in degrees from the largest channel,
// stored halved (0..179); each rounded to the nearest step. Nothing for
// other pictures.
void iplRGB2HLS(IplImage* rgbImage, IplImage* hlsImage);
void iplHLS2RGB(IplImage* hlsImage, IplImage* rgbImage);
// The same for one pixel.
void iplRGB2HLSPixel(BYTE r, BYTE g, BYTE b, BYTE* h, BYTE* l, BYTE* s);
void iplHLS2RGBPixel(BYTE h, BYTE l, BYTE s, BYTE* r, BYTE* g, BYTE* b);

// The remap's two code paths: SSE2 (float weights) where the processor has
// it, else bytes (8.8 fixed-point weights). The caller narrows the choice
// by its settings; the result may differ by one grey step between them.
void iplSetUseSSE2(int on);
int iplGetUseSSE2();

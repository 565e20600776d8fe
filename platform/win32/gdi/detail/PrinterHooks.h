#pragma once
// Printer DCs. The drawing layer knows the display only; the print layer
// (platform/win32/print) installs these hooks when it is linked, and a
// printer DC is then a memory DC carrying a PrinterDc: its pixels are the
// current page's raster, its text goes to the page's vector layer, and
// GetDeviceCaps answers for the printer's paper.

#include <cairo.h>

#include <memory>

#include "platform/win32/gdi/GdiTypes.h"

namespace sonvera::gdi {

struct DcObj;
struct PrinterDc;

class PrinterHooks {
 public:
  virtual ~PrinterHooks() = default;
  // CreateDCW/CreateICW for anything but the display: a printer DC, or null
  // with the last error set (ERROR_INVALID_PRINTER_NAME for no such printer).
  virtual HDC CreateDc(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devMode, bool info) = 0;
  virtual int DeviceCaps(const DcObj& dc, int index) = 0;
  // A context in device pixels for text on the current page, or null when
  // the DC has no page open (the text then goes to the DC's pixels).
  virtual cairo_t* TextContext(DcObj& dc) = 0;
};

void SetPrinterHooks(PrinterHooks* hooks);
PrinterHooks* CurrentPrinterHooks();

// A new printer DC (information DC when info) holding printer; memory DCs
// start with the default 1x1 bitmap until a page is selected in.
HDC RegisterPrinterDc(std::shared_ptr<PrinterDc> printer, bool info);

}  // namespace sonvera::gdi

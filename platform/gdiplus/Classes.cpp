// The process-wide objects of the C++ classes: the generic font families
// and string formats. They are made on first use after GDI+ started and
// live for the process, as GDI+'s own do.

#include <mutex>

#include "platform/gdiplus/GdiplusClasses.h"

namespace Gdiplus {

namespace {
std::mutex genericMutex;
}

#define GP_GENERIC(Class, Name, Flat, Native)              \
  const Class* Class::Name() {                              \
    std::lock_guard<std::mutex> lock(genericMutex);         \
    static Class* object = nullptr;                         \
    if (!object) object = new Class(static_cast<Native*>(nullptr)); \
    if (!object->native) {                                  \
      Native* n = nullptr;                                  \
      object->lastResult = DllExports::Flat(&n);            \
      object->native = n;                                   \
    }                                                       \
    return object;                                          \
  }

GP_GENERIC(FontFamily, GenericSansSerif, GdipGetGenericFontFamilySansSerif, GpFontFamily)
GP_GENERIC(FontFamily, GenericSerif, GdipGetGenericFontFamilySerif, GpFontFamily)
GP_GENERIC(FontFamily, GenericMonospace, GdipGetGenericFontFamilyMonospace, GpFontFamily)
GP_GENERIC(StringFormat, GenericDefault, GdipStringFormatGetGenericDefault, GpStringFormat)
GP_GENERIC(StringFormat, GenericTypographic, GdipStringFormatGetGenericTypographic, GpStringFormat)

}  // namespace Gdiplus

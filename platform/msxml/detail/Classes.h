#pragma once
// The creation entry points of this folder's COM classes, for the class
// factories (Classes.cpp).

#include "platform/win32/base/Types.h"

namespace sonvera::xml::detail {
HRESULT CreateDomDocument(REFIID riid, void** out);
HRESULT CreateSaxReader(REFIID riid, void** out);
HRESULT CreateXmlWriter(REFIID riid, void** out);
HRESULT CreateSaxAttributes(REFIID riid, void** out);
}  // namespace sonvera::xml::detail

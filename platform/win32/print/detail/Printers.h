#pragma once
// The print layer's own view of its printers.
#include <string>
#include <vector>

#include "platform/win32/print/Print.h"

namespace sonvera::print {

// Pixels per inch of every printer page (LOGPIXELSX/Y).
constexpr int kDpi = 300;

enum class PrinterKind { Pdf, Cups };

struct PrinterEntry {
  std::wstring name;
  std::wstring description;
  std::string cupsName;  // CUPS destinations
  PrinterKind kind = PrinterKind::Pdf;
  bool isDefault = false;
};

// The PDF printer first, then the CUPS destinations a scheduler names.
std::vector<PrinterEntry> Printers();
bool FindPrinter(const wchar_t* name, PrinterEntry& out);
PrinterEntry DefaultPrinter();
// The fields `in` sets (dmFields) replace `dm`'s; values out of range are
// left at `dm`'s.
void MergeDevMode(DEVMODEW& dm, const DEVMODEW& in);

}  // namespace sonvera::print

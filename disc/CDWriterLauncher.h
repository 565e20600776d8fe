#pragma once
// COVCDRManager: starts the CD-writing program of data discs ("ovcdr" in
// the folder "ovcdr" beside the program) with an argument vector: the files
// go to it through the exchange file (CdWriterExchange.h) in the program's
// temporary folder, the disc is written as an ISO image into the image
// recorder's folder. The program is not waited for: when it ends, a notice
// names the image it wrote, or says that it wrote none with the program's
// error output as the reasons.

#include <functional>
#include <string>
#include <vector>

#include "disc/CdWriterExchange.h"

class COVCDRManager {
 public:
  static constexpr const wchar_t* kExchangeFileName = L"OVCDRExchange.txt";
  static constexpr const char* kApplicationName = "Quib 2004";

  // What the program is told besides its files.
  struct Request {
    std::wstring programTitle;  // the program's display name (may be empty)
    std::wstring tempFolder;    // the exchange file's folder (Windows path)
    std::wstring appKey;        // the installation's settings key
    std::wstring volume;        // the disc's title
    std::wstring image;         // the ISO image to write (Windows path)
  };

  virtual ~COVCDRManager() = default;

  // The writing program's host path: the one set, else "ovcdr/ovcdr" beside
  // the running program when it is there; empty when there is none.
  static std::string GetProgramPath();
  // Sets the program's path (empty: look beside the program again).
  static void SetProgramPath(const std::string& hostPath);
  static bool IsInstalled() { return !GetProgramPath().empty(); }

  // Writes the exchange file; false unless every byte was written.
  static bool WriteExchangeFile(const std::wstring& path, const cdwriter::ExchangeEntries& entries);
  // The program's arguments (without the program itself): the caller's
  // switches, "/apptitle=", "/tempdir=" when given, "/loadfilesfrom=" and
  // "/deletetextfile" when the exchange file was written, the
  // application's name and "/appkey=", then the volume and the image.
  static std::vector<std::string> BuildArguments(const std::vector<std::string>& switches, const Request& request,
                                                 const std::wstring& exchangeFile);
  // Mode 1 (data CD) or 2 (data DVD): writes the exchange file and starts
  // the program; false for another mode, without a program ("Ein
  // Programmteil wurde nicht gefunden. ...") or when it did not start.
  // `ended` (may be empty) runs on the observing thread once the program
  // ended and its notice was shown.
  bool StartDataDisc(const cdwriter::ExchangeEntries& files, int mode, const Request& request,
                     std::function<void()> ended = {});
  // Waits until every program started has ended and its notice was shown.
  static void WaitForPrograms();
};

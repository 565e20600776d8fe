#pragma once
// The print-job manager: knows the layouts, collects their info records for
// a printer setup, keeps one of them selected and forwards printing to it,
// and remembers the last printer used (a per-user setting, validated when it
// is read back). It is a layout itself, so the print dialog and its preview
// drive it like one.

#include <memory>
#include <vector>

#include "images/PhotoPrintLayout.h"

class CWnd;

// The program's binary values, kept in its key of the user's registry (a
// stored printer is the user's own): true when `name` exists as REG_BINARY
// with a size, which `outSize` gets; with a buffer the data is read too,
// a buffer too small still counting as found.
bool ReadProgramRegistryBinary(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* outSize);
bool WriteProgramRegistryBinary(const wchar_t* name, const void* data, DWORD size);

class CPhotoPrint : public IPhotoPrintLayoutInterface {
 public:
  static constexpr int kLayoutCount = 12;
  // Where the last printer is kept (per user).
  static const wchar_t kPrinterKey[];        // "Software\Orvel\sonvera"
  static const wchar_t kDevModeValue[];      // "LastUsedPrintCap"
  static const wchar_t kDevNamesValue[];     // "PrinterInfo"

  CPhotoPrint();
  ~CPhotoPrint() override;
  CPhotoPrint(const CPhotoPrint&) = delete;
  CPhotoPrint& operator=(const CPhotoPrint&) = delete;

  // Not supported (4): the print command fills the list with SetJobFiles.
  int SetFiles(const CFileInfoArray&) override { return photoprint::kNotSupported; }
  const PhotoPrintLayoutInfo* GetInfo() override { return m_Infos.empty() ? nullptr : m_Infos.data(); }
  // All layouts' records in factory order; 1 when the layouts disagree
  // about their counts.
  int GetLayoutInfos(const PhotoPrintLayoutInfo*& infos, int& count, const PRINTDLGW* setup) override;
  // 0, or 1 when no layout is selected (an unknown id keeps the last one).
  int SelectLayout(int id, const PRINTDLGW* setup) override;
  int GetLayoutId() override { return 0; }
  int Print(HDC dc, const PRINTDLGW* setup, const RECT& rect, CCriticalSection* lock,
            const CPhotoPrintOptions& options) override;
  int PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                HWND notify) override;
  // The stored printer, else the default printer: 0, or 1 when neither.
  int InitPrintSetup(PRINTDLGW& setup) override;

  // The factory by index (layout id = index + 1): 0 and the layout, 4 for
  // an index whose layout this program does not print, 8 past the end.
  static int CreateLayout(int index, std::unique_ptr<IPhotoPrintLayoutInterface>& layout, const PRINTDLGW* setup);

  // Reads the stored printer; false (and no handles) when either block is
  // missing or not a well-formed DEVMODEW / DEVNAMES.
  bool LoadPrinter();
  // Takes the setup as the manager's (handles shared) and stores its blocks.
  bool StorePrinter(const PRINTDLGW& setup);
  // A DC for the manager's printer setup; null when none can be made.
  HDC CreatePrinterDC() const;

  // The print command: the dialog "Wiedergabeliste drucken" over the files
  // (booklet content 0 titles, 1 albums to start with), then the job on the
  // chosen printer. The print's result (0 printed), or 2 when the user
  // cancelled; a failed print is reported to the user.
  int PrintWithDialog(const CFileInfoArray& files, int bookletContent, CWnd* parent = nullptr);

  void SetJobFiles(const CFileInfoArray& files);
  const CFileInfoArray& GetJobFiles() const { return m_Files; }
  // The manager's setup; the blocks and the DC in it when the manager ends
  // are the manager's to free (the dialogs share them and put what they
  // replace back here or free it).
  PRINTDLGW& GetPrinterSetup() { return m_Setup; }
  IPhotoPrintLayoutInterface* GetSelectedLayout() const { return m_pSelected.get(); }

 private:
  void FreeStored();

  std::vector<PhotoPrintLayoutInfo> m_Infos;
  bool m_bInfosBuilt = false;
  std::unique_ptr<IPhotoPrintLayoutInterface> m_pSelected;
  PRINTDLGW m_Setup{};
  HGLOBAL m_hStoredDevMode = nullptr;
  HGLOBAL m_hStoredDevNames = nullptr;
  CFileInfoArray m_Files;
};

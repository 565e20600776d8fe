/*
 * Runs a print job from three parts: the job's files, one selected layout and a printer setup. A
 * factory makes the layouts by index; both the info records and the selection come from it, so
 * records rebuilt for a new setup also remake the selected layout. Print calls are forwarded once
 * files and layout are there. The printer's two memory blocks travel between the registry and the
 * setup, and one handle may sit in both the setup and the stored pair, which every freeing step
 * has to respect.
 */
#include "images/PhotoPrint.h"

#include <cstring>
#include <set>

#include "images/CDCoverPrint.h"
#include "images/CDTitleList.h"
#include "images/PhotoLayouts.h"
#include "platform/win32/Windows.h"

const wchar_t CPhotoPrint::kPrinterKey[] = L"Software\\Orvel\\sonvera";
const wchar_t CPhotoPrint::kDevModeValue[] = L"LastUsedPrintCap";
const wchar_t CPhotoPrint::kDevNamesValue[] = L"PrinterInfo";

bool ReadProgramRegistryBinary(const wchar_t* name, void* buffer, DWORD bufferSize, DWORD* outSize) {
  if (outSize != nullptr) *outSize = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, CPhotoPrint::kPrinterKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and gets only type and size. An empty value or one of another
  // type counts as missing.
  bool ok = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
            size > 0;
  if (ok && buffer != nullptr) {
    DWORD read = bufferSize;
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(buffer), &read);
    // A buffer too small for the value still tells its size.
    ok = (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && type == REG_BINARY;
    // With a buffer too small the size from the first query stands: a 200-byte value read into 100
    // bytes gives true and 200. Callers must compare the size before using the data.
    if (status == ERROR_SUCCESS) size = read;
  }
  RegCloseKey(key);
  if (ok && outSize != nullptr) *outSize = size;
  return ok;
}

bool WriteProgramRegistryBinary(const wchar_t* name, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, CPhotoPrint::kPrinterKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  const bool ok = RegSetValueExW(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

namespace {

// Larger stored blocks are not printer records.
constexpr DWORD kMaxStoredBlock = 64 * 1024;

// Returns a movable global block, the kind of handle PRINTDLG works with, which the caller must
// free. The size is asked first, so nothing is allocated for a value over the limit.
HGLOBAL ReadStoredBlock(const wchar_t* name) {
  DWORD size = 0;
  if (!ReadProgramRegistryBinary(name, nullptr, 0, &size) || size > kMaxStoredBlock) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (block == nullptr) return nullptr;
  void* data = GlobalLock(block);
  DWORD read = 0;
  // A value that changed size meanwhile is no record either.
  const bool ok = data != nullptr && ReadProgramRegistryBinary(name, data, size, &read) && read == size;
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// Keeps to the reader's upper limit, so no block is stored that would be refused on loading.
// GlobalSize may exceed the size once asked for; the surplus bytes are stored too.
bool WriteStoredBlock(const wchar_t* name, HGLOBAL block) {
  if (block == nullptr) return false;
  const SIZE_T size = GlobalSize(block);
  if (size == 0 || size > kMaxStoredBlock) return false;
  const void* data = GlobalLock(block);
  if (data == nullptr) return false;
  const bool ok = WriteProgramRegistryBinary(name, data, static_cast<DWORD>(size));
  GlobalUnlock(block);
  return ok;
}

}  // namespace

CPhotoPrint::CPhotoPrint() = default;

CPhotoPrint::~CPhotoPrint() {
  m_pSelected.reset();
  // The setup can share its handles with the stored pair; the set holds each distinct handle once,
  // so none is freed twice.
  std::set<HGLOBAL> blocks{m_Setup.hDevMode, m_Setup.hDevNames, m_hStoredDevMode, m_hStoredDevNames};
  for (HGLOBAL block : blocks)
    if (block != nullptr) GlobalFree(block);
  if (m_Setup.hDC != nullptr) DeleteDC(m_Setup.hDC);
}

// The setup's handles are cleared where they are the stored ones, as they would dangle after
// GlobalFree. Handles it got elsewhere stay untouched.
void CPhotoPrint::FreeStored() {
  for (HGLOBAL* block : {&m_hStoredDevMode, &m_hStoredDevNames}) {
    if (*block == nullptr) continue;
    if (m_Setup.hDevMode == *block) m_Setup.hDevMode = nullptr;
    if (m_Setup.hDevNames == *block) m_Setup.hDevNames = nullptr;
    GlobalFree(*block);
    *block = nullptr;
  }
}

int CPhotoPrint::CreateLayout(int index, std::unique_ptr<IPhotoPrintLayoutInterface>& layout,
                              const PRINTDLGW* setup) {
  layout.reset();
  if (index < 0 || index >= kLayoutCount) return photoprint::kNoDc;
  switch (index) {
    case 0: layout = std::make_unique<CMPLSingle>(); break;
    case 1: layout = std::make_unique<CMPL2PerPage>(); break;
    case 2: layout = std::make_unique<CMPL4PerPage>(); break;
    case 3: layout = std::make_unique<CMPL8PerPage>(); break;
    // The photo sizes' and the booklet's counts per sheet follow the chosen
    // printer's paper.
    case 4: layout = std::make_unique<CMPL09x13>(setup); break;
    case 5: layout = std::make_unique<CMPL10x15>(setup); break;
    case 6: layout = std::make_unique<CMPL13x18>(setup); break;
    case 7: layout = std::make_unique<CMPL20x30>(setup); break;
    case 8: layout = std::make_unique<CMPLCDBooklet>(setup); break;
    case 9: layout = std::make_unique<CMPLCDTitleList>(); break;
    case 10: layout = std::make_unique<CMPL36PerPage>(); break;
    default: layout = std::make_unique<CMPLIndexPrint>(); break;
  }
  return photoprint::kOk;
}

int CPhotoPrint::GetLayoutInfos(const PhotoPrintLayoutInfo*& infos, int& count, const PRINTDLGW* setup) {
  // Without a setup the last records are returned, whatever setup they were built for. With one
  // they are built anew, as counts per page can depend on its paper; pointers handed out earlier
  // are then stale.
  if (m_bInfosBuilt && setup == nullptr) {
    infos = m_Infos.data();
    count = static_cast<int>(m_Infos.size());
    return photoprint::kOk;
  }
  m_Infos.clear();
  m_bInfosBuilt = false;
  int counted = 0;
  for (int index = 0; index < kLayoutCount; ++index) {
    std::unique_ptr<IPhotoPrintLayoutInterface> layout;
    if (CreateLayout(index, layout, setup) != photoprint::kOk) continue;
    const PhotoPrintLayoutInfo* records = nullptr;
    int n = 0;
    layout->GetLayoutInfos(records, n, setup);
    counted += n;
  }
  std::vector<PhotoPrintLayoutInfo> collected;
  collected.reserve(static_cast<std::size_t>(counted));
  for (int index = 0; index < kLayoutCount; ++index) {
    std::unique_ptr<IPhotoPrintLayoutInterface> layout;
    if (CreateLayout(index, layout, setup) != photoprint::kOk) continue;
    const PhotoPrintLayoutInfo* records = nullptr;
    int n = 0;
    layout->GetLayoutInfos(records, n, setup);
    // The records belong to a layout that ends with this turn of the loop, so they are copied out
    // here.
    for (int i = 0; i < n && records != nullptr; ++i) collected.push_back(records[i]);
  }
  if (static_cast<int>(collected.size()) != counted) return photoprint::kFailed;
  m_Infos = std::move(collected);
  m_bInfosBuilt = true;
  infos = m_Infos.data();
  count = static_cast<int>(m_Infos.size());
  // The chosen layout is made again for the setup the infos were made for.
  if (m_pSelected && setup != nullptr) SelectLayout(m_pSelected->GetLayoutId(), setup);
  return photoprint::kOk;
}

// Makes layouts in turn until one reports the id and replaces the selection only on a match.
// GetLayoutInfos cannot call back into this method from here, since it reselects only for a
// non-null setup.
int CPhotoPrint::SelectLayout(int id, const PRINTDLGW* setup) {
  if (!m_bInfosBuilt) {
    const PhotoPrintLayoutInfo* infos = nullptr;
    int count = 0;
    GetLayoutInfos(infos, count, nullptr);
  }
  for (int index = 0; index < kLayoutCount; ++index) {
    std::unique_ptr<IPhotoPrintLayoutInterface> layout;
    if (CreateLayout(index, layout, setup) != photoprint::kOk) continue;
    if (layout->GetLayoutId() == id) {
      m_pSelected = std::move(layout);
      break;
    }
  }
  if (!m_pSelected) return photoprint::kFailed;
  m_pSelected->SetFiles(m_Files);
  return photoprint::kOk;
}

int CPhotoPrint::Print(HDC dc, const PRINTDLGW* setup, const RECT& rect, CCriticalSection* lock,
                       const CPhotoPrintOptions& options) {
  if (m_Files.GetCount() == 0) return photoprint::kNoFiles;
  if (!m_pSelected) return photoprint::kNoLayout;
  return m_pSelected->Print(dc, setup, rect, lock, options);
}

int CPhotoPrint::PrintPage(HDC dc, const PRINTDLGW* setup, const std::atomic<bool>* cancel, const RECT& rect,
                           CCriticalSection* lock, bool quick, const CPhotoPrintOptions& options, int page,
                           HWND notify) {
  if (m_Files.GetCount() == 0) return photoprint::kNoFiles;
  if (!m_pSelected) return photoprint::kNoLayout;
  return m_pSelected->PrintPage(dc, setup, cancel, rect, lock, quick, options, page, notify);
}

// The two ways leave different records: a stored printer gives handles that remain the manager's
// and no DC, the default printer gives new handles and a DC.
int CPhotoPrint::InitPrintSetup(PRINTDLGW& setup) {
  std::memset(&setup, 0, sizeof(setup));
  setup.lStructSize = PRINTDLGW_SIZE_WIN32;
  if (LoadPrinter()) {
    setup.hDevMode = m_hStoredDevMode;
    setup.hDevNames = m_hStoredDevNames;
    return photoprint::kOk;
  }
  // PD_RETURNDEFAULT makes PrintDlg answer without a dialog and needs both handles null, as the
  // memset left them. The flags are cleared afterwards, or a later dialog on this record would not
  // appear.
  setup.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  if (!PrintDlgW(&setup)) {
    setup.Flags = 0;
    return photoprint::kFailed;
  }
  setup.Flags = 0;
  return photoprint::kOk;
}

// Frees the blocks loaded before, so copies of those handles are invalid after this call even when
// it returns false. The two blocks count only as a pair.
bool CPhotoPrint::LoadPrinter() {
  FreeStored();
  HGLOBAL mode = ReadStoredBlock(kDevModeValue);
  HGLOBAL names = mode != nullptr ? ReadStoredBlock(kDevNamesValue) : nullptr;
  DEVMODEW devMode{};
  sonvera::print::DevNamesInfo info;
  // A damaged or foreign record counts as none: the default printer then.
  if (mode == nullptr || names == nullptr || !sonvera::print::ReadDevModeHandle(mode, devMode) ||
      !sonvera::print::ReadDevNamesHandle(names, info) || info.device.empty()) {
    if (mode != nullptr) GlobalFree(mode);
    if (names != nullptr) GlobalFree(names);
    return false;
  }
  m_hStoredDevMode = mode;
  m_hStoredDevNames = names;
  return true;
}

// The setup is taken over even when it lacks a block and nothing can be stored. True means that
// both blocks were written.
bool CPhotoPrint::StorePrinter(const PRINTDLGW& setup) {
  if (&setup != &m_Setup) m_Setup = setup;
  if (setup.hDevMode == nullptr || setup.hDevNames == nullptr) return false;
  if (!WriteStoredBlock(kDevModeValue, setup.hDevMode)) return false;
  return WriteStoredBlock(kDevNamesValue, setup.hDevNames);
}

// The caller must delete the DC. The names are required, since they tell driver and device;
// without a readable DEVMODE the driver's defaults apply.
HDC CPhotoPrint::CreatePrinterDC() const {
  DEVMODEW mode{};
  sonvera::print::DevNamesInfo names;
  if (m_Setup.hDevNames == nullptr || !sonvera::print::ReadDevNamesHandle(m_Setup.hDevNames, names)) return nullptr;
  const bool haveMode = m_Setup.hDevMode != nullptr && sonvera::print::ReadDevModeHandle(m_Setup.hDevMode, mode);
  return CreateDCW(names.driver.c_str(), names.device.c_str(), names.output.empty() ? nullptr : names.output.c_str(),
                   haveMode ? &mode : nullptr);
}

// The selected layout keeps its own list and is told as well. Do not pass the list from
// GetJobFiles: it would be emptied before it is read.
void CPhotoPrint::SetJobFiles(const CFileInfoArray& files) {
  m_Files.RemoveAll();
  m_Files.Append(files);
  m_Files.SetPath(files.GetPath());
  m_Files.SetName(files.GetName());
  if (m_pSelected) m_pSelected->SetFiles(m_Files);
}

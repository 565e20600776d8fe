/*
 * Lists the CD recorders, opens and describes the disc of one of them, and writes a text log of
 * what happened. LoadSupport fills the list of CBurnDvdSupport; CDVDRecorder::OpenDisc copies one
 * record out of it and moves from state 0 to 1, and LockDisc moves on to 2. A locked disc must be
 * unlocked before CloseDisc has an effect. CAudioBurnSupport answers its queries by loading the
 * same kind of list, copying it and freeing it again. Errors passed to LogKitError end up in the
 * log, whose path and start flag are shared under one mutex.
 */
#include "disc/BurnSupport.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <algorithm>
#include <mutex>

#include "config/CRMCounterTable.h"
#include "platform/win32/process/Modules.h"

namespace {

// Guards the path, the start flag and the file write, so lines from several threads do not mix. It
// is not recursive: code that holds it must not call GetBurnLogPath or LogBurnMessage.
std::mutex g_logMutex;
std::wstring g_logPath;
bool g_logStarted = false;

std::wstring DefaultLogPath() {
  wchar_t module[MAX_PATH] = {};
  const DWORD n = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder(module, n);
  const std::size_t slash = folder.find_last_of(L"\\/");
  // The separator is kept: "C:\App\x.exe" becomes "C:\App\". If the module name cannot be read,
  // the folder is empty and the log goes to the current directory.
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
  return folder + L"sonvera_burn.log";
}

std::wstring Wide(const char* text) {
  std::wstring out;
  // Each byte becomes one character. The step through unsigned char keeps bytes from 0x80 up from
  // being sign-extended: 0xE9 becomes U+00E9. A null pointer gives an empty text.
  for (const char* p = text; p != nullptr && *p != 0; ++p) out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

std::string Utf8(const std::wstring& text) {
  std::string out;
  for (wchar_t w : text) {
    const auto c = static_cast<std::uint32_t>(w);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes for 0x80 to 0x7FF: U+00F6 gives 0xC3 (0xC0 | 3) and 0xB6 (0x80 | 0x36).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Relies on the three CD media having consecutive numbers, 1 to 3, in KitMedium.
bool IsCdMedium(int medium) { return medium >= eKitMediumCdRom && medium <= eKitMediumCdRw; }

// The medium of a recorder's disc: the image recorders hold a CD-R.
int MediumOf(const BurnDiscInfo& disc) {
  // Types 1 to 6 have the same numbers on both sides, while 7, 8 and 9 become 13, 11 and 12.
  switch (disc.mediumType) {
    case 1: case 2: case 3: case 4: case 5: case 6: return static_cast<int>(disc.mediumType);
    case 7: return eKitMediumDvdRwRestricted;
    case 8: return eKitMediumDvdPlusR;
    case 9: return eKitMediumDvdPlusRw;
    default: return eKitMediumUnknown;
  }
}

}  // namespace

const char* GetKitErrorText(int code) {
  static const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {0, "operation succeeded"},
      {1, "operation can not be performed now"},
      {2, "bad handle given as parameter"},
      {3, "bad address given as parameter"},
      {4, "invalid parameter given"},
      {5, "request not allowed"},
      {6, "out of memory"},
      {7, "cancelled by user"},
      {8, "internal error"},
      {11, "illegal or no UID path given"},
      {100, "drive not fully supported"},
      {101, "drive not ready"},
      {102, "no disc in drive"},
      {103, "drive cannot write"},
      {104, "general drive failure occurred"},
      {105, "drive reported a write error"},
      {200, "another disc is already mounted"},
      {201, "no disc is mounted at the time"},
      {202, "disc is not writable"},
      {203, "not enough space on disc"},
      {204, "illegal log. or phys. disc format"},
      {205, "read error occurred on disc"},
      {206, "write error occurred on disc"},
      {207, "disc is locked in drive"},
      {208, "disc is not empty"},
      {400, "source F/D does not exist"},
      {401, "source F/D is not accessible"},
      {402, "no free handle available for F/D"},
      {403, "bad handle given for F/D"},
      {404, "F/D has bad format"},
      {405, "read error occurred in source F/D"},
      {406, "write error occurred in F/D"},
      {407, "general I/O error occurred in F/D"},
      {408, "not enough space for (temp.) F"},
      {409, "name of source F/D is illegal"},
      {410, "no CD-I application in D"},
      {500, "bad catalog number for volume"},
      {501, "bad ISRC for volume"},
      {502, "ID not unique within volume"},
      {503, "F/D already exists in volume"},
      {504, "F/D does not exist in volume"},
      {505, "name of F/D is illegal for volume"},
      {506, "path of F/D is too long for volume"},
      {507, "level of D is too high for volume"},
      {508, "access to F/D is denied"},
  };
  // The codes have gaps, so the table is searched rather than indexed; 9, 10 and 12, for example,
  // end at the text below.
  for (const auto& t : kTexts)
    if (t.code == code) return t.text;
  return "INVALID ERROR CODE";
}

void SetBurnLogPath(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logPath = path;
  // The next line written empties the file at this path, even if the path is the same as before.
  // An empty path brings back the default one.
  g_logStarted = false;
}

std::wstring GetBurnLogPath() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  // The default is worked out on first need and then kept, so later calls return the same path.
  if (g_logPath.empty()) g_logPath = DefaultLogPath();
  return g_logPath;
}

void LogBurnMessage(const std::wstring& line) {
  // Fetched before the lock is taken, because GetBurnLogPath locks the same mutex and would
  // otherwise deadlock.
  const std::wstring path = GetBurnLogPath();
  std::lock_guard<std::mutex> lock(g_logMutex);
  // The first line of a run starts the log anew.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              g_logStarted ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // Set only after a successful open: if the first attempt fails, the next line still starts the
  // file anew.
  g_logStarted = true;
  ::SetFilePointer(file, 0, nullptr, FILE_END);
  const std::string bytes = Utf8(line) + "\n";
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

void LogKitError(const char* where, const char* what, int code) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64] = {};
  std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &local);
  // asctime's text ends with its line break.
  LogBurnMessage(L"!!! AVSDK error at: " + Wide(when) + L"\n");
  // The time line above is written in any case; the detail line needs both texts.
  if (where != nullptr && what != nullptr) {
    LogBurnMessage(L"\t" + Wide(where) + L": " + Wide(what) + L" failed with error " + std::to_wstring(code) + L" - " +
                   Wide(GetKitErrorText(code)));
  }
}

// Examples: 704 kB/s on a CD-R gives 704 / 176 = "4x", 3324 kB/s on a DVD+R gives 3324 / 1385 =
// "2.4x". An unknown medium gives an empty text.
std::wstring FormatRecorderSpeed(int medium, std::uint32_t kBps) {
  wchar_t text[32] = {};
  if (IsCdMedium(medium)) {
    const double x = kBps / 176.0;
    // Adding 0.5 before the cut rounds to the nearest step: 700 / 176 = 3.98 gives 4, not 3.
    std::swprintf(text, std::size(text), L"%dx", static_cast<int>(x + 0.5));
  } else if (medium == eKitMediumDvdPlusR || medium == eKitMediumDvdPlusRw) {
    std::swprintf(text, std::size(text), L"%.1fx", kBps / 1385.0);
  } else if (medium == eKitMediumDvdRom || medium == eKitMediumDvdR || medium == eKitMediumDvdRw ||
             medium == eKitMediumDvdRwRestricted) {
    std::swprintf(text, std::size(text), L"%dx", static_cast<int>(kBps / 1385.0 + 0.5));
  }
  return text;
}

CDVDRecorder::~CDVDRecorder() {
  // CloseDisc ignores a locked disc, so the lock is dropped first. Called from a destructor,
  // CloseDisc is this class's own version, not that of a derived class.
  if (m_state == 2) m_state = 1;
  if (m_state == 1) CloseDisc();
}

bool CDVDRecorder::OpenDisc(int recorderIndex) {
  // A disc already open has to be closed first. Each failure below leaves the state at 0, so the
  // getters that test the state keep answering as if nothing were open.
  if (m_state != 0) return false;
  const std::vector<CdRecorderRecord>& recorders = m_support.Recorders();
  if (recorderIndex < 0 || recorderIndex >= static_cast<int>(recorders.size())) {
    LogKitError("OpenDisc()", "AvDevOpen()", 4);
    return false;
  }
  // The record is copied, so the support may free or reload its list while the disc stays open.
  // The support's list must be loaded at this point; with an empty one each index is refused with
  // error 4.
  m_recorder = recorders[static_cast<std::size_t>(recorderIndex)];
  // A record without a drive letter names no recorder.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(m_recorder.driveLetter)));
  if (letter < 'A' || letter > 'Z') {
    LogKitError("OpenDisc()", "AvDevOpen()", 2);
    return false;
  }
  m_disc = BurnDiscInfo{};
  if (!ReadRecorderDisc(m_recorder, m_disc, m_description)) {
    LogKitError("OpenDisc()", "AvDevGetDiscInfo()", 102);
    return false;
  }
  // Set before LogDiscInfo, which reads the members directly and therefore works although the
  // state is still 0.
  m_medium = MediumOf(m_disc);
  LogDiscInfo();
  // The write speeds of the recorder: bit n-1 of its mask is n-times speed.
  m_speeds.clear();
  // A mask of 0x8B has bits 0, 1, 3 and 7 set and gives 176, 352, 704 and 1408 kB/s. The list
  // comes out in ascending order, and its positions are the speed indexes used by GetSpeed and
  // LockDisc.
  for (int n = 1; n <= 16; ++n)
    if ((m_recorder.config.supportedSpeeds & (1u << (n - 1))) != 0) m_speeds.push_back(static_cast<std::uint32_t>(n * 176));
  m_state = 1;
  return true;
}

void CDVDRecorder::CloseDisc() {
  // Does nothing with no disc open, and nothing with a locked one: UnlockDisc has to come first.
  if (m_state != 1) return;
  m_state = 0;
  m_speeds.clear();
  m_description.clear();
  m_disc = BurnDiscInfo{};
  m_medium = eKitMediumUnknown;
  m_lockedSpeed = -1;
}

bool CDVDRecorder::LockDisc(int speedIndex, int) {
  if (m_state != 1) return false;
  // A disc takes data if it has free sectors and is not finalised. DVD+RW is let through
  // regardless, since it can be written over when full.
  const bool writable = (m_disc.freeSectors > 0 && m_disc.finalisation == 0) || m_medium == eKitMediumDvdPlusRw;
  if (!writable) {
    LogBurnMessage(L"!!! LockDisc() : kann auf dieser Disc nicht schreiben !!!");
    return false;
  }
  // The index is forced into the list: with four speeds, -1 becomes 0 and 9 becomes 3. With no
  // speeds, the value set before stays.
  if (!m_speeds.empty()) m_lockedSpeed = std::min(std::max(speedIndex, 0), static_cast<int>(m_speeds.size()) - 1);
  m_state = 2;
  return true;
}

void CDVDRecorder::UnlockDisc() {
  if (m_state == 2) m_state = 1;
}

int CDVDRecorder::GetSpeedCount() const { return m_state == 0 ? 0 : static_cast<int>(m_speeds.size()); }

bool CDVDRecorder::GetSpeed(int index, BurnSpeed& out) const {
  // On failure the caller's record is left as it was, unlike in GetDiscInfo, which clears it
  // first.
  if (m_state == 0 || index < 0 || index >= static_cast<int>(m_speeds.size())) return false;
  out.kBps = m_speeds[static_cast<std::size_t>(index)];
  out.text = FormatRecorderSpeed(m_medium, out.kBps);
  return true;
}

int CDVDRecorder::FindSpeedIndex(std::uint32_t kBps) const {
  if (m_state == 0 || m_speeds.empty()) return -1;
  int best = 0;
  for (std::size_t i = 1; i < m_speeds.size(); ++i) {
    // The values are unsigned, so the smaller is taken from the larger; a plain difference would
    // wrap round.
    const auto distance = [kBps](std::uint32_t s) { return s > kBps ? s - kBps : kBps - s; };
    // Strictly smaller, so on a tie the earlier, slower speed stays: of 176, 352 and 704, a
    // request for 528 picks 352.
    if (distance(m_speeds[i]) < distance(m_speeds[static_cast<std::size_t>(best)])) best = static_cast<int>(i);
  }
  return best;
}

bool CDVDRecorder::GetDiscInfo(BurnDiscInfo& out) const {
  // Cleared first, so a caller that ignores the result reads default values and not an earlier
  // disc's.
  out = BurnDiscInfo{};
  if (m_state == 0) return false;
  out = m_disc;
  return true;
}

bool CDVDRecorder::FillRecorderInfo(BurnRecorderInfo& out) const {
  out = BurnRecorderInfo{};
  if (m_state == 0) return false;
  return ReadRecorderInfo(m_recorder, out);
}

std::wstring CDVDRecorder::GetDiscDescription() const { return m_state == 0 ? std::wstring() : m_description; }

bool CDVDRecorder::IsWritableMedium() const {
  if (m_state == 0) return false;
  switch (m_medium) {
    // All recordable media of KitMedium; the unknown medium and the two ROM types are left out.
    // Only the kind of medium counts here, not whether room is left.
    case 2: case 3: case 5: case 6: case 11: case 12: case 13: return true;
    default: return false;
  }
}

bool CDVDRecorder::CanWrite() const {
  // Disc type 1 is an empty disc. DVD+R and DVD+RW pass whatever their disc type is; LockDisc
  // makes its own, separate test.
  return m_state != 0 && (m_disc.discType == 1 || m_medium == eKitMediumDvdPlusR || m_medium == eKitMediumDvdPlusRw);
}

bool CDVDRecorder::IsRewritable() const {
  return m_state != 0 && (m_medium == eKitMediumCdRw || m_medium == eKitMediumDvdRw || m_medium == eKitMediumDvdRwRestricted);
}

bool CDVDRecorder::IsDVDPlusRW() const { return m_state != 0 && m_medium == eKitMediumDvdPlusRw; }

// The cast comes before the multiplication so that it is done in 64 bits: 360000 sectors give
// 737280000 bytes.
std::uint64_t CDVDRecorder::GetFreeBytes() const { return m_state == 0 ? 0 : std::uint64_t(m_disc.freeSectors) * 2048; }

std::uint64_t CDVDRecorder::GetCapacityBytes() const {
  return m_state == 0 ? 0 : std::uint64_t(m_disc.capacitySectors) * 2048;
}

bool CDVDRecorder::EraseDisc(bool) {
  if (m_state == 0) return false;
  // An image recorder's disc is a CD-R: nothing can be erased.
  LogKitError("EraseDisc()", "AvDevErase()", 202);
  return false;
}

void CDVDRecorder::LogDiscInfo() const {
  LogBurnMessage(L"***** discInfo ******\n");
  // Indexed by the medium number, so the order has to follow KitMedium from 0 to 6; the higher
  // numbers are handled one by one.
  static const wchar_t* const kMedia[] = {L"\tMEDIA:\tunknown media type\n", L"\tMEDIA:\tCD-ROM\n", L"\tMEDIA:\tCD-R\n",
                                          L"\tMEDIA:\tCD-RW\n", L"\tMEDIA:\tDVD-ROM\n", L"\tMEDIA:\tDVD-R\n",
                                          L"\tMEDIA:\tDVD-RW\n"};
  if (m_medium >= 0 && m_medium <= 6) LogBurnMessage(kMedia[m_medium]);
  else if (m_medium == eKitMediumDvdPlusR) LogBurnMessage(L"\tMEDIA:\tDVD+R\n");
  else if (m_medium == eKitMediumDvdPlusRw) LogBurnMessage(L"\tMEDIA:\tDVD+RW\n");
  else if (m_medium == eKitMediumDvdRwRestricted) LogBurnMessage(L"\tMEDIA:\tDVD-RW preformatted\n");
  else LogBurnMessage(L"\t*** INVALID MEDIA TYPE ****\n");
  // The layer's disc types: 0 empty, 1 single session, 2 multi session.
  switch (m_disc.discType) {
    // The codes tested are 1, 2 and 4, the same ones CAudioBurnSupport::GetDiscInfo gives for
    // empty, single-session and multi-session discs.
    case 1: LogBurnMessage(L"\tTYPE:\tdisc is empty\n"); break;
    case 2: LogBurnMessage(L"\tTYPE:\tsingle session\n"); break;
    case 4: LogBurnMessage(L"\tTYPE:\tmulti session\n"); break;
    default: LogBurnMessage(L"\tTYPE:\t**** INVALID DISC TYPE ****\n"); break;
  }
  LogBurnMessage(L"\tFirstTrack:\t" + std::to_wstring(m_disc.firstTrack));
  LogBurnMessage(L"\tLastTrack:\t" + std::to_wstring(m_disc.lastTrack));
  LogBurnMessage(L"\tSessions:\t" + std::to_wstring(m_disc.sessions));
  LogBurnMessage(L"\tLast Session is open:\t" + std::to_wstring(m_disc.finalisation == 0 ? 1 : 0));
  LogBurnMessage(L"\tfree sectors:\t " + std::to_wstring(m_disc.freeSectors));
  LogBurnMessage(L"\tcapacity in sectors\t" + std::to_wstring(m_disc.capacitySectors));
  LogBurnMessage(L"\tsimulation mode:\t" + std::to_wstring(m_recorder.config.simulationPreset));
}

CBurnDvdSupport::CBurnDvdSupport(Lister lister) : m_lister(std::move(lister)) {
  // m_lister is never empty after this, so LoadSupport and ProbeKit can call it without a test.
  if (!m_lister) m_lister = &ListCdRecorders;
}

std::unique_ptr<CBurnRecorder> CBurnDvdSupport::CreateRecorder() const { return std::make_unique<CDVDRecorder>(*this); }

int CBurnDvdSupport::LoadSupport() {
  // Replaces the whole list, so an index or a reference into Recorders() from before this call
  // must not be used afterwards.
  m_recorders = m_lister();
  m_count = static_cast<int>(m_recorders.size());
  LogBurnMessage(L"loading avsdk support ...");
  LogBurnMessage(L"\tCopyright - Sonvera");
  LogBurnMessage(L"\tSonvera - CD-Abbild");
  if (m_count == 0) {
    // Code 12 is not in the table of GetKitErrorText, so the line ends with that function's text
    // for other codes.
    LogKitError("LoadSupport()", "?", 12);
    FreeRecorderList();
    return 12;
  }
  return 0;
}

void CBurnDvdSupport::FreeRecorderList() {
  m_recorders.clear();
  m_count = 0;
}

std::wstring CBurnDvdSupport::GetRecorderName(int index) const {
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return L"wrong recorder number";
  const CdRecorderRecord& r = m_recorders[static_cast<std::size_t>(index)];
  return Wide(r.vendor.c_str()) + L" - " + Wide(r.product.c_str());
}

char CBurnDvdSupport::GetRecorderDriveLetter(int index) const {
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return 0;
  const char letter = m_recorders[static_cast<std::size_t>(index)].driveLetter;
  // Upper case becomes lower case ('E' gives 'e'); any other value, 0 included, is passed on as it
  // is.
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

void CBurnDvdSupport::OpenRecorderTray(int index) const {
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return;
  // An image recorder has no tray: the control fails as on a drive
  // without one, and the second try with the commands 3 and 1 too.
  LogKitError("OpenRecorderTray()", "AvDevControl()", 5);
  LogKitError("OpenRecorderTray()", "AvDevControl()", 5);
}

void CBurnDvdSupport::CloseRecorderTray(int index) const {
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return;
  LogKitError("CloseRecorderTray()", "AvDevControl()", 5);
}

bool CBurnDvdSupport::IsDvdCapable(int index) const {
  if (index < 0 || index >= static_cast<int>(m_recorders.size())) return false;
  const std::uint32_t c = m_recorders[static_cast<std::size_t>(index)].capabilities;
  // One of the two DVD write capabilities is enough.
  return (c & (kRecorderDvdMinusR | kRecorderDvdPlusR)) != 0;
}

bool CBurnDvdSupport::HasRecorderNamed(const std::string& vendor, const std::string& product) const {
  for (const CdRecorderRecord& r : m_recorders) {
    // Compared over the record's texts (at most 9 and 17 characters).
    const std::string v = r.vendor.substr(0, 9), p = r.product.substr(0, 17);
    // The texts given must begin with the record's texts, not the other way round: a record "ABC"
    // matches a given "ABC Corp", but a given "AB" does not match it. A record with an empty
    // vendor or product is passed over, because an empty text would match anything.
    if (vendor.compare(0, v.size(), v) == 0 && product.compare(0, p.size(), p) == 0 && !v.empty() && !p.empty())
      return true;
  }
  return false;
}

bool CBurnDvdSupport::HasRecorderAt(std::uint8_t adapter, std::uint8_t id, std::uint8_t lun) const {
  for (const CdRecorderRecord& r : m_recorders)
    if (r.hostAdapter == adapter && r.targetId == id && r.lun == lun) return true;
  return false;
}

int CBurnDvdSupport::ProbeKit() {
  (void)m_lister();
  // The result of the listing is dropped: the loaded list and its count stay as they were, and the
  // answer is 1 even with no recorder.
  m_probed[0] = m_probed[1] = 1;
  return 1;
}

CBurnDvdSupport& GetBurnSupport() {
  // Built on the first call and shared from then on, so one caller's LoadSupport or
  // FreeRecorderList changes the list for the others too.
  static CBurnDvdSupport support;
  return support;
}

std::vector<CdRecorderRecord> LoadBurnSupportRecorders() {
  CBurnDvdSupport& support = GetBurnSupport();
  if (support.LoadSupport() != 0) return {};
  // Copied before the list is freed. The shared support is left empty, so whoever needs its
  // indexes has to call LoadSupport again.
  std::vector<CdRecorderRecord> recorders = support.Recorders();
  support.FreeRecorderList();
  return recorders;
}

bool MergeRecorderInfo(BurnRecorderInfo* record, const BurnRecorderInfo* other) {
  if (record == nullptr || other == nullptr) return false;
  if (record->vendor.empty()) record->vendor = other->vendor;
  if (record->product.empty()) record->product = other->product;
  if (record->revision.empty()) record->revision = other->revision;
  // 0 counts as not known, here and for the letter, adapter, id and lun below; a value already
  // present is not overwritten.
  if (record->cacheBytes == 0) record->cacheBytes = other->cacheBytes;
  if (record->driveLetter == 0) record->driveLetter = other->driveLetter;
  if (record->adapter == 0) record->adapter = other->adapter;
  if (record->scsiId == 0) record->scsiId = other->scsiId;
  if (record->lun == 0) record->lun = other->lun;
  // Capabilities are joined, not replaced: 0x100004 from the other record adds only 0x4, as bit 20
  // lies outside the mask.
  record->capabilities |= other->capabilities & 0xFFFFFu;
  return true;
}

bool CAudioBurnSupport::FindRecorder(int recorderIndex, CdRecorderRecord& recorder) const {
  // The list of this support is loaded and freed again below, so a list a caller had loaded in it
  // is gone after the query.
  CBurnDvdSupport& support = m_pSupport != nullptr ? *m_pSupport : GetBurnSupport();
  std::vector<CdRecorderRecord> recorders;
  char letter = 0;
  if (support.LoadSupport() == 0) {
    // The letter and the records are taken before FreeRecorderList empties the list.
    letter = support.GetRecorderDriveLetter(recorderIndex);
    recorders = support.Recorders();
    support.FreeRecorderList();
  } else {
    // With nothing in the support's list, the index plays no part: ChooseCdRecorder picks from the
    // machine's own recorders.
    recorders = ListCdRecorders();
    const int chosen = ChooseCdRecorder(nullptr, recorders, -1);
    if (chosen < 0) return false;
    letter = recorders[static_cast<std::size_t>(chosen)].driveLetter;
  }
  // Letter 0 comes from an index outside the list or from a record without a drive letter.
  if (letter <= 0) return false;
  // The search goes by letter: upper case first, since GetRecorderDriveLetter hands out lower
  // case, then lower case.
  const int found = ChooseCdRecorder(nullptr, recorders, std::toupper(static_cast<unsigned char>(letter)));
  if (found < 0) {
    // The list's letters may be kept in lower case.
    const int lower = ChooseCdRecorder(nullptr, recorders, std::tolower(static_cast<unsigned char>(letter)));
    if (lower < 0) return false;
    recorder = recorders[static_cast<std::size_t>(lower)];
    return true;
  }
  recorder = recorders[static_cast<std::size_t>(found)];
  return true;
}

bool CAudioBurnSupport::GetDiscInfo(int recorderIndex, BurnDiscInfo* out) const {
  if (out == nullptr) return false;
  *out = BurnDiscInfo{};
  CdRecorderRecord recorder;
  if (!FindRecorder(recorderIndex, recorder)) return false;
  const CdRecorderConfig& c = recorder.config;
  // Translates the configuration's disc types into those of BurnDiscInfo, for example 0 (empty) to
  // 1 and 2 (several sessions) to 4. Unlisted values give 0.
  switch (c.discType) {
    case 0: out->discType = 1; break;
    case 1:
      // Type 1 is split further by the track list: without one the result is 1, a control byte of
      // 0x12 gives 7 and 0x14 gives 2.
      out->discType = !recorder.hasTrackList ? 1
                      : recorder.firstTrackControl >= 0x10 && recorder.firstTrackControl <= 0x13 ? 7
                                                                                                  : 2;
      break;
    case 2: out->discType = 4; break;
    case 3: out->discType = 5; break;
    case 4: out->discType = 6; break;
    case 5: out->discType = 3; break;
    case 6: out->discType = 9; break;
    default: out->discType = 0; break;
  }
  // The session count below is last minus first, plus one if the last track lies in the last
  // session: sessions 1 to 3 give 3 with that flag and 2 without it.
  out->firstTrack = c.firstTrack;
  out->lastTrack = c.lastTrack;
  // The last track lies in the last session: that session counts too.
  out->sessions = static_cast<std::uint8_t>(c.lastSession - c.firstSession + (c.lastTrackInLastSession ? 1 : 0));
  out->capacitySectors = c.roomFrames;
  out->capacityBytes = std::uint64_t(c.roomFrames) * 2048;
  // On a closed or read-only disc the free room keeps the cleared value from above, while the
  // capacity is reported all the same.
  if (c.writable && !c.closed) {
    out->freeSectors = c.roomFrames;
    out->freeBytes = std::uint64_t(c.roomFrames) * 2048;
  }
  return true;
}

bool CAudioBurnSupport::GetRecorderInfo(int recorderIndex, BurnRecorderInfo* out) const {
  if (out == nullptr) return false;
  *out = BurnRecorderInfo{};
  CdRecorderRecord recorder;
  if (!FindRecorder(recorderIndex, recorder)) return false;
  out->vendor = Wide(recorder.vendor.c_str());
  out->product = Wide(recorder.product.c_str());
  out->revision = Wide(recorder.revision.c_str());
  out->cacheBytes = recorder.cacheBytes;
  // Lower case, like the letters of CBurnDvdSupport::GetRecorderDriveLetter.
  out->driveLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(recorder.driveLetter)));
  // Bits outside this mask are dropped, the DVD write bits that IsDvdCapable tests among them.
  constexpr std::uint32_t kReported = kRecorderSimulation | kRecorderAudioInfo | kRecorderCdRw | kRecorderDiscAtOnce |
                                      kRecorderIndexes | kRecorderSecondGenerationCopies | kRecorderCatalogNumber |
                                      kRecorderIsrc | kRecorderCdText;
  out->capabilities = recorder.capabilities & kReported;
  return true;
}

bool CAudioBurnSupport::PrintCover(const std::wstring& path, const AudioCdTocSource& playlist) const {
  // Counted before the file is written, so an attempt that fails counts too.
  ++g_crmPRINT_Extern;
  return WriteCoverPrintToc(path, playlist);
}

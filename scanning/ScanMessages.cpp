/*
 * Carries scan jobs across a restart and hands scan events over to the GUI thread. Each job class
 * writes its fields into its own section of an ini file by calling its base class first, then
 * adding its own keys; loading follows the same chain. Reading back starts from the stored type
 * number, which picks the class to create before that object loads the rest. Bulk jobs keep their
 * items in a list under the job's own lock, because several workers take from it while others add.
 * Events and a walked tree's records cross threads through small locked holders.
 */
#include "scanning/ScanMessages.h"

#include <chrono>
#include <cwchar>
#include <cwctype>

#include "config/IniFile.h"
#include "media/FileInfo.h"

using OvOSAL::OvString;

// Events still undelivered own their records, so they are freed here; an item without a record
// holds null, which delete accepts.
CMediaScanEngineCallback::~CMediaScanEngineCallback() {
  for (TMainThreadItem& item : m_pending) delete item.record;
}

// Only the pointer is copied into the list, and ownership of the record passes to this callback.
void CMediaScanEngineCallback::QueueEvent(const TMainThreadItem& item) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pending.push_back(item);
}

// The lock is taken afresh for each item and released before OnScanEvent, so a handler may queue
// further events without deadlock; the loop delivers those in the same call.
bool CMediaScanEngineCallback::DeliverQueuedEvents() {
  bool any = false;
  for (;;) {
    TMainThreadItem item{};
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_pending.empty()) break;
      item = m_pending.front();
      m_pending.pop_front();
    }
    if (item.record != nullptr) {
      OnScanEvent(*item.record, item.fileId, item.jobKind, item.result);
    } else {
      // OnScanEvent takes a reference, so an event without a record is given an empty one.
      CFileInfo empty;
      OnScanEvent(empty, item.fileId, item.jobKind, item.result);
    }
    // The record ends here, so a handler must copy what it wants to keep.
    delete item.record;
    any = true;
  }
  return any;
}

void CPendingTreeRecords::Set(std::shared_ptr<CFolderTreeRecords> records) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The destructor of CMSM_ReadFolderTree also calls Set with null. After a real result that
    // call is ignored; for a job dropped unrun it is the first and releases the waiting readers.
    if (m_bSet) return;
    m_bSet = true;
    m_records = std::move(records);
  }
  m_ready.notify_all();
}

// The pointer stays owned by this object and is valid only while it lives. Null means either a
// timeout or that null was set; the predicate also covers a Set that came before the wait.
CFolderTreeRecords* CPendingTreeRecords::Wait(unsigned milliseconds) {
  std::unique_lock<std::mutex> hold(m_lock);
  if (!m_ready.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return m_bSet; })) return nullptr;
  return m_records.get();
}

namespace {

// Flags and options go out as the 32-bit value sign-extended to 64 bits in
// hexadecimal, as the file has always held them.
OvString Hex(DWORD value) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%llx",
                static_cast<unsigned long long>(static_cast<long long>(static_cast<LONG>(value))));
  return OvString(text);
}

OvString Dec(unsigned value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%u", value);
  return OvString(text);
}

// Up to 16 hexadecimal digits; anything else ends the number. The low 32
// bits are the value.
DWORD ReadHex(COVIniFile& ini, const wchar_t* section, const wchar_t* key) {
  const OvString text = ini.GetString(section, key, L"");
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  unsigned long long value = 0;
  for (int digits = 0; digits < 16 && std::iswxdigit(static_cast<wint_t>(*p)); ++digits, ++p) {
    const wchar_t c = *p;
    // Digits sort below letters, so the first test splits them: '7' gives 7, 'F' gives 5 + 10 =
    // 15.
    const unsigned d = c <= L'9' ? unsigned(c - L'0') : unsigned(std::towlower(static_cast<wint_t>(c)) - L'a' + 10);
    value = value << 4 | d;
  }
  // The cast drops the sign extension written by Hex: "ffffffff80000001" reads as 0x80000001. Text
  // without digits gives 0.
  return static_cast<DWORD>(value);
}

// A decimal count or id; text that is not a number reads as `def`, values
// past 32 bits as `def` too.
long long ReadDec(COVIniFile& ini, const wchar_t* section, const wchar_t* key, long long def) {
  const OvString text = ini.GetString(section, key, L"");
  const wchar_t* p = text;
  while (*p == L' ' || *p == L'\t') ++p;
  // A minus sign is no digit, so negative text gives `def`, while "12abc" reads as 12.
  if (*p < L'0' || *p > L'9') return def;
  long long value = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    value = value * 10 + (*p - L'0');
    // Checking after every digit keeps the value small enough that the next multiplication by ten
    // cannot overflow.
    if (value > 0xFFFFFFFFLL) return def;
  }
  return value;
}

// Builds an item's key, for example "Bulk_3_Flags" from "Bulk", 3 and "Flags".
OvString Key(const wchar_t* prefix, int index, const wchar_t* name) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%ls_%d_%ls", prefix, index, name);
  return OvString(text);
}

}  // namespace

// A saved job has no callback in the file, so the two callback flags are cleared: 0x0F becomes
// 0x09, and with the restored mark 0x29.
DWORD RestoredScanFlags(DWORD flags) {
  return (flags & ~DWORD(CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback)) |
         CMediaScanMessage2::mfRestored;
}

bool CMediaScanMessage2::SaveCommon(const wchar_t* section, COVIniFile& ini) {
  bool ok = ini.WriteString(section, L"Type", Dec(m_dwType));
  // The write stands before `&& ok` so that it is still tried after an earlier one failed.
  ok = ini.WriteString(section, L"Flags", Hex(m_dwFlags)) && ok;
  ok = ini.WriteString(section, L"Options", Hex(m_dwOptions)) && ok;
  return ok;
}

// The type is not read here: it was needed earlier to choose the class, and the constructor has
// set it.
void CMediaScanMessage2::LoadCommon(COVIniFile& ini, const wchar_t* section) {
  m_dwFlags = RestoredScanFlags(ReadHex(ini, section, L"Flags"));
  m_dwOptions = ReadHex(ini, section, L"Options");
}

bool CMediaScanMessage2::Save(const wchar_t* section, COVIniFile& ini) {
  if (m_dwType == 0) return false;
  return SaveCommon(section, ini);
}

bool CMediaScanMessage2::Load(COVIniFile& ini, const wchar_t* section) {
  LoadCommon(ini, section);
  return true;
}

namespace {
// Makers of the job types registered from above (types 5 to 15).
std::atomic<CMediaScanMessage2* (*)()> g_typeFactories[16];
}  // namespace

// Types outside 5 to 15 are ignored, so the built-in types 1 to 4 cannot be replaced.
void CMediaScanMessage2::SetTypeFactory(DWORD type, CMediaScanMessage2* (*make)()) {
  if (type >= 5 && type < 16) g_typeFactories[type].store(make);
}

// The new job starts with one reference, which belongs to the caller.
CMediaScanMessage2* CMediaScanMessage2::CreateForType(DWORD type) {
  switch (type) {
    case 1: return new CMSM_NewFolderCheck();
    case 2: return new CMSM_ReadNewFolder();
    case 3: return new CMSM_LoadFile();
    // The default type 0 would make Save refuse the job, so 4 is passed to let a restored job be
    // saved again.
    case 4: return new CMSM_ScanFile(4);
    default: {
      // The maker is loaded once, so the null test and the call use the same pointer even if it is
      // removed meanwhile.
      auto* make = type >= 5 && type < 16 ? g_typeFactories[type].load() : nullptr;
      return make != nullptr ? make() : nullptr;
    }
  }
}

bool CMSM_JobWithPath::Save(const wchar_t* section, COVIniFile& ini) {
  if (!CMediaScanMessage2::Save(section, ini)) return false;
  return ini.WriteString(section, L"Path", m_path);
}

bool CMSM_JobWithPath::Load(COVIniFile& ini, const wchar_t* section) {
  CMediaScanMessage2::Load(ini, section);
  m_path = ini.GetString(section, L"Path", L"");
  // A job without a path counts as incomplete, and ReadUnfinishedScanJobs skips it.
  return !m_path.IsEmpty();
}

bool CMSM_NewFolderCheck::Save(const wchar_t* section, COVIniFile& ini) {
  if (!CMSM_JobWithPath::Save(section, ini)) return false;
  return ini.WriteString(section, L"ViewLongPhaseText", m_bViewLongPhaseText ? L"1" : L"0");
}

bool CMSM_NewFolderCheck::Load(COVIniFile& ini, const wchar_t* section) {
  const bool ok = CMSM_JobWithPath::Load(ini, section);
  m_bViewLongPhaseText = ReadDec(ini, section, L"ViewLongPhaseText", 0) != 0;
  return ok;
}

bool CMSM_SourceJob::Save(const wchar_t* section, COVIniFile& ini) {
  if (!CMSM_JobWithPath::Save(section, ini)) return false;
  bool ok = ini.WriteString(section, L"SourceType", Dec(static_cast<unsigned>(m_nSourceType)));
  ok = ini.WriteString(section, L"SourceName", m_sourceName) && ok;
  return ok;
}

bool CMSM_SourceJob::Load(COVIniFile& ini, const wchar_t* section) {
  const bool ok = CMSM_JobWithPath::Load(ini, section);
  // A negative type survives the unsigned form: -1 is written as 4294967295, still within
  // ReadDec's limit, and the cast turns it back into -1.
  m_nSourceType = static_cast<int>(ReadDec(ini, section, L"SourceType", 0));
  m_sourceName = ini.GetString(section, L"SourceName", L"");
  return ok;
}

bool CMSM_LoadFile::Save(const wchar_t* section, COVIniFile& ini) {
  if (!CMSM_SourceJob::Save(section, ini)) return false;
  return ini.WriteString(section, L"ViewLongPhaseTextByFolder", m_bViewLongPhaseTextByFolder ? L"1" : L"0");
}

bool CMSM_LoadFile::Load(COVIniFile& ini, const wchar_t* section) {
  const bool ok = CMSM_SourceJob::Load(ini, section);
  m_bViewLongPhaseTextByFolder = ReadDec(ini, section, L"ViewLongPhaseTextByFolder", 0) != 0;
  return ok;
}

// ---- bulk jobs ----

bool CMSM_Bulk::AddItem(const CBulkItem& item, bool urgent) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  // Keeps one item per file id. A repeated id takes the new flags and options in place of the old
  // ones, but keeps a callback it already has.
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if (it->fileId != item.fileId) continue;
    it->flags = item.flags;
    it->options = item.options;
    if (!it->callback && item.callback) it->callback = item.callback;
    if (urgent && it != m_items.begin()) m_items.splice(m_items.begin(), m_items, it);
    return true;
  }
  if (urgent) {
    // Urgent items added one after another end up reversed: 7 and then 8 leaves 8 ahead of 7.
    m_items.push_front(item);
  } else {
    m_items.push_back(item);
  }
  return true;
}

// The item leaves the list, so adding the same file id afterwards makes a new item; only the
// caller's copy carries the analysis mark.
bool CMSM_Bulk::TakeItem(CBulkItem& out) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_items.empty()) return false;
  out = m_items.front();
  m_items.pop_front();
  out.inAnalysis = true;
  return true;
}

// Clears options and drops items left with nothing from `keepMask`. With clear 0x88 and keep 0x30,
// options 0x98 become 0x10 and stay, 0x88 become 0 and go, and 0x01 is not touched. The result
// counts dropped items, not changed ones.
int CMSM_Bulk::StripOptions(DWORD clearMask, DWORD keepMask) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  int removed = 0;
  for (auto it = m_items.begin(); it != m_items.end();) {
    if ((it->options & (clearMask | keepMask)) == 0) {
      ++it;
      continue;
    }
    it->options &= ~clearMask;
    if ((it->options & keepMask) == 0) {
      it = m_items.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

int CMSM_Bulk::CountItemsWithOptions(DWORD mask) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  int count = 0;
  for (const CBulkItem& item : m_items)
    if (item.options & mask) ++count;
  return count;
}

int CMSM_Bulk::GetItemCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return static_cast<int>(m_items.size());
}

std::list<CMSM_Bulk::CBulkItem> CMSM_Bulk::GetItems() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_items;
}

bool CMSM_Bulk::Save(const wchar_t* section, COVIniFile& ini) {
  // Working on a copy makes the stored count match the entries and leaves the lock free during the
  // writes.
  const std::list<CBulkItem> items = GetItems();
  if (items.empty() || GetType() == 0) return false;
  bool ok = SaveCommon(section, ini);
  ok = ini.WriteString(section, CountKey(), Dec(static_cast<unsigned>(items.size()))) && ok;
  int index = 0;
  for (const CBulkItem& item : items) {
    ok = ini.WriteString(section, Key(ItemPrefix(), index, L"FileID"), Dec(static_cast<unsigned>(item.fileId))) && ok;
    ok = ini.WriteString(section, Key(ItemPrefix(), index, L"Flags"), Hex(item.flags)) && ok;
    ok = ini.WriteString(section, Key(ItemPrefix(), index, L"Options"), Hex(item.options)) && ok;
    ++index;
  }
  return ok;
}

bool CMSM_Bulk::Load(COVIniFile& ini, const wchar_t* section) {
  LoadCommon(ini, section);
  const long long count = ReadDec(ini, section, CountKey(), 0);
  if (count < 1) return false;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_items.clear();
  for (long long index = 0; index < count; ++index) {
    const int i = static_cast<int>(index);
    // A missing key reads as 0 and fails the range check, so a count that is too large makes the
    // load fail at the first absent entry.
    const long long id = ReadDec(ini, section, Key(ItemPrefix(), i, L"FileID"), 0);
    // Ids are positive 32-bit values; the first one that is not ends the read.
    if (id < 1 || id > 0x7FFFFFFF) return false;
    CBulkItem item;
    item.fileId = static_cast<int>(id);
    item.flags = RestoredScanFlags(ReadHex(ini, section, Key(ItemPrefix(), i, L"Flags")));
    item.options = ReadHex(ini, section, Key(ItemPrefix(), i, L"Options"));
    // Going through AddItem folds repeated ids into one item, and the non-urgent form keeps the
    // file's order.
    AddItem(item, false);
  }
  return true;
}

// ---- the unfinished-jobs file ----

OvString UnfinishedJobSection(int index) {
  wchar_t text[32];
  std::swprintf(text, 32, L"Msg_%d", index);
  return OvString(text);
}

int ReadUnfinishedJobCount(COVIniFile& ini) {
  const long long count = ReadDec(ini, L"Common", L"NumberOfEntries", 0);
  // A count far past the sections a file can hold ends at the last section
  // anyway; cap it so that a damaged count does not spin for hours.
  return count > 1000000 ? 1000000 : static_cast<int>(count);
}

DWORD ReadUnfinishedJobType(COVIniFile& ini, int index) {
  const OvString section = UnfinishedJobSection(index);
  // A missing type reads as 0, for which CreateForType returns null, so the entry is skipped.
  return static_cast<DWORD>(ReadDec(ini, section, L"Type", 0));
}

int WriteUnfinishedScanJobs(COVIniFile& ini, const std::list<TScanRef<CMediaScanMessage2>>& jobs) {
  int written = 0;
  for (const TScanRef<CMediaScanMessage2>& job : jobs) {
    if (!job || job->GetType() == 0) continue;
    const OvString section = UnfinishedJobSection(written);
    // The index moves on only after a successful save, so a failed job's section name is used
    // again for the next one. Jobs of types 1, 0 and 3 that save well give Msg_0, Msg_1 and a
    // count of 2.
    if (job->Save(section, ini)) ++written;
  }
  ini.WriteString(L"Common", L"NumberOfEntries", Dec(static_cast<unsigned>(written)));
  return written;
}

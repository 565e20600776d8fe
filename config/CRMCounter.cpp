#include "config/CRMCounter.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "config/IniFile.h"
#include "config/SecurityAttributes.h"

namespace OvCRM {

namespace {

// Both live until exit on purpose: counters defined in other translation
// units are destroyed after this one's statics, and still ask for the list.
std::shared_ptr<OvList>* g_holder = nullptr;
std::set<const OvList*>* g_liveLists = nullptr;

// Reads and writes of crm.ini from several threads of this process are
// serialised, so an accumulating store reads the number it adds to.
std::mutex& StoreLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The profile-string functions' view of the statistics file: the cached ini
// content, saved at once. A new file is readable by the user alone.
class StatisticsFile {
 public:
  StatisticsFile() {
    OvOSAL::OvPath path = GetStatisticsIniPath();
    if (path.IsEmpty()) return;
    SECURITY_ATTRIBUTES* security = nullptr;
    if (CSecurityAttributes::PrivateFile(attributes_)) security = attributes_.Get();
    ini_ = std::make_unique<COVIniFile>(path.ToString(), 0u, security);
    path_ = path.ToString();
  }
  bool IsOpen() const { return ini_ != nullptr; }
  COVIniFile& Ini() { return *ini_; }
  // Saves the content and keeps the file the user's alone, also a file
  // that an older run created readable for everyone.
  void Save() {
    if (!ini_->Save()) return;
    if (attributes_.HasDescriptor()) attributes_.ApplyToObject(path_.c_str(), SE_FILE_OBJECT, 0);
  }

 private:
  CSecurityAttributes attributes_;
  std::unique_ptr<COVIniFile> ini_;
  std::wstring path_;
};

// The leading decimal digits of a stored text, in 32-bit unsigned arithmetic.
uint32_t LeadingNumber(const wchar_t* text) {
  uint32_t number = 0;
  if (!text) return 0;
  for (const wchar_t* p = text; *p >= L'0' && *p <= L'9'; ++p) number = number * 10u + static_cast<uint32_t>(*p - L'0');
  return number;
}

}  // namespace

// ---------------------------------------------------------------- ICRM

ICRM::~ICRM() {
  std::lock_guard<std::recursive_mutex> lock(OvList::Lock());
  if (!g_liveLists) return;
  for (const OvList* list : *g_liveLists) {
    auto* writable = const_cast<OvList*>(list);
    if (writable->resolver_ == this) writable->resolver_ = nullptr;
  }
}

// ---------------------------------------------------------------- OvBaseType

OvBaseType::OvBaseType(CRM::ESections section_, CRM::EVersion version_, bool accumulate)
    : OvBaseTypeWithoutTemplates(section_, accumulate), crmSection(section_), version(version_) {
  secondFlag = false;
}

OvBaseType::~OvBaseType() { Unregister(); }

void OvBaseType::Unregister() {
  std::lock_guard<std::recursive_mutex> lock(OvList::Lock());
  // Registration being switched off does not leave a pointer behind: a list
  // that is still alive (held by someone) forgets the counter in any case.
  if (list_ && OvList::IsAlive(list_)) list_->Remove(this);
  list_ = nullptr;
}

void OvBaseType::Register() {
  if (!IsRegistrationActive()) return;
  std::shared_ptr<OvList> list = OvList::GetInstance();
  std::lock_guard<std::recursive_mutex> lock(OvList::Lock());
  if (list_ && OvList::IsAlive(list_)) list_->Remove(this);
  list->Add(this);
  list_ = list.get();
}

OvSection OvBaseType::GetSection() const {
  std::lock_guard<std::recursive_mutex> lock(OvList::Lock());
  // The counter's own list first: while that list is being destroyed it is
  // no longer the process's list, and its last walk still names sections.
  ICRM* resolver = nullptr;
  if (list_ && OvList::IsAlive(list_)) {
    resolver = list_->resolver_;
  } else {
    std::shared_ptr<OvList> list = OvList::PeekInstance();
    resolver = list ? list->resolver_ : nullptr;
  }
  if (!resolver) return OvSection();
  return resolver->GetSection(section);
}

OvOSAL::OvString OvBaseType::ReadStored(const OvOSAL::OvString& key, const wchar_t* def, int limit) const {
  OvSection record = GetSection();
  if (record.name.IsEmpty()) return OvOSAL::OvString(def);
  std::lock_guard<std::mutex> lock(StoreLock());
  StatisticsFile file;
  if (!file.IsOpen()) return OvOSAL::OvString(def);
  OvOSAL::OvString text = file.Ini().GetString(record.name, key, def);
  if (text.GetLength() > limit) text = text.Left(limit);
  return text;
}

void OvBaseType::WriteStored(const OvOSAL::OvString& key, const OvOSAL::OvString& value) const {
  OvSection record = GetSection();
  if (record.name.IsEmpty()) return;  // nothing is written before the data manager names the sections
  std::lock_guard<std::mutex> lock(StoreLock());
  StatisticsFile file;
  if (!file.IsOpen()) return;
  // A file that cannot be written loses the count; the program goes on.
  if (file.Ini().WriteString(record.name, key, value)) file.Save();
}

void OvBaseType::Store(const OvOSAL::OvString& key, uint32_t value, bool accumulate) {
  if (!IsRegistrationActive()) return;
  NameSpacesToUnderscores();
  if (value == 0) return;
  OvSection record = GetSection();
  if (record.name.IsEmpty()) return;
  std::lock_guard<std::mutex> lock(StoreLock());
  StatisticsFile file;
  if (!file.IsOpen()) return;
  uint32_t total = value;
  if (accumulate) {
    OvOSAL::OvString stored = file.Ini().GetString(record.name, key, L"0");
    if (stored.GetLength() > 519) stored = stored.Left(519);
    total += LeadingNumber(stored);
  }
  OvOSAL::OvString text;
  text.Format(L"%u", total);
  if (file.Ini().WriteString(record.name, key, text)) file.Save();
}

// ---------------------------------------------------------------- OvInteger

OvInteger::OvInteger(CRM::ESections section_, const OvOSAL::OvString& name_, const OvOSAL::OvString& description_,
                     CRM::EVersion version_, bool accumulate, bool persistent_)
    : OvBaseType(section_, version_, accumulate), loadStored(persistent_) {
  description = description_;
  name = name_;
  OvInteger::Load();
  Register();
}

OvInteger::~OvInteger() {
  Unregister();  // no walk of the list reaches a counter being destroyed
  NameSpacesToUnderscores();
  Store(name, static_cast<uint32_t>(value.load()), IsAccumulating());
}

void OvInteger::Load() {
  if (!loadStored) {
    value.store(0);
    return;
  }
  // The profile integer read: an optional minus sign and leading digits.
  OvOSAL::OvString stored = ReadStored(name, L"0", 519);
  const wchar_t* text = stored;
  bool negative = text && *text == L'-';
  uint32_t number = LeadingNumber(negative ? text + 1 : text);
  value.store(static_cast<int32_t>(negative ? 0u - number : number));
}

void OvInteger::Save() {
  NameSpacesToUnderscores();
  Store(name, static_cast<uint32_t>(value.load()), IsAccumulating());
}

void OvInteger::WriteThrough() {
  if (!secondFlag) return;
  Save();
  Load();
}

OvInteger& OvInteger::operator++() {
  value.fetch_add(1);
  WriteThrough();
  return *this;
}

OvInteger& OvInteger::operator+=(int amount) {
  if (amount > 0) value.fetch_add(amount);
  WriteThrough();
  return *this;
}

OvInteger& OvInteger::operator=(int amount) {
  if (amount > 0) value.store(amount);
  WriteThrough();
  return *this;
}

// ---------------------------------------------------------------- OvString

OvString::OvString(CRM::ESections section_, const OvOSAL::OvString& name_, const OvOSAL::OvString& value,
                   bool keepFirst, CRM::EVersion version_)
    : OvBaseType(section_, version_, true), keepFirst_(keepFirst) {
  value_ = value;
  value_.Replace(L' ', L'_');
  name = name_;
  OvOSAL::OvString stored = ReadStored(name, L"", 260);
  if (keepFirst_ && !stored.IsEmpty()) value_ = stored;
  Register();
}

OvString::~OvString() {
  Unregister();
  OvString::Save();
}

void OvString::Load() {
  std::lock_guard<std::mutex> lock(lock_);
  value_.Empty();
}

void OvString::Save() {
  if (!IsRegistrationActive()) return;
  NameSpacesToUnderscores();
  if (keepFirst_ && !ReadStored(name, L"", 260).IsEmpty()) return;
  WriteStored(name, GetValue());
}

OvOSAL::OvString OvString::GetValue() const {
  std::lock_guard<std::mutex> lock(lock_);
  return value_;
}

void OvString::SetValue(const OvOSAL::OvString& value) {
  std::lock_guard<std::mutex> lock(lock_);
  value_ = value;
  value_.Replace(L' ', L'_');
}

// ---------------------------------------------------------------- OvIntegerSource

OvIntegerSource::OvIntegerSource(CRM::ESections section_, const OvOSAL::OvString& name_,
                                 const OvOSAL::OvString& description_, CRM::EVersion version_, bool accumulate,
                                 bool persistent_)
    : OvInteger(section_, name_, L"none", CRM::eVersion0, accumulate, persistent_),
      button_(section_, name_, description_, version_, accumulate, persistent_),
      other_(section_, name_, description_, version_, accumulate, persistent_) {
  button_.AppendToName(L"_Button");
  other_.AppendToName(L"_Other");
}

OvIntegerSource& OvIntegerSource::operator++(int) {
  if (IsCommandFromControl()) ++button_;
  else ++other_;
  return *this;
}

// ---------------------------------------------------------------- OvIntegerMap

OvIntegerMap::OvIntegerMap(CRM::ESections section_, const OvOSAL::OvString& prefix,
                           const OvOSAL::OvString& description_, CRM::EVersion version_, bool accumulate)
    : OvBaseType(section_, version_, accumulate), prefix_(prefix) {
  description = description_;
  if (IsRegistrationActive()) {
    name = prefix;
    entries_.clear();
    Register();
  }
}

OvIntegerMap::~OvIntegerMap() {
  Unregister();
  OvIntegerMap::Save();
  std::lock_guard<std::mutex> lock(lock_);
  entries_.clear();
}

void OvIntegerMap::Add(const OvOSAL::OvString& key, int amount) {
  if (key.IsEmpty()) return;
  std::wstring full = std::wstring(static_cast<const wchar_t*>(prefix_)) + static_cast<const wchar_t*>(key);
  std::lock_guard<std::mutex> lock(lock_);
  entries_[full] += amount;
}

void OvIntegerMap::Load() {
  std::lock_guard<std::mutex> lock(lock_);
  entries_.clear();
}

void OvIntegerMap::Save() {
  std::map<std::wstring, int32_t> copy;
  {
    std::lock_guard<std::mutex> lock(lock_);
    copy = entries_;
  }
  for (const auto& [key, amount] : copy)
    Store(OvOSAL::OvString(key.c_str()), static_cast<uint32_t>(amount), IsAccumulating());
}

int OvIntegerMap::GetAmount(const OvOSAL::OvString& key) const {
  std::wstring full = std::wstring(static_cast<const wchar_t*>(prefix_)) + static_cast<const wchar_t*>(key);
  std::lock_guard<std::mutex> lock(lock_);
  auto it = entries_.find(full);
  return it == entries_.end() ? 0 : it->second;
}

size_t OvIntegerMap::GetEntryCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return entries_.size();
}

// ---------------------------------------------------------------- OvList

std::recursive_mutex& OvList::Lock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

bool OvList::IsAlive(const OvList* list) { return g_liveLists && g_liveLists->count(list) != 0; }

std::shared_ptr<OvList> OvList::GetInstance() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (!g_holder) {
    if (!g_liveLists) g_liveLists = new std::set<const OvList*>;
    std::shared_ptr<OvList> list(new OvList);
    g_liveLists->insert(list.get());
    g_holder = new std::shared_ptr<OvList>(std::move(list));
  }
  return *g_holder;
}

std::shared_ptr<OvList> OvList::PeekInstance() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return g_holder ? *g_holder : std::shared_ptr<OvList>();
}

void OvList::DestroyInstance() {
  std::shared_ptr<OvList> last;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (!g_holder) return;
    last = std::move(*g_holder);
    delete g_holder;
    g_holder = nullptr;
  }
  // The list's destructor runs here when that was the last reference.
}

OvList::~OvList() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  SaveAll();
  LoadAll();
  for (OvBaseType* counter : counters_)
    if (counter->list_ == this) counter->list_ = nullptr;
  counters_.clear();
  if (g_liveLists) g_liveLists->erase(this);
}

void OvList::Add(OvBaseType* counter) {
  if (!counter) return;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  counters_.push_back(counter);
}

void OvList::Remove(OvBaseType* counter) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = std::find(counters_.begin(), counters_.end(), counter);
  if (it != counters_.end()) counters_.erase(it);
}

bool OvList::Contains(const OvBaseType* counter) const {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return std::find(counters_.begin(), counters_.end(), counter) != counters_.end();
}

size_t OvList::GetCount() const {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return counters_.size();
}

std::vector<OvBaseType*> OvList::GetCounters() const {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return counters_;
}

namespace {

// Global counters are constructed before anything opens an ini file, so
// their destructors would run after the ini library's own statics are gone.
// Once the statistics have a resolver, a handler registered after the ini
// library is in use stores every counter at exit while that library still
// lives; the counters restart at 0, so their destructors write nothing more.
void StoreCountersAtExit() {
  std::shared_ptr<OvList> list = OvList::PeekInstance();
  if (!list || !IsRegistrationActive()) return;
  list->SaveAll();
  list->LoadAll();
}

void RegisterExitStore() {
  static std::once_flag once;
  std::call_once(once, [] {
    {
      std::lock_guard<std::mutex> lock(StoreLock());
      StatisticsFile file;  // brings the ini library's statics to life first
      if (file.IsOpen()) file.Ini().GetString(L"SESSIONS", L"StartCount", L"");
    }
    std::atexit(&StoreCountersAtExit);
  });
}

}  // namespace

void OvList::SetResolver(ICRM* resolver) {
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    resolver_ = resolver;
  }
  if (resolver) RegisterExitStore();
}

ICRM* OvList::GetResolver() const {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return resolver_;
}

void OvList::SaveAll() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::vector<OvBaseType*> walk = counters_;
  for (OvBaseType* counter : walk) counter->Save();
}

void OvList::LoadAll() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::vector<OvBaseType*> walk = counters_;
  for (OvBaseType* counter : walk) counter->Load();
}

}  // namespace OvCRM

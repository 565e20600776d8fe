// IBPP classes over the Firebird client's C API. Statements use XSQLDA with
// bound parameters only; SQL text is never assembled from values here.
#include "platform/ibpp/Ibpp.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dynlib/Library.h"

namespace IBPP {

// ---- exceptions ------------------------------------------------------------
SQLException::SQLException(std::string origin, std::string message, int sqlCode, int engineCode)
    : origin_(std::move(origin)), message_(std::move(message)), sqlCode_(sqlCode), engineCode_(engineCode) {
  // The full text is built once here and kept as a member, in the form "origin: message".
  what_ = origin_ + ": " + message_;
}

LogicException::LogicException(std::string origin, std::string message)
    : origin_(std::move(origin)), message_(std::move(message)) {
  what_ = origin_ + ": " + message_;
}

namespace {

// The Firebird client (and libtommath under it) is loaded with the first
// database or service connection instead of at every start of the program.
#define SONVERA_FBCLIENT_SONAME "libfbclient.so.2"
// The single list of client entry points in use. It is expanded twice, once to declare the members
// of FbApi and once to resolve them by name in LoadFb, so a new client call needs its name added
// here and nowhere else.
#define SONVERA_FBCLIENT_FUNCTIONS(X) \
  X(fb_interpret) X(isc_attach_database) X(isc_blob_info) X(isc_cancel_blob) \
  X(isc_cancel_events) X(isc_close_blob) X(isc_commit_retaining) X(isc_commit_transaction) \
  X(isc_create_blob2) X(isc_create_database) X(isc_database_info) X(isc_detach_database) \
  X(isc_drop_database) X(isc_dsql_allocate_statement) X(isc_dsql_describe) X(isc_dsql_describe_bind) \
  X(isc_dsql_execute) X(isc_dsql_execute2) X(isc_dsql_execute_immediate) X(isc_dsql_fetch) \
  X(isc_dsql_free_statement) X(isc_dsql_prepare) X(isc_dsql_sql_info) X(isc_get_segment) \
  X(isc_open_blob2) X(isc_put_segment) X(isc_que_events) X(isc_rollback_retaining) \
  X(isc_rollback_transaction) X(isc_service_attach) X(isc_service_detach) X(isc_service_query) \
  X(isc_service_start) X(isc_sqlcode) X(isc_start_transaction) X(isc_vax_integer)

// One function pointer per name in the list, null until resolved. The type comes from the
// prototype in ibase.h through decltype, whose operand is not evaluated, so the signatures are
// checked by the compiler without linking against the client library.
struct FbApi {
#define SONVERA_FBCLIENT_MEMBER(name) decltype(&::name) name = nullptr;
  SONVERA_FBCLIENT_FUNCTIONS(SONVERA_FBCLIENT_MEMBER)
#undef SONVERA_FBCLIENT_MEMBER
};

std::string g_fbclient = SONVERA_FBCLIENT_SONAME;  // the tests' seam, read once

// The client's shut-down callback (fb_shutdown_callback, optional: looked
// up on its own so that a client without it still loads).
using FbShutdownCallback = int (*)(const int reason, const int mask, void* arg);
using FbShutdownRegister = ISC_STATUS (*)(ISC_STATUS* status, FbShutdownCallback callback, const int mask, void* arg);
// These flags are atomics because they are touched from different threads: the program asks for
// the refusal, whichever thread first needs the client loads it, and the client calls back when a
// shut-down is requested.
std::atomic<bool> g_refuseSignalShutdown{false};
std::atomic<int> g_refusedSignalShutdowns{0};
std::atomic<bool> g_shutdownCallbackRegistered{false};
std::atomic<void*> g_fbLibrary{nullptr};

// Refuses a shut-down only when the client asks for confirmation and names a signal as the reason,
// and only after RefuseSignalShutdown was called. Other reasons, such as the one ShutdownClient
// passes, get 0 and go ahead.
int OnClientShutdown(const int reason, const int mask, void*) {
  // A non-zero answer to the confirmation cancels that shut-down.
  if (mask == fb_shut_confirmation && reason == fb_shutrsn_signal && g_refuseSignalShutdown.load()) {
    g_refusedSignalShutdowns.fetch_add(1);
    return 1;
  }
  return 0;
}

void RegisterShutdownCallback() {
  void* library = g_fbLibrary.load();
  // Called from both sides, by RefuseSignalShutdown and by LoadFb. Each side stores its own value
  // before it comes here, so whichever arrives last sees both. The exchange stands last in the
  // condition so that the flag is taken only when the other two hold, and it lets just one caller
  // register.
  if (library == nullptr || !g_refuseSignalShutdown.load() || g_shutdownCallbackRegistered.exchange(true)) return;
  std::string error;
  auto add = reinterpret_cast<FbShutdownRegister>(
      sonvera::dynlib::Function(library, g_fbclient, "fb_shutdown_callback", error));
  ISC_STATUS status[20] = {};
  // A failure is reported on stderr and goes no further: the database stays usable without the
  // refusal. The registered flag remains set, so the registration is not tried again.
  if (add == nullptr || add(status, &OnClientShutdown, fb_shut_confirmation, nullptr) != 0) {
    std::fprintf(stderr, "sonvera: the Firebird client's signal shut-down could not be refused: %s\n",
                 add == nullptr ? error.c_str() : "the client refused the callback");
  }
}

// A function-local static is built on first use, and C++ guarantees that this happens once even
// when several threads arrive together.
sonvera::dynlib::Table<FbApi>& FbTable() {
  static sonvera::dynlib::Table<FbApi> table("The Firebird client", "no database can be reached");
  return table;
}

const FbApi* LoadFb() {
  return FbTable().Get([](sonvera::dynlib::Resolver& resolve, FbApi& api) {
    if (!resolve.Open(g_fbclient)) return;
#define SONVERA_FBCLIENT_RESOLVE(name) resolve(api.name, #name);
    SONVERA_FBCLIENT_FUNCTIONS(SONVERA_FBCLIENT_RESOLVE)
#undef SONVERA_FBCLIENT_RESOLVE
    if (!resolve.Ok()) return;
    // The handle is published after the resolver has reported success, so RegisterShutdownCallback
    // and ShutdownClient find either null or a client whose listed functions were resolved. It
    // must be stored before the registration, which reads it.
    g_fbLibrary.store(resolve.Handle());
    RegisterShutdownCallback();
  });
}

// The client's functions; without the client every call is refused as a
// logic error, so nothing is ever called through a missing table.
const FbApi& Fb() {
  const FbApi* api = LoadFb();
  if (api == nullptr) throw LogicException("IBPP", "The Firebird client is not available: " + FbTable().Error());
  return *api;
}

}  // namespace

namespace {

// The status vector of one client call. A fresh one starts zeroed, which reads as success; an
// error is an error-code tag of 1 in the first element followed by a code other than zero.
struct Status {
  ISC_STATUS v[20] = {};
  bool Failed() const { return v[0] == 1 && v[1] != 0; }
};

// Turns a failed status into an SQLException. Both the SQL code and the engine code are kept
// beside the text, so callers can tell errors apart without parsing messages.
[[noreturn]] void Throw(const Status& st, const char* origin) {
  std::string message;
  const ISC_STATUS* p = st.v;
  char line[1024];
  // Each fb_interpret call writes one message line and moves p on through the vector; it returns 0
  // when nothing is left. The vector itself is not changed, so isc_sqlcode can still read it
  // afterwards.
  while (Fb().fb_interpret(line, sizeof line, &p) > 0) {
    if (!message.empty()) message += "\n";
    message += line;
  }
  int sqlCode = static_cast<int>(Fb().isc_sqlcode(st.v));
  throw SQLException(origin, message, sqlCode, static_cast<int>(st.v[1]));
}

void Check(const Status& st, const char* origin) {
  if (st.Failed()) Throw(st, origin);
}

void PutByte(std::string& b, int v) { b.push_back(static_cast<char>(v)); }
// Parameter blocks take integers with the low byte first, whatever the byte order of the machine:
// 300 is written as 0x2C 0x01.
void PutInt16(std::string& b, int v) {
  PutByte(b, v & 0xff);
  PutByte(b, (v >> 8) & 0xff);
}
void PutInt32(std::string& b, uint32_t v) {
  // Shifts by 0, 8, 16 and 24 bits, so a page size of 8192 (0x2000) becomes the bytes 00 20 00 00.
  for (int i = 0; i < 4; ++i) PutByte(b, static_cast<int>((v >> (8 * i)) & 0xff));
}
// DPB/TPB-style clumplet: tag, one length byte, bytes.
void PutString8(std::string& b, int tag, const std::string& s, const char* origin) {
  // The length has a single byte, so 256 would wrap to 0 and the value's bytes would be read as
  // further tags. A longer value is refused before anything is appended.
  if (s.size() > 255) throw LogicException(origin, "Parameter too long");
  PutByte(b, tag);
  PutByte(b, static_cast<int>(s.size()));
  b += s;
}
// Service request clumplet: tag, two length bytes, bytes.
void PutString16(std::string& b, int tag, const std::string& s, const char* origin) {
  // The two-byte length allows up to 65535 bytes; as in PutString8, the check comes before the
  // block is touched.
  if (s.size() > 65535) throw LogicException(origin, "Parameter too long");
  PutByte(b, tag);
  PutInt16(b, static_cast<int>(s.size()));
  b += s;
}

// Reads a little-endian integer of len bytes from an answer buffer. Answers put a two-byte length
// before the value, so callers often use it twice: once for the length and once for the value.
int ReadInt(const unsigned char* p, int len) {
  return static_cast<int>(Fb().isc_vax_integer(reinterpret_cast<const ISC_SCHAR*>(p), static_cast<short>(len)));
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and the month formula below needs no special case.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the year counted from 1 March; the factor 153 / 5 reproduces the run of 30 and 31 day
  // months. 1 January gives (153 * 10 + 2) / 5 + 1 - 1 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves the zero point to 1970-01-01. That date
  // itself has era 4 and day 135080 within it: 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Runs DaysFromCivil backwards: day 0 becomes 719468, which is era 4, day 135080, year 369 of
  // the era and day 306 of the March-based year, and so 1 January 1970 again.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365, so that the last day of a leap
  // year is not counted into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
// Day 0 of Date is 1 January of year 1, which is -719162 on the 1970 scale; the client's day 0 is
// -40587 there. The two conversions below differ by these constants alone.
const int64_t kDay1 = DaysFromCivil(1, 1, 1);
const int64_t kIscEpoch = DaysFromCivil(1858, 11, 17);  // day 0 of ISC_DATE

// Moves from Date's zero point to the client's. 1858-11-17 is day 678575 for Date, and 678575 -
// 719162 + 40587 = 0.
ISC_DATE ToIscDate(const Date& d) { return static_cast<ISC_DATE>(d.GetDays() + kDay1 - kIscEpoch); }
void FromIscDate(ISC_DATE v, Date& d) { d.SetDays(static_cast<int>(v + kIscEpoch - kDay1)); }

}  // namespace

// ---- values ------------------------------------------------------------------
void Date::SetDate(int year, int month, int day) {
  // A coarse range check first; it keeps the year within four digits, which the text forms in
  // Statement::Get rely on. Days that a particular month lacks are caught below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
    throw LogicException("Date::SetDate", "Invalid date");
  int y, m, d;
  // Converting there and back exposes a day that the month does not have: 30 February 2023 comes
  // back as 2 March, so the month differs and the date is refused. days_ is assigned only after
  // that, so a refused date leaves the old value in place.
  CivilFromDays(DaysFromCivil(year, month, day), y, m, d);
  if (m != month) throw LogicException("Date::SetDate", "Invalid date");
  days_ = static_cast<int>(DaysFromCivil(year, month, day) - kDay1);
}
void Date::GetDate(int& year, int& month, int& day) const { CivilFromDays(days_ + kDay1, year, month, day); }
int Date::Year() const {
  int y, m, d;
  GetDate(y, m, d);
  return y;
}
int Date::Month() const {
  int y, m, d;
  GetDate(y, m, d);
  return m;
}
int Date::Day() const {
  int y, m, d;
  GetDate(y, m, d);
  return d;
}
void Date::Today() {
  time_t now = time(nullptr);
  struct tm t;
  localtime_r(&now, &t);
  // struct tm counts years from 1900 and months from 0, hence the two corrections.
  SetDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}
void Time::SetTime(int h, int m, int s, int tt) {
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || tt < 0 || tt > 9999)
    throw LogicException("Time::SetTime", "Invalid time");
  // The unit is a ten-thousandth of a second, as in the client's ISC_TIME, so ticks can be passed
  // on unchanged. 12:34:56.7890 gives 45296 * 10000 + 7890 = 452967890; the largest value,
  // 863999999, still fits an int.
  ticks_ = static_cast<uint32_t>(((h * 60 + m) * 60 + s) * 10000 + tt);
}
void Time::GetTime(int& h, int& m, int& s, int& tt) const {
  h = Hours();
  m = Minutes();
  s = Seconds();
  tt = SubSeconds();
}
void Time::Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  // One tick is 100000 nanoseconds, so 123456789 ns become 1234; the rest is cut off, which keeps
  // the result at 9999 or below.
  SetTime(t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 100000));
}
void Timestamp::Now() {
  // Reads the clock once for both halves. Calling Date::Today and Time::Now in turn could put
  // midnight between them and join the old date to the new time.
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  SetDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  SetTime(t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 100000));
}

// ---- reference counting ---------------------------------------------------------
template <class I>
class Counted : public I {
 public:
  I* AddRef() override {
    refs_.fetch_add(1);
    return this;
  }
  void Release() override {
    // fetch_sub returns the value before the subtraction, so 1 means that this was the last
    // reference. The object must not be touched after this call.
    if (refs_.fetch_sub(1) == 1) delete this;
  }

 private:
  // Starts at zero, so whoever creates an object has to take the first reference: DefineEvent
  // calls AddRef itself, and other code hands the new object to a smart pointer at once.
  std::atomic<int> refs_{0};
};

class DatabaseImpl;
class TransactionImpl;

// ---- events --------------------------------------------------------------------
// One isc_que_events request covers all names of the object. The client
// library calls back on its own thread; the callback only copies the counts.
// Dispatch compares them with the counts of the previous round, calls the
// sinks on the caller's thread and queues the request again.
class EventsImpl : public Counted<IEvents> {
 public:
  EventsImpl(DatabaseImpl* db, bool keepDatabase);
  ~EventsImpl() override;
  void Add(const std::string& name, EventInterface* sink) override;
  void Drop(const std::string& name, EventInterface* sink) override;
  void List(std::vector<std::string>& names) override;
  void Clear() override;
  void Dispatch() override;
  Database DatabasePtr() override;
  // Withdraws the queued request and returns when no callback can still be working on this object.
  // Calling it with nothing queued has no effect.
  void Cancel();  // the attachment goes away

 private:
  static void Callback(void* self, ISC_USHORT length, const ISC_UCHAR* updated);
  void Requeue(bool baseline);
  std::vector<uint32_t> Counts(const std::vector<unsigned char>& buf) const;

  DatabaseImpl* db_;
  // Set just for objects from EventsFactory, which hold the database alive. The object that
  // DefineEvent creates belongs to the database itself, and a reference back would be a cycle that
  // keeps both from being destroyed.
  Database keep_;
  // One event name with its sinks. The position in entries_ is also the position in the request
  // buffer, so the list may change only after Cancel and must be followed by a new baseline
  // request.
  struct Entry {
    std::string name;
    std::vector<EventInterface*> sinks;
  };
  std::vector<Entry> entries_;
  // Both buffers have the same layout: request_ holds the counts already dealt with, result_ the
  // latest counts from the server. Their difference is what Dispatch reports.
  std::vector<unsigned char> request_, result_;
  ISC_LONG id_ = 0;
  // True while an answer is expected. Callback ignores whatever arrives when this is false, for
  // example an answer that crosses with Cancel.
  bool queued_ = false;
  std::mutex mutex_;  // guards result_, fired_, and the callback against Cancel
  std::condition_variable cv_;
  // Set by Callback when new counts lie in result_; cleared when Dispatch or the baseline step in
  // Requeue takes them.
  bool fired_ = false;
  // The client answered the queued request with nothing: the server went
  // away (the client calls every queued request so when its connection
  // breaks).
  bool lost_ = false;
};

// ---- database --------------------------------------------------------------------
class DatabaseImpl : public Counted<IDatabase> {
 public:
  DatabaseImpl(std::string server, std::string name, std::string user, std::string password, std::string role,
               std::string charset, std::string createParams)
      : server_(std::move(server)),
        name_(std::move(name)),
        user_(std::move(user)),
        password_(std::move(password)),
        role_(std::move(role)),
        charset_(charset.empty() ? "UTF8" : std::move(charset)),
        create_(std::move(createParams)) {}
  ~DatabaseImpl() override {
    // An exception leaving a destructor would end the program, so a failed detach is dropped here.
    // Callers who want to know of it call Disconnect themselves first.
    try {
      Disconnect();
    } catch (const Exception&) {
    }
  }
  const char* ServerName() const override { return server_.c_str(); }
  const char* DatabaseName() const override { return name_.c_str(); }
  const char* Username() const override { return user_.c_str(); }
  const char* UserPassword() const override { return password_.c_str(); }
  const char* RoleName() const override { return role_.c_str(); }
  const char* CharSet() const override { return charset_.c_str(); }
  const char* CreateParams() const override { return create_.c_str(); }

  // The client's form for a remote database is "server:name"; without a server the name stands
  // alone and the client opens it as a local one.
  std::string ConnectString() const { return server_.empty() ? name_ : server_ + ":" + name_; }
  // Builds the parameter block that Create and Connect share. Empty user, password and role are
  // left out altogether, while the character set is sent each time, since the constructor replaced
  // an empty one with UTF8.
  std::string Dpb() const {
    std::string dpb;
    PutByte(dpb, isc_dpb_version1);
    if (!user_.empty()) PutString8(dpb, isc_dpb_user_name, user_, "Database::Connect");
    if (!password_.empty()) PutString8(dpb, isc_dpb_password, password_, "Database::Connect");
    if (!role_.empty()) PutString8(dpb, isc_dpb_sql_role_name, role_, "Database::Connect");
    PutString8(dpb, isc_dpb_lc_ctype, charset_, "Database::Connect");
    return dpb;
  }

  void Create(int dialect) override {
    // Unlike Connect, which returns quietly when attached, creating over an open attachment is an
    // error, because the caller would otherwise go on using the wrong database.
    if (handle_) throw LogicException("Database::Create", "Database is already connected");
    if (dialect != 1 && dialect != 3) throw LogicException("Database::Create", "Only dialects 1 and 3 are supported");
    std::string dpb = Dpb();
    // The creation parameters are read as words, not passed on as SQL.
    std::vector<std::string> words;
    {
      std::string w;
      for (char c : create_) {
        // The equals sign separates words just as blanks do, so "page_size=8192" and "PAGE_SIZE =
        // 8192" give the same two words. Letters are raised to upper case, so the comparisons
        // below need one spelling.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=') {
          if (!w.empty()) words.push_back(w), w.clear();
        } else {
          w += static_cast<char>(toupper(static_cast<unsigned char>(c)));
        }
      }
      // The last word usually has no separator after it and would be lost without this.
      if (!w.empty()) words.push_back(w);
    }
    for (size_t i = 0; i < words.size();) {
      if (words[i] == "PAGE_SIZE" && i + 1 < words.size()) {
        int size = 0;
        auto r = std::from_chars(words[i + 1].data(), words[i + 1].data() + words[i + 1].size(), size);
        // The whole word must be a number: "8192K" stops the conversion at the K and is refused
        // instead of being read as 8192.
        if (r.ec != std::errc() || r.ptr != words[i + 1].data() + words[i + 1].size())
          throw LogicException("Database::Create", "Invalid PAGE_SIZE");
        PutByte(dpb, isc_dpb_page_size);
        // The tag is followed by the length of the value, here 4 bytes, and then by the value
        // itself.
        PutByte(dpb, 4);
        PutInt32(dpb, static_cast<uint32_t>(size));
        i += 2;
      } else if (words[i] == "DEFAULT" && i + 3 < words.size() && words[i + 1] == "CHARACTER" &&
                 words[i + 2] == "SET") {
        PutString8(dpb, isc_dpb_set_db_charset, words[i + 3], "Database::Create");
        i += 4;
      } else {
        // Unknown words are errors, so a mistyped option cannot quietly create a database with
        // other settings than the caller asked for.
        throw LogicException("Database::Create", "Unsupported creation parameter: " + words[i]);
      }
    }
    PutByte(dpb, isc_dpb_sql_dialect);
    PutByte(dpb, 4);
    PutInt32(dpb, static_cast<uint32_t>(dialect));
    Status st;
    std::string cs = ConnectString();
    Fb().isc_create_database(st.v, 0, cs.c_str(), &handle_, static_cast<short>(dpb.size()), dpb.data(), 0);
    if (st.Failed()) {
      // The handle doubles as the connected flag, so it is cleared before Throw leaves; Connected
      // then reports false and a new attempt is possible.
      handle_ = 0;
      Throw(st, "Database::Create");
    }
  }

  void Connect() override {
    if (handle_) return;
    std::string dpb = Dpb();
    std::string cs = ConnectString();
    Status st;
    Fb().isc_attach_database(st.v, 0, cs.c_str(), &handle_, static_cast<short>(dpb.size()), dpb.data());
    if (st.Failed()) {
      handle_ = 0;
      Throw(st, "Database::Connect");
    }
  }
  bool Connected() override { return handle_ != 0; }
  void Inactivate() override;
  void Disconnect() override {
    if (!handle_) return;
    // Must come before the detach: cancelling event requests and rolling back transactions both
    // need the attachment handle to be valid still.
    Inactivate();
    Status st;
    Fb().isc_detach_database(st.v, &handle_);
    // A failed detach (the server went away) still ends this attachment, so
    // that Connect can attach again.
    handle_ = 0;
    if (st.Failed()) Throw(st, "Database::Disconnect");
  }
  void Drop() override {
    if (!handle_) throw LogicException("Database::Drop", "Database is not connected");
    Inactivate();
    Status st;
    Fb().isc_drop_database(st.v, &handle_);
    // Unlike Disconnect, a failed drop keeps the handle, because the database still exists and
    // remains attached. Its event requests and transactions have already been ended at this point.
    if (st.Failed()) Throw(st, "Database::Drop");
    handle_ = 0;
  }
  // Asks for a single item. The answer is the item's own code, a two-byte length and the value, so
  // a first byte other than the item means that the question was not answered and the rest must
  // not be read as a number.
  int InfoInt(unsigned char item) {
    if (!handle_) throw LogicException("Database::Info", "Database is not connected");
    char items[] = {static_cast<char>(item), isc_info_end};
    unsigned char buf[64];
    Status st;
    Fb().isc_database_info(st.v, &handle_, sizeof items, items, sizeof buf, reinterpret_cast<char*>(buf));
    Check(st, "Database::Info");
    if (buf[0] != item) throw LogicException("Database::Info", "Unexpected answer");
    int len = ReadInt(buf + 1, 2);
    return ReadInt(buf + 3, len);
  }
  int Dialect() override { return InfoInt(isc_info_db_sql_dialect); }
  void Info(int* ODS, int* ODSMinor, int* PageSize, int* Pages, int* Buffers, int* Sweep, bool* Sync,
            bool* Reserve) override {
    // A null pointer skips its item, and each requested item costs a separate call to the server.
    if (ODS) *ODS = InfoInt(isc_info_ods_version);
    if (ODSMinor) *ODSMinor = InfoInt(isc_info_ods_minor_version);
    if (PageSize) *PageSize = InfoInt(isc_info_page_size);
    if (Pages) *Pages = InfoInt(isc_info_allocation);
    if (Buffers) *Buffers = InfoInt(isc_info_num_buffers);
    if (Sweep) *Sweep = InfoInt(isc_info_sweep_interval);
    if (Sync) *Sync = InfoInt(isc_info_forced_writes) != 0;
    // The server reports "no reserve", so the answer is turned round to give Reserve.
    if (Reserve) *Reserve = InfoInt(isc_info_no_reserve) == 0;
  }
  void DefineEvent(const std::string& name, EventInterface* sink) override {
    // The events object is created with the first definition and reused afterwards, so all names
    // defined through the database share one request.
    if (!own_) {
      own_.reset(new EventsImpl(this, false));
      own_->AddRef();
    }
    own_->Add(name, sink);
  }
  void RemoveEvent(const std::string& name, EventInterface* sink) override {
    if (own_) own_->Drop(name, sink);
  }
  void ClearEvents() override {
    if (own_) own_->Clear();
  }
  void DispatchEvents() override {
    if (own_) own_->Dispatch();
    std::vector<EventsImpl*> list;
    {
      std::lock_guard<std::mutex> lock(listMutex_);
      // Works on a copy so that the lock is not held while handlers run: a handler that creates or
      // releases an Events object enters AttachEvents or DetachEvents, which take the same mutex.
      list = events_;
    }
    for (EventsImpl* e : list) e->Dispatch();
  }
  void* GetHandle() override { return &handle_; }

  void AttachEvents(EventsImpl* e) {
    std::lock_guard<std::mutex> lock(listMutex_);
    events_.push_back(e);
  }
  void DetachEvents(EventsImpl* e) {
    std::lock_guard<std::mutex> lock(listMutex_);
    events_.erase(std::remove(events_.begin(), events_.end(), e), events_.end());
  }
  // Threads that share the attachment start and end transactions of their
  // own at any time: the list of live ones is kept under its lock.
  void AttachTransaction(TransactionImpl* t) {
    std::lock_guard<std::mutex> lock(transactionMutex_);
    transactions_.push_back(t);
  }
  void DetachTransaction(TransactionImpl* t) {
    std::lock_guard<std::mutex> lock(transactionMutex_);
    transactions_.erase(std::remove(transactions_.begin(), transactions_.end(), t), transactions_.end());
  }

  isc_db_handle handle_ = 0;

 private:
  struct OwnDeleter {
    void operator()(EventsImpl* e) const {
      // Cancel comes first, so no request that points to this object is still queued when the
      // reference is given up.
      e->Cancel();
      e->Release();
    }
  };
  std::string server_, name_, user_, password_, role_, charset_, create_;
  std::unique_ptr<EventsImpl, OwnDeleter> own_;
  std::mutex listMutex_;
  // Events objects from EventsFactory, entered by their constructor and removed by their
  // destructor. The pointers own nothing; the objects hold the database, not the other way round.
  std::vector<EventsImpl*> events_;
  std::mutex transactionMutex_;
  std::vector<TransactionImpl*> transactions_;
};

// ---- transaction ------------------------------------------------------------------
class TransactionImpl : public Counted<ITransaction> {
 public:
  // The parameter block depends solely on the constructor's arguments, so it is built once and
  // reused by each Start of this object.
  TransactionImpl(Database db, TAM am, TIL il, TLR lr, TFF flags) : db_(std::move(db)) {
    PutByte(tpb_, isc_tpb_version3);
    PutByte(tpb_, am == amRead ? isc_tpb_read : isc_tpb_write);
    switch (il) {
      case ilConcurrency: PutByte(tpb_, isc_tpb_concurrency); break;
      case ilConsistency: PutByte(tpb_, isc_tpb_consistency); break;
      // Firebird has no dirty read. The nearest level is read committed with record versions,
      // where a reader gets the last committed version at once; ilReadCommitted uses the mode
      // without record versions.
      case ilReadDirty:
        PutByte(tpb_, isc_tpb_read_committed);
        PutByte(tpb_, isc_tpb_rec_version);
        break;
      case ilReadCommitted:
        PutByte(tpb_, isc_tpb_read_committed);
        PutByte(tpb_, isc_tpb_no_rec_version);
        break;
    }
    PutByte(tpb_, lr == lrNoWait ? isc_tpb_nowait : isc_tpb_wait);
    if (flags & tfIgnoreLimbo) PutByte(tpb_, isc_tpb_ignore_limbo);
    if (flags & tfAutoCommit) PutByte(tpb_, isc_tpb_autocommit);
    if (flags & tfNoAutoUndo) PutByte(tpb_, isc_tpb_no_auto_undo);
    // From here on the database knows the transaction and can end it in Inactivate when the
    // attachment goes away.
    Impl()->AttachTransaction(this);
  }
  ~TransactionImpl() override {
    // A transaction still open is rolled back, so work that was not committed is undone when the
    // last reference goes. The result is ignored, as nobody is left to receive it. db_ is a member
    // and so outlives this body, which keeps the DetachTransaction call below valid.
    if (handle_) {
      Status st;
      Fb().isc_rollback_transaction(st.v, &handle_);
    }
    Impl()->DetachTransaction(this);
  }
  DatabaseImpl* Impl() const { return static_cast<DatabaseImpl*>(db_.intf()); }
  void Start() override {
    // Starting twice is harmless: the running transaction simply goes on.
    if (handle_) return;
    if (!db_->Connected()) throw LogicException("Transaction::Start", "Database is not connected");
    Status st;
    Fb().isc_start_transaction(st.v, &handle_, 1, &Impl()->handle_, static_cast<unsigned short>(tpb_.size()),
                          tpb_.data());
    if (st.Failed()) {
      // A cleared handle makes Started report false after a failure, which is what the statement
      // and blob checks rely on.
      handle_ = 0;
      Throw(st, "Transaction::Start");
    }
  }
  bool Started() override { return handle_ != 0; }
  void Commit() override {
    Need("Transaction::Commit");
    Status st;
    Fb().isc_commit_transaction(st.v, &handle_);
    // Throws before the handle is cleared, so after a failed commit the transaction still counts
    // as started and the caller can roll it back.
    Check(st, "Transaction::Commit");
    handle_ = 0;
  }
  void Rollback() override {
    // With nothing started this does nothing, unlike Commit, so cleanup code may call it without
    // asking first.
    if (!handle_) return;
    Status st;
    Fb().isc_rollback_transaction(st.v, &handle_);
    Check(st, "Transaction::Rollback");
    handle_ = 0;
  }
  void CommitRetain() override {
    Need("Transaction::CommitRetain");
    Status st;
    // The retaining forms commit or undo the work but keep the transaction context, so the handle
    // stays as it is and Started remains true.
    Fb().isc_commit_retaining(st.v, &handle_);
    Check(st, "Transaction::CommitRetain");
  }
  void RollbackRetain() override {
    Need("Transaction::RollbackRetain");
    Status st;
    Fb().isc_rollback_retaining(st.v, &handle_);
    Check(st, "Transaction::RollbackRetain");
  }
  Database DatabasePtr() override { return db_; }
  void* GetHandle() override { return &handle_; }
  void Need(const char* origin) {
    if (!handle_) throw LogicException(origin, "Transaction is not started");
  }
  // The attachment goes away: the server drops the transaction with it.
  void Abandon() {
    // Clears the handle whatever the server answers, since the attachment is ending in either
    // case. The object itself survives and can be started again once the database is connected
    // anew.
    if (handle_) {
      Status st;
      Fb().isc_rollback_transaction(st.v, &handle_);
      handle_ = 0;
    }
  }

  isc_tr_handle handle_ = 0;

 private:
  Database db_;
  std::string tpb_;
};

void DatabaseImpl::Inactivate() {
  // Events are cancelled before the transactions are ended, and the list of events is copied so
  // that its lock is not held during Cancel, which may wait for a running callback.
  if (own_) own_->Cancel();
  std::vector<EventsImpl*> list;
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    list = events_;
  }
  for (EventsImpl* e : list) e->Cancel();
  // This lock is kept through the loop so that no transaction can be destroyed while Abandon works
  // on it; Abandon does not take the lock itself.
  std::lock_guard<std::mutex> lock(transactionMutex_);
  for (TransactionImpl* t : transactions_) t->Abandon();
}

// ---- events implementation ------------------------------------------------------------
EventsImpl::EventsImpl(DatabaseImpl* db, bool keepDatabase) : db_(db) {
  if (keepDatabase) {
    keep_ = db;
    db_->AttachEvents(this);
  }
}
EventsImpl::~EventsImpl() {
  // The request holds a raw pointer to this object, so it has to be withdrawn before the members
  // go away.
  Cancel();
  if (keep_) db_->DetachEvents(this);
}
Database EventsImpl::DatabasePtr() { return Database(db_); }

// Runs on the client's thread. It stores the answer, sets a flag and wakes a waiting Requeue;
// sinks are not called from here, so handlers need not cope with a foreign thread.
void EventsImpl::Callback(void* self, ISC_USHORT length, const ISC_UCHAR* updated) {
  auto* e = static_cast<EventsImpl*>(self);
  std::lock_guard<std::mutex> lock(e->mutex_);
  if (updated && length > 0 && e->queued_) {
    // The copy is limited to the size of result_, which was set from the request, so a longer
    // answer cannot write past the buffer.
    size_t n = std::min<size_t>(length, e->result_.size());
    std::memcpy(e->result_.data(), updated, n);
    e->fired_ = true;
  } else if (e->queued_) {
    e->lost_ = true;
  }
  e->cv_.notify_all();
}

// Walks a buffer in the layout that Requeue builds: one version byte, then for each name a length
// byte, the name and a four-byte count. For a first name "ab" the count starts at 1 + 1 + 2 = 4
// and the next entry at 8. entries_ must be in the same order as when the buffer was made.
std::vector<uint32_t> EventsImpl::Counts(const std::vector<unsigned char>& buf) const {
  std::vector<uint32_t> counts;
  size_t p = 1;
  for (const Entry& en : entries_) {
    p += 1 + en.name.size();
    counts.push_back(static_cast<uint32_t>(ReadInt(buf.data() + p, 4)));
    p += 4;
  }
  return counts;
}

void EventsImpl::Cancel() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!queued_) return;
  // Cleared under the lock before the request is withdrawn, so an answer that comes in between is
  // ignored by Callback.
  queued_ = false;
  fired_ = false;
  // The lock is released for the client call because Callback takes the same mutex; holding it
  // could leave both threads waiting for each other.
  lock.unlock();
  if (db_->handle_) {
    Status st;
    Fb().isc_cancel_events(st.v, &db_->handle_, &id_);
  }
  // A callback already running finishes before this returns.
  std::lock_guard<std::mutex> wait(mutex_);
}

// Queues the request. With baseline, the request is new: the server answers
// it at once with the current counts, which become the starting point, so
// that only posts after this call reach the sinks.
void EventsImpl::Requeue(bool baseline) {
  // Without names there is nothing to ask for. This comes before the connection check, so dropping
  // the last name needs no further call.
  if (entries_.empty()) return;
  if (!db_->handle_) throw LogicException("Events", "Database is not connected");
  std::unique_lock<std::mutex> lock(mutex_);
  if (baseline) {
    request_.clear();
    request_.push_back(1);  // EPB_version1
    for (const Entry& en : entries_) {
      request_.push_back(static_cast<unsigned char>(en.name.size()));
      request_.insert(request_.end(), en.name.begin(), en.name.end());
      for (int i = 0; i < 4; ++i) request_.push_back(0);
    }
    // Gives result_ the size and layout of the request, which Callback and Counts depend on.
    result_ = request_;
  }
  fired_ = false;
  lost_ = false;
  // Set before the request goes out, because the answer may arrive on the client's thread before
  // isc_que_events has returned, and Callback discards answers while this is false.
  queued_ = true;
  lock.unlock();
  Status st;
  Fb().isc_que_events(st.v, &db_->handle_, &id_, static_cast<short>(request_.size()),
                 reinterpret_cast<const ISC_UCHAR*>(request_.data()), Callback, this);
  if (st.Failed()) {
    std::lock_guard<std::mutex> l(mutex_);
    queued_ = false;
    Throw(st, "Events::Queue");
  }
  // A repeat request already carries the counts dealt with so far, so the server answers it when
  // one of them has grown, and there is nothing to wait for.
  if (!baseline) return;
  lock.lock();
  if (!cv_.wait_for(lock, std::chrono::seconds(10), [this] { return fired_; }))
    throw LogicException("Events::Add", "The server did not answer the event request");
  fired_ = false;
  // The counts just received become the starting point. If the server already stood at 7 for a
  // name, the next post makes it 8 and is reported as 1 rather than 8.
  request_ = result_;
  queued_ = false;
  lock.unlock();
  {
    // The answer consumed the request; queue it again with the counts taken.
    std::lock_guard<std::mutex> l(mutex_);
    queued_ = true;
  }
  Status st2;
  Fb().isc_que_events(st2.v, &db_->handle_, &id_, static_cast<short>(request_.size()),
                 reinterpret_cast<const ISC_UCHAR*>(request_.data()), Callback, this);
  if (st2.Failed()) {
    std::lock_guard<std::mutex> l(mutex_);
    queued_ = false;
    Throw(st2, "Events::Queue");
  }
}

void EventsImpl::Add(const std::string& name, EventInterface* sink) {
  // The name's length is stored in a single byte of the request, and an empty name could match
  // nothing.
  if (name.empty() || name.size() > 127) throw LogicException("Events::Add", "Invalid event name");
  if (!sink) throw LogicException("Events::Add", "No event sink");
  // The request must be withdrawn before entries_ changes, because its buffers follow the old
  // list. The checks on the arguments come earlier, so a call refused by them leaves the running
  // request alone.
  Cancel();
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  if (it == entries_.end()) {
    if (entries_.size() >= 15) throw LogicException("Events::Add", "Too many events");
    // A new name brings its first sink along. For a known name the sink is added once, so
    // registering it twice does not call it twice.
    entries_.push_back({name, {sink}});
  } else if (std::find(it->sinks.begin(), it->sinks.end(), sink) == it->sinks.end()) {
    it->sinks.push_back(sink);
  }
  Requeue(true);
}

// A null sink removes the name with all its sinks; otherwise one sink goes, and the name follows
// when no sink is left. An unknown name returns before Cancel, so the running request is not
// disturbed.
void EventsImpl::Drop(const std::string& name, EventInterface* sink) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  if (it == entries_.end()) return;
  Cancel();
  if (sink)
    it->sinks.erase(std::remove(it->sinks.begin(), it->sinks.end(), sink), it->sinks.end());
  if (!sink || it->sinks.empty()) entries_.erase(it);
  // Without a connection the list is still changed, but nothing is queued, so names can be removed
  // after a disconnect without an exception.
  if (db_->handle_) Requeue(true);
}

void EventsImpl::List(std::vector<std::string>& names) {
  names.clear();
  for (const Entry& e : entries_) names.push_back(e.name);
}

void EventsImpl::Clear() {
  Cancel();
  entries_.clear();
}

// Does not wait: it returns at once when no new counts have arrived. The program has to call it
// regularly, on the thread where the handlers are to run.
void EventsImpl::Dispatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (lost_ && queued_) {
    // The engine's rule for a lost connection applies: the caller attaches
    // again and registers anew.
    lock.unlock();
    throw SQLException("Events::Dispatch", "Connection lost to database (the event requests ended)", -902,
                       335544741);
  }
  if (!fired_ || !queued_) return;
  fired_ = false;
  // Taken under the lock, since Callback writes result_. With 3 for a name in request_ and 5 in
  // result_, its sinks are called once with a count of 2.
  std::vector<uint32_t> before = Counts(request_), after = Counts(result_);
  request_ = result_;
  lock.unlock();
  // Copy the sinks: a handler may add or remove events.
  std::vector<std::pair<Entry, int>> calls;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (after[i] > before[i]) calls.emplace_back(entries_[i], static_cast<int>(after[i] - before[i]));
  // Queued again before the handlers run, so posts made while they are at work are picked up by
  // the next Dispatch. The lock was released above because Requeue takes it itself.
  Requeue(false);
  for (auto& [entry, count] : calls)
    for (EventInterface* s : entry.sinks) s->ibppEventHandler(db_, entry.name, count);
}

// ---- blob -------------------------------------------------------------------------------
class BlobImpl : public Counted<IBlob> {
 public:
  BlobImpl(Database db, Transaction tr) : db_(std::move(db)), tr_(std::move(tr)) {}
  ~BlobImpl() override {
    // A blob still open at this point was not closed properly, so it is cancelled, which discards
    // one that was being written.
    if (handle_) {
      Status st;
      Fb().isc_cancel_blob(st.v, &handle_);
    }
  }
  isc_db_handle* Db() { return static_cast<isc_db_handle*>(db_->GetHandle()); }
  isc_tr_handle* Tr(const char* origin) {
    // Blob calls need a running transaction. Checking here gives a clear error with the caller's
    // name instead of passing an empty handle to the client.
    if (!tr_->Started()) throw LogicException(origin, "Transaction is not started");
    return static_cast<isc_tr_handle*>(tr_->GetHandle());
  }
  void Create() override {
    if (handle_) throw LogicException("Blob::Create", "Blob is already open");
    Status st;
    Fb().isc_create_blob2(st.v, Db(), Tr("Blob::Create"), &handle_, &id_, 0, nullptr);
    if (st.Failed()) {
      handle_ = 0;
      Throw(st, "Blob::Create");
    }
    // Decides which of Read and Write is allowed until the blob is closed, and whether Close makes
    // the id usable.
    writing_ = true;
  }
  void Open() override {
    if (handle_) throw LogicException("Blob::Open", "Blob is already open");
    // An id comes either from SetId or from writing and closing a blob with this object; before
    // that there is nothing to open.
    if (!hasId_) throw LogicException("Blob::Open", "Blob has no id");
    Status st;
    Fb().isc_open_blob2(st.v, Db(), Tr("Blob::Open"), &handle_, &id_, 0, nullptr);
    if (st.Failed()) {
      handle_ = 0;
      Throw(st, "Blob::Open");
    }
    writing_ = false;
  }
  void Close() override {
    if (!handle_) return;
    Status st;
    Fb().isc_close_blob(st.v, &handle_);
    Check(st, "Blob::Close");
    handle_ = 0;
    // The server supplies the id at creation, but it may be used only once the blob has been
    // closed successfully; hence it is marked valid here and not in Create.
    if (writing_) hasId_ = true;
  }
  // Drops the open blob and ignores the server's answer. SetId uses it to get rid of whatever was
  // open before it takes a new id.
  void Cancel() override {
    if (!handle_) return;
    Status st;
    Fb().isc_cancel_blob(st.v, &handle_);
    handle_ = 0;
  }
  // Fills the buffer across segment borders, so a result smaller than size means that the end of
  // the blob was reached. Zero is returned at the end and for a size of zero or less.
  int Read(void* buffer, int size) override {
    if (!handle_ || writing_) throw LogicException("Blob::Read", "Blob is not open for reading");
    if (size <= 0) return 0;
    int total = 0;
    auto* out = static_cast<char*>(buffer);
    while (total < size) {
      unsigned short got = 0;
      // One request is limited to 32767 bytes, so a wish for 40000 takes at least two rounds.
      unsigned short ask = static_cast<unsigned short>(std::min(size - total, 32767));
      Status st;
      ISC_STATUS r = Fb().isc_get_segment(st.v, &handle_, &got, ask, out + total);
      if (r == isc_segstr_eof) break;
      // isc_segment is no failure: it says that the segment was longer than the room given, and
      // the next round fetches the rest of it.
      if (r != 0 && r != isc_segment) Throw(st, "Blob::Read");
      total += got;
    }
    return total;
  }
  // Cuts the data into segments of at most 32767 bytes: 70000 bytes become 32767, 32767 and 4466.
  // A size of zero writes no segment, which leaves an empty blob.
  void Write(const void* buffer, int size) override {
    if (!handle_ || !writing_) throw LogicException("Blob::Write", "Blob is not open for writing");
    auto* in = static_cast<const char*>(buffer);
    while (size > 0) {
      unsigned short n = static_cast<unsigned short>(std::min(size, 32767));
      Status st;
      Fb().isc_put_segment(st.v, &handle_, n, in);
      Check(st, "Blob::Write");
      in += n;
      size -= n;
    }
  }
  void Info(int* size, int* largest, int* segments) override {
    if (!handle_) throw LogicException("Blob::Info", "Blob is not open");
    char items[] = {isc_info_blob_total_length, isc_info_blob_max_segment, isc_info_blob_num_segments};
    unsigned char buf[64];
    Status st;
    Fb().isc_blob_info(st.v, &handle_, sizeof items, items, sizeof buf, reinterpret_cast<char*>(buf));
    Check(st, "Blob::Info");
    // The answer is a row of items, each a code, a two-byte length and a value, ended by
    // isc_info_end. Items are matched by their code, so their order does not matter, and null
    // pointers are skipped.
    for (unsigned char* p = buf; p < buf + sizeof buf && *p != isc_info_end;) {
      int item = *p++;
      int len = ReadInt(p, 2);
      p += 2;
      int v = ReadInt(p, len);
      p += len;
      if (item == isc_info_blob_total_length && size) *size = v;
      if (item == isc_info_blob_max_segment && largest) *largest = v;
      if (item == isc_info_blob_num_segments && segments) *segments = v;
    }
  }
  // The whole life of a written blob in one call; after it GetId can be used. The object must not
  // be open beforehand, or Create throws.
  void Save(const std::string& data) override {
    Create();
    Write(data.data(), static_cast<int>(data.size()));
    Close();
  }
  void Load(std::string& data) override {
    Open();
    data.clear();
    char buf[32768];
    int n;
    while ((n = Read(buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    Close();
  }
  void GetId(void* quad) const override {
    if (!hasId_) throw LogicException("Blob::GetId", "Blob has no id");
    std::memcpy(quad, &id_, sizeof id_);
  }
  void SetId(const void* quad) override {
    // An open handle would still belong to the old id, so it is given up first. The blob is not
    // opened here; that takes Open or Load.
    Cancel();
    std::memcpy(&id_, quad, sizeof id_);
    hasId_ = true;
  }

 private:
  Database db_;
  Transaction tr_;
  isc_blob_handle handle_ = 0;
  ISC_QUAD id_ = {0, 0};
  bool hasId_ = false, writing_ = false;
};

// ---- statement ----------------------------------------------------------------------------
namespace {

std::atomic<uint64_t> g_executions{0};
// Relaxed order is enough for a plain counter that no other data depends on. It is raised just
// before the client call, so executions that the server refuses count too, while those stopped by
// the checks here do not.
void CountExecution() { g_executions.fetch_add(1, std::memory_order_relaxed); }

// An XSQLDA with room for n columns or parameters. The structure has a variable length, so it
// lives in a byte buffer, and da points into that buffer; each Resize zeroes the contents and may
// move da, so pointers into it must not be kept across the call.
struct Sqlda {
  std::vector<char> mem;
  XSQLDA* da = nullptr;
  explicit Sqlda(int n = 1) { Resize(n); }
  void Resize(int n) {
    if (n < 1) n = 1;
    mem.assign(XSQLDA_LENGTH(n), 0);
    da = reinterpret_cast<XSQLDA*>(mem.data());
    da->version = SQLDA_VERSION1;
    // sqln is the room available, sqld the number the server reports; Prepare compares the two to
    // see whether the area was too small.
    da->sqln = static_cast<ISC_SHORT>(n);
  }
};

// The memory behind one parameter or column. The XSQLVAR points to data and ind, so a slot must
// stay where it is while the statement is prepared. An indicator of -1 means NULL, and set records
// that a parameter has been given a value.
struct Slot {
  std::vector<char> data;
  short ind = -1;
  bool set = false;
  short type = 0, scale = 0, length = 0, subtype = 0;  // as described by the server
};

// Writes an exact number in decimal without going through floating point. A negative scale is the
// count of decimals: 12345 with -2 gives "123.45". A positive one appends zeros.
std::string FormatScaled(int64_t v, int scale) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (scale >= 0) return s + std::string(static_cast<size_t>(scale), '0');
  bool neg = !s.empty() && s[0] == '-';
  std::string digits = neg ? s.substr(1) : s;
  size_t frac = static_cast<size_t>(-scale);
  // Pads so that at least one digit stands before the point. -5 with scale -2 has the digit "5",
  // gets two zeros to become "005", and ends as "-0.05"; the sign was set aside so that it does
  // not count as a digit.
  if (digits.size() <= frac) digits.insert(0, frac - digits.size() + 1, '0');
  digits.insert(digits.size() - frac, ".");
  return (neg ? "-" : "") + digits;
}

// Gives 1 for zero and for negative n. Up to 18 the result fits in 64 bits.
int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

class StatementImpl : public Counted<IStatement> {
 public:
  StatementImpl(Database db, Transaction tr) : db_(std::move(db)), tr_(std::move(tr)) {}
  ~StatementImpl() override { Free(); }

  isc_db_handle* Db() { return static_cast<isc_db_handle*>(db_->GetHandle()); }
  isc_tr_handle* Tr(const char* origin) {
    if (!tr_ || !tr_->Started()) throw LogicException(origin, "Transaction is not started");
    return static_cast<isc_tr_handle*>(tr_->GetHandle());
  }
  void Free() {
    // Once the database is disconnected the server's statement went with the attachment, so the
    // handle is merely forgotten and no call is made with it.
    if (handle_ && db_->Connected()) {
      Status st;
      Fb().isc_dsql_free_statement(st.v, &handle_, DSQL_drop);
    }
    handle_ = 0;
    cursor_ = false;
    prepared_ = false;
  }

  // Asks the server to compile the text, then describes columns and parameters, finds the
  // statement type and sets up the buffers. prepared_ becomes true at the very end, so after a
  // failure half way the other methods refuse to work, and the next Free drops the handle that was
  // left.
  void Prepare(const std::string& sql) override {
    if (sql.empty()) throw LogicException("Statement::Prepare", "No SQL text");
    if (!db_->Connected()) throw LogicException("Statement::Prepare", "Database is not connected");
    // Checked before Free, so a call without a running transaction leaves the earlier statement
    // usable.
    isc_tr_handle* tr = Tr("Statement::Prepare");
    Free();
    sql_ = sql;
    Status st;
    Fb().isc_dsql_allocate_statement(st.v, Db(), &handle_);
    Check(st, "Statement::Prepare");
    out_.Resize(1);
    // The length 0 tells the client that the text ends at its null byte; the 3 is the SQL dialect.
    Fb().isc_dsql_prepare(st.v, tr, &handle_, 0, sql_.c_str(), 3, out_.da);
    Check(st, "Statement::Prepare");
    if (out_.da->sqld > out_.da->sqln) {
      // The first call had room for one column. With five columns the server reports sqld = 5 in
      // an area for one, so the area is enlarged and described again. The parameters below go
      // through the same two steps.
      out_.Resize(out_.da->sqld);
      Fb().isc_dsql_describe(st.v, &handle_, 1, out_.da);
      Check(st, "Statement::Prepare");
    }
    in_.Resize(1);
    Fb().isc_dsql_describe_bind(st.v, &handle_, 1, in_.da);
    Check(st, "Statement::Prepare");
    if (in_.da->sqld > in_.da->sqln) {
      in_.Resize(in_.da->sqld);
      Fb().isc_dsql_describe_bind(st.v, &handle_, 1, in_.da);
      Check(st, "Statement::Prepare");
    }
    // Statement type
    char item = isc_info_sql_stmt_type;
    unsigned char buf[16];
    Fb().isc_dsql_sql_info(st.v, &handle_, 1, &item, sizeof buf, reinterpret_cast<char*>(buf));
    Check(st, "Statement::Prepare");
    // The answer holds the item code, a two-byte length and the value; anything else leaves 0,
    // which becomes stUnknown.
    int t = buf[0] == isc_info_sql_stmt_type ? ReadInt(buf + 3, ReadInt(buf + 1, 2)) : 0;
    switch (t) {
      case isc_info_sql_stmt_select: type_ = stSelect; break;
      case isc_info_sql_stmt_select_for_upd: type_ = stSelectUpdate; break;
      case isc_info_sql_stmt_insert: type_ = stInsert; break;
      case isc_info_sql_stmt_update: type_ = stUpdate; break;
      case isc_info_sql_stmt_delete: type_ = stDelete; break;
      case isc_info_sql_stmt_ddl: type_ = stDDL; break;
      case isc_info_sql_stmt_exec_procedure: type_ = stExecProcedure; break;
      case isc_info_sql_stmt_set_generator: type_ = stSetGenerator; break;
      case isc_info_sql_stmt_savepoint: type_ = stSavePoint; break;
      // These would start or end a transaction behind the back of TransactionImpl, whose handle
      // would then no longer match the server's state.
      case isc_info_sql_stmt_start_trans:
      case isc_info_sql_stmt_commit:
      case isc_info_sql_stmt_rollback: type_ = stUnsupported; break;
      default: type_ = stUnknown; break;
    }
    if (type_ == stUnsupported)
      throw LogicException("Statement::Prepare", "Transaction control statements are not supported; use Transaction");
    // Buffers
    inSlots_.assign(static_cast<size_t>(in_.da->sqld), Slot());
    for (int i = 0; i < in_.da->sqld; ++i) {
      XSQLVAR& v = in_.da->sqlvar[i];
      Slot& s = inSlots_[static_cast<size_t>(i)];
      // The lowest bit of sqltype says that NULL is allowed and is no part of the type, so it is
      // masked off before types are compared. The described type is kept because Bind overwrites
      // the one in the XSQLVAR.
      s.type = static_cast<short>(v.sqltype & ~1);
      s.scale = v.sqlscale;
      s.length = v.sqllen;
      s.subtype = v.sqlsubtype;
    }
    outSlots_.assign(static_cast<size_t>(out_.da->sqld), Slot());
    for (int i = 0; i < out_.da->sqld; ++i) {
      XSQLVAR& v = out_.da->sqlvar[i];
      Slot& s = outSlots_[static_cast<size_t>(i)];
      s.type = static_cast<short>(v.sqltype & ~1);
      // The two extra bytes hold the length that stands in front of a VARCHAR value, which sqllen
      // does not include.
      s.data.assign(static_cast<size_t>(v.sqllen) + 2, 0);
      v.sqldata = s.data.data();
      // Points into an element of outSlots_, so that vector must not grow or be reassigned before
      // the next Prepare.
      v.sqlind = &s.ind;
      // Marks the column as one that can be NULL, so the client reports NULL through the
      // indicator.
      v.sqltype = static_cast<short>(s.type | 1);
    }
    prepared_ = true;
  }

  void Execute(const std::string& sql) override {
    Prepare(sql);
    Execute();
  }
  // The transaction of an execution, with every parameter set and an open
  // cursor closed; `in` the parameters (null without any).
  isc_tr_handle* StartExecution(const char* where, XSQLDA*& in) {
    if (!prepared_) throw LogicException(where, "No statement prepared");
    isc_tr_handle* tr = Tr(where);
    // Values stay set after an execution, so a statement can be run again after changing just some
    // of its parameters; what counts is that each was given once since Prepare, if only as NULL.
    for (size_t i = 0; i < inSlots_.size(); ++i)
      if (!inSlots_[i].set) throw LogicException(where, "Parameter " + std::to_string(i + 1) + " was not set");
    // The statement handle carries one cursor at a time, so one left open by an earlier run has to
    // be closed before the next.
    CloseCursor();
    in = in_.da->sqld ? in_.da : nullptr;
    return tr;
  }
  void Execute() override {
    XSQLDA* in = nullptr;
    isc_tr_handle* tr = StartExecution("Statement::Execute", in);
    CountExecution();
    Status st;
    if (type_ == stSelect || type_ == stSelectUpdate) {
      // For a select this opens the cursor and delivers no row yet. rowFetched_ is therefore
      // cleared, and reading a column before the first Fetch is refused.
      Fb().isc_dsql_execute(st.v, tr, &handle_, 1, in);
      Check(st, "Statement::Execute");
      cursor_ = true;
      rowFetched_ = false;
    } else if (out_.da->sqld > 0) {
      // EXECUTE PROCEDURE and INSERT ... RETURNING give one row.
      Fb().isc_dsql_execute2(st.v, tr, &handle_, 1, in, out_.da);
      Check(st, "Statement::Execute");
      rowFetched_ = true;
    } else {
      Fb().isc_dsql_execute(st.v, tr, &handle_, 1, in);
      Check(st, "Statement::Execute");
      rowFetched_ = false;
    }
  }
  bool ExecuteOneRow() override {
    // Without output columns there could be no row to return. The test on prepared_ leaves an
    // unprepared statement to StartExecution, which has the more fitting message.
    if (prepared_ && out_.da->sqld == 0)
      throw LogicException("Statement::ExecuteOneRow", "The statement gives no columns");
    XSQLDA* in = nullptr;
    isc_tr_handle* tr = StartExecution("Statement::ExecuteOneRow", in);
    CountExecution();
    // Cleared before the call, so neither a missing row nor an error leaves the values of an
    // earlier row readable.
    rowFetched_ = false;
    Status st;
    // For a select the server fetches the row and checks that no second
    // one follows; no row is the end-of-stream status (100).
    const ISC_STATUS r = Fb().isc_dsql_execute2(st.v, tr, &handle_, 1, in, out_.da);
    if (r == 100 || (r != 0 && st.v[1] == isc_stream_eof)) return false;
    Check(st, "Statement::ExecuteOneRow");
    rowFetched_ = true;
    return true;
  }
  // Runs a text once without parameters or results. It works beside the prepared statement and
  // does not touch its handle, cursor or buffers.
  void ExecuteImmediate(const std::string& sql) override {
    isc_tr_handle* tr = Tr("Statement::ExecuteImmediate");
    CountExecution();
    Status st;
    Fb().isc_dsql_execute_immediate(st.v, Db(), tr, 0, sql.c_str(), 3, nullptr);
    Check(st, "Statement::ExecuteImmediate");
  }
  bool Fetch() override {
    if (!cursor_) throw LogicException("Statement::Fetch", "No cursor open");
    Status st;
    ISC_STATUS r = Fb().isc_dsql_fetch(st.v, &handle_, 1, out_.da);
    // 100 is the client's end-of-data answer. The cursor is closed at once, so a further Fetch
    // throws until the statement is executed again, and the last row can no longer be read.
    if (r == 100) {
      CloseCursor();
      rowFetched_ = false;
      return false;
    }
    if (r != 0) Throw(st, "Statement::Fetch");
    rowFetched_ = true;
    return true;
  }
  void CloseCursor() {
    if (cursor_) {
      Status st;
      // DSQL_close ends just the cursor and keeps the prepared statement for another run, whereas
      // the DSQL_drop in Free gives up the statement itself.
      Fb().isc_dsql_free_statement(st.v, &handle_, DSQL_close);
      cursor_ = false;
    }
  }
  void Close() override {
    Free();
    inSlots_.clear();
    outSlots_.clear();
    sql_.clear();
  }
  STT Type() override { return prepared_ ? type_ : stUnknown; }
  // Adds up the inserted, updated and deleted rows of the last execution. A MERGE that inserts 2
  // rows and updates 3 gives 5; the count of selected rows in the same answer is passed over.
  int AffectedRows() override {
    if (!prepared_) throw LogicException("Statement::AffectedRows", "No statement prepared");
    char item = isc_info_sql_records;
    unsigned char buf[64];
    Status st;
    Fb().isc_dsql_sql_info(st.v, &handle_, 1, &item, sizeof buf, reinterpret_cast<char*>(buf));
    Check(st, "Statement::AffectedRows");
    if (buf[0] != isc_info_sql_records) return 0;
    int total = 0;
    // The counts are nested within the answer: after the outer code and its two-byte length come
    // items of their own, each with code, length and value.
    for (unsigned char* p = buf + 3; p < buf + sizeof buf && *p != isc_info_end;) {
      int kind = *p++;
      int len = ReadInt(p, 2);
      p += 2;
      int v = ReadInt(p, len);
      p += len;
      if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
          kind == isc_info_req_delete_count)
        total += v;
    }
    return total;
  }
  const std::string& Sql() const override { return sql_; }

  // -- parameters
  int Parameters() override { return prepared_ ? in_.da->sqld : 0; }
  // Parameters count from 1 as in the SQL interface, while the slots count from 0. The setters go
  // through this check before Bind, which does no checking of its own.
  Slot& In(int param, const char* origin) {
    if (!prepared_) throw LogicException(origin, "No statement prepared");
    if (param < 1 || param > in_.da->sqld) throw LogicException(origin, "Parameter index out of range");
    return inSlots_[static_cast<size_t>(param - 1)];
  }
  // Copies the value into the slot and describes it to the client as it was given, not as the
  // column was declared; the server converts it. The copy means that the caller's data need not
  // outlive the call.
  void Bind(int param, short type, const void* data, size_t length, short scale, short subtype) {
    Slot& s = inSlots_[static_cast<size_t>(param - 1)];
    XSQLVAR& v = in_.da->sqlvar[param - 1];
    s.data.assign(static_cast<const char*>(data), static_cast<const char*>(data) + length);
    // An empty value still needs an address to point to, so one byte is kept; sqllen stays 0.
    if (s.data.empty()) s.data.push_back(0);
    s.ind = 0;
    s.set = true;
    v.sqltype = static_cast<short>(type | 1);
    v.sqllen = static_cast<short>(length);
    v.sqlscale = scale;
    v.sqlsubtype = subtype;
    // Set again on each call, because the assignment above may have moved the slot's memory.
    v.sqldata = s.data.data();
    v.sqlind = &s.ind;
  }
  void SetNull(int param) override {
    Slot& s = In(param, "Statement::SetNull");
    XSQLVAR& v = in_.da->sqlvar[param - 1];
    // An earlier Bind may have changed type and length in the XSQLVAR, so both are restored from
    // the description. The indicator of -1 makes the value NULL and the zeroed data is not used.
    s.data.assign(static_cast<size_t>(s.length) + 2, 0);
    s.ind = -1;
    s.set = true;
    v.sqltype = static_cast<short>(s.type | 1);
    v.sqllen = s.length;
    v.sqlscale = s.scale;
    v.sqlsubtype = s.subtype;
    v.sqldata = s.data.data();
    v.sqlind = &s.ind;
  }
  // The common path for bool and all integer widths: the value goes out as a 64-bit integer with
  // scale 0 and the server fits it to the column, including the range check.
  void SetInteger(int param, int64_t value, const char* origin) {
    Slot& s = In(param, origin);
    if (s.type == SQL_BLOB) throw LogicException(origin, "Incompatible type for a blob parameter");
    // A boolean parameter takes one byte, so the number is reduced to zero or one first.
    if (s.type == SQL_BOOLEAN) {
      char b = value != 0;
      Bind(param, SQL_BOOLEAN, &b, 1, 0, 0);
      return;
    }
    Bind(param, SQL_INT64, &value, sizeof value, 0, 0);
  }
  void Set(int param, bool value) override { SetInteger(param, value ? 1 : 0, "Statement::Set[bool]"); }
  void Set(int param, int16_t value) override { SetInteger(param, value, "Statement::Set[int16]"); }
  void Set(int param, int32_t value) override { SetInteger(param, value, "Statement::Set[int32]"); }
  void Set(int param, int64_t value) override { SetInteger(param, value, "Statement::Set[int64]"); }
  void Set(int param, float value) override { Set(param, static_cast<double>(value)); }
  void Set(int param, double value) override {
    Slot& s = In(param, "Statement::Set[double]");
    // A blob parameter holds the id of a blob, and no number can be converted into one.
    if (s.type == SQL_BLOB) throw LogicException("Statement::Set[double]", "Incompatible type for a blob parameter");
    Bind(param, SQL_DOUBLE, &value, sizeof value, 0, 0);
  }
  void Set(int param, const char* value) override {
    // A null pointer means NULL, whereas an empty string is passed on as a text of length 0.
    if (!value) {
      SetNull(param);
      return;
    }
    Set(param, value, static_cast<int>(std::strlen(value)));
  }
  void Set(int param, const std::string& value) override {
    Set(param, value.data(), static_cast<int>(value.size()));
  }
  void Set(int param, const void* bytes, int length) override {
    Slot& s = In(param, "Statement::Set[string]");
    if (length < 0) throw LogicException("Statement::Set[string]", "Negative length");
    // For a blob parameter the bytes go into a new blob and its id is bound instead. The id is
    // available after Close. keep holds the reference that frees the object when the block is
    // left, also by an exception.
    if (s.type == SQL_BLOB) {
      BlobImpl* b = new BlobImpl(db_, tr_);
      Blob keep(b);
      b->Create();
      b->Write(bytes, length);
      b->Close();
      ISC_QUAD q;
      b->GetId(&q);
      Bind(param, SQL_BLOB, &q, sizeof q, 0, s.subtype);
      return;
    }
    if (length > 32767) throw LogicException("Statement::Set[string]", "Text longer than 32767 bytes");
    // For text parameters the subtype carries the character set, so the described one is kept. For
    // other types it would mean something else, and 0 is sent while the server converts the text.
    short subtype = (s.type == SQL_TEXT || s.type == SQL_VARYING) ? s.subtype : 0;
    Bind(param, SQL_TEXT, bytes, static_cast<size_t>(length), 0, subtype);
  }
  void Set(int param, const Timestamp& value) override {
    // Called for its checks alone: the index is tested before Bind uses it. The value is sent as a
    // timestamp even if the column is a date or a time.
    In(param, "Statement::Set[Timestamp]");
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ToIscDate(value);
    ts.timestamp_time = value.GetTicks();
    Bind(param, SQL_TIMESTAMP, &ts, sizeof ts, 0, 0);
  }
  void Set(int param, const Date& value) override {
    In(param, "Statement::Set[Date]");
    ISC_DATE d = ToIscDate(value);
    Bind(param, SQL_TYPE_DATE, &d, sizeof d, 0, 0);
  }
  void Set(int param, const Time& value) override {
    In(param, "Statement::Set[Time]");
    ISC_TIME t = value.GetTicks();
    Bind(param, SQL_TYPE_TIME, &t, sizeof t, 0, 0);
  }
  void Set(int param, const Blob& value) override {
    Slot& s = In(param, "Statement::Set[Blob]");
    if (!value) {
      SetNull(param);
      return;
    }
    if (s.type != SQL_BLOB) throw LogicException("Statement::Set[Blob]", "Parameter is not a blob");
    ISC_QUAD q;
    // Throws if the blob has no id yet, that is, if it was created but not closed.
    value->GetId(&q);
    Bind(param, SQL_BLOB, &q, sizeof q, 0, s.subtype);
  }

  // -- columns
  int Columns() override { return prepared_ ? out_.da->sqld : 0; }
  XSQLVAR& Col(int col, const char* origin) {
    if (!prepared_) throw LogicException(origin, "No statement prepared");
    if (col < 1 || col > out_.da->sqld) throw LogicException(origin, "Column index out of range");
    return out_.da->sqlvar[col - 1];
  }
  // The check in front of each value access: a valid column and a fetched row. It keeps stale
  // values from being read after the end of a cursor or a failed execution.
  XSQLVAR& Row(int col, const char* origin) {
    XSQLVAR& v = Col(col, origin);
    if (!rowFetched_) throw LogicException(origin, "No row fetched");
    return v;
  }
  int ColumnNum(const std::string& name) override {
    if (prepared_) {
      // Aliases are searched before real names, because two columns of a join can share a name
      // while their aliases differ. The comparison is exact, including upper and lower case, and
      // the first match wins.
      for (int i = 0; i < out_.da->sqld; ++i)
        if (name == ColumnAlias(i + 1)) return i + 1;
      for (int i = 0; i < out_.da->sqld; ++i)
        if (name == ColumnName(i + 1)) return i + 1;
    }
    throw LogicException("Statement::ColumnNum", "Unknown column: " + name);
  }
  // The names in an XSQLVAR have a length and no terminating null, so they are copied to scratch_.
  // All three name methods use it, so a returned pointer is good until the next of these calls.
  const char* Text(const char* p, short len) {
    scratch_.assign(p, static_cast<size_t>(len));
    return scratch_.c_str();
  }
  const char* ColumnName(int col) override {
    XSQLVAR& v = Col(col, "Statement::ColumnName");
    return Text(v.sqlname, v.sqlname_length);
  }
  const char* ColumnAlias(int col) override {
    XSQLVAR& v = Col(col, "Statement::ColumnAlias");
    return Text(v.aliasname, v.aliasname_length);
  }
  const char* ColumnTable(int col) override {
    XSQLVAR& v = Col(col, "Statement::ColumnTable");
    return Text(v.relname, v.relname_length);
  }
  SDT ColumnType(int col) override {
    XSQLVAR& v = Col(col, "Statement::ColumnType");
    // Describes the column as the server delivers it, with the NULL bit masked off. CHAR, VARCHAR
    // and types not listed here are reported as strings.
    switch (v.sqltype & ~1) {
      case SQL_ARRAY: return sdArray;
      case SQL_BLOB: return sdBlob;
      case SQL_TYPE_DATE: return sdDate;
      case SQL_TYPE_TIME: return sdTime;
      case SQL_TIMESTAMP: return sdTimestamp;
      case SQL_SHORT: return sdSmallint;
      case SQL_LONG: return sdInteger;
      case SQL_INT64: return sdLargeint;
      case SQL_FLOAT: return sdFloat;
      case SQL_DOUBLE:
      case SQL_D_FLOAT: return sdDouble;
      case SQL_BOOLEAN: return sdBoolean;
      default: return sdString;
    }
  }
  int ColumnSize(int col) override { return Col(col, "Statement::ColumnSize").sqllen; }
  // The client gives decimals as a negative scale; callers get the positive count, so a
  // NUMERIC(9,2) column answers 2.
  int ColumnScale(int col) override { return -Col(col, "Statement::ColumnScale").sqlscale; }
  bool IsNull(int col) override {
    XSQLVAR& v = Row(col, "Statement::IsNull");
    return *v.sqlind == -1;
  }

  // Exact value of a numeric column and its scale.
  bool Exact(XSQLVAR& v, int64_t& value) {
    // Delivers the stored integer without applying the scale: 123.45 in a NUMERIC(9,2) comes out
    // as 12345, and the callers divide or place the decimal point. False means that the column is
    // no exact number.
    switch (v.sqltype & ~1) {
      case SQL_SHORT: value = *reinterpret_cast<int16_t*>(v.sqldata); return true;
      case SQL_LONG: value = *reinterpret_cast<int32_t*>(v.sqldata); return true;
      case SQL_INT64: value = *reinterpret_cast<int64_t*>(v.sqldata); return true;
      case SQL_BOOLEAN: value = *v.sqldata != 0; return true;
      default: return false;
    }
  }
  std::string RawText(XSQLVAR& v) {
    // A VARCHAR buffer starts with its two-byte length, followed by the text; its trailing blanks
    // are data and are kept.
    if ((v.sqltype & ~1) == SQL_VARYING) {
      int len = *reinterpret_cast<unsigned short*>(v.sqldata);
      return std::string(v.sqldata + 2, static_cast<size_t>(len));
    }
    std::string s(v.sqldata, static_cast<size_t>(v.sqllen));
    // CHAR columns come padded with blanks to their byte length.
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // Decimals are cut off, not rounded: 12345 with scale -2 gives 123. Text is accepted if it is a
  // whole number, with blanks allowed in front.
  int64_t ToInteger(XSQLVAR& v, const char* origin) {
    int64_t value;
    if (Exact(v, value)) {
      if (v.sqlscale < 0) value /= Pow10(-v.sqlscale);
      return value;
    }
    int t = v.sqltype & ~1;
    if (t == SQL_FLOAT) return static_cast<int64_t>(*reinterpret_cast<float*>(v.sqldata));
    if (t == SQL_DOUBLE) return static_cast<int64_t>(*reinterpret_cast<double*>(v.sqldata));
    if (t == SQL_TEXT || t == SQL_VARYING) {
      std::string s = RawText(v);
      size_t b = s.find_first_not_of(' ');
      // For text of blanks alone p points to the end, the conversion finds no digit and the value
      // is refused. "12.5" is refused as well, because the conversion stops at the point.
      const char* p = s.data() + (b == std::string::npos ? s.size() : b);
      auto r = std::from_chars(p, s.data() + s.size(), value);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return value;
    }
    throw LogicException(origin, "Incompatible types");
  }
  double ToDouble(XSQLVAR& v, const char* origin) {
    int64_t value;
    // The division by the power of ten happens in floating point, so 12345 with scale -2 gives
    // 123.45 as nearly as a double can hold it.
    if (Exact(v, value)) return static_cast<double>(value) / static_cast<double>(Pow10(-v.sqlscale));
    int t = v.sqltype & ~1;
    if (t == SQL_FLOAT) return *reinterpret_cast<float*>(v.sqldata);
    if (t == SQL_DOUBLE) return *reinterpret_cast<double*>(v.sqldata);
    if (t == SQL_TEXT || t == SQL_VARYING) {
      std::string s = RawText(v);
      double d;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      if (r.ec == std::errc() && r.ptr == s.data() + s.size()) return d;
    }
    throw LogicException(origin, "Incompatible types");
  }
  template <class T>
  bool GetIntegral(int col, T& out, const char* origin) {
    XSQLVAR& v = Row(col, origin);
    // All Get methods share this convention: true means NULL, and the caller's variable is left as
    // it was.
    if (*v.sqlind == -1) return true;
    int64_t x = ToInteger(v, origin);
    // Checked before the narrowing cast, so 40000 read as int16 throws instead of turning into a
    // negative number.
    if (x < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        x > static_cast<int64_t>(std::numeric_limits<T>::max()))
      throw LogicException(origin, "Value out of range");
    out = static_cast<T>(x);
    return false;
  }
  bool Get(int col, bool& value) override {
    int64_t x = 0;
    // Read as a 64-bit integer first, so no number is out of range and whatever is not zero counts
    // as true.
    if (GetIntegral(col, x, "Statement::Get[bool]")) return true;
    value = x != 0;
    return false;
  }
  bool Get(int col, int16_t& value) override { return GetIntegral(col, value, "Statement::Get[int16]"); }
  bool Get(int col, int32_t& value) override { return GetIntegral(col, value, "Statement::Get[int32]"); }
  bool Get(int col, int64_t& value) override { return GetIntegral(col, value, "Statement::Get[int64]"); }
  bool Get(int col, float& value) override {
    double d = 0;
    // NULL, type errors and conversions are left to the double version; this one just narrows the
    // result.
    if (Get(col, d)) return true;
    value = static_cast<float>(d);
    return false;
  }
  bool Get(int col, double& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[double]");
    if (*v.sqlind == -1) return true;
    value = ToDouble(v, "Statement::Get[double]");
    return false;
  }
  // Gives a text form for nearly each type. Exact numbers keep their decimals through
  // FormatScaled, dates use year-month-day order, and fractions of a second have four digits
  // because a tick is a ten-thousandth.
  bool Get(int col, std::string& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[string]");
    if (*v.sqlind == -1) return true;
    int64_t x;
    char buf[64];
    switch (v.sqltype & ~1) {
      case SQL_TEXT:
      case SQL_VARYING: value = RawText(v); break;
      case SQL_BOOLEAN: value = *v.sqldata ? "true" : "false"; break;
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64:
        Exact(v, x);
        value = FormatScaled(x, v.sqlscale);
        break;
      case SQL_FLOAT:
      case SQL_DOUBLE: {
        double d = ToDouble(v, "Statement::Get[string]");
        // Without a precision argument to_chars writes the shortest text that reads back as the
        // same double, and it uses a point whatever the locale is.
        auto r = std::to_chars(buf, buf + sizeof buf, d);
        value.assign(buf, r.ptr);
        break;
      }
      case SQL_TIMESTAMP:
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIME: {
        Timestamp ts;
        GetTimestampParts(v, ts);
        int t = v.sqltype & ~1;
        if (t == SQL_TYPE_DATE)
          snprintf(buf, sizeof buf, "%04d-%02d-%02d", ts.Year(), ts.Month(), ts.Day());
        else if (t == SQL_TYPE_TIME)
          snprintf(buf, sizeof buf, "%02d:%02d:%02d.%04d", ts.Hours(), ts.Minutes(), ts.Seconds(), ts.SubSeconds());
        else
          snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%04d", ts.Year(), ts.Month(), ts.Day(),
                   ts.Hours(), ts.Minutes(), ts.Seconds(), ts.SubSeconds());
        value = buf;
        break;
      }
      case SQL_BLOB: {
        // The column holds a blob id, so the contents are fetched in separate calls, under the
        // transaction of this statement, which must still be running.
        BlobImpl* b = new BlobImpl(db_, tr_);
        Blob keep(b);
        b->SetId(v.sqldata);
        b->Load(value);
        break;
      }
      default: throw LogicException("Statement::Get[string]", "Incompatible types");
    }
    return false;
  }
  // Fills the half of ts that the column type has and leaves the other as it was. Callers that
  // need a certain half therefore check the type beforehand, as the Date and Time versions of Get
  // do.
  void GetTimestampParts(XSQLVAR& v, Timestamp& ts) {
    switch (v.sqltype & ~1) {
      case SQL_TIMESTAMP: {
        auto* p = reinterpret_cast<ISC_TIMESTAMP*>(v.sqldata);
        FromIscDate(p->timestamp_date, ts);
        ts.SetTicks(p->timestamp_time);
        break;
      }
      case SQL_TYPE_DATE: FromIscDate(*reinterpret_cast<ISC_DATE*>(v.sqldata), ts); break;
      case SQL_TYPE_TIME: ts.SetTicks(*reinterpret_cast<ISC_TIME*>(v.sqldata)); break;
      default: throw LogicException("Statement::Get[Timestamp]", "Incompatible types");
    }
  }
  bool Get(int col, Timestamp& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[Timestamp]");
    if (*v.sqlind == -1) return true;
    Timestamp ts;
    GetTimestampParts(v, ts);
    value = ts;
    return false;
  }
  bool Get(int col, Date& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[Date]");
    if (*v.sqlind == -1) return true;
    // A TIME column has no date to give. A TIMESTAMP is accepted, and the assignment below takes
    // just its date part.
    if ((v.sqltype & ~1) == SQL_TYPE_TIME) throw LogicException("Statement::Get[Date]", "Incompatible types");
    Timestamp ts;
    GetTimestampParts(v, ts);
    value = ts;
    return false;
  }
  bool Get(int col, Time& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[Time]");
    if (*v.sqlind == -1) return true;
    // The counterpart of the Date version: a DATE column has no time of day, while a TIMESTAMP
    // gives its time part.
    if ((v.sqltype & ~1) == SQL_TYPE_DATE) throw LogicException("Statement::Get[Time]", "Incompatible types");
    Timestamp ts;
    GetTimestampParts(v, ts);
    value = ts;
    return false;
  }
  // Returns a blob that knows its id but is not open yet; the caller decides whether to use Load
  // or to Open it and read in pieces.
  bool Get(int col, Blob& value) override {
    XSQLVAR& v = Row(col, "Statement::Get[Blob]");
    if (*v.sqlind == -1) return true;
    if ((v.sqltype & ~1) != SQL_BLOB) throw LogicException("Statement::Get[Blob]", "Column is not a blob");
    Blob b(new BlobImpl(db_, tr_));
    b->SetId(v.sqldata);
    value = b;
    return false;
  }

  Database DatabasePtr() override { return db_; }
  Transaction TransactionPtr() override { return tr_; }

 private:
  Database db_;
  Transaction tr_;
  isc_stmt_handle handle_ = 0;
  Sqlda in_, out_;
  std::vector<Slot> inSlots_, outSlots_;
  // sql_ keeps the text for Sql(); scratch_ is the buffer behind the column names that Text
  // returns.
  std::string sql_, scratch_;
  STT type_ = stUnknown;
  // The three states build on each other: a cursor or a row exists only on a prepared statement,
  // and a row can be present without a cursor after ExecuteOneRow or a RETURNING clause.
  bool prepared_ = false, cursor_ = false, rowFetched_ = false;
};

// ---- service manager ----------------------------------------------------------------------
class ServiceImpl : public Counted<IService> {
 public:
  ServiceImpl(std::string server, std::string user, std::string password)
      : server_(std::move(server)), user_(std::move(user)), password_(std::move(password)) {}
  ~ServiceImpl() override {
    // As with the database, a detach error must not leave the destructor.
    try {
      Disconnect();
    } catch (const Exception&) {
    }
  }
  void Connect() override {
    if (handle_) return;
    std::string spb;
    PutByte(spb, isc_spb_version);
    PutByte(spb, isc_spb_current_version);
    PutString8(spb, isc_spb_user_name, user_, "Service::Connect");
    PutString8(spb, isc_spb_password, password_, "Service::Connect");
    // The service manager is addressed like a database, under the fixed name "service_mgr" with
    // the server in front if there is one.
    std::string name = server_.empty() ? "service_mgr" : server_ + ":service_mgr";
    Status st;
    Fb().isc_service_attach(st.v, 0, name.c_str(), &handle_, static_cast<unsigned short>(spb.size()), spb.data());
    if (st.Failed()) {
      handle_ = 0;
      Throw(st, "Service::Connect");
    }
  }
  bool Connected() override { return handle_ != 0; }
  void Disconnect() override {
    if (!handle_) return;
    Status st;
    Fb().isc_service_detach(st.v, &handle_);
    // Cleared before the check, so the object counts as disconnected and can connect again even if
    // the detach failed.
    handle_ = 0;
    Check(st, "Service::Disconnect");
  }
  void Need(const char* origin) {
    if (!handle_) throw LogicException(origin, "Service is not connected");
  }
  void Start(const std::string& request, const char* origin) {
    Need(origin);
    // The previous action is read to its end first, so its remaining output is not mistaken for
    // that of the new one. An error of that action surfaces here, before the new one is sent.
    if (running_) Wait();
    Status st;
    Fb().isc_service_start(st.v, &handle_, nullptr, static_cast<unsigned short>(request.size()), request.data());
    Check(st, origin);
    running_ = true;
  }
  // One isc_service_query round for the given item; returns the answer.
  std::vector<unsigned char> Query(char item, const char* origin) {
    // Stays below the 65535 that the length argument can express.
    std::vector<unsigned char> buf(32768);
    char items[] = {item};
    Status st;
    Fb().isc_service_query(st.v, &handle_, nullptr, 0, nullptr, sizeof items, items,
                           static_cast<unsigned short>(buf.size()), reinterpret_cast<char*>(buf.data()));
    if (st.Failed()) {
      // After a failed query the action counts as ended; otherwise the next Start would wait for
      // output that does not come.
      running_ = false;
      Throw(st, origin);
    }
    return buf;
  }
  void GetVersion(std::string& version) override {
    Need("Service::GetVersion");
    auto buf = Query(isc_info_svc_server_version, "Service::GetVersion");
    // The answer starts with the code of the item asked for, then a two-byte length and the text,
    // which therefore begins at byte 3.
    if (buf[0] != isc_info_svc_server_version) throw LogicException("Service::GetVersion", "Unexpected answer");
    int len = ReadInt(buf.data() + 1, 2);
    version.assign(reinterpret_cast<char*>(buf.data()) + 3, static_cast<size_t>(len));
  }
  // Builds the request for adding, changing or deleting a user. Empty texts and zero ids are left
  // out, so ModifyUser leaves those fields alone; the admin flag is sent each time except for a
  // deletion.
  std::string UserRequest(int action, const User& u, bool withName, const char* origin) {
    if (u.username.empty()) throw LogicException(origin, "No user name");
    std::string r;
    PutByte(r, action);
    PutString16(r, isc_spb_sec_username, u.username, origin);
    // With withName false the request ends after the user name, which is all that a deletion
    // takes.
    if (!withName) return r;
    if (!u.password.empty()) PutString16(r, isc_spb_sec_password, u.password, origin);
    if (!u.firstname.empty()) PutString16(r, isc_spb_sec_firstname, u.firstname, origin);
    if (!u.middlename.empty()) PutString16(r, isc_spb_sec_middlename, u.middlename, origin);
    if (!u.lastname.empty()) PutString16(r, isc_spb_sec_lastname, u.lastname, origin);
    if (u.userid) {
      PutByte(r, isc_spb_sec_userid);
      PutInt32(r, u.userid);
    }
    if (u.groupid) {
      PutByte(r, isc_spb_sec_groupid);
      PutInt32(r, u.groupid);
    }
    PutByte(r, isc_spb_sec_admin);
    PutInt32(r, u.admin ? 1 : 0);
    return r;
  }
  void AddUser(const User& user) override {
    if (user.password.empty()) throw LogicException("Service::AddUser", "No password");
    Start(UserRequest(isc_action_svc_add_user, user, true, "Service::AddUser"), "Service::AddUser");
    // Start merely launches the action. Waiting for its end makes the call synchronous and lets
    // errors of the run reach the caller as exceptions.
    Wait();
  }
  void ModifyUser(const User& user) override {
    Start(UserRequest(isc_action_svc_modify_user, user, true, "Service::ModifyUser"), "Service::ModifyUser");
    Wait();
  }
  void RemoveUser(const std::string& username) override {
    User u;
    u.username = username;
    Start(UserRequest(isc_action_svc_delete_user, u, false, "Service::RemoveUser"), "Service::RemoveUser");
    Wait();
  }
  void GetUsers(std::vector<User>& users) override {
    // Gathers the raw answer first and parses it afterwards, because a user's record may be split
    // between two rounds.
    std::string r;
    PutByte(r, isc_action_svc_display_user);
    Start(r, "Service::GetUsers");
    users.clear();
    std::vector<unsigned char> all;
    // The list may come in several rounds; an empty round ends it.
    for (int round = 0; round < 1000; ++round) {
      auto buf = Query(isc_info_svc_get_users, "Service::GetUsers");
      if (buf[0] != isc_info_svc_get_users) break;
      int len = ReadInt(buf.data() + 1, 2);
      if (len == 0) break;
      all.insert(all.end(), buf.begin() + 3, buf.begin() + 3 + len);
      // A truncation mark behind the data says that more is to come; without it the list is
      // complete.
      if (buf[3 + static_cast<size_t>(len)] != isc_info_truncated) break;
    }
    // The output has been read to its end here, so the next Start need not wait for it.
    running_ = false;
    // The list has no count and no record ends: a user name opens a new record, and the fields
    // after it belong to that user until the next name.
    for (size_t p = 0; p < all.size();) {
      int tag = all[p++];
      // The two helpers read a value and move p past it: a text with a two-byte length, or a
      // four-byte number without one.
      auto text = [&](std::string& out) {
        int len = ReadInt(all.data() + p, 2);
        out.assign(reinterpret_cast<char*>(all.data()) + p + 2, static_cast<size_t>(len));
        p += 2 + static_cast<size_t>(len);
      };
      auto number = [&]() {
        int v = ReadInt(all.data() + p, 4);
        p += 4;
        return v;
      };
      switch (tag) {
        case isc_spb_sec_username:
          users.emplace_back();
          text(users.back().username);
          break;
        case isc_spb_sec_firstname:
          // A field before the first user name has no record to go into, so parsing stops there
          // instead of using an empty vector.
          if (users.empty()) return;
          text(users.back().firstname);
          break;
        case isc_spb_sec_middlename:
          if (users.empty()) return;
          text(users.back().middlename);
          break;
        case isc_spb_sec_lastname:
          if (users.empty()) return;
          text(users.back().lastname);
          break;
        case isc_spb_sec_userid:
          if (users.empty()) return;
          users.back().userid = static_cast<uint32_t>(number());
          break;
        case isc_spb_sec_groupid:
          if (users.empty()) return;
          users.back().groupid = static_cast<uint32_t>(number());
          break;
        case isc_spb_sec_admin:
          if (users.empty()) return;
          users.back().admin = number() != 0;
          break;
        default: return;  // isc_info_end or something unknown
      }
    }
  }
  // Returns as soon as the server has accepted the request; the run itself is followed with
  // WaitMsg or awaited with Wait. The server carries it out, so both file names are paths as the
  // server sees them.
  void StartBackup(const std::string& dbfile, const std::string& bkfile, BRF flags) override {
    std::string r;
    PutByte(r, isc_action_svc_backup);
    PutString16(r, isc_spb_dbname, dbfile, "Service::StartBackup");
    PutString16(r, isc_spb_bkp_file, bkfile, "Service::StartBackup");
    // Always verbose: the output lines are how the end of the run is seen.
    PutByte(r, isc_spb_verbose);
    // The options are bits of a single number, so they are collected first and written once behind
    // one tag.
    uint32_t opts = 0;
    if (flags & brIgnoreChecksums) opts |= isc_spb_bkp_ignore_checksums;
    if (flags & brIgnoreLimbo) opts |= isc_spb_bkp_ignore_limbo;
    if (flags & brMetadataOnly) opts |= isc_spb_bkp_metadata_only;
    if (flags & brNoGarbageCollect) opts |= isc_spb_bkp_no_garbage_collect;
    if (flags & brNonTransportable) opts |= isc_spb_bkp_non_transportable;
    if (flags & brConvertExtTables) opts |= isc_spb_bkp_convert;
    PutByte(r, isc_spb_options);
    PutInt32(r, opts);
    Start(r, "Service::StartBackup");
  }
  void StartRestore(const std::string& bkfile, const std::string& dbfile, int pagesize, BRF flags) override {
    std::string r;
    PutByte(r, isc_action_svc_restore);
    PutString16(r, isc_spb_bkp_file, bkfile, "Service::StartRestore");
    PutString16(r, isc_spb_dbname, dbfile, "Service::StartRestore");
    PutByte(r, isc_spb_verbose);
    // Without a positive page size the item is left out, and the choice is left to the server.
    if (pagesize > 0) {
      PutByte(r, isc_spb_res_page_size);
      PutInt32(r, static_cast<uint32_t>(pagesize));
    }
    // One of the two modes has to be given: brReplace overwrites an existing database, and without
    // it the restore creates a new one. The other flags are added to this.
    uint32_t opts = (flags & brReplace) ? isc_spb_res_replace : isc_spb_res_create;
    if (flags & brDeactivateIdx) opts |= isc_spb_res_deactivate_idx;
    if (flags & brNoShadow) opts |= isc_spb_res_no_shadow;
    if (flags & brNoValidity) opts |= isc_spb_res_no_validity;
    if (flags & brPerTableCommit) opts |= isc_spb_res_one_at_a_time;
    if (flags & brUseAllSpace) opts |= isc_spb_res_use_all_space;
    if (flags & brMetadataOnly) opts |= isc_spb_res_metadata_only;
    PutByte(r, isc_spb_options);
    PutInt32(r, opts);
    Start(r, "Service::StartRestore");
  }
  // Gives the next line of output from the running action, or null when it has ended. The pointer
  // refers to line_, so it is good until the next call. Errors of the action are thrown from here.
  const char* WaitMsg() override {
    Need("Service::WaitMsg");
    if (!running_) return nullptr;
    auto buf = Query(isc_info_svc_line, "Service::WaitMsg");
    if (buf[0] != isc_info_svc_line) {
      running_ = false;
      return nullptr;
    }
    int len = ReadInt(buf.data() + 1, 2);
    if (len == 0) {
      // The service has ended. Errors of the run come with the next query.
      running_ = false;
      // The answer is not used; the call is made so that Query can throw if the run ended with an
      // error.
      Query(isc_info_svc_line, "Service::WaitMsg");
      return nullptr;
    }
    line_.assign(reinterpret_cast<char*>(buf.data()) + 3, static_cast<size_t>(len));
    return line_.c_str();
  }
  // Reads the output to its end and drops it. With nothing running WaitMsg returns null at once,
  // so the call is harmless then.
  void Wait() override {
    while (WaitMsg() != nullptr) {
    }
  }

 private:
  std::string server_, user_, password_, line_;
  isc_svc_handle handle_ = 0;
  // True from a successful Start until the end of the output has been seen or a query has failed.
  bool running_ = false;
};

// ---- factories --------------------------------------------------------------------------
Database DatabaseFactory(const std::string& serverName, const std::string& databaseName,
                         const std::string& userName, const std::string& userPassword, const std::string& roleName,
                         const std::string& charSet, const std::string& createParams) {
  if (databaseName.empty()) throw LogicException("DatabaseFactory", "No database name");
  return Database(new DatabaseImpl(serverName, databaseName, userName, userPassword, roleName, charSet, createParams));
}
Transaction TransactionFactory(Database db, TAM am, TIL il, TLR lr, TFF flags) {
  if (!db) throw LogicException("TransactionFactory", "No database");
  return Transaction(new TransactionImpl(std::move(db), am, il, lr, flags));
}
uint64_t StatementExecutions() { return g_executions.load(std::memory_order_relaxed); }
Statement StatementFactory(Database db, Transaction tr, const std::string& sql) {
  if (!db || !tr) throw LogicException("StatementFactory", "No database or transaction");
  // A statement takes its attachment from db and its context from tr, so both must belong to the
  // same database object.
  if (!(tr->DatabasePtr() == db)) throw LogicException("StatementFactory", "Transaction belongs to another database");
  Statement s(new StatementImpl(std::move(db), std::move(tr)));
  // An empty text gives an unprepared statement, to be used with Prepare or Execute(sql) later. If
  // preparing throws, the smart pointer releases the new object.
  if (!sql.empty()) s->Prepare(sql);
  return s;
}
Blob BlobFactory(Database db, Transaction tr) {
  if (!db || !tr) throw LogicException("BlobFactory", "No database or transaction");
  return Blob(new BlobImpl(std::move(db), std::move(tr)));
}
Events EventsFactory(Database db) {
  if (!db) throw LogicException("EventsFactory", "No database");
  // The true makes the object hold a reference to the database and enter itself in its list, so
  // DispatchEvents and Inactivate reach it.
  return Events(new EventsImpl(static_cast<DatabaseImpl*>(db.intf()), true));
}
Service ServiceFactory(const std::string& serverName, const std::string& userName, const std::string& userPassword) {
  return Service(new ServiceImpl(serverName, userName, userPassword));
}

void RefuseSignalShutdown() {
  // Stored before the call below, which reads it. The order matters when another thread is loading
  // the client at the same moment.
  g_refuseSignalShutdown.store(true);
  // Loaded already: registered now; otherwise the loading does it.
  RegisterShutdownCallback();
}

int RefusedSignalShutdowns() { return g_refusedSignalShutdowns.load(); }

// Does nothing if the client was not loaded, so calling it at program end does not load the
// library just to shut it down. The reason passed is not the signal one, so OnClientShutdown lets
// it through.
void ShutdownClient(unsigned timeoutMs) {
  void* library = g_fbLibrary.load();
  if (library == nullptr) return;
  using FbShutdown = int (*)(unsigned int timeout, const int reason);
  std::string error;
  auto shutdown = reinterpret_cast<FbShutdown>(sonvera::dynlib::Function(library, g_fbclient, "fb_shutdown", error));
  // The function is looked up on its own, and a client that lacks it just skips this step.
  if (shutdown != nullptr) shutdown(timeoutMs, fb_shutrsn_app_stopped);
}

}  // namespace IBPP

namespace sonvera::ibpp::testing {
// Replaces a plain string without a lock, so it belongs before the first use of the client and
// before other threads start.
void SetClientLibrary(const char* soname) { IBPP::g_fbclient = soname; }
}  // namespace sonvera::ibpp::testing

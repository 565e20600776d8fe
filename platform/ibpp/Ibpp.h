#pragma once
// The IBPP classes the database engine uses, over the Firebird client's C API
// (libfbclient). Objects are reference counted and handed around as Ptr<>;
// the factory functions create them. Column and parameter indexes start at 1.
// Every failure raises an IBPP exception: SQLException for errors the server
// or the client library reports (with its SQL code and engine code),
// LogicException for misuse (wrong index, type that cannot be converted,
// object in the wrong state).

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace IBPP {

// ---- exceptions ----------------------------------------------------------
class Exception : public std::exception {
 public:
  ~Exception() override = default;
  virtual const char* Origin() const noexcept = 0;
  virtual const char* ErrorMessage() const noexcept = 0;
  virtual int SqlCode() const noexcept = 0;
  virtual int EngineCode() const noexcept = 0;
};

class SQLException : public Exception {
 public:
  SQLException(std::string origin, std::string message, int sqlCode, int engineCode);
  const char* Origin() const noexcept override { return origin_.c_str(); }
  const char* ErrorMessage() const noexcept override { return message_.c_str(); }
  int SqlCode() const noexcept override { return sqlCode_; }
  int EngineCode() const noexcept override { return engineCode_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string origin_, message_, what_;
  int sqlCode_, engineCode_;
};

class LogicException : public Exception {
 public:
  LogicException(std::string origin, std::string message);
  const char* Origin() const noexcept override { return origin_.c_str(); }
  const char* ErrorMessage() const noexcept override { return message_.c_str(); }
  int SqlCode() const noexcept override { return 0; }
  int EngineCode() const noexcept override { return 0; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string origin_, message_, what_;
};

// ---- counted pointer -----------------------------------------------------
// Over the objects' own reference count (AddRef/Release).
template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(T* p) : p_(p ? p->AddRef() : nullptr) {}  // NOLINT(google-explicit-constructor)
  Ptr(const Ptr& o) : p_(o.p_ ? o.p_->AddRef() : nullptr) {}
  Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~Ptr() { clear(); }
  Ptr& operator=(const Ptr& o) {
    if (o.p_ != p_) {
      T* old = p_;
      p_ = o.p_ ? o.p_->AddRef() : nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  Ptr& operator=(Ptr&& o) noexcept {
    if (this != &o) {
      clear();
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  Ptr& operator=(T* p) { return *this = Ptr(p); }
  void clear() {
    if (p_) {
      T* old = p_;
      p_ = nullptr;
      old->Release();
    }
  }
  T* intf() const { return p_; }
  T* operator->() const {
    if (!p_) throw LogicException("Ptr::operator->", "Null pointer");
    return p_;
  }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const Ptr& o) const { return p_ == o.p_; }
  bool operator==(const T* o) const { return p_ == o; }

 private:
  T* p_ = nullptr;
};

// ---- values --------------------------------------------------------------
// Calendar date (proleptic Gregorian), years 1 to 9999.
class Date {
 public:
  Date() = default;
  Date(int year, int month, int day) { SetDate(year, month, day); }
  void SetDate(int year, int month, int day);
  void GetDate(int& year, int& month, int& day) const;
  int Year() const;
  int Month() const;
  int Day() const;
  // Days since 1 January 0001 (day 0).
  int GetDays() const { return days_; }
  void SetDays(int days) { days_ = days; }
  void Today();
  bool operator==(const Date& o) const { return days_ == o.days_; }

 protected:
  int days_ = 0;
};

// Time of day with 1/10000 s resolution, as the server keeps it.
class Time {
 public:
  Time() = default;
  Time(int hours, int minutes, int seconds, int tenthousandths = 0) { SetTime(hours, minutes, seconds, tenthousandths); }
  void SetTime(int hours, int minutes, int seconds, int tenthousandths = 0);
  void GetTime(int& hours, int& minutes, int& seconds, int& tenthousandths) const;
  int Hours() const { return static_cast<int>(ticks_ / 36000000); }
  int Minutes() const { return static_cast<int>(ticks_ / 600000 % 60); }
  int Seconds() const { return static_cast<int>(ticks_ / 10000 % 60); }
  int SubSeconds() const { return static_cast<int>(ticks_ % 10000); }
  uint32_t GetTicks() const { return ticks_; }
  void SetTicks(uint32_t t) { ticks_ = t; }
  void Now();
  bool operator==(const Time& o) const { return ticks_ == o.ticks_; }

 protected:
  uint32_t ticks_ = 0;
};

class Timestamp : public Date, public Time {
 public:
  Timestamp() = default;
  Timestamp(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int tt = 0) : Date(y, mo, d), Time(h, mi, s, tt) {}
  void Now();
  bool operator==(const Timestamp& o) const { return days_ == o.days_ && ticks_ == o.ticks_; }
};

// ---- enums ---------------------------------------------------------------
enum TAM { amWrite, amRead };
enum TIL { ilConcurrency, ilReadDirty, ilReadCommitted, ilConsistency };
enum TLR { lrWait, lrNoWait };
enum TFF { tfIgnoreLimbo = 0x1, tfAutoCommit = 0x2, tfNoAutoUndo = 0x4 };
enum STT { stUnknown, stUnsupported, stSelect, stInsert, stUpdate, stDelete, stDDL, stExecProcedure,
           stSelectUpdate, stSetGenerator, stSavePoint };
enum SDT { sdArray, sdBlob, sdDate, sdTime, sdTimestamp, sdString, sdSmallint, sdInteger, sdLargeint, sdFloat,
           sdDouble, sdBoolean };
enum BRF { brVerbose = 0x1, brIgnoreChecksums = 0x100, brIgnoreLimbo = 0x200, brMetadataOnly = 0x400,
           brNoGarbageCollect = 0x800, brNonTransportable = 0x1000, brConvertExtTables = 0x2000,
           brReplace = 0x10000, brDeactivateIdx = 0x20000, brNoShadow = 0x40000, brNoValidity = 0x80000,
           brPerTableCommit = 0x100000, brUseAllSpace = 0x200000 };

class IDatabase;
class ITransaction;
class IStatement;
class IBlob;
class IEvents;
class IService;
using Database = Ptr<IDatabase>;
using Transaction = Ptr<ITransaction>;
using Statement = Ptr<IStatement>;
using Blob = Ptr<IBlob>;
using Events = Ptr<IEvents>;
using Service = Ptr<IService>;

// Receives posted events. Runs only inside DispatchEvents, on the thread
// that calls it; count is how often the event was posted since the last
// dispatch.
class EventInterface {
 public:
  virtual void ibppEventHandler(IDatabase* database, const std::string& eventName, int count) = 0;
  virtual ~EventInterface() = default;
};

// ---- interfaces ----------------------------------------------------------
class IDatabase {
 public:
  virtual IDatabase* AddRef() = 0;
  virtual void Release() = 0;
  virtual const char* ServerName() const = 0;
  virtual const char* DatabaseName() const = 0;
  virtual const char* Username() const = 0;
  virtual const char* UserPassword() const = 0;
  virtual const char* RoleName() const = 0;
  virtual const char* CharSet() const = 0;
  virtual const char* CreateParams() const = 0;
  // CreateParams understood: "PAGE_SIZE n" and "DEFAULT CHARACTER SET name"
  // (any order); anything else raises LogicException.
  virtual void Create(int dialect) = 0;
  virtual void Connect() = 0;
  virtual bool Connected() = 0;
  virtual void Inactivate() = 0;
  virtual void Disconnect() = 0;
  virtual void Drop() = 0;
  virtual int Dialect() = 0;
  virtual void Info(int* ODS, int* ODSMinor, int* PageSize, int* Pages, int* Buffers, int* Sweep, bool* Sync,
                    bool* Reserve) = 0;
  // Events: a name may carry several sinks; RemoveEvent with a null sink
  // removes every sink of the name.
  virtual void DefineEvent(const std::string& name, EventInterface* sink) = 0;
  virtual void RemoveEvent(const std::string& name, EventInterface* sink) = 0;
  virtual void ClearEvents() = 0;
  virtual void DispatchEvents() = 0;
  // The native attachment handle (isc_db_handle), for the other objects.
  virtual void* GetHandle() = 0;

 protected:
  virtual ~IDatabase() = default;
};

class ITransaction {
 public:
  virtual ITransaction* AddRef() = 0;
  virtual void Release() = 0;
  virtual void Start() = 0;
  virtual bool Started() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual void CommitRetain() = 0;
  virtual void RollbackRetain() = 0;
  virtual Database DatabasePtr() = 0;
  virtual void* GetHandle() = 0;

 protected:
  virtual ~ITransaction() = default;
};

class IBlob {
 public:
  virtual IBlob* AddRef() = 0;
  virtual void Release() = 0;
  virtual void Create() = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Cancel() = 0;
  virtual int Read(void* buffer, int size) = 0;  // bytes read, 0 at the end
  virtual void Write(const void* buffer, int size) = 0;
  virtual void Info(int* size, int* largestSegment, int* segments) = 0;
  virtual void Save(const std::string& data) = 0;  // create, write all, close
  virtual void Load(std::string& data) = 0;        // open, read all, close
  // The blob id (8 bytes), as a statement binds it.
  virtual void GetId(void* quad) const = 0;
  virtual void SetId(const void* quad) = 0;

 protected:
  virtual ~IBlob() = default;
};

class IStatement {
 public:
  virtual IStatement* AddRef() = 0;
  virtual void Release() = 0;
  virtual void Prepare(const std::string& sql) = 0;
  virtual void Execute(const std::string& sql) = 0;  // prepare then execute
  virtual void Execute() = 0;
  virtual void ExecuteImmediate(const std::string& sql) = 0;
  virtual bool Fetch() = 0;
  virtual void Close() = 0;
  virtual STT Type() = 0;
  virtual int AffectedRows() = 0;
  virtual const std::string& Sql() const = 0;

  virtual int Parameters() = 0;
  virtual void SetNull(int param) = 0;
  virtual void Set(int param, bool value) = 0;
  virtual void Set(int param, int16_t value) = 0;
  virtual void Set(int param, int32_t value) = 0;
  virtual void Set(int param, int64_t value) = 0;
  virtual void Set(int param, float value) = 0;
  virtual void Set(int param, double value) = 0;
  virtual void Set(int param, const char* value) = 0;
  virtual void Set(int param, const std::string& value) = 0;  // text, or the content of a blob parameter
  virtual void Set(int param, const void* bytes, int length) = 0;
  virtual void Set(int param, const Timestamp& value) = 0;
  virtual void Set(int param, const Date& value) = 0;
  virtual void Set(int param, const Time& value) = 0;
  virtual void Set(int param, const Blob& value) = 0;

  virtual int Columns() = 0;
  virtual int ColumnNum(const std::string& name) = 0;  // by alias, then name; LogicException if none
  virtual const char* ColumnName(int col) = 0;
  virtual const char* ColumnAlias(int col) = 0;
  virtual const char* ColumnTable(int col) = 0;
  virtual SDT ColumnType(int col) = 0;
  virtual int ColumnSize(int col) = 0;
  virtual int ColumnScale(int col) = 0;
  virtual bool IsNull(int col) = 0;
  // Each returns true when the value is NULL (the out value is then left alone).
  virtual bool Get(int col, bool& value) = 0;
  virtual bool Get(int col, int16_t& value) = 0;
  virtual bool Get(int col, int32_t& value) = 0;
  virtual bool Get(int col, int64_t& value) = 0;
  virtual bool Get(int col, float& value) = 0;
  virtual bool Get(int col, double& value) = 0;
  virtual bool Get(int col, std::string& value) = 0;  // any type as text (C locale); blob content
  virtual bool Get(int col, Timestamp& value) = 0;
  virtual bool Get(int col, Date& value) = 0;
  virtual bool Get(int col, Time& value) = 0;
  virtual bool Get(int col, Blob& value) = 0;
  template <class T>
  bool Get(const std::string& name, T& value) {
    return Get(ColumnNum(name), value);
  }
  bool IsNull(const std::string& name) { return IsNull(ColumnNum(name)); }

  virtual Database DatabasePtr() = 0;
  virtual Transaction TransactionPtr() = 0;

  // A statement that gives at most one row (a singleton SELECT, a block
  // that suspends once, EXECUTE PROCEDURE, INSERT ... RETURNING): executed
  // and its row fetched in one round trip, no cursor left open. True with
  // the row's columns readable; false when there is no row. More than one
  // row raises SQLException (isc_sing_select_err).
  virtual bool ExecuteOneRow() = 0;

 protected:
  virtual ~IStatement() = default;
};

// Events of one attachment, dispatched on the caller's thread.
class IEvents {
 public:
  virtual IEvents* AddRef() = 0;
  virtual void Release() = 0;
  virtual void Add(const std::string& name, EventInterface* sink) = 0;
  virtual void Drop(const std::string& name, EventInterface* sink) = 0;
  virtual void List(std::vector<std::string>& names) = 0;
  virtual void Clear() = 0;
  virtual void Dispatch() = 0;
  virtual Database DatabasePtr() = 0;

 protected:
  virtual ~IEvents() = default;
};

struct User {
  std::string username, password, firstname, middlename, lastname;
  uint32_t userid = 0, groupid = 0;
  bool admin = false;
};

class IService {
 public:
  virtual IService* AddRef() = 0;
  virtual void Release() = 0;
  virtual void Connect() = 0;
  virtual bool Connected() = 0;
  virtual void Disconnect() = 0;
  virtual void GetVersion(std::string& version) = 0;
  virtual void AddUser(const User& user) = 0;
  virtual void ModifyUser(const User& user) = 0;  // empty fields are left as they are
  virtual void RemoveUser(const std::string& username) = 0;
  virtual void GetUsers(std::vector<User>& users) = 0;
  virtual void StartBackup(const std::string& dbfile, const std::string& bkfile, BRF flags = BRF(0)) = 0;
  virtual void StartRestore(const std::string& bkfile, const std::string& dbfile, int pagesize = 0,
                            BRF flags = BRF(0)) = 0;
  // The next line of the running service's output; null once it has
  // finished. A service that failed raises SQLException here.
  virtual const char* WaitMsg() = 0;
  // Reads the output to the end; raises SQLException when the service failed.
  virtual void Wait() = 0;

 protected:
  virtual ~IService() = default;
};

// ---- factories -----------------------------------------------------------
// serverName "" = a local file (embedded); "host" or "host/port" over TCP.
// An empty charSet attaches with UTF8 (the program's text is Unicode).
Database DatabaseFactory(const std::string& serverName, const std::string& databaseName,
                         const std::string& userName, const std::string& userPassword,
                         const std::string& roleName = "", const std::string& charSet = "",
                         const std::string& createParams = "");
Transaction TransactionFactory(Database db, TAM am = amWrite, TIL il = ilConcurrency, TLR lr = lrWait,
                               TFF flags = TFF(0));
Statement StatementFactory(Database db, Transaction tr, const std::string& sql = "");
// How many statements the process has executed so far (executions, with
// or without their row, and immediate ones), each one round trip to the
// server: for tests and benchmarks that count them.
uint64_t StatementExecutions();
Blob BlobFactory(Database db, Transaction tr);
Events EventsFactory(Database db);
Service ServiceFactory(const std::string& serverName, const std::string& userName, const std::string& userPassword);

// ---- the client's own reaction to SIGINT and SIGTERM ---------------------
// On these signals the Firebird client shuts every connection of the
// process down and returns, so a program that goes on has only dead
// connections. A program that ends on these signals itself calls this: the
// client's shut-down for a signal is refused from then on (registered as
// soon as the client is loaded, or at once when it is), so the connections
// stay usable until the program's own shut-down closes them. Other
// shut-downs of the client (at exit, when it is unloaded) are not touched.
void RefuseSignalShutdown();
// How many signal shut-downs the client asked for and was refused.
int RefusedSignalShutdowns();
// Shuts the loaded client down as a program that stops (fb_shutdown): every
// attachment of the process is closed, event registrations included, and
// the client's own threads end, waiting at most timeoutMs. For a program
// about to end that leaves its server running for others: a client thread
// still listening for events there would run while the process exits.
// Nothing when the client was never loaded.
void ShutdownClient(unsigned timeoutMs);

}  // namespace IBPP

namespace sonvera::ibpp::testing {
// The soname the first connection loads in place of the Firebird client's;
// to be called before anything in the process connects.
void SetClientLibrary(const char* soname);
}  // namespace sonvera::ibpp::testing

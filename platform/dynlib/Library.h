#pragma once
// Opening a shared library on first use and finding its functions, for the
// layer's loaders that keep large libraries out of the program's start
// (platform/ffmpeg, platform/ziparchive, platform/ibpp, platform/wininet,
// platform/win32/print, platform/dsound, platform/opengl, platform/codecs).

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sonvera::dynlib {

// Opens `soname` for the rest of the process (RTLD_NOW | RTLD_LOCAL, never
// closed); nullptr with "cannot load <soname>: <reason>" in `error`.
void* Open(const std::string& soname, std::string& error);
// A function of an opened library; nullptr with "<soname> has no function
// <name>" in `error`.
void* Function(void* library, const std::string& soname, const char* name, std::string& error);
// Gives back a library that Open gave and that turned out unusable.
void Close(void* library);
// The one line on the standard error when a feature's library is missing:
// "sonvera: <what> is not available (<error>); <consequence>".
void ReportMissing(const char* what, const std::string& error, const char* consequence);

// Looks up the functions of one table in the libraries it opens, all or
// nothing: the first library that does not load or function that is not
// there stops it (later steps do nothing) and Error() names it, in the
// words of Open and Function.
class Resolver {
 public:
  // Opens `soname` (as Open does); the lookups after it search it.
  bool Open(const std::string& soname);
  // Opens the first of `sonames` that loads; failing, the error names the
  // last one tried.
  bool OpenFirst(std::initializer_list<const char*> sonames);

  // `slot` becomes the function `name` of the library opened last.
  template <class F>
  bool operator()(F*& slot, const char* name) {
    return From(libraries_.empty() ? 0 : libraries_.size() - 1, slot, name);
  }
  // `slot` becomes the function `name` of the `library`-th one opened (0
  // the first).
  template <class F>
  bool From(std::size_t library, F*& slot, const char* name) {
    void* function = Find(library, name, true);
    if (function != nullptr) slot = reinterpret_cast<F*>(function);
    return function != nullptr;
  }
  // A function the table can do without: null when the library opened
  // last lacks it (or none is open), and the table goes on.
  template <class F>
  bool Optional(F*& slot, const char* name) {
    void* function = Find(libraries_.empty() ? 0 : libraries_.size() - 1, name, false);
    slot = reinterpret_cast<F*>(function);
    return function != nullptr;
  }

  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  // The library opened last (null before one opened).
  void* Handle() const { return libraries_.empty() ? nullptr : libraries_.back().first; }

 private:
  void* Find(std::size_t library, const char* name, bool required);

  std::vector<std::pair<void*, std::string>> libraries_;  // handle and soname, in the order opened
  std::string error_;
  bool ok_ = true;
};

// Fills `api` through `fill(Resolver&, Api&)`, all or nothing: the lookups
// go into a table of their own, which replaces `api` only when every one
// found its function. False with the reason in `error` (cleared on success).
template <class Api, class Fill>
bool ResolveTable(Api& api, std::string& error, Fill&& fill) {
  Resolver resolver;
  Api table{};
  fill(resolver, table);
  if (!resolver.Ok()) {
    error = resolver.Error();
    return false;
  }
  api = table;
  error.clear();
  return true;
}

// A function table of a library opened on first use: filled once for the
// process by the first Get (thread safe; the other callers wait for it),
// all or nothing as ResolveTable does. A table that cannot be filled stays
// missing, reported once on the standard error as ReportMissing words it.
template <class Api>
class Table {
 public:
  Table(const char* what, const char* consequence) : what_(what), consequence_(consequence) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The table, or nullptr when its library or one of its functions is
  // missing.
  template <class Fill>
  const Api* Get(Fill&& fill) {
    std::call_once(once_, [&] {
      loaded_ = ResolveTable(api_, error_, fill);
      if (!loaded_) ReportMissing(what_, error_, consequence_);
      done_.store(true, std::memory_order_release);
    });
    return loaded_ ? &api_ : nullptr;
  }
  // Why the table is missing: "" once filled, or before the first Get has
  // ended.
  std::string Error() const { return done_.load(std::memory_order_acquire) ? error_ : std::string(); }

 private:
  const char* what_;
  const char* consequence_;
  std::once_flag once_;
  std::atomic<bool> done_{false};
  Api api_{};
  bool loaded_ = false;
  std::string error_;
};

}  // namespace sonvera::dynlib

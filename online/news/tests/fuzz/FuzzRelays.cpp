// The component host on any bytes: the server's calls into the program
// (every callback identifier, any method, any array) and a message answer
// of any length read back by the out-of-process news way. The callbacks
// read what they are given to its end, so a relay that handed them bytes
// without an end, or a message copy whose long text overran its answer,
// is caught by AddressSanitizer.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "media/tests/FuzzMain.h"
#include "online/news/OvListenerBase.h"
#include "online/news/OvNewsFeed.h"

namespace {

// One object stands in for all the callback interfaces that the host side can be asked for, so a
// single SetHost call covers them, and QueryInterface decides which base a caller gets.
struct Host : IOvZomraCB_ActionStatusInfo, OvValueCallback, OvTimerCallback, OvFlagCallback,
              IOvZomraCB_GetProductInfo, IOvZomraCB_ApplicationInfo, IOvZomraCB_GetDesiredLanguage,
              IOvZomraCB_SelectResource, IOvCB_AppInfo {
  // Takes up what the callbacks read, so that reading the bytes has a result that is kept.
  size_t seen = 0;
  std::vector<BYTE> fill;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    // Each branch casts to its own base before the pointer goes into the untyped out. Every base
    // has its own function table, so storing plain this would make callers reach the wrong
    // methods. IUnknown shares the first base, which gives the object one identity.
    if (riid == IID_IUnknown || riid == IID_IOvZomraCB_ActionStatusInfo) *out = static_cast<IOvZomraCB_ActionStatusInfo*>(this);
    else if (riid == IID_OvValueCallback) *out = static_cast<OvValueCallback*>(this);
    else if (riid == IID_OvTimerCallback) *out = static_cast<OvTimerCallback*>(this);
    else if (riid == IID_OvFlagCallback) *out = static_cast<OvFlagCallback*>(this);
    else if (riid == IID_IOvZomraCB_GetProductInfo) *out = static_cast<IOvZomraCB_GetProductInfo*>(this);
    else if (riid == IID_IOvZomraCB_ApplicationInfo) *out = static_cast<IOvZomraCB_ApplicationInfo*>(this);
    else if (riid == IID_IOvZomraCB_GetDesiredLanguage) *out = static_cast<IOvZomraCB_GetDesiredLanguage*>(this);
    else if (riid == IID_IOvZomraCB_SelectResource) *out = static_cast<IOvZomraCB_SelectResource*>(this);
    else if (riid == IID_IOvCB_AppInfo) *out = static_cast<IOvCB_AppInfo*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    return S_OK;
  }
  // The object is static in the fuzz entry, so the counts are constants and Release deletes
  // nothing.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetStatus(BYTE* value) override { return *value = 1, S_OK; }
  HRESULT OnProgress(int64_t) override { return S_OK; }
  HRESULT OnTotal(int64_t) override { return S_OK; }
  HRESULT OnDone() override { return S_OK; }
  HRESULT OnStatusText(const BYTE* bytes) override {
    seen += std::wcslen(reinterpret_cast<const wchar_t*>(bytes));
    return S_OK;
  }
  HRESULT GetValue(int* value) override { return *value = 3, S_OK; }
  HRESULT SetValue(const BYTE* bytes) override { return seen += bytes[0], S_OK; }
  HRESULT GetTimer(int* value) override { return *value = 4, S_OK; }
  HRESULT GetFlag(BYTE* value) override { return *value = 5, S_OK; }
  // Copies up to the shorter of the two lengths and leaves the rest of the record as the caller
  // set it: with 3 fuzz bytes and a 68-byte record, only bytes 0 to 2 are written.
  void Fill(void* record, size_t size) {
    for (size_t i = 0; i < size && i < fill.size(); ++i) static_cast<BYTE*>(record)[i] = fill[i];
  }
  HRESULT GetProductPath(TZomraProductInfo* r) override { return Fill(r, sizeof(*r)), S_OK; }
  HRESULT GetApplicationInfo(TZomraApplicationInfo* r) override { return Fill(r, sizeof(*r)), S_OK; }
  HRESULT GetDesiredLanguage(void* r) override { return Fill(r, 68), S_OK; }
  // The capacity counts characters, so it is multiplied up to bytes for Fill. No terminator is
  // added, so the path may come back without an end.
  HRESULT SelectResource(wchar_t* path, int capacity) override {
    return Fill(path, static_cast<size_t>(capacity) * sizeof(wchar_t)), S_OK;
  }
  // On entry the count is the number of buffers that may be written; on return it is the first
  // fuzz byte taken as signed, so 200 reports -56 entries and 127 reports more than may have been
  // offered.
  HRESULT GetAppInfo(int, TOvAppInfoBuffer* buffers, int* count) override {
    // Full buffers without terminators, and any count.
    for (int i = 0; i < *count; ++i) std::memset(buffers[i].data, 0x41, static_cast<size_t>(buffers[i].size));
    *count = fill.empty() ? 0 : static_cast<signed char>(fill[0]);
    return S_OK;
  }
};

// The first input byte picks an entry by its position, so reordering the table changes what the
// seeds reach. Host answers the first nine and refuses the last two with E_NOINTERFACE.
const GUID* const kIids[] = {&IID_IOvZomraCB_GetProductInfo, &IID_IOvZomraCB_ApplicationInfo, &IID_IOvCB_AppInfo,
                             &IID_IOvZomraCB_GetDesiredLanguage, &IID_IOvZomraCB_SelectResource,
                             &IID_IOvZomraCB_ActionStatusInfo, &IID_OvValueCallback, &IID_OvTimerCallback,
                             &IID_OvFlagCallback, &IID_IOvZomraCB_NewsFeedListener, &IID_IOvOnline};

// Answers a message read with the fuzz bytes.
struct Server : IOvOnline {
  OvByteArray answer;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IOvOnline) return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IOvOnline*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Invoke(const wchar_t*, long, const OvByteArray*, long, IOvOnline*) override { return S_OK; }
  // Overwrites the caller's array with the prepared answer, whatever the identifier and method.
  HRESULT InvokeWithResult(const wchar_t*, long, OvByteArray* io, long, IOvOnline*) override {
    *io = answer;
    return S_OK;
  }
  HRESULT InvokeReserved(const wchar_t*, long, long, long, long, long) override { return S_OK; }
  HRESULT InvokeValue(const wchar_t*, long, long, IOvOnline*) override { return S_OK; }
};

struct Listener : IOvZomraCB_NewsFeedListener {
  HRESULT OnNewsAvailable(int, int) override { return S_OK; }
};

}  // namespace

std::vector<std::vector<unsigned char>> FuzzSeeds() {
  // Byte 0 picks the interface, byte 1 the method and the rest is the argument: {5, 4, ...} is
  // method 4 of IOvZomraCB_ActionStatusInfo. The empty seed takes the branch with the malformed
  // identifier.
  return {{5, 4, 'H', 0, 0, 0, 'a', 0, 0, 0}, {2, 2, 3, 0, 0, 0, 12}, {9, 8, 1, 2, 3, 4}, {6, 0}, {0, 0}, {}};
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  static Host host;
  static Server server;
  static Listener listener;
  // The static initialiser installs the connector once per process. It hands out the address of
  // server, which therefore has to live as long as the process too.
  static bool installed = [] {
    ovonline::SetOnlineServerConnector([](const CLSID&, IUnknown** object) {
      *object = &server;
      return S_OK;
    });
    return true;
  }();
  (void)installed;
  const std::wstring iid = size > 0 ? ovonline::IidText(*kIids[data[0] % (sizeof kIids / sizeof kIids[0])])
                                    : std::wstring(L"{broken");
  // Taken as signed so that negative method numbers occur as well: 0xFE becomes -2.
  const long method = size > 1 ? static_cast<signed char>(data[1]) : 0;
  // With two bytes or fewer both ends are data + size, which gives an empty array.
  OvByteArray bytes(data + (size > 2 ? 2 : size), data + size);
  // Host outlives the run, so its bytes are replaced each time; otherwise the result would depend
  // on the input before.
  host.fill = bytes;
  // Given up through Release at the end, not with delete.
  COvNewsFeed* feed = new COvNewsFeed(&listener, true);
  feed->SetHost(static_cast<IOvZomraCB_ActionStatusInfo*>(&host));
  // A separate copy, because the call may rewrite it while bytes is still needed for the message
  // answer below.
  OvByteArray io = bytes;
  feed->Invoke(iid.c_str(), method, &bytes, method, nullptr);
  feed->InvokeWithResult(iid.c_str(), method, &io, method, nullptr);
  feed->InvokeValue(iid.c_str(), method, method, nullptr);
  feed->InvokeReserved(iid.c_str(), method, method, 0, 0, 0);
  // A message answer of any length: the copy's long text ends inside it.
  server.answer = bytes;
  // An answer of at least half a record grows by one whole record filled with the first input
  // byte, so it holds a full record and a tail; a shorter one stays cut off. data[0] exists here,
  // since a non-empty answer means at least three input bytes.
  if (!server.answer.empty() && server.answer.size() >= sizeof(TOvNewsMessage) / 2)
    server.answer.resize(sizeof(TOvNewsMessage) + server.answer.size(), data[0]);
  TOvNewsMessage message;
  ClearMessage(&message);
  if (feed->FetchMessage(0, &message) >= 0 && message.longText != nullptr)
    host.seen += std::wcslen(message.longText) + static_cast<size_t>(message.longTextLength);
  feed->Release();
  return 0;
}

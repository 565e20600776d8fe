#pragma once
// Station playlists: a station published as a small list of stream
// addresses (M3U, PLS, or a Windows media metafile: ASX, WAX, WVX) is
// downloaded, read, and its addresses are handed back in file order. Lists
// that name further lists are followed up to depth 4.
//
// A playlist is outside input: each download is capped (kMaxPlaylistBytes),
// all the downloads of one station share a budget (kMaxFetches), at most
// kMaxUrls addresses are kept, and only stream addresses (http, https for
// PLS values and metafiles, mms for metafiles) are taken; nothing in a list
// is run or opened as a file.
//
//   CHttpM3uPlsParser parser(0);
//   if (parser.Parse(L"http://host/station.pls")) parser.GetUrls(urls);

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/kernel/Sync.h"
#include "foundation/HttpDownloadSession.h"

class CHTTPFileParser : public IHttpDownloadSessionListener {
 public:
  static constexpr DWORD kMaxPlaylistBytes = 256 * 1024;
  static constexpr int kMaxFetches = 16;
  static constexpr size_t kMaxUrls = 1000;
  static constexpr DWORD kWaitMs = 20000;
  static constexpr int kMaxDepth = 4;
  // All the lists of one station are read within this time.
  static constexpr DWORD kTotalWaitMs = 30000;

  CHTTPFileParser();
  ~CHTTPFileParser() override;
  CHTTPFileParser(const CHTTPFileParser&) = delete;
  CHTTPFileParser& operator=(const CHTTPFileParser&) = delete;

  // Downloads and reads one playlist; true when it gave an address.
  // Blocks up to 20 s per list.
  bool Parse(const std::wstring& address);
  // Appends the addresses found, in file order.
  void GetUrls(std::vector<std::wstring>& urls);
  // A flag that gives the reading up (looked at every 50 ms, nested lists
  // too); null for none.
  void SetCancelFlag(const std::atomic<bool>* cancel) { m_budget->cancel = cancel; }

  void OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring message) override;
  void OnDataReceived(CHttpDownloadSession* session, const BYTE* data, DWORD count, DWORD total,
                      DWORD contentLength) override;

  virtual bool IsSupportedUrl(const std::wstring& address) = 0;
  virtual bool ParseContent() = 0;

  // The text tests of the readers, on lower-cased copies.
  static std::wstring Lower(const std::wstring& text);
  static bool BeginsWith(const std::wstring& lower, const wchar_t* prefix);
  // True when the first occurrence of `suffix` ends the text.
  static bool EndsWith(const std::wstring& lower, const wchar_t* suffix);
  static std::wstring Trim(const std::wstring& text, const wchar_t* blanks = L"\n\r\t ");

  // The text received (for the readers and the tests).
  void SetText(const std::wstring& text);

 protected:
  // Shared by a parser and the lists it follows: how many downloads are left.
  struct Budget {
    std::atomic<int> fetches{kMaxFetches};
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kTotalWaitMs);
    const std::atomic<bool>* cancel = nullptr;
  };
  void AddUrl(const std::wstring& url);  // under m_lock
  std::shared_ptr<Budget> m_budget = std::make_shared<Budget>();
  bool m_top = true;  // the station's own list, not one it names

  std::vector<std::wstring> m_urls;
  std::recursive_mutex m_lock;
  std::unique_ptr<CHttpDownloadSession> m_session;
  HANDLE m_finished = nullptr;
  std::wstring m_text;
  bool m_overflow = false;
};

class CHttpM3uPlsParser : public CHTTPFileParser {
 public:
  enum { eNone = 0, eM3u = 1, ePls = 2 };
  explicit CHttpM3uPlsParser(int depth);

  bool IsSupportedUrl(const std::wstring& address) override;
  bool ParseContent() override;
  void ParseM3uLine(const std::wstring& line);
  void ParsePlsLine(const std::wstring& line);
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = type; }

 private:
  void Follow(const std::wstring& address);
  int m_depth;
  int m_type = eNone;
};

class CHttpWinMetafileParser : public CHTTPFileParser {
 public:
  enum { eNone = 0, eAsx = 1, eWax = 2, eWvx = 3 };
  explicit CHttpWinMetafileParser(int depth);

  bool IsSupportedUrl(const std::wstring& address) override;
  bool ParseContent() override;
  void AddReference(const std::wstring& reference);
  int GetType() const { return m_type; }

 private:
  bool ReadDom(const std::wstring& text);
  int m_depth;
  int m_type = eNone;
};

// The stream addresses behind a station address: the list's addresses for
// an M3U, PLS or metafile address (empty when it gives none), else the
// address itself.
bool IsStationPlaylistAddress(const std::wstring& address);
// `cancel` (may be null) gives the reading up.
bool ResolveStationPlaylist(const std::wstring& address, std::vector<std::wstring>& urls,
                            const std::atomic<bool>* cancel = nullptr);

#pragma once
// The online cover lookup: one title's artist, album and title go to the
// cover service as a query; its small XML answer names a picture and a web
// page for the album; the picture is fetched into a temporary file that
// lives as long as the downloader.
//
// Only http and https addresses are fetched (the service's and the
// answer's), every download is capped at 10 MiB, the picture's address
// must end in a known picture extension, and a picture is kept only when
// it decodes. One lookup per downloader; `Run` does it on the calling
// thread (the dialog runs it on its thread "CoverDownload").

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/ListenerAccu.h"
#include "media/FileInfo.h"
#include "playlists/MsXmlElement.h"

class ICoverDownloaderEvents {
 public:
  virtual ~ICoverDownloaderEvents() = default;
  // One of CCoverDownloader's status codes.
  virtual void OnStatus(int status) = 0;
  // The downloaded picture file (it is deleted with the downloader).
  virtual void OnCoverFile(const std::wstring& path) = 0;
  // The address of the album's web page.
  virtual void OnShopURL(const std::wstring& url) = 0;
};

// Where the query goes and the language it asks in.
struct SCoverService {
  std::wstring address;   // the query's base, http or https
  std::wstring language;  // "DefaultLanguage" when the program has none
};

class CCoverDownloader : public CListenerAccu<ICoverDownloaderEvents> {
 public:
  enum EStatus : int { eSearching = 0, eLoading = 1, eDone = 2, eNoCover = 3, eOffline = 4 };
  // The largest file the lookup takes, a picture or an answer.
  static constexpr std::uint64_t kMaxCoverBytes = 0xA00000;

  // The elements of the answer: "result" holding "cover" (the picture's
  // address) and "url" (the album's page).
  class CShopCover : public CMsXmlElement {
   public:
    CShopCover() : CMsXmlElement(L"cover") {}
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
  };
  class CShopURL : public CMsXmlElement {
   public:
    CShopURL() : CMsXmlElement(L"url") {}
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override { return true; }
  };
  class CResult : public CMsXmlElement {
   public:
    CResult() : CMsXmlElement(L"result") {}
    bool WriteAttributes() override { return true; }
    bool ReadAttributes() override {
      m_bTaken = true;
      return true;
    }
    // "cover" and "url" (case ignored); none for any other name.
    IMsXmlElement* GetChild(const OvOSAL::OvString& name);
    IMsXmlElement* CreateChild(const OvOSAL::OvString& name) override { return GetChild(name); }
    bool WriteChildren() override;
    // Whether the document's root was a "result".
    bool IsTaken() const { return m_bTaken; }
    CShopCover cover;
    CShopURL url;

   private:
    bool m_bTaken = false;
  };

  explicit CCoverDownloader(const CFileInfo& record);
  CCoverDownloader(const CCoverDownloader&) = delete;
  CCoverDownloader& operator=(const CCoverDownloader&) = delete;

  virtual LONG AddRef();
  // The last release deletes the downloader and its picture file.
  virtual LONG Release();

  void Cancel() { m_bCancel.store(true); }
  bool IsCancelled() const { return m_bCancel.load(); }
  // One lookup: the statuses, the page and the picture file reach the
  // listeners on this thread.
  void Run();
  // Reads an answer file and fetches its picture; false when it gave none.
  bool ParseAnswer(const std::wstring& answerFile);

  // The query for the record: the service's address with "artist",
  // "album", "track" (each when the record has it), "max_filesize" (10)
  // and "lang", each value percent-encoded as UTF-8. False (nothing to
  // send) without an http(s) address, without an artist, or without both
  // album and title.
  static bool BuildQueryURL(const CFileInfo& record, const SCoverService& service, std::wstring& url);
  // Whether the address is one the lookup fetches: http or https with a
  // host, no spaces or control characters.
  static bool IsFetchableURL(const std::wstring& url);
  // The picture extension of an address's path (".jpg", ".jpeg", ".png",
  // ".gif", ".bmp", lower case), empty for any other.
  static std::wstring PictureExtensionOf(const std::wstring& url);

  // The service the program has set up (none: every query is refused).
  using ServiceSource = SCoverService (*)();
  static ServiceSource SetServiceSource(ServiceSource source);
  static SCoverService GetService();

  const std::wstring& GetPicturePath() const { return m_picturePath; }
  const std::wstring& GetPictureURL() const { return m_pictureUrl; }
  const std::wstring& GetPageURL() const { return m_pageUrl; }

 protected:
  ~CCoverDownloader() override;

 private:
  void Report(int status);
  void TellCoverFile(const std::wstring& path);
  void TellShopURL(const std::wstring& url);

  std::atomic<bool> m_bCancel{false};
  CFileInfo m_record;
  std::atomic<LONG> m_lRefs{1};
  std::wstring m_picturePath;
  std::wstring m_pictureUrl;
  std::wstring m_pageUrl;
};

namespace covers {
// A new, empty file in the temporary folder with that extension; empty
// when none could be made.
std::wstring MakeTemporaryFile(const wchar_t* extension);
}  // namespace covers

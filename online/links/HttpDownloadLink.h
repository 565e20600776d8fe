#pragma once
// CHttpDownloadLink: one download of what a web link points to: a copy of
// the link (with its identity) and the HTTP session (CHttpDownloadSession)
// whose transfer fetches it on the session's own thread. The folder comes
// from the link's download location or, when the link asks for it, from the
// folder dialog.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "online/WebLink.h"
#include "foundation/HttpDownloadSession.h"

class CHttpDownloadLink : public CWebBrowserLink, public CHttpDownloadSession {
 public:
  // Where a download's folder comes from.
  struct Folders {
    // The folder dialog with the initial folder; true and the folder on OK.
    // Runs on the GUI thread (the owner takes the call there) while the
    // caller waits.
    std::function<bool(const std::wstring& initial, std::wstring& chosen)> choose;
    // "LastDownloadDir" (read and written) and the user's music folder.
    std::function<std::wstring()> lastFolder;
    std::function<void(const std::wstring&)> setLastFolder;
    std::function<std::wstring()> musicFolder;
  };

  // The session: the tick count as its context number, a 20 s time-out,
  // the configured internet access, no proxy. Throws CInternetException*
  // when the internet layer cannot open a session.
  explicit CHttpDownloadLink(const CWebBrowserLink& link);

  // "LastDownloadDir", set to the music folder first when it is empty.
  static std::wstring DefaultFolder(const Folders& folders);
  // With the ask-for-folder flag (or no download location): the folder
  // dialog; given up (false) when it is closed without a choice, else
  // "LastDownloadDir" becomes the folder. Then the transfer starts into the
  // folder with the link's file name (an existing file is kept: the
  // download takes "name (2)", ...). False when it did not start (GivenUp()
  // tells the dialog's case apart): no http(s) address, the file cannot be
  // made.
  bool StartDownload(const Folders& folders);
  // The folder dialog with m_folder; on OK m_chosen 1 and m_folder the
  // folder chosen.
  bool ChooseDownloadFolder(const Folders& folders);
  bool GivenUp() const { return m_askedFolder && m_chosen == 0; }

  // The file being written (empty before the start).
  const std::wstring& GetFilePath() const { return m_path; }
  // The transfer's end as its session told it.
  void SetSucceeded(bool ok) { m_ok = ok; }
  bool Succeeded() const { return m_ok.load(); }

  // The file name a link downloads to in a folder (before the " (n)" of an
  // existing file): its title made one file-name component (with the
  // extension of the address's last step when the title does not end in
  // it), else the address's last step, else "Download".
  static std::wstring FileNameFor(const CWebBrowserLink& link);

  uint32_t m_chosen = 0;  // 1 when the user confirmed a folder
  std::wstring m_folder;

 private:
  bool m_askedFolder = false;
  std::wstring m_path;
  std::atomic<bool> m_ok{false};
};

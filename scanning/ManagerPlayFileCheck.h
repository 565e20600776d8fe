#pragma once
// The file-system manager's check before play as the decks and the player's
// playlists ask for it (media/PlayFileCheck.h): 0 usable (maybe under the
// path the manager found, written into the record), 1 not usable, 2 the
// title was removed in the missing-file window, 3 the user cancelled it.

#include "media/PlayFileCheck.h"
#include "scanning/OrvelFM.h"

namespace scanning {

class CManagerPlayFileCheck final : public IPlayFileCheck {
 public:
  explicit CManagerPlayFileCheck(COrvelFM& manager) : m_manager(manager) {}
  int Check(CFileInfo& record, bool mayAsk, bool quick, const wchar_t* baseFolder) override {
    return m_manager.CheckFileBeforePlay(&record, mayAsk, quick, baseFolder);
  }

 private:
  COrvelFM& m_manager;
};

}  // namespace scanning

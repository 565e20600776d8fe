#include "media/dialogs/PlaylistPropertiesRun.h"

#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "media/dialogs/FileProperties.h"
#include "playback/SetupPlaylist.h"

namespace {

constexpr UINT kMsgDynamicPlaylist = 64686;  // "Dynamische Playlisten können nicht ... verändert ..."
constexpr UINT kMsgAffectsFiles = 62377;     // "Diese Aktion betrifft %i Dateien. Fortfahren?"
// One entry is changed without a question; up to this many the user may
// have switched the question off; above it is always asked.
constexpr int kAskedAlwaysAbove = 40;

bool ConfirmByBox(int count, int silentUpTo, int askedAlwaysAbove, UINT textId) {
  return CBaseInformationDlg<>::CheckStoredAnswer(count, silentUpTo, askedAlwaysAbove, textId);
}

void InformByBox(UINT textId, CWnd* parent) {
  CBaseInformationDlg<>::ShowModal(nullptr, textId, MB_OK | MB_ICONINFORMATION, -1, parent, nullptr);
}

}  // namespace

EPlaylistPropertiesResult ShowPlaylistProperties(CWnd* parent, ISetupPlaylist* playlist,
                                                 const PlaylistPropertiesPrompts& prompts) {
  auto* list = dynamic_cast<CSetupPlaylist*>(playlist);
  if (list == nullptr) return EPlaylistPropertiesResult::eNoPlaylist;
  if (list->IsDynamic()) {
    (prompts.inform != nullptr ? prompts.inform : &InformByBox)(kMsgDynamicPlaylist, parent);
    return EPlaylistPropertiesResult::eDynamic;
  }

  // The dialog edits a copy: a cancelled dialog leaves the playlist alone.
  CFileInfo record(list->GetOwnRecord());
  record.AddRef();
  CPlaylistProperties dialog(&record, parent);
  if (dialog.DoModal() != IDOK) return EPlaylistPropertiesResult::eCancelled;
  list->SetOwnRecord(record);

  const struct {
    int chosen;
    UINT command;
  } passOn[] = {
      {dialog.m_bArtist, CFileProperties::IDC_REPLACE_ARTIST},
      {dialog.m_bAlbum, CFileProperties::IDC_REPLACE_ALBUM},
      {dialog.m_bYear, CFileProperties::IDC_REPLACE_YEAR},
      {dialog.m_bGenre, CFileProperties::IDC_REPLACE_GENRE},
      {dialog.m_bComment, CFileProperties::IDC_REPLACE_COMMENT},
  };
  bool anyChosen = false;
  for (const auto& field : passOn) anyChosen = anyChosen || field.chosen != 0;
  if (!anyChosen) return EPlaylistPropertiesResult::eTaken;

  const int count = list->GetEntryCount();
  if (count > 1 &&
      !(prompts.confirm != nullptr ? prompts.confirm : &ConfirmByBox)(count, 1, kAskedAlwaysAbove, kMsgAffectsFiles))
    return EPlaylistPropertiesResult::eRefused;

  {
    // The writer lets its queued writes finish when it goes.
    CWriteContentInfo writer(count > 1, true);
    for (int i = 0; i < count; ++i) {
      CFileInfo* entry = list->GetEntryFileInfo(i);
      // The writer itself refuses records without a file of their own.
      if (entry == nullptr) continue;
      for (const auto& field : passOn)
        if (field.chosen != 0) dialog.ApplyToFileInfo(entry, field.command);
      writer.WriteTags(entry);
    }
  }
  list->SetModified(true);
  return EPlaylistPropertiesResult::eApplied;
}

void RunPlaylistProperties(CWnd* parent, ISetupPlaylist* playlist) { ShowPlaylistProperties(parent, playlist); }

/*
 * Gives CStationManager its HTTP source for station lists and its dialog runner, and takes both
 * back in reverse order by setting them to null.
 */
#include "app/WebradioStationUpdateHost.h"

#include <memory>

#include "webradio/StationManager.h"
#include "webradio/http/HttpDownloadDlg.h"
#include "webradio/http/HttpStationUpdateCheck.h"

void InstallWebradioStationUpdateHost() {
  CStationManager::SetStationListSource(std::make_shared<CHttpStationListSource>());
  CStationManager::SetUpdateDialogRunner(&CHttpDownloadDlg::Run);
}

void RemoveWebradioStationUpdateHost() {
  CStationManager::SetUpdateDialogRunner(nullptr);
  CStationManager::SetStationListSource(nullptr);
}

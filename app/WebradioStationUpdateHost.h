#pragma once
// The station-list updates as the program makes them: new lists come over
// HTTP from the address in the web-radio options ("UpdateStationList",
// empty by default: the program has no station service, and the manager
// answers that the lists are not available), and the station update runs
// in its dialog ("Sender-Update") with its progress.

void InstallWebradioStationUpdateHost();
void RemoveWebradioStationUpdateHost();

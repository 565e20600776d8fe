#pragma once
// What the web-radio pages and the main window's web-radio commands share:
// the station record a deck plays, the messages they show, and the seam of
// the recording job kinds.
//
// The web-radio recording jobs come from the recording part, which
// registers how to make them: a timer recording for a station (or for none:
// the user picks it in the job's dialog) and a manual recording started at
// once. Until it is installed no job can be made and the callers refuse
// with kWebradioRecordingNotAvailable.

#include "conversion/Job.h"
#include "conversion/WebRadioStream.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

// The record that plays a station: file type 35 (web-radio stream), the
// station as its radio definition (for a link entry the station it links
// to), the stream address as path and the station's name as title. The
// definition the record points to stays alive for the process. False for a
// folder or an entry without address.
bool BuildStationRecord(const CRadioDef& station, CFileInfo& record);

// The web-radio parts' message boxes (text, MB_* style): the answer
// (IDYES, IDOK, ...). Tests install a handler that answers them.
using WebradioMessageHandler = int (*)(const wchar_t* text, UINT style);
WebradioMessageHandler SetWebradioMessageHandler(WebradioMessageHandler handler);
int WebradioMessage(const wchar_t* text, UINT style);

enum class EWebradioJobKind { eTimer = 0, eManual = 1 };

// A new job with one reference the caller owns, or null.
using WebradioJobFactory = CJob* (*)(EWebradioJobKind kind, const CRadioDef* station);

// Returns the previous factory; null removes it.
WebradioJobFactory SetWebradioJobFactory(WebradioJobFactory factory);
CJob* MakeWebradioJob(EWebradioJobKind kind, const CRadioDef* station);
bool CanMakeWebradioJobs();
// The station of a web-radio job (job type 0), as the job kind knows it.
using WebradioJobStationReader = bool (*)(CJob* job, CRadioDef* station);
WebradioJobStationReader SetWebradioJobStationReader(WebradioJobStationReader reader);
bool GetWebradioJobStation(CJob* job, CRadioDef* station);

extern const wchar_t* const kWebradioRecordingNotAvailable;

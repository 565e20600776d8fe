#pragma once
// The web-radio recording jobs come from the recording part, which
// registers how to make them: a timer recording for a station (or for none:
// the user picks it in the job's dialog) and a manual recording started at
// once. Until it is installed no job can be made and the callers refuse
// with kWebradioRecordingNotAvailable.

#include "conversion/Job.h"
#include "conversion/WebRadioStream.h"

enum class EWebradioJobKind { eTimer = 0, eManual = 1 };

// A new job with one reference the caller owns, or null.
using WebradioJobFactory = CJob* (*)(EWebradioJobKind kind, const CRadioDef* station);

// Returns the previous factory; null removes it.
WebradioJobFactory SetWebradioJobFactory(WebradioJobFactory factory);
CJob* MakeWebradioJob(EWebradioJobKind kind, const CRadioDef* station);
bool CanMakeWebradioJobs();

extern const wchar_t* const kWebradioRecordingNotAvailable;

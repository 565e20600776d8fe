#pragma once
// The job list's place in the program: at the start-up's job-queue stage the
// program sets the path of "JobList.xml" in the user's configuration folder
// and starts the worker "JobList"; at the shut-down it stops it, saves the
// list and ends it. `request` is what a finished job's shut-down asks for.

#include "conversion/Job.h"

void StartJobQueue(CJob::ShutdownRequest request);
void StopJobQueue();

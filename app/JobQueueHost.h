#pragma once
// The job queue as the start-up's job-queue stage: its start reads
// "JobList.xml" and starts the worker, its stop saves the list; a finished
// job's shut-down goes to the system's shut-down request.

void InstallJobQueue();
void RemoveJobQueue();

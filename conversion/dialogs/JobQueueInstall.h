#pragma once
// The job list's place in the program: the start-up's job-queue stage sets
// the path of "JobList.xml" in the user's configuration folder and starts
// the worker "JobList"; the shut-down stops it, saves the list and ends it.

void InstallJobQueue();
void RemoveJobQueue();

#pragma once
// Connects the guided tour's manager (main window) with its bubble and
// ribbon (here), and registers the tour's texts. The program calls it once
// at start.

void InstallGuidedTour();
// Takes the connection out again (tests).
void RemoveGuidedTour();

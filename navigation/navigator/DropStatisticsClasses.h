#pragma once
// Makes the windows that drags start from and drops land on known to the
// player's drag data and drop statistics (they live in this folder and the
// view folders it builds on): the source and target classes by the kind
// they count as, the navigator tree's node answer, the library's filter
// lists and the web links' element type. Called once at start-up.
void InstallDropStatisticsClasses();

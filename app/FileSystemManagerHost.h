#pragma once
// The file-system manager as the start-up's stage "Init file system
// manager": its start installs the manager and has the library's extension
// table brought in line with the file types when the library opens, its
// stop takes the manager away.

void InstallFileSystemManagerStage();

#pragma once
// The file-system manager as the start-up's stage "Init file system
// manager": its start installs the manager, its stop takes it away. (The
// library's extension table is brought in line with the file types by the
// database handler when the library opens.)

void InstallFileSystemManagerStage();

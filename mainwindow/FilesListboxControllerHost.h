#pragma once
// The main controller's object on the file lists' controller seam
// (views/lists/FilesListboxController.h). CJorvoMain installs it when it is
// first made; it stays installed and asks the controller only while one
// exists, so a list that lives before or after the controller answers as
// without one.

void InstallFilesListboxControllerHost();

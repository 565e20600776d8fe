#pragma once
// The program's file actions of the main controller as far as they are
// built: the CD import runs the "CD importieren..." dialog over the main
// window and rips the chosen tracks at once through the conversion into
// the chosen folder, whose new files go to the library's scan. The other
// operations answer false (their subsystems do not do them here).

class IJorvoFileActions;

IJorvoFileActions* ProgramFileActions();

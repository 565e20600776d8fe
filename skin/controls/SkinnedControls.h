#pragma once
// Every skinned control class that dialog-layout files may name, registered
// with the dialog designer in one call (the program does it once at start,
// test programs before they open a layout).

void RegisterSkinnedControlsWithDesigner();
// Gives every one of those classes back to the designer's built-in entry
// (plain controls): a test that opened a skinned layout leaves none behind.
void UnregisterSkinnedControlsWithDesigner();

#pragma once
// The look the tag tools' lists share.

class CJorvoBaseListbox;
class COV_OVTLCView;

// The skin's image list 0 as the state icons where the skin has one (a skin
// without it is not told off for it here), and the main window's font.
void ApplyTagListLook(CJorvoBaseListbox& list, COV_OVTLCView& view);

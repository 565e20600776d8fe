#pragma once
// "COMMON"/"LoadRecentAudioFX" of the user's program ini: whether the
// effect settings of the last run ("Recent.afx") are loaded at start. The
// effects page's preset menu switches it; the application records and loads
// the file by it.

class CRegBOOL;

// Loaded on first use.
CRegBOOL& LoadRecentAudioFxSetting();

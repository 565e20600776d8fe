#pragma once
// Small text helpers shared by the settings code.

// Finds the first run of decimal digits in `text` and converts it; the
// number is negative when a "-" stands right before the run ("x-12y34"
// gives -12, "+7" 7, "1.5" 1). False, with `value` unchanged, when the text
// holds no digit.
bool ParseSignedNumber(const wchar_t* text, int& value);

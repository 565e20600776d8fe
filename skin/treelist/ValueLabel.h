#pragma once
// COVEditValueFormat: value labels of the skinned edit. A value that has a
// label is shown through a display template ("<VAL>" is the value, "<STR>"
// the label), and typing the label gives the value back.

#include <string>
#include <vector>

// `format` with one double argument, e.g. "%.2f" or "Gain %g dB". A format
// comes from the skin, so it is checked first: exactly one floating-point
// conversion (flags, width and precision as digits; no '*', no length
// modifier other than 'l' or 'L'), any number of "%%". False for any other
// format and when the result would not fit 511 characters; `out` is then
// left as it was.
bool FormatOneDouble(const wchar_t* format, double value, std::wstring* out);

class COVEditValueFormat {
 public:
  struct Item {
    double value;
    std::wstring label;
  };
  std::vector<Item> items;
  std::wstring displayTemplate;
  std::wstring valueFormat = L"%g";

  // The edit's text setter: a number with a label becomes the display
  // template filled in; false (text unchanged) for a text that is no number
  // or a number without a label.
  bool FormatForDisplay(std::wstring& text) const;
  // The edit's text getter: a number is re-formatted with the value format;
  // else the first word is looked up among the labels (case ignored). False
  // (text unchanged) when neither works.
  bool ParseFromDisplay(std::wstring& text) const;
};

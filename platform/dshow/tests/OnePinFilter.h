#pragma once
// A test filter whose only pin is one of the test's own: the pin is made
// with the filter, the filter's lock and the arguments given after the
// filter's name and class.

#include <utility>

#include "platform/dshow/StreamBase.h"

namespace sonvera::dshow::testing {

template <class PinType>
class OnePinFilter : public CBaseFilter {
 public:
  template <class... PinArgs>
  OnePinFilter(LPCWSTR name, REFCLSID clsid, PinArgs&&... pinArgs) : CBaseFilter(name, nullptr, &lock_, clsid) {
    HRESULT hr = S_OK;
    pin_ = new PinType(this, &lock_, &hr, std::forward<PinArgs>(pinArgs)...);
  }
  ~OnePinFilter() override { delete pin_; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? pin_ : nullptr; }
  PinType* Pin() { return pin_; }

 private:
  CCritSec lock_;
  PinType* pin_;
};

}  // namespace sonvera::dshow::testing

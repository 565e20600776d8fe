#pragma once
// The listener list of the web radio is the program's listener list: the
// listeners of one interface in the order they were added (each at most
// once), called under the list lock by CallListeners, so a listener may add
// or remove listeners - itself too - while it is called.

#include "foundation/ListenerAccu.h"

template <class I>
using CWebRadioListenerAccu = CListenerAccu<I>;

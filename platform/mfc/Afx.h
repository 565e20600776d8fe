#pragma once
// The framework's value classes in one include, as stdafx.h gives them to
// the program's code: objects and exceptions, strings, collections,
// geometry and time, and the module state.

#include "platform/mfc/Collections.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/mfc/Map.h"
#include "platform/mfc/TypedPtr.h"

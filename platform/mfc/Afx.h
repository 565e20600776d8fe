#pragma once
// The framework's non-window classes in one include, as stdafx.h gives them
// to the program's code: objects and run-time classes, exceptions, strings,
// collections, geometry and time, files and archives, synchronisation
// objects, automation dates, and the module state.

#include "platform/mfc/Object.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/mfc/Map.h"
#include "platform/mfc/TypedPtr.h"
#include "platform/mfc/File.h"
#include "platform/mfc/StdioFile.h"
#include "platform/mfc/MemFile.h"
#include "platform/mfc/FileFind.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Sync.h"
#include "platform/mfc/OleDateTime.h"

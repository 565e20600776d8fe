#pragma once
// Everything of the file layer: path mapping, file handles, names and
// folders, volumes, the C runtime's wide file calls and special folders.

#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileHandle.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"

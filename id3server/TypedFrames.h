#pragma once
// The typed frames: structured access to the bodies of text, time, URL,
// numeric, comment and lyrics, picture, object, play counter,
// popularimeter and the two user-defined frames. Each wraps one
// COvID3Frame, parses its payload into fields and writes every change back
// as a complete new payload through SetData.

#include "id3server/ID3Frame.h"
#include "id3server/OvID3v2Interfaces.h"

// The interface id of a frame id's typed class (table searched in order,
// one-letter rows match every id starting with that letter); null for an id
// without one.
const IID* TypedInterfaceForId(DWORD frameId);

// True for the interface ids of the typed classes.
bool IsTypedInterface(REFIID iid);

// Makes the typed object of `iid` around `frame` (which it references) and
// parses it; a new empty frame of `frameId` when `frame` is null. The result
// has no reference yet; null for an unknown id or when memory is short.
IOvID3Frame* CreateTypedFrame(REFIID iid, COvID3Frame* frame, DWORD frameId);

// For the tag's merging of ID3v2.2/2.3 date frames into one TDRC frame.
// Merges `newer` into `first` (both time frames): date parts that the newer
// text holds replace the old ones, time parts fill only old parts that are
// zero; then the first frame is rewritten. False when either is not a time
// frame.
bool MergeTimeFrames(IOvID3Frame* first, IOvID3Frame* newer);

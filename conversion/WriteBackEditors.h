#pragma once
// The FLAC and Windows Media tag editors offered to the tag write-back of
// the media model (which lies below this layer). The program registers them
// once at start-up.

namespace conversion {

// Installs the editors with CWriteContentInfo::SetTagEditors (idempotent).
void RegisterWriteBackTagEditors();

}  // namespace conversion

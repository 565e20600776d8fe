#pragma once
// The song scan's wish list file "Brimset.xml": the root "document" holds
// one "RecordingWhiteList" element with a "WebRadioMetaInfo" element per
// wished song (artist, title and album, each may hold "*" and "?").

#include <string>

#include "webradio/streams/WebRadioMetaInfoList.h"

// The list's element name in the file.
inline constexpr const wchar_t* kBrimsetWishListElement = L"RecordingWhiteList";

// Reads the wish list out of the file's text (UTF-8). Text that does not
// parse, a root other than "document" or a missing list element leave the
// list empty and give false.
bool ReadBrimsetWishListXml(const std::string& xml, CWebRadioMetaInfoList& list);

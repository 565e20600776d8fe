#!/usr/bin/env python3
"""Writes an iTunes library file (an XML property list) with plistlib.

Usage: make_itunes_library.py OUTPUT < description.json

The description: {"library_id": text, "tracks": [track...], "playlists":
[{"Name": text, "Visible": bool (optional), "items": [track id...]}...]}.
A track is a dict of iTunes keys ("Track ID", "Name", "Artist", ...); its
location is given as "Location" (as it stands), "WinPath" (a Windows path,
written as iTunes writes it: file://localhost/ and escaped UTF-8) or
"HostPath" (a path of this host: file:// and escaped UTF-8).
"""
import json
import plistlib
import sys
import urllib.parse


def location(track):
    if "WinPath" in track:
        path = track.pop("WinPath").replace("\\", "/")
        if path.startswith("//"):
            return "file://localhost" + urllib.parse.quote(path, safe="/:")
        return "file://localhost/" + urllib.parse.quote(path, safe="/:")
    if "HostPath" in track:
        return "file://" + urllib.parse.quote(track.pop("HostPath"), safe="/")
    return track.pop("Location", None)


def main():
    description = json.load(sys.stdin)
    tracks = {}
    for track in description.get("tracks", []):
        track = dict(track)
        where = location(track)
        if where is not None:
            track["Location"] = where
        tracks[str(track["Track ID"])] = track
    library = {
        "Major Version": 1,
        "Minor Version": 1,
        "Application Version": "12.9.0.164",
        "Features": 5,
        "Show Content Ratings": True,
        "Music Folder": "file://localhost/C:/Users/user1/Music/iTunes/iTunes%20Media/",
        "Library Persistent ID": description.get("library_id", "0123456789ABCDEF"),
        "Tracks": tracks,
    }
    if "playlists" in description:
        playlists = []
        for entry in description["playlists"]:
            playlist = {"Name": entry["Name"], "Playlist ID": len(playlists) + 1,
                        "Playlist Persistent ID": "%016X" % (len(playlists) + 1), "All Items": True}
            if "Visible" in entry:
                playlist["Visible"] = entry["Visible"]
            playlist["Playlist Items"] = [{"Track ID": item} for item in entry.get("items", [])]
            playlists.append(playlist)
        library["Playlists"] = playlists
    with open(sys.argv[1], "wb") as out:
        plistlib.dump(library, out, fmt=plistlib.FMT_XML, sort_keys=False)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Makes the workflows' small music library: twelve tagged titles in
artist/album folders (sox tones encoded by lame, flac and oggenc), each
album with a front cover made by ImageMagick, embedded in its MP3s and
lying beside them as folder.jpg.

usage: make_library.py FOLDER
"""
import os
import subprocess
import sys

from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK
from mutagen.oggvorbis import OggVorbis

# (artist, album, genre, year, encoding, cover colour, titles)
ALBUMS = [
    ("Anna Berg", "Morgenlicht", "Pop", "2019", "mp3", "orange",
     ["Erster Schein", "Zweiter Blick", "Dritter Weg", "Vierte Stunde"]),
    ("Bruno Kalt", "Nordwind", "Rock", "2021", "mp3", "steelblue",
     ["Eisfeld", "Sturmnacht", "Hafenlied"]),
    ("Clara Fluss", "Stille Wasser", "Jazz", "2018", "flac", "seagreen",
     ["Quelle", "Strom", "Delta"]),
    ("Dora Stein", "Steinzeit", "Folk", "2020", "ogg", "firebrick",
     ["Kiesel", "Fels"]),
]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(folder):
    tone = 330
    for artist, album, genre, year, encoding, colour, titles in ALBUMS:
        where = os.path.join(folder, artist, album)
        os.makedirs(where, exist_ok=True)
        cover = os.path.join(where, "folder.jpg")
        run("convert", "-size", "300x300", "xc:" + colour, "-fill", "white", "-draw",
            "circle 150,150 150,60", cover)
        with open(cover, "rb") as f:
            cover_data = f.read()
        for number, title in enumerate(titles, 1):
            tone += 55
            wav = os.path.join(where, "tone.wav")
            # Ten seconds: long enough to pause, go on and seek in.
            run("sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", str(tone),
                "vol", "0.5")
            stem = os.path.join(where, "%02d - %s" % (number, title))
            if encoding == "mp3":
                path = stem + ".mp3"
                run("lame", "--quiet", "-b", "128", wav, path)
                tags = ID3()
                tags.add(TIT2(encoding=3, text=title))
                tags.add(TPE1(encoding=3, text=artist))
                tags.add(TALB(encoding=3, text=album))
                tags.add(TCON(encoding=3, text=genre))
                tags.add(TDRC(encoding=3, text=year))
                tags.add(TRCK(encoding=3, text="%d/%d" % (number, len(titles))))
                tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=cover_data))
                tags.save(path, v2_version=3)
            elif encoding == "flac":
                path = stem + ".flac"
                run("flac", "--silent", "-o", path, wav)
                tags = FLAC(path)
                picture = Picture()
                picture.type = 3
                picture.mime = "image/jpeg"
                picture.data = cover_data
                tags.add_picture(picture)
            else:
                path = stem + ".ogg"
                run("oggenc", "--quiet", "-o", path, wav)
                tags = OggVorbis(path)
            if encoding != "mp3":
                tags["title"] = title
                tags["artist"] = artist
                tags["album"] = album
                tags["genre"] = genre
                tags["date"] = year
                tags["tracknumber"] = str(number)
                tags.save()
            os.remove(wav)


if __name__ == "__main__":
    main(sys.argv[1])

#!/usr/bin/env python3
"""Checks the built guided-tour folder with public tools: configparser reads
"Tour.ini", xmllint parses every page it names, ImageMagick (identify,
convert) gives the marker pictures' format, size and pixels.

    check_tour.py <built InfoTour folder>

Exits 1 with one line per fault found."""

import configparser
import os
import subprocess
import sys

faults = []


def fault(text):
    faults.append(text)


def alpha_at(path, x, y):
    out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True)
    line = out.stdout.strip().splitlines()[-1]
    values = line.split("(")[1].split(")")[0].split(",")
    return int(float(values[3])) if len(values) > 3 else 255


def main(folder):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(os.path.join(folder, "Tour.ini"), encoding="latin-1") as f:
        parser.read_file(f)
    general = parser["general"]
    sizes = {}
    for key in ("BMP", "BMP_top"):
        path = os.path.join(folder, general[key])
        out = subprocess.run(["identify", "-format", "%w %h %[channels] %[bit-depth]", path],
                             capture_output=True, text=True)
        if out.returncode != 0:
            fault(f"{key}: identify cannot read {path}: {out.stderr.strip()}")
            continue
        w, h, channels, depth = out.stdout.split()[:4]
        sizes[key] = (int(w), int(h))
        if "a" not in channels:
            fault(f"{key}: {path} has no alpha channel ({channels})")
        with open(path, "rb") as f:
            header = f.read(30)
        if int.from_bytes(header[28:30], "little") != 32:
            fault(f"{key}: {path} is not a 32-bit bitmap")
    if len(set(sizes.values())) != 1:
        fault(f"the two marker pictures differ in size: {sizes}")
    if sizes:
        w, h = sizes.get("BMP", (0, 0))
        hx, hy = (int(v) for v in general["HotSpot"].split(","))
        # The normal marker hangs above its anchor: its tip is on the bottom
        # row above the hot spot, the corners are clear.
        if alpha_at(os.path.join(folder, general["BMP"]), hx, h - 1 - hy) < 128:
            fault("the normal marker's tip is not at its hot spot")
        if alpha_at(os.path.join(folder, general["BMP"]), 0, h - 1) != 0:
            fault("the normal marker's corner is not transparent")
        tx, ty = (int(v) for v in general["HotSpot_Top"].split(","))
        if alpha_at(os.path.join(folder, general["BMP_top"]), tx, ty) < 128:
            fault("the top marker's tip is not at its hot spot")
    names = set()
    blobs = [s for s in parser.sections() if s.startswith("Blob")]
    if not blobs:
        fault("no Blob section")
    for section in blobs:
        s = parser[section]
        if not section[4:].isdigit() or int(section[4:]) < 1:
            fault(f"[{section}]: not a blob number")
        page = os.path.join(folder, s.get("Content", ""))
        if not os.path.isfile(page):
            fault(f"[{section}] Content: {page} is missing")
            continue
        lint = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True, text=True)
        if lint.returncode != 0 or lint.stderr.strip():
            fault(f"[{section}] {page}: {lint.stderr.strip()}")
        text = open(page, encoding="utf-8").read()
        for link in ("cmd.for", "cmd.back", "cmd.exit.tour"):
            if link not in text:
                fault(f"[{section}] {page}: no {link} link")
        name = s.get("Name", "")
        if not name or name.lower() in names:
            fault(f"[{section}] Name: empty or repeated: {name!r}")
        names.add(name.lower())
        corner = int(s.get("corner", "-1"))
        if not 0 <= corner <= 12 or len(s.get("offset", "").split(",")) != 2:
            fault(f"[{section}]: no place (corner {corner}, offset {s.get('offset')!r})")
    for line in faults:
        print(line)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

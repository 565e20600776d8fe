#!/usr/bin/env python3
"""Checks the built default skin's similarity column, cover-tip frame,
full-screen bar, the video monitor's frame, the similarity information icons, the players' busy
animation and the splash's background with public tools:
configparser reads the layout files, ImageMagick (identify, convert) gives
the pictures' sizes and pixels.

    check_skin_parts.py <built skin folder>

Exits 1 with one line per fault found."""

import configparser
import os
import subprocess
import sys

faults = []


def fault(text):
    faults.append(text)


def read_ini(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys keep their case
    with open(path, encoding="latin-1") as f:
        parser.read_file(f)
    return parser


def image_size(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True)
    if out.returncode != 0:
        fault(f"identify cannot read {path}: {out.stderr.strip()}")
        return None
    w, h = out.stdout.split()
    return int(w), int(h)


def pixel(path, x, y, alpha=False):
    # The pixel's channels as ImageMagick reads them: red, green, blue, and
    # with `alpha` the picture's alpha (255 where it has none).
    options = [] if alpha else ["-alpha", "off"]
    out = subprocess.run(["convert", path, *options, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True)
    line = out.stdout.strip().splitlines()[-1]
    values = [int(float(v)) for v in line.split("(")[1].split(")")[0].split(",")]
    return tuple(values[:4]) if alpha and len(values) > 3 else tuple(values[:3]) + ((255,) if alpha else ())


def strip_cells(path, count, width):
    # The pixels of a strip's `count` cells of `width` columns, cell by cell.
    out = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "txt:-"], capture_output=True, text=True,
                         check=True)
    cells = [[] for _ in range(count)]
    for line in out.stdout.splitlines()[1:]:
        where, rest = line.split(":", 1)
        x, y = (int(v) for v in where.split(","))
        rgb = tuple(int(float(v)) for v in rest.split("(")[1].split(")")[0].split(",")[:3])
        cells[x // width].append(rgb)
    return cells


def numbers(text, count):
    parts = [p.strip() for p in text.split(",")]
    if len(parts) != count:
        return None
    try:
        return [int(p) for p in parts]
    except ValueError:
        return None


def colour(section, key, count):
    value = numbers(section.get(key, ""), count)
    if value is None or any(v < 0 or v > 255 for v in value):
        fault(f"[{section.name}] {key}: not {count} numbers 0..255: {section.get(key)!r}")
    return value


def rect(section, key, size):
    value = numbers(section.get(key, ""), 4)
    if value is None:
        fault(f"[{section.name}] {key}: not a rectangle: {section.get(key)!r}")
        return None
    l, t, r, b = value
    if not (0 <= l < r <= size[0] and 0 <= t < b <= size[1]):
        fault(f"[{section.name}] {key}={section.get(key)} is not a non-empty part of the {size[0]}x{size[1]} picture")
        return None
    return value


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def similarity_column(skin):
    ovgui = os.path.join(skin, "OVGUI")
    ini = read_ini(os.path.join(ovgui, "LirumSimColumn.ini"))
    image = os.path.join(ovgui, ini["general"]["Image"])
    size = image_size(image)
    if size is None:
        return
    if size[1] > 17:
        fault(f"similarity picture {size[1]} high: the column's rows are 17")
    keys = ["SelectTitle", "SimilarityNil", "SimilarityFull", "SimilarityNo", "NoTuid", "NoReference",
            "ScanStat1", "ScanStat2", "MakeKavrel", "MakeKavrelPressed", "Banned", "RemoveBan"]
    parts = {k: rect(ini["PLACEMENTS"], k, size) for k in keys}
    if any(v is None for v in parts.values()):
        return
    width = {k: v[2] - v[0] for k, v in parts.items()}
    # The bar: the empty part is as wide as the full one (the bar is drawn
    # from both at the same offsets), and the two look different.
    if width["SimilarityNil"] != width["SimilarityFull"]:
        fault("SimilarityNil and SimilarityFull differ in width")
    full = parts["SimilarityFull"]
    nil = parts["SimilarityNil"]
    mid = (full[1] + full[3]) // 2
    a = pixel(image, (full[0] + full[2]) // 2, mid)
    b = pixel(image, (nil[0] + nil[2]) // 2, mid)
    if near(a, b, 40):
        fault(f"the full and the empty bar look alike: {a} {b}")
    # Texts start right of the marks they follow and inside the buttons.
    text = ini["TEXT"]
    offset = {k: int(text[k]) for k in ("SelectTitle", "NoTuid", "NoRef")}
    for mark in ("SelectTitle", "MakeKavrel"):
        if offset["SelectTitle"] < width[mark]:
            fault(f"[TEXT] SelectTitle={offset['SelectTitle']} overlaps the {mark} mark ({width[mark]})")
    for button in ("NoReference", "RemoveBan"):
        if not 0 < offset["NoRef"] < width[button]:
            fault(f"[TEXT] NoRef={offset['NoRef']} is not inside the {button} button ({width[button]})")
    # A mark's centre is not the picture's background: something is drawn.
    background = pixel(image, parts["NoTuid"][0], parts["NoTuid"][1])
    for mark in ("SelectTitle", "Banned", "MakeKavrel"):
        l, t, r, bottom = parts[mark]
        drawn = [pixel(image, x, (t + bottom) // 2) for x in range(l, r)]
        if all(near(p, background, 8) for p in drawn):
            fault(f"the {mark} mark is empty")
    colour(ini["COLORS"], "colorText", 3)
    colour(ini["COLORS"], "colorSelected", 3)
    fonts = ini["FONTS"]
    if not fonts.get("fontText.name") or int(fonts.get("fontText.height", "0")) <= 0:
        fault("[FONTS] fontText has no name or height")


def cover_tip(skin):
    ovgui = os.path.join(skin, "OVGUI")
    ini = read_ini(os.path.join(ovgui, "JorvoTipWnd.ini"))
    section = ini["COVER_SPEED_VIEW"]
    image = os.path.join(ovgui, section["Image"])
    size = image_size(image)
    if size is None:
        return
    w, h = size
    # The tip takes a square frame with an even side above 50 only.
    if w != h or w % 2 != 0 or w <= 50:
        fault(f"the cover tip's frame is {w}x{h}: not square with an even side above 50")
    colour(section, "ColorFrame", 4)
    colour(section, "ColorBk", 4)
    colour(section, "ColorText", 3)
    # Transparent at the outer corner, opaque along the edge's middle.
    out = subprocess.run(["convert", image, "-format", f"%[fx:p{{0,0}}.a] %[fx:p{{{w // 2},4}}.a]", "info:"],
                         capture_output=True, text=True, check=True)
    corner, edge = (float(v) for v in out.stdout.split())
    if corner != 0.0 or edge < 0.9:
        fault(f"the frame's alpha: corner {corner}, edge {edge}")


def fullscreen_bar(skin):
    ini = read_ini(os.path.join(skin, "Surface.ini"))
    if not ini.has_section("FullscreenTopWnd"):
        fault("Surface.ini has no [FullscreenTopWnd]")
        return
    section = ini["FullscreenTopWnd"]
    pictures = [os.path.join(skin, n + ".jpg") for n in ("FullscreenTop1", "FullscreenTop2", "FullscreenTopMO")]
    sizes = [image_size(p) for p in pictures]
    if None in sizes:
        return
    if len(set(sizes)) != 1:
        fault(f"the bar's three pictures differ in size: {sizes}")
    size = sizes[0]
    buttons = ["Exit", "Minimize", "Help", "FileMenu", "ViewMenu"]
    texts = ["Filename", "FileInfo", "ZoomInfo"]
    placed = {k: rect(section, k, size) for k in buttons + texts}
    for key in texts:
        colour(section, key + "Color", 3)
    stretch = numbers(section.get("Top_StretchH", ""), 4)
    if stretch is None or not 0 <= stretch[0] < stretch[1] <= size[0]:
        fault(f"Top_StretchH is not a column range of the bar: {section.get('Top_StretchH')!r}")
    boxes = [(k, v) for k, v in placed.items() if v is not None]
    for i, (k1, a) in enumerate(boxes):
        for k2, b in boxes[i + 1:]:
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                fault(f"{k1} and {k2} overlap")
        # The stretched columns run through no control.
        if stretch is not None and a[0] < stretch[1] and stretch[0] < a[2]:
            fault(f"{k1} lies on the stretched columns")
    # Each button's face differs between the normal, pressed and mouse-over
    # pictures; the pictures agree outside the buttons.
    for key in buttons:
        box = placed.get(key)
        if box is None:
            continue
        x, y = box[0] + 3, box[1] + 3
        normal, pressed, hover = (pixel(p, x, y) for p in pictures)
        if near(normal, pressed, 10) or near(normal, hover, 10):
            fault(f"{key}: the states look alike: {normal} {pressed} {hover}")
    if stretch is not None:
        x = (stretch[0] + stretch[1]) // 2
        column = [pixel(pictures[0], x, y) for y in (2, size[1] // 2)]
        others = [pixel(p, x, y) for p in pictures[1:] for y in (2, size[1] // 2)]
        if not all(near(o, column[i % 2], 10) for i, o in enumerate(others)):
            fault("the bar's pictures differ outside the buttons")


def video_monitor(skin):
    # The monitor's frame: the screen's place, the buttons and the visual's
    # name inside the pictures, apart from each other and from the screen;
    # the buttons in the corners, outside the stretched columns and rows; each
    # button's states told apart, the name readable on its field.
    ini = read_ini(os.path.join(skin, "Surface.ini"))
    if not ini.has_section("VIDEOMONITOR"):
        fault("Surface.ini has no [VIDEOMONITOR]")
        return
    section = ini["VIDEOMONITOR"]
    pictures = [os.path.join(skin, n + ".jpg") for n in ("videobg1", "videobg2", "videoMO")]
    sizes = [image_size(p) for p in pictures]
    if None in sizes:
        return
    if len(set(sizes)) != 1:
        fault(f"the monitor's three pictures differ in size: {sizes}")
    size = sizes[0]
    interior = rect(section, "Interior", size)
    if interior is None:
        return
    if interior[2] - interior[0] < 320 or interior[3] - interior[1] < 240:
        fault(f"Interior {interior} is smaller than the monitor's smallest screen (320 x 240)")
    buttons = ["PresetMenu", "PresetDown", "PresetUp", "Exit"]
    placed = {k: rect(section, k, size) for k in buttons + ["PresetInfo"]}
    boxes = [(k, v) for k, v in placed.items() if v is not None]
    for i, (k1, a) in enumerate(boxes):
        if a[0] < interior[2] and interior[0] < a[2] and a[1] < interior[3] and interior[1] < a[3]:
            fault(f"{k1} lies on the screen")
        for k2, b in boxes[i + 1:]:
            if a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]:
                fault(f"{k1} and {k2} overlap")
    for key in buttons:
        box = placed.get(key)
        if box is None:
            continue
        if not (box[2] <= interior[0] or box[0] >= interior[2]) or not (box[3] <= interior[1] or
                                                                        box[1] >= interior[3]):
            fault(f"{key} is not in a corner: it would stretch with the screen")
    for key in buttons:
        box = placed.get(key)
        if box is None:
            continue
        if section.get(key + "_MOUSEOVER") != "1":
            fault(f"{key} shows no mouse-over picture")
        x, y = box[0] + 3, box[1] + 3
        normal, pressed, hover = (pixel(p, x, y) for p in pictures)
        if near(normal, pressed, 10) or near(normal, hover, 10):
            fault(f"{key}: the states look alike: {normal} {pressed} {hover}")
    text = colour(section, "PresetInfoColor", 3)
    info = placed.get("PresetInfo")
    if text is not None and info is not None:
        ground = pixel(pictures[0], (info[0] + info[2]) // 2, (info[1] + info[3]) // 2)
        if near(ground, text, 100):
            fault(f"the visual's name ({text}) does not stand out from its field ({ground})")
    # Outside the buttons the three pictures agree (the bands are painted
    # from the first one).
    for x, y in ((size[0] // 2, 2), (2, size[1] // 2), (size[0] // 2, size[1] - 3)):
        seen = [pixel(p, x, y) for p in pictures]
        if not all(near(v, seen[0], 10) for v in seen[1:]):
            fault(f"the monitor's pictures differ at {x},{y} outside the buttons: {seen}")


def information_icons(skin):
    # The similarity information column's image list: nine cells side by
    # side, each with something drawn on the mask colour, none a copy of
    # another.
    ini = read_ini(os.path.join(skin, "Surface.ini"))
    if not ini.has_section("IMAGELIST"):
        fault("Surface.ini has no [IMAGELIST]")
        return
    section = ini["IMAGELIST"]
    if section.get("KavrelInformation_Number") != "9":
        fault(f"KavrelInformation_Number is {section.get('KavrelInformation_Number')!r}, not 9")
    if section.get("KavrelInformation_TransCol", "").replace(" ", "") != "255,0,255":
        fault("KavrelInformation_TransCol is not magenta")
    name = section.get("KavrelInformation_Name", "")
    path = os.path.join(skin, *name.split("\\"))
    size = image_size(path)
    if size is None:
        return
    if size != (144, 15):
        fault(f"{name}: {size}, not 144 x 15")
        return
    cells = strip_cells(path, 9, 16)
    for i, cell in enumerate(cells):
        if all(p == (255, 0, 255) for p in cell):
            fault(f"{name}: icon {i} is empty")
    for i in range(9):
        for j in range(i + 1, 9):
            if cells[i] == cells[j]:
                fault(f"{name}: icons {i} and {j} are alike")


def busy_animation(skin):
    # The portable players' busy animation: a strip of square frames as many
    # as the list names, each with something drawn on the mask colour, each
    # step unlike the one before it (the last is never shown).
    section = read_ini(os.path.join(skin, "Surface.ini"))["IMAGELIST"]
    name = section.get("ActivityCtrlTransp_Name", "")
    if not name:
        fault("Surface.ini has no ActivityCtrlTransp_Name")
        return
    count = int(section.get("ActivityCtrlTransp_Number", "0"))
    if count < 3:
        fault(f"ActivityCtrlTransp_Number is {count}, fewer than three frames")
        return
    if section.get("ActivityCtrlTransp_TransCol", "").replace(" ", "") != "255,0,255":
        fault("ActivityCtrlTransp_TransCol is not magenta")
    path = os.path.join(skin, *name.split("\\"))
    size = image_size(path)
    if size is None:
        return
    width, height = size
    if width % count != 0 or width // count != height:
        fault(f"{name}: {size} is not {count} square frames")
        return
    frames = strip_cells(path, count, height)
    for i, frame in enumerate(frames):
        if all(p == (255, 0, 255) for p in frame):
            fault(f"{name}: frame {i} is empty")
    for i in range(count - 2):
        if frames[i] == frames[i + 1]:
            fault(f"{name}: frames {i} and {i + 1} are alike")


def splash_background(skin):
    # The templates name the picture; it keeps its alpha: the rounded
    # corners are fully transparent, the picture inside them opaque.
    templates = os.path.join(skin, "OVGUI", "Templates")
    name = read_ini(os.path.join(templates, "Controls.ini"))["general"]["dib32"].replace("\\", "/")
    path = os.path.join(templates, name)
    if image_size(path) != (480, 260):
        fault(f"{name}: not 480 x 260")
        return
    for x, y, want in ((0, 0, 0), (479, 0, 0), (0, 259, 0), (479, 259, 0), (240, 130, 255), (12, 12, 255)):
        got = pixel(path, x, y, alpha=True)[3]
        if got != want:
            fault(f"{name}: alpha {got} at {x},{y}, not {want}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    skin = sys.argv[1]
    for check in (similarity_column, cover_tip, fullscreen_bar, video_monitor, information_icons, busy_animation,
                  splash_background):
        try:
            check(skin)
        except (OSError, KeyError, ValueError, configparser.Error, subprocess.CalledProcessError) as e:
            fault(f"{check.__name__}: {type(e).__name__}: {e}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

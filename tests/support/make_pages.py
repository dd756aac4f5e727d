#!/usr/bin/env python3
"""Pages for the tool's tests, as a scanner would deliver them.

    make_pages.py page FILE [OPTION...] SIDE
    make_pages.py stack FOLDER [OPTION...] SIDE...

`page` writes one side to FILE (its format from the extension unless
--format says otherwise); `stack` writes the sides into FOLDER as
PREFIX0001.EXT, PREFIX0002.EXT, ... in their order and prints each path
written. Both exit 77 when the imaging library, zint or qrencode is missing.

A side is a word, then any number of words starting with "+":

    blank                     paper and nothing on it
    text[:WORDS]              a page of ten-point lines (WORDS repeated)
    patch:CODE                a patch code sheet, CODE one of 1 2 3 4 6 T
    barcode:TEXT              a page with a Code 128 symbol carrying TEXT
    qr:TEXT                   a page with a QR code carrying TEXT
    +barcode:TEXT, +qr:TEXT   one more code on the side (an ASN on a page of text)
    +text[:WORDS]             lines of text below the codes
    +skew=DEGREES             turned by DEGREES (the ink, the paper stays square)
    +noise[=PERCENT]          paper grain and PERCENT of the pixels dark or light specks (0.4)
    +flip                     turned end to end, as a sheet fed the other way
    +standing                 a patch read from the left (bars standing), not from the top
    +dpi=N +mode=M +format=F +size=S +seed=N   this side's own of the options below

Options (before the sides; a side's own words win):

    --dpi N          resolution written into the file (150)
    --mode M         1 (bilevel), L (grey) or RGB (L)
    --format F       tif, png, jpg, pnm or pdf (stack: tif); a pdf is for refusals
    --size S         a4, a5, letter or WxH in inches (a5)
    --seed N         the first side's seed; each side after takes the next (1)
    --prefix P       stack: the names' start (page)
    --start N        stack: the first number (1)

Everything is drawn from the seeds: the same words give the same bytes.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import warnings

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFont
except ImportError:
    print("make_pages: python3-pil is not installed", file=sys.stderr)
    sys.exit(77)

for _tool in ("zint", "qrencode"):
    if not shutil.which(_tool):
        print(f"make_pages: {_tool} is not installed", file=sys.stderr)
        sys.exit(77)

# zint's PNGs are palette images with a transparent entry, which the
# imaging library warns about on conversion.
warnings.filterwarnings("ignore", category=UserWarning)

PAPER = 238  # a little darker than white, as scanned paper is
INK = 22
SIZES = {"a4": (8.27, 11.69), "a5": (5.83, 8.27), "letter": (8.5, 11.0)}
FORMATS = ("tif", "png", "jpg", "pnm", "pdf")

# Patch codes, wide (1) and narrow (0) bars from the first one: 0.20 in and
# 0.08 in, with 0.08 in spaces between them.
PATCHES = {"1": "1100", "2": "1001", "3": "1010", "4": "0110", "6": "0011", "T": "0101"}
WIDE, NARROW, SPACE = 0.20, 0.08, 0.08
BAR_LENGTH = 3.0


class Usage(Exception):
    pass


def parse_size(text):
    if text in SIZES:
        return SIZES[text]
    try:
        w, h = text.lower().split("x")
        size = float(w), float(h)
    except ValueError:
        raise Usage(f"not a size: {text}")
    if not (0 < size[0] <= 20 and 0 < size[1] <= 30):
        raise Usage(f"not a size: {text}")
    return size


def check_option(key, value):
    if key == "dpi" and not (20 <= int(value) <= 1200):
        raise Usage(f"dpi out of range: {value}")
    if key == "mode" and value not in ("1", "L", "RGB"):
        raise Usage(f"not a mode: {value}")
    if key == "format" and value not in FORMATS:
        raise Usage(f"not a format: {value}")
    if key == "size":
        parse_size(value)


class Side:
    def __init__(self, kind, arg):
        self.kind = kind
        self.arg = arg
        self.codes = []  # (kind, text) of the codes drawn on it
        self.text = None
        self.options = {}
        self.skew = 0.0
        self.noise = 0.0
        self.flip = False
        self.standing = False
        if kind == "text":
            self.text = arg or ""
        elif kind in ("barcode", "qr"):
            if not arg:
                raise Usage(f"{kind} needs a text")
            self.codes.append((kind, arg))
        elif kind == "patch":
            if arg not in PATCHES:
                raise Usage(f"not a patch code: {arg}")
        elif kind != "blank":
            raise Usage(f"not a side: {kind}")

    def add(self, word):
        key, sep, value = word.partition("=")
        kind, colon, arg = word.partition(":")
        if kind in ("barcode", "qr") and colon:
            self.codes.append((kind, arg))
        elif kind == "text" and (colon or word == "text"):
            self.text = arg
        elif key == "skew" and sep:
            self.skew = float(value)
            if abs(self.skew) > 45:
                raise Usage(f"skew out of range: {value}")
        elif key == "noise":
            self.noise = float(value) if sep else 0.4
        elif word == "flip":
            self.flip = True
        elif word == "standing":
            self.standing = True
        elif key in ("dpi", "mode", "format", "size", "seed") and sep:
            check_option(key, value)
            self.options[key] = value
        else:
            raise Usage(f"not a side's word: +{word}")


def parse_sides(words):
    sides = []
    for word in words:
        if word.startswith("+"):
            if not sides:
                raise Usage(f"{word} before any side")
            sides[-1].add(word[1:])
        else:
            kind, _, arg = word.partition(":")
            sides.append(Side(kind, arg))
    return sides


def parse(argv):
    if len(argv) < 3 or argv[1] not in ("page", "stack"):
        raise Usage("usage: make_pages.py page FILE [OPTION...] SIDE | stack FOLDER [OPTION...] SIDE...")
    command, out = argv[1], argv[2]
    options = {"dpi": "150", "mode": "L", "size": "a5", "seed": "1", "prefix": "page", "start": "1"}
    words = argv[3:]
    while words and words[0].startswith("--"):
        key = words[0][2:]
        if key not in ("dpi", "mode", "format", "size", "seed", "prefix", "start") or len(words) < 2:
            raise Usage(f"not an option: {words[0]}")
        check_option(key, words[1])
        options[key] = words[1]
        words = words[2:]
    sides = parse_sides(words)
    if not sides:
        raise Usage("no side given")
    if command == "page" and len(sides) != 1:
        raise Usage("page writes one side")
    return command, out, options, sides


def code_image(kind, text, dpi, work):
    """The code as black on white at the page's resolution, its modules whole pixels."""
    path = os.path.join(work, "code.png")
    if kind == "barcode":
        # One pixel a module from zint, then scaled to about 0.33 mm a module.
        subprocess.run(["zint", "-b", "CODE128", "--scale=0.5", "--notext", "--height=40", f"--data={text}",
                        "-o", path], check=True, capture_output=True)
        module = max(2, round(dpi * 0.013))
    else:
        subprocess.run(["qrencode", "-s", "1", "-m", "4", "-o", path, "--", text], check=True,
                       capture_output=True)
        module = max(3, round(dpi * 0.02))
    code = Image.open(path).convert("L")
    code = code.resize((code.width * module, code.height * module), Image.NEAREST)
    return code.point(lambda v: 255 if v >= 128 else 0)


def draw_patch(d, code, dpi, width, standing):
    """Four bars, 0.8 in across, BAR_LENGTH long: across the page's top, or standing at its left."""
    u = 0.5  # inches from the edge the code is read from
    lo = (width / dpi - BAR_LENGTH) / 2 if not standing else 1.0
    for bit in PATCHES[code]:
        w = WIDE if bit == "1" else NARROW
        a, b = round(u * dpi), round((u + w) * dpi) - 1
        s, e = round(lo * dpi), round((lo + BAR_LENGTH) * dpi) - 1
        d.rectangle([a, s, b, e] if standing else [s, a, e, b], fill=INK)
        u += w + SPACE


def draw_text(canvas, words, dpi, top, seed):
    """Lines of ten-point text from the built-in font, scaled as a whole so they stay crisp."""
    font = ImageFont.load_default()
    words = (words or "Invoice number 42, due in thirty days; please quote it with your payment.").split()
    rng = random.Random(seed)
    line_px = 11  # the font's line height
    scale = max(1, round(dpi * 10 / 72 / line_px))
    width = (canvas.width - 2 * round(0.8 * dpi)) // scale
    lines = max(1, (canvas.height - top - round(0.8 * dpi)) // (scale * line_px * 3 // 2))
    block = Image.new("L", (width, lines * line_px * 3 // 2), 255)
    d = ImageDraw.Draw(block)
    for n in range(min(lines, 30)):
        line, x = [], 0
        while True:
            word = words[rng.randrange(len(words))]
            x += (len(word) + 1) * 6
            if x > width:
                break
            line.append(word)
        d.text((0, n * line_px * 3 // 2), " ".join(line), fill=0, font=font)
    block = block.resize((block.width * scale, block.height * scale), Image.NEAREST)
    canvas.paste(INK, (round(0.8 * dpi), top), ImageChops.invert(block))


def render(side, options, work):
    dpi = int(options["dpi"])
    w_in, h_in = parse_size(options["size"])
    size = (round(w_in * dpi), round(h_in * dpi))
    seed = int(options["seed"])
    # Drawn in grey on white, then laid on the paper: skew turns the ink only.
    ink = Image.new("L", size, 255)
    d = ImageDraw.Draw(ink)
    top = round(0.6 * dpi)
    if side.kind == "patch":
        draw_patch(d, side.arg, dpi, size[0], side.standing)
        top = round(1.8 * dpi)
    x = round(0.8 * dpi)
    for kind, text in side.codes:
        code = code_image(kind, text, dpi, work)
        if x + code.width > size[0]:
            x = round(0.8 * dpi)
            top += code.height + round(0.2 * dpi)
        ink.paste(code, (x, top))
        x += code.width + round(0.4 * dpi)
        row_bottom = top + code.height
        if x >= size[0]:
            top = row_bottom + round(0.2 * dpi)
    if side.codes:
        top = max(top, row_bottom) + round(0.3 * dpi)
    if side.text is not None and top < size[1] - dpi:
        draw_text(ink, side.text, dpi, top, seed)
    if side.skew:
        ink = ink.rotate(side.skew, resample=Image.BICUBIC, fillcolor=255)
    if side.flip:
        ink = ink.transpose(Image.ROTATE_180)
    page = Image.new("L", size, PAPER)
    page.paste(INK, (0, 0), ImageChops.invert(ink))
    if side.noise:
        rng = random.Random(seed * 7919 + 17)
        grain = Image.frombytes("L", size, rng.randbytes(size[0] * size[1])).point(lambda v: v % 9)
        page = ImageChops.subtract(page, grain)
        specks = Image.frombytes("L", size, rng.randbytes(size[0] * size[1]))
        t = max(1, round(side.noise / 100 * 256 / 2))
        page.paste(INK, (0, 0), specks.point(lambda v: 255 if v < t else 0))
        page.paste(255, (0, 0), specks.point(lambda v: 255 if v >= 256 - t else 0))
    mode = options["mode"]
    if mode == "1":
        return page.point(lambda v: 255 if v >= 128 else 0).convert("1", dither=Image.NONE)
    if mode == "RGB":
        # Slightly warm paper, blue-black ink.
        return Image.merge("RGB", (page, page.point(lambda v: max(0, v - 2)), page.point(lambda v: max(0, v - 8))))
    return page


def save(im, path, fmt, dpi):
    if fmt == "tif":
        compression = "group4" if im.mode == "1" else "tiff_adobe_deflate"
        im.save(path, format="TIFF", compression=compression, dpi=(dpi, dpi))
    elif fmt == "png":
        im.save(path, format="PNG", dpi=(dpi, dpi))
    elif fmt == "jpg":
        im.convert("L" if im.mode == "1" else im.mode).save(path, format="JPEG", quality=90, dpi=(dpi, dpi))
    elif fmt == "pnm":
        im.save(path, format="PPM")
    else:
        im.save(path, format="PDF", resolution=dpi)


def extension(fmt, mode):
    if fmt == "pnm":
        return {"1": "pbm", "L": "pgm", "RGB": "ppm"}[mode]
    return fmt


def main(argv):
    try:
        command, out, options, sides = parse(argv)
        if command == "page" and "format" not in options:
            ext = os.path.splitext(out)[1].lower().lstrip(".")
            options["format"] = {"tiff": "tif", "jpeg": "jpg", "pbm": "pnm", "pgm": "pnm", "ppm": "pnm"}.get(ext, ext)
            if options["format"] not in FORMATS:
                raise Usage(f"no format for {out}: give --format")
        options.setdefault("format", "tif")
    except (Usage, ValueError) as e:
        print(f"make_pages: {e}", file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="make-pages-")
    try:
        if command == "stack":
            os.makedirs(out, exist_ok=True)
        for index, side in enumerate(sides):
            own = dict(options)
            own["seed"] = str(int(options["seed"]) + index)
            own.update(side.options)
            im = render(side, own, work)
            if command == "stack":
                number = int(options["start"]) + index
                path = os.path.join(out, f"{options['prefix']}{number:04d}.{extension(own['format'], own['mode'])}")
            else:
                path = out
            # Written whole under a hidden name, then renamed: a watcher never sees half a page.
            folder, name = os.path.split(path)
            partial = os.path.join(folder, f".{name}.part")
            save(im, partial, own["format"], int(own["dpi"]))
            os.rename(partial, path)
            if command == "stack":
                print(path)
    finally:
        shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

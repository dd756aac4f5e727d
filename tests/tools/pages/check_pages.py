#!/usr/bin/env python3
"""The page unit's readers and documents against other programs' reading.

Generates pages with Python's imaging library, reads them through
pages_probe and compares the pixels; assembles them into a PDF and a TIFF
and checks those with qpdf, poppler's pdfimages and pdfinfo, and libtiff's
tiffinfo: every page pixel-identical to its source, JPEG data unchanged,
page sizes from the resolution.

    check_pages.py PAGES_PROBE
"""
import os
import re
import struct
import shutil
import subprocess
import sys
import tempfile
import warnings

try:
    from PIL import Image, ImageDraw
except ImportError:
    print("skipped: python3-pil is not installed")
    sys.exit(77)

for tool in ("qpdf", "pdfimages", "pdfinfo", "tiffinfo", "zint", "qrencode"):
    if not shutil.which(tool):
        print(f"skipped: {tool} is not installed")
        sys.exit(77)

PROBE = sys.argv[1]
# zint's PNGs are palette images with a transparent entry, which the
# imaging library warns about on conversion.
warnings.filterwarnings("ignore", category=UserWarning)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def page(mode, size, seed):
    """A page with a little of everything: paper, a frame, text-like bars, noise."""
    white = {"1": 1, "L": 255, "RGB": (250, 248, 240), "I;16": 65535}[mode]
    ink = {"1": 0, "L": 20, "RGB": (10, 20, 120), "I;16": 4000}[mode]
    im = Image.new("I" if mode == "I;16" else mode, size, white)
    d = ImageDraw.Draw(im)
    w, h = size
    d.rectangle([w // 10, h // 10, w - w // 10, h - h // 10], outline=ink, width=3)
    for n in range(12):
        d.rectangle([w // 5, h // 5 + n * 14, w // 5 + (n * 37 + seed * 11) % (w // 2) + 20, h // 5 + n * 14 + 6], fill=ink)
    x = seed
    for _ in range(400):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        px, py = x % w, (x >> 12) % h
        if mode == "RGB":
            im.putpixel((px, py), (x & 255, (x >> 8) & 255, (x >> 16) & 255))
        elif mode == "L":
            im.putpixel((px, py), x & 255)
        elif mode == "I;16":
            im.putpixel((px, py), x & 65535)
        else:
            im.putpixel((px, py), x & 1)
    return im


def pixels(im):
    """Pixels as comparable values: bilevel as 0/255, 16-bit as integers."""
    if im.mode in ("I;16", "I;16B", "I"):
        return list(im.getdata())
    if im.mode == "1":
        im = im.convert("L")
    return im.tobytes(), im.mode


def raw_as_pil(raw, width, height, bits, channels):
    if bits == 1:
        # Ours: a set bit for black.
        inverted = bytes(255 - b for b in raw)
        return Image.frombytes("1", (width, height), inverted)
    if bits == 16:
        return Image.frombytes("I;16" if sys.byteorder == "little" else "I;16B", (width, height), raw)
    return Image.frombytes("RGB" if channels == 3 else "L", (width, height), raw)


work = tempfile.mkdtemp(prefix="zibname-pages-")
try:
    # name, image, save options, expected (bits, channels), dpi
    sources = []

    def add(name, im, dpi, **options):
        path = os.path.join(work, name)
        if dpi:
            options["dpi"] = (dpi, dpi)
        im.save(path, **options)
        sources.append((name, path, dpi))

    add("grey.png", page("L", (620, 877), 1), 150)
    add("colour.png", page("RGB", (413, 585), 2), 100)
    add("deep.png", page("I;16", (300, 420), 3), 72)
    add("bilevel.png", page("1", (827, 1169), 4), 200)
    add("palette.png", page("RGB", (300, 400), 5).convert("P"), 96)
    add("g4.tif", page("1", (1240, 1754), 6), 300, compression="group4")
    add("g4-minisblack.tif", page("1", (500, 700), 7), 300, compression="group4")
    add("grey.tif", page("L", (700, 990), 8), 120, compression="tiff_adobe_deflate")
    add("colour-lzw.tif", page("RGB", (350, 495), 9), 60, compression="tiff_lzw")
    add("photo.jpg", page("RGB", (600, 848), 10), 150, quality=85)
    add("grey.jpg", page("L", (420, 594), 11), 100, quality=90)
    add("grey.pgm", page("L", (200, 283), 12), None)
    add("colour.ppm", page("RGB", (210, 297), 13), None)
    add("bilevel.pbm", page("1", (333, 222), 14), None)
    # PIL writes min-is-white Group 4; a min-is-black copy keeps the pixels
    # with the other photometric (tiffcp from libtiff-tools).
    if shutil.which("tiffcp"):
        path = os.path.join(work, "g4-minisblack.tif")
        inverted = Image.eval(Image.open(path).convert("L"), lambda v: 255 - v).convert("1")
        inverted.save(path + ".tmp.tif", dpi=(300, 300))
        run("tiffcp", "-c", "g4", path + ".tmp.tif", path)  # writes min-is-black as given
    add("deep.tif", page("I;16", (200, 300), 15).convert("I;16"), 300)
    add("deep.pgm", page("I;16", (120, 90), 16), None)
    add("progressive.jpg", page("RGB", (400, 300), 17), 200, quality=80, progressive=True)
    # Tiles, as some scanners write them: read through libtiff's RGBA path.
    if shutil.which("tiffcp"):
        path = os.path.join(work, "tiled.tif")
        page("RGB", (200, 150), 18).save(path + ".src.tif", dpi=(150, 150))
        run("tiffcp", "-t", "-w", "64", "-l", "64", path + ".src.tif", path)
        sources.append(("tiled.tif", path, 150))
    expected_shape = {
        "grey.png": (8, 1), "colour.png": (8, 3), "deep.png": (16, 1), "bilevel.png": (1, 1),
        "palette.png": (8, 3), "g4.tif": (1, 1), "g4-minisblack.tif": (1, 1), "grey.tif": (8, 1),
        "colour-lzw.tif": (8, 3), "photo.jpg": (8, 3), "grey.jpg": (8, 1), "grey.pgm": (8, 1),
        "colour.ppm": (8, 3), "bilevel.pbm": (1, 1), "deep.tif": (16, 1), "deep.pgm": (16, 1),
        "progressive.jpg": (8, 3), "tiled.tif": (8, 3),
    }

    # Readers: the shape and every pixel as the imaging library reads them.
    for name, path, dpi in sources:
        raw = path + ".raw"
        out = run(PROBE, "read", path, raw).split()
        check(out[0] == "image", f"{name}: read as {out}")
        if out[0] != "image":
            continue
        width, height, bits, channels = map(int, out[1:5])
        xdpi, ydpi = float(out[5]), float(out[6])
        check((bits, channels) == expected_shape[name], f"{name}: shape {bits} bits x {channels}")
        check(abs(xdpi - (dpi or 0)) < 0.5 and abs(ydpi - (dpi or 0)) < 0.5, f"{name}: {xdpi}x{ydpi} dpi, not {dpi}")
        ours = raw_as_pil(open(raw, "rb").read(), width, height, bits, channels)
        theirs = Image.open(path)
        if theirs.mode == "P":
            theirs = theirs.convert("RGB")
        check(pixels(ours) == pixels(theirs), f"{name}: pixels differ from the imaging library's")

    # A plain PGM of maximum 15 is scaled to the full 8 bits; a PNG with
    # transparency is laid on white.
    plain = os.path.join(work, "plain.pgm")
    with open(plain, "w") as f:
        f.write("P2\n# a comment\n3 2\n15\n0 7 15\n15 7 0\n")
    out = run(PROBE, "read", plain, plain + ".raw").split()
    check(out[:5] == ["image", "3", "2", "8", "1"], f"plain.pgm: {out}")
    check(open(plain + ".raw", "rb").read() == bytes([0, 119, 255, 255, 119, 0]), "plain.pgm: scaled samples")
    see_through = Image.new("RGBA", (64, 48), (255, 255, 255, 0))
    ImageDraw.Draw(see_through).rectangle([10, 10, 40, 30], fill=(200, 30, 30, 128))
    path = os.path.join(work, "alpha.png")
    see_through.save(path)
    out = run(PROBE, "read", path, path + ".raw").split()
    check(out[:5] == ["image", "64", "48", "8", "3"], f"alpha.png: {out}")
    on_white = Image.alpha_composite(Image.new("RGBA", see_through.size, "white"), see_through).convert("RGB")
    ours = open(path + ".raw", "rb").read()
    check(len(ours) == len(on_white.tobytes()) and max(abs(a - b) for a, b in zip(ours, on_white.tobytes())) <= 1,
          "alpha.png: not as on white paper")

    # Not an image, and damaged ones.
    pdf_source = os.path.join(work, "letter.pdf")
    with open(pdf_source, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    check(run(PROBE, "read", pdf_source).strip() == "not-an-image", "a PDF is not an image")
    check(run(PROBE, "blank", pdf_source).strip() == "not judged", "a PDF is never judged")
    for name in ("grey.png", "g4.tif", "photo.jpg", "grey.pgm"):
        path = os.path.join(work, name)
        cut = path + ".cut"
        data = open(path, "rb").read()
        with open(cut, "wb") as f:
            f.write(data[: len(data) // 3])
        out = run(PROBE, "read", cut)
        check(out.startswith("unreadable"), f"{name} cut short: {out.strip()}")

    # Blank verdicts on files: white with specks and punched holes; one line of text.
    blank = Image.new("L", (1240, 1754), 240)
    d = ImageDraw.Draw(blank)
    for y in (400, 877, 1350):
        d.ellipse([8, y - 12, 32, y + 12], fill=0)
    for n in range(1500):
        blank.putpixel((60 + (n % 50) * 22, 60 + (n // 50) * 55), 30)
    # The default font's letters are 5-point type at 150 dpi; half as large
    # again makes them 8-point.
    line = Image.new("L", (700, 14), 240)
    ImageDraw.Draw(line).text((0, 1), "One line of small text, as a short covering note would have it.", fill=0)
    text = blank.copy()
    text.paste(line.resize((1050, 21)), (124, 800))
    for fmt, options in (("tif", {"compression": "tiff_adobe_deflate"}), ("png", {}), ("jpg", {"quality": 92})):
        for name, im, want in (("blank", blank, "1"), ("text", text, "0")):
            path = os.path.join(work, f"judge-{name}.{fmt}")
            im.save(path, **options)
            out = run(PROBE, "blank", path).split()
            check(out[:2] == ["blank", want], f"{name}.{fmt}: {out}")

    # Codes: a Code 128 serial number and a QR code on a 300-dpi page with
    # a line of text, the same page at 150 dpi, and a Patch T sheet.
    run("zint", "-b", "20", "-d", "ASN00042", "--scale=2", "-o", os.path.join(work, "code128.png"))
    run("qrencode", "-s", "6", "-o", os.path.join(work, "qr.png"), "https://example.org/invoice/42")
    codes = text.resize((2480, 3508))
    codes.paste(Image.open(os.path.join(work, "code128.png")).convert("L"), (300, 300))
    codes.paste(Image.open(os.path.join(work, "qr.png")).convert("L"), (1500, 2500))
    for dpi, scale in ((300, 1), (150, 2)):
        path = os.path.join(work, f"codes-{dpi}.png")
        codes.resize((2480 // scale, 3508 // scale), Image.LANCZOS).save(path, dpi=(dpi, dpi))
        out = run(PROBE, "codes", path).splitlines()
        check(out == ["CODE-128 ASN00042", "QR-Code https://example.org/invoice/42"], f"codes at {dpi} dpi: {out}")
    sheet = Image.new("L", (2480, 3508), 235)
    d = ImageDraw.Draw(sheet)
    y = 150
    for width, space in ((24, 24), (60, 24), (24, 24), (60, 0)):  # N W N W from the top, at 300 dpi
        d.rectangle([800, y, 1700, y + width - 1], fill=15)
        y += width + space
    sheet = sheet.rotate(2, fillcolor=235)
    path = os.path.join(work, "patch-t.tif")
    sheet.save(path, dpi=(300, 300), compression="tiff_adobe_deflate")
    check(run(PROBE, "codes", path).splitlines() == ["Patch T"], "a Patch T sheet")
    check(run(PROBE, "codes", os.path.join(work, "judge-text.png")).strip() == "", "a page of text has no codes")

    names = [s[0] for s in sources]
    paths = [s[1] for s in sources]
    dpis = {s[0]: s[2] or 72 for s in sources}

    # PDF: qpdf finds nothing wrong, poppler gives every page back.
    pdf = os.path.join(work, "document.pdf")
    run(PROBE, "pdf", pdf, "Acme Invoice 2027-01 äöü", *paths)
    check(subprocess.run(["qpdf", "--check", pdf], capture_output=True).returncode == 0, "qpdf --check")
    info = run("pdfinfo", "-f", "1", "-l", str(len(paths)), pdf)
    check(re.search(r"^Title:\s+Acme Invoice 2027-01 äöü$", info, re.M) is not None, "PDF title")
    check(re.search(r"^CreationDate:\s+\S", info, re.M) is not None, "PDF creation date")
    sizes = re.findall(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts", info, re.M)
    check(len(sizes) == len(paths), f"{len(sizes)} page sizes for {len(paths)} pages")
    for (number, w, h), name, path in zip(sizes, names, paths):
        im = Image.open(path)
        want_w, want_h = im.width * 72 / dpis[name], im.height * 72 / dpis[name]
        check(abs(float(w) - want_w) < 0.01 and abs(float(h) - want_h) < 0.01,
              f"{name}: page {number} is {w} x {h} pts, not {want_w:.2f} x {want_h:.2f}")
    listing = run("pdfimages", "-list", pdf).splitlines()[2:]
    for line, name in zip(listing, names):
        fields = line.split()
        encoding = fields[8]
        want = "ccitt" if expected_shape[name][0] == 1 else "jpeg" if name.endswith(".jpg") else "image"
        check(encoding == want, f"{name}: embedded as {encoding}, not {want}")
        check(abs(int(fields[12]) - dpis[name]) <= 1, f"{name}: {fields[12]} ppi in the PDF")
    out_dir = os.path.join(work, "out")
    os.mkdir(out_dir)
    run("pdfimages", "-all", pdf, os.path.join(out_dir, "all"))
    run("pdfimages", "-png", pdf, os.path.join(out_dir, "png"))
    objects = [line.split()[10] for line in listing]
    for index, (name, path) in enumerate(zip(names, paths)):
        if expected_shape[name][0] == 16:
            # poppler gives 16-bit images back at 8 bits: qpdf decodes the stream.
            got = subprocess.run(["qpdf", f"--show-object={objects[index]}", "--filtered-stream-data", pdf],
                                 capture_output=True, check=True).stdout
            src = list(Image.open(path).getdata())
            check(got == struct.pack(f">{len(src)}H", *src), f"{name}: 16-bit page {index} differs from its source")
            continue
        if name.endswith(".jpg"):
            got = open(os.path.join(out_dir, f"all-{index:03d}.jpg"), "rb").read()
            check(got == open(path, "rb").read(), f"{name}: JPEG data changed")
            continue
        got = Image.open(os.path.join(out_dir, f"png-{index:03d}.png"))
        src = Image.open(path)
        if src.mode == "P":
            src = src.convert("RGB")
        check(pixels(got) == pixels(src), f"{name}: page {index} differs from its source")

    # TIFF: one directory a page, every page as its source decodes.
    tif = os.path.join(work, "document.tif")
    run(PROBE, "tiff", tif, *paths)
    tinfo = subprocess.run(["tiffinfo", tif], capture_output=True, text=True)
    check(tinfo.returncode == 0 and "Error" not in tinfo.stderr, f"tiffinfo: {tinfo.stderr.strip()}")
    check(tinfo.stdout.count("TIFF Directory") == len(paths), "one TIFF directory a page")
    doc = Image.open(tif)
    for index, (name, path) in enumerate(zip(names, paths)):
        doc.seek(index)
        src = Image.open(path)
        if src.mode == "P":
            src = src.convert("RGB")
        check(pixels(doc) == pixels(src), f"{name}: TIFF page {index} differs from its source")
    blocks = tinfo.stdout.split("TIFF Directory")[1:]
    # TIFF sources in a lossless compression keep their strips as they are.
    for name, block in zip(names, blocks):
        if name == "colour-lzw.tif":
            check("Compression Scheme: LZW" in block, "colour-lzw.tif: strips not kept as they are")
    for name, block in zip(names, blocks):
        stated = [s for s in sources if s[0] == name][0][2]
        got = re.search(r"Resolution: ([\d.]+), ([\d.]+) pixels/inch", block)
        check((got is None) if stated is None else got is not None and abs(float(got[1]) - stated) < 0.01,
              f"{name}: TIFF page resolution {got and got[0]}, not {stated}")

    # A document refuses to be empty.
    empty = os.path.join(work, "empty.pdf")
    check(subprocess.run([PROBE, "pdf", empty, "t"], capture_output=True).returncode != 0, "an empty PDF is refused")
finally:
    if not failures:
        shutil.rmtree(work)
    else:
        print("pages kept in", work)

sys.exit(1 if failures else 0)

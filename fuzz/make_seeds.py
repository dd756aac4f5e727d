#!/usr/bin/env python3
"""Writes the seed corpora: worked examples and the default schema lists,
laid out the way each target's FuzzedDataProvider takes its input apart
(integers from the end, length-delimited strings from the front, the rest
as the main text)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = b""
        self.tail = []  # bytes in the order they are consumed from the end

    def string(self, text):
        data = text.encode("latin-1") if isinstance(text, str) else text
        self.front += data.replace(b"\\", b"\\\\") + b"\\\x00"
        return self

    def integer(self, value, low, high):
        span = high - low
        value -= low
        count = 0
        while count < 8 and (span >> (8 * count)) > 0:
            count += 1
        chunk = [(value >> (8 * (count - 1 - i))) & 0xFF for i in range(count)]
        self.tail.extend(chunk)
        return self

    def boolean(self, flag):
        return self.integer(1 if flag else 0, 0, 255)

    def pick(self, value):
        """The targets' Pick: a choice of kind, then the value."""
        if value == -2**31:
            return self.integer(0, 0, 4)
        if value == 2**31 - 1:
            return self.integer(1, 0, 4)
        if -3 <= value <= 3:
            return self.integer(2, 0, 4).integer(value, -3, 3)
        return self.integer(3, 0, 4).integer(value, -100000, 100000)

    def done(self, rest=b""):
        rest = rest.encode("latin-1") if isinstance(rest, str) else rest
        return self.front + rest + bytes(reversed(self.tail))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


SCHEMAS = [
    "$$$$####;", "$$$####a;$$$####b", "%04d\\%s-%03d,p/50*50+1,r,p", "$$$$$$$$.###;", "$$$$####",
    "$$$$$$$$.###", "$$$$####.###", "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2",
    "$$$$####.###;", "%04d\\%s%04d,@17,r,@0", "%04d\\%04d\\%04d,@27,@1,@0",
    "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0", "%$$$$%###", "$$$$####,r,p", "$$$$####;####",
    "$$$$####,r,p*2-1;$$$$####", "a;b;c", "x.y.###", "####\\##\\$$$$", "#", "##########", "",
    "%s%04d,r,p", "%s.%03d,r,p",
]

VARIABLES = ["p/50*50+1,r,p", "p*2/50*50+1", "0-7/2", "1+2*3", "p 5", "-p", "p**2", "p/0", "p/b",
             "\"a,b\",p", "\"open,p,r", "@17,r,@0", "1,2,3,4,5,6,7,8,9", ",,", "p,", "root,p",
             "2147483647*2", "0-2147483647-1/-1"]

for i, text in enumerate(VARIABLES):
    for j, (batch, sheet) in enumerate([(0, 7), (-2**31, -2**31), (3, 25)]):
        data = (Input().pick(batch).pick(sheet).boolean(j == 2).boolean(True)
                .string("p,r" if j == 2 else "").string("SCAN").done(text))
        write("variables_fuzz", f"list{i:02d}-{j}", data)

for i, text in enumerate(["%04d\\%s-%03d", "%s%04d", "%s%s", "%d", "%f", "% d", "%%", "%d%d%d%d%d%d%d%d%d",
                          "%-+#08.3x|%5.2s|%c|%o|%X|%u", "abc%"]):
    nums = Input().boolean(True).integer(2, 0, 8).integer(1, -2**31, 2**31 - 1).integer(7, -2**31, 2**31 - 1)
    write("format_fuzz", f"name{i:02d}", nums.integer(1, 0, 6).string("SCAN").done(text))
    plain = Input().boolean(False).integer(64, 0, 300).integer(2, 0, 10).boolean(True)
    plain.integer(-5, -2**31, 2**31 - 1).boolean(False)
    write("format_fuzz", f"text{i:02d}", plain.string("txt").done(text))

for i, schema in enumerate(SCHEMAS):
    for j, (prefix, long_names, sheet) in enumerate([("C:\\IMG", True, 1), ("", False, -3),
                                                     ("/scan/", True, -2**31)]):
        data = (Input().pick(0).pick(sheet).boolean(long_names).boolean(j == 1).boolean(False).pick(0)
                .string(prefix).string("LONGROOTNAME" if j == 1 else "SCAN").done(schema))
        write("compose_fuzz", f"schema{i:02d}-{j}", data)

for i, name in enumerate(["SCAN0001.TIF", "LONGROOTNAME.TIF", "C:\\IMG\\a.b", "\\\\server\\share\\x",
                          "xyz://host/a", "C:/a/b", "C:a", "ab/c", "./a/../b", "...", "a.b.c", "(bc)0001",
                          "<bc>0001", "dir\\toolongname\\a", "C:\\"]):
    write("validate_fuzz", f"name{i:02d}", name.encode("latin-1"))

PROFILES = [
    "[Naming]\r\nNamePrefix=C:\\IMG\r\nNameSuffix=.tif\r\n\r\n[t]\r\na=1\r\n",
    "; comment\n[s]\na = \"quoted\" \nkey='x'\n[S]\na=second\n",
    "[s]\rkey\rb=2",
    "no section\n=value\n[ s ]\n a = 1 \n[t\nk=v",
    "",
    "\xef\xbb\xbf[Naming]\r\nNamePrefix=C:\\A\r\n[s]\r\na=1\r\n",
]
for i, text in enumerate(PROFILES):
    for j, (key, value, remove) in enumerate([("a", "new", False), ("key", " spaced ", False),
                                              ("a", "", True)]):
        data = Input().integer(j % 4, 0, 3).boolean(True).integer(j % 4, 0, 3).integer(0 if remove else 1, 0, 4)
        write("profile_fuzz", f"file{i}-{j}", data.string(value).done(text))

SAMPLES = [
    ["C:\\scan\\img0010.tif", "C:\\scan\\img0011.tif", "C:\\scan\\img0012.tif"],
    ["scan1.tif", "scan3.tif", "scan5.tif", "scan7.tif"],
    ["b9.tif", "b10.tif", "b11.tif"],
    ["x/doc12a.tif", "x/doc15a.tif"],
    ["IMG0005.TIF", "img0003.tif"],
    ["p100.tif", "p200.tif", "p300.tif"],
    ["img5.tif", "img7.tif", "img8.tif"],
    ["0001.tif", "0002.tif"],
    ["scan\\0001.tif", "scan\\0002.tif"],
    ["d:\\a\\b/c7.tif", "d:\\a\\b/c8.tif"],
    ["img1", "img2", "img3"],
    ["a$1.tif", "a$2.tif"],
    ["a%1.tif", "a%2.tif", "a%3.tif"],
    ["10", "11", "13", "12"],
]
for i, names in enumerate(SAMPLES):
    write("infer_fuzz", f"samples{i:02d}", "\n".join(names).encode("latin-1"))

IDS = [1, 2, 101, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 123, 126,
       129, 132, 133, 134, 135, 137, 138, 139, 140, 141, -1, 0, 1000]
STORED = "Schema00=$$$$####;\nSchema01=%04d\\%s-%03d,p/50*50+1,r,p\n"
DIALOG_SCRIPTS = [
    ("type and add", [("type", 111, "$$$$####.###"), ("click", 134), ("click", 1)]),
    ("choose and cancel", [("choose", 110, 1), ("choose", 133, 2), ("click", 2)]),
    ("delete", [("choose", 110, 0), ("click", 114), ("click", 1)]),
    ("long names and scroll", [("click", 113), ("scroll", 141, 1, 0), ("scroll", 141, 3, 0), ("click", 1)]),
    ("about and escape", [("menu", True), ("escape",)]),
]
for layout in range(4):
    for i, (label, actions) in enumerate(DIALOG_SCRIPTS):
        data = Input().integer(layout, 0, 3).boolean(i % 2 == 0)
        data.string(SCHEMAS[i]).string("C:\\IMG" if i % 2 else "").string(STORED)
        for action in actions:
            kind = action[0]
            if kind != "escape" and kind != "menu":
                data.integer(IDS.index(action[1]), 0, len(IDS) - 1)
            else:
                data.integer(0, 0, len(IDS) - 1)
            code = {"type": 0, "choose": 1, "click": 2, "scroll": 6, "menu": 7, "escape": 8}[kind]
            data.integer(code, 0, 11)
            if kind == "type":
                data.string(action[2])
            elif kind == "choose":
                data.integer(action[2], -2, 30)
            elif kind == "scroll":
                data.integer(action[2], 0, 9).integer(action[3], -5, 100)
            elif kind == "menu":
                data.boolean(action[1])
        write("dialog_fuzz", f"layout{layout}-{i}", data.done())

#!/usr/bin/env python3
"""Expected results for the end-to-end tests, from the standard library (and
numpy for the checks that go over many pixels at once).

The tool's photos are checked against libjpeg's own encoder: the crop that the
settings file describes (mex1/mey1/mex2/mey2, turned by meangle degrees when
it holds one, then rotatenum clockwise quarter turns) is cut from the source
picture here, written as a PPM and handed to
`cjpeg -baseline -dct float -quality Q`; the tool's file must be the same
bytes. Selections are predicted from the pointer positions the test used, and
screenshots are compared with the sheet pixel for pixel.

Every command prints what it found and exits 0 on a match, 1 on a mismatch.
"""

import argparse
import fractions
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

# The outer size of the box that holds the sheet: the mapping's fit view takes
# it, border included.
BOX_OUTER = (372, 465)
DEFAULT_RECT = (0, 0, 144, 192)


class Picture:
    """An RGB picture, rows top-down, 3 bytes a pixel."""

    def __init__(self, width, height, data=None):
        self.width = width
        self.height = height
        self.data = bytearray(data) if data is not None else bytearray(b"\xff" * (3 * width * height))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        start = 3 * (y * self.width)
        return self.data[start + 3 * x0:start + 3 * x1]


def make_sheet(width, height, seed):
    """Gradients plus a hash of the position: any shifted, turned or mirrored
    cut differs from the right one in many pixels."""
    pic = Picture(width, height)
    d = pic.data
    for y in range(height):
        for x in range(width):
            h = ((x * 73856093) ^ (y * 19349663) ^ (seed * 83492791)) & 0xFFFFFFFF
            h ^= h >> 13
            i = 3 * (y * width + x)
            d[i] = (x * 255 // max(width - 1, 1) + (h & 31)) & 0xFF
            d[i + 1] = (y * 255 // max(height - 1, 1) + ((h >> 5) & 31)) & 0xFF
            d[i + 2] = (h >> 10) & 0xFF
    return pic


def write_bmp24(pic, path):
    """A 24-bit bottom-up BMP, as a scanner driver writes it."""
    stride = (3 * pic.width + 3) & ~3
    pad = b"\0" * (stride - 3 * pic.width)
    body = bytearray()
    for y in range(pic.height - 1, -1, -1):
        row = pic.row(y)
        for x in range(pic.width):
            r, g, b = row[3 * x:3 * x + 3]
            body += bytes((b, g, r))
        body += pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, pic.width, pic.height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def read_bmp24(path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    offset = struct.unpack_from("<I", raw, 10)[0]
    _, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", raw, 14)
    if bits != 24 or compression != 0:
        raise ValueError(f"{path}: only 24-bit uncompressed BMPs are read here")
    top_down = height < 0
    height = abs(height)
    stride = (3 * width + 3) & ~3
    pic = Picture(width, height)
    for y in range(height):
        src_row = y if top_down else height - 1 - y
        src = raw[offset + src_row * stride:offset + src_row * stride + 3 * width]
        row = bytearray(3 * width)
        row[0::3], row[1::3], row[2::3] = src[2::3], src[1::3], src[0::3]
        pic.data[3 * y * width:3 * (y + 1) * width] = row
    return pic


def parse_pnm(raw, name="PNM"):
    fields = []
    at = 0
    while len(fields) < 4:
        while raw[at:at + 1].isspace():
            at += 1
        if raw[at:at + 1] == b"#":
            at = raw.index(b"\n", at)
            continue
        end = at
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[at:end])
        at = end
    at += 1
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic not in (b"P5", b"P6"):
        raise ValueError(f"{name}: {magic!r} is not a binary PNM")
    channels = 3 if magic == b"P6" else 1
    sample = 2 if maxval > 255 else 1
    body = raw[at:at + width * height * channels * sample]
    if sample == 2:
        body = body[0::2]  # big-endian: the high byte is the 8-bit value
    if channels == 1:
        body = bytes(v for v in body for _ in range(3))
    return Picture(width, height, body)


def read_picture(path):
    """A BMP, a PNM, or a JPEG decoded the way the tool decodes a JPG source."""
    with open(path, "rb") as f:
        head = f.read(2)
    if head == b"BM":
        return read_bmp24(path)
    if head == b"\xff\xd8":
        ppm = subprocess.run(["djpeg", "-dct", "float", "-pnm", path], check=True, capture_output=True).stdout
        return parse_pnm(ppm, path)
    with open(path, "rb") as f:
        return parse_pnm(f.read(), path)


def ppm_bytes(pic):
    return b"P6\n%d %d\n255\n" % (pic.width, pic.height) + bytes(pic.data)


def crop(pic, left, top, right, bottom):
    """The cut of the working crop; places outside the picture stay white."""
    w, h = right - left, bottom - top
    out = Picture(w, h)
    for y in range(h):
        sy = top + y
        if not 0 <= sy < pic.height:
            continue
        x0 = max(left, 0)
        x1 = min(right, pic.width)
        if x0 >= x1:
            continue
        dst = 3 * (y * w + (x0 - left))
        out.data[dst:dst + 3 * (x1 - x0)] = pic.row(sy, x0, x1)
    return out


def ini_angle(ini):
    """The angle the cut was taken at ([position] meangle): 0 where the value
    cannot mean one, as the tool reads it."""
    try:
        degrees = float(ini.get("position", {}).get("meangle", b"").decode("ascii"))
    except (ValueError, UnicodeDecodeError):
        return 0.0
    return degrees if math.isfinite(degrees) and abs(degrees) <= 45 else 0.0


def cubic_weights(t):
    """Catmull-Rom's four weights, in the tool's own order of operations."""
    return (((2 - t) * t - 1) * t / 2, ((3 * t - 5) * t * t + 2) / 2,
            ((4 - 3 * t) * t + 1) * t / 2, (t - 1) * t * t / 2)


def turned_crop(pic, left, top, right, bottom, degrees):
    """The cut of the rectangle with the sheet turned about its centre by
    `degrees` (clockwise on the screen), sampled bicubically as the tool
    samples it, step for step in double precision; white off the picture."""
    import numpy
    src = numpy.frombuffer(bytes(pic.data), numpy.uint8).reshape(pic.height, pic.width, 3)
    src = src.astype(numpy.float64)
    w, h = right - left, bottom - top
    turn = degrees * math.pi / 180
    c, s = math.cos(turn), math.sin(turn)
    cx, cy = (float(left) + right) / 2, (float(top) + bottom) / 2
    u = left + 0.5 - cx
    v = (top + numpy.arange(h)) + 0.5 - cy
    # The tool steps along a row by adding the turn's cosine and sine.
    xs = numpy.cumsum(numpy.hstack([(cx + u * c - v * s - 0.5)[:, None], numpy.full((h, w - 1), c)]),
                      axis=1)
    ys = numpy.cumsum(numpy.hstack([(cy + u * s + v * c - 0.5)[:, None], numpy.full((h, w - 1), s)]),
                      axis=1)
    fx, fy = numpy.floor(xs), numpy.floor(ys)
    near = (fx >= -2) & (fx <= pic.width) & (fy >= -2) & (fy <= pic.height)
    wx, wy = cubic_weights(xs - fx), cubic_weights(ys - fy)
    x0 = numpy.where(near, fx, 0).astype(numpy.int64) - 1
    y0 = numpy.where(near, fy, 0).astype(numpy.int64) - 1
    total = numpy.zeros((h, w, 3))
    for r in range(4):
        row = y0 + r
        across = numpy.zeros((h, w, 3))
        for k in range(4):
            col = x0 + k
            on = (col >= 0) & (row >= 0) & (col < pic.width) & (row < pic.height)
            taps = src[numpy.clip(row, 0, pic.height - 1), numpy.clip(col, 0, pic.width - 1)]
            taps = numpy.where(on[:, :, None], taps, 255.0)
            across = across + wx[k][:, :, None] * taps
        total = total + wy[r][:, :, None] * across
    whole = numpy.trunc(total)
    rounded = whole + numpy.sign(total) * (numpy.abs(total - whole) >= 0.5)
    out = numpy.where(near[:, :, None], numpy.clip(rounded, 0, 255), 255).astype(numpy.uint8)
    return Picture(w, h, bytearray(out.tobytes()))


def turn_clockwise(pic):
    """Turn(H - 1 - y, x) := Crop(x, y)."""
    w, h = pic.width, pic.height
    out = Picture(h, w)
    for y in range(h):
        for x in range(w):
            src = 3 * (y * w + x)
            dst = 3 * (x * h + (h - 1 - y))
            out.data[dst:dst + 3] = pic.data[src:src + 3]
    return out


def scale_taps(outputs, offset, step, pixel):
    """For each output pixel of an axis: its first source pixel and the weight of
    each source pixel it covers, in units of 1 / pixel of a source pixel."""
    taps = []
    for i in range(outputs):
        begin = offset + i * step
        end = begin + step
        first, last = begin // pixel, (end - 1) // pixel
        weights = [min(end, (k + 1) * pixel) - max(begin, k * pixel) for k in range(first, last + 1)]
        taps.append((first, weights))
    return taps


def scale_to_cover(pic, width, height):
    """The picture scaled to cover width x height, the excess trimmed evenly, each
    output pixel the exact area average of what it covers, rounded half up."""
    cw, ch = pic.width, pic.height
    if width * ch >= height * cw:
        n, m = cw, width
    else:
        n, m = ch, height
    # Positions in units of 1 / (2 m) source pixel: the trims are whole units.
    cols = scale_taps(width, m * cw - width * n, 2 * n, 2 * m)
    rows = scale_taps(height, m * ch - height * n, 2 * n, 2 * m)
    total = (2 * n) * (2 * n)
    summed = {}

    def row_sums(y):
        if y not in summed:
            src = pic.row(y)
            sums = []
            for first, weights in cols:
                r = g = b = 0
                at = 3 * first
                for w in weights:
                    r += w * src[at]
                    g += w * src[at + 1]
                    b += w * src[at + 2]
                    at += 3
                sums.extend((r, g, b))
            summed[y] = sums
        return summed[y]

    out = Picture(width, height)
    for j, (first, weights) in enumerate(rows):
        acc = [0] * (3 * width)
        for t, w in enumerate(weights):
            sums = row_sums(first + t)
            for i in range(3 * width):
                acc[i] += w * sums[i]
        out.data[3 * j * width:3 * (j + 1) * width] = bytes((a + total // 2) // total for a in acc)
    return out


def with_density(jpeg, dpi):
    """The JFIF header's unit set to dots per inch and both densities to dpi."""
    if jpeg[:4] != b"\xff\xd8\xff\xe0" or jpeg[6:11] != b"JFIF\0":
        raise ValueError("no JFIF header")
    return jpeg[:13] + bytes((1,)) + struct.pack(">HH", dpi, dpi) + jpeg[18:]


def jpeg_info(jpeg):
    """(width, height, density unit, x density, y density) from the file's bytes."""
    unit, xd, yd = jpeg[13], *struct.unpack(">HH", jpeg[14:18])
    at = 2
    while at < len(jpeg):
        marker, length = jpeg[at + 1], struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", jpeg[at + 5:at + 9])
            return width, height, unit, xd, yd
        at += 2 + length
    raise ValueError("no frame header")


def photo_rules(ini):
    """The [photo] rules that hold: (width, height) or None, dpi or 0, and the
    range in bytes (None where not set)."""
    def positive(key, most):
        value = ini_int(ini, "photo", key, 0)
        return value if 1 <= value <= most else None

    width, height = positive("width", 10000), positive("height", 10000)
    size = (width, height) if width and height else None
    least, most = positive("minkb", 1 << 30), positive("maxkb", 1 << 30)
    if least and most and least > most:
        least = most = None
    return size, positive("dpi", 65535) or 0, (least and least * 1024, most and most * 1024)


def cjpeg(pic, quality):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "crop.ppm")
        with open(path, "wb") as f:
            f.write(ppm_bytes(pic))
        return subprocess.run(["cjpeg", "-baseline", "-dct", "float", "-quality", str(quality), path],
                              check=True, capture_output=True).stdout


def read_ini(path):
    """{section: {key: value}}, names lower-cased; values as bytes (GBK)."""
    result = {}
    section = None
    with open(path, "rb") as f:
        for line in f.read().splitlines():
            line = line.strip()
            if line.startswith(b"[") and b"]" in line:
                section = line[1:line.index(b"]")].strip().lower().decode("latin-1")
                result.setdefault(section, {})
            elif section is not None and b"=" in line:
                key, value = line.split(b"=", 1)
                result[section].setdefault(key.strip().lower().decode("latin-1"), value.strip())
    return result


def ini_int(ini, section, key, default):
    try:
        return int(ini.get(section, {}).get(key, b""))
    except ValueError:
        return default


def view_to_picture(pic_w, pic_h, actual, vx, vy):
    if actual:
        return vx, vy
    box_w, box_h = BOX_OUTER
    if pic_w < pic_h:
        box_w = box_h * pic_w // pic_h
    else:
        box_h = box_w * pic_h // pic_w
    # The factors are stored as 64-bit floats; their product with the view
    # position is truncated exactly.
    scale_x = fractions.Fraction(pic_w / box_w)
    scale_y = fractions.Fraction(pic_h / box_h)
    return math.trunc(vx * scale_x), math.trunc(vy * scale_y)


def expected_selection(pic_w, pic_h, actual, lock, down, up):
    if pic_w <= BOX_OUTER[0] and pic_h <= BOX_OUTER[1]:
        actual = True
    x1, y1 = view_to_picture(pic_w, pic_h, actual, *down)
    x2, y2 = view_to_picture(pic_w, pic_h, actual, *up)
    if x2 < x1:
        x1, x2 = x2, x1
    if y2 < y1:
        y1, y2 = y2, y1
    if lock:
        w, h = x2 - x1, y2 - y1
        if w > h:
            y2 = y1 + (w * 3) // 4
        else:
            x2 = x1 + (h * 3) // 4
    return x1, y1, x2, y2


def rect_from_settings(ini):
    return tuple(ini_int(ini, "position", key, default)
                 for key, default in zip(("mex1", "mey1", "mex2", "mey2"), DEFAULT_RECT))


def crop_from_settings(source, ini):
    left, top, right, bottom = rect_from_settings(ini)
    turns = ini_int(ini, "rotat", "rotatenum", 0)
    angle = ini_angle(ini)
    if right - left < 1 or bottom - top < 1:
        picture = Picture(source.width, source.height, source.data)
    elif angle:
        picture = turned_crop(source, left, top, right, bottom, angle)
    else:
        picture = crop(source, left, top, right, bottom)
    for _ in range(max(turns, 0)):
        picture = turn_clockwise(picture)
    size = photo_rules(ini)[0] if not ini_int(ini, "xppath", "isonefile", 0) else None
    if size:
        picture = scale_to_cover(picture, *size)
    return picture, (left, top, right, bottom), turns


def frame_pixels(a, b, c, d):
    """The pixels of a 1-pixel frame: four segments, each without its end point."""
    pts = set()

    def segment(x0, y0, x1, y1):
        if x0 == x1 and y0 == y1:
            return
        if y0 == y1:
            step = 1 if x1 > x0 else -1
            for x in range(x0, x1, step):
                pts.add((x, y0))
        else:
            step = 1 if y1 > y0 else -1
            for y in range(y0, y1, step):
                pts.add((x0, y))

    segment(a, b, c, b)
    segment(c, b, c, d)
    segment(c, d, a, d)
    segment(a, d, a, b)
    return pts


OUTLINE_COLOUR = bytes((0, 160, 0))


def outline_pixels(left, top, right, bottom):
    """The current cut's outline at actual size: the ring just outside the cut,
    a pixel drawn where (x + y) // 4 is even."""
    if right - left < 1 or bottom - top < 1:
        return set()
    x0, y0, x1, y1 = left - 1, top - 1, right, bottom
    ring = {(x, y) for x in range(x0, x1 + 1) for y in (y0, y1)}
    ring |= {(x, y) for y in range(y0, y1 + 1) for x in (x0, x1)}
    return {(x, y) for x, y in ring if ((x + y) // 4) % 2 == 0}


# ---------------------------------------------------------------------------
# Commands


def cmd_sheet(args):
    pic = make_sheet(args.width, args.height, args.seed)
    if args.out.lower().endswith(".bmp"):
        write_bmp24(pic, args.out)
    else:
        with open(args.out, "wb") as f:
            f.write(ppm_bytes(pic))
    return 0


def cmd_selection(args):
    rect = expected_selection(args.pic[0], args.pic[1], args.view == "actual", args.lock, tuple(args.down),
                              tuple(args.up))
    print(*rect)
    return 0


def cmd_photo(args):
    """The photo must be cjpeg's file for the crop that the settings describe."""
    ini = read_ini(args.ini)
    source = read_picture(args.source)
    picture, rect, turns = crop_from_settings(source, ini)
    quality = 100 - ini_int(ini, "compres", "comprerate", 0) if args.quality is None else args.quality
    expected = cjpeg(picture, quality)
    dpi = photo_rules(ini)[1] if not ini_int(ini, "xppath", "isonefile", 0) else 0
    if dpi:
        expected = with_density(expected, dpi)
    with open(args.jpeg, "rb") as f:
        actual = f.read()
    angle = ini_angle(ini)
    what = (f"{os.path.basename(args.jpeg)}: crop {rect} of {os.path.basename(args.source)}"
            + (f" turned {angle:.3f} degrees" if angle else "") +
            f", {turns} turn(s), {picture.width}x{picture.height}, quality {quality}")
    if actual == expected:
        print(f"    {what}: {len(actual)} bytes, equal to cjpeg")
        return 0
    print(f"    {what}: {len(actual)} bytes, cjpeg gives {len(expected)} bytes: DIFFERENT")
    return 1


def cmd_photo_rules(args):
    """The photo is the [photo] size, carries its resolution, and its file size is
    in its range."""
    size, dpi, (least, most) = photo_rules(read_ini(args.ini))
    with open(args.jpeg, "rb") as f:
        jpeg = f.read()
    width, height, unit, xd, yd = jpeg_info(jpeg)
    problems = []
    if size and (width, height) != size:
        problems.append(f"{width}x{height}, not {size[0]}x{size[1]}")
    if dpi and (unit, xd, yd) != (1, dpi, dpi):
        problems.append(f"density unit {unit} {xd}x{yd}, not {dpi} dpi")
    if (least and len(jpeg) < least) or (most and len(jpeg) > most):
        problems.append(f"{len(jpeg)} bytes, outside {least}-{most}")
    print(f"    {os.path.basename(args.jpeg)}: {width}x{height}, density unit {unit} {xd}x{yd}, "
          f"{len(jpeg)} bytes" + ("; " + "; ".join(problems) if problems else ""))
    return 1 if problems else 0


def cmd_fitted_quality(args):
    """What a bisection on the greatest size must end on: a quality whose file is
    in the range, and the next one up (if any) above the greatest size."""
    ini = read_ini(args.ini)
    picture = crop_from_settings(read_picture(args.source), ini)[0]
    _, _, (least, most) = photo_rules(ini)
    quality = 100 - ini_int(ini, "compres", "comprerate", 0)

    def size(q):
        return len(cjpeg(picture, q))

    here = size(quality)
    above = size(quality + 1) if quality < 100 else None
    fits = (not least or here >= least) and (not most or here <= most)
    highest = above is None or (most is not None and above > most)
    print(f"    quality {quality}: {here} bytes; quality {quality + 1}: {above} bytes; "
          f"range {least}-{most}")
    return 0 if fits and highest else 1


def read_shot(path):
    with open(path, "rb") as f:
        return parse_pnm(f.read(), path)


def cmd_sheet_shown(args):
    """In actual-size view the sheet view shows the sheet 1:1 from client (2, 2); with
    --frame, the frame's pixels show (255 - r, 255 - g, b)."""
    shot = read_shot(args.shot)
    sheet = read_picture(args.sheet)
    ox, oy = args.origin
    w, h = args.size
    expected = crop(sheet, 0, 0, w, h)
    frame = frame_pixels(*args.frame) if args.frame else set()
    for x, y in frame:
        if 0 <= x < w and 0 <= y < h:
            i = 3 * (y * w + x)
            expected.data[i] ^= 0xFF
            expected.data[i + 1] ^= 0xFF
    outline = outline_pixels(*crop_from_settings(sheet, read_ini(args.ini))[1]) if args.ini else set()
    for x, y in outline:
        if 0 <= x < w and 0 <= y < h:
            expected.data[3 * (y * w + x):3 * (y * w + x) + 3] = OUTLINE_COLOUR
    shown = crop(shot, ox, oy, ox + w, oy + h)
    if shown.data == expected.data:
        print(f"    {w}x{h} pixels of the sheet shown 1:1" + (f", frame of {len(frame)} pixels inverted" if frame else "")
              + (f", outline of {len(outline)} pixels" if outline else ""))
        return 0
    bad = [(x, y) for y in range(h) for x in range(w) if shown.pixel(x, y) != expected.pixel(x, y)]
    x, y = bad[0]
    print(f"    {len(bad)} of {w * h} pixels differ; first: at {x},{y} shown {shown.pixel(x, y)}, "
          f"expected {expected.pixel(x, y)}")
    return 1


def cmd_uniform(args):
    """Every pixel of the rectangle has the colour of the reference pixel."""
    shot = read_shot(args.shot)
    x0, y0, x1, y1 = args.rect
    ref = shot.pixel(*args.ref)
    odd = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.pixel(x, y) != ref]
    if args.expect_marks:
        ok = len(odd) > 0
    else:
        ok = not odd
    print(f"    {len(odd)} pixels of ({x0},{y0})-({x1},{y1}) differ from the background {ref}")
    return 0 if ok else 1


def cmd_ink_shown(args):
    """At least --at-least pixels of the screenshot lie within --near of the
    ink's colour: a label written in that ink shows where the screenshot was
    taken."""
    shot = read_shot(args.shot)
    ink = args.ink
    near = args.near * args.near
    d = shot.data
    count = 0
    for i in range(0, len(d), 3):
        dr, dg, db = d[i] - ink[0], d[i + 1] - ink[1], d[i + 2] - ink[2]
        count += dr * dr + dg * dg + db * db <= near
    print(f"    {count} pixels within {args.near} of the ink {tuple(ink)}")
    return 0 if count >= args.at_least else 1


def cmd_backdrop(args):
    """The photo's backdrop, the median of each channel over its top corners
    (the top tenth of the photo, an eighth of its width at either side),
    lies within --within of --rgb in every channel: the file shows the print
    laid on that backdrop."""
    pic = read_picture(args.jpeg)
    top, side = max(1, pic.height // 10), max(1, pic.width // 8)
    channels = ([], [], [])
    for y in range(top):
        for x in list(range(side)) + list(range(pic.width - side, pic.width)):
            i = 3 * (y * pic.width + x)
            for c in range(3):
                channels[c].append(pic.data[i + c])
    median = [sorted(values)[len(values) // 2] for values in channels]
    print("    backdrop median %s, expected %s" % (tuple(median), tuple(args.rgb)))
    return 0 if all(abs(m - e) <= args.within for m, e in zip(median, args.rgb)) else 1


def cmd_same_keys(args):
    """The named sections (or section:key) hold the same keys and values in both files."""
    before, after = read_ini(args.before), read_ini(args.after)
    differences = []
    for name in args.names:
        section, _, key = name.lower().partition(":")
        old, new = before.get(section, {}), after.get(section, {})
        if key:
            old, new = {key: old.get(key)}, {key: new.get(key)}
        if old != new:
            differences.append(f"[{section}] was {old}, is {new}")
    for line in differences:
        print("    " + line)
    return 1 if differences else 0


def reading_order(boxes):
    """The indexes of the boxes (left, top, right, bottom) in reading order: rows
    from the top, a box joining a row when it shares at least half the smaller
    height with the row's first box; left to right within a row."""
    rows = []
    for i in sorted(range(len(boxes)), key=lambda k: boxes[k][1]):
        if rows:
            first = boxes[rows[-1][0]]
            shared = min(first[3], boxes[i][3]) - max(first[1], boxes[i][1])
            if 2 * shared >= min(first[3] - first[1], boxes[i][3] - boxes[i][1]):
                rows[-1].append(i)
                continue
        rows.append([i])
    return [i for row in rows for i in sorted(row, key=lambda k: boxes[k][0])]


def largest_inner(corners, sheet_w, sheet_h, across=0, down=0):
    """The largest centred upright rectangle inside a turned photo, given by its
    corners (top-left, top-right, bottom-right, bottom-left), cut by the sheet:
    (left, top, right, bottom) in sheet coordinates, not rounded. With across and
    down, its sides keep that ratio."""
    (x0, y0), (x1, y1), _, (x3, y3) = corners
    cx = sum(x for x, _ in corners) / 4
    cy = sum(y for _, y in corners) / 4
    a, b = math.hypot(x1 - x0, y1 - y0) / 2, math.hypot(x3 - x0, y3 - y0) / 2
    turn = math.atan2(y1 - y0, x1 - x0)
    c, s = abs(math.cos(turn)), abs(math.sin(turn))

    def tallest(x):
        """The greatest half height for half width x: every corner inside."""
        limits = [(b - x * s) / c]
        if s > 0:
            limits.append((a - x * c) / s)
        return min(limits) if x * c <= a else -1

    if across and down:
        # The ratio's half height grows until a corner reaches a side.
        lo, hi = 0.0, a + b
        for _ in range(100):
            mid = (lo + hi) / 2
            lo, hi = (mid, hi) if tallest(mid * across / down) >= mid else (lo, mid)
        hx, hy = lo * across / down, lo
    else:
        samples = [a * k / 20000 for k in range(20001)]
        hx = max(samples, key=lambda x: x * max(tallest(x), 0))
        hy = tallest(hx)
    return max(cx - hx, 0), max(cy - hy, 0), min(cx + hx, sheet_w), min(cy + hy, sheet_h)


def cmd_found_cut(args):
    """The cut the settings hold is the largest centred rectangle inside the
    true photo numbered --photo in reading order, held to the lock's ratio when
    the lock is on, within --tolerance pixels on every side; a cut stored
    turned is the photo's own sides turned with it (turned_cut_matches)."""
    with open(args.truth) as f:
        truth = json.load(f)
    ini = read_ini(args.ini)
    photos = truth["photos"]
    photo = photos[reading_order([p["box"] for p in photos])[args.photo - 1]]
    corners = photo["corners"]
    across = down = 0
    if ini_int(ini, "rotat", "is3to4", 1):
        size = photo_rules(ini)[0] or (3, 4)
        shorter, longer = min(size), max(size)
        landscape = math.dist(corners[0], corners[1]) > math.dist(corners[0], corners[3])
        across, down = (longer, shorter) if landscape else (shorter, longer)
    rect = rect_from_settings(ini)
    angle = ini_angle(ini)
    if angle:
        return turned_cut_matches(corners, rect, angle, across, down, args)
    expected = largest_inner(corners, truth["width"], truth["height"], across, down)
    worst = max(abs(r - e) for r, e in zip(rect, expected))
    ratio_kept = not across or rect[2] - rect[0] == (rect[3] - rect[1]) * across // down
    print(f"    photo {args.photo} of {len(photos)}: cut {rect}, expected "
          f"({', '.join(f'{v:.1f}' for v in expected)})" + (f" at {across}:{down}" if across else "")
          + f", {worst:.1f} pixels off at most" + ("" if ratio_kept else ", NOT at the ratio"))
    return 0 if worst <= args.tolerance and ratio_kept else 1


def turned_cut_matches(corners, rect, angle, across, down, args):
    """A turned cut: the photo's own width and height (the tallest of the
    ratio in them when held), centred on it, at the photo's angle within the
    0.3 degrees the finder may be off by."""
    (x0, y0), (x1, y1), _, (x3, y3) = corners
    cx, cy = sum(x for x, _ in corners) / 4, sum(y for _, y in corners) / 4
    width, height = math.hypot(x1 - x0, y1 - y0), math.hypot(x3 - x0, y3 - y0)
    true_angle = math.degrees(math.atan2(y1 - y0, x1 - x0))
    if across:
        height = min(height, width * down / across)
        width = height * across / down
    expected = (cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2)
    worst = max(abs(r - e) for r, e in zip(rect, expected))
    ratio_kept = not across or rect[2] - rect[0] == (rect[3] - rect[1]) * across // down
    print(f"    photo {args.photo}: cut {rect} turned {angle:.3f} degrees, expected "
          f"({', '.join(f'{v:.1f}' for v in expected)}) turned {true_angle:.3f}, "
          f"{worst:.1f} pixels off at most" + ("" if ratio_kept else ", NOT at the ratio"))
    return 0 if worst <= args.tolerance and ratio_kept and abs(angle - true_angle) <= 0.3 else 1


def cmd_level(args):
    """The dark bands across a photo lie level: their slope, each band whole
    in the photo followed by the centre of its darkness column by column over
    the middle 80 percent, within --within degrees."""
    import numpy
    pic = read_picture(args.jpeg)
    grey = as_array(pic).astype(numpy.float64).mean(axis=2)
    dark = 255 - grey
    h, w = dark.shape
    xs = numpy.arange(w // 10, w - w // 10)
    profile = dark[:, xs].mean(axis=1)
    half = (profile.min() + profile.max()) / 2
    slopes = []
    y = 0
    while y < h:
        if profile[y] <= half:
            y += 1
            continue
        end = y
        while end < h and profile[end] > half:
            end += 1
        if y > 2 and end < h - 2:
            margin = max(3, (end - y) // 2)
            top, bottom = max(0, y - margin), min(h, end + margin)
            window = dark[top:bottom, xs]
            window = window - window.min(axis=0)
            centres = (window * (numpy.arange(top, bottom) + 0.5)[:, None]).sum(axis=0) / \
                window.sum(axis=0)
            slopes.append(math.degrees(math.atan(numpy.polyfit(xs, centres, 1)[0])))
        y = end
    if not slopes:
        print(f"    {os.path.basename(args.jpeg)}: no band to measure")
        return 1
    tilt = sum(slopes) / len(slopes)
    print(f"    {os.path.basename(args.jpeg)}: {len(slopes)} bands, slope {tilt:+.3f} degrees "
          f"(within {args.within})")
    return 0 if abs(tilt) <= args.within else 1


def as_array(pic):
    import numpy
    return numpy.frombuffer(bytes(pic.data), dtype=numpy.uint8).reshape(
        pic.height, pic.width, 3).astype(numpy.float32)


def grey_blocks(rgb, factor):
    """The picture in grey, each factor x factor block its mean."""
    grey = rgb.mean(axis=2)
    h, w = grey.shape[0] // factor * factor, grey.shape[1] // factor * factor
    return grey[:h, :w].reshape(h // factor, factor, w // factor, factor).mean(axis=(1, 3))


def coarse_place(patch, region):
    """Where the patch fits the region best, and how well (the least mean
    absolute difference)."""
    import numpy
    from numpy.lib.stride_tricks import sliding_window_view
    if region.shape[0] < patch.shape[0] or region.shape[1] < patch.shape[1]:
        return float("inf"), (0, 0)
    costs = numpy.abs(sliding_window_view(region, patch.shape) - patch).mean(axis=(2, 3))
    at = numpy.unravel_index(int(costs.argmin()), costs.shape)
    return float(costs[at]), (int(at[0]), int(at[1]))


def fine_fit(picture, sheet, top, left, reach=8, step=2):
    """How well the photo file's middle, every step-th pixel in colour, fits
    the sheet with the file's top-left corner at most reach pixels from
    (top, left): the least mean absolute difference."""
    h, w = picture.shape[:2]
    ys, xs = slice(h // 4, h - h // 4, step), slice(w // 4, w - w // 4, step)
    probe = picture[ys, xs]
    best = float("inf")
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            y, x = top + dy, left + dx
            if y < 0 or x < 0 or y + h > sheet.shape[0] or x + w > sheet.shape[1]:
                continue
            part = sheet[y + h // 4:y + h - h // 4:step, x + w // 4:x + w - w // 4:step]
            if part.shape == probe.shape:
                best = min(best, float(abs(part - probe).mean()))
    return best


def cmd_paired_photos(args):
    """Every photo file in --folder holds the photo whose label names it, told
    by its pixels: the file is a cut of the sheet at its own scale, wherever
    the finder put its edges, so its middle is looked for around each true
    photo (coarsely in grey, then the four likeliest to the pixel in colour),
    and it must fit the photo labelled with the file's number, and at least
    twice as well as any other. And every labelled photo has its file."""
    factor = 8
    with open(args.truth) as f:
        truth = json.load(f)
    sheet = as_array(read_picture(args.sheet))
    blocks = grey_blocks(sheet, factor)
    regions = []
    for photo in truth["photos"]:
        xs = [x for x, _ in photo["corners"]]
        ys = [y for _, y in photo["corners"]]
        mx, my = (max(xs) - min(xs)) * 0.3, (max(ys) - min(ys)) * 0.3
        l, t = int(max(min(xs) - mx, 0)) // factor, int(max(min(ys) - my, 0)) // factor
        r, b = int(max(xs) + mx) // factor, int(max(ys) + my) // factor
        regions.append((t, l, blocks[t:b, l:r]))
    labels = truth["labels"]
    failures = 0
    for k, number in enumerate(labels):
        if number and not os.path.exists(os.path.join(args.folder, number + ".jpg")):
            print(f"    photo {k + 1} labelled {number}: no file")
            failures += 1
    for name in sorted(os.listdir(args.folder)):
        if not name.endswith(".jpg"):
            continue
        picture = as_array(read_picture(os.path.join(args.folder, name)))
        whole = grey_blocks(picture, factor)
        h, w = whole.shape
        patch = whole[h // 4:h - h // 4, w // 4:w - w // 4]
        coarse = []
        for k, (t, l, region) in enumerate(regions):
            cost, (i, j) = coarse_place(patch, region)
            coarse.append((cost, k, (t + i - h // 4) * factor, (l + j - w // 4) * factor))
        fits = sorted((fine_fit(picture, sheet, top, left), k)
                      for _, k, top, left in sorted(coarse)[:4])
        best, k = fits[0]
        second = fits[1][0] if len(fits) > 1 else float("inf")
        right = labels[k] == name[:-4] and 2 * best < second
        print(f"    {name}: fits photo {k + 1} (labelled {labels[k] or 'nothing'}) by "
              f"{best:.1f}, the next best by {second:.1f}" + ("" if right else "  <- WRONG"))
        failures += 0 if right else 1
    return 1 if failures else 0

def cell_means(rgb, cols=6, rows=8, grey=False):
    """The picture's middle half each way as rows x cols cells, each its
    mean colour (or grey): a cut of a print and the print itself give alike,
    at any scale and a few pixels off."""
    import numpy
    if grey:
        # As a grey scan makes its grey (Qt's qGray).
        rgb = (rgb * numpy.array([11, 16, 5]) / 32).sum(axis=2, keepdims=True)
    h, w = rgb.shape[:2]
    part = rgb[h // 4:h - h // 4, w // 4:w - w // 4]
    ys = numpy.linspace(0, part.shape[0], rows + 1).astype(int)
    xs = numpy.linspace(0, part.shape[1], cols + 1).astype(int)
    return numpy.array([[part[ys[i]:ys[i + 1], xs[j]:xs[j + 1]].mean(axis=(0, 1))
                         for j in range(cols)] for i in range(rows)])


def cmd_form_photos(args):
    """The photo folder holds a file for each NUMBER=PRINT given and no other,
    and each file holds its print upright: its middle fits that print at
    least twice as well as any other print given, or the same print turned
    over (mean absolute difference of the cells' colours, or greys for a
    grey scan)."""
    expected = dict(pair.split("=", 1) for pair in args.expect)
    prints = {number: cell_means(as_array(read_picture(path)), grey=args.grey)
              for number, path in expected.items()}
    failures = 0
    names = sorted(n for n in os.listdir(args.folder))
    wanted = sorted(number + ".jpg" for number in expected)
    if names != wanted:
        print(f"    files {names}, wanted {wanted}")
        failures += 1
    for number in sorted(expected):
        path = os.path.join(args.folder, number + ".jpg")
        if not os.path.exists(path):
            continue
        photo = cell_means(as_array(read_picture(path)), grey=args.grey)
        cost = float(abs(photo - prints[number]).mean())
        turned = float(abs(photo - prints[number][::-1, ::-1]).mean())
        others = [(float(abs(photo - cells).mean()), other)
                  for other, cells in prints.items() if other != number]
        rival, who = min(others + [(turned, number + " turned over")])
        right = 2 * cost < rival
        print(f"    {number}.jpg: fits its print by {cost:.1f}, the next best ({who}) by "
              f"{rival:.1f}" + ("" if right else "  <- WRONG"))
        failures += 0 if right else 1
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("form-photos", help="each photo file holds the print glued for its "
                       "student on the class form, upright, told by its pixels")
    p.add_argument("--folder", required=True)
    p.add_argument("--grey", action="store_true", help="the scan was grey: compare greys")
    p.add_argument("expect", nargs="+", metavar="NUMBER=PRINT")
    p.set_defaults(run=cmd_form_photos)

    p = sub.add_parser("paired-photos", help="each photo file holds the photo its label names, "
                       "told by its pixels")
    p.add_argument("--truth", required=True)
    p.add_argument("--sheet", required=True)
    p.add_argument("--folder", required=True)
    p.set_defaults(run=cmd_paired_photos)

    p = sub.add_parser("sheet", help="write a test sheet (.bmp: 24-bit BMP, else PPM)")
    p.add_argument("out")
    p.add_argument("width", type=int)
    p.add_argument("height", type=int)
    p.add_argument("seed", type=int, nargs="?", default=1)
    p.set_defaults(run=cmd_sheet)

    p = sub.add_parser("selection", help="the rectangle a drag must give: L T R B")
    p.add_argument("--pic", type=int, nargs=2, required=True)
    p.add_argument("--view", choices=("actual", "fit"), required=True)
    p.add_argument("--lock", type=int, choices=(0, 1), required=True)
    p.add_argument("--down", type=int, nargs=2, required=True)
    p.add_argument("--up", type=int, nargs=2, required=True)
    p.set_defaults(run=cmd_selection)

    p = sub.add_parser("photo", help="compare a JPEG with cjpeg on the crop that the settings describe")
    p.add_argument("--source", required=True)
    p.add_argument("--ini", required=True)
    p.add_argument("--jpeg", required=True)
    p.add_argument("--quality", type=int)
    p.set_defaults(run=cmd_photo)

    p = sub.add_parser("sheet-shown", help="compare a window screenshot (PPM) with the sheet")
    p.add_argument("--shot", required=True)
    p.add_argument("--sheet", required=True)
    p.add_argument("--origin", type=int, nargs=2, required=True)
    p.add_argument("--size", type=int, nargs=2, required=True)
    p.add_argument("--frame", type=int, nargs=4)
    p.add_argument("--ini", help="outline the cut these settings hold, as the tool does")
    p.set_defaults(run=cmd_sheet_shown)

    p = sub.add_parser("photo-rules", help="check a photo's size, resolution and file size against [photo]")
    p.add_argument("--ini", required=True)
    p.add_argument("--jpeg", required=True)
    p.set_defaults(run=cmd_photo_rules)

    p = sub.add_parser("fitted-quality", help="check that the quality in the settings is the one the "
                       "size range's bisection must find for the crop they describe")
    p.add_argument("--source", required=True)
    p.add_argument("--ini", required=True)
    p.set_defaults(run=cmd_fitted_quality)

    p = sub.add_parser("level", help="check that the dark bands across a photo lie level")
    p.add_argument("--jpeg", required=True)
    p.add_argument("--within", type=float, default=0.2, help="degrees")
    p.set_defaults(run=cmd_level)

    p = sub.add_parser("found-cut", help="check the cut the settings hold against a true photo's "
                       "largest inner rectangle")
    p.add_argument("--truth", required=True, help="the sheet's truth (zubrelt_photo_sheets --one)")
    p.add_argument("--ini", required=True)
    p.add_argument("--photo", type=int, required=True, help="its number in reading order, from 1")
    p.add_argument("--tolerance", type=float, default=5)
    p.set_defaults(run=cmd_found_cut)

    p = sub.add_parser("backdrop", help="check the colour of a photo's backdrop in its top corners")
    p.add_argument("--jpeg", required=True)
    p.add_argument("--rgb", type=int, nargs=3, required=True)
    p.add_argument("--within", type=int, default=30)
    p.set_defaults(run=cmd_backdrop)

    p = sub.add_parser("ink-shown", help="check that a screenshot (PPM) shows a label's ink")
    p.add_argument("--shot", required=True)
    p.add_argument("--ink", type=int, nargs=3, required=True)
    p.add_argument("--near", type=int, default=40)
    p.add_argument("--at-least", type=int, required=True)
    p.set_defaults(run=cmd_ink_shown)

    p = sub.add_parser("uniform", help="check that a screenshot area is plain background")
    p.add_argument("--shot", required=True)
    p.add_argument("--rect", type=int, nargs=4, required=True)
    p.add_argument("--ref", type=int, nargs=2, required=True)
    p.add_argument("--expect-marks", action="store_true", help="expect the area NOT to be plain")
    p.set_defaults(run=cmd_uniform)

    p = sub.add_parser("same-keys", help="compare sections (or section:key) of two settings files")
    p.add_argument("before")
    p.add_argument("after")
    p.add_argument("names", nargs="+")
    p.set_defaults(run=cmd_same_keys)

    args = parser.parse_args()
    return args.run(args)


if __name__ == "__main__":
    sys.exit(main())

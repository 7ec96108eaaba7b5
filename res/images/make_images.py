#!/usr/bin/env python3
"""Draws the program's own icons and language flags as PNG files (no external tools).

Run from this folder: python3 make_images.py. The images are simple geometric drawings.
"""
import math
import os
import struct
import zlib

SS = 4  # supersampling per axis


def hex_rgba(color, alpha=255):
    color = color.lstrip('#')
    return (int(color[0:2], 16), int(color[2:4], 16), int(color[4:6], 16), alpha)


class Canvas:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.shapes = []

    def rect(self, x0, y0, x1, y1, color):
        self.shapes.append((lambda x, y: x0 <= x < x1 and y0 <= y < y1, hex_rgba(color)))

    def circle(self, cx, cy, r, color, inner=0.0):
        self.shapes.append((lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r, hex_rgba(color)))

    def polygon(self, points, color):
        def inside(x, y):
            result = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    result = not result
                j = i
            return result
        self.shapes.append((inside, hex_rgba(color)))

    def line(self, x0, y0, x1, y1, width, color):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)

    def frame(self, x0, y0, x1, y1, width, color):
        self.rect(x0, y0, x1, y0 + width, color)
        self.rect(x0, y1 - width, x1, y1, color)
        self.rect(x0, y0, x0 + width, y1, color)
        self.rect(x1 - width, y0, x1, y1, color)

    def star(self, cx, cy, r, color, points=5, start=-90):
        corners = []
        for i in range(points * 2):
            radius = r if i % 2 == 0 else r * 0.4
            angle = math.radians(start + i * 180 / points)
            corners.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
        self.polygon(corners, color)

    def save(self, path):
        rows = []
        for py in range(self.h):
            row = bytearray([0])
            for px in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        x, y = px + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                        color = (0, 0, 0, 0)
                        for test, c in self.shapes:
                            if test(x, y):
                                color = c
                        a = color[3] / 255.0
                        acc[0] += color[0] * a
                        acc[1] += color[1] * a
                        acc[2] += color[2] * a
                        acc[3] += a
                n = SS * SS
                alpha = acc[3] / n
                if alpha > 0:
                    row += bytes(int(round(acc[i] / acc[3])) for i in range(3)) + bytes([int(round(alpha * 255))])
                else:
                    row += bytes(4)
            rows.append(bytes(row))
        raw = b''.join(rows)

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        with open(path, 'wb') as f:
            f.write(png)


W, H = 36, 24


def stripes(colors, vertical=False, weights=None):
    c = Canvas(W, H)
    weights = weights or [1] * len(colors)
    total, pos = sum(weights), 0.0
    for color, weight in zip(colors, weights):
        size = (W if vertical else H) * weight / total
        if vertical:
            c.rect(pos, 0, pos + size, H, color)
        else:
            c.rect(0, pos, W, pos + size, color)
        pos += size
    return c


def nordic(background, cross, inner=None):
    c = Canvas(W, H)
    c.rect(0, 0, W, H, background)
    c.rect(10, 0, 16, H, cross)
    c.rect(0, 9, W, 15, cross)
    if inner:
        c.rect(11.5, 0, 14.5, H, inner)
        c.rect(0, 10.5, W, 13.5, inner)
    return c


def flags():
    f = {}
    f['ru'] = stripes(['#ffffff', '#1c3fa8', '#d52b1e'])
    f['uk'] = stripes(['#1f5fbf', '#ffd400'])
    cz = stripes(['#ffffff', '#d7141a'])
    cz.polygon([(0, 0), (W / 2, H / 2), (0, H)], '#11457e')
    f['cz'] = cz
    f['da'] = nordic('#c8102e', '#ffffff')
    f['de'] = stripes(['#000000', '#dd0000', '#ffce00'])
    en = Canvas(W, H)
    en.rect(0, 0, W, H, '#012169')
    en.line(0, 0, W, H, 5, '#ffffff')
    en.line(0, H, W, 0, 5, '#ffffff')
    en.line(0, 0, W, H, 2, '#c8102e')
    en.line(0, H, W, 0, 2, '#c8102e')
    en.rect(14, 0, 22, H, '#ffffff')
    en.rect(0, 8, W, 16, '#ffffff')
    en.rect(15.5, 0, 20.5, H, '#c8102e')
    en.rect(0, 9.5, W, 14.5, '#c8102e')
    f['en'] = en
    f['es'] = stripes(['#c60b1e', '#ffc400', '#c60b1e'], weights=[1, 2, 1])
    f['fr'] = stripes(['#0055a4', '#ffffff', '#ef4135'], vertical=True)
    f['lv'] = stripes(['#9e3039', '#ffffff', '#9e3039'], weights=[2, 1, 2])
    f['hu'] = stripes(['#cd2a3e', '#ffffff', '#436f4d'])
    f['pl'] = stripes(['#ffffff', '#dc143c'])
    f['sl'] = stripes(['#ffffff', '#005ce5', '#ed1c24'])
    f['sr'] = stripes(['#c6363c', '#0c4076', '#ffffff'])
    f['se'] = nordic('#006aa7', '#fecc00')
    f['nl'] = stripes(['#ae1c28', '#ffffff', '#21468b'])
    f['et'] = stripes(['#0072ce', '#000000', '#ffffff'])
    gr = stripes(['#0d5eaf', '#ffffff'] * 4 + ['#0d5eaf'])
    gr.rect(0, 0, 13.3, 13.3, '#0d5eaf')
    gr.rect(5.3, 0, 8, 13.3, '#ffffff')
    gr.rect(0, 5.3, 13.3, 8, '#ffffff')
    f['gr'] = gr
    f['lt'] = stripes(['#fdb913', '#006a44', '#c1272d'])
    f['sk'] = stripes(['#ffffff', '#0b4ea2', '#ee1c25'])
    ar = Canvas(W, H)
    ar.rect(0, 0, W, H, '#006c35')
    ar.rect(6, 15, 30, 17, '#ffffff')
    ar.rect(8, 7, 28, 9, '#ffffff')
    f['ar'] = ar
    tr = Canvas(W, H)
    tr.rect(0, 0, W, H, '#e30a17')
    tr.circle(14, 12, 6, '#ffffff')
    tr.circle(15.6, 12, 4.8, '#e30a17')
    tr.star(23, 12, 3, '#ffffff', start=180)
    f['tr'] = tr
    ady = Canvas(W, H)
    ady.rect(0, 0, W, H, '#1d9b3a')
    for i in range(12):
        angle = math.radians(200 + i * 140 / 11)
        ady.star(18 + 12 * math.cos(angle), 17 + 12 * math.sin(angle), 1.6, '#ffd700')
    ady.line(11, 20, 25, 14, 1.2, '#ffd700')
    ady.line(11, 14, 25, 20, 1.2, '#ffd700')
    f['ady'] = ady
    he = Canvas(W, H)
    he.rect(0, 0, W, H, '#ffffff')
    he.rect(0, 2, W, 5, '#0038b8')
    he.rect(0, 19, W, 22, '#0038b8')
    he.polygon([(18, 7), (23, 15.5), (13, 15.5)], '#0038b8')
    he.polygon([(18, 8.8), (21.4, 14.6), (14.6, 14.6)], '#ffffff')
    he.polygon([(18, 17), (23, 8.5), (13, 8.5)], '#0038b8')
    he.polygon([(18, 15.2), (21.4, 9.4), (14.6, 9.4)], '#ffffff')
    f['he'] = he
    f['it'] = stripes(['#009246', '#ffffff', '#ce2b37'], vertical=True)
    return f


def icon(size, draw, color):
    c = Canvas(size, size)
    draw(c, color)
    return c


def icons():
    gray, blue, white = '#aaaaaa', '#10a9e3', '#ffffff'
    result = {}
    logo = Canvas(30, 30)
    logo.circle(15, 15, 14, '#10a9e3')
    logo.polygon([(8, 8), (22, 8), (22, 11), (12.5, 19), (22, 19), (22, 22), (8, 22), (8, 19), (17.5, 11), (8, 11)],
                 white)
    result['logo'] = logo
    for suffix, color in (('', gray), ('_hovered', blue)):
        result['maximize' + suffix] = icon(20, lambda c, col: c.frame(4, 4, 16, 16, 1.6, col), color)

        def restore(c, col):
            c.frame(7, 3, 17, 13, 1.5, col)
            c.rect(3, 7, 13, 17, '#2a3e49')
            c.frame(3, 7, 13, 17, 1.5, col)
        result['restore' + suffix] = icon(20, restore, color)
        result['minimize' + suffix] = icon(20, lambda c, col: c.rect(4, 13, 16, 14.6, col), color)

        def close(c, col):
            c.line(5, 5, 15, 15, 1.6, col)
            c.line(15, 5, 5, 15, 1.6, col)
        result['close' + suffix] = icon(20, close, color)

        def folder(c, col):
            c.polygon([(1, 5), (8, 5), (10, 7), (20, 7), (20, 18), (1, 18)], col)
            c.rect(2.5, 9, 18.5, 16.5, '#ffffff')
        result['ChooseFolderIcon' + suffix] = icon(21, folder, '#4e5f68' if suffix == '' else blue)
    result['updateApp'] = icon(20, lambda c, col: (c.rect(8.5, 3, 11.5, 11, col),
                                                   c.polygon([(4, 10), (16, 10), (10, 16)], col),
                                                   c.rect(4, 17, 16, 18.5, col)), white)
    for suffix, color in (('', '#4e5f68'), ('_highlighted', blue)):
        result['context_menu_arrow' + suffix] = icon(10, lambda c, col: c.polygon([(3, 1), (8, 5), (3, 9)], col), color)

    def quadrator(c, col):
        for x in (2, 11):
            for y in (2, 11):
                c.rect(x, y, x + 7, y + 7, col)
    result['Quadrator4'] = icon(20, quadrator, gray)

    # The main window's menu, tree panel and search panel.
    result['add_device'] = icon(20, lambda c, col: (c.rect(9, 3, 11, 17, col), c.rect(3, 9, 17, 11, col)), white)
    result['add_device_white'] = result['add_device']
    result['menu'] = icon(20, lambda c, col: [c.rect(3, y, 17, y + 2, col) for y in (4, 9, 14)], white)

    def gear(c, col):
        for i in range(8):
            a = math.radians(i * 45)
            c.line(10 + 4 * math.cos(a), 10 + 4 * math.sin(a), 10 + 8.5 * math.cos(a), 10 + 8.5 * math.sin(a), 3, col)
        c.circle(10, 10, 6, col, inner=2.5)
    result['Settings'] = icon(20, gear, white)

    def wrench(c, col):
        c.line(5, 15, 12, 8, 3, col)
        c.circle(13.5, 6.5, 4, col, inner=1.8)
    result['fwtool'] = icon(20, wrench, white)

    def magnifier(c, col):
        c.circle(8.5, 8.5, 6, col, inner=4.2)
        c.line(12.5, 12.5, 17.5, 17.5, 2.6, col)
    result['find_device'] = icon(20, magnifier, white)
    result['SearchButton'] = icon(20, magnifier, white)
    result['filter'] = icon(16, lambda c, col: c.polygon([(1, 2), (15, 2), (9.5, 8.5), (9.5, 14), (6.5, 12), (6.5, 8.5)], col),
                            '#4e5f68')
    result['deviceArrow'] = icon(20, lambda c, col: c.polygon([(13, 4), (13, 16), (6, 10)], col), gray)
    result['deviceTree_minimized'] = icon(20, lambda c, col: c.polygon([(7, 4), (7, 16), (14, 10)], col), gray)
    result['deviceSettings'] = icon(20, gear, gray)

    def person(c, col):
        c.circle(8, 5, 3.2, col)
        c.polygon([(2, 15), (3.5, 10), (12.5, 10), (14, 15)], col)
    result['Login'] = icon(16, person, '#4e5f68')

    def lock(c, col):
        c.circle(8, 6, 3.6, col, inner=2.2)
        c.rect(3, 7, 13, 15, col)
    result['Password'] = icon(16, lock, '#4e5f68')

    def eye(c, col, crossed):
        c.polygon([(1, 8), (4, 4.5), (8, 3.5), (12, 4.5), (15, 8), (12, 11.5), (8, 12.5), (4, 11.5)], col)
        c.circle(8, 8, 2.6, '#ffffff')
        c.circle(8, 8, 1.4, col)
        if crossed:
            c.line(2, 14, 14, 2, 1.6, col)
    result['PasswordOFF'] = icon(16, lambda c, col: eye(c, col, True), '#4e5f68')
    result['PasswordON'] = icon(16, lambda c, col: eye(c, col, False), '#4e5f68')

    def pencil(c, col):
        c.line(4, 16, 15, 5, 3, col)
        c.polygon([(2.5, 17.5), (3, 14.5), (5.5, 17)], col)
    result['edit'] = icon(20, pencil, '#4e5f68')
    result['edit_white'] = icon(20, pencil, white)

    def network(c, col):
        c.rect(7, 2, 13, 7, col)
        c.rect(9.3, 7, 10.7, 11, col)
        c.rect(3, 10, 17, 11.4, col)
        c.rect(2, 13, 7, 18, col)
        c.rect(13, 13, 18, 18, col)
    result['Network-Enable2'] = icon(20, network, '#2dd077')
    result['Network-Disable2'] = icon(20, network, '#ff4967')
    result['Profile_Enable'] = icon(20, person, '#2dd077')
    result['Profile_Disable'] = icon(20, person, '#ff4967')

    # The cloud account picker.
    def cloud(c, col):
        c.circle(7, 12, 4.5, col)
        c.circle(11.5, 9, 5.5, col)
        c.circle(15, 12.5, 4, col)
        c.rect(7, 12, 15, 16.5, col)
    result['zentravo_cloud'] = icon(20, cloud, blue)
    result['SettingsBlue'] = icon(20, gear, blue)

    def screen(c, col):
        c.frame(2, 3, 18, 14, 1.6, col)
        c.rect(9, 14, 11, 17, col)
        c.rect(5, 16.5, 15, 18, col)
    result['my_devices'] = icon(20, screen, white)

    # The motion page's detection-area button: a grid of 4 x 4 cells, three of them chosen.
    area = Canvas(128, 128)
    for row, column in ((1, 1), (1, 2), (2, 1)):
        area.rect(8 + 28 * column, 8 + 28 * row, 36 + 28 * column, 36 + 28 * row, '#dc3232')
    for i in range(5):
        area.rect(8 + 28 * i - 1, 8, 8 + 28 * i + 1, 121, '#787878')
        area.rect(8, 8 + 28 * i - 1, 121, 8 + 28 * i + 1, '#787878')
    result['128x128-XY_3'] = area
    return result


def tree_icons():
    """Row icons of the device trees, each also in white for a highlighted row."""
    def folder(c, col):
        c.polygon([(1, 4), (7, 4), (9, 6), (19, 6), (19, 17), (1, 17)], col)

    def camera(c, col):
        c.rect(2, 6, 13, 14, col)
        c.polygon([(13, 8.5), (18, 6), (18, 14), (13, 11.5)], col)

    def recorder(c, col):
        c.rect(1, 5, 19, 15, col)
        c.circle(5, 10, 1.4, '#ffffff')
        c.rect(9, 9, 17, 11, '#ffffff')

    def unknown(c, col):
        c.rect(3, 3, 17, 17, col)
        c.rect(9, 12.5, 11, 14.5, '#ffffff')
        c.rect(9, 6, 11, 11, '#ffffff')

    def view(c, col):
        for x in (2, 11):
            for y in (3, 11):
                c.rect(x, y, x + 7, y + 6, col)
    result = {}
    for name, draw in (('icon_folder', folder), ('icon_camera', camera), ('icon_recorder', recorder),
                       ('icon_unknown_device', unknown), ('icon_view', view)):
        result[name] = icon(20, draw, '#4e5f68')
        result[name + '_white'] = icon(20, draw, '#ffffff')
    return result


if __name__ == '__main__':
    for code, canvas in flags().items():
        canvas.save('lang/%s.png' % code)
    for name, canvas in icons().items():
        canvas.save('%s.png' % name)
    os.makedirs('DeviceTree', exist_ok=True)
    for name, canvas in tree_icons().items():
        canvas.save('DeviceTree/%s.png' % name)

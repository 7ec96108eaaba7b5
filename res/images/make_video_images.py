#!/usr/bin/env python3
"""Draws the video page's own pictures (error pictures of a grid cell, the timeline arrow, the images of
the page's buttons and of the PTZ panel) as PNG files.

Run from this folder: python3 make_video_images.py. Uses the canvas of make_images.py.
"""
import math
import os

from make_images import Canvas

WHITE = '#ffffff'
S = 64  # the buttons show their images at a fraction of this


def clear(c, test):
    """Makes the points of `test` transparent again (shapes drawn later still cover them)."""
    c.shapes.append((test, (0, 0, 0, 0)))


def clear_circle(c, cx, cy, r):
    clear(c, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)


def full_screen():
    c = Canvas(S, S)
    for (x, y, dx, dy) in ((8, 8, 1, 1), (56, 8, -1, 1), (8, 56, 1, -1), (56, 56, -1, -1)):
        c.line(x, y, x + 16 * dx, y, 6, WHITE)
        c.line(x, y, x, y + 16 * dy, 6, WHITE)
    return c


def arrow(c, cx, cy, angle, size, color=WHITE):
    """A filled triangle pointing in `angle` degrees (0 = right)."""
    a = math.radians(angle)
    tip = (cx + size * math.cos(a), cy + size * math.sin(a))
    left = (cx + size * math.cos(a + 2.4), cy + size * math.sin(a + 2.4))
    right = (cx + size * math.cos(a - 2.4), cy + size * math.sin(a - 2.4))
    c.polygon([tip, left, right], color)


def ptz():
    c = Canvas(S, S)
    c.circle(32, 32, 9, WHITE)
    for angle, (x, y) in ((-90, (32, 12)), (90, (32, 52)), (180, (12, 32)), (0, (52, 32))):
        arrow(c, x, y, angle, 10)
    return c


def speaker(c):
    c.rect(8, 24, 20, 40, WHITE)
    c.polygon([(18, 24), (34, 10), (34, 54), (18, 40)], WHITE)


def sound_on():
    c = Canvas(S, S)
    speaker(c)
    c.circle(34, 32, 24, WHITE, inner=19)
    c.circle(34, 32, 14, WHITE, inner=9)
    clear(c, lambda x, y: x < 38 or abs(y - 32) > (x - 34) * 1.2)
    speaker(c)
    return c


def sound_off():
    c = Canvas(S, S)
    speaker(c)
    c.line(40, 22, 58, 42, 5, WHITE)
    c.line(58, 22, 40, 42, 5, WHITE)
    return c


def microphone(c):
    c.circle(32, 18, 9, WHITE)
    c.circle(32, 32, 9, WHITE)
    c.rect(23, 18, 41, 32, WHITE)
    c.circle(32, 32, 17, WHITE, inner=13)
    clear(c, lambda x, y: y < 32 and (x < 22 or x > 42))
    c.rect(30, 48, 34, 56, WHITE)
    c.rect(22, 54, 42, 58, WHITE)


def mic_on():
    c = Canvas(S, S)
    microphone(c)
    return c


def mic_off():
    c = Canvas(S, S)
    microphone(c)
    c.line(10, 56, 54, 8, 5, '#e03c31')
    return c


def snapshot():
    c = Canvas(S, S)
    c.rect(6, 18, 58, 54, WHITE)
    c.rect(22, 10, 42, 20, WHITE)
    clear_circle(c, 32, 36, 13)
    c.circle(32, 36, 8, WHITE)
    return c


def sun(c, cx, cy, r):
    c.circle(cx, cy, r, WHITE)
    for i in range(8):
        a = math.radians(i * 45)
        c.line(cx + (r + 4) * math.cos(a), cy + (r + 4) * math.sin(a),
               cx + (r + 11) * math.cos(a), cy + (r + 11) * math.sin(a), 4, WHITE)


def brightness():
    c = Canvas(S, S)
    sun(c, 32, 32, 12)
    return c


def contrast_disc(c, cx, cy, r):
    c.circle(cx, cy, r, WHITE, inner=r - 4)
    c.circle(cx, cy, r, WHITE)
    clear(c, lambda x, y: x > cx and (x - cx) ** 2 + (y - cy) ** 2 < (r - 4) ** 2)


def contrast():
    c = Canvas(S, S)
    contrast_disc(c, 32, 32, 24)
    return c


def brightness_contrast():
    c = Canvas(S, S)
    sun(c, 22, 22, 8)
    contrast_disc(c, 42, 42, 16)
    return c


def brightness_contrast_default():
    c = Canvas(S, S)
    # A circle that comes back to its start: the neutral setting.
    c.circle(32, 32, 22, WHITE, inner=16)
    clear(c, lambda x, y: x > 32 and y < 32)
    arrow(c, 40, 13, 0, 10)
    return c


def play():
    c = Canvas(S, S)
    c.polygon([(18, 10), (52, 32), (18, 54)], WHITE)
    return c


def pause():
    c = Canvas(S, S)
    c.rect(16, 10, 28, 54, WHITE)
    c.rect(36, 10, 48, 54, WHITE)
    return c


def slow():
    c = Canvas(S, S)
    c.polygon([(32, 14), (8, 32), (32, 50)], WHITE)
    c.polygon([(56, 14), (32, 32), (56, 50)], WHITE)
    return c


def fast():
    c = Canvas(S, S)
    c.polygon([(8, 14), (32, 32), (8, 50)], WHITE)
    c.polygon([(32, 14), (56, 32), (32, 50)], WHITE)
    return c


def calendar():
    c = Canvas(S, S)
    c.frame(8, 12, 56, 56, 4, WHITE)
    c.rect(8, 12, 56, 24, WHITE)
    c.rect(18, 6, 22, 16, WHITE)
    c.rect(42, 6, 46, 16, WHITE)
    for row in range(3):
        for col in range(4):
            x, y = 14 + col * 10, 28 + row * 8
            c.rect(x, y, x + 6, y + 5, WHITE)
    return c


def export():
    c = Canvas(S, S)
    c.rect(28, 6, 36, 32, WHITE)
    c.polygon([(16, 28), (48, 28), (32, 44)], WHITE)
    c.rect(8, 40, 14, 56, WHITE)
    c.rect(50, 40, 56, 56, WHITE)
    c.rect(8, 50, 56, 56, WHITE)
    return c


def ptz_images():
    """The PTZ panel's buttons: directions, zoom and focus."""
    images = {}
    for name, angle in (('Up', -90), ('Down', 90), ('Left', 180), ('Right', 0)):
        c = Canvas(S, S)
        arrow(c, 32, 32, angle, 22)
        images[name] = c

    def lens(sign):
        c = Canvas(S, S)
        c.circle(26, 26, 18, WHITE, inner=13)
        c.line(38, 38, 56, 56, 7, WHITE)
        c.rect(17, 24, 35, 28, WHITE)
        if sign == '+':
            c.rect(24, 17, 28, 35, WHITE)
        return c
    images['ZoomIn'] = lens('+')
    images['ZoomOut'] = lens('-')

    def focus(near):
        c = Canvas(S, S)
        c.circle(32, 32, 24, WHITE, inner=20)
        c.circle(32, 32, 6 if near else 14, WHITE)
        return c
    images['FocusNear'] = focus(True)
    images['FocusFar'] = focus(False)
    return images


def no_connection():
    c = Canvas(128, 128)
    # A camera body with a slash through it.
    c.rect(20, 44, 84, 88, '#9aa5ab')
    c.polygon([(84, 56), (108, 44), (108, 88), (84, 76)], '#9aa5ab')
    c.line(16, 108, 112, 20, 8, '#e03c31')
    return c


def no_archive():
    c = Canvas(128, 128)
    # A film strip with a slash through it.
    c.rect(24, 20, 104, 108, '#9aa5ab')
    for y in range(26, 104, 14):
        c.rect(28, y, 36, y + 8, '#2a3e49')
        c.rect(92, y, 100, y + 8, '#2a3e49')
    c.rect(42, 30, 86, 98, '#2a3e49')
    c.line(16, 108, 112, 20, 8, '#e03c31')
    return c


def arrow_white():
    # On a dark disc: the timeline's strip around it is light.
    c = Canvas(25, 25)
    c.circle(12.5, 12.5, 12, '#4e5f68')
    c.polygon([(15.5, 6), (8, 12.5), (15.5, 19)], '#ffffff')
    return c


if __name__ == '__main__':
    no_connection().save('No-Connection.png')
    no_archive().save('No-Archive.png')
    arrow_white().save('arrow_white.png')
    for name, draw in (('128x128-FullScreen', full_screen), ('BrightnessContrast', brightness_contrast),
                       ('128x128-SoundOn', sound_on), ('128x128-SoundOff', sound_off), ('128x128-MicOn', mic_on),
                       ('128x128-MicOff', mic_off), ('128x128-Snapshot', snapshot), ('Brightness', brightness),
                       ('Contrast', contrast), ('BrightnessContrast-Default', brightness_contrast_default),
                       ('128x128-Play', play), ('128x128-Pause', pause), ('128x128-Slow', slow),
                       ('128x128-Fast', fast), ('128x128-Calendar', calendar), ('128x128-Export', export)):
        draw().save(name + '.png')
    os.makedirs('PTZ', exist_ok=True)
    ptz().save('PTZ/128x128-PTZ.png')
    for name, picture in ptz_images().items():
        picture.save('PTZ/' + name + '.png')

#!/usr/bin/env python3
"""Draws the pictures of the video windows' buttons and of the video map's pins as PNG files.

Run from this folder: python3 make_window_images.py. Uses the canvas of ../make_images.py.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
from make_images import Canvas  # noqa: E402

DIGITS = {
    1: [0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E],
    2: [0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F],
    3: [0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E],
    4: [0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02],
    5: [0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E],
}
WHITE = '#ffffff'
GREY = '#7d8a91'
GREEN = '#2dd077'


def digit(c, n, x0, y0, dot, color):
    for row, bits in enumerate(DIGITS[n]):
        for col in range(5):
            if bits & (0x10 >> col):
                c.rect(x0 + col * dot, y0 + row * dot, x0 + (col + 1) * dot, y0 + (row + 1) * dot, color)


def monitor(n, color, plus=False):
    # A screen with its number; a small plus sign for the button that adds it.
    c = Canvas(26, 26)
    c.frame(2, 3, 24, 19, 2, color)
    c.rect(10, 19, 16, 21, color)
    c.rect(7, 21, 19, 23, color)
    digit(c, n, 10, 6, 1.4, color)
    if plus:
        c.rect(18, 0, 26, 8, '#2a3e49')
        c.rect(21, 1, 23, 7, GREEN)
        c.rect(19, 3, 25, 5, GREEN)
    return c


def toggle(on):
    c = Canvas(16, 16)
    c.frame(1, 2, 15, 13, 1.5, '#2a3e49')
    if on:
        c.polygon([(5, 5), (12, 7.5), (5, 10)], GREEN)
    else:
        c.rect(5, 5, 7, 10, '#e03c31')
        c.rect(9, 5, 11, 10, '#e03c31')
    return c


def delete():
    c = Canvas(16, 16)
    c.line(3, 3, 13, 13, 2, '#e03c31')
    c.line(13, 3, 3, 13, 2, '#e03c31')
    return c


def camera(color):
    # The pin of a camera on the map.
    c = Canvas(32, 32)
    c.circle(16, 16, 15, color)
    c.rect(7, 11, 20, 21, WHITE)
    c.polygon([(20, 14), (26, 10), (26, 22), (20, 18)], WHITE)
    return c


def video_camera():
    c = Canvas(20, 20)
    c.rect(1, 5, 13, 15, WHITE)
    c.polygon([(13, 8), (19, 4), (19, 16), (13, 12)], WHITE)
    return c


def video_map():
    c = Canvas(20, 20)
    c.polygon([(1, 4), (7, 1), (13, 4), (19, 1), (19, 16), (13, 19), (7, 16), (1, 19)], WHITE)
    c.circle(10, 9, 3, '#2a3e49')
    return c


def select_photo():
    c = Canvas(20, 20)
    c.frame(1, 3, 19, 17, 1.5, WHITE)
    c.polygon([(3, 15), (8, 8), (12, 13), (14, 11), (17, 15)], WHITE)
    return c


if __name__ == '__main__':
    for n in range(1, 5):
        monitor(n, WHITE).save('window_%d.png' % n)
        monitor(n, GREY).save('window_%d_disabled.png' % n)
    for n in range(1, 6):
        monitor(n, WHITE, plus=True).save('window_%d_plus.png' % n)
    toggle(False).save('disable.png')
    toggle(True).save('enable.png')
    delete().save('delete.png')
    camera('#1f6fb2').save('camera.png')
    camera('#e03c31').save('camera_red.png')
    video_camera().save('video_camera.png')
    video_map().save('video_map.png')
    select_photo().save('select_photo.png')

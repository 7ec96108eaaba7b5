#!/usr/bin/env python3
"""Draws the pictures of the setup wizard: its mode buttons, the row buttons of its device table and
the state icons of its stage list, as PNG files.

Run from this folder: python3 make_wizard_images.py. Uses the canvas of make_images.py.
"""
import math
import os

from make_images import Canvas

WHITE = '#ffffff'
BLUE = '#10a9e3'
GREY = '#aaaaaa'
DARK = '#4e5f68'
GREEN = '#2dd077'
RED = '#ff4967'
YELLOW = '#f5b324'


def camera(c, x, y, s, color):
    # A box camera facing right, its top-left corner at (x, y), s wide.
    c.rect(x, y + 0.2 * s, x + 0.68 * s, y + 0.62 * s, color)
    c.polygon([(x + 0.68 * s, y + 0.32 * s), (x + s, y + 0.16 * s), (x + s, y + 0.66 * s),
               (x + 0.68 * s, y + 0.5 * s)], color)


def nvr_with_cameras():
    # A recorder below, two cameras above it, joined by lines.
    c = Canvas(64, 64)
    camera(c, 4, 4, 22, WHITE)
    camera(c, 38, 4, 22, WHITE)
    c.line(14, 18, 22, 38, 2, WHITE)
    c.line(49, 18, 42, 38, 2, WHITE)
    c.rect(6, 38, 58, 56, WHITE)
    c.circle(14, 47, 2.5, BLUE)
    c.rect(24, 45, 52, 49, BLUE)
    return c


def only_cameras():
    c = Canvas(64, 64)
    camera(c, 6, 12, 52, WHITE)
    return c


def preview(color):
    # A screen with a play sign.
    c = Canvas(20, 20)
    c.frame(1, 3, 19, 16, 1.6, color)
    c.polygon([(8, 6.5), (13.5, 9.5), (8, 12.5)], color)
    c.rect(7, 17, 13, 18.5, color)
    return c


def gear(color):
    c = Canvas(20, 20)
    for i in range(8):
        a = math.radians(i * 45)
        c.line(10 + 4 * math.cos(a), 10 + 4 * math.sin(a), 10 + 8.5 * math.cos(a), 10 + 8.5 * math.sin(a), 3, color)
    c.circle(10, 10, 6, color, inner=2.5)
    return c


def arrow_right():
    c = Canvas(20, 20)
    c.rect(3, 8.8, 13, 11.2, WHITE)
    c.polygon([(11, 4), (18, 10), (11, 16)], WHITE)
    return c


def loading():
    # Dots on a ring, fading round it; the list turns the picture.
    c = Canvas(20, 20)
    for i in range(8):
        a = math.radians(i * 45 - 90)
        shade = int(0x40 + (0xff - 0x40) * i / 7)
        color = '#%02x%02x%02x' % (int(0x10 * shade / 255), int(0xa9 * shade / 255 + (255 - shade) * 0.85),
                                   int(0xe3 * shade / 255 + (255 - shade) * 0.9))
        c.circle(10 + 7 * math.cos(a), 10 + 7 * math.sin(a), 1.2 + 0.9 * i / 7, color)
    return c


def user_wait():
    # A person with a small clock: the wizard waits for the user.
    c = Canvas(20, 20)
    c.circle(8, 5, 3.4, BLUE)
    c.polygon([(1.5, 17), (3, 10.5), (13, 10.5), (14.5, 17)], BLUE)
    c.circle(15, 14, 4.6, WHITE)
    c.circle(15, 14, 4, BLUE, inner=2.9)
    c.rect(14.5, 11.5, 15.5, 14.5, BLUE)
    c.rect(14.5, 13.5, 17, 14.5, BLUE)
    return c


def success():
    c = Canvas(20, 20)
    c.circle(10, 10, 9, GREEN)
    c.line(5, 10.5, 8.5, 14, 2.2, WHITE)
    c.line(8, 14, 15, 6.5, 2.2, WHITE)
    return c


def warning():
    c = Canvas(20, 20)
    c.circle(10, 10, 9, RED)
    c.rect(9, 4.5, 11, 11.5, WHITE)
    c.rect(9, 13, 11, 15, WHITE)
    return c


def warning_triangle():
    c = Canvas(24, 24)
    c.polygon([(12, 1.5), (23, 21.5), (1, 21.5)], YELLOW)
    c.rect(11, 8, 13, 15.5, WHITE)
    c.rect(11, 17, 13, 19, WHITE)
    return c


if __name__ == '__main__':
    os.makedirs('DeviceTree/Wizard', exist_ok=True)
    nvr_with_cameras().save('DeviceTree/Wizard/nvrWithIpCameras.png')
    only_cameras().save('DeviceTree/Wizard/icon_camera_white.png')
    preview(BLUE).save('preview_enabled.png')
    preview(GREY).save('preview_disabled.png')
    gear(DARK).save('SettingsDark.png')
    arrow_right().save('arrow_white2.png')
    loading().save('loading_animation.png')
    user_wait().save('user_wait.png')
    success().save('success.png')
    warning().save('warning.png')
    warning_triangle().save('warning_triangle.png')

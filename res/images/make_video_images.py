#!/usr/bin/env python3
"""Draws the video page's own pictures (error pictures of a grid cell, the timeline arrow) as PNG files.

Run from this folder: python3 make_video_images.py. Uses the canvas of make_images.py.
"""
from make_images import Canvas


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
    c = Canvas(25, 25)
    c.polygon([(16, 5), (8, 12.5), (16, 20)], '#ffffff')
    return c


if __name__ == '__main__':
    no_connection().save('No-Connection.png')
    no_archive().save('No-Archive.png')
    arrow_white().save('arrow_white.png')

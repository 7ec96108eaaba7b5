#!/usr/bin/env python3
"""Draws the person database page's buttons (add, edit and delete a person) as PNG files in
Settings/, with the canvas of make_images.py. Run from this folder: python3 make_person_images.py."""
import os

from make_images import Canvas

COLOR = '#4e5f68'


def person(c):
    c.circle(13, 10, 6, COLOR)
    c.polygon([(3, 30), (5, 20), (21, 20), (23, 30)], COLOR)


def add_user():
    c = Canvas(35, 35)
    person(c)
    c.rect(24, 19, 34, 23, '#a1ad30')
    c.rect(27, 16, 31, 26, '#a1ad30')
    return c


def edit_user():
    c = Canvas(35, 35)
    person(c)
    c.line(22, 33, 33, 20, 3.2, '#10a9e3')
    c.polygon([(20, 34.5), (20.5, 31), (23.5, 34)], '#10a9e3')
    return c


def delete_user():
    c = Canvas(35, 35)
    person(c)
    c.line(23, 17, 33, 27, 3, '#dc2727')
    c.line(33, 17, 23, 27, 3, '#dc2727')
    return c


if __name__ == '__main__':
    os.makedirs('Settings', exist_ok=True)
    for name, canvas in (('addUser', add_user()), ('editUser', edit_user()), ('deleteUser', delete_user())):
        canvas.save('Settings/%s.png' % name)

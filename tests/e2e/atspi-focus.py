#!/usr/bin/python3
# What assistive technology is told of a program's keyboard focus, as one line:
# "ACTIVE WINDOW|ROLE|NAME" of the focused object in the program's active window, with "-" for
# what is missing. Usage: atspi-focus.py APPLICATION_NAME
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def has(accessible, state):
    return accessible.get_state_set().contains(state)


def focused_in(accessible, depth=0):
    if has(accessible, Atspi.StateType.FOCUSED):
        return accessible
    if depth > 40:
        return None
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        found = focused_in(child, depth + 1) if child is not None else None
        if found is not None:
            return found
    return None


def describe(name):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != name:
            continue
        for window_index in range(application.get_child_count()):
            window = application.get_child_at_index(window_index)
            if window is None or not has(window, Atspi.StateType.ACTIVE):
                continue
            focused = focused_in(window)
            if focused is None:
                return "%s|-|-" % window.get_name()
            return "%s|%s|%s" % (window.get_name(), focused.get_role_name(), focused.get_name())
    return "-|-|-"


try:
    print(describe(sys.argv[1]))
except gi.repository.GLib.Error as error:
    print("-|-|- (%s)" % error.message)

"""A private desktop session for a journey through the accessibility bus: a virtual X display of its
own (-noreset, so that the display outlives the clients that come and go), a session bus of its own
(dbus-run-session) and the accessibility bus that at-spi-bus-launcher starts on it. Nothing of the
caller's desktop is used."""
import os
import subprocess
import sys
import time

SESSION_MARK = 'ZENTRAVO_ATSPI_SESSION'
BUS_LAUNCHER = '/usr/libexec/at-spi-bus-launcher'


def start_display():
    """Starts Xvfb on a free display number; returns (process, display name)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write_end), '-noreset', '-nolisten', 'tcp',
                             '-screen', '0', '1920x1080x24'],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b''
    with os.fdopen(read_end, 'rb') as pipe:
        while not number.endswith(b'\n'):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        xvfb.kill()
        raise RuntimeError('Xvfb did not start')
    return xvfb, ':' + number.decode().strip()


def run_in_private_session(argv):
    """Runs this program again inside a display and a session bus of its own; returns its exit code.
    Returns None when already inside one."""
    if os.environ.get(SESSION_MARK):
        return None
    xvfb, display = start_display()
    try:
        env = dict(os.environ, DISPLAY=display, **{SESSION_MARK: '1'})
        env.pop('DBUS_SESSION_BUS_ADDRESS', None)
        env.pop('AT_SPI_BUS_ADDRESS', None)
        return subprocess.call(['dbus-run-session', '--', sys.executable] + argv, env=env)
    finally:
        xvfb.terminate()
        xvfb.wait()


def start_accessibility_bus():
    """Starts the accessibility bus on this session's bus; returns the launcher's process."""
    launcher = subprocess.Popen([BUS_LAUNCHER, '--launch-immediately'],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        probe = subprocess.run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus',
                                '/org/a11y/bus', 'org.a11y.Bus.GetAddress'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if probe.returncode == 0 and 'unix:' in probe.stdout:
            return launcher
        time.sleep(0.1)
    launcher.kill()
    raise RuntimeError('the accessibility bus did not start')

#!/usr/bin/python3
"""The add-and-play journey of a newcomer, driven only through the accessibility bus (AT-SPI), as a
screen reader or a desktop test tool drives the client: LAN search, "Select all", add, the device's
login typed on its properties page, connect, four tiles playing, archive mode.

    atspi_journey.py --build BUILD_DIR --site-template sim/sites/demo.json --artifacts DIR

It runs in a session of its own (a virtual display, a session bus and the accessibility bus started
here). The simulated site is the template's recorder and camera on random loopback addresses with
ephemeral ports; the client's data lives in a temporary folder. Each step waits on state; a failing
step writes the picture of the screen and the accessible tree into the artifacts folder."""
import argparse
import json
import os
import random
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import session  # noqa: E402

DEVICES = ('recorder1', 'camera1')
RECORDER = 'recorder1'


class StepFailed(Exception):
    pass


class Journey:
    def __init__(self, args):
        self.args = args
        self.data = tempfile.mkdtemp(prefix='zentravo-atspi-')
        self.sim = None
        self.client = None
        self.launcher = None
        self.hosts = {}
        self.credentials = {}
        self.control = None
        self.closed = None
        self.step = 'start'

    # --- the world -------------------------------------------------------------------------------
    def start_site(self):
        with open(self.args.site_template, encoding='utf-8') as template:
            demo = json.load(template)
        prefix = '127.%d.%d.' % (random.randint(1, 254), random.randint(1, 254))
        devices = []
        for number, device in enumerate(d for d in demo['devices'] if d['id'] in DEVICES):
            device = dict(device, address=prefix + str(number + 2), port=0)
            self.hosts[device['id']] = device['address']
            self.credentials[device['id']] = device['credentials']
            devices.append(device)
        site = {'devices': devices, 'discovery': {'port': 0}, 'control': {'port': 0}}
        path = os.path.join(self.data, 'site.json')
        with open(path, 'w', encoding='utf-8') as out:
            json.dump(site, out)
        errors = open(os.path.join(self.data, 'sim.log'), 'w')
        self.sim = subprocess.Popen([os.path.join(self.args.build, 'bin', 'zentravo-sim'), '--site', path],
                                    stdout=subprocess.PIPE, stderr=errors, text=True)
        if self.sim.stdout.readline().strip() != 'ready':
            raise StepFailed('the simulated site did not start')
        endpoints = {}
        with open(os.path.join(self.data, 'sim.log'), encoding='utf-8') as log:
            for line in log:
                match = re.match(r'zentravo-sim: (\S+) on (\S+)$', line.strip())
                if match:
                    endpoints[match.group(1)] = match.group(2)
        self.control = 'http://' + endpoints['control']
        return endpoints['discovery']

    def device_state(self, device):
        with urllib.request.urlopen('%s/devices/%s' % (self.control, device), timeout=5) as reply:
            return json.load(reply)

    def start_client(self, discovery):
        # The remote services the site lacks go to a loopback port this session holds and nobody
        # listens on (bound, never listening: a connection is refused at once), never to the
        # default addresses, where the demo site's services may listen.
        self.closed = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.closed.bind(('127.0.0.1', 0))
        closed = 'http://127.0.0.1:%d' % self.closed.getsockname()[1]
        env = dict(os.environ,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1', QT_QPA_PLATFORM='xcb',
                   LIBGL_ALWAYS_SOFTWARE='1', ZENTRAVO_DISCOVERY=discovery, HOME=self.data,
                   XDG_CONFIG_HOME=os.path.join(self.data, 'config'),
                   XDG_DATA_HOME=os.path.join(self.data, 'data'),
                   XDG_CACHE_HOME=os.path.join(self.data, 'cache'),
                   ZSDK_CLOUD_LOGIN_URL=closed, ZSDK_DEVICE_MANAGEMENT_URL=closed,
                   ZSDK_FIRMWARE_INFO_URL=closed + '/api/firmwares/public/info/latest',
                   ZENTRAVO_UPDATE_URL=closed + '/Zentravo.info')
        log = open(os.path.join(self.data, 'client.log'), 'w')
        self.client = subprocess.Popen([os.path.join(self.args.build, 'bin', 'zentravo')], env=env,
                                       stdout=log, stderr=subprocess.STDOUT, cwd=self.data)

    def stop(self):
        for process in (self.client, self.sim, self.launcher):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.closed:
            self.closed.close()

    # --- the accessible tree ---------------------------------------------------------------------
    def application(self):
        import pyatspi
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == 'zentravo':
                return app
        return None

    @staticmethod
    def states(node):
        return node.getState()

    @staticmethod
    def showing(node):
        import pyatspi
        try:
            return node.getState().contains(pyatspi.STATE_SHOWING)
        except Exception:
            return False

    def walk(self, node, depth=0):
        if node is None or depth > 60:
            return
        try:
            children = list(node)
        except Exception:
            return
        for child in children:
            if child is None or not self.showing(child):
                continue
            yield child
            yield from self.walk(child, depth + 1)

    def all(self, role, name=None):
        app = self.application()
        found = []
        for node in self.walk(app):
            try:
                if node.getRoleName() != role:
                    continue
                if name is None or (name(node.name) if callable(name) else node.name == name):
                    found.append(node)
            except Exception:
                continue
        return found

    def find(self, role, name=None):
        nodes = self.all(role, name)
        return nodes[0] if nodes else None

    @staticmethod
    def load_scale():
        """How much slower than an idle machine this one runs now: the load per core over the last
        minute, at least 1. A step's bound is its idle bound times this, so a busy machine (a build
        beside the suite) gets the time it needs while a real hang still ends at a bound."""
        try:
            return max(1.0, os.getloadavg()[0] / (os.cpu_count() or 1))
        except OSError:
            return 1.0

    def wait(self, condition, what, timeout=20):
        self.step = what
        deadline = time.monotonic() + timeout * self.load_scale()
        while True:
            # One reading of the accessible tree may itself take seconds under load: the last one
            # starts before the deadline and is judged whenever it ends.
            last = time.monotonic() >= deadline
            try:
                result = condition()
            except Exception:
                result = None
            if result:
                return result
            if last:
                raise StepFailed(what)
            time.sleep(0.1)

    def wait_node(self, role, name, what, timeout=20):
        return self.wait(lambda: self.find(role, name), what, timeout)

    @staticmethod
    def act(node, action):
        """Runs the node's action of that name, as a screen reader does. A reply that does not come
        in time (a busy machine) is no failure by itself: the action was sent, and the next step
        waits for its effect."""
        from gi.repository import GLib
        actions = node.queryAction()
        for i in range(actions.nActions):
            if actions.getName(i) == action:
                try:
                    actions.doAction(i)
                except GLib.GError as error:
                    if 'Did not receive a reply' not in str(error):
                        raise
                return
        raise StepFailed('"%s" has no action %s' % (node.name, action))

    @staticmethod
    def has(node, state):
        return node.getState().contains(state)

    def type_into(self, field, text):
        """Gives the field the focus through its accessible action and types the text as keys."""
        import pyatspi
        self.act(field, 'SetFocus')
        self.wait(lambda: self.has(field, pyatspi.STATE_FOCUSED), 'the field takes the focus')
        registry = pyatspi.Registry
        # Empty the field from its end (its text may not be readable: a password field's is not).
        registry.generateKeyboardEvent(0xff57, None, pyatspi.KEY_SYM)  # End
        for _ in range(40):  # more than the 31 characters a field takes
            registry.generateKeyboardEvent(0xff08, None, pyatspi.KEY_SYM)  # BackSpace
        registry.generateKeyboardEvent(0, text, pyatspi.KEY_STRING)
        # Keys travel through the display, actions through the bus: before the next field takes the
        # focus, the keys must have landed here, or they land there. A password field's text cannot
        # be read, and no action follows it before its page checks the effect.
        if field.getRole() != pyatspi.ROLE_PASSWORD_TEXT:
            self.wait(lambda: field.queryText().getText(0, -1) == text, 'the typed text lands in its field')

    # --- evidence --------------------------------------------------------------------------------
    def save_evidence(self, name):
        os.makedirs(self.args.artifacts, exist_ok=True)
        picture = os.path.join(self.args.artifacts, 'atspi-%s.png' % name)
        subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'x11grab', '-video_size', '1920x1080', '-i',
                        os.environ['DISPLAY'], '-frames:v', '1', picture],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return picture

    def dump_tree(self, name):
        os.makedirs(self.args.artifacts, exist_ok=True)
        path = os.path.join(self.args.artifacts, 'atspi-%s-tree.txt' % name)
        import pyatspi
        with open(path, 'w', encoding='utf-8') as out:
            app = self.application()

            def dump(node, depth):
                for child in (node or []):
                    if child is None or not self.showing(child):
                        continue
                    marks = [s for s, flag in (('checked', pyatspi.STATE_CHECKED),
                                               ('insensitive', None)) if flag is not None and self.has(child, flag)]
                    if not self.has(child, pyatspi.STATE_SENSITIVE):
                        marks.append('insensitive')
                    out.write('%s%s "%s" %s\n' % ('  ' * depth, child.getRoleName(), child.name, ' '.join(marks)))
                    if depth < 60:
                        dump(child, depth + 1)
            dump(app, 0)
        return path

    # --- the journey -----------------------------------------------------------------------------
    def run(self):
        import pyatspi
        discovery = self.start_site()
        self.start_client(discovery)
        self.wait(lambda: self.find('frame'), 'the client window is on the accessibility bus', 60)

        # The add assistant opens by itself on a first start.
        self.act(self.wait_node('push button', 'Add device', 'the add assistant offers "Add device"'), 'Press')
        lan = self.wait_node('push button', lambda n: n.lower() == 'search in lan', 'the LAN search choice')
        self.act(lan, 'Press')
        select_all = self.wait_node('check box', 'Select all', 'the search ends on the list', 60)
        rows = {device: self.wait_node('check box', self.hosts[device],
                                       'the row of %s has a check box named after it' % device, 30)
                for device in DEVICES}
        next_button = self.wait_node('push button', 'Next', 'the list page has "Next"')
        if self.has(next_button, pyatspi.STATE_SENSITIVE) or self.has(next_button, pyatspi.STATE_ENABLED):
            raise StepFailed('"Next" is disabled on the screen but reports itself enabled')
        self.save_evidence('01-found')

        # "Select all" through its accessible toggle: every row is checked and "Next" can be pressed.
        self.act(select_all, 'Toggle')
        self.wait(lambda: all(self.has(self.find('check box', self.hosts[d]), pyatspi.STATE_CHECKED)
                              for d in DEVICES), '"Select all" checks every row')
        self.wait(lambda: self.has(self.find('push button', 'Next'), pyatspi.STATE_SENSITIVE),
                  '"Next" becomes enabled')
        self.act(self.wait_node('push button', 'Next', '"Next" is shown'), 'Press')
        self.wait(lambda: [b for b in self.all('push button', 'Done') if self.has(b, pyatspi.STATE_SENSITIVE)],
                  'the checked devices are tested and "Done" can be pressed', 60)
        self.save_evidence('02-checked')

        # The recorder's login, typed on its page: the row's press makes it current, its "Edit"
        # opens the page; the password field shows nothing of itself.
        self.act(self.wait_node('list item', self.hosts[RECORDER], 'the checked list shows the recorder'), 'Press')
        self.act(self.wait_node('push button', 'Edit', 'the current row offers its page'), 'Press')
        login = self.wait_node('text', 'Login', 'the device page shows the login field')
        password = self.wait_node('password text', None, 'the device page shows the password field')
        self.type_into(login, self.credentials[RECORDER]['user'])
        self.type_into(password, self.credentials[RECORDER]['password'])
        self.wait(lambda: self.find('text', 'Login').queryText().getText(0, -1)
                  == self.credentials[RECORDER]['user'], 'the login is typed')
        self.check_password_hidden(self.wait_node('password text', None, 'the password field is still shown'))
        self.save_evidence('03-login')
        self.act(self.wait_node('push button', 'Apply', '"Apply" is shown'), 'Press')
        self.wait(lambda: not self.find('password text'), 'the device page closes')
        done = self.wait(lambda: [b for b in self.all('push button', 'Done')
                                  if self.has(b, pyatspi.STATE_SENSITIVE)],
                         'the login is tested and "Done" can be pressed', 60)[0]
        self.act(done, 'Press')
        self.wait(lambda: not self.find('check box', 'Select all') and not self.all('push button', 'Done'),
                  'the assistant closes')

        # A press on the recorder in the tree connects it: four tiles play its channels.
        self.act(self.wait_node('list item', self.hosts[RECORDER], 'the tree lists the recorder'), 'Press')
        tiles = {str(n) for n in range(1, 5)}
        self.wait(lambda: tiles <= {b.name for b in self.all('push button')}, 'four tiles are shown', 30)
        self.wait(lambda: self.device_state(RECORDER).get('activeStreams', 0) >= 4,
                  'the recorder streams its four channels', 30)
        self.save_evidence('04-live')

        # Archive mode through the accessible toggle of "Archive".
        # (A checkable button is a check box to assistive technology.)
        archive = self.wait_node('check box', 'Archive', 'the video page offers "Archive"')
        if self.has(archive, pyatspi.STATE_CHECKED):
            raise StepFailed('"Archive" is checked in live mode')
        self.act(archive, 'Toggle')
        self.wait(lambda: self.has(self.find('check box', 'Archive'), pyatspi.STATE_CHECKED)
                  and not self.has(self.find('check box', 'Live'), pyatspi.STATE_CHECKED),
                  'archive mode is on and live mode off')
        self.check_timeline()
        self.save_evidence('05-archive')

    def check_password_hidden(self, field):
        typed = self.credentials[RECORDER]['password']
        texts = [field.name, field.description]
        try:
            texts.append(field.queryText().getText(0, -1))
        except NotImplementedError:
            pass
        if any(typed in (text or '') for text in texts):
            raise StepFailed('the password field gives its text to assistive technology')

    def check_timeline(self):
        import pyatspi
        frame = self.wait_node('frame', None, 'the window is shown')
        window = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        slider = self.wait_node('slider', None, 'the archive timeline is shown')
        box = slider.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.x < window.x or box.x + box.width > window.x + window.width or box.width <= 0:
            raise StepFailed('the timeline reports extents outside the window: %s in %s' % (box, window))
        value = slider.queryValue()
        if value.minimumValue != 0 or value.maximumValue != 1440:
            raise StepFailed('the timeline reports the range %s..%s' % (value.minimumValue, value.maximumValue))
        for name in ('Earlier', 'Later'):
            self.wait_node('push button', name, 'the timeline\'s arrow "%s" is named' % name)


def run_journey(journey_class, title, evidence_prefix, script):
    """Runs the journey of that class in a private session (the script starts itself again inside
    it); on a failed step prints the step, the picture, the accessible tree and the client log."""
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', required=True)
    parser.add_argument('--site-template', required=True)
    parser.add_argument('--artifacts', required=True)
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.site_template = os.path.abspath(args.site_template)
    args.artifacts = os.path.abspath(args.artifacts)
    code = session.run_in_private_session([os.path.abspath(script)] + sys.argv[1:])
    if code is not None:
        return code
    journey = journey_class(args)
    try:
        journey.launcher = session.start_accessibility_bus()
        journey.run()
        print('%s: passed' % title)
        return 0
    except StepFailed as failure:
        name = re.sub(r'[^a-z0-9]+', '-', journey.step.lower()).strip('-')[:60] or 'step'
        print('%s: failed at "%s": %s' % (title, journey.step, failure))
        print('  picture %s' % journey.save_evidence(evidence_prefix + 'failed-' + name))
        print('  tree %s' % journey.dump_tree(evidence_prefix + 'failed-' + name))
        with open(os.path.join(journey.data, 'client.log'), encoding='utf-8', errors='replace') as log:
            print('  client log (end):\n' + ''.join(log.readlines()[-30:]))
        return 1
    finally:
        journey.stop()


def main():
    return run_journey(Journey, 'atspi journey', '', __file__)

if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""The README's first steps on the whole demo site, driven only through the accessibility bus
(AT-SPI), as a screen reader drives the client: the add assistant closed, Menu -> Search with the demo
password, Add -> Add device -> Search in LAN, Select all, Next, Done. The assistant closes without a
message, and on the way every control a screen-reader user meets says what it is: buttons are push
buttons, table headings column headers, password fields are named after their labels and give no
text, a message popup gives its message, page titles are named headings, the setup wizard's rows
give their status, and the device tree is a list whose rows are showing only while in view.

    atspi_first_steps.py --build BUILD_DIR --site-template sim/sites/demo.json --artifacts DIR
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_journey  # noqa: E402
from atspi_journey import StepFailed  # noqa: E402

DEMO_PASSWORD = 'demo1234'


class FirstStepsJourney(atspi_journey.Journey):
    def start_site(self):
        with open(self.args.site_template, encoding='utf-8') as template:
            demo = json.load(template)
        # Every device of the demo site, each on its own address of a random loopback net.
        atspi_journey.DEVICES = tuple(d['id'] for d in demo['devices'])
        return super().start_site()

    def within(self, container, role, name=None):
        """The showing nodes of that role (and name) below the container."""
        found = []
        for node in self.walk(container):
            try:
                if node.getRoleName() == role and (name is None or node.name == name):
                    found.append(node)
            except Exception:
                continue
        return found

    @staticmethod
    def rows(container):
        """The names of the list items among the container's own children, shown or scrolled away."""
        return [child.name for child in container if child is not None and child.getRoleName() == 'list item']

    def run(self):
        discovery = self.start_site()
        self.start_client(discovery)
        self.wait(lambda: self.find('frame'), 'the client window is on the accessibility bus', 60)
        self.first_steps()
        self.check_device_tree()
        self.check_cloud_sign_in()
        self.check_password_page()
        self.check_setup_wizard()

    def hidden_text_check(self, field, typed):
        texts = [field.name, field.description]
        try:
            texts.append(field.queryText().getText(0, -1))
        except NotImplementedError:
            pass
        if any(typed in (text or '') for text in texts):
            raise StepFailed('the password field "%s" gives its text to assistive technology' % field.name)

    def named_password(self, container, name, what):
        """The showing password field of that name below the container (the label as its name)."""
        self.step = what
        fields = self.wait(lambda: self.within(container, 'password text'), what)
        named = [f for f in fields if f.name == name]
        if not named:
            raise StepFailed('%s: the password fields are named %s' % (what, [f.name for f in fields]))
        return named[0]

    def first_steps(self):
        """The README's first steps: they end with the devices in the tree, the assistant closed and
        no message."""
        import pyatspi
        assistant = self.wait(lambda: [d for d in self.all('dialog') if self.within(d, 'push button', 'Add device')],
                              'the add assistant opens on a first start', 60)[0]
        self.act(self.within(assistant, 'push button', 'Close')[0], 'Press')
        self.wait(lambda: not self.find('push button', 'Add device'), 'the add assistant closes')

        # Menu -> Search: the search panel's password field is named after its label.
        self.act(self.wait_node('push button', 'Menu', 'the main column offers "Menu"'), 'Press')
        self.act(self.wait_node('push button', 'Search', 'the menu offers "Search"'), 'Press')
        password = self.named_password(self.application(), 'Password', 'the search panel\'s password field is named')
        self.type_into(password, DEMO_PASSWORD)
        self.hidden_text_check(password, DEMO_PASSWORD)
        self.save_evidence('first-steps-01-search-panel')

        # Add -> Add device -> Search in LAN: the found devices are a list of one row per device
        # (the camera that answers twice included) under the page's named heading.
        self.act(self.wait_node('push button', 'Add', 'the main column offers "Add"'), 'Press')
        self.act(self.wait_node('push button', 'Add device', 'the add assistant offers "Add device"'), 'Press')
        self.act(self.wait_node('push button', lambda n: n.lower() == 'search in lan', 'the LAN search choice'),
                 'Press')
        select_all = self.wait_node('check box', 'Select all', 'the search ends on the list', 60)
        self.wait_node('heading', 'Search in LAN', 'the assistant\'s page title is a heading with its name')
        found = self.wait_node('list', 'Search in LAN', 'the found devices are a list named after the page')
        self.wait(lambda: sorted(self.rows(found)) == sorted(self.hosts.values()),
                  'the list has one row per demo device', 30)
        self.save_evidence('first-steps-02-found')
        self.act(select_all, 'Toggle')
        self.wait(lambda: self.has(self.find('push button', 'Next'), pyatspi.STATE_SENSITIVE), '"Next" is enabled')
        self.act(self.wait_node('push button', 'Next', '"Next" is shown'), 'Press')
        done = self.wait(lambda: [b for b in self.all('push button', 'Done') if self.has(b, pyatspi.STATE_SENSITIVE)],
                         'the checked devices are tested and "Done" can be pressed', 90)[0]
        self.save_evidence('first-steps-03-checked')
        self.act(done, 'Press')
        self.wait(lambda: not self.all('dialog'), 'the assistant closes and no message is shown', 30)
        self.save_evidence('first-steps-04-added')

    def check_device_tree(self):
        """The tree is a list with its rows as children; a row out of view is not showing until its
        "ScrollTo" brings it into view."""
        import pyatspi
        tree = self.wait_node('list', 'MY DEVICES', 'the device tree is a list named "MY DEVICES"')
        self.wait(lambda: sorted(self.rows(tree)) == sorted(self.hosts.values()),
                  'the device tree\'s rows are its children, one per device', 30)
        rows = [child for child in tree if child is not None and child.getRoleName() == 'list item']
        hidden = [row for row in rows if not self.showing(row)]
        if not hidden:
            raise StepFailed('every one of %d rows reports "showing" in a tree that shows fewer' % len(rows))
        row = hidden[0]
        self.step = 'a row out of view scrolls into view by its "ScrollTo"'
        self.act(row, 'ScrollTo')
        self.wait(lambda: self.showing(row), 'the row scrolled to is showing')
        box = row.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        view = tree.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.y < view.y or box.y + box.height > view.y + view.height:
            raise StepFailed('the row scrolled to lies at %s outside the tree at %s' % (box, view))
        self.save_evidence('first-steps-05-scrolled-to')

    def check_cloud_sign_in(self):
        self.act(self.wait_node('push button', 'Zentravo Cloud', 'the main column offers the cloud'), 'Press')
        self.act(self.wait_node('push button', 'Add cloud account', 'the cloud offers adding an account'), 'Press')
        dialog = self.wait(lambda: [d for d in self.all('dialog') if self.within(d, 'password text')],
                           'the cloud sign-in opens', 30)[0]
        self.named_password(dialog, 'Password:', 'the cloud sign-in\'s password field is named')
        self.act(self.within(dialog, 'push button', 'Close')[0], 'Press')
        self.wait(lambda: not self.all('dialog'), 'the cloud sign-in closes')
        self.act(self.wait_node('push button', 'Local devices', 'the main column offers the local devices'), 'Press')

    def check_password_page(self):
        """The connected recorder's password page: three named password fields; a refused change
        shows a message popup whose message is readable."""
        recorder = self.hosts['recorder1']
        tree = self.wait_node('list', 'MY DEVICES', 'the device tree is shown again')
        row = [r for r in tree if r is not None and r.name == recorder][0]
        self.act(row, 'ScrollTo')
        self.wait(lambda: self.showing(row), 'the recorder\'s row is in view')
        self.act(row, 'Press')

        def menu_shown():
            return self.find('push button', 'Change password') or self.find('push button', 'Users')
        # Connected, the live video shows beside the folded settings column: one press of its
        # "Expand" unfolds the menu.
        self.wait(lambda: menu_shown() or self.find('push button', 'Expand'), 'the recorder is connected', 60)
        expand = None if menu_shown() else self.find('push button', 'Expand')
        if expand:
            self.act(expand, 'Press')
        self.wait(menu_shown, 'the settings menu is shown', 30)
        if not self.find('push button', 'Change password'):
            self.act(self.wait_node('push button', 'Users', 'the menu has a users section', 30), 'Press')
        self.act(self.wait_node('push button', 'Change password', 'the users section offers the password'), 'Press')
        self.wait_node('heading', 'Change password', 'the password page\'s title is a heading with its name', 30)
        app = self.application()
        for label in ('Current password', 'New password', 'Confirm new password'):
            field = self.named_password(app, label, 'the password page names its field "%s"' % label)
            self.hidden_text_check(field, DEMO_PASSWORD)
        self.save_evidence('first-steps-06-password-page')
        self.act(self.wait_node('push button', 'Apply', 'the password page offers "Apply"'), 'Press')
        message = self.wait(lambda: [d for d in self.all('dialog') if self.within(d, 'push button', 'OK')],
                            'a refused change shows a message popup', 30)[0]
        self.step = 'the message popup gives its message'
        labels = [n.name for n in self.within(message, 'label')]
        if 'Current password is incorrect' not in labels and 'Current password is incorrect' != message.description:
            raise StepFailed('the message popup gives %s and "%s", not its message' % (labels, message.description))
        self.wait(lambda: self.within(message, 'heading', 'Error'), 'the message popup\'s title is a heading')
        self.save_evidence('first-steps-07-message')
        self.act(self.within(message, 'push button', 'OK')[0], 'Press')
        self.wait(lambda: not self.all('dialog'), 'the message popup closes')

    def check_setup_wizard(self):
        """The setup wizard: its mode buttons are push buttons, its table has column headers, its
        rows give their status, its password fields are named."""
        import pyatspi
        self.act(self.wait_node('push button', 'Setup wizard', 'the menu offers the setup wizard'), 'Press')
        frame = self.wait(lambda: [f for f in self.all('frame') if self.within(f, 'heading')
                                   and any('Cameras only' == n.name for n in self.walk(f))],
                          'the setup wizard opens on its first page', 30)[0]
        for name in ('Recorder with cameras', 'Cameras only'):
            self.step = 'the wizard\'s "%s" is a push button' % name
            roles = [n.getRoleName() for n in self.walk(frame) if n.name == name]
            if roles != ['push button']:
                raise StepFailed('"%s" reports the roles %s' % (name, roles))
        self.act(self.within(frame, 'push button', 'Cameras only')[0], 'Press')
        headers = self.wait(lambda: self.within(frame, 'table column header'), 'the device table has column headers', 30)
        self.step = 'the device table\'s headings'
        names = [h.name for h in headers]
        if 'IP address' not in names or 'Device status' not in names:
            raise StepFailed('the column headers are named %s' % names)
        self.named_password(frame, 'Password', 'the wizard\'s search password field is named')

        settled = ('Ready', 'Connection error', 'Wrong user name or password')
        def statuses():
            rows = self.within(frame, 'table row')
            return rows if rows and all(r.description in settled for r in rows) else None
        rows = self.wait(statuses, 'every row of the wizard gives its settled status', 90)
        self.step = 'a row\'s status cell is named'
        for row in rows:
            cells = [n.name for n in self.within(row, 'label')]
            if row.description not in cells:
                raise StepFailed('the row "%s" reads "%s" but its cells are %s' % (row.name, row.description, cells))
        if not any(r.description == 'Ready' for r in rows):
            raise StepFailed('no camera is ready with the demo login: %s' % [r.description for r in rows])
        self.save_evidence('first-steps-08-wizard-rows')

        # A row's edit popup: its password field is named after its label.
        edit = self.wait(lambda: [b for b in self.within(frame, 'push button') if b.name.startswith('Edit ')],
                         'a row offers its edit popup')[0]
        self.act(edit, 'Press')
        field = self.named_password(self.application(), 'Device password:', 'the row\'s edit popup names its password')
        self.hidden_text_check(field, DEMO_PASSWORD)
        self.save_evidence('first-steps-09-row-edit')


def main():
    return atspi_journey.run_journey(FirstStepsJourney, 'atspi first steps journey', 'first-steps-', __file__)


if __name__ == '__main__':
    sys.exit(main())

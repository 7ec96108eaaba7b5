#!/usr/bin/python3
"""The person database of the demo site's face-recognising camera, kept only through the
accessibility bus (AT-SPI), as a screen reader drives the client: the camera found and added, its
settings menu, the person database page, a person added in the form; the camera's state shows it.

    atspi_person_database.py --build BUILD_DIR --site-template sim/sites/demo.json --artifacts DIR

It uses the session and the helpers of atspi_journey.py; its pictures are the evidence of the page
with its form open in the running client."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_journey  # noqa: E402

CAMERA = 'facecam1'


class PersonDatabaseJourney(atspi_journey.Journey):
    def start_site(self):
        atspi_journey.DEVICES = (CAMERA,)
        return super().start_site()

    def vip_and_white(self):
        lists = self.device_state(CAMERA).get('sections', {}).get('persons', {}).get('lists', {})
        return lists.get('2', []) + lists.get('3', [])

    def run(self):
        import pyatspi
        discovery = self.start_site()
        self.start_client(discovery)
        self.wait(lambda: self.find('frame'), 'the client window is on the accessibility bus', 60)

        # The camera found in the LAN and added with its login.
        self.act(self.wait_node('push button', 'Add device', 'the add assistant offers "Add device"'), 'Press')
        self.act(self.wait_node('push button', lambda n: n.lower() == 'search in lan', 'the LAN search choice'),
                 'Press')
        row = self.wait_node('check box', self.hosts[CAMERA], 'the camera is found', 60)
        self.act(row, 'Toggle')
        self.wait(lambda: self.has(self.find('push button', 'Next'), pyatspi.STATE_SENSITIVE), '"Next" is enabled')
        self.act(self.wait_node('push button', 'Next', '"Next" is shown'), 'Press')
        self.act(self.wait_node('list item', self.hosts[CAMERA], 'the checked list shows the camera', 30), 'Press')
        self.act(self.wait_node('push button', 'Edit', 'the current row offers its page'), 'Press')
        self.type_into(self.wait_node('text', 'Login', 'the login field'), self.credentials[CAMERA]['user'])
        self.type_into(self.wait_node('password text', None, 'the password field'),
                       self.credentials[CAMERA]['password'])
        self.act(self.wait_node('push button', 'Apply', '"Apply" is shown'), 'Press')
        self.wait(lambda: not self.find('password text'), 'the device page closes')
        done = self.wait(lambda: [b for b in self.all('push button', 'Done')
                                  if self.has(b, pyatspi.STATE_SENSITIVE)],
                         'the login is tested and "Done" can be pressed', 60)[0]
        self.act(done, 'Press')
        self.wait(lambda: not self.all('push button', 'Done'), 'the assistant closes')

        # Connected; the settings column, its users section and the person database.
        self.act(self.wait_node('list item', self.hosts[CAMERA], 'the tree lists the camera'), 'Press')

        # The settings column comes with the connection, folded or not: when it shows folded, Expand
        # is pressed once, and the menu must follow.
        def menu_shown():
            return self.find('push button', 'Database') or self.find('push button', 'Users')
        self.wait(lambda: menu_shown() or self.find('push button', 'Expand'),
                  'the settings column shows its menu or offers to unfold', 30)
        expand = None if menu_shown() else self.find('push button', 'Expand')
        if expand:
            self.act(expand, 'Press')
        self.wait(menu_shown, 'the settings menu is shown', 30)
        if not self.find('push button', 'Database'):
            self.act(self.wait_node('push button', 'Users', 'the menu has a users section', 30), 'Press')
        self.act(self.wait_node('push button', 'Database', 'the users section offers the person database'),
                 'Press')
        self.wait_node('table', 'Persons', 'the page shows the persons table', 30)
        self.wait_node('check box', 'Select Anna Berg', 'the white list is shown with its persons', 30)
        self.save_evidence('person-database-01-page')

        # A person added in the form, then Save: the camera holds the person.
        self.act(self.wait_node('push button', 'Add a person', 'the side panel offers adding'), 'Press')
        account = self.wait_node('text', 'Account', 'the form has the account field')
        self.type_into(account, '7007')
        self.type_into(self.wait_node('text', 'Name', 'the form has the name field'), 'Screen Reader')
        self.wait(lambda: self.find('text', 'Name').queryText().getText(0, -1) == 'Screen Reader',
                  'the name is typed')
        self.save_evidence('person-database-02-form')
        self.act(self.wait_node('push button', 'Save', 'the form has Save'), 'Press')
        self.wait(lambda: any(p.get('PersonId') == '7007' and p.get('PersonName') == 'Screen Reader'
                              for p in self.vip_and_white()), 'the camera holds the new person', 30)
        self.wait_node('check box', 'Select Screen Reader', 'the reloaded page shows the new person', 30)
        self.save_evidence('person-database-03-added')


def main():
    return atspi_journey.run_journey(PersonDatabaseJourney, 'atspi person database journey', 'person-database-',
                                     __file__)

if __name__ == '__main__':
    sys.exit(main())

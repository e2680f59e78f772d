'''A screensaver for the tests, on the session bus: GetActive answers what SetActive last set, and
ActiveChanged announces each SetActive, as a desktop's screensaver does when it starts and ends.'''

import dbus

BUS_NAME = 'org.freedesktop.ScreenSaver'
MAIN_OBJ = '/org/freedesktop/ScreenSaver'
MAIN_IFACE = 'org.freedesktop.ScreenSaver'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.active = bool(parameters.get('active', False))
    mock.AddMethods(MAIN_IFACE, [
        ('GetActive', '', 'b', 'ret = self.active'),
        ('SetActive', 'b', 'b',
         'self.active = bool(args[0])\n'
         'self.EmitSignal("org.freedesktop.ScreenSaver", "ActiveChanged", "b", [self.active])\n'
         'ret = True'),
    ])

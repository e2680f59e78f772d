'''The desktop portal's settings for the tests, on the session bus: Read answers the appearance's
"color-scheme" wrapped twice in variants as the portal does, and SetColorScheme changes it and
announces the change with SettingChanged.'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.scheme = int(parameters.get('color-scheme', 0))
    mock.AddMethods(MAIN_IFACE, [
        ('Read', 'ss', 'v',
         'if (args[0], args[1]) != ("org.freedesktop.appearance", "color-scheme"):\n'
         '    raise dbus.exceptions.DBusException("no such setting", name="org.freedesktop.portal.Error.NotFound")\n'
         'ret = dbus.UInt32(self.scheme, variant_level=2)'),
        ('SetColorScheme', 'u', '',
         'self.scheme = int(args[0])\n'
         'self.EmitSignal("org.freedesktop.portal.Settings", "SettingChanged", "ssv",'
         ' ["org.freedesktop.appearance", "color-scheme", dbus.UInt32(self.scheme, variant_level=1)])'),
    ])

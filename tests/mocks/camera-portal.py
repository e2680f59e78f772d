'''A desktop portal with only the Camera interface, for the camera access tests, which run it on a
bus of their own: AccessCamera answers on the request object the portal names after the caller and
its token, with the response code of the "response" parameter or of the last SetResponse call on
the mock's own object (0 granted, 1 refused; below 0 never).'''

import dbus
import dbus.lowlevel
import dbus.service

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/tessiv/CameraPortalMock'
MAIN_IFACE = 'org.tessiv.CameraPortalMock'
SYSTEM_BUS = False


class Camera(dbus.service.Object):
    # dbusmock's method lookup, which replaces dbus-python's, looks here first.
    methods = {}
    interface = 'org.freedesktop.portal.Camera'

    def __init__(self, connection, response):
        super().__init__(connection, '/org/freedesktop/portal/desktop')
        self.response = response

    @dbus.service.method('org.freedesktop.portal.Camera', in_signature='a{sv}', out_signature='o',
                         sender_keyword='sender')
    def AccessCamera(self, options, sender=None):
        token = str(options.get('handle_token', 't'))
        path = '/org/freedesktop/portal/desktop/request/' + sender[1:].replace('.', '_') + '/' + token
        if self.response >= 0:
            signal = dbus.lowlevel.SignalMessage(path, 'org.freedesktop.portal.Request', 'Response')
            signal.append(dbus.UInt32(self.response), dbus.Dictionary({}, signature='sv'))
            self.connection.send_message(signal)
        return dbus.ObjectPath(path)


def load(mock, parameters):
    mock.camera = Camera(mock.connection, int(parameters.get('response', 0)))
    mock.AddMethod(MAIN_IFACE, 'SetResponse', 'i', '', 'self.camera.response = int(args[0])')

'''A Secret Service for the tests, on the session bus, as libsecret meets it: plain sessions only,
one collection that is also the default alias, items found by their attributes. How it answers a
store and a read is set by the parameters "store" and "read" and later by SetBehaviour:
- store "ok": the item is kept at once; "never": CreateItem hands back a prompt that never
  completes, as a keyring's password dialog that nobody answers; "slow": that prompt completes
  after "delay" milliseconds with the item kept; "fail": CreateItem answers with an error;
- read "ok": items are unlocked; "never": they are locked behind a prompt that never completes.
A prompt that is dismissed completes as dismissed, as gnome-keyring's do.'''

import dbus
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.secrets'
MAIN_OBJ = '/org/freedesktop/secrets'
MAIN_IFACE = 'org.freedesktop.Secret.Service'
SYSTEM_BUS = False

COLLECTION_IFACE = 'org.freedesktop.Secret.Collection'
ITEM_IFACE = 'org.freedesktop.Secret.Item'
PROMPT_IFACE = 'org.freedesktop.Secret.Prompt'
STAND_IN_IFACE = 'org.freedesktop.Secret.StandIn'
COLLECTION = '/org/freedesktop/secrets/collection/login'
SESSION = '/org/freedesktop/secrets/session/plain'


def secret_struct(value):
    return dbus.Struct((dbus.ObjectPath(SESSION), dbus.ByteArray(b''), dbus.ByteArray(value), 'text/plain'),
                       signature='oayays')


def matching(mock, attributes):
    wanted = {str(k): str(v) for k, v in attributes.items()}
    return [path for path, item in mock.items.items()
            if all(item['attributes'].get(k) == v for k, v in wanted.items())]


def keep(mock, attributes, label, value):
    for path in matching(mock, attributes):
        mock.items[path] = {'attributes': attributes, 'label': label, 'value': value}
        return path
    mock.serial += 1
    path = f'{COLLECTION}/i{mock.serial}'
    mock.items[path] = {'attributes': attributes, 'label': label, 'value': value}
    mock.AddObject(path, ITEM_IFACE, {}, [])
    item = mock_objects()[path]
    item.AddMethods(ITEM_IFACE, [
        ('Delete', '', 'o', lambda self: delete(mock, path)),
        ('GetSecret', 'o', '(oayays)', lambda self, session: secret_struct(mock.items[path]['value'])),
    ])
    return path


def delete(mock, path):
    mock.items.pop(path, None)
    return dbus.ObjectPath('/')


def mock_objects():
    # dbusmock keeps every object it serves in this module-level table.
    from dbusmock import mockobject
    return mockobject.objects


def prompt(mock, on_prompt, empty):
    '''A prompt object; on_prompt(complete) runs when the client shows it, complete(result)
    finishes it. Dismissing it completes it as dismissed, with the empty result of its type.'''
    mock.serial += 1
    path = f'/org/freedesktop/secrets/prompt/p{mock.serial}'
    mock.AddObject(path, PROMPT_IFACE, {}, [])
    obj = mock_objects()[path]
    done = []

    def complete(dismissed, result):
        if done:
            return False
        done.append(True)
        obj.EmitSignal(PROMPT_IFACE, 'Completed', 'bv', [dismissed, result])
        return False

    obj.AddMethods(PROMPT_IFACE, [
        ('Prompt', 's', '', lambda self, window: on_prompt(lambda result: complete(False, result))),
        ('Dismiss', '', '', lambda self: complete(True, empty)),
    ])
    return dbus.ObjectPath(path)


def open_session(mock, algorithm, _input):
    if algorithm != 'plain':
        raise dbus.exceptions.DBusException('only plain sessions', name='org.freedesktop.DBus.Error.NotSupported')
    return (dbus.String('', variant_level=1), dbus.ObjectPath(SESSION))


def search_items(mock, attributes):
    found = [dbus.ObjectPath(p) for p in matching(mock, attributes)]
    if mock.read == 'never':
        return (dbus.Array([], signature='o'), dbus.Array(found, signature='o'))
    return (dbus.Array(found, signature='o'), dbus.Array([], signature='o'))


def unlock(mock, paths):
    if mock.read == 'never':
        return (dbus.Array([], signature='o'), prompt(mock, lambda complete: None, dbus.Array([], signature='o', variant_level=1)))
    return (dbus.Array(paths, signature='o'), dbus.ObjectPath('/'))


def get_secrets(mock, paths, _session):
    return dbus.Dictionary({dbus.ObjectPath(p): secret_struct(mock.items[p]['value'])
                            for p in paths if p in mock.items}, signature='o(oayays)')


def create_item(mock, properties, secret, _replace):
    attributes = {str(k): str(v) for k, v in properties.get('org.freedesktop.Secret.Item.Attributes', {}).items()}
    label = str(properties.get('org.freedesktop.Secret.Item.Label', ''))
    value = bytes(bytearray(secret[2]))
    mock.creates += 1
    if mock.store == 'fail':
        raise dbus.exceptions.DBusException('the collection refuses', name='org.freedesktop.DBus.Error.AccessDenied')
    if mock.store == 'ok':
        return (dbus.ObjectPath(keep(mock, attributes, label, value)), dbus.ObjectPath('/'))

    def shown(complete):
        if mock.store == 'slow':
            GLib.timeout_add(mock.delay, lambda: complete(
                dbus.ObjectPath(keep(mock, attributes, label, value), variant_level=1)))
    return (dbus.ObjectPath('/'), prompt(mock, shown, dbus.ObjectPath('/', variant_level=1)))


def set_behaviour(mock, store, read):
    mock.store = str(store)
    mock.read = str(read)


def load(mock, parameters):
    mock.store = parameters.get('store', 'ok')
    mock.read = parameters.get('read', 'ok')
    mock.delay = int(parameters.get('delay', 1000))
    mock.items = {}
    mock.serial = 0
    mock.creates = 0
    mock.AddMethods(MAIN_IFACE, [
        ('OpenSession', 'sv', 'vo', lambda self, algorithm, value: open_session(mock, algorithm, value)),
        ('SearchItems', 'a{ss}', 'aoao', lambda self, attributes: search_items(mock, attributes)),
        ('Unlock', 'ao', 'aoo', lambda self, paths: unlock(mock, paths)),
        ('GetSecrets', 'aoo', 'a{o(oayays)}', lambda self, paths, session: get_secrets(mock, paths, session)),
        ('ReadAlias', 's', 'o', lambda self, name: dbus.ObjectPath(COLLECTION if name == 'default' else '/')),
    ])
    mock.AddMethods(STAND_IN_IFACE, [
        ('SetBehaviour', 'ss', '', lambda self, store, read: set_behaviour(mock, store, read)),
        ('Stores', '', 'i', lambda self: mock.creates),
        ('Secret', 'ss', 's', lambda self, service, account: ''.join(
            mock.items[p]['value'].decode('utf-8')
            for p in matching(mock, {'service': service, 'account': account})[:1])),
    ])
    for path in (COLLECTION, '/org/freedesktop/secrets/aliases/default'):
        mock.AddObject(path, COLLECTION_IFACE, {}, [])
        mock_objects()[path].AddMethods(COLLECTION_IFACE, [
            ('CreateItem', 'a{sv}(oayays)b', 'oo',
             lambda self, properties, secret, replace: create_item(mock, properties, secret, replace)),
        ])

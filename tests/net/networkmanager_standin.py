"""A stand-in for NetworkManager on a private bus: for one interface it has
a device whose DHCP4Config carries the options given as JSON.
Usage (Debian's python3, with python3-dbus and python3-gi):
  networkmanager_standin.py IFACE OPTIONS_JSON   (bus from DBUS_SYSTEM_BUS_ADDRESS)"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NM = "org.freedesktop.NetworkManager"
PROPS = "org.freedesktop.DBus.Properties"
DEVICE = "/org/freedesktop/NetworkManager/Devices/1"
CONFIG = "/org/freedesktop/NetworkManager/DHCP4Config/1"


class Manager(dbus.service.Object):
    def __init__(self, bus, iface):
        super().__init__(bus, "/org/freedesktop/NetworkManager")
        self.iface = iface

    @dbus.service.method(NM, in_signature="s", out_signature="o")
    def GetDeviceByIpIface(self, name):
        if name != self.iface:
            raise dbus.exceptions.DBusException("No device found", name=NM + ".UnknownDevice")
        return dbus.ObjectPath(DEVICE)


class Properties(dbus.service.Object):
    def __init__(self, bus, path, values):
        super().__init__(bus, path)
        self.values = values

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if (interface, name) not in self.values:
            raise dbus.exceptions.DBusException("No such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return self.values[(interface, name)]


def main():
    iface, options = sys.argv[1], json.loads(sys.argv[2])
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    keep = [
        Manager(bus, iface),
        Properties(bus, DEVICE, {(NM + ".Device", "Dhcp4Config"): dbus.ObjectPath(CONFIG)}),
        Properties(bus, CONFIG, {(NM + ".DHCP4Config", "Options"): dbus.Dictionary(
            {k: dbus.String(v, variant_level=1) for k, v in options.items()}
            | {"requested_ms_classless_static_routes": dbus.UInt32(1, variant_level=1)}, signature="sv")}),
    ]
    name = dbus.service.BusName(NM, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del keep, name


if __name__ == "__main__":
    main()

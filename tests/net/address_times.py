"""The kernel's times of each IPv4 address (IFA_CACHEINFO: remaining
preferred and valid lifetimes in seconds, cstamp and tstamp in hundredths
of a second since boot, when the address was made and last updated) with
its flags, from one RTM_GETADDR dump, and the clocks read right after it
(CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_BOOTTIME, in seconds).
Run in the namespace to look at: prints one JSON object.
Usage: address_times.py [IFNAME]"""

import json
import socket
import struct
import sys
import time

RTM_NEWADDR, RTM_GETADDR = 20, 22
NLM_F_REQUEST, NLM_F_DUMP = 1, 0x300
NLMSG_DONE, NLMSG_ERROR = 3, 2
IFA_ADDRESS, IFA_LOCAL, IFA_LABEL, IFA_CACHEINFO, IFA_FLAGS = 1, 2, 3, 6, 8


def attributes(data):
    while len(data) >= 4:
        length, kind = struct.unpack_from("=HH", data)
        if length < 4:
            break
        yield kind, data[4:length]
        data = data[(length + 3) & ~3:]


def dump():
    s = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, socket.NETLINK_ROUTE)
    s.bind((0, 0))
    body = struct.pack("=BBBBI", socket.AF_INET, 0, 0, 0, 0)
    s.send(struct.pack("=IHHII", 16 + len(body), RTM_GETADDR, NLM_F_REQUEST | NLM_F_DUMP, 1, 0) + body)
    found = []
    while True:
        data = s.recv(65536)
        while len(data) >= 16:
            length, kind, _, seq, _ = struct.unpack_from("=IHHII", data)
            message, data = data[16:length], data[(length + 3) & ~3:]
            if kind == NLMSG_DONE:
                return found
            if kind == NLMSG_ERROR:
                raise OSError(-struct.unpack_from("=i", message)[0], "address dump refused")
            if kind != RTM_NEWADDR:
                continue
            family, prefix, flags, scope, index = struct.unpack_from("=BBBBI", message)
            entry = {"index": index, "prefixlen": prefix, "flags": flags, "scope": scope}
            for a, value in attributes(message[8:]):
                if a == IFA_LOCAL:
                    entry["local"] = socket.inet_ntoa(value)
                elif a == IFA_LABEL:
                    entry["label"] = value.rstrip(b"\0").decode()
                elif a == IFA_FLAGS:
                    entry["flags"] = struct.unpack("=I", value)[0]
                elif a == IFA_CACHEINFO:
                    entry["preferred"], entry["valid"], entry["cstamp"], entry["tstamp"] = struct.unpack("=IIII", value)
            found.append(entry)


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else None
    addresses = dump()
    real, mono = time.clock_gettime(time.CLOCK_REALTIME), time.clock_gettime(time.CLOCK_MONOTONIC)
    boot = time.clock_gettime(time.CLOCK_BOOTTIME)
    if name:
        index = socket.if_nametoindex(name)
        addresses = [a for a in addresses if a["index"] == index]
    print(json.dumps({"realtime": real, "monotonic": mono, "boottime": boot, "addresses": addresses}))


if __name__ == "__main__":
    main()

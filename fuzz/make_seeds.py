#!/usr/bin/env python3
"""Writes the seed inputs of every fuzz target into corpus/<target>/seed-*.

The seeds are valid examples in the shapes the simulator and the tests use, a few KB at most.
Inputs that once crashed, hung or blew memory live beside them as corpus/<target>/regress-* and
are written by hand (or by this script where they are easier generated than stored).
Run from anywhere: python3 fuzz/make_seeds.py
"""
import base64
import hashlib
import io
import json
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


# The LAN search answer.
DESCRIPTION = {
    "DEVICE_CONFIG": {"DEVICE_TYPE": 1, "DEVICE_MODEL": "NVR-8", "FIRMWARE_DATE": "2021-03-15",
                      "FIRMWARE_STAMP": "S7", "FIRMWARE_MODULES": "M", "FIRMWARE_BOARD": "B1"},
    "SUPPORTED_SDK": [{"UDID": 1, "DATA": {"PORT": 34567}}, {"UDID": 4, "DATA": {"PORT": 80}}],
    "DEVICE_MAC_ADDR": "00:1a:2b:3c:4d:5e", "DEVICE_IP_ADDR": "127.0.0.21", "UDID": 1, "WIRED_IFACE": True,
    "DEVICE_IP_MASK": "255.0.0.0", "DEVICE_IP_GW": "127.0.0.1", "DEVICE_DNS1": "127.0.0.1", "DEVICE_DNS2": "",
}
write("description", "seed-complete.json", compact(DESCRIPTION))
# As some firmware writes it: indented, trailing commas, texts as numbers.
write("description", "seed-trailing-commas.json",
      json.dumps(DESCRIPTION, indent=2).replace('"DEVICE_DNS2": ""', '"DEVICE_DNS2": "",').replace("}\n  ]", "},\n  ]"))
odd = json.loads(json.dumps(DESCRIPTION))
odd["UDID"] = "4"
odd["WIRED_IFACE"] = 0
odd["DEVICE_CONFIG"]["DEVICE_MODEL"] = "NVR, ]X"
odd["DEVICE_CONFIG"]["FIRMWARE_STAMP"] = {"nested": [1, 2.5, None]}
write("description", "seed-odd-kinds.json", compact(odd))
no_address = json.loads(json.dumps(DESCRIPTION))
no_address["DEVICE_IP_ADDR"] = ""
write("description", "seed-no-address.json", compact(no_address))

# The protocol-1 device's replies (login, refusal, configuration sections).
write("netsdk_reply", "seed-login.json", compact({
    "ok": True, "session": "nvr-1-1-1",
    "device": {"id": "nvr-1", "protocol": 1, "kind": "recorder", "model": "NVR-8", "firmware": "V4.02.R11",
               "mac": "00:12:41:5a:00:02", "analogChannels": 0, "digitalChannels": 8,
               "channels": [{"name": "CH1"}], "features": {"wifi": False}}}))
write("netsdk_reply", "seed-refusal.json", compact({"ok": False, "error": "bad_password"}))
write("netsdk_reply", "seed-vendor-error.json", compact({"ok": False, "vendorError": -11307}))
write("netsdk_reply", "seed-storage.json", compact({"ok": True, "value": [
    {"number": 1, "partitions": [{"totalMB": 953869, "freeMB": 1200, "status": 0, "logical": 0}]},
    {"number": 2, "partitions": [{"totalMB": 1, "freeMB": 0}, {"totalMB": 2}]}]}))
write("netsdk_reply", "seed-ability.json", compact({"ok": True, "value": {"wifi": True}}))

# The cloud services' replies.
write("cloud_reply", "seed-login.json", compact({"error_code": 0, "root_group_id": 18, "user_role": "owner"}))
write("cloud_reply", "seed-folder.json", compact({
    "error_code": 0, "cameras_group_id": 18, "cameras_group_name": "Home", "cameras_group_root_id": 18,
    "cameras_group_full_path": "/Home", "cameras_groups": [{"id": 19, "name": "Garage"}],
    "user_devices": [{"device_hwid": "70718400512002", "device_name": "NVR", "device_login": "admin",
                      "device_password": "secret", "device_udid": 1, "device_type": 1, "device_channels": 8,
                      "is_online": True, "is_credentials_valid": True,
                      "device_cameras": [{"camera_id": "5", "camera_channel": 0, "camera_name": "Gate",
                                          "camera_is_active": True, "camera_is_armed": False,
                                          "camera_has_cloud_recording": False,
                                          "camera_has_cloud_streaming": True}]}],
    "shared_access": [{"camera_id": 7, "camera_name": "Shop", "device_tzname": "Europe/Berlin",
                       "is_online": True, "is_credentials_valid": True, "share_live": True,
                       "share_archive": False}]}))
write("cloud_reply", "seed-probe.json", compact({
    "error_code": 0, "device_type": "1", "device_udid": 1, "device_model": "NVR-8",
    "firmware_date": "2021-03-15", "firmware_board": "B1", "firmware_stamp": "S7", "cloud_protocol": 2,
    "cloud_module_name": "M", "cloud_module_is_latest": True}))
write("cloud_reply", "seed-relay.json", compact({"error_code": 0, "server_addr": "127.0.0.1", "server_port": 18090}))
write("cloud_reply", "seed-refused.txt", "HTTP error\r\n" + compact({"error_code": 4000}) + "\r\n")

# The firmware information service's answer.
write("firmware_info", "seed-latest.json", compact([{
    "date": "2021-03-15", "hash": "0123456789abcdef0123456789abcdef", "id": 7,
    "url": "http://127.0.0.1:18082/files/General_NVR8_B1.S7.0001.20210315.R.M.bin"}]))
write("firmware_info", "seed-status.json", compact({"status": 404}))

# The firmware manifest and a whole package.
MANIFEST = {"UDID": 1, "DEVICE_TYPE": 1, "DEVICE_MODEL": "NVR-8",
            "ORDERED_UPGRADE": [{"ORDER": 2, "FILENAME": "fw2.bin"}, {"ORDER": 1, "FILENAME": "fw1.bin"}],
            "FIRMWARE_BOARD": "B1", "FIRMWARE_STAMP": "S7", "FIRMWARE_DATE": "2021-03-15",
            "FIRMWARE_MODULES": "M", "FIRMWARE_DESCRIPTION": "test", "FIRMWARE_BOARD_ALIASES": ["B1A", "B1B"]}
write("firmware_manifest", "seed-manifest.json", json.dumps(MANIFEST, indent=2))
texts = dict(MANIFEST, UDID="1", DEVICE_TYPE=True, FIRMWARE_DATE="2021-02-30")
write("firmware_manifest", "seed-bad-date.json", compact(texts))


def package(entries, header=b"ZSDK-FIRMWARE-PACKAGE", version=b"001"):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zip_file:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2021, 3, 15, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            zip_file.writestr(info, data)
    data = archive.getvalue()
    key = hashlib.md5(data).digest()
    scrambled = bytes(b ^ key[i % 16] for i, b in enumerate(data))
    return header.ljust(21, b" ") + version.ljust(3, b"0") + key + scrambled


write("firmware_package", "seed-package.bin",
      package([("Upgrade.json", json.dumps(MANIFEST, indent=2)), ("fw1.bin", b"\x01" * 64),
               ("fw2.bin", b"\x02" * 64)]))
write("firmware_package", "seed-unsafe-name.bin",
      package([("Upgrade.json", compact(dict(MANIFEST, ORDERED_UPGRADE=[{"ORDER": 1, "FILENAME": "../x"}]))),
               ("../x", b"x")]))


# config.dat, both forms, and the device tree.
DEVICE = {"Device": {"address": "127.0.0.21", "channelCount": 8, "connectionType": "IP", "deviceType": "DVR",
                     "login": "admin", "mediaPort": 34567, "name": "NVR", "password": "secret", "udid": 1,
                     "zentravoID": ""}}
TREE = [{"Folder": {"name": "Home", "children": [
            DEVICE,
            {"View": {"name": "Quad", "viewType": 4, "children": [
                {"ViewChannel": {"name": "Gate", "channelID": 0, "position": 0, "device": DEVICE["Device"]}},
                {"ViewChannelExt": {"name": "Yard", "channelID": 1, "position": 1, "device": DEVICE["Device"],
                                    "x": 0.25, "y": 0.5, "videoWindowX": 10, "videoWindowY": 20,
                                    "videoWindowW": 320, "videoWindowH": 240, "videoWindowVisisble": True}}]}}]}}]
SETTINGS = {"configVersion": "1.0.0", "language": "en", "windowGeometry": {"x": 0, "y": 0, "width": 1280,
            "height": 800}, "searchTime_s": 6, "deviceTree": TREE}
plain = compact({"config": SETTINGS, "config_encrypted": False})
write("config_file", "seed-plain.json", json.dumps({"config": SETTINGS, "config_encrypted": False}, indent=4))
text = plain.encode("utf-8")
key = hashlib.md5(text).digest()
write("config_file", "seed-scrambled.dat",
      base64.b64encode(key + bytes(b ^ key[i % 16] for i, b in enumerate(text))))
write("config_file", "seed-duplicate-keys.json", '{"config": {"language": "en", "language": "de"}, "config": {}}')
write("device_tree", "seed-tree.json", json.dumps(TREE, indent=4))
legacy = json.loads(json.dumps(TREE))
del legacy[0]["Folder"]["children"][0]["Device"]["udid"]
write("device_tree", "seed-legacy.json", compact(legacy))


# The wire protocol: a stream of messages in both directions.
def message(kind, ident, payload):
    return struct.pack("<IIHHI", 0x4D49535A, len(payload), kind, 0, ident) + payload


def media(sequence, codec, frame_kind, data):
    header = struct.pack("<IBBBBHHHHqQ", sequence, 1, codec, frame_kind, 0, 1920, 1080, 25, 0,
                         1615766400000000, 123456789)
    return header + data


stream = (message(1, 1, compact({"op": "login", "user": "admin", "password": "x"}).encode()) +
          message(2, 1, compact({"ok": True, "session": "s", "device": {"kind": "recorder"}}).encode()) +
          message(3, 0, compact({"event": "alarm", "channel": 0}).encode()) +
          message(4, 7, media(1, 1, 1, b"\x00\x00\x00\x01\x67\x42")) +
          message(4, 7, media(2, 16, 0, b"\xd5" * 16)))
write("wire", "seed-session.bin", stream)
write("wire", "seed-short-media.bin", message(4, 7, b"\x01\x02\x03"))

# The simulator's HTTP requests.
write("http_request", "seed-get.txt",
      "GET /api/firmwares/public/info/latest?code=U.1.B.B1.C.M.S.S7 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
form = "json=" + "%7B%22group_id%22%3A%2218%22%7D"
write("http_request", "seed-post.txt",
      "POST /restProtected/getUserDeviceListDirContent HTTP/1.1\r\nHost: 127.0.0.1:18080\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nCookie: session=abc\r\n"
      "Content-Length: %d\r\n\r\n%s" % (len(form), form))
write("http_request", "seed-control.txt",
      'POST /devices/nvr-1/faults HTTP/1.1\r\ncontent-length: 62\r\n\r\n'
      '{"operations":{"login":{"vendorError":-11307,"delayMs":0,"count":1}}}'[:62])

# The person database's replies: whole HTTP responses and bodies alone.
def person_response(body, extra=""):
    data = body.encode("utf-8") + b"\r\n"
    return (("HTTP/1.1 200 OK\r\nContent-Type: text/plain;charset=UTF-8\r\n" + extra +
             "Content-Length: %d\r\n\r\n" % len(data)).encode("utf-8") + data)


PERSON_INFO = {"PersonId": "p-1", "PersonName": "Ada", "Sex": 2, "IDCard": "X1", "Nation": "N",
               "Birthday": "1990-01-02", "Phone": "555", "Address": "A", "SaveTime": "2026-01-05 08:01:02",
               "LimitTime": 0, "StartTime": "", "EndTime": "", "Label": "staff", "PersonPhoto": "/9j/4AAQ",
               "PersonExtension": {"PersonCode1": "c1", "PersonCode2": "", "PersonCode3": "",
                                   "PersonReserveName": "", "PersonParam1": 1, "PersonParam2": 0,
                                   "PersonParam3": 0, "PersonParam4": 0, "PersonParam5": 0,
                                   "PersonData1": "", "PersonData2": "", "PersonData3": "", "PersonData4": "",
                                   "PersonData5": ""}}
PERSON = {"Code": 1, "Data": {"Result": 0, "PersonType": 2, "PersonInfo": PERSON_INFO}}
write("person_reply", "seed-person.txt", person_response(json.dumps(PERSON, indent=3)))
lenient = json.loads(json.dumps(PERSON))
lenient["Data"]["PersonType"] = "3"
lenient["Data"]["PersonInfo"].update({"Sex": "1", "LimitTime": True, "Phone": 5551234})
del lenient["Data"]["PersonInfo"]["PersonExtension"]
del lenient["Data"]["PersonInfo"]["PersonPhoto"]
write("person_reply", "seed-person-lenient.json", compact(lenient))
write("person_reply", "seed-person-list.txt", person_response(compact(
    {"Code": 1, "Data": {"Result": 0, "PersonType": 2, "PersonList": [{"PersonId": "p-1"}, {"PersonId": "p-2"}]}}),
    "Connection: close\r\n"))
write("person_reply", "seed-attendance.txt", person_response(compact({"Code": 1, "Data": {"Result": 0, "list": [
    {"UserID": "p-1", "Name": "Ada", "Time": "2026-01-05 08:01:02"}, {"UserID": 7, "Name": "B", "Time": "42-1-2"}]}})))
write("person_reply", "seed-refused.txt", person_response(compact({"Code": 0, "Data": {"Result": 3}})))
write("person_reply", "seed-short-body.txt", b"HTTP/1.1 200 OK\r\ncontent-length:\t40 \r\n\r\n{\"Code\":1}")

# Regression inputs: each once crashed a parser (see the closing comment of each).
# A few hundred bytes that unpack to a manifest nested 100 000 levels deep: its log line turned the
# nesting back into text with a recursive serialiser and overflowed the stack.
write("firmware_package", "regress-deep-manifest.bin",
      package([("Upgrade.json", '{"UDID":' + "[" * 100000 + "]" * 100000 + "}")]))
# A device whose "udid" lies outside the enumeration was stored by a cast.
out_of_range = json.loads(json.dumps(TREE))
out_of_range[0]["Folder"]["children"][0]["Device"]["udid"] = 99
out_of_range[0]["Folder"]["children"].append({"Device": dict(DEVICE["Device"], udid=8, name="gap")})
write("device_tree", "regress-udid-out-of-range.json", compact(out_of_range))
write("config_file", "regress-udid-out-of-range.json", compact({"config": dict(SETTINGS, deviceTree=out_of_range)}))

# Attendance times with numbers too large for an int were read by sscanf (undefined behaviour).
write("person_reply", "regress-attendance-time-overflow.txt", person_response(compact({"Code": 1, "Data": {
    "Result": 0, "list": [{"UserID": "p-1", "Name": "Ada", "Time": "2026-99999999999-05 08:01:02"},
                          {"UserID": "p-2", "Name": "B", "Time": "-2147483649-1-1 1:1:99999999999999999999"}]}})))

# The update server's information file.
write("update_info", "seed-lf", "21.04.02\nhttp://127.0.0.1:18083/downloads/zentravo-21.04.02.html\n")
write("update_info", "seed-crlf", "21.03.21\r\nhttps://downloads.example.com/zentravo.deb\r\n")
write("update_info", "seed-three-lines", "21.04.02\nfile:///etc/passwd\nextra\n")
write("update_info", "seed-bad-bytes", b"\n\n21.04.02\n\n\xff\xfe://\x00x\n")

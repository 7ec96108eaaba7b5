/*
 * Supplies the service tests with one common site and a fixture that runs it. servicesTestConfig
 * parses a new JSON value on each call, so a test can alter its copy before building SiteServices
 * from it. ServicesTest builds and starts the services before each test and releases them with the
 * fixture. The configuration gives the services no ports of their own, so tests ask the running
 * object for them.
 */
#pragma once

#include "zsim/services/SiteServices.h"

#include <gtest/gtest.h>
#include <memory>

// A cloud with one account (a root folder, a sub-folder, a device with a password, a shared camera),
// accounts in each refused state, and devices reached directly, through the management service, or offline.
inline nlohmann::json servicesTestConfig()
{
    // The account folders refer to the device list by mac: protocol and channels come from the
    // list, login and password from the folder entry. Tests send the mac as a decimal number, so
    // 00:1A:2B:3C:4D:5E is 112394521950, and the two that follow end in 51 and 52. Ids, names and
    // macs are repeated as literals in the tests, so change both together.
    return nlohmann::json::parse(R"({
      "cloud": {
        "clientKeys": ["0123456789abcdef0123456789abcdef"],
        "devices": [
          {"mac": "00:1A:2B:3C:4D:5E", "protocol": 1, "type": 1, "model": "NVR-8", "board": "B1", "stamp": "S7",
           "module": "M", "firmwareDate": "2021-03-15", "channels": 8, "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:5F", "protocol": 9, "type": 2, "model": "IPC-2", "relayVia": "management",
           "address": "127.0.0.1", "port": 1},
          {"mac": "00:1A:2B:3C:4D:60", "protocol": 1, "online": false, "address": "127.0.0.1", "port": 1}
        ],
        "accounts": [
          {"email": "user@example.test", "password": "s3cret", "role": "owner",
           "root": {"id": 17, "name": "Root",
                    "groups": [{"id": 18, "name": "Shop", "devices": [
                       {"mac": "00:1A:2B:3C:4D:5F", "name": "Door cam", "login": "admin", "password": "campw",
                        "cameras": [{"id": 21, "channel": 0}]}]}],
                    "devices": [{"mac": "00:1A:2B:3C:4D:5E", "name": "NVR", "login": "admin", "password": "devpw",
                                 "cameras": [{"id": 12, "channel": 0, "name": "Cam 1", "armed": true}]}]},
           "shared": [{"cameraId": 40, "name": "Door", "timeZone": "UTC", "shareArchive": true}]},
          {"email": "off@example.test", "password": "x", "state": "disabled", "root": {"id": 30, "name": "Root"}},
          {"email": "new@example.test", "password": "x", "state": "inactive", "root": {"id": 31, "name": "Root"}}
        ]
      },
      "firmware": [
        {"code": "U.1.B.B1.C.M.S.S7", "id": 7, "date": "2021-04-01", "file": "ABCDEFGHIJKLMN1.2.3.x.y.z",
         "package": {"udid": 1, "images": [{"name": "fw_a.bin", "order": 1, "size": 1000}]}}
      ]
    })");
}

class ServicesTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp is fatal and keeps the test body from running, so tests can use
    // services without checking it.
    void SetUp() override
    {
        services = std::make_unique<zsim::services::SiteServices>(servicesTestConfig());
        ASSERT_TRUE(services->start());
    }

    std::unique_ptr<zsim::services::SiteServices> services;
};

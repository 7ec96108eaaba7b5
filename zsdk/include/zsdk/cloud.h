// Cloud account: login and folder content.
#pragma once

#include "zsdk/api.h"
#include "zsdk/result.h"

#include <cstdint>
#include <list>
#include <string>

// Cloud login request.
struct ZSDK_CloudLoginInfo
{
    std::string clientKey;     // the application's client key ("client_key"); never logged
    std::string login;         // the account's e-mail address ("email")
    std::string password;      // the account's password ("password"); never logged
    std::string clientVersion; // not sent
    bool rememberMe = false;   // "remember_me"
};

// Login result, and the folder request of ZSDK_cloud_getUserDeviceList.
struct ZSDK_CloudUserInfo
{
    std::string userRole; // "user_role"
    std::string groupId;  // the root folder after login ("root_group_id"); the folder to list ("group_id")
};

// One sub-folder.
struct CloudGroupRecord
{
    int64_t id = 0; // "id"
    std::string name;
};

// One camera of a device.
struct CloudCameraRecord
{
    int32_t id = 0;                 // "camera_id"
    int32_t channel = 0;            // "camera_channel"
    std::string name;               // "camera_name"
    bool isActive = false;          // "camera_is_active"
    bool isArmed = false;           // "camera_is_armed"
    bool hasCloudRecording = false; // "camera_has_cloud_recording"
    bool hasCloudStreaming = false; // "camera_has_cloud_streaming"
};

// One device of a folder.
struct CloudDeviceRecord
{
    int64_t hwid = 0;                     // "device_hwid"
    std::string name;                     // "device_name"
    std::string login;                    // "device_login"
    std::string password;                 // "device_password"; never logged
    int32_t udid = 0;                     // "device_udid": protocol family number
    int32_t deviceType = 0;               // "device_type"
    int32_t channelCount = 0;             // "device_channels"
    std::string unusedText1;              // not filled by the client
    bool isOnline = false;                // "is_online"
    bool isCredentialsValid = false;      // "is_credentials_valid"
    std::string unusedText2;              // not filled by the client
    std::list<CloudCameraRecord> cameras; // "device_cameras"
};

// One camera that another account shares with the user.
struct CloudSharedCameraRecord
{
    int32_t cameraId = 0;            // "camera_id"
    std::string cameraName;          // "camera_name"
    std::string timeZoneName;        // "device_tzname"
    bool isOnline = false;           // "is_online"
    bool isCredentialsValid = false; // "is_credentials_valid"
    bool shareLive = false;          // "share_live"
    bool shareArchive = false;       // "share_archive"
};

// The content of one folder.
struct ZSDK_CloudUserDeviceList
{
    int32_t groupId = 0;                              // "cameras_group_id"
    std::string groupName;                            // "cameras_group_name"
    int32_t rootGroupId = 0;                          // "cameras_group_root_id"
    std::string fullPath;                             // "cameras_group_full_path"
    std::list<CloudGroupRecord> groups;               // "cameras_groups"
    std::list<CloudDeviceRecord> devices;             // "user_devices"
    std::list<CloudSharedCameraRecord> sharedCameras; // "shared_access"
};

ZSDK_EXTERN_C_BEGIN

// Records are the caller's and used during the call; result may be null.

// Signs in to the account of *request; writes role and root folder into *user.
// Codes 59, 60, 61 to 75, 5, 11.
ZSDK_API bool ZSDK_cloud_login(const ZSDK_CloudLoginInfo* request, ZSDK_CloudUserInfo* user,
                               ZSDK_Result* result);
// Fills *list with the content of the folder folder->groupId. False for an empty group
// identifier or an unusable reply. Codes 5, 11.
ZSDK_API bool ZSDK_cloud_getUserDeviceList(ZSDK_CloudUserDeviceList* list, const ZSDK_CloudUserInfo* folder,
                                           ZSDK_Result* result);
// Ends the session of the last ZSDK_cloud_login on the layer's side (nothing is sent): folder
// requests are no account's until the next login. Code 3 without a cloud client.
ZSDK_API bool ZSDK_cloud_logout(ZSDK_Result* result);

ZSDK_EXTERN_C_END

#pragma once

#include "VideoNetAPI.h"
#include "backend/BackendContext.h"
#include "backend/BaseSdkInterface.h"
#include "common/VendorSession.h"
#include "core/InternalApi.h"
#include "person/HhsdkStdClient.h"

#include <cstdint>
#include <memory>

// The backend of protocol 4: one object per login of a device served by libVideoNetAPI. Its person
// database goes over HTTP through the person-database client that every login makes. The layer
// calls it under the integrator's lock; the library calls its callbacks on threads of its own.
class ZSDK_INTERNAL HhsdkInterface final : public BaseSdkInterface
{
public:
    explicit HhsdkInterface(zsdk::BackendContext context);
    ~HhsdkInterface() override;

    // The library's start-up and shutdown, once each per process (codes 8 and 10).
    static bool init(ZSDK_Result* result);
    static bool cleanup(ZSDK_Result* result);

    bool login(std::shared_ptr<ZSDK_LoginInfoInternal> info, ZSDK_Result* result) override;
    bool logout(ZSDK_Result* result) override;
    bool getSupported(int32_t feature) override;
    bool losesLogin(int32_t vendorCode) const override { return session_.losesLogin(vendorCode); }
    bool answeredNothing(int32_t vendorCode) const override { return session_.answeredNothing(vendorCode); }
    bool loginDropped() const override { return session_.dropped(); }

    bool getDeviceIpInfo(ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool setDeviceIpInfo(const ZSDK_DeviceIpInfo* info, ZSDK_Result* result) override;
    bool resetDevice(ZSDK_Result* result) override;
    bool rebootDevice(ZSDK_Result* result) override;
    bool changePassword(std::shared_ptr<ZSDK_LoginInfoInternal> info, std::string newPassword,
                        ZSDK_Result* result) override;
    bool setDhcpState(bool enable, ZSDK_Result* result) override;
    bool getDhcpState(bool* enabled, ZSDK_Result* result) override;
    bool getMacAddress(std::string* mac, ZSDK_Result* result) override;

    StdPersonsAnswer STD_getPersons(ZSDK_Result* result, int32_t personType, int32_t pageNumber,
                                    int32_t pageSize, int32_t withPhoto) override;
    ZSDK_STD_Reply STD_addPerson(ZSDK_Result* result, ZSDK_STD_Person person, std::string text) override;
    ZSDK_STD_Reply STD_editPerson(ZSDK_Result* result, ZSDK_STD_Person person, std::string text) override;
    ZSDK_STD_Reply STD_deletePerson(ZSDK_Result* result, ZSDK_STD_Person person) override;
    ZSDK_STD_Reply STD_deletePersons(ZSDK_Result* result, int32_t personType, const ZSDK_STD_Person* persons,
                                     int32_t count) override;
    StdCountAnswer STD_getPersonsCount(ZSDK_Result* result, int32_t personType) override;
    StdAttendanceAnswer STD_requestAttendance(ZSDK_Result* result, int32_t personType, int32_t pageNumber,
                                              int32_t pageSize, ZSDK_DateTime begin,
                                              ZSDK_DateTime end) override;
    StdPersonAnswer STD_getPersonDetails(ZSDK_Result* result, int32_t personType, std::string personId,
                                         int32_t withPhoto) override;

    bool doLiveVideoPlay(LivePlayInfo* play, ZSDK_Result* result) override;
    bool doLiveVideoStop(LivePlayInfo* play, ZSDK_Result* result) override;
    // This backend starts no archive play or export, so there is never one to stop.
    bool doArchiveVideoStop(ArchivePlayInfo* play, ZSDK_Result* result) override;
    bool doArchiveVideoStopExport(ExportInfo* exportInfo, ZSDK_Result* result) override;

    // The library's callbacks: a login's connection ended (the login is marked lost), and live frames
    // (the user value is the play's live-stream key).
    static void disconnectCallback(int32_t login, uintptr_t, uintptr_t, uintptr_t user);
    static int32_t liveVideoCallback(int32_t vendorPlay, const HhsdkFrameRecord* frame, uintptr_t user);

private:
    int32_t waitMs(const char* name) const;
    uintptr_t sessionKey() const;
    zsdk::person::PersonClientContext personContext() const;
    // The person client of the last login; code 6 when there has been none.
    zsdk::person::HhsdkStdClient* personClient(ZSDK_Result* result);
    // Restarts the device after a setting that needs it and marks the result's flag.
    void restartAfterChange(const char* wait, ZSDK_Result& result);

    zsdk::backends::VendorSession session_;
    std::unique_ptr<zsdk::person::HhsdkStdClient> persons_;
};

/*
 * Stands in for a device when a test cares about nothing but the login check: loginAnswers gives
 * the answer fixed at construction and counts how often it was asked.
 */
#pragma once

#include "DevicePort.h"

#include <atomic>

// A device whose question always gives one answer; every other call is refused.
class AnsweringPort : public DevicePort
{
public:
    // The refusing calls return false without touching their ZSDK_Result, so a caller finds there
    // whatever it held before.
    explicit AnsweringPort(LoginAnswer answer) : m_answer(answer) {}
    bool login(ZSDK_LoginInfo*, ZSDK_Result*) override { return false; }
    bool logout(ZSDK_LoginId, ZSDK_Result*) override { return false; }
    bool liveVideoPlay(ZSDK_LoginId, ZSDK_LivePlayInfo*, ZSDK_Result*) override { return false; }
    bool liveVideoStop(ZSDK_LoginId, int32_t, ZSDK_Result*) override { return false; }
    bool archiveSearch(ZSDK_LoginId, ZSDK_ArchiveSearchInfo*, ZSDK_Result*) override { return false; }
    bool archiveVideoPlay(ZSDK_LoginId, ZSDK_ArchivePlayInfo*, ZSDK_Result*) override { return false; }
    bool archiveVideoStop(ZSDK_LoginId, int32_t, ZSDK_Result*) override { return false; }
    bool archiveVideoPlayControl(ZSDK_LoginId, int32_t, const ZSDK_ArchivePlayControl*, ZSDK_Result*) override
    {
        return false;
    }
    bool archiveVideoStartExport(ZSDK_LoginId, ZSDK_ArchiveExportInfo*, ZSDK_Result*) override
    {
        return false;
    }
    bool archiveVideoStopExport(ZSDK_LoginId, int32_t, ZSDK_Result*) override { return false; }
    LoginAnswer loginAnswers(ZSDK_LoginId, int) override
    {
        // Atomic, so that a test may read the count while another thread asks; it rises before the
        // answer is returned.
        ++questions;
        return m_answer;
    }
    std::atomic<int> questions{0};

private:
    const LoginAnswer m_answer;
};

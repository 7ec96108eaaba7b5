#pragma once

// Shared by the layer's cloud, login and firmware tests: the simulated services on free loopback
// ports and a cloud client pointed at them.
#include "../../sim/services/ServicesFixture.h"
#include "cloud/ApiCloud.h"
#include "cloud/LayerCloudClient.h"
#include "core/Log.h"
#include "integrator/LayerServices.h"
#include "zsdk/zsdk.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

inline zsdk::cloud::CloudSettings
cloudSettingsFor(const zsim::services::SiteServices& services,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    zsdk::cloud::CloudSettings settings;
    settings.cloudLoginBaseUrl = services.accountBaseUrl();
    settings.deviceManagementBaseUrl = services.managementBaseUrl();
    settings.firmwareInfoUrl = services.firmwareInfoUrl();
    settings.requestTimeout = timeout;
    return settings;
}

// Installs cloud clients that talk to the given settings while it lives.
class ScopedCloudClients
{
public:
    explicit ScopedCloudClients(const zsdk::cloud::CloudSettings& settings)
    {
        zsdk::setCloudClientFactory(
            [settings] { return std::make_unique<zsdk::cloud::LayerCloudClient>(settings); });
    }
    ~ScopedCloudClients()
    {
        zsdk::setCloudClientFactory([] { return std::make_unique<zsdk::cloud::LayerCloudClient>(); });
    }
};

// Collects every line of the layer's log and trace while it lives.
class CapturedLayerOutput
{
public:
    CapturedLayerOutput()
    {
        zsdk::setLogSink([this](const std::string& line) { add(line); });
        zsdk::setTraceSink([this](const std::string& line) { add(line); });
    }
    ~CapturedLayerOutput()
    {
        zsdk::setLogSink({});
        zsdk::setTraceSink({});
    }
    std::string text() const
    {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    void add(const std::string& line)
    {
        std::lock_guard lock(mutex_);
        text_ += line;
    }
    mutable std::mutex mutex_;
    std::string text_;
};

// The layer initialised with its cloud functions on and its cloud client on the simulated services.
class LayerOnServices : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        clients = std::make_unique<ScopedCloudClients>(cloudSettingsFor(*services, timeout()));
        ZSDK_Result result;
        ASSERT_TRUE(ZSDK_init(&result)) << result.code;
        ASSERT_TRUE(ZSDK_InitCloud("zentravo-cloud-local"));
    }
    void TearDown() override
    {
        ZSDK_cleanup(nullptr);
        clients.reset();
    }
    virtual std::chrono::milliseconds timeout() const { return std::chrono::seconds(10); }

    std::unique_ptr<ScopedCloudClients> clients;
};

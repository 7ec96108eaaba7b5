// The client of the person database of a face-recognising protocol-4 device. The device's backend
// makes one per login and forwards its person operations here; each operation runs on the caller's
// thread (under the layer's lock) and is bounded in time as a whole.
#pragma once

#include "backend/LoginInfoInternal.h"
#include "backend/PersonAnswers.h"
#include "core/InternalApi.h"
#include "person/PersonExchange.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zsdk::person {

struct RelayEndpoint
{
    std::string host;
    uint16_t port = 0;
};

struct PersonClientContext
{
    ExchangeTimeouts exchange;
    // One whole operation (a page of persons is one list request and one request per person).
    int32_t operationMs = 60000;
    // The wait handed to the relay look-up of a cloud device.
    int32_t relayTimeoutMs = 5000;
    ReplyLimits limits;
    // The relay address of a cloud device's port; none when the look-up failed. Empty: no cloud.
    std::function<std::optional<RelayEndpoint>(uint64_t hardwareId, uint16_t port, int32_t timeoutMs)> relay;
    // Resolves a host name (a relay's is one): within the connect time-out.
    HostResolver resolver = systemResolver();
};

class ZSDK_INTERNAL HhsdkStdClient
{
public:
    HhsdkStdClient(std::shared_ptr<ZSDK_LoginInfoInternal> login, PersonClientContext context);

    StdPersonsAnswer getPersons(int32_t personType, int32_t pageNumber, int32_t pageSize, int32_t withPhoto);
    // At the endpoint chosen last (by the caller's operation).
    StdPersonAnswer getPerson(int32_t personType, const std::string& personId, int32_t withPhoto);
    StdPersonAnswer getPersonDetails(int32_t personType, const std::string& personId, int32_t withPhoto);
    StdCountAnswer getPersonsCount(int32_t personType);
    ZSDK_STD_Reply addPerson(ZSDK_STD_Person person, const std::string& photo);
    ZSDK_STD_Reply editPerson(ZSDK_STD_Person person, const std::string& photo);
    ZSDK_STD_Reply deletePerson(const ZSDK_STD_Person& person);
    ZSDK_STD_Reply deletePersons(int32_t personType, const ZSDK_STD_Person* persons, int32_t count);
    StdAttendanceAnswer requestAttendance(int32_t personType, int32_t pageNumber, int32_t pageSize,
                                          const ZSDK_DateTime& begin, const ZSDK_DateTime& end);

    const std::string& host() const { return host_; }
    int32_t port() const { return port_; }

private:
    // Starts an operation: its deadline, and where its requests go.
    void begin();
    void resolveEndpoint();
    // The reply body of one request; empty when the exchange failed.
    std::string post(const std::string& body);
    ZSDK_STD_Reply simple(const std::string& body);
    ZSDK_STD_Reply writePerson(ZSDK_STD_Person person, const std::string& photo, const char* action);

    std::shared_ptr<ZSDK_LoginInfoInternal> login_;
    PersonClientContext context_;
    int32_t port_ = 0;
    std::string host_;
    std::chrono::steady_clock::time_point deadline_{};
};

} // namespace zsdk::person

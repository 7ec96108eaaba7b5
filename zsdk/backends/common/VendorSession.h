#pragma once

#include "common/ConnectionDrops.h"
#include "common/Family.h"
#include "core/InternalApi.h"
#include "zsdk/result.h"

#include <cstdint>

class BaseSdkInterface;

namespace zsdk::backends {

// The vendor calls that end a family's login.
struct SessionOperations
{
    // Ends the vendor login; true when done.
    bool (*logout)(int32_t login);
    int32_t (*lastError)(); // null for a library without one: 0
    // The table the library's reports of a dropped connection go to; null for a library that gives
    // none.
    ConnectionDrops& (*drops)();
};

// The login and logout bookkeeping of a backend: the port a login uses, the code of a vendor login
// error (the family's table), the vendor login handle and whether the library reported its connection
// dropped, and the end of the session, which stops what runs (live plays, archive plays, exports,
// firmware uploads) before the vendor logout, once.
class ZSDK_INTERNAL VendorSession
{
public:
    constexpr VendorSession(const FamilyDescriptor& family, const SessionOperations& operations)
        : family_(family), operations_(operations)
    {}

    // The requested port, or the family's default for 0 (only the low 16 bits count).
    uint16_t portFor(int32_t requested) const;
    // Writes the code of a failed vendor login (vendor number kept) and answers false.
    bool loginFailed(int32_t vendorError, ZSDK_Result* result) const;
    // Whether a call that failed with this vendor number lost the login (the family's table).
    bool losesLogin(int32_t vendorError) const { return family_.losesLogin(vendorError); }
    // Whether a call that failed with this vendor number got no answer within its wait.
    bool answeredNothing(int32_t vendorError) const { return family_.answeredNothing(vendorError); }

    void opened(int32_t login);
    bool isOpen() const { return login_ != 0; }
    int32_t login() const { return login_; }
    // Whether the library reported this login's connection to its device ended. Read under the
    // layer's lock while the library may report on its own thread.
    bool dropped() const;

    // Ends the session; false with code 19 and the library's number when the vendor logout failed.
    // Without a session: true.
    bool end(BaseSdkInterface& backend, ZSDK_Result* result);

private:
    const FamilyDescriptor& family_;
    const SessionOperations& operations_;
    int32_t login_ = 0;
};

// The result of a vendor library's start-up or shutdown: its own record, code `failureCode` with the
// library's number when it failed, and the answer.
ZSDK_INTERNAL bool libraryResult(bool succeeded, ZSDK_Error failureCode, int32_t vendorError,
                                 ZSDK_Result* result);

} // namespace zsdk::backends

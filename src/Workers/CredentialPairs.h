#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <zsdk/result.h>

// The one way a login walks through user-name-and-password pairs, for the device tree's LAN search
// and for the setup wizard alike: in order, each pair once, until one logs in or a login fails for
// a reason other than the credentials.
namespace CredentialPairs {

using Pair = QPair<QString, QString>; // user, password

// The layer's code for a login refused because of its user name or password.
constexpr int kWrongCredentials = ZSDK_ERR_BAD_CREDENTIALS;

struct Outcome
{
    int code = -1; // of the last login tried; -1 when there was no pair to try
    Pair last;     // the pair tried last: the one that worked when code is 0
    bool loggedIn() const { return code == 0; }
    // Every pair tried was refused for its credentials.
    bool refused() const { return code == kWrongCredentials; }
};

// The pairs in their order, each once.
QList<Pair> withoutRepeats(const QList<Pair>& pairs);

// Logs in with one pair after the other: `login` answers the layer's result code (0 logged in).
// Stops at the first pair that logs in, and at the first failure that is not about the credentials
// (a device that does not answer, or is still starting, would refuse every other pair alike).
Outcome tryInOrder(const QList<Pair>& pairs, const std::function<int(const Pair&)>& login);

} // namespace CredentialPairs

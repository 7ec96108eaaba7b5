#include "CredentialPairs.h"

namespace CredentialPairs {

QList<Pair> withoutRepeats(const QList<Pair>& pairs)
{
    QList<Pair> unique;
    for (const Pair& pair : pairs)
        if (!unique.contains(pair))
            unique << pair;
    return unique;
}

Outcome tryInOrder(const QList<Pair>& pairs, const std::function<int(const Pair&)>& login)
{
    Outcome outcome;
    for (const Pair& pair : withoutRepeats(pairs)) {
        outcome.last = pair;
        outcome.code = login(pair);
        if (outcome.code != kWrongCredentials)
            break;
    }
    return outcome;
}

} // namespace CredentialPairs

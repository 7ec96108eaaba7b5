#pragma once
// The account the devices leave the factory with, as the client knows it out of the box. The
// deployment may name another (MainController::factoryUser, factoryPassword); the demo site's
// factory-fresh devices use this one, so the client reaches them unconfigured.

namespace FactoryAccount {

inline constexpr char defaultUser[] = "admin";
inline constexpr char defaultPassword[] = "qoput";

} // namespace FactoryAccount

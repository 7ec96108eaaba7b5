#pragma once

// Registers the video pipeline's QML types and meta-types; called once by the application's QML
// registration.
void registerVideoQmlTypes();

#pragma once

class QQmlEngine;

// Registers the video pipeline's QML types and meta-types; called once by the application's QML
// registration. With an engine, also hands it to the window list and publishes the list as the
// context object "ffmpegCameraManagerWindowsList".
void registerVideoQmlTypes(QQmlEngine* engine = nullptr);

/*
 * Makes the video items and the camera manager creatable from QML and the value types known to the
 * meta-object system, then publishes the window list when there is an engine.
 */
#include "VideoQmlTypes.h"

#include "ArchiveItem.h"
#include "CameraErrors.h"
#include "FFmpegCameraManager.h"
#include "FFmpegCameraManagerWindowsList.h"
#include "MediaPacket.h"
#include "OpenGLRenders/OpenGLVideoStreamView.h"
#include "VideoStreamView.h"

#include <QQmlContext>
#include <QQmlEngine>

void registerVideoQmlTypes(QQmlEngine* engine)
{
    qmlRegisterType<FFmpegCameraManager>("FFmpegCameraManager", 1, 0, "FFmpegCameraManager");
    qmlRegisterType<OpenGLVideoStreamView>("OpenGLVideoStreamView", 1, 0, "OpenGLVideoStreamView");
    qmlRegisterType<VideoStreamView>("VideoStreamView", 1, 0, "VideoStreamView");
    qmlRegisterType<CameraErrors>("CameraErrors", 1, 0, "CameraErrors");
    // Queued connections look argument types up by name at run time, so these must be registered
    // before such a signal is emitted.
    qRegisterMetaType<MediaPacket>("MediaPacket");
    qRegisterMetaType<IVideoStreamView::ASPECT_RATIO>("IVideoStreamView::ASPECT_RATIO");
    qRegisterMetaType<ArchiveItem>("ArchiveItem");
    if (!engine)
        return;
    FFmpegCameraManagerWindowsList::instance().setEngine(engine);
    // The context keeps a pointer and takes no ownership of the list.
    engine->rootContext()->setContextProperty(QStringLiteral("ffmpegCameraManagerWindowsList"),
                                              &FFmpegCameraManagerWindowsList::instance());
}

#include "FFmpegCameraManagerWindowsList.h"

#include "FFmpegCameraManager.h"

#include <QQmlEngine>

FFmpegCameraManagerWindowsList& FFmpegCameraManagerWindowsList::instance()
{
    static FFmpegCameraManagerWindowsList list;
    return list;
}

FFmpegCameraManager* FFmpegCameraManagerWindowsList::getManager(int windowIndex)
{
    auto it = m_managers.find(windowIndex);
    if (it == m_managers.end()) {
        auto manager = std::make_shared<FFmpegCameraManager>();
        manager->setWindowId(windowIndex);
        // The application owns managers; QML must never delete one.
        QQmlEngine::setObjectOwnership(manager.get(), QQmlEngine::CppOwnership);
        it = m_managers.insert(windowIndex, std::move(manager));
    }
    return it.value().get();
}

FFmpegCameraManager* FFmpegCameraManagerWindowsList::getMainManager()
{
    return getManager(0);
}

int FFmpegCameraManagerWindowsList::getWindowsIDByManager(FFmpegCameraManager* manager) const
{
    for (auto it = m_managers.cbegin(); it != m_managers.cend(); ++it) {
        if (it.value().get() == manager)
            return it.key();
    }
    return -1;
}

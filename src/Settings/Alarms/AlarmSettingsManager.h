#pragma once

#include "AlarmMotionModels.h"
#include "DevicePage.h"

#include <optional>
#include <vector>
#include <zsdk/settings.h>

class QQmlEngine;

// The motion pages' object: the motion settings of every camera from the connected device's last
// successful read, and their write (refused unless that read succeeded).
class AlarmSettingsManager : public DevicePage
{
    Q_OBJECT

public:
    using DevicePage::DevicePage;

    void getSettings();
    bool setSettings();
    void registerQml(QQmlEngine* engine);

    AlarmMotionSettingsModel* model() { return &m_model; }
    bool hasSettings() const { return m_list.has_value(); }

private:
    using List = std::vector<ZSDK_VideoMotionSettings>;
    void forget() override { setList(std::nullopt); }
    void setList(std::optional<List> list);

    AlarmMotionSettingsModel m_model;
    std::optional<List> m_list;
};

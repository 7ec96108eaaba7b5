#pragma once

#include "SettingsTreeModel.h"

#include <QObject>

class QQmlEngine;

// Owns the settings menu of the configured device and its model; replaces the tree per device.
class SettingsManager : public QObject
{
    Q_OBJECT

public:
    explicit SettingsManager(QObject* parent = nullptr);
    ~SettingsManager() override;

    // Replaces the menu (the old tree is taken apart); always true.
    bool loadSettings(std::shared_ptr<SettingsRoot> root);
    SettingsTreeModel* model() { return &m_model; }
    // Types under "ZSDKDeviceSettings" 1.0 and the model as "settingsTreeModel" (engine may be null).
    void registerQml(QQmlEngine* engine);

private:
    std::shared_ptr<SettingsRoot> m_root;
    SettingsTreeModel m_model;
};

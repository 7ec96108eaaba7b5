/*
 * Switches the settings to another connection: setDevice stores the entry, then setLogin starts a
 * new generation and tells the pages.
 */
#include "ConnectedDevice.h"

ConnectedDevice::ConnectedDevice(QObject* parent) : QObject(parent)
{
    connect(&m_tasks, &DeviceTasks::DeviceTaskRunner::showWait, this, &ConnectedDevice::showWait);
    connect(&m_tasks, &DeviceTasks::DeviceTaskRunner::closeWait, this, &ConnectedDevice::closeWait);
}

void ConnectedDevice::setDevice(const DeviceTree::Device& device)
{
    m_device.copyProperties(device);
}

void ConnectedDevice::setLogin(ZSDK_LoginId login)
{
    m_login = std::make_shared<LoginCell>(login);
    // Comes before changed(), so calls started by its receivers belong to the new generation.
    m_tasks.newGeneration();
    emit changed();
}

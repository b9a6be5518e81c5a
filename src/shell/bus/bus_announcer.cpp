#include "shell/bus/bus_announcer.h"

#include <QTimer>

#include <utility>

#include "devices/mouse_device.h"
#include "shell/main_window/main_window.h"
#include "ui/device_option.h"

namespace kestrion {

BusAnnouncer::BusAnnouncer(CMainWnd& window, QObject* parent) : QObject(parent), m_window(window) {}

BusAnnouncer::~BusAnnouncer() = default;

void BusAnnouncer::start()
{
    for (int index = 0; index < m_window.deviceCount(); ++index)
        watch(index);
    connect(&m_window, &CMainWnd::deviceCreated, this, &BusAnnouncer::added);
    connect(&m_window, &CMainWnd::devicesShown, this, &BusAnnouncer::lookAll);
}

QVariantMap BusAnnouncer::settingsOf(CQuellonUSBDevice* device) const
{
    QVariantMap settings = m_window.performanceSettings(device);
    const std::vector<CMainWnd::DpiStageReport> stages = m_window.dpiStages(device);
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        settings.insert(QStringLiteral("dpi-%1").arg(number), stages[i].dpi);
        if (stages[i].current)
            settings.insert(QStringLiteral("dpi-stage"), number);
    }
    return settings;
}

// Whatever a device reports as changed (a setting by name, its profile loaded or read again, a
// power record, a mouse's stages or sensor) is looked at; what did not change is not told.
void BusAnnouncer::watch(int index)
{
    CQuellonUSBDevice* device = m_window.deviceAt(index);
    if (!device || index < static_cast<int>(m_devices.size()))
        return;
    m_devices.resize(static_cast<std::size_t>(index) + 1);
    Watched& watched = m_devices.back();
    watched.look = new QTimer(this);
    watched.look->setSingleShot(true);
    watched.look->setInterval(0);
    connect(watched.look, &QTimer::timeout, this, [this, index] { compare(index); });
    const auto look = [this, index] { lookSoon(index); };
    connect(device, &CQuellonUSBDevice::settingChanged, this, look);
    connect(device, &CQuellonUSBDevice::profileLoaded, this, look);
    connect(device, &CQuellonUSBDevice::powerRead, this, look);
    if (auto* mouse = qobject_cast<CQuellonMouseDevice*>(device)) {
        connect(mouse, &CQuellonMouseDevice::settingsChanged, this, look);
        connect(mouse, &CQuellonMouseDevice::sensorRead, this, look);
    }
    watched.seen = stateOf(index);
}

void BusAnnouncer::added(int index)
{
    watch(index);
    const std::vector<CMainWnd::DeviceReport> reports = m_window.deviceReports();
    if (index >= 0 && index < static_cast<int>(reports.size()))
        emit deviceAdded(index, reports[static_cast<std::size_t>(index)].kind, reports[static_cast<std::size_t>(index)].name);
}

void BusAnnouncer::lookSoon(int index)
{
    QTimer* look = m_devices.at(static_cast<std::size_t>(index)).look;
    if (look && !look->isActive())
        look->start();
}

void BusAnnouncer::lookAll()
{
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        lookSoon(static_cast<int>(i));
}

void BusAnnouncer::compare(int index)
{
    State& seen = m_devices.at(static_cast<std::size_t>(index)).seen;
    State now = stateOf(index);
    if (now.online != seen.online)
        emit deviceOnline(index, now.online);
    if (now.battery != seen.battery || now.power != seen.power)
        emit batteryChanged(index, now.battery, now.power);
    if (now.profile != seen.profile)
        emit profileChanged(index, now.profile);
    for (auto it = now.settings.cbegin(); it != now.settings.cend(); ++it) {
        if (seen.settings.value(it.key()) != it.value())
            emit settingChanged(index, it.key(), it.value());
    }
    seen = std::move(now);
}

BusAnnouncer::State BusAnnouncer::stateOf(int index) const
{
    State state;
    CQuellonUSBDevice* device = m_window.deviceAt(index);
    const std::vector<CMainWnd::DeviceReport> reports = m_window.deviceReports();
    if (!device || index >= static_cast<int>(reports.size()))
        return state;
    const CMainWnd::DeviceReport& report = reports[static_cast<std::size_t>(index)];
    const ui::CDeviceOptionUI* entry = m_window.entry(index);
    state.online = report.online && !(entry && entry->isAsleep());
    state.battery = report.battery;
    state.power = report.power;
    state.profile = m_window.profileNamesOf(device).value(m_window.selectedProfileOf(device));
    state.settings = settingsOf(device);
    return state;
}

}  // namespace kestrion

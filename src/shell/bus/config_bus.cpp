#include "shell/bus/config_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <utility>

#include "platform/diagnostics.h"
#include "shell/bus/bus_announcer.h"
#include "shell/device_manager/device_models.h"
#include "shell/main_window/main_window.h"
#include "shell/program_profiles.h"

namespace kestrion {
namespace {

// An export goes to an absolute path, replacing a regular file at most: the tool's working folder
// means nothing to the caller, and a device, a FIFO, a folder or a link is nothing to overwrite.
QString exportRefusal(const QString& path)
{
    const std::filesystem::path target(path.toStdString());
    if (!target.is_absolute())
        return QStringLiteral("%1 is not an absolute path").arg(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return QStringLiteral("%1 is not a regular file; it is left alone").arg(path);
    return {};
}

}  // namespace

ConfigBus::ConfigBus(CMainWnd& window, QObject* parent) : QObject(parent), m_window(window)
{
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qRegisterMetaType<QDBusVariant>();
    connect(&m_window, &CMainWnd::lightControlChanged, this, &ConfigBus::LightControlState);
}

ConfigBus::ConfigBus(CMainWnd& window, int index) : m_window(window), m_index(index) {}

ConfigBus::~ConfigBus()
{
    if (m_connection.isEmpty())
        return;
    QDBusConnection connection(m_connection);
    connection.unregisterObject(QLatin1String(kPath), QDBusConnection::UnregisterTree);
    connection.unregisterService(QLatin1String(kService));
}

CQuellonUSBDevice* ConfigBus::target() const
{
    return m_index < 0 ? m_window.scriptDevice() : m_window.deviceAt(m_index);
}

void ConfigBus::publishDevice(int index)
{
    auto object = std::unique_ptr<ConfigBus>(new ConfigBus(m_window, index));
    QDBusConnection connection(m_connection);
    if (connection.registerObject(QLatin1String(kDevicePath) + QString::number(index), object.get(),
                                  QDBusConnection::ExportScriptableSlots))
        m_deviceObjects.push_back(std::move(object));
}

bool ConfigBus::publish(QDBusConnection connection)
{
    if (!connection.isConnected())
        return false;
    if (!connection.registerService(QLatin1String(kService))) {
        debugTrace("D-Bus: the service name is taken");
        return false;
    }
    if (!connection.registerObject(QLatin1String(kPath), this,
                                   QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)) {
        connection.unregisterService(QLatin1String(kService));
        return false;
    }
    m_connection = connection.name();
    for (int index = 0; index < m_window.deviceCount(); ++index)
        publishDevice(index);
    connect(&m_window, &CMainWnd::deviceCreated, this, &ConfigBus::publishDevice);
    announceChanges();
    emit LightControlState(m_window.lightControl());
    return true;
}

// Made after the device objects' publishing, so a new device's object is there when its
// DeviceAdded arrives.
void ConfigBus::announceChanges()
{
    m_announcer = std::make_unique<BusAnnouncer>(m_window);
    BusAnnouncer* announcer = m_announcer.get();
    connect(announcer, &BusAnnouncer::deviceAdded, this, &ConfigBus::DeviceAdded);
    connect(announcer, &BusAnnouncer::deviceOnline, this, &ConfigBus::DeviceOnline);
    connect(announcer, &BusAnnouncer::batteryChanged, this, &ConfigBus::BatteryChanged);
    connect(announcer, &BusAnnouncer::profileChanged, this, &ConfigBus::ProfileChanged);
    connect(&m_window.programProfiles(), &ProgramProfiles::switchedAutomatically, this,
            &ConfigBus::ProfileSwitchedAutomatically);
    connect(announcer, &BusAnnouncer::settingChanged, this, [this](int index, const QString& name, const QVariant& value) {
        emit SettingChanged(index, name, QDBusVariant(value));
    });
    announcer->start();
}

void ConfigBus::answer(const QString& failure, const char* errorName)
{
    if (!failure.isEmpty() && calledFromDBus())
        sendErrorReply(QLatin1String(errorName), failure);
}

void ConfigBus::answerChange(const std::function<QString(CQuellonUSBDevice*)>& change)
{
    CQuellonUSBDevice* device = target();
    const unsigned failedBefore = device ? device->failedSaves() : 0;
    const QString refused = change(device);
    if (!refused.isEmpty())
        answer(refused);
    else if (device && device->failedSaves() != failedBefore)
        answer(QStringLiteral("the change reached the device, but the profile document could not be written"), kFailed);
    else if (device && calledFromDBus())
        answerWhenTaken(*device);
}

void ConfigBus::answerWhenTaken(CQuellonUSBDevice& device)
{
    const auto reply = [](const QDBusMessage& call, QDBusConnection bus, CQuellonUSBDevice* device) {
        using State = CQuellonUSBDevice::ChangeState;
        const State state = device == nullptr || device->hasDeviceWork() ? State::Waiting : device->changeState();
        if (state == State::Taken)
            bus.send(call.createReply());
        else if (state == State::Waiting)
            bus.send(call.createErrorReply(QLatin1String(kWaiting),
                                           QStringLiteral("the change is kept and waits for the device, which does "
                                                          "not answer now (asleep, switched off or unplugged)")));
        else
            bus.send(call.createErrorReply(QLatin1String(kFailed),
                                           QStringLiteral("the device did not take the change; it is kept and "
                                                          "written again when the device is read")));
    };
    if (!device.hasDeviceWork()) {
        if (device.changeState() != CQuellonUSBDevice::ChangeState::Taken)
            reply(message(), connection(), &device);
        return;
    }
    setDelayedReply(true);
    // One answer: when the device's work is done, or when the wait is over.
    auto* waiting = new QObject(this);
    const QPointer<CQuellonUSBDevice> watched(&device);
    const auto answered = std::make_shared<bool>(false);
    const auto answerOnce = [waiting, reply, watched, answered, call = message(), bus = connection()] {
        if (std::exchange(*answered, true))
            return;
        reply(call, bus, watched.data());
        waiting->deleteLater();
    };
    connect(&device, &CQuellonUSBDevice::workDone, waiting, answerOnce, Qt::SingleShotConnection);
    QTimer::singleShot(kDeviceReplyMs, waiting, answerOnce);
}

QList<QVariantMap> ConfigBus::ListDevices()
{
    QList<QVariantMap> devices;
    for (const CMainWnd::DeviceReport& report : m_window.deviceReports()) {
        devices.append({{QStringLiteral("index"), report.index},
                        {QStringLiteral("name"), report.name},
                        {QStringLiteral("kind"), report.kind},
                        {QStringLiteral("kindName"), report.kindName},
                        {QStringLiteral("link"), report.link},
                        {QStringLiteral("online"), report.online},
                        {QStringLiteral("selected"), report.selected},
                        {QStringLiteral("battery"), report.battery},
                        {QStringLiteral("power"), report.power}});
    }
    return devices;
}

QStringList ConfigBus::ListProfiles()
{
    return m_window.profileNamesOf(target());
}

QString ConfigBus::SelectedProfile()
{
    const CQuellonUSBDevice* device = target();
    return m_window.profileNamesOf(device).value(m_window.selectedProfileOf(device));
}

void ConfigBus::SelectProfile(const QString& name)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.selectProfileNamed(device, name); });
}

void ConfigBus::ExportProfile(const QString& path)
{
    if (const QString refused = exportRefusal(path); !refused.isEmpty()) {
        answer(refused);
        return;
    }
    answer(m_window.exportSelectedProfile(target(), path), kFailed);
}

QString ConfigBus::ImportProfile(const QString& path)
{
    QString name;
    answer(m_window.importProfileFrom(target(), path, &name));
    return name;
}

QList<QVariantMap> ConfigBus::DpiStages()
{
    QList<QVariantMap> stages;
    int number = 1;
    for (const CMainWnd::DpiStageReport& stage : m_window.dpiStages(target())) {
        stages.append({{QStringLiteral("stage"), number++},
                       {QStringLiteral("dpi"), stage.dpi},
                       {QStringLiteral("enabled"), stage.enabled},
                       {QStringLiteral("current"), stage.current}});
    }
    return stages;
}

void ConfigBus::SetDpiStage(int stage, int dpi)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.setDpiStage(device, stage, dpi); });
}

QVariantMap ConfigBus::Settings()
{
    return m_window.performanceSettings(target());
}

void ConfigBus::SetSetting(const QString& name, int value)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.setPerformanceSetting(device, name, value); });
}

void ConfigBus::ApplyProfile()
{
    answer(m_window.applySelectedProfile(target()), kFailed);
}

QList<QVariantMap> ConfigBus::ListKeys()
{
    std::vector<CMainWnd::KeyReport> reports;
    QList<QVariantMap> keys;
    if (const QString refused = m_window.keyReports(target(), reports); !refused.isEmpty()) {
        answer(refused);
        return keys;
    }
    for (const CMainWnd::KeyReport& report : reports) {
        keys.append({{QStringLiteral("position"), report.position},
                     {QStringLiteral("name"), report.name},
                     {QStringLiteral("function"), report.function}});
    }
    return keys;
}

void ConfigBus::SetKey(int position, const QString& function)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.setKeyFunction(device, position, function); });
}

void ConfigBus::SetLightControl(bool on)
{
    m_window.setLightControl(on);
}

bool ConfigBus::LightControl()
{
    return m_window.lightControl();
}

void ConfigBus::gameEvent(int field, int value)
{
    if (!m_window.gameEvent(field, value))
        answer(QStringLiteral("no mouse can show field %1 as %2").arg(field).arg(value));
}

void ConfigBus::GameStart(int field, int value)
{
    gameEvent(field, value);
}

void ConfigBus::GameEnd(int field, int value)
{
    gameEvent(field, value);
}

void ConfigBus::GameKill(int field, int value)
{
    gameEvent(field, value);
}

void ConfigBus::GameDeath(int field, int value)
{
    gameEvent(field, value);
}

QByteArray ConfigBus::FactoryInfo()
{
    const auto block = factoryToolBlock();
    return QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
}

void ConfigBus::AudioData(int id, const QByteArray& block)
{
    if (calledFromDBus())
        m_window.audioData(message().service(), id, block);
}

// ---- macro libraries and profiles

QList<QVariantMap> ConfigBus::ListMacros()
{
    std::vector<CMainWnd::MacroReport> reports;
    QList<QVariantMap> macros;
    if (const QString refused = m_window.macroReports(target(), reports); !refused.isEmpty()) {
        answer(refused);
        return macros;
    }
    for (const CMainWnd::MacroReport& report : reports) {
        macros.append({{QStringLiteral("index"), report.index},
                       {QStringLiteral("name"), report.name},
                       {QStringLiteral("events"), report.events},
                       {QStringLiteral("keys"), report.keys}});
    }
    return macros;
}

QString ConfigBus::ImportMacro(const QString& path)
{
    QString name;
    answer(m_window.importMacroFrom(target(), path, &name));
    return name;
}

void ConfigBus::ExportMacro(const QString& name, const QString& path)
{
    // The macro page's save dialog gives every file this ending.
    const QString suffix = QStringLiteral(".mac");
    const QString file = path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
    if (const QString refused = exportRefusal(file); !refused.isEmpty()) {
        answer(refused);
        return;
    }
    answer(m_window.exportMacroTo(target(), name, file));
}

void ConfigBus::RenameMacro(const QString& name, const QString& newName)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.renameMacroNamed(device, name, newName); });
}

void ConfigBus::DeleteMacro(const QString& name)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.deleteMacroNamed(device, name); });
}

void ConfigBus::AddProfile(const QString& name)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.addProfileNamed(device, name); });
}

void ConfigBus::DeleteProfile(const QString& name)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.deleteProfileNamed(device, name); });
}

// ---- settings as a user reads them

QList<QVariantMap> ConfigBus::DescribeSettings()
{
    QList<QVariantMap> settings;
    for (const CMainWnd::SettingReport& report : m_window.settingReports(target())) {
        QVariantMap row{{QStringLiteral("name"), report.name},
                        {QStringLiteral("type"), report.type},
                        {QStringLiteral("value"), report.value},
                        {QStringLiteral("unit"), report.unit}};
        if (report.type == QLatin1String("number")) {
            row.insert(QStringLiteral("lowest"), report.lowest);
            row.insert(QStringLiteral("highest"), report.highest);
        } else if (report.type == QLatin1String("choice")) {
            row.insert(QStringLiteral("choices"), report.choices);
        }
        settings.append(row);
    }
    return settings;
}

QString ConfigBus::GetSetting(const QString& name)
{
    QString text;
    answer(m_window.settingText(target(), name, &text));
    return text;
}

void ConfigBus::SetSettingText(const QString& name, const QString& value)
{
    answerChange([&](CQuellonUSBDevice* device) { return m_window.setSettingText(device, name, value); });
}

// ---- programs bound to profiles

QList<QVariantMap> ConfigBus::ListBindings()
{
    std::vector<ProgramProfiles::BindingReport> reports;
    QList<QVariantMap> bindings;
    if (const ProgramProfiles::Answer refused = m_window.programProfiles().bindings(target(), reports);
        !refused.refusal.isEmpty()) {
        answer(refused.refusal, refused.notWritten ? kFailed : kInvalidArgument);
        return bindings;
    }
    for (const ProgramProfiles::BindingReport& report : reports)
        bindings.append({{QStringLiteral("profile"), report.profile}, {QStringLiteral("program"), report.program}});
    return bindings;
}

void ConfigBus::BindProgram(const QString& profile, const QString& program)
{
    const ProgramProfiles::Answer done = m_window.programProfiles().bind(target(), profile, program);
    answer(done.refusal, done.notWritten ? kFailed : kInvalidArgument);
}

void ConfigBus::UnbindProgram(const QString& profile, const QString& program)
{
    const ProgramProfiles::Answer done = m_window.programProfiles().unbind(target(), profile, program);
    answer(done.refusal, done.notWritten ? kFailed : kInvalidArgument);
}

}  // namespace kestrion

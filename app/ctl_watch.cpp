#include "ctl_watch.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QJsonDocument>
#include <QList>
#include <QSocketNotifier>
#include <QVariantMap>

#include <csignal>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "shell/bus/config_bus.h"

namespace kestrion::ctl {
namespace {

constexpr int kDone = 0;
constexpr int kNotRunning = 3;
constexpr int kCallTimeoutMs = 5000;

// SIGINT and SIGTERM end the watch through the event loop: the handler only writes a byte here.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

bool catchStopSignals()
{
    if (::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

QDBusMessage ask(QDBusConnection& bus, const QString& path, const char* method)
{
    const QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ConfigBus::kService), path,
                                                                QLatin1String(ConfigBus::kInterface),
                                                                QLatin1String(method));
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// Each device's state as the watch begins, so a status bar shows something before any change;
// false when the tool does not answer.
bool printState(QDBusConnection& bus, ChangePrinter& printer)
{
    const QDBusReply<QList<QVariantMap>> devices = ask(bus, QLatin1String(ConfigBus::kPath), "ListDevices");
    if (!devices.isValid())
        return false;
    for (const QVariantMap& device : devices.value()) {
        const int index = device.value(QStringLiteral("index")).toInt();
        printer.knowDevice(index, device.value(QStringLiteral("kind")).toString());
        printer.deviceOnline(index, device.value(QStringLiteral("online")).toBool());
        const int battery = device.value(QStringLiteral("battery")).toInt();
        if (battery >= 0)
            printer.batteryChanged(index, battery, device.value(QStringLiteral("power")).toString());
        const QDBusReply<QString> profile =
            ask(bus, QLatin1String(ConfigBus::kDevicePath) + QString::number(index), "SelectedProfile");
        if (profile.isValid() && !profile.value().isEmpty())
            printer.profileChanged(index, profile.value());
    }
    return true;
}

}  // namespace

void ChangePrinter::knowDevice(int index, const QString& kind)
{
    m_kinds.insert(index, m_options.kindWord ? m_options.kindWord(kind) : kind);
}

void ChangePrinter::deviceAdded(int index, const QString& kind, const QString& name)
{
    knowDevice(index, kind);
    print("added", index, {name}, {{QStringLiteral("name"), name}});
}

void ChangePrinter::deviceOnline(int index, bool online)
{
    print("online", index, {online ? QStringLiteral("yes") : QStringLiteral("no")}, {{QStringLiteral("online"), online}});
}

void ChangePrinter::batteryChanged(int index, int percent, const QString& power)
{
    print("battery", index,
          {percent < 0 ? QStringLiteral("-") : QString::number(percent), power.isEmpty() ? QStringLiteral("-") : power},
          {{QStringLiteral("percent"), percent}, {QStringLiteral("power"), power}});
}

void ChangePrinter::settingChanged(int index, const QString& name, const QDBusVariant& value)
{
    const QVariant inner = value.variant();
    print("setting", index, {name, inner.toString()},
          {{QStringLiteral("name"), name}, {QStringLiteral("value"), QJsonValue::fromVariant(inner)}});
}

void ChangePrinter::profileChanged(int index, const QString& name)
{
    print("profile", index, {name}, {{QStringLiteral("name"), name}});
}

// Flushed at once: a status bar reads the lines through a pipe as they come.
void ChangePrinter::print(const char* event, int index, const QStringList& words, QJsonObject fields)
{
    if (m_options.device >= 0 && index != m_options.device)
        return;
    const QString kind = m_kinds.value(index, QStringLiteral("device"));
    QByteArray line;
    if (m_options.json) {
        fields.insert(QStringLiteral("event"), QLatin1String(event));
        fields.insert(QStringLiteral("index"), index);
        fields.insert(QStringLiteral("kind"), kind);
        line = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    } else {
        line = (QStringList{QLatin1String(event), QString::number(index), kind} + words).join(QLatin1Char(' ')).toUtf8();
    }
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
}

ChangeWatch::ChangeWatch(QDBusConnection bus, const WatchOptions& options)
    : m_bus(std::move(bus)), m_printer(options)
{
}

ChangeWatch::~ChangeWatch() = default;

bool ChangeWatch::start()
{
    if (!catchStopSignals()) {
        std::fputs("kestrion-ctl: watch cannot catch SIGINT and SIGTERM\n", stderr);
        return false;
    }
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qRegisterMetaType<QDBusVariant>();
    struct Subscription {
        const char* name;
        const char* slot;
    };
    const Subscription subscriptions[] = {
        {"DeviceAdded", SLOT(deviceAdded(int,QString,QString))},
        {"DeviceOnline", SLOT(deviceOnline(int,bool))},
        {"BatteryChanged", SLOT(batteryChanged(int,int,QString))},
        {"SettingChanged", SLOT(settingChanged(int,QString,QDBusVariant))},
        {"ProfileChanged", SLOT(profileChanged(int,QString))},
    };
    const QString service = QLatin1String(ConfigBus::kService);
    for (const Subscription& subscription : subscriptions) {
        if (!m_bus.connect(service, QLatin1String(ConfigBus::kPath), QLatin1String(ConfigBus::kInterface),
                           QLatin1String(subscription.name), &m_printer, subscription.slot)) {
            std::fputs("kestrion-ctl: the session bus refused the subscription to the tool's signals\n", stderr);
            return false;
        }
    }
    m_watcher = std::make_unique<QDBusServiceWatcher>(service, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(m_watcher.get(), &QDBusServiceWatcher::serviceUnregistered, [] {
        std::fputs("kestrion-ctl: Kestrion Config left the session bus\n", stderr);
        QCoreApplication::exit(kNotRunning);
    });
    // Subscribed first: a change made while the state is read is printed after it, not lost.
    if (!printState(m_bus, m_printer)) {
        std::fputs("kestrion-ctl: Kestrion Config is not running on this session bus\n", stderr);
        return false;
    }
    m_stop = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(m_stop.get(), &QSocketNotifier::activated, [] { QCoreApplication::exit(kDone); });
    return true;
}

}  // namespace kestrion::ctl

// kestrion-ctl watch: the tool's change signals, one line each, until the program is stopped.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kestrion::ctl {

struct WatchOptions {
    bool json = false;
    int device = -1;  // only this device's changes; -1 every device's
    // The word kestrion-ctl uses for a kind the tool reports ("MousePad" is "pad").
    std::function<QString(const QString&)> kindWord;
};

// One line per signal: "EVENT INDEX KIND WORDS...", or a JSON object with the same fields.
class ChangePrinter : public QObject {
    Q_OBJECT
public:
    explicit ChangePrinter(const WatchOptions& options) : m_options(options) {}
    void knowDevice(int index, const QString& kind);

public slots:
    void deviceAdded(int index, const QString& kind, const QString& name);
    void deviceOnline(int index, bool online);
    void batteryChanged(int index, int percent, const QString& power);
    void settingChanged(int index, const QString& name, const QDBusVariant& value);
    void profileChanged(int index, const QString& name);

private:
    void print(const char* event, int index, const QStringList& words, QJsonObject fields);

    WatchOptions m_options;
    QHash<int, QString> m_kinds;
};

// Prints each device's state (online, battery, profile) when started, then one line per change
// while the program's event loop runs; the loop ends with 0 at SIGINT or SIGTERM and with 3 when
// the tool leaves the bus.
class ChangeWatch {
public:
    ChangeWatch(QDBusConnection bus, const WatchOptions& options);
    ~ChangeWatch();
    // False, the reason on standard error, when the tool is not there.
    bool start();

private:
    QDBusConnection m_bus;
    ChangePrinter m_printer;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    std::unique_ptr<QSocketNotifier> m_stop;
};

}  // namespace kestrion::ctl

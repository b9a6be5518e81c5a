#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <vector>

class QTimer;

namespace kestrion {

class CMainWnd;
class CQuellonUSBDevice;

// Tells what changed on each device, by its index, whoever changed it: the window, a script, the
// device's own buttons or a profile switch. Every change a device reports leads to one look at
// what it holds, a moment later (so a burst of changes is looked at once), compared with the last
// look: each value that differs is told once, and a value that came back is not told at all.
// Devices stay in the window's list once known (an unplugged one is offline), so there is no
// removal to tell.
class BusAnnouncer : public QObject {
    Q_OBJECT
public:
    explicit BusAnnouncer(CMainWnd& window, QObject* parent = nullptr);
    ~BusAnnouncer() override;

    // What each known device holds now is the baseline; changes from here on are told.
    void start();

signals:
    void deviceAdded(int index, const QString& kind, const QString& name);
    // Asleep behind its receiver counts as offline.
    void deviceOnline(int index, bool online);
    // -1 and "" once the level is no longer known.
    void batteryChanged(int index, int percent, const QString& power);
    void settingChanged(int index, const QString& name, const QVariant& value);
    void profileChanged(int index, const QString& name);

private:
    struct State {
        bool online = false;
        int battery = -1;
        QString power;
        QString profile;
        QVariantMap settings;
    };
    struct Watched {
        State seen;
        QTimer* look = nullptr;
    };

    // A device's settings as scripts read them, with a mouse's current DPI stage ("dpi-stage",
    // from 1) and each stage's DPI ("dpi-1".."dpi-7").
    QVariantMap settingsOf(CQuellonUSBDevice* device) const;
    void watch(int index);
    void added(int index);
    void lookSoon(int index);
    void lookAll();
    void compare(int index);
    State stateOf(int index) const;

    CMainWnd& m_window;
    std::vector<Watched> m_devices;
};

}  // namespace kestrion

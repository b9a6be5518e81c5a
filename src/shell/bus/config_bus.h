#pragma once

#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QDBusConnection;

namespace kestrion {

class BusAnnouncer;
class CMainWnd;
class CQuellonUSBDevice;

// The running tool on the session bus: what a script, a launcher or another program may ask of
// it and change. Each change goes through the main window, as a click on its page would.
// The object at kPath acts on the default device (the mouse, else the first); one object per
// known device at kDevicePath<index> acts on that device, with the same interface.
// Documented in docs/dbus-interface.md; a change of meaning takes a new interface name.
class ConfigBus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrion.Config1")
public:
    static constexpr const char* kService = "org.kestrion.Config";
    static constexpr const char* kPath = "/org/kestrion/Config";
    static constexpr const char* kDevicePath = "/org/kestrion/Config/devices/";
    static constexpr const char* kInterface = "org.kestrion.Config1";
    static constexpr const char* kInvalidArgument = "org.kestrion.Config1.Error.InvalidArgument";
    static constexpr const char* kFailed = "org.kestrion.Config1.Error.Failed";
    static constexpr const char* kWaiting = "org.kestrion.Config1.Error.Waiting";
    // A change's answer waits this long at most for the device, below kestrion-ctl's 5 s.
    static constexpr int kDeviceReplyMs = 4000;

    explicit ConfigBus(CMainWnd& window, QObject* parent = nullptr);
    ~ConfigBus() override;

    // Takes the well-known name and publishes the object, and one per device as the window comes
    // to know it; false (and nothing published) when the bus is absent or the name is taken.
    bool publish(QDBusConnection connection);

public slots:
    Q_SCRIPTABLE QList<QVariantMap> ListDevices();
    Q_SCRIPTABLE QStringList ListProfiles();
    Q_SCRIPTABLE QString SelectedProfile();
    Q_SCRIPTABLE void SelectProfile(const QString& name);
    Q_SCRIPTABLE void ExportProfile(const QString& path);
    Q_SCRIPTABLE QString ImportProfile(const QString& path);
    Q_SCRIPTABLE QList<QVariantMap> DpiStages();
    Q_SCRIPTABLE void SetDpiStage(int stage, int dpi);
    Q_SCRIPTABLE QVariantMap Settings();
    Q_SCRIPTABLE void SetSetting(const QString& name, int value);
    Q_SCRIPTABLE void ApplyProfile();
    // A mouse's buttons or a keyboard's keys: position, name and function (as SetKey takes it).
    Q_SCRIPTABLE QList<QVariantMap> ListKeys();
    // A key's function ("key:Ctrl+J", "mouse:back", "macro:NAME:once", ...), as the key editor's
    // Apply and "Save to mouse" give it.
    Q_SCRIPTABLE void SetKey(int position, const QString& function);
    // Another program takes the lights (false) or gives them back (true).
    Q_SCRIPTABLE void SetLightControl(bool on);
    Q_SCRIPTABLE bool LightControl();
    // A game's events: field 0 the light mode, 1 the colour 0xRRGGBB, 2 the brightness, shown
    // for 5 s after the last event.
    Q_SCRIPTABLE void GameStart(int field, int value);
    Q_SCRIPTABLE void GameEnd(int field, int value);
    Q_SCRIPTABLE void GameKill(int field, int value);
    Q_SCRIPTABLE void GameDeath(int field, int value);
    // The block a factory tool asks for: the tool's version and its device models.
    Q_SCRIPTABLE QByteArray FactoryInfo();
    // The audio companion's data blocks (kestrion-audio): levels (1) and loudness (2).
    Q_SCRIPTABLE Q_NOREPLY void AudioData(int id, const QByteArray& block);

    // A mouse's or a keyboard's macro library and any device's profile list, changed as the
    // window's macro page and profile list change them, without their questions. ListMacros
    // records: index, name, events (their number) and keys (the positions that play it).
    Q_SCRIPTABLE QList<QVariantMap> ListMacros();
    // A .mac file added under its file's name (made unique); the name it got.
    Q_SCRIPTABLE QString ImportMacro(const QString& path);
    // To an absolute path, ".mac" added when it does not end so; a regular file replaced at most.
    Q_SCRIPTABLE void ExportMacro(const QString& name, const QString& path);
    Q_SCRIPTABLE void RenameMacro(const QString& name, const QString& newName);
    // Keys that played the macro get their own function back.
    Q_SCRIPTABLE void DeleteMacro(const QString& name);
    // A new profile of that name, selected; the device is set to it.
    Q_SCRIPTABLE void AddProfile(const QString& name);
    // Never the last one; deleting the selected one selects the one before it.
    Q_SCRIPTABLE void DeleteProfile(const QString& name);

    // Settings as a user reads them. Each record: name, type (number, choice, switch, colour),
    // value (the readable text), unit, and lowest/highest for a number or choices for a choice.
    Q_SCRIPTABLE QList<QVariantMap> DescribeSettings();
    Q_SCRIPTABLE QString GetSetting(const QString& name);
    // The readable text ("#FF8800", "breathing", "on", "4"), taken the way SetSetting takes a value.
    Q_SCRIPTABLE void SetSettingText(const QString& name, const QString& value);

    // Programs bound to profiles: while one runs (or has the focus), the device switches to its
    // profile, and back to the one chosen by hand when none does. ListBindings records: profile,
    // program. A program is bound to one profile at most.
    Q_SCRIPTABLE QList<QVariantMap> ListBindings();
    Q_SCRIPTABLE void BindProgram(const QString& profile, const QString& program);
    Q_SCRIPTABLE void UnbindProgram(const QString& profile, const QString& program);

signals:
    // Whether this tool drives the lights: when published and at every change.
    Q_SCRIPTABLE void LightControlState(bool on);

    // Changes of every device, by its index, whoever made them (BusAnnouncer); sent by the object
    // at kPath only. A known device keeps its index: unplugged, it goes offline.
    Q_SCRIPTABLE void DeviceAdded(int index, const QString& kind, const QString& name);
    // Offline covers unplugged and asleep behind its receiver.
    Q_SCRIPTABLE void DeviceOnline(int index, bool online);
    // Percent and power as ListDevices gives them; -1 and "" once no longer known.
    Q_SCRIPTABLE void BatteryChanged(int index, int percent, const QString& power);
    // A name of Settings, "dpi-stage" or "dpi-1".."dpi-7", and its new value.
    Q_SCRIPTABLE void SettingChanged(int index, const QString& name, const QDBusVariant& value);
    Q_SCRIPTABLE void ProfileChanged(int index, const QString& name);
    // The device's profile was switched for a bound program, or back to the one chosen by hand
    // (program empty); ProfileChanged follows as for any switch.
    Q_SCRIPTABLE void ProfileSwitchedAutomatically(int index, const QString& profile, const QString& program);

private:
    // The object of the device at `index`.
    ConfigBus(CMainWnd& window, int index);
    void publishDevice(int index);
    // The device the calls act on; null when there is none.
    CQuellonUSBDevice* target() const;
    // Sends the caller an error for a non-empty reason.
    void answer(const QString& failure, const char* errorName = kInvalidArgument);
    // Runs a change on the target device: refused, or made but not kept in the profile document
    // (a failure: the change would be gone at the next start), it answers with an error.
    // Otherwise the answer comes once the device took the change, or says that it waits for it.
    void answerChange(const std::function<QString(CQuellonUSBDevice*)>& change);
    void answerWhenTaken(CQuellonUSBDevice& device);
    void gameEvent(int field, int value);

    CMainWnd& m_window;
    const int m_index = -1;  // the device named by the path; -1 for the default device
    QString m_connection;    // the bus it is published on; empty while it is not
    std::vector<std::unique_ptr<ConfigBus>> m_deviceObjects;

    // The change signals, once published.
    void announceChanges();
    std::unique_ptr<BusAnnouncer> m_announcer;
};

}  // namespace kestrion


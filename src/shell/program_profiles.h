#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/profile_switcher.h"
#include "profiles/program_bindings.h"
#include "profiles/profile_list_store.h"

class QTimer;

namespace kestrion {

class CQuellonUSBDevice;
class ProcessWatcher;

// Profiles that follow the game: each device's programs bound to its profiles
// ("ProgramProfiles.Json"), the running processes watched once a second while any device has a
// binding (nothing is watched otherwise), and the device switched as its ProfileSwitcher answers,
// through the same selection a choice in the window takes: the profile's settings, keys and
// macros go to the device, or wait for it while it is away.
class ProgramProfiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;
    // Selects the profile of that name as a choice in the window does; a text says why not.
    using ProfileSelect = std::function<QString(CQuellonUSBDevice* device, const QString& name)>;

    explicit ProgramProfiles(ProfileSelect select, QObject* parent = nullptr, std::string procRoot = "/proc");
    ~ProgramProfiles() override;

    // A device the window came to know, under its index; its bindings are read now.
    void addDevice(int index, CQuellonUSBDevice* device);
    bool watching() const;

    // For scripts, by profile name. Bindings of profiles deleted meanwhile are dropped first.
    struct BindingReport {
        QString profile;
        QString program;
    };
    struct Answer {
        QString refusal;          // why nothing changed; empty when done
        bool notWritten = false;  // the request was right, but the file could not be written
    };
    // In the profile list's order, each profile's programs in the order they were bound.
    Answer bindings(CQuellonUSBDevice* device, std::vector<BindingReport>& reports);
    Answer bind(CQuellonUSBDevice* device, const QString& profile, const QString& program);
    Answer unbind(CQuellonUSBDevice* device, const QString& profile, const QString& program);

public slots:
    // The process whose window has the focus; 0 or less when that is not known (no X11, a window
    // without a process id). The tool's own window counts as not known: who switches to it while
    // a game runs finds the game's profile there to change.
    void setFocusedProcess(qint64 pid);

signals:
    // A device's profile was switched for a bound program, or back to the one chosen by hand
    // (program empty).
    void switchedAutomatically(int index, const QString& profile, const QString& program);

private:
    struct Device {
        Device(int at, CQuellonUSBDevice* object, const std::string& folder);
        int index = -1;
        QPointer<CQuellonUSBDevice> device;
        ProgramBindings bindings;
        ProfileSwitcher switcher;
        // The answer last acted on, and the selection last seen (a change is the user's choice).
        ProfileSwitcher::Choice answered;
        std::string seen;
    };

    // A device's entry and its profile of that name for a script's request, or the refusal.
    struct Target {
        Device* device = nullptr;
        std::vector<ProfileListEntry> profiles;
        std::optional<ProfileListEntry> profile;
        Answer refusal;
    };

    Device* find(const CQuellonUSBDevice* device) const;
    Target targetOf(CQuellonUSBDevice* device, const QString& profile) const;
    ProfileListStore* storeOf(const Device& device) const;
    Answer noProfiles(const CQuellonUSBDevice* device) const;
    // The profile of that name, or the refusal that names it.
    std::optional<ProfileListEntry> profileNamed(const std::vector<ProfileListEntry>& profiles, const QString& name,
                                                 Answer& answer) const;
    void dropDeleted(Device& device, const std::vector<ProfileListEntry>& profiles);
    void bindingsChanged(Device& device);
    bool anyBinding() const;
    void updateWatching();
    void startWatching();
    void stopWatching();
    void poll();
    void rematch();
    void takeSelection(Device& device);
    void settle(Device& device);
    void switchTo(Device& device, const ProfileSwitcher::Choice& choice);

    ProfileSelect m_select;
    std::string m_procRoot;
    QTimer* m_timer = nullptr;
    std::unique_ptr<ProcessWatcher> m_watcher;
    // The bindings changed while watching: the running processes are matched again at the next poll.
    bool m_rematch = false;
    std::optional<int> m_focus;
    std::vector<std::unique_ptr<Device>> m_devices;
};

}  // namespace kestrion

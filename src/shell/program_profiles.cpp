#include "shell/program_profiles.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

#include "devices/usb_device.h"
#include "platform/process_watcher.h"

namespace kestrion {

ProgramProfiles::Device::Device(int at, CQuellonUSBDevice* object, const std::string& folder)
    : index(at), device(object), bindings(folder)
{
}

ProgramProfiles::ProgramProfiles(ProfileSelect select, QObject* parent, std::string procRoot)
    : QObject(parent), m_select(std::move(select)), m_procRoot(std::move(procRoot)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &ProgramProfiles::poll);
}

ProgramProfiles::~ProgramProfiles() = default;

void ProgramProfiles::addDevice(int index, CQuellonUSBDevice* device)
{
    if (!device || find(device) || device->pageSetup().dataFolder.empty())
        return;
    auto added = std::make_unique<Device>(index, device, device->pageSetup().dataFolder);
    added->bindings.load();
    added->switcher.setBindings(added->bindings.all());
    added->switcher.setFocus(m_focus);
    Device& entry = *added;
    m_devices.push_back(std::move(added));
    if (watching()) {
        takeSelection(entry);
        entry.answered = entry.switcher.choice();
        m_rematch = true;
    }
    updateWatching();
}

bool ProgramProfiles::watching() const
{
    return m_timer->isActive();
}

ProgramProfiles::Device* ProgramProfiles::find(const CQuellonUSBDevice* device) const
{
    for (const std::unique_ptr<Device>& entry : m_devices) {
        if (device && entry->device.data() == device)
            return entry.get();
    }
    return nullptr;
}

ProfileListStore* ProgramProfiles::storeOf(const Device& device) const
{
    return device.device ? device.device->profileList() : nullptr;
}

ProgramProfiles::Answer ProgramProfiles::noProfiles(const CQuellonUSBDevice* device) const
{
    return {device ? QStringLiteral("the %1 keeps no profiles").arg(device->pageSetup().kindName.toLower())
                   : QStringLiteral("no device is known"),
            false};
}

std::optional<ProfileListEntry> ProgramProfiles::profileNamed(const std::vector<ProfileListEntry>& profiles,
                                                              const QString& name, Answer& answer) const
{
    const std::string wanted = name.toStdString();
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [&wanted](const ProfileListEntry& entry) { return entry.name == wanted; });
    if (found != profiles.end())
        return *found;
    answer.refusal = QStringLiteral("no profile is named \"%1\"").arg(name);
    return std::nullopt;
}

void ProgramProfiles::dropDeleted(Device& device, const std::vector<ProfileListEntry>& profiles)
{
    std::vector<std::string> kept;
    for (const ProfileListEntry& entry : profiles)
        kept.push_back(entry.uuid);
    const std::size_t before = device.bindings.all().size();
    device.bindings.keepProfiles(kept);
    if (device.bindings.all().size() != before)
        bindingsChanged(device);
}

ProgramProfiles::Answer ProgramProfiles::bindings(CQuellonUSBDevice* device, std::vector<BindingReport>& reports)
{
    Device* entry = find(device);
    ProfileListStore* store = entry ? storeOf(*entry) : nullptr;
    if (!store)
        return noProfiles(device);
    const std::vector<ProfileListEntry> profiles = store->profiles();
    dropDeleted(*entry, profiles);
    for (const ProfileListEntry& profile : profiles) {
        for (const std::string& program : entry->bindings.programsOf(profile.uuid))
            reports.push_back({QString::fromStdString(profile.name), QString::fromStdString(program)});
    }
    return {};
}

ProgramProfiles::Target ProgramProfiles::targetOf(CQuellonUSBDevice* device, const QString& profile) const
{
    Target target;
    target.device = find(device);
    ProfileListStore* store = target.device ? storeOf(*target.device) : nullptr;
    if (!store) {
        target.refusal = noProfiles(device);
        return target;
    }
    target.profiles = store->profiles();
    target.profile = profileNamed(target.profiles, profile, target.refusal);
    return target;
}

ProgramProfiles::Answer ProgramProfiles::bind(CQuellonUSBDevice* device, const QString& profile, const QString& program)
{
    const Target target = targetOf(device, profile);
    if (!target.profile)
        return target.refusal;
    Device* entry = target.device;
    const std::vector<ProfileListEntry>& profiles = target.profiles;
    dropDeleted(*entry, profiles);
    const std::string name = trimmedProgramName(program.toStdString());
    const QString shown = QString::fromStdString(name);
    switch (entry->bindings.bind(target.profile->uuid, name)) {
    case BindResult::Bound:
        bindingsChanged(*entry);
        return {};
    case BindResult::Empty:
        return {QStringLiteral("the program's name is empty"), false};
    case BindResult::TooLong:
        return {QStringLiteral("the program's name is longer than %1 bytes").arg(ProgramBindings::kMaxProgramBytes),
                false};
    case BindResult::ForbiddenCharacter:
        return {QStringLiteral("a program's name holds no control characters (line breaks, tabs)"), false};
    case BindResult::AlreadyBound:
        return {QStringLiteral("%1 is already bound to \"%2\"").arg(shown, profile), false};
    case BindResult::BoundElsewhere: {
        const std::string holder = entry->bindings.profileOf(name).value_or(std::string());
        QString holderName;
        for (const ProfileListEntry& other : profiles) {
            if (other.uuid == holder)
                holderName = QString::fromStdString(other.name);
        }
        return {QStringLiteral("%1 is bound to \"%2\"; unbind it there first").arg(shown, holderName), false};
    }
    case BindResult::NoProfile:
        return {QStringLiteral("the profile \"%1\" has no usable identifier").arg(profile), false};
    case BindResult::LimitReached:
        return {QStringLiteral("the device already has the most bindings it keeps (%1)")
                    .arg(ProgramBindings::kMaxBindings),
                false};
    case BindResult::WriteFailed:
        break;
    }
    return {QString::fromStdString(entry->bindings.filePath() + " could not be written"), true};
}

ProgramProfiles::Answer ProgramProfiles::unbind(CQuellonUSBDevice* device, const QString& profile,
                                                const QString& program)
{
    const Target target = targetOf(device, profile);
    if (!target.profile)
        return target.refusal;
    Device* entry = target.device;
    switch (entry->bindings.unbind(target.profile->uuid, program.toStdString())) {
    case UnbindResult::Unbound:
        bindingsChanged(*entry);
        return {};
    case UnbindResult::NotBound:
        return {QStringLiteral("%1 is not bound to \"%2\"").arg(program.trimmed(), profile), false};
    case UnbindResult::WriteFailed:
        break;
    }
    return {QString::fromStdString(entry->bindings.filePath() + " could not be written"), true};
}

// A device left without bindings goes back to the hand choice at once; otherwise the running
// processes are matched against the new bindings at the next poll.
void ProgramProfiles::bindingsChanged(Device& device)
{
    device.switcher.setBindings(device.bindings.all());
    if (device.bindings.empty()) {
        if (watching())
            settle(device);
    } else {
        m_rematch = true;
    }
    updateWatching();
}

bool ProgramProfiles::anyBinding() const
{
    return std::any_of(m_devices.begin(), m_devices.end(),
                       [](const std::unique_ptr<Device>& device) { return !device->bindings.empty(); });
}

void ProgramProfiles::updateWatching()
{
    const bool wanted = anyBinding();
    if (wanted && !watching())
        startWatching();
    else if (!wanted && watching())
        stopWatching();
}

// What each device has selected now is the user's choice; nothing runs yet as far as the
// switchers know. The first poll tells every running process.
void ProgramProfiles::startWatching()
{
    for (const std::unique_ptr<Device>& device : m_devices) {
        device->seen.clear();
        takeSelection(*device);
        device->answered = device->switcher.choice();
    }
    m_rematch = true;
    m_timer->start();
}

void ProgramProfiles::stopWatching()
{
    m_timer->stop();
    m_watcher.reset();
    m_rematch = false;
    for (const std::unique_ptr<Device>& device : m_devices)
        device->switcher.forgetProcesses();
}

// A fresh watcher tells every running process at its first poll, so the switchers can forget
// theirs and be told again against their bindings, within the same poll.
void ProgramProfiles::rematch()
{
    m_rematch = false;
    m_watcher = std::make_unique<ProcessWatcher>(m_procRoot);
    for (const std::unique_ptr<Device>& device : m_devices)
        device->switcher.setBindings(device->bindings.all());
}

void ProgramProfiles::poll()
{
    if (!anyBinding()) {
        stopWatching();
        return;
    }
    if (m_rematch || !m_watcher)
        rematch();
    const ProcessChanges changes = m_watcher->poll();
    for (const std::unique_ptr<Device>& device : m_devices) {
        for (const ProcessKey& ended : changes.ended)
            device->switcher.processEnded(ended);
        for (const ProcessInfo& started : changes.started)
            device->switcher.processStarted(started);
        settle(*device);
    }
}

void ProgramProfiles::setFocusedProcess(qint64 pid)
{
    const bool known = pid > 0 && pid <= std::numeric_limits<int>::max() && pid != QCoreApplication::applicationPid();
    m_focus = known ? std::optional<int>(static_cast<int>(pid)) : std::nullopt;
    for (const std::unique_ptr<Device>& device : m_devices) {
        device->switcher.setFocus(m_focus);
        if (watching())
            settle(*device);
    }
}

// A selection this object did not make is the user's (the window, a script, the device's own
// profile button).
void ProgramProfiles::takeSelection(Device& device)
{
    const ProfileListStore* store = storeOf(device);
    if (!store || store->selectedUuid() == device.seen)
        return;
    device.seen = store->selectedUuid();
    device.switcher.chooseByHand(device.seen);
}

// The device is switched only when the answer changes: a choice by hand while a bound program
// runs stays until a program starts, ends or takes the focus.
void ProgramProfiles::settle(Device& device)
{
    takeSelection(device);
    const ProfileSwitcher::Choice choice = device.switcher.choice();
    if (choice == device.answered)
        return;
    device.answered = choice;
    if (!choice.profile.empty() && choice.profile != device.seen)
        switchTo(device, choice);
}

void ProgramProfiles::switchTo(Device& device, const ProfileSwitcher::Choice& choice)
{
    ProfileListStore* store = storeOf(device);
    if (!store)
        return;
    const std::vector<ProfileListEntry> profiles = store->profiles();
    const auto target = std::find_if(profiles.begin(), profiles.end(),
                                     [&choice](const ProfileListEntry& entry) { return entry.uuid == choice.profile; });
    if (target == profiles.end()) {
        // Deleted since it was bound (or since the user chose it): its bindings go, the rest are
        // matched again at the next poll.
        std::vector<std::string> kept;
        for (const ProfileListEntry& entry : profiles)
            kept.push_back(entry.uuid);
        device.bindings.keepProfiles(kept);
        device.switcher.setBindings(device.bindings.all());
        m_rematch = true;
        return;
    }
    const QString name = QString::fromStdString(target->name);
    if (!m_select(device.device, name).isEmpty())
        return;
    device.seen = store->selectedUuid();
    emit switchedAutomatically(device.index, name, QString::fromStdString(choice.program));
}

}  // namespace kestrion

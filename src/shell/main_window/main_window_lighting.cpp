// Lighting in the main window: the lighting-control status other programs may take, the colour
// picker of the DPI stages, the same lighting on every device and synchronised lighting.
#include "shell/main_window/main_window.h"

#include <filesystem>

#include "devices/mouse_device.h"
#include "editors/colour_options.h"
#include "editors/light_rules.h"
#include "editors/light_sync.h"
#include "devices/lighting_thread.h"
#include "profiles/program_folders.h"
#include "ui/colour_select_window.h"
#include "ui/device_option.h"
#include "ui/family_name.h"
#include "ui/language_manager.h"
#include "ui/light_control.h"

namespace kestrion {
namespace {

namespace rules = lighting_editor;

constexpr const char* kLightStatus = "control_light_status";
constexpr const char* kLightOnText = "control_light_on_text";
constexpr const char* kLightOffText = "control_light_off_text";
constexpr const char* kSameLighting = "deng_same_mode";
constexpr const char* kStageColourPrefix = "DPI_color_option_";
constexpr int kPickerDpi = 96;

// Synchronised lighting plays the common effect: breathing, steady, blinking, colour cycle, off.
LightSync::Settings syncSettingsOf(const LightInfo& light, int effect)
{
    LightSync::Settings settings;
    settings.mode = static_cast<LightSync::Mode>(effect);
    settings.speed = light.speed;
    settings.brightness = light.brightness;
    settings.colour = {light.red, light.green, light.blue};
    settings.rainbow = light.multiColor != 0;
    return settings;
}

}  // namespace

bool CMainWnd::routeLightingClick(const QString& name)
{
    if (name == QLatin1String(kSameLighting)) {
        applySameLighting();
        return true;
    }
    const ui::FamilyName family = ui::splitFamilyName(name);
    if (family.prefix == QLatin1String(kStageColourPrefix)) {
        openStageColour(family.index);
        return true;
    }
    return false;
}

void CMainWnd::setLightControl(bool on)
{
    const bool changed = on != m_lightControl;
    m_lightControl = on;
    showLightControl();
    for (DeviceRecord& record : m_devices)
        record.device->setLightControl(on);
    if (changed)
        emit lightControlChanged(on);
}

void CMainWnd::showLightControl()
{
    if (QWidget* status = control(QString::fromLatin1(kLightStatus)))
        m_resources.language.setTextId(status, QString::fromLatin1(m_lightControl ? kLightOnText : kLightOffText));
}

ui::CColorSelectWnd* CMainWnd::colourPicker() const
{
    return m_colourPicker;
}

void CMainWnd::openStageColour(int stage)
{
    auto* mouse = qobject_cast<CQuellonMouseDevice*>(selectedDevice());
    if (m_colourPicker || !mouse)
        return;
    const std::vector<DpiStage> stages = mouse->profile().GetDpiStages();
    if (stage < 0 || stage >= static_cast<int>(stages.size()))
        return;
    const std::string folder = userDataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ColourOptionsFile file(folder + "/" + ColourOptionsFile::kFileName,
                           programDataDir() + "/" + ColourOptionsFile::kFileName);
    auto* picker = new ui::CColorSelectWnd(m_resources, std::move(file), this);
    m_colourPicker = picker;
    picker->setScale(kPickerDpi);
    const DpiStage& current = stages[stage];
    picker->setColour(rules::colourWord(current.red, current.green, current.blue));
    picker->enableSevenColour(false);
    connect(picker, &QDialog::finished, this,
            [this, picker, stage, target = QPointer<CQuellonMouseDevice>(mouse)](int result) {
                const std::uint32_t colour = picker->chosenColour();
                m_colourPicker = nullptr;
                picker->deleteLater();
                if (result == ui::CColorSelectWnd::kConfirmed && target)
                    target->setStageColour(stage, rules::redOf(colour), rules::greenOf(colour), rules::blueOf(colour));
            });
    picker->openOverParent();
}

// Every other online device takes the selected one's lighting in its own mode for the same
// effect, and synchronised lighting plays that effect.
void CMainWnd::applySameLighting()
{
    CQuellonUSBDevice* source = selectedDevice();
    const std::optional<LightInfo> sourceLight = source ? source->lightRecord() : std::nullopt;
    if (!sourceLight)
        return;
    const LightInfo light = *sourceLight;
    const int sourceKind = source->pageSetup().deviceKind;
    const auto column = rules::columnOfKind(sourceKind);
    const auto effect = column ? rules::commonEffectOf(*column, light.mode) : std::nullopt;
    if (!effect)
        return;
    for (DeviceRecord& record : m_devices) {
        CQuellonUSBDevice* target = record.device;
        const std::optional<LightInfo> targetLight = target->lightRecord();
        if (target == source || !targetLight || !record.entry->isOnline())
            continue;
        const auto same = rules::sameLightingFor(light, sourceKind, *targetLight, target->pageSetup().deviceKind);
        if (same) {
            target->applyLight(*same);
            target->announceProfile();
        }
    }
    if (m_lightSync)
        m_lightSync->configure(syncSettingsOf(light, *effect));
}

// Synchronised lighting runs while at least two online entries have their light-sync option
// selected, and then lights every online device alike. When devices come or go and fewer than two
// stay selected, the option is cleared everywhere; a choice the user just made is left, so that a
// second one can follow. Each editor is told whether the same lighting command makes sense (more
// than one device online).
void CMainWnd::refreshLightSync(bool userChoice)
{
    std::vector<CQuellonUSBDevice*> online;
    int taking = 0;
    for (DeviceRecord& record : m_devices) {
        if (!record.entry->isOnline())
            continue;
        online.push_back(record.device);
        if (record.entry->isSynchro())
            ++taking;
    }
    if (taking < 2 && !userChoice) {
        for (DeviceRecord& record : m_devices)
            record.entry->setSynchro(false);
    }
    std::vector<CQuellonUSBDevice*> lit = taking < 2 ? std::vector<CQuellonUSBDevice*>{} : online;
    // The sync thread hands colours out under the lock: once the list is changed no colour reaches
    // a device that left it, so its own effect, given back below, stays.
    {
        std::lock_guard lock(m_syncLock);
        m_syncDevices = lit;
    }
    for (DeviceRecord& record : m_devices) {
        if (ui::CLightControlUI* editor = record.view->lightEditor())
            editor->setSameModeOffered(online.size() > 1);
        if (std::find(lit.begin(), lit.end(), record.device) == lit.end())
            record.device->showSyncColour(std::nullopt);
    }
    m_syncTakingPart = !lit.empty();
    if (m_lightSync && m_syncTakingPart)
        m_lightSync->wake();
}

void CMainWnd::startLightSync()
{
    auto participants = [this] { return m_syncTakingPart.load(); };
    auto sink = [this](const KeyColour& colour) {
        std::lock_guard lock(m_syncLock);
        for (CQuellonUSBDevice* device : m_syncDevices) {
            if (device->lightControl())
                device->showSyncColour(colour);
        }
    };
    m_lightSync = std::make_unique<LightSyncThread>(participants, sink, LightingThread::steadyMilliseconds);
    m_lightSync->start();
}

void CMainWnd::stopLightSync()
{
    if (m_lightSync)
        m_lightSync->stop();
}

}  // namespace kestrion

// Settings as scripts read and write them: typed, in the units and names the window shows.
#include "shell/main_window/main_window.h"

#include "devices/setting_text.h"
#include "shell/device_manager/device_models.h"
#include "ui/device_icons.h"
#include "ui/language_manager.h"

namespace kestrion {
namespace {

// Scripts read names in English, whatever language the window shows.
constexpr const char* kEnglishTexts = "English.xml";

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

EnglishText englishOf(const QHash<QString, QString>& texts)
{
    return [texts](std::string_view id) {
        const QString key = fromView(id);
        return texts.value(key, key).toStdString();
    };
}

std::optional<SettingInfo> infoNamed(CQuellonUSBDevice* device, const QString& name)
{
    const std::string wanted = name.toStdString();
    for (SettingInfo& info : device->settings()) {
        if (info.name == wanted)
            return std::move(info);
    }
    return std::nullopt;
}

QString unknownSetting(const CQuellonUSBDevice* device, const QString& name)
{
    return QStringLiteral("there is no setting named \"%1\" on this %2").arg(name, device->pageSetup().kindName.toLower());
}

}  // namespace

std::vector<CMainWnd::SettingReport> CMainWnd::settingReports(CQuellonUSBDevice* device) const
{
    std::vector<SettingReport> reports;
    if (!device)
        return reports;
    const EnglishText english = englishOf(ui::LanguageManager::textsOf(m_resources.skin, QLatin1String(kEnglishTexts)));
    for (const SettingInfo& info : device->settings()) {
        const std::optional<int> value = device->setting(info.name);
        if (!value)
            continue;
        SettingReport report{fromView(info.name), fromView(settingTypeName(info.type)),
                             QString::fromStdString(kestrion::settingText(info, *value, english)), fromView(info.unit),
                             info.lowest, info.highest, {}};
        if (info.type == SettingType::Choice) {
            for (const std::string& choice : choiceNames(info, english))
                report.choices.append(QString::fromStdString(choice));
        }
        reports.push_back(report);
    }
    return reports;
}

QString CMainWnd::settingText(CQuellonUSBDevice* device, const QString& name, QString* text) const
{
    if (!device)
        return QStringLiteral("no device is known");
    for (const SettingReport& report : settingReports(device)) {
        if (report.name == name) {
            *text = report.value;
            return {};
        }
    }
    return unknownSetting(device, name);
}

QString CMainWnd::setSettingText(CQuellonUSBDevice* device, const QString& name, const QString& text)
{
    if (!device)
        return QStringLiteral("no device is known");
    const std::optional<SettingInfo> info = infoNamed(device, name);
    if (!info)
        return unknownSetting(device, name);
    const EnglishText english = englishOf(ui::LanguageManager::textsOf(m_resources.skin, QLatin1String(kEnglishTexts)));
    const std::optional<int> value = settingFromText(*info, text.trimmed().toStdString(), english);
    if (!value)
        return QStringLiteral("%1 cannot be %2; it takes %3")
            .arg(name, text, QString::fromStdString(allowedValues(*info, english)));
    return setPerformanceSetting(device, name, *value);
}

QString CMainWnd::englishKindName(const CQuellonUSBDevice* device) const
{
    for (const DeviceRecord& record : m_devices) {
        if (record.device != device || record.modelIndex < 0)
            continue;
        const DeviceModel& model = kDeviceModelTable[static_cast<std::size_t>(record.modelIndex)];
        const std::optional<ui::DeviceIcons> icons =
            ui::deviceIcons(static_cast<int>(model.deviceKind), static_cast<int>(model.interfaceRole));
        if (!icons)
            break;
        const QString id = QString::fromStdString(icons->toolTipId);
        return ui::LanguageManager::textsOf(m_resources.skin, QLatin1String(kEnglishTexts)).value(id, id);
    }
    return device ? device->pageSetup().kindName : QString();
}

}  // namespace kestrion

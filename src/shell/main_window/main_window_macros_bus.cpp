// Macro libraries and profiles from scripts: each change goes through the device's macro page or
// profile list, which show it and tell the device as their buttons do, without their questions.
#include "shell/main_window/main_window.h"

#include <QFileInfo>

#include "devices/keyboard_device.h"
#include "devices/mouse_device.h"
#include "pages/macro_control.h"
#include "profiles/macro_library.h"
#include "profiles/profile_names.h"
#include "ui/device_profile.h"

namespace kestrion {
namespace {

constexpr const char* kMacroSuffix = ".mac";

QString noMacros(const CQuellonUSBDevice* device)
{
    return device ? QStringLiteral("%1 has no macro library; a mouse or a keyboard has").arg(device->pageSetup().kindName)
                  : QStringLiteral("no device is known");
}

QString recording()
{
    return QStringLiteral("a macro is being recorded on the window's macro page; try again when it stops");
}

QString writeFailed()
{
    return QStringLiteral("the macro files could not be written");
}

// The keys of the current profile, to tell which play a macro; none for a device without keys.
std::vector<KeyEntry> keyListOf(CQuellonUSBDevice* device)
{
    if (auto* mouse = qobject_cast<CQuellonMouseDevice*>(device))
        return mouse->keyList();
    if (auto* keyboard = qobject_cast<CQuellonKeyboardDevice*>(device))
        return keyboard->keyList();
    return {};
}

// As the key functions name macros: the name written exactly so, else in any letter case; -1 for
// none.
int macroNamed(const MacroLibrary& library, const QString& name)
{
    const std::string wanted = name.toStdString();
    int similar = -1;
    for (int i = 0; i < library.count(); ++i) {
        if (library.nameAt(i) == wanted)
            return i;
        if (similar < 0 && sameProfileName(library.nameAt(i), wanted))
            similar = i;
    }
    return similar;
}

QString unknownMacro(const MacroLibrary& library, const QString& name)
{
    QStringList names;
    for (int i = 0; i < library.count(); ++i)
        names.append(QString::fromStdString(library.nameAt(i)));
    const QString known = names.isEmpty() ? QStringLiteral("the macro library is empty")
                                          : QStringLiteral("the macros are ") + names.join(QStringLiteral(", "));
    return QStringLiteral("no macro is named '%1'; %2").arg(name, known);
}

// The macro of that name on a device's macro page, or why a script cannot reach it (no macro
// page, a recording under way for a change, no such macro).
struct NamedMacro {
    CMacroControlUI* page = nullptr;
    int index = -1;
    QString refusal;
};

NamedMacro namedMacro(const CQuellonUSBDevice* device, DeviceView* view, const QString& name, bool change)
{
    CMacroControlUI* page = view ? view->macroPage() : nullptr;
    if (!page)
        return {nullptr, -1, noMacros(device)};
    if (change && page->isRecording())
        return {page, -1, recording()};
    const int index = macroNamed(page->library(), name);
    if (index < 0)
        return {page, -1, unknownMacro(page->library(), name)};
    return {page, index, {}};
}

// Why a script cannot change a device's profile list now: it has none, or its macro page records.
QString profileListRefusal(const ui::CDeviceProfileUI* selector, const DeviceView* view)
{
    if (!selector || !view)
        return QStringLiteral("no device with profiles is selected");
    if (view->macroPage() && view->macroPage()->isRecording())
        return recording();
    return {};
}

QString importRefusal(MacroImportResult result, const QString& path)
{
    switch (result) {
    case MacroImportResult::Imported:
    case MacroImportResult::Shortened:
        return {};
    case MacroImportResult::FileNameTooLong:
        return QStringLiteral("%1: the file name is too long for a macro name, at most 10 characters before .mac")
            .arg(path);
    case MacroImportResult::LimitReached:
        return QStringLiteral("the macro library is full: it holds at most %1 macros").arg(MacroLibrary::kMaxMacros);
    case MacroImportResult::NotAMacro:
        return QStringLiteral("%1 could not be read as a macro file").arg(path);
    case MacroImportResult::WriteFailed:
        break;
    }
    return writeFailed();
}

QString renameRefusal(MacroRenameResult result, const QString& newName)
{
    switch (result) {
    case MacroRenameResult::Renamed:
        return {};
    case MacroRenameResult::NoMacro:
        return QStringLiteral("the macro is gone");
    case MacroRenameResult::LeadingSpace:
        return QStringLiteral("a macro name cannot start with a space");
    case MacroRenameResult::Blank:
        return QStringLiteral("a macro name cannot be blank");
    case MacroRenameResult::Taken:
        return QStringLiteral("a macro is already named '%1' (in some letter case)").arg(newName);
    case MacroRenameResult::WriteFailed:
        break;
    }
    return writeFailed();
}

// The checks the profile list's rename makes, before anything is added.
QString profileNameRefusal(const QString& name, const QStringList& names)
{
    const std::string text = name.toStdString();
    switch (checkProfileName(text)) {
    case ProfileNameCheck::Empty:
        return QStringLiteral("a profile needs a name");
    case ProfileNameCheck::TooLong:
        return QStringLiteral("'%1' is too long for a profile name: at most %2 bytes").arg(name).arg(kMaxProfileNameBytes);
    case ProfileNameCheck::ForbiddenCharacter: {
        const std::string character = firstForbiddenCharacter(text);
        return QStringLiteral("a profile name cannot hold %1")
            .arg(character == " " ? QStringLiteral("a space") : QStringLiteral("'%1'").arg(QString::fromStdString(character)));
    }
    case ProfileNameCheck::Ok:
        break;
    }
    if (isBlankName(text))
        return QStringLiteral("a profile name cannot be blank");
    for (const QString& other : names) {
        if (sameProfileName(other.toStdString(), text))
            return QStringLiteral("a profile is already named '%1'").arg(other);
    }
    return {};
}

}  // namespace

QString CMainWnd::macroReports(CQuellonUSBDevice* device, std::vector<MacroReport>& macros)
{
    const DeviceView* view = viewOf(device);
    const CMacroControlUI* page = view ? view->macroPage() : nullptr;
    if (!page)
        return noMacros(device);
    std::vector<KeyReport> positions;
    keyReports(device, positions);
    const std::vector<KeyEntry> keys = keyListOf(device);
    const MacroLibrary& library = page->library();
    for (int i = 0; i < library.count(); ++i) {
        MacroReport report{i, QString::fromStdString(library.nameAt(i)), 0, {}};
        if (const std::optional<Json::Value> events = library.eventsAt(i))
            report.events = static_cast<int>(events->size());
        for (std::size_t key = 0; key < keys.size() && key < positions.size(); ++key) {
            if (MacroLibrary::keysPlayMacro({keys[key]}, i))
                report.keys.append(positions[key].name);
        }
        macros.push_back(report);
    }
    return {};
}

QString CMainWnd::importMacroFrom(CQuellonUSBDevice* device, const QString& path, QString* importedName)
{
    DeviceView* view = viewOf(device);
    CMacroControlUI* page = view ? view->macroPage() : nullptr;
    if (!page)
        return noMacros(device);
    if (page->isRecording())
        return recording();
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("no such file: %1").arg(path);
    // The page's open dialog offers macro files only.
    if (!path.endsWith(QLatin1String(kMacroSuffix), Qt::CaseInsensitive) || !file.isFile())
        return QStringLiteral("%1 is not a %2 file").arg(path, QLatin1String(kMacroSuffix));
    if (const QString refused = importRefusal(page->importFile(path), path); !refused.isEmpty())
        return refused;
    if (importedName)
        *importedName = QString::fromStdString(page->library().nameAt(page->library().count() - 1));
    return {};
}

QString CMainWnd::exportMacroTo(CQuellonUSBDevice* device, const QString& name, const QString& path)
{
    const NamedMacro macro = namedMacro(device, viewOf(device), name, false);
    if (!macro.refusal.isEmpty())
        return macro.refusal;
    const MacroLibrary& library = macro.page->library();
    switch (library.exportMacro(macro.index, path.toStdString())) {
    case MacroExportResult::Exported:
        return {};
    case MacroExportResult::NoMacro:
    case MacroExportResult::NoFile:
        return QStringLiteral("the macro '%1' has no steps saved yet; there is nothing to export")
            .arg(QString::fromStdString(library.nameAt(macro.index)));
    case MacroExportResult::WriteFailed:
        break;
    }
    return QStringLiteral("%1 could not be written").arg(path);
}

QString CMainWnd::renameMacroNamed(CQuellonUSBDevice* device, const QString& name, const QString& newName)
{
    const NamedMacro macro = namedMacro(device, viewOf(device), name, true);
    if (!macro.refusal.isEmpty())
        return macro.refusal;
    // The page refuses a name some macro has in any letter case, its own one included; a script
    // changing only the case of a name is refused the same way.
    return renameRefusal(macro.page->renameAt(macro.index, newName.toStdString()), newName);
}

QString CMainWnd::deleteMacroNamed(CQuellonUSBDevice* device, const QString& name)
{
    const NamedMacro macro = namedMacro(device, viewOf(device), name, true);
    if (!macro.refusal.isEmpty())
        return macro.refusal;
    switch (macro.page->removeAt(macro.index)) {
    case MacroRemoveResult::Removed:
        return {};
    case MacroRemoveResult::NoMacro:
        return QStringLiteral("the macro is gone");
    case MacroRemoveResult::ProfilesNotUpdated:
        return QStringLiteral("the macro is deleted, but a profile's keys could not be written");
    case MacroRemoveResult::WriteFailed:
        break;
    }
    return writeFailed();
}

QString CMainWnd::addProfileNamed(CQuellonUSBDevice* device, const QString& name)
{
    ui::CDeviceProfileUI* selector = profileSelectorOf(device);
    if (const QString refused = profileListRefusal(selector, viewOf(device)); !refused.isEmpty())
        return refused;
    if (const QString refused = profileNameRefusal(name, profileNamesOf(device)); !refused.isEmpty())
        return refused;
    switch (selector->addAndSelect()) {
    case ProfileAddResult::Added:
        break;
    case ProfileAddResult::LimitReached:
        return QStringLiteral("the device already has the most profiles it can keep");
    case ProfileAddResult::WriteFailed:
        return QStringLiteral("the profile could not be written");
    }
    const QString given = profileNamesOf(device).value(selectedProfileOf(device));
    if (selector->renameSelected(name) != ProfileRenameResult::Renamed)
        return QStringLiteral("the profile was added as %1, but it could not be named %2").arg(given, name);
    return {};
}

QString CMainWnd::deleteProfileNamed(CQuellonUSBDevice* device, const QString& name)
{
    ui::CDeviceProfileUI* selector = profileSelectorOf(device);
    if (const QString refused = profileListRefusal(selector, viewOf(device)); !refused.isEmpty())
        return refused;
    const QStringList names = profileNamesOf(device);
    const int index = names.indexOf(name);
    if (index < 0)
        return QStringLiteral("no profile is named \"%1\"").arg(name);
    if (names.size() < 2)
        return QStringLiteral("\"%1\" is the last profile, which is never deleted").arg(name);
    return selector->deleteAt(index) ? QString() : QStringLiteral("the profile list could not be written");
}

}  // namespace kestrion

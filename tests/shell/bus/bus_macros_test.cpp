// Macro libraries from scripts: listed, imported, exported, renamed and deleted per device, and
// profiles added and deleted, each as the window's macro page and profile list do it.
#include "shell/bus/bus_fixture.h"

#include <QComboBox>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>

#include <filesystem>

#include "devices/mouse_pad_device.h"
#include "devices/mouse_transfer.h"
#include "pages/macro_control.h"
#include "ui/device_profile.h"

namespace kestrion {
namespace {

using test::waitFor;

// One key (button 4 of type 10) pressed and released, 25 ms apart, as the macro page saves it.
constexpr const char* kBurstFile = R"({
   "Events" : [
      { "Action" : "down", "Button" : 4, "Delay" : "25", "Type" : 10 },
      { "Action" : "up", "Button" : 4, "Delay" : "25", "Type" : 10 }
   ],
   "Guid" : "20240101120000000",
   "MacroName" : "Burst",
   "Version" : 64
}
)";

// The same two events in the mouse's macro area: a container of one entry (magic, total length
// 30, one entry, its block at 18), the block's event count, then delay, type with the press bit,
// button.
const std::vector<int> kBurstOnDevice = {0xAA, 0x55, 30, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0,
                                         2, 0, 0, 0, 25, 0, 0x8A, 4, 25, 0, 0x0A, 4};

constexpr std::size_t kForward = 3;

class BusMacros : public ScriptedApplication {
protected:
    CMacroControlUI* macroPage() const { return mouseView()->macroPage(); }

    QStringList shownMacroNames() const
    {
        QStringList names;
        const auto* list = mouseView()->content()->findChild<QListWidget*>(QStringLiteral("macro_name_list"));
        for (int i = 0; list && i < list->count(); ++i)
            names.append(list->item(i)->text());
        return names;
    }

    QJsonArray listedMacros()
    {
        const CtlRun run = ctl({"--json", "macros"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).array();
    }

    FunctionKeyIndex keySlots(const std::vector<int>& table)
    {
        const std::vector<std::uint8_t> bytes(table.begin(), table.end());
        return functionKeyIndex(bytes.data(), bytes.size() / 3);
    }
};

// Imported by kestrion-ctl, bound to the forward button, renamed, exported and deleted: each step
// in the page's list, in `macros`, and for the bound key on the mouse, without a question asked.
TEST_F(BusMacros, AMacroFileGoesThroughTheLibraryAsOnTheMacroPage)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const std::vector<int> factory = keyTable();
    const FunctionKeyIndex slot = keySlots(factory);
    const std::vector<int> ownFunction = storedKey(kForward);
    const std::string source = files.file("Burst.mac");
    test::writeFile(source, kBurstFile);

    const CtlRun imported = ctl({"macro", "import", QString::fromStdString(source)});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.out, "Burst\n");
    const CtlRun again = ctl({"macro", "import", QString::fromStdString(source)});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, "Burst_1\n") << "a name taken gets a number, as on the page";
    EXPECT_EQ(shownMacroNames(), (QStringList{"Burst", "Burst_1"}));

    ASSERT_EQ(ctl({"key", "set", QString::number(kForward), "macro:Burst"}).exitCode, 0);
    EXPECT_TRUE(waitFor([&] { return slotOf(keyTable(), slot[kForward]) == std::vector<int>{0x70, 0x00, 0x00}; }, 5000));
    EXPECT_TRUE(waitFor([&] { return sim.dump("macro", 0, static_cast<int>(kBurstOnDevice.size())) == kBurstOnDevice; }, 5000));
    EXPECT_EQ(sim.command("check macro"), "ok valid entries=1 events=2");
    QJsonArray macros = listedMacros();
    ASSERT_EQ(macros.size(), 2);
    EXPECT_EQ(macros[0].toObject()["index"].toInt(), 0);
    EXPECT_EQ(macros[0].toObject()["name"].toString(), "Burst");
    EXPECT_EQ(macros[0].toObject()["events"].toInt(), 2);
    EXPECT_EQ(macros[0].toObject()["keys"].toArray(), QJsonArray{"Forward"});
    EXPECT_TRUE(macros[1].toObject()["keys"].toArray().isEmpty());
    EXPECT_EQ(ctl({"macros"}).out, "0\tBurst\t2\tForward\n1\tBurst_1\t2\t\n");

    // Renamed, the key still plays it: it names the macro by its place.
    ASSERT_TRUE(waitFor([&] { return !window.mouse()->hasDeviceWork(); }, 5000));
    const std::size_t asked = prompts.size();
    const CtlRun renamed = ctl({"macro", "rename", "Burst", "Spray"});
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err.toStdString();
    EXPECT_EQ(shownMacroNames(), (QStringList{"Spray", "Burst_1"}));
    EXPECT_TRUE(ctl({"keys"}).out.contains("\n3\tForward\tmacro:Spray:once\n")) << ctl({"keys"}).out.toStdString();
    EXPECT_EQ(slotOf(keyTable(), slot[kForward]), (std::vector<int>{0x70, 0x00, 0x00}));
    EXPECT_EQ(storedKey(kForward), (std::vector<int>{0x70, 0x00, 0x00}));

    // Exported byte for byte as the library keeps it, ".mac" added as the save dialog adds it.
    const std::string exported = files.file("copy");
    ASSERT_EQ(ctl({"macro", "export", "Spray", QString::fromStdString(exported)}).exitCode, 0);
    ASSERT_TRUE(std::filesystem::is_regular_file(exported + ".mac"));
    EXPECT_EQ(test::readFile(exported + ".mac"), test::readFile(macroPage()->library().macroPath(0).string()));
    EXPECT_EQ(test::readFile(exported + ".mac"), kBurstFile);

    // Deleted while a key plays it: the key gets its own function back, everywhere.
    const CtlRun deleted = ctl({"macro", "delete", "Spray"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(prompts.size(), asked) << "a script's call asks nobody";
    EXPECT_EQ(shownMacroNames(), QStringList{"Burst_1"});
    EXPECT_TRUE(waitFor([&] { return slotOf(keyTable(), slot[kForward]) == slotOf(factory, slot[kForward]); }, 5000));
    EXPECT_TRUE(ctl({"keys"}).out.contains("\n3\tForward\tmouse:forward\n"));
    EXPECT_TRUE(waitFor([&] { return storedKey(kForward) == ownFunction; }, 5000));
    macros = listedMacros();
    ASSERT_EQ(macros.size(), 1);
    EXPECT_EQ(macros[0].toObject()["name"].toString(), "Burst_1");
    EXPECT_EQ(macros[0].toObject()["index"].toInt(), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(exported + ".mac")) << "the export is the script's own";
}

// What the tool refuses, each in one line, and the library, the keys and the files as they were.
TEST_F(BusMacros, RefusedMacroRequestsChangeNothing)
{
    ASSERT_NO_FATAL_FAILURE(addMouseMacro("Reload"));
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    sim.command("plug pad");
    int padIndex = -1;
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < window.deviceCount(); ++i) {
            if (qobject_cast<CQuellonMousePadDevice*>(window.deviceAt(i)))
                padIndex = i;
        }
        return padIndex >= 0;
    }, 5000));
    const QString pad = QString::number(padIndex);
    const std::string notAMacro = files.file("notes.mac");
    test::writeFile(notAMacro, "not a macro");
    const std::string text = files.file("Reload.txt");
    test::writeFile(text, kBurstFile);
    const QString missing = QString::fromStdString(files.file("missing.mac"));
    const std::string library = deviceDataFolder(kMouseKind) + "/macro.config";
    const std::string indexBefore = test::readFile(library);
    const std::vector<int> table = keyTable();

    struct Case {
        QStringList arguments;
        int exitCode;
        QString said;
    };
    const Case cases[] = {
        {{"macro", "import", missing}, 1, "kestrion-ctl: macro import: no such file: " + missing},
        {{"macro", "import", QString::fromStdString(notAMacro)}, 1,
         QString::fromStdString(notAMacro) + " could not be read as a macro file"},
        {{"macro", "import", QString::fromStdString(text)}, 1, QString::fromStdString(text) + " is not a .mac file"},
        {{"macro", "export", "Nope", QString::fromStdString(files.file("out.mac"))}, 1,
         "no macro is named 'Nope'; the macros are Reload"},
        {{"macro", "rename", "Nope", "Other"}, 1, "no macro is named 'Nope'; the macros are Reload"},
        {{"macro", "rename", "Reload", "RELOAD"}, 1, "a macro is already named 'RELOAD'"},
        {{"macro", "rename", "Reload", " Lead"}, 1, "cannot start with a space"},
        {{"macro", "delete", "Nope"}, 1, "no macro is named 'Nope'; the macros are Reload"},
        {{"--device", pad, "macros"}, 1, "MousePad has no macro library; a mouse or a keyboard has"},
        {{"--device", pad, "macro", "delete", "Reload"}, 1, "MousePad has no macro library"},
        {{"macro", "rename", "Reload"}, 2, "macro takes import FILE, export NAME FILE, rename NAME NEWNAME or delete NAME"},
        {{"macros", "now"}, 2, "macros takes no arguments, got 'now'"},
    };
    for (const Case& c : cases) {
        const std::string command = c.arguments.join(' ').toStdString();
        const CtlRun run = ctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << command;
        EXPECT_TRUE(run.err.contains(c.said)) << command << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.trimmed().contains(QLatin1Char('\n'))) << command << ": not one line";
    }

    // kestrion-ctl names files from where it runs; another caller's relative path is refused.
    QDBusConnection caller = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("macro exporter"));
    QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ConfigBus::kService), QLatin1String(ConfigBus::kPath),
                                                          QLatin1String(ConfigBus::kInterface), QStringLiteral("ExportMacro"));
    message << QStringLiteral("Reload") << QStringLiteral("relative");
    QDBusPendingCall relative = caller.asyncCall(message);
    ASSERT_TRUE(waitFor([&] { return relative.isFinished(); }));
    EXPECT_EQ(relative.error().name(), QString::fromLatin1(ConfigBus::kInvalidArgument));
    EXPECT_EQ(relative.error().message(), "relative.mac is not an absolute path");
    EXPECT_FALSE(std::filesystem::exists("relative.mac"));
    QDBusConnection::disconnectFromBus(QStringLiteral("macro exporter"));

    EXPECT_EQ(test::readFile(library), indexBefore);
    EXPECT_EQ(shownMacroNames(), QStringList{"Reload"});
    EXPECT_EQ(keyTable(), table);
    EXPECT_FALSE(std::filesystem::exists(files.file("out.mac")));
}

// Added profiles are selected as the add button selects them; deleting another keeps the
// selection, deleting the selected one selects the one before it, and the last one stays.
TEST_F(BusMacros, ProfilesAreAddedAndDeletedAsInTheProfileList)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const QStringList before = window.profileNamesOf(window.mouse());
    ASSERT_FALSE(before.isEmpty());
    const auto selected = [this] { return window.profileNamesOf(window.mouse()).value(window.selectedProfileOf(window.mouse())); };

    ASSERT_EQ(ctl({"profile", "add", "Night"}).exitCode, 0);
    EXPECT_EQ(window.profileNamesOf(window.mouse()), before + QStringList{"Night"});
    EXPECT_EQ(selected(), "Night");
    EXPECT_EQ(mouseView()->profileSelector()->selector()->currentText(), "Night");
    EXPECT_TRUE(ctl({"profiles"}).out.contains("* Night\n"));

    struct Case {
        QStringList arguments;
        const char* said;
    };
    const Case cases[] = {
        {{"profile", "add", "NIGHT"}, "a profile is already named 'Night'"},
        {{"profile", "add", "Night out"}, "cannot hold a space"},
        {{"profile", "add", "Seventeen-letters"}, "too long for a profile name"},
        {{"profile", "delete", "Nope"}, "no profile is named \"Nope\""},
    };
    for (const Case& c : cases) {
        const CtlRun run = ctl(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.said)) << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
    }
    EXPECT_EQ(window.profileNamesOf(window.mouse()), before + QStringList{"Night"});

    ASSERT_EQ(ctl({"profile", "add", "Day"}).exitCode, 0);
    ASSERT_EQ(ctl({"profile", "delete", "Night"}).exitCode, 0);
    EXPECT_EQ(window.profileNamesOf(window.mouse()), before + QStringList{"Day"});
    EXPECT_EQ(selected(), "Day") << "deleting another profile leaves the selection alone";
    ASSERT_EQ(ctl({"profile", "delete", "Day"}).exitCode, 0);
    EXPECT_EQ(window.profileNamesOf(window.mouse()), before);
    EXPECT_EQ(selected(), before.last());
    EXPECT_EQ(mouseView()->profileSelector()->selector()->currentText(), before.last());

    for (const QString& name : before.mid(1))
        ASSERT_EQ(ctl({"profile", "delete", name}).exitCode, 0) << name.toStdString();
    const CtlRun last = ctl({"profile", "delete", before.first()});
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_TRUE(last.err.contains("is the last profile")) << last.err.toStdString();
    EXPECT_EQ(window.profileNamesOf(window.mouse()), QStringList{before.first()});
}

}  // namespace
}  // namespace kestrion

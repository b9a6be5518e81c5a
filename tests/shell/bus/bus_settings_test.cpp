// Every setting of every device described, read and set by name from scripts.
#include "shell/bus/bus_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>
#include <utility>

#include "devices/keyboard_device.h"
#include "devices/keyboard_settings.h"
#include "devices/mouse_pad_device.h"

namespace kestrion {
namespace {

using test::waitFor;

// What a control of the page shows: the light editor's mode (its text id, which the list keeps
// with each mode), another list's position, or whether an option is checked.
QString shown(QWidget* control)
{
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        const QString id = list->currentData().toString();
        return id.startsWith(QLatin1String("light_mode_")) ? id : QString::number(list->currentIndex());
    }
    if (auto* option = qobject_cast<QAbstractButton*>(control))
        return option->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    return QStringLiteral("no such control");
}

struct SettingCase {
    const char* name;
    const char* text;     // as the script writes it, and as settings reads it back
    const char* listed;   // the settings line
    int offset;           // in the device's settings page
    std::vector<int> bytes;
    const char* control;  // the page's control, and what it shows
    const char* shows;
};

TEST_F(ScriptedApplication, MouseSettingsSetByTheirReadableTextReachTheMouseAndItsPage)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const SettingCase cases[] = {
        {"report-rate", "250", "report-rate=250 Hz", kReportRateByte, {1}, "polling_rate_option_1", "checked"},
        {"debounce", "4", "debounce=4 ms", 81, {2}, "Anti_Shake_combo_timeSelect", "2"},
        {"logo-light", "breathing", "logo-light=breathing", 1, {1}, "logo_led_mode_combo", "1"},
        {"light-colour", "#FF8800", "light-colour=#FF8800", kLightColourByte, {0xFF, 0x88, 0x00}, nullptr, nullptr},
        {"light-mode", "breathing", "light-mode=breathing", -1, {}, "light_combo_modeSelect",
         "light_mode_breathing_text"},
    };
    for (const SettingCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CtlRun set = ctl({"set", row.name, row.text});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        if (row.offset >= 0) {
            EXPECT_EQ(sim.dump("settings", row.offset, static_cast<int>(row.bytes.size())), row.bytes)
                << "the mouse holds it when the command returns";
        }
        if (row.control) {
            EXPECT_EQ(shown(mouseView()->content()->findChild<QWidget*>(row.control)), row.shows);
        }
        EXPECT_EQ(ctl({"get", row.name}).out, QString::fromLatin1(row.text) + '\n');
        EXPECT_TRUE(ctl({"settings"}).out.split('\n').contains(row.listed)) << row.listed;
    }

    // The description carries what each setting takes.
    const CtlRun described = ctl({"--json", "settings"});
    ASSERT_EQ(described.exitCode, 0) << described.err.toStdString();
    QJsonObject debounce, doubleClick;
    for (const QJsonValue& row : QJsonDocument::fromJson(described.out.toUtf8()).array()) {
        const QString name = row.toObject().value("name").toString();
        if (name == "debounce")
            debounce = row.toObject();
        if (name == "double-click")
            doubleClick = row.toObject();
    }
    EXPECT_EQ(debounce.value("type").toString(), "choice");
    EXPECT_EQ(debounce.value("unit").toString(), "ms");
    EXPECT_EQ(debounce.value("value").toString(), "4");
    EXPECT_EQ(debounce.value("choices").toArray().last().toString(), "16");
    EXPECT_EQ(doubleClick.value("type").toString(), "number");
    EXPECT_EQ(doubleClick.value("lowest").toInt(), 200);
    EXPECT_EQ(doubleClick.value("highest").toInt(), 900);

    // The kind as the window names it, the reported kind kept.
    const QJsonArray devices = QJsonDocument::fromJson(ctl({"--json", "devices"}).out.toUtf8()).array();
    ASSERT_FALSE(devices.isEmpty());
    EXPECT_EQ(devices[0].toObject().value("kindName").toString(), "Mouse");
    EXPECT_EQ(devices[0].toObject().value("kind").toString(), "mouse");
}

// A mouse behind its receiver that is switched off cannot take a change: the command says the change
// waits (4), the profile and page keep it, and the mouse gets it when it is back.
TEST_F(ScriptedApplication, AChangeTheMouseCannotTakeNowIsToldAsWaiting)
{
    ASSERT_TRUE(start());
    sim.command("plug receiver");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] { return window.mouse()->dpiRange().has_value() && !window.mouse()->hasDeviceWork(); },
                        5000));
    const std::vector<int> before = sim.dump("settings", kReportRateByte, 1);
    ASSERT_EQ(before.size(), 1u);
    const bool slow = before[0] == 1;
    const QString wanted = slow ? QStringLiteral("500") : QStringLiteral("250");
    const std::vector<int> wantedWord{slow ? 2 : 1};
    sim.command("mouse off");

    const CtlRun run = ctl({"set", "report-rate", wanted});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("waits for the device")) << run.err.toStdString();
    EXPECT_EQ(sim.dump("settings", kReportRateByte, 1), before);
    EXPECT_EQ(ctl({"get", "report-rate"}).out, wanted + '\n');

    sim.command("mouse on");
    EXPECT_TRUE(waitFor([&] { return sim.dump("settings", kReportRateByte, 1) == wantedWord; }, 15000));
}

// A keyboard's key by its text, as a mouse button's: on the keyboard when the command returns; a
// function only a mouse has is refused and changes nothing.
TEST_F(ScriptedApplication, AKeyboardKeySetByItsTextIsOnTheKeyboardWhenTheCommandReturns)
{
    ASSERT_TRUE(start());
    sim.command("keyboard-product 0000");
    sim.command("plug keyboard");
    CQuellonKeyboardDevice* keyboard = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; window.entry(i) && !keyboard; ++i)
            keyboard = qobject_cast<CQuellonKeyboardDevice*>(window.deviceAt(i));
        return keyboard != nullptr;
    }, 3000));
    ASSERT_TRUE(waitFor([&] { return keyboard->keySlots() > 0 && !keyboard->hasDeviceWork(); }, 5000));

    const CtlRun set = ctl({"--device", "keyboard", "key", "set", "2", "key:Ctrl+J"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(sim.dump("keys", static_cast<int>(keySlotOffset(2)), 3, "keyboard"), (std::vector<int>{0x20, 0x01, 0x0D}));
    const CtlRun listed = ctl({"--device", "keyboard", "keys"});
    EXPECT_TRUE(listed.out.contains(QRegularExpression("\\n2\\t[^\\t]+\\tkey:Ctrl\\+J\\n"))) << listed.out.toStdString();

    const std::vector<int> table = sim.dump("keys", 0, static_cast<int>(keySlotOffset(8)), "keyboard");
    const CtlRun refused = ctl({"--device", "keyboard", "key", "set", "3", "dpi:up"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.err.isEmpty());
    EXPECT_EQ(sim.dump("keys", 0, static_cast<int>(keySlotOffset(8)), "keyboard"), table);
}

TEST_F(ScriptedApplication, PadLightingSetByItsReadableText)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    sim.command("plug pad");
    CQuellonMousePadDevice* pad = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < window.deviceCount(); ++i) {
            if (auto* found = qobject_cast<CQuellonMousePadDevice*>(window.deviceAt(i)))
                pad = found;
        }
        return pad && !pad->profile().GetProfilePath().empty() && !pad->hasDeviceWork();
    }, 5000));
    const auto breathing = std::find_if(pad->lightModes().begin(), pad->lightModes().end(), [](const LightModeEntry& mode) {
        return mode.name == "light_mode_breathing_text" && mode.visible;
    });
    ASSERT_NE(breathing, pad->lightModes().end());
    const SettingCase cases[] = {
        {"light-mode", "breathing", "light-mode=breathing", 1, {breathing->code}, "light_combo_modeSelect",
         "light_mode_breathing_text"},
        {"light-brightness", "2", "light-brightness=2", 2, {2}, nullptr, nullptr},
        {"light-multicolour", "on", "light-multicolour=on", 5, {1}, nullptr, nullptr},
    };
    for (const SettingCase& row : cases) {
        SCOPED_TRACE(row.name);
        const CtlRun set = ctl({"--device", "pad", "set", row.name, row.text});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        EXPECT_TRUE(waitFor([&] {
            return sim.dump("settings", row.offset, static_cast<int>(row.bytes.size()), "pad") == row.bytes;
        }, 5000));
        if (row.control) {
            EXPECT_EQ(shown(window.viewOf(pad)->content()->findChild<QWidget*>(row.control)), row.shows);
        }
        EXPECT_TRUE(ctl({"--device", "pad", "settings"}).out.split('\n').contains(row.listed)) << row.listed;
    }
    EXPECT_TRUE(ctl({"devices"}).out.contains("\tMouse pad\t"));
}

// A wrong name or value is told in one line naming what is allowed, and changes nothing.
TEST_F(ScriptedApplication, WrongSettingTextsAreRefusedInOneLineAndChangeNothing)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const std::vector<int> page = sim.dump("settings", 0, 87);
    const QString listed = ctl({"settings"}).out;
    const std::tuple<QStringList, int, const char*> refusals[] = {
        {{"--device", "7", "set", "debounce", "4"}, 1, "there is no device 7"},
        {{"set", "no-such-setting", "4"}, 1, "there is no setting named \"no-such-setting\" on this mouse"},
        {{"get", "no-such-setting"}, 1, "there is no setting named \"no-such-setting\""},
        {{"set", "debounce", "3"}, 1, "debounce cannot be 3; it takes one of 0, 2, 4, 6, 8, 10, 12, 14, 16 ms"},
        {{"set", "double-click", "1000"}, 1, "double-click cannot be 1000; it takes a number from 200 to 900 ms"},
        {{"set", "light-colour", "blue"}, 1, "light-colour cannot be blue; it takes a colour #RRGGBB"},
        {{"set", "ripple", "1"}, 1, "ripple cannot be 1; it takes on or off"},
        {{"set", "logo-light", "disco"}, 1, "logo-light cannot be disco; it takes one of static, breathing, wave"},
        {{"set", "debounce"}, 2, "set takes NAME VALUE"},
    };
    for (const auto& [words, exitCode, message] : refusals) {
        const CtlRun run = ctl(words);
        EXPECT_EQ(run.exitCode, exitCode) << words.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
    EXPECT_EQ(sim.dump("settings", 0, 87), page);
    EXPECT_EQ(ctl({"settings"}).out, listed);
}

}  // namespace
}  // namespace kestrion

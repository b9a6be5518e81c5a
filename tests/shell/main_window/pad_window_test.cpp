// The mouse pad beside the mouse, over devsim running as its own process.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <functional>

#include "devices/hs6533_device.h"
#include "devices/keyboard_device.h"
#include "devices/keyboard_settings.h"
#include "devices/mouse_pad_device.h"
#include "shell/main_window/window_fixture.h"
#include "ui/device_key_button.h"
#include "ui/light_control.h"

namespace kestrion {
namespace {

using test::Application;
using test::waitFor;

constexpr int kPadRedByte = 6;

template <typename Device>
Device* deviceOf(const CMainWnd& window)
{
    for (int i = 0; window.entry(i); ++i) {
        if (auto* device = qobject_cast<Device*>(window.deviceAt(i)))
            return device;
    }
    return nullptr;
}

// The pad alone: the headset shares its class.
CQuellonMousePadDevice* padOf(const CMainWnd& window)
{
    for (int i = 0; window.entry(i); ++i) {
        auto* pad = qobject_cast<CQuellonMousePadDevice*>(window.deviceAt(i));
        if (pad && !qobject_cast<CQuellonHS6533Device*>(pad))
            return pad;
    }
    return nullptr;
}

// The lighting reports the simulated headset has taken so far; -1 when it does not say.
long headsetReports(test::SimulatorProcess& sim)
{
    const std::string reply = sim.command("headset-reports");
    if (reply.rfind("ok ", 0) != 0)
        return -1;
    return std::stol(reply.substr(3));
}

// Waits until the device read its profile after arriving.
bool profileRead(CQuellonMousePadDevice& device)
{
    return waitFor([&] { return !device.profile().GetProfilePath().empty(); }, 3000);
}

ui::CDeviceOptionUI* entryOf(const CMainWnd& window, const QWidget* device)
{
    for (int i = 0; window.entry(i); ++i) {
        if (window.entry(i)->device() == device)
            return window.entry(i);
    }
    return nullptr;
}

TEST_F(Application, PadBesideTheMouseTakesItsLightingAndLeavesTheMouseWhenPulled)
{
    ASSERT_TRUE(start());
    sim.command("plug pad");
    ASSERT_TRUE(waitFor([&] { return padOf(window) != nullptr; }, 3000));
    CQuellonMousePadDevice* pad = padOf(window);
    DeviceView* padView = window.viewOf(pad);
    ASSERT_NE(padView, nullptr);
    // The factory profile's spectrum lights the zones at once.
    EXPECT_TRUE(waitFor([&] { return padView->lightButtons()[0]->lightColour().alpha() > 0; }, 2000))
        << padView->lightButtons()[0]->lightColour().name(QColor::HexArgb).toStdString();
    sim.command("plug cable");
    ui::CDeviceOptionUI* padEntry = entryOf(window, padView);
    ui::CDeviceOptionUI* mouseEntry = entryOf(window, window.viewOf(window.mouse()));
    ASSERT_TRUE(waitFor([&] { return padEntry->isOnline() && mouseEntry->isOnline(); }, 3000));
    EXPECT_TRUE(padEntry->isVisible() && mouseEntry->isVisible()) << "both in the selector";
    ASSERT_TRUE(waitFor([&] { return !pad->profile().GetProfilePath().empty(); }, 3000));
    EXPECT_TRUE(padEntry->timers().isActive(kTimerKeepAlive));
    EXPECT_EQ(padView->lightButtons().size(), 15);

    // The pad's own page, through its selector entry.
    QTest::mouseClick(padEntry->findChild<QAbstractButton*>("device_select"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.selectedDevice() == pad; }));
    ASSERT_TRUE(padView->lightEditor() && padView->lightEditor()->isVisible());

    // Static in the user's red: on the pad (page 0, its mode code 0), on disk, in the preview.
    auto* modes = padView->lightEditor()->findChild<QComboBox*>("light_combo_modeSelect");
    modes->setCurrentIndex(0);
    emit modes->activated(0);
    auto* red = padView->lightEditor()->findChild<QLineEdit*>("deng_edit_R");
    auto* green = padView->lightEditor()->findChild<QLineEdit*>("deng_edit_G");
    for (QLineEdit* edit : {green, red}) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, edit == red ? "201" : "0");
        QTest::keyClick(edit, Qt::Key_Return);
    }
    EXPECT_TRUE(waitFor([&] { return sim.dump("settings", kPadRedByte, 2, "pad") == std::vector<int>{201, 0}; }, 3000));
    EXPECT_EQ(sim.dump("settings", 1, 1, "pad"), std::vector<int>{0});
    CBasicProfiledata stored;
    stored.LoadProfile(pad->profile().GetProfilePath());
    EXPECT_EQ(stored.GetLightInfo().red, 201);
    EXPECT_TRUE(waitFor([&] {
        const QColor shown = padView->lightButtons()[7]->lightColour();
        return shown.red() == 201 && shown.green() == 0;
    }));

    // The pad announces a change of its own: its page is read again half a second later.
    sim.command("poke pad settings 12 5a");
    sim.command("notify pad 0401");
    EXPECT_TRUE(waitFor([&] { return pad->pageImage()[12] == 0x5A; }, 3000));
    // 0x0404 is only counted.
    sim.command("poke pad settings 12 5b");
    sim.command("notify pad 0404");
    EXPECT_TRUE(waitFor([&] { return pad->countedNotices() == 1; }, 2000));
    test::pause(700);
    EXPECT_EQ(pad->pageImage()[12], 0x5A);

    // Pulled: its entry goes, the mouse's page stays.
    sim.command("unplug pad");
    ASSERT_TRUE(waitFor([&] { return !padEntry->isOnline(); }, 3000));
    EXPECT_TRUE(mouseEntry->isOnline());
    EXPECT_EQ(window.selectedDevice(), window.mouse());
    EXPECT_FALSE(window.isControlShown("No_device_Link"));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(Application, HeadsetLightsTheToolDrivesGoOnWhileTheWindowIsAway)
{
    ASSERT_TRUE(start());
    sim.command("plug headset");
    ASSERT_TRUE(waitFor([&] { return deviceOf<CQuellonHS6533Device>(window) != nullptr; }, 3000));
    auto* headset = deviceOf<CQuellonHS6533Device>(window);
    ASSERT_TRUE(profileRead(*headset));
    // A changing effect: every frame is a new set of reports for the ear cups.
    LightInfo light = *headset->lightRecord();
    light.mode = 2;
    headset->applyLight(light);
    ASSERT_TRUE(waitFor([&] { return headsetReports(sim) > 0; }, 3000));

    window.hideToTray();
    ASSERT_TRUE(headset->windowHidden());
    const long whenHidden = headsetReports(sim);
    EXPECT_TRUE(waitFor([&] { return headsetReports(sim) > whenHidden + 20; }, 3000))
        << whenHidden << " then " << headsetReports(sim);
}

TEST_F(Application, SameLightingFromTheMouseReachesThePadTheHeadsetAndTheKeyboard)
{
    ASSERT_TRUE(start());
    sim.command("keyboard-product 0000");
    sim.command("plug cable,pad,headset");
    sim.command("plug keyboard");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] {
        return padOf(window) && deviceOf<CQuellonHS6533Device>(window) && deviceOf<CQuellonKeyboardDevice>(window);
    }, 3000));
    CQuellonMousePadDevice* pad = padOf(window);
    auto* headset = deviceOf<CQuellonHS6533Device>(window);
    auto* keyboard = deviceOf<CQuellonKeyboardDevice>(window);
    ASSERT_TRUE(profileRead(*pad) && profileRead(*headset));
    ASSERT_TRUE(waitFor([&] { return keyboard->keySlots() > 0 && !keyboard->hasDeviceWork(); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !window.mouse()->hasDeviceWork(); }, 5000));

    // The mouse steady in one colour.
    LightInfo light = *window.mouse()->lightRecord();
    light.mode = 3;
    light.red = 17;
    light.green = 34;
    light.blue = 51;
    window.mouse()->applyLight(light);
    window.mouse()->announceProfile();
    ASSERT_NE(mouseView()->lightEditor(), nullptr);
    auto* same = mouseView()->lightEditor()->findChild<QAbstractButton*>("deng_same_mode");
    ASSERT_NE(same, nullptr);
    ASSERT_TRUE(waitFor([&] { return !same->isHidden(); }, 2000)) << "offered with three devices online";
    QTest::mouseClick(entryOf(window, window.viewOf(window.mouse()))->findChild<QAbstractButton*>("device_select"),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.selectedDevice() == window.mouse(); }));
    QTest::mouseClick(same, Qt::LeftButton);
    ASSERT_EQ(window.mouse()->lightRecord()->red, 17);

    for (const char* device : {"pad", "headset"}) {
        EXPECT_TRUE(waitFor([&] { return sim.dump("settings", kPadRedByte, 3, device) == std::vector<int>{17, 34, 51}; },
                            3000))
            << device;
    }
    EXPECT_EQ(pad->lightRecord()->red, 17);
    EXPECT_EQ(headset->lightRecord()->blue, 51);
    // The keyboard's spectrum, by its own list, in the active profile's page.
    constexpr int kSpectrumCode = 3;
    EXPECT_TRUE(waitFor([&] {
        return sim.dump("settings", keyboard_page::kMode, 1, "keyboard") == std::vector<int>{kSpectrumCode}
               && sim.dump("settings", keyboard_page::kRed, 3, "keyboard") == std::vector<int>{17, 34, 51};
    }, 3000));
}

// Synchronised lighting, once two devices take part, lights every device online alike, the keyboard
// and a headset that does not take part included (steady white by default).
TEST_F(Application, SynchronisedLightingReachesEveryDeviceTheKeyboardIncluded)
{
    ASSERT_TRUE(start());
    sim.command("keyboard-product 0000");
    sim.command("plug cable,pad,headset");
    sim.command("plug keyboard");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] {
        return padOf(window) && deviceOf<CQuellonHS6533Device>(window) && deviceOf<CQuellonKeyboardDevice>(window);
    }, 3000));
    auto* keyboard = deviceOf<CQuellonKeyboardDevice>(window);
    auto* headset = deviceOf<CQuellonHS6533Device>(window);
    const auto allWhite = [](const std::vector<KeyColour>& keys) {
        return !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const KeyColour& k) {
            return k.red == 255 && k.green == 255 && k.blue == 255 && k.brightness > 0;
        });
    };
    const auto headsetKeys = [&] {
        std::vector<KeyColour> keys;
        for (const std::uint32_t colour : headset->previewColours())
            keys.push_back({std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour), std::uint8_t(colour >> 24)});
        return keys;
    };
    // The keyboard's own colour, once its first read (which would bring the keyboard's) is done.
    ASSERT_TRUE(waitFor([&] {
        return keyboard->keySlots() > 0 && !keyboard->hasDeviceWork() && profileRead(*headset);
    }, 10000));
    LightInfo red = *keyboard->lightRecord();
    red.red = 200;
    red.green = 0;
    red.blue = 0;
    keyboard->applyLight(red);
    ASSERT_TRUE(waitFor([&] { return !keyboard->frameKeys().empty() && !allWhite(keyboard->frameKeys()); }, 3000))
        << "the keyboard's own effect is not the sync colour";
    ASSERT_FALSE(allWhite(headsetKeys()));

    for (QWidget* device : {static_cast<QWidget*>(window.viewOf(window.mouse())), static_cast<QWidget*>(window.viewOf(padOf(window)))}) {
        auto* synchro = entryOf(window, device)->findChild<QAbstractButton*>("synchro_device_select");
        ASSERT_NE(synchro, nullptr);
        synchro->click();
    }
    EXPECT_TRUE(waitFor([&] { return allWhite(keyboard->frameKeys()); }, 3000)) << "the keyboard";
    EXPECT_TRUE(waitFor([&] { return allWhite(headsetKeys()); }, 3000)) << "the headset, not taking part";

    // One device leaves: synchronised lighting ends everywhere and each device shows its own again.
    auto* synchro = entryOf(window, window.viewOf(padOf(window)))->findChild<QAbstractButton*>("synchro_device_select");
    synchro->click();
    EXPECT_TRUE(waitFor([&] { return !allWhite(keyboard->frameKeys()); }, 3000));
}

// The pad's and the headset's effects, each by its own list: every control an effect offers changes
// the lighting page on the device, and direction, which the page has no byte for, is never offered.
TEST_F(Application, EveryEffectOffersExactlyTheControlsThatReachThePadAndTheHeadset)
{
    enum Control { Brightness, Speed, Red, SevenColours, Direction, kControls };
    // Page bytes: 2 brightness, 3 speed, 5 seven colours, 6 red; direction has none.
    constexpr int kByteOf[kControls] = {2, 3, 6, 5, -1};
    struct Device {
        const char* name;
        std::vector<std::array<bool, kControls>> offered;  // per effect, in the list's order
    };
    const Device devices[] = {
        {"pad",
         {{true, false, true, false, false},      // static
          {true, true, true, true, false},        // breathing
          {true, true, false, false, false},      // wave
          {true, true, false, false, false},      // spectrum
          {false, false, false, false, false}}},  // off
        {"headset",
         {{true, false, true, false, false},
          {true, true, true, true, false},
          {true, true, false, false, false},
          {false, false, false, false, false}}},
    };
    ASSERT_TRUE(start());
    sim.command("plug pad,headset");
    ASSERT_TRUE(waitFor([&] { return padOf(window) && deviceOf<CQuellonHS6533Device>(window); }, 3000));
    for (const Device& device : devices) {
        SCOPED_TRACE(device.name);
        CQuellonMousePadDevice* object = std::string(device.name) == "pad"
            ? padOf(window)
            : static_cast<CQuellonMousePadDevice*>(deviceOf<CQuellonHS6533Device>(window));
        ASSERT_TRUE(profileRead(*object));
        DeviceView* view = window.viewOf(object);
        QTest::mouseClick(entryOf(window, view)->findChild<QAbstractButton*>("device_select"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return window.selectedDevice() == object; }));
        ui::CLightControlUI* editor = view->lightEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        auto* modes = editor->findChild<QComboBox*>("light_combo_modeSelect");
        // The device's own effects come first; the custom lists' item and the gap before it follow.
        const int effects = static_cast<int>(device.offered.size());
        ASSERT_GE(modes->count(), effects);
        EXPECT_EQ(modes->itemData(effects - 1).toString(), "light_mode_off_text");
        auto* brightness = editor->findChild<QAbstractSlider*>("deng_light_slider");
        auto* speed = editor->findChild<QAbstractSlider*>("deng_speed_slider");
        auto* red = editor->findChild<QLineEdit*>("deng_edit_R");
        auto* seven = editor->findChild<QAbstractButton*>("deng_7color_check");
        auto* left = editor->findChild<QAbstractButton*>("deng_FXL_check");
        const QWidget* controls[kControls] = {brightness, speed, red, seven, left};
        const auto slide = [](QAbstractSlider* slider) {
            slider->setValue(slider->value() == slider->minimum() ? slider->maximum() : slider->minimum());
        };
        const std::function<void()> use[kControls] = {
            [&] { slide(brightness); },
            [&] { slide(speed); },
            [&] {
                red->setFocus();
                red->selectAll();
                QTest::keyClicks(red, QString::number((red->text().toInt() + 77) % 256));
                QTest::keyClick(red, Qt::Key_Return);
            },
            [&] { QTest::mouseClick(seven, Qt::LeftButton); },
            [] {},
        };
        for (int effect = 0; effect < effects; ++effect) {
            modes->setCurrentIndex(effect);
            emit modes->activated(effect);
            ASSERT_TRUE(waitFor([&] { return sim.dump("settings", 1, 1, device.name) == std::vector<int>{effect}; }, 3000))
                << "effect " << effect;
            for (int control = 0; control < kControls; ++control) {
                ASSERT_NE(controls[control], nullptr) << control;
                const bool offered = device.offered[effect][control];
                EXPECT_EQ(controls[control]->isEnabled(), offered) << "effect " << effect << " control " << control;
                if (!offered || kByteOf[control] < 0)
                    continue;
                const std::vector<int> before = sim.dump("settings", kByteOf[control], 1, device.name);
                use[control]();
                EXPECT_TRUE(waitFor([&] { return sim.dump("settings", kByteOf[control], 1, device.name) != before; }, 3000))
                    << "effect " << effect << " control " << control << " did not reach the device";
            }
        }
    }
}

}  // namespace
}  // namespace kestrion

// Key capture through a real X server: Xvfb with its XTEST extension, driven by xdotool, in front
// of the tool's window over devsim. Without an X server the tests skip and say why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <string>

#include "editors/key_function.h"
#include "pages/key_set_control.h"
#include "shell/main_window/window_fixture.h"
#include "shell/main_window/xvfb.h"

namespace kestrion {
namespace {

using test::waitFor;

using XServer = test::XvfbEnvironment;
const auto* const kServer = testing::AddGlobalTestEnvironment(new XServer("key_capture_x11_test"));

class KeyCaptureOnX11 : public test::Application {
protected:
    void SetUp() override
    {
        if (!XServer::missing().empty())
            GTEST_SKIP() << "no X server for the key capture test: " << XServer::missing();
        Application::SetUp();
    }


    // xdotool sends the keys through the server's XTEST extension to the window with the focus.
    static void press(const char* keys)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "--delay", "30", keys}), 0) << keys;
    }

    KeyCode keyCode(int key)
    {
        const KeyRecord record = window.mouse()->profile().GetKeyList()[static_cast<std::size_t>(key)].current;
        return {record.type, record.param1, record.param2};
    }

    // The key editor's working copy: captured keys go there until Apply.
    KeyCode edited()
    {
        const KeyRecord record = mouseView()->keyEditor()->entry().current;
        return {record.type, record.param1, record.param2};
    }

    bool editedBecomes(KeyCode code)
    {
        return waitFor([&] { return edited() == code; }, 3000);
    }
};

TEST_F(KeyCaptureOnX11, KeysPressedOnTheServerAreCapturedAndSwallowed)
{
    ASSERT_TRUE(start());
    sim.command("plug cable");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] { return window.mouse()->dpiRange().has_value(); }));
    window.activate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(find("key_Op_tab"), Qt::LeftButton);
    QTest::mouseClick(find("key_4"), Qt::LeftButton);
    const KeyCode stored = keyCode(4);
    auto* functions = find<QComboBox>("keyset_function_combo");
    functions->setCurrentIndex(functions->findData(KeyPage::Keyboard));
    emit functions->activated(functions->currentIndex());
    auto* keyEdit = find<QLineEdit>("keyset_keyboard_text_edit");
    QTest::mouseClick(keyEdit, Qt::LeftButton);
    ASSERT_TRUE(window.inputCapture().isActive());
    ASSERT_FALSE(window.inputCapture().isPaused());
    QSignalSpy exits(&window, &CMainWnd::exitRequested);

    // Right Shift with S: one modifier, always as its left-side bit, and the key by its position.
    press("Shift_R+s");
    EXPECT_TRUE(editedBecomes({0x20, 0x02, 0x16})) << int(edited().p1) << " " << int(edited().p2);
    EXPECT_EQ(keyEdit->text(), real.language.text("keyboard_key_S"));

    // Ctrl+Q would end the tool and Escape would hide the window: both are taken as keys instead,
    // each with the modifier held with it only.
    press("ctrl+q");
    EXPECT_TRUE(editedBecomes({0x20, 0x01, 0x14}));
    press("Escape");
    EXPECT_TRUE(editedBecomes({0x20, 0x00, 0x29}));
    press("KP_Enter");
    EXPECT_TRUE(editedBecomes({0x20, 0x00, 0x58}));
    QTest::qWait(100);
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(keyEdit->text(), real.language.text("keyboard_key_Num Enter"));
    EXPECT_EQ(keyCode(4), stored);

    // Tab leaves the key edit, which ends the capture; the captured key waits for Apply.
    press("Tab");
    EXPECT_TRUE(waitFor([&] { return !window.inputCapture().isActive(); }));
    EXPECT_FALSE(keyEdit->hasFocus());
    EXPECT_EQ(edited(), (KeyCode{0x20, 0x00, 0x58}));
    EXPECT_EQ(keyCode(4), stored);
}

}  // namespace
}  // namespace kestrion

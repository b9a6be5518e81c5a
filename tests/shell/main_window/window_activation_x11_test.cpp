// The window brought back when the tool is started again, on an X server of the test's own (Xvfb,
// without a window manager): xdotool does what a window manager does when it minimises a window,
// taking it off the screen without Qt hearing why. Without Xvfb or xdotool the test skips and
// says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <string>

#include "shell/main_window/window_fixture.h"
#include "shell/main_window/xvfb.h"

namespace kestrion {
namespace {

using test::waitFor;

using XServer = test::XvfbEnvironment;
const auto* const kServer = testing::AddGlobalTestEnvironment(new XServer("window_activation_x11_test"));

class WindowActivationOnX11 : public test::Application {
protected:
    void SetUp() override
    {
        if (!XServer::missing().empty())
            GTEST_SKIP() << "no X server for the activation test: " << XServer::missing();
        Application::SetUp();
    }

    // The window taken off the screen as a window manager minimising it does, Qt not told why.
    void unmapBehindQtsBack()
    {
        const QString id = QString::number(window.winId());
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"windowunmap", "--sync", id}), 0);
        ASSERT_TRUE(waitFor([&] { return !window.windowHandle()->isExposed(); }));
    }

    bool shownInFront()
    {
        return waitFor([&] {
            return window.isVisible() && !window.isMinimized() && window.windowHandle()->isExposed();
        }, 5000) && QTest::qWaitForWindowActive(&window);
    }
};

TEST_F(WindowActivationOnX11, StartingAgainBringsBackAWindowMinimisedOrTakenOffTheScreen)
{
    ASSERT_TRUE(start());
    window.activate();
    ASSERT_TRUE(shownInFront());

    // Esc puts the window away (minimised: the test's desktop has no tray), and the window
    // manager takes it off the screen.
    QTest::keyClick(&window, Qt::Key_Escape);
    ASSERT_TRUE(window.isMinimized() || window.isHidden());
    if (window.isVisible())
        unmapBehindQtsBack();
    window.activate();
    EXPECT_TRUE(shownInFront()) << "after Esc";

    // Minimised by the window manager alone: Qt still takes the window for shown and not minimised.
    unmapBehindQtsBack();
    ASSERT_TRUE(window.isVisible() && !window.isMinimized());
    window.activate();
    EXPECT_TRUE(shownInFront()) << "after the window manager took it off the screen";
}

}  // namespace
}  // namespace kestrion

// The focused window's process on an X server of the test's own (Xvfb, no window manager): the
// test does what a window manager does, naming the active window on the root, and what a
// program does, naming its process on its window.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <vector>

#include "platform/x11_focus_watch.h"
#include "shell/main_window/xvfb.h"
#include "support/ewmh_desktop.h"

namespace kestrion {
namespace {

using XServer = test::XvfbEnvironment;
const auto* const kServer = testing::AddGlobalTestEnvironment(new XServer("x11_focus_watch_test"));

TEST(X11FocusWatch, FollowsTheActiveWindowsProcessAsTheServerTellsIt)
{
    if (!XServer::missing().empty())
        GTEST_SKIP() << XServer::missing();
    test::EwmhDesktop desktop;
    const xcb_window_t game = desktop.window(4242);
    desktop.focus(game);

    const std::unique_ptr<X11FocusWatch> watch = X11FocusWatch::create();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->focusedProcess(), 4242) << "read when it starts";
    QSignalSpy changes(watch.get(), &X11FocusWatch::focusedProcessChanged);

    const xcb_window_t editor = desktop.window(5151);
    const xcb_window_t nameless = desktop.window(0);
    struct Step {
        xcb_window_t focused;
        qint64 pid;
    };
    const Step steps[] = {{editor, 5151}, {game, 4242}, {nameless, 0}, {game, 4242}, {XCB_WINDOW_NONE, 0}};
    for (const Step& step : steps) {
        const qsizetype before = changes.size();
        desktop.focus(step.focused);
        ASSERT_TRUE(changes.size() > before || changes.wait(3000)) << step.pid;
        EXPECT_EQ(watch->focusedProcess(), step.pid);
        EXPECT_EQ(changes.last().at(0).toLongLong(), step.pid);
    }
    desktop.focus(XCB_WINDOW_NONE);
    QTest::qWait(100);
    EXPECT_EQ(changes.size(), static_cast<qsizetype>(std::size(steps))) << "a property set again to the same window is no change";
}

}  // namespace
}  // namespace kestrion

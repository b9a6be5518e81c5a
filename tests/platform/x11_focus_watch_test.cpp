// The focused window's process on an X server of the test's own (Xvfb, no window manager): the
// test does what a window manager does, naming the active window on the root, and what a
// program does, naming its process on its window.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

#include "platform/x11_focus_watch.h"
#include "shell/main_window/xvfb.h"

namespace kestrion {
namespace {

using XServer = test::XvfbEnvironment;
const auto* const kServer = testing::AddGlobalTestEnvironment(new XServer("x11_focus_watch_test"));

// A window manager and its programs' windows, on a connection of their own.
class Desktop {
public:
    Desktop() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_active = atom("_NET_ACTIVE_WINDOW");
        m_pid = atom("_NET_WM_PID");
    }
    ~Desktop() { xcb_disconnect(m_connection); }

    // A program's window; pid 0 leaves _NET_WM_PID unset.
    xcb_window_t window(std::uint32_t pid)
    {
        const xcb_window_t id = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, id, m_root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid != 0)
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(m_connection);
        return id;
    }

    void focus(xcb_window_t window)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_active = XCB_ATOM_NONE;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
};

TEST(X11FocusWatch, FollowsTheActiveWindowsProcessAsTheServerTellsIt)
{
    if (!XServer::missing().empty())
        GTEST_SKIP() << XServer::missing();
    Desktop desktop;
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

// The tool on a Wayland compositor: weston, nested on an Xvfb server of the test's own, shows the
// window; keys typed on that X server with xdotool reach weston's seat, and weston hands them to
// the window that has its keyboard as Wayland key events. (weston's headless back end has no seat,
// so no window there ever gets the keyboard.) Without weston, Xvfb, xdotool or Qt's Wayland
// platform plugin the tests skip and say why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editors/key_function.h"
#include "pages/key_set_control.h"
#include "shell/main_window/window_fixture.h"
#include "shell/main_window/xvfb.h"
#include "support/temp_dir.h"

namespace kestrion {
namespace {

using test::waitFor;

constexpr const char* kSocket = "kestrion-wayland-0";
constexpr auto kCompositorStart = std::chrono::seconds(10);
constexpr int kCompositorPollMs = 20;
constexpr int kXdotoolMs = 5000;

bool acceptsConnections(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// Xvfb, weston on it, and the test's application on weston. Both servers are told to end when the
// test process goes.
class Compositor : public testing::Environment {
public:
    void SetUp() override
    {
        missing() = absentPart();
        if (!missing().empty())
            return;
        const int display = test::startXvfb("1280x1024x24");
        if (display < 0) {
            missing() = "Xvfb did not start";
            return;
        }
        xDisplay() = ":" + std::to_string(display);
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string log = std::string(runtime ? runtime : "") + "/weston.log";
        if (!runtime || !startWeston(std::string(runtime) + "/" + kSocket, log)) {
            failure() = "weston did not start; its log:\n" + test::readFile(log);
            return;
        }
        setenv("WAYLAND_DISPLAY", kSocket, 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        // The windows go to weston alone, never to the X server beneath it.
        unsetenv("DISPLAY");
        static int argc = 1;
        static char program[] = "key_capture_wayland_test";
        static char* argv[] = {program, nullptr};
        // Kept for the life of the process, as the other test binaries keep theirs.
        static QApplication* app = new QApplication(argc, argv);
        static_cast<void>(app);
        // weston's seat has the keyboard while its X window has the X server's.
        if (!xdotool({"search", "--sync", "--class", "weston", "windowfocus", "--sync"}))
            failure() = "weston's window did not take the X server's keyboard focus";
    }

    static std::string& missing()
    {
        static std::string reason;
        return reason;
    }

    // What went wrong with the parts all installed.
    static std::string& failure()
    {
        static std::string reason;
        return reason;
    }

    static bool xdotool(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(xDisplay()));
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        const bool finished = tool.waitForFinished(kXdotoolMs);
        if (!finished)
            tool.kill();
        return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // Keys typed on the X server: weston's seat passes them to the window it gave its keyboard.
    static bool type(const char* keys) { return xdotool({"key", "--delay", "30", QString::fromLatin1(keys)}); }

private:
    static std::string& xDisplay()
    {
        static std::string name;
        return name;
    }

    static std::string absentPart()
    {
        for (const char* program : {"weston", "Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return std::string(program) + " is not installed";
        }
        const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
        if (platforms.entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty())
            return "Qt's Wayland platform plugin (qt6-wayland) is not installed";
        return {};
    }

    // weston's X11 back end, drawing in memory, on the Xvfb display; true once its socket takes
    // connections, false when it ends or does not get there in time.
    static bool startWeston(const std::string& socket, const std::string& log)
    {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            setenv("DISPLAY", xDisplay().c_str(), 1);
            // Its clients' messages and its own last words (Xvfb may end first) go to its log.
            const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (logFile >= 0) {
                dup2(logFile, STDOUT_FILENO);
                dup2(logFile, STDERR_FILENO);
            }
            const std::string socketOption = std::string("--socket=") + kSocket;
            const std::string logOption = "--log=" + log;
            execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", "--width=1280", "--height=960",
                   "--no-config", "--idle-time=0", socketOption.c_str(), logOption.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (child < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + kCompositorStart;
        while (std::chrono::steady_clock::now() < deadline) {
            if (acceptsConnections(socket))
                return true;
            if (waitpid(child, nullptr, WNOHANG) == child)
                return false;
            poll(nullptr, 0, kCompositorPollMs);
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        return false;
    }
};

const auto* const kCompositor = testing::AddGlobalTestEnvironment(new Compositor);

// Skips without the parts, fails when they are there but the compositor is not.
void requireCompositor()
{
    if (!Compositor::missing().empty())
        GTEST_SKIP() << "no Wayland compositor for the test: " << Compositor::missing();
    ASSERT_TRUE(Compositor::failure().empty()) << Compositor::failure();
}

class KeyCaptureOnWayland : public test::Application {
protected:
    void SetUp() override
    {
        requireCompositor();
        if (IsSkipped() || HasFatalFailure())
            return;
        Application::SetUp();
    }

    static void press(const char* keys) { ASSERT_TRUE(Compositor::type(keys)) << keys; }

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

struct TypedKey {
    const char* keys;
    KeyCode code;
    const char* textId;  // the key edit's text afterwards; nullptr: not checked
};

// Right Shift with S: one modifier, always as its left-side bit, and the key by its position.
// Ctrl+Q would end the tool and Escape would hide the window: both are taken as keys instead,
// each with the modifier held with it only. Keypad Enter comes apart from the main Enter.
constexpr TypedKey kTypedKeys[] = {
    {"Shift_R+s", {0x20, 0x02, 0x16}, "keyboard_key_S"},
    {"ctrl+q", {0x20, 0x01, 0x14}, nullptr},
    {"Escape", {0x20, 0x00, 0x29}, nullptr},
    {"KP_Enter", {0x20, 0x00, 0x58}, "keyboard_key_Num Enter"},
};

TEST_F(KeyCaptureOnWayland, KeysFromTheCompositorAreCapturedAndCtrlQAsksToQuitOnceTheEditIsLeft)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    ASSERT_TRUE(start());
    sim.command("plug cable");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] { return window.mouse()->dpiRange().has_value(); }));
    // Only the compositor gives a window the keyboard: weston does when it maps a new one. (Qt's
    // own wait for an active window does not wait on Wayland.)
    window.activate();
    ASSERT_TRUE(waitFor([&] { return window.isActiveWindow(); }, 5000));
    QTest::mouseClick(find("key_Op_tab"), Qt::LeftButton);
    ASSERT_TRUE(find("key_4")->isVisible());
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

    for (const TypedKey& typed : kTypedKeys) {
        press(typed.keys);
        EXPECT_TRUE(editedBecomes(typed.code)) << typed.keys << ": " << int(edited().type) << " " << int(edited().p1)
                                               << " " << int(edited().p2);
        if (typed.textId) {
            EXPECT_EQ(keyEdit->text(), real.language.text(typed.textId)) << typed.keys;
        }
    }
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(keyCode(4), stored);

    // Tab leaves the key edit, which ends the capture, and Ctrl+Q is the window's own again.
    press("Tab");
    ASSERT_TRUE(waitFor([&] { return !window.inputCapture().isActive(); }));
    EXPECT_FALSE(keyEdit->hasFocus());
    press("ctrl+q");
    EXPECT_TRUE(waitFor([&] { return exits.count() == 1; }));
}

// The program itself, started as the user starts it, over devsim with the mouse on its cable.
class ProgramOnWayland : public testing::Test {
protected:
    void SetUp() override
    {
        requireCompositor();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(sim.started());
        ASSERT_EQ(sim.command("plug cable").rfind("ok", 0), 0u);
    }

    test::QtApp app;
    test::SimulatorProcess sim;
    test::TempDir files;
};

TEST_F(ProgramOnWayland, ShowsItsWindowOnTheCompositorAndCtrlQEndsItCleanly)
{
    test::writeFile(files.file("leaks.supp"), test::knownLibraryLeaks());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRION_DEBUG"), QString::fromStdString(files.file("tool.log")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(files.file("config")));
    // Under the sanitizers the program's own leaks still count, those of the libraries do not.
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QString::fromStdString("suppressions=" + files.file("leaks.supp")));
    // Away from the user's session bus: the program runs without one.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    ASSERT_FALSE(environment.contains(QStringLiteral("DISPLAY")));
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KESTRION_APP), {});
    ASSERT_TRUE(tool.waitForStarted(5000));
    const bool shown = waitFor(
        [&] { return test::readFile(files.file("tool.log")).find("main window activated") != std::string::npos; },
        15000);
    EXPECT_TRUE(shown) << tool.readAllStandardError().toStdString();

    // The window gets the keyboard once weston has mapped it, a moment after it is shown: Ctrl+Q
    // until the program goes.
    const auto quitTyped = [&] {
        if (tool.state() != QProcess::NotRunning && Compositor::type("ctrl+q"))
            tool.waitForFinished(500);
        return tool.state() == QProcess::NotRunning;
    };
    const bool ended = shown && waitFor(quitTyped, 15000);
    if (!ended) {
        tool.kill();
        tool.waitForFinished(5000);
    }
    const std::string errors = tool.readAllStandardError().toStdString();
    ASSERT_TRUE(ended) << errors;
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(tool.exitCode(), 0) << errors;
}

}  // namespace
}  // namespace kestrion

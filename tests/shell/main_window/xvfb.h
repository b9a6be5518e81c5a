#pragma once

// An Xvfb server of the test's own, on a display number it chooses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrion::test {

inline constexpr int kXvfbStartMs = 10000;

// The display number Xvfb reports on a pipe once it accepts connections; -1 when it does not. The
// server is told to end when the thread that started it goes, so start it from the main thread.
inline int startXvfb(const char* screen)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string text;
    pollfd reader{pipeEnds[0], POLLIN, 0};
    char buffer[16];
    while (text.find('\n') == std::string::npos && poll(&reader, 1, kXvfbStartMs) > 0) {
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(pipeEnds[0]);
    if (child > 0 && text.empty()) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    return child > 0 && !text.empty() ? std::atoi(text.c_str()) : -1;
}

// Xvfb and xdotool, with the test program's application on that server. The server ends with the
// test process (it is told to when its parent goes), after the application's connection to it.
// Tests skip with `missing()` when it is not empty.
class XvfbEnvironment : public testing::Environment {
public:
    explicit XvfbEnvironment(const char* programName) : m_programName(programName) {}

    void SetUp() override
    {
        for (const char* program : {"Xvfb", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
                missing() = std::string(program) + " is not installed";
                return;
            }
        }
        const int display = startXvfb("1280x800x24");
        if (display < 0) {
            missing() = "Xvfb did not start";
            return;
        }
        const std::string name = ":" + std::to_string(display);
        setenv("DISPLAY", name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(m_programName), nullptr};
        // Kept for the life of the process, as the other test binaries keep theirs.
        static QApplication* app = new QApplication(argc, argv);
        static_cast<void>(app);
    }

    static std::string& missing()
    {
        static std::string reason;
        return reason;
    }

private:
    const char* m_programName;
};

}  // namespace kestrion::test

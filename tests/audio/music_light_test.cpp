// The music light on the headset as a user runs it, every part a process of its own on a session bus
// of the test's own: devsim's headset, the tool in the tray and kestrion-audio playing a generated
// tune. The tune, and nothing else, keeps the ear cups' lighting reports coming.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>

#include "support/device_doubles.h"
#include "support/temp_dir.h"
#include "support/tool_home.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using test::waitFor;

class MusicLight : public testing::Test {
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        runtime = test::runtimeFolderOf(home.path());
        const QProcessEnvironment environment = test::toolEnvironment(home.path());
        for (QProcess* process : {&simulator, &tool, &companion})
            process->setProcessEnvironment(environment);
    }

    void TearDown() override
    {
        for (QProcess* process : {&tool, &companion, &simulator}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // One line to devsim's control socket, its reply back.
    std::string simulatorSays(const std::string& line) const
    {
        const std::string path = runtime + "/kestrion-vhid/devsim.control";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        std::string reply;
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = line + "\n";
            if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
                char c = 0;
                while (::read(fd, &c, 1) == 1 && c != '\n')
                    reply += c;
            }
        }
        if (fd >= 0)
            ::close(fd);
        return reply;
    }

    // The count of lighting reports the headset took, and the last one; count -1 when unknown.
    std::pair<long, std::string> headsetReports() const
    {
        const std::string reply = simulatorSays("headset-reports");
        if (reply.rfind("ok ", 0) != 0)
            return {-1, reply};
        std::size_t end = 0;
        const long count = std::stol(reply.substr(3), &end);
        return {count, reply.substr(3 + end)};
    }

    bool startTool()
    {
        tool.start(QStringLiteral(KESTRION_CONFIG), {QStringLiteral("--tray")});
        return tool.waitForStarted(5000) && waitFor([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kestrion.Config")).value();
        }, 10000);
    }

    // The headset's profile document, once the tool made it.
    std::optional<fs::path> headsetDocument() const
    {
        const fs::path folder = home.path() + "/data/Kestrion Z880-ZIR Gaming Mouse/HD";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".Json")
                return entry.path();
        }
        return std::nullopt;
    }

    test::TempDir home;
    std::string runtime;
    QProcess simulator;
    QProcess tool;
    QProcess companion;
};

// Pulse in red on black: every block of the tune changes the ear cups' colour.
void setPulse(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray devices = document["Device"].toArray();
    QJsonObject entry = devices[0].toObject();
    QJsonObject audio = entry["AudioLightInfo"].toObject();
    audio["AudioMode"] = 2;
    audio["7ColorFlags"] = 0;
    for (const char* key : {"BkColorR", "BkColorG", "BkColorB", "FgColorG", "FgColorB"})
        audio[key] = 0;
    audio["FgColorR"] = 255;
    entry["AudioLightInfo"] = audio;
    devices[0] = entry;
    document["Device"] = devices;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(document).toJson());
}

TEST_F(MusicLight, AGeneratedTuneLightsTheHeadsetsEarCups)
{
    simulator.start(QStringLiteral(KESTRION_DEVSIM), {QStringLiteral("--plug"), QStringLiteral("headset")});
    ASSERT_TRUE(simulator.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return headsetReports().first >= 0; }, 5000)) << "devsim never answered";

    // A first run makes the headset's profile, lit steadily: its reports stop once the colour is sent.
    ASSERT_TRUE(startTool());
    ASSERT_TRUE(waitFor([&] { return headsetDocument() && headsetReports().first > 0; }, 10000));
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(10000));
    setPulse(*headsetDocument());

    companion.start(QStringLiteral(KESTRION_AUDIO), {QStringLiteral("--generate")});
    ASSERT_TRUE(companion.waitForStarted(5000));
    ASSERT_TRUE(startTool());
    const long before = headsetReports().first;
    std::set<std::string> payloads;
    const bool lit = waitFor([&] {
        const auto [count, last] = headsetReports();
        payloads.insert(last);
        return count > before + 60 && payloads.size() >= 5;
    }, 10000);
    EXPECT_TRUE(lit) << "reports " << before << " then " << headsetReports().first << ", " << payloads.size()
                     << " different last reports";

    // Without the tune the frame stays as it was: no more reports.
    companion.terminate();
    ASSERT_TRUE(companion.waitForFinished(5000));
    test::waitFor([] { return false; }, 500);
    const long quiet = headsetReports().first;
    test::waitFor([] { return false; }, 1000);
    EXPECT_EQ(headsetReports().first, quiet) << "the reports came from the tune";
}

}  // namespace
}  // namespace kestrion

// The tool and its audio companion as they run for a user, on a session bus of the test's own:
// however the tool ends while the companion plays, the companion stops capturing at once.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QProcess>

#include <csignal>

#include "support/device_doubles.h"
#include "support/temp_dir.h"
#include "support/tool_home.h"

namespace kestrion {
namespace {

using test::waitFor;

constexpr const char* kAudioService = "org.kestrion.Audio";

// The companion's Capturing property; nullopt when it cannot be read.
std::optional<bool> capturing()
{
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kAudioService), QStringLiteral("/org/kestrion/Audio"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
    get << QStringLiteral("org.kestrion.Audio1") << QStringLiteral("Capturing");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 1000);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}

class CompanionEnd : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        const QProcessEnvironment environment = test::toolEnvironment(home.path());
        companion.setProcessEnvironment(environment);
        tool.setProcessEnvironment(environment);
    }

    void TearDown() override
    {
        for (QProcess* process : {&tool, &companion}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    test::TempDir home;
    QProcess companion;
    QProcess tool;
};

TEST_P(CompanionEnd, TheCompanionStopsCapturingWithinASecondOfTheToolsEnd)
{
    companion.start(QStringLiteral(KESTRION_AUDIO), {QStringLiteral("--generate")});
    ASSERT_TRUE(companion.waitForStarted(5000));
    ASSERT_TRUE(waitFor([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(kAudioService)).value();
    }, 10000));
    EXPECT_EQ(capturing(), false) << "nobody greeted it yet";

    tool.start(QStringLiteral(KESTRION_CONFIG), {QStringLiteral("--tray")});
    ASSERT_TRUE(tool.waitForStarted(5000));
    ASSERT_TRUE(waitFor([] { return capturing() == true; }, 15000)) << "the tool never started the companion";

    ::kill(static_cast<pid_t>(tool.processId()), GetParam());
    EXPECT_TRUE(waitFor([] { return capturing() == false; }, 1000)) << "signal " << GetParam();
    // The waits above run the event loop, so the process may be known to have finished already.
    ASSERT_TRUE(tool.state() == QProcess::NotRunning || tool.waitForFinished(10000));
    if (GetParam() == SIGTERM) {
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 0);
    }
    EXPECT_EQ(companion.state(), QProcess::Running) << "the companion waits for the next tool";
}

// SIGTERM: the tool says goodbye as it ends; SIGKILL: it cannot, and leaves the bus.
INSTANTIATE_TEST_SUITE_P(Signals, CompanionEnd, testing::Values(SIGTERM, SIGKILL));

}  // namespace
}  // namespace kestrion

// What the tool announces on the bus, and kestrion-ctl watch printing it: changes made in the
// window, by the mouse's own DPI button and over the bus, the mouse unplugged and plugged again,
// each told once; the watch ends by SIGTERM (0) or when the tool leaves the bus (3).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDBusConnection>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <string>

#include "shell/bus/bus_fixture.h"
#include "shell/bus/config_bus.h"

namespace kestrion {
namespace {

using test::waitFor;

// kestrion-ctl watch beside the test; its lines are read while the event loop runs.
class Watch {
public:
    explicit Watch(const QStringList& options = {})
    {
        m_process.start(QStringLiteral(KESTRION_CTL), options + QStringList{QStringLiteral("watch")});
    }
    ~Watch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    // Waits for `line` among the lines after the last one waited for; true when it came.
    bool next(const QString& line, int timeoutMs = 5000)
    {
        return waitFor([&] {
            take();
            for (qsizetype i = m_cursor; i < m_lines.size(); ++i) {
                if (m_lines[i] == line) {
                    m_cursor = i + 1;
                    return true;
                }
            }
            return false;
        }, timeoutMs);
    }

    qsizetype count(const QString& line)
    {
        take();
        return m_lines.count(line);
    }

    const QStringList& lines()
    {
        take();
        return m_lines;
    }

    // SIGTERM, then its exit status; -1 when it did not end normally within 5 s.
    int terminate()
    {
        m_process.terminate();
        if (!waitFor([&] { return m_process.state() == QProcess::NotRunning; }, 5000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Waits for the end without stopping it; -1 when it did not end normally within 5 s.
    int exitCode()
    {
        if (!waitFor([&] { return m_process.state() == QProcess::NotRunning; }, 5000))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Every line so far, for a failure's message.
    std::string shown() { return lines().join(QLatin1Char('\n')).toStdString(); }

    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    void take()
    {
        while (m_process.canReadLine())
            m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
    }

    QProcess m_process;
    QStringList m_lines;
    qsizetype m_cursor = 0;
};

class BusSignals : public ScriptedApplication {
protected:
    // The mouse's selected profile as the watch prints it.
    QString profileLine(const QString& name) const { return QStringLiteral("profile 0 mouse ") + name; }

    // Every device write done and a moment more for a late notice of the mouse.
    void settle()
    {
        waitFor([&] { return !window.mouse()->hasDeviceWork(); }, 5000);
        test::pause(500);
    }
};

TEST_F(BusSignals, WatchPrintsChangesFromTheWindowTheDpiButtonAndTheBusOnceEach)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    Watch watch;
    ASSERT_TRUE(watch.next("online 0 mouse yes")) << watch.shown() << watch.errors().toStdString();
    ASSERT_TRUE(watch.next(profileLine(window.profileNamesOf(window.mouse()).value(
        window.selectedProfileOf(window.mouse())))));

    // The report rate chosen on the mouse's page.
    mouseView()->content()->findChild<QAbstractButton*>("polling_rate_option_2")->click();
    EXPECT_TRUE(watch.next("setting 0 mouse report-rate 500")) << watch.shown();
    EXPECT_TRUE(waitFor([&] { return sim.dump("settings", kReportRateByte, 1) == std::vector<int>{2}; }, 5000));

    // The mouse's own DPI button: its notices (the stage, then "read me again") tell one change.
    const int stageBefore = window.mouse()->currentStage();
    EXPECT_EQ(sim.command("dpi").rfind("ok", 0), 0u);
    ASSERT_TRUE(waitFor([&] { return window.mouse()->currentStage() != stageBefore; }, 5000));
    const QString stageLine = QStringLiteral("setting 0 mouse dpi-stage %1").arg(window.mouse()->currentStage() + 1);
    EXPECT_TRUE(watch.next(stageLine)) << watch.shown();

    // A profile chosen over the bus: the profile, and the settings it brings.
    const QString file = QString::fromStdString(files.file("Game.json"));
    ASSERT_EQ(ctl({"profile", "export", file}).exitCode, 0);
    ASSERT_EQ(ctl({"profile", "import", file}).exitCode, 0);
    ASSERT_EQ(ctl({"set", "report-rate", "1000"}).exitCode, 0);
    EXPECT_TRUE(watch.next("setting 0 mouse report-rate 1000"));
    ASSERT_EQ(ctl({"profile", "select", "Game"}).exitCode, 0);
    EXPECT_TRUE(watch.next(profileLine("Game"))) << watch.shown();
    EXPECT_TRUE(watch.next("setting 0 mouse report-rate 500")) << "the imported copy's rate";

    settle();
    EXPECT_EQ(watch.count(stageLine), 1) << watch.shown();
    EXPECT_EQ(watch.count("setting 0 mouse report-rate 1000"), 1) << watch.shown();
    EXPECT_EQ(watch.count(profileLine("Game")), 1);
    EXPECT_EQ(watch.terminate(), 0);
}

// Offline and online again as JSON, only for the device asked for; the pad's changes stay out.
TEST_F(BusSignals, WatchFollowsTheMouseUnpluggedAndPluggedAgain)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    sim.command("plug pad");
    ASSERT_TRUE(waitFor([&] { return window.deviceCount() == 2 && window.entry(1)->isOnline(); }, 5000));
    Watch watch({"--json", "--device", "mouse"});
    Watch text;
    const QString online = QStringLiteral(R"({"event":"online","index":0,"kind":"mouse","online":%1})");
    ASSERT_TRUE(watch.next(online.arg(QStringLiteral("true")))) << watch.shown();
    ASSERT_TRUE(text.next("online 1 pad yes")) << text.shown();

    sim.command("unplug cable");
    ASSERT_TRUE(mouseOnline(false));
    EXPECT_TRUE(watch.next(online.arg(QStringLiteral("false")))) << watch.shown();
    EXPECT_TRUE(text.next("online 0 mouse no"));
    sim.command("plug cable");
    ASSERT_TRUE(mouseOnline(true));
    EXPECT_TRUE(watch.next(online.arg(QStringLiteral("true")))) << watch.shown();
    EXPECT_TRUE(text.next("online 0 mouse yes"));

    sim.command("unplug pad");
    EXPECT_TRUE(text.next("online 1 pad no"));
    settle();
    for (const QString& line : watch.lines()) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(object.value("index").toInt(-1), 0) << line.toStdString();
        EXPECT_EQ(object.value("kind").toString(), "mouse") << line.toStdString();
    }
    EXPECT_EQ(watch.terminate(), 0);
    EXPECT_EQ(text.terminate(), 0);
}

TEST_F(BusSignals, WatchEndsWithStatus3WhenTheToolLeavesOrIsNotThere)
{
    ASSERT_TRUE(start());
    Watch watch;
    // The state lines come once the watch has subscribed: the mouse's object, not plugged.
    ASSERT_TRUE(watch.next("online 0 mouse no")) << watch.shown();
    ASSERT_TRUE(QDBusConnection::sessionBus().unregisterService(QLatin1String(ConfigBus::kService)));
    EXPECT_EQ(watch.exitCode(), 3);
    EXPECT_TRUE(watch.errors().contains("left the session bus"));

    const CtlRun late = ctl({"watch"});
    EXPECT_EQ(late.exitCode, 3);
    EXPECT_TRUE(late.err.contains("not running")) << late.err.toStdString();
}

}  // namespace
}  // namespace kestrion

// Profiles that follow the game, end to end: a program bound with kestrion-ctl and started as a
// process of its own switches the mouse to its profile, and the simulated mouse holds that
// profile's settings; once it ends, the profile chosen by hand and its settings come back.
#include "shell/bus/bus_fixture.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>
#include <system_error>

#include "shell/program_profiles.h"
#include "ui/device_profile.h"

namespace kestrion {
namespace {

using test::waitFor;

// The stand-in game: a copy of sleep under a name no other process has.
constexpr const char* kGame = "kestrion-test-game";
constexpr int kSwitchMs = 8000;

class SwitchListener : public QObject {
    Q_OBJECT
public:
    QStringList switches;
public slots:
    void onSwitched(int index, const QString& profile, const QString& program)
    {
        switches.append(QStringLiteral("%1 %2 %3").arg(index).arg(profile, program).trimmed());
    }
};

class BusBindings : public ScriptedApplication {
protected:
    ~BusBindings() override
    {
        if (game.state() != QProcess::NotRunning) {
            game.kill();
            game.waitForFinished(3000);
        }
    }

    QString selected() const
    {
        return window.profileNamesOf(window.mouse()).value(window.selectedProfileOf(window.mouse()));
    }

    std::vector<int> reportRate() { return sim.dump("settings", kReportRateByte, 1); }

    bool startGame()
    {
        namespace fs = std::filesystem;
        const std::string path = files.file(kGame);
        std::error_code error;
        fs::copy_file("/bin/sleep", path, fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        game.start(QString::fromStdString(path), {QStringLiteral("30")});
        return game.waitForStarted(5000);
    }

    QProcess game;
};

TEST_F(BusBindings, ABoundProgramSelectsItsProfileWhileItRuns)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const QString hand = selected();
    const std::vector<int> handRate = reportRate();
    ASSERT_EQ(handRate.size(), 1u);
    // The game's profile tells itself on the mouse by another report rate (250 Hz is 1, 500 Hz 2).
    const bool handIsSlow = handRate[0] == 1;
    const std::vector<int> gameRate {handIsSlow ? 2 : 1};
    ASSERT_EQ(ctl({"profile", "add", "Game"}).exitCode, 0);
    ASSERT_EQ(ctl({"set", "report-rate", handIsSlow ? "500" : "250"}).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return reportRate() == gameRate; }, 5000));
    ASSERT_EQ(ctl({"profile", "select", hand}).exitCode, 0);
    ASSERT_TRUE(waitFor([&] { return reportRate() == handRate; }, 5000));

    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other program"));
    SwitchListener listener;
    ASSERT_TRUE(other.connect(QLatin1String(ConfigBus::kService), QLatin1String(ConfigBus::kPath),
                              QLatin1String(ConfigBus::kInterface), QStringLiteral("ProfileSwitchedAutomatically"),
                              &listener, SLOT(onSwitched(int, QString, QString))));

    EXPECT_FALSE(window.programProfiles().watching()) << "nothing bound: no process is watched";
    const CtlRun bound = ctl({"bind", "Game", kGame});
    ASSERT_EQ(bound.exitCode, 0) << bound.err.toStdString();
    EXPECT_TRUE(window.programProfiles().watching());
    EXPECT_EQ(ctl({"bindings"}).out, QStringLiteral("Game\t%1\n").arg(QLatin1String(kGame)));

    ASSERT_TRUE(startGame());
    EXPECT_TRUE(waitFor([&] { return selected() == "Game"; }, kSwitchMs));
    EXPECT_TRUE(waitFor([&] { return reportRate() == gameRate; }, 5000)) << "the mouse holds the game's profile";
    EXPECT_EQ(mouseView()->profileSelector()->selector()->currentText(), "Game");
    const QString gameSwitch = QStringLiteral("0 Game %1").arg(QLatin1String(kGame));
    EXPECT_TRUE(waitFor([&] { return listener.switches == QStringList {gameSwitch}; }))
        << listener.switches.join(", ").toStdString();

    game.kill();
    game.waitForFinished(3000);
    EXPECT_TRUE(waitFor([&] { return selected() == hand; }, kSwitchMs));
    EXPECT_TRUE(waitFor([&] { return reportRate() == handRate; }, 5000)) << "the hand choice's settings are back";
    EXPECT_TRUE(waitFor([&] { return listener.switches.size() == 2; }));
    EXPECT_EQ(listener.switches.value(1), "0 " + hand) << "back to the hand choice: no program named";

    ASSERT_EQ(ctl({"unbind", "Game", kGame}).exitCode, 0);
    EXPECT_EQ(ctl({"bindings"}).out, "");
    EXPECT_FALSE(window.programProfiles().watching()) << "nothing bound any more: the watch stops";
    QDBusConnection::disconnectFromBus(QStringLiteral("other program"));
}

TEST_F(BusBindings, RefusedBindingsAreToldAndChangeNothing)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(mouseReady());
    const QString first = window.profileNamesOf(window.mouse()).value(0);
    ASSERT_EQ(ctl({"profile", "add", "Game"}).exitCode, 0);
    ASSERT_EQ(ctl({"bind", "Game", "cs2"}).exitCode, 0);

    struct Case {
        QStringList arguments;
        QString said;
    };
    const Case cases[] = {
        {{"bind", "Nope", "cs2"}, "no profile is named \"Nope\""},
        {{"bind", "Game", ""}, "the program's name is empty"},
        {{"bind", "Game", "   "}, "the program's name is empty"},
        {{"bind", "Game", "two\nlines"}, "no control characters"},
        {{"bind", "Game", QString(1025, QLatin1Char('x'))}, "longer than 1024 bytes"},
        {{"bind", "Game", " cs2 "}, "cs2 is already bound to \"Game\""},
        {{"bind", first, "cs2"}, "cs2 is bound to \"Game\"; unbind it there first"},
        {{"unbind", "Game", "dota2"}, "dota2 is not bound to \"Game\""},
        {{"unbind", "Nope", "cs2"}, "no profile is named \"Nope\""},
    };
    for (const Case& c : cases) {
        const std::string line = c.arguments.join(' ').toStdString();
        const CtlRun run = ctl(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << line;
        EXPECT_TRUE(run.err.trimmed().contains(c.said)) << line << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.trimmed().contains(QLatin1Char('\n'))) << line << ": not one line";
    }
    const CtlRun listed = ctl({"--json", "bindings"});
    ASSERT_EQ(listed.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(listed.out.toUtf8()).array(),
              (QJsonArray {QJsonObject {{"profile", "Game"}, {"program", "cs2"}}}));

    // The profile goes, and its bindings with it.
    ASSERT_EQ(ctl({"profile", "delete", "Game"}).exitCode, 0);
    EXPECT_EQ(ctl({"bindings"}).out, "");
    EXPECT_EQ(ctl({"bind", first, "cs2"}).exitCode, 0) << "the program is free again";
}

}  // namespace
}  // namespace kestrion

#include "bus_bindings_test.moc"

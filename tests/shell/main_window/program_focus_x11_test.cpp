// Profiles that follow the focused game, on an X server of the test's own (Xvfb, no window
// manager): two bound programs run at once as processes of their own; with no window focused the
// one started last decides, then the focused one does, and a focused program bound to nothing
// gives the profile chosen by hand. The simulated mouse holds each profile's settings.
#include <gtest/gtest.h>

#include <QProcess>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "shell/main_window/window_fixture.h"
#include "shell/main_window/xvfb.h"
#include "shell/program_profiles.h"
#include "support/ewmh_desktop.h"
#include "support/temp_dir.h"

namespace kestrion {
namespace {

using test::waitFor;

using XServer = test::XvfbEnvironment;
const auto* const kServer = testing::AddGlobalTestEnvironment(new XServer("program_focus_x11_test"));

constexpr std::size_t kReportRateByte = 11;
constexpr int kSwitchMs = 8000;

class ProgramFocusOnX11 : public test::Application {
protected:
    void SetUp() override
    {
        if (!XServer::missing().empty())
            GTEST_SKIP() << "no X server for the focus test: " << XServer::missing();
        Application::SetUp();
    }

    ~ProgramFocusOnX11() override
    {
        for (const std::unique_ptr<QProcess>& program : programs) {
            program->kill();
            program->waitForFinished(3000);
        }
    }

    // A copy of sleep under `name`, running; its process id, 0 when it did not start.
    qint64 run(const char* name)
    {
        const std::string path = files.file(name);
        std::error_code error;
        std::filesystem::copy_file("/bin/sleep", path, std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return 0;
        auto& program = programs.emplace_back(std::make_unique<QProcess>());
        program->start(QString::fromStdString(path), {QStringLiteral("30")});
        return program->waitForStarted(5000) ? program->processId() : 0;
    }

    QString selected() const
    {
        return window.profileNamesOf(window.mouse()).value(window.selectedProfileOf(window.mouse()));
    }

    int rateWord()
    {
        const std::vector<int> bytes = sim.dump("settings", kReportRateByte, 1);
        return bytes.empty() ? -1 : bytes[0];
    }

    // A profile of its own report rate (its word on the mouse), selected.
    void addProfile(const QString& name, int rateHz, int word)
    {
        ASSERT_TRUE(window.addProfileNamed(window.mouse(), name).isEmpty());
        ASSERT_TRUE(window.setPerformanceSetting(window.mouse(), "report-rate", rateHz).isEmpty());
        ASSERT_TRUE(waitFor([&] { return rateWord() == word; }, 5000));
    }

    bool holds(const QString& profile, int word)
    {
        return waitFor([&] { return selected() == profile; }, kSwitchMs)
            && waitFor([&] { return rateWord() == word; }, 5000);
    }

    test::TempDir files;
    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_F(ProgramFocusOnX11, TheFocusedBoundProgramDecidesAndAnUnboundOneGivesTheHandChoice)
{
    ASSERT_TRUE(start());
    sim.command("plug cable");
    ASSERT_TRUE(mouseOnline(true));
    ASSERT_TRUE(waitFor([&] { return window.mouse()->dpiRange() && !window.mouse()->hasDeviceWork(); }, 5000));
    const QString hand = selected();
    const int handWord = rateWord();
    // Two report rates the hand's profile does not have: 250 Hz is word 1, 500 Hz 2, 1000 Hz 3.
    const int raidWord = handWord == 1 ? 2 : 1;
    const int duelWord = handWord == 3 ? 2 : 3;
    ASSERT_NO_FATAL_FAILURE(addProfile("Raid", raidWord == 1 ? 250 : 500, raidWord));
    ASSERT_NO_FATAL_FAILURE(addProfile("Duel", duelWord == 3 ? 1000 : 500, duelWord));
    ASSERT_TRUE(window.selectProfileNamed(window.mouse(), hand).isEmpty());
    ASSERT_TRUE(holds(hand, handWord));

    ProgramProfiles& bindings = window.programProfiles();
    ASSERT_TRUE(bindings.bind(window.mouse(), "Raid", "kestrion-raid").refusal.isEmpty());
    ASSERT_TRUE(bindings.bind(window.mouse(), "Duel", "kestrion-duel").refusal.isEmpty());
    const qint64 raid = run("kestrion-raid");
    ASSERT_NE(raid, 0);
    ASSERT_TRUE(holds("Raid", raidWord));
    const qint64 duel = run("kestrion-duel");
    ASSERT_NE(duel, 0);
    EXPECT_TRUE(holds("Duel", duelWord)) << "no window focused: the program started last";

    test::EwmhDesktop desktop;
    desktop.focus(desktop.window(static_cast<std::uint32_t>(raid)));
    EXPECT_TRUE(holds("Raid", raidWord)) << "the focused program's profile";
    desktop.focus(desktop.window(static_cast<std::uint32_t>(duel)));
    EXPECT_TRUE(holds("Duel", duelWord));
    desktop.focus(desktop.window(1));
    EXPECT_TRUE(holds(hand, handWord)) << "a focused program bound to nothing: the hand choice";
}

}  // namespace
}  // namespace kestrion

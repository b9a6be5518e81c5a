// The profiles that follow the game, between the process table and a device's profile list: a
// /proc folder of the test's own, a device keeping profiles of its own, the selection the window
// would make recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include <filesystem>
#include <string>

#include "devices/usb_device.h"
#include "profiles/profile_list_store.h"
#include "shell/program_profiles.h"
#include "support/temp_dir.h"
#include "ui/qt_app.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;
using test::waitFor;

constexpr int kMouseKind = 2;
// A new process is described at the second poll that lists it; the watch polls once a second.
constexpr int kNoticeMs = 4000;

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

// A device with three profiles and nothing attached.
class ProfiledDevice : public CQuellonUSBDevice {
public:
    explicit ProfiledDevice(const std::string& folder)
        : m_store(kMouseKind, folder, KESTRION_SOURCE_ROOT "/DefaultData/mouse.Json")
    {
        DevicePageSetup setup;
        setup.deviceKind = kMouseKind;
        setup.kindName = QStringLiteral("Mouse");
        setup.dataFolder = folder;
        setPageSetup(setup);
        m_store.init();
        m_store.add();
        m_store.add();
        m_store.select(0);
    }
    ~ProfiledDevice() override { stopDeviceWork(); }

    ProfileListStore* profileList() const override { return &m_store; }

    QString selectedName() const
    {
        return QString::fromStdString(m_store.profiles().at(static_cast<std::size_t>(m_store.selectedIndex())).name);
    }
    // As the window's profile list does it.
    QString select(const QString& name)
    {
        const std::vector<ProfileListEntry> profiles = m_store.profiles();
        for (std::size_t i = 0; i < profiles.size(); ++i) {
            if (QString::fromStdString(profiles[i].name) == name) {
                m_store.select(static_cast<int>(i));
                return {};
            }
        }
        return QStringLiteral("no profile is named \"%1\"").arg(name);
    }

private:
    mutable ProfileListStore m_store;
};

class ProgramProfilesTest : public testing::Test {
protected:
    ProgramProfilesTest()
    {
        fs::create_directory(proc());
        fs::create_directory(data.file("mouse"));
        start(1, 2, "systemd");
        QObject::connect(&programs, &ProgramProfiles::switchedAutomatically,
                         [this](int index, const QString& profile, const QString& program) {
                             switches.append(QStringLiteral("%1 %2 %3").arg(index).arg(profile, program).trimmed());
                         });
        programs.addDevice(0, &device);
    }

    std::string proc() const { return data.file("proc"); }

    // A process as the kernel shows it: its stat line (name and start time), arguments, program.
    void start(int pid, std::uint64_t startTime, const std::string& name)
    {
        const std::string staging = data.file("staging");
        fs::create_directory(staging);
        std::string stat = std::to_string(pid) + " (" + name + ") S";
        for (int field = 4; field < 22; ++field)
            stat += " 0";
        test::writeFile(staging + "/stat", stat + " " + std::to_string(startTime) + " 8192 200\n");
        test::writeFile(staging + "/cmdline", "/usr/games/" + name + std::string(1, '\0'));
        fs::create_symlink("/usr/games/" + name, staging + "/exe");
        fs::rename(staging, proc() + "/" + std::to_string(pid));
    }
    void end(int pid) { fs::remove_all(proc() + "/" + std::to_string(pid)); }

    test::QtApp app;
    test::TempDir data;
    ProfiledDevice device {data.file("mouse")};
    ProgramProfiles programs {[this](CQuellonUSBDevice*, const QString& name) { return device.select(name); }, nullptr,
                              data.file("proc")};
    QStringList switches;
};

TEST_F(ProgramProfilesTest, ABoundProgramSelectsItsProfileAndTheHandChoiceComesBack)
{
    EXPECT_FALSE(programs.watching()) << "nothing bound: no process is watched";
    ASSERT_EQ(programs.bind(&device, "Profile2", "cs2").refusal, "");
    EXPECT_TRUE(programs.watching());

    start(4242, 500, "cs2");
    EXPECT_TRUE(waitFor([&] { return device.selectedName() == "Profile2"; }, kNoticeMs));
    EXPECT_EQ(switches, QStringList {"0 Profile2 cs2"});

    // Chosen by hand while the game runs: left alone, and where the device returns.
    ASSERT_EQ(device.select("Profile3"), "");
    pause(2500);
    EXPECT_EQ(device.selectedName(), "Profile3");
    end(4242);
    pause(2500);
    EXPECT_EQ(device.selectedName(), "Profile3");
    EXPECT_EQ(switches.size(), 1) << "the device had the hand choice already";

    start(4243, 900, "cs2");
    EXPECT_TRUE(waitFor([&] { return device.selectedName() == "Profile2"; }, kNoticeMs));
    end(4243);
    EXPECT_TRUE(waitFor([&] { return device.selectedName() == "Profile3"; }, kNoticeMs));
    EXPECT_EQ(switches, (QStringList {"0 Profile2 cs2", "0 Profile2 cs2", "0 Profile3"}));

    ASSERT_EQ(programs.unbind(&device, "Profile2", "cs2").refusal, "");
    EXPECT_FALSE(programs.watching()) << "nothing bound any more: the watch stops";
}

// The focus decides at once, without waiting for a poll; the tool's own window counts as unknown.
TEST_F(ProgramProfilesTest, TheFocusedProgramDecides)
{
    start(4242, 500, "cs2");
    start(4250, 600, "firefox");
    ASSERT_EQ(programs.bind(&device, "Profile2", "cs2").refusal, "");
    ASSERT_EQ(programs.bind(&device, "Profile3", "quake").refusal, "");
    ASSERT_TRUE(waitFor([&] { return device.selectedName() == "Profile2"; }, kNoticeMs)) << "running before the bind";

    programs.setFocusedProcess(4250);
    EXPECT_EQ(device.selectedName(), "Profile1") << "an unbound program has the focus";
    programs.setFocusedProcess(QCoreApplication::applicationPid());
    EXPECT_EQ(device.selectedName(), "Profile2") << "the tool's own window";
    start(4260, 700, "quake");
    EXPECT_TRUE(waitFor([&] { return device.selectedName() == "Profile3"; }, kNoticeMs)) << "started last";
    programs.setFocusedProcess(4242);
    EXPECT_EQ(device.selectedName(), "Profile2");
    programs.setFocusedProcess(0);
    EXPECT_EQ(device.selectedName(), "Profile3");
}

// A binding follows its profile, not its name, and goes with it.
TEST_F(ProgramProfilesTest, BindingsAreByProfileAndGoWithADeletedOne)
{
    ASSERT_EQ(programs.bind(&device, "Profile3", "cs2").refusal, "");
    ASSERT_EQ(device.select("Profile3"), "");
    ASSERT_EQ(device.profileList()->rename("Arena"), ProfileRenameResult::Renamed);
    std::vector<ProgramProfiles::BindingReport> reports;
    ASSERT_EQ(programs.bindings(&device, reports).refusal, "");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].profile, "Arena");
    EXPECT_EQ(reports[0].program, "cs2");

    ASSERT_TRUE(device.profileList()->removeSelected());
    reports.clear();
    ASSERT_EQ(programs.bindings(&device, reports).refusal, "");
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(programs.watching());
}

}  // namespace
}  // namespace kestrion

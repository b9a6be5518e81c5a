// The running window on a session bus of the test's own, over the simulator as its own process,
// and kestrion-ctl run against it.
#pragma once

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QLineEdit>
#include <QProcess>

#include <cstdlib>
#include <string>
#include <vector>

#include "profiles/macro_library.h"
#include "shell/bus/config_bus.h"
#include "shell/main_window/window_fixture.h"
#include "support/temp_dir.h"
#include "ui/qt_app.h"

namespace kestrion {

inline constexpr std::size_t kReportRateByte = 11;
inline constexpr std::size_t kLightColourByte = 6;
inline constexpr int kMouseKind = 2;
inline constexpr std::size_t kKeyTableBytes = 48;  // the mouse's 16 key slots

struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs kestrion-ctl to its end, 15 s at most. The event loop runs meanwhile: whatever answers on
// the bus in this process (the window, a stand-in) answers on this thread.
inline CtlRun ctl(const QStringList& arguments)
{
    test::ensureQtApp();
    QProcess process;
    process.start(QStringLiteral(KESTRION_CTL), arguments);
    if (!test::waitFor([&] { return process.state() == QProcess::NotRunning; }, 15000))
        process.kill();
    process.waitForFinished(1000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A macro of one key pressed and released, added to the mouse's macro library.
inline void addMouseMacro(const std::string& name)
{
    MacroLibrary library(deviceDataFolder(kMouseKind));
    library.load();
    ASSERT_EQ(library.add(), MacroAddResult::Added);
    const int index = library.count() - 1;
    ASSERT_EQ(library.rename(index, name), MacroRenameResult::Renamed);
    Json::Value events(Json::arrayValue);
    for (const char* action : {"down", "up"}) {
        Json::Value event(Json::objectValue);
        event["Action"] = action;
        event["Button"] = 4;
        event["Type"] = 10;
        event["Delay"] = "25";
        events.append(event);
    }
    ASSERT_EQ(library.saveMacro(index, events), MacroSaveResult::Saved);
}

inline std::vector<int> slotOf(const std::vector<int>& table, std::size_t slot)
{
    if (table.size() < slot * 3 + 3)
        return {};
    return {table.begin() + static_cast<std::ptrdiff_t>(slot * 3), table.begin() + static_cast<std::ptrdiff_t>(slot * 3 + 3)};
}

class ScriptedApplication : public test::Application {
protected:
    void SetUp() override
    {
        // Each test's libraries and profiles start from the factory's: no macro or profile of an
        // earlier test is in the way.
        setenv("XDG_DATA_HOME", files.file("data").c_str(), 1);
        Application::SetUp();
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus: the test runs under dbus-run-session";
        ASSERT_TRUE(bus.publish(QDBusConnection::sessionBus()));
    }

    bool mouseReady()
    {
        sim.command("plug cable");
        return mouseOnline(true) && test::waitFor([&] {
                   return window.mouse()->dpiRange().has_value() && !window.mouse()->hasDeviceWork();
               }, 5000);
    }

    int storedStage(int stage)
    {
        CMouseProfiledata stored;
        stored.LoadProfile(window.mouse()->profile().GetProfilePath());
        return stored.GetDpiStages().at(static_cast<std::size_t>(stage)).dpiX();
    }

    QString shownDpi(int stage)
    {
        return mouseView()->content()->findChild<QLineEdit*>("DPI_edit_" + QString::number(stage))->text();
    }

    std::vector<int> keyTable() { return sim.dump("keys", 0, kKeyTableBytes); }

    std::vector<int> storedKey(int position)
    {
        CMouseProfiledata stored;
        stored.LoadProfile(window.mouse()->profile().GetProfilePath());
        const KeyRecord key = stored.GetKeyList().at(static_cast<std::size_t>(position)).current;
        return {key.type, key.param1, key.param2};
    }

    ConfigBus bus{window};
    test::TempDir files;
};

}  // namespace kestrion

// The tool started with something hostile where a file it opens at start belongs, with and without
// a mouse plugged: it starts, serves the bus in time, ends on SIGTERM, and leaves the thing and
// every other file of the user's folders as it found them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <sys/stat.h>

#include "support/temp_dir.h"

namespace kestrion {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "org.kestrion.Config";
constexpr const char* kDataFolder = "data/Kestrion Z880-ZIR Gaming Mouse";
constexpr const char* kMouseFolder = "data/Kestrion Z880-ZIR Gaming Mouse/mouse";
// Long enough to tell a slow start (a loaded machine, the sanitizers) from one that never serves
// the bus; how fast it is served is measured, not asserted (the slowest is printed at the end, and
// bench/README.md has the figures).
constexpr int kStartBoundMs = 20000;
constexpr std::uintmax_t kHugeBytes = 100u * 1024u * 1024u;
// Larger regular files are compared by size and time of change instead of their bytes.
constexpr std::uintmax_t kComparedBytes = 1024u * 1024u;

// Polls without spinning (the machine may be busy building) while the event loop reads the
// children's output.
bool eventually(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

bool busServed()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(kService)).value();
}

// Binary garbage: every byte value but zero early on (so text readers meet it), one zero later.
std::string junkBytes()
{
    std::mt19937 random(880);
    std::string bytes(4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(1 + random() % 255);
    bytes[3000] = '\0';
    return bytes;
}

struct Hostile {
    const char* name;
    std::function<void(const std::string& path)> make;
};

const Hostile kHostiles[] = {
    {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    {"a folder", [](const std::string& path) { fs::create_directory(path); }},
    {"a link to /dev/zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"damaged text", [](const std::string& path) { test::writeFile(path, "{\"MacroInfo\": [{\"MacroName\": 5, \"Gu"); }},
    {"junk bytes", [](const std::string& path) { test::writeFile(path, junkBytes()); }},
    // Sparse: only a reader without a size limit would take it in.
    {"100 MB", [](const std::string& path) {
         test::writeFile(path, "");
         fs::resize_file(path, kHugeBytes);
     }},
};
// The things that are no readable file at all; the rest are regular files with bad content.
constexpr std::size_t kSpecialKinds = 3;

// What a path holds, as far as a start may not change it.
struct Entry {
    fs::file_type type = fs::file_type::none;
    std::string content;  // a regular file's bytes (up to kComparedBytes), a link's target
    std::uintmax_t size = 0;
    std::int64_t changedNs = 0;

    bool operator==(const Entry&) const = default;
};

Entry entryOf(const fs::path& path)
{
    Entry entry;
    entry.type = fs::symlink_status(path).type();
    if (entry.type == fs::file_type::symlink) {
        entry.content = fs::read_symlink(path).string();
    } else if (entry.type == fs::file_type::regular) {
        entry.size = fs::file_size(path);
        if (entry.size <= kComparedBytes) {
            entry.content = test::readFile(path.string());
        } else {
            struct stat info {};
            ::stat(path.c_str(), &info);
            entry.changedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
        }
    }
    return entry;
}

// Every path under the user's settings and data folders (links not followed).
std::map<std::string, Entry> snapshot(const std::string& home)
{
    std::map<std::string, Entry> entries;
    for (const char* top : {"config", "data"}) {
        for (const auto& item : fs::recursive_directory_iterator(home + "/" + top))
            entries[item.path().lexically_relative(home).string()] = entryOf(item.path());
    }
    return entries;
}

const char* typeName(fs::file_type type)
{
    switch (type) {
    case fs::file_type::regular: return "a regular file";
    case fs::file_type::directory: return "a folder";
    case fs::file_type::symlink: return "a link";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::not_found: return "nothing";
    default: return "something else";
    }
}

struct Home {
    test::TempDir dir;
    std::string path(const std::string& relative) const { return dir.path() + "/" + relative; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(dir.path()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(path("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(path("data")));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(path("runtime")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }
};

// How one start went.
struct Start {
    bool served = false;
    qint64 servedMs = -1;
    bool mouseRead = true;  // with a mouse: found, read and still listed online
    bool ended = false;
    int exitCode = -1;
    std::string errors;

    bool clean() const { return served && mouseRead && ended && exitCode == 0; }
    std::string describe() const
    {
        return "served " + std::to_string(served) + " after " + std::to_string(servedMs) + " ms, mouse read "
            + std::to_string(mouseRead) + ", ended " + std::to_string(ended) + " with " + std::to_string(exitCode)
            + "; " + errors;
    }
};

// devsim with a wired mouse plugged, publishing where the tool of this home looks.
class Mouse {
public:
    explicit Mouse(const Home& home)
    {
        m_process.setProcessEnvironment(home.environment());
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(KESTRION_DEVSIM), {"--plug", "cable", "--verbose"});
        m_ready = m_process.waitForStarted(5000) && seen("devsim ready", 5000);
    }
    ~Mouse()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }

    // The ready notice (command 0x19, sent without a checksum) ends the tool's first read of the
    // mouse; the profile and pending-write files are read just after it.
    bool firstReadDone(int timeoutMs) { return seen(" request 04 00 00 19 ", timeoutMs); }

private:
    bool seen(const char* part, int timeoutMs)
    {
        return eventually([&] {
            m_output += m_process.readAll();
            return m_output.contains(part);
        }, timeoutMs);
    }

    QProcess m_process;
    QByteArray m_output;
    bool m_ready = false;
};

bool mouseOnline()
{
    qDBusRegisterMetaType<QList<QVariantMap>>();
    QDBusInterface bus(QLatin1String(kService), QStringLiteral("/org/kestrion/Config"),
                       QStringLiteral("org.kestrion.Config1"));
    const QDBusReply<QList<QVariantMap>> devices = bus.call(QStringLiteral("ListDevices"));
    if (!devices.isValid())
        return false;
    const QList<QVariantMap> list = devices.value();
    return std::any_of(list.begin(), list.end(), [](const QVariantMap& device) {
        return device.value("kind").toString() == "mouse" && device.value("online").toBool();
    });
}

// Starts the tool in home (with a wired mouse plugged when asked), waits for the bus and the
// mouse's first read, and ends it with SIGTERM.
Start startTool(const Home& home, bool withMouse)
{
    Start start;
    if (!eventually([] { return !busServed(); }, kStartBoundMs)) {
        start.errors = "an earlier copy still holds the bus name";
        return start;
    }
    std::unique_ptr<Mouse> mouse;
    if (withMouse) {
        mouse = std::make_unique<Mouse>(home);
        if (!mouse->ready()) {
            start.errors = "devsim did not start";
            return start;
        }
    }
    QProcess tool;
    tool.setProcessEnvironment(home.environment());
    QElapsedTimer clock;
    clock.start();
    tool.start(QStringLiteral(KESTRION_CONFIG), {QStringLiteral("--tray")});
    if (!tool.waitForStarted(5000)) {
        start.errors = "the tool did not start";
        return start;
    }
    start.served = eventually(busServed, kStartBoundMs);
    if (start.served)
        start.servedMs = clock.elapsed();
    if (mouse) {
        // The round trip through the window's thread comes after what the first read left there.
        start.mouseRead = start.served && mouse->firstReadDone(kStartBoundMs) && mouseOnline();
    }
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    start.ended = tool.waitForFinished(kStartBoundMs) && tool.exitStatus() == QProcess::NormalExit;
    if (!start.ended) {
        tool.kill();
        tool.waitForFinished(5000);
    } else {
        start.exitCode = tool.exitCode();
    }
    start.errors += tool.readAllStandardError().toStdString();
    return start;
}

// What a start may do to the thing in a file's place. A FIFO or a folder is never written
// through or replaced.
enum class Writes {
    Never,     // only read: whatever is there stays as it was
    Settings,  // Qt's settings: a small regular file may come back in Qt's form; a huge one is left alone
    Replaces,  // written at start by design (every time, or in place of an unusable one): a file or
               // a link there may become the tool's own file
};

// One file the tool opens at start, and the hostile things put in its place.
struct StartFile {
    std::string relative;
    bool withMouse;  // started with the mouse plugged, for the files it has the tool read
    std::size_t hostileKinds;  // the first n of kHostiles
    Writes writes;
};

bool mayBecomeToolsFile(Writes writes, const Entry& was)
{
    switch (writes) {
    case Writes::Never: return false;
    case Writes::Settings: return was.type == fs::file_type::regular && was.size <= kComparedBytes;
    case Writes::Replaces: return was.type == fs::file_type::regular || was.type == fs::file_type::symlink;
    }
    return false;
}

class HostileStart : public testing::Test {
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "hostile_start_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }

    // A home as the tool leaves it after a first run with the mouse: settings, profile list and
    // document, audio styles, shooting patterns; plus a background picture of the user's own.
    void seed()
    {
        makeFolders(m_seed);
        const Start first = startTool(m_seed, true);
        ASSERT_TRUE(first.clean()) << first.describe();
        for (const auto& file : fs::directory_iterator(m_seed.path(kMouseFolder))) {
            if (file.path().extension() == ".Json")
                m_profileDocument = std::string(kMouseFolder) + "/" + file.path().filename().string();
        }
        ASSERT_FALSE(m_profileDocument.empty()) << "the first run made no profile document";
        for (const char* made : {"config/Kestrion/kestrion-config.ini", "data/Kestrion Z880-ZIR Gaming Mouse/AudioFile.json",
                                 "data/Kestrion Z880-ZIR Gaming Mouse/mouse/ProfileList.ini",
                                 "data/Kestrion Z880-ZIR Gaming Mouse/mouse/selected_profile.json",
                                 "data/Kestrion Z880-ZIR Gaming Mouse/mouse/ShootData_0.Shoot"}) {
            ASSERT_TRUE(fs::is_regular_file(m_seed.path(made))) << made << " was not made by the first run";
        }
        fs::copy_file(KESTRION_SOURCE_ROOT "/skin/images/logo.png", m_seed.path(ownPicture()));
    }

    static const char* ownPicture() { return "data/Kestrion Z880-ZIR Gaming Mouse/skin_own_1.png"; }

    static void makeFolders(const Home& home)
    {
        fs::create_directories(home.path("config"));
        fs::create_directories(home.path("data"));
        fs::create_directories(home.path("runtime"));
        fs::permissions(home.path("runtime"), fs::perms::owner_all);
    }

    // The seed's files, the own picture chosen in main.ini, and the hostile thing at relative.
    void prepare(const Home& home, const StartFile& file, const Hostile& hostile) const
    {
        makeFolders(home);
        for (const char* top : {"config", "data"})
            fs::copy(m_seed.path(top), home.path(top), fs::copy_options::recursive);
        test::writeFile(home.path(kDataFolder) + "/main.ini",
                        "[SKINIMAGE]\nFLAGS=1\nIMAGE=" + home.path(ownPicture()) + "\n");
        const std::string path = home.path(file.relative);
        fs::remove(path);
        fs::create_directories(fs::path(path).parent_path());
        hostile.make(path);
    }

    void startWith(const StartFile& file, const Hostile& hostile)
    {
        SCOPED_TRACE(std::string(hostile.name) + " at " + file.relative + (file.withMouse ? ", mouse plugged" : ""));
        Home home;
        prepare(home, file, hostile);
        const std::map<std::string, Entry> before = snapshot(home.dir.path());

        const Start start = startTool(home, file.withMouse);
        EXPECT_TRUE(start.served) << "the bus was not served";
        if (start.served)
            m_slowestMs = std::max(m_slowestMs, start.servedMs);
        EXPECT_TRUE(start.mouseRead) << "the mouse was not found and read";
        EXPECT_TRUE(start.ended && start.exitCode == 0) << "SIGTERM did not end it cleanly: " << start.errors;

        const std::map<std::string, Entry> after = snapshot(home.dir.path());
        const auto isHostile = [&file](const std::string& relative) {
            return relative == file.relative || relative.rfind(file.relative + "/", 0) == 0;
        };
        const auto thing = before.find(file.relative);
        ASSERT_NE(thing, before.end());
        Entry left;
        left.type = fs::file_type::not_found;
        if (after.count(file.relative))
            left = after.at(file.relative);
        const bool rewritten = left.type == fs::file_type::regular && mayBecomeToolsFile(file.writes, thing->second);
        EXPECT_TRUE(rewritten || left == thing->second)
            << typeName(thing->second.type) << " was changed into "
            << (left.type == thing->second.type ? "other content" : typeName(left.type));
        for (const auto& [relative, entry] : before) {
            if (isHostile(relative))
                continue;  // judged above
            const auto now = after.find(relative);
            EXPECT_TRUE(now != after.end() && now->second == entry) << relative << " was changed or removed";
        }
        for (const auto& [relative, entry] : after) {
            if (!before.count(relative) && !isHostile(relative))
                ADD_FAILURE() << relative << " was left behind";
        }
    }

    Home m_seed;
    std::string m_profileDocument;
    qint64 m_slowestMs = 0;
};

// Every file opened at start. Nothing there may stop the start or be written through; the
// user's other files stay as they were.
TEST_F(HostileStart, FilesOpenedAtStartCannotStopItAndAreLeftAsTheyWere)
{
    seed();
    if (HasFatalFailure())
        return;
    const std::size_t every = std::size(kHostiles);
    const std::string data = kDataFolder;
    const std::string mouse = kMouseFolder;
    const StartFile files[] = {
        // Read while the window is built, whether a mouse is there or not. Qt writes its settings
        // back at every start; the factory audio styles replace a missing or unreadable file.
        {"config/Kestrion/kestrion-config.ini", false, every, Writes::Settings},
        {data + "/main.ini", false, every, Writes::Never},
        {ownPicture(), false, every, Writes::Never},
        {data + "/AudioFile.json", false, every, Writes::Replaces},
        {mouse + "/macro.config", false, every, Writes::Never},
        {mouse + "/brylo_light.config", false, every, Writes::Never},
        {mouse + "/ShootData_0.Shoot", false, every, Writes::Never},
        // The presence log is appended to at start once its folder exists: only a thing that
        // could stall or refuse the open is hostile to it.
        {"data/Zorvane/Torvix.log", false, kSpecialKinds, Writes::Never},
        // Read when the mouse's object is made and again when the mouse is found. The list and
        // the kept selection are written back at every start (a list that cannot be read is
        // rebuilt from the documents); the profile document takes the default entry in place of
        // an unreadable one, and the mouse's settings once they are read.
        {mouse + "/ProfileList.ini", true, every, Writes::Replaces},
        {mouse + "/selected_profile.json", true, every, Writes::Replaces},
        {m_profileDocument, true, every, Writes::Replaces},
        {mouse + "/pending_write.json", true, every, Writes::Never},
        // Read when the mouse's object is made; written only when a program is bound or unbound.
        {mouse + "/ProgramProfiles.Json", true, every, Writes::Never},
    };
    for (const StartFile& file : files) {
        for (std::size_t kind = 0; kind < file.hostileKinds; ++kind)
            startWith(file, kHostiles[kind]);
    }
    std::printf("slowest start served the bus after %lld ms\n", static_cast<long long>(m_slowestMs));
}

}  // namespace
}  // namespace kestrion

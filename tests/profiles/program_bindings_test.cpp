#include "profiles/json_file.h"
#include "profiles/program_bindings.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrion {

void PrintTo(const ProgramBinding& binding, std::ostream* out)
{
    *out << "{" << binding.profile << ", " << binding.program << "}";
}

namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

const std::string kShooter = "2024_01_01_00_00_00_001";
const std::string kRacer = "2024_01_01_00_00_00_002";

class ProgramBindingsTest : public testing::Test {
protected:
    ProgramBindings loaded() const
    {
        ProgramBindings bindings(dir.path());
        bindings.load();
        return bindings;
    }
    std::string file() const { return dir.file(ProgramBindings::kFileName); }

    test::TempDir dir;
};

TEST_F(ProgramBindingsTest, BindingsAreKeptInTheFileAndReadBack)
{
    ProgramBindings bindings(dir.path());
    bindings.load();
    EXPECT_TRUE(bindings.empty());
    EXPECT_EQ(bindings.bind(kShooter, "  cs2\t"), BindResult::Bound);
    EXPECT_EQ(bindings.bind(kRacer, "Dirt.exe"), BindResult::Bound);
    EXPECT_EQ(bindings.bind(kShooter, "/opt/games/quake"), BindResult::Bound);

    const std::vector<ProgramBinding> made = {{kShooter, "cs2"}, {kRacer, "Dirt.exe"}, {kShooter, "/opt/games/quake"}};
    EXPECT_EQ(bindings.all(), made);
    const ProgramBindings again = loaded();
    EXPECT_EQ(again.programsOf(kShooter), (std::vector<std::string> {"cs2", "/opt/games/quake"}));
    EXPECT_EQ(again.programsOf(kRacer), (std::vector<std::string> {"Dirt.exe"}));
    EXPECT_EQ(again.profileOf(" cs2 "), kShooter);
    EXPECT_EQ(again.profileOf("DIRT.EXE"), kRacer) << "Windows names in any letter case";
    EXPECT_EQ(again.profileOf("CS2"), std::nullopt);

    EXPECT_EQ(bindings.unbind(kShooter, " cs2"), UnbindResult::Unbound);
    EXPECT_EQ(bindings.unbind(kShooter, "cs2"), UnbindResult::NotBound);
    EXPECT_EQ(bindings.unbind(kShooter, "Dirt.exe"), UnbindResult::NotBound) << "bound to another profile";
    EXPECT_EQ(bindings.unbind(kRacer, "dirt.EXE"), UnbindResult::Unbound);
    EXPECT_EQ(loaded().all(), (std::vector<ProgramBinding> {{kShooter, "/opt/games/quake"}}));
}

TEST_F(ProgramBindingsTest, RefusedBindingsChangeNothing)
{
    ProgramBindings bindings(dir.path());
    ASSERT_EQ(bindings.bind(kShooter, "cs2"), BindResult::Bound);
    ASSERT_EQ(bindings.bind(kRacer, "Dirt.exe"), BindResult::Bound);
    const std::string before = readFile(file());
    struct Case {
        std::string profile;
        std::string program;
        BindResult result;
    };
    const Case cases[] = {
        {kShooter, "", BindResult::Empty},
        {kShooter, " \t ", BindResult::Empty},
        {kShooter, std::string(ProgramBindings::kMaxProgramBytes + 1, 'a'), BindResult::TooLong},
        {kShooter, "two\nlines", BindResult::ForbiddenCharacter},
        {kShooter, std::string("nul\0byte", 8), BindResult::ForbiddenCharacter},
        {kShooter, " cs2 ", BindResult::AlreadyBound},
        {kRacer, "cs2", BindResult::BoundElsewhere},
        {kShooter, "DIRT.exe", BindResult::BoundElsewhere},
        {"", "quake", BindResult::NoProfile},
        {"../elsewhere", "quake", BindResult::NoProfile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bindings.bind(c.profile, c.program), c.result) << c.program;
    }
    EXPECT_EQ(bindings.all().size(), 2u);
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(bindings.bind(kShooter, std::string(ProgramBindings::kMaxProgramBytes, 'a')), BindResult::Bound)
        << "the longest name";
}

TEST_F(ProgramBindingsTest, ADeviceKeepsAtMostTheLimit)
{
    Json::Value document(Json::objectValue);
    Json::Value& entry = document["ProgramBindings"][0];
    entry["ProfileUUID"] = kShooter;
    for (std::size_t i = 0; i + 1 < ProgramBindings::kMaxBindings; ++i)
        entry["Programs"].append("game" + std::to_string(i));
    ASSERT_TRUE(SaveJsonFile(document, file()));
    ProgramBindings bindings = loaded();
    ASSERT_EQ(bindings.all().size(), ProgramBindings::kMaxBindings - 1);
    EXPECT_EQ(bindings.bind(kRacer, "last"), BindResult::Bound);
    EXPECT_EQ(bindings.bind(kRacer, "one-more"), BindResult::LimitReached);
    EXPECT_EQ(loaded().all().size(), ProgramBindings::kMaxBindings);
    EXPECT_EQ(loaded().profileOf("one-more"), std::nullopt);
}

// A change that cannot be written is not kept: what the tool holds is what the file holds.
TEST_F(ProgramBindingsTest, AChangeThatCannotBeWrittenIsUndone)
{
    ProgramBindings bindings(dir.path());
    ASSERT_EQ(bindings.bind(kShooter, "cs2"), BindResult::Bound);
    fs::remove(file());
    fs::create_directory(file());
    EXPECT_EQ(bindings.bind(kRacer, "Dirt.exe"), BindResult::WriteFailed);
    EXPECT_EQ(bindings.unbind(kShooter, "cs2"), UnbindResult::WriteFailed);
    EXPECT_FALSE(bindings.keepProfiles({kRacer}));
    EXPECT_EQ(bindings.all(), (std::vector<ProgramBinding> {{kShooter, "cs2"}}));
    EXPECT_TRUE(fs::is_directory(file())) << "a folder in its place is left alone";
}

TEST_F(ProgramBindingsTest, BindingsOfDeletedProfilesAreDroppedWhenAsked)
{
    ProgramBindings bindings(dir.path());
    ASSERT_EQ(bindings.bind(kShooter, "cs2"), BindResult::Bound);
    ASSERT_EQ(bindings.bind(kRacer, "Dirt.exe"), BindResult::Bound);
    ASSERT_EQ(bindings.bind(kShooter, "quake"), BindResult::Bound);
    EXPECT_TRUE(bindings.keepProfiles({kRacer, "2024_09_09_00_00_00_000"}));
    EXPECT_EQ(loaded().all(), (std::vector<ProgramBinding> {{kRacer, "Dirt.exe"}}));
    EXPECT_TRUE(bindings.keepProfiles({}));
    EXPECT_TRUE(loaded().empty());
}

// Whatever is in the file, reading it gives bindings bind() could have made, and never hangs.
TEST_F(ProgramBindingsTest, HostileFilesGiveOnlyUsableBindings)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<ProgramBinding> read;
    };
    const std::string entry = R"({"ProfileUUID": ")" + kShooter + R"(", "Programs": ["cs2"]})";
    const std::vector<ProgramBinding> shooter = {{kShooter, "cs2"}};
    const Case cases[] = {
        {"empty", "", {}},
        {"garbage", std::string("\x01{\"a\0\":", 7), {}},
        {"root of another type", "[" + entry + "]", {}},
        {"list of another type", R"({"ProgramBindings": {"0": )" + entry + "}}", {}},
        {"deep nesting", std::string(100000, '['), {}},
        {"oversized", R"({"ProgramBindings": [)" + entry + "]}" + std::string(kMaxJsonFileBytes, ' '), {}},
        {"entries of other types", R"({"ProgramBindings": [7, "cs2", null, [], )" + entry + "]}", shooter},
        {"identifiers of other types or no file names",
         R"({"ProgramBindings": [{"ProfileUUID": 7, "Programs": ["a"]}, {"ProfileUUID": "", "Programs": ["b"]},
            {"ProfileUUID": "../up", "Programs": ["c"]}, )" + entry + "]}",
         shooter},
        {"programs of other types",
         R"({"ProgramBindings": [{"ProfileUUID": ")" + kShooter + R"(", "Programs": [7, null, {}, " cs2 ", true]},
            {"ProfileUUID": ")" + kRacer + R"(", "Programs": "Dirt.exe"}]})",
         shooter},
        {"names bind() refuses",
         R"({"ProgramBindings": [{"ProfileUUID": ")" + kShooter + R"(", "Programs": ["", "  ", "a\nb", ")" +
             std::string(ProgramBindings::kMaxProgramBytes + 1, 'x') + R"(", "cs2"]}]})",
         shooter},
        {"a program bound twice: the first binding holds",
         R"({"ProgramBindings": [)" + entry + R"(, {"ProfileUUID": ")" + kRacer +
             R"(", "Programs": ["cs2", "Dirt.exe"]}, {"ProfileUUID": ")" + kShooter + R"(", "Programs": ["DIRT.EXE"]}]})",
         {{kShooter, "cs2"}, {kRacer, "Dirt.exe"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file());
        writeFile(file(), c.text);
        EXPECT_EQ(loaded().all(), c.read);
    }

    std::string many = R"({"ProgramBindings": [{"ProfileUUID": ")" + kShooter + R"(", "Programs": [)";
    for (std::size_t i = 0; i <= ProgramBindings::kMaxBindings; ++i)
        many += (i ? ", \"game" : "\"game") + std::to_string(i) + "\"";
    writeFile(file(), many + "]}]}");
    EXPECT_EQ(loaded().all().size(), ProgramBindings::kMaxBindings) << "more than a device keeps";

    fs::remove(file());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_TRUE(loaded().empty()) << "a FIFO is not waited on";
    fs::remove(file());
    fs::create_symlink("/dev/zero", file());
    EXPECT_TRUE(loaded().empty());
}

}  // namespace
}  // namespace kestrion

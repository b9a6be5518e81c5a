#pragma once

// The environment of the tool's programs started as processes by a test: a home of the test's own
// with its settings, data and private runtime folder, and no display.
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <string>

namespace kestrion::test {

inline std::string runtimeFolderOf(const std::string& home)
{
    return home + "/runtime";
}

// Makes the runtime folder (private, as the session's is).
inline QProcessEnvironment toolEnvironment(const std::string& home)
{
    const std::string runtime = runtimeFolderOf(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(home + "/data"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    return environment;
}

}  // namespace kestrion::test

// kestrion-ctl: asks the running Kestrion Config over the session bus, for scripts, launchers
// and keyboard shortcuts.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <utility>

#include "ctl_watch.h"
#include "shell/bus/config_bus.h"

namespace {

using kestrion::ConfigBus;

enum Exit { kDone = 0, kRefused = 1, kUsage = 2, kNotRunning = 3, kWaiting = 4 };

// Every call waits this long at most: a tool that hangs must not hang the script that asked.
constexpr int kCallTimeoutMs = 5000;

constexpr const char* kUsageText =
    "Usage: kestrion-ctl [--json] [--device INDEX|KIND] COMMAND [ARGUMENTS]\n"
    "Talks to the running Kestrion Config.\n\n"
    "Commands:\n"
    "  devices                  list the devices: index, kind, link, online, battery, name\n"
    "  profiles                 list the device's profiles (* marks the selected one)\n"
    "  profile select NAME      select a profile; the device is set to it\n"
    "  profile export FILE      write the selected profile to FILE\n"
    "  profile import FILE      add the profile in FILE; prints its name\n"
    "  profile add NAME         add a profile named NAME and select it\n"
    "  profile delete NAME      delete a profile (never the last one)\n"
    "  macros                   list the macro library: index, name, events, keys that play it\n"
    "  macro import FILE        add the macro in FILE (a .mac file); prints its name\n"
    "  macro export NAME FILE   write a macro to FILE (.mac added when FILE does not end so)\n"
    "  macro rename NAME NEWNAME\n"
    "                           rename a macro; keys that play it go on playing it\n"
    "  macro delete NAME        delete a macro; keys that played it get their own function back\n"
    "  dpi                      list the DPI stages (* marks the current one)\n"
    "  dpi set STAGE DPI        set DPI stage STAGE (1..7) to DPI\n"
    "  settings                 list the device's settings as NAME=VALUE UNIT\n"
    "  get NAME                 print one setting's value\n"
    "  set NAME VALUE           change one as it reads: debounce 4, light-colour #FF8800,\n"
    "                           light-mode breathing, ripple on (kestrion-ctl --json settings)\n"
    "  keys                     list the keys of a mouse or keyboard: position, name, function\n"
    "  key set POSITION FUNCTION\n"
    "                           give a key a function: key:Ctrl+J, mouse:back, dpi:cycle,\n"
    "                           macro:NAME[:MODE], default, ... (all of them: kestrion-ctl(1))\n"
    "  apply                    write the selected profile to the device again\n"
    "  bindings                 list the programs bound to profiles: profile, program\n"
    "  bind PROFILE PROGRAM     select PROFILE while PROGRAM runs (cs2, game.exe, game.py or\n"
    "                           a path), and the profile chosen by hand again when it ends\n"
    "  unbind PROFILE PROGRAM   undo a binding\n"
    "  light-control [on|off]   whether this tool drives the lights; another program may take them\n"
    "  watch                    print each device's state, then one line per change (setting,\n"
    "                           profile, battery, online, added) until stopped; --device: one\n"
    "                           device's only\n\n"
    "Options:\n"
    "  --json                   list as JSON\n"
    "  --device INDEX|KIND      act on the device of that index (see devices), or on the first\n"
    "                           mouse, pad, headset or keyboard; without it, on the mouse, else\n"
    "                           the first device\n"
    "  -h, --help               show this text\n"
    "  --version                show the version of Kestrion Config\n\n"
    "Exit status: 0 done (a change: the device has it), 1 refused by the tool, a named file is\n"
    "missing or the device did not take the change, 2 bad usage, 3 the tool is not running or\n"
    "did not answer within 5 s, 4 the change is kept and waits for the device (asleep, off,\n"
    "unplugged). See kestrion-ctl(1).\n";

constexpr const char* kNotRunningText = "kestrion-ctl: Kestrion Config is not running on this session bus\n";

// The commands, for the line that answers a wrong one.
constexpr const char* kCommandNames =
    "devices, profiles, profile, dpi, settings, get, set, apply, light-control, keys, key, macros, macro, bindings, "
    "bind, unbind, watch";
constexpr const char* kOptionNames = "--json, --device INDEX|KIND, -h, --help, --version";

// The kinds --device takes, and the kind the tool reports for each in `devices`.
struct DeviceKind {
    const char* word;
    const char* reported;
};
constexpr DeviceKind kDeviceKinds[] = {
    {"mouse", "mouse"},
    {"pad", "MousePad"},
    {"headset", "HD"},
    {"keyboard", "keyboard"},
};

// The device a command line names: an index from `devices`, or the first device of a kind;
// neither: the tool's default device.
struct DeviceChoice {
    int index = -1;
    QString kind;
};

// What a command lists; None: it calls `method` and prints a text answer, if any.
enum class Listing { None, Devices, Profiles, Dpi, Settings, LightControl, Keys, Macros, Bindings, Watch };

struct Request {
    Listing listing = Listing::None;
    QString method;
    QVariantList arguments;
};

void print(const QString& text)
{
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
}

void printJson(const QJsonValue& value)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    std::fputs(document.toJson(QJsonDocument::Indented).constData(), stdout);
}

// A wrong command line, told in one line that names what is allowed there.
int wrong(const QString& line)
{
    std::fprintf(stderr, "kestrion-ctl: %s\n", qPrintable(line));
    return kUsage;
}

QString given(const QStringList& words)
{
    return words.isEmpty() ? QStringLiteral("nothing") : QStringLiteral("'%1'").arg(words.join(QLatin1Char(' ')));
}

// A file the command names that is not there: the tool is not asked at all.
int missing(const char* command, const char* what, const QString& path)
{
    std::fprintf(stderr, "kestrion-ctl: %s: no such %s: %s\n", command, what, qPrintable(path));
    return kRefused;
}

bool is(const QString& word, const char* text)
{
    return word == QLatin1String(text);
}

// The kind --device names by `word`; null for a word it does not take.
const DeviceKind* findKind(const QString& word)
{
    for (const DeviceKind& kind : kDeviceKinds) {
        if (is(word, kind.word))
            return &kind;
    }
    return nullptr;
}

// Whether the tool's `reported` kind is the kind named by `word` (by either of its names).
bool isKind(const QString& reported, const QString& word)
{
    const DeviceKind* kind = findKind(word);
    return kind && (reported.compare(QLatin1String(kind->reported), Qt::CaseInsensitive) == 0 ||
                    reported.compare(QLatin1String(kind->word), Qt::CaseInsensitive) == 0);
}

QString kindNames()
{
    QStringList words;
    for (const DeviceKind& kind : kDeviceKinds)
        words.append(QLatin1String(kind.word));
    return words.join(QStringLiteral(", "));
}

// The --device word of a kind the tool reports ("MousePad" is "pad"); an unknown one in lower case.
QString kindWord(const QString& reported)
{
    for (const DeviceKind& kind : kDeviceKinds) {
        if (isKind(reported, QLatin1String(kind.word)))
            return QLatin1String(kind.word);
    }
    return reported.toLower();
}

// Decimal, or hexadecimal after "0x" or "#" (a colour as #RRGGBB).
bool toNumber(const QString& text, int& number)
{
    bool ok = false;
    if (text.startsWith(QLatin1Char('#')))
        number = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = text.mid(2).toInt(&ok, 16);
    else
        number = text.toInt(&ok);
    return ok;
}

QString objectPath(int device)
{
    return device < 0 ? QLatin1String(ConfigBus::kPath) : QLatin1String(ConfigBus::kDevicePath) + QString::number(device);
}

class Client {
public:
    explicit Client(bool json) : m_json(json), m_bus(QDBusConnection::sessionBus()), m_path(objectPath(-1))
    {
        qDBusRegisterMetaType<QList<QVariantMap>>();
    }

    // Whether the tool holds its name on this session bus; the bus itself answers that.
    bool reachable()
    {
        if (!m_bus.isConnected())
            return false;
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        message << QString::fromLatin1(ConfigBus::kService);
        const QDBusReply<bool> owned = m_bus.call(message, QDBus::Block, kCallTimeoutMs);
        return owned.isValid() && owned.value();
    }

    // Acts on the device the command line names from now on: kDone, or the exit status.
    int choose(const DeviceChoice& choice)
    {
        if (choice.index < 0 && choice.kind.isEmpty())
            return kDone;
        const QDBusMessage answer = ask(QStringLiteral("ListDevices"));
        if (answer.type() == QDBusMessage::ErrorMessage)
            return failed(QDBusError(answer));
        const QDBusReply<QList<QVariantMap>> reply = answer;
        for (const QVariantMap& row : reply.value()) {
            const int index = row.value(QStringLiteral("index")).toInt();
            if (choice.index >= 0 ? index == choice.index : isKind(row.value(QStringLiteral("kind")).toString(), choice.kind)) {
                m_path = objectPath(index);
                m_chosen = index;
                return kDone;
            }
        }
        if (choice.index >= 0)
            std::fprintf(stderr, "kestrion-ctl: there is no device %d (see kestrion-ctl devices)\n", choice.index);
        else
            std::fprintf(stderr, "kestrion-ctl: there is no %s (see kestrion-ctl devices)\n", qPrintable(choice.kind));
        return kRefused;
    }

    // A watch goes on in the program's event loop once run() returned.
    bool watching() const { return m_watch != nullptr; }

    int run(const Request& request)
    {
        switch (request.listing) {
        case Listing::Devices:
            return devices();
        case Listing::Profiles:
            return profiles();
        case Listing::Dpi:
            return dpi();
        case Listing::Settings:
            return settings();
        case Listing::LightControl:
            return lightControl();
        case Listing::Keys:
            return keys();
        case Listing::Macros:
            return macros();
        case Listing::Bindings:
            return bindings();
        case Listing::Watch:
            return watch();
        case Listing::None:
            break;
        }
        return call(request.method, request.arguments);
    }

private:
    QDBusMessage ask(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ConfigBus::kService), m_path,
                                                              QLatin1String(ConfigBus::kInterface), method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    }

    int devices()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("ListDevices"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& device : reply.value()) {
            const int battery = device.value(QStringLiteral("battery")).toInt();
            print(QStringLiteral("%1%2\t%3\t%4\t%5\t%6\t%7")
                      .arg(device.value(QStringLiteral("index")).toInt())
                      .arg(device.value(QStringLiteral("selected")).toBool() ? QStringLiteral("*") : QString())
                      .arg(device.value(QStringLiteral("kindName")).toString(), device.value(QStringLiteral("link")).toString(),
                           device.value(QStringLiteral("online")).toBool() ? QStringLiteral("online")
                                                                            : QStringLiteral("offline"),
                           battery < 0 ? QStringLiteral("-") : QStringLiteral("%1%").arg(battery),
                           device.value(QStringLiteral("name")).toString()));
        }
        return kDone;
    }

    int profiles()
    {
        QDBusReply<QStringList> names = ask(QStringLiteral("ListProfiles"));
        if (!names.isValid())
            return failed(names.error());
        QDBusReply<QString> selected = ask(QStringLiteral("SelectedProfile"));
        if (!selected.isValid())
            return failed(selected.error());
        if (m_json) {
            QJsonArray list;
            for (const QString& name : names.value())
                list.append(QJsonObject{{"name", name}, {"selected", name == selected.value()}});
            printJson(list);
            return kDone;
        }
        for (const QString& name : names.value())
            print((name == selected.value() ? QStringLiteral("* ") : QStringLiteral("  ")) + name);
        return kDone;
    }

    int dpi()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("DpiStages"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& stage : reply.value()) {
            print(QStringLiteral("%1%2\t%3\t%4")
                      .arg(stage.value(QStringLiteral("current")).toBool() ? QStringLiteral("*") : QStringLiteral(" "))
                      .arg(stage.value(QStringLiteral("stage")).toInt())
                      .arg(stage.value(QStringLiteral("dpi")).toInt())
                      .arg(stage.value(QStringLiteral("enabled")).toBool() ? QStringLiteral("on")
                                                                            : QStringLiteral("off")));
        }
        return kDone;
    }

    // Each setting as it reads, with its unit ("debounce=4 ms"); --json gives the descriptions.
    int settings()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("DescribeSettings"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& setting : reply.value()) {
            QString line = setting.value(QStringLiteral("name")).toString() + QLatin1Char('=') +
                           setting.value(QStringLiteral("value")).toString();
            const QString unit = setting.value(QStringLiteral("unit")).toString();
            if (!unit.isEmpty())
                line += QLatin1Char(' ') + unit;
            print(line);
        }
        return kDone;
    }

    int lightControl()
    {
        QDBusReply<bool> reply = ask(QStringLiteral("LightControl"));
        if (!reply.isValid())
            return failed(reply.error());
        print(reply.value() ? QStringLiteral("on") : QStringLiteral("off"));
        return kDone;
    }

    int keys()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("ListKeys"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& key : reply.value()) {
            print(QStringLiteral("%1\t%2\t%3")
                      .arg(QString::number(key.value(QStringLiteral("position")).toInt()),
                           key.value(QStringLiteral("name")).toString(), key.value(QStringLiteral("function")).toString()));
        }
        return kDone;
    }

    // One macro a line: index, name, number of events, the keys that play it (comma-separated).
    int macros()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("ListMacros"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& macro : reply.value()) {
            print(QStringLiteral("%1\t%2\t%3\t%4")
                      .arg(QString::number(macro.value(QStringLiteral("index")).toInt()),
                           macro.value(QStringLiteral("name")).toString(),
                           QString::number(macro.value(QStringLiteral("events")).toInt()),
                           macro.value(QStringLiteral("keys")).toStringList().join(QStringLiteral(", "))));
        }
        return kDone;
    }

    // One binding a line: profile, program.
    int bindings()
    {
        QDBusReply<QList<QVariantMap>> reply = ask(QStringLiteral("ListBindings"));
        if (!reply.isValid())
            return failed(reply.error());
        if (m_json)
            return listJson(reply.value());
        for (const QVariantMap& binding : reply.value())
            print(binding.value(QStringLiteral("profile")).toString() + QLatin1Char('\t') +
                  binding.value(QStringLiteral("program")).toString());
        return kDone;
    }

    // A call whose only answer is done or refused; a text reply is printed.
    int call(const QString& method, const QVariantList& arguments)
    {
        const QDBusMessage reply = ask(method, arguments);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return failed(QDBusError(reply));
        if (!reply.arguments().isEmpty() && reply.arguments().first().typeId() == QMetaType::QString)
            print(reply.arguments().first().toString());
        return kDone;
    }

    int listJson(const QList<QVariantMap>& rows)
    {
        QJsonArray list;
        for (const QVariantMap& row : rows)
            list.append(QJsonObject::fromVariantMap(row));
        printJson(list);
        return kDone;
    }

    // A tool that left the bus or did not answer in time is as good as not running; any other
    // error is the tool's refusal, its reason printed.
    static int failed(const QDBusError& error)
    {
        switch (error.type()) {
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            std::fprintf(stderr, "kestrion-ctl: Kestrion Config did not answer within %d s\n", kCallTimeoutMs / 1000);
            return kNotRunning;
        case QDBusError::ServiceUnknown:
        case QDBusError::Disconnected:
            std::fputs(kNotRunningText, stderr);
            return kNotRunning;
        default:
            std::fprintf(stderr, "kestrion-ctl: %s\n", qPrintable(error.message()));
            return error.name() == QLatin1String(ConfigBus::kWaiting) ? kWaiting : kRefused;
        }
    }

    int watch()
    {
        m_watch = std::make_unique<kestrion::ctl::ChangeWatch>(
            m_bus, kestrion::ctl::WatchOptions{m_json, m_chosen, kindWord});
        return m_watch->start() ? kDone : kNotRunning;
    }

    bool m_json;
    QDBusConnection m_bus;
    QString m_path;
    int m_chosen = -1;  // the device --device named; -1 for none
    std::unique_ptr<kestrion::ctl::ChangeWatch> m_watch;
};

// get NAME and set NAME VALUE: the value as it reads, which the tool checks against the setting.
int settingRequest(const QString& command, const QStringList& rest, Request& request)
{
    const bool set = is(command, "set");
    if (rest.size() != (set ? 2 : 1))
        return wrong(QStringLiteral("%1 takes %2 (the names: kestrion-ctl settings), got %3")
                         .arg(command, set ? QStringLiteral("NAME VALUE") : QStringLiteral("NAME"), given(rest)));
    request.method = set ? QStringLiteral("SetSettingText") : QStringLiteral("GetSetting");
    request.arguments = set ? QVariantList{rest[0], rest[1]} : QVariantList{rest[0]};
    return kDone;
}

// macros, and macro import FILE, export NAME FILE, rename NAME NEWNAME or delete NAME. Files are
// named from here, as for profiles.
int macroRequest(const QString& command, const QStringList& rest, Request& request)
{
    if (is(command, "macros")) {
        if (!rest.isEmpty())
            return wrong(QStringLiteral("macros takes no arguments, got %1").arg(given(rest)));
        request.listing = Listing::Macros;
        return kDone;
    }
    const QString action = rest.value(0);
    if (rest.size() == 2 && is(action, "import")) {
        const QFileInfo file(rest[1]);
        if (!file.exists())
            return missing("macro import", "file", file.absoluteFilePath());
        request.arguments = {file.absoluteFilePath()};
        request.method = QStringLiteral("ImportMacro");
    } else if (rest.size() == 3 && is(action, "export")) {
        const QFileInfo file(rest[2]);
        if (!QFileInfo(file.absolutePath()).isDir())
            return missing("macro export", "folder", file.absolutePath());
        request.arguments = {rest[1], file.absoluteFilePath()};
        request.method = QStringLiteral("ExportMacro");
    } else if (rest.size() == 3 && is(action, "rename")) {
        request.arguments = {rest[1], rest[2]};
        request.method = QStringLiteral("RenameMacro");
    } else if (rest.size() == 2 && is(action, "delete")) {
        request.arguments = {rest[1]};
        request.method = QStringLiteral("DeleteMacro");
    } else {
        return wrong(QStringLiteral("macro takes import FILE, export NAME FILE, rename NAME NEWNAME or delete NAME "
                                    "(the names: kestrion-ctl macros), got %1")
                         .arg(given(rest)));
    }
    return kDone;
}

// bindings, and bind or unbind PROFILE PROGRAM.
int bindingRequest(const QString& command, const QStringList& rest, Request& request)
{
    if (is(command, "bindings")) {
        if (!rest.isEmpty())
            return wrong(QStringLiteral("bindings takes no arguments, got %1").arg(given(rest)));
        request.listing = Listing::Bindings;
        return kDone;
    }
    if (rest.size() != 2)
        return wrong(QStringLiteral("%1 takes PROFILE PROGRAM (the profiles: kestrion-ctl profiles), got %2")
                         .arg(command, given(rest)));
    request.method = is(command, "bind") ? QStringLiteral("BindProgram") : QStringLiteral("UnbindProgram");
    request.arguments = {rest[0], rest[1]};
    return kDone;
}

// Reads the command and its arguments into `request`: kDone, or the exit status after saying
// what is wrong. Nothing here asks the tool.
int parse(const QStringList& words, Request& request)
{
    const QString command = words.value(0);
    const QStringList rest = words.mid(1);
    const auto list = [&request](Listing listing) -> int {
        request.listing = listing;
        return kDone;
    };
    const auto ask = [&request](const char* method, QVariantList arguments) -> int {
        request.method = QLatin1String(method);
        request.arguments = std::move(arguments);
        return kDone;
    };
    int first = 0, second = 0;
    if (command.isEmpty())
        return wrong(QStringLiteral("no command; the commands are %1").arg(QLatin1String(kCommandNames)));
    if (command.startsWith(QLatin1Char('-')))
        return wrong(QStringLiteral("unknown option '%1'; the options are %2").arg(command, QLatin1String(kOptionNames)));

    if (is(command, "devices") || is(command, "profiles") || is(command, "settings") || is(command, "apply") ||
        is(command, "keys")) {
        if (!rest.isEmpty())
            return wrong(QStringLiteral("%1 takes no arguments, got %2").arg(command, given(rest)));
        if (is(command, "devices"))
            return list(Listing::Devices);
        if (is(command, "profiles"))
            return list(Listing::Profiles);
        if (is(command, "settings"))
            return list(Listing::Settings);
        if (is(command, "keys"))
            return list(Listing::Keys);
        return ask("ApplyProfile", {});
    }
    if (is(command, "light-control")) {
        if (rest.isEmpty())
            return list(Listing::LightControl);
        if (rest.size() == 1 && (is(rest[0], "on") || is(rest[0], "off")))
            return ask("SetLightControl", {is(rest[0], "on")});
        return wrong(QStringLiteral("light-control takes on, off or nothing, got %1").arg(given(rest)));
    }
    if (is(command, "watch"))
        return rest.isEmpty() ? list(Listing::Watch)
                              : wrong(QStringLiteral("watch takes no arguments, got %1").arg(given(rest)));
    if (is(command, "macros") || is(command, "macro"))
        return macroRequest(command, rest, request);
    if (is(command, "bindings") || is(command, "bind") || is(command, "unbind"))
        return bindingRequest(command, rest, request);
    if (is(command, "profile")) {
        if (rest.size() == 2 && is(rest[0], "select"))
            return ask("SelectProfile", {rest[1]});
        if (rest.size() == 2 && (is(rest[0], "add") || is(rest[0], "delete")))
            return ask(is(rest[0], "add") ? "AddProfile" : "DeleteProfile", {rest[1]});
        if (rest.size() == 2 && (is(rest[0], "export") || is(rest[0], "import"))) {
            // The tool runs elsewhere: a file named here is named from here.
            const QFileInfo file(rest[1]);
            if (is(rest[0], "export"))
                return QFileInfo(file.absolutePath()).isDir() ? ask("ExportProfile", {file.absoluteFilePath()})
                                                              : missing("profile export", "folder", file.absolutePath());
            return file.exists() ? ask("ImportProfile", {file.absoluteFilePath()})
                                 : missing("profile import", "file", file.absoluteFilePath());
        }
        return wrong(QStringLiteral("profile takes select NAME, add NAME, delete NAME, export FILE or import FILE, got %1")
                         .arg(given(rest)));
    }
    if (is(command, "dpi")) {
        if (rest.isEmpty())
            return list(Listing::Dpi);
        if (rest.size() != 3 || !is(rest[0], "set"))
            return wrong(QStringLiteral("dpi takes set STAGE DPI or nothing, got %1").arg(given(rest)));
        if (!toNumber(rest[1], first))
            return wrong(QStringLiteral("dpi set: STAGE is a number from 1 to 7, got '%1'").arg(rest[1]));
        if (!toNumber(rest[2], second))
            return wrong(QStringLiteral("dpi set: DPI is a number (see kestrion-ctl dpi), got '%1'").arg(rest[2]));
        return ask("SetDpiStage", {first, second});
    }
    if (is(command, "get") || is(command, "set"))
        return settingRequest(command, rest, request);
    if (is(command, "key")) {
        if (rest.size() != 3 || !is(rest[0], "set"))
            return wrong(QStringLiteral("key takes set POSITION FUNCTION (the positions: kestrion-ctl keys), got %1")
                             .arg(given(rest)));
        if (!toNumber(rest[1], first))
            return wrong(QStringLiteral("key set: POSITION is a number (see kestrion-ctl keys), got '%1'").arg(rest[1]));
        return ask("SetKey", {first, rest[2]});
    }
    return wrong(QStringLiteral("unknown command '%1'; the commands are %2").arg(command, QLatin1String(kCommandNames)));
}

// Takes --device and its value out of `words`: kDone, or the exit status after saying what is wrong.
int takeDevice(QStringList& words, DeviceChoice& choice)
{
    for (qsizetype at = words.indexOf(QStringLiteral("--device")); at >= 0; at = words.indexOf(QStringLiteral("--device"))) {
        const QString value = words.value(at + 1);
        int index = -1;
        if (toNumber(value, index) && index >= 0)
            choice = {index, QString()};
        else if (findKind(value))
            choice = {-1, value};
        else
            return wrong(QStringLiteral("--device takes an index (see kestrion-ctl devices) or one of %1, got %2")
                             .arg(kindNames(), given(words.mid(at + 1, 1))));
        words.remove(at, 2);
    }
    return kDone;
}

// Scripts read this program's output: Qt's own warnings (the bus library's as the program ends
// after a call that timed out, say) stay off it unless KESTRION_DEBUG asks for them.
void keepQtWarningsQuiet(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "kestrion-ctl: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("KESTRION_DEBUG"))
        qInstallMessageHandler(keepQtWarningsQuiet);
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);
    if (words.isEmpty() || words.contains(QLatin1String("-h")) || words.contains(QLatin1String("--help"))) {
        std::fputs(kUsageText, words.isEmpty() ? stderr : stdout);
        return words.isEmpty() ? kUsage : kDone;
    }
    if (words.contains(QLatin1String("--version"))) {
        std::puts("kestrion-ctl " KESTRION_VERSION);
        return kDone;
    }
    const bool json = words.removeAll(QStringLiteral("--json")) > 0;
    DeviceChoice device;
    Request request;
    if (const int status = takeDevice(words, device); status != kDone)
        return status;
    if (const int status = parse(words, request); status != kDone)
        return status;

    Client tool(json);
    if (!tool.reachable()) {
        std::fputs(kNotRunningText, stderr);
        return kNotRunning;
    }
    if (const int status = tool.choose(device); status != kDone)
        return status;
    const int status = tool.run(request);
    if (status != kDone || !tool.watching())
        return status;
    return app.exec();
}

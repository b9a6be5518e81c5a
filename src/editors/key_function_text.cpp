#include "editors/key_function_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <span>

#include "editors/key_function.h"

namespace kestrion {
namespace {

// A function named by one word of its family.
struct NamedCode {
    const char* word;
    KeyCode code;
};

// Functions named by a word after their prefix and a colon; the lone words have no prefix.
struct Family {
    const char* prefix;
    std::span<const NamedCode> words;
};

// A key by its HID usage: its word after "key:", and the sign it prints when that reads better.
struct KeyWord {
    std::uint8_t usage;
    const char* word;
    const char* sign;
};

struct ModifierWord {
    std::uint8_t bit;
    const char* word;
    const char* alias;
};

// A movement in a direction (bit 7 of p2) and a count, with a delay and a speed in the nibbles of
// p1. The wheel keeps its downward count n as 128 - n.
struct Motion {
    const char* prefix;
    std::uint8_t type;
    const char* directions[2];
    int lowest[2];
    int highest[2];
    bool countsDown;
};

constexpr KeyCode media(std::uint16_t usage)
{
    return {KeyType::Media, static_cast<std::uint8_t>(usage), static_cast<std::uint8_t>(usage >> 8)};
}

// The shortcut presets hold right Ctrl and a key.
constexpr KeyCode shortcut(std::uint8_t usage)
{
    return {KeyType::Keyboard, 0x10, usage};
}

constexpr NamedCode kLoneWords[] = {
    {"disabled", {KeyType::None, 0, 0}},
    {"show-window", {KeyType::ShowWindow, 0, 0}},
};

constexpr NamedCode kMouseWords[] = {
    {"left", {KeyType::MouseButton, 0x01, 0}},   {"right", {KeyType::MouseButton, 0x02, 0}},
    {"middle", {KeyType::MouseButton, 0x04, 0}}, {"back", {KeyType::MouseButton, 0x08, 0}},
    {"forward", {KeyType::MouseButton, 0x10, 0}},
};

constexpr NamedCode kDpiWords[] = {
    {"up", {KeyType::Dpi, 1, 0}},
    {"down", {KeyType::Dpi, 2, 0}},
    {"cycle", {KeyType::Dpi, 3, 0}},
    {"shift", {KeyType::DpiShift, 0, 0}},
};

constexpr NamedCode kMediaWords[] = {
    {"player", media(0x0183)},          {"play-pause", media(0x00CD)},    {"stop", media(0x00B7)},
    {"previous", media(0x00B6)},        {"next", media(0x00B5)},          {"volume-down", media(0x00EA)},
    {"volume-up", media(0x00E9)},       {"mute", media(0x00E2)},          {"browser-home", media(0x0223)},
    {"browser-refresh", media(0x0227)}, {"browser-stop", media(0x0226)},  {"browser-back", media(0x0224)},
    {"browser-forward", media(0x0225)}, {"favourites", media(0x022A)},    {"search", media(0x0221)},
    {"computer", media(0x0194)},        {"calculator", media(0x0192)},    {"mail", media(0x018A)},
};

constexpr NamedCode kSystemWords[] = {
    {"power", {KeyType::System, 0x01, 0}},
    {"sleep", {KeyType::System, 0x02, 0}},
    {"wake", {KeyType::System, 0x04, 0}},
};

constexpr NamedCode kShortcutWords[] = {
    {"open", shortcut(0x12)},  {"new", shortcut(0x11)},        {"undo", shortcut(0x1D)},
    {"save", shortcut(0x16)},  {"copy", shortcut(0x06)},       {"cut", shortcut(0x1B)},
    {"paste", shortcut(0x19)}, {"find", shortcut(0x09)},       {"select-all", shortcut(0x04)},
    {"zoom-out", shortcut(0x2D)}, {"zoom-in", shortcut(0x2E)},
};

constexpr NamedCode kDeviceShortcutWords[] = {
    {"cut", {KeyType::DeviceShortcut, 0, 0}},  {"copy", {KeyType::DeviceShortcut, 0, 1}},
    {"paste", {KeyType::DeviceShortcut, 0, 2}}, {"undo", {KeyType::DeviceShortcut, 0, 3}},
    {"select-all", {KeyType::DeviceShortcut, 0, 4}}, {"find", {KeyType::DeviceShortcut, 0, 5}},
    {"new", {KeyType::DeviceShortcut, 0, 6}},  {"save", {KeyType::DeviceShortcut, 0, 7}},
    {"open", {KeyType::DeviceShortcut, 0, 8}},
};

constexpr NamedCode kRecoilWords[] = {
    {"1", {KeyType::GunKey, 0, 0}},
    {"2", {KeyType::GunKey, 1, 0}},
    {"3", {KeyType::GunKey, 2, 0}},
    {"4", {KeyType::GunKey, 3, 0}},
};

constexpr NamedCode kSpecialWords[] = {
    {"off", {KeyType::Special, 0x00, 0}},
    {"fn", {KeyType::Special, 0x01, 0}},
    {"smart-key", {KeyType::Special, 0x02, 0}},
    {"game-mode", {KeyType::Special, 0x1B, 0}},
};

// The keyboard's M1 .. M5 keys.
constexpr NamedCode kMacroKeyWords[] = {
    {"1", {KeyType::KeyboardMacroKey, 0xA2, 1}}, {"2", {KeyType::KeyboardMacroKey, 0xA2, 2}},
    {"3", {KeyType::KeyboardMacroKey, 0xA2, 3}}, {"4", {KeyType::KeyboardMacroKey, 0xA2, 4}},
    {"5", {KeyType::KeyboardMacroKey, 0xA2, 5}},
};

constexpr Family kFamilies[] = {
    {"", kLoneWords},
    {"mouse", kMouseWords},
    {"dpi", kDpiWords},
    {"media", kMediaWords},
    {"system", kSystemWords},
    {"shortcut", kShortcutWords},
    {"device-shortcut", kDeviceShortcutWords},
    {"recoil", kRecoilWords},
    {"special", kSpecialWords},
    {"macro-key", kMacroKeyWords},
};

constexpr ModifierWord kModifierWords[] = {
    {0x01, "Ctrl", nullptr},  {0x02, "Shift", nullptr},  {0x04, "Alt", nullptr},  {0x08, "Win", "Super"},
    {0x10, "RCtrl", nullptr}, {0x20, "RShift", nullptr}, {0x40, "RAlt", nullptr}, {0x80, "RWin", "RSuper"},
};

// Every key of the key table that has a usage, in the table's order.
constexpr KeyWord kKeyWords[] = {
    {0x04, "A", nullptr}, {0x05, "B", nullptr}, {0x06, "C", nullptr}, {0x07, "D", nullptr},
    {0x08, "E", nullptr}, {0x09, "F", nullptr}, {0x0A, "G", nullptr}, {0x0B, "H", nullptr},
    {0x0C, "I", nullptr}, {0x0D, "J", nullptr}, {0x0E, "K", nullptr}, {0x0F, "L", nullptr},
    {0x10, "M", nullptr}, {0x11, "N", nullptr}, {0x12, "O", nullptr}, {0x13, "P", nullptr},
    {0x14, "Q", nullptr}, {0x15, "R", nullptr}, {0x16, "S", nullptr}, {0x17, "T", nullptr},
    {0x18, "U", nullptr}, {0x19, "V", nullptr}, {0x1A, "W", nullptr}, {0x1B, "X", nullptr},
    {0x1C, "Y", nullptr}, {0x1D, "Z", nullptr},
    {0x1E, "1", nullptr}, {0x1F, "2", nullptr}, {0x20, "3", nullptr}, {0x21, "4", nullptr},
    {0x22, "5", nullptr}, {0x23, "6", nullptr}, {0x24, "7", nullptr}, {0x25, "8", nullptr},
    {0x26, "9", nullptr}, {0x27, "0", nullptr},
    {0x28, "Enter", nullptr}, {0x29, "Esc", nullptr}, {0x2A, "Backspace", nullptr}, {0x2B, "Tab", nullptr},
    {0x2C, "Space", nullptr}, {0x2D, "Minus", "-"}, {0x2E, "Equals", "="}, {0x2F, "LeftBracket", "["},
    {0x30, "RightBracket", "]"}, {0x31, "Backslash", "\\"}, {0x33, "Semicolon", ";"}, {0x34, "Quote", "'"},
    {0x35, "Grave", "`"}, {0x36, "Comma", ","}, {0x37, "Period", "."}, {0x38, "Slash", "/"},
    {0x39, "CapsLock", nullptr},
    {0x3A, "F1", nullptr}, {0x3B, "F2", nullptr}, {0x3C, "F3", nullptr}, {0x3D, "F4", nullptr},
    {0x3E, "F5", nullptr}, {0x3F, "F6", nullptr}, {0x40, "F7", nullptr}, {0x41, "F8", nullptr},
    {0x42, "F9", nullptr}, {0x43, "F10", nullptr}, {0x44, "F11", nullptr}, {0x45, "F12", nullptr},
    {0x46, "PrintScreen", nullptr}, {0x47, "ScrollLock", nullptr}, {0x48, "Pause", nullptr},
    {0x49, "Insert", nullptr}, {0x4A, "Home", nullptr}, {0x4B, "PageUp", nullptr}, {0x4C, "Delete", nullptr},
    {0x4D, "End", nullptr}, {0x4E, "PageDown", nullptr}, {0x4F, "Right", nullptr}, {0x50, "Left", nullptr},
    {0x51, "Down", nullptr}, {0x52, "Up", nullptr},
    {0x53, "NumLock", nullptr}, {0x54, "NumSlash", "Num/"}, {0x55, "NumStar", "Num*"},
    {0x56, "NumMinus", "Num-"}, {0x57, "NumPlus", "Num+"}, {0x58, "NumEnter", nullptr},
    {0x59, "Num1", nullptr}, {0x5A, "Num2", nullptr}, {0x5B, "Num3", nullptr}, {0x5C, "Num4", nullptr},
    {0x5D, "Num5", nullptr}, {0x5E, "Num6", nullptr}, {0x5F, "Num7", nullptr}, {0x60, "Num8", nullptr},
    {0x61, "Num9", nullptr}, {0x62, "Num0", nullptr}, {0x63, "NumPeriod", "Num."},
    {0x65, "App", nullptr},
    // The international keys, by their key numbers.
    {0x64, "K45", nullptr}, {0x87, "K56", nullptr}, {0x89, "K14", nullptr}, {0x85, "K107", nullptr},
    {0x8B, "K131", nullptr}, {0x8A, "K132", nullptr}, {0x88, "K133", nullptr}, {0x91, "K150", nullptr},
    {0x90, "K151", nullptr}, {0x32, "K42", nullptr},
};

// The macro page's play modes, by p2 of a macro code; a number of times is a code of its own.
constexpr const char* kMacroModes[] = {"once", "while-held", "toggle", "until-another"};
constexpr const char* kTimesWord = "times";

constexpr Motion kMotions[] = {
    {"swing", KeyType::Swing, {"left", "right"}, {0, 0}, {127, 127}, false},
    {"wheel", KeyType::Wheel, {"up", "down"}, {0, 1}, {127, 128}, true},
};

constexpr std::uint8_t kDirectionBit = 0x80;
constexpr std::uint8_t kCountMask = 0x7F;
constexpr int kWheelDownBase = 128;
constexpr int kLargestNibble = 15;
constexpr int kLargestByte = 255;
constexpr int kFireCount = 2;  // as on the mouse's own rapid-fire button
constexpr int kLongestNumber = 6;

constexpr const char* kFunctions =
    "default, disabled, show-window, key:[MODIFIER+]KEY, mouse:BUTTON, swing:left|right[:COUNT[:DELAY[:SPEED]]], "
    "wheel:up|down[:COUNT[:DELAY[:SPEED]]], dpi:up|down|cycle|shift, fire:INTERVAL[:COUNT], media:KEY, "
    "system:power|sleep|wake, shortcut:NAME, device-shortcut:NAME, macro:NAME[:MODE], recoil:1..4, "
    "special:off|fn|smart-key|game-mode, macro-key:1..5, code:0xTTPPQQ";

std::uint8_t low8(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool sameWord(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

template <typename Rows, typename Word>
std::string wordList(const Rows& rows, Word word)
{
    std::string list;
    for (const auto& row : rows)
        list += (list.empty() ? "" : ", ") + std::string(word(row));
    return list;
}

std::vector<std::string_view> fieldsOf(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':')) {
        fields.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    fields.push_back(text);
    return fields;
}

ParsedKeyFunction found(KeyCode code)
{
    return {code, {}};
}

ParsedKeyFunction refused(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// A decimal number from lowest to highest; otherwise nothing, and `error` says what `what` takes.
std::optional<int> numberIn(std::string_view text, int lowest, int highest, const std::string& what, std::string& error)
{
    const bool digits = !text.empty() && text.size() <= kLongestNumber &&
                        std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const int value = digits ? std::stoi(std::string(text)) : -1;
    if (!digits || value < lowest || value > highest) {
        error = what + " is a number from " + std::to_string(lowest) + " to " + std::to_string(highest) + ", got " +
                quoted(text);
        return std::nullopt;
    }
    return value;
}

// `digits` hexadecimal digits, after "0x" or not.
std::optional<std::uint32_t> hexNumber(std::string_view text, std::size_t digits)
{
    if (text.size() > 2 && text[0] == '0' && lower(text[1]) == 'x')
        text.remove_prefix(2);
    if (text.size() != digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : lower(c) - 'a' + 10);
    }
    return value;
}

std::string hexBytes(std::initializer_list<std::uint8_t> bytes)
{
    constexpr const char* kDigits = "0123456789ABCDEF";
    std::string text = "0x";
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<std::uint8_t> modifierBit(std::string_view word)
{
    for (const ModifierWord& row : kModifierWords) {
        if (sameWord(word, row.word) || (row.alias && sameWord(word, row.alias)))
            return row.bit;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> keyUsage(std::string_view word)
{
    for (const KeyWord& row : kKeyWords) {
        if (sameWord(word, row.word) || (row.sign && word == row.sign))
            return row.usage;
    }
    return std::nullopt;
}

// Modifiers joined by '+' before a key or another modifier: "Ctrl+J", "Ctrl+Shift", "Alt+Num+".
ParsedKeyFunction parseKey(std::string_view rest)
{
    std::uint8_t modifiers = 0;
    for (std::size_t plus = rest.find('+'); plus != std::string_view::npos && plus > 0; plus = rest.find('+')) {
        const std::optional<std::uint8_t> bit = modifierBit(rest.substr(0, plus));
        if (!bit)
            break;
        modifiers |= *bit;
        rest.remove_prefix(plus + 1);
    }
    if (const std::optional<std::uint8_t> bit = modifierBit(rest))
        return found({KeyType::Keyboard, static_cast<std::uint8_t>(modifiers | *bit), 0});
    if (const std::optional<std::uint8_t> usage = keyUsage(rest))
        return found({KeyType::Keyboard, modifiers, *usage});
    return refused("key: " + quoted(rest) + " is no key; key:[MODIFIER+]KEY takes the modifiers " +
                   wordList(kModifierWords, [](const ModifierWord& row) { return row.word; }) + " and the keys " +
                   wordList(kKeyWords, [](const KeyWord& row) { return row.word; }));
}

ParsedKeyFunction parseWord(const Family& family, std::string_view word)
{
    for (const NamedCode& row : family.words) {
        if (sameWord(word, row.word))
            return found(row.code);
    }
    return refused(std::string(family.prefix) + ": " + quoted(word) + " is none of " +
                   wordList(family.words, [](const NamedCode& row) { return row.word; }));
}

ParsedKeyFunction parseMotion(const Motion& motion, std::string_view rest)
{
    const std::string prefix = motion.prefix;
    const std::vector<std::string_view> fields = fieldsOf(rest);
    const std::string form = prefix + ":" + motion.directions[0] + "|" + motion.directions[1] + "[:COUNT[:DELAY[:SPEED]]]";
    if (fields.size() > 4)
        return refused(prefix + ": too many parts in " + quoted(rest) + "; it is " + form);
    int direction = -1;
    for (int d = 0; d < 2; ++d) {
        if (sameWord(fields[0], motion.directions[d]))
            direction = d;
    }
    if (direction < 0)
        return refused(prefix + ": " + quoted(fields[0]) + " is no direction; it is " + form);
    std::string error;
    int values[3] = {1, 0, 0};
    const int highest[3] = {motion.highest[direction], kLargestNibble, kLargestNibble};
    const int lowest[3] = {motion.lowest[direction], 0, 0};
    const char* names[3] = {"COUNT", "DELAY", "SPEED"};
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::optional<int> value =
            numberIn(fields[i], lowest[i - 1], highest[i - 1], prefix + ":" + motion.directions[direction] + " " + names[i - 1], error);
        if (!value)
            return refused(error);
        values[i - 1] = *value;
    }
    const int count = values[0];
    const std::uint8_t p2 = direction == 0 ? low8(count)
                                           : low8((motion.countsDown ? kWheelDownBase - count : count) | kDirectionBit);
    return found({motion.type, low8(values[1] << 4 | values[2]), p2});
}

ParsedKeyFunction parseFire(std::string_view rest)
{
    const std::vector<std::string_view> fields = fieldsOf(rest);
    if (fields.size() > 2)
        return refused("fire: too many parts in " + quoted(rest) + "; it is fire:INTERVAL[:COUNT]");
    std::string error;
    const std::optional<int> interval = numberIn(fields[0], kMinFireInterval, kLargestByte, "fire: INTERVAL (ms)", error);
    if (!interval)
        return refused(error);
    std::optional<int> count = kFireCount;
    if (fields.size() == 2)
        count = numberIn(fields[1], 0, kLargestByte, "fire: COUNT", error);
    if (!count)
        return refused(error);
    return found({KeyType::Fire, low8(*interval), low8(*count)});
}

// The macro of that name, in any letter case when no name is written exactly so; -1 for none.
int macroIndex(const std::vector<std::string>& names, std::string_view name)
{
    const auto exact = std::find(names.begin(), names.end(), name);
    if (exact != names.end())
        return static_cast<int>(exact - names.begin());
    const auto similar = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return sameWord(n, name); });
    return similar == names.end() ? -1 : static_cast<int>(similar - names.begin());
}

std::string modeList()
{
    return wordList(kMacroModes, [](const char* mode) { return mode; }) + ", " + kTimesWord + ":N";
}

// NAME, then the play mode: the last part, or the last two for "times:N". A name may hold colons;
// a text without a mode names a macro played once.
ParsedKeyFunction parseMacro(std::string_view rest, const std::vector<std::string>& names)
{
    KeyCode code{KeyType::Macro, 0, 0};
    std::string_view name = rest;
    const std::size_t last = rest.rfind(':');
    if (last != std::string_view::npos && last > 0) {
        const std::string_view mode = rest.substr(last + 1);
        const std::string_view before = rest.substr(0, last);
        const std::size_t previous = before.rfind(':');
        const auto modeAt = std::find_if(std::begin(kMacroModes), std::end(kMacroModes),
                                         [&](const char* word) { return sameWord(mode, word); });
        if (previous != std::string_view::npos && previous > 0 && sameWord(before.substr(previous + 1), kTimesWord)) {
            std::string error;
            const std::optional<int> times = numberIn(mode, 1, kLargestByte, "macro: the N of times:N", error);
            if (!times)
                return refused(error);
            name = before.substr(0, previous);
            code = {KeyType::MacroCounted, 0, low8(*times)};
        } else if (modeAt != std::end(kMacroModes)) {
            name = before;
            code.p2 = low8(static_cast<int>(modeAt - std::begin(kMacroModes)));
        } else if (macroIndex(names, before) >= 0 && macroIndex(names, rest) < 0) {
            return refused("macro: " + quoted(mode) + " is no play mode; the modes are " + modeList());
        }
    }
    int index = macroIndex(names, name);
    // A name that itself ends like a mode ("Boss:once") written without one plays once.
    if (index < 0 && name != rest) {
        index = macroIndex(names, rest);
        code = {KeyType::Macro, 0, 0};
    }
    if (index < 0) {
        const std::string known = names.empty() ? std::string("the device's macro library is empty")
                                                : "the macros are " + wordList(names, [](const std::string& n) { return n; });
        return refused("macro: no macro is named " + quoted(name) + "; " + known);
    }
    code.p1 = low8(index);
    return found(code);
}

ParsedKeyFunction parseCode(std::string_view rest)
{
    const std::optional<std::uint32_t> value = hexNumber(rest, 6);
    if (!value)
        return refused("code: " + quoted(rest) + " is not three bytes in hexadecimal; it is code:0xTTPPQQ");
    return found({low8(static_cast<int>(*value >> 16)), low8(static_cast<int>(*value >> 8)), low8(static_cast<int>(*value))});
}

// DPI shift with the mouse's own parameter bytes, "dpi:shift:0xPPQQ".
ParsedKeyFunction parseDpiShift(std::string_view bytes)
{
    const std::optional<std::uint32_t> value = hexNumber(bytes, 4);
    if (!value)
        return refused("dpi: " + quoted(bytes) + " is not two bytes in hexadecimal; it is dpi:shift[:0xPPQQ]");
    return found({KeyType::DpiShift, low8(static_cast<int>(*value >> 8)), low8(static_cast<int>(*value))});
}

std::optional<std::string> keyText(KeyCode code)
{
    std::string text = "key:";
    for (const ModifierWord& row : kModifierWords) {
        if (code.p1 & row.bit)
            text += std::string(row.word) + "+";
    }
    if (code.p2 == 0) {
        if (code.p1 == 0)
            return std::nullopt;
        text.pop_back();
        return text;
    }
    const auto key = std::find_if(std::begin(kKeyWords), std::end(kKeyWords), [&](const KeyWord& row) { return row.usage == code.p2; });
    if (key == std::end(kKeyWords))
        return std::nullopt;
    return text + key->word;
}

std::string motionText(const Motion& motion, KeyCode code)
{
    const int direction = code.p2 & kDirectionBit ? 1 : 0;
    const int stored = code.p2 & kCountMask;
    const int count = direction == 1 && motion.countsDown ? kWheelDownBase - stored : stored;
    std::string text = std::string(motion.prefix) + ":" + motion.directions[direction] + ":" + std::to_string(count);
    if (code.p1 != 0)
        text += ":" + std::to_string(code.p1 >> 4) + ":" + std::to_string(code.p1 & kLargestNibble);
    return text;
}

std::optional<std::string> macroText(KeyCode code, const std::vector<std::string>& names)
{
    const std::size_t index = code.p1;
    if (index >= names.size() || names[index].empty())
        return std::nullopt;
    const std::string prefix = "macro:" + names[index] + ":";
    const std::size_t mode = code.p2;
    if (code.type == KeyType::Macro)
        return mode < std::size(kMacroModes) ? std::optional(prefix + kMacroModes[mode]) : std::nullopt;
    return code.p2 > 0 ? std::optional(prefix + kTimesWord + ":" + std::to_string(code.p2)) : std::nullopt;
}

std::optional<std::string> namedText(KeyCode code)
{
    for (const Family& family : kFamilies) {
        for (const NamedCode& row : family.words) {
            if (row.code == code)
                return *family.prefix ? std::string(family.prefix) + ":" + row.word : std::string(row.word);
        }
    }
    return std::nullopt;
}

}  // namespace

ParsedKeyFunction parseKeyFunction(std::string_view text, KeyCode defaults, const std::vector<std::string>& macroNames)
{
    if (sameWord(text, "default"))
        return found(defaults);
    for (const NamedCode& row : kLoneWords) {
        if (sameWord(text, row.word))
            return found(row.code);
    }
    const std::size_t colon = text.find(':');
    const std::string_view prefix = text.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (colon != std::string_view::npos) {
        if (sameWord(prefix, "key"))
            return parseKey(rest);
        if (sameWord(prefix, "macro"))
            return parseMacro(rest, macroNames);
        if (sameWord(prefix, "fire"))
            return parseFire(rest);
        if (sameWord(prefix, "code"))
            return parseCode(rest);
        if (sameWord(prefix, "dpi") && rest.size() > 6 && sameWord(rest.substr(0, 6), "shift:"))
            return parseDpiShift(rest.substr(6));
        for (const Motion& motion : kMotions) {
            if (sameWord(prefix, motion.prefix))
                return parseMotion(motion, rest);
        }
        for (const Family& family : kFamilies) {
            if (*family.prefix && sameWord(prefix, family.prefix))
                return parseWord(family, rest);
        }
    }
    return refused("unknown function " + quoted(text) + "; the functions are " + kFunctions);
}

std::string formatKeyFunction(KeyCode code, const std::vector<std::string>& macroNames)
{
    std::optional<std::string> text = namedText(code);
    for (const Motion& motion : kMotions) {
        if (!text && code.type == motion.type)
            text = motionText(motion, code);
    }
    if (!text && code.type == KeyType::Keyboard)
        text = keyText(code);
    if (!text && code.type == KeyType::Fire && code.p1 >= kMinFireInterval)
        text = "fire:" + std::to_string(code.p1) + ":" + std::to_string(code.p2);
    if (!text && (code.type == KeyType::Macro || code.type == KeyType::MacroCounted))
        text = macroText(code, macroNames);
    if (!text && code.type == KeyType::DpiShift)
        text = "dpi:shift:" + hexBytes({code.p1, code.p2});
    return text ? *text : "code:" + hexBytes({code.type, code.p1, code.p2});
}

}  // namespace kestrion

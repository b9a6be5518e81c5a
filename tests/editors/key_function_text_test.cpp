#include "editors/key_function_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>

namespace kestrion {

// Defined beside the key function tests this test is linked with.
std::ostream& operator<<(std::ostream& out, const KeyCode& code);

namespace {

// A name with a colon: the play mode is what follows the last one.
const std::vector<std::string> kMacros = {"Reload", "Combo", "Mode:A"};
constexpr KeyCode kFireDefault{KeyType::Fire, 0x78, 0x02};

TEST(ParseKeyFunction, ReadsEveryForm)
{
    const std::pair<const char*, KeyCode> cases[] = {
        {"default", kFireDefault},
        {"DISABLED", {0x00, 0, 0}},
        {"show-window", {0x23, 0, 0}},
        {"key:Ctrl+J", {0x20, 0x01, 0x0D}},
        {"key:j", {0x20, 0, 0x0D}},
        {"key:Esc", {0x20, 0, 0x29}},
        {"key:Shift+alt+F5", {0x20, 0x06, 0x3E}},
        {"key:Super+-", {0x20, 0x08, 0x2D}},
        {"key:RCtrl+Num+", {0x20, 0x10, 0x57}},
        {"key:Ctrl+Shift", {0x20, 0x03, 0}},
        {"mouse:left", {0x10, 0x01, 0}},
        {"Mouse:Forward", {0x10, 0x10, 0}},
        {"swing:left", {0x11, 0, 0x01}},
        {"swing:right:3", {0x11, 0, 0x83}},
        {"wheel:up:3", {0x12, 0, 0x03}},
        {"wheel:down:3:2:5", {0x12, 0x25, 0xFD}},
        {"dpi:cycle", {0x13, 3, 0}},
        {"dpi:shift", {0x16, 0, 0}},
        {"dpi:shift:0x9001", {0x16, 0x90, 0x01}},
        {"fire:50", {0x14, 50, 2}},
        {"fire:120:0", {0x14, 120, 0}},
        {"media:volume-up", {0x30, 0xE9, 0x00}},
        {"media:browser-home", {0x30, 0x23, 0x02}},
        {"system:sleep", {0x40, 0x02, 0}},
        {"shortcut:copy", {0x20, 0x10, 0x06}},
        {"device-shortcut:open", {0x22, 0, 8}},
        {"recoil:2", {0x72, 1, 0}},
        {"special:game-mode", {0xA0, 0x1B, 0}},
        {"macro-key:5", {0xD0, 0xA2, 5}},
        {"macro:Reload", {0x70, 0, 0}},
        {"macro:combo:while-held", {0x70, 1, 1}},
        {"macro:Combo:times:3", {0x71, 1, 3}},
        {"macro:Mode:A:toggle", {0x70, 2, 2}},
        {"macro:Mode:A", {0x70, 2, 0}},
        {"code:0x20010D", {0x20, 0x01, 0x0D}},
    };
    for (const auto& [text, code] : cases) {
        const ParsedKeyFunction parsed = parseKeyFunction(text, kFireDefault, kMacros);
        EXPECT_TRUE(parsed.error.empty()) << text << ": " << parsed.error;
        EXPECT_EQ(parsed.code, code) << text;
    }
}

TEST(FormatKeyFunction, EveryPageHasItsTextAndReadsBack)
{
    const std::pair<KeyCode, const char*> cases[] = {
        {{0x00, 0, 0}, "disabled"},
        {{0x10, 0x08, 0}, "mouse:back"},
        {{0x11, 0x25, 0x83}, "swing:right:3:2:5"},
        {{0x11, 0, 0x05}, "swing:left:5"},
        {{0x12, 0, 0xFD}, "wheel:down:3"},
        {{0x12, 0, 0x80}, "wheel:down:128"},
        {{0x12, 0, 0x00}, "wheel:up:0"},
        {{0x13, 2, 0}, "dpi:down"},
        {{0x16, 0x90, 0x01}, "dpi:shift:0x9001"},
        {{0x14, 0x78, 0x02}, "fire:120:2"},
        {{0x14, 5, 1}, "code:0x140501"},
        {{0x20, 0x01, 0x0D}, "key:Ctrl+J"},
        {{0x20, 0x22, 0x04}, "key:Shift+RShift+A"},
        {{0x20, 0x02, 0}, "key:Shift"},
        {{0x20, 0, 0x31}, "key:Backslash"},
        {{0x20, 0, 0}, "code:0x200000"},
        {{0x20, 0, 0xF0}, "code:0x2000F0"},
        {{0x20, 0x10, 0x06}, "shortcut:copy"},
        {{0x22, 0, 3}, "device-shortcut:undo"},
        {{0x23, 0, 0}, "show-window"},
        {{0x30, 0xCD, 0}, "media:play-pause"},
        {{0x40, 0x04, 0}, "system:wake"},
        {{0x70, 1, 3}, "macro:Combo:until-another"},
        {{0x70, 2, 0}, "macro:Mode:A:once"},
        {{0x71, 0, 7}, "macro:Reload:times:7"},
        {{0x70, 9, 0}, "code:0x700900"},
        {{0x70, 0, 4}, "code:0x700004"},
        {{0x71, 0, 0}, "code:0x710000"},
        {{0x72, 3, 0}, "recoil:4"},
        {{0xA0, 0x02, 0}, "special:smart-key"},
        {{0xD0, 0xA2, 1}, "macro-key:1"},
        {{0x55, 1, 2}, "code:0x550102"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(formatKeyFunction(code, kMacros), text) << code;
        EXPECT_EQ(parseKeyFunction(text, kFireDefault, kMacros).code, code) << text;
    }
}

// Whatever the bytes, the text reads back as the same code.
TEST(FormatKeyFunction, EveryCodeOfEveryTypeReadsBack)
{
    const std::uint8_t types[] = {0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x16, 0x20, 0x22,
                                  0x23, 0x30, 0x40, 0x70, 0x71, 0x72, 0xA0, 0xD0, 0xFF};
    for (const std::uint8_t type : types) {
        for (int p1 = 0; p1 < 256; ++p1) {
            for (int p2 = 0; p2 < 256; ++p2) {
                const KeyCode code{type, static_cast<std::uint8_t>(p1), static_cast<std::uint8_t>(p2)};
                const std::string text = formatKeyFunction(code, kMacros);
                const ParsedKeyFunction parsed = parseKeyFunction(text, kFireDefault, kMacros);
                ASSERT_EQ(parsed.code, code) << text << ": " << parsed.error;
            }
        }
    }
}

// Every key and function the editor's tables name has a form of its own, not the raw bytes.
TEST(FormatKeyFunction, EveryTableRowHasAReadableText)
{
    const std::span<const KeyCodeRow> tables[] = {kKeyTable,          kMouseButtonTable,   kDpiFunctionTable,
                                                  kMediaKeyTable,     kSystemKeyTable,     kShortcutPresetTable,
                                                  kDeviceShortcutTable, kMouseFunctionTable};
    for (const std::span<const KeyCodeRow> table : tables) {
        for (const KeyCodeRow& row : table) {
            const std::string text = formatKeyFunction(row.code, {});
            EXPECT_NE(text.rfind("code:", 0), 0u) << row.name << ": " << text;
            EXPECT_EQ(parseKeyFunction(text, {}, {}).code, row.code) << row.name << ": " << text;
        }
    }
}

TEST(ParseKeyFunction, AWrongTextIsToldInOneLineWithWhatIsAllowed)
{
    struct Case {
        const char* text;
        std::vector<std::string> macros;
        std::vector<const char*> said;
    };
    const Case cases[] = {
        {"frobnicate", kMacros, {"unknown function 'frobnicate'", "key:[MODIFIER+]KEY", "macro:NAME[:MODE]"}},
        {"mouse", kMacros, {"unknown function 'mouse'"}},
        {"mouse:up", kMacros, {"mouse: 'up' is none of left, right, middle, back, forward"}},
        {"key:Hyper+J", kMacros, {"key: 'Hyper+J' is no key", "Ctrl, Shift, Alt, Win", "Esc", "NumPlus"}},
        {"key:", kMacros, {"key: '' is no key"}},
        {"swing:up", kMacros, {"swing: 'up' is no direction", "swing:left|right[:COUNT[:DELAY[:SPEED]]]"}},
        {"swing:left:1:2:3:4", kMacros, {"too many parts"}},
        {"wheel:down:0", kMacros, {"wheel:down COUNT is a number from 1 to 128, got '0'"}},
        {"wheel:up:1:16", kMacros, {"wheel:up DELAY is a number from 0 to 15, got '16'"}},
        {"fire:5", kMacros, {"INTERVAL (ms) is a number from 10 to 255, got '5'"}},
        {"fire:50:x", kMacros, {"COUNT is a number from 0 to 255, got 'x'"}},
        {"macro:Nope", kMacros, {"no macro is named 'Nope'", "the macros are Reload, Combo, Mode:A"}},
        {"macro:Reload:sometimes", kMacros,
         {"'sometimes' is no play mode", "once, while-held, toggle, until-another, times:N"}},
        {"macro:Reload:times:0", kMacros, {"times:N is a number from 1 to 255, got '0'"}},
        {"macro:Reload", {}, {"no macro is named 'Reload'", "the device's macro library is empty"}},
        {"recoil:5", kMacros, {"recoil: '5' is none of 1, 2, 3, 4"}},
        {"media:loud", kMacros, {"volume-up", "play-pause"}},
        {"code:0x12", kMacros, {"'0x12' is not three bytes in hexadecimal"}},
        {"dpi:shift:zz", kMacros, {"'zz' is not two bytes in hexadecimal"}},
    };
    for (const Case& c : cases) {
        const ParsedKeyFunction parsed = parseKeyFunction(c.text, kFireDefault, c.macros);
        EXPECT_FALSE(parsed.code) << c.text;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << c.text;
        for (const char* said : c.said)
            EXPECT_NE(parsed.error.find(said), std::string::npos) << c.text << ": " << parsed.error;
    }
}

}  // namespace
}  // namespace kestrion

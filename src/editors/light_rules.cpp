#include "editors/light_rules.h"

#include <algorithm>
#include <charconv>

namespace kestrion::lighting_editor {
namespace {

constexpr GroupState K = GroupState::Keep;
constexpr GroupState O = GroupState::Off;
constexpr GroupState I = GroupState::On;

struct Row {
    int mode;
    ModeRule rule;
};

// Columns: effect, seven-colour, colour, palette, brightness, speed, direction, rgb.
constexpr Row kMouseRows[] = {
    {0, {{I, O, I, I, I, O, O, I}, true}},
    {1, {{I, O, I, I, I, I, O, I}, true}},
    {9, {{I, O, I, I, I, I, O, I}, true}},
    {2, {{I, O, O, O, I, I, O, O}, true}},
    {3, {{I, O, O, O, I, I, O, O}, true}},
    {4, {{I, O, O, O, I, I, O, O}, true}},
    {5, {{I, I, O, O, I, I, O, O}, true}},
    {6, {{I, O, O, O, O, O, O, O}, true}},
    {7, {{I, O, O, O, I, I, O, K}, false}},
    {8, {{I, I, I, I, I, I, O, K}, true}},
    {10, {{I, O, O, O, I, I, O, O}, false}},
    // The custom list: every group composes the frames of the list.
    {kCustomMode, {{I, I, I, I, I, I, I, I}, false}},
};
constexpr ModeRule kMouseOther{{I, O, O, O, O, O, O, K}, false};

// The light strip and kinds without rules of their own: 1 colour cycle, 2 breathing, 3 steady,
// 4 blink, 8 off.
constexpr Row kStripRows[] = {
    {0, {{I, I, I, I, I, I, I, I}, false}},
    {1, {{I, O, O, O, I, I, O, O}, true}},
    {2, {{I, I, I, I, I, I, O, I}, true}},
    {4, {{I, I, I, I, I, I, O, I}, true}},
    {3, {{I, O, I, I, I, O, O, I}, true}},
    {8, {{I, O, O, O, O, O, O, O}, true}},
};
constexpr ModeRule kAllOff{{I, O, O, O, O, O, O, O}, false};

// The pad and the headset number their effects as their lists in the light configuration do. Their
// lighting page has no direction byte, so direction is never offered.
constexpr ModeRule kSteady{{I, O, I, I, I, O, O, I}, true};
constexpr ModeRule kBreathing{{I, I, I, I, I, I, O, I}, true};
constexpr ModeRule kColourCycle{{I, O, O, O, I, I, O, O}, true};
constexpr ModeRule kOff{{I, O, O, O, O, O, O, O}, true};

// 0 static, 1 breathing, 2 wave, 3 spectrum, 4 off.
constexpr Row kPadRows[] = {
    {0, kSteady},
    {1, kBreathing},
    {2, {{I, O, O, O, I, I, O, O}, false}},
    {3, kColourCycle},
    {4, kOff},
};

// 0 static, 1 breathing, 2 spectrum, 3 off.
constexpr Row kHeadsetRows[] = {
    {0, kSteady},
    {1, kBreathing},
    {2, kColourCycle},
    {3, kOff},
};

// Kind 5 leaves the direction group and the same-lighting command alone.
constexpr Row kFiveRows[] = {
    {0, {{I, I, I, I, I, I, K, I}, std::nullopt}},
    {2, {{I, I, I, I, I, I, K, I}, std::nullopt}},
    {3, {{I, I, I, I, I, I, K, I}, std::nullopt}},
    {1, {{I, O, I, I, I, O, K, I}, std::nullopt}},
    {4, {{I, O, O, O, I, I, K, O}, std::nullopt}},
};
constexpr ModeRule kFiveOther{{I, O, O, O, O, O, K, O}, std::nullopt};

// The keyboard numbers its effects as its list in the light configuration does: 0 static,
// 1 breathing, 2 wave, 3 spectrum, 4 off, 5 per-key colours (the colour paints keys, the custom
// groups and paint buttons show), 6 live wave. No keyboard effect uses the seven colours.
constexpr KeyboardLayouts kPlain{};
constexpr KeyboardLayouts kPerKey{false, true};

constexpr ModeRule kKeyboardWave{{I, O, O, O, I, I, I, O}, false, kPlain};

constexpr Row kKeyboardRows[] = {
    {0, {{I, O, I, I, I, O, O, I}, true, kPlain}},
    {1, {{I, O, I, I, I, I, O, I}, true, kPlain}},
    {2, kKeyboardWave},
    {3, {{I, O, O, O, I, I, O, O}, true, kPlain}},
    {4, {{I, O, O, O, O, O, O, O}, true, kPlain}},
    {kKeyboardPerKeyMode, {{I, O, I, I, I, O, O, I}, false, kPerKey}},
    {6, kKeyboardWave},
};
constexpr ModeRule kKeyboardOther{{I, O, O, O, O, O, O, O}, false, kPlain};

template <std::size_t N>
ModeRule findRule(const Row (&rows)[N], int mode, const ModeRule& other)
{
    const auto* row = std::find_if(std::begin(rows), std::end(rows), [mode](const Row& r) { return r.mode == mode; });
    return row == std::end(rows) ? other : row->rule;
}

// Device mode per common effect, by column: keyboard, mouse, mouse pad, headset, each by its own
// list; kNoMode where the kind has no such effect (only the mouse blinks).
constexpr int kNoMode = -1;
constexpr int kEffectModes[kCommonEffectCount][4] = {
    {1, 1, 1, 1},                     // breathing
    {0, 0, 0, 0},                     // steady
    {kNoMode, 8, kNoMode, kNoMode},   // blink
    {3, 3, 3, 2},                     // colour cycle
    {4, 6, 4, 3},                     // off
};

}  // namespace

ModeRule modeRule(int kind, int mode)
{
    switch (kind) {
    case kKindKeyboard:
    case kKindKeyboardReceiver:
        return findRule(kKeyboardRows, mode, kKeyboardOther);
    case kKindMouse:
    case kKindMouseReceiver:
        return findRule(kMouseRows, mode, kMouseOther);
    case kKindFive:
        return findRule(kFiveRows, mode, kFiveOther);
    case kKindMousePad:
        return findRule(kPadRows, mode, kAllOff);
    case kKindHeadset:
        return findRule(kHeadsetRows, mode, kAllOff);
    default:
        return findRule(kStripRows, mode, kAllOff);
    }
}

std::optional<KindColumn> columnOfKind(int kind)
{
    switch (kind) {
    case kKindKeyboard:
    case kKindKeyboardReceiver:
        return KindColumn::Keyboard;
    case kKindMouse:
    case kKindMouseReceiver:
        return KindColumn::Mouse;
    case kKindMousePad:
        return KindColumn::Pad;
    case kKindHeadset:
        return KindColumn::Headset;
    default:
        return std::nullopt;
    }
}

std::optional<int> commonEffectOf(KindColumn column, int mode)
{
    for (int effect = 0; effect < kCommonEffectCount; ++effect) {
        if (mode != kNoMode && kEffectModes[effect][static_cast<int>(column)] == mode)
            return effect;
    }
    return std::nullopt;
}

std::optional<int> modeOfCommonEffect(KindColumn column, int effect)
{
    const int mode = kEffectModes[std::clamp(effect, 0, kCommonEffectCount - 1)][static_cast<int>(column)];
    if (mode == kNoMode)
        return std::nullopt;
    return mode;
}

std::optional<LightInfo> sameLightingFor(const LightInfo& source, int sourceKind, const LightInfo& target,
                                         int targetKind)
{
    const auto from = columnOfKind(sourceKind);
    const auto to = columnOfKind(targetKind);
    if (!from || !to)
        return std::nullopt;
    const auto effect = commonEffectOf(*from, source.mode);
    const auto mode = effect ? modeOfCommonEffect(*to, *effect) : std::nullopt;
    if (!mode)
        return std::nullopt;
    LightInfo result = target;
    result.mode = static_cast<std::uint8_t>(*mode);
    result.brightness = source.brightness;
    result.speed = source.speed;
    result.direction = source.direction;
    result.multiColor = source.multiColor;
    result.red = source.red;
    result.green = source.green;
    result.blue = source.blue;
    return result;
}

std::uint8_t componentFromText(const std::string& text)
{
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range)
        return 255;
    if (error != std::errc() || end == text.data())
        return 0;
    return static_cast<std::uint8_t>(std::min<unsigned long>(value, 255));
}

}  // namespace kestrion::lighting_editor

#pragma once

#include "editors/key_tables.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

// Key functions as scripts write them, both ways: "default", "disabled", "show-window",
// "key:Ctrl+J", "mouse:back", "swing:right:3", "wheel:down:2:0:5", "dpi:cycle", "fire:50:2",
// "media:volume-up", "system:sleep", "shortcut:copy", "device-shortcut:copy", "macro:NAME:toggle",
// "macro:NAME:times:3", "recoil:2", "special:fn", "macro-key:1" and, for any code, "code:0xTTPPQQ".
// Words are taken in any letter case. Macros go by their name in the device's macro library,
// `macroNames` in library order.

// What a text means: the code, or why it means none, in one line naming what is allowed there.
struct ParsedKeyFunction {
    std::optional<KeyCode> code;
    std::string error;
};

// "default" reads as `defaults`, the key's own function.
ParsedKeyFunction parseKeyFunction(std::string_view text, KeyCode defaults, const std::vector<std::string>& macroNames);

// The text of a code, which parseKeyFunction reads back as the same code. A code of no readable
// form (a macro that is not in the library, a usage no key has) is given as "code:0xTTPPQQ".
std::string formatKeyFunction(KeyCode code, const std::vector<std::string>& macroNames);

}  // namespace kestrion

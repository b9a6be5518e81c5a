#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/setting_info.h"

namespace kestrion {

// A language text id's English text; the id itself when it names none.
using EnglishText = std::function<std::string(std::string_view id)>;

// A setting's values as a user reads and writes them: numbers in the setting's unit, choices by
// the window's English names made into one word ("Colour breathing cycle" reads
// "colour-breathing-cycle"), switches as "on" or "off", colours as "#RRGGBB".
std::string_view settingTypeName(SettingType type);
// The choices' names in the setting's order.
std::vector<std::string> choiceNames(const SettingInfo& info, const EnglishText& english);
// The readable text of a value; a choice the setting does not list reads "none".
std::string settingText(const SettingInfo& info, int value, const EnglishText& english);
// The value a readable text stands for; none for a text the setting does not take.
std::optional<int> settingFromText(const SettingInfo& info, std::string_view text, const EnglishText& english);
// What the setting takes, for the line that refuses a value: "one of static, breathing",
// "a number from 1 to 20", "on or off", "a colour #RRGGBB".
std::string allowedValues(const SettingInfo& info, const EnglishText& english);

}  // namespace kestrion

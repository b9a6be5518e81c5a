#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrion {

// What a change by name came to.
enum class SettingChange { Done, UnknownName, ValueRefused };

// How a setting's value reads: a number in `unit`, one of named choices, on or off, or a colour
// #RRGGBB.
enum class SettingType { Number, Choice, Switch, Colour };

// One setting as scripts name it: the unit a user reads it in, and the values it takes (from
// `lowest` to `highest`, or one of `choices` when the setting has them). `choiceTexts` names each
// choice in order, as the window's list does: a language text id, or the text itself (a number
// of `unit`); none names each choice by its number.
struct SettingInfo {
    std::string_view name;
    std::string_view unit;
    int lowest = 0;
    int highest = 0;
    std::vector<int> choices;
    SettingType type = SettingType::Number;
    std::vector<std::string> choiceTexts;
};

}  // namespace kestrion

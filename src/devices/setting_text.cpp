#include "devices/setting_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace kestrion {
namespace {

constexpr std::array<std::string_view, 4> kTypeNames = {"number", "choice", "switch", "colour"};
constexpr std::string_view kOn = "on";
constexpr std::string_view kOff = "off";
constexpr std::string_view kNone = "none";

std::string lowered(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// One word of the English text: lower case, every run of other characters than letters, digits,
// '-' and '.' one '-'.
std::string oneWord(std::string_view text)
{
    std::string out;
    bool gap = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.') {
            if (gap && !out.empty())
                out.push_back('-');
            gap = false;
            out.push_back(static_cast<char>(std::tolower(byte)));
        } else {
            gap = true;
        }
    }
    return out;
}

std::optional<int> decimal(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<int> colour(std::string_view text)
{
    if (text.size() != 7 || text.front() != '#')
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return static_cast<int>(value);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out.append(i == 0 ? "" : ", ").append(words[i]);
    return out;
}

}  // namespace

std::string_view settingTypeName(SettingType type)
{
    return kTypeNames[static_cast<std::size_t>(type)];
}

std::vector<std::string> choiceNames(const SettingInfo& info, const EnglishText& english)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < info.choices.size(); ++i) {
        names.push_back(i < info.choiceTexts.size() ? oneWord(english(info.choiceTexts[i]))
                                                    : std::to_string(info.choices[i]));
    }
    return names;
}

std::string settingText(const SettingInfo& info, int value, const EnglishText& english)
{
    switch (info.type) {
    case SettingType::Switch:
        return std::string(value != 0 ? kOn : kOff);
    case SettingType::Colour: {
        std::array<char, 8> text{};
        std::snprintf(text.data(), text.size(), "#%06X", static_cast<unsigned>(value) & 0xFFFFFFu);
        return text.data();
    }
    case SettingType::Choice: {
        const auto at = std::find(info.choices.begin(), info.choices.end(), value);
        if (at == info.choices.end())
            return std::string(kNone);
        return choiceNames(info, english)[static_cast<std::size_t>(at - info.choices.begin())];
    }
    case SettingType::Number:
        break;
    }
    return std::to_string(value);
}

std::optional<int> settingFromText(const SettingInfo& info, std::string_view text, const EnglishText& english)
{
    const std::string word = lowered(text);
    switch (info.type) {
    case SettingType::Switch:
        if (word == kOn || word == kOff)
            return word == kOn ? 1 : 0;
        return std::nullopt;
    case SettingType::Colour:
        return colour(word);
    case SettingType::Choice: {
        const std::vector<std::string> names = choiceNames(info, english);
        const auto at = std::find(names.begin(), names.end(), word);
        if (at == names.end())
            return std::nullopt;
        return info.choices[static_cast<std::size_t>(at - names.begin())];
    }
    case SettingType::Number:
        break;
    }
    const std::optional<int> number = decimal(word);
    if (!number || *number < info.lowest || *number > info.highest)
        return std::nullopt;
    return number;
}

std::string allowedValues(const SettingInfo& info, const EnglishText& english)
{
    const std::string unit = info.unit.empty() ? std::string() : " " + std::string(info.unit);
    switch (info.type) {
    case SettingType::Switch:
        return "on or off";
    case SettingType::Colour:
        return "a colour #RRGGBB";
    case SettingType::Choice:
        return "one of " + joined(choiceNames(info, english)) + unit;
    case SettingType::Number:
        break;
    }
    return "a number from " + std::to_string(info.lowest) + " to " + std::to_string(info.highest) + unit;
}

}  // namespace kestrion

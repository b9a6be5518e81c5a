// Settings as a user reads and writes them: each type's text both ways, and what a refusal names.
#include <gtest/gtest.h>

#include <tuple>

#include "devices/light_settings.h"
#include "devices/mouse_setting_table.h"
#include "devices/setting_text.h"

namespace kestrion {
namespace {

std::string english(std::string_view id)
{
    if (id == "light_mode_static_text")
        return "Static";
    if (id == "light_mode_breathing_text")
        return "Breathing";
    if (id == "light_mode_host_colour_text")
        return "Per-key colour (live)";
    return std::string(id);
}

SettingInfo mouseInfo(std::string_view name)
{
    return mouseSettingInfo(*findMouseSetting(name));
}

// (setting, stored value, readable text): the text reads back to the same value.
TEST(SettingText, ReadsAndTakesEachTypeBothWays)
{
    SettingInfo modes = lightSettingInfo(*findLightSetting("light-mode"),
                                         {{"light_mode_static_text", true, 0},
                                          {"light_mode_wave_text", false, 2},
                                          {"light_mode_host_colour_text", true, 9}});
    const std::tuple<SettingInfo, int, std::string> cases[] = {
        {mouseInfo("report-rate"), 1000, "1000"},
        {mouseInfo("debounce"), 2, "4"},
        {mouseInfo("debounce"), 8, "16"},
        {mouseInfo("sleep"), 30, "30"},
        {mouseInfo("logo-light"), 1, "breathing"},
        {mouseInfo("ripple"), 1, "on"},
        {mouseInfo("scroll-page"), 0, "off"},
        {mouseInfo("double-click"), 900, "900"},
        {lightSettingInfo(*findLightSetting("light-colour"), {}), 0xFF8800, "#FF8800"},
        {modes, 2, "per-key-colour-live"},
    };
    for (const auto& [info, value, text] : cases) {
        SCOPED_TRACE(std::string(info.name) + " " + text);
        EXPECT_EQ(settingText(info, value, english), text);
        EXPECT_EQ(settingFromText(info, text, english), value);
    }
    EXPECT_EQ(settingFromText(lightSettingInfo(*findLightSetting("light-colour"), {}), "#ff8800", english), 0xFF8800);
    EXPECT_EQ(settingFromText(mouseInfo("logo-light"), "Breathing", english), 1);
    EXPECT_EQ(choiceNames(modes, english), (std::vector<std::string>{"static", "per-key-colour-live"}))
        << "a mode the list hides is no choice";
    EXPECT_EQ(settingText(modes, 1, english), "none");
}

TEST(SettingText, RefusesWhatTheSettingDoesNotTakeAndNamesWhatItDoes)
{
    const SettingInfo colour = lightSettingInfo(*findLightSetting("light-colour"), {});
    const std::tuple<SettingInfo, std::string> refused[] = {
        {colour, "blue"}, {colour, "#FF88"}, {colour, "#-12345"}, {colour, "FF8800"},
        {mouseInfo("debounce"), "3"}, {mouseInfo("debounce"), "-2"}, {mouseInfo("report-rate"), "333"},
        {mouseInfo("ripple"), "1"}, {mouseInfo("double-click"), "199"}, {mouseInfo("double-click"), "901"},
        {mouseInfo("pointer-speed"), "5x"}, {mouseInfo("pointer-speed"), ""},
    };
    for (const auto& [info, text] : refused)
        EXPECT_FALSE(settingFromText(info, text, english)) << info.name << " " << text;

    EXPECT_EQ(allowedValues(mouseInfo("debounce"), english), "one of 0, 2, 4, 6, 8, 10, 12, 14, 16 ms");
    EXPECT_EQ(allowedValues(mouseInfo("double-click"), english), "a number from 200 to 900 ms");
    EXPECT_EQ(allowedValues(mouseInfo("ripple"), english), "on or off");
    EXPECT_EQ(allowedValues(colour, english), "a colour #RRGGBB");
    EXPECT_EQ(settingTypeName(mouseInfo("sleep").type), "choice");
}

}  // namespace
}  // namespace kestrion

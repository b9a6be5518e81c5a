/*
 * Keeps the keyboard's system settings, custom light group and custom colour groups as typed
 * values over the current device entry. Getters parse once per load. Setters record values and
 * marks, which flushMarkedSections writes into the entry after the base record's sections;
 * forgetSections drops both when another entry is loaded. Colours are cached per group and written
 * back one (group, colour) place at a time, so colours nobody set keep their stored value.
 */
#include "profiles/keyboard_profile_data.h"

#include "platform/json_access.h"

#include <algorithm>

namespace kestrion {
namespace {

struct KeyboardWord {
    const char* key;
    std::uint16_t KeyboardSystemStages::*field;
};

// Drives both readSystemStages and the flush, keeping each key paired with its 16-bit field.
constexpr KeyboardWord kKeyboardWords[] = {
    {"Repeat", &KeyboardSystemStages::repeat},   {"RepeatDelay", &KeyboardSystemStages::repeatDelay},
    {"Key6Flag", &KeyboardSystemStages::key6Flag}, {"PollingRate", &KeyboardSystemStages::pollingRate},
    {"WFlag", &KeyboardSystemStages::wFlag},     {"WinFlag", &KeyboardSystemStages::winFlag},
};

struct ColorChannel {
    const char* key;
    std::uint8_t LightColor::*field;
};

constexpr ColorChannel kColorChannels[] = {
    {"Red", &LightColor::red}, {"Green", &LightColor::green}, {"Blue", &LightColor::blue}, {"Alpha", &LightColor::alpha},
};

void writeColor(Json::Value& element, const LightColor& color)
{
    for (const auto& channel : kColorChannels)
        element[channel.key] = Json::UInt(color.*channel.field);
}

LightColor readColor(Json::Value& element)
{
    LightColor color {};
    for (const auto& channel : kColorChannels)
        color.*channel.field = static_cast<std::uint8_t>(readField(element, channel.key));
    return color;
}

// The groups sit in "CustomLightMode", the section that also holds the group index, which is why
// GetCustomLightGroup flushes before reading.
Json::Value& colorGroups(Json::Value& entry)
{
    return arraySlot(objectSlot(entry, "CustomLightMode"), "LightColorInfo");
}

KeyboardSystemStages readSystemStages(Json::Value* section)
{
    KeyboardSystemStages stages {};
    if (section) {
        for (const auto& word : kKeyboardWords)
            stages.*word.field = static_cast<std::uint16_t>(readField(*section, word.key));
    }
    return stages;
}

}  // namespace

void CKeyboardProfiledata::forgetSections()
{
    CBasicProfiledata::forgetSections();
    m_systemStages.forget();
    m_customGroup.forget();
    m_colorGroups.clear();
    m_colorsSet.clear();
}

void CKeyboardProfiledata::flushMarkedSections()
{
    CBasicProfiledata::flushMarkedSections();
    m_systemStages.flush([this](const KeyboardSystemStages& stages) {
        Json::Value& section = objectSlot(writableEntry(), "SystemStages");
        for (const auto& word : kKeyboardWords)
            section[word.key] = Json::UInt(stages.*word.field);
    });
    m_customGroup.flush([this](int group) {
        objectSlot(writableEntry(), "CustomLightMode")["CustomLightModeGroupIndex"] = Json::UInt(static_cast<unsigned>(group));
    });
    // Only places marked by SetCustomLightColors are written, each as its own element of its
    // group; clearing the marks keeps them from being written again.
    for (const auto& [group, index] : m_colorsSet) {
        Json::Value& list = arrayElement(colorGroups(writableEntry()), static_cast<Json::ArrayIndex>(group));
        writeColor(objectElement(list, static_cast<Json::ArrayIndex>(index)), m_colorGroups[group][index]);
    }
    m_colorsSet.clear();
}

KeyboardSystemStages CKeyboardProfiledata::GetSystemStages()
{
    return m_systemStages.value([this] { return readSystemStages(currentSection("SystemStages")); });
}

void CKeyboardProfiledata::SetSystemStages(const KeyboardSystemStages& stages)
{
    m_systemStages.set(stages);
}

std::vector<LightColor> CKeyboardProfiledata::GetCustomLightColors(int group, int count)
{
    // A negative count asks for none; a negative group gets count zero colours with nothing read
    // or cached.
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    std::vector<LightColor> colors(wanted, LightColor {});
    if (group < 0)
        return colors;
    std::vector<LightColor>& known = m_colorGroups[group];
    // The cache answers only when it already holds count colours. Example: after three colours are
    // set, asking for three uses the cache, while asking for five flushes those three into the
    // entry and rereads all five.
    if (known.size() < wanted) {
        // Reading fills the entry's missing colours, so it reads the entry with every change in it.
        flushMarkedSections();
        // Without an object entry the zeros go back and the cache is not grown, so a later call
        // tries again.
        if (!current().isObject())
            return colors;
        Json::Value& groups = colorGroups(current());
        const bool groupMissing = groups[static_cast<Json::ArrayIndex>(group)].isNull();
        Json::Value& stored = arrayElement(groups, static_cast<Json::ArrayIndex>(group));
        known.resize(wanted);
        for (Json::ArrayIndex j = 0; j < wanted; ++j) {
            Json::Value& element = stored[j];
            // When the whole group slot or a single colour was absent, zeros are written into the
            // entry and the cached colour stays zero from the resize.
            if (groupMissing || element.isNull())
                writeColor(element, LightColor {});
            else
                known[j] = readColor(element);
        }
    }
    std::copy_n(known.begin(), wanted, colors.begin());
    return colors;
}

void CKeyboardProfiledata::SetCustomLightColors(const std::vector<LightColor>& colors, int group)
{
    if (group < 0)
        return;
    std::vector<LightColor>& known = m_colorGroups[group];
    // The cache grows but never shrinks; a shorter list replaces only the leading colours and
    // leaves the rest, in cache and document, as they were.
    if (known.size() < colors.size())
        known.resize(colors.size());
    for (std::size_t j = 0; j < colors.size(); ++j) {
        known[j] = colors[j];
        m_colorsSet.emplace(group, j);
    }
}

int CKeyboardProfiledata::GetCustomLightGroup()
{
    return m_customGroup.value([this] {
        // The colours share the section: with theirs written, a read finds it as a reload would.
        flushMarkedSections();
        Json::Value* section = currentSection("CustomLightMode");
        return section ? static_cast<int>(readField(*section, "CustomLightModeGroupIndex")) : 0;
    });
}

void CKeyboardProfiledata::SetCustomLightGroup(int group)
{
    m_customGroup.set(group);
}

}  // namespace kestrion

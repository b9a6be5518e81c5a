/*
 * Keeps the mouse's DPI stages, active stage and system settings as typed values over the current
 * device entry. Stages are parsed lazily into a cache that survives entry changes. Setters record
 * how much changed, and flushMarkedSections writes just that back after the base record's
 * sections. The system settings span the "SystemStages" and "ReportStages" sections through one
 * field table. Setters parse before they change anything, so a later parse cannot replace what
 * they set.
 */
#include "profiles/mouse_profile_data.h"

#include "platform/json_access.h"

#include <algorithm>

namespace kestrion {
namespace {

constexpr const char* kSystemSection = "SystemStages";
constexpr const char* kReportSection = "ReportStages";

struct SystemWord {
    const char* section;
    const char* key;  // nullptr: not carried by the document
    std::uint16_t MouseSystemStages::*field;
};

// Reading and writing share this table, so each key keeps its field and section in both
// directions.
constexpr SystemWord kSystemWords[] = {
    {kSystemSection, "DoubleClickTime", &MouseSystemStages::doubleClickTime},
    {kSystemSection, "MouseSpeed", &MouseSystemStages::mouseSpeed},
    {kSystemSection, "PointerPrecision", &MouseSystemStages::pointerPrecision},
    {kSystemSection, "ScorllPage", &MouseSystemStages::scrollPage},
    {kSystemSection, "WheelScorlllinse", &MouseSystemStages::wheelScrollLines},
    {kReportSection, "StageActive", &MouseSystemStages::reportRate},
    {kReportSection, "SilentAltitude", &MouseSystemStages::silentAltitude},
    {kReportSection, "Linear_Calibration", &MouseSystemStages::linearCalibration},
    {kReportSection, "Ripple", &MouseSystemStages::ripple},
    {kReportSection, nullptr, &MouseSystemStages::reserved},
    {kReportSection, "ble_sleep1", &MouseSystemStages::bleSleep1},
    {kReportSection, "ble_sleep2", &MouseSystemStages::bleSleep2},
    {kReportSection, "device_sleep1", &MouseSystemStages::deviceSleep1},
    {kReportSection, "device_sleep2", &MouseSystemStages::deviceSleep2},
    {kReportSection, "key_debounce_time", &MouseSystemStages::keyDebounceTime},
    {kSystemSection, "Logoledmode", &MouseSystemStages::logoLedMode},
};

DpiStage dpiStageOf(Json::Value& element)
{
    DpiStage stage {};
    stage.active = static_cast<std::uint8_t>(readField(element, "StageActive"));
    stage.separateXY = static_cast<std::uint8_t>(readField(element, "StageXY"));
    stage.setDpiX(static_cast<std::uint16_t>(readField(element, "StageDPIX")));
    stage.setDpiY(static_cast<std::uint16_t>(readField(element, "StageDPIY")));
    stage.red = static_cast<std::uint8_t>(readField(element, "StageColorR"));
    stage.green = static_cast<std::uint8_t>(readField(element, "StageColorG"));
    stage.blue = static_cast<std::uint8_t>(readField(element, "StageColorB"));
    return stage;
}

void writeDpiStage(Json::Value& element, const DpiStage& stage)
{
    element["StageActive"] = Json::UInt(stage.active);
    element["StageXY"] = Json::UInt(stage.separateXY);
    element["StageDPIX"] = Json::UInt(stage.dpiX());
    element["StageDPIY"] = Json::UInt(stage.dpiY());
    element["StageColorR"] = Json::UInt(stage.red);
    element["StageColorG"] = Json::UInt(stage.green);
    element["StageColorB"] = Json::UInt(stage.blue);
}

MouseSystemStages readSystemStages(Json::Value& entry)
{
    MouseSystemStages stages {};
    // Without a "SystemStages" object every field stays zero, even when "ReportStages" exists;
    // with it, a missing "ReportStages" leaves only its own fields zero.
    if (!objectSection(entry, kSystemSection))
        return stages;
    for (const auto& word : kSystemWords) {
        Json::Value* section = objectSection(entry, word.section);
        if (section && word.key)
            stages.*word.field = static_cast<std::uint16_t>(readField(*section, word.key));
    }
    return stages;
}

void writeSystemStages(Json::Value& entry, const MouseSystemStages& stages)
{
    for (const auto& word : kSystemWords) {
        // Entries without a key, the reserved word, are skipped; every other field goes into its
        // own section of the writable entry.
        if (word.key)
            objectSlot(entry, word.section)[word.key] = Json::UInt(stages.*word.field);
    }
}

}  // namespace

void CMouseProfiledata::forgetSections()
{
    CBasicProfiledata::forgetSections();
    m_dpiParsed = false;
    m_stagesSet = 0;
    m_currentStageSet = false;
    m_systemStages.forget();
}

void CMouseProfiledata::flushMarkedSections()
{
    CBasicProfiledata::flushMarkedSections();
    // m_stagesSet is the longest list given to SetDpiStages. Example: the file holds five stages
    // and three are set, so elements 0 to 2 are rewritten and 3 and 4 stay as stored. The marks
    // last until forgetSections, so each later flush writes the same values again.
    if (m_stagesSet > 0) {
        Json::Value& list = arraySlot(objectSlot(writableEntry(), "DPIStages"), "StageDPIs");
        for (Json::ArrayIndex i = 0; i < std::min(m_stagesSet, m_dpiStages.size()); ++i)
            writeDpiStage(objectElement(list, i), m_dpiStages[i]);
    }
    if (m_currentStageSet)
        objectSlot(writableEntry(), "DPIStages")["StageActive"] = Json::UInt(static_cast<unsigned>(m_currentStage));
    m_systemStages.flush([this](const MouseSystemStages& stages) { writeSystemStages(writableEntry(), stages); });
}

// Merges the stored stages into the cache once per load; a profile without stages keeps the cache
// and the active stage of the one before.
void CMouseProfiledata::parseDpiStages()
{
    if (m_dpiParsed)
        return;
    // Marked before reading, so an entry without "DPIStages" still counts as parsed and is not
    // examined again this load.
    m_dpiParsed = true;
    Json::Value* section = currentSection("DPIStages");
    if (!section)
        return;
    m_currentStage = static_cast<int>(readField(*section, "StageActive"));
    Json::Value* list = arraySection(*section, "StageDPIs");
    const Json::ArrayIndex count = list ? list->size() : 0;
    // Stages merge by position: a cache of six stages meeting a list of four keeps its last two
    // from the earlier load.
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const DpiStage stage = dpiStageOf((*list)[i]);
        if (i < m_dpiStages.size())
            m_dpiStages[i] = stage;
        else
            m_dpiStages.push_back(stage);
    }
}

std::vector<DpiStage> CMouseProfiledata::GetDpiStages()
{
    parseDpiStages();
    return m_dpiStages;
}

void CMouseProfiledata::SetDpiStages(const std::vector<DpiStage>& stages)
{
    parseDpiStages();
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (i < m_dpiStages.size())
            m_dpiStages[i] = stages[i];
        else
            m_dpiStages.push_back(stages[i]);
    }
    // The mark only grows, so setting a shorter list after a longer one still writes the longer
    // count.
    m_stagesSet = std::max(m_stagesSet, stages.size());
}

int CMouseProfiledata::GetCurrentStage()
{
    parseDpiStages();
    return m_currentStage;
}

void CMouseProfiledata::SetCurrentStage(int stage)
{
    parseDpiStages();
    m_currentStage = stage;
    m_currentStageSet = true;
}

MouseSystemStages CMouseProfiledata::GetSystemStages()
{
    // Parsed once per load from the whole entry, since the fields come from two sections.
    return m_systemStages.value([this] { return readSystemStages(current()); });
}

void CMouseProfiledata::SetSystemStages(const MouseSystemStages& stages)
{
    // The reserved word is not carried by the document.
    MouseSystemStages stored = stages;
    stored.reserved = 0;
    m_systemStages.set(stored);
}

}  // namespace kestrion

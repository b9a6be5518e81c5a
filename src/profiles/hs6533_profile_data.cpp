/*
 * Keeps the headset's settings, equaliser tables and custom EQ names as typed values over the
 * current device entry. Each getter reads its section once per load through a TypedSection or the
 * table cache. Each setter only records a value and a mark, and flushMarkedSections writes the
 * marked values back through writableEntry after the base record's own sections. Table reads flush
 * first because reading fills missing tables into the entry, and forgetSections drops every cache
 * and mark when another entry is loaded.
 */
#include "profiles/hs6533_profile_data.h"

#include "platform/json_access.h"

#include <algorithm>
#include <limits>

namespace kestrion {
namespace {

constexpr int kCustomEqType = 13;

struct HeadsetWord {
    const char* key;
    std::int32_t HeadsetSystemSetStages::*field;
};

// One table drives both readSetStages and the flush, so each document key stays paired with the
// same field in both directions.
constexpr HeadsetWord kHeadsetWords[] = {
    {"MagicEnable", &HeadsetSystemSetStages::magicEnable},
    {"MagicType", &HeadsetSystemSetStages::magicType},
    {"EqType", &HeadsetSystemSetStages::eqType},
    {"CustomEqSeletIndex", &HeadsetSystemSetStages::customEqSelectIndex},
    {"MicInSelect", &HeadsetSystemSetStages::micInSelect},
    {"MicInValue", &HeadsetSystemSetStages::micInValue},
    {"MicMoniterSelect", &HeadsetSystemSetStages::micMonitorSelect},
    {"MicMoniterValue", &HeadsetSystemSetStages::micMonitorValue},
};

// Gains and indexes are signed and kept as such in the document. Older documents hold negative
// numbers in their unsigned 32-bit form (-3 as 4294967293); both forms read as the signed value,
// and anything outside the 32-bit range reads as 0.
Json::Int documentNumber(int value)
{
    // Stored as a signed number, so a gain read from the unsigned form goes back in signed form.
    return static_cast<Json::Int>(value);
}

// Example: 4294967295 is above the signed range and below 2^32, so it reads as 4294967295 -
// 4294967296 = -1; 4294967296 and anything below the signed minimum fall through to 0.
std::int32_t signedWord(std::int64_t number)
{
    constexpr std::int64_t kWordSpan = std::int64_t{1} << 32;
    if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(number);
    if (number > std::numeric_limits<std::int32_t>::max() && number < kWordSpan)
        return static_cast<std::int32_t>(number - kWordSpan);
    return 0;
}

int eqTableOf(int type)
{
    // Types 1 to 12 pick their own table; 0, negative types and types from 13 up fall back to
    // table 1, though both EQ accessors screen out type 13 before calling this.
    return (type >= 1 && type <= 12) ? type : 1;
}

// Ten bands of table index of a section; a missing table is filled with zeros in the entry.
std::vector<int> readBands(Json::Value& entry, const char* section, int index)
{
    std::vector<int> bands(kEqBands, 0);
    if (!entry.isObject() || index < 0)
        return bands;
    Json::Value& tables = arraySlot(entry, section);
    // Tested before arrayElement so an absent table is told apart from an existing one; an absent
    // table gets zero values in the entry and the returned bands stay zero.
    const bool tableMissing = tables[static_cast<Json::ArrayIndex>(index)].isNull();
    Json::Value& table = arrayElement(tables, static_cast<Json::ArrayIndex>(index));
    for (Json::ArrayIndex band = 0; band < kEqBands; ++band) {
        if (tableMissing)
            objectElement(table, band)["value"] = 0;
        else
            bands[band] = signedWord(readField(table[band], "value"));
    }
    return bands;
}

void writeBands(Json::Value& entry, const char* section, int index, const EqBands& values)
{
    if (index < 0)
        return;
    Json::Value& table = arrayElement(arraySlot(entry, section), static_cast<Json::ArrayIndex>(index));
    for (Json::ArrayIndex band = 0; band < kEqBands; ++band)
        objectElement(table, band)["value"] = documentNumber(values[band]);
}

HeadsetSystemSetStages readSetStages(Json::Value* section)
{
    HeadsetSystemSetStages stages {};
    if (section) {
        for (const auto& word : kHeadsetWords)
            stages.*word.field = signedWord(readField(*section, word.key));
    }
    return stages;
}

std::vector<std::string> readEqNames(Json::Value* names)
{
    std::vector<std::string> result;
    if (names) {
        for (const Json::Value& element : *names)
            result.push_back(element.isObject() ? textOf(element["Name"]) : std::string());
    }
    return result;
}

constexpr const char* kEqSection = "EQHzValueInfo";
constexpr const char* kCustomEqSection = "CustomEQHzValueInfo";

}  // namespace

void CHs6533Profiledata::forgetSections()
{
    CBasicProfiledata::forgetSections();
    m_setStages.forget();
    m_customEqNames.forget();
    m_tables.clear();
    m_tablesSet.clear();
}

void CHs6533Profiledata::flushMarkedSections()
{
    CBasicProfiledata::flushMarkedSections();
    m_setStages.flush([this](const HeadsetSystemSetStages& stages) {
        Json::Value& section = objectSlot(writableEntry(), "SystemSetStages");
        for (const auto& word : kHeadsetWords)
            section[word.key] = documentNumber(stages.*word.field);
    });
    m_customEqNames.flush([this](const std::vector<std::string>& names) {
        Json::Value list(Json::arrayValue);
        for (const auto& name : names) {
            Json::Value element;
            element["Name"] = name;
            list.append(element);
        }
        // The whole array is rebuilt from the names, so each element carries only "Name" after a
        // flush.
        writableEntry()["CustomEQNameInfo"] = list;
    });
    // Each marked table was stored by setTable as exactly ten values, which copy_n relies on;
    // clearing the marks afterwards keeps later flushes from writing them again.
    for (const TablePlace& place : m_tablesSet) {
        EqBands bands {};
        std::copy_n(m_tables[place].begin(), kEqBands, bands.begin());
        writeBands(writableEntry(), place.first, place.second, bands);
    }
    m_tablesSet.clear();
}

std::vector<int> CHs6533Profiledata::tableOf(const TablePlace& place)
{
    if (const auto known = m_tables.find(place); known != m_tables.end())
        return known->second;
    // Reading fills a missing table in the entry, so it reads the entry with every change in it.
    flushMarkedSections();
    std::vector<int> bands = readBands(current(), place.first, place.second);
    // Only a real table place is cached; when the entry is not an object or the index is negative,
    // the zeros go back uncached and a later call reads again.
    if (current().isObject() && place.second >= 0)
        m_tables[place] = bands;
    return bands;
}

void CHs6533Profiledata::setTable(const TablePlace& place, const EqBands& values)
{
    if (place.second < 0)
        return;
    // Places compare by their section pointer, so getters and setters must both use kEqSection or
    // kCustomEqSection; the cached copy answers tableOf until forgetSections.
    m_tables[place] = std::vector<int>(values.begin(), values.end());
    m_tablesSet.insert(place);
}

HeadsetSystemSetStages CHs6533Profiledata::GetSystemSetStages()
{
    return m_setStages.value([this] { return readSetStages(currentSection("SystemSetStages")); });
}

void CHs6533Profiledata::SetSystemSetStages(const HeadsetSystemSetStages& stages)
{
    m_setStages.set(stages);
}

std::vector<int> CHs6533Profiledata::GetEqValues(int type)
{
    // Type 13 has no table here: it gives an empty list, and SetEqValues ignores it.
    if (type == kCustomEqType)
        return {};
    return tableOf({kEqSection, eqTableOf(type)});
}

void CHs6533Profiledata::SetEqValues(int type, const EqBands& values)
{
    if (type != kCustomEqType)
        setTable({kEqSection, eqTableOf(type)}, values);
}

std::vector<std::string> CHs6533Profiledata::GetCustomEqNames()
{
    return m_customEqNames.value([this] { return readEqNames(arraySection(current(), "CustomEQNameInfo")); });
}

void CHs6533Profiledata::SetCustomEqNames(const std::vector<std::string>& names)
{
    m_customEqNames.set(names);
}

std::vector<int> CHs6533Profiledata::GetCustomEqValues(int index)
{
    return tableOf({kCustomEqSection, index});
}

void CHs6533Profiledata::SetCustomEqValues(int index, const EqBands& values)
{
    setTable({kCustomEqSection, index}, values);
}

}  // namespace kestrion

#pragma once

#include "profiles/basic_profile_data.h"

#include <map>
#include <set>
#include <utility>

namespace kestrion {

// The keyboard's profile: adds the system settings and the custom lighting colour groups.
class CKeyboardProfiledata : public CBasicProfiledata {
public:
    KeyboardSystemStages GetSystemStages();
    void SetSystemStages(const KeyboardSystemStages& stages);
    // count colours of one group; missing colours are written into the entry as zeros.
    std::vector<LightColor> GetCustomLightColors(int group, int count);
    void SetCustomLightColors(const std::vector<LightColor>& colors, int group);
    int GetCustomLightGroup();
    void SetCustomLightGroup(int group);

protected:
    void forgetSections() override;
    void flushMarkedSections() override;

private:
    TypedSection<KeyboardSystemStages> m_systemStages;
    TypedSection<int> m_customGroup;
    // The colours of each group read so far, and the (group, colour) places set since the load.
    std::map<int, std::vector<LightColor>> m_colorGroups;
    std::set<std::pair<int, std::size_t>> m_colorsSet;
};

}  // namespace kestrion

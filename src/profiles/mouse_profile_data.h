#pragma once

#include "profiles/basic_profile_data.h"

namespace kestrion {

// The mouse's profile: adds the DPI stages, the active stage and the system settings words.
class CMouseProfiledata : public CBasicProfiledata {
public:
    // Merges the stored stages into the cache position by position; positions beyond the stored
    // count keep the values of an earlier profile (the cache never shrinks).
    // Setting stages overwrites the cache from the front in the same way.
    std::vector<DpiStage> GetDpiStages();
    void SetDpiStages(const std::vector<DpiStage>& stages);
    int GetCurrentStage();
    void SetCurrentStage(int stage);
    MouseSystemStages GetSystemStages();
    void SetSystemStages(const MouseSystemStages& stages);

protected:
    void forgetSections() override;
    void flushMarkedSections() override;

private:
    void parseDpiStages();

    std::vector<DpiStage> m_dpiStages;
    int m_currentStage = 0;
    bool m_dpiParsed = false;
    // Stages set since the load (only those go back) and whether the active stage was set.
    std::size_t m_stagesSet = 0;
    bool m_currentStageSet = false;
    TypedSection<MouseSystemStages> m_systemStages;
};

}  // namespace kestrion

#include "shell/device_manager/device_selection.h"

#include <algorithm>

namespace kestrion {

int DeviceSelection::add()
{
    m_entries.emplace_back();
    return size() - 1;
}

void DeviceSelection::preferAtStart(int index)
{
    if (valid(index) && !m_userChose)
        m_preferred = index;
}

void DeviceSelection::reached(int index)
{
    if (!valid(index))
        return;
    Entry& entry = m_entries[static_cast<std::size_t>(index)];
    entry.listed = true;
    entry.asleep = false;
    if (index == m_preferred) {
        m_preferred = -1;
        m_selected = index;
    } else if (m_selected < 0) {
        m_selected = index;
    }
}

void DeviceSelection::fellAsleep(int index)
{
    if (isListed(index))
        m_entries[static_cast<std::size_t>(index)].asleep = true;
}

void DeviceSelection::removed(int index)
{
    if (!valid(index))
        return;
    m_entries[static_cast<std::size_t>(index)] = Entry{};
    if (index == m_preferred)
        m_preferred = -1;
    if (index == m_selected)
        m_selected = firstListed();
}

void DeviceSelection::choose(int index)
{
    if (!isListed(index))
        return;
    m_selected = index;
    m_userChose = true;
    m_preferred = -1;
}

bool DeviceSelection::isListed(int index) const
{
    return valid(index) && m_entries[static_cast<std::size_t>(index)].listed;
}

bool DeviceSelection::isAsleep(int index) const
{
    return valid(index) && m_entries[static_cast<std::size_t>(index)].asleep;
}

int DeviceSelection::listedCount() const
{
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.listed; }));
}

int DeviceSelection::firstListed() const
{
    for (int i = 0; i < size(); ++i) {
        if (isListed(i))
            return i;
    }
    return -1;
}

}  // namespace kestrion

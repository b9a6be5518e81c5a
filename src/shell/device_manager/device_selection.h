#pragma once

#include <vector>

namespace kestrion {

// What the device selector shows: which devices are listed, which listed ones sleep behind their
// receiver, and which one is being edited. Arrivals, removals, a device's sleep and the user's
// choices change it; the main window shows it. Indexes are the device indexes; one outside the
// list changes nothing.
//
// Only a device whose link went leaves the list. One that stops answering while its receiver
// stays plugged keeps its entry, its page and the selection, shown asleep.
class DeviceSelection {
public:
    // A device object was made: its entry, not listed yet, takes the next index.
    int add();
    int size() const { return static_cast<int>(m_entries.size()); }

    // A device found while the tool starts that is to be edited as soon as it answers (the mouse,
    // whatever order the devices are found in), unless the user has chosen a device by then.
    void preferAtStart(int index);

    // The device answers: listed and awake. It becomes the edited device when none is, or when it
    // is the start-up preference.
    void reached(int index);
    // A listed device stopped answering while its link stays: still listed, selected if it was,
    // shown asleep. A device never listed stays unlisted.
    void fellAsleep(int index);
    // The device's link went (unplugged): no longer listed. When it was the edited device, the
    // first listed one takes its place.
    void removed(int index);
    // The user chose a listed device; the start-up preference is spent.
    void choose(int index);

    bool isListed(int index) const;
    bool isAsleep(int index) const;
    int listedCount() const;
    // The edited device; -1 when none is listed.
    int selected() const { return m_selected; }

private:
    struct Entry {
        bool listed = false;
        bool asleep = false;
    };

    bool valid(int index) const { return index >= 0 && index < size(); }
    int firstListed() const;

    std::vector<Entry> m_entries;
    int m_selected = -1;
    int m_preferred = -1;
    bool m_userChose = false;
};

}  // namespace kestrion

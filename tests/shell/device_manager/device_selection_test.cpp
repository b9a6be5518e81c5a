#include <gtest/gtest.h>

#include <vector>

#include "shell/device_manager/device_selection.h"

namespace kestrion {
namespace {

constexpr int kMouse = 0;
constexpr int kHeadset = 1;
constexpr int kPad = 2;

// The mouse, the headset and the pad, made in that order, none listed yet.
DeviceSelection threeDevices()
{
    DeviceSelection selection;
    for (int expected : {kMouse, kHeadset, kPad})
        EXPECT_EQ(selection.add(), expected);
    return selection;
}

// One start-up: the devices found during it, in the order they answer; the mouse is the preferred
// one.
struct StartCase {
    const char* name;
    std::vector<int> answering;
};

TEST(DeviceSelection, TheMouseFoundAtStartIsEditedWhateverOrderTheDevicesAnswerIn)
{
    const StartCase cases[] = {
        {"mouse first", {kMouse, kHeadset, kPad}},
        {"headset first (the mouse behind its receiver answers late)", {kHeadset, kMouse}},
        {"mouse last", {kPad, kHeadset, kMouse}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSelection selection = threeDevices();
        selection.preferAtStart(kMouse);
        for (int index : c.answering)
            selection.reached(index);
        EXPECT_EQ(selection.selected(), kMouse);
        EXPECT_EQ(selection.listedCount(), static_cast<int>(c.answering.size()));
    }
}

TEST(DeviceSelection, TheUsersChoiceBeforeTheMouseAnswersStands)
{
    DeviceSelection selection = threeDevices();
    selection.preferAtStart(kMouse);
    selection.reached(kHeadset);
    selection.reached(kPad);
    selection.choose(kPad);
    selection.reached(kMouse);
    EXPECT_EQ(selection.selected(), kPad);

    // Chosen before the start-up's mouse was even found: no preference is taken any more.
    DeviceSelection chosenEarly = threeDevices();
    chosenEarly.reached(kHeadset);
    chosenEarly.choose(kHeadset);
    chosenEarly.preferAtStart(kMouse);
    chosenEarly.reached(kMouse);
    EXPECT_EQ(chosenEarly.selected(), kHeadset);
}

// Without a preference the first device to answer is edited and later ones only listed; once the
// preferred mouse was edited, its later returns take nothing from the device shown.
TEST(DeviceSelection, LaterArrivalsAreListedWithoutTakingTheSelection)
{
    DeviceSelection selection = threeDevices();
    selection.reached(kPad);
    selection.reached(kMouse);
    EXPECT_EQ(selection.selected(), kPad);
    EXPECT_TRUE(selection.isListed(kMouse));

    DeviceSelection started = threeDevices();
    started.preferAtStart(kMouse);
    started.reached(kMouse);
    started.reached(kHeadset);
    started.removed(kMouse);
    EXPECT_EQ(started.selected(), kHeadset);
    started.reached(kMouse);
    EXPECT_EQ(started.selected(), kHeadset);
}

// A receiver pulled before its mouse ever answered ends the preference with it.
TEST(DeviceSelection, ThePreferenceGoesWithTheMousesLink)
{
    DeviceSelection selection = threeDevices();
    selection.preferAtStart(kMouse);
    selection.reached(kHeadset);
    selection.removed(kMouse);
    selection.reached(kMouse);
    EXPECT_EQ(selection.selected(), kHeadset);
}

TEST(DeviceSelection, ASleepingDeviceStaysListedAndSelectedAndWakesInPlace)
{
    DeviceSelection selection = threeDevices();
    selection.preferAtStart(kMouse);
    selection.reached(kHeadset);
    selection.reached(kPad);
    selection.reached(kMouse);

    selection.fellAsleep(kMouse);
    EXPECT_TRUE(selection.isListed(kMouse));
    EXPECT_TRUE(selection.isAsleep(kMouse));
    EXPECT_EQ(selection.selected(), kMouse);
    EXPECT_EQ(selection.listedCount(), 3);
    EXPECT_FALSE(selection.isAsleep(kPad));

    // The user may look at another device meanwhile, and the sleeper waking takes nothing back.
    selection.choose(kPad);
    selection.reached(kMouse);
    EXPECT_FALSE(selection.isAsleep(kMouse));
    EXPECT_EQ(selection.selected(), kPad);

    selection.fellAsleep(kMouse);
    selection.choose(kMouse);
    EXPECT_EQ(selection.selected(), kMouse) << "an asleep device can be chosen: its changes wait for it";
}

TEST(DeviceSelection, ADeviceThatNeverAnsweredIsNotListedAsleep)
{
    DeviceSelection selection = threeDevices();
    selection.reached(kHeadset);
    selection.fellAsleep(kMouse);
    EXPECT_FALSE(selection.isListed(kMouse));
    EXPECT_FALSE(selection.isAsleep(kMouse));
    EXPECT_EQ(selection.selected(), kHeadset);
    EXPECT_EQ(selection.listedCount(), 1);
}

TEST(DeviceSelection, RemovingTheEditedDeviceHandsTheSelectionToTheFirstListed)
{
    DeviceSelection selection = threeDevices();
    selection.reached(kMouse);
    selection.reached(kHeadset);
    selection.reached(kPad);
    selection.choose(kPad);
    selection.fellAsleep(kMouse);

    selection.removed(kHeadset);
    EXPECT_EQ(selection.selected(), kPad) << "another device's removal leaves the selection";
    selection.removed(kPad);
    EXPECT_EQ(selection.selected(), kMouse) << "the first listed, asleep or not";

    selection.removed(kMouse);
    EXPECT_EQ(selection.selected(), -1);
    EXPECT_EQ(selection.listedCount(), 0);
    EXPECT_FALSE(selection.isAsleep(kMouse)) << "unplugged, it is no longer asleep";
    selection.reached(kMouse);
    EXPECT_FALSE(selection.isAsleep(kMouse));
    EXPECT_EQ(selection.selected(), kMouse);
}

TEST(DeviceSelection, IndexesOutsideTheListChangeNothing)
{
    DeviceSelection selection = threeDevices();
    selection.reached(kHeadset);
    for (int index : {-1, 3, 40}) {
        selection.preferAtStart(index);
        selection.reached(index);
        selection.fellAsleep(index);
        selection.choose(index);
        selection.removed(index);
        EXPECT_FALSE(selection.isListed(index));
        EXPECT_FALSE(selection.isAsleep(index));
    }
    selection.choose(kPad);
    EXPECT_EQ(selection.selected(), kHeadset) << "a device not listed cannot be chosen";
    EXPECT_EQ(selection.listedCount(), 1);
}

}  // namespace
}  // namespace kestrion

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QSignalSpy>

#include "ui/light_control.h"
#include "ui/qt_app.h"

namespace kestrion::test {
namespace {

// The lighting editor as the skin builds it, outside any device page.
class LightControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.reset(qobject_cast<ui::CLightControlUI*>(real.factory.createWidget("LightControl", nullptr, "LightControlItem")));
        ASSERT_NE(editor, nullptr);
        editor->fillModes({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, std::vector<bool>(11, true), 4, 4);
    }

    bool shown(const char* name) const
    {
        auto* widget = editor->findChild<QWidget*>(name);
        return widget && widget->isVisibleTo(editor.get());
    }

    void showMode(int mode)
    {
        LightInfo light{};
        light.mode = static_cast<std::uint8_t>(mode);
        editor->showLight(light);
    }

    RealSkin real;
    std::unique_ptr<ui::CLightControlUI> editor;
};

TEST_F(LightControlTest, SameLightingShowsOnlyWhenOfferedAndTheModeHasIt)
{
    showMode(6);
    EXPECT_FALSE(shown("deng_same_mode"));
    editor->setSameModeOffered(true);
    EXPECT_TRUE(shown("deng_same_mode"));
    showMode(7);
    EXPECT_FALSE(shown("deng_same_mode"));
}

// The keyboard's per-key colours show its colour sets and paint buttons instead of the speed; a set
// chosen is the record's "CustomGroup", a paint button tells which paint a key click puts on.
TEST_F(LightControlTest, KeyboardPerKeyColoursOfferTheSetsAndThePaint)
{
    editor->setDeviceKind(1);
    LightInfo light{};
    light.mode = 5;
    light.customGroup = 2;
    editor->showLight(light);
    EXPECT_FALSE(shown("deng_speed_layout"));
    ASSERT_TRUE(shown("lightcustom_layout"));
    auto* sets = editor->findChild<QComboBox*>("light_combo_custommodeSelect");
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->currentIndex(), 2);

    QSignalSpy changed(editor.get(), &ui::CLightControlUI::lightChanged);
    sets->setCurrentIndex(4);
    emit sets->activated(4);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).value<LightInfo>().customGroup, 4);

    QSignalSpy paint(editor.get(), &ui::CLightControlUI::paintChosen);
    editor->findChild<QAbstractButton*>("custom_off_color_btn")->click();
    editor->findChild<QAbstractButton*>("custom_bright_color_btn")->click();
    ASSERT_EQ(paint.count(), 2);
    EXPECT_FALSE(paint.at(0).at(0).toBool());
    EXPECT_TRUE(paint.at(1).at(0).toBool());
    editor->showPaint(false);
    EXPECT_TRUE(editor->findChild<QAbstractButton*>("custom_off_color_btn")->isChecked());

    showMode(0);
    EXPECT_TRUE(shown("deng_speed_layout"));
    EXPECT_FALSE(shown("lightcustom_layout"));
    // Other devices never show the keyboard's sets.
    editor->setDeviceKind(2);
    showMode(5);
    EXPECT_FALSE(shown("lightcustom_layout"));
}

// Showing a record raises nothing; a user's change raises the edited record.
TEST_F(LightControlTest, OnlyUserChangesRaiseTheRecord)
{
    QSignalSpy changed(editor.get(), &ui::CLightControlUI::lightChanged);
    LightInfo light{};
    light.mode = 1;
    light.brightness = 2;
    light.zzccLedMode = 9;
    editor->showLight(light);
    EXPECT_EQ(changed.count(), 0);
    auto* slider = editor->findChild<QAbstractSlider*>("deng_speed_slider");
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(changed.count(), 1);
    const auto edited = changed.takeFirst().at(0).value<LightInfo>();
    EXPECT_EQ(edited.speed, 1);
    EXPECT_EQ(edited.brightness, 2);
    EXPECT_EQ(edited.zzccLedMode, 9);
}

}  // namespace
}  // namespace kestrion::test

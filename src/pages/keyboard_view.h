#pragma once

#include "pages/device_view.h"
#include "pages/key_editor_router.h"

namespace kestrion {

class CKeySetControlUI;
class CQuellonKeyboardDevice;
class KeyboardLayoutView;

// The keyboard's page: the drawn keyboard showing the keyboard's frames, the lighting editor and
// the profile selector, and on the keys tab the key editor over the slot clicked on the drawing
// and the macro page. Every change goes to the keyboard.
class KeyboardView : public DeviceView {
    Q_OBJECT
public:
    explicit KeyboardView(CQuellonKeyboardDevice& keyboard, QWidget* parent = nullptr);

    CMacroControlUI* macroPage() const override { return m_macroPage; }
    bool routeKeyEditor(const QString& type, const QString& name) override;
    void keyCaptured(const CapturedInput& input) override;
    void setKeyCapturePaused(bool paused) override;
    QWidget* functionTabs() const override;

    CKeySetControlUI* keyEditor() const { return m_keyEditor; }
    KeyboardLayoutView* layoutView() const { return m_layoutView; }
    // Opens the key editor on key slot n. A change the editor holds for the slot it leaves is
    // applied first, not lost.
    void selectKey(int slot);
    int selectedKey() const { return m_selectedKey; }
    // Apply: the editor's working copy into the selected slot, kept in the keyboard's profile.
    void applyKeyEdit();
    // Cancel: the slot and the editor as they were when the editor opened on the slot; nothing
    // is written to the keyboard.
    void cancelKeyEdit();
    // A change in the editor or applied keys the keyboard does not have yet.
    bool keysChanged() const;
    // What the editor shows is applied and written with the macros it plays.
    void saveKeys();

protected:
    void initPage() override;
    void showFrame() override;

private:
    void bindPaint();
    void bindProfileTabs();
    void bindLayoutView();
    void bindKeyEditor();
    void bindMacroPage();
    void layoutKeyClicked(int slot);
    void switchCapture(bool focused);
    void editKey();
    bool keyEdited() const;
    void showKeyButtons();
    void reloadKeyEditor();
    void markKeysWritten();
    void loadMacroNames();
    void takeBackEditedKey();

    CQuellonKeyboardDevice& m_keyboard;
    KeyboardLayoutView* m_layoutView = nullptr;
    CKeySetControlUI* m_keyEditor = nullptr;
    CMacroControlUI* m_macroPage = nullptr;
    KeyEditorRouter m_router;
    int m_selectedKey = -1;
    // Applied keys the keyboard does not have yet, now and when the editor opened.
    bool m_keysChanged = false;
    bool m_keysChangedAtOpen = false;
};

}  // namespace kestrion

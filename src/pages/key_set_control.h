#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

#include "editors/key_function.h"
#include "platform/input_capture.h"
#include "profiles/profile_records.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace kestrion {

namespace ui {
class LanguageManager;
}

// The key assignment editor over the skin's "KeySetControlItem" layout: shows the function of the
// selected key on one of its function pages and turns the user's choices back into a key function
// code. Choices and captured keys change only its working copy of the key's entry; it also keeps
// the entry the key had when the editor opened on it, which Cancel goes back to. It never talks to
// the device; the device page applies what it reads. Controls the skin lacks are skipped.
class CKeySetControlUI : public QObject {
    Q_OBJECT
public:
    static constexpr int kModifierOptions = 5;

    CKeySetControlUI(QWidget* root, const ui::LanguageManager* language, QObject* parent = nullptr);

    // A keyboard has no DPI and no gun-key functions: their pages leave the function list. Called
    // once, when the editor is made.
    void setDeviceKind(int kind);

    // The macro list follows the macro library's names, in library order.
    void fillMacroList(const std::vector<QString>& names);
    void addMacroItem(const QString& name);
    void removeMacroItem(int index);
    void renameMacroItem(int index, const QString& name);

    // Opens the editor on an entry: it becomes the working copy and the entry Cancel goes back to,
    // and its current code is shown.
    void loadEntry(const KeyEntry& entry);
    // Builds the current code from the page shown into the working copy and returns the copy.
    KeyEntry readEntry();
    void showDefault();
    void showCurrent();
    void setCurrent(const KeyRecord& record);
    const KeyEntry& entry() const { return m_entry; }
    // The entry Cancel goes back to: the key's entry when the editor opened on it, or when the
    // keys last reached the device.
    const KeyEntry& openedEntry() const { return m_opened; }
    void setOpenedEntry(const KeyEntry& entry) { m_opened = entry; }

    // -1 clears the five modifier options.
    void selectModifier(int option);
    int selectedModifier() const;
    // A modifier option clicked: it changes the key shown, or, with no key shown yet, goes with
    // the next key pressed when no modifier is held then.
    void modifierChosen(int option);
    // Shows the language text of a key name id in the key edit ("" clears it).
    void setKeyText(const QString& id);
    QString keyText() const;
    void setEditorShown(bool shown);
    bool isEditorShown() const;
    int shownPage() const;
    // False while the page shown cannot make a code: the macro page of an empty macro library.
    bool canBuildCode() const;

    // Enables the buttons that have something to do: Apply with a working copy that differs from
    // the key's stored code, Cancel with anything to take back since the editor opened, Save to
    // the device with that change or with applied keys the device lacks, Default off the default
    // page. Apply and Save wait while the page cannot make a code.
    void showButtons(const KeyRecord& stored, bool keysUnsaved);

    // What the function list and the repeat list do when the user picks an item; the device page
    // reads the key's code afterwards. A function page starts on the first row of its lists, so
    // that choosing it always gives a function.
    void functionChosen();
    void repeatChosen();
    // A key event captured while the key edit has the focus: presses of keyboard keys are taken,
    // with the modifier held at that moment; releases and keys without a keyboard code are
    // ignored. True when the code changed.
    bool keyCaptured(const CapturedInput& input);
    // Held modifiers are known only from the events the capture saw: when it starts, stops or
    // pauses, they are forgotten.
    void forgetHeldKeys();
    void setCapturePaused(bool paused);

private:
    void bindControls();
    template <typename T>
    T* find(const char* name) const;
    KeyPageState pageState() const;
    void showPageState(const KeyPageState& state);
    void show(KeyCode code);
    void switchToPage(int page);
    void selectFirstRows(int page);
    void showMacroNotice();
    int pageOf(KeyCode code) const;
    int functionItemOf(int page) const;
    int macroCount() const;
    void followHeldKey(int scanCodeRow, bool pressed);
    int heldModifier(Qt::KeyboardModifiers modifiers) const;

    QPointer<QWidget> m_root;
    const ui::LanguageManager* m_language;
    KeyEntry m_entry{};
    KeyEntry m_opened{};
    int m_page = KeyPage::None;
    // The option clicked before any key was shown, for the next key pressed; -1 none.
    int m_presetModifier = -1;
    // The modifier keys (scan code rows 0..7) pressed and not yet released, one bit each.
    unsigned m_heldRows = 0;

    QWidget* m_editor = nullptr;
    QComboBox* m_function = nullptr;
    QStackedWidget* m_pages = nullptr;
    QComboBox* m_mouseButton = nullptr;
    QComboBox* m_swingDirection = nullptr;
    QLineEdit* m_swingCount = nullptr;
    QLineEdit* m_swingDelay = nullptr;
    QLineEdit* m_swingSpeed = nullptr;
    QComboBox* m_wheelDirection = nullptr;
    QLineEdit* m_wheelCount = nullptr;
    QLineEdit* m_wheelDelay = nullptr;
    QLineEdit* m_wheelSpeed = nullptr;
    QComboBox* m_dpi = nullptr;
    QLineEdit* m_fireInterval = nullptr;
    QLineEdit* m_fireCount = nullptr;
    QLineEdit* m_keyEdit = nullptr;
    QAbstractButton* m_modifiers[kModifierOptions] = {};
    QWidget* m_pausedMark = nullptr;
    QComboBox* m_media = nullptr;
    QComboBox* m_system = nullptr;
    QComboBox* m_macro = nullptr;
    QComboBox* m_macroRepeat = nullptr;
    QWidget* m_macroCycleLayout = nullptr;
    QLineEdit* m_macroCycles = nullptr;
    QComboBox* m_gun = nullptr;
    QComboBox* m_shortcut = nullptr;
    QWidget* m_macroNotice = nullptr;
    QAbstractButton* m_defaultButton = nullptr;
    QAbstractButton* m_applyButton = nullptr;
    QAbstractButton* m_cancelButton = nullptr;
    QAbstractButton* m_saveButton = nullptr;
};

}  // namespace kestrion

#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace kestrion::ui {

// Draws a ring around the control of its window that the keyboard (Tab, Shift+Tab, a shortcut)
// gave the focus, above every style sheet, so that keyboard use always shows where it is. A click
// moving the focus hides it, as does the control losing the focus or hiding. The ring follows its
// control when the control or a panel holding it moves (a scrolled page) and shows only the part
// inside the scroll areas around it: none while the control is scrolled out of view.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* window);
    ~FocusRing() override;

    // The control the ring surrounds; null while hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void surround(QWidget* control);
    void drop();
    void place();
    // The part of the window the scroll areas around the target let show, in window coordinates.
    QRect visibleArea() const;

    QPointer<QWidget> m_target;
};

}  // namespace kestrion::ui

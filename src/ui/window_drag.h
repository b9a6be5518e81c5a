#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace kestrion::ui {

// Moves a frameless window with a left-button drag that starts on its own background, until the
// button is released. Where the window system moves windows itself (Wayland never lets a window
// place itself; an X11 window manager may) the drag is handed to it.
class WindowDrag {
public:
    void press(QWidget& window, const QMouseEvent& event);
    void follow(QWidget& window, const QMouseEvent& event) const;
    void release(const QMouseEvent& event);

private:
    bool m_dragging = false;
    QPoint m_offset;
};

}  // namespace kestrion::ui

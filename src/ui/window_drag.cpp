#include "ui/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace kestrion::ui {

void WindowDrag::press(QWidget& window, const QMouseEvent& event)
{
    QWindow* handle = window.windowHandle();
    m_dragging = event.button() == Qt::LeftButton && !(handle && handle->startSystemMove());
    m_offset = event.globalPosition().toPoint() - window.frameGeometry().topLeft();
}

void WindowDrag::follow(QWidget& window, const QMouseEvent& event) const
{
    if (m_dragging && (event.buttons() & Qt::LeftButton))
        window.move(event.globalPosition().toPoint() - m_offset);
}

void WindowDrag::release(const QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton)
        m_dragging = false;
}

}  // namespace kestrion::ui

#include "ui/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QRegion>

namespace kestrion::ui {

namespace {

constexpr int kMargin = 2;
constexpr qreal kPenWidth = 1.5;
constexpr qreal kRadius = 4.0;
constexpr QRgb kRingColour = 0xfff5f7fa;

bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("focus_ring"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing()
{
    qApp->removeEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control == this || control->window() != parentWidget())
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        if (isKeyboardReason(static_cast<QFocusEvent*>(event)->reason()))
            surround(control);
        else
            drop();
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
        if (control == m_target)
            drop();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A scrolled page moves the panel that holds the control, not the control itself.
        if (m_target && (control == m_target || control->isAncestorOf(m_target)))
            place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::surround(QWidget* control)
{
    m_target = control;
    place();
}

void FocusRing::drop()
{
    m_target = nullptr;
    hide();
}

void FocusRing::place()
{
    if (!m_target || m_target->window() != parentWidget()) {
        drop();
        return;
    }
    const QRect control(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    const QRect area = visibleArea();
    if (!control.intersects(area)) {
        hide();
        return;
    }
    const QRect ring = control.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    setGeometry(ring);
    const QRect shown = ring & area;
    if (shown == ring)
        clearMask();
    else
        setMask(QRegion(shown.translated(-ring.topLeft())));
    show();
    raise();
}

QRect FocusRing::visibleArea() const
{
    QRect area = parentWidget()->rect();
    for (QWidget* widget = m_target->parentWidget(); widget && widget != parentWidget(); widget = widget->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        if (scroll && scroll->viewport() == widget)
            area &= QRect(widget->mapTo(parentWidget(), QPoint(0, 0)), widget->size());
    }
    return area;
}

void FocusRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(kRingColour), kPenWidth, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(kPenWidth, kPenWidth, -kPenWidth, -kPenWidth), kRadius, kRadius);
}

}  // namespace kestrion::ui

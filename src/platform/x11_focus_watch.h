#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace kestrion {

// The process whose window has the focus on an X11 desktop: the root window's
// _NET_ACTIVE_WINDOW, which window managers keep, and the _NET_WM_PID that window carries. The
// server tells every change, so nothing is polled; each change costs two property reads.
class X11FocusWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Null where the application does not run on X11.
    static std::unique_ptr<X11FocusWatch> create();
    ~X11FocusWatch() override;

    // 0 when no window has the focus or the focused one names no process.
    qint64 focusedProcess() const { return m_pid; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void focusedProcessChanged(qint64 pid);

private:
    X11FocusWatch(xcb_connection_t* connection, std::uint32_t root);
    void start();
    void readFocus();
    std::uint32_t atom(const char* name) const;
    std::uint32_t property(std::uint32_t window, std::uint32_t name, std::uint32_t type) const;

    xcb_connection_t* m_connection;
    const std::uint32_t m_root;
    std::uint32_t m_activeWindowAtom = 0;
    std::uint32_t m_pidAtom = 0;
    qint64 m_pid = 0;
};

}  // namespace kestrion

#include "platform/x11_focus_watch.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace kestrion {
namespace {

// xcb's replies are the caller's to free.
template <typename Reply>
struct Freed {
    Reply* reply;
    ~Freed() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

}  // namespace

std::unique_ptr<X11FocusWatch> X11FocusWatch::create()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return nullptr;
    std::unique_ptr<X11FocusWatch> watch(new X11FocusWatch(connection, screen->root));
    watch->start();
    return watch;
}

X11FocusWatch::X11FocusWatch(xcb_connection_t* connection, std::uint32_t root)
    : m_connection(connection), m_root(root)
{
}

X11FocusWatch::~X11FocusWatch()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

// Property changes of the root join whatever Qt already asked the server to tell about it.
void X11FocusWatch::start()
{
    m_activeWindowAtom = atom("_NET_ACTIVE_WINDOW");
    m_pidAtom = atom("_NET_WM_PID");
    const Freed<xcb_get_window_attributes_reply_t> attributes{
        xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr)};
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    qGuiApp->installNativeEventFilter(this);
    readFocus();
}

bool X11FocusWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_activeWindowAtom == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == m_root && change->atom == m_activeWindowAtom)
        readFocus();
    return false;
}

void X11FocusWatch::readFocus()
{
    const std::uint32_t window = property(m_root, m_activeWindowAtom, XCB_ATOM_WINDOW);
    const qint64 pid = window != 0 ? property(window, m_pidAtom, XCB_ATOM_CARDINAL) : 0;
    if (pid == m_pid)
        return;
    m_pid = pid;
    emit focusedProcessChanged(pid);
}

std::uint32_t X11FocusWatch::atom(const char* name) const
{
    const Freed<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr)};
    return reply ? reply->atom : 0;
}

// The first 32-bit value of a window's property; 0 when it has none of that type.
std::uint32_t X11FocusWatch::property(std::uint32_t window, std::uint32_t name, std::uint32_t type) const
{
    if (name == 0)
        return 0;
    const Freed<xcb_get_property_reply_t> reply{
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 1), nullptr)};
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) < 4)
        return 0;
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.reply), sizeof value);
    return value;
}

}  // namespace kestrion

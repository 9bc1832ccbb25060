#include "platform/x11/X11KeyPostSession.h"

#include "platform/KeyCodeTable.h"
#include "model/ModifierFlags.h"
#include "platform/x11/X11Keyboard.h"
#include "platform/x11/X11OwnInput.h"
#include "platform/x11/X11Support.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr quint64 kFourFlags[] = {ModifierFlags::Command, ModifierFlags::Shift,
                                  ModifierFlags::Option, ModifierFlags::Control};

} // namespace

X11KeyPostSession::X11KeyPostSession(const QString &displayName)
{
    m_dpy = x11::openDisplay(displayName);
    if (m_dpy) {
        int ev = 0, err = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_dpy, &ev, &err, &major, &minor)) {
            x11::closeDisplay(m_dpy);
            m_dpy = nullptr;
        } else {
            // Our keys must not wait behind another client's grab of the server.
            XTestGrabControl(m_dpy, True);
            // Loads the keyboard map now, while the connection is known to be good.
            XKeysymToKeycode(m_dpy, 0x61);
        }
    }
}

X11KeyPostSession::~X11KeyPostSession()
{
    if (!m_releasedSinceLastPost || !m_held.isEmpty())
        releaseAll();
    x11::closeDisplay(m_dpy);
}

PlatformResult X11KeyPostSession::connectionError() const
{
    if (!m_dpy)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("无法连接显示服务器，按键未发送。"));
    return PlatformResult::failure(PlatformError::Code::ConnectionLost, x11::connectionLostMessage());
}

namespace {

// Key codes lent to keysyms the keyboard map lacks, shared by all sessions of the process.
// They stay lent: taking them back right after a playback races with applications that
// read the keyboard map only when the key event arrives.
QMutex lentMutex;
QHash<quint32, int> lentKeycodes;

} // namespace

int X11KeyPostSession::xKeycodeFor(quint16 keyCode)
{
    const auto sym = KeyCodeTable::keysymForKeyCode(keyCode);
    if (!sym)
        return 0;
    if (const int kc = XKeysymToKeycode(m_dpy, *sym))
        return kc;
    // A key the keyboard map lacks (F13 on most keyboards): lend it an unused key code.
    QMutexLocker lock(&lentMutex);
    int minKc = 0, maxKc = 0;
    XDisplayKeycodes(m_dpy, &minKc, &maxKc);
    int perCode = 0;
    KeySym *map = XGetKeyboardMapping(m_dpy, static_cast<KeyCode>(minKc), maxKc - minKc + 1, &perCode);
    if (!map)
        return 0;
    int spare = 0;
    for (int kc = maxKc; kc >= minKc && !spare; --kc) {
        bool empty = true;
        for (int i = 0; i < perCode && empty; ++i)
            empty = map[(kc - minKc) * perCode + i] == NoSymbol;
        if (empty)
            spare = kc;
    }
    XFree(map);
    if (!spare)
        return 0;
    KeySym lent = *sym;
    XChangeKeyboardMapping(m_dpy, spare, 1, &lent, 1);
    XSync(m_dpy, False);
    lentKeycodes.insert(*sym, spare);
    return spare;
}

void X11KeyPostSession::sendKey(int xKeycode, bool down)
{
    x11::noteOwnKey(xKeycode, down);
    XTestFakeKeyEvent(m_dpy, xKeycode, down ? True : False, CurrentTime);
}

void X11KeyPostSession::syncModifiers(quint64 flags, quint64 except, bool pressMissing)
{
    const x11::ModifierMap map = x11::readModifierMap(m_dpy);
    const QList<int> down = x11::keysDown(m_dpy);
    quint64 present = 0;
    // Release every held modifier key (the user's or ours) whose flag is not wanted.
    for (int kc : down) {
        const quint64 f = map.flagOfKeycode[kc];
        if (!f)
            continue;
        if ((flags & f) || f == except) {
            present |= f;
            continue;
        }
        sendKey(kc, false);
        const int i = m_heldX.indexOf(kc);
        if (i >= 0) {
            m_heldX.removeAt(i);
            m_held.removeAt(i);
        }
    }
    if (!pressMissing)
        return;
    // Press the wanted ones that are not down, in the fixed order.
    for (quint64 f : kFourFlags) {
        if (!(flags & f) || (present & f))
            continue;
        const quint16 code = *KeyCodeTable::modifierKeyCodeForFlag(f);
        const int kc = xKeycodeFor(code);
        if (!kc)
            continue;
        sendKey(kc, true);
        m_held << code;
        m_heldX << kc;
    }
}

PlatformResult X11KeyPostSession::post(quint16 keyCode, bool down, quint64 flags)
{
    if (!m_dpy || !x11::checkAlive(m_dpy))
        return connectionError();
    const int kc = xKeycodeFor(keyCode);
    if (!kc)
        return PlatformResult::failure(PlatformError::Code::KeyNotOnKeyboard,
                                       QStringLiteral("键码 %1 在当前键盘上没有对应的键。").arg(keyCode));
    m_releasedSinceLastPost = false;
    const quint64 wanted = flags & ModifierFlags::Mask;
    const quint64 ownFlag = KeyCodeTable::flagForModifierKeyCode(keyCode);
    if (ownFlag) {
        // A modifier key of its own: other modifiers the user holds that are not in the
        // flags come up first; the wanted ones are pressed by their own strokes.
        if (down)
            syncModifiers(wanted, ownFlag, false);
    } else {
        syncModifiers(wanted, 0, true);
    }
    sendKey(kc, down);
    if (down) {
        m_held << keyCode;
        m_heldX << kc;
    } else {
        for (int i = m_held.size() - 1; i >= 0; --i)
            if (m_held[i] == keyCode) {
                m_held.removeAt(i);
                m_heldX.removeAt(i);
            }
    }
    XSync(m_dpy, False);
    if (x11::ioLost(m_dpy))
        return connectionError();
    return {};
}

void X11KeyPostSession::releaseAll()
{
    m_releasedSinceLastPost = true;
    if (!m_dpy || !x11::checkAlive(m_dpy)) {
        m_held.clear();
        m_heldX.clear();
        return;
    }
    for (int i = m_heldX.size() - 1; i >= 0; --i)
        sendKey(m_heldX[i], false);
    m_held.clear();
    m_heldX.clear();
    const x11::ModifierMap map = x11::readModifierMap(m_dpy);
    const QList<int> down = x11::keysDown(m_dpy);
    for (quint16 code : {55, 56, 58, 59}) {
        // Only keys that are down: a release of a key that is up would reach the
        // application as a stray event.
        const int kc = xKeycodeFor(code);
        if (kc && down.contains(kc))
            sendKey(kc, false);
    }
    // Any other modifier key still down (the right-hand ones) comes up too.
    for (int kc : down)
        if (map.flagOfKeycode[kc] && kc != xKeycodeFor(55) && kc != xKeycodeFor(56)
            && kc != xKeycodeFor(58) && kc != xKeycodeFor(59))
            sendKey(kc, false);
    XSync(m_dpy, False);
}

QList<quint16> X11KeyPostSession::heldKeys() const
{
    return m_held;
}

#pragma once
// TrustProbe on X11: trusted exactly when the server offers XInput2 and XTest.

#include "platform/TrustProbe.h"

#include <QString>

class X11TrustProbe : public TrustProbe
{
public:
    explicit X11TrustProbe(const QString &displayName = {}) : m_displayName(displayName) {}
    bool isTrusted() const override;
    // Settled once the server has answered, either way.
    bool isSettled() const override { return m_answered; }

private:
    QString m_displayName;
    // An X server's extensions are fixed for its whole life, and this program does not
    // outlive its display: once the server has answered, whether it offers both or not,
    // the answer stands, so a later check costs nothing instead of a new connection to
    // the server each time. A display that cannot be reached gives no answer yet.
    mutable bool m_answered = false;
    mutable bool m_trusted = false;
};

#pragma once
// TrustProbe on X11: trusted exactly when the server offers XInput2 and XTest.

#include "platform/TrustProbe.h"

#include <QString>

class X11TrustProbe : public TrustProbe
{
public:
    explicit X11TrustProbe(const QString &displayName = {}) : m_displayName(displayName) {}
    bool isTrusted() const override;

private:
    QString m_displayName;
    // An X server's extensions are fixed for its whole life, and this program does not
    // outlive its display: once both were found the answer stands, so the check that runs
    // every second costs nothing instead of a new connection to the server each time.
    mutable bool m_foundOnServer = false;
};

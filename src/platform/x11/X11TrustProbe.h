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
};

#pragma once
// KeyPoster on X11: each session has a connection of its own and posts through XTest.

#include "platform/KeyPoster.h"

#include <QString>

class X11KeyPoster : public KeyPoster
{
public:
    explicit X11KeyPoster(const QString &displayName = {}) : m_displayName(displayName) {}

    PlatformResult availability() const override;
    std::unique_ptr<KeyPostSession> openSession() override;

private:
    QString m_displayName;
};

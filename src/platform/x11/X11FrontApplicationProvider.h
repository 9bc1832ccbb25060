#pragma once
// FrontApplicationProvider on X11: _NET_ACTIVE_WINDOW (else the input focus), then
// _NET_WM_PID and WM_CLASS; the application id comes from the catalogue.

#include "platform/ApplicationCatalogue.h"
#include "platform/FrontApplicationProvider.h"

#include <QMutex>
#include <QString>

struct _XDisplay;

class X11FrontApplicationProvider : public FrontApplicationProvider
{
public:
    explicit X11FrontApplicationProvider(const ApplicationCatalogue &catalogue, const QString &displayName = {});
    ~X11FrontApplicationProvider() override;

    std::optional<FrontApplicationInfo> frontmost() const override;

private:
    const ApplicationCatalogue &m_catalogue;
    QString m_displayName;
    mutable QMutex m_mutex;
    mutable _XDisplay *m_dpy = nullptr;
};

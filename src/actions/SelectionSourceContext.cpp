/*
 * Records which other application is in front, as a process id plus an application id when there
 * is one, and later checks that both still match; this program itself is refused at either step.
 */
#include "actions/SelectionSourceContext.h"

#include "platform/FrontApplicationProvider.h"

#include <QCoreApplication>

namespace {

bool isOwn(const FrontApplicationInfo &info)
{
    return info.isOwnProcess || info.pid == QCoreApplication::applicationPid();
}

} // namespace

std::optional<SelectionSourceContext> SelectionSourceContext::current(
    const FrontApplicationProvider &front)
{
    return of(front.frontmost());
}

std::optional<SelectionSourceContext> SelectionSourceContext::of(const std::optional<FrontApplicationInfo> &app)
{
    if (!app || isOwn(*app))
        return std::nullopt;
    SelectionSourceContext context;
    context.pid = static_cast<qint32>(app->pid);
    if (!app->applicationId.isEmpty())
        context.bundleID = app->applicationId;
    return context;
}

bool SelectionSourceContext::isFrontmost(const FrontApplicationProvider &front) const
{
    if (pid == QCoreApplication::applicationPid())
        return false;
    const auto app = front.frontmost();
    if (!app || isOwn(*app) || app->pid != pid)
        return false;
    // An application without an id matches only a context recorded without one; the same pid with
    // a different id is refused.
    if (app->applicationId.isEmpty())
        return !bundleID.has_value();
    return bundleID.has_value() && *bundleID == app->applicationId;
}

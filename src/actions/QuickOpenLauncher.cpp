/*
 * Opens the application, folder or file an action names and reports what goes wrong. open() picks
 * the path by the action's target, and both paths check that the target exists before they ask the
 * desktop launcher. A failure known at once is shown directly. A launch that was accepted is noted
 * in m_pending, so that a later openFailed signal can be matched to its label. The static
 * functions work without an instance and supply the target's URL, its icon and the chooser.
 */
#include "actions/QuickOpenLauncher.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "ui/ModalAlert.h"
#include "ui/ModalHost.h"
#include "ui/ModalOpenPanel.h"
#include "platform/ApplicationCatalogue.h"
#include "platform/DesktopLauncher.h"
#include "platform/Platform.h"
#include "ui/WheelSymbolIcon.h"

namespace {

QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

QuickOpenLauncher::QuickOpenLauncher(ApplicationCatalogue &applications, DesktopLauncher &launcher,
                                     ShowFailure showFailure, QObject *parent)
    : QObject(parent), m_applications(applications), m_launcher(launcher),
      m_showFailure(std::move(showFailure))
{
    connect(&m_launcher, &DesktopLauncher::openFailed, this, &QuickOpenLauncher::handleLaterFailure);
}

void QuickOpenLauncher::open(const ActionItem &item)
{
    if (item.type != ActionType::openApp)
        return;
    // An action without an application id goes on with an empty string, which openApplication()
    // reports as an application that cannot be found.
    const QuickOpenTarget target = item.effectiveOpenTarget();
    if (target == QuickOpenTarget::folder || target == QuickOpenTarget::file)
        openLocation(item);
    else
        openApplication(item.bundleIdentifier.value_or(QString()), item.label);
}

void QuickOpenLauncher::openApplication(const QString &applicationId, const QString &label)
{
    const QString id = applicationId.trimmed();
    if (id.isEmpty() || !m_applications.find(id)) {
        showFailure(label, QStringLiteral("找不到要打开的应用，请重新选择。"));
        return;
    }
    const PlatformResult result = m_launcher.launchApplication(id);
    if (!result.ok()) {
        showFailure(label, QStringLiteral("无法打开应用：") + result.message());
        return;
    }
    // Keyed by the same trimmed id that was given to the launcher, because handleLaterFailure()
    // looks up the target by exact match. Launching the same id again replaces the label.
    m_pending.insert(id, {label, true});
}

void QuickOpenLauncher::openLocation(const ActionItem &item)
{
    const std::optional<QUrl> url = openTargetURL(item);
    if (!url) {
        showFailure(item.label, QStringLiteral("打开位置无效，请重新选择。"));
        return;
    }
    const QString path = url->toLocalFile();
    // exists() follows symbolic links, so a link whose target is gone is reported as missing too.
    if (!QFileInfo::exists(path)) {
        showFailure(item.label, QStringLiteral("文件或文件夹已不存在，请重新选择。"));
        return;
    }
    const PlatformResult result = m_launcher.openPath(path);
    if (!result.ok()) {
        showFailure(item.label, QStringLiteral("无法打开该位置：") + result.message());
        return;
    }
    m_pending.insert(path, {item.label, false});
}

void QuickOpenLauncher::handleLaterFailure(const QString &target, const QString &message)
{
    const auto it = m_pending.constFind(target);
    if (it == m_pending.constEnd())
        return; // not one of ours
    // The label and kind are copied before erase() invalidates the iterator. With the entry
    // removed, a second signal for the same launch shows no second alert.
    const QString label = it->first;
    const bool isApplication = it->second;
    m_pending.erase(it);
    // Reported from the launcher's own notification: shown from the event loop, never
    // inside the launcher's call chain.
    QPointer<QuickOpenLauncher> self(this);
    QTimer::singleShot(0, this, [self, label, isApplication, message] {
        if (!self)
            return;
        self->showFailure(label, (isApplication ? QStringLiteral("无法打开应用：")
                                                : QStringLiteral("无法打开该位置："))
                                     + message);
    });
}

// All failures pass through here. A blank label gets a general title, and without a callback the
// failure is dropped silently.
void QuickOpenLauncher::showFailure(const QString &label, const QString &message)
{
    QString title = label.trimmed();
    if (title.isEmpty())
        title = QStringLiteral("快捷打开");
    if (m_showFailure)
        m_showFailure(title, message);
}

std::optional<QUrl> QuickOpenLauncher::openTargetURL(const ActionItem &item)
{
    if (item.effectiveOpenTarget() == QuickOpenTarget::app)
        return std::nullopt;
    const QString path = trimmedText(item.content);
    if (path.isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

QIcon QuickOpenLauncher::quickOpenIcon(const ActionItem &item, const ApplicationCatalogue &applications)
{
    const QuickOpenTarget target = item.effectiveOpenTarget();
    if (target == QuickOpenTarget::app)
        return applications.icon(item.bundleIdentifier.value_or(QString()));
    QFileIconProvider provider;
    // An existing target shows its own icon; a blank path or a target that has disappeared falls
    // through to the placeholder.
    if (const auto url = openTargetURL(item)) {
        const QFileInfo info(url->toLocalFile());
        if (info.exists())
            return provider.icon(info);
    }
    // Placeholder of the kind: its symbol through the one symbol table, else the
    // desktop's generic folder or file icon.
    if (target == QuickOpenTarget::folder)
        return QIcon::fromTheme(WheelSymbolIcon::themeIconName(QStringLiteral("folder.fill")),
                                provider.icon(QFileIconProvider::Folder));
    return QIcon::fromTheme(WheelSymbolIcon::themeIconName(QStringLiteral("doc.fill")),
                            provider.icon(QFileIconProvider::File));
}

QIcon QuickOpenLauncher::quickOpenIcon(const ActionItem &item)
{
    return quickOpenIcon(item, Platform::shared().applications());
}

// Can choose files as well as folders, depending on the two flags. An empty message or start
// folder leaves the panel's own default in place.
std::optional<QuickOpenPathSelection> QuickOpenLauncher::chooseFolder(bool canChooseFiles,
                                                                     bool canChooseDirectories,
                                                                     const QString &title,
                                                                     const QString &message,
                                                                     const QString &startFolder)
{
    ModalOpenPanel panel;
    panel.title = title;
    if (!message.isEmpty())
        panel.message = message;
    panel.canChooseFiles = canChooseFiles;
    panel.canChooseDirectories = canChooseDirectories;
    panel.canCreateDirectories = false;
    if (!startFolder.isEmpty())
        panel.directory = startFolder;
    return runModalOpenPanel(panel);
}

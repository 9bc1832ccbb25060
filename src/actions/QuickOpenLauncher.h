#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "ui/QuickOpenPathSelection.h"
#include "model/ActionItem.h"

class ApplicationCatalogue;
class DesktopLauncher;

// Opens what an "open" action names: an installed application (by its desktop-file id),
// a folder or a file (with the desktop's handler), and shows failures in an alert titled
// with the action's label. GUI thread.
class QuickOpenLauncher : public QObject
{
Q_OBJECT
public:
    // Shows one failure (title, message) and returns when the user has closed it.
    using ShowFailure = std::function<void(const QString &title, const QString &message)>;

    QuickOpenLauncher(ApplicationCatalogue &applications, DesktopLauncher &launcher,
                      ShowFailure showFailure, QObject *parent = nullptr);

    static QuickOpenLauncher &shared();

    // Opens the action's target; actions of other kinds are ignored.
    void open(const ActionItem &item);
    void openApplication(const QString &applicationId, const QString &label);
    void openLocation(const ActionItem &item);
    void showFailure(const QString &label, const QString &message);

    // The file URL of a folder or file action's trimmed path; none for an application or
    // a blank path.
    static std::optional<QUrl> openTargetURL(const ActionItem &item);
    // The icon shown for the action in the wheel, the library and the editor.
    static QIcon quickOpenIcon(const ActionItem &item, const ApplicationCatalogue &applications);
    static QIcon quickOpenIcon(const ActionItem &item);

    // Runs the hosted file or folder chooser; none when the user cancels.
    static std::optional<QuickOpenPathSelection> chooseFolder(bool canChooseFiles,
                                                             bool canChooseDirectories,
                                                             const QString &title,
                                                             const QString &message = QString(),
                                                             const QString &startFolder = QString());

private:
    void handleLaterFailure(const QString &target, const QString &message);

    ApplicationCatalogue &m_applications;
    DesktopLauncher &m_launcher;
    ShowFailure m_showFailure;
    // Launches that may still fail later: target -> (label, is an application).
    QHash<QString, QPair<QString, bool>> m_pending;
};

#include "app/KestavonApp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include "app/AccessibilityWiring.h"
#include "app/AppDelegate.h"
#include "app/MenuBarController.h"
#include "app/QuitCoordinator.h"
#include "ui/CtrlTabFocus.h"
#include "ui/FocusInView.h"
#include "ui/FocusRing.h"
#include "ui/FocusRingStyle.h"
#include "ui/KeyboardContextMenu.h"
#include "ui/ProgramResources.h"
#include "ui/ScreenRoom.h"
#include "app/SingleInstance.h"
#include "model/DataFolderClaim.h"
#include "model/KestavonPaths.h"
#include "ui/ModalHost.h"
#include "ui/ThemeIcon.h"

#include <cstdio>

namespace {
bool hasVisibleWindows()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible() && !w->isMinimized())
            return true;
    return false;
}

void printLine(const QString &line)
{
    std::fputs((QStringLiteral("kestavon: ") + line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}
} // namespace

void KestavonApp::configureApplication()
{
    initProgramResources();
    QApplication::setApplicationName(QStringLiteral("Kestavon"));
    QApplication::setApplicationVersion(QStringLiteral(KESTAVON_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestavon"));
    QApplication::setQuitOnLastWindowClosed(false);
    // One style everywhere, so the light and dark palettes look as intended, with the
    // program's one focus ring.
    QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    // Focus rings show once a key is pressed in a window, and go with a pointer press.
    FocusRing::installForApplication();
    // Shift+F10 opens the focused control's menu, as the Menu key does.
    KeyboardContextMenu::installForApplication();
    // Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back from any control.
    CtrlTabFocus::installForApplication();
    // Every window and sheet fits the screen's available area (panels left free).
    ScreenRoom::installForApplication();
    // The control that takes the focus shows, in whatever scroll area it is.
    FocusInView::installForApplication();
    // What screen readers find: the windows that are shown, and our controls as they read.
    AccessibilityWiring::install();
    // Icons by theme name (application icons, the sheets' symbols) need a theme that has them.
    ThemeIcon::useInstalledThemeWhenNoneIsSet();
    // The program speaks Chinese; Qt's own dialogs (the folder chooser) follow.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

KestavonApp::KestavonApp()
    : m_instance(std::make_unique<SingleInstance>(SingleInstance::defaultSocketPath()))
    , m_delegate(std::make_unique<AppDelegate>(AppDelegate::programSteps(), AppDelegate::isTestHost()))
{
}

KestavonApp::~KestavonApp() = default;

bool KestavonApp::claimSingleInstance()
{
    if (m_instance->notifyRunningInstance(500))
        return false;
    // Before the stores read or tidy the folder, and before this copy answers other starts
    // (a reopen request would make the stores).
    if (!claimDataFolder()) {
        m_exitCode = 1;
        return false;
    }
    m_instance->listen();
    connect(m_instance.get(), &SingleInstance::reopenRequested, m_delegate.get(),
            [this] { m_delegate->applicationShouldHandleReopen(hasVisibleWindows()); });
    return true;
}

bool KestavonApp::claimDataFolder()
{
    DataFolderClaim &claim = DataFolderClaim::shared();
    m_dataFolderRelease.claim = &claim;
    // What a start takes over is told on stderr.
    claim.lock().setLog(printLine);
    return claimDataFolder(claim, [](const QString &title, const QString &explanation) {
        printLine(title + QStringLiteral("：") + explanation);
        runModalAlert([&](ModalAlert &alert) {
            alert.style = ModalAlert::Style::Warning;
            alert.messageText = title;
            alert.informativeText = explanation;
        });
    });
}

bool KestavonApp::claimDataFolder(DataFolderClaim &claim,
                                  const std::function<void(const QString &, const QString &)> &refused)
{
    switch (claim.claim()) {
    case DataFolderLock::Outcome::taken:
        return true;
    case DataFolderLock::Outcome::unavailable:
        // A full disk or a read-only folder: the program runs and writes nothing into the
        // folder until it holds the lock; the store says so (stderr and the window).
        return true;
    case DataFolderLock::Outcome::heldElsewhere:
        break;
    }
    const DataFolderLock &lock = claim.lock();
    const QString title = lock.refusalTitle();
    const QString explanation = lock.startRefusalText();
    // This copy ends: its retry must not take the lock while the alert is open.
    claim.release();
    refused(title, explanation);
    return false;
}

KestavonApp::DataFolderRelease::~DataFolderRelease()
{
    if (claim)
        claim->release();
}

void KestavonApp::launch()
{
    m_delegate->attachToApplication();
    QuitCoordinator::shared().attachToApplication(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // The tray item is the program's only scene: it exists from launch to quit.
    MenuBarController::shared().install();
    QTimer::singleShot(0, this, [this] {
        m_delegate->applicationDidFinishLaunching();
        emit didFinishLaunching();
    });
}

/*
 * Keeps the one advanced settings window, built hidden and then shown on request. Its content has
 * a fixed size, reduced in height on a screen with too little room. Size comes before position
 * throughout, because centring uses the window's current size. Each show() refreshes the state the
 * page displays, fits the size again and ties the window to the settings window before raising it.
 */
#include "app/GeneralSettingsWindowController.h"

#include <QGuiApplication>
#include <QLayout>

#include <algorithm>

#include "ui/ActivationPolicy.h"
#include "ui/AppMainMenu.h"
#include "ui/HiddenWindowMemory.h"
#include "ui/ScreenRoom.h"
#include "app/AppShellHooks.h"
#include "ui/AppearanceSettingsStore.h"
#include "app/GeneralSettingsWiring.h"
#include "app/SettingsWindowController.h"
#include "ui/WindowAppearance.h"
#include "ui/WindowPresenter.h"

// The real page is installed here, not in the constructor, so a controller made directly holds
// only an empty widget.
GeneralSettingsWindowController &GeneralSettingsWindowController::shared()
{
    static GeneralSettingsWindowController *instance = [] {
        auto *controller = new GeneralSettingsWindowController;
        installGeneralSettingsView(*controller);
        return controller;
    }();
    return *instance;
}

GeneralSettingsWindowController::GeneralSettingsWindowController(QObject *parent)
    : QObject(parent)
{
    auto *window = new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint
                                                | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("general-settings"));
    window->setWindowTitle(QStringLiteral("高级设置"));
    window->setCentralWidget(new QWidget);
    m_window = window;
    releaseDrawingBufferWhileHidden(window);
    applyWindowSizing();
    AppMainMenu::shared().registerWindow(window);
    applyWindowControllerAppearance(window);
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, [this] { applyWindowControllerAppearance(m_window); });
    WindowPresenter::centreOnScreen(window, window->size());
}

GeneralSettingsWindowController::~GeneralSettingsWindowController()
{
    // The window was made without a parent, so the controller has to delete it.
    delete m_window;
}

void GeneralSettingsWindowController::setContentView(QWidget *view)
{
    if (!m_window || !view)
        return;
    // QMainWindow deletes the previous central widget, and the new one has no fixed size yet, so
    // the sizing runs again.
    m_window->setCentralWidget(view);
    applyWindowSizing();
}

void GeneralSettingsWindowController::applyWindowSizing()
{
    if (!m_window)
        return;
    // Holds the window at its layout's size hint, so the user cannot resize it and it follows the
    // content's fixed size.
    m_window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    QWidget *content = m_window->centralWidget();
    if (!content)
        return;
    // The full height is restored first even if an earlier call reduced it, since the subtraction
    // below holds only while the content is Height tall.
    content->setFixedSize(Width, Height);
    // The window takes its size now, not at its first show: it is centred at that size.
    m_window->layout()->activate();
    // On a screen with less room (the menu bar above the content counted), the content is
    // as tall as the room and scrolls inside.
    const int aboveContent = m_window->height() - Height;
    const int room = ScreenRoom::room(m_window).height() - aboveContent;
    // If Height were 600 with 30 pixels above the content, a screen room of 550 would leave 520,
    // and the content would become 520 tall, or MinimumHeight if that is larger.
    if (room < Height) {
        content->setFixedSize(Width, std::max(MinimumHeight, room));
        m_window->layout()->activate();
    }
}

void GeneralSettingsWindowController::attachToSettingsWindow()
{
    SettingsWindowController::shared().keepInFront(m_window);
}

void GeneralSettingsWindowController::show()
{
    if (!m_window)
        return;
    AppShellHooks::refreshLaunchAtLogin();
    AppShellHooks::refreshPermission();
    applyWindowControllerAppearance(m_window);
    applyWindowSizing();
    // Only a hidden window is centred; one already open stays where the user moved it.
    if (!m_window->isVisible())
        WindowPresenter::centreOnScreen(m_window, m_window->size());
    attachToSettingsWindow();
    WindowPresenter::bringToFront(m_window);
}

#pragma once
#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>

#include "app/UserManualView.h"

class QSettings;

// Owns the user-manual window ("用户手册", 720 by 550, titled and closable): made once,
// never released. Each show starts at the first page; closing the window with
// markSeenOnClose set records the manual as seen ("kestavon.userManual.seenVersion" = 1).
class UserManualWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int ManualVersion = 1;

    static UserManualWindowController &shared();
    UserManualWindowController(QSettings &defaults, UserManualView::Actions actions,
                               UserManualPageView::Sources pageSources, QObject *parent = nullptr);
    ~UserManualWindowController() override;

    QMainWindow *window() const { return m_window; }
    UserManualView *view() const { return m_view; }
    bool markSeenOnClose() const { return m_markSeenOnClose; }

    void show(bool markSeenOnClose);
    void installContent();
    void applyAppearance();
    void attachToSettingsWindow();

    // Sources and actions are set once the services they read exist.
    void setPageSources(UserManualPageView::Sources sources) { m_pageSources = std::move(sources); }
    void setActions(UserManualView::Actions actions) { m_actions = std::move(actions); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markSeen();

    QSettings &m_defaults;
    UserManualView::Actions m_actions;
    UserManualPageView::Sources m_pageSources;
    QPointer<QMainWindow> m_window;
    QPointer<UserManualView> m_view;
    bool m_viewShown = false; // m_view has been on screen (it may be on a later page)
    bool m_markSeenOnClose = true;
    bool m_quitting = false;
};

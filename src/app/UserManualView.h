#pragma once
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "app/UserManualPageView.h"

class QAbstractAnimation;
class QLabel;
class QPushButton;

// The paged user manual: the current page, the page dots, "上一页", the counter and
// "下一页" / "知道了" (Return presses it). Horizontal swipes of more than 48 points page
// too; pages slide in from the side they come from.
class UserManualView : public QWidget
{
    Q_OBJECT
public:
    enum class NavigationDirection { Forward, Backward };

    struct Actions
    {
        std::function<void()> markSeen;               // stores 1 as the seen version
        std::function<void()> recordManualCompleted;  // usage milestone
        std::function<void()> refreshPermission;
    };

    static constexpr int Width = 720;
    static constexpr int Height = 550;
    static constexpr int SwipeDistance = 48;

    UserManualView(bool showsDismissButton, std::function<void()> onDismiss, Actions actions,
                   UserManualPageView::Sources pageSources, QWidget *parent = nullptr);

    int pageIndex() const { return m_pageIndex; }
    int pageCount() const;
    NavigationDirection navigationDirection() const { return m_direction; }
    UserManualPageView *currentPage() const { return m_page; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QString counterText() const;
    QString dotsAccessibilityLabel() const;

    void goToPreviousPage();
    void goToNextPage();
    void finish();

    // Drag paging, in the page area's coordinates.
    void dragChanged(QPointF translation);
    void dragEnded(QPointF translation);

    // Re-reads wake settings and permission on the visible page.
    void refreshPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index, bool animated);
    void updateControls();

    bool m_showsDismissButton;
    std::function<void()> m_onDismiss;
    Actions m_actions;
    UserManualPageView::Sources m_pageSources;
    int m_pageIndex = 0;
    NavigationDirection m_direction = NavigationDirection::Forward;
    bool m_isHorizontalPagingDrag = false;
    QWidget *m_pageArea = nullptr;
    QPointer<UserManualPageView> m_page;
    QPointer<QAbstractAnimation> m_transition;   // the page turn sliding now
    QWidget *m_dots = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    bool m_pressed = false;
    QPointF m_pressPoint;
    bool m_dragStarted = false;
};

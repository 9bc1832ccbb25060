#pragma once
#include <QWidget>

#include <functional>

#include "app/UserManualPage.h"
#include "model/WheelWakeSettings.h"

class QLabel;
class QPushButton;

// What one manual page shows: title, paragraphs (the presets page's first one with the
// website link), the live wake legend, the permission status with its button, and the
// medium at the bottom.
class UserManualPageView : public QWidget
{
    Q_OBJECT
public:
    struct Sources
    {
        std::function<WheelWakeSettings()> wakeSettings;
        std::function<bool()> isAccessibilityGranted;
        std::function<void()> openAccessibilitySettings;
        QString websiteURL;   // the presets page is this plus "/presets"
    };

    UserManualPageView(const UserManualPage &page, Sources sources, QWidget *parent = nullptr);

    const UserManualPage &page() const { return m_page; }
    // Re-reads the wake settings and the permission.
    void refresh();

    QStringList paragraphTexts() const;
    QStringList legendTexts() const;
    bool showsAccessibilityButton() const;
    bool showsAccessibilityGranted() const;

private:
    UserManualPage m_page;
    Sources m_sources;
    QList<QLabel *> m_paragraphs;
    QLabel *m_mouseRow = nullptr;
    QLabel *m_trackpadRow = nullptr;
    QPushButton *m_accessibilityButton = nullptr;
    QLabel *m_accessibilityGranted = nullptr;
};

#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <optional>

#include <QMainWindow>
class QScreen;
class QWidget;

// Owns the settings window: made once, never released; closing only hides it. Its
// content is the settings root view, which the settings window code installs with
// setContentView; until then the window is empty.
class SettingsWindowController : public QObject
{
    Q_OBJECT
public:
    static SettingsWindowController &shared();
    explicit SettingsWindowController(QObject *parent = nullptr);
    ~SettingsWindowController() override;

    static constexpr double PreferredWidth = 1260;
    static constexpr double PreferredHeight = 690;
    static constexpr double MinimumWidth = 960;
    static constexpr double MinimumHeight = 562.8;
    static constexpr double ScreenMargin = 48;

    QMainWindow *window() const { return m_window; }
    // Keeps another of our windows in front of the settings window while that one is
    // shown: it becomes its dialog-type child window (which the window manager stacks
    // above it), at the same place, and is raised.
    void attachChildWindow(QWidget *window);
    void setContentView(QWidget *view);

    // Shows and activates the window: permission refresh, appearance, sizing, restore
    // when miniaturised, centre when hidden, make key, update the activation policy.
    void show();
    void applyWindowSizing();

    // The content size for a screen's visible frame (none: the preferred size).
    static QSizeF preferredContentSize(std::optional<QSizeF> visibleFrameSize);
    static QSize preferredContentSize(QScreen *screen);

signals:
    // The window is about to close (hide); the settings profile selection is cleared.
    void windowWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centerWindow();

    QPointer<QMainWindow> m_window;
};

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

    // The content's sizes (below the menu bar).
    static constexpr double PreferredWidth = 1260;
    static constexpr double PreferredHeight = 690;
    static constexpr double MinimumWidth = 960;
    static constexpr double MinimumHeight = 562.8;
    static constexpr double ScreenMargin = 48;

    QMainWindow *window() const { return m_window; }
    // Keeps another of our windows (the manual, the general settings) in front of the
    // settings window when that one is shown, and raises it. Nothing changes for Qt: a
    // sheet or alert of the settings window blocks the settings window alone.
    void keepInFront(QWidget *window);
    void setContentView(QWidget *view);

    // Builds the content and readies it for its first show (styles, layout, the native
    // window), without showing anything. Start-up calls it while the windows wait for
    // their 0.4 s delay; show() does whatever is still to do.
    void prepare();
    // Shows and activates the window: permission refresh, appearance, sizing, restore
    // when miniaturised, centre when hidden, make key, update the activation policy.
    void show();
    // The window's minimum, and while it is hidden its size, for its screen (or a visible
    // frame of that size): the content's figures plus the menu bar's height.
    void applyWindowSizing();
    void applyWindowSizing(std::optional<QSizeF> visibleFrameSize);
    // The height of the window's menu bar (0 without one).
    int menuBarHeight() const;

    // The content size for a screen's visible frame (none: the preferred size).
    static QSizeF preferredContentSize(std::optional<QSizeF> visibleFrameSize);

signals:
    // The window is about to close (hide); the settings profile selection is cleared.
    void windowWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centerWindow();

    QPointer<QMainWindow> m_window;
};

#pragma once
#include <QMainWindow>
#include <QObject>
#include <QPointer>

class QWidget;

// Owns the general-settings window ("高级设置", 460 by 720, titled and closable, not
// resizable): made once, never released; closing only hides it. Its content is the
// general settings view, which that view's code installs with setContentView.
class GeneralSettingsWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int Width = 460;
    static constexpr int Height = 720;
    // The least height of the content on a screen with less room than Height (it scrolls).
    static constexpr int MinimumHeight = 200;

    static GeneralSettingsWindowController &shared();
    explicit GeneralSettingsWindowController(QObject *parent = nullptr);
    ~GeneralSettingsWindowController() override;

    QMainWindow *window() const { return m_window; }
    void setContentView(QWidget *view);

    // The show sequence of the settings view's gear button.
    void show();
    void applyWindowSizing();
    // A child above the settings window while that one is visible.
    void attachToSettingsWindow();

private:
    QPointer<QMainWindow> m_window;
};

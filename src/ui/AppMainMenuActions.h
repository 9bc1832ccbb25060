#pragma once
#include <QObject>

#include <functional>

// Target of the two commands of the main menu that are the program's own: "设置…" and
// "循环切换窗口". One instance for the life of the process; the settings window it opens
// belongs to a higher part of the program, so it is handed in.
class AppMainMenuActions : public QObject
{
    Q_OBJECT
public:
    static AppMainMenuActions &shared();

    explicit AppMainMenuActions(std::function<void()> openSettingsWindow, QObject *parent = nullptr);

public slots:
    void openSettings();
    void cycleWindows();

private:
    std::function<void()> m_openSettingsWindow;
};

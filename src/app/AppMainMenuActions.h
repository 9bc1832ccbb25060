#pragma once
#include <QObject>

// Target of the two commands of the main menu that are the program's own: "设置…" and
// "循环切换窗口". One instance for the life of the process.
class AppMainMenuActions : public QObject
{
    Q_OBJECT
public:
    static AppMainMenuActions &shared();

public slots:
    void openSettings();
    void cycleWindows();
};

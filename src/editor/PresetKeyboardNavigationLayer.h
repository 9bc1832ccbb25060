#pragma once
// Behind the editor's wheel: takes the keyboard focus while presets can be switched and
// turns ← and → into a switch to the previous or next preset. Every other key, and every
// key while switching is off, goes on to the widgets above it. Clicks never stop here.
#include <QWidget>

#include <functional>

class PresetKeyboardNavigationLayer : public QWidget
{
Q_OBJECT

public:
    explicit PresetKeyboardNavigationLayer(QWidget *parent = nullptr);

    std::function<void(int offset)> onMove;

    void setEnabledForNavigation(bool enabled);
    bool isEnabledForNavigation() const { return m_enabled; }
    // A new token (or becoming enabled) takes the focus again, once the event loop runs.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_enabled = false;
};

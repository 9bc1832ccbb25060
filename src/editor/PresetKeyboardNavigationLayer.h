#pragma once
// Behind the editor's wheel: takes the keyboard focus while presets can be switched and
// turns ← and → into a switch to the previous or next preset. Every other key, and every
// key while switching is off, goes on to the widgets above it. Clicks never stop here.
// It is the editor's stop for Tab, and while Tab (or Shift+Tab) put the focus here it
// rings the wheel area in the accent colour; taken by itself the focus shows no ring.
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

    // Whether the ring shows now.
    bool showsFocusRing() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateDescription();

    bool m_enabled = false;
};

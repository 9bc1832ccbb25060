#pragma once
// A place in the settings window that another part of the program fills at wiring time
// (the profile sidebar, the action library, the preset bar, the wheel editor): it holds
// one content widget, laid out to fill it, and replaces it on request.
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class SettingsContentHost : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsContentHost(const QString &objectName, QWidget *parent = nullptr);

    // Takes the widget over; an earlier content is deleted. Null empties the host.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

private:
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
};

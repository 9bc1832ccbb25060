/*
 * Keeps at most one widget in a layout without margins, and owns it.
 */
#include "settings/SettingsContentHost.h"

#include <QVBoxLayout>

SettingsContentHost::SettingsContentHost(const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SettingsContentHost::setContent(QWidget *content)
{
    // Without this, setting the current widget again would delete it and then lay out a dangling
    // pointer.
    if (content == m_content)
        return;
    if (m_content) {
        m_layout->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    if (content) {
        m_layout->addWidget(content);
        // A child added to a parent already on screen stays hidden until shown.
        content->show();
    }
}

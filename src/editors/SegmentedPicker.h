#pragma once
// A segmented picker: a row of exclusive segments, one of them selected. Keyboard: Tab
// reaches each segment, Space or Return selects it.
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QPushButton;

class SegmentedPicker : public QWidget
{
Q_OBJECT
public:
    SegmentedPicker(const QString &accessibleLabel, const QStringList &titles,
                    QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return m_buttons.size(); }
    QPushButton *segment(int index) const { return m_buttons.value(index); }

Q_SIGNALS:
    // Sent when the user picks a segment (not for setCurrentIndex).
    void activated(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    QList<QPushButton *> m_buttons;
    QButtonGroup *m_group;
    int m_current = 0;
};

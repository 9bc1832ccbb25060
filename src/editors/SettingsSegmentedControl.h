#pragma once
// A segmented choice without a visible label: one segment per option, equally wide,
// filling the row. It never changes its own selection: a click or the space key on a
// segment asks for it through segmentRequested, and the control shows what its owner sets
// with setCurrentIndex (the stored value).
#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

class SettingsSegmentedControl : public QWidget
{
    Q_OBJECT
public:
    SettingsSegmentedControl(const QString &accessibleLabel, const QStringList &segments,
                             QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QAbstractButton *segment(int index) const { return m_segments.value(index); }
    int count() const { return int(m_segments.size()); }

Q_SIGNALS:
    void segmentRequested(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_segments;
    int m_current = -1;
};

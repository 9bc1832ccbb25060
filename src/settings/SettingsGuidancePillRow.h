#pragma once
// The hint row: "操作提示" (11 px semibold, accent) then one pill per hint (its symbol
// in the accent colour and its title in the hint colour, 11 px medium), on a rounded
// panel-coloured band at least 30 high.
#include "settings/SettingsGuidanceItem.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

class SettingsGuidancePillRow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsGuidancePillRow(const QList<SettingsGuidanceItem> &items = {}, QWidget *parent = nullptr);

    void setItems(const QList<SettingsGuidanceItem> &items);
    const QList<SettingsGuidanceItem> &items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QList<SettingsGuidanceItem> m_items;
    QHBoxLayout *m_row;
    QLabel *m_heading;
    QList<QWidget *> m_pills;
};

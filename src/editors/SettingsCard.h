#pragma once
// A rounded card that groups the rows of one setting: padded by 12, filled with the
// secondary colour at 0.06, corners of radius 8. Its rows go into layout().
#include <QWidget>

class QVBoxLayout;

class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsCard(int spacing, QWidget *parent = nullptr);

    QVBoxLayout *rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
};

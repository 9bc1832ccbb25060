#pragma once
#include <QWidget>

#include "online/InAppNotice.h"

class QLabel;

// One notice in the notice window's list: its kind ("版本更新" or "公告"), a "可更新" mark
// for an update the running program can take, the title on one line and the summary on
// at most two. Plain text only.
class InAppNoticeRow : public QWidget
{
    Q_OBJECT
public:
    InAppNoticeRow(const InAppNotice &notice, bool canUpdate, QWidget *parent = nullptr);

    const InAppNotice &notice() const { return m_notice; }
    bool canUpdate() const { return m_canUpdate; }
    QLabel *kindLabel() const { return m_kind; }
    QLabel *updateMark() const { return m_mark; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *summaryLabel() const { return m_summary; }
    void applyColours();


protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayoutTexts();

    InAppNotice m_notice;
    bool m_canUpdate;
    QLabel *m_kindIcon = nullptr;
    QLabel *m_kind = nullptr;
    QLabel *m_mark = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
};

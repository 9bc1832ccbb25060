#pragma once
// The sheet in which a folder gets its name and icon, for a new folder ("创建分组") and
// for an existing one ("编辑分组"). It edits only its own copies of the two values; "保存"
// hands them back through onSave, "取消" and Escape just close it. "保存" is the default
// button and stays disabled while the name is blank (white space and line breaks alone).
#include <QDialog>
#include <QString>

#include <functional>

class ActionIconPicker;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class FolderEditSheet : public QDialog
{
Q_OBJECT

public:
    FolderEditSheet(const QString &title, const QString &label, const QString &icon,
                    QWidget *parent = nullptr);

    // Called with the name and the icon when the user saves, before the sheet closes.
    std::function<void(const QString &label, const QString &icon)> onSave;

    QString label() const;
    QString selectedIcon() const { return m_icon; }
    void setSelectedIcon(const QString &icon);
    bool canSave() const;
    ActionIconPicker *iconPicker() const { return m_iconPicker; }

    QLineEdit *labelField() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    static constexpr int sheetWidth = 460;

Q_SIGNALS:
    void selectedIconChanged(const QString &icon);

private:
    void save();
    void updateSaveEnabled();

    QLineEdit *m_field = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QVBoxLayout *m_layout = nullptr;
    ActionIconPicker *m_iconPicker = nullptr;
    QString m_icon;
};

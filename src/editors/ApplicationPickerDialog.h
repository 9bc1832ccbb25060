#pragma once
// The application picker: the installed applications (from their .desktop files) by name
// and icon, filtered as the user types. Choosing one gives its application id, the same
// id by which the wheel recognises the application in front, and its name.
#include <QDialog>

#include <optional>

class ApplicationCatalogue;
class ApplicationListModel;
class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;

class ApplicationPickerDialog : public QDialog
{
Q_OBJECT
public:
    struct Choice
    {
        QString applicationId;
        QString displayName;
        bool operator==(const Choice &) const = default;
    };

    explicit ApplicationPickerDialog(const ApplicationCatalogue &catalogue, QWidget *parent = nullptr);

    // Runs the picker modally; none when cancelled or nothing was chosen.
    static std::optional<Choice> chooseApplication(const ApplicationCatalogue &catalogue,
                                                   QWidget *parent = nullptr);

    std::optional<Choice> currentChoice() const;
    void setFilterText(const QString &text);
    // Selects the first row that shows; false when none does.
    bool selectFirst();
    int visibleCount() const;

    ApplicationListModel *listModel() const { return m_model; }
    QListView *listView() const { return m_list; }
    QLineEdit *filterField() const { return m_filter; }
    QPushButton *chooseButton() const { return m_choose; }

private:
    void updateButtons();

    ApplicationListModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QLineEdit *m_filter;
    QListView *m_list;
    QPushButton *m_choose;
};

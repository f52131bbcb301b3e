// The small button at the right edge of an input field while it is
// entered (object flag 0x100000, or 0x200000 for a date field). A date
// field's button opens a drop-down month calendar that writes the chosen
// date into the field and ends its entry; any other field's button acts as
// the HELP key, which the runtime uses for look-ups. At most one exists.
#pragma once

#include <QCalendarWidget>
#include <QToolButton>

namespace quo {

class CEditField;
class CFieldButton;

class CDateCalendar : public QCalendarWidget {
public:
    CDateCalendar(CFieldButton* button, QWidget* parent);
    CFieldButton* button;
    void date_chosen(const QDate& date);
};

class CFieldButton : public QToolButton {
public:
    explicit CFieldButton(CEditField* field);
    ~CFieldButton() override;
    bool date_field() const;
    void on_clicked();
    void show_calendar();

    CDateCalendar* calendar = nullptr;
    CEditField* field;
};

// The field button in use, or null.
CFieldButton* current_field_button();
// Makes the field's button beside it; false when it cannot be made.
bool attach_field_button(CEditField* field);
void delete_field_button();
// The data grid lays its columns out again: an open calendar closes and
// the button is hidden.
void close_field_calendar();

}  // namespace quo
